// The hunter on small hand-made maps: movement, jumps, look limits, water,
// drowning and fog, the collision with slopes, objects and creatures, and
// the camera with its zoom, binoculars, underwater sway and death camera.
// The sounds are the sample package's, played through the sound manager in
// its recording mode, so every play can be read back from its source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Core/ModelManager.h"
#include "Core/SoundManager.h"
#include "Game/AI/AiFrame.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Audio/Audio.h"
#include "Port/Data/Data.h"
#include "Port/Input/Input.h"
#include "Support/GameChoice.h"
#include "Support/SampleData.h"
#include "Support/ScriptHandlers.h"
#include "Support/TestSupport.h"

namespace {

// The tests count frames of this length, so 60 steps make one second of game time.
constexpr float kPlayerStep = 1 / 60.0f;

bool Finite(const Math::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The fixture owns the hunter and lends his address to the Game singleton. Terrain, creatures,
// sounds, script overrides and clocks are shared by the whole process, so Open puts the ones used
// here into a known state before a test and TearDown undoes what would reach the next.
class HunterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    Open(0);
  }

  void Open(int game) {
    // The variable is set before the sound manager is initialised below, so that the manager
    // starts in its recording mode.
    env_.Set("VELDRAKKEN_RECORD", "take");
    data_ = std::make_unique<vktest::SampleData>(game);
    ASSERT_TRUE(data_->initialised());
    SoundManager::GetInstance()->initialize();
    DefaultFieldOfView = {75, 50};
    // The map has to be flat before Reset further down, because Reset stands the hunter on the
    // ground: height byte 40 gives y = 40 * 64 = 2560.
    Flat(40);
    Game* g = Game::GetInstance();
    g->player = &hunter;
    g_survivalMode = false;
    g_gamePaused = false;
    g_gameTime = 0;
    hunter.LoadSounds();
    hunter.Reset();
    CharactersManager::GetInstance()->m_charactersCount = 0;
    CharactersManager::GetInstance()->m_currentWeapon = -1;
  }

  void TearDown() override {
    if (data_ == nullptr) return;  // skipped in a process of the other game: nothing was set up
    Data::GetOverrides() = Data::Overrides{};
    g_survivalMode = false;
    g_gamePaused = false;
    // The hunter is a member of the fixture and dies with it, so the game must not keep the
    // pointer.
    Game::GetInstance()->player = nullptr;
    // His own sounds go back while the sound manager still has its slots and sources; releaseAll
    // follows.
    hunter.ReleaseSounds();
    SoundManager::GetInstance()->releaseAll();
  }

  // A flat map of the height byte, without water, fog, objects or
  // birthplaces, with the movement bounds of a full map.
  static void Flat(int heightByte) {
    Terrain& t = *Terrain::GetInstance();
    t.m_birthplaces.clear();
    std::memset(t.m_heightMap, heightByte, sizeof t.m_heightMap);
    // Byte 255 marks a cell without an object. Other values are indices into m_objects, which is
    // emptied below.
    std::memset(t.m_objectMap, 255, sizeof t.m_objectMap);
    std::memset(t.m_objectHeightMap, 0, sizeof t.m_objectHeightMap);
    std::memset(t.m_cellFlags, 0, sizeof t.m_cellFlags);
    std::memset(t.m_waterFogMap, 0, sizeof t.m_waterFogMap);
    std::memset(t.m_farRotationAmbientMap, 0, sizeof t.m_farRotationAmbientMap);
    t.m_ambients[0] = MapAmbient{};
    t.m_ambients[0].soundId = -1;
    t.m_objects.clear();
    t.m_watersCount = 0;
    t.m_fogsCount = 0;
    // Bounds are in world units of 256 per cell: 9216 is 36 cells and 252928 is 988. The positive
    // pair limits x and the negative pair limits z, because cell j lies at negative z.
    t.m_boundNorth = 9216;
    t.m_boundSouth = 252928;
    t.m_boundEast = -252928;
    t.m_boundWest = -9216;
  }

