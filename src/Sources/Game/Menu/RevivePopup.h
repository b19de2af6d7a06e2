#pragma once
// The revive offer after the hunter's death. It is never put on screen:
// the in-hunt interface asks it every frame of a pending revive to dismiss
// the offer, which it does at once while it is idle.

#include "Ads/AdsManager.h"
#include "Game/Menu/RenderableObject.h"

class RevivePopup : public RenderableObject, public IRewardedVideoAdsDelegate {
 public:
  RevivePopup();

  void OnActivate() override;
  void OnDeactivate() override;
  void OnUpdate(float dt) override;
  void Render() override;
  // Hiding waits while a video plays.
  void SetShown(bool value) override;

  // Dismisses the offer unless the popup is shown or a video plays.
  void DismissIfIdle();
  // Hides the popup and its buttons, ends the pending revive and hands the
  // in-hunt controls back (group 8, mask 512).
  void Dismiss();

  void OnRewardedVideoLoadingFailed() override {}
  void OnRewardedVideoStartShowing(AdsPlacement) override {}
  void OnRewardedVideoShowFailed(AdsPlacement) override {}
  void OnRewardedVideoClosed(AdsPlacement, bool) override {}
  void OnRewardedVideoFinished(AdsPlacement, const std::string_view&, double) override {}

  int reviveButton = -1;
  int noButton = -1;
  bool videoInProgress = false;
};
