// The second game's brains on a flat, dry map with the hunter in its middle:
// the profile rows, the step of every brain type, and the scenes that tell
// the brains apart (kills, alert distances, the skid, the pig's bolt and the
// bird's floor).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Random.h"
#include "Game/AI/AiFrame.h"
#include "Game/AI/RimefallBrains.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"

namespace {

using Math::kPi;
// One frame in seconds. In milliseconds it is 16.67, which the skid timer spends as 16 whole ones,
// so the skid tests count in 16s.
constexpr float kFrame = 1 / 60.0f;
constexpr float kMid = 131072;  // the map's middle in x, and minus it in z

// Drives one brain a frame at a time without a renderer. SetUp builds the world, Add places a
// creature relative to the hunter, the test overwrites the fields its case needs, and Step runs a
// single brain frame whose result is read straight from the creature. The manager, the terrain and
// the game globals are shared by the whole process, so each case has to start from SetUp's values.
class RimefallBrainScene : public ::testing::Test {
 protected:
  // Tests also call this between the rows of a table to undo the row before. It empties the
  // creature list, so a Character reference taken earlier must not be used afterwards. It does not
  // touch hunter_.observer, so a test that changes this field sets it in each row.
  void SetUp() override {
    VKTEST_USE_GAME(1);
    BalanceManager_Init();
    Random_Seed(1);
    cm_ = CharactersManager::GetInstance();
    cm_->InitCharacterInfos();
    cm_->ClearCharacters();
    // Gives the types used here 13 animations of length 1, so phases 0 to 12 have a duration
    // without loading any model. Types 6 and 40 are the bodies that appear when the hunter is
    // killed.
    for (int type : {6, 40, 107, 108, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130}) {
      CharacterInfo& info = cm_->m_characterInfos[type];
      info.aniCount = 13;
      for (int a = 0; a < info.aniCount; ++a) info.animations[a].length = 1;
    }
    Terrain* t = Terrain::GetInstance();
    std::memset(t->m_heightMap, 0, sizeof t->m_heightMap);
    // Clearing the cell flags also takes away the water that Flood marked, so Flood has to come
    // after SetUp.
    std::memset(t->m_cellFlags, 0, sizeof t->m_cellFlags);
    std::memset(t->m_waterFogMap, 0, sizeof t->m_waterFogMap);
    hunter_.health = 128;
    hunter_.x = kMid;
    hunter_.y = 0;
    hunter_.z = -kMid;
    Game::GetInstance()->player = &hunter_;
    g_survivalMode = false;
    g_playerDead = false;
    g_gameTimeStep = kFrame;
    // The weave of an alerted animal depends on this clock, and Step does not advance it. Tests
    // that measure a heading set their own time after SetUp.
    g_gameTime = 10;
  }

  void TearDown() override {
    // The player is a member of the fixture, which dies after the test; the game object outlives
    // it and must not keep the pointer.
    Game::GetInstance()->player = nullptr;
    g_survivalMode = false;
  }

  // A creature of the type `distance` units from the hunter along the
  // bearing (radians, hunter to creature), facing along `alpha`.
  Character& Add(int type, float distance, float bearing, float alpha) {
    // Bearing 0 puts the creature on the +x side of the hunter and kPi on the -x side. With alpha
    // 0 it therefore looks away from him in the first case and straight at him in the second.
    Math::Vector3 at{hunter_.x + distance * std::cos(bearing), 0, hunter_.z + distance * std::sin(bearing)};
    int index = -1;
    cm_->Character_Add(&index, type, &at);
    Character& c = cm_->m_characters[index];
    c.health = 100;
    c.scale = 1;
    // Heading, target heading and look vector are set to agree, so the first frame has no turn
    // left over from creation. The walk target stays as Character_Add left it; tests that depend
    // on it set it themselves.
    c.alpha = c.tgalpha = alpha;
    c.lookx = std::cos(alpha);
    c.lookz = std::sin(alpha);
    c.phase = 0;
    c.prevPhase = 0;
    // Halfway through an animation of length 1, so a single frame cannot end it. Tests that want
    // the next phase to be chosen move this close to 1.
    c.fTime = 0.5f;
    return c;
  }

  // Works by pointer subtraction, so the argument must be the element inside m_characters and not
  // a copy of it.
  int IndexOf(const Character& c) const { return static_cast<int>(&c - cm_->m_characters); }

