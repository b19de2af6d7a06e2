#pragma once
// The modal message box: the popup frame with a title, one message and an
// OK button, above every other control, with a full-screen blocker that
// swallows every tap beside the button while it is open.

#include <string>

#include "Game/Menu/BasePopup.h"

class AlertPopup : public BasePopup {
 public:
  explicit AlertPopup(float scale);
  // An alert of that scale with the title and the message; the caller owns
  // it and adds it to the menu's object list.
  static AlertPopup* Create(const char* title, const char* message, float scale);

  void OnUpdate(float dt) override;
  void OnShow() override;
  void OnHide() override;
  void Draw() override;
  void SetMessage(const char* text) { message = text ? text : ""; }

  std::string message;
  std::string messageFont = "ofs15";
  int okButton = -1;
  int tapBlocker = -1;
};
