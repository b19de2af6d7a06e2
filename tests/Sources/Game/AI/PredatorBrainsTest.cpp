// The first game's predators on a flat hand-made map with a fixed seed:
// each brain's windows, limits and speeds from one table of species, the
// skid, the alert into the run, the Tyrannosaurus' alert and its restart
// after a wound, and whole chases that end with the hunter killed, or
// never killed while he only observes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/Random.h"
#include "Core/SoundManager.h"
#include "Game/AI/Ai.h"
#include "Game/AI/AiFrame.h"
#include "Game/AI/PredatorBrains.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Support/GameChoice.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {

constexpr float kDt = 1 / 60.0f;
constexpr float kGround = 40 * 64.0f;  // the flat map's height
constexpr float kHeading = 0.5f;

using Brain = void (*)(Character*);

struct Species {
  const char* name;
  int type;
  Brain brain;
  int walk, run;
  int jump;  // -1: no leap
  int eat;
  float head;
  float deep, swimDepth;
  float farLimit;  // 0: follows the hunter at any distance
  float leapMin, leapMax;
  float reach;
  bool killKeepsSpeed;
  bool leapSetsSpeed;
  float runSpeed, walkSpeed;
  int skidPhase;          // the phase of a skid that starts running straight away; -1 never skids
  int afterAlertInEat;    // the phase after an alert while feeding
  bool surviveChases;     // in Survive mode the hunter stays the target at any distance
};

// clang-format off
const Species kSpecies[] = {
  //  name            type brain                walk run jump eat head deep swim  far    leap       reach kept  set   run    walk   skid alert surv
  {"Allosaurus",      19, AllosaurusBrain,      1,  0,  4,   6,  100, 180, 200, 9728,  500, 924,  256, false, true, 1.2f,  0.428f, 3,  6,  true},
  {"Velociraptor",    21, VelociraptorBrain,    1,  0,  4,   6,  108, 140, 160, 12160, 900, 1324, 256, false, true, 1.2f,  0.428f, 2,  6,  true},
  {"Troodon",         28, TroodonBrain,         0,  1,  9,   7,  100, 180, 150, 9728,  900, 1324, 256, false, true, 1.12f, 0.2f,   0,  7,  true},
  {"Spinosaurus",     22, SpinosaurusBrain,     1,  0,  5,   7,  108, 160, 220, 10640, 900, 1324, 300, false, true, 1.6f,  0.7f,   2,  0,  true},
  {"Utahraptor",      29, UtahraptorBrain,      0,  1,  9,   7,  108, 160, 220, 15200, 350, 500,  350, false, true, 1.1f,  0.25f,  -1, 1,  true},
  {"Carnotaurus",     30, CarnotaurusBrain,     0,  1,  9,   7,  108, 140, 260, 10640, 600, 824,  600, true,  false, 1.0f, 0.3f,   -1, 1,  true},
  {"Ceratosaurus",    23, CeratosaurusBrain,    0,  1,  -1,  7,  108, 140, 270, 15200, 0,   0,    350, false, false, 2.2f, 0.75f,  -1, 1,  true},
  {"Dilophosaurus",   35, DilophosaurusBrain,   0,  1,  -1,  7,  108, 140, 270, 15200, 0,   0,    350, false, false, 2.2f, 0.75f,  -1, 1,  true},
  {"Tyrannosaurus",   24, TRexBrain,            1,  0,  -1,  9,  108, 560, 540, 0,     0,   0,    380, false, false, 2.49f, 0.76f, -1, 9,  true},
  {"Gigantoraptor",   31, GigantoraptorBrain,   0,  1,  9,   7,  108, 560, 480, 0,     140, 1534, 640, true,  false, 2.49f, 0.76f, -1, 1,  true},
  {"Oviraptor",       27, OviraptorBrain,       0,  1,  9,   7,  108, 140, 160, 10640, 900, 1324, 256, false, true, 1.14f, 0.16f,  0,  7,  true},
  {"Coelophysis",     32, CoelophysisBrain,     0,  1,  9,   7,  300, 90,  100, 10000, 300, 900,  350, false, true, 0.5f,  0.068f, -1, 1,  false},
};
// clang-format on

class PredatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    env_.Set("VELDRAKKEN_RECORD", "take");
    data_ = std::make_unique<vktest::SampleData>(0);
    ASSERT_TRUE(data_->initialised());
    SoundManager::GetInstance()->initialize();
    Flat();
    Game* g = Game::GetInstance();
    g->player = &hunter;
    g_survivalMode = false;
    g_gamePaused = false;
    g_playerDead = false;
    g_gameTime = 0;
    hunter.LoadSounds();
    hunter.Reset();
    hunter.x = 512 * 256.0f;
    hunter.z = -512 * 256.0f;
    hunter.y = kGround;
    hunter.health = 128;
    hunter.observer = 0;
    CharactersManager::GetInstance()->m_charactersCount = 0;
    Random_Seed(1234);
  }

  void TearDown() override {
    g_survivalMode = false;
    Game::GetInstance()->player = nullptr;
    hunter.ReleaseSounds();
    SoundManager::GetInstance()->releaseAll();
  }

  // A flat map without water or objects.
  static void Flat() {
    Terrain& t = *Terrain::GetInstance();
    std::memset(t.m_heightMap, 40, sizeof t.m_heightMap);
    std::memset(t.m_objectMap, 255, sizeof t.m_objectMap);
    std::memset(t.m_objectHeightMap, 0, sizeof t.m_objectHeightMap);
    std::memset(t.m_cellFlags, 0, sizeof t.m_cellFlags);
    std::memset(t.m_waterFogMap, 0, sizeof t.m_waterFogMap);
    t.m_objects.clear();
    t.m_watersCount = 0;
  }

  // Water of the level (in height units) over the map's middle.
  static void Lake(int level) {
    Terrain& t = *Terrain::GetInstance();
    t.m_waters[1].level = level;
    t.m_watersCount = 2;
    for (int i = 400; i < 624; ++i)
      for (int j = 400; j < 624; ++j) {
        t.m_cellFlags[i * 1024 + j] |= 0x80;
        t.m_waterFogMap[(i / 2) * 512 + j / 2] = 1;
      }
  }

  // Every animation of the species lasts `length` seconds and plays no sound.
  static void Animations(int type, float length) {
    CharacterInfo& info = CharactersManager::GetInstance()->m_characterInfos[type];
    info.aniCount = 12;
    for (int i = 0; i < kMaxCharacterAnimations; ++i) {
      info.animations[i].length = length;
      info.animSound[i] = -1;
    }
  }

  // A living creature of the species whose head point lies `distance` from
  // the hunter, looking at him along kHeading.
  Character& Place(const Species& s, float distance, int state = 0, float length = 1) {
    Animations(s.type, length);
    CharactersManager* cm = CharactersManager::GetInstance();
    const float lx = std::cos(kHeading), lz = std::sin(kHeading);
    Math::Vector3 at{hunter.x - (distance + s.head) * lx, kGround, hunter.z - (distance + s.head) * lz};
    cm->Character_Add(&index_, s.type, &at);
    Character& c = cm->m_characters[index_];
    c.health = 100;
    c.scale = 1;
    c.alpha = c.tgalpha = kHeading;
    c.lookx = lx;
    c.lookz = lz;
    c.phase = s.walk;
    c.prevPhase = c.phase;
    c.state = state;
    c.afraid = state != 0 ? 10 : 0;
    c.tgx = hunter.x;
    c.tgz = hunter.z;
    return c;
  }

  // One frame of the creature's brain, as the AI pass runs it.
  void Step(const Species& s, Character& c) {
    AiFrame& f = CurrentAiFrame();
    f.frameMs = kDt * 1000;
    f.dt = kDt;
    f.current = index_;
    g_frameTime = g_gameTimeStep = kDt;
    g_gameTime += kDt;
    s.brain(&c);
  }

  vktest::EnvGuard env_;
  std::unique_ptr<vktest::SampleData> data_;
  Player hunter;
  int index_ = -1;
};

TEST_F(PredatorTest, ANewCreatureStartsInItsWalk) {
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    Character& c = Place(s, 5000);
    c.phase = -1;
    Step(s, c);
    if (s.type == 32) EXPECT_TRUE(c.phase == 0 || c.phase == 2) << c.phase;
    else EXPECT_EQ(c.phase, s.walk);
  }
}

