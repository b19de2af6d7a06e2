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
// The game is held (popups, menus and scripts set it); the game time stops.
extern bool g_gamePaused;
