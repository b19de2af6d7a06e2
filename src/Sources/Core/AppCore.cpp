/*
 * Brings the game up in stages and then runs its frame, pause, touch and save paths. Bits in
 * stageFlags_ let each stage run once, and later work waits on them. The late stage reads the save
 * and ends by starting the ad service, whose callback runs the very late stage; only then do
 * interstitial timing and cloud sync begin. saveLoaded_ holds back the writing of the game's save
 * until the stored one has been read.
 */
#include "Core/AppCore.h"

#include <sys/time.h>

#include <cstdlib>
#include <ctime>

#include "Core/Application.h"
#include "Core/LocalizationManager.h"
#include "Core/Log.h"
#include "Core/Random.h"
#include "Core/SettingsManager.h"
#include "Core/ThreadPool.h"
#include "Game/BalanceManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/ProfileManager.h"
#include "Game/Render.h"
#include "Game/SaveGameManager.h"
#include "Ads/AdsManager.h"
#include "Port/App/Recording.h"
#include "Port/System/Paths.h"
#include "Port/System/PortStrings.h"
#include "Utils/AnalyticsEventTracker.h"
#include "Utils/CloudManager.h"
#include "Utils/CrashReportManager.h"
#include "Utils/FeaturesManager.h"
#include "Utils/GameServicesManager.h"
#include "Utils/NetworkStateManager.h"

// These starting values describe a 3:2 screen, 480 by 320 with a 75 by 50 degree view, and hold
// until the first valid UpdateScreenSize.
Math::Vector2 VirtualScreenSize{480, 320};
float VirtualScreenCenterX = 240;
float VirtualScreenCenterY = 160;
Math::Vector2 VirtualScreenScale{1, 1};
Math::Vector2 DefaultFieldOfView{75, 50};

namespace {

constexpr const char* kSource = "src/Sources/Core/AppCore";

void Breadcrumb(const char* text) { CrashReportManager::GetInstance()->LogLifeCycle(text); }

}  // namespace

// A count of 0 or 2 gives 4 threads, while 8 stays 8.
unsigned AppCore::PoolSizeFor(unsigned hardwareConcurrency) {
  return hardwareConcurrency < 4 ? 4 : hardwareConcurrency;
}

AppCore* AppCore::GetInstance() {
  // The instance is not deleted at exit, so pointers to it held by signal slots stay valid.
  // Closing work is done by Destroy instead of the destructor.
  static AppCore* instance = new AppCore();
  return instance;
}

AppCore::AppCore()
    : threadPool_(std::make_unique<thread_pool::ThreadPool>(PoolSizeFor(thread_pool::UsableProcessorCount()))) {}

AppCore::~AppCore() = default;

// A variable that is set but empty counts as no script.
bool AppCore::IsReplayedRun() {
  const char* script = std::getenv("VELDRAKKEN_SCRIPT");
  return (script != nullptr && *script != '\0') || Port::IsRecording();
}

std::uint32_t AppCore::RunSeed(std::uint32_t clockSeed) {
  // A test script or a recording replays alike only if every run draws
  // the same numbers: the clock is left out of it.
  return IsReplayedRun() ? kReplaySeed : clockSeed;
}

// Called in both the base and the core stage, and the later call restarts the sequence. In a
// replayed run both calls use kReplaySeed, so the order of the stages does not change the seed.
void AppCore::SeedRandom(std::uint32_t clockSeed) { Random_Seed(RunSeed(clockSeed)); }

// Called for each surface that is created, but only the first gets past the begun bit. Later sizes
// arrive through UpdateScreenSize.
void AppCore::InitializeCore(float width, float height) {
  if (stageFlags_ & kCoreBegun) return;
  stageFlags_ |= kCoreBegun;
  Breadcrumb("AppCore::InitializeCore");

  SettingsManager::GetInstance().Load();
  UpdateScreenSize(width, height);

  RenderPipeline::GetInstance()->Initialize();
  SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));

  Breadcrumb("AppCore::InitializeCore (End)");
  stageFlags_ |= kCoreDone;
}

