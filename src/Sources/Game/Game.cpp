/*
 * Drives a hunt from start-up to its end, with Process as the entry point of every frame. Process
 * measures time, lets the menu act, applies a requested stage and, in the game stage, runs input,
 * camera, terrain, AI and creatures in a fixed order. A hunt is loaded in small steps, the last of
 * which resets the state and fills the map; from there it ends through the results, a death with a
 * possible revive, or Exit. The globals for frame time, pause, survival mode and the killer tie
 * these parts together. Creatures are addressed by their index in the CharactersManager table, so
 * emptying that table makes stored indices stale.
 */
#include "Game/Game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/FrameStages.h"
#include "Core/Log.h"
#include "Core/ModelManager.h"
#include "Core/ParticleSystem.h"
#include "Core/Random.h"
#include "Core/SettingsManager.h"
#include "Core/SoundManager.h"
#include "Core/Sprites.h"
#include "Core/TextureManager.h"
#include "Core/UIRenderer.h"
#include "Game/BalanceManager.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/GUIControls.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/DailyRewardPopup.h"
#include "Game/Menu/Menu.h"
#include "Game/ProfileManager.h"
#include "Game/Render.h"
#include "Game/SaveGameManager.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Content/Content.h"
#include "Port/Data/Data.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/App/GameTable.h"
#include "Port/App/HuntPause.h"
#include "Port/Input/Input.h"
#include "Port/Net/Net.h"
#include "Port/Scripts/Overrides.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Weather/Weather.h"
#include "Port/World/World3.h"
#include "Utils/AnalyticsEventTracker.h"
#include "Utils/AnalyticsManager.h"
#include "Utils/CloudManager.h"
#include "Utils/CrashReportManager.h"
#include "Utils/FeaturesManager.h"
#include "Utils/GameServicesManager.h"
#include "Port/Data/Numbers.h"

// The last 16 frame durations, oldest first; Process shifts them and averages them to smooth the
// frame time.
float g_frameTimes[16] = {};
double g_clockNow = 0;
double g_clockPrevious = 0;
float g_frameTime = 0;
// Seconds the world advances this frame. It is zero while paused or in free flight, whereas
// g_frameTime keeps running.
float g_gameTimeStep = 0;
float g_gameTime = 0;
float g_graphicsQuality = 0;
bool g_gamePaused = false;
bool g_survivalMode = false;
bool g_playerDead = false;
// An index into the creature table, or -1 when a death had no killer. It is not a species type;
// the player's killer field holds that.
std::int32_t g_killerCharacter = 0;
bool firstLaunch = false;
// Two extra species drawn at loading step 3, which may be equal. They keep their former values
// when Content sets the hunt up itself or the trophy room is loaded.
std::int32_t g_bonusSpecies[2] = {};
// The species whose models this hunt needs, without duplicates. Steps 2 and 3 fill the list and
// step 4 loads from it.
std::int32_t g_huntSpecies[512] = {};
std::int32_t g_huntSpeciesCount = 0;

namespace {

constexpr const char* kSource = "src/Sources/Game/Game";
constexpr float kDefaultFrame = 0.016666668f;
using Math::kPi;
constexpr float kTwoPi = 6.2831855f;
constexpr U8 kBlack[3] = {0, 0, 0};

struct StageRow {
  GameStage stage;
  const char* name;
};
// The names go to the crash reports. Stages 10 and 11 share one, so a report can't tell them
// apart.
constexpr StageRow kStageTable[13] = {
    {0, "MenuMain"},     {1, "MenuHunt"}, {2, "MenuOptions"}, {3, "MenuMore"},          {4, "MenuHelp"},
    {5, "MenuAbout"},    {6, "MenuShop"}, {7, "Loading"},     {8, "Game"},              {9, "MenuPrivacy"},
    {10, "MenuPrivacyDocTou"}, {11, "MenuPrivacyDocTou"},     {-1, "Unknown"},
};

struct SpeciesFile {
  int type;
  const char* file;
};
// Fallback model names for species that Content does not load itself. A type missing from both is
// skipped without an error.
constexpr SpeciesFile kSpeciesFiles[] = {
    {16, "par2"},          {17, "ankylo1"},      {18, "stego"},        {19, "allo"},         {20, "chasmosa"},
    {21, "velo2"},         {22, "spino"},        {23, "cerato1"},      {24, "tirex"},        {25, "pach"},
    {26, "amargasaurus"},  {27, "oviraptor"},    {28, "troodon"},      {29, "utahraptor"},   {30, "carnotaurus"},
    {31, "gigantoraptor"}, {32, "coelophysis"},  {33, "iguanodon"},    {116, "bronto"},      {117, "hog"},
    {118, "wolf"},         {119, "rhino"},       {120, "diatr"},       {121, "deer"},        {122, "smilo"},
    {123, "mamm"},         {124, "bear"},        {125, "indricothere"}, {126, "hyaenodon"},  {127, "bigfoot"},
    {128, "doedicurus"},   {129, "andrewsarchus"}, {130, "titanis"},
};

// The row is the weapon slot, and the type inside it is the info entry to load. The two differ at
// the end: slot 6 loads type 34 and slot 7 loads type 41. Exit releases exactly these types.
constexpr SpeciesFile kWeaponSlots[8] = {
    {0, "pistol"}, {1, "shotgun"}, {2, "dbsgun"}, {3, "x_bow"}, {4, "rifle"}, {5, "sniper"}, {34, "pistol"}, {41, "revolver"},
};

// The survival waves; wave 19 and later use the last row.
constexpr int kWaves[20][8] = {
    {20, 20},
    {20, 20, 20},
    {20, 20, 19},
    {20, 20, 19, 19},
    {20, 20, 19, 21},
    {20, 20, 19, 19, 21},
    {20, 20, 19, 19, 21, 21},
    {20, 19, 19, 19, 21, 21},
    {20, 19, 19, 22},
    {20, 19, 19, 22, 21},
    {20, 19, 19, 22, 21, 21},
    {20, 21, 21, 22, 22},
    {23, 23},
    {19, 19, 19, 22, 23},
    {21, 21, 21, 21, 21, 21},
    {20, 19, 21, 22, 23},
    {20, 20, 21, 21, 23, 23},
    {19, 19, 21, 21, 22, 22},
    {19, 19, 19, 19, 19, 19},
    {20, 19, 21, 21, 22, 22, 23, 19},
};
// Each length must match the filled entries of the same row in kWaves. The rest of a row is zero,
// so a length that is too large would spawn type 0.
constexpr int kWaveLengths[20] = {2, 3, 3, 4, 4, 5, 6, 6, 4, 5, 6, 5, 2, 5, 6, 5, 6, 6, 6, 8};

bool SecondGame() { return Port::GetCurrentGame() == 1; }

void LifeCycle(const char* text) { CrashReportManager::GetInstance()->LogLifeCycle(text); }
void CrashKey(const char* key, const char* value) { CrashReportManager::GetInstance()->SetCustomKey(key, value); }
void Unlock(int achievement) { GameServicesManager::GetInstance()->UnlockAchievement(achievement); }

float R() { return Random_Unit(); }

// Maps an angle into 0..2 pi.
float Wrap(float angle) { return std::remainder(angle - kPi, kTwoPi) + kPi; }

// Gives a horizontal vector of length 1. The tiny term added to the length prevents a division by
// zero when both draws are exactly 0.5.
void RandomDirection(float& dx, float& dz) {
  const float x = R() - 0.5f;
  const float z = R() - 0.5f;
  const float length = std::sqrt(x * x + z * z) + 1.1920929e-7f;
  dx = x / length;
  dz = z / length;
}

void ResetWind(Game& game) {
  // Timers at zero make the next ProcessWind choose new targets and rates before it uses the old
  // rates, so the rates need no reset here.
  game.m_windDirectionTimer = 0;
  game.m_windSpeedTimer = 0;
  game.m_windDirection = game.m_windTargetDirection = kTwoPi * R();
  game.m_windSpeed = game.m_windTargetSpeed = 10;
}

bool IsLicensed(int type) {
  const CharactersManager* cm = CharactersManager::GetInstance();
  for (int i = 0; i < cm->m_licensedSpeciesCount; ++i)
    if (cm->m_licensedSpecies[i] == type) return true;
  return false;
}

// Turns area1 to area5 into the bits 1, 2, 4, 8 and 16, and gives 0 for any other map. All five
// together make 31, the value FinishHunt tests.
int AreaBit(const std::string& map) {
  if (map.size() != 5 || map.compare(0, 4, "area") != 0) return 0;
  const char c = map[4];
  return c >= '1' && c <= '5' ? 1 << (c - '1') : 0;
}

// The death label of a first-game area by its index (area1 is index 0):
// its name in capitals and " death"; empty for any other map.
std::string AreaDeathLabel(const std::string& map) {
  static const char* const kLabels[7] = {"AREA 1 death", "AREA 2 death", "AREA 3 death", "AREA 4 death",
                                         "AREA 5 death", "AREA 6 death", "AREA 7 death"};
  // The digit test keeps the index inside the seven labels: area3 gives '3' - '1' = 2.
  if (map.size() != 5 || map.compare(0, 4, "area") != 0 || map[4] < '1' || map[4] > '7') return "";
  return kLabels[map[4] - '1'];
}

// The graphics preset's quality for this frame.
void AdaptQuality(float fps) {
  const SettingsManager& settings = SettingsManager::GetInstance();
  const int preset = settings.HasSetting("graphics_preset") ? settings.GetInt("graphics_preset", 1) : 1;
  // Presets 1 and 3 adapt within a band of frame rates. Preset 0 pins the quality to 0, and the
  // remaining presets pin it to 1.
  float low, high;
  if (preset == 1) {
    low = 20, high = 40;
  } else if (preset == 3) {
    low = 30, high = 50;
  } else {
    g_graphicsQuality = preset == 0 ? 0.0f : 1.0f;
    return;
  }
  // Quality moves by 0.1 per second of frame time, so going from 0 to 1 takes ten seconds. Between
  // the two limits it stays put, which prevents constant switching back and forth.
  if (fps < low) g_graphicsQuality = std::max(0.0f, g_graphicsQuality - 0.1f * g_frameTime);
  else if (fps > high) g_graphicsQuality = std::min(1.0f, g_graphicsQuality + 0.1f * g_frameTime);
}

bool ShowFps() {
  const SettingsManager& settings = SettingsManager::GetInstance();
  if (!settings.HasSetting("show_fps")) return false;
  const std::string text = settings.GetString("show_fps", "");
  // The setting may be stored as text or as a number. Text counts as on when it is "true" or
  // starts with a positive integer, so "false" reads as 0 and means off.
  if (!text.empty()) return text == "true" || std::atoi(text.c_str()) > 0;
  return settings.GetFloat("show_fps", 0) > 0;
}

}  // namespace

