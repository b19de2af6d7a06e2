// Stand-ins for the application core's game object and values until they
// are built: a game on the main menu without a hunter, a virtual screen of
// 480 x 320 at one pixel a unit, the settings-derived values and the pool.
#include "Core/AppCore.h"

#include "Core/SettingsManager.h"
#include "Core/ThreadPool.h"
#include "Game/Game.h"

Math::Vector2 VirtualScreenSize{480, 320};
float VirtualScreenCenterX = 240;
Math::Vector2 VirtualScreenScale{1, 1};
bool SurvivalMode = false;
float g_gameTime = 0;
GameTimingBlock GameTiming;
bool DeviceIsTablet = true;
double FrameClockTime = 0;

Game* Game::GetInstance() {
  static Game* instance = new Game();
  return instance;
}

AppCore* AppCore::GetInstance() {
  static AppCore* instance = new AppCore();
  return instance;
}

bool AppCore::IsLeftyMode() const { return SettingsManager::GetInstance().GetBool("lefty_mode", false); }

thread_pool::ThreadPool& AppCore::GetThreadPool() {
  static thread_pool::ThreadPool* pool = new thread_pool::ThreadPool(thread_pool::DefaultWorkerCount());
  return *pool;
}