TEST_F(PredatorTest, LeapsOnlyWithinItsWindowWhileFacingTheHunter) {
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    hunter.health = 128;
    if (s.jump < 0) {
      // No leap at any distance beyond its reach.
      for (float d : {400.0f, 700.0f, 1000.0f, 1300.0f}) {
        Character& c = Place(s, d, 1);
        Step(s, c);
        EXPECT_TRUE(c.phase == s.walk || c.phase == s.run) << d << ": " << c.phase;
      }
      continue;
    }
    Character& in = Place(s, (s.leapMin + s.leapMax) / 2, 1);
    in.velocity = 0;
    Step(s, in);
    EXPECT_EQ(in.phase, s.jump);
    if (s.leapSetsSpeed) EXPECT_FLOAT_EQ(in.velocity, 1.1f);
    else EXPECT_LT(in.velocity, 0.1f) << "the leap's speed is eased";

    Character& far = Place(s, s.leapMax + 20, 1);
    Step(s, far);
    EXPECT_NE(far.phase, s.jump) << "beyond the window";

    Character& near = Place(s, s.leapMin - 20, 1);
    Step(s, near);
    EXPECT_NE(near.phase, s.jump) << "inside the window's near end";

    Character& aside = Place(s, (s.leapMin + s.leapMax) / 2, 1);
    aside.alpha = aside.tgalpha = kHeading + 0.3f;
    aside.lookx = std::cos(aside.alpha);
    aside.lookz = std::sin(aside.alpha);
    Step(s, aside);
    EXPECT_NE(aside.phase, s.jump) << "not facing the hunter";
  }
}

TEST_F(PredatorTest, KillsWithinReachIntoItsFeeding) {
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    Character& out = Place(s, s.reach + 5, 1);
    Step(s, out);
    EXPECT_EQ(hunter.health, 128) << "just beyond reach";

    Character& c = Place(s, s.reach - 5, 1);
    c.velocity = 1;
    Step(s, c);
    EXPECT_EQ(hunter.health, 0);
    EXPECT_EQ(hunter.killer, s.type);
    EXPECT_EQ(c.phase, s.eat);
    EXPECT_EQ(c.state, 1);
    if (s.killKeepsSpeed) EXPECT_GT(c.velocity, 0.9f);
    else EXPECT_LT(c.velocity, 0.13f) << "an eighth of the speed";
    // The feeding lasts: the dead hunter does not calm it.
    for (int i = 0; i < 30; ++i) Step(s, c);
    EXPECT_EQ(c.phase, s.eat);
    hunter.health = 128;
  }
}

TEST_F(PredatorTest, LeavesAnObservingOrDeadHunterAlone) {
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    hunter.observer = 1;
    Character& c = Place(s, 0, 1);
    for (int i = 0; i < 120; ++i) Step(s, c);
    EXPECT_EQ(hunter.health, 128) << "an observer is never killed, even at distance 0";
    hunter.observer = 0;

    hunter.health = 0;
    Character& hunting = Place(s, 3000, 1);
    Step(s, hunting);
    EXPECT_EQ(hunting.state, 0) << "a dead hunter sends it back to wandering";
    hunter.health = 128;
  }
}

TEST_F(PredatorTest, BeyondItsFarLimitItBacksAwayUntilItsAlarmRunsOut) {
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    const float far = s.farLimit > 0 ? s.farLimit + 200 : 30000;
    Character& c = Place(s, far, 1);
    c.afraid = 0.5f;
    Step(s, c);
    const float towards = (c.tgx - c.pos.x) * (hunter.x - c.pos.x) + (c.tgz - c.pos.z) * (hunter.z - c.pos.z);
    if (s.farLimit == 0) {
      EXPECT_EQ(c.tgx, hunter.x);
      EXPECT_EQ(c.tgz, hunter.z);
      EXPECT_EQ(c.afraid, 0.5f) << "nothing lowers its alarm";
      for (int i = 0; i < 60; ++i) Step(s, c);
      EXPECT_EQ(c.state, 1) << "it never calms down while the hunter lives";
      continue;
    }
    EXPECT_LT(towards, 0) << "the walk target lies away from the hunter";
    const float off = std::hypot(c.tgx - c.pos.x, c.tgz - c.pos.z);
    EXPECT_NEAR(off, 2048, 40);
    EXPECT_LT(c.afraid, 0.5f);
    int frames = 1;
    while (c.state != 0 && frames < 120) {
      Step(s, c);
      ++frames;
    }
    EXPECT_EQ(c.state, 0);
    EXPECT_EQ(c.afraid, 0);
    // The Coelophysis counts its fear down twice a frame while it runs.
    const int expected = s.type == 32 ? 15 : 30;
    EXPECT_NEAR(frames, expected, 1);

    Character& inside = Place(s, s.farLimit - 200, 1);
    Step(s, inside);
    EXPECT_EQ(inside.tgx, hunter.x);
    EXPECT_EQ(inside.tgz, hunter.z);

    g_survivalMode = true;
    Character& survive = Place(s, far, 1);
    survive.afraid = 0.5f;
    Step(s, survive);
    EXPECT_EQ(survive.tgx == hunter.x && survive.tgz == hunter.z, s.surviveChases);
    g_survivalMode = false;
  }
}

