#pragma once
// The Game object: the current stage and the hunter it owns, and the game
// timing values every per-frame step reads.

struct Player;

enum GameStage : int {
  GameStage_Unknown = -1,
  GameStage_MenuMain = 0,
  GameStage_MenuHunt = 1,
  GameStage_MenuOptions = 2,
  GameStage_MenuMore = 3,
  GameStage_MenuHelp = 4,
  GameStage_MenuAbout = 5,
  GameStage_MenuShop = 6,
  GameStage_Loading = 7,
  GameStage_Game = 8,
  GameStage_MenuPrivacy = 9,
  GameStage_MenuPrivacyDocTou = 10,
  GameStage_MenuPrivacyDocTou2 = 11,
};

class Game {
 public:
  // Created on the first call, never deleted.
  static Game* GetInstance();

  GameStage GetCurrentStage() const { return m_currentStage; }
  // The hunter; null before Game::Init made him.
  Player* GetPlayer() const { return m_player; }

  GameStage m_currentStage = GameStage_MenuMain;
  GameStage m_nextStage = GameStage_MenuMain;
  Player* m_player = nullptr;
};

extern bool g_gamePaused;
