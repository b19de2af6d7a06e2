// The Iguanodon and the Chasmosaurus on a flat hand-made map: flight or
// attack by the hunter's distance and the wound, the charge and the kill,
// the uneven turn, and the Chasmosaurus' kill on contact.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "Support/AiWorld.h"

namespace {

using Math::kPi;
constexpr int kIguanodon = 33, kChasmosaurus = 20;

class HerbivoreBrainsTest : public vktest::AiWorld {
 protected:
  void SetUp() override {
    AiWorld::SetUp();
    for (int type : {kIguanodon, kChasmosaurus})
      for (int p = 0; p <= 10; ++p) cm().m_characterInfos[type].animations[p].length = 1;
  }

  // An alarmed creature at cell (500, 500) heading along +x, the hunter
  // `distance` ahead of it on the same ground.
  Character& Alarmed(int type, float distance) {
    Character& c = Creature(type, Centre(500, 500), 0);
    c.state = 1;
    c.afraid = 8;
    c.phase = 1;
    HunterAt({c.pos.x + distance, c.pos.y, c.pos.z});
    return c;
  }
};

TEST_F(HerbivoreBrainsTest, IguanodonFleesUnhurtFromAFarHunterAndMakesForHimOtherwise) {
  struct Case {
    const char* what;
    int bloodTimer;
    float distance;
    bool flees;
  };
  const Case cases[] = {
      {"unhurt, beyond 2560", 0, 3000, true},
      {"wounded, beyond 2560", 1, 3000, false},
      {"unhurt, within 2560", 0, 2400, false},
      {"wounded, far, still within 6000", 40, 5900, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    AiWorld::TearDown();
    SetUp();
    Character& c = Alarmed(kIguanodon, k.distance);
    c.bloodTimer = k.bloodTimer;
    const Math::Vector3 start = c.pos;
    IguanodonBrain(&c);
    EXPECT_EQ(c.state, 1);
    EXPECT_FLOAT_EQ(c.afraid, k.flees ? 8 - CurrentAiFrame().dt : 8) << "renewed within 6000";
    EXPECT_EQ(c.targetTime, 0);
    if (k.flees) {
      EXPECT_NEAR(c.tgx, start.x - 2048, 0.01f) << "2048 straight away from him";
      EXPECT_NEAR(c.tgz, start.z, 0.01f);
    } else {
      EXPECT_EQ(c.tgx, hunter.x);
      EXPECT_EQ(c.tgz, hunter.z);
    }
  }
}

TEST_F(HerbivoreBrainsTest, IguanodonBeyond6000FleesUntilItsFearRunsOutThenCalms) {
  const float dt = CurrentAiFrame().dt;
  Character& c = Alarmed(kIguanodon, 7000);
  c.afraid = 1;
  const Math::Vector3 start = c.pos;
  IguanodonBrain(&c);
  EXPECT_EQ(c.state, 1);
  EXPECT_NEAR(c.tgx, start.x - 2048, 0.01f);
  EXPECT_FLOAT_EQ(c.afraid, 1 - 2 * dt) << "counted down twice while it flees";
  c.afraid = dt / 2;
  const Math::Vector3 at = c.pos;
  IguanodonBrain(&c);
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(c.afraid, 0);
  EXPECT_GE(std::fabs(c.tgx - at.x) + std::fabs(c.tgz - at.z), 8048 / 2) << "a new target within 8048";
  EXPECT_LE(std::fabs(c.tgx - at.x), 8048);
  EXPECT_LE(std::fabs(c.tgz - at.z), 8048);
}

TEST_F(HerbivoreBrainsTest, WoundedIguanodonChargesFromCloseRangeAndKillsOnContact) {
  struct Case {
    float distance;
    int phase;
  };
  // The charge from 50 to 1000 (times its scale 1) while it faces him.
  for (const Case& k : {Case{1010, 1}, Case{990, 9}, Case{400, 9}}) {
    SCOPED_TRACE(k.distance);
    AiWorld::TearDown();
    SetUp();
    Character& c = Alarmed(kIguanodon, k.distance);
    c.bloodTimer = 1;
    IguanodonBrain(&c);
    EXPECT_EQ(c.phase, k.phase);
    if (k.phase == 9) {
      EXPECT_FLOAT_EQ(c.velocity, 1.1f) << "the charge's own speed";
    }
  }

  Character& c = Alarmed(kIguanodon, 340);
  c.bloodTimer = 1;
  c.velocity = 0.8f;
  IguanodonBrain(&c);
  EXPECT_LE(hunter.health, 0) << "killed within 350";
  EXPECT_EQ(c.phase, 7);
  EXPECT_EQ(c.state, 1);
  const float fTime = c.fTime;
  IguanodonBrain(&c);
  EXPECT_EQ(c.phase, 7) << "the kill animation plays on";
  EXPECT_GT(c.fTime, fTime);
}

// Runs one brain step on another thread; a step that has not returned
// after ten seconds never will, and the test program ends there.
void StepWithin10Seconds(void (*brain)(Character*), Character& c, const char* what) {
  auto step = std::async(std::launch::async, [brain, &c] { brain(&c); });
  if (step.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::fprintf(stderr, "%s: the brain step did not return\n", what);
    std::_Exit(1);
  }
}

TEST_F(HerbivoreBrainsTest, IguanodonAlertedBesideADeadHunterSettlesCalm) {
  // Alerted in the same frame as the hunter lies dead within 624: the calm
  // branch must not start a charge that the dead hunter calms again.
  Character& c = Creature(kIguanodon, Centre(500, 500), 0);
  c.state = 2;
  c.phase = 0;
  c.tgx = c.pos.x + 3000;
  HunterAt({c.pos.x + 300, c.pos.y, c.pos.z});
  hunter.health = 0;
  StepWithin10Seconds(IguanodonBrain, c, "beside a dead hunter");
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(c.afraid, 0);
}

TEST_F(HerbivoreBrainsTest, TargetStepsEndWhereNoPlaceSuits) {
  // Water everywhere: no place suits a land species or a flyer, every
  // search for a new target keeps the old one, and the target stays near.
  struct Case {
    const char* what;
    int type;
    void (*brain)(Character*);
  };
  const Case cases[] = {
      {"Moschops", 7, MoschopsBrain},           {"Pteranodon", 10, PterosaurBrain},
      {"Iguanodon", kIguanodon, IguanodonBrain}, {"Chasmosaurus", kChasmosaurus, ChasmosaurusBrain},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    AiWorld::TearDown();
    SetUp();
    Water(0, 1023, 0, 1023, kGround);
    for (int p = 0; p <= 10; ++p) cm().m_characterInfos[k.type].animations[p].length = 1;
    Character& c = Creature(k.type, Centre(500, 500), 0);
    HunterAt({c.pos.x + 20000, c.pos.y, c.pos.z});
    StepWithin10Seconds(k.brain, c, k.what);
    EXPECT_EQ(c.tgx, Centre(500, 500).x);
    EXPECT_EQ(c.state, 0);
  }
}

TEST_F(HerbivoreBrainsTest, IguanodonTurnsFarMoreWeaklyTowardsAGreaterHeading) {
  struct Case {
    float alpha, targetHeading, demand;
  };
  // The heading aimed at is the mean of the target's direction and the
  // present heading, so a target 2 rad round gives a gap of 1 rad.
  for (const Case& k : {Case{1, 3, 0.6f + 0.1f}, Case{3, 1, -(0.6f + 1.2f)}}) {
    SCOPED_TRACE(k.demand);
    AiWorld::TearDown();
    SetUp();
    Character& c = Creature(kIguanodon, Centre(500, 500), k.alpha);
    c.phase = 1;
    c.tgx = c.pos.x + 4000 * std::cos(k.targetHeading);
    c.tgz = c.pos.z + 4000 * std::sin(k.targetHeading);
    HunterAt({c.pos.x - 20000, c.pos.y, c.pos.z});
    IguanodonBrain(&c);
    EXPECT_EQ(c.phase, 1);
    EXPECT_NEAR(CurrentAiFrame().yawGap, 1, 1e-3f);
    EXPECT_NEAR(CurrentAiFrame().turnDemand, k.demand, 2e-3f);
  }
}

TEST_F(HerbivoreBrainsTest, ChasmosaurusRunsFromAFarHunterAndAtANearOne) {
  struct Case {
    const char* what;
    bool survive;
    float headDistance;
    bool flees;
  };
  const Case cases[] = {
      {"5000 from its head", false, 5000, true},
      {"4000 from its head", false, 4000, false},
      {"Survive, 5000", true, 5000, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    AiWorld::TearDown();
    SetUp();
    g_survivalMode = k.survive;
    Character& c = Alarmed(kChasmosaurus, 300 + k.headDistance);
    c.phase = 0;
    const Math::Vector3 start = c.pos;
    ChasmosaurusBrain(&c);
    EXPECT_EQ(c.state, 1);
    EXPECT_EQ(c.afraid, 8);
    if (k.flees) {
      EXPECT_NEAR(c.tgx, start.x - 2048, 0.01f);
    } else {
      EXPECT_EQ(c.tgx, hunter.x);
      EXPECT_EQ(c.tgz, hunter.z);
    }
    EXPECT_EQ(c.phase, 0) << "it keeps running";
  }
}

TEST_F(HerbivoreBrainsTest, CalmChasmosaurusKillsAHunterAtItsHeadAndStaysCalm) {
  Character& c = Creature(kChasmosaurus, Centre(500, 500), 0);
  c.phase = 1;
  c.tgx = c.pos.x + 3000;
  // Beyond the height window nothing happens.
  HunterAt({c.pos.x + 300 + 200, c.pos.y + 160 + 256, c.pos.z});
  ChasmosaurusBrain(&c);
  EXPECT_GT(hunter.health, 0);
  HunterAt({c.pos.x + 300 + 200, c.pos.y + 160, c.pos.z});
  ChasmosaurusBrain(&c);
  EXPECT_LE(hunter.health, 0);
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(c.phase, 1) << "no kill animation";
}

TEST_F(HerbivoreBrainsTest, ChasmosaurusSpeedIncludesItsScaleAndFallsFourTimesAsFastAsItRises) {
  Character& c = Creature(kChasmosaurus, Centre(500, 500), 0);
  c.scale = 2;
  c.phase = 1;
  c.tgx = c.pos.x + 3000;
  HunterAt({c.pos.x - 20000, c.pos.y, c.pos.z});
  const float frameMs = CurrentAiFrame().frameMs;
  ChasmosaurusBrain(&c);
  EXPECT_FLOAT_EQ(CurrentAiFrame().speed, 0.3f * 2);
  EXPECT_FLOAT_EQ(c.velocity, frameMs / 1024);
  const float x = c.pos.x;
  c.velocity = 1;
  c.phase = 2;  // an idle: the speed asked for is 0
  c.fTime = 0;
  ChasmosaurusBrain(&c);
  EXPECT_FLOAT_EQ(c.velocity, 1 - frameMs / 256);
  EXPECT_NEAR(c.pos.x - x, c.velocity * frameMs, 0.01f) << "the move takes the scaled speed as it is";
}

}  // namespace
