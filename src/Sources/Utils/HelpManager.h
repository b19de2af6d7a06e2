#pragma once
// The help screen's tutorials, forwarded to the help bridge.

class HelpManager {
 public:
  static HelpManager* GetInstance();
  void showTutorial();
  void HideTutorial();
  // The page name ("controls", "hunting", "scoring", "dinopedia"), an
  // underscore and the interface language code go to the bridge.
  void SetTutorialGroup(const char* page);
};