  // Water of the given level (height units) over the cells i0..i1, j0..j1.
  static void Lake(int i0, int i1, int j0, int j1, int level) {
    Terrain& t = *Terrain::GetInstance();
    // Entry 1 is filled and the count is 2, to match the number 1 written into the low half of the
    // map bytes below.
    t.m_waters[1].level = level;
    t.m_watersCount = 2;
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) {
        // The flag is kept per cell, but the water and fog map has one byte for two by two cells.
        // Cell (305, 305) lands in byte 152 * 512 + 152. Just the low four bits are replaced,
        // since the high four hold the fog number.
        t.m_cellFlags[i * 1024 + j] |= 0x80;
        t.m_waterFogMap[(i / 2) * 512 + j / 2] = static_cast<std::uint8_t>((t.m_waterFogMap[(i / 2) * 512 + j / 2] & 0xF0) | 1);
      }
  }

  // An object type and a cell holding it.
  static int AddObject(float radius, std::uint32_t flags, float top = 600, int model = -1) {
    MapObjectType o;
    o.boundRadius = radius;
    o.boundBottom = 0;
    o.boundTop = top;
    o.flags = flags;
    o.modelIndex = model;
    Terrain::GetInstance()->m_objects.push_back(o);
    // The index is what PutObject writes into the map. It must stay below 255, the byte for an
    // empty cell.
    return static_cast<int>(Terrain::GetInstance()->m_objects.size()) - 1;
  }
  // The object stands on the ground of the flat map.
  static void PutObject(int i, int j, int type, int baseByte = 40) {
    // The default base byte of 40 fits Flat(40); over another ground height the caller has to pass
    // its own.
    Terrain::GetInstance()->m_objectMap[i * 1024 + j] = static_cast<std::uint8_t>(type);
    Terrain::GetInstance()->m_objectHeightMap[i * 1024 + j] = static_cast<std::uint8_t>(baseByte);
  }

  // The hunter standing at cell (i, j)'s centre, facing the heading.
  void StandAt(float i, float j, float heading) {
    // Cell 256 has its centre at 256.5 * 256 = 65664, and z takes the negative sign. Both must be
    // set before the ground height is looked up from them.
    hunter.x = (i + 0.5f) * 256;
    hunter.z = -(j + 0.5f) * 256;
    hunter.y = hunter.GetGroundHeight(hunter.x, hunter.z);
    hunter.yaw = heading;
    hunter.pitch = 0;
    hunter.underwater = hunter.swimming = 0;
    hunter.verticalSpeed = 0;
  }

  // One frame of movement.
  void Step(float strafe, float forward, float dt = kPlayerStep, float yawDelta = 0, float pitchDelta = 0) {
    // The frame time runs on during a pause while the game time step becomes 0, so a paused step
    // still calls the movement code but does not advance the clock.
    g_frameTime = dt;
    g_gameTimeStep = g_gamePaused ? 0 : dt;
    g_gameTime += g_gameTimeStep;
    hunter.processMovement(strafe, forward, yawDelta, pitchDelta);
    // A source gives access to its current channel alone, so plays are collected after each step.
    // Two plays on one source within a single step would count as one.
    Watch();
  }

  // What was played on the step and bush sources since the last look.
  struct Play {
    std::string group;
    float volume;
  };
  void Watch() {
    SoundManager* sm = SoundManager::GetInstance();
    for (int source : {hunter.stepSource, hunter.bushSource}) {
      FMOD::Channel* c = sm->getSource(source).channel;
      FMOD::Channel*& seen = source == hunter.stepSource ? seenStep_ : seenBush_;
      // A play is recognised by its channel differing from the last one seen on that source. An
      // unchanged channel is the old sound still held there.
      if (c == seen || c == nullptr) continue;
      seen = c;
      // The recording system hands out channel pointers that are really numbers. The low 16 bits
      // hold the voice's index plus one, so 3 there means voices[2].
      const std::uintptr_t h = reinterpret_cast<std::uintptr_t>(c);
      const FMOD::System* system = sm->getSystem();
      const FMOD::System::Voice& v = system->voices[(h & 0xFFFF) - 1];
      plays.push_back({GroupOf(v.sound), v.volume});
    }
  }
  // Maps a sound back to the hunter's groups by comparing it with the sounds in their slots. A
  // negative id is a sound that did not load and is passed over, since it has no slot to look up.
  std::string GroupOf(const FMOD::Sound* sound) const {
    SoundManager* sm = SoundManager::GetInstance();
    auto in = [&](const int* ids, int n) {
      for (int k = 0; k < n; ++k)
        if (ids[k] >= 0 && sm->getSlot(ids[k]).sound == sound) return true;
      return false;
    };
    if (in(hunter.walkSteps, 3)) return "walk";
    if (in(hunter.waterSteps, 3)) return "water";
    if (in(hunter.bushNoises, 3)) return "bush";
    if (in(hunter.deathCries, 3)) return "cry";
    return "other";
  }
  int Count(const std::string& group) const {
    return static_cast<int>(std::count_if(plays.begin(), plays.end(), [&](const Play& p) { return p.group == group; }));
  }

  vktest::EnvGuard env_;
  std::unique_ptr<vktest::SampleData> data_;
  Player hunter;
  std::vector<Play> plays;
  FMOD::Channel* seenStep_ = nullptr;
  FMOD::Channel* seenBush_ = nullptr;
};

TEST_F(HunterTest, LoadsHisSoundsAndAFreshHuntStartsAtTheDefaultSpawn) {
  SoundManager* sm = SoundManager::GetInstance();
  for (const int* group : {hunter.walkSteps, hunter.waterSteps, hunter.bushNoises})
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(group[k] >= 0 && sm->getSlot(group[k]).loaded) << k;
  for (int cry : hunter.deathCries) EXPECT_TRUE(cry >= 0 && sm->getSlot(cry).loaded);
  for (int source : {hunter.ambientSource, hunter.stepSource, hunter.creatureSource, hunter.callSource, hunter.bushSource})
    EXPECT_TRUE(source >= 0 && sm->getSource(source).inUse);

  // Flat removed the birthplaces, so Reset falls back to x = 65536 and z = -65536, the corner of
  // cell (256, 256).
  EXPECT_EQ(hunter.x, 65536);
  EXPECT_EQ(hunter.z, -65536);
  EXPECT_EQ(hunter.y, 40 * 64);
  EXPECT_EQ(hunter.health, 128);
  EXPECT_EQ(hunter.eyeHeight, 256);
  EXPECT_EQ(hunter.deathCameraState, 1);
  EXPECT_EQ(hunter.m_camera.zoom, 1);
  // The override is read when health is refilled, so it shows after ResetForRevive. TearDown puts
  // the overrides back to their defaults.
  Data::GetOverrides().maxHealth = 300;
  hunter.ResetForRevive();
  EXPECT_EQ(hunter.health, 300);
  EXPECT_EQ(hunter.trophyBefore, -1);

  // The end of a relocation puts him at the target, on the water's surface
  // where it stands above the ground.
  Lake(300, 310, 300, 310, 50);
  Game* g = Game::GetInstance();
  // The target is in the middle of the lake made above, where the surface at 50 * 64 = 3200 stands
  // over ground at 2560.
  g->m_relocatePos[0] = 305 * 256;
  g->m_relocatePos[2] = -305 * 256;
  hunter.exitState = 2;
  // A heading unlike the expected -90 shows that PlaceAtStart sets it and does not just leave the
  // old one.
  hunter.yaw = 10;
  hunter.PlaceAtStart();
  EXPECT_EQ(hunter.x, 305 * 256);
  EXPECT_EQ(hunter.z, -305 * 256);
  EXPECT_EQ(hunter.y, 50 * 64);
  EXPECT_EQ(hunter.yaw, -90);
  EXPECT_EQ(hunter.exitState, 0);

  // He is the listener; the game's pause silences everything.
  Step(0, 0);
  EXPECT_FLOAT_EQ(SoundManager::GetInstance()->getSystem()->masterVolume, 0.8f);
  g_gamePaused = true;
  Step(0, 0);
  EXPECT_EQ(SoundManager::GetInstance()->getSystem()->masterVolume, 0);
}

