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
  bool guiReloadRequested = false;  // the touch controls and the game menu must be rebuilt

  // The per-frame step; the first one runs the game's own initialisation.
  void Process();
  // The pause save.
  void Pause();
  // The foreground check: the daily reward on the main menu.
  void CheckDailyReward();
  // The first game's daily reward: a resupply and a relocation, saved.
  void GrantDailyReward();
  void FinishHunt(bool success);
  // Forgets the records of the hunt that was left.
  void ResetHuntRecords();
  float m_windSpeed = 4;          // 4 to 18
  float m_windDirX = 1, m_windDirZ = 0;
};

// True while the hunt runs in survival mode.
extern bool SurvivalMode;
// The game time stands still while set (game menu, popups, script pages).
extern bool g_gamePaused;
// The smoothed frame time in seconds.
extern float g_frameTime;
// Set at start; the save file keeps it.
extern bool firstLaunch;
// The game time: the sum of the game time steps, seconds; map loading sets 0.
extern float g_gameTime;
// The render quality 0..1 adapted to the frame rate.
extern float g_graphicsQuality;
