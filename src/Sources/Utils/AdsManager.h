#pragma once
// The ads manager of the phone services. No ad is ever loaded here: its
// start reports at once that the ad service is ready.

#include <functional>

class AdsManager {
 public:
  using InitCallback = std::function<void()>;

  // The AdsManagerApplovinAndroid, created on first use.
  static AdsManager* GetInstance();
  virtual ~AdsManager() = default;

  virtual void Init(InitCallback ready) = 0;
  // Counts the interstitial cool-down and the pending delay down.
  virtual void UpdateInterstitialTimer(float frameTime) = 0;
  // Back in the foreground: arms the interstitial delay.
  virtual void ArmInterstitialOnResume() = 0;
  // Stops the pending interstitial delay.
  virtual void CancelInterstitialTimer() = 0;
};