TEST_F(HunterTest, WalksSevenHundredUnitsASecondAndStopsWithinAQuarterSecond) {
  StandAt(256, 256, 90);  // facing +x
  const float x0 = hunter.x;
  // The distance walked is kept in the shared Game object and may start above zero, so the test
  // measures the difference.
  const float walked = Game::GetInstance()->distanceWalked;
  for (int f = 0; f < 60; ++f) Step(0, 1);
  EXPECT_FLOAT_EQ(hunter.forwardSpeed, 0.7f);
  // Speed is in units per millisecond: 0.7 * 1000 gives 700 in a second. One frame covers about
  // 11.7 units, so the tolerance of 1 leaves no room for a slow start.
  EXPECT_NEAR(hunter.x - x0, 700, 1);
  EXPECT_NEAR(hunter.z, -256.5f * 256, 0.01f);
  EXPECT_EQ(hunter.y, 40 * 64) << "flat ground keeps him on it";
  EXPECT_NEAR(Game::GetInstance()->distanceWalked - walked, 700 / 128.0f, 0.05f);
  EXPECT_GE(Count("walk"), 2) << "steps are heard while walking";
  EXPECT_NEAR(hunter.m_camera.position.y, hunter.y + 256 + hunter.bob, 0.01f);

  int frames = 0;
  // The frame limit ends the loop if the speed fails to reach zero. The expected 0.7 / 3 = 0.233
  // seconds is 14 frames.
  while (hunter.forwardSpeed > 0 && frames < 100) {
    Step(0, 0);
    ++frames;
  }
  EXPECT_NEAR(frames * kPlayerStep, 0.7f / 3, kPlayerStep) << "speed drops by 3 a second";

  // The strafe is 0.7 of the forward speed; a weapon out slows both.
  Step(1, 0);
  EXPECT_FLOAT_EQ(hunter.strafeSpeed, 0.49f);
  CharactersManager* cm = CharactersManager::GetInstance();
  cm->m_currentWeapon = 1;
  // State 2 is a weapon in hand and brings the forward speed down to 0.3. In state 5 below, the
  // slowing is already gone and the doubled 0.7 gives 1.4.
  cm->m_weaponSlots[1].state = 2;
  Step(0, 1);
  EXPECT_FLOAT_EQ(hunter.forwardSpeed, 0.3f);
  cm->m_weaponSlots[1].state = 5;  // putting it away
  Data::GetOverrides().speed = 2;
  Step(0, 1);
  EXPECT_FLOAT_EQ(hunter.forwardSpeed, 1.4f);
}

TEST_F(HunterTest, FreeFlightFliesAlongTheViewAtEightTimesTheFrameTime) {
  StandAt(256, 256, 90);
  hunter.freeFly = 1;
  hunter.pitch = 30;
  const Math::Vector3 from{hunter.x, hunter.y, hunter.z};
  Step(0, 1);
  // One frame covers 0.7 * 1000 * 8 / 60 = 93.3 units along the view. At a pitch of 30 degrees
  // that is 80.8 forward and, with a sine of 0.5, 46.7 upward.
  const float way = 0.7f * 1000 * 8 * kPlayerStep;
  EXPECT_NEAR(hunter.x - from.x, way * std::cos(30 * 3.1415927f / 180), 0.05f);
  EXPECT_NEAR(hunter.y - from.y, way * 0.5f, 0.05f);
  EXPECT_EQ(hunter.verticalSpeed, 0);
  EXPECT_EQ(g_gameTimeStep, 0) << "the game's time stands still around him";
}

TEST_F(HunterTest, JumpsLandAfterTheirAirTimeWithTheLandingStep) {
  // The air time is twice the start speed divided by a gravity of 3000: 2 * 1360 / 3000 = 0.907
  // for the running jump and 2 * 800 / 3000 = 0.533 for the standing one.
  struct Row {
    float forward, startSpeed, airTime;
  };
  for (const Row& row : {Row{1, 1360, 0.907f}, Row{0, 800, 0.533f}}) {
    SCOPED_TRACE(row.forward);
    StandAt(256, 256, 0);
    hunter.verticalSpeed = 0;
    hunter.forwardSpeed = 0;
    // Plays of the previous row would otherwise satisfy the search for a landing step below.
    plays.clear();
    hunter.jumpKey = 1;
    Step(0, row.forward);
    // The key is down for one step, so the loop below times a single jump.
    hunter.jumpKey = 0;
    // The first frame still stands on the ground, so no gravity yet.
    EXPECT_FLOAT_EQ(hunter.verticalSpeed, row.startSpeed);
    int frames = 1;
    // A vertical speed of zero is taken as having landed; the limit stops the loop if he stays in
    // the air.
    while (hunter.verticalSpeed != 0 && frames < 200) {
      Step(0, row.forward);
      ++frames;
    }
    // The take-off frame has no gravity yet, so a frame or two more.
    EXPECT_NEAR(frames * kPlayerStep, row.airTime, 3 * kPlayerStep);
    EXPECT_EQ(hunter.y, 40 * 64);
    ASSERT_FALSE(plays.empty());
    // The running jump may also record ordinary steps, so the landing is picked out by its full
    // volume and not by its place in the list.
    const auto landing = std::find_if(plays.begin(), plays.end(), [](const Play& p) { return p.volume == 1.0f; });
    ASSERT_NE(landing, plays.end()) << "the landing step at full volume";
    EXPECT_EQ(landing->group, "walk");
  }
  // No jump while swimming or in survival mode.
  g_survivalMode = true;
  hunter.jumpKey = 1;
  Step(0, 0);
  EXPECT_EQ(hunter.verticalSpeed, 0);
}