  // Fills the shared AI frame before running the brain, since the brain takes its creature index
  // and time step from there. Other creatures in the list do not get a step.
  void Step(Character& c) {
    AiFrame& f = CurrentAiFrame();
    f.current = IndexOf(c);
    f.dt = g_gameTimeStep;
    f.frameMs = g_gameTimeStep * 1000;
    RunBrainStep(&c, BrainTypeOf(c.cType));
  }

  // Water `level` units deep over the cells of a square around the hunter.
  void Flood(float level) {
    Terrain* t = Terrain::GetInstance();
    // Levels are stored in whole steps of 64 units: 512 becomes 8 and 1024 becomes 16. A depth
    // that is not a multiple of 64 would be rounded down.
    t->m_waters[0].level = static_cast<int>(level / 64);
    // Cells are 256 units wide, so the hunter stands in cell 512 both ways. The 20 cells on either
    // side put water about 5120 units around him.
    const int ci = static_cast<int>(kMid / 256), cj = static_cast<int>(kMid / 256);
    for (int i = ci - 20; i < ci + 20; ++i)
      for (int j = cj - 20; j < cj + 20; ++j) t->m_cellFlags[i * 1024 + j] |= 0x80;
  }

  // Measured on the ground plane; height is left out.
  float DistanceToHunter(float x, float z) const { return std::hypot(x - hunter_.x, z - hunter_.z); }

