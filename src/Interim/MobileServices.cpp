// Stand-ins for the mobile-service managers until they are built: cloud
// requests, errors and non-fatal reports are counted and dropped, the
// program is never ended from here, and screenshots are kept in memory.
// The cloud load answers nothing (the bridge reports no snapshot), no daily
// reward is granted, the ads manager reports the ad service ready at once
// and never shows an ad, analytics events are dropped, the game services
// only call their bridge's start, and the network state follows the network
// bridge's signal. Life-cycle breadcrumbs reach the life-cycle bridge.
#include "Interim/MobileServices.h"

#include <cstring>
#include <string>

#include "Core/LocalizationManager.h"
#include "Core/Log.h"
#include "Interim/InterimCalls.h"
#include "Port/BridgeServices.h"
#include "Utils/AdsManager.h"
#include "Utils/AnalyticsEventTracker.h"
#include "Utils/CloudManager.h"
#include "Utils/CrashReportManager.h"
#include "Utils/FeaturesManager.h"
#include "Utils/GameServicesManager.h"
#include "Utils/HelpManager.h"
#include "Utils/NetworkStateManager.h"

namespace interim {
namespace {
std::vector<Screenshot>& Shots() {
  // Built on the first call, so it is ready however early a screenshot arrives. The writer and the
  // reader below share this one list.
  static std::vector<Screenshot> shots;
  return shots;
}
int g_errors = 0;
int g_cloudSaves = 0;
int g_nonFatal = 0;
}  // namespace

// Hands out the live list, not a copy: a later screenshot may move the elements, so don't hold on
// to an element or iterator across a save.
const std::vector<Screenshot>& SavedScreenshots() { return Shots(); }
int RecordedErrorCount() { return g_errors; }
int CloudSaveProgressCalls() { return g_cloudSaves; }
int NonFatalReportCalls() { return g_nonFatal; }
// The reference is writable, so a caller can clear the list between checks. An id unlocked twice
// is listed twice.
std::vector<int>& UnlockedAchievements() {
  static std::vector<int> unlocked;
  return unlocked;
}

}  // namespace interim

CloudManager* CloudManager::GetInstance() {
  static CloudManager instance;
  return &instance;
}

// Only the count changes; CloudSaveProgressCalls reads it back.
void CloudManager::SaveProgress() { ++interim::g_cloudSaves; }

namespace {
std::function<void()> g_cloudLoaded;
}  // namespace

void CloudManager::SetLoadedCallback(std::function<void()> callback) { g_cloudLoaded = std::move(callback); }

void CloudManager::LoadFromCloud() {
  // Without a bridge the request is dropped silently.
  if (auto* bridge = com_brenk_fernchase_managers::GamesCloudManager::Get()) bridge->loadSavedGame();
}

void CloudManager::OnProgressLoaded(std::function<void(bool)>) {}

CrashReportManager* CrashReportManager::GetInstance() {
  static CrashReportManager instance;
  return &instance;
}

// The code and both texts are discarded, so callers can check how many errors came in but not
// which ones.
void CrashReportManager::RecordError(int, const char*, const char*) { ++interim::g_errors; }
void CrashReportManager::LogNonFatal(const char*, const char*, const char*, int, const char*) {
  ++interim::g_nonFatal;
}
void CrashReportManager::ForceCrash() {}

void CrashReportManager::LogLifeCycle(const char* text) {
  // The text goes straight to the bridge and is not kept here; without a bridge it is lost.
  if (AppLifecycleSignals* life = AppLifecycleSignals::Get()) life->LogLifeCycle(text);
}

void CrashReportManager::SetCustomKey(const char*, const char*) {}

FeaturesManager* FeaturesManager::GetInstance() {
  static FeaturesManager instance;
  return &instance;
}

// Adds an entry for each call, even one without pixels: a null pointer with a byteCount of 64
// gives an entry whose byteCount is 64 and whose pixels are empty. Compare pixels.size() with
// byteCount to tell the two apart.
void FeaturesManager::SaveScreenshotToFile(const void* rgbaPixels, int width, int height, int byteCount) {
  interim::Screenshot shot;
  shot.width = width;
  shot.height = height;
  shot.byteCount = byteCount;
  // The sign check has to come before the cast below, where a negative count would turn into a
  // huge size.
  if (rgbaPixels && byteCount > 0) {
    shot.pixels.resize(static_cast<std::size_t>(byteCount));
    // The bytes are copied, so the caller may reuse its buffer as soon as this returns.
    std::memcpy(shot.pixels.data(), rgbaPixels, shot.pixels.size());
  }
  // Moved rather than copied, since a full-screen picture can take several megabytes; shot must
  // not be read after this.
  interim::Shots().push_back(std::move(shot));
}

