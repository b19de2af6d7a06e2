// Stand-ins for the application core's game object and values until they
// are built: a game on the main menu without a hunter, a virtual screen of
// 480 x 320 at one pixel a unit.
#include "Core/AppCore.h"
#include "Game/Game.h"

Math::Vector2 VirtualScreenSize{480, 320};
float VirtualScreenCenterX = 240;
Math::Vector2 VirtualScreenScale{1, 1};
bool SurvivalMode = false;

Game* Game::GetInstance() {
  static Game* instance = new Game();
  return instance;
}
