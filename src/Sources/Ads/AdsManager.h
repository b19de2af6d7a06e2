#pragma once
// The ads manager: interstitials that the game shows by itself a second
// after the player comes back to it, and rewarded videos that popups ask
// for. AdsManagerApplovinAndroid drives the ad SDK through the bridge's ad
// object; the desktop's bridge never has an ad, so every rewarded request
// fails at once and the interstitial delay runs out without an ad.

#include <functional>
#include <string_view>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "Core/Privacy/UserPrivacyManager.h"
#include "Utils/LoadingViewManager.h"

enum AdsPlacement : int {
  AdsPlacement_GameLaunch = 0,
  AdsPlacement_SurviveComplete = 1,
  AdsPlacement_HuntComplete = 2,
  AdsPlacement_GameRestart = 3,
  AdsPlacement_GamePlayAgain = 4,
  AdsPlacement_RewardResourceInGame = 5,
  AdsPlacement_RewardFreeContent = 6,
  AdsPlacement_RewardRevive = 7,
  AdsPlacement_RewardFreemiumShop = 8,
};

// The placement's name, or null outside 0 … 8.
const char* AdsPlacementToString(AdsPlacement placement);
// The placement of exactly that name (case-sensitive), or -1.
AdsPlacement AdsPlacementFromString(const std::string_view& name);

// The listener of rewarded-video events: the popup that asked for a video.
class IRewardedVideoAdsDelegate {
 public:
  virtual ~IRewardedVideoAdsDelegate() = default;
  virtual void OnRewardedVideoLoaded(const std::string_view&, const std::string_view&) {}
  virtual void OnRewardedVideoLoadingFailed() = 0;
  virtual void OnRewardedVideoStartShowing(AdsPlacement placement) = 0;
  virtual void OnRewardedVideoShowFailed(AdsPlacement placement) = 0;
  virtual void OnRewardedVideoClosed(AdsPlacement placement, bool finished) = 0;
  virtual void OnRewardedVideoFinished(AdsPlacement placement, const std::string_view& reward, double amount) = 0;
};

class AdsManager : public ILoadingViewManager, public IUserPrivacyDelegate {
 public:
  using InitCallback = std::function<void()>;

  static constexpr float kInterstitialDelay = 1.0f;
  static constexpr float kRewardedCooldown = 30.0f;

  // The AdsManagerApplovinAndroid, created on first use.
  static AdsManager* GetInstance();
  // Puts another manager in place of the current one, which is destroyed.
  static void ReplaceInstance(AdsManager* manager);

  // Takes its consent flags from the privacy manager and registers with
  // it; the destructor unregisters.
  explicit AdsManager(IUserPrivacyManager* privacy);
  virtual ~AdsManager();

  void OnLoadingView(int, int, void*) override {}
  virtual void Init(InitCallback callback) = 0;
  virtual bool CanShowCMPForExistingUsers() const = 0;
  virtual void PreloadRewardedVideo() = 0;
  virtual bool IsRewardedVideoReady() const = 0;
  virtual void ShowRewardedVideo(AdsPlacement placement) = 0;
  virtual bool AreInterstitialsAllowed() const { return true; }
  virtual void PreloadInterstitial() = 0;
  virtual bool IsInterstitialReady() const = 0;
  virtual void ShowInterstitial(AdsPlacement placement) = 0;
  virtual void ExtraBridgeCommand() = 0;
  virtual void ShowCMPForExistingUsers() = 0;
  virtual void SetHasUserConsent(bool) {}
  virtual void SetIsAgeRestrictedUser(bool) {}
  void OnPolicyUserDecisionChanged(const char* policy, IUserPrivacyManager::UserDecision decision) override;

  // Interstitial timing, driven by the application core.
  void CancelInterstitialTimer();
  void ArmInterstitialOnResume();
  void UpdateInterstitialTimer(float frameTime);

  // What the ad SDK's answers come to.
  void NotifyInterstitialLoaded(const std::string_view&, const std::string_view&) {}
  void NotifyInterstitialLoadFailed();
  void NotifyInterstitialDisplayed(AdsPlacement placement);
  void NotifyInterstitialDisplayFailed(AdsPlacement placement);
  void NotifyInterstitialClicked(AdsPlacement) {}
  void NotifyInterstitialHidden(AdsPlacement placement);
  void NotifyRewardedVideoLoaded(const std::string_view& a, const std::string_view& b);
  void NotifyRewardedVideoLoadingFailed();
  void NotifyRewardedVideoStartShowing(AdsPlacement placement);
  void NotifyRewardedVideoShowFailed(AdsPlacement placement);
  void NotifyRewardedVideoFinished(AdsPlacement placement, const std::string_view& reward, double amount);
  void NotifyRewardedVideoClosed(AdsPlacement placement, bool finished);

  bool HasUserConsent() const { return hasUserConsent_; }
  bool IsAgeRestrictedUser() const { return ageRestricted_; }
  float InterstitialDelay() const { return interstitialDelay_; }
  float InterstitialCooldown() const { return interstitialCooldown_; }
  bool IsInterstitialShowing() const { return interstitialShowing_; }
  int InterstitialsShown() const { return interstitialsShown_; }

  // Written by the popups: set on activation, cleared on deactivation
  // while it still points to the popup.
  IRewardedVideoAdsDelegate* rewardedVideoDelegate = nullptr;

 protected:
  bool hasUserConsent_ = false;
  bool ageRestricted_ = false;
  void* interstitialListener_ = nullptr;  // nothing sets it
  float interstitialDelay_ = -1.0f;
  float interstitialCooldown_ = 0.0f;
  bool interstitialShowing_ = false;
  int interstitialsShown_ = 0;

 private:
  IUserPrivacyManager* privacy_;
};

class AdsManagerApplovinAndroid : public AdsManager {
 public:
  explicit AdsManagerApplovinAndroid(IUserPrivacyManager* privacy = UserPrivacyManager::GetInstance());
  ~AdsManagerApplovinAndroid() override;

  void Init(InitCallback callback) override;
  bool CanShowCMPForExistingUsers() const override;
  void PreloadRewardedVideo() override;
  bool IsRewardedVideoReady() const override;
  void ShowRewardedVideo(AdsPlacement placement) override;
  void PreloadInterstitial() override;
  bool IsInterstitialReady() const override;
  void ShowInterstitial(AdsPlacement placement) override;
  void ExtraBridgeCommand() override {}
  void ShowCMPForExistingUsers() override;
  void SetHasUserConsent(bool consent) override;
  void SetIsAgeRestrictedUser(bool restricted) override;

  void ApplovinManager_OnInitializationFinished(bool success);
  void ApplovinManager_OnShowCMPForExistingUsersFinished(bool success);

  bool IsRewardedPending() const { return rewardedPending_; }
  bool IsInterstitialPending() const { return interstitialPending_; }

 private:
  void ReloadInterstitial();
  void ReloadRewardedVideo();

  std::vector<boost::signals2::connection> connections_;
  bool rewardedPending_ = false;
  bool interstitialPending_ = false;
  InitCallback initCallback_;
};