const char* GameStageName(GameStage stage) {
  for (const StageRow& row : kStageTable)
    if (row.stage == stage) return row.name;
  return "Unknown";
}

Game* Game::GetInstance() {
  // Created on the first call. Only a pointer is static, so no Game destructor runs at program
  // exit.
  static Game* instance = new Game();
  return instance;
}

// Only records the request; Process makes it the current stage after the menu has run. Repeating a
// request does nothing, so the crash key is written on changes alone.
void Game::SetNextStage(GameStage stage) {
  if (stage == nextStage) return;
  CrashKey("Game.NextGameStage", GameStageName(stage));
  nextStage = stage;
}

// Runs from Process while initPending is set. The managers are set up before the player and the
// models, and the models loaded here are the ones that every hunt shares.
void Game::Init() {
  Log_Message(LOG_PRIORITY_INFO, kSource, "void Game::Init()", 1546, "begin");
  LifeCycle("Game::Init");
  loadStartTime = AppCore::GetInstance()->GetTime();
  loading = false;

  ProfileManager* profile = ProfileManager::GetInstance();
  // An invalid profile is reset first, so that the rest of the start-up works with usable values.
  if (!profile->profileValid) profile->ResetProfile();

  SoundManager::GetInstance()->initialize();
  TextureManager::GetInstance()->AddTexture("vignette_screen.tga", 0);
  TextureManager::GetInstance()->AddTexture("binoculars.tga", 0);

  UIRenderer_Init();
  for (const char* font : {"ccra14", "lith18", "ofs13", "ofs15"}) FontManager::GetInstance()->AddFont(font);
  Sprites_Reset();

  CharactersManager* cm = CharactersManager::GetInstance();
  GUIControlManager::GetInstance()->Init();
  ModelManager::GetInstance().ClearRenderQueue();
  cm->LoadCompass();
  Menu::GetInstance()->Init();
  ParticleSystem::GetInstance().Init();

  // The player is created once; a later Init keeps the same object and just loads its sounds
  // again.
  if (player == nullptr) player = Player::Create();
  player->LoadSounds();

  cm->InitCharacterInfos();
  // These types lie outside the ranges that Exit's loops release, so they stay loaded from hunt to
  // hunt. Adding a type from those ranges here would lose it after the first hunt.
  static constexpr SpeciesFile kFixedA[] = {{6, "hunter1"}, {13, "ship2a"}, {14, "sship1"}, {15, "bag1"},
                                            {7, "mosh"},    {8, "gall"},    {9, "dimor2"},  {10, "ptera"},
                                            {11, "dimet"},  {12, "brachi1"}};
  static constexpr SpeciesFile kFixedB[] = {{6, "hunter1"}, {13, "ship2a"}, {14, "sship1"}, {15, "bag1"},
                                            {40, "hunter2"}, {107, "pig1"}, {108, "archeo"}};
  if (SecondGame()) {
    for (const SpeciesFile& f : kFixedB) cm->CharacterInfo_Load(f.type, f.file);
  } else {
    for (const SpeciesFile& f : kFixedA) cm->CharacterInfo_Load(f.type, f.file);
  }

  cm->InitCharacterSounds();
  cm->LoadCallSounds();
  cm->LoadMuzzleFlash();
  cm->Ship_InitSounds();
  cm->Supply_InitSounds();

  loadEndTime = AppCore::GetInstance()->GetTime();
  LifeCycle("Game::Init (End)");
  Log_Message(LOG_PRIORITY_INFO, kSource, "void Game::Init()", 1642, "end");
}

