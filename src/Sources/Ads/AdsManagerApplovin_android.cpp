/*
 * Links the bridge's ad signals to the manager's notifications and turns the game's requests into
 * bridge calls. A show request that passes its checks puts up the loading view, raises a pending
 * flag and hands the placement's name to the bridge. The answer comes back later as a signal,
 * whose slot lowers the flag, hides the view, tells the listener and asks for the next ad. Each
 * show method looks at both pending flags, so a request of either kind is refused while one is
 * under way.
 */
#include <utility>

#include "Ads/AdsManager.h"
#include "Core/Log.h"
#include "Port/Bridge/BridgeServices.h"

using Text = const std::string_view&;

// The bridge must exist before the manager is built. Slots are connected only here, so a manager
// constructed without a bridge would stay deaf to one created later.
AdsManagerApplovinAndroid::AdsManagerApplovinAndroid(IUserPrivacyManager* privacy) : AdsManager(privacy) {
  // One place for each of the fourteen signals connected below.
  connections_.reserve(14);
  ApplovinManager* bridge = ApplovinManager::Get();
  if (bridge == nullptr) return;
  // The slots capture a bare this, so each connection is kept for the destructor to cut.
  auto keep = [this](const boost::signals2::connection& c) { connections_.push_back(c); };
  keep(bridge->InitializationFinished.connect([this](bool ok) { ApplovinManager_OnInitializationFinished(ok); }));
  keep(bridge->ShowCMPForExistingUsersFinished.connect(
      [this](bool ok) { ApplovinManager_OnShowCMPForExistingUsersFinished(ok); }));
  keep(bridge->InterstitialLoaded.connect([this](Text a, Text b) { NotifyInterstitialLoaded(a, b); }));
  keep(bridge->InterstitialLoadFailed.connect([this] {
    interstitialPending_ = false;
    NotifyInterstitialLoadFailed();
    ReloadInterstitial();
  }));
  // The pending flag stays up while the ad is on screen; only the hidden or failed signals lower
  // it. Lowering it here would let a second ad be requested over the first.
  keep(bridge->InterstitialDisplayed.connect([this](Text placement, Text, Text) {
    LoadingViewManager::GetInstance()->HideLoadingView();
    // The bridge names the placement as text. A name that is not known becomes -1, so
    // notifications can carry a value outside the enum.
    NotifyInterstitialDisplayed(AdsPlacementFromString(placement));
  }));
  keep(bridge->InterstitialDisplayFailed.connect([this](Text placement, Text, Text) {
    interstitialPending_ = false;
    LoadingViewManager::GetInstance()->HideLoadingView();
    NotifyInterstitialDisplayFailed(AdsPlacementFromString(placement));
    ReloadInterstitial();
  }));
  keep(bridge->InterstitialClicked.connect(
      [this](Text placement, Text, Text) { NotifyInterstitialClicked(AdsPlacementFromString(placement)); }));
  keep(bridge->InterstitialHidden.connect([this](Text placement, Text, Text) {
    interstitialPending_ = false;
    LoadingViewManager::GetInstance()->HideLoadingView();
    NotifyInterstitialHidden(AdsPlacementFromString(placement));
    ReloadInterstitial();
  }));
  keep(bridge->RewardedLoaded.connect([this](Text a, Text b) { NotifyRewardedVideoLoaded(a, b); }));
  keep(bridge->RewardedLoadFailed.connect([this] {
    rewardedPending_ = false;
    LoadingViewManager::GetInstance()->HideLoadingView();
    NotifyRewardedVideoLoadingFailed();
    ReloadRewardedVideo();
  }));
  keep(bridge->RewardedDisplayed.connect([this](Text placement, Text, Text) {
    LoadingViewManager::GetInstance()->HideLoadingView();
    NotifyRewardedVideoStartShowing(AdsPlacementFromString(placement));
  }));
  // The flag goes down before the listener is told, so a listener that asks for another ad from
  // its handler is not refused as overlapping.
  keep(bridge->RewardedDisplayFailed.connect([this](Text placement, Text, Text) {
    rewardedPending_ = false;
    LoadingViewManager::GetInstance()->HideLoadingView();
    NotifyRewardedVideoShowFailed(AdsPlacementFromString(placement));
    ReloadRewardedVideo();
  }));
  // Earning the reward and closing the video are separate signals. This one leaves the pending
  // flag and the loading view alone, and widens the whole amount to the double that listeners
  // take.
  keep(bridge->UserRewarded.connect([this](Text placement, Text, Text, int amount, Text reward) {
    NotifyRewardedVideoFinished(AdsPlacementFromString(placement), reward, static_cast<double>(amount));
  }));
  keep(bridge->RewardedHidden.connect([this](Text placement, Text, Text) {
    rewardedPending_ = false;
    LoadingViewManager::GetInstance()->HideLoadingView();
    NotifyRewardedVideoClosed(AdsPlacementFromString(placement), true);
    ReloadRewardedVideo();
  }));
}

// Without this a later signal would call into a destroyed object. Disconnecting is harmless even
// when the bridge and its signals have gone first.
AdsManagerApplovinAndroid::~AdsManagerApplovinAndroid() {
  for (boost::signals2::connection& connection : connections_) connection.disconnect();
}

