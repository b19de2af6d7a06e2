/*
 * Builds a message box on the popup frame of BasePopup from two GUI controls, a full-screen
 * blocker and an OK button. The constructor adds both hidden and disabled, and BasePopup's Show
 * and Hide switch them through OnShow and OnHide. OnUpdate polls the button and closes the box on
 * a click.
 */
#include "Game/Menu/AlertPopup.h"

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Game/GUIControls.h"

namespace {
constexpr int kMask = 2049;
}

AlertPopup::AlertPopup(float scale) : BasePopup(2200, scale) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  const Math::Vector2 origin{0, 0}, screen = VirtualScreenSize;
  controls->AddControl(tapBlocker, -1, kMask, GUIControlKind_Button, &origin, &screen, 1, nullptr, nullptr, "",
                       "lith18", nullptr, layer);
  controls->SetEnabled(tapBlocker, false);
  controls->SetVisible(tapBlocker, false);
  // The button's distance from the centre grows with the popup's scale, 105 units at scale 1.5,
  // and it sits one layer above the blocker.
  const Math::Vector2 okAt{cx, cy - 70 * scale}, offset{0, 9};
  controls->AddControl(okButton, -1, kMask, GUIControlKind_Button, &okAt, nullptr, 4, "button_back", nullptr,
                       LocalizationManager::GetInstance().get("STR_OK"), "lith18", &offset, layer + 1);
  controls->SetEnabled(okButton, false);
  controls->SetVisible(okButton, false);
}

AlertPopup* AlertPopup::Create(const char* title, const char* message, float scale) {
  AlertPopup* popup = new AlertPopup(scale);
  popup->SetTitle(title);
  popup->SetMessage(message);
  return popup;
}

void AlertPopup::OnShow() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  for (int index : {tapBlocker, okButton}) {
    controls->SetVisible(index, true);
    controls->SetEnabled(index, true);
  }
}

void AlertPopup::OnHide() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  for (int index : {tapBlocker, okButton}) {
    controls->SetVisible(index, false);
    controls->SetEnabled(index, false);
  }
}

// The frame and title come from the base class; the message goes one layer above the panel, its
// offset scaled like the button's.
void AlertPopup::Draw() {
  BasePopup::Draw();
  FontManager::GetInstance()->PrintText(VirtualScreenCenterX, VirtualScreenCenterY + 45 * backgroundScale, 0.92f,
                                        PopupColors::Yellow, message.c_str(), 2, messageFont.c_str(), layer + 1);
}

void AlertPopup::OnUpdate(float /*dt*/) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  // Hide disables both controls through OnHide, so the blocker is not polled after it.
  if (controls->IsClicked(okButton)) {
    Hide();
    return;
  }
  controls->IsClicked(tapBlocker);  // a tap beside the button is dropped
}
