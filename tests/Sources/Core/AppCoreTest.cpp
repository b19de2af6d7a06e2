// The application core's stages and the application object, in a GL
// context over the sample data. Each case runs in a process of its own
// (CTest), so every stage starts unrun.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <sys/time.h>
#ifndef _WIN32
#include <sched.h>
#include <unistd.h>
#endif
#include <vector>

#include "Core/AppCore.h"
#include "Core/Application.h"
#include "Core/FilesManager.h"
#include "Core/JsonBox.h"
#include "Core/PlatformUtils.h"
#include "Core/ThreadPool.h"
#include "Game/Game.h"
#include "Game/ProfileManager.h"
#include "Game/Render.h"
#include "Port/Bridge/BridgeServices.h"
#include "Port/Bridge/BridgeSignals.h"
#include "Port/App/GameTable.h"
#include "Port/System/MainThreadTasks.h"
#include "Port/System/Paths.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"
#include "Support/OwnProcess.h"
#include "Support/TestSupport.h"

namespace {

// A GL context, the sample data of a game and a user data folder; the
// application launched over them when asked. The application's first start
// (its stages, the virtual screen) and the managers that connect to its
// bridges are made once a process and have no way back: a test that counts
// on them runs its body in a process of its own.
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    ASSERT_TRUE(gl.ok()) << gl.error();
    ASSERT_TRUE(data.initialised());
    Port::SetUserDataPath(user.path());
  }
  void TearDown() override { Application::Destroy(); }

  bool Launch(const std::string& location) {
    Application::Create();
    const std::string none;
    FernChaseAndroid::ApplicationDidFinishLaunchingData launch{none, none, user.path(), location, true, false};
    auto answer = FernChaseAndroid::ApplicationDidFinishLaunching(launch);
    return answer.has_value() && *answer;
  }

  vktest::GlTestContext gl{"es"};
  vktest::SampleData data{0};
  vktest::TempDir user;
};

using AppCoreStages = AppFixture;

// The log threshold is read once per process, at the first log line: it
// is set before the fixture's data folder logs anything.
struct DebugLogLevel {
  DebugLogLevel() { env.Set("VELDRAKKEN_LOG_LEVEL", "3"); }
  vktest::EnvGuard env;
};
class AppCoreBreadcrumbs : public DebugLogLevel, public AppFixture {};
using ApplicationObject = AppFixture;

struct ScreenCase {
  float width, height;
  float virtualWidth, virtualHeight, scaleX, scaleY, fovX, fovY;
};

class AppCoreScreen : public AppFixture, public ::testing::WithParamInterface<ScreenCase> {};

}  // namespace

TEST_P(AppCoreScreen, VirtualScreenAndFieldOfViewFromTheAspect) {
  vktest::InAProcessOfItsOwn([&] {
    const ScreenCase& c = GetParam();
    AppCore* core = AppCore::GetInstance();
    core->InitializeCore(c.width, c.height);
    EXPECT_NEAR(VirtualScreenSize.x, c.virtualWidth, 0.05);
    EXPECT_NEAR(VirtualScreenSize.y, c.virtualHeight, 0.05);
    EXPECT_NEAR(VirtualScreenScale.x, c.scaleX, 0.001);
    EXPECT_NEAR(VirtualScreenScale.y, c.scaleY, 0.001);
    EXPECT_NEAR(VirtualScreenCenterX, c.virtualWidth / 2, 0.05);
    EXPECT_NEAR(DefaultFieldOfView.x, c.fovX, 0.05);
    EXPECT_NEAR(DefaultFieldOfView.y, c.fovY, 0.05);
    EXPECT_EQ(core->GetStageFlags(), AppCore::kCoreBegun | AppCore::kCoreDone);

    // A second surface does not run the stage again.
    core->InitializeCore(2 * c.width, c.height);
    EXPECT_NEAR(VirtualScreenSize.x, c.virtualWidth, 0.05);
  });
}

INSTANTIATE_TEST_SUITE_P(Aspects, AppCoreScreen,
                         ::testing::Values(ScreenCase{1280, 720, 568.9f, 320, 2.25f, 2.25f, 88.9f, 50},
                                           ScreenCase{1024, 768, 480, 360, 2.1333f, 2.1333f, 75, 56.25f},
                                           ScreenCase{480, 320, 480, 320, 1, 1, 75, 50}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                           return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                  std::to_string(static_cast<int>(info.param.height));
                         });

