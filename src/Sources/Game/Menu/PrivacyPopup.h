#pragma once
// The player's privacy decisions are settled without asking: the consent
// popup exists in both games but never opens its window.

#include "Game/Menu/RenderableObject.h"

class UserPrivacyEventListener {
 public:
  virtual ~UserPrivacyEventListener() = default;
  virtual void OnPrivacyPopupShown() = 0;
  virtual void OnPrivacyPopupHidden() = 0;
};

// Records the terms accepted, data usage declined and not underage in the
// privacy manager; false: no consent window is needed.
bool ResolvePrivacyConsent();

class UserPrivacyPopup : public RenderableObject {
 public:
  explicit UserPrivacyPopup(UserPrivacyEventListener* eventListener);

  void SetShown(bool value) override;
  void OnUpdate(float dt) override;
  void Render() override;

  UserPrivacyEventListener* listener;
  int mode = 0;  // the consent window that is open; 0 none
  int acceptButton = -1;
  int declineButton = -1;
  int ageBox = -1;
  int notice = -1;
};
