/*
 * Offers one item for credits and carries out the purchase. Setup stores the offer and prepares
 * its text and key, SetShown opens or closes the popup together with its two buttons, and OnUpdate
 * polls those buttons. A paid purchase runs from the profile's score through the unlock and the
 * analytics events to the hunt buttons, and then hides the popup. Setup has to come before
 * showing, because drawing and buying use the stored values as they are.
 */
#include "Game/Menu/UnlockItemPopup.h"

#include <cctype>
#include <cstring>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"
#include "Game/Menu/CreditShop.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/MenuTexts.h"
#include "Game/ProfileManager.h"
#include "Utils/AnalyticsEventTracker.h"
#include "Port/Data/Numbers.h"

namespace {
constexpr color::rgba<unsigned char> kWhite{255, 255, 255, 255};
}

UnlockItemPopup::UnlockItemPopup() {
  layer = 2100;
  shown = false;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  const Math::Vector2 buyAt{cx, cy - 58}, offset{0, 9};
  controls->AddControl(buyButton, 1, 14, GUIControlKind_Button, &buyAt, nullptr, 4, "button_small_03", nullptr,
                       LocalizationManager::GetInstance().get("STR_BUY"), "lith18", &offset, layer + 20);
  controls->SetEnabled(buyButton, false);
  controls->SetVisible(buyButton, false);
  Math::Vector2 window;
  Sprites_GetSpriteSize("game_stats_window_2", &window);
  // Placed from the measured size of the window sprite: a size of 200 by 150 puts the button at cx
  // + 192, cy + 122.
  const Math::Vector2 closeAt{cx - 8 + window.x, cy - 28 + window.y};
  controls->AddControl(closeButton, 1, 14, GUIControlKind_Button, &closeAt, nullptr, 4, "button_close",
                       "button_close_pressed", nullptr, nullptr, nullptr, layer + 20);
  controls->SetVisible(closeButton, false);
}

void UnlockItemPopup::Setup(int itemKind, int itemNumber, const char* name, int itemPrice) {
  kind = itemKind;
  item = itemNumber;
  price = itemPrice;
  char upper[256] = {};
  if (name != nullptr) {
    // At most 255 bytes are copied into the zeroed buffer, so a longer name is cut but still ends
    // in a zero. The cast to unsigned char matters, as toupper is undefined for negative values.
    std::strncpy(upper, name, sizeof upper - 1);
    for (char* c = upper; *c != 0; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  FormatText(description, LocalizationManager::GetInstance().get("STR_UNLOCK_ITEM_DESCRIPTION"),
             static_cast<const char*>(upper), price);
  Menu::GetInstance()->GetItemKey(kind, item, itemKey);
}

// The listener call is made every time, even when value repeats the present state.
void UnlockItemPopup::SetShown(bool value) {
  shown = value;
  TellPopupLifecycle(lifecycleListener, value);
  GUIControlManager* controls = GUIControlManager::GetInstance();
  for (int index : {buyButton, closeButton}) {
    controls->SetVisible(index, value);
    controls->SetEnabled(index, value);
  }
}

void UnlockItemPopup::OnUpdate(float /*dt*/) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  if (controls->IsClicked(buyButton)) {
    ProfileManager* profiles = ProfileManager::GetInstance();
    PlayerProfile& profile = profiles->playerProfile;
    // An item of -1 means nothing was set up. With too few credits the click has no effect and the
    // popup stays open.
    if (profile.score >= price && item != -1) {
      // The price is widened to 64 bits before it is negated, so the negation cannot overflow.
      profile.score = Data::HeldCredits(profile.score, -static_cast<std::int64_t>(price));
      static const char* const kKinds[3] = {"areas", "dinos", "weapons"};
      bool unlocked = true;
      switch (kind) {
        case 0: profiles->UnlockArea(item); break;
        case 1: profiles->UnlockDino(item); break;
        case 2: profiles->UnlockWeapon(item); break;
        // Keeps a kind outside 0 to 2 from indexing kKinds below; the names there must stay in the
        // order of these cases.
        default: unlocked = false; break;
      }
      if (unlocked) {
        AnalyticsEventTracker* tracker = AnalyticsEventTracker::GetInstance();
        tracker->AddResourceSpend("credits", static_cast<float>(price), kKinds[kind], itemKey);
        char eventId[320];
        FormatText(eventId, "unlockTimeHours:%s:%s", kKinds[kind], static_cast<const char*>(itemKey));
        // Seconds to hours: 7200 played gives 2.
        tracker->AddDesignEventValue(eventId, profile.timePlayed / 3600);
      }
      Menu::GetInstance()->UpdateHuntButtons();
      SetShown(false);
    }
  }
  if (controls->IsClicked(closeButton)) SetShown(false);
}

void UnlockItemPopup::Render() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  const int L = layer;
  controls->DrawScreenFill({0, 0, 0, 176}, L - 5);
  for (unsigned flags : {10u, 38u, 25u, 53u})
    Sprites_DrawSpriteEx("game_stats_window_2", cx, cy, 1, 1, 0, kWhite, flags, L);
  // The picture follows the active control mask, not kind. Bit 2 is tested first, so a mask of 6
  // gives the area picture, and a mask with neither bit gives the weapon one.
  const int mask = controls->activeMask;
  const char* frame = (mask & 2)   ? "buy_area_popup_background"
                      : (mask & 4) ? "buy_dino_popup_background"
                                   : "buy_weapon_popup_background";
  Sprites_DrawSpriteEx(frame, cx, cy, 2.1875f, 2.1875f, 0, kWhite, 0, L);
  FontManager::GetInstance()->PrintText(cx, cy + 30, 1, kWhite, description, 2, "ofs15", L + 10);
}
