/*
 * Decides when an interstitial may appear and keeps sound, consent and cooldowns in step with the
 * ads. ArmInterstitialOnResume starts a delay, UpdateInterstitialTimer counts it down each frame
 * and calls ShowInterstitial, and the Notify methods take in the outcome. Showing an ad mutes the
 * sound, and its end or failure restores it. The cooldown set when an ad ends holds back the next
 * arming. Rewarded video results go on to rewardedVideoDelegate if there is one.
 */
#include "Ads/AdsManager.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Core/Log.h"
#include "Core/SoundManager.h"
#include "Utils/AnalyticsEventTracker.h"
#include "Utils/AnalyticsManager.h"

namespace {

// The position in this table is the AdsPlacement value, in both directions, so the order must
// follow the enum.
constexpr const char* kPlacementNames[9] = {
    "GameLaunch",           "SurviveComplete",   "HuntComplete", "GameRestart",        "GamePlayAgain",
    "RewardResourceInGame", "RewardFreeContent", "RewardRevive", "RewardFreemiumShop",
};

// Lives until the program ends (nothing destroys it at exit).
AdsManager*& Instance() {
  static AdsManager* instance = nullptr;
  return instance;
}

void Mute(bool muted) { SoundManager::GetInstance()->setMuted(muted); }

}  // namespace

const char* AdsPlacementToString(AdsPlacement placement) {
  // As unsigned, a negative placement becomes a huge index, so one test covers both ends and -1
  // gives nullptr.
  const auto index = static_cast<unsigned>(placement);
  return index < 9 ? kPlacementNames[index] : nullptr;
}

AdsPlacement AdsPlacementFromString(const std::string_view& name) {
  for (int i = 0; i < 9; ++i)
    if (name == kPlacementNames[i]) return static_cast<AdsPlacement>(i);
  // An unknown name gives -1, which AdsPlacementToString answers with nullptr.
  return static_cast<AdsPlacement>(-1);
}

AdsManager* AdsManager::GetInstance() {
  if (!Instance()) ReplaceInstance(new AdsManagerApplovinAndroid());
  return Instance();
}

// Takes ownership of the manager. After a null one, the next GetInstance creates the default
// again.
void AdsManager::ReplaceInstance(AdsManager* manager) {
  // The old manager goes only after the new one is in place; its destructor
  // takes it off the privacy manager's delegates.
  delete std::exchange(Instance(), manager);
}

AdsManager::AdsManager(IUserPrivacyManager* privacy) : privacy_(privacy) {
  if (privacy_ == nullptr) return;
  // The stored decisions are read here because OnPolicyUserDecisionChanged only hears of later
  // changes.
  hasUserConsent_ = privacy_->GetPolicyUserDecisionState("DataUsage") == IUserPrivacyManager::Accepted;
  ageRestricted_ = privacy_->GetPolicyUserDecisionState("UnderageStatus") == IUserPrivacyManager::Accepted;
  privacy_->AddDelegate(this);
}

AdsManager::~AdsManager() {
  if (privacy_ != nullptr) privacy_->RemoveDelegate(this);
}

void AdsManager::OnPolicyUserDecisionChanged(const char* policy, IUserPrivacyManager::UserDecision decision) {
  if (policy == nullptr) return;
  const bool accepted = decision == IUserPrivacyManager::Accepted;
  if (std::strcmp(policy, "DataUsage") == 0) {
    // Only a real change reaches the ad service's setter; a repeated decision ends here.
    if (accepted == hasUserConsent_) return;
    hasUserConsent_ = accepted;
    SetHasUserConsent(accepted);
  } else if (std::strcmp(policy, "UnderageStatus") == 0) {
    if (accepted == ageRestricted_) return;
    ageRestricted_ = accepted;
    SetIsAgeRestrictedUser(accepted);
  }
}

