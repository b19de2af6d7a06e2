// Animation phases and the steps of a dead creature: the blend clock, the
// switch of phase, the kill of the hunter, and the deaths of walkers,
// flyers and the tyrannosaur.
#include <gtest/gtest.h>

#include <cmath>

#include "Support/AiWorld.h"

namespace {

// Runs the phase and death steps on single creatures of one type, with the frame clock set by hand
// instead of by a brain. The switch tests fill in where a frame began (old phase, old time,
// whether it ended), call the switch, then read the creature's time and blend fields. The death
// tests call a step repeatedly, so elapsed time is the number of calls times the step set
// beforehand. Frame state is shared through CurrentAiFrame(), so it has to be set before each step
// that reads it.
class Phases : public vktest::AiWorld {
 protected:
  static constexpr int kType = 18;
  void SetUp() override {
    AiWorld::SetUp();
    CharacterInfo& info = cm().m_characterInfos[kType];
    // Phase 1 lasts twice as long as the others, so a synchronised switch has to rescale the time
    // and not just copy it.
    for (int p = 0; p < 10; ++p) {
      info.animations[p].length = p == 1 ? 2.0f : 1.0f;
      info.animSound[p] = -1;
    }
  }
  Character& Beast() { return Creature(kType, Centre(100, 100)); }
  // Sets both clocks together, seconds and milliseconds, because code under test may read either
  // one.
  static void Step(float dt) {
    AiFrame& f = CurrentAiFrame();
    f.dt = dt;
    f.frameMs = dt * 1000;
  }
};

TEST_F(Phases, SwitchKeepsStepOrRestartsAndBlends) {
  struct Case {
    const char* what;
    int startPhase;
    float startTime;
    int phase;
    float fTime;
    bool ended, sync;
    float expectTime;
    bool blends;
  };
  // With sync, the old time is scaled by the ratio of lengths and 0.064 s is added: 0.5 / 1 * 2 +
  // 0.064 = 1.064. The other way, 1.9 / 2 * 1 + 0.064 = 1.014 passes the 1 s length and wraps to
  // 0.014.
  const Case cases[] = {
      {"same phase: only wrapped", 0, 0.2f, 0, 1.3f, false, false, 0.3f, false},
      {"new phase without sync starts at 0", 0, 0.5f, 2, 0.6f, false, false, 0, true},
      {"new phase when the old just ended keeps the wrapped time", 0, 0.1f, 2, 0.05f, true, false, 0.05f, true},
      {"with sync, from 1 s at 0.5 s to 2 s", 0, 0.5f, 1, 0.6f, false, true, 1.064f, true},
      {"with sync, wrapped", 1, 1.9f, 0, 0.1f, false, true, 0.95f + 0.064f - 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    Character& c = Beast();
    c.phase = k.phase;
    c.fTime = k.fTime;
    // Neither value can come from a real switch here: a blend must overwrite prevPhase with the
    // start phase and reset the 9 to 0, while the same phase must leave the 9 alone.
    c.prevPhase = c.phase;
    c.ppMorph = 9;
    AiFrame& f = CurrentAiFrame();
    f.startPhase = k.startPhase;
    f.startTime = k.startTime;
    f.phaseEnded = k.ended;
    ChangePhase(&c, k.sync, -1);
    EXPECT_NEAR(c.fTime, k.expectTime, 1e-5f);
    if (k.blends) {
      EXPECT_EQ(c.prevPhase, k.startPhase);
      EXPECT_EQ(c.prevPFTime, k.startTime);
      EXPECT_EQ(c.ppMorph, 0);
    } else {
      EXPECT_EQ(c.ppMorph, 9);
    }
  }

  // A sound chance draws one random number; chance -1 none.
  SetUp();
  Character& c = Beast();
  CurrentAiFrame().startPhase = 0;
  c.phase = 2;
  // Learns the seed's first number, then reseeds before each call: if the switch drew a number,
  // the next draw is no longer the first.
  Random_Seed(7);
  const int first = Random_Next();
  Random_Seed(7);
  ChangePhase(&c, false, 0.3f);
  EXPECT_NE(Random_Next(), first);
  Random_Seed(7);
  ChangePhase(&c, false, -1);
  EXPECT_EQ(Random_Next(), first);
}

TEST_F(Phases, BlendClock) {
  Character& c = Beast();
  c.phase = 1;
  c.prevPhase = 0;
  c.prevPFTime = 0.9f;
  c.ppMorph = 0;
  Step(0.2f);
  AnimateCharacter(&c);
  EXPECT_FLOAT_EQ(c.ppMorph, 0.2f);
  EXPECT_NEAR(c.prevPFTime, 0.1f, 1e-5f) << "wrapped at the old phase's length";
  // Two steps of 0.2 s make 0.4 s, past the 0.25 s limit.
  AnimateCharacter(&c);
  EXPECT_EQ(c.prevPhase, 1) << "the blend ends past 0.25 s";
  const float morph = c.ppMorph;
  AnimateCharacter(&c);
  EXPECT_EQ(c.ppMorph, morph) << "nothing while no blend runs";
}

TEST_F(Phases, WalkerDeathSleepAndSurvive) {
  for (const bool tranquilizer : {false, true}) {
    SCOPED_TRACE(tranquilizer);
    SetUp();
    hunter.tranquilizer = tranquilizer;
    Character& c = Beast();
    c.health = 0;
    c.phase = 1;
    c.fTime = 0.7f;
    c.afraid = 3;
    c.velocity = 0.5f;
    c.lookx = 1;
    c.lookz = 0;
    Step(0.1f);
    // The first call only enters death phase 2 from its start; phase 5 is the sleep that follows
    // for a tranquilized creature.
    AnimateDeath(&c, 5, 2);
    EXPECT_EQ(c.phase, 2);
    EXPECT_EQ(c.fTime, 0);
    EXPECT_EQ(c.afraid, 0);
    EXPECT_EQ(c.prevPhase, 1);
    EXPECT_EQ(c.prevPFTime, 0.7f);
    const float x = c.pos.x;
    // 1.5 s in all, longer than the 1 s death animation, so its end is reached.
    for (int i = 0; i < 15; ++i) AnimateDeath(&c, 5, 2);
    EXPECT_GT(c.pos.x, x) << "slides";
    EXPECT_EQ(c.velocity, 0) << "to a stop";
    EXPECT_FLOAT_EQ(c.pos.y, 640) << "on the ground";
    if (tranquilizer) {
      EXPECT_EQ(c.phase, 5) << "sleeps";
      EXPECT_LT(c.fTime, 1);
      for (int i = 0; i < 20; ++i) AnimateDeath(&c, 5, 2);
      EXPECT_EQ(c.phase, 5);
      EXPECT_LT(c.fTime, 1) << "loops the sleep";
    } else {
      EXPECT_EQ(c.phase, 2);
      EXPECT_FLOAT_EQ(c.fTime, 0.99f) << "holds the last frame";
    }
    EXPECT_TRUE(c.inUse);
  }

  // In Survive mode the body sinks after 4 s and its slot is freed at 12 s.
  SetUp();
  g_survivalMode = true;
  Character& c = Beast();
  c.health = 0;
  Step(0.5f);
  AnimateDeath(&c, 5, 2);
  // In this mode afraid counts the seconds since death, the first call included: 10 calls of 0.5 s
  // give 5. One second past the 4 s mark has sunk the body 128.
  for (int i = 0; i < 9; ++i) AnimateDeath(&c, 5, 2);
  EXPECT_NEAR(c.afraid, 5, 1e-4f);
  EXPECT_NEAR(c.pos.y, 640 - 128, 1e-2f);
  // 24 calls make exactly 12 s and the slot is still held; the 25th frees it.
  for (int i = 0; i < 14; ++i) AnimateDeath(&c, 5, 2);
  EXPECT_TRUE(c.inUse);
  AnimateDeath(&c, 5, 2);
  EXPECT_FALSE(c.inUse);
  EXPECT_EQ(c.visible, 0);

  // The tyrannosaur holds death animation 8 and is never removed.
  SetUp();
  g_survivalMode = true;
  Character& rex = Beast();
  rex.health = 0;
  Step(0.5f);
  // 20 s, well past the 12 s that free another body in this mode.
  for (int i = 0; i < 40; ++i) AnimateTRexDeath(&rex);
  EXPECT_EQ(rex.phase, 8);
  EXPECT_FLOAT_EQ(rex.fTime, 0.99f);
  EXPECT_TRUE(rex.inUse);
  EXPECT_FLOAT_EQ(rex.pos.y, 640);
}

TEST_F(Phases, FlyerFallsGlidesAndLands) {
  Character& c = Beast();
  c.health = 0;
  c.phase = 0;
  c.pos.y = 640 + 3000;
  c.velocity = 0.8f;
  c.lookx = 1;
  c.lookz = 0;
  c.turnRate = 5;
  Step(1 / 60.0f);
  StartFlyerFall(&c);
  EXPECT_EQ(c.phase, 2);
  EXPECT_EQ(c.turnRate, 0);
  const float x = c.pos.x;
  int frames = 0;
  // The cap of 600 frames, 10 s, makes a fall that never lands fail the phase check below instead
  // of hanging the test.
  while (c.phase == 2 && frames < 600) {
    AnimateFlyerFall(&c);
    ++frames;
  }
  EXPECT_EQ(c.phase, 3);
  EXPECT_FLOAT_EQ(c.pos.y, 640);
  EXPECT_GT(c.pos.x, x + 200) << "glides on while it falls";
  for (int i = 0; i < 200; ++i) AnimateFlyerFall(&c);
  EXPECT_FLOAT_EQ(c.fTime, 0.99f) << "the landing held";
  EXPECT_EQ(c.velocity, 0);
}

TEST_F(Phases, EatHunterOnlyWithinReach) {
  struct Case {
    float dist, hunterAbove;
    bool eats;
  };
  // The distance must be under 300, and the hunter's height above the creature must differ from
  // 120 by less than 256: 0 is within, 376 and -136 are just out.
  for (const Case& k : {Case{299, 120, true}, Case{300, 120, false}, Case{100, 120 + 256, false},
                        Case{100, 120 - 256, false}, Case{100, 0, true}}) {
    SCOPED_TRACE(testing::Message() << k.dist << " " << k.hunterAbove);
    SetUp();
    Character& c = Beast();
    c.velocity = 0.8f;
    c.phase = 0;
    HunterAt({c.pos.x + k.dist, c.pos.y + k.hunterAbove, c.pos.z});
    hunter.health = 0;
    CurrentAiFrame().hunterDist = k.dist;
    // The dead hunter goes first, since a successful kill would already have changed the phase and
    // speed checked here.
    EatHunter(&c, true, 1, 4, 2);
    EXPECT_EQ(c.phase, 0) << "a dead hunter is not eaten";
    hunter.health = 128;
    EatHunter(&c, true, 1, 4, 2);
    EXPECT_EQ(c.phase, k.eats ? 4 : 0);
    EXPECT_FLOAT_EQ(c.velocity, k.eats ? 0.1f : 0.8f);
    EXPECT_EQ(c.state, k.eats ? 1 : 0);
  }
}

}  // namespace
