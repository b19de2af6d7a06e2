/*
 * Arranges the menu's buttons for the desktop and keeps the layer of the scripts' pages in the
 * menu's object list. The two Menu methods move controls that already exist, hide the ones the
 * desktop leaves out and add new ones, so they must run after the menu has made its controls. The
 * indices of the quit and switch buttons go into globals for other code to compare with. The layer
 * is made once and outlives rebuilds of the menu.
 */
#include "Port/App/DesktopMenus.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"
#include "Game/Menu/Menu.h"
#include "Port/App/GameSwitch.h"
#include "Port/App/GameTable.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Scripts/Ui/Layer.h"

namespace Port {

int g_quitButton = -1;
int g_switchButton = -1;

namespace {
// The menu's list holds this same pointer, so whatever clears the list must not delete the layer.
Scripts::Layer* g_scriptLayer = nullptr;
}  // namespace

int AddMenuButton(int group, float x, float y, const char* sprite, const char* text) {
  // AddControl hands the new control's index back through its first argument; -1 remains if it
  // sets none.
  int index = -1;
  const Math::Vector2 at{x, y}, offset{0, 11};
  GUIControlManager::GetInstance()->AddControl(index, group, 1, GUIControlKind_Button, &at, nullptr, 4, sprite, nullptr,
                                               text, "lith18", &offset, 1000);
  return index;
}

void HideControl(int index) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetVisible(index, false);
  controls->SetEnabled(index, false);
}

void AddScriptPageLayer() {
  Menu* menu = Menu::GetInstance();
  if (g_scriptLayer == nullptr) {
    g_scriptLayer = new Scripts::Layer(1500, true);
  } else if (std::find(menu->renderableObjects.begin(), menu->renderableObjects.end(), g_scriptLayer) !=
             menu->renderableObjects.end()) {
    return;
  }
  menu->AddRenderableObject(g_scriptLayer);
}

RenderableObject* ScriptPageLayer() { return g_scriptLayer; }

bool IsScriptPageOpen() { return HasPendingOverlayItems(); }

void SwitchButtonTextLayout(float w1, float h1, float w2, float sw, float& scale, float& offsetY) {
  const float widest = std::max(w1, w2);
  // g is the scale at which the wider line fills 85 percent of the button; it is capped at 0.8,
  // and f is 1 minus the capped scale. With w1 340, h1 20, a shorter second line and sw 200, g is
  // 0.5 and the offset 0.5 * 20 * 0.5 + 18.5 = 23.5. With w1 170, g is 1, so the scale is 0.8 and
  // the offset 20.5. Two empty lines take 0.8 without a division by zero.
  const float g = widest > 0 ? 0.85f * sw / widest : 0.8f;
  const float f = g < 0.8f ? 1 - g : 0.2f;
  offsetY = f * h1 * 0.5f + 18.5f;
  scale = std::min(g, 0.8f);
}

}  // namespace Port

void Menu::PlaceDesktopMainButtons() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float cx = VirtualScreenCenterX, c = VirtualScreenCenterY - 16;
  const char* quitText = LocalizationManager::GetInstance().get("STR_PORT_QUIT");
  // Game 0 fills three rows of two, 142 units between the columns and 42 between the rows. The
  // other game has five buttons, so its quit button stands alone in the middle of the last row.
  if (Port::GetCurrentGame() == 0) {
    controls->SetPosition(huntButton, cx - 71, c);
    controls->SetPosition(surviveButton, cx + 71, c);
    controls->SetPosition(trophyButton, cx - 71, c - 42);
    Port::AddModsButton(cx + 71, c - 42, "button_med_01");
    controls->SetPosition(moreButton, cx - 71, c - 84);
    Port::g_quitButton = Port::AddMenuButton(0, cx + 71, c - 84, "button_med_02", quitText);
  } else {
    controls->SetPosition(huntButton, cx - 71, c);
    Port::HideControl(achievementsButton);
    controls->SetPosition(trophyButton, cx + 71, c);
    controls->SetPosition(moreButton, cx - 71, c - 42);
    Port::AddModsButton(cx + 71, c - 42, "button_med_02");
    Port::g_quitButton = Port::AddMenuButton(0, cx, c - 84, "button_med_01", quitText);
  }
}

void Menu::PlaceDesktopMoreButtons() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  float x = 0, y = 0;
  // The achievements button is hidden next, and the options button takes over its place as the top
  // of the column.
  controls->GetPosition(moreAchievementsButton, x, y);
  for (int index : {moreAchievementsButton, moreHelpButton, privacyButton}) Port::HideControl(index);
  controls->SetPosition(optionsButton, x, y);
  // Cleared first, so that a build without the switch button does not keep the index of an earlier
  // one.
  Port::g_switchButton = -1;
  y -= 42;
  if (Port::CanSwitchGames()) {
    const std::string t1 = LocalizationManager::GetInstance().get("STR_PORT_SWITCH_TO");
    std::string t2 = Port::OtherGameShortTitle();
    // Upper case comes before measuring, so the width is that of the text drawn. The cast is
    // needed because toupper is undefined for negative char values.
    for (char& ch : t2) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    FontManager* fonts = FontManager::GetInstance();
    Math::Vector2 size1{0, 0}, size2{0, 0}, sprite{0, 0};
    fonts->GetTextSize(t1.c_str(), "lith18", size1);
    fonts->GetTextSize(t2.c_str(), "lith18", size2);
    Sprites_GetSpriteSize("button_med_03", &sprite);
    float scale = 0.8f, offsetY = 0;
    Port::SwitchButtonTextLayout(size1.x, size1.y, size2.x, sprite.x, scale, offsetY);
    const std::string text = t1 + "\n" + t2;
    const Math::Vector2 at{x, y}, offset{0, offsetY};
    controls->AddControl(Port::g_switchButton, 3, 1, GUIControlKind_Button, &at, nullptr, 4, "button_med_03", nullptr,
                         text.c_str(), "lith18", &offset, 1000);
    controls->SetTextScale(Port::g_switchButton, scale);
    y -= 42;
  }
  // y is the next free row: from a top of 100, this is 16 below a switch button at 58, or 58
  // without one.
  controls->SetPosition(aboutButton, x, y);
}