TEST_F(PredatorTest, SwimsInDeepWaterOnly) {
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    const int shallow = static_cast<int>(s.deep / 64);  // in 64s of depth, below the limit
    for (int extra : {shallow, shallow + 1}) {
      Lake(40 + extra);
      Character& c = Place(s, 5000, 0);
      Step(s, c);
      const float water = (40 + extra) * 64.0f;
      if (extra * 64 > s.deep) {
        EXPECT_EQ(c.flags, 0x10000);
        EXPECT_FLOAT_EQ(c.pos.y, water - s.swimDepth);
      } else {
        EXPECT_EQ(c.flags, 0);
        EXPECT_FLOAT_EQ(c.pos.y, kGround);
      }
    }
    Flat();
  }
}

TEST_F(PredatorTest, RunsAtItsRunSpeedAndWalksAtItsWalkSpeed) {
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    // Long animations: no idle or alert comes between.
    Character& hunting = Place(s, 6000, 1, 100);
    hunting.phase = s.run;
    for (int i = 0; i < 90; ++i) Step(s, hunting);
    EXPECT_EQ(hunting.phase, s.run);
    EXPECT_NEAR(hunting.velocity, s.runSpeed, 1e-4f);

    Character& calm = Place(s, 6000, 0, 100);
    calm.tgx = calm.pos.x + 6000 * std::cos(kHeading);
    calm.tgz = calm.pos.z + 6000 * std::sin(kHeading);
    for (int i = 0; i < 90; ++i) Step(s, calm);
    EXPECT_EQ(calm.phase, s.walk);
    EXPECT_NEAR(calm.velocity, s.walkSpeed, 1e-4f);
  }
}

TEST_F(PredatorTest, AHardTurnAtSpeedStartsASkid) {
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    // Running with the hunter far behind it, 3.5 rad off its heading: the
    // aim (the mean of its heading and his) swings 3 rad round.
    Character& c = Place(s, 0, 1, 100);
    c.pos.x = hunter.x - 5000 * std::cos(kHeading + 3.5f);
    c.pos.z = hunter.z - 5000 * std::sin(kHeading + 3.5f);
    c.phase = s.run;
    c.velocity = 1.0f;
    const Math::Vector3 from = c.pos;
    Step(s, c);
    if (s.skidPhase < 0) {
      EXPECT_EQ(c.skidTime, 0);
      EXPECT_GT(c.velocity, 0.9f);
      continue;
    }
    // 700 ms a unit of speed, less this frame's 16.
    EXPECT_EQ(c.skidTime, 700 - 16);
    EXPECT_LT(c.velocity, 0.05f) << "stopped, then eased from 0";
    EXPECT_FLOAT_EQ(c.skidX, std::cos(kHeading));
    EXPECT_FLOAT_EQ(c.skidZ, std::sin(kHeading));
    // It slides on along its old heading at skidTime / 600 a millisecond.
    const float slid = (c.pos.x - from.x) * std::cos(kHeading) + (c.pos.z - from.z) * std::sin(kHeading);
    EXPECT_NEAR(slid, 700 / 600.0f * kDt * 1000, 1);
    Step(s, c);
    EXPECT_EQ(c.phase, s.skidPhase) << "the skid's animation from the next frame";
    int frames = 2;
    while (c.skidTime > 0 && frames < 100) {
      Step(s, c);
      ++frames;
    }
    EXPECT_NEAR(frames, 700 / 16 + 1, 1) << "the skid runs out";
  }
}

