// The first game's ambient wanderers, flyers and giant, mostly on hand-made maps:
// flight from the hunter, idles, speeds, the camera-distance gates, the
// flyers' height band and the Brachiosaurus' deep-water targets, on a
// painted pond and on the sample map's own lake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "Support/AiWorld.h"
#include "SamplePack.h"
#include "Support/GameChoice.h"
#include "Support/SampleData.h"

namespace {

using Math::kPi;
constexpr int kMoschops = 7, kGallimimus = 8, kPteranodon = 10, kDimetrodon = 11, kBrachiosaurus = 12;

class AmbientBrainsTest : public vktest::AiWorld {
 protected:
  void SetUp() override {
    AiWorld::SetUp();
    for (int type : {kMoschops, kGallimimus, 9, kPteranodon, kDimetrodon, kBrachiosaurus})
      for (int p = 0; p <= 6; ++p) cm().m_characterInfos[type].animations[p].length = 1;
  }
  void Fresh() {
    AiWorld::TearDown();
    SetUp();
  }
  // The water depth at a point.
  static float Depth(float x, float z) { return terrain().GetWaterLevel(x, z, 0) - terrain().GetHeight(x, z); }
  // 20000 steps of the Brachiosaurus: every new walk target lies in water
  // 200 to 400 deep (each also handed to onTarget), and it never leaves the
  // water.
  template <class OnTarget>
  static void FollowDeepWaterTargets(Character& c, const char* water, std::set<std::pair<float, float>>& targets,
                                       OnTarget onTarget) {
    for (int frame = 0; frame < 20000; ++frame) {
      BrachiosaurusNearCamera(&c);
      if (targets.insert({c.tgx, c.tgz}).second) {
        const float depth = Depth(c.tgx, c.tgz);
        EXPECT_GE(depth, 200) << "target " << targets.size();
        EXPECT_LE(depth, 400) << "target " << targets.size();
        onTarget(c.tgx, c.tgz);
      }
      ASSERT_GT(Depth(c.pos.x, c.pos.z), 0) << "it stays in the " << water << ", frame " << frame;
    }
  }
};

TEST_F(AmbientBrainsTest, WalkingMoschopsRunsFromANearHunterInStepAndTurnsAtTheAlarmedRate) {
  cm().m_characterInfos[kMoschops].animations[0].length = 2;  // the run
  Character& c = Creature(kMoschops, Centre(500, 500), 0);
  c.phase = 1;  // the walk
  c.fTime = 0.5f;
  c.tgx = c.pos.x + 3000;
  HunterAt({c.pos.x + 800, c.pos.y, c.pos.z});
  MoschopsBrain(&c);
  EXPECT_EQ(c.state, 1);
  EXPECT_GE(c.afraid, 5);
  EXPECT_LE(c.afraid, 10);
  EXPECT_EQ(c.phase, 0) << "the run, in the same frame";
  EXPECT_NEAR(c.fTime, 2 * 0.5f / 1 + 0.064f, 1e-5f) << "in step with the walk";
  EXPECT_NEAR(c.tgx, Centre(500, 500).x - 2048, 0.01f) << "straight away from him";
  // The frame steers by the target it started with; the next one turns
  // away: the mean of pi and 0 is a quarter turn, demanded at the alarmed
  // factor 1.5 and without the walk's 5/7.
  MoschopsBrain(&c);
  const AiFrame& f = CurrentAiFrame();
  EXPECT_NEAR(f.yawGap, kPi / 2, 0.01f);
  EXPECT_NEAR(f.turnDemand, (f.yawGap * 1.4f + 0.8f) * 1.5f, 1e-4f);
  EXPECT_GT(c.alpha, 0) << "turning";
}

TEST_F(AmbientBrainsTest, AlarmThatRunsOutCalmsOnlyBeyond4096) {
  struct Case {
    float distance;
    int state;
  };
  for (const Case& k : {Case{3000, 1}, Case{4100, 0}}) {
    SCOPED_TRACE(k.distance);
    Fresh();
    Character& c = Creature(kDimetrodon, Centre(500, 500), kPi);
    c.state = 1;
    c.phase = 0;  // walking away
    HunterAt({c.pos.x + k.distance, c.pos.y, c.pos.z});
    const Math::Vector3 start = c.pos;
    DimetrodonBrain(&c);
    EXPECT_EQ(c.state, k.state);
    EXPECT_EQ(c.afraid, 0) << "no new alarm beyond 2048";
    if (k.state == 1) {
      EXPECT_NEAR(c.tgx, start.x - 2048, 0.01f);
    } else {
      EXPECT_GE(std::fabs(c.tgx - start.x) + std::fabs(c.tgz - start.z), 1024) << "a new random target";
      EXPECT_LE(std::fabs(c.tgx - start.x), 2048);
      EXPECT_LE(std::fabs(c.tgz - start.z), 2048);
    }
  }
}

TEST_F(AmbientBrainsTest, IdleKeepsItsHeadingAndRunsItsSpeedDown) {
  Character& c = Creature(kMoschops, Centre(500, 500), 1);
  c.phase = 3;  // the first idle
  c.velocity = 0.5f;
  c.tgx = c.pos.x - 3000;
  HunterAt({c.pos.x + 20000, c.pos.y, c.pos.z});
  MoschopsBrain(&c);
  EXPECT_EQ(c.phase, 3);
  EXPECT_EQ(c.alpha, 1);
  EXPECT_EQ(c.lookx, std::cos(1.0f));
  EXPECT_FLOAT_EQ(c.velocity, 0.5f - CurrentAiFrame().frameMs / 1024);
}

TEST_F(AmbientBrainsTest, RunningSpeedOfEachSpeciesTimesItsScale) {
  struct Case {
    int type;
    void (*brain)(Character*);
    int run;
    float speed;
  };
  for (const Case& k : {Case{kGallimimus, GallimimusBrain, 0, 0.9f}, Case{kMoschops, MoschopsBrain, 0, 0.6f},
                        Case{kDimetrodon, DimetrodonBrain, 1, 0.6f}}) {
    SCOPED_TRACE(k.type);
    Fresh();
    Character& c = Creature(k.type, Centre(500, 500), kPi);  // facing away from the hunter
    c.scale = 1.5f;
    c.state = 1;
    c.afraid = 6;
    c.phase = k.run;
    HunterAt({c.pos.x + 1000, c.pos.y, c.pos.z});
    k.brain(&c);
    EXPECT_EQ(c.phase, k.run);
    EXPECT_FLOAT_EQ(CurrentAiFrame().speed, k.speed * 1.5f);
  }
}

TEST_F(AmbientBrainsTest, CreaturesBeyondTheirGateDistanceDoNotChange) {
  struct Case {
    int type;
    void (*gate)(Character*);
    float distance;
  };
  const Case cases[] = {
      {kMoschops, MoschopsNearCamera, 20428.8f},         {kGallimimus, GallimimusNearCamera, 20428.8f},
      {kDimetrodon, DimetrodonNearCamera, 20428.8f},     {kPteranodon, PterosaurNearCamera, 24320},
      {kBrachiosaurus, BrachiosaurusNearCamera, 23347.201f},
  };
  const auto Same = [](const Character& a, const Character& b) {
    return a.pos.x == b.pos.x && a.pos.y == b.pos.y && a.pos.z == b.pos.z && a.alpha == b.alpha &&
           a.gamma == b.gamma && a.phase == b.phase && a.fTime == b.fTime && a.prevPhase == b.prevPhase &&
           a.ppMorph == b.ppMorph && a.tgx == b.tgx && a.tgz == b.tgz && a.tgalpha == b.tgalpha &&
           a.velocity == b.velocity && a.turnRate == b.turnRate && a.state == b.state && a.afraid == b.afraid &&
           a.targetTime == b.targetTime && a.noFind == b.noFind;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    Fresh();
    // Near its target and alarmed with the hunter close: everything would change.
    Character& c = Creature(k.type, Centre(500, 500), 0.5f);
    c.pos.y += 2000;
    c.phase = -1;
    c.fTime = 0.5f;
    c.state = 2;
    c.velocity = 0.3f;
    c.turnRate = 0.4f;
    HunterAt({c.pos.x + 300, c.pos.y, c.pos.z});
    c.cameraDistance = std::nextafter(k.distance, 1e9f);
    const Character before = c;
    k.gate(&c);
    EXPECT_TRUE(Same(c, before)) << "beyond the gate";
    c.cameraDistance = k.distance;
    k.gate(&c);
    EXPECT_FALSE(Same(c, before)) << "at the gate distance the brain runs";
    EXPECT_GE(c.phase, 0);
    if (k.type == kBrachiosaurus) {
      EXPECT_EQ(c.phase, 1) << "a new giant starts standing";
    }
  }
}

TEST_F(AmbientBrainsTest, ThePassLeavesCreaturesBeyondTheirGatesAsTheyAre) {
  struct Case {
    int type;
    float distance;
  };
  const Case cases[] = {{kMoschops, 20428.8f},    {kGallimimus, 20428.8f},       {kDimetrodon, 20428.8f},
                        {kPteranodon, 24320},     {kBrachiosaurus, 23347.201f}};
  for (const Case& k : cases) {
    Character& c = Creature(k.type, Centre(500 + 10 * k.type, 500), 0.5f);
    c.pos.y += 2000;
    c.state = 2;
    c.fTime = 0.5f;
    c.cameraDistance = std::nextafter(k.distance, 1e9f);
  }
  HunterAt(Centre(540, 500));
  std::vector<Character> before(cm().m_characters, cm().m_characters + cm().m_charactersCount);
  g_gameTimeStep = 1 / 60.0f;
  UpdateAI();
  for (int i = 0; i < cm().m_charactersCount; ++i) {
    const Character& c = cm().m_characters[i];
    SCOPED_TRACE(c.cType);
    // Only the pass's own walk-target clock runs on.
    EXPECT_EQ(c.pos.x, before[i].pos.x);
    EXPECT_EQ(c.pos.y, before[i].pos.y);
    EXPECT_EQ(c.alpha, before[i].alpha);
    EXPECT_EQ(c.fTime, before[i].fTime);
    EXPECT_EQ(c.state, before[i].state);
    EXPECT_EQ(c.tgx, before[i].tgx);
    EXPECT_GT(c.targetTime, before[i].targetTime);
  }
  for (int i = 0; i < cm().m_charactersCount; ++i) cm().m_characters[i].cameraDistance = cases[i].distance;
  UpdateAI();
  g_gameTimeStep = 0;
  for (int i = 0; i < cm().m_charactersCount; ++i) {
    SCOPED_TRACE(cm().m_characters[i].cType);
    EXPECT_NE(cm().m_characters[i].fTime, before[i].fTime) << "within its gate the brain runs";
  }
}

TEST_F(AmbientBrainsTest, FlyerSwingsBetweenItsHeightsOver2000Frames) {
  const float ground = kGround * 64.0f;
  Character& c = Creature(kPteranodon, Centre(500, 500), 0);
  c.pos.y = ground + 2000;
  c.phase = 0;
  const float frameMs = CurrentAiFrame().frameMs;
  // Phases switch only at an animation's end (1 s here), so the flyer
  // overshoots the switching heights by at most one animation of climb or
  // descent.
  const float climbPerSecond = frameMs / 6 / CurrentAiFrame().dt, sinkPerSecond = frameMs / 16 / CurrentAiFrame().dt;
  float low = 1e9f, high = -1e9f;
  bool banded = false, sank = false, climbedAgain = false;
  for (int frame = 0; frame < 2000; ++frame) {
    PterosaurBrain(&c);
    const float above = c.pos.y - ground;
    ASSERT_GE(above, 236) << "frame " << frame;
    if (above > 2800) banded = true;
    if (!banded) continue;
    low = std::fmin(low, above);
    high = std::fmax(high, above);
    if (c.phase == 1) sank = true;
    if (sank && c.phase == 0) climbedAgain = true;
  }
  ASSERT_TRUE(banded);
  EXPECT_TRUE(sank);
  EXPECT_TRUE(climbedAgain);
  EXPECT_LT(low, 1800);
  EXPECT_GE(low, 1800 - sinkPerSecond - 1);
  EXPECT_GT(high, 2800);
  EXPECT_LE(high, 2800 + climbPerSecond + 1);

  // A frame that would end below 236 above the ground ends at 256.
  c.phase = 1;
  c.fTime = 0;
  c.pos.y = ground + 236.5f;
  PterosaurBrain(&c);
  EXPECT_FLOAT_EQ(c.pos.y, ground + 256);
}

TEST_F(AmbientBrainsTest, BrachiosaurusKeepsItsTargetsInDeepWaterOnAPond) {
  // A deep pond of 16 x 16 cells (256 deep) in a shallow ring (64 deep)
  // on dry land: a walk target drawn within 2048 often falls outside it.
  Water(484, 511, 484, 511, kGround + 4);
  Raise(484, 512, 484, 512, kGround + 3);
  Raise(490, 506, 490, 506, kGround);
  Character& c = Creature(kBrachiosaurus, Centre(498, 498), 0);
  ASSERT_GE(Depth(c.pos.x, c.pos.z), 200);
  std::set<std::pair<float, float>> targets;
  FollowDeepWaterTargets(c, "pond", targets, [](float, float) {});
  EXPECT_GE(targets.size(), 4u);
}

TEST_F(AmbientBrainsTest, BrachiosaurusKeepsItsTargetsInDeepWaterOfTheSampleMapsLake) {
  VKTEST_USE_GAME(0);
  // The first sample map's own lake, as a hunt loads its layers and its
  // water records: too deep in the middle, its bed rising towards the dry
  // banks, so water 200 to 400 deep is a ring between the two.
  vktest::SampleData data(0);
  ASSERT_TRUE(data.initialised());
  Terrain& t = terrain();
  t.SetMap("area1", 1);
  ASSERT_EQ(t.Load(0), 1.0f);
  ASSERT_EQ(t.Load(1), 1.0f);
  t.LoadRST("area1");
  const samplepack::SampleMap map = samplepack::SampleMapParameters(0, "area1");
  Math::Vector3 middle = Centre(map.lakeI, map.lakeJ);
  middle.y = t.GetHeight(middle.x, middle.z);
  ASSERT_GT(Depth(middle.x, middle.z), 400) << "the lake's middle";
  const float bank = (map.lakeI + map.lakeRadius + 4 + 0.5f) * kCell;
  ASSERT_LE(Depth(bank, middle.z), 0) << "beyond the lake's edge";
  Character& c = Creature(kBrachiosaurus, middle, 0);
  std::set<std::pair<float, float>> targets;
  float nearest = 1e9f, farthest = 0;
  FollowDeepWaterTargets(c, "lake", targets, [&](float x, float z) {
    const float away = std::hypot(x - middle.x, z - middle.z);
    nearest = std::min(nearest, away);
    farthest = std::max(farthest, away);
  });
  EXPECT_GE(targets.size(), 4u);
  // The bed rises a height unit (64) a cell from 4 cells out: 400 deep
  // about 6 cells from the middle, 200 about 9 cells, dry from 12 on.
  EXPECT_GT(nearest, 4.5f * kCell) << "the middle is too deep";
  EXPECT_LT(farthest, 11 * kCell) << "the shallows by the banks are too shallow";
}

}  // namespace
