// The signal holders and the bridge service objects: ownership, the launch
// signal without a handler, answers posted to the main-thread queue and
// dropped once their object is gone, and the web-view bridge's links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Port/Bridge/BridgeServices.h"
#include "Port/Bridge/BridgeSignals.h"
#include "Port/System/MainThreadTasks.h"
#include "Port/System/Paths.h"
#include "Core/PlatformUtils.h"
#include "Support/TestSupport.h"

using namespace com_brenk_fernchase_managers;

namespace {

// Exercises the bridge's signal holders and service objects, which tests reach through static
// Create, Get and Destroy calls. A service call only queues its answer; the signal fires when the
// test runs the main-thread tasks, so tests connect slots, make calls, check that nothing has
// arrived and then run the queue. Both the objects and the queue outlive a single test, so each
// test destroys what it creates, and several empty the queue first. This helper's launch data is
// static, so it stays valid for any holder created from it.
FernChaseAndroid::ApplicationDidFinishLaunchingData& LaunchData() {
  static const std::string none;
  static FernChaseAndroid::ApplicationDidFinishLaunchingData data{none, none, none, none, true, false};
  return data;
}

}  // namespace

// The answer is optional: with no slot connected it is empty, which a caller can tell apart from a
// slot that answered false.
TEST(BridgeSignals, LaunchSignalWithoutAHandlerGivesNoAnswer) {
  EXPECT_FALSE(FernChaseAndroid::ApplicationDidFinishLaunching(LaunchData()).has_value());
  auto connection = FernChaseAndroid::ApplicationDidFinishLaunching.connect(
      [](FernChaseAndroid::ApplicationDidFinishLaunchingData&) { return false; });
  auto answer = FernChaseAndroid::ApplicationDidFinishLaunching(LaunchData());
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(*answer);
  // The signal is static, so a slot left connected would answer in later tests.
  connection.disconnect();
}

TEST(BridgeSignals, CreateReplacesTheHolderAndEndsItsConnections) {
  AppLifecycleSignals::Create(LaunchData());
  AppLifecycleSignals* first = AppLifecycleSignals::Get();
  int pauses = 0;
  auto connection = first->pause.connect([&pauses] { ++pauses; });
  first->pause();
  // Creating over an existing holder replaces it, so the pointer first must not be used after this
  // line.
  AppLifecycleSignals::Create(LaunchData());
  EXPECT_FALSE(connection.connected());
  // Fires the new holder's signal, which has no slot, so the count stays at the 1 from the first
  // holder.
  AppLifecycleSignals::Get()->pause();
  EXPECT_EQ(pauses, 1);
  // Like the launch signal, back gives an empty answer when nothing handles it.
  EXPECT_FALSE(AppLifecycleSignals::Get()->back().has_value());
  AppLifecycleSignals::Destroy();
  EXPECT_EQ(AppLifecycleSignals::Get(), nullptr);

  SurfaceSignals::Create();
  ASSERT_NE(SurfaceSignals::Get(), nullptr);
  SurfaceSignals::Destroy();
  EXPECT_EQ(SurfaceSignals::Get(), nullptr);
}

// Each build names its own platform, as the About screen shows it.
TEST(BridgeSignals, VersionTexts) {
#ifdef _WIN32
  const std::string platform = "windows";
#else
  const std::string platform = "linux";
#endif
  EXPECT_STREQ(Port::GetPlatformName(), platform.c_str());
  // The code and the name are kept separately, and the device info joins them, as in "2.0.1-linux
  // (201)".
  EXPECT_EQ(AppLifecycleSignals::GetVersionCode(), 201);
  EXPECT_EQ(AppLifecycleSignals::GetVersionName(), "2.0.1-" + platform);
  EXPECT_EQ(AppInfo::GetDeviceInfo(), "2.0.1-" + platform + " (201)");
}

TEST(BridgeServices, AnswersArriveInTheNextTaskRunOnly) {
  // A test run: the gallery is not opened in the system's file browser.
  vktest::EnvGuard env;
  env.Set("VELDRAKKEN_SCRIPT", "test");
  Port::RunMainThreadTasks();  // nothing left over from before
  GamesCloudManager::Create();
  GameServicesManager::Create();
  DifferentFeaturesManager::Create();
  std::vector<std::string> got;
  GamesCloudManager::Get()->SignalLoadSnapshotFailed.connect([&got](int code) {
    got.push_back("load failed " + std::to_string(code));
  });
  GamesCloudManager::Get()->SignalSaveSnapshot.connect([&got] { got.push_back("saved"); });
  GameServicesManager::Get()->signInFinished.connect([&got](bool ok) { got.push_back(ok ? "signed in" : "refused"); });
  DifferentFeaturesManager::Get()->galleryClosed.connect([&got] { got.push_back("gallery closed"); });

  GamesCloudManager::Get()->loadSavedGame();
  GamesCloudManager::Get()->saveGame("{}", "Credits: 1, Goods: 2", 5);
  GameServicesManager::Get()->beginUserInitiatedSignIn();
  DifferentFeaturesManager::Get()->showGallery();
  // No answer may arrive inside the call that asks for it: a caller can finish its own work before
  // its slot runs.
  EXPECT_TRUE(got.empty());
  Port::RunMainThreadTasks();
  // One run delivers all four, in the order of the calls. Sign-in is answered with false, so its
  // caller is told of the refusal instead of being left waiting.
  EXPECT_EQ(got, (std::vector<std::string>{"load failed 4000", "saved", "refused", "gallery closed"}));

  GamesCloudManager::Destroy();
  GameServicesManager::Destroy();
  DifferentFeaturesManager::Destroy();
}

