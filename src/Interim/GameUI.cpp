// Stand-in for the in-hunt interface until it is built: no hunt runs, so
// pausing opens no game menu.
#include "Game/Menu/GameGUI.h"

GameGUI* GameGUI::GetInstance() {
  static GameGUI* instance = new GameGUI();
  return instance;
}

void GameGUI::OnPause() {}