  CharactersManager* cm_ = nullptr;
  Player hunter_;
};

// ---- profile rows ----

TEST(RimefallBrainProfiles, RowsOfTheTenAnimals) {
  // Floats are compared exactly below, so the literals must be the very values of the profile
  // table; 0.083333336f, for one, is 1/12 as a float.
  struct Row {
    int type, start, eat, body;
    float reach;
    std::vector<int> idles;
    int sync;
    float turnBase, turnGain, run, walk, leanWalk, leanOther, roll;
  };
  // The order of the idles counts, because they are compared place by place. In each row the start
  // phase is also the first idle, which is why 127 starts in 3 and lists 3, 2, 4.
  const Row rows[] = {
      {127, 3, 7, 12, 300, {3, 2, 4}, 1, 0.2f, 1.0f, 1.92f, 0.56f, 0.083333336f, 0.125f, 0.3f},
      {123, 2, 6, 10, 300, {2, 3}, 2, 0.2f, 1.0f, 1.28f, 0.64f, 0.0625f, 0.1f, 0.4f},
      {122, 2, 8, 9, 300, {2, 3, 4}, 1, 0.3f, 1.5f, 2.048f, 0.64f, 0.083333336f, 0.125f, 0.3f},
      {117, 2, 7, 4, 300, {2, 3, 4}, 1, 0.3f, 1.4f, 1.152f, 0.224f, 0.083333336f, 0.125f, 0.3f},
      {126, 2, 6, 7, 300, {2, 3}, 1, 0.4f, 1.5f, 1.6f, 0.2f, 0.083333336f, 0.125f, 0.3f},
      {119, 2, 7, 6, 300, {2, 3, 4}, 1, 0.3f, 1.2f, 1.152f, 0.336f, 0.083333336f, 0.125f, 0.3f},
      {116, 2, 7, 3, 300, {2, 3, 4}, 1, 0.2f, 1.0f, 1.536f, 0.336f, 0.083333336f, 0.125f, 0.3f},
      {124, 2, 7, 11, 300, {2, 4, 3}, 1, 0.2f, 1.0f, 1.792f, 0.48f, 0.083333336f, 0.125f, 0.3f},
      {121, 2, 6, 8, 108, {2, 3}, 2, 0.2f, 1.0f, 1.536f, 0.32f, 0.0625f, 0.1f, 0.4f},
      {118, 2, 8, 5, 300, {2, 3, 4}, 1, 0.4f, 1.5f, 2.048f, 0.32f, 0.083333336f, 0.125f, 0.3f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    const AnimalBrainProfile* p = AnimalBrainProfileOf(r.type);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->startPhase, r.start);
    EXPECT_EQ(p->eatPhase, r.eat);
    EXPECT_EQ(p->bodyAnimation, r.body);
    EXPECT_EQ(p->reach, r.reach);
    // Has to stop the test on a mismatch: the loop below indexes r.idles by the profile's own
    // count.
    ASSERT_EQ(p->idleCount, static_cast<int>(r.idles.size()));
    for (int i = 0; i < p->idleCount; ++i) EXPECT_EQ(p->idles[i], r.idles[i]);
    EXPECT_EQ(p->syncLimit, r.sync);
    EXPECT_EQ(p->turnBase, r.turnBase);
    EXPECT_EQ(p->turnGain, r.turnGain);
    EXPECT_EQ(p->runSpeed, r.run);
    EXPECT_EQ(p->walkSpeed, r.walk);
    EXPECT_EQ(p->leanWalk, r.leanWalk);
    EXPECT_EQ(p->leanOther, r.leanOther);
    EXPECT_EQ(p->maxRoll, r.roll);
  }
  // The alert rules that set the ten apart.
  for (int type : {127, 123, 122, 117, 126, 119, 116, 124})
    EXPECT_TRUE(AnimalBrainProfileOf(type)->fearRefresh) << type;
  EXPECT_FALSE(AnimalBrainProfileOf(121)->fearRefresh);
  EXPECT_FALSE(AnimalBrainProfileOf(118)->fearRefresh);
  EXPECT_FALSE(AnimalBrainProfileOf(118)->calmsWhenFearEnds);
  for (int type : {127, 122, 117, 126, 119, 116, 124, 118})
    EXPECT_EQ(AnimalBrainProfileOf(type)->nearDistance, 2048) << type;
  EXPECT_EQ(AnimalBrainProfileOf(123)->nearDistance, 3048);
  EXPECT_EQ(AnimalBrainProfileOf(123)->stuckLimit, 12);
  EXPECT_EQ(AnimalBrainProfileOf(121)->detourBase, 32);
  EXPECT_EQ(AnimalBrainProfileOf(121)->detourSpan, 60);
  for (int type = 0; type < 256; ++type) {
    // Ten types have a profile. 120, 125 and 128 to 130 have none, though they do have brains, as
    // the step test shows.
    const bool member = type == 116 || type == 117 || type == 118 || type == 119 || (type >= 121 && type <= 124) ||
                        type == 126 || type == 127;
    EXPECT_EQ(AnimalBrainProfileOf(type) != nullptr, member) << type;
  }
}

// ---- the step of each brain type ----

TEST_F(RimefallBrainScene, EveryTypeFrom107To130RunsItsBrainOrItsDeath) {
  struct Row {
    int type;
    int start;  // the phase its brain gives a fresh creature
    bool flyer;
    int sleep, death;
  };
  // Seventeen of the 24 types have a brain; 109 to 115 are left out and must stay untouched. For
  // the walkers the death phase is the one just before the sleep phase.
  const Row rows[] = {
      {107, 0, false, 6, 5}, {108, 0, true, 0, 0},  {116, 2, false, 6, 5}, {117, 2, false, 6, 5},
      {118, 2, false, 6, 5}, {119, 2, false, 6, 5}, {120, 0, false, 7, 6}, {121, 2, false, 5, 4},
      {122, 2, false, 6, 5}, {123, 2, false, 5, 4}, {124, 2, false, 6, 5}, {125, 2, false, 6, 5},
      {126, 2, false, 5, 4}, {127, 3, false, 6, 5}, {128, 2, false, 5, 4}, {129, 2, false, 5, 4},
      {130, 2, false, 5, 4},
  };
  for (int type = 107; type <= 130; ++type) {
    SCOPED_TRACE(type);
    const Row* row = nullptr;
    for (const Row& r : rows)
      if (r.type == type) row = &r;

    // A fresh living one thinks: its brain's start phase and a step of its
    // animation time.
    Character& fresh = Add(type, 6000, 0, 0);
    fresh.pos.y = row != nullptr && row->flyer ? 3000 : 0;
    // No brain uses -1 as its start phase, so a changed value shows that the brain ran, and an
    // unchanged one that the type has none.
    fresh.phase = -1;
    Step(fresh);
    if (row == nullptr) {
      EXPECT_EQ(fresh.phase, -1) << "no brain";
      EXPECT_EQ(fresh.fTime, 0.5f);
      continue;
    }
    EXPECT_EQ(fresh.phase, row->start);
    // Entering the start phase leaves the animation clock alone: it goes on from 0.5 instead of
    // starting again at 0.
    EXPECT_NEAR(fresh.fTime, 0.5f + kFrame, 1e-5f);

    // A dead one starts its death on the first dead frame.
    Character& c = Add(type, 6000, 0, 0);
    c.pos.y = row->flyer ? 3000 : 0;
    c.health = 0;
    c.phase = 1;
    Step(c);
    if (row->flyer) {
      EXPECT_EQ(c.phase, 2) << "falls";
    } else {
      EXPECT_EQ(c.phase, row->death);
      EXPECT_EQ(c.fTime, 0);
      // Put straight into its sleep phase, a dead animal must stay there; restarting the death
      // would make it die again and again.
      c.phase = row->sleep;
      Step(c);
      EXPECT_EQ(c.phase, row->sleep) << "the sleep animation counts as dead already";
    }
  }
}

TEST_F(RimefallBrainScene, AnimalWithNowhereToGoStillEndsItsFrame) {
  // Water over the whole map: no walk target suits anyone, and every search
  // keeps the old one.
  Terrain* t = Terrain::GetInstance();
  // Sets the water flag in each cell, so the target search cannot succeed. That Step returns at
  // all is part of the test, as the search has to give up after a bounded number of tries.
  std::memset(t->m_cellFlags, 0x80, sizeof t->m_cellFlags);
  for (int type : {107, 108, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130}) {
    SCOPED_TRACE(type);
    Character& c = Add(type, 6000, 0, 0);  // calm, on its own walk target
    c.pos.y = 2000;
    const float tgx = c.tgx, tgz = c.tgz;
    vktest::StderrCapture capture;
    Step(c);
    // The message shows that a search really took place; without it, the unchanged target below
    // could also mean that none was tried.
    EXPECT_NE(capture.Take().find("AI: Failed to find new target place"), std::string::npos);
    EXPECT_EQ(c.tgx, tgx);
    EXPECT_EQ(c.tgz, tgz);
  }
}

TEST_F(RimefallBrainScene, AmbientAnimalsBeyondTheirCameraGateStandStill) {
  struct Row {
    int type;
    float distance;
    bool moves;
  };
  // The distances lie close on both sides of each gate: 20428.8 still moves the pig and 20429
  // stops it, 24320 still moves the bird and 24321 stops it.
  const Row rows[] = {{107, 20428.8f, true}, {107, 20429, false}, {108, 24320, true}, {108, 24321, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.type << " at " << r.distance);
    for (const bool throughGate : {false, true}) {
      Character& c = Add(r.type, 1500, 0, 0);
      c.pos.y = 2000;
      // The gate goes by this stored distance, not by the creature's place, which is only 1500
      // units from the hunter in all rows.
      c.cameraDistance = r.distance;
      // With some speed already, an animal that thinks also changes its place in this one frame,
      // so both checks below can tell it from a standing one.
      c.velocity = 0.2f;
      const Character before = c;
      if (throughGate) {
        // This path goes round Step, so the frame is filled by hand; otherwise it would still hold
        // the index of an earlier creature.
        CurrentAiFrame().current = IndexOf(c);
        CurrentAiFrame().dt = kFrame;
        CurrentAiFrame().frameMs = kFrame * 1000;
        (r.type == 107 ? PigBrainGate : ArchaeopteryxBrainGate)(&c);
      } else {
        Step(c);
      }
      EXPECT_EQ(c.fTime != before.fTime, r.moves) << (throughGate ? "gate entry" : "AI pass");
      EXPECT_EQ(c.pos.x != before.pos.x, r.moves) << (throughGate ? "gate entry" : "AI pass");
    }
  }
}

// ---- kills ----

TEST_F(RimefallBrainScene, WhoKillsTheHunterAtTouch) {
  struct Row {
    const char* what;
    int type, state;
    float headDistance;  // from the head point, which lies `reach` ahead
    float reach;
    bool observer, water;
    bool kills;
    int phaseAfter;  // -1: not checked
  };
  const Row rows[] = {
      {"a calm deer within 300 of its head", 121, 0, 250, 108, false, false, true, 6},
      {"a calm deer just beyond", 121, 0, 320, 108, false, false, false, -1},
      {"a calm deer, the hunter in observer mode", 121, 0, 100, 108, true, false, false, -1},
      {"a calm titanis", 130, 0, 100, 108, false, false, false, -1},
      {"an alerted titanis", 130, 1, 100, 108, false, false, true, 6},
      {"a doedicurus on land", 128, 0, 200, 300, false, false, true, 10},
      {"a swimming doedicurus", 128, 0, 200, 300, false, true, true, 0},
      {"a swimming doedicurus beyond its reach in water", 128, 0, 280, 300, false, true, false, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A kill drains the hunter's health and adds a body to the list, so each row needs a new
    // world.
    SetUp();
    hunter_.observer = r.observer;
    if (r.water) Flood(512);
    // Facing the hunter from the west.
    Character& c = Add(r.type, r.headDistance + r.reach, kPi, 0);
    c.state = r.state;
    c.afraid = r.state != 0 ? 8 : 0;
    if (r.water) {
      // The animal is 160 below the surface, at 352, and the hunter is level with the surface at
      // 512.
      c.pos.y = 512 - 160;
      hunter_.y = c.pos.y + 160;
    }
    Step(c);
    EXPECT_EQ(hunter_.health <= 0, r.kills);
    if (r.phaseAfter >= 0) {
      EXPECT_EQ(c.phase, r.phaseAfter);
    }
    if (r.kills) {
      // The kill appends the hunter's body to the list, so it is the last entry: type 40 after a
      // doedicurus, type 6 after the others.
      const Character& body = cm_->m_characters[cm_->m_charactersCount - 1];
      EXPECT_EQ(body.cType, r.type == 128 ? 40 : 6);
    }
  }
}

// ---- alert distances ----

TEST_F(RimefallBrainScene, AlertedAnimalsChaseOrKeepAwayByDistance) {
  enum Target { kOnHim, kAway, kUnchanged };
  struct Row {
    const char* what;
    int type;
    float distance, afraid;
    bool survive;
    int state;
    Target target;
    float afraidAfter;  // -1: not checked
  };
  // Fear that is renewed to 8 and then loses one frame, about 7.983. A row that expects 8 itself
  // is one where the fear is held without counting down.
  const float counted = 8 - kFrame;
  // A start of 1.5 frames of fear tells the double rate from the single one: losing two frames
  // ends it at once, while losing one would leave half a frame and the animal still alerted.
  const Row rows[] = {
      {"mammoth at 5000 runs away, fear held", 123, 5000, 3, false, 1, kAway, 8},
      {"mammoth at 3000 runs at him", 123, 3000, 3, false, 1, kOnHim, 8},
      {"mammoth at 7000 counts its fear down", 123, 7000, 8, false, 1, kAway, counted},
      {"mammoth at 7000 calms when it runs out", 123, 7000, kFrame / 2, false, 0, kUnchanged, 0},
      {"wild boar at 3000 keeps its target", 117, 3000, 3, false, 1, kUnchanged, 8},
      {"wild boar in Survive mode runs at him", 117, 3000, 3, true, 1, kOnHim, 8},
      {"wolf at 10000 without fear chases on", 118, 10000, 0, false, 1, kOnHim, 0},
      {"wolf at 12000 calms as its fear ends", 118, 12000, kFrame * 1.5f, false, 0, kAway, 0},
      {"wolf at 12000 loses fear twice as fast", 118, 12000, 3, false, 1, kAway, 3 - 2 * kFrame},
      {"hyaenodon at 8000 still goes at him", 126, 8000, 3, false, 1, kOnHim, 3 - kFrame},
      {"titanis at 12000 keeps its target", 130, 12000, 0, false, 1, kUnchanged, 0},
      {"titanis in Survive mode follows at any distance", 130, 12000, 0, true, 1, kOnHim, 0},
      {"diatryma at 12000 keeps away", 120, 12000, 3, false, 1, kAway, 3 - kFrame},
      {"andrewsarchus at 12000 loses fear twice as fast", 129, 12000, 3, false, 1, kAway, 3 - 2 * kFrame},
      {"andrewsarchus at 12000 calms as it runs out", 129, 12000, kFrame * 1.5f, false, 0, kAway, 0},
      {"indricothere at 6000 that never bled keeps away", 125, 6000, 3, false, 1, kAway, 3 - kFrame},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SetUp();
    g_survivalMode = r.survive;
    // Looking away from the hunter, so no leap or charge starts.
    Character& c = Add(r.type, r.distance, 0, 0);
    c.state = 1;
    c.afraid = r.afraid;
    c.phase = 1;
    // A known target that is not the hunter, so that keeping it can be told from turning on him.
    c.tgx = c.pos.x + 3000;
    c.tgz = c.pos.z + 3000;
    const float oldX = c.tgx, oldZ = c.tgz;
    Step(c);
    EXPECT_EQ(c.state, r.state);
    if (r.afraidAfter >= 0) {
      EXPECT_NEAR(c.afraid, r.afraidAfter, 1e-4f);
    }
    // The target column is therefore not compared for rows that end calm.
    if (r.state == 0) continue;  // calm: a fresh target of its own
    switch (r.target) {
      case kOnHim:
        EXPECT_EQ(c.tgx, hunter_.x);
        EXPECT_EQ(c.tgz, hunter_.z);
        break;
      case kAway:
        EXPECT_GT(DistanceToHunter(c.tgx, c.tgz), r.distance + 1500);
        break;
      case kUnchanged:
        EXPECT_EQ(c.tgx, oldX);
        EXPECT_EQ(c.tgz, oldZ);
        break;
    }
  }
}

TEST_F(RimefallBrainScene, IndricothereThatHasBledTurnsOnTheHunter) {
  for (const bool bled : {false, true}) {
    SCOPED_TRACE(bled ? "bled" : "never bled");
    SetUp();
    Character& c = Add(125, 6000, 0, 0);
    c.state = 1;
    c.afraid = 3;
    // This timer is the only difference between the two runs, so it alone decides whether the
    // animal goes at him or keeps away.
    c.bloodTimer = bled ? 50 : 0;
    Step(c);
    EXPECT_EQ(c.tgx == hunter_.x && c.tgz == hunter_.z, bled);
  }
}

TEST_F(RimefallBrainScene, CalmIndricothereFacingTheHunterCharges) {
  struct Row {
    float distance;
    float facing;  // its heading minus the bearing to the hunter
    bool charges;
  };
  // Both conditions are needed: at 1300 it charges when 0.1 rad off but not when 0.3 off, and at
  // 1100 or 1600 it does not charge even when facing him exactly.
  const Row rows[] = {{1300, 0.1f, true}, {1300, 0.3f, false}, {1100, 0, false}, {1600, 0, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.distance << " facing off by " << r.facing);
    SetUp();
    // The head point lies 300 ahead: the creature stands that much farther.
    Character& c = Add(125, r.distance + 300, kPi, r.facing);
    // Fixes the look vector on the hunter whatever the heading, so the head point stays exactly
    // r.distance away. Following a heading of 0.3 it would lie about 287 ahead and 89 to the side,
    // and the row would test two things at once.
    c.lookx = 1;
    c.lookz = 0;
    Step(c);
    EXPECT_EQ(c.phase == 11, r.charges);
  }
}

TEST_F(RimefallBrainScene, OnlyMammothAndBrontoteriyAlertThemselvesNearTheHunter) {
  struct Row {
    int type;
    bool observer;
    bool alerts;
  };
  const Row rows[] = {{123, false, true}, {116, false, true}, {123, true, false}, {124, false, false},
                      {121, false, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.type << (r.observer ? " observed" : ""));
    SetUp();
    hunter_.observer = r.observer;
    // Looking away, its head point 1000 + 300 from him: beyond every kill.
    Character& c = Add(r.type, 1000, 0, 0);
    // Moves the animal back by its reach, so that the head point, not the body, is 1000 units from
    // the hunter: the body of a 300-reach animal stands at 700, that of the deer at 892.
    c.pos.x -= r.type == 121 ? 108 : 300;
    Step(c);
    EXPECT_EQ(c.state, r.alerts ? 1 : 0);
    if (r.alerts) {
      EXPECT_EQ(c.phase, 1) << "runs";
      EXPECT_GE(c.afraid, 6);
      EXPECT_LE(c.afraid, 14);
    }
  }
}

TEST_F(RimefallBrainScene, SmilodonAlternatesIdlesAndWalksWhileCalm) {
  Character& c = Add(122, 7000, 0, 0);
  c.tgx = c.pos.x + 5000;  // far from its target: no new one
  std::vector<int> phases;
  for (int i = 0; i < 60; ++i) {
    // 0.999 plus a frame of 0.0167 passes the length of 1, so a new phase is chosen in each of the
    // 60 steps.
    c.fTime = 0.999f;  // each animation ends in the next frame
    Step(c);
    phases.push_back(c.phase);
  }
  for (std::size_t i = 1; i < phases.size(); ++i) {
    // Phases 2 to 4 are the idles and 0 is the walk; two neighbours in the list must never be of
    // the same kind.
    const bool idle = phases[i] >= 2 && phases[i] <= 4, wasIdle = phases[i - 1] >= 2 && phases[i - 1] <= 4;
    EXPECT_NE(idle, wasIdle) << "at " << i;
    EXPECT_TRUE(idle || phases[i] == 0) << "at " << i << ": " << phases[i];
  }
}

TEST_F(RimefallBrainScene, AlertedIndricothereWeavesFastAndWide) {
  // A quarter and three quarters of one weave cycle at 34.482758 rad/s.
  const float quarter = kPi / 2 / 34.482758f;
  const float swings[] = {1.1f, -1.1f};
  for (int k = 0; k < 2; ++k) {
    SetUp();
    // The first run falls on a quarter of the cycle, about 0.046 s, where the sine is 1, the
    // second on three quarters, about 0.137 s, where it is -1. It has to follow SetUp, which puts
    // the clock back to 10.
    g_gameTime = quarter * (1 + 2 * k);
    Character& c = Add(125, 3000, kPi, 0);  // facing him, its target on him
    c.state = 1;
    c.afraid = 8;
    c.tgx = hunter_.x;
    c.tgz = hunter_.z;
    // Taken before the step, because the step moves the animal and with it the straight line to
    // the target.
    const float straight = CharactersManager::AngleOfVector(c.tgx - c.pos.x, c.tgz - c.pos.z);
    Step(c);
    // Brings the difference into -pi to pi; a heading stored as 5.18 would otherwise not compare
    // as the swing of -1.1 that it is.
    const float swing = std::remainder(c.tgalpha - straight, 2 * kPi);
    EXPECT_NEAR(swing, swings[k], 0.01f);
  }
}

// ---- the skid ----

TEST_F(RimefallBrainScene, TitanisTurningHardAtSpeedSkidsAlongItsOldHeading) {
  // The hunter lies 2.5 rad round from its heading; it runs east at 1.0.
  g_gameTime = 0;  // no weave this frame
  const float bearing = 2 * kPi - 2.5f;
  // The creature stands opposite the bearing, so the hunter lies along the bearing as seen from
  // it. 2 pi - 2.5 is 2.5 rad the short way round from heading 0.
  Character& c = Add(130, 5000, bearing + kPi, 0);
  c.state = 1;
  c.phase = 1;
  c.velocity = 1.0f;
  c.tgx = hunter_.x;  // it chases him already
  c.tgz = hunter_.z;
  const float x0 = c.pos.x, z0 = c.pos.z;
  Step(c);
  const float frameMs = kFrame * 1000;
  // The timer is in whole milliseconds: the frame's 16.67 counts as 16. The slide checked below
  // uses the unrounded frame time, giving 700 * 16.67 / 600, about 19.4 units.
  EXPECT_EQ(c.skidTime, 700 - 16);
  EXPECT_EQ(c.velocity, 0) << "stops dead";
  EXPECT_EQ(c.skidX, 1);
  EXPECT_EQ(c.skidZ, 0);
  EXPECT_NEAR(c.pos.x - x0, 700 * frameMs / 600, 0.01f) << "slides on at 700/600 units a millisecond";
  EXPECT_NEAR(c.pos.z, z0, 0.01f);

  int frames = 1;
  // The limit of 100 ends the loop even if the skid never runs out; the frame count below then
  // fails.
  while (c.skidTime > 0 && frames < 100) {
    const int skidBefore = c.skidTime;
    Step(c);
    ++frames;
    EXPECT_EQ(c.skidTime, std::max(0, skidBefore - 16)) << "no second skid starts while one runs";
  }
  // 43 frames spend 688 of the 700 ms, and the 44th takes the last 12 and stops at 0.
  EXPECT_EQ(frames, 44) << "700 ms of skid at 16 ms a frame";
}

TEST_F(RimefallBrainScene, SkiddingDiatrymaPlaysItsSkidAnimationUntil40msRemain) {
  Character& c = Add(120, 5000, 0, kPi);  // facing the hunter
  c.state = 1;
  c.afraid = 3;
  c.phase = 1;
  // The steps begin with 80, 64, 48 and 32 ms left. The first three are above 40 and play the
  // skid; the fourth is below and picks another phase.
  c.skidTime = 80;
  Step(c);
  EXPECT_EQ(c.phase, 5);
  EXPECT_EQ(c.skidTime, 64);
  Step(c);
  Step(c);
  EXPECT_EQ(c.skidTime, 32);
  EXPECT_EQ(c.phase, 5) << "the choice came before the last 16 ms were spent";
  Step(c);
  EXPECT_NE(c.phase, 5);
}

TEST_F(RimefallBrainScene, SwimmingTitanisFloatsBelowTheSurfaceAndNeverLeaps) {
  Flood(1024);
  Character& c = Add(130, 700, kPi, 0);  // facing the hunter inside its leap window
  c.state = 1;
  c.afraid = 8;
  c.scale = 1.2f;
  Step(c);
  EXPECT_NE(c.flags & 0x10000, 0);
  EXPECT_NE(c.phase, 10);
  EXPECT_EQ(c.phase, 8) << "swims at once";
  // The depth below the surface grows with the animal's scale: 195 * 1.2 is 234, so it floats at
  // 790.
  EXPECT_FLOAT_EQ(c.pos.y, 1024 - 195 * 1.2f);

  // Dries the map and empties the list, so the swimmer above is gone from here on.
  SetUp();
  Character& dry = Add(130, 700, kPi, 0);
  dry.state = 1;
  dry.afraid = 8;
  dry.scale = 1.2f;
  Step(dry);
  EXPECT_EQ(dry.phase, 10) << "on land the same bird leaps";
  EXPECT_EQ(dry.velocity, 1.1f);
}

// ---- the ambient animals ----

TEST_F(RimefallBrainScene, PigBoltsAndCalmsOnlyFarFromTheHunter) {
  struct Row {
    const char* what;
    float distance;
    int state;
    float afraid;
    bool observer;
    int stateAfter;
    bool scared;  // afraid renewed to 5..10 s
  };
  const Row rows[] = {
      {"a calm pig at 800 bolts, even from an observer", 800, 0, 0, true, 1, true},
      {"a calm pig at 900 stays calm", 900, 0, 0, false, 0, false},
      {"its fear ran out at 3000: flees on, walking", 3000, 1, 0, false, 1, false},
      {"its fear ran out at 1500: scared again", 1500, 1, 0, false, 1, true},
      {"its fear ran out beyond 4096: calm", 4100, 1, 0, false, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SetUp();
    hunter_.observer = r.observer;
    Character& c = Add(107, r.distance, 0, 0);
    c.state = r.state;
    c.afraid = r.afraid;
    // A new phase is picked when the animation ends, so the run or walk expected below can show
    // after one step.
    c.fTime = 0.99f;  // its animation ends this frame
    Step(c);
    EXPECT_EQ(c.state, r.stateAfter);
    if (r.scared) {
      EXPECT_GE(c.afraid, 5);
      EXPECT_LE(c.afraid, 10);
      EXPECT_EQ(c.phase, 1) << "runs";
    } else {
      EXPECT_EQ(c.afraid, 0);
    }
    if (r.stateAfter != 0) {
      // The target lies 2048 beyond the pig on the line from the hunter: 2848 from him for a pig
      // at 800, 5048 for one at 3000.
      EXPECT_NEAR(DistanceToHunter(c.tgx, c.tgz), r.distance + 2048, 1) << "straight away from him";
      if (!r.scared) {
        EXPECT_EQ(c.phase, 0) << "walks";
      }
    }
  }
}

TEST_F(RimefallBrainScene, ArchaeopteryxNeverComesLowerThan236OverTheGround) {
  Terrain* t = Terrain::GetInstance();
  // Heights are in steps of 64 units, so 20 makes 1280.
  std::memset(t->m_heightMap, 20, sizeof t->m_heightMap);  // 1280 units up
  const float ground = 1280;
  struct Row {
    float above;
    float after;
  };
  const float sink = 0.0625f * kFrame * 1000;
  // One frame sinks the bird by about 1.04. From 237 it would reach 235.96, under the floor of
  // 236, and is put at 256 instead; from 300 it just sinks; the last row ends at 236.5, above the
  // floor, and is left there.
  const Row rows[] = {{237, 256}, {300, 300 - sink}, {236.5f + sink, 236.5f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.above);
    Character& c = Add(108, 3000, 0, 0);
    c.phase = 1;  // gliding down
    c.prevPhase = 1;
    c.pos.y = ground + r.above;
    // Far ahead, so the bird does not reach its target and look for another in this frame.
    c.tgx = c.pos.x + 5000;
    Step(c);
    EXPECT_NEAR(c.pos.y - ground, r.after, 1e-3f);
  }
}

}  // namespace
