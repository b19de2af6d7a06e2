/*
 * Shows how many relocations and resupplies were received and waits for the OK button.
 * showWithRewards stores the two counts and then opens or closes the popup through SetShown, which
 * also switches the button and tells the listener. Render reads the stored counts each time it
 * draws.
 */
#include "Game/Menu/DailyRewardPopup.h"

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/Log.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"
#include "Game/Menu/MenuTexts.h"

namespace {
constexpr color::rgba<unsigned char> kWhite{255, 255, 255, 255};
}

DailyRewardPopup::DailyRewardPopup() {
  layer = 10000;
  shown = false;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const Math::Vector2 okAt{VirtualScreenCenterX, VirtualScreenCenterY - 96}, offset{0, 9};
  controls->AddControl(okButton, -1, 0x100000, GUIControlKind_Button, &okAt, nullptr, 4, "button_med_01", nullptr,
                       LocalizationManager::GetInstance().get("STR_OK"), "lith18", &offset, layer + 10);
  // Matches shown being false: SetShown ignores an unchanged value, so it would not hide the
  // button at the start.
  controls->SetEnabled(okButton, false);
  controls->SetVisible(okButton, false);
}

void DailyRewardPopup::showWithRewards(int relocationCount, int resupplyCount) {
  relocations = relocationCount;
  resupplies = resupplyCount;
  LOG_I("relocates: %i, resupplies: %i", relocations, resupplies);
  // The counts are stored first, so a listener told of the opening can read them. If the popup is
  // already open, the numbers change without a second notice.
  SetShown(relocations != 0 || resupplies != 0);
}

void DailyRewardPopup::SetShown(bool value) {
  // Keeps the listener's calls paired: one for each opening and one for each closing, however
  // often the same value is passed.
  if (value == shown) return;
  shown = value;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetEnabled(okButton, value);
  controls->SetVisible(okButton, value);
  if (listener == nullptr) return;
  if (value)
    listener->OnDailyRewardShown();
  else
    listener->OnDailyRewardHidden();
}

void DailyRewardPopup::OnUpdate(float /*dt*/) {
  if (GUIControlManager::GetInstance()->IsClicked(okButton)) SetShown(false);
}

void DailyRewardPopup::Render() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  FontManager* fonts = FontManager::GetInstance();
  const LocalizationManager& texts = LocalizationManager::GetInstance();
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  const int L = layer;
  controls->DrawScreenFill({0, 0, 0, 176}, L - 5);
  for (unsigned flags : {10u, 38u, 25u, 53u})
    Sprites_DrawSpriteEx("game_stats_window", cx, cy, 1, 1, 0, kWhite, flags, L);
  Sprites_DrawSpriteEx("daily_reward_popup_background", cx, cy, 2.1875f, 2.1875f, 0, kWhite, 0, L + 1);
  // English gets one font and all other languages the second, for the title and the text alike.
  const char* font = texts.language == "en" ? "ofs15" : "ofs13";
  fonts->PrintText(cx + 119, cy + 46, 1, {255, 0, 0, 255}, texts.get("STR_DAILYOFFER_TITLE"), 1, font, L + 5);
  fonts->PrintText(cx + 119, cy + 24, 1, kWhite, texts.get("STR_DAILYOFFER_TEXT"), 1, font, L + 5);
  struct Cell {
    float x, y;
    const char* picture;
    int count;
  };
  const Cell cells[2] = {{cx - 82, cy - 15, "menu_shop_relocates", relocations},
                         {cx - 42, cy + 50, "menu_shop_resupplies", resupplies}};
  // Both cells are drawn even if one count is 0, which then reads "+0".
  for (const Cell& cell : cells) {
    Sprites_DrawSpriteEx("menu_cell_daily_reward", cell.x, cell.y, 1, 1, 0, kWhite, 0, L + 5);
    Sprites_DrawSpriteEx(cell.picture, cell.x, cell.y, 1, 1, 0, kWhite, 0, L + 10);
    char count[32];
    FormatText(count, "+%d", cell.count);
    // Layers rise from the cell (L + 5) through its picture (L + 10) to the count (L + 15), so the
    // number stays on top.
    fonts->PrintText(cell.x, cell.y - 25, 1, kWhite, count, 6, "ofs15", L + 15);
  }
}
