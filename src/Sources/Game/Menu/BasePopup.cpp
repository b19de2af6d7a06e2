/*
 * Gives popups their shared frame and their opening and closing. Show remembers the active control
 * group and mask, Hide puts them back, and derived classes add their own parts through OnShow,
 * OnHide and Draw.
 */
#include "Game/Menu/BasePopup.h"

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"

BasePopup::BasePopup(int order, float scale) : backgroundScale(scale) { layer = order; }

void BasePopup::Render() {
  if (shown) Draw();
}

void BasePopup::Show() {
  // Only a closed popup saves the state; a repeated Show would otherwise overwrite it with
  // whatever is active while the popup is open.
  if (!shown) {
    GUIControlManager* controls = GUIControlManager::GetInstance();
    savedGroup = controls->activeGroup;
    savedMask = controls->activeMask;
    OnShow();
  }
  SetShown(true);
}

void BasePopup::Hide() {
  if (shown) {
    GUIControlManager::GetInstance()->SetActiveGroup(savedGroup, savedMask);
    OnHide();
  }
  SetShown(false);
}

void BasePopup::Draw() {
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  // One corner picture, mirrored into the four quarters of the panel:
  // up left, down left, up right, down right.
  for (U32 flags : {10u, 38u, 25u, 53u}) {
    Sprites_DrawSpriteEx("base_popup_background", cx, cy, backgroundScale, backgroundScale, 0, PopupColors::White,
                         flags, layer);
  }
  FontManager::GetInstance()->PrintText(cx, cy + 60, 1.1f, PopupColors::Yellow, title.c_str(), 2, fontName.c_str(),
                                        layer + 1);
}
