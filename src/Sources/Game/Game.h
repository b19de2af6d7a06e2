#pragma once
// The game object: the stage the game is on, the hunt being loaded and the
// hunter.

#include <cstdint>

#include "Game/Player.h"

using GameStage = std::int32_t;
enum : GameStage {
  kGameStageUnknown = -1,
  kGameStageMenuMain = 0,
  kGameStageMenuHunt = 1,
  kGameStageMenuOptions = 2,
  kGameStageMenuMore = 3,
  kGameStageMenuHelp = 4,
  kGameStageMenuAbout = 5,
  kGameStageMenuShop = 6,
  kGameStageLoading = 7,
  kGameStageGame = 8,
};

class Game {
 public:
  static Game* GetInstance();

  bool loading = false;           // a hunt area is being loaded
  std::int32_t loadingStep = 0;   // -1 when loading starts, one up per step
  GameStage currentStage = kGameStageMenuMain;
  Player* player = nullptr;       // the hunter; null when no hunt runs
};

// True while the hunt runs in survival mode.
extern bool SurvivalMode;

// The game's frame timing, written by its frame processing: the game clock
// in seconds (the sum of the game time steps; map loading sets it to 0) and
// the render quality 0..1 adapted to the frame rate.
extern float g_gameTime;
extern float g_graphicsQuality;