TEST_F(PredatorTest, AnAlertWhileFeedingSwitchesTheRunnersToTheRun) {
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    Character& c = Place(s, 5000, 2);
    c.phase = s.eat;
    c.prevPhase = s.eat;
    Step(s, c);
    EXPECT_EQ(c.phase, s.afterAlertInEat);
    // The Tyrannosaurus' feeding takes no notice at all.
    EXPECT_EQ(c.state, s.type == 24 ? 2 : 1);
  }
}

// The animations a calm creature plays on the spot, by species.
struct CalmIdles {
  int type;
  std::vector<int> idles;
};

TEST_F(PredatorTest, CalmIdlesHoldTheHeadingAndStop) {
  const CalmIdles kIdles[] = {
      {19, {}}, {21, {}}, {28, {}}, {22, {3, 4}}, {29, {}}, {30, {}}, {23, {2, 3, 4}}, {35, {2, 3, 4}},
      {24, {4, 6}}, {31, {2, 3}}, {27, {2, 3}}, {32, {2, 3, 4, 10}},
  };
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    const std::vector<int>* idles = nullptr;
    for (const CalmIdles& row : kIdles)
      if (row.type == s.type) idles = &row.idles;
    ASSERT_NE(idles, nullptr);
    Character& c = Place(s, 20000, 0, 0.5f);
    c.phase = s.walk;
    std::set<int> seen;
    for (int i = 0; i < 60 * 60; ++i) {
      const float heading = c.alpha, speed = c.velocity;
      const int before = c.phase;
      Step(s, c);
      const bool idle = std::find(idles->begin(), idles->end(), c.phase) != idles->end();
      if (c.phase != s.walk) {
        ASSERT_TRUE(idle) << "phase " << c.phase << " while calm";
        seen.insert(c.phase);
        if (before == c.phase) {
          ASSERT_EQ(c.alpha, heading) << "an idle turned";
          ASSERT_LE(c.velocity, speed) << "an idle sped up";
        }
      }
    }
    EXPECT_EQ(seen.size(), idles->size()) << "every idle comes up in a minute of half-second animations";
  }
}

TEST_F(PredatorTest, ASwitchBetweenGaitsKeepsTheCyclePoint) {
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    // From the walk into the run, facing the hunter; the Coelophysis runs
    // only on an alert.
    Character& c = Place(s, 6000, s.type == 32 ? 2 : 1);
    c.fTime = 0.25f;
    Step(s, c);
    EXPECT_EQ(c.phase, s.run);
    EXPECT_NEAR(c.fTime, 0.25f + 0.064f, 1e-4f);

    // From the run into the swim: in step only where both numbers lie
    // within the brain's in-step range.
    Lake(40 + static_cast<int>(s.deep / 64) + 1);
    Character& w = Place(s, 6000, 1);
    w.phase = w.prevPhase = s.run;
    w.fTime = 0.25f;
    Step(s, w);
    EXPECT_EQ(w.flags, 0x10000);
    const bool inStep = s.type == 19 || s.type == 21 || s.type == 22;
    EXPECT_NEAR(w.fTime, inStep ? 0.25f + 0.064f : 0, 1e-4f) << "phase " << w.phase;
    EXPECT_EQ(w.prevPhase, s.run) << "the blend starts from the run";
    EXPECT_EQ(w.ppMorph, 0);
    Flat();
  }
}

TEST_F(PredatorTest, AnimationsOfNoLengthDoNotHoldABrain) {
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    for (int state : {0, 1, 2}) {
      Character& c = Place(s, 600, state, 0);
      c.fTime = 5;
      for (int i = 0; i < 20; ++i) Step(s, c);
      EXPECT_TRUE(std::isfinite(c.fTime));
      EXPECT_LE(c.fTime, kDt);
    }
  }
}

TEST_F(PredatorTest, AnAlertedPredatorChasesAndKillsTheHunter) {
  for (const Species& s : kSpecies) {
    SCOPED_TRACE(s.name);
    hunter.health = 128;
    Character& c = Place(s, 3000, 2);
    c.afraid = 30;
    // Looking a quarter turn away from him.
    c.alpha = c.tgalpha = kHeading + 1.5f;
    c.lookx = std::cos(c.alpha);
    c.lookz = std::sin(c.alpha);
    int frames = 0;
    while (hunter.health > 0 && frames < 60 * 60) {
      Step(s, c);
      ++frames;
    }
    EXPECT_EQ(hunter.health, 0) << "still alive after " << frames << " frames";
    EXPECT_EQ(c.phase, s.eat);
    EXPECT_EQ(c.state, 1);
    EXPECT_EQ(hunter.killer, s.type);
  }
}