void FeaturesManager::CheckDailyReward() {}

namespace {

class InterimAdsManager : public AdsManager {
 public:
  void Init(InitCallback ready) override {
    ApplovinManager* bridge = ApplovinManager::Get();
    // A missing bridge counts as not started, the same as InitializeSdk returning false.
    const bool started = bridge && bridge->InitializeSdk(false, false);
    // The callback runs inside Init, before it returns, so whatever it touches must be set up by
    // then. When the bridge did start, this method doesn't call it.
    if (!started && ready) ready();
  }
  void UpdateInterstitialTimer(float) override {}
  void ArmInterstitialOnResume() override {}
  void CancelInterstitialTimer() override {}
};

class InterimGameServices : public GameServicesManagerAndroid {
 public:
  // Initialize is repeated on each call, while the bridge's Start runs once. If the bridge is
  // missing at first, started_ stays false and a later call can still start it.
  void Start() override {
    if (auto* bridge = com_brenk_fernchase_managers::GameServicesManager::Get()) {
      bridge->Initialize();
      if (!started_) {
        started_ = true;
        bridge->Start();
      }
    }
  }
  void UnlockAchievement(int id) override { interim::UnlockedAchievements().push_back(id); }

 private:
  bool started_ = false;
};

class InterimNetworkState : public NetworkStateManager {
 public:
  // The signal is connected only here, and the object is built once by GetInstance; if the bridge
  // doesn't exist at that moment, IsConnected stays false for the whole run.
  InterimNetworkState() {
    if (auto* bridge = com_brenk_fernchase_managers::NetworkStateManager::Get()) {
      bridge->connectionStateChanged.connect(
          [this](com_brenk_fernchase_managers::NetworkStateManager::DeviceConnectionState state) {
            // Every state other than Connected counts as offline.
            connected_ = state == com_brenk_fernchase_managers::NetworkStateManager::Connected;
          });
    }
  }
  bool IsConnected() const override { return connected_; }

 private:
  // Offline until the first signal says otherwise.
  bool connected_ = false;
};

}  // namespace

AdsManager* AdsManager::GetInstance() {
  // Allocated with new and not destroyed at exit, so code that still runs during shutdown can use
  // it.
  static InterimAdsManager* instance = new InterimAdsManager();
  return instance;
}

AnalyticsEventTracker* AnalyticsEventTracker::GetInstance() {
  static AnalyticsEventTracker* instance = new AnalyticsEventTracker();
  return instance;
}

void AnalyticsEventTracker::AddDesignEventValue(const char*, float) {}
void AnalyticsEventTracker::AddResourceGain(const char*, float, const char*, const char*) {}

GameServicesManager* GameServicesManager::GetInstance() {
  static InterimGameServices* instance = new InterimGameServices();
  return instance;
}

void GameServicesManagerAndroid::SetAppCore(GameServicesActionListener*) {}

NetworkStateManager* NetworkStateManager::GetInstance() {
  static InterimNetworkState* instance = new InterimNetworkState();
  return instance;
}

HelpManager* HelpManager::GetInstance() {
  static HelpManager* instance = new HelpManager();
  return instance;
}

void HelpManager::showTutorial() {
  Log_Message(LOG_PRIORITY_DEBUG, "src/Sources/Utils/HelpManager", "void HelpManager::showTutorial()", 20, "begin");
  if (HelpBridge* bridge = HelpBridge::Get()) bridge->ShowTutorial();
}

void HelpManager::HideTutorial() {
  if (HelpBridge* bridge = HelpBridge::Get()) bridge->HideTutorial();
}

void HelpManager::SetTutorialGroup(const char* group) {
  // Joins the group and the current language: "hunt" with the language "en" gives "hunt_en", and a
  // null group gives "_en". The language is read on each call, so after a language change the
  // group has to be set again.
  std::string name = std::string(group ? group : "") + "_" + LocalizationManager::GetInstance().language;
  // The pointer is valid only until this method returns, when name is destroyed.
  if (HelpBridge* bridge = HelpBridge::Get()) bridge->SetTutorialGroup(name.c_str());
}