// Fits a virtual screen of at least 480 by 320 units to the surface's shape. Below 3:2 the width
// is fixed and the height grows: 1024 x 768 gives 480 x 360 units, scale 2.13 and a view of 75 by
// 56.25 degrees. From 3:2 upwards the height is fixed: 1920 x 1080 gives about 568.9 x 320 units,
// scale 3.375 and a view of about 88.9 by 50 degrees.
void AppCore::UpdateScreenSize(float width, float height) {
  // Also keeps the division below from a zero height. Written as a negation, it turns away NaN
  // too.
  if (!(width > 0 && height > 0)) return;  // a minimised window keeps the last screen
  const float aspect = width / height;
  float virtualWidth, virtualHeight;
  if (aspect < 1.5f) {
    virtualWidth = 480.0f;
    virtualHeight = 480.0f / aspect;
  } else {
    virtualHeight = 320.0f;
    virtualWidth = 320.0f * aspect;
  }
  // Both scales come out equal apart from rounding, because the virtual screen keeps the surface's
  // aspect ratio.
  VirtualScreenScale = {width / virtualWidth, height / virtualHeight};
  VirtualScreenSize = {virtualWidth, virtualHeight};
  VirtualScreenCenterX = virtualWidth / 2;
  VirtualScreenCenterY = virtualHeight / 2;
  DefaultFieldOfView = aspect < 1.5f ? Math::Vector2{75.0f, 75.0f / aspect} : Math::Vector2{50.0f * aspect, 50.0f};
}

void AppCore::InitializeBaseGame() {
  if (stageFlags_ & kBaseBegun) return;
  stageFlags_ |= kBaseBegun;
  Breadcrumb("AppCore::InitializeBaseGame");

  NetworkStateManager::GetInstance();
  AnalyticsEventTracker::GetInstance();
  timeval now{};
  gettimeofday(&now, nullptr);
  // Adding the microseconds gives starts within the same second different seeds.
  SeedRandom(static_cast<std::uint32_t>(now.tv_sec + now.tv_usec));

  TutorialVisible = false;
  g_gamePaused = false;
  ReloadLanguage();

  BalanceManager_Init();
  Menu::GetInstance();
  SettingsManager::GetInstance();
  ProfileManager::GetInstance()->profileValid = false;
  firstLaunch = true;

  Breadcrumb("AppCore::InitializeBaseGame (End)");
  stageFlags_ |= kBaseDone;
}

void AppCore::LateInitialize() {
  if (stageFlags_ & kLateBegun) return;
  stageFlags_ |= kLateBegun;
  Breadcrumb("AppCore::LateInitialize");

  GameServicesManager::GetInstance()->Initialize();
  static_cast<GameServicesManagerAndroid*>(GameServicesManager::GetInstance())->SetAppCore(this);

  SaveGameManager::GetInstance()->LoadGame();
  // From here on Pause and SaveGameData may write the save.
  saveLoaded_ = true;

  CloudManager* cloud = CloudManager::GetInstance();
  // The callback is set before loading begins, so an answer that comes during LoadProgress is not
  // missed.
  cloud->SetNewDataCallback([this] { OnCloudLoaded(); });
  cloud->LoadProgress();

  // Saves that cannot be written (said at start) are told in the menus once.
  if (!Port::SavesProblem().empty()) {
    if (const char* notice = Port::GetPortString("STR_PORT_SAVES_NOT_KEPT")) Menu::GetInstance()->PushNotification(notice);
  }

  stageFlags_ |= kLateDone;
  SettingsManager::GetInstance().SetSaveEnabled(true);
  Breadcrumb("AppCore::LateInitialize (End)");

  // Kept last because the callback can run inside this call, when there is no ad bridge.
  // VeryLateInitialize then finishes before this method returns, with the late stage already
  // marked done.
  AdsManager::GetInstance()->Init([this] { OnAdsReady(); });
}

void AppCore::VeryLateInitialize() {
  if (stageFlags_ & kVeryLateBegun) return;
  stageFlags_ |= kVeryLateBegun;
  FeaturesManager::GetInstance()->CheckDailyReward();
  Breadcrumb("AppCore::VeryLateInitialize (End)");
  stageFlags_ |= kVeryLateDone;
}

// Only marks the data as waiting and tries once. If the game is not ready for it, Update tries
// again every frame.
void AppCore::OnCloudLoaded() {
  cloudSyncPending_ = true;
  SyncCloud();
}

void AppCore::OnAdsReady() {
  if (!(stageFlags_ & kVeryLateDone)) VeryLateInitialize();
}

// Cloud data is applied only in the two menu stages, so progress is not replaced in the middle of
// a hunt.
void AppCore::SyncCloud() {
  if (!cloudSyncPending_ || !(stageFlags_ & kVeryLateDone)) return;
  const int stage = Game::GetInstance()->currentStage;
  if (stage != kGameStageMenuMain && stage != kGameStageMenuMore) return;
  // Cleared first, so that new data announced during the call sets it again and is not lost.
  cloudSyncPending_ = false;
  CloudManager::GetInstance()->ApplyNewData([](bool) {});
}