void AdsManager::CancelInterstitialTimer() {
  // A delay of -1 means that none is running.
  if (!interstitialShowing_) interstitialDelay_ = -1.0f;
}

void AdsManager::ArmInterstitialOnResume() {
  if (!interstitialShowing_ && interstitialCooldown_ <= 0.0f && AreInterstitialsAllowed())
    interstitialDelay_ = kInterstitialDelay;
}

void AdsManager::UpdateInterstitialTimer(float frameTime) {
  // The cooldown runs down even while no delay is armed; otherwise it would never reach the 0 that
  // arming needs.
  if (interstitialCooldown_ > 0.0f) {
    const float left = interstitialCooldown_ - frameTime;
    interstitialCooldown_ = left > 0.0f ? left : 0.0f;
  }
  if (interstitialDelay_ <= 0.0f) return;
  if (!AreInterstitialsAllowed()) {
    interstitialDelay_ = -1.0f;
    return;
  }
  interstitialDelay_ -= frameTime;
  if (interstitialDelay_ > 0.0f) return;
  const bool ready = IsInterstitialReady();
  // Disarmed whether or not an ad is ready: a missed chance is not tried again until the next
  // arming.
  interstitialDelay_ = -1.0f;
  if (!ready) return;
  AnalyticsEventTracker::GetInstance()->AddDesignEvent("ads:interstitial:launch");
  AnalyticsManager::GetInstance()->LogEvent("service_google_analytics", "Ads", "Interstitial", "Wake up");
  ShowInterstitial(AdsPlacement_GameLaunch);
}

void AdsManager::NotifyInterstitialLoadFailed() { Mute(false); }

void AdsManager::NotifyInterstitialDisplayed(AdsPlacement) {
  ++interstitialsShown_;
  interstitialShowing_ = true;
  Mute(true);
}

void AdsManager::NotifyInterstitialDisplayFailed(AdsPlacement) { Mute(false); }

void AdsManager::NotifyInterstitialHidden(AdsPlacement) {
  interstitialShowing_ = false;
  // The pause grows with the ads shown: 30 after the first, 90 after the third, 180 from the sixth
  // on.
  interstitialCooldown_ = std::min(30.0f * static_cast<float>(interstitialsShown_), 180.0f);
  Mute(false);
}

void AdsManager::NotifyRewardedVideoLoaded(const std::string_view& a, const std::string_view& b) {
  if (rewardedVideoDelegate) rewardedVideoDelegate->OnRewardedVideoLoaded(a, b);
}

void AdsManager::NotifyRewardedVideoLoadingFailed() {
  if (rewardedVideoDelegate) rewardedVideoDelegate->OnRewardedVideoLoadingFailed();
}

void AdsManager::NotifyRewardedVideoStartShowing(AdsPlacement placement) {
  Mute(true);
  if (rewardedVideoDelegate) rewardedVideoDelegate->OnRewardedVideoStartShowing(placement);
}

void AdsManager::NotifyRewardedVideoShowFailed(AdsPlacement placement) {
  Mute(false);
  if (rewardedVideoDelegate) rewardedVideoDelegate->OnRewardedVideoShowFailed(placement);
}

void AdsManager::NotifyRewardedVideoFinished(AdsPlacement placement, const std::string_view& reward, double amount) {
  // The sound stays muted here, as the video is still open; NotifyRewardedVideoClosed turns it
  // back on.
  interstitialCooldown_ = kRewardedCooldown;
  if (rewardedVideoDelegate) rewardedVideoDelegate->OnRewardedVideoFinished(placement, reward, amount);
}

void AdsManager::NotifyRewardedVideoClosed(AdsPlacement placement, bool finished) {
  Mute(false);
  // Set again so that the cooldown counts from the closing, and so that a video closed unfinished
  // has one too.
  interstitialCooldown_ = kRewardedCooldown;
  if (rewardedVideoDelegate) rewardedVideoDelegate->OnRewardedVideoClosed(placement, finished);
}
