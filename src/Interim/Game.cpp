// Stand-in for the Game object and the hunter until they are built: a game
// on its main menu without a hunter. Tests set the fields directly.
#include "Game/Game.h"
#include "Game/Player.h"

bool g_gamePaused = false;

Game* Game::GetInstance() {
  static Game game;
  return &game;
}
