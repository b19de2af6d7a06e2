/*
 * Drives the game-services, network, crash-report and cloud-icon managers and checks what they
 * answer, log or set in the menu. The fixture creates the two bridges first and only then asks for
 * the manager, and its tests work on state that starts empty: no achievement list, no connection.
 * The network's first report and the sign-in refusals arrive only when Port::RunMainThreadTasks
 * runs, so where that call stands between the checks is part of each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Port/Bridge/BridgeServices.h"
#include "Port/System/MainThreadTasks.h"
#include "Support/OwnProcess.h"
#include "Support/TestSupport.h"
#include "Utils/CrashReportManager.h"
#include "Utils/GameServicesManager.h"
#include "Utils/LoadingViewManager.h"
#include "Game/Menu/Menu.h"
#include "Utils/NetworkStateManager.h"

namespace bridge = com_brenk_fernchase_managers;

namespace {

// The game-services and network bridges in place before the managers
// connect to them, and the debug lines shown. The managers connect once, to
// the first bridges of their process: each test's body runs in a process of
// its own.
class GameServices : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Set("VELDRAKKEN_LOG_LEVEL", "3");
    bridge::GameServicesManager::Create();
    bridge::NetworkStateManager::Create();
    // The cast is unchecked: it relies on GetInstance handing out the Android class, whose list
    // callback the first test calls directly.
    services = static_cast<GameServicesManagerAndroid*>(GameServicesManager::GetInstance());
  }
  void TearDown() override {
    bridge::GameServicesManager::Destroy();
    bridge::NetworkStateManager::Destroy();
  }
  vktest::EnvGuard env;
  GameServicesManagerAndroid* services = nullptr;
};

}  // namespace

TEST_F(GameServices, UnlocksGoToTheBridgeUnlessTheListHasThem) {
  vktest::InAProcessOfItsOwn([&] {
    {
      vktest::StderrCapture capture;
      // No list has been loaded yet, so nothing marks 3 as unlocked and both calls reach the
      // bridge. Unlocking does not write to the manager's own list either, which is why 3 still
      // reads as locked afterwards.
      services->UnlockAchievement(3);
      services->UnlockAchievement(3);
      EXPECT_EQ(vktest::CountOf(capture.Take(), "I/GameServices: achievement 3 unlocked"), 2);
    }
    EXPECT_FALSE(services->IsAchievementUnlocked(3));

    // The last number of a row decides: rows 0 and 2 carry 0 and read as unlocked, rows 1 and 3
    // carry 1 and 2 and do not. Index 4 has no row and -1 is no index; both answer false.
    bridge::GameServicesManager::Get()->AchievementsDataLoaded({{0, 0, 0}, {1, 0, 1}, {2, 0, 0}, {3, 0, 2}});
    const bool expected[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(services->IsAchievementUnlocked(i), expected[i]) << i;
    EXPECT_FALSE(services->IsAchievementUnlocked(-1));
    {
      vktest::StderrCapture capture;
      // Only 2 is held back, since the list has it unlocked. 1 is listed but locked, 7 lies past
      // the end and -1 before the start, and all three still go to the bridge.
      services->UnlockAchievement(2);
      services->UnlockAchievement(1);
      services->UnlockAchievement(7);
      services->UnlockAchievement(-1);
      const std::string log = capture.Take();
      EXPECT_EQ(vktest::CountOf(log, "Achievement 2 is already unlocked"), 1) << log;
      EXPECT_EQ(vktest::CountOf(log, "achievement 2 unlocked"), 0) << log;
      for (const char* line : {"achievement 1 unlocked", "achievement 7 unlocked", "achievement -1 unlocked"})
        EXPECT_EQ(vktest::CountOf(log, line), 1) << log;
    }

    vktest::StderrCapture capture;
    // Two rows give a list of two entries, so index 5 does not fit: it is logged as an error and
    // the row after it is still applied.
    services->GameServicesManager_OnAchievementsDataLoaded({{5, 0, 0}, {0, 0, 0}});
    EXPECT_NE(capture.Take().find("E/GameServicesManager_android: "), std::string::npos);
    EXPECT_TRUE(services->IsAchievementUnlocked(0));
    EXPECT_FALSE(services->IsAchievementUnlocked(1));  // two bits, the one of 5 skipped
    // A load replaces the list instead of adding to it, so an empty one also clears the 0 unlocked
    // just above.
    services->GameServicesManager_OnAchievementsDataLoaded({});
    EXPECT_FALSE(services->IsAchievementUnlocked(0));
  });
}

TEST_F(GameServices, TheAwardsScreenAsksForASignInThatFailsInTheNextTaskRun) {
  // Offline before the network bridge's first report.
  vktest::InAProcessOfItsOwn([&] {
    EXPECT_FALSE(NetworkStateManager::GetInstance()->IsConnected());
    // While offline the request is dropped at once, so nothing is left pending for the task run
    // below to settle.
    services->ShowAchievements();
    EXPECT_FALSE(services->IsShowPending());

    Port::RunMainThreadTasks();  // the network bridge reports "connected"
    EXPECT_TRUE(NetworkStateManager::GetInstance()->IsConnected());
    services->ShowAchievements();
    // A second request before the first is answered is accepted too; one task run then answers
    // both and ends the pending state.
    services->ShowAchievements();
    EXPECT_TRUE(services->IsShowPending());
    Port::RunMainThreadTasks();  // both sign-ins are refused
    EXPECT_FALSE(services->IsShowPending());

    EXPECT_FALSE(services->IsActive());
    services->Deactivate();  // before any start: nothing
    services->Activate();
    // Starts are not counted: after two of them a single Deactivate is enough to make the manager
    // inactive.
    services->Activate();
    EXPECT_TRUE(services->IsActive());
    services->Deactivate();
    EXPECT_FALSE(services->IsActive());
  });
}

TEST_F(GameServices, TheNetworkStateSignalsOnlyChanges) {
  vktest::InAProcessOfItsOwn([&] {
    NetworkStateManager* network = NetworkStateManager::GetInstance();
    std::vector<int> states;
    network->connectionStateChanged.connect([&states](NetworkStateManager::DeviceConnectionState s) {
      states.push_back(s);
    });
    // The state is already NotConnected, so this sends no signal. The task run then brings the
    // bridge's "connected", the one real change, and setting Connected again is silent: the list
    // ends as {1}.
    network->SetState(NetworkStateManager::NotConnected);
    Port::RunMainThreadTasks();
    network->SetState(NetworkStateManager::Connected);
    EXPECT_EQ(states, std::vector<int>{1});
  });
}

TEST(Facades, CrashReportsAndCloudIcons) {
  vktest::StderrCapture capture;
  // A report made before the bridge exists is lost, not kept for later: "before" must be missing
  // from the log even after Create.
  CrashReportManager::GetInstance()->LogNonFatal("A", "f", "a.cpp", 3, "before");  // no bridge yet
  CrashLogBridge::Create();
  CrashReportManager::GetInstance()->LogNonFatal("A", "f", "a.cpp", 3, "odd");
  CrashReportManager::GetInstance()->LogNonFatal("A", "f", "a.cpp", 3, "odd");
  // Neither this call nor ForceCrash may disturb the test: the error's text stays out of the log,
  // and ForceCrash has to return for the checks below to run.
  CrashReportManager::GetInstance()->RecordError(6, "GraphicsEffect::LinkProgram", "dropped");
  CrashReportManager::GetInstance()->ForceCrash();
  CrashLogBridge::Destroy();
  const std::string log = capture.Take();
  EXPECT_EQ(vktest::CountOf(log, "E/NonFatal: A f a.cpp 3 odd\n"), 2) << log;
  EXPECT_EQ(vktest::CountOf(log, "before"), 0) << log;
  EXPECT_EQ(vktest::CountOf(log, "dropped"), 0) << log;
  // 2 and 7 have names, while 1 gives a null pointer, so a caller must check before printing the
  // result.
  EXPECT_STREQ(CrashReportManager::GetPriorityName(2), "Verbose");
  EXPECT_STREQ(CrashReportManager::GetPriorityName(7), "Assert");
  EXPECT_EQ(CrashReportManager::GetPriorityName(1), nullptr);

  LoadingViewManager* loading = LoadingViewManager::GetInstance();
  loading->ShowCloudSaveIndicator();
  EXPECT_TRUE(Menu::GetInstance()->cloudSaveActive);
  loading->HideCloudIndicators();
  EXPECT_FALSE(Menu::GetInstance()->cloudSaveActive);
  EXPECT_FALSE(Menu::GetInstance()->cloudLoadActive);
}