TEST_F(HunterTest, TheScriptsTuningScalesHisWalkHisJumpAndHisHealth) {
  Data::Overrides& o = Data::GetOverrides();
  // A 120-frame walk: twice as far at speed 2, nowhere at 0.
  auto walk = [this] {
    // Starting from the same spot gives the walks equal ground, so their lengths can be compared
    // directly.
    StandAt(256, 256, 90);
    const float x0 = hunter.x;
    for (int f = 0; f < 120; ++f) Step(0, 1);
    return hunter.x - x0;
  };
  const float plain = walk();
  // Two seconds at 700 units a second make 1400.
  EXPECT_NEAR(plain, 1400, 2);
  o.speed = 2;
  EXPECT_NEAR(walk(), 2 * plain, 2);
  o.speed = 0;
  EXPECT_EQ(walk(), 0);
  o.speed = 1;

  // Twice the gravity: a standing jump is in the air half as long.
  auto airTime = [this] {
    StandAt(256, 256, 0);
    hunter.jumpKey = 1;
    Step(0, 0);
    hunter.jumpKey = 0;
    int frames = 1;
    for (; hunter.verticalSpeed != 0 && frames < 200; ++frames) Step(0, 0);
    return frames * kPlayerStep;
  };
  const float jump = airTime();
  EXPECT_NEAR(jump, 0.533f, 3 * kPlayerStep);
  // With a gravity of 6000 the standing jump lasts 2 * 800 / 6000 = 0.267 seconds. The -1 set
  // afterwards brings the built-in gravity back.
  o.gravity = 6000;
  EXPECT_NEAR(airTime(), 0.267f, 3 * kPlayerStep);
  o.gravity = -1;

  // Regeneration (4 a second) stops at the maximum health.
  StandAt(256, 256, 0);
  // Half a second would add 2 to the 127, so an exact 128 shows the cap at work.
  hunter.health = 127;
  for (int f = 0; f < 30; ++f) Step(0, 0);
  EXPECT_EQ(hunter.health, 128);
  o.maxHealth = 200;
  // Going from 128 to 200 takes 72 / 4 = 18 seconds; the nineteenth second again runs against the
  // cap.
  for (int f = 0; f < 60 * 19; ++f) Step(0, 0);
  EXPECT_EQ(hunter.health, 200);
}

TEST_F(HunterTest, TheRunScaleScalesTheForwardPartOfTheInputOnly) {
  // The balance value is shared by the process, so it is saved here and put back at the end. The
  // checks in between are EXPECTs, which do not leave the function, so the restoring lines are
  // reached even when one fails.
  const double balance = BalanceManager_GetValue("PLAYER_FORWARD_SPEED_SCALE");
  BalanceManager_SetValue("PLAYER_FORWARD_SPEED_SCALE", 1.25);
  GameGUI* gui = GameGUI::GetInstance();
  gui->m_moveKeys[0] = gui->m_moveKeys[3] = true;  // forward and right
  Port::SetRunHeld(true);
  struct Row {
    float runScale, forward, strafe;
  };
  // The forward speed is 0.7 times the balance scale of 1.25 times the run scale: 0.875, then
  // 1.75. The strafe stays at 0.49 in both rows.
  for (const Row& row : {Row{1, 1.25f * 0.7f, 0.49f}, Row{2, 2.5f * 0.7f, 0.49f}}) {
    Data::GetOverrides().runScale = row.runScale;
    StandAt(256, 256, 0);
    // ProcessPlayerInput is called in place of Step, so the clocks that Step would set have to be
    // set by hand.
    g_frameTime = g_gameTimeStep = kPlayerStep;
    Game::GetInstance()->ProcessPlayerInput();
    EXPECT_FLOAT_EQ(hunter.forwardSpeed, row.forward) << row.runScale;
    EXPECT_FLOAT_EQ(hunter.strafeSpeed, row.strafe) << row.runScale;
  }
  Port::SetRunHeld(false);
  gui->m_moveKeys[0] = gui->m_moveKeys[3] = false;
  BalanceManager_SetValue("PLAYER_FORWARD_SPEED_SCALE", balance);
}

TEST_F(HunterTest, SubStepsFollowTheFrameTime) {
  // On a uniform slope of 2 units of height per unit of x, each slide moves
  // him 8 units downhill: two slides per sub-step and two after them. He is
  // held below the ground so that every slide test passes.
  Terrain& t = *Terrain::GetInstance();
  // The height byte rises by 8 a cell, which is 8 * 64 = 512 units of height over 256 units of x.
  // The last row gets 40 + 8 * 19 = 192 and so still fits in a byte.
  for (int i = 500; i < 520; ++i) std::memset(t.m_heightMap + i * 1024, 40 + 8 * (i - 500), 1024);
  struct Row {
    float dt;
    int subSteps;
  };
  // With 2, 16 and 1 sub-steps the slides add up to 48, 272 and 32 units. Even the longest moves
  // him little more than one cell, well inside the sloped rows. A frame time of 0 still runs one
  // sub-step.
  for (const Row& row : {Row{kPlayerStep, 2}, Row{0.25f, 16}, Row{0, 1}}) {
    SCOPED_TRACE(row.dt);
    StandAt(510, 300, 0);
    const float x0 = hunter.x;
    // This must follow StandAt, which would put him back on the ground.
    hunter.y = -10000;
    Step(0, 0, row.dt);
    EXPECT_NEAR(x0 - hunter.x, 8.0f * (2 * row.subSteps + 2), 0.01f);
  }
}

TEST_F(HunterTest, LookStopsAtThePitchLimitsAndTheHeadingWraps) {
  struct Row {
    float yaw, yawDelta, pitchDelta;
    bool binoculars;
    float yawAfter, pitchAfter;
  };
  // Headings wrap both ways: 350 + 20 becomes 10 and 10 - 30 becomes 340, while two full turns end
  // at 0. Pitch does not wrap but stops at its upper and lower limit. Binoculars halve the turn,
  // so 40 and 20 count as 20 and 10.
  for (const Row& row : {Row{350, 20, 200, false, 10, 83.65183f}, Row{10, -30, -200, false, 340, -72.19268f},
                         Row{0, 720, 10, false, 0, 10}, Row{100, 40, 20, true, 120, 10}}) {
    SCOPED_TRACE(row.yaw);
    StandAt(256, 256, row.yaw);
    hunter.binoculars = row.binoculars;
    Step(0, 0, kPlayerStep, row.yawDelta, row.pitchDelta);
    EXPECT_NEAR(hunter.yaw, row.yawAfter, 1e-3f);
    EXPECT_NEAR(hunter.pitch, row.pitchAfter, 1e-4f);
    EXPECT_GE(hunter.yaw, 0);
    EXPECT_LE(hunter.yaw, 360);
  }
}

