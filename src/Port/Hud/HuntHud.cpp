/*
 * Hiding and restoring work as a pair around the drawing of the controls: the first remembers
 * which touch buttons were visible and turns them off, the second turns exactly those on again.
 * The key hints are printed separately, reading positions, colours and visibility from the same
 * controls, and take their scale and offset from the "keyhints" HUD element, so scripts can hide
 * or move them.
 */
#include "Port/Hud/HuntHud.h"

#include <cstdio>
#include <string>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/ProfileManager.h"
#include "Port/Input/KeyBindings.h"
#include "Port/Hud/HudElements.h"

namespace Port {

namespace {

constexpr int kKeyHintsElement = HudIndex("keyhints");
// A renamed table row stops the build here instead of giving index -1 at run time.
static_assert(kKeyHintsElement >= 0);
constexpr int kHintLayer = 1020;
const char* const kFont = "ccra14";

// The buttons hidden for the drawing, with the visible flag each had.
bool g_hidden = false;
// Indexed by position in the touch button list, not by control index.
bool g_wasVisible[GameGUI::kTouchButtonCount] = {};

void PrintHint(float x, float y, float scale, const color::rgba<unsigned char>& colour, const char* key,
               const char* label, unsigned int align) {
  char text[256];
  // Longer texts are cut to 255 characters.
  std::snprintf(text, sizeof text, "%s - %s", key, label);
  FontManager::GetInstance()->PrintText(x, y, scale, colour, text, align, kFont, kHintLayer);
}

}  // namespace

bool IsDesktop() { return true; }

void HideHuntTouchButtons() {
  if (Game::GetInstance()->currentStage != kGameStageGame) {
    // Outside a hunt nothing is hidden, and the cleared flag makes the following restore do
    // nothing.
    g_hidden = false;
    return;
  }
  g_hidden = true;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  int list[GameGUI::kTouchButtonCount];
  const int count = GameGUI::GetInstance()->GetTouchButtonList(list);
  for (int i = 0; i < count; ++i) {
    const int index = list[i];
    // The list may hold an index that has no control; it is recorded as not visible, so neither
    // function touches it.
    const bool known = index >= 0 && index < controls->GetControlCount();
    g_wasVisible[i] = known && controls->IsVisible(index);
    if (g_wasVisible[i]) controls->SetVisible(index, false);
  }
}

// Fetches the list again and matches it to the saved flags by position, so the list must not
// change between hiding and restoring.
void RestoreHuntTouchButtons() {
  if (!g_hidden) return;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  int list[GameGUI::kTouchButtonCount];
  const int count = GameGUI::GetInstance()->GetTouchButtonList(list);
  for (int i = 0; i < count; ++i)
    if (g_wasVisible[i]) controls->SetVisible(list[i], true);
  g_hidden = false;
}

void RenderHuntKeyHints() {
  Game* game = Game::GetInstance();
  const Player* hunter = game->player;
  if (game->currentStage != kGameStageGame || !hunter || !HudShown(kKeyHintsElement)) return;
  const float s = HudScale(kKeyHintsElement);
  const Math::Vector2 offset = HudOffset(kKeyHintsElement);
  GameGUI* gui = GameGUI::GetInstance();
  GUIControlManager* controls = GUIControlManager::GetInstance();
  FontManager* fonts = FontManager::GetInstance();
  const LocalizationManager& texts = LocalizationManager::GetInstance();
  const auto known = [&](int index) { return index >= 0 && index < controls->GetControlCount(); };

  // The resupply key slides in and out with its button.
  if ((gui->m_event & (GameGUIState_Hunt | GameGUIState_Survival)) && gui->m_resupplySlide > 0 &&
      known(gui->m_resupplyButton)) {
    float x = 0, y = 0;
    controls->GetPosition(gui->m_resupplyButton, x, y);
    // Takes the button's current tint but full opacity, so the hint stays readable when the button
    // is faded.
    color::rgba<unsigned char> colour = controls->controls[static_cast<std::size_t>(gui->m_resupplyButton)].spriteColor;
    colour.a = 255;
    // Kept in a variable because the text pointer is used in a later statement.
    const std::string key = GetBindingTextUpper(kActionResupply);
    char text[256];
    std::snprintf(text, sizeof text, "%s - %s (%i)", key.c_str(), texts.get("STR_GAME_RESUPPLY"), gui->m_resupplies);
    fonts->PrintText(x + offset.x, y + 22 + offset.y, s, colour, text, kTextAlignCentre, kFont, kHintLayer);
  }

  if (gui->m_event != GameGUIState_TrophyRoom) return;
  const color::rgba<unsigned char> colour{255, 255, 255, 210};
  const float W = VirtualScreenSize.x;
  PrintHint(VirtualScreenCenterX + offset.x, 14 + offset.y, s, colour, GetBindingTextUpper(kActionCameraRoll).c_str(),
            texts.get("STR_PHOTOMODE_CAMERA_ROLL"), kTextAlignCentre);
  // Checked against both ends before it indexes the trophy items, since the hunter may be looking
  // at none.
  const int t = hunter->trophyLookedAt;
  if (known(gui->m_trophyLockButton) && controls->IsVisible(gui->m_trophyLockButton) && t >= 0 &&
      t < kTrophySlotCount) {
    // The label names what the key will do, so a locked trophy shows the unlock text.
    const bool locked = ProfileManager::GetInstance()->trophyProfile.items[t].isLocked == 1;
    const char* label = locked ? Localize_TextOr("STR_PORT_UNLOCK_TROPHY", "UNLOCK TROPHY")
                               : Localize_TextOr("STR_PORT_LOCK_TROPHY", "LOCK TROPHY");
    PrintHint(W - 14 + offset.x, 14 + offset.y, s, colour, GetBindingTextUpper(kActionTrophyLock).c_str(), label,
              kTextAlignRight);
  }
  if (known(gui->m_deleteTrophyButton) && controls->IsVisible(gui->m_deleteTrophyButton)) {
    // The line distance grows with the scale, 34 units at scale 1 and 54 at scale 2, which keeps
    // this hint clear of the lock hint at 14.
    PrintHint(W - 14 + offset.x, 14 + 20 * s + offset.y, s, colour, GetBindingTextUpper(kActionTrophyDelete).c_str(),
              Localize_TextOr("STR_PORT_DELETE_TROPHY", "DELETE TROPHY"), kTextAlignRight);
  }
}

void DrawCellKeyNumber(float x, float y, int index, const color::rgba<unsigned char>& colour) {
  char text[16];
  // Cells count from 0 and keys from 1, so cell 0 shows 1.
  std::snprintf(text, sizeof text, "%d", index + 1);
  FontManager::GetInstance()->PrintText(x - 25, y + 17, 1, colour, text, kTextAlignCentre, kFont, kHintLayer);
}

}  // namespace Port
