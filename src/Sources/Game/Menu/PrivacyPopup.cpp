/*
 * Settles consent with fixed answers and keeps a popup whose four controls are hidden and disabled
 * from construction on. ResolvePrivacyConsent writes the decisions without going through the
 * popup. Showing or hiding the popup flips its flag and tells the listener, so code that waits for
 * those calls still gets them.
 */
#include "Game/Menu/PrivacyPopup.h"

#include "Core/AppCore.h"
#include "Core/LocalizationManager.h"
#include "Core/Privacy/UserPrivacyManager.h"
#include "Game/GUIControls.h"

bool ResolvePrivacyConsent() {
  UserPrivacyManager* privacy = UserPrivacyManager::GetInstance();
  privacy->SetPolicyUserDecisionState("TermsOfUseAndPrivacy", IUserPrivacyManager::Accepted);
  privacy->SetPolicyUserDecisionState("DataUsage", IUserPrivacyManager::Declined);
  privacy->SetPolicyUserDecisionState("UnderageStatus", IUserPrivacyManager::Declined);
  // Constant, as the three decisions were just set whatever was stored before.
  return false;
}

UserPrivacyPopup::UserPrivacyPopup(UserPrivacyEventListener* eventListener) : listener(eventListener) {
  // Set before the controls are made, as they take layer + 10, here 10010.
  layer = 10000;
  shown = false;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  const Math::Vector2 acceptAt{cx + 60, cy - 96}, declineAt{cx - 60, cy - 96}, boxAt{cx - 150, cy - 50},
      noticeAt{cx, cy + 20}, offset{0, 9};
  const LocalizationManager& texts = LocalizationManager::GetInstance();
  controls->AddControl(acceptButton, -1, 0x10000000, GUIControlKind_Button, &acceptAt, nullptr, 4, "button_small_01",
                       nullptr, texts.get("STR_OK"), "lith18", &offset, layer + 10);
  controls->AddControl(declineButton, -1, 0x10000000, GUIControlKind_Button, &declineAt, nullptr, 4,
                       "button_small_01", nullptr, texts.get("STR_NO"), "lith18", &offset, layer + 10);
  controls->AddControl(ageBox, -1, 0x10000000, GUIControlKind_Button, &boxAt, nullptr, 1, nullptr, nullptr, "",
                       "ofs13", nullptr, layer + 10);
  controls->AddControl(notice, -1, 0x10000000, GUIControlKind_Button, &noticeAt, nullptr, 4, nullptr, nullptr, "",
                       "ofs13", nullptr, layer + 10);
  for (int index : {acceptButton, declineButton, ageBox, notice}) {
    controls->SetVisible(index, false);
    controls->SetEnabled(index, false);
  }
}

void UserPrivacyPopup::SetShown(bool value) {
  // A repeated value returns here, so the listener hears only of changes; a hide before any show
  // tells it nothing.
  if (value == shown) return;
  shown = value;
  if (value) {
    if (listener != nullptr) listener->OnPrivacyPopupShown();
    return;
  }
  GUIControlManager* controls = GUIControlManager::GetInstance();
  for (int index : {acceptButton, declineButton, ageBox, notice}) {
    controls->SetVisible(index, false);
    controls->SetEnabled(index, false);
  }
  // The flag and the controls are settled before the call, so the listener finds the popup already
  // hidden.
  if (listener != nullptr) listener->OnPrivacyPopupHidden();
}

// Mode 0 is the only mode: no window to update or draw.
void UserPrivacyPopup::OnUpdate(float /*dt*/) {}
void UserPrivacyPopup::Render() {}