TEST_F(AppCoreBreadcrumbs, InTheirOrderAndEachStageOnce) {
  vktest::StderrCapture err;
  ASSERT_TRUE(Launch(data.folder()));  // the base stage
  AppCore* core = AppCore::GetInstance();
  core->InitializeBaseGame();
  core->InitializeCore(1280, 720);
  core->LateInitialize();
  // The ad service is ready at once: the last stage has run inside the late one.
  EXPECT_EQ(core->GetStageFlags(), 0xFFu);
  core->LateInitialize();
  core->VeryLateInitialize();
  EXPECT_EQ(vktest::LinesWith(err.Take(), "D/LifeCycle: "),
            (std::vector<std::string>{"AppCore::InitializeBaseGame", "AppCore::InitializeBaseGame (End)",
                                      "AppCore::InitializeCore", "AppCore::InitializeCore (End)",
                                      "AppCore::LateInitialize", "AppCore::LateInitialize (End)",
                                      "AppCore::VeryLateInitialize (End)"}));
  EXPECT_FALSE(core->IsGameInitialized());
  core->SetGameInitialized();
  EXPECT_TRUE(core->IsGameInitialized());
  EXPECT_TRUE(*AppLifecycleSignals::Get()->isInitialized());
}

TEST_F(AppCoreStages, RunStateThroughPauseResumeAndForeground) {
  AppCore* core = AppCore::GetInstance();
  core->Resume();  // not paused: nothing
  EXPECT_EQ(core->GetRunState(), AppCore::kRunning);
  core->Pause();
  EXPECT_EQ(core->GetRunState(), AppCore::kPaused);
  core->Resume();
  EXPECT_EQ(core->GetRunState(), AppCore::kResumed);
  core->EnterForeground();
  EXPECT_EQ(core->GetRunState(), AppCore::kRunning);
}

TEST(AppCore, PoolSizeAndClock) {
  EXPECT_EQ(AppCore::PoolSizeFor(0), 4u);
  EXPECT_EQ(AppCore::PoolSizeFor(3), 4u);
  EXPECT_EQ(AppCore::PoolSizeFor(12), 12u);
  timeval now{};
  gettimeofday(&now, nullptr);
  EXPECT_NEAR(AppCore::GetInstance()->GetTime(), static_cast<double>(now.tv_sec), 2.0);
}

// The pool has a worker for each processor the affinity mask lets the
// process run on, at least 4, not one per processor of the machine. The
// case runs itself again under taskset with masks narrower than the
// machine (one processor; all the usable ones but one), and the child
// prints the processors it counted and the size of its pool. The count
// tells the mask from the machine on a machine of 2 processors too; the
// pool's size only where the machine has more than 4 (the least pool is
// 4): on a smaller one that part is skipped, saying so.
TEST(AppCore, PoolFollowsTheAffinityMask) {
  constexpr const char* kProbe = "VKTEST_APPCORE_POOL_PROBE";
  if (std::getenv(kProbe)) {
    std::printf("usable=%u workers=%u\n", thread_pool::UsableProcessorCount(),
                AppCore::GetInstance()->GetThreadPool().WorkerCount());
    return;
  }
#ifdef _WIN32
  GTEST_SKIP() << "taskset and sched_getaffinity are Linux's";
#else
  ASSERT_EQ(access("/usr/bin/taskset", X_OK), 0) << "taskset (util-linux) is missing";
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor: no mask is narrower than the machine";
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
  std::vector<int> usable;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) usable.push_back(cpu);
  ASSERT_FALSE(usable.empty());
  std::vector<std::vector<int>> masks = {{usable[0]}};
  if (usable.size() > 2) masks.emplace_back(usable.begin(), usable.end() - 1);
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(len, 0);
  int poolsTold = 0;  // masks whose pool differs from the machine's
  for (const std::vector<int>& mask : masks) {
    std::string list;
    for (int cpu : mask) list += (list.empty() ? "" : ",") + std::to_string(cpu);
    SCOPED_TRACE("taskset -c " + list);
    ASSERT_LT(mask.size(), std::thread::hardware_concurrency());
    const vktest::ProgramResult r = vktest::RunProgram(
        "/usr/bin/taskset",
        {"-c", list, std::string(self, static_cast<std::size_t>(len)), "--gtest_filter=AppCore.PoolFollowsTheAffinityMask"},
        {{kProbe, "1"}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    unsigned counted = 0, workers = 0;
    const std::size_t at = r.out.find("usable=");
    ASSERT_NE(at, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "usable=%u workers=%u", &counted, &workers), 2) << r.out;
    const std::size_t n = mask.size();
    EXPECT_EQ(counted, n) << "the processors of the mask, not of the machine";
    const std::size_t pool = std::max<std::size_t>(n, 4);
    if (pool != std::max<std::size_t>(std::thread::hardware_concurrency(), 4)) {
      EXPECT_EQ(workers, pool);
      ++poolsTold;
    }
  }
  if (poolsTold == 0)
    GTEST_SKIP() << "the pool's size (at least 4) cannot tell a mask from the machine of "
                 << std::thread::hardware_concurrency() << " processors; the processor count was checked";
#endif
}

