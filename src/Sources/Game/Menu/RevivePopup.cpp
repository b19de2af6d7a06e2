/*
 * Builds a revive offer with two buttons, registers for rewarded video events while the object is
 * active, and takes the offer down again. Dismissal is the path that clears g_playerDead and gives
 * control back to the hunt; SetShown by itself changes only the shown flag.
 */
#include "Game/Menu/RevivePopup.h"

#include "Core/AppCore.h"
#include "Core/LocalizationManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"

RevivePopup::RevivePopup() {
  layer = 2000;
  shown = false;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  const Math::Vector2 reviveAt{cx - 60, cy - 96}, noAt{cx + 60, cy - 96}, offset{0, 9};
  const LocalizationManager& texts = LocalizationManager::GetInstance();
  controls->AddControl(reviveButton, 8, 0x100000, GUIControlKind_Button, &reviveAt, nullptr, 4, "button_small_01",
                       nullptr, texts.get("STR_REVIVE_BUTTON_TEXT"), "lith18", &offset, layer + 10);
  controls->AddControl(noButton, 8, 0x100000, GUIControlKind_Button, &noAt, nullptr, 4, "button_small_01", nullptr,
                       texts.get("STR_NO"), "lith18", &offset, layer + 10);
}

void RevivePopup::OnActivate() { AdsManager::GetInstance()->rewardedVideoDelegate = this; }

void RevivePopup::OnDeactivate() {
  AdsManager* ads = AdsManager::GetInstance();
  // Cleared only while it still points here, so a delegate that another object has registered
  // since is kept.
  if (ads->rewardedVideoDelegate == this) ads->rewardedVideoDelegate = nullptr;
}

void RevivePopup::OnUpdate(float /*dt*/) {}
void RevivePopup::Render() {}

void RevivePopup::SetShown(bool value) {
  // A refused hide leaves shown as it was, and the caller gets no sign of it.
  if (!value && videoInProgress) return;
  shown = value;
}

void RevivePopup::DismissIfIdle() {
  if (!shown && !videoInProgress) Dismiss();
}

void RevivePopup::Dismiss() {
  SetShown(false);
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetVisible(reviveButton, false);
  controls->SetVisible(noButton, false);
  g_playerDead = false;
  // The mask is stored in GameGUI as well as applied to group 8, so that the two agree.
  GameGUI::GetInstance()->m_controlMask = 512;
  controls->SetActiveGroup(8, 512);
}