TEST_F(HunterTest, UnderWaterHeDrownsInSixteenSecondsAndTheScriptsCanSaveHim) {
  // Flat clears the water flags and the water count, so it has to come before Lake.
  Flat(0);
  Lake(200, 300, 200, 300, 20);  // 1280 units of water over the floor
  StandAt(256, 256, 0);
  Step(0, 0);
  EXPECT_TRUE(hunter.underwater);
  EXPECT_TRUE(hunter.swimming);
  EXPECT_TRUE(hunter.inWater);
  // Entering the water makes one splash, and the exact count shows that no footstep was recorded
  // with it.
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].group, "water");
  EXPECT_FLOAT_EQ(plays[0].volume, 0.35f);

  // A script that cancels the drowning damage keeps him alive; the fog and
  // other damage would still be asked for.
  {
    std::vector<std::string> causes;
    // The handlers live until the end of this block. After it the drowning damage is no longer
    // cancelled and he starts to lose health.
    vktest::ScriptHandlers scripts;
    scripts.On("player_damage", [&](lua_State* L) {
      causes.push_back(vktest::EventText(L, "cause"));
      if (causes.back() == "drowning") vktest::CancelEvent(L);
    });
    for (int f = 0; f < 60 * 30; ++f) Step(0, 0);
    EXPECT_EQ(hunter.health, 128);
    // Comparing whole lists checks two things at once: the damage is asked for once in each of the
    // 1800 frames, and with no cause but drowning.
    EXPECT_EQ(causes, std::vector<std::string>(60u * 30, "drowning"));
    EXPECT_EQ(hunter.eyeHeight, 180) << "eased down under water";
    // Breath counts the seconds spent under water upward, and it goes on counting while the damage
    // is cancelled.
    EXPECT_GT(hunter.breath, 29.9f);
  }

  int frames = 0;
  while (hunter.health > 0 && frames < 60 * 40) {
    Step(0, 0);
    ++frames;
    ASSERT_GE(hunter.health, 0) << "set to 1 for the death, never below 0 before it";
  }
  // He enters this loop with 128 health and already long out of breath, so the loss starts at
  // once: 128 / (12 - 4) = 16 seconds.
  EXPECT_NEAR(frames * kPlayerStep, 16, 0.1f) << "12 a second lost, 4 regained";
  // Without a creature to blame the killer is a negative number: -1 for drowning here, -2 for the
  // fog in the next test.
  EXPECT_EQ(hunter.killer, -1);
  EXPECT_EQ(Count("cry"), 0) << "a drowned hunter does not cry out";
  // Dying gives him a body among the characters, and hunter.body is its index. It has to lie where
  // he died.
  const Character& body = CharactersManager::GetInstance()->m_characters[hunter.body];
  EXPECT_EQ(body.pos.x, hunter.x);
  EXPECT_EQ(body.pos.z, hunter.z);
}

TEST_F(HunterTest, PoisonousFogHoldsHealthAtAHundredAndKills) {
  Terrain& t = *Terrain::GetInstance();
  // The map has one byte for two by two cells, so 120 to 139 covers cells 240 to 279 and takes in
  // the one he stands on. The high four bits name the fog: 1 there goes with m_fogs[0].
  for (int a = 120; a < 140; ++a)
    for (int b = 120; b < 140; ++b) t.m_waterFogMap[a * 512 + b] = 1 << 4;
  t.m_fogsCount = 1;
  struct Row {
    float altitude;
    int poisonous;
    bool hurts;
  };
  // 40 x 64 ground + 256 eye height = 2816 = 44 height units.
  for (const Row& row : {Row{50, 1, true}, Row{50, 0, false}, Row{43, 1, false}}) {
    SCOPED_TRACE(row.altitude);
    t.m_fogs[0] = {row.altitude, row.poisonous};
    StandAt(256, 256, 0);
    hunter.health = 128;
    Step(0, 0);
    if (!row.hurts) {
      EXPECT_EQ(hunter.health, 128);
      continue;
    }
    // One frame takes him from 128 to 100 and then down by 64 / 60, to 98.93. The 0.07 he would
    // regain in that frame does not show; the tolerance is fine enough to tell.
    EXPECT_NEAR(hunter.health, 100 - 64 * kPlayerStep, 1e-3f);
    int frames = 1;
    while (hunter.health > 0 && frames < 600) {
      Step(0, 0);
      ++frames;
    }
    // From a hundred, a net loss of 60 a second kills in 1.67 seconds.
    EXPECT_NEAR(frames * kPlayerStep, 100 / 60.0f, 2 * kPlayerStep) << "64 a second lost, 4 regained";
    EXPECT_EQ(hunter.killer, -2);
  }
}

TEST_F(HunterTest, ObjectsStopHimAtTheirRadius) {
  struct Row {
    const char* what;
    float radius;
    std::uint32_t flags;
    float top;
    float heading;
    // A value of 0 stands for an object that does not stop him and switches to the other check
    // below.
    float stopX;  // from the object's cell centre
    float tolerance;
  };
  // A square object pushes out a little beyond its radius while he keeps
  // walking into it: by half a sub-step's way.
  for (const Row& row : {Row{"round", 200, MapObjectType::kRadialCollision, 600, 90, -200, 0.5f},
                         Row{"square", 100, 0, 600, 90, -100, 6},
                         Row{"square, from the other side", 100, 0, 600, 270, 100, 6},
                         Row{"too low to stop him", 200, MapObjectType::kRadialCollision, 100, 90, 0, 0}}) {
    SCOPED_TRACE(row.what);
    // A new flat map also empties the object types, so the object of the row before is gone and
    // the index starts at 0 again.
    Flat(40);
    PutObject(260, 256, AddObject(row.radius, row.flags, row.top));
    // He starts three cells, or 768 units, from the object's centre and faces it. Two seconds of
    // walking would take him 1400 units, enough to reach the object and to end 632 units past it
    // if nothing stops him.
    StandAt(row.heading == 90 ? 257 : 263, 256, row.heading);
    for (int f = 0; f < 120; ++f) Step(0, 1);
    const float centre = 260.5f * 256;
    if (row.stopX == 0) {
      EXPECT_GT(std::fabs(hunter.x - centre), 300) << "walked past it";
    } else {
      EXPECT_NEAR(hunter.x - centre, row.stopX, row.tolerance);
      // The tolerance above allows an error in both directions; this narrows the inner side, so he
      // may not sink more than half a unit into the object.
      EXPECT_GE(std::fabs(hunter.x - centre), std::fabs(row.stopX) - 0.5f);
    }
    // He walks straight at the centre, so the push must not move him sideways.
    EXPECT_NEAR(hunter.z, -256.5f * 256, 0.5f);
  }
  // At the map's bounds the position is clamped, whatever the input.
  Flat(40);
  // Cell 37 has its centre at 9600, which is 384 units from the bound at 9216. Two seconds of
  // walking towards it would carry him far beyond.
  StandAt(37, 40, 270);
  for (int f = 0; f < 120; ++f) Step(1, 1);
  EXPECT_EQ(hunter.x, 9216);
}

