#pragma once
// The game's core singleton: it brings the game up in four stages (when
// the launch succeeds, when the first surface exists, when the menu first
// opens, when the ad service is ready), owns the worker pool, keeps the
// writable data path and the run state, and offers the frame's update and
// render, pause and resume, the touch hand-over and the final save. The
// application core's values that the rest of the game reads live here too.

#include <boost/noncopyable.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Core/Math.h"

namespace thread_pool {
class ThreadPool;
}

// What the game-services manager may tell its listener; nothing does here.
class GameServicesActionListener {
 public:
  virtual ~GameServicesActionListener() = default;
  virtual void OnGameServicesSignedIn() = 0;
  virtual void OnGameServicesSignedOut() = 0;
};

class AppCore : public boost::noncopyable, public GameServicesActionListener {
 public:
  // Stage bits: each stage sets its begun bit on entry and does nothing
  // when it is already set, and its done bit at its end.
  static constexpr std::uint32_t kCoreBegun = 0x1;
  static constexpr std::uint32_t kCoreDone = 0x2;
  static constexpr std::uint32_t kBaseBegun = 0x4;
  static constexpr std::uint32_t kBaseDone = 0x8;
  static constexpr std::uint32_t kLateBegun = 0x10;
  static constexpr std::uint32_t kLateDone = 0x20;
  static constexpr std::uint32_t kVeryLateBegun = 0x40;
  static constexpr std::uint32_t kVeryLateDone = 0x80;
  static constexpr std::uint32_t kGameInitialized = 0x100;

  enum RunState : std::uint32_t { kRunning = 0, kPaused = 1, kResumed = 2 };

  using TouchList = std::vector<std::pair<float, float>>;

  static AppCore* GetInstance();
  ~AppCore() override;

  void InitializeCore(float width, float height);
  // The virtual screen, its scales and centre and the default field of view
  // for a surface of width x height pixels: set by the core stage, and again
  // by every later size change of the surface (the render pipeline reads the
  // pixel size back each frame). A size of zero or less changes nothing.
  void UpdateScreenSize(float width, float height);
  void InitializeBaseGame();
  void LateInitialize();
  void VeryLateInitialize();

  void Update();
  void Render();
  void Pause();
  void Resume();
  void EnterForeground();
  void EnterBackground();

  void TouchesBegan(const TouchList& touches);
  void TouchesMoved(const TouchList& touches);
  void TouchesEnded(const TouchList& touches);
  void TouchesCancelled();

  void Destroy();
  void SaveGameData();
  void ReloadLanguage();

  void OnCloudLoaded();
  void SyncCloud();
  void OnAdsReady();

  bool IsLeftyMode() const;
  bool IsGameInitialized() const { return (stageFlags_ & kGameInitialized) != 0; }
  void SetGameInitialized() { stageFlags_ |= kGameInitialized; }
  // Seconds: a fixed clock when one is set, the recording clock while
  // recording, else the wall clock.
  double GetTime() const;
  // Holds the clock at the given reading (tools that step the game frame by
  // frame); a negative value returns to the running clocks.
  void SetFixedClock(double seconds) { fixedClock_ = seconds; }

  std::uint32_t GetStageFlags() const { return stageFlags_; }
  std::uint32_t GetRunState() const { return runState_; }
  bool IsCloudSyncPending() const { return cloudSyncPending_; }
  thread_pool::ThreadPool& GetThreadPool() { return *threadPool_; }
  const std::string& GetDataPath() const { return dataPath_; }
  void SetDataPath(const std::string& path) { dataPath_ = path; }

  void OnGameServicesSignedIn() override {}
  void OnGameServicesSignedOut() override {}

  // The pool's size for the processors the process may run on: at least 4.
  static unsigned PoolSizeFor(unsigned hardwareConcurrency);

  // A test script (VELDRAKKEN_SCRIPT) or a recording runs: the random
  // source starts from kReplaySeed instead of the clock.
  static bool IsReplayedRun();
  static constexpr std::uint32_t kReplaySeed = 20120601;
  // The seed a source of the run's own starts from: the clock's, or in a
  // replayed run kReplaySeed.
  static std::uint32_t RunSeed(std::uint32_t clockSeed);

 private:
  AppCore();
  static void SeedRandom(std::uint32_t clockSeed);

  std::unique_ptr<thread_pool::ThreadPool> threadPool_;
  std::uint32_t stageFlags_ = 0;
  std::uint32_t runState_ = kRunning;
  std::string dataPath_;
  bool cloudSyncPending_ = false;
  bool saveLoaded_ = false;  // the late stage has read the save file
  double fixedClock_ = -1;
};

// The interface's virtual screen in interface units, set from the surface's
// aspect ratio (AppCore::UpdateScreenSize), with its centre.
extern Math::Vector2 VirtualScreenSize;
extern float VirtualScreenCenterX;
extern float VirtualScreenCenterY;
// Window pixels per interface unit in x and in y.
extern Math::Vector2 VirtualScreenScale;

// The launch data's device kind: a tablet unless the program was started
// with --phone.
extern bool DeviceIsTablet;
// The default field of view in degrees (horizontal, vertical) that the
// hunter's camera starts every frame from.
extern Math::Vector2 DefaultFieldOfView;
