// How a mirror moves between the host's states and past the newest, on the
// network's fixed clock: each state is received at its own host time, so
// the mirror shows the host's creature 0.1 s behind the local clock.
#include <gtest/gtest.h>

#include <cmath>

#include "Port/Net/Hunt/HuntFixtures.h"

namespace {

using vkhunt::kPrey;
using vkhunt::Rec;
using vkhunt::States;

class HuntMotion : public vkhunt::HuntWorld {
 protected:
  // The host's state of creature 0 at host time `time`, received then.
  void Receive(double time, Rec r) {
    now = time;
    States s;
    s.clock = time;
    s.records = {r};
    ASSERT_EQ(Apply(s), 1);
  }
  // The mirror as shown at host time `time`.
  const Character& ShowAt(double time) {
    now = time + 0.1;
    EXPECT_FALSE(Net::UpdateMirroredCreature(mirror()));
    return cm().m_characters[mirror()];
  }
  int mirror() const { return Net::CreatureOfHostIndex(0); }
  static Rec At(float x, int phase = 1, float fTime = 0.2f, float health = 10) {
    Rec r;
    r.x = x;
    r.phase = phase;
    r.fTime = fTime;
    r.health = health;
    return r;
  }
};

TEST_F(HuntMotion, OneStateStaysWhereItIsAndItsAnimationRunsOnForASecondAtMost) {
  struct Case {
    const char* what;
    int phase;  // lengths 1, 1.5, 2, 2.5
    float fTime;
    float health;
    double after;
    float shown;
  };
  const Case cases[] = {
      {"runs on", 1, 0.2f, 10, 0.5, 0.7f},
      {"for a second at most", 1, 0.2f, 10, 3, 1.2f},
      {"loops while alive", 0, 0.8f, 10, 0.5, 0.3f},
      {"held at its end when dead", 0, 0.8f, 0, 0.5, 0.999f},
      {"an animation the type has not shows 0", 9, 0.5f, 10, 0.25, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Net::OnNewGame();
    cm().m_charactersCount = 0;
    Receive(100, At(20000, k.phase, k.fTime, k.health));
    const Character& c = ShowAt(100 + k.after);
    EXPECT_EQ(c.pos.x, 20000);
    EXPECT_EQ(c.phase, k.phase < 4 ? k.phase : 0);
    EXPECT_NEAR(c.fTime, k.shown, 1e-4);
  }
  // Before the first state it shows the first.
  EXPECT_EQ(ShowAt(99).pos.x, 20000);
}

TEST_F(HuntMotion, CarriedOnPastTheNewestOnlyForShortGapsAndLikelyMoves) {
  struct Case {
    const char* what;
    double gap;
    float move;
    double after;  // past the newest
    float shown;
  };
  const Case cases[] = {
      {"half the last step", 0.2, 200, 0.1, 20300},
      {"a quarter second at most", 0.2, 200, 1, 20450},
      {"a gap above half a second", 0.6, 200, 0.1, 20200},
      {"faster than about 6000 a second plus 600", 0.2, 1810, 0.1, 21810},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Net::OnNewGame();
    cm().m_charactersCount = 0;
    Receive(100, At(20000));
    Receive(100 + k.gap, At(20000 + k.move));
    EXPECT_NEAR(ShowAt(100 + k.gap + k.after).pos.x, k.shown, 0.01);
  }
}

TEST_F(HuntMotion, BetweenTwoStatesTheHeadingTurnsTheShortWayAndATeleportSnapsAtHalfway) {
  Rec a = At(20000), b = At(20100);
  a.alpha = 3.1f;
  b.alpha = -3.1f;
  Receive(100, a);
  Receive(100.2, b);
  const Character& c = ShowAt(100.1);
  EXPECT_NEAR(c.pos.x, 20050, 0.01);
  EXPECT_NEAR(c.alpha, 3.14159, 0.01) << "through pi, not through 0";
  EXPECT_EQ(c.phase, 1);
  EXPECT_NEAR(c.fTime, 0.2, 1e-3);

  Net::OnNewGame();
  cm().m_charactersCount = 0;
  Receive(100, At(20000));
  Receive(100.2, At(60000));
  EXPECT_EQ(ShowAt(100.08).pos.x, 20000);
  EXPECT_EQ(ShowAt(100.12).pos.x, 60000);
}

TEST_F(HuntMotion, AnimationsBetweenStates) {
  // The same animation wrapping between the states; then another one that
  // began 0.05 s before the second state.
  Receive(100, At(20000, 0, 0.9f));
  Receive(100.2, At(20000, 0, 0.1f));
  EXPECT_NEAR(ShowAt(100.05).fTime, 0.95, 1e-3);
  EXPECT_NEAR(ShowAt(100.15).fTime, 0.05, 1e-3);
  Receive(100.4, At(20000, 2, 0.05f));
  Character c = ShowAt(100.3);
  EXPECT_EQ(c.phase, 0) << "before the new animation began";
  EXPECT_NEAR(c.fTime, 0.2, 1e-3);
  c = ShowAt(100.38);
  EXPECT_EQ(c.phase, 2);
  EXPECT_NEAR(c.fTime, 0.03, 1e-3);
  EXPECT_EQ(c.prevPhase, 0) << "blended from the old one";
}

TEST_F(HuntMotion, AnimationTimeAndWhatAMirrorRoleAnswers) {
  EXPECT_EQ(Net::AdvanceAnimTime(kPrey, 1, 0.5f, -3, true), 0.5f);
  EXPECT_FLOAT_EQ(Net::AdvanceAnimTime(kPrey, 1, 1.4f, 0.2f, true), 0.1f);
  EXPECT_FLOAT_EQ(Net::AdvanceAnimTime(kPrey, 1, 1.4f, 0.2f, false), 1.499f);
  EXPECT_EQ(Net::AdvanceAnimTime(kPrey, 7, 0.5f, 0.1f, true), 0);
  EXPECT_EQ(Net::AdvanceAnimTime(-1, 0, 0.5f, 0.1f, true), 0);

  // Before any table reset every creature runs its own AI; a free
  // character none.
  EXPECT_TRUE(Net::UpdateMirroredCreature(0));
  Creature(kPrey, {20000, 640, -20000});
  Net::OnNewGame();
  EXPECT_TRUE(Net::UpdateMirroredCreature(0));
  EXPECT_TRUE(Net::UpdateMirroredCreature(5000));
  Net::FreeCharacter(0);
  EXPECT_FALSE(Net::UpdateMirroredCreature(0));
}

}  // namespace