TEST(BridgeServices, AnswersToAnObjectThatIsGoneAreDropped) {
  Port::RunMainThreadTasks();
  GamesCloudManager::Create();
  int failures = 0;
  GamesCloudManager::Get()->SignalLoadSnapshotFailed.connect([&failures](int) { ++failures; });
  GamesCloudManager::Get()->loadSavedGame();
  // The answer is already queued when its object goes. Running the queue must then skip it rather
  // than fire a signal of the destroyed object.
  GamesCloudManager::Destroy();
  Port::RunMainThreadTasks();
  // A fresh object of the class does not receive the old object's answer
  // either: its signals have no slots connected.
  GamesCloudManager::Create();
  GamesCloudManager::Get()->loadSavedGame();
  GamesCloudManager::Destroy();
  Port::RunMainThreadTasks();
  EXPECT_EQ(failures, 0);
}

TEST(BridgeServices, NetworkStateIsReportedConnectedAfterCreation) {
  Port::RunMainThreadTasks();
  NetworkStateManager::Create();
  std::vector<int> states;
  // Connected after Create, yet the first state is not missed, because it is queued and not sent
  // during creation.
  NetworkStateManager::Get()->connectionStateChanged.connect(
      [&states](NetworkStateManager::DeviceConnectionState s) { states.push_back(s); });
  EXPECT_TRUE(states.empty());
  Port::RunMainThreadTasks();
  // Comparing the whole list also proves that the state is reported exactly once.
  EXPECT_EQ(states, std::vector<int>{NetworkStateManager::Connected});
  NetworkStateManager::Destroy();
}

TEST(BridgeServices, LoggedCallOutsAtTheDefaultThreshold) {
  // Opened before the first Create, so a line logged during creation would also fail the
  // comparison.
  vktest::StderrCapture err;
  HelpBridge::Create();
  HelpBridge::Get()->ShowTutorial();
  HelpBridge::Get()->SetTutorialGroup("controls_en");
  HelpBridge::Get()->HideTutorial();
  GameServicesManager::Create();
  GameServicesManager::Get()->unlockAchievement(7);
  CrashLogBridge::Create();
  CrashLogBridge::Get()->RecordNonFatal("f", "void f()", "src/x", 12, "broken");
  WebViewBridge::Create();
  WebViewBridge::Get()->Open("mailto:someone@example.com", false);
  // Links are logged as given, with the upper case kept, and a null link is printed as "(null)"
  // instead of being passed on as text.
  WebViewBridge::Get()->Open("HTTPS://EXAMPLE.COM", false);
  WebViewBridge::Get()->Open(nullptr, false);
  WebViewBridge::Get()->ShowToast("hello");
  AppLifecycleSignals::Create(LaunchData());
  // Has no line in the expected text: life-cycle messages lie below the default log threshold.
  AppLifecycleSignals::Get()->LogLifeCycle("AppCore::InitializeCore");
  // One string for all calls, so the order counts and any extra line fails the test.
  EXPECT_EQ(err.Take(),
            "I/Help: showTutorial (not available)\n"
            "I/Help: tutorial group controls_en\n"
            "I/GameServices: achievement 7 unlocked\n"
            "E/NonFatal: f void f() src/x 12 broken\n"
            "I/WebView: mailto:someone@example.com\n"
            "I/WebView: HTTPS://EXAMPLE.COM\n"
            "I/WebView: (null)\n"
            "I/Toast: hello\n");
  AppLifecycleSignals::Destroy();
  HelpBridge::Destroy();
  GameServicesManager::Destroy();
  CrashLogBridge::Destroy();
  WebViewBridge::Destroy();
}

TEST(BridgeServices, AdBridgeStartsNothing) {
  ApplovinManager::Create();
  // Both calls answer false at once, so a caller learns that no ad SDK was started and no
  // interstitial can be shown.
  EXPECT_FALSE(ApplovinManager::Get()->InitializeSdk(true, false));
  EXPECT_FALSE(ApplovinManager::Get()->IsInterstitialReady());
  ApplovinManager::Destroy();
}