TEST_F(HunterTest, NoisyBushesRustleOncePerNewBushCell) {
  // With a radius of 0 the bush has no extent to hold him back, so he walks through and just the
  // noise is left to test.
  const int bush = AddObject(0, MapObjectType::kMakesNoise | MapObjectType::kRadialCollision);
  for (int i = 258; i <= 262; ++i) PutObject(i, 256, bush);
  StandAt(256, 256, 90);
  // 700 units a second cross the five bush cells in about 2 seconds.
  for (int f = 0; f < 180; ++f) Step(0, 1);
  // Three seconds carry him 2100 units, and the far edge of the last bush is 1664 away, so he has
  // crossed the five cells and stands clear of them.
  EXPECT_EQ(Count("bush"), 5);
  for (const Play& p : plays) {
    if (p.group == "bush") EXPECT_FLOAT_EQ(p.volume, 0.4f);
  }
  // Standing in a bush rustles once, not every frame.
  StandAt(262, 256, 90);
  // The rustles of the walk are dropped, so the count below belongs to the standing hunter.
  plays.clear();
  for (int f = 0; f < 30; ++f) Step(0, 0);
  EXPECT_EQ(Count("bush"), 1);
}

TEST_F(HunterTest, LivingCreaturesLetHimPassDeadOnesPushHimAway) {
  CharactersManager* cm = CharactersManager::GetInstance();
  // The creature is put 100 units from him with a radius of 300. A distance that stays at 100
  // means he was let through, and 300 means he was pushed out to the edge.
  cm->m_characterInfos[20].radius = 300;
  cm->m_characterInfos[12].radius = 300;
  struct Row {
    const char* what;
    int type;
    float health;
    bool observer, trophyRoom;
    bool pushed;
  };
  for (const Row& row : {Row{"living", 20, 50, false, false, false}, Row{"dead", 20, 0, false, false, true},
                         Row{"type 12", 12, 50, false, false, true}, Row{"observer", 20, 50, true, false, true},
                         Row{"trophy room", 20, 50, false, true, true}}) {
    SCOPED_TRACE(row.what);
    StandAt(256, 256, 0);
    Character& c = cm->m_characters[0];
    c = Character{};
    c.inUse = true;
    c.cType = row.type;
    c.health = row.health;
    c.pos = {hunter.x + 100, hunter.y, hunter.z};
    cm->m_charactersCount = 1;
    // The hunter is the same object for the whole table, so both flags are written in each row and
    // the observer row does not affect the next.
    hunter.observer = row.observer;
    hunter.trophyRoom = row.trophyRoom;
    Step(0, 0);
    if (row.pushed) EXPECT_NEAR(c.pos.x - hunter.x, 300, 0.01f);
    else EXPECT_NEAR(c.pos.x - hunter.x, 100, 0.01f);
  }
}

TEST_F(HunterTest, NothingOnHisRoadDividesByZero) {
  // A model of two triangles: one without area, and one face twice with
  // opposite windings, whose normals cancel.
  ModelManager& models = ModelManager::GetInstance();
  constexpr int kRow = 120;
  Model& m = *models.GetModel(kRow);
  m = Model{};
  // The first three corners lie on the x axis and give a face with no area. The other three stand
  // upright at z = -100 and are used by two faces in opposite order, so at those corners the sum
  // of the normals is zero.
  m.vertices = {{-100, 0, 0}, {100, 0, 0}, {0, 0, 0}, {-100, 0, -100}, {100, 0, -100}, {0, 200, -100}};
  m.faces.resize(3);
  m.faces[0].corners[0] = 0, m.faces[0].corners[1] = 1, m.faces[0].corners[2] = 2;  // on one line
  m.faces[1].corners[0] = 3, m.faces[1].corners[1] = 4, m.faces[1].corners[2] = 5;
  m.faces[2].corners[0] = 3, m.faces[2].corners[1] = 5, m.faces[2].corners[2] = 4;
  m.vertexCount = 6;
  m.faceCount = 3;
  m.loaded = true;
  CharactersManager* cm = CharactersManager::GetInstance();

  struct Row {
    const char* what;
    int setup;
  };
  for (const Row& row : {Row{"a dead creature exactly at his feet", 0}, Row{"a round object's centre", 1},
                         Row{"a square object's centre", 2}, Row{"a model without area, normals cancelling", 3},
                         Row{"a zoom time of 0 while paused", 4}}) {
    SCOPED_TRACE(row.what);
    // This removes the object of the previous row, and the lines after it undo the creature, the
    // weapon and the pause.
    Flat(40);
    StandAt(256, 256, 0);
    cm->m_charactersCount = 0;
    cm->m_currentWeapon = -1;
    g_gamePaused = false;
    switch (row.setup) {
      case 0: {
        Character& c = cm->m_characters[0];
        c = Character{};
        c.inUse = true;
        c.cType = 20;
        c.pos = {hunter.x, hunter.y, hunter.z};
        cm->m_characterInfos[20].radius = 300;
        cm->m_charactersCount = 1;
        break;
      }
      case 1: PutObject(256, 256, AddObject(200, MapObjectType::kRadialCollision)); break;
      case 2: PutObject(256, 256, AddObject(200, 0)); break;
      case 3: PutObject(256, 256, AddObject(0, MapObjectType::kFaceCollision, 0, kRow)); break;
      // The pause makes the game time step 0 and the weapon's aim time is 0 as well, so a zoom
      // step worked out as time over aim time would be 0 / 0.
      case 4:
        cm->m_currentWeapon = 0;
        cm->m_weaponSlots[0] = WeaponSlot{};
        cm->m_weaponSlots[0].type = 30;
        cm->m_weaponSlots[0].state = 1;
        cm->m_characterInfos[30].aimTime = 0;
        cm->m_characterInfos[30].aimFov = 25;
        g_gamePaused = true;
        break;
    }
    // Several frames are run because a value that is not finite, once stored in his position or
    // camera, carries over into the next one.
    for (int f = 0; f < 3; ++f) {
      Step(0, 0);
      Math::Camera camera;
      hunter.getCamera(&camera);
      ASSERT_TRUE(std::isfinite(hunter.x) && std::isfinite(hunter.y) && std::isfinite(hunter.z));
      ASSERT_TRUE(Finite(camera.position));
      ASSERT_TRUE(std::isfinite(camera.zoom) && std::isfinite(camera.fov.x) && std::isfinite(camera.fov.y));
    }
    if (row.setup == 4) {
      EXPECT_EQ(hunter.m_camera.zoom, 1) << "no zoom while the game stands still";
      g_gamePaused = false;
      // With time running again, an aim time of 0 brings the whole zoom in one frame: a view of 25
      // out of 75 degrees is 0.333.
      Step(0, 0);
      Math::Camera camera;
      hunter.getCamera(&camera);
      EXPECT_FLOAT_EQ(camera.zoom, 25 / 75.0f) << "then straight to the weapon's view";
    }
  }
  // The model table is shared with other tests, so the made-up model is cleared again.
  m = Model{};
  cm->m_currentWeapon = -1;
}

