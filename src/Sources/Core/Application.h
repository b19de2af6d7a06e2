#pragma once
// The one object between the platform's signals and the game: its launch
// handler opens the game data, creates the bridge objects, connects a
// handler to every platform signal and runs the application core's base
// stage; its shutdown saves the game and undoes all of that.

#include <boost/signals2/connection.hpp>
#include <string>
#include <utility>
#include <vector>

#include "Port/Bridge/BridgeSignals.h"

class Application {
 public:
  // A new object replaces the stored one (whose destructor shuts it down).
  // Only Destroy (or the next Create) ends the object: an exit() leaves it
  // alone, so no shutdown save runs while the statics are destroyed.
  static void Create();
  static void Destroy();
  static Application* GetInstance();

  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  bool FernChaseAndroid_OnApplicationDidFinishLaunching(FernChaseAndroid::ApplicationDidFinishLaunchingData& data);
  void Frame();
  void Shutdown();

  // Left, top, right, bottom in virtual units.
  void GetSafeAreaInsets(float* left, float* top, float* right, float* bottom) const;

  bool IsInitialized() const { return initialized_; }
  const std::string& GetDataPath() const { return dataPath_; }
  int GetSurfaceWidth() const { return surfaceWidth_; }
  int GetSurfaceHeight() const { return surfaceHeight_; }
  const std::vector<std::pair<float, float>>& GetPendingTouches() const { return pendingTouches_; }

 private:
  void Connect();
  void OnSurfaceCreated(int width, int height);

  std::string dataPath_;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  std::vector<boost::signals2::connection> connections_;
  std::vector<std::pair<float, float>> pendingTouches_;
  bool initialized_ = false;
  float insets_[4] = {0, 0, 0, 0};
  bool lastTutorialVisible_ = false;
  int lastTutorialGroup_ = -1;
};

// The surface state: 2 no surface has existed yet, 1 paused, 0 running.
extern int SurfaceState;
// The launch's second flag, beside the tablet layout (DeviceIsTablet).
extern bool SecondLaunchFlag;
// The help screen's tutorial: shown or not, and its page group (0 to 3).
extern bool TutorialVisible;
extern int TutorialGroup;