TEST_F(PredatorTest, TyrannosaurusStopsToRoarWhenItFacesTheHunterAndAWoundCutsItShort) {
  const Species& s = kSpecies[8];
  ASSERT_EQ(s.type, 24);
  Character& c = Place(s, 4000, 2);
  // 0.5 rad off the hunter: it walks and turns.
  c.alpha = c.tgalpha = kHeading + 0.5f;
  c.lookx = std::cos(c.alpha);
  c.lookz = std::sin(c.alpha);
  Step(s, c);
  EXPECT_EQ(c.phase, 1);
  EXPECT_EQ(c.state, 2);
  int frames = 1;
  while (c.state == 2 && frames < 600) {
    Step(s, c);
    ++frames;
  }
  ASSERT_EQ(c.state, 1);
  EXPECT_TRUE(c.phase == 4 || c.phase == 5) << c.phase << ": the alert seen";
  EXPECT_EQ(c.turnRate, 0);
  const float heading = c.alpha;
  const int roar = c.phase;
  while (c.phase == roar && frames < 600) {
    Step(s, c);
    ++frames;
    if (c.phase == roar) EXPECT_EQ(c.alpha, heading) << "no turn while it roars";
  }
  EXPECT_EQ(c.phase, 2) << "the animation after the alert";
  while (c.phase == 2 && frames < 600) {
    Step(s, c);
    ++frames;
  }
  EXPECT_TRUE(c.phase == 0 || c.phase == 1) << c.phase;

  // Smelled: the smell alerts 6 or 7.
  Character& smelled = Place(s, 4000, 3);
  Step(s, smelled);
  EXPECT_TRUE(smelled.phase == 6 || smelled.phase == 7) << smelled.phase;

  // A wound (state 5) in the middle of the roar: at once the walk from its
  // start, aimed at the hunter, and no animation after the alert.
  Character& roaring = Place(s, 4000, 2);
  Step(s, roaring);
  ASSERT_TRUE(roaring.phase == 4 || roaring.phase == 5);
  Step(s, roaring);
  roaring.state = 5;
  roaring.tgx = roaring.tgz = 0;
  Step(s, roaring);
  EXPECT_EQ(roaring.state, 1);
  EXPECT_TRUE(roaring.phase == 0 || roaring.phase == 1);
  EXPECT_FLOAT_EQ(roaring.fTime, kDt);
  EXPECT_EQ(roaring.tgx, hunter.x);
  EXPECT_EQ(roaring.tgz, hunter.z);
  for (int i = 0; i < 120; ++i) {
    Step(s, roaring);
    EXPECT_NE(roaring.phase, 2);
  }

  // A wound while it walks restarts the walk at 0.
  Character& walking = Place(s, 4000, 1);
  walking.phase = 1;
  walking.fTime = 0.5f;
  walking.alpha = walking.tgalpha = kHeading + 2;
  walking.state = 5;
  Step(s, walking);
  EXPECT_EQ(walking.phase, 1);
  EXPECT_FLOAT_EQ(walking.fTime, kDt);
}

}  // namespace

namespace {

TEST_F(PredatorTest, InTheAiPassATyrannosaurusKillCarriesTheHunterOff) {
  const Species& allosaurus = kSpecies[0];
  const Species& trex = kSpecies[8];
  Place(allosaurus, 20000);
  const int bystander = index_;
  Character& c = Place(trex, trex.reach - 5, 1);
  const int killer = index_;
  ASSERT_NE(bystander, killer);
  g_killerCharacter = bystander;  // left from an earlier death
  g_frameTime = g_gameTimeStep = kDt;
  UpdateAI();
  EXPECT_EQ(hunter.health, 0);
  EXPECT_EQ(c.phase, 9);
  EXPECT_EQ(g_killerCharacter, killer);
  EXPECT_EQ(hunter.body, killer) << "the body rides with the Tyrannosaurus";
}

}  // namespace