void Game::Process() {
  FrameStageScope stage(FrameStage::kGame);
  // A reload is done at the start of a frame, before anything uses the controls. The menu is
  // initialised after the control manager, in the same order as in Init.
  if (guiReloadRequested) {
    guiReloadRequested = false;
    GUIControlManager::GetInstance()->Init();
    Log_Message(LOG_PRIORITY_INFO, kSource, "void Game::Process()", 1780, "controlManager reloaded");
    Menu::GetInstance()->Init();
    Log_Message(LOG_PRIORITY_INFO, kSource, "void Game::Process()", 1783, "gameMenu reloaded");
  }

  if (initPending) {
    Init();
    currentStage = nextStage = kGameStageMenuMain;
    CrashKey("Game.NextGameStage", GameStageName(nextStage));
    initPending = false;
    // Fills the averaging window with 60 Hz frames. Starting from zeros, a first frame of 0.0167 s
    // would average to about 0.001 s and show as roughly 960 frames per second.
    std::fill(std::begin(g_frameTimes), std::end(g_frameTimes), kDefaultFrame);
    AppCore::GetInstance()->SetGameInitialized();
  }

  g_clockPrevious = g_clockNow;
  g_clockNow = AppCore::GetInstance()->GetTime();
  float d = static_cast<float>(g_clockNow - g_clockPrevious);
  // A clock that stood still or ran backwards counts as one normal frame, which also keeps the
  // later division by the frame time away from zero.
  if (d <= 0) d = kDefaultFrame;
  // Caps a stall, so a pause of three seconds moves the world by a quarter of a second at most
  // instead of letting everything jump.
  if (d > 0.25f) d = 0.25f;
  // Drops the oldest sample and moves the others one place down. Copying forwards is correct here
  // because the destination starts before the source.
  std::copy(std::begin(g_frameTimes) + 1, std::end(g_frameTimes), std::begin(g_frameTimes));
  g_frameTimes[15] = d;
  float sum = 0;
  for (float t : g_frameTimes) sum += t;
  // 0.0625 is 1/16, the average of the window. One capped frame of 0.25 s among frames of 0.0167 s
  // therefore raises the result by only about 0.015 s, before the time scale is applied.
  g_frameTime = sum * 0.0625f * ScriptHooks::TimeScale();
  // The hunt a host shares goes on behind its screens once its own hunter
  // is dead: its creatures are the other players' too.
  const bool paused = g_gamePaused && !(player && player->health <= 0 && Net::HostsPlayers());
  // Free flight also stops the world, although the frame time goes on so that the camera can still
  // move.
  g_gameTimeStep = (paused || (player && player->freeFly)) ? 0.0f : g_frameTime;
  g_gameTime += g_gameTimeStep;

  // The menu runs before the stage switch below, so a stage it requests takes effect in this same
  // frame. A request made later in the frame waits for the next one.
  Menu::GetInstance()->Process();

  if (nextStage != currentStage) {
    currentStage = nextStage;
    CrashKey("Game.GameStage", GameStageName(currentStage));
  }

  const float fps = 1.0f / g_frameTime;

  if (currentStage == kGameStageGame && player != nullptr) {
    AdaptQuality(fps);

    // A one-time discovery: the flag is set when area1 starts loading in the first game, and it is
    // cleared as soon as the player enters this rectangle.
    if (!SecondGame() && areaOneDiscoveryPending && player->x > 61848 && player->x < 79500 &&
        player->z > -174080 && player->z < -162400) {
      areaOneDiscoveryPending = false;
      Unlock(4);
    }

    GameGUI* gui = GameGUI::GetInstance();
    GUIControlManager::GetInstance()->SetActiveGroup(8, gui->m_event);
    ProcessPlayerInput();

    Terrain* terrain = Terrain::GetInstance();
    // Night vision needs both a time of day of 2 and a view through the binoculars or the scope.
    // It is set again each frame, so lowering them switches it off.
    player->nightVision = terrain->m_timeOfDay == 2 ? (player->binoculars || player->scoped) : 0;
    if (player->scoped) player->mapOpen = 0;

    RenderPipeline* pipeline = RenderPipeline::GetInstance();
    // The camera is read after the input was processed, so it shows this frame's movement.
    // Everything below shares this one camera and frustum; moving the call down would prepare
    // terrain and creatures for an outdated view.
    player->getCamera(&pipeline->camera);
    pipeline->frustum = pipeline->camera.GetFrustum(Overrides::ClampViewDistance(19456));
    const Math::Camera& camera = pipeline->camera;
    const Math::Frustum& frustum = pipeline->frustum;

    // With the wind locked, its direction and speed simply keep their last values.
    if (!Overrides::Flag("world.wind.locked")) ProcessWind();
    Weather_Update();

    {
      FrameStageScope prepare(FrameStage::kTerrain);
      FrameStages_MarkHunt();
      terrain->UpdateClouds(g_gameTimeStep);
      terrain->PrepareWaterAndGround(camera, frustum, g_gameTimeStep);
      terrain->PrepareObjects(camera, frustum);
      terrain->PrepareGrass(camera, frustum);
    }

    CharactersManager* cm = CharactersManager::GetInstance();
    cm->UpdatePlayerWeapon();
    ParticleSystem::GetInstance().Update(camera, frustum);
    cm->Ship_Update();
    cm->Ship_PushToRender(camera, frustum);
    cm->Supply_Update();
    cm->Supply_PushToRender(camera, frustum);
    cm->UpdateCall();
    // Perception is updated before the AI that runs on it, and the two world3 hooks enclose the AI
    // step. Keep this order, or hooks and AI will see each other's results a frame late.
    UpdatePerception();
    world3::OnFrame();
    UpdateAI();
    world3::OnFrameAfterAI();

    // Waves appear before Characters_Update, so new creatures are updated and queued for drawing
    // in the frame in which they are created.
    if (g_survivalMode) UpdateSurvival();

    // Uses the game step, so neither a pause nor the time after death counts as time alive.
    if (player->health > 0) timeAlive += g_gameTimeStep;
    trophyNotice = std::max(0.0f, trophyNotice - g_gameTimeStep);

    // Creatures are moved first, then scanned by the player, then queued for drawing, so the scan
    // and the picture agree on their positions.
    cm->Characters_Update(camera, frustum);
    player->scanCharacters();
    cm->Characters_PushToRender();
  }

  if (ShowFps()) {
    char text[96];
    if (currentStage == kGameStageGame)
      std::snprintf(text, sizeof text, "FPS: #6%02.1f#0\nQuality: #6%d%%#0", fps,
                    static_cast<int>(g_graphicsQuality * 100));
    else
      std::snprintf(text, sizeof text, "FPS: #6%02.1f#0", fps);
    FontManager::GetInstance()->PrintText(5, VirtualScreenSize.y - 10, 0.5f, {255, 255, 0, 255}, text, 0, "ccra14",
                                          10010);
  }
}

// Merges touch, joystick and keys into one movement and one turn, then hands them to the player,
// or runs the death camera if the player is dead.
void Game::ProcessPlayerInput() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const SettingsManager& settings = SettingsManager::GetInstance();
  float dx = 0, dy = 0;
  controls->GetFreeTouchDelta(dx, dy);
  const float s = settings.GetFloat("camera_sensitivity", 2);
  if (settings.GetBool("camera_invert_x", false)) dx = -dx;
  if (settings.GetBool("camera_invert_y", false)) dy = -dy;

  const int joystick = GameGUI::GetInstance()->m_joystick;
  float strafe = 0, forward = 0;
  if (controls->IsPressed(joystick)) {
    Math::Vector2 stick;
    controls->GetJoystickVector(joystick, stick);
    strafe = stick.x;
    forward = stick.y;
  }
  const GameGUI* gui = GameGUI::GetInstance();
  // Keys add to the joystick, and opposite keys cancel out. While any movement key is held, the
  // speed factor below applies to the whole sum, including the joystick's share.
  if (gui->m_moveKeys[0]) forward += 1;
  if (gui->m_moveKeys[1]) forward -= 1;
  if (gui->m_moveKeys[2]) strafe -= 1;
  if (gui->m_moveKeys[3]) strafe += 1;
  if (gui->m_moveKeys[0] || gui->m_moveKeys[1] || gui->m_moveKeys[2] || gui->m_moveKeys[3]) {
    const float factor = Port::GetMoveSpeedFactor();
    strafe *= factor;
    forward *= factor;
  }
  // Only forward movement gets the balance scale; walking backwards and sideways stay unscaled.
  if (forward > 0) {
    forward *= Overrides::GameMultiplier(static_cast<float>(BalanceManager_GetValue("PLAYER_FORWARD_SPEED_SCALE")));
  }

  // With the default sensitivity of 2, a drag of 10 gives 10 * 0.1875 * 2 = 3.75.
  float yawDelta = dx * 0.1875f * s;
  float pitchDelta = dy * 0.1875f * s;
  // A pause discards all input except in free flight, where the camera has to move while the world
  // stands still.
  if (g_gamePaused && !player->freeFly) strafe = forward = yawDelta = pitchDelta = 0;

  // A dead player's movement is dropped, and only the death camera advances.
  if (player->health <= 0) player->UpdateDeathCamera();
  else player->processMovement(strafe, forward, yawDelta, pitchDelta);
}

// Lets direction and speed drift as two independent random walks. Each picks a target and an
// interval, then moves at the constant rate that reaches the target as the interval ends.
void Game::ProcessWind() {
  const float dt = g_gameTimeStep;
  m_windDirectionTimer -= dt;
  if (m_windDirectionTimer <= 0) {
    // An interval lasts 3 to 27 seconds. It is never near zero, so the division for the rate is
    // well defined.
    m_windDirectionTimer = 3 + 24 * R();
    // The possible turn grows with the interval: at 20 seconds it is at most 0.5 * 20 * 0.25 = 2.5
    // radians either way. Long intervals therefore don't look slower than short ones.
    m_windTargetDirection = Wrap(m_windTargetDirection + (R() - 0.5f) * m_windDirectionTimer * 0.25f);
    m_windDirectionRate = (m_windTargetDirection - m_windDirection) / m_windDirectionTimer;
  }
  m_windDirection = Wrap(m_windDirection + m_windDirectionRate * dt);
  m_windSpeedTimer -= dt;
  if (m_windSpeedTimer <= 0) {
    m_windSpeedTimer = 3 + 24 * R();
    // The target shifts by up to half the interval's length, for example 5 either way over 10
    // seconds, and stays between 4 and 18.
    m_windTargetSpeed = std::clamp(m_windTargetSpeed + (R() - 0.5f) * m_windSpeedTimer, 4.0f, 18.0f);
    m_windSpeedRate = (m_windTargetSpeed - m_windSpeed) / m_windSpeedTimer;
  }
  // The last step of an interval can pass the target slightly, so the speed itself is clamped too.
  m_windSpeed = std::clamp(m_windSpeed + m_windSpeedRate * dt, 4.0f, 18.0f);
  // Direction 0 points along +z. The vector is horizontal and has length 1; the speed is kept
  // apart from it.
  m_windDirX = std::sin(m_windDirection);
  m_windDirY = 0;
  m_windDirZ = std::cos(m_windDirection);
}

// Only saves the game. It does not set g_gamePaused, so the world's clock is unaffected.
void Game::Pause() { SaveGameManager::GetInstance()->SaveGame(); }

void Game::SaveGame() { SaveGameManager::GetInstance()->SaveGame(); }

void Game::CheckDailyReward() {
  // The reward is checked only when both start-up flags are set, the main menu is showing and no
  // hunt start has been requested, so it can't interrupt a hunt about to load.
  const std::uint32_t flags = AppCore::GetInstance()->GetStageFlags();
  if ((flags & AppCore::kGameInitialized) && (flags & AppCore::kVeryLateDone) && currentStage == kGameStageMenuMain &&
      !Menu::GetInstance()->huntStartRequested)
    FeaturesManager::GetInstance()->CheckDailyReward();
}

