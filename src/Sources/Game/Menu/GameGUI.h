#pragma once
// The in-hunt interface.

class GameGUI {
 public:
  static GameGUI* GetInstance();
  // In a hunt: opens the game menu and pauses.
  void OnPause();
};