void AdsManagerApplovinAndroid::Init(InitCallback callback) {
  LOG_D("begin");
  // Stored before the SDK call, so that an answer raised during the call already finds it.
  initCallback_ = std::move(callback);
  ApplovinManager* bridge = ApplovinManager::Get();
  // With no bridge, or when the SDK start is refused, the callback runs here, inside Init, instead
  // of waiting for a signal. The last start stage of AppCore hangs on it.
  if (!(bridge && bridge->InitializeSdk(hasUserConsent_, ageRestricted_))) {
    // Moved to a local and cleared before the call, so it runs once and may itself call Init
    // again. A moved-from std::function need not be empty, hence the explicit null.
    InitCallback ready = std::move(initCallback_);
    initCallback_ = nullptr;
    if (ready) ready();
  }
  LOG_D("end");
}

// The callback runs on failure as well, so a failed ad service does not hold up the game's start.
void AdsManagerApplovinAndroid::ApplovinManager_OnInitializationFinished(bool success) {
  LOG_D("SDK initialization finished: %s.", success ? "SUCCESS" : "FAILURE");
  ReloadRewardedVideo();
  ReloadInterstitial();
  InitCallback ready = std::move(initCallback_);
  initCallback_ = nullptr;
  if (ready) ready();
}

void AdsManagerApplovinAndroid::ApplovinManager_OnShowCMPForExistingUsersFinished(bool success) {
  LOG_D("isSuccess: %s.", success ? "true" : "false");
}

bool AdsManagerApplovinAndroid::CanShowCMPForExistingUsers() const {
  ApplovinManager* bridge = ApplovinManager::Get();
  return bridge && bridge->CanShowCMPForExistingUsers();
}

void AdsManagerApplovinAndroid::PreloadRewardedVideo() {
  if (!IsRewardedVideoReady()) ReloadRewardedVideo();
}

bool AdsManagerApplovinAndroid::IsRewardedVideoReady() const {
  ApplovinManager* bridge = ApplovinManager::Get();
  return bridge && bridge->IsRewardedVideoReady();
}

// Each refusal ends in NotifyRewardedVideoShowFailed before the method returns, so the popup that
// asked must be ready to hear the failure inside its own call.
void AdsManagerApplovinAndroid::ShowRewardedVideo(AdsPlacement placement) {
  if (rewardedPending_ || interstitialPending_) {
    LOG_E("Cannot show Rewarded Video while other AD is displaying!");
    NotifyRewardedVideoShowFailed(placement);
    return;
  }
  if (!IsRewardedVideoReady()) {
    NotifyRewardedVideoShowFailed(placement);
    LOG_E("Rewarded Video is not ready.");
    return;
  }
  const char* name = AdsPlacementToString(placement);
  LOG_D("placement: %d (name: '%s').", static_cast<int>(placement), name ? name : "(null)");
  if (name == nullptr) {
    NotifyRewardedVideoShowFailed(placement);
    return;
  }
  // The view and the flag go up before the bridge is called. If the answer came during the call,
  // setting them afterwards would leave both up with no signal left to clear them.
  LoadingViewManager::GetInstance()->ShowLoadingView();
  rewardedPending_ = true;
  if (ApplovinManager* bridge = ApplovinManager::Get()) bridge->ShowRewardedVideo(name);
}

void AdsManagerApplovinAndroid::PreloadInterstitial() {
  if (!IsInterstitialReady() && AreInterstitialsAllowed()) ReloadInterstitial();
}

bool AdsManagerApplovinAndroid::IsInterstitialReady() const {
  ApplovinManager* bridge = ApplovinManager::Get();
  return bridge && bridge->IsInterstitialReady();
}

// Follows the same steps as ShowRewardedVideo, with the permission check in front. An ad that is
// not ready is reported to the listener but not logged.
void AdsManagerApplovinAndroid::ShowInterstitial(AdsPlacement placement) {
  if (!AreInterstitialsAllowed()) {
    NotifyInterstitialDisplayFailed(placement);
    return;
  }
  if (rewardedPending_ || interstitialPending_) {
    LOG_E("Cannot show Interstitial while other AD is displaying!");
    NotifyInterstitialDisplayFailed(placement);
    return;
  }
  if (!IsInterstitialReady()) {
    NotifyInterstitialDisplayFailed(placement);
    return;
  }
  const char* name = AdsPlacementToString(placement);
  LOG_D("placement: %d (name: '%s').", static_cast<int>(placement), name ? name : "(null)");
  if (name == nullptr) {
    NotifyInterstitialDisplayFailed(placement);
    return;
  }
  LoadingViewManager::GetInstance()->ShowLoadingView();
  interstitialPending_ = true;
  if (ApplovinManager* bridge = ApplovinManager::Get()) bridge->ShowInterstitial(name);
}

void AdsManagerApplovinAndroid::ShowCMPForExistingUsers() {
  if (ApplovinManager* bridge = ApplovinManager::Get()) bridge->ShowCMPForExistingUsers();
}

// Only forwards the value. The hasUserConsent_ that Init passes on is not written here.
void AdsManagerApplovinAndroid::SetHasUserConsent(bool consent) {
  if (ApplovinManager* bridge = ApplovinManager::Get()) bridge->SetHasUserConsent(consent);
}

void AdsManagerApplovinAndroid::SetIsAgeRestrictedUser(bool restricted) {
  if (ApplovinManager* bridge = ApplovinManager::Get()) bridge->SetIsAgeRestrictedUser(restricted);
}

// Permission is tested here too, because the signal slots call this directly and not through
// PreloadInterstitial.
void AdsManagerApplovinAndroid::ReloadInterstitial() {
  if (!AreInterstitialsAllowed()) return;
  if (ApplovinManager* bridge = ApplovinManager::Get()) bridge->LoadInterstitial(-1);
}

void AdsManagerApplovinAndroid::ReloadRewardedVideo() {
  if (ApplovinManager* bridge = ApplovinManager::Get()) bridge->LoadRewardedVideo(-1);
}
