// Stand-ins for the application core's game object and values until they
// are built: a game on the main menu without a hunter, a virtual screen of
// 480 x 320 at one pixel a unit, a tablet, the clocks at 0 and full
// render quality.
#include "Core/AppCore.h"
#include "Game/Game.h"

Math::Vector2 VirtualScreenSize{480, 320};
float VirtualScreenCenterX = 240;
Math::Vector2 VirtualScreenScale{1, 1};
bool SurvivalMode = false;
float g_gameTime = 0;
float g_graphicsQuality = 1;
bool DeviceIsTablet = true;
double FrameClockTime = 0;

Game* Game::GetInstance() {
  static Game* instance = new Game();
  return instance;
}
