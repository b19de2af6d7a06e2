// Stand-in for the game object until it is built: a game on the main menu
// without a hunter. Its first frame stands
// for the game's own initialisation (the menu's set-up asks for the late
// stage, then the game counts as initialised); no hunt ever runs, so the
// game menu is never open.
#include "Core/AppCore.h"
#include "Game/Game.h"
#include "Game/SaveGameManager.h"
#include "Port/HuntPause.h"
#include "Utils/FeaturesManager.h"

bool g_gamePaused = false;
float g_frameTime = 0.0f;
bool firstLaunch = false;
bool SurvivalMode = false;
double FrameClockTime = 0;
float g_gameTime = 0;
float g_graphicsQuality = 1;
GameTimingBlock GameTiming;

Game* Game::GetInstance() {
  static Game* instance = new Game();
  return instance;
}

namespace {
bool g_initialised = false;
}

void Game::Process() {
  FrameClockTime = AppCore::GetInstance()->GetTime();
  if (!g_initialised) {
    g_initialised = true;
    AppCore::GetInstance()->LateInitialize();
    AppCore::GetInstance()->SetGameInitialized();
  }
  guiReloadRequested = false;
}

void Game::Pause() { SaveGameManager::GetInstance()->SaveGame(); }

void Game::CheckDailyReward() {
  const std::uint32_t flags = AppCore::GetInstance()->GetStageFlags();
  if ((flags & AppCore::kGameInitialized) && (flags & AppCore::kVeryLateDone) && currentStage == kGameStageMenuMain) {
    FeaturesManager::GetInstance()->CheckDailyReward();
  }
}

void Game::FinishHunt(bool) {}
void Game::ResetHuntRecords() {}

namespace Port {

bool ResumeHunt() { return false; }

}  // namespace Port