void Game::Release() {
  LifeCycle("Game::Release");
  CharactersManager* cm = CharactersManager::GetInstance();
  // The owners give back their sounds and models first; the managers drop whatever remains
  // afterwards. Reversing this would make the owners release resources that are already gone.
  if (player) player->ReleaseSounds();
  cm->Ship_ReleaseSounds();
  cm->Supply_ReleaseSounds();
  cm->ReleasePlayerWeapons();
  cm->ReleaseCallSounds();
  cm->ReleaseCharacters();
  ParticleSystem::GetInstance().Release();
  Menu::GetInstance()->Release();
  cm->ReleaseCompass();
  ModelManager::GetInstance().ReleaseAllModels();
  Sprites_RemoveAll();
  FontManager::GetInstance()->RemoveAllFonts();
  TextureManager* textures = TextureManager::GetInstance();
  for (const char* name : {"vignette_screen.tga", "binoculars.tga"}) {
    // Init does not keep the ids of these two textures, so they are looked up by name. A negative
    // id means the texture isn't there.
    const int id = textures->GetTextureIndexByName(name);
    if (id >= 0) textures->ReleaseTexture(id);
  }
  textures->ReleaseAllTextures();
  SoundManager::GetInstance()->releaseAll();
  LifeCycle("Game::Release (End)");
}

// --- hunt loading --------------------------------------------------------

void Game::StartLoading(const char* mapName, int timeOfDay) {
  LifeCycle("Game::StartLoading");
  CrashKey("Game.LastArea", mapName);
  CrashKey("Game.Area", mapName);
  loading = true;
  loadStartTime = AppCore::GetInstance()->GetTime();
  // Loading starts at step -1, for which LoadHuntStep has nothing to do. ContinueLoading then
  // counts upwards from here.
  loadingStep = -1;
  if (!SecondGame()) areaOneDiscoveryPending = std::strcmp(mapName, "area1") == 0;
  Data::CountMapLoad();  // before the new map's time of day is chosen
  Terrain::GetInstance()->SetMap(mapName, Overrides::ForcedTimeOfDay(mapName, timeOfDay));
  // The species list must be empty before the steps begin to fill it, or models of the last hunt
  // would be loaded again.
  g_huntSpeciesCount = 0;
  Content::BeginHunt();
}

// Does one step per call, so the caller can draw between steps. Steps -1 to 8 load data and step 9
// starts the hunt, eleven calls in all. The counter then stands at 10 and further calls do nothing
// until StartLoading resets it.
void Game::ContinueLoading() {
  if (loadingStep <= 8) {
    // The hunt's part of a step runs before the terrain's part of the same number.
    LoadHuntStep(loadingStep);
    Terrain::GetInstance()->Load(loadingStep);
    ++loadingStep;
  } else if (loadingStep == 9) {
    NewGame();
    loadEndTime = AppCore::GetInstance()->GetTime();
    ++loadingStep;
  }
}

// Step 2 or 3 decides which species are needed, step 4 loads them and step 5 loads the weapons.
// The numbers matter, because step 4 reads the list the earlier steps filled; other steps do
// nothing here.
void Game::LoadHuntStep(int step) {
  CharactersManager* cm = CharactersManager::GetInstance();
  const bool trophyRoom = player && player->trophyRoom;
  const bool second = SecondGame();
  if (step == 2 && trophyRoom) {
    for (const TrophyItem& trophy : ProfileManager::GetInstance()->playerProfile.trophies) {
      // A negative type marks an empty trophy slot.
      if (trophy.ctype < 0) continue;
      if (second || Content::SpeciesFile(trophy.ctype) != nullptr) AddHuntSpecies(trophy.ctype);
    }
  } else if (step == 3) {
    // When Content::SetUpHunt returns true, it has chosen the hunt's species and the standard
    // choice is skipped.
    if (!trophyRoom && !Content::SetUpHunt()) {
      const int first = second ? 116 : 16;
      // Draws from seven consecutive types. With R() = 0.5, 7 * 0.5 is cut to 3, which gives 19 in
      // the first game and 119 in the second.
      g_bonusSpecies[0] = first + static_cast<int>(7 * R());
      g_bonusSpecies[1] = first + static_cast<int>(7 * R());
      AddHuntSpecies(g_bonusSpecies[0]);
      AddHuntSpecies(g_bonusSpecies[1]);
      if (g_survivalMode) {
        // These are exactly the types used in kWaves. A new type in a wave must be added here too,
        // or its model won't be requested.
        for (int type : {20, 19, 21, 22, 23}) AddHuntSpecies(type);
      } else {
        for (int i = 0; i < cm->m_licensedSpeciesCount; ++i) AddHuntSpecies(cm->m_licensedSpecies[i]);
      }
    }
    world3::OnHuntStart();
  } else if (step == 4) {
    for (int i = 0; i < g_huntSpeciesCount; ++i) {
      const int type = g_huntSpecies[i];
      if (Content::LoadSpecies(type)) continue;
      for (const SpeciesFile& f : kSpeciesFiles)
        if (f.type == type) cm->CharacterInfo_Load(type, f.file);
    }
  } else if (step == 5) {
    for (int i = 0; i < cm->m_playerWeaponsCount; ++i) {
      const int slot = cm->m_playerWeapons[i];
      if (Content::LoadWeapon(slot)) continue;
      // The range check protects the eight-row table; slots beyond it can only come from
      // Content::LoadWeapon.
      if (slot >= 0 && slot <= 7) cm->CharacterInfo_Load(kWeaponSlots[slot].type, kWeaponSlots[slot].file);
    }
  }
}

// Ignores a type already listed, so callers may add the same species repeatedly. Once 512 types
// are listed, further ones are dropped silently.
void Game::AddHuntSpecies(int type) {
  for (int i = 0; i < g_huntSpeciesCount; ++i)
    if (g_huntSpecies[i] == type) return;
  if (g_huntSpeciesCount < 512) g_huntSpecies[g_huntSpeciesCount++] = type;
}

// Looks for one suitable spot and puts a group of count creatures there. Returns how many were
// added, which is 0 without a spot and may be less than count when the table fills up.
int Game::PlaceCharacter(int type, bool nearPlayer, int count) {
  // The hook may take over the whole spawn. It receives the addresses of type and count, so the
  // range check on type has to come after it.
  if (world3::OnSpawnPlanned(&type, nearPlayer, &count)) return count;
  if (type < 0 || type >= CharactersManager::kMaxCharacterInfos) return 0;
  CharactersManager* cm = CharactersManager::GetInstance();
  const CharacterInfo& info = cm->m_characterInfos[type];
  // Bit 2 of the flags marks a dangerous species. Such a species ignores nearPlayer and is placed
  // anywhere on the map.
  const bool dangerous = (info.flags & 2) != 0;
  const bool nearHunter = nearPlayer && !dangerous;

  Math::Vector3 spot{};
  bool found = false;
  for (int attempt = 0; attempt < 64 && !found; ++attempt) {
    if (nearHunter) {
      float dx, dz;
      RandomDirection(dx, dz);
      // Between 9216 and 18432 units from the player, which is already beyond the 8192 limit
      // tested below.
      const float distance = (0.5f + 0.5f * R()) * 256 * 72;
      spot = {player->x + dx * distance, 0, player->z + dz * distance};
    } else {
      // The map spans 262144 units, with x running upwards from 0 and z downwards from 0, hence
      // the minus sign.
      const float x = 1024.0f * 256 * R();
      const float z = -1024.0f * 256 * R();
      spot = {x, 0, z};
    }
    const float ex = spot.x - player->x, ey = spot.y - player->y, ez = spot.z - player->z;
    const float d = ex * ex + ey * ey + ez * ez;
    bool acceptable;
    // The limits are squares, which saves a root: 8192 and 16384 units. Nearer than 8192, only
    // harmless types up to 15 are accepted; up to 16384, any harmless type; dangerous ones must be
    // farther away. At 10000 units a harmless type 20 passes and a dangerous one is refused.
    if (d < 67108864.0f) acceptable = !dangerous && type <= 15;
    else if (d < 268435456.0f) acceptable = !dangerous;
    else acceptable = true;
    // The place itself is tested only after the distance has passed. After 64 failed attempts the
    // creature is left out.
    found = acceptable && IsGoodPlace(spot, type);
  }
  if (!found) return 0;

  Terrain* terrain = Terrain::GetInstance();
  int added = 0;
  for (int i = 0; i < count; ++i) {
    int index = -1;
    cm->Character_Add(&index, type, &spot);
    if (index < 0) break;  // the table is full
    ++added;
    Character& c = cm->m_characters[index];
    // The height is taken from the terrain because the spot carries none. Species with bit 4 start
    // 2048 units above the ground.
    c.pos.y = terrain->GetHeight(c.pos.x, c.pos.z) + ((info.flags & 4) ? 2048.0f : 0.0f);
    float dx, dz;
    RandomDirection(dx, dz);
    // Each further member stands 160 to 320 units from the one before, so a group forms a loose
    // chain. Only the first spot went through IsGoodPlace.
    const float step = (0.5f + 0.5f * R()) * 256 * 1.25f;
    spot.x += dx * step;
    spot.z += dz * step;
  }
  return added;
}

