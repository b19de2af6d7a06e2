/*
 * Keeps a grid cell's picture, touch control and selection in step. OnUpdate reads the control's
 * click, changes the selection and look by the rules of the running game, and then tells the
 * listener, which therefore sees the new state. Render moves the control to where the cell is
 * drawn, so the touch area follows a sliding cell. SetActive and SetLocked write the same look
 * field, so the later call wins, and in the second game that look decides whether a selection is
 * accepted.
 */
#include "Game/Menu/MenuCellButton.h"

#include <cmath>

#include "Core/AppCore.h"
#include "Core/Math.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Port/App/GameTable.h"

namespace {

bool SecondGameCells() { return Port::GetCurrentGame() == 1; }

constexpr color::rgba<unsigned char> kWhite{255, 255, 255, 255};
constexpr color::rgba<unsigned char> kLockedWhite{255, 255, 255, 128};

}  // namespace

SelectButton::SelectButton(const std::string& activePictureName, const std::string& inactivePictureName,
                           int controlGroup, int controlMask)
    : activePicture(activePictureName), inactivePicture(inactivePictureName), group(controlGroup), mask(controlMask) {
  layer = 1000;
  shown = true;
  Sprites_GetSpriteSize("menu_hunt_cell_button", &cellSize);
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->AddControl(controlId, group, mask, GUIControlKind_Button, &position, &cellSize, 1, nullptr, nullptr,
                       nullptr, nullptr, nullptr, layer + 10);
  controls->SetVisible(controlId, true);
}

bool SelectButton::InView() const {
  const GUIControlManager* controls = GUIControlManager::GetInstance();
  return controls->activeGroup == group && (controls->activeMask & mask) != 0;
}

bool SelectButton::OnScreen() const {
  const GUIControlManager* controls = GUIControlManager::GetInstance();
  if (controls->activeGroup != group) return false;
  const float s = scale.x;
  // Both sides use scale.x, as the drawing does. A cell 100 wide at scale 0.5 still counts at x =
  // -40, where its right edge is 10, but not at x = -50.
  const float w = cellSize.x * s, h = cellSize.y * s;
  return position.x < VirtualScreenSize.x && position.x + w > 0 && position.y < VirtualScreenSize.y &&
         position.y + h > 0;
}

// In the second game only an active cell takes the value. An inactive one ends unselected and
// turns active whichever value is passed, and a locked one stays locked and unselected.
void SelectButton::SetSelected(bool value) {
  if (!SecondGameCells()) {
    selected = value;
    return;
  }
  if (look == SelectButtonLook_Active) {
    selected = value;
    return;
  }
  selected = false;
  if (look == SelectButtonLook_Inactive) look = SelectButtonLook_Active;
}

void SelectButton::SetActive(bool value) { look = value ? SelectButtonLook_Active : SelectButtonLook_Inactive; }

// Unlocking leads to the active look, not to the one held before the lock.
void SelectButton::SetLocked(bool value) {
  look = value ? SelectButtonLook_Locked : SelectButtonLook_Active;
  if (value && SecondGameCells()) selected = false;
}

void SelectButton::OnUpdate(float /*dt*/) {
  if (!InView()) return;
  if (!GUIControlManager::GetInstance()->IsClicked(controlId)) return;
  if (!SecondGameCells()) {
    if (!selected)
      selected = true;
    else if (!sticky)
      selected = false;
  } else if (!selected) {
    // The selection is taken from the look before the next line changes it, so the tap that wakes
    // an inactive cell does not select it.
    selected = look == SelectButtonLook_Active;
    if (look == SelectButtonLook_Inactive) look = SelectButtonLook_Active;
  } else if (!sticky) {
    selected = false;
    if (look == SelectButtonLook_Inactive) look = SelectButtonLook_Active;
  }
  if (listener != nullptr) listener->OnSelectButtonClicked(this, true);
}

void SelectButton::Render() {
  // A cell parked out of view, or one of another step slid off the
  // screen, is not drawn: a grid of many pages would fill the interface's
  // draw list with them. Its touch area leaves the screen with it.
  GUIControlManager* controls = GUIControlManager::GetInstance();
  if (!OnScreen()) {
    if (controls->activeGroup == group) controls->SetPosition(controlId, -10000, -10000);
    return;
  }
  const float x = position.x, y = position.y, s = scale.x;
  const int L = layer;
  controls->SetPosition(controlId, x, y);
  controls->SetScale(controlId, s);

  const bool locked = look == SelectButtonLook_Locked;
  const color::rgba<unsigned char> background = locked ? kLockedWhite : tint;
  const color::rgba<unsigned char> picture = locked ? kLockedWhite : kWhite;
  // The sine keeps this between 145 and 255, so it fits the alpha byte.
  const int pulse = static_cast<int>(200 + 55 * std::sin(1.5f * Math::kPi * g_gameTime));
  const color::rgba<unsigned char> selector{255, 255, 255, static_cast<unsigned char>(pulse)};

  if (selected) {
    Sprites_DrawSpriteEx("menu_hunt_cell_selector", x, y, s, s, 0, selector, 9, selectorOnTop ? L + 20 : L + 10);
    Sprites_DrawSpriteEx("menu_hunt_cell_button_inactive", x, y, s, s, 0, background, 9, L);
  } else {
    Sprites_DrawSpriteEx("menu_hunt_cell_button", x, y, s, s, 0, background, 9, L);
  }
  // In the second game a selected cell keeps its active picture even when the budget has turned
  // its look inactive.
  const bool showActive = look == SelectButtonLook_Active || (SecondGameCells() && selected);
  const std::string& pictureName = showActive ? activePicture : inactivePicture;
  Sprites_DrawSpriteEx(pictureName.c_str(), x, y, s, s, 0, picture, 9, selectorOnTop ? L + 10 : L + 20);
  if (locked) {
    Sprites_DrawSpriteEx("button_cell_lock", x + 0.5f * cellSize.x * s, y + 0.5f * cellSize.y * scale.y, s, s, 0,
                         kWhite, 0, L + 30);
  }
}
