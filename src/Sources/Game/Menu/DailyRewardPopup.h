#pragma once
// First game: what the daily reward brought, a number of relocations and
// of resupplies on two cells under a title and a text, with an OK button.

#include "Game/Menu/RenderableObject.h"

class DailyRewardPopupEventListener {
 public:
  virtual ~DailyRewardPopupEventListener() = default;
  virtual void OnDailyRewardShown() = 0;
  virtual void OnDailyRewardHidden() = 0;
};

class DailyRewardPopup : public RenderableObject {
 public:
  DailyRewardPopup();

  // Opens the popup with the counts, or closes it when both are 0.
  void showWithRewards(int relocationCount, int resupplyCount);
  void SetShown(bool value) override;
  void OnUpdate(float dt) override;
  void Render() override;

  int relocations = 0;
  int resupplies = 0;
  int okButton = -1;
  DailyRewardPopupEventListener* listener = nullptr;
};