TEST_F(HunterTest, CameraFieldOfViewZoomAndTheUnderwaterSway) {
  Math::Camera camera;
  StandAt(256, 256, 0);
  Step(0, 0);
  hunter.getCamera(&camera);
  EXPECT_EQ(camera.fov.x, 75);
  EXPECT_EQ(camera.fov.y, 50);
  EXPECT_EQ(camera.zoom, 1);

  hunter.binoculars = 1;
  Step(0, 0);
  hunter.getCamera(&camera);
  // Binoculars divide both angles by 3 and leave the zoom factor at 1, unlike a weapon, whose view
  // works through the zoom.
  EXPECT_FLOAT_EQ(camera.fov.x, 25);
  EXPECT_FLOAT_EQ(camera.fov.y, 50 / 3.0f);
  EXPECT_EQ(camera.zoom, 1);
  hunter.binoculars = 0;

  // A weapon whose view is half the default: a second to zoom in and one
  // to zoom back out at the same rate.
  CharactersManager* cm = CharactersManager::GetInstance();
  cm->m_currentWeapon = 0;
  cm->m_weaponSlots[0] = WeaponSlot{};
  cm->m_weaponSlots[0].type = 31;
  cm->m_weaponSlots[0].state = 1;
  // A view of 37.5 out of 75 degrees means a zoom of 0.5. With an aim time of 2 the zoom moves by
  // 0.5 a second, so 30 frames bring it from 1 to 0.75 and 30 more to 0.5.
  cm->m_characterInfos[31].aimFov = 37.5f;
  cm->m_characterInfos[31].aimTime = 2;
  for (int f = 0; f < 30; ++f) {
    Step(0, 0);
    hunter.getCamera(&camera);
  }
  EXPECT_NEAR(camera.zoom, 0.75f, 1e-3f);
  EXPECT_NEAR(camera.fov.x, 75 * 0.75f, 1e-2f);
  for (int f = 0; f < 30; ++f) {
    Step(0, 0);
    hunter.getCamera(&camera);
  }
  EXPECT_NEAR(camera.zoom, 0.5f, 1e-3f);
  // State 0 takes the weapon down, and the zoom then climbs from 0.5 to 0.75 in half a second.
  cm->m_weaponSlots[0].state = 0;
  for (int f = 0; f < 30; ++f) {
    Step(0, 0);
    hunter.getCamera(&camera);
  }
  EXPECT_NEAR(camera.zoom, 0.75f, 1e-3f) << "back out at the weapon's rate";
  cm->m_currentWeapon = -1;

  // Under water the view widens and sways with the game time and breath.
  Flat(0);
  Lake(200, 300, 200, 300, 20);
  StandAt(256, 256, 0);
  float minX = 1e9f, maxX = 0, minY = 1e9f, maxY = 0;
  // Ten seconds give the sway time to show its range. They also stay short of the 16 seconds in
  // which he would drown, so the death camera does not take over.
  for (int f = 0; f < 600; ++f) {
    Step(0, 0);
    hunter.getCamera(&camera);
    ASSERT_TRUE(hunter.underwater);
    EXPECT_EQ(camera.zoom, 1);
    minX = std::min(minX, camera.fov.x / 75);
    maxX = std::max(maxX, camera.fov.x / 75);
    minY = std::min(minY, camera.fov.y / 50);
    maxY = std::max(maxY, camera.fov.y / 50);
  }
  // Measured against the default angles, the width must stay between 1.25 and about 1.44 times, or
  // 93.75 to 108 degrees, and the height between 1.125 and about 1.32 times.
  EXPECT_GE(minX, 1.25f);
  EXPECT_LE(maxX, 1.25f + 2 / 30.0f + 0.125f + 1e-4f);
  EXPECT_GE(minY, 1.125f - 1e-4f);
  EXPECT_LE(maxY, 1.25f + 2 / 30.0f + 1e-4f);
  EXPECT_GT(maxX - minX, 0.1f) << "it changes with time";
}

