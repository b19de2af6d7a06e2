#pragma once
// The platform side of the game's life cycle and drawing surface. On the
// phone the activity raised these; here the main loop and the input mapping
// raise them and the Application listens. Signals are raised and connected
// on the main thread only and take no lock.

#include <boost/signals2/dummy_mutex.hpp>
#include <boost/signals2/signal_type.hpp>
#include <memory>
#include <string>

// A bridge signal: last-value combiner (an empty optional when nothing is
// connected), int groups, boost::function slots, no lock.
template <class Signature>
using BridgeSignal = typename boost::signals2::signal_type<
    Signature, boost::signals2::keywords::mutex_type<boost::signals2::dummy_mutex>>::type;

// The activity bridge: only its launch signal, which lives for the whole run.
class FernChaseAndroid {
 public:
  struct ApplicationDidFinishLaunchingData {
    const std::string& firstText;   // not read
    const std::string& secondText;  // not read
    const std::string& userDataFolder;
    const std::string& dataLocation;
    bool tabletLayout;
    bool secondFlag;  // always false here
  };

  static BridgeSignal<bool(ApplicationDidFinishLaunchingData&)> ApplicationDidFinishLaunching;
};

// The life-cycle holder; one per build, under a static owning pointer.
class AppLifecycleSignals {
 public:
  // A new holder replaces (and deletes) the stored one. The launch data is
  // not read.
  static void Create(FernChaseAndroid::ApplicationDidFinishLaunchingData& data);
  static void Destroy();
  static AppLifecycleSignals* Get();

  BridgeSignal<void()> destroy;
  BridgeSignal<void()> pause;
  BridgeSignal<void()> foreground;
  BridgeSignal<void()> start;
  BridgeSignal<void()> stop;
  BridgeSignal<void()> resume;
  BridgeSignal<void()> background;
  BridgeSignal<bool()> back;
  BridgeSignal<bool()> isInitialized;
  BridgeSignal<void()> offline;
  BridgeSignal<void(int, int, int, int)> safeAreaInsets;

  // A "LifeCycle" debug line (priority 3).
  void LogLifeCycle(const char* text);
  static int GetVersionCode();
  static std::string GetVersionName();
};

// The surface holder; lives from the launch until the program ends.
class SurfaceSignals {
 public:
  static void Create();
  static void Destroy();
  static SurfaceSignals* Get();

  BridgeSignal<void(int, int)> created;
  BridgeSignal<void()> lost;
  BridgeSignal<void()> drawFrame;
  BridgeSignal<void(int, int)> sizeChanged;
  BridgeSignal<void(int, int)> touch;
  BridgeSignal<void()> touchesBegan;
  BridgeSignal<void()> touchesMoved;
  BridgeSignal<void()> touchesEnded;
  BridgeSignal<void()> touchesCancelled;
};
