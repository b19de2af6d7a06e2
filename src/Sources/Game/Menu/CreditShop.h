#pragma once
// First game: the credit shop, where earned credits buy relocations and
// resupplies, and the popup that says the credits do not cover a choice.

#include <vector>

#include "Ads/AdsManager.h"
#include "Game/Menu/MenuCellButton.h"
#include "Game/Menu/RenderableObject.h"

class BalanceBar;

class PopupLifecycleListener {
 public:
  virtual ~PopupLifecycleListener() = default;
  virtual void OnPopupOpened() = 0;
  virtual void OnPopupClosed() = 0;
};

// A popup's opening takes the menus' listener into held and tells it; its
// closing tells the held one and lets it go.
void TellPopupLifecycle(PopupLifecycleListener*& held, bool shown);

class FewPointsPopupEventListener {
 public:
  virtual ~FewPointsPopupEventListener() = default;
  virtual void OnSkip() = 0;
};

enum ShopOffer : int {
  ShopOffer_Relocation = 6,
  ShopOffer_Resupply = 7,
};

class FreetoplayShop : public RenderableObject, public ISelectButtonEventListener, public IRewardedVideoAdsDelegate {
 public:
  FreetoplayShop();

  void Init();
  void OnActivate() override;
  void OnDeactivate() override;
  void OnUpdate(float dt) override;
  void Render() override;

  void OnRewardedVideoLoadingFailed() override;
  void OnRewardedVideoStartShowing(AdsPlacement placement) override;
  void OnRewardedVideoShowFailed(AdsPlacement placement) override;
  void OnRewardedVideoClosed(AdsPlacement placement, bool finished) override;
  void OnRewardedVideoFinished(AdsPlacement placement, const std::string_view& reward, double amount) override;

  void OnSelectButtonClicked(SelectButton* button, bool value) override;

  // The credits an offer costs; false when the balance table has no price
  // for it, and then the offer cannot be bought.
  static bool GetOfferCost(int offer, int& cost);

  std::vector<SelectButton*> cells;
  SelectButton* selectedCell = nullptr;
  int backButton = -1;
  int buyButton = -1;
  // The bar whose credits flash when they do not cover a purchase.
  BalanceBar* balanceBar = nullptr;
};

class FewPointsPopup : public RenderableObject {
 public:
  FewPointsPopup();

  void OnUpdate(float dt) override;
  void Render() override;
  void SetShown(bool value) override;
  void CreateControls();

  int skipButton = -1;
  FewPointsPopupEventListener* listener = nullptr;
  PopupLifecycleListener* lifecycleListener = nullptr;  // held while shown
  char itemKey[256] = {};
};