TEST_F(HunterTest, CrosshairScanFindsTheCreatureInView) {
  // Scanning uses the creature's model as well as its type, so a loaded model with a height is
  // made up here and cleared again at the end.
  constexpr int kType = 200, kModel = 100;
  Model& model = ModelManager::GetInstance().models[kModel];
  model.loaded = true;
  model.height = 100;
  CharactersManager* cm = CharactersManager::GetInstance();
  cm->m_characterInfos[kType].modelIndex = kModel;
  StandAt(100, 100, 0);
  Step(0, 0);
  Character& c = cm->m_characters[0];
  c = Character{};
  c.cType = kType;
  c.inUse = true;
  c.visible = 1;
  c.health = 5;
  c.scale = 1;
  // Heading 0 looks towards negative z, so subtracting from z puts the creature in front of him.
  c.pos = {hunter.x, hunter.y, hunter.z - 2000};  // straight ahead
  cm->m_charactersCount = 1;

  hunter.scanned = -1;
  hunter.scanCharacters();
  EXPECT_EQ(hunter.scanned, -1) << "nothing raised to the eye";
  hunter.binoculars = 1;
  hunter.scanCharacters();
  EXPECT_EQ(hunter.scanned, 0);
  // This is 144 units past the limit, and the creature found a moment ago has to be dropped again.
  c.pos.z = hunter.z - 19600;
  hunter.scanCharacters();
  EXPECT_EQ(hunter.scanned, -1) << "beyond the binoculars' 19456";
  hunter.binoculars = 0;

  // The trophy room looks within 1152.
  hunter.trophyRoom = 1;
  // A scan in the trophy room first moves the trophy looked at into trophyBefore and then searches
  // anew. The 3 is planted to show that move: it turns up in trophyBefore, while the creature at
  // 1200 is out of reach and leaves -1.
  hunter.trophyLookedAt = 3;
  c.pos.z = hunter.z - 1200;
  hunter.scanCharacters();
  EXPECT_EQ(hunter.trophyBefore, 3);
  EXPECT_EQ(hunter.trophyLookedAt, -1);
  c.pos.z = hunter.z - 1000;
  hunter.scanCharacters();
  // The second scan passes on the -1 of the first, and at 1000 units the creature at index 0 is
  // found.
  EXPECT_EQ(hunter.trophyBefore, -1);
  EXPECT_EQ(hunter.trophyLookedAt, 0);
  hunter.trophyRoom = 0;
  cm->m_charactersCount = 0;
  model = Model{};
  cm->m_characterInfos[kType].modelIndex = -1;
}

// Replaces the base SetUp, which is fixed to game 0, and opens the sample data of the game given
// as the parameter.
class DeathCameraTest : public HunterTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { Open(GetParam()); }
};

TEST_P(DeathCameraTest, ApproachesCirclesAndEndsTheHunt) {
  struct Row {
    int type;
    float radius, lift, end;
  };
  const int game = GetParam();
  // Radius and lift describe the circle round the watched creature, and end is the time in seconds
  // the camera circles before the hunt is over. They depend on the creature's type; type 126 has
  // the shorter end of 3.6 seconds.
  const std::vector<Row> rows = game == 0 ? std::vector<Row>{{24, 1424, 768, 5}, {20, 824, 256, 5}}
                                          : std::vector<Row>{{126, 824, 256, 3.6f}, {120, 824, 256, 5}};
  CharactersManager* cm = CharactersManager::GetInstance();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    StandAt(256, 256, 0);
    hunter.Reset();
    hunter.exitState = 0;
    hunter.binoculars = 1;
    Character& watched = cm->m_characters[3];
    watched = Character{};
    watched.inUse = true;
    watched.cType = row.type;
    // This is measured from his position after Reset, which moves him to the spawn point. The
    // distance of 4000 is the way the approach is timed over.
    watched.pos = {hunter.x + 4000, hunter.y, hunter.z};
    // The death camera watches the character whose index is in hunter.body, so it must be set
    // before the camera is updated.
    hunter.body = 3;
    hunter.health = 0;
    Step(0, 0);
    // The camera is put at his eye height above his own position, so that the approach starts the
    // full 4000 units from the creature.
    hunter.m_camera.position = {hunter.x, hunter.y + 256, hunter.z};
    int approach = 0;
    while (hunter.deathCameraState == 1 && approach < 600) {
      g_frameTime = kPlayerStep;
      hunter.UpdateDeathCamera();
      ++approach;
    }
    EXPECT_FALSE(hunter.binoculars);
    // The camera closes in at 3000 units a second until it reaches the circle: (4000 - 824) / 3000
    // = 1.06 seconds for the smaller radius and (4000 - 1424) / 3000 = 0.86 for the wider one.
    EXPECT_NEAR(approach * kPlayerStep, (4000 - row.radius) / 3000, 2 * kPlayerStep);
    EXPECT_FLOAT_EQ(hunter.m_camera.target.y, watched.pos.y + row.lift);
    int orbit = 0;
    // The hunt is over when exitState leaves 0. UpdateDeathCamera is called directly, without
    // Step, so the frame time is set by hand and each turn counts as one frame.
    while (hunter.exitState == 0 && orbit < 1200) {
      g_frameTime = kPlayerStep;
      hunter.UpdateDeathCamera();
      ++orbit;
      Math::Camera camera;
      hunter.getCamera(&camera);
      EXPECT_EQ(camera.zoom, 1);
    }
    EXPECT_NEAR(orbit * kPlayerStep, row.end, 2 * kPlayerStep);
    // The circle settles at its radius; on the wide one the camera's speed
    // limit keeps it a little inside.
    for (int f = 0; f < 120; ++f) hunter.UpdateDeathCamera();
    // The circle is level, so the distance is taken in x and z and leaves out the height of the
    // camera.
    const float d = std::hypot(hunter.m_camera.position.x - watched.pos.x, hunter.m_camera.position.z - watched.pos.z);
    EXPECT_NEAR(d, row.radius, row.radius * 0.05f);
    // On its way round, the camera must keep at least 80 units above the ground beneath it, not
    // beneath the creature.
    EXPECT_GE(hunter.m_camera.position.y, hunter.GetGroundHeight(hunter.m_camera.position.x, hunter.m_camera.position.z) + 80);
  }
}

// The suite runs once for each entry of kGames, and GameName gives the runs their readable names.
INSTANTIATE_TEST_SUITE_P(BothGames, DeathCameraTest, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
