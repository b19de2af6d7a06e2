#pragma once
// The hunt's offer of one relocation or one resupply for credits, opened
// by the relocate and resupply buttons when none is left. The hunt is
// paused while it is open; its controls are the only ones of the in-hunt
// interface that take touches. A rewarded video could grant the resource
// for free, but the watch-video button is switched off on every drawing.

#include <string_view>

#include "Ads/AdsManager.h"
#include "Game/Menu/RenderableObject.h"

class GetResourceInGamePopup : public RenderableObject, public IRewardedVideoAdsDelegate {
 public:
  static constexpr int kRelocation = 0;
  static constexpr int kResupply = 1;

  // A new popup, closed, with its buttons laid out.
  static GetResourceInGamePopup* Create();

  // Opens the offer for kind (0 relocation, 1 resupply); nothing while it is
  // open or a video is awaited.
  void Open(int kind);
  void Close();

  void OnActivate() override;
  void OnDeactivate() override;
  void OnUpdate(float dt) override;
  void Render() override;
  // A hide is refused while a video is awaited.
  void SetShown(bool value) override;

  void OnRewardedVideoLoadingFailed() override;
  void OnRewardedVideoStartShowing(AdsPlacement placement) override;
  void OnRewardedVideoShowFailed(AdsPlacement placement) override;
  void OnRewardedVideoClosed(AdsPlacement placement, bool finished) override;
  void OnRewardedVideoFinished(AdsPlacement placement, const std::string_view& reward, double amount) override;

  int watchVideoButton = 0;
  int buyButton = 0;
  int closeButton = 0;
  int resourceKind = 0;
  bool waitingForVideo = false;

 private:
  GetResourceInGamePopup();
  // The price of the resource on offer, from the balance values.
  int Cost() const;
  void ShowButtons(bool visible);
  // Back to the open offer after a video did not grant the resource.
  void Reopen();
};