TEST_F(ApplicationObject, LaunchCreatesTheBridgesAndShutdownReleasesThemInOrder) {
  vktest::InAProcessOfItsOwn([&] {
    ASSERT_TRUE(Launch(data.folder()));
    Application* app = Application::GetInstance();
    EXPECT_TRUE(app->IsInitialized());
    EXPECT_EQ(app->GetDataPath(), user.path());
    EXPECT_EQ(AppCore::GetInstance()->GetDataPath(), user.path());
    EXPECT_EQ(PlatformUtils::GetInstance()->GetDocumentsPath(), user.path());
    EXPECT_EQ(AppCore::GetInstance()->GetStageFlags(), AppCore::kBaseBegun | AppCore::kBaseDone);
    EXPECT_NE(AppLifecycleSignals::Get(), nullptr);
    EXPECT_NE(SurfaceSignals::Get(), nullptr);
    EXPECT_NE(com_brenk_fernchase_managers::GamesCloudManager::Get(), nullptr);
    EXPECT_NE(WebViewBridge::Get(), nullptr);

    app->Shutdown();
    EXPECT_FALSE(app->IsInitialized());
    EXPECT_EQ(AppLifecycleSignals::Get(), nullptr);
    EXPECT_EQ(CrashLogBridge::Get(), nullptr);
    EXPECT_EQ(com_brenk_fernchase_managers::GamesCloudManager::Get(), nullptr);
    EXPECT_EQ(ApplovinManager::Get(), nullptr);
    // The surface holder and the network bridge stay until the program ends.
    EXPECT_NE(SurfaceSignals::Get(), nullptr);
    EXPECT_NE(com_brenk_fernchase_managers::NetworkStateManager::Get(), nullptr);
    // No launch handler is left.
    EXPECT_FALSE(FernChaseAndroid::ApplicationDidFinishLaunching.num_slots());
    app->Shutdown();  // a second run is harmless
    Application::Destroy();
    EXPECT_EQ(Application::GetInstance(), nullptr);
  });
}

TEST_F(ApplicationObject, RefusedDataLocationFailsTheLaunchAndCreatesNoBridge) {
  vktest::InAProcessOfItsOwn([&] {
    FilesManager::SetInstance(nullptr);  // the package reader, which refuses a missing file
    EXPECT_FALSE(Launch(user / "missing.apk"));
    EXPECT_FALSE(Application::GetInstance()->IsInitialized());
    EXPECT_EQ(AppLifecycleSignals::Get(), nullptr);
    EXPECT_EQ(SurfaceSignals::Get(), nullptr);
  });
}

TEST_F(ApplicationObject, TouchesArriveWithYUpwardsAndInsetsReadZero) {
  ASSERT_TRUE(Launch(data.folder()));
  SurfaceSignals* surface = SurfaceSignals::Get();
  surface->sizeChanged(640, 400);
  surface->touch(10, 0);
  surface->touch(20, 400);
  EXPECT_EQ(Application::GetInstance()->GetPendingTouches(),
            (std::vector<std::pair<float, float>>{{10.0f, 400.0f}, {20.0f, 0.0f}}));
  surface->touchesBegan();
  EXPECT_TRUE(Application::GetInstance()->GetPendingTouches().empty());

  float insets[4] = {1, 1, 1, 1};
  PlatformUtils::GetInstance()->GetSafeAreaInsets(&insets[0], &insets[1], &insets[2], &insets[3]);
  EXPECT_EQ(std::vector<float>(insets, insets + 4), std::vector<float>(4, 0.0f));
}

TEST_F(ApplicationObject, FramesRunTheGameAndTheTutorialCallsFollowTheHelpScreen) {
  ASSERT_TRUE(Launch(data.folder()));
  SurfaceSignals::Get()->created(480, 320);
  SurfaceSignals::Get()->sizeChanged(480, 320);
  EXPECT_EQ(AppCore::GetInstance()->GetStageFlags() & AppCore::kCoreDone, AppCore::kCoreDone);

  vktest::StderrCapture err;
  SurfaceSignals::Get()->drawFrame();  // the game's first frame brings the late stages up
  EXPECT_EQ(AppCore::GetInstance()->GetStageFlags(), 0x1FFu);
  TutorialVisible = true;
  TutorialGroup = 1;
  SurfaceSignals::Get()->drawFrame();
  SurfaceSignals::Get()->drawFrame();  // the same group: no second call
  TutorialGroup = 7;                   // no such group: no call
  SurfaceSignals::Get()->drawFrame();
  TutorialVisible = false;
  SurfaceSignals::Get()->drawFrame();
  TutorialVisible = true;
  TutorialGroup = 1;  // reopened on the same group: set again
  SurfaceSignals::Get()->drawFrame();
  std::vector<std::string> help = vktest::LinesWith(err.Take(), "I/Help: ");
  ASSERT_EQ(help.size(), 4u);
  EXPECT_EQ(help[0], "showTutorial (not available)");
  EXPECT_EQ(help[1].rfind("tutorial group hunting_", 0), 0u) << help[1];
  EXPECT_EQ(help[2], "showTutorial (not available)");
  EXPECT_EQ(help[3], help[1]);
}