void Game::PlaceCharacters() {
  if (SecondGame()) PlaceCharactersRimefall();
  else PlaceCharactersFernmoor();
}

namespace {

// Moves the nearest young-hunter creature (types first..first+2) in front
// of a new player.
void HelpNewPlayer(const Player& hunter, int first) {
  const ProfileManager* profile = ProfileManager::GetInstance();
  // Help is given only up to a score of 60, with nothing unlocked and not to an observer. The
  // const_cast is needed because ItemsUnlocked is not a const method.
  if (profile->playerProfile.score > 60 || const_cast<ProfileManager*>(profile)->ItemsUnlocked() != 0 ||
      hunter.observer)
    return;
  CharactersManager* cm = CharactersManager::GetInstance();
  int best = -1;
  float bestDistance = 0;
  for (int i = 0; i < cm->m_charactersCount; ++i) {
    const Character& c = cm->m_characters[i];
    if (!c.inUse || c.cType < first || c.cType > first + 2) continue;
    const float dx = c.pos.x - hunter.x, dy = c.pos.y - hunter.y, dz = c.pos.z - hunter.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The best < 0 test accepts the first candidate whatever its distance; after that only a
    // nearer one replaces it.
    if (best < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  if (best < 0) return;
  const float yaw = hunter.yaw * kPi / 180.0f;
  // Forward is (sin yaw, -cos yaw), so at yaw 0 the spot lies 2500 units towards -z. The
  // creature's angle is the player's yaw less 85 degrees, which makes it stand almost side-on.
  Math::Vector3 spot{hunter.x + 2500 * std::sin(yaw), 0, hunter.z - 2500 * std::cos(yaw)};
  spot.y = Terrain::GetInstance()->GetHeight(spot.x, spot.z);
  cm->PlaceCharacter(best, &spot, (hunter.yaw - 85) * kPi / 180.0f);
}

}  // namespace

void Game::PlaceCharactersFernmoor() {
  // Content::PlaceCreatures returning true means the map is already populated, so nothing is added
  // to it.
  if (player->trophyRoom || Content::PlaceCreatures()) return;
  // Gives about 370 to 420 small creatures, split evenly over types 7 to 11.
  const int ambient = static_cast<int>(50 * R() + 370);
  for (int i = 0; i < ambient; ++i) {
    const float r = R();
    const int type = r < 0.2f ? 7 : r < 0.4f ? 8 : r < 0.6f ? 9 : r < 0.8f ? 10 : 11;
    PlaceCharacter(type, false, 1);
  }
  // In survival mode only the ambient creatures are placed here; the rest come with the waves.
  if (g_survivalMode) return;
  for (int i = 0; i < 5; ++i) PlaceCharacter(12, false, 1);
  CharactersManager* cm = CharactersManager::GetInstance();
  // Without a licensed species there is nothing to choose from, and the modulo below would divide
  // by zero.
  if (cm->m_licensedSpeciesCount <= 0) return;
  const int m = static_cast<int>(8 * R() + 16);
  for (int i = 0; i < m; ++i) {
    int type;
    // The first two places go to one bonus species and the next two to the other; the rest are
    // drawn from the licences. Place 4 is thus the first licensed one, and it is the one put near
    // the player if it is harmless.
    if (i < 2) type = g_bonusSpecies[0];
    else if (i < 4) type = g_bonusSpecies[1];
    else type = cm->m_licensedSpecies[Random_Next() % cm->m_licensedSpeciesCount];
    // From place 5 on, types 22 to 24 are dropped half of the time, which makes them rarer. Place
    // 4 is exempt.
    if (i >= 5 && type >= 22 && type <= 24 && R() > 0.5f) continue;
    if (type == 32) {
      // Type 32 comes in groups of three to five and is left out in about three of ten cases.
      if (R() <= 0.7f) PlaceCharacter(type, i == 4, Random_Next() % 3 + 3);
      continue;
    }
    PlaceCharacter(type, i == 4, 1);
  }
  HelpNewPlayer(*player, 16);
}

void Game::PlaceCharactersRimefall() {
  if (player->trophyRoom || Content::PlaceCreatures()) return;
  int ambient = static_cast<int>(50 * R() + 370);
  // At time of day 2 half as many ambient creatures are placed: 400 become 200.
  if (Terrain::GetInstance()->m_timeOfDay == 2) ambient /= 2;
  for (int i = 0; i < ambient; ++i) PlaceCharacter(R() < 0.5f ? 107 : 108, false, 1);
  CharactersManager* cm = CharactersManager::GetInstance();
  if (g_survivalMode || cm->m_licensedSpeciesCount <= 0) return;
  const int m = static_cast<int>(8 * R() + 16);
  for (int i = 0; i < m; ++i) {
    int type;
    if (i < 2) type = g_bonusSpecies[0];
    else if (i < 4) type = g_bonusSpecies[1];
    else type = cm->m_licensedSpecies[Random_Next() % cm->m_licensedSpeciesCount];
    PlaceCharacter(type, i == 4, 1);
  }
  HelpNewPlayer(*player, 16);
}

void Game::PlaceTrophy() {
  CharactersManager* cm = CharactersManager::GetInstance();
  // Trophies start with an empty table, so nothing else stands in the room.
  cm->m_charactersCount = 0;
  Log_Message(LOG_PRIORITY_INFO, kSource, "void Game::PlaceTrophy()", 682, "PlaceTrophy");
  Terrain* terrain = Terrain::GetInstance();
  const auto& stands = terrain->m_birthplaces;
  for (int i = 0; i < kTrophySlotCount; ++i) {
    const TrophyItem& trophy = ProfileManager::GetInstance()->playerProfile.trophies[i];
    if (trophy.ctype < 0 || !Content::SpeciesHasInfo(trophy.ctype)) continue;
    Log_MessageF(LOG_PRIORITY_INFO, kSource, "void Game::PlaceTrophy()", 690, "PlaceTrophy -> %i", trophy.ctype);
    // Trophy slot i belongs to stand i. A map with fewer stands than slots shows the trophies that
    // fit and logs the others.
    if (i >= static_cast<int>(stands.size())) {
      LOG_W("The trophy map has no stand %d; the trophy of slot %d is not shown.", i, i);
      continue;
    }
    Math::Vector3 stand{stands[static_cast<std::size_t>(i)].x, 0, stands[static_cast<std::size_t>(i)].z};
    stand.y = terrain->GetHeight(stand.x, stand.z);
    int index = -1;
    cm->Character_Add(&index, trophy.ctype, &stand);
    if (index < 0) continue;
    Character& c = cm->m_characters[index];
    // Stores the trophy slot in the creature, which links the figure back to its profile entry.
    c.spare = i;
    c.phase = 0;
    // Stands face a direction by groups of six: slots 0 to 5 at 270 degrees, 6 to 11 at 180, 12 to
    // 17 at 90 and the rest at 0.
    c.alpha = i < 6 ? 4.712389f : i < 12 ? 3.1415927f : i < 18 ? 1.5707964f : 0.0f;
    c.scale = trophy.scale;
  }
}

// The last loading step. It resets the player, weapons and creature table before placing anything,
// and clears the results afterwards. The placement measures distances from the player, so
// Player::Reset must run first.
void Game::NewGame() {
  LifeCycle("Game::NewGame");
  m_statistics = {};
  relocateGuiState = 0;
  loading = false;
  g_playerDead = false;
  const bool trophyRoom = player->trophyRoom != 0;
  if (!trophyRoom && !g_survivalMode) firstLaunch = false;
  g_gamePaused = false;
  relocateTargetSet = false;

  if (nextStage != kGameStageGame) {
    CrashKey("Game.NextGameStage", "Game");
    nextStage = kGameStageGame;
  }
  // The viewfinder is left as it is only in a survival hunt outside the trophy room.
  if (!(g_survivalMode && !trophyRoom)) player->viewfinder = 0;

  CharactersManager* cm = CharactersManager::GetInstance();
  player->Reset();
  cm->ResetWeapons();
  // Empties the table before the hooks and the placement; doing it later would remove the
  // creatures just added.
  cm->m_charactersCount = 0;
  devworld::ResetForNewGame();
  world3::OnNewGame();
  Net::OnNewGame();

  if (trophyRoom) PlaceTrophy();
  else PlaceCharacters();
  world3::OnNewGamePlacement();

  // Reserves entries in the same table, so it has to follow the reset of the count above.
  if (g_survivalMode) PrepareSurvivalSlots();

  cm->Ship_Reset();
  cm->Supply_Reset();
  cm->ResetCall();

  ResetHuntResults();
  m_shotsMade = m_shotsHit = m_dinosFlags = 0;
  // Clearing this flag lets FinishHunt pay once for the new hunt.
  resultsPaid = false;
  ResetWind(*this);

  ParticleSystem::GetInstance().Reset();
  player->exitState = 0;
  m_relocateTimer = 0;
  guiState = 0;
  GameGUI::GetInstance()->OnNewGame();
  cm->m_callButtonFade = 0;
  hitFlash = 0;
  GUIControlManager::GetInstance()->StartTransition(0, 0, 0.5f, kBlack, nullptr);
  Menu::GetInstance()->huntStartRequested = false;
  LifeCycle("Game::NewGame (End)");
}

// Continues the same hunt after a death. Unlike NewGame it keeps the creature table, credits,
// trophies and statistics, and resets only the player, ship, supply position, wind and interface.
void Game::RevivePlayer() {
  g_playerDead = false;
  loading = false;
  player->viewfinder = 0;
  relocateGuiState = 0;
  if (!player->trophyRoom && !g_survivalMode) firstLaunch = false;
  g_gamePaused = false;
  relocateTargetSet = false;
  if (nextStage != kGameStageGame) {
    CrashKey("Game.NextGameStage", "Game");
    nextStage = kGameStageGame;
  }
  player->ResetForRevive();
  CharactersManager* cm = CharactersManager::GetInstance();
  // There may be no current weapon slot, so the pointer is tested before its state is cleared.
  if (WeaponSlot* slot = cm->GetCurrentWeaponSlot()) slot->state = 0;
  cm->Ship_Reset();
  cm->Supply_ResetPosition();
  ResetWind(*this);
  player->exitState = 0;
  player->exitTimer = 0;
  guiState = 0;
  GameGUI::GetInstance()->OnRevive();
  cm->m_callButtonFade = 0;
  hitFlash = 0;
  resultsPaid = false;
  GUIControlManager::GetInstance()->StartTransition(0, 0, 0.5f, kBlack, nullptr);
  for (int i = 0; i < cm->m_charactersCount; ++i) {
    Character& c = cm->m_characters[i];
    // Removes the killer and everything dead, including the hunter's own body, which PlayerDeath
    // added with zero health. If g_killerCharacter is -1, no creature matches the first test.
    if (i == g_killerCharacter || c.health <= 0) {
      c.visible = 0;
      c.inUse = false;
    }
    // Every other creature returns to phase and state 0, so none carries on with what it was doing
    // when the hunter died.
    if (i != g_killerCharacter) {
      c.phase = 0;
      c.state = 0;
    }
  }
}

void Game::Exit() {
  LifeCycle("Game::Exit");
  CrashKey("Game.Area", "");
  g_gamePaused = false;
  GameGUI::GetInstance()->m_event = GameGUIState_Hunt;
  // Nothing possessed outlives its hunt: menus, scripts and the network
  // read no creature of a finished hunt, and the fire and jump keys are
  // the menus' again.
  devworld::Unpossess();
  Terrain::GetInstance()->Release();
  CharactersManager* cm = CharactersManager::GetInstance();
  cm->m_charactersCount = 0;
  // Releases the whole species range of the running game, whether or not each type was loaded for
  // this hunt.
  const int first = SecondGame() ? 116 : 16;
  const int last = SecondGame() ? 130 : 33;
  for (int type = first; type <= last; ++type) cm->CharacterInfo_Release(type);
  for (int type : {0, 1, 2, 3, 4, 5, 34, 41}) cm->CharacterInfo_Release(type);
  Content::ReleaseHunt();
  Content::EndHunt();
  FeaturesManager::GetInstance()->CheckDailyReward();
  LifeCycle("Game.<Main Menu>");
}

// --- hunt results --------------------------------------------------------

void Game::FinishHunt(bool endedInPlay) {
  ProfileManager* profileManager = ProfileManager::GetInstance();
  PlayerProfile& profile = profileManager->playerProfile;
  const bool second = SecondGame();
  if (player->trophyRoom || resultsPaid) {
    // Nothing to pay: the trophy room earns nothing, and a hunt is paid once.
  } else if (g_survivalMode) {
    // Whole percent, with 0 when no shot was fired. With 7 hits from 9 shots and 12 waves,
    // accuracy is 77 and the bonus is 77 * 12 = 924.
    const int accuracy = m_shotsMade != 0 ? static_cast<int>(static_cast<float>(m_shotsHit) / m_shotsMade * 100) : 0;
    survivalAccuracyBonus = accuracy * survivalWaveCounter;
    survivalScore = survivalAccuracyBonus + survivalKillScore;
    // Score, waves and time are replaced together, so the record always describes one single run.
    if (profile.arcadeScore < survivalScore) {
      profile.arcadeScore = survivalScore;
      profile.arcadeWaves = survivalWaveCounter;
      profile.arcadeTime = m_arcadeTime;
    }
    if (!second && endedInPlay && survivalWaveCounter > 10) {
      Unlock(14);
      if (survivalWaveCounter > 20) Unlock(17);
    }
    resultsPaid = true;
  } else if (player->health > 0) {
    // Reached only by a living hunter. After a death outside survival mode nothing is added to the
    // profile and resultsPaid stays false, though the save below still happens.
    profile.score = Data::HeldCredits(profile.score, credits);
    profile.timePlayed += timeAlive;
    profile.pathTraveled += distanceWalked;
    profile.shotsMade += m_shotsMade;
    profile.shotsSucceed += m_shotsHit;
    profile.dinosFlags |= static_cast<std::uint32_t>(m_dinosFlags);

    if (profile.pathTraveled >= 42195) Unlock(7);
    if (distanceSwum >= 100) Unlock(3);
    // These tests use the score just updated, and they are independent: a score of 1200 requests
    // the unlocks for both 500 and 1000.
    if (profile.score >= 500) Unlock(second ? 13 : 11);
    if (profile.score >= 1000) Unlock(second ? 14 : 16);
    if (profile.score >= 2000) Unlock(second ? 15 : 18);
    // Requires every shot to hit and some credits earned, so a hunt without a shot doesn't count.
    if (m_shotsMade != 0 && m_shotsMade == m_shotsHit && credits > 0) Unlock(second ? 8 : 9);

    if (!player->observer && !g_survivalMode) {
      const CharactersManager* cm = CharactersManager::GetInstance();
      bool anyAlive = false;
      // Looks for a living creature of a licensed species and stops at the first; the unlock is
      // granted when none is left.
      for (int i = 0; i < cm->m_charactersCount && !anyAlive; ++i) {
        const Character& c = cm->m_characters[i];
        anyAlive = c.inUse && c.health > 0 && c.flags != 255 && IsLicensed(c.cType);
      }
      if (!anyAlive) Unlock(second ? 16 : 19);
    }

    profile.areasFlags |= static_cast<std::uint32_t>(AreaBit(Terrain::GetInstance()->m_mapName));
    if ((profile.areasFlags & 31) == 31) Unlock(second ? 6 : 5);
    // Every bit of the mask must be set: bits 0 to 11, plus bit 14 in the second game or bit 15 in
    // the first. The flags were merged above, so they add up over many hunts.
    const std::uint32_t mask = second ? 0x4fff : 0x8fff;
    if ((profile.dinosFlags & mask) == mask) Unlock(second ? 17 : 20);

    // Trophies enter the profile only when the hunter did not use the tranquilizer.
    if (!player->tranquilizer) {
      for (int i = 0; i < trophyCount && i < kHuntTrophies; ++i) {
        const TrophyItem& trophy = huntTrophies[i];
        if (trophy.ctype < 0) continue;
        // The slot is looked up anew for each trophy because the one stored before may have
        // changed the profile. A negative slot means this trophy is not kept.
        const int slot = profileManager->FindTrophySlot(trophy.ctype, trophy.score, trophy.scale);
        if (slot >= 0) profile.trophies[slot] = trophy;
      }
    }

    bool allHuntable = true, allType24 = true;
    // An empty slot holds -1, which fails both tests, so either unlock needs every trophy slot
    // filled.
    for (const TrophyItem& t : profile.trophies) {
      if (t.ctype < (second ? 116 : 16)) allHuntable = false;
      if (t.ctype != 24) allType24 = false;
    }
    if (allHuntable) Unlock(second ? 12 : 15);
    if (!second && allType24) Unlock(24);
    resultsPaid = true;
  }
  SaveGameManager::GetInstance()->SaveGame();
  CloudManager::GetInstance()->SaveProgress();
}

void Game::ResetHuntResults() {
  trophyCount = 0;
  trophyNotice = 0;
  credits = 0;
  survivalScore = survivalKillScore = survivalAccuracyBonus = survivalWaveCounter = survivalKills = 0;
  timeAlive = distanceWalked = distanceSwum = 0;
  // Type 0 would count as a real entry, so -1 marks an empty one.
  for (TrophyItem& t : huntTrophies) t = TrophyItem{-1, 0, 0, 0, 0, 0};
  for (TrophyCompanion& t : huntTrophyCompanions) t = TrophyCompanion{};
}

void Game::ReportHuntResults(bool success, bool restart) {
  // A restart outranks the outcome: the result is "restart" even when success is set.
  const char* result = restart ? "restart" : success ? "success" : "fail";
  AnalyticsEventTracker* tracker = AnalyticsEventTracker::GetInstance();
  char id[128];
  auto event = [&](const char* format, float value) {
    std::snprintf(id, sizeof id, format, result);
    tracker->AddDesignEventValue(id, value);
  };
  const GameStatistics& s = m_statistics;
  event("huntResults:%s:creditsEarned", static_cast<float>(credits));
  event("huntResults:%s:timePlayed", timeAlive);
  event("huntResults:%s:pathTraveled", distanceWalked);
  event("huntResults:%s:shotsMade", static_cast<float>(s.m_shotsMade));
  // A fraction from 0 to 1 here, whereas ReportStatistics sends whole percent. The test avoids
  // dividing by zero when no shot was fired.
  event("huntResults:%s:accuracy", s.m_shotsMade ? static_cast<float>(s.m_shotsHit) / s.m_shotsMade : 0.0f);
  CharactersManager* cm = CharactersManager::GetInstance();
  char key[Menu::kItemKeySize];
  auto itemEvent = [&](const char* format, int kind, int index, float value) {
    Menu::GetItemKey(kind, index, key);
    std::snprintf(id, sizeof id, format, result, key);
    tracker->AddDesignEventValue(id, value);
  };
  // The photo camera (weapon 6) is left out.
  const std::int32_t* weapons = cm->m_playerWeapons;
  // Limits the count to the array's size, so the search below can't read past its end.
  const int weaponCount = std::clamp<int>(cm->m_playerWeaponsCount, 0, std::size(cm->m_playerWeapons));
  for (int w : {0, 1, 2, 3, 4, 5, 7}) {
    // Weapons the hunter didn't carry are not reported, while a carried but unused one is sent
    // with zeros.
    if (std::find(weapons, weapons + weaponCount, w) == weapons + weaponCount) continue;
    const int shots = s.m_weaponShots[w];
    itemEvent("huntResults:%s:shotsMade:%s", 2, w, static_cast<float>(shots));
    itemEvent("huntResults:%s:accuracy:%s", 2, w, shots ? static_cast<float>(s.m_weaponHits[w]) / shots : 0.0f);
  }
  event("huntResults:%s:dinosHunted", static_cast<float>(s.m_dinosHunted));
  const int firstHuntable = SecondGame() ? 116 : 16;
  const int huntableCount = SecondGame() ? 15 : 18;
  for (int i = 0; i < huntableCount; ++i) {
    const int type = firstHuntable + i;
    // Only species that were on offer are reported: the two bonus ones and the licensed ones. The
    // index i counts from the game's first species and serves as item key and as statistics index.
    if (type != g_bonusSpecies[0] && type != g_bonusSpecies[1] && !IsLicensed(type)) continue;
    itemEvent("huntResults:%s:dinosHunted:%s", 1, i, static_cast<float>(s.m_dinosHuntedByType[i]));
  }
  event("huntResults:%s:mapUsed", static_cast<float>(s.m_relocates));
  event("huntResults:%s:binocularsUsed", static_cast<float>(s.m_binocularsUsed));
  event("huntResults:%s:callUsed", static_cast<float>(s.m_callsUsed));
  event("huntResults:%s:relocationUsed", static_cast<float>(s.m_relocationsDone));
  event("huntResults:%s:resupplyUsed", static_cast<float>(s.m_resuppliesDone));
  int trophyScores = 0;
  for (int i = 0; i < trophyCount && i < kHuntTrophies; ++i) {
    Menu::GetItemKey(1, huntTrophies[i].ctype - firstHuntable, key);
    tracker->AddResourceGain("credits", static_cast<float>(huntTrophies[i].score), "trophy", key);
    trophyScores += huntTrophies[i].score;
  }
  // The credits not explained by trophies are sent as "misc": 120 credits with trophies worth 50
  // and 40 leave 30.
  if (credits - trophyScores >= 1)
    tracker->AddResourceGain("credits", static_cast<float>(credits - trophyScores), "trophy", "misc");
}

void Game::ReportStatistics() {
  AnalyticsManager* analytics = AnalyticsManager::GetInstance();
  const char* service = "service_google_analytics";
  if (g_survivalMode) {
    analytics->LogEvent(service, "Survive", "Traffic", "Done");
    return;
  }
  analytics->LogEvent(service, "Gameplay", "Traffic", "Done");
  const int score = ProfileManager::GetInstance()->playerProfile.score;
  static const int kBuckets[] = {20, 50, 75, 100, 150, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1500, 2000, 3000};
  int bucket = 0;
  // Ends with the highest threshold not above the score, so 450 gives 400 and anything below 20
  // gives 0. This needs the thresholds in rising order.
  for (int b : kBuckets)
    if (score >= b) bucket = b;
  const std::string label = std::to_string(bucket);
  analytics->LogEvent(service, "Progression", "Score", label.c_str());
  const GameStatistics& s = m_statistics;
  if (s.m_shotsMade > 0) {
    analytics->LogEventValue(service, "Player Stats", "Accuracy", "All Weapons",
                             static_cast<int>(static_cast<float>(s.m_shotsHit) / s.m_shotsMade * 100));
    // Credits earned per hundred shots: 30 credits from 12 shots give 250.
    analytics->LogEventValue(service, "Player Stats", "Points per 100 Shots", "All Weapons",
                             static_cast<int>(static_cast<float>(credits) / s.m_shotsMade * 100));
  }
  analytics->LogEventValue(service, "Player Stats", "Credits", "Game Session", credits);
  analytics->LogEventValue(service, "Player Stats", "Credits", "Total", score);
}

void Game::GrantDailyReward() {
  if (SecondGame()) return;
  PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  // The profile is changed and saved before the reports and the popup. The amounts passed to those
  // repeat the single steps here and must change with them.
  ++profile.relocates;
  ++profile.resupplies;
  SaveGameManager::GetInstance()->SaveGame();
  AnalyticsEventTracker::GetInstance()->AddResourceGain("resupplies", 1, "other", "dailyReward");
  AnalyticsEventTracker::GetInstance()->AddResourceGain("relocations", 1, "other", "dailyReward");
  if (DailyRewardPopup* popup = Menu::GetInstance()->dailyRewardPopup) popup->showWithRewards(1, 1);
}

// --- survival --------------------------------------------------------------

void Game::PrepareSurvivalSlots() {
  // Reserves table entries by adding creatures of type 20 and hiding them at once. The waves later
  // refill these entries with any type, so they don't depend on free room in the table.
  CharactersManager* cm = CharactersManager::GetInstance();
  for (int& slot : survivalSlots) {
    Math::Vector3 origin{};
    int index = -1;
    cm->Character_Add(&index, 20, &origin);
    slot = index;
    // A negative index is kept when the table was full, and SpawnSurvivalWave skips it.
    if (index < 0) continue;
    cm->m_characters[index].visible = 0;
    cm->m_characters[index].inUse = false;
  }
  m_wave = 0;
  m_waveCharactersCount = 0;
  // The first wave comes half a second of game time after the start.
  m_waveTimer = 0.5f;
}

void Game::UpdateSurvival() {
  const float dt = g_gameTimeStep;
  if (player->health > 0) m_arcadeTime += dt;
  const CharactersManager* cm = CharactersManager::GetInstance();
  bool anyAlive = false;
  for (int j = 0; j < m_waveCharactersCount && !anyAlive; ++j) {
    const int index = waveCharacters[j];
    anyAlive = index >= 0 && cm->m_characters[index].health > 0;
  }
  // The timer runs only while no member of the wave lives, so the next wave comes two seconds
  // after the last death. Because it counts in game time, a pause holds it.
  if (anyAlive) {
    if (m_waveTimer > 0) return;
  } else {
    m_waveTimer -= dt;
    if (m_waveTimer > 0) return;
  }
  // The wave index is used before it is raised, so the first wave is row 0 while
  // survivalWaveCounter already says 1.
  SpawnSurvivalWave(m_wave);
  ++m_wave;
  ++survivalWaveCounter;
  m_waveTimer = 2;
}

void Game::SpawnSurvivalWave(int wave) {
  // Later waves repeat the last row: wave 25 uses row 19.
  const int row = std::clamp(wave, 0, 19);
  CharactersManager* cm = CharactersManager::GetInstance();
  int count = 0;
  for (int j = 0; j < kWaveLengths[row]; ++j) {
    const int type = kWaves[row][j];
    // A free reserved slot, else one whose creature is dead; a living
    // creature keeps its slot, and the wave goes without this member.
    int slot = -1;
    for (int index : survivalSlots)
      if (index >= 0 && !cm->m_characters[index].inUse) {
        slot = index;
        break;
      }
    if (slot < 0) {
      // Reusing a dead creature's entry makes its body vanish, so this is tried only after the
      // search for an unused entry failed.
      for (int index : survivalSlots)
        if (index >= 0 && cm->m_characters[index].health <= 0) {
          slot = index;
          break;
        }
    }
    if (slot < 0) continue;
    Math::Vector3 spot{};
    // The first 32 spots are tested and the 33rd is taken untested, so the creature always gets a
    // position. Spots lie within 2000 units in x and 3000 in z of a fixed centre.
    for (int attempt = 0; attempt < 33; ++attempt) {
      spot.x = 45230.77f + 4000 * (R() - 0.5f);
      spot.z = -84069.125f + 6000 * (R() - 0.5f);
      if (attempt < 32 && IsGoodPlace(spot, type)) break;
    }
    cm->InitCharacter(slot, type, &spot);
    cm->m_characters[slot].afraid = 10000;
    cm->m_characters[slot].state = 1;
    // Filled without gaps: if only three of four members find an entry, the count is 3, and
    // UpdateSurvival watches just those three.
    waveCharacters[count++] = slot;
  }
  m_waveCharactersCount = count;
}

// --- death and pause -------------------------------------------------------

void KillPlayer(int killer, int cause) {
  // Either hook can claim the death for a hunter other than the local one, and then nothing below
  // runs.
  if (Net::OnStandInKilled(killer, cause) || devworld::OnCreatureAttacksHunter(killer)) return;
  const Player* hunter = Game::GetInstance()->player;
  // A hunter already dead can't die again, so several attacks in one frame produce one body and
  // one report.
  if (hunter == nullptr || hunter->health <= 0) return;
  // The body of a hunter carried off follows the creature that killed him;
  // a death without a killer names none, so a revive removes no creature.
  g_killerCharacter = killer >= 0 ? killer : -1;
  // g_killerCharacter must be set before this call, because PlayerDeath may use it as the index of
  // the body to follow.
  PlayerDeath(killer, cause);
  Net::OnHunterKilled(killer);
}

// Settles the hunt's outcome, places a body, plays the cry and records who killed the hunter.
// KillPlayer guards it against a second call, relying on the health this function sets to zero.
void PlayerDeath(int killer, int cause) {
  Game* game = Game::GetInstance();
  Player* hunter = game->player;
  CharactersManager* cm = CharactersManager::GetInstance();
  GameGUI* gui = GameGUI::GetInstance();
  const bool second = SecondGame();
  // Null when the index is outside the table; the parts that depend on a creature are then
  // skipped.
  const Character* k = killer >= 0 && killer < cm->m_charactersCount ? &cm->m_characters[killer] : nullptr;
  AnalyticsManager* analytics = AnalyticsManager::GetInstance();
  const char* service = "service_google_analytics";
  auto SpeciesName = [&](int type) {
    return type >= 0 && type < CharactersManager::kMaxCharacterInfos ? cm->m_characterInfos[type].name : "";
  };

  // A death ends an evacuation or a relocation under way.
  if (hunter->exitState != 0) {
    hunter->exitState = 0;
    hunter->exitTimer = 0;
  }
  // Outside survival mode the death waits for the revive offer.
  if (second) {
    if (g_survivalMode) game->FinishHunt(true);
    else g_playerDead = true;
  } else {
    if (g_survivalMode) {
      // This comes after the block that clears the exit state, which would otherwise cancel it.
      // The timer is set to 3.
      hunter->exitState = 1;
      hunter->exitTimer = 3;
      game->FinishHunt(true);
      char wave[16];
      std::snprintf(wave, sizeof wave, "%i", game->survivalWaveCounter);
      analytics->LogEvent(service, "Survive", "Death Wave", wave);
      if (k != nullptr) analytics->LogEvent(service, "Survive", "Death Dinosaur", SpeciesName(k->cType));
    } else {
      g_playerDead = true;
      game->ReportHuntResults(false, false);
    }
  }
  gui->m_event = GameGUIState_Death;
  hunter->binoculars = hunter->scoped = hunter->viewfinder = 0;

  Math::Vector3 at{hunter->x, hunter->y, hunter->z};
  int bodyType = 6;
  if (k != nullptr) {
    const int type = BrainTypeOf(k->cType);
    // The distance from the killer to the body along its line of sight, multiplied by the killer's
    // scale: type 23 at scale 1.2 puts it 320 * 1.2 = 384 units ahead. Zero puts it at the
    // killer's own position.
    float m = 170;
    if (second) {
      if (type == 125) m = 326;
      else if (type == 126) m = 0;
    } else {
      if (type == 22) m = 200;
      else if (type == 23) m = 320;
      else if (type == 24) m = 0;
      else if (type == 30) m = 420;
      else if (type == 31) m = 500;
    }
    at.x = k->pos.x + k->lookx * m * k->scale;
    at.z = k->pos.z + k->lookz * m * k->scale;
    // The height is read again because the body no longer lies where the hunter stood.
    at.y = hunter->GetGroundHeight(at.x, at.z);
    if (!second && type == 31) at.y -= 10;
    if (!second && type == 30) at.y += 45;
    if (second && type == 126) {
      at.x += 20;
      at.z -= 52;
    }
    // Type 40 is one of the models Init loads for the second game only, so the test for that game
    // must stay.
    if (second && type == 128) bodyType = 40;
  }

  int body = -1;
  cm->Character_Add(&body, bodyType, &at);
  if (body >= 0) cm->m_characters[body].alpha = (hunter->yaw - 90) * kPi / 180.0f;

  if (cause != 1) {
    // The modulo keeps the index within 0 to 2 even if R() returned exactly 1.
    const int cry = hunter->deathCries[static_cast<int>(R() * 3) % 3];
    SoundManager::GetInstance()->playSound(cry, hunter->stepSource, nullptr, 0, 1.0f);
  }

  hunter->health = 0;
  if (body >= 0) {
    // The body starts in the animation of the death: the fall of a drowned
    // hunter, the kill animation a creature chose. It never blends.
    Character& b = cm->m_characters[body];
    b.health = 0;
    b.phase = b.prevPhase = cause;
    cm->PlayAnimationSound(&b);
  }
  // May be -1 if the table was full, which is why each use of the body is guarded.
  hunter->body = body;

  if (k != nullptr) {
    hunter->killer = k->cType;
    const int type = BrainTypeOf(k->cType);
    // In the first game only type 24 is followed. In the second every type is, except 128, and
    // except 129 and 130 when the cause is 0.
    const bool followKiller =
        second ? type != 128 && !((type == 129 || type == 130) && cause == 0) : type == 24;
    if (followKiller) {
      if (body >= 0) {
        // The body takes the killer's size and heading so that the two animations fit together.
        cm->m_characters[body].scale = k->scale;
        cm->m_characters[body].alpha = k->alpha;
      }
      // From here on hunter->body names the killer's entry instead of the body's.
      hunter->body = g_killerCharacter;
    }
    analytics->LogEvent(service, "Gameplay", "Player death", SpeciesName(k->cType));
  } else {
    if (!second && !g_survivalMode) {
      const std::string label = AreaDeathLabel(Terrain::GetInstance()->m_mapName);
      analytics->LogEvent(service, "Gameplay", "Player death", label.c_str());
    }
    // Negative values stand for a death without a creature: -1 for cause 1 and -2 for any other
    // cause.
    hunter->killer = cause == 1 ? -1 : -2;
  }
}

namespace Port {

bool IsGameMenuOpen() {
  const Game* game = Game::GetInstance();
  // The event is tested as a set of bits, so either of the two menus counts as open.
  return game->currentStage == kGameStageGame && game->player != nullptr &&
         (GameGUI::GetInstance()->m_event & (GameGUIState_GameMenu | GameGUIState_TrophyRoomMenu)) != 0;
}

bool OpenGameMenu() {
  const Game* game = Game::GetInstance();
  if (game->currentStage == kGameStageGame && game->player != nullptr) GameGUI::GetInstance()->OnPause();
  // Asks for the actual state instead of assuming success, so the caller gets false when no menu
  // came up.
  return IsGameMenuOpen();
}

bool ResumeHunt() {
  if (!IsGameMenuOpen()) return false;
  g_gamePaused = false;
  const Player* hunter = Game::GetInstance()->player;
  // The trophy room is tested first, so it takes precedence when survival mode is also set.
  GameGUI::GetInstance()->m_event = hunter->trophyRoom ? GameGUIState_TrophyRoom
                                    : g_survivalMode   ? GameGUIState_Survival
                                                       : GameGUIState_Hunt;
  return true;
}

}  // namespace Port