void AppCore::Update() {
  Game::GetInstance()->Process();
  RenderPipeline::GetInstance()->Update();
  SettingsManager::GetInstance().TrySave(false);
  if (stageFlags_ & kVeryLateDone) AdsManager::GetInstance()->UpdateInterstitialTimer(g_frameTime);
  if (cloudSyncPending_) SyncCloud();
}

void AppCore::Render() { RenderPipeline::GetInstance()->Render(); }

void AppCore::Pause() {
  runState_ = kPaused;
  GameGUI::GetInstance()->OnPause();
  // Until the late stage has read the save file, the profile in memory is
  // a fresh one: saving it would overwrite the player's save.
  if (saveLoaded_) Game::GetInstance()->Pause();
}

// Only a paused game becomes resumed. At the first start the state is kRunning and stays so, which
// keeps the launch from counting as a return.
void AppCore::Resume() {
  if (runState_ == kPaused) runState_ = kResumed;
}

// The interstitial is armed only after the sequence Pause, Resume, EnterForeground. If this comes
// before Resume, the state is still kPaused, nothing is armed, and the later Resume finds kRunning
// and does nothing.
void AppCore::EnterForeground() {
  if ((stageFlags_ & kVeryLateDone) && runState_ == kResumed) AdsManager::GetInstance()->ArmInterstitialOnResume();
  runState_ = kRunning;
  // The device language may have been changed while the game was away.
  ReloadLanguage();
  Game::GetInstance()->CheckDailyReward();
}

void AppCore::EnterBackground() {
  if (stageFlags_ & kVeryLateDone) AdsManager::GetInstance()->CancelInterstitialTimer();
}

namespace {
std::vector<Math::Vector2> TouchPoints(const AppCore::TouchList& touches) {
  std::vector<Math::Vector2> points;
  points.reserve(touches.size());
  for (const auto& [x, y] : touches) points.push_back({x, y});
  return points;
}
}  // namespace

void AppCore::TouchesBegan(const TouchList& touches) { GUIControlManager::GetInstance()->OnTouchesBegan(TouchPoints(touches)); }

void AppCore::TouchesMoved(const TouchList& touches) { GUIControlManager::GetInstance()->OnTouchesMoved(TouchPoints(touches)); }

void AppCore::TouchesEnded(const TouchList& touches) { GUIControlManager::GetInstance()->OnTouchesEnded(TouchPoints(touches)); }

void AppCore::TouchesCancelled() { GUIControlManager::GetInstance()->ResetTouches(); }

// A hunt still running is finished and its results are reset before the save is written, so the
// order of these calls matters. Without a loaded save nothing is written, for the reason given in
// Pause.
void AppCore::SaveGameData() {
  Log_Message(LOG_PRIORITY_DEBUG, kSource, "void AppCore::SaveGameData()", 394, "begin");
  if (saveLoaded_) {
    Game* game = Game::GetInstance();
    if (game->currentStage == kGameStageGame) {
      game->FinishHunt(false);
      game->ResetHuntResults();
    }
    SaveGameManager::GetInstance()->SaveGame();
  }
  Log_Message(LOG_PRIORITY_DEBUG, kSource, "void AppCore::SaveGameData()", 404, "end");
}

// The save comes before the renderer is released, and Application calls this while the bridge
// objects still exist.
void AppCore::Destroy() {
  Log_Message(LOG_PRIORITY_DEBUG, kSource, "void AppCore::Destroy()", 410, "begin");
  SaveGameData();
  RenderPipeline::GetInstance()->Release(false);
  Log_Message(LOG_PRIORITY_DEBUG, kSource, "void AppCore::Destroy()", 418, "end");
}

void AppCore::ReloadLanguage() {
  LocalizationManager& localization = LocalizationManager::GetInstance();
  localization.SetLanguage(localization.getCurrentDeviceLanguage());
}

bool AppCore::IsLeftyMode() const { return SettingsManager::GetInstance().GetBool("lefty_mode", false); }

// Zero is a valid reading of the fixed and the recording clock; only a negative value means there
// is none. The wall clock joins both parts, so 5 s and 250000 µs give 5.25, and it can jump when
// the system time is changed.
double AppCore::GetTime() const {
  if (fixedClock_ >= 0) return fixedClock_;
  const double recorded = Port::RecordingClock();
  if (recorded >= 0) return recorded;
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) * 1e-6;
}
