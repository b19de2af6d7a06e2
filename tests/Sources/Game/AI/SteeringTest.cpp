// The steering toolkit on small hand-made maps: headings, path probes,
// free ways, moves, turns, tilt, place suitability and walk targets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Support/AiWorld.h"
#include "Support/TestSupport.h"

namespace {

using Math::kPi;
constexpr float kDegree = 0.0174532924f;

using SteeringTest = vktest::AiWorld;

TEST(Headings, AngleOfVectorMeanAngleAndWrap) {
  struct Case {
    float x, z, angle, tolerance;
  };
  // The search settles within about pi / 4096 of the true heading.
  const Case angles[] = {
      {0, 0, 0.000767f, 2e-5f},          {-1, 0, kPi - 0.000767f, 2e-5f}, {1, 0, 0.000767f, 2e-5f},
      {1, 1, kPi / 4, 0.0008f},          {-1, 1, 3 * kPi / 4, 0.0008f},   {-1, -1, 5 * kPi / 4, 0.0008f},
      {1, -1, 7 * kPi / 4, 0.0008f},     {0, 1, kPi / 2, 0.0008f},        {3, 4, std::atan2(4.0f, 3.0f), 0.0008f},
  };
  for (const Case& k : angles)
    EXPECT_NEAR(CharactersManager::AngleOfVector(k.x, k.z), k.angle, k.tolerance) << k.x << ", " << k.z;

  EXPECT_NEAR(CharactersManager::MeanAngle(0.2f, 6.0f), 0.2f + 2 * kPi - 6.0f, 1e-5f) << "not the heading across 0";
  EXPECT_FLOAT_EQ(CharactersManager::MeanAngle(1, 2), 1.5f);
  EXPECT_NEAR(CharactersManager::MeanAngle(6.0f, 0.2f), 6.0f - 0.2f, 1e-5f);
  EXPECT_NEAR(CharactersManager::MeanAngle(0.1f, 6.28f), 0.1f + 2 * kPi - 6.28f, 1e-5f);

  EXPECT_NEAR(WrapAngle(-0.5f), 2 * kPi - 0.5f, 1e-5f);
  EXPECT_NEAR(WrapAngle(7.0f), 7.0f - 2 * kPi, 1e-5f);
  EXPECT_NEAR(WrapAngle(1.0f), 1.0f, 1e-6f);
}

TEST_F(SteeringTest, FreeWayClearSideAndAllBlocked) {
  // Clear ahead: nothing changes.
  Character& c = Creature(18, Centre(100, 100), 0.5f);
  c.stuck = 3;
  LookForAWay(&c, true, true);
  EXPECT_EQ(c.tgalpha, 0.5f);
  EXPECT_EQ(c.stuck, 0);

  // A wide object three cells ahead: 15 degrees to the left is the first free way.
  Object(103, 100, 100);
  c.tgalpha = 0;
  EXPECT_GT(CountBlockedSteps(&c, true, true), 0);
  EXPECT_EQ(CountBlockedSteps(&c, true, false), 0) << "objects only when asked";
  LookForAWay(&c, true, true);
  EXPECT_NEAR(c.tgalpha, 15 * kDegree, 1e-6f);
  EXPECT_EQ(c.stuck, 1);

  // Water all round: 330 degrees below the start, not wrapped.
  Water(90, 110, 90, 110);
  c.tgalpha = 1;
  LookForAWay(&c, true, true);
  EXPECT_NEAR(c.tgalpha, 1 - 330 * kDegree, 1e-5f);
  EXPECT_EQ(c.stuck, 2);
  EXPECT_EQ(CountBlockedSteps(&c, false, false), 0) << "water only when asked";

  // At the map's edge every step past column 4 is blocked.
  Character& edge = Creature(18, Centre(6, 100), kPi);
  EXPECT_EQ(CountBlockedSteps(&edge, false, false), 10) << "x below 1024";

  // In Survive mode nothing blocks.
  g_survivalMode = true;
  EXPECT_EQ(CountBlockedSteps(&c, true, true), 0);
  EXPECT_EQ(CountBlockedSteps(&edge, true, true), 0);
}

TEST_F(SteeringTest, PlaceProbes) {
  struct Case {
    const char* what;
    std::function<void()> paint;
    bool water, objects, blocked;
  };
  const Case cases[] = {
      {"flat", [] {}, true, true, false},
      {"water beside, tested", [] { Water(101, 101, 100, 100); }, true, false, true},
      {"water beside, not tested", [] { Water(101, 101, 100, 100); }, false, false, false},
      {"water on the far diagonal is not looked at", [] { Water(101, 101, 99, 99); }, true, false, false},
      {"water on the near diagonal", [] { Water(101, 101, 101, 101); }, true, false, true},
      {"a steep step", [] { Raise(101, 101, 100, 101, 20); }, false, false, true},
      {"a gentle step", [] { Raise(101, 101, 100, 101, 11); }, false, false, false},
      {"an object of radius 10 in the cell", [] { Object(100, 100, 10); }, false, true, true},
      {"an object of radius 9 is passed", [] { Object(100, 100, 9); }, false, true, false},
      {"an object, not tested", [] { Object(101, 100, 50); }, false, false, false},
      {"a wide object in the next cell", [] { Object(101, 100, 200); }, false, true, true},
      {"beyond the object's reach", [] { Object(102, 102, 100); }, false, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    k.paint();
    Math::Vector3 p = Centre(100, 100);
    p.y = 0;
    EXPECT_EQ(IsPlaceBlocked(p, k.water, k.objects), k.blocked);
    if (!k.blocked) {
      EXPECT_EQ(p.y, terrain().GetHeight(p.x, p.z)) << "the probe follows the ground";
    }
  }
  // Outside the water test a probe may stand in water only near its own height.
  SetUp();
  Water(100, 100, 100, 100);
  Math::Vector3 p = Centre(100, 100);
  p.y = 640 + 65;
  EXPECT_TRUE(IsPlaceBlocked(p, false, false));
  p.y = 640 + 60;
  EXPECT_FALSE(IsPlaceBlocked(p, false, false));
  Math::Vector3 out{3 * 256.0f + 10, 0, -100 * 256.0f};
  EXPECT_TRUE(IsPlaceBlocked(out, false, false));
  EXPECT_TRUE(IsStepBlocked(out, false));
}

TEST_F(SteeringTest, MovesWholeQuarterOrHalfSteps) {
  // Open ground: the whole step, on the ground.
  Raise(0, 1023, 0, 1023, 12);
  Character& c = Creature(18, Centre(100, 100));
  const Math::Vector3 start = c.pos;
  MoveCharacter(&c, 100, 0, true);
  EXPECT_FLOAT_EQ(c.pos.x, start.x + 100);
  EXPECT_FLOAT_EQ(c.pos.y, 768);

  // Water in column 102 blocks every point of column 101: the full step
  // becomes three quarters, a half, a quarter or nothing.
  Water(102, 102, 100, 100);
  struct Case {
    float x0, dx, moved;
  };
  for (const Case& k : {Case{25610, 300, 225}, Case{25610, 400, 200}, Case{25610, 600, 150}, Case{25850, 100, 0}}) {
    SCOPED_TRACE(k.dx);
    c.pos = {k.x0, 0, start.z};
    MoveCharacter(&c, k.dx, 0, true);
    EXPECT_FLOAT_EQ(c.pos.x, k.x0 + k.moved);
  }

  // Standing on a blocked spot: half of every step, untested, y kept.
  c.pos = Centre(101, 100);
  c.pos.y = 5;
  MoveCharacter(&c, 100, 40, true);
  EXPECT_FLOAT_EQ(c.pos.x, Centre(101, 100).x + 50);
  EXPECT_FLOAT_EQ(c.pos.z, Centre(101, 100).z + 20);
  EXPECT_EQ(c.pos.y, 5);

  // In Survive mode the creature walks into the water.
  g_survivalMode = true;
  c.pos = start;
  MoveCharacter(&c, 300, 0, true);
  EXPECT_FLOAT_EQ(c.pos.x, start.x + 300);
}

TEST_F(SteeringTest, TurnsByKindAndTheShortWay) {
  struct Case {
    int kind;
    float afraid, rateStep, changePerRate;
  };
  const float ms = 16;
  const Case cases[] = {
      {1, 0, ms * 0.0055555557f, ms / 1024}, {1, 1, ms * 0.00625f, ms / 1024},
      {2, 0, ms * 0.002173913f, ms / 1024},  {3, 0, ms * 0.0038461538f, ms / 1024},
      {0, 0, ms * 0.0025f, ms * 0.001633987f}, {7, 1, ms * 0.0025f, ms * 0.001633987f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    SetUp();
    Character& c = Creature(18, Centre(100, 100), 1.0f);
    c.tgalpha = 2.0f;
    c.afraid = k.afraid;
    RotateCharacter(&c, true, -1, 0.8f, 1.4f, 1.5f, k.kind);
    const AiFrame& f = CurrentAiFrame();
    EXPECT_FLOAT_EQ(f.yawGap, 1.0f);
    EXPECT_FLOAT_EQ(f.turnDemand, (1 * 1.4f + 0.8f) * (k.afraid != 0 ? 1.5f : 1));
    EXPECT_FLOAT_EQ(c.turnRate, k.rateStep);
    EXPECT_FLOAT_EQ(f.turnStep, k.rateStep * k.changePerRate);
    EXPECT_FLOAT_EQ(c.alpha, 1.0f + f.turnStep);
  }

  Character& c = Creature(18, Centre(100, 100), 0.1f);
  // The short way round across 0, slowed in the slow phase.
  c.tgalpha = 6.0f;
  c.phase = 1;
  RotateCharacter(&c, true, 1, 0.2f, 1, 1, 0);
  const AiFrame& f = CurrentAiFrame();
  EXPECT_NEAR(f.yawDiff, 5.9f, 1e-5f);
  EXPECT_NEAR(f.yawGap, 2 * kPi - 5.9f, 1e-5f);
  EXPECT_NEAR(f.turnDemand, -(f.yawGap + 0.2f) * 0.71428573f, 1e-5f);
  EXPECT_LT(c.turnRate, 0);
  // No turn asked for within 0.02 rad; without turn only the gap is measured.
  c.alpha = 1;
  c.tgalpha = 1.02f;
  c.turnRate = 0;
  RotateCharacter(&c, true, -1, 0.8f, 1.4f, 1.5f, 3);
  EXPECT_EQ(f.turnDemand, 0);
  c.tgalpha = 3;
  RotateCharacter(&c, false, -1, 0.8f, 1.4f, 1.5f, 3);
  EXPECT_FLOAT_EQ(f.yawGap, 2);
  EXPECT_EQ(c.alpha, 1);
  // A change larger than the gap snaps onto the target.
  c.alpha = 1;
  c.tgalpha = 1.05f;
  c.turnRate = 50;
  RotateCharacter(&c, true, -1, 0.8f, 1.4f, 1.5f, 3);
  EXPECT_FLOAT_EQ(c.alpha, 1.05f);
}

TEST_F(SteeringTest, TiltSpeedAndLean) {
  // A ramp rising along x by one height byte (64) per cell: 0.25 per unit.
  for (int col = 0; col < 256; ++col) Raise(col, col, 0, 1023, static_cast<std::uint8_t>(col));
  Character& c = Creature(18, Centre(100, 100));
  CurrentAiFrame().frameMs = 1000;
  TiltCharacter(&c, 128, 64, 0.6f, 0.4f);
  EXPECT_FLOAT_EQ(c.pos.y, terrain().GetHeight(c.pos.x, c.pos.z));
  EXPECT_NEAR(c.beta, -2 * 0.25f / 3.2f, 1e-5f) << "nose up the slope";
  EXPECT_NEAR(c.targetRoll, 0, 1e-6f);
  // Facing across the slope it rolls instead; the limit holds.
  c.alpha = kPi / 2;
  c.lookx = 0;
  c.lookz = 1;
  TiltCharacter(&c, 128, 64, 0.6f, 0.01f);
  EXPECT_FLOAT_EQ(c.targetRoll, 0.01f) << "the right side is the higher";
  EXPECT_NEAR(c.beta, 0, 1e-6f) << "eased back within the step";

  // Speed rises by frameMs / 1024 and falls by frameMs / 256, times scale.
  SetUp();
  Character& s = Creature(18, Centre(100, 100));
  s.scale = 2;
  AiFrame& f = CurrentAiFrame();
  f.speed = 0.5f;
  ThinkSpeed(&s, -1, 1 / 12.0f, 0.125f, 0.3f);
  EXPECT_FLOAT_EQ(f.speed, 1.0f);
  EXPECT_FLOAT_EQ(s.velocity, 16 / 1024.0f);
  EXPECT_NEAR(s.pos.x, Centre(100, 100).x + 16 / 1024.0f * 16, 1e-3f);
  s.velocity = 1;
  f.speed = 0;
  s.turnRate = 0.8f;
  ThinkSpeed(&s, -1, 1 / 12.0f, 0.125f, 0.3f);
  EXPECT_FLOAT_EQ(s.velocity, 1 - 16 / 256.0f);
  EXPECT_FLOAT_EQ(s.targetRoll, 0.1f) << "leans into the turn";
  EXPECT_FLOAT_EQ(s.gamma, 16 / 2048.0f);
}

TEST_F(SteeringTest, PlaceSuitability) {
  struct Case {
    const char* what;
    int cType;
    std::function<void()> paint;
    bool survive, good;
  };
  const Case cases[] = {
      {"open land", 18, [] {}, false, true},
      {"water near", 18, [] { Water(101, 101, 100, 100); }, false, false},
      {"bit 5 near", 18, [] { terrain().m_cellFlags[Cell(100, 101)] |= 0x20; }, false, false},
      {"water near in Survive mode", 18, [] { Water(101, 101, 100, 100); }, true, true},
      {"a slope", 18, [] { Raise(101, 101, 100, 101, 20); }, false, false},
      {"a gentle slope", 18, [] { Raise(101, 101, 100, 101, 12); }, false, true},
      {"a slope in Survive mode", 18, [] { Raise(101, 101, 100, 101, 20); }, true, false},
      {"an object of radius 8", 18, [] { Object(100, 100, 8); }, false, false},
      {"a wide object in the next cell", 18, [] { Object(101, 100, 200); }, false, false},
      {"an object of radius 7", 18, [] { Object(100, 100, 7); }, false, true},
      {"brachiosaurus on land", 12, [] {}, false, false},
      {"brachiosaurus in water 256 deep", 12, [] { Water(90, 110, 90, 110); }, false, true},
      {"brachiosaurus in water 128 deep", 12, [] { Water(90, 110, 90, 110, kGround + 2); }, false, false},
      {"brachiosaurus in water 448 deep", 12, [] { Water(90, 110, 90, 110, kGround + 7); }, false, false},
      {"brachiosaurus near bit 5",
       12,
       [] {
         Water(90, 110, 90, 110);
         terrain().m_cellFlags[Cell(100, 99)] |= 0x20;
       },
       false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    k.paint();
    g_survivalMode = k.survive;
    EXPECT_EQ(IsGoodPlace(Centre(100, 100), k.cType), k.good);
  }
  SetUp();
  EXPECT_FALSE(IsGoodPlace(Centre(3, 100), 18));
  EXPECT_FALSE(IsGoodPlace(Centre(100, 1021), 18));
  // A species whose brain is the brachiosaurus' follows its rules.
  BrainRemapTable()[18] = 13;
  EXPECT_FALSE(IsGoodPlace(Centre(100, 100), 18));
}

TEST_F(SteeringTest, WalkTargets) {
  Character& c = Creature(18, Centre(500, 500));
  c.targetTime = 12;
  SetNewTargetPlace(&c, 2048, 100);
  const float dx = std::fabs(c.tgx - c.pos.x), dz = std::fabs(c.tgz - c.pos.z);
  EXPECT_GE(dx + dz, 1024);
  EXPECT_LE(std::fmax(dx, dz), 2048 + 1024 * 100);
  EXPECT_TRUE(IsGoodPlace({c.tgx, 0, c.tgz}, 18));
  EXPECT_EQ(c.targetTime, 0);

  // With water everywhere the unlimited search gives up, warns and keeps the target.
  Water(0, 1023, 0, 1023);
  c.tgx = 1234;
  c.tgz = -5678;
  c.targetTime = 40;
  vktest::StderrCapture capture;
  SetNewTargetPlace(&c, 2048, 0);
  const std::string log = capture.Take();
  EXPECT_NE(log.find("AI: Failed to find new target place for character of type 18 at pos"), std::string::npos) << log;
  EXPECT_NE(log.find("in 4096 iterations."), std::string::npos) << log;
  EXPECT_EQ(c.tgx, 1234);
  EXPECT_EQ(c.tgz, -5678);
  EXPECT_EQ(c.targetTime, 0);

  // A few tries without success.
  vktest::StderrCapture few;
  SetNewTargetPlace(&c, 2048, 3);
  EXPECT_NE(few.Take().find("in 3 iterations."), std::string::npos);

  // Deep water targets: taken between 200 and 400 deep, and at the 128th
  // try whatever the water.
  SetUp();
  Character& w = Creature(12, Centre(500, 500));
  SetNewWaterTargetPlace(&w, 2048, 0);
  EXPECT_NE(w.tgx, w.pos.x) << "land only: the 128th candidate is taken";
  EXPECT_EQ(w.targetTime, 0);
  w.tgx = 1;
  SetNewWaterTargetPlace(&w, 2048, 100);
  EXPECT_EQ(w.tgx, 1) << "its tries ran out first";
  Water(0, 1023, 0, 1023);
  SetNewWaterTargetPlace(&w, 2048, 1);
  EXPECT_NE(w.tgx, 1);
  EXPECT_GE(w.tgx, 1024);

  // Idle wandering: only calm creatures near their target.
  SetUp();
  Character& e = Creature(18, Centre(500, 500));
  e.afraid = 2;
  CurrentAiFrame().targetDist = 100;
  e.state = 1;
  EXPECT_EQ(ExploreArea(&e, 2048), 1);
  EXPECT_EQ(e.afraid, 2);
  e.state = 0;
  EXPECT_EQ(ExploreArea(&e, 2048), 0);
  EXPECT_EQ(e.afraid, 0);
  EXPECT_NE(e.tgx, e.pos.x);
  CurrentAiFrame().targetDist = 500;
  EXPECT_EQ(ExploreArea(&e, 2048), 1);
}

TEST_F(SteeringTest, SelectWayAimsWeavesAndStartsDetours) {
  Character& c = Creature(18, Centre(100, 100), 0.4f);
  AiFrame& f = CurrentAiFrame();
  f.toTarget = {0, 0, 1000};
  f.hunterDist = 10000;
  SelectWay(&c, 2048, false, 1, 0.333f, true, 8, 48, 80);
  EXPECT_NEAR(c.tgalpha, (kPi / 2 + 0.4f) / 2, 1e-3f);

  // A running detour keeps the heading; a near hunter ends it.
  c.noFind = 5;
  c.tgalpha = 3;
  SelectWay(&c, 2048, false, 1, 0.333f, true, 8, 48, 80);
  EXPECT_EQ(c.noFind, 4);
  EXPECT_FLOAT_EQ(c.tgalpha, 3);
  f.hunterDist = 1000;
  SelectWay(&c, 2048, false, 1, 0.333f, true, 8, 48, 80);
  EXPECT_EQ(c.noFind, 0);

  // The weave.
  g_gameTime = 1;
  SelectWay(&c, 2048, true, 2, 0.333f, true, 8, 48, 80);
  EXPECT_NEAR(c.tgalpha, (kPi / 2 + 0.4f) / 2 + 0.333f * std::sin(2.0f), 1e-3f);

  // Blocked all round: past the stuck limit a detour of 48 + 80 r frames starts.
  Water(90, 110, 90, 110);
  c.stuck = 8;
  SelectWay(&c, 0, false, 1, 0.333f, true, 8, 48, 80);
  EXPECT_EQ(c.stuck, 0);
  EXPECT_GE(c.noFind, 48);
  EXPECT_LT(c.noFind, 128);
  EXPECT_GE(c.tgalpha, 0);
  EXPECT_LE(c.tgalpha, 2 * kPi) << "wrapped";
}

}  // namespace
