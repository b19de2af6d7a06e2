// Stand-ins for the phone-service managers until they are built: the ads
// manager reports the ad service ready at once and never shows an ad,
// analytics events are dropped, the game services only call their bridge's
// start, and the network state follows the network bridge's signal.
#include <string>

#include "Core/LocalizationManager.h"
#include "Core/Log.h"
#include "Port/BridgeServices.h"
#include "Utils/AdsManager.h"
#include "Utils/AnalyticsEventTracker.h"
#include "Utils/GameServicesManager.h"
#include "Utils/HelpManager.h"
#include "Utils/NetworkStateManager.h"

namespace {

class InterimAdsManager : public AdsManager {
 public:
  // Without a bridge, or when InitializeSdk answers false, ready runs before Init returns, so the
  // caller must already have set up what the callback relies on. An empty callback is skipped.
  void Init(InitCallback ready) override {
    ApplovinManager* bridge = ApplovinManager::Get();
    const bool started = bridge && bridge->InitializeSdk(false, false);
    if (!started && ready) ready();
  }
  void UpdateInterstitialTimer(float) override {}
  void ArmInterstitialOnResume() override {}
  void CancelInterstitialTimer() override {}
};

class InterimGameServices : public GameServicesManagerAndroid {
 public:
  void Start() override {
    if (auto* bridge = com_brenk_fernchase_managers::GameServicesManager::Get()) {
      bridge->Initialize();
      // Initialize runs on each Start that finds a bridge, the bridge's Start only on the first.
      // The flag stays false while there is no bridge, so a later call can still do it.
      if (!started_) {
        started_ = true;
        bridge->Start();
      }
    }
  }
  void UnlockAchievement(int) override {}

 private:
  bool started_ = false;
};

class InterimNetworkState : public NetworkStateManager {
 public:
  InterimNetworkState() {
    if (auto* bridge = com_brenk_fernchase_managers::NetworkStateManager::Get()) {
      // The slot captures this and is not disconnected here, so the object must outlive the
      // signal's use; GetInstance never deletes its instance.
      bridge->connectionStateChanged.connect(
          [this](com_brenk_fernchase_managers::NetworkStateManager::DeviceConnectionState state) {
            connected_ = state == com_brenk_fernchase_managers::NetworkStateManager::Connected;
          });
    }
  }
  bool IsConnected() const override { return connected_; }

 private:
  // False until the signal first reports Connected, and for the whole run when the constructor
  // found no bridge, as it looks just once.
  bool connected_ = false;
};

}  // namespace

// Made on the first call and never deleted, like the other instances here, so the pointer stays
// valid even while static objects are destroyed at exit.
AdsManager* AdsManager::GetInstance() {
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
  // The language becomes a suffix: "hunt" with the language "en" gives "hunt_en", and a null group
  // gives "_en". The string is local, so the pointer handed to the bridge is good only during that
  // call.
  std::string name = std::string(group ? group : "") + "_" + LocalizationManager::GetInstance().language;
  if (HelpBridge* bridge = HelpBridge::Get()) bridge->SetTutorialGroup(name.c_str());
}