TEST_F(ApplicationObject, ALaterSurfaceSizeReachesTheVirtualScreenAndTheFrame) {
  ASSERT_TRUE(Launch(data.folder()));
  SurfaceSignals* surface = SurfaceSignals::Get();
  surface->created(1280, 720);
  surface->sizeChanged(1280, 720);
  surface->sizeChanged(1024, 768);  // the window took another size
  EXPECT_NEAR(VirtualScreenSize.x, 480, 0.05);
  EXPECT_NEAR(VirtualScreenSize.y, 360, 0.05);
  EXPECT_NEAR(VirtualScreenScale.x, 2.1333, 0.001);
  EXPECT_NEAR(VirtualScreenCenterY, 180, 0.05);
  EXPECT_NEAR(DefaultFieldOfView.y, 56.25, 0.05);
  surface->drawFrame();  // the frame reads its pixel size back
  EXPECT_EQ(RenderPipeline::GetInstance()->screenWidth, 1024);
  EXPECT_EQ(RenderPipeline::GetInstance()->screenHeight, 768);

  // A minimised window reports no size: the screen stays as it was.
  surface->sizeChanged(0, 0);
  EXPECT_NEAR(VirtualScreenSize.y, 360, 0.05);
  EXPECT_NEAR(VirtualScreenScale.y, 2.1333, 0.001);
}

TEST_F(ApplicationObject, CloudLoadFailsQuietlyInTheNextTaskRun) {
  vktest::InAProcessOfItsOwn([&] {
    ASSERT_TRUE(Launch(data.folder()));
    Port::RunMainThreadTasks();  // the network bridge's first state
    int failures = 0;
    com_brenk_fernchase_managers::GamesCloudManager::Get()->SignalLoadSnapshotFailed.connect(
        [&failures](int code) { failures += code == 4000; });
    AppCore::GetInstance()->LateInitialize();  // asks the cloud for its data
    EXPECT_EQ(failures, 0);
    Port::RunMainThreadTasks();
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(AppCore::GetInstance()->IsCloudSyncPending());
    // After the shutdown a posted answer finds no object.
    com_brenk_fernchase_managers::GamesCloudManager::Get()->loadSavedGame();
    Application::Destroy();
    Port::RunMainThreadTasks();
    EXPECT_EQ(failures, 1);
  });
}

TEST_F(ApplicationObject, ABetterCloudSnapshotWaitsForTheMainOrTheMoreScreen) {
  vktest::InAProcessOfItsOwn([&] {
    ASSERT_TRUE(Launch(data.folder()));
    SurfaceSignals::Get()->created(480, 320);
    SurfaceSignals::Get()->sizeChanged(480, 320);
    SurfaceSignals::Get()->drawFrame();  // the late stages; the cloud load goes out
    ASSERT_EQ(AppCore::GetInstance()->GetStageFlags() & AppCore::kVeryLateDone, AppCore::kVeryLateDone);
    Port::RunMainThreadTasks();  // answered: no snapshot

    // A cloud back end's snapshot with more credits than the profile.
    ProfileManager* profile = ProfileManager::GetInstance();
    const int credits = profile->playerProfile.score;
    JsonBox::Value snapshot;
    snapshot.loadFromString(profile->getProgressJson());
    snapshot["progress"]["score"] = JsonBox::Value(credits + 1000);
    std::ostringstream text;
    snapshot.writeToStream(text, false);
    for (GameStage stage : {kGameStageGame, kGameStageMenuOptions, kGameStageMenuMore}) {
      Game::GetInstance()->currentStage = Game::GetInstance()->nextStage = stage;
      if (stage == kGameStageGame) com_brenk_fernchase_managers::GamesCloudManager::Get()->SignalLoadSnapshot(text.str());
      SurfaceSignals::Get()->drawFrame();
      const bool applies = stage == kGameStageMenuMore;
      EXPECT_EQ(AppCore::GetInstance()->IsCloudSyncPending(), !applies) << stage;
      EXPECT_EQ(profile->playerProfile.score, applies ? credits + 1000 : credits) << stage;
    }
  });
}
