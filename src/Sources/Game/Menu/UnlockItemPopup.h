#pragma once
// First game: confirms the purchase of a locked area, species licence or
// weapon with earned credits, and carries it out.

#include "Game/Menu/RenderableObject.h"

class PopupLifecycleListener;

class UnlockItemPopup : public RenderableObject {
 public:
  UnlockItemPopup();

  // The item to offer: kind 0 area, 1 species, 2 weapon, its number, its
  // display name and its price.
  void Setup(int itemKind, int itemNumber, const char* name, int itemPrice);
  void SetShown(bool value) override;
  void OnUpdate(float dt) override;
  void Render() override;

  int closeButton = -1;
  int buyButton = -1;
  char description[256] = {};
  char itemKey[256] = {};
  int kind = 0;
  int item = -1;
  int price = 0;
  PopupLifecycleListener* lifecycleListener = nullptr;  // held while shown
};
