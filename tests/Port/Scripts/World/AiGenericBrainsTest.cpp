// The built-in script brains in a hunt on the flat world, both games: the
// prey's alarm by sight and its flight until the alarm runs out, the
// defender's flight and charge by distance, the predator's retreat beyond
// its chase range, a cancelling "notice" handler and the observer's mode
// keeping them calm, and a handler's removal of the creature waiting for
// the tick.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Scripts/World/Creatures.h"

namespace {

using AiGeneric = scripttest::ScriptWorld;

constexpr int kPrey = 0, kPredator = 1, kDefender = 2;

class GenericBrainWorld : public AiGeneric {
 protected:
  // A creature of the prey species d units north of the hunter, facing
  // him (or away), calm.
  int Facing(float d, bool away = false) {
    const int i = Add(species.prey, d);
    Character& c = cm().m_characters[i];
    c.alpha = c.tgalpha = away ? 4.712389f : 1.5707964f;
    c.lookx = std::cos(c.alpha);
    c.lookz = std::sin(c.alpha);
    return i;
  }
  float FromHunter(int i) const {
    const Character& c = cm().m_characters[i];
    return std::hypot(c.pos.x - hunter.x, c.pos.z - hunter.z);
  }
  // The sense factors that make its sight (or smell) value v and the other
  // sense dull.
  static void SenseAt(int i, bool sight, float v) {
    Scripts::CreatureSlot& slot = Scripts::CreatureOverrides(i);
    slot.sight = slot.smell = 1;
    const Scripts::SenseResult r = Scripts::SenseHunter(i);
    if (sight) {
      slot.sight = r.sight / v;
      slot.smell = 1e-4f;
    } else {
      slot.smell = r.smell / v;
      slot.sight = 1e-4f;
    }
  }
  static void Steps(int i, int brain, int n) {
    for (int k = 0; k < n; ++k) Scripts::RunGenericBrain(i, brain);
  }
};

using GenericBrains = GenericBrainWorld;

TEST_P(GenericBrains, PreyFleesWhileItsAlarmLasts) {
  const int a = Facing(4000);
  Character& c = cm().m_characters[a];
  SenseAt(a, true, 0.5f);
  ASSERT_NEAR(Scripts::SenseHunter(a).sight, 0.5f, 1e-4);
  Scripts::RunGenericBrain(a, kPrey);
  EXPECT_NEAR(c.afraid, 10 / 0.6f, 1e-3);
  EXPECT_EQ(c.state, 2);
  EXPECT_STREQ(Scripts::CreatureAiState(a).cause, "sight");
  const float start = FromHunter(a);
  Steps(a, kPrey, 120);
  EXPECT_EQ(c.state, 1);
  EXPECT_GT(FromHunter(a), start + 300);
  // The alarm runs out: calm and wandering again.
  c.afraid = 0.001f;
  Steps(a, kPrey, 2);
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(c.afraid, 0.0f);
  // Any number but the predator's and the defender's is the prey's.
  const int b = Facing(600);
  SenseAt(b, true, 50);  // near, not seen
  Scripts::RunGenericBrain(b, 7);
  EXPECT_EQ(cm().m_characters[b].state, 1);
  EXPECT_STREQ(Scripts::CreatureAiState(b).cause, "near");
  EXPECT_GE(cm().m_characters[b].afraid, 6.0f);
  EXPECT_LE(cm().m_characters[b].afraid, 14.0f);
}

TEST_P(GenericBrains, DefenderFleesFarAndChargesNear) {
  const struct {
    float d;
    bool closer;
  } cases[] = {{5000, false}, {3000, true}};
  for (const auto& k : cases) {
    const int a = Facing(k.d, !k.closer);
    Character& c = cm().m_characters[a];
    c.state = 1;
    c.afraid = 0.5f;
    Steps(a, kDefender, 60);
    EXPECT_EQ(c.state, 1) << k.d;
    EXPECT_EQ(c.afraid, 8.0f) << "held while he is within 6000";
    EXPECT_EQ(FromHunter(a) < k.d, k.closer) << k.d;
    c.health = 0;  // out of the way of the next
  }
  // Beyond its alarm range with the alarm run out: it calms and stands.
  const int far = Facing(7000);
  Character& c = cm().m_characters[far];
  c.state = 1;
  c.afraid = 0;
  Scripts::RunGenericBrain(far, kDefender);
  EXPECT_EQ(c.state, 0);
}

TEST_P(GenericBrains, PredatorSmellingFromAfarWalksAway) {
  const int a = Facing(13000);
  Character& c = cm().m_characters[a];
  devworld::FightProfileInfo p;
  ASSERT_TRUE(devworld::GetFightProfile(c.cType, &p));
  SenseAt(a, false, 0.5f);
  Scripts::RunGenericBrain(a, kPredator);
  EXPECT_STREQ(Scripts::CreatureAiState(a).cause, "smell");
  EXPECT_EQ(c.state, 2);
  Steps(a, kPredator, 120);
  EXPECT_GT(FromHunter(a), 13000.0f);
  EXPECT_EQ(c.phase, p.walk) << "walking, not running";
  c.afraid = 0.001f;
  Scripts::RunGenericBrain(a, kPredator);
  EXPECT_EQ(c.state, 0);
}

TEST_P(GenericBrains, CancelledNoticesAndTheObserverKeepThemCalm) {
  ASSERT_EQ(Lua("notices = 0 cancel = events.on('notice', function(e) notices = notices + 1 e.cancelled = true end)"),
            "");
  const int near = Facing(600);
  const int seen = Facing(4000);
  SenseAt(seen, true, 0.2f);
  for (int brain : {kPrey, kPredator, kDefender}) {
    for (int k = 0; k < 90; ++k) {
      Scripts::RunGenericBrain(near, brain);
      Scripts::RunGenericBrain(seen, brain);
    }
    EXPECT_EQ(cm().m_characters[near].state, 0) << brain;
    EXPECT_EQ(cm().m_characters[seen].state, 0) << brain;
  }
  EXPECT_NE(Lua("return notices"), "0");
  ASSERT_EQ(Lua("events.off(cancel)"), "");

  Character& c = cm().m_characters[seen];
  c.state = 1;
  c.afraid = 5;
  hunter.observer = 1;
  Scripts::RunGenericBrain(seen, kPrey);
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(c.afraid, 0.0f);
  hunter.observer = 0;
}

TEST_P(GenericBrains, AHandlersRemovalWaitsForTheTick) {
  ASSERT_EQ(Lua("events.on('notice', function(e) e.creature:remove() end)"), "");
  const int a = Facing(600);
  Scripts::RunGenericBrain(a, kPrey);
  EXPECT_TRUE(cm().m_characters[a].inUse) << "not removed under the brain";
  Scripts::Tick(0.016f);
  EXPECT_FALSE(Scripts::CreatureCanAct(a));
  Bind("c", a);
  EXPECT_EQ(Lua("return c"), "nil");
}

INSTANTIATE_TEST_SUITE_P(Games, GenericBrains, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
