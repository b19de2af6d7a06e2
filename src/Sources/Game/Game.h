#pragma once
// The game object: the stage the game is on, the hunt being loaded, run and
// paid out, the survival waves, the wind and the hunter. The same unit owns
// the frame's timing values that every per-frame step reads.

#include <cstdint>

#include "Game/Player.h"
#include "Game/ProfileManager.h"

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
  kGameStageMenuPrivacy = 9,
  kGameStageMenuPrivacyDocTou = 10,
  kGameStageMenuPrivacyDocTou2 = 11,
};

// The stage's name for the crash-report keys; "Unknown" for a value of no row.
const char* GameStageName(GameStage stage);

// The hunt's statistics (the first game's layout; the second game counts 15
// species and leaves the last three entries of the species counts at 0).
struct GameStatistics {
  std::int32_t m_shotsMade;
  std::int32_t m_shotsHit;
  std::int32_t m_weaponShots[8];
  std::int32_t m_weaponHits[8];
  std::int32_t m_dinosHunted;
  std::int32_t m_dinosHuntedByType[18];
  std::int32_t m_relocates;
  std::int32_t m_binocularsUsed;
  std::int32_t m_callsUsed;
  std::int32_t m_relocationsDone;
  std::int32_t m_resuppliesDone;
};
static_assert(sizeof(GameStatistics) == 168);

// The record kept beside each trophy of a hunt: seven 32-bit values, of
// which a kill's scoring marks the first -1 and sets the last to 0.
struct TrophyCompanion {
  std::int32_t mark;
  std::int32_t values[5];
  float last;
};
static_assert(sizeof(TrophyCompanion) == 28);

class Game {
 public:
  static constexpr int kHuntTrophies = 32;
  static constexpr int kSurvivalSlots = 32;

  static Game* GetInstance();

  // Sets the stage that the next stage switch of Process moves to.
  void SetNextStage(GameStage stage);
  // What the whole run needs: sounds, textures, fonts, menus, the hunter and
  // the character types of every hunt. Run by the first Process.
  void Init();
  // The per-frame step.
  void Process();
  void ProcessPlayerInput();
  void ProcessWind();
  // The pause save.
  void Pause();
  void SaveGame();
  // The foreground check: the daily reward on the main menu.
  void CheckDailyReward();
  void Release();

  // Hunt loading: StartLoading, then one ContinueLoading per frame; the
  // eleventh starts the hunt.
  void StartLoading(const char* mapName, int timeOfDay);
  void ContinueLoading();
  void LoadHuntStep(int step);
  static void AddHuntSpecies(int type);
  // Places one group; answers how many creatures it added.
  int PlaceCharacter(int type, bool nearPlayer, int count);
  // The game's own placement of a regular hunt, by the rules of each game.
  void PlaceCharacters();
  void PlaceCharactersFernmoor();
  void PlaceCharactersRimefall();
  void PlaceTrophy();
  void NewGame();
  void RevivePlayer();
  void Exit();

  // Hunt results.
  void FinishHunt(bool endedInPlay);
  void ResetHuntResults();
  void ReportHuntResults(bool success, bool restart);
  void ReportStatistics();
  void GrantDailyReward();
  void PrepareSurvivalSlots();
  void UpdateSurvival();
  void SpawnSurvivalWave(int wave);

  GameStatistics m_statistics{};
  TrophyItem huntTrophies[kHuntTrophies]{};
  TrophyCompanion huntTrophyCompanions[kHuntTrophies]{};
  std::int32_t trophyCount = 0;
  float trophyNotice = 0;
  std::int32_t credits = 0;
  std::int32_t survivalScore = 0;
  std::int32_t survivalKillScore = 0;
  std::int32_t survivalAccuracyBonus = 0;
  std::int32_t survivalWaveCounter = 0;
  std::int32_t survivalKills = 0;
  float timeAlive = 0;
  float distanceWalked = 0;
  float distanceSwum = 0;
  std::int32_t m_shotsMade = 0;
  std::int32_t m_shotsHit = 0;
  std::int32_t m_dinosFlags = 0;
  // The wind: direction (radians) and speed (4..18), their targets, timers
  // and rates, and the unit vector of the direction.
  float m_windDirection = 0;
  float m_windSpeed = 0;
  float m_windTargetDirection = 0;
  float m_windTargetSpeed = 0;
  float m_windDirectionTimer = 0;
  float m_windSpeedTimer = 0;
  float m_windDirectionRate = 0;
  float m_windSpeedRate = 0;
  float m_windDirX = 0, m_windDirY = 0, m_windDirZ = 0;
  Player* player = nullptr;  // the hunter; created by Init
  float guiState = 0;
  float hitFlash = 0;
  std::int32_t survivalSlots[kSurvivalSlots]{};
  std::int32_t waveCharacters[kSurvivalSlots]{};
  std::int32_t m_waveCharactersCount = 0;
  float m_waveTimer = 0;
  std::int32_t m_wave = 0;
  float m_arcadeTime = 0;
  float m_relocatePos[3] = {};
  float m_relocateTimer = 0;
  bool relocateTargetSet = false;
  std::uint8_t relocateGuiState = 0;
  bool loading = false;  // a hunt area is being loaded
  GameStage currentStage = kGameStageMenuMain;
  GameStage nextStage = kGameStageMenuMain;
  double loadStartTime = 0;
  double loadEndTime = 0;
  bool initPending = true;
  bool guiReloadRequested = false;  // the touch controls and the game menu must be rebuilt
  std::int32_t loadingStep = 0;     // -1 when loading starts, one up per step
  bool areaOneDiscoveryPending = false;
  // The results of this hunt are in the profile: a later FinishHunt of the
  // same hunt (the program closing on the results screen) pays nothing.
  bool resultsPaid = false;
};

// Frame timing and the hunt's global state, read by every per-frame step.
extern float g_frameTimes[16];
extern double g_clockNow;
extern double g_clockPrevious;
// The averaged frame time in seconds, after the scripts' time scale.
extern float g_frameTime;
// g_frameTime, or 0 while the game is paused.
extern float g_gameTimeStep;
// The sum of the game time steps; map loading sets 0.
extern float g_gameTime;
// 0..1, the detail of the renderer and the terrain, adapted to the frame rate.
extern float g_graphicsQuality;
// The game time stands still while set (game menu, popups, script pages).
extern bool g_gamePaused;
extern bool g_survivalMode;
// The hunter died outside a survival hunt and the revive offer is not
// settled yet: set by the death, cleared by the revive popup's dismiss, a
// revive and a new hunt.
extern bool g_playerDead;
// The creature that killed the hunter (the creature whose brain runs while
// it attacks).
extern std::int32_t g_killerCharacter;
// Set at start; the save file keeps it.
extern bool firstLaunch;
extern std::int32_t g_bonusSpecies[2];
extern std::int32_t g_huntSpecies[512];
extern std::int32_t g_huntSpeciesCount;

// The game's creature death of the hunter. killer: the character slot of the
// creature, -1 for none; cause: the animation the hunter's body starts in,
// 1 (the fall) for drowning, 0 for poisonous fog, a creature's kill its own.
void KillPlayer(int killer, int cause);
void PlayerDeath(int killer, int cause);
