#pragma once
// The help screen's tutorials, forwarded to the help bridge.

class HelpManager {
 public:
  static HelpManager* GetInstance();
  void showTutorial();
  void HideTutorial();
  // The group name, an underscore and the language code go to the bridge.
  void SetTutorialGroup(const char* group);
};
