// Creature actions in either game: the attack's setup, timing and damage,
// bites, bleeding and the capped kill, jumps, tail swipes, a script's order
// to attack, the kill of the hunter taken over, and the animation and
// turning steps with numbers that are none.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Game/AI/AiFrame.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Support/ScriptHandlers.h"
#include "Support/TestSupport.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class DevActions : public vktest::DevToolsWorld {
 protected:
  // A creature of the type facing north (-z) at the point.
  Character& North(int type, Math::Vector3 at) { return Living(type, at, -1.5707964f); }
  // A plain (style 0) predator of the game.
  int Plain() const { return GetParam() == 1 ? 120 : 19; }
};

TEST_P(DevActions, AnAttackOnTheHunterSetsUpSilentlyAndOnlyOnce) {
  Character& a = North(species.predator, Ahead(1000));
  a.phase = 2;
  vktest::StderrCapture err;
  const int walk = devworld::FindFightProfile(species.predator)->walk;
  devworld::StartAttack(0, -2, 2, walk);
  EXPECT_EQ(vktest::Said(err), "");
  const devworld::CharacterRow& row = devworld::Rows[0];
  EXPECT_EQ(row.attacking, 1);
  EXPECT_EQ(row.attackTarget, -2);
  EXPECT_EQ(row.attackAnimation, 2);
  EXPECT_EQ(row.attackDuration, 1.0f) << "animations of a second";
  devworld::StartAttack(0, -1, 3, 0);
  EXPECT_EQ(row.attackTarget, -2) << "the running attack stays";
  EXPECT_EQ(row.attackAnimation, 2);
  // The attack ends with its clock and the creature runs on.
  devworld::UpdateAttack(0, 0.6f);
  devworld::UpdateAttack(0, 0.6f);
  EXPECT_EQ(row.attacking, 0);
  EXPECT_EQ(a.phase, walk) << "back to the walk it came from";
}

TEST_P(DevActions, AttackDurationsAreClampedByStyle) {
  struct Case {
    int type;
    float length, duration;
  } cases[] = {{Plain(), 0.5f, 0.8f}, {Plain(), 3, 2.5f}, {species.pack, 3, 1.2f}, {species.pack, 0.2f, 0.8f},
               {Plain(), kInf, 1.0f}};
  for (const Case& c : cases) {
    cm().m_charactersCount = 0;
    devworld::globals = devworld::Globals{};
    std::fill(std::begin(devworld::Rows), std::end(devworld::Rows), devworld::CharacterRow{});
    North(c.type, Ahead(1000));
    cm().m_characterInfos[c.type].animations[5].length = c.length;
    devworld::StartAttack(0, -2, 5, 0);
    EXPECT_FLOAT_EQ(devworld::Rows[0].attackDuration, c.duration) << c.type << " " << c.length;
    devworld::StartAttack(0, -2, 99, 0);
  }
  // An animation the species does not have lasts a second.
  devworld::EndAttack(0);
  devworld::StartAttack(0, -2, 99, 0);
  EXPECT_EQ(devworld::Rows[0].attackDuration, 1.0f);
}

// Two pack hunters already on the target, the third from behind it:
// g = 2 x (1 + 1.2 x 2) = 6.8.
TEST_P(DevActions, APackAttackFromTheFlankGrowsWithThePack) {
  Character& prey = North(species.prey, Ahead(1000));
  prey.health = 1000;
  for (int k = 0; k < 2; ++k) {
    North(species.pack, Ahead(800 - 50 * k));
    devworld::SyncRows();
    devworld::Rows[k + 1].attacking = 1;
    devworld::Rows[k + 1].attackTarget = 0;
  }
  // Behind the prey, which faces north: south of it.
  North(species.pack, {prey.pos.x, prey.pos.y, prey.pos.z + 300});
  const float unit = devworld::GetBiteDamage(3);
  vktest::StderrCapture err;
  devworld::StartAttack(3, 0, 5, 0);
  const float v = unit * 1.0f * 6.8f;
  EXPECT_NEAR(devworld::Rows[3].damageRate, 0.7f * v, 1e-3f);
  EXPECT_NEAR(prey.health, 1000 - 0.3f * v, 1e-2f);
  char line[64];
  std::snprintf(line, sizeof line, " (flank) (animation 5, 1.0 s, %.1f at once)\n", 0.3f * v);
  EXPECT_EQ(vktest::CountOf(vktest::Said(err), line), 1);
}

TEST_P(DevActions, BitesBleedingAndAKillCappedAtTheHealth) {
  Character& a = North(Plain(), Ahead(1000));
  Character& v = North(species.prey, Ahead(1000 + devworld::ComputeAttackReach(0)));
  v.health = 50;
  const float unit = devworld::GetBiteDamage(0);
  // The default bite: 2.5 x unit x 0.8.
  ASSERT_TRUE(devworld::Bite(0, 1, -1));
  EXPECT_NEAR(v.health, 50 - 2 * unit, 1e-4f);
  EXPECT_EQ(v.bleeding, 90000) << "the first wound of the attack";
  devworld::DealDamage(0, 1, 1);
  EXPECT_EQ(v.bleeding, 90000) << "later wounds of the same attack do not add";
  // Damage beyond the health counts only what was left, and kills once.
  const float left = v.health;
  const float dealt = devworld::Rows[0].damageDealt;
  vktest::StderrCapture err;
  devworld::DealDamage(0, 1, 1000);
  devworld::DealDamage(0, 1, 1000);
  EXPECT_EQ(v.health, 0);
  EXPECT_NEAR(devworld::Rows[0].damageDealt, dealt + left, 1e-4f);
  EXPECT_NEAR(devworld::Rows[1].damageTaken, 50, 1e-4f);
  EXPECT_EQ(devworld::Rows[0].kills, 1);
  EXPECT_EQ(vktest::CountOf(vktest::Said(err), " killed "), 1);
  // A bite out of reach misses.
  Character& far = North(species.prey, Ahead(5000));
  far.health = 30;
  EXPECT_FALSE(devworld::Bite(0, 2, 10));
  EXPECT_EQ(far.health, 30);
  EXPECT_FALSE(devworld::Bite(0, 0, 10)) << "not itself";
  (void)a;
}

// A first blow that kills is said after the attack it belongs to; an
// attack whose target a script removes ends with the removal: nothing more
// is bitten, and no bite of a creature that is gone is said.
TEST_P(DevActions, AKillingFirstBlowAndARemovedTarget) {
  North(Plain(), Ahead(1000));
  Character& v = North(species.prey, Ahead(1000 + devworld::ComputeAttackReach(0) * 0.5f));
  v.health = 0.01f;
  vktest::StderrCapture err;
  devworld::StartAttack(0, 1, 5, 0);
  const std::string said = vktest::Said(err);
  ASSERT_NE(said.find(" killed "), std::string::npos) << said;
  EXPECT_LT(said.find(" attacks "), said.find(" killed ")) << said;

  Character& w = North(species.prey, Ahead(1000 + devworld::ComputeAttackReach(0) * 0.5f));
  w.health = 1000;
  devworld::EndAttack(0);
  devworld::StartAttack(0, 2, 5, 0);
  devworld::UpdateAttack(0, 0.1f);
  ASSERT_TRUE(devworld::Rows[0].attacking);
  vktest::StderrCapture removal;
  ASSERT_TRUE(devworld::RemoveCharacterByScript(2));
  EXPECT_FALSE(devworld::Rows[0].attacking);
  for (int i = 0; i < 30; ++i) devworld::UpdateAttack(0, 0.1f);
  EXPECT_EQ(vktest::Said(removal).find(" bit "), std::string::npos);
}

TEST_P(DevActions, DamageThatIsNoNumberAboveZeroChangesNothing) {
  North(Plain(), Ahead(1000));
  Character& v = North(species.prey, Ahead(1100));
  v.health = 20;
  // A handler that makes every hit a sound 5: a bad amount must not reach it.
  vktest::ScriptHandlers scripts;
  scripts.On("creature_damage", [](lua_State* L) { vktest::SetEventField(L, "damage", 5); });
  for (float amount : {kNaN, kInf, -kInf, 0.0f, -3.0f}) devworld::DealDamage(0, 1, amount);
  EXPECT_EQ(v.health, 20);
  EXPECT_EQ(v.bleeding, 0);
  EXPECT_EQ(devworld::Rows[0].damageDealt, 0);
  devworld::DealDamage(0, 5000, 10);
  devworld::DealDamage(-1, 1, 10);
  EXPECT_EQ(v.health, 20);
  devworld::DealDamage(0, 1, 1);
  EXPECT_EQ(v.health, 15) << "the handler's amount counts";
}

TEST_P(DevActions, AJumpRunsAtLeastAtTheJumpSpeed) {
  // Fernmoor's allosaurus runs at 1.2; Rimefall's diatryma at 0.6, below
  // the jump's 1.1.
  const int type = GetParam() == 1 ? 120 : 19;
  const float speed = GetParam() == 1 ? 1.1f : 1.2f;
  Character& c = North(type, Ahead(1000));
  c.scale = 1.5f;
  ASSERT_TRUE(devworld::Jump(0));
  EXPECT_FLOAT_EQ(c.velocity, speed * 1.5f);
  EXPECT_EQ(c.phase, devworld::FindFightProfile(type)->jump);
  EXPECT_TRUE(devworld::IsJumping(0));
  North(species.prey, Ahead(1200));
  EXPECT_FALSE(devworld::Jump(1)) << "a species without a jump";
  c.flags |= 0x10000;
  EXPECT_FALSE(devworld::Jump(0)) << "swimming";
}

TEST_P(DevActions, ARoarNeedsItsSound) {
  Character& c = North(species.predator, Ahead(1000));
  vktest::StderrCapture err;
  ASSERT_TRUE(devworld::Roar(0, 5));
  EXPECT_EQ(c.phase, devworld::FindFightProfile(species.predator)->roar);
  EXPECT_EQ(vktest::Said(err), "devworld: " + devworld::DescribeSpecies(species.predator) + " #0 roars at #5\n");
  North(species.predator, Ahead(1200));
  cm().m_characterInfos[species.predator].animSound[devworld::FindFightProfile(species.predator)->roar] = -1;
  EXPECT_FALSE(devworld::Roar(1, 0));
}

TEST_P(DevActions, ATailSwipeHitsWhatIsBehindIt) {
  Character& swiper = North(species.tailSwipe, Ahead(1000));
  // Behind it (south), within reach: one bystander, one that fights it.
  Character& bystander = North(species.prey, {swiper.pos.x + 50, swiper.pos.y, swiper.pos.z + 200});
  Character& foe = North(species.prey, {swiper.pos.x - 50, swiper.pos.y, swiper.pos.z + 200});
  Character& ahead = North(species.prey, {swiper.pos.x, swiper.pos.y, swiper.pos.z - 200});
  bystander.health = foe.health = ahead.health = 100;
  devworld::SyncRows();
  devworld::Rows[2].target = 0;
  ASSERT_TRUE(devworld::TailSwipe(0, false));
  EXPECT_EQ(bystander.health, 100) << "not involved";
  EXPECT_LT(foe.health, 100);
  EXPECT_EQ(ahead.health, 100);
  EXPECT_FALSE(devworld::TailSwipe(0, true)) << "cooling down";
  devworld::Rows[0].tailSwipeCooldown = 0;
  EXPECT_TRUE(devworld::TailSwipe(0, true));
  EXPECT_LT(bystander.health, 100);
  EXPECT_EQ(ahead.health, 100) << "in front of it";
}

TEST_P(DevActions, AScriptsOrderToAttack) {
  North(Plain(), Ahead(1000));
  North(species.prey, Ahead(1300));
  North(species.flyer, Ahead(1500));
  const int count = cm().m_charactersCount;
  if (species.cannotDie >= 0) North(species.cannotDie, Ahead(1800));
  EXPECT_FALSE(devworld::ScriptAttack(0, 2)) << "a flyer";
  if (species.cannotDie >= 0) {
    EXPECT_FALSE(devworld::ScriptAttack(0, count)) << "the Brachiosaurus";
  }
  EXPECT_FALSE(devworld::ScriptAttack(0, 0)) << "itself";
  vktest::StderrCapture err;
  EXPECT_TRUE(devworld::ScriptAttack(0, 1));
  EXPECT_TRUE(devworld::ScriptAttack(0, 1));
  EXPECT_EQ(devworld::globals.scriptedAttackCount, 1) << "the repeated order counts once";
  EXPECT_EQ(vktest::CountOf(vktest::Said(err), " (script)\n"), 1);
  EXPECT_EQ(devworld::Rows[0].target, 1);
  EXPECT_TRUE(devworld::ScriptAttack(0, -1));
  EXPECT_EQ(devworld::Rows[0].target, -1);
  EXPECT_EQ(devworld::Rows[0].scriptedAttack, 0);
}

// God mode, or the creature's own switch: its kill of the hunter becomes an
// attack without harm, one line while the attack runs.
TEST_P(DevActions, AKillOfTheHunterTakenOver) {
  struct Case {
    const char* what;
    bool god, canKill;
  } cases[] = {{"god mode", true, true}, {"the creature may not kill", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cm().m_charactersCount = 0;
    std::fill(std::begin(devworld::Rows), std::end(devworld::Rows), devworld::CharacterRow{});
    devworld::globals.godMode = c.god;
    Character& k = North(species.predator, Ahead(300));
    k.phase = 3;
    devworld::SetCanKillHunter(0, c.canKill);
    hunter.health = 50;
    vktest::StderrCapture err;
    EXPECT_TRUE(devworld::OnCreatureAttacksHunter(0));
    EXPECT_TRUE(devworld::OnCreatureAttacksHunter(0));
    EXPECT_EQ(vktest::Said(err), "devworld: " + devworld::DescribeSpecies(species.predator) +
                              " #0 attacks the hunter (no damage)\n");
    EXPECT_EQ(hunter.health, 50);
    EXPECT_EQ(devworld::Rows[0].attackTarget, -2);
    EXPECT_EQ(devworld::Rows[0].attackAnimation, 3);
  }
  // Neither: the kill happens.
  devworld::globals.godMode = false;
  devworld::SetCanKillHunter(0, true);
  devworld::EndAttack(0);
  EXPECT_FALSE(devworld::OnCreatureAttacksHunter(0));
  // A death without a creature under god mode keeps him whole.
  devworld::globals.godMode = true;
  EXPECT_TRUE(devworld::OnCreatureAttacksHunter(-1));
  EXPECT_EQ(hunter.health, devworld::kFullHunterHealth);
}

TEST_P(DevActions, AnAnimationTimeFarPastItsEndEndsWithinTheFrame) {
  Character& c = North(species.prey, Ahead(1000));
  c.phase = 1;
  EXPECT_EQ(devworld::AdvanceAnimation(&c, 1e30f, false), 1);
  EXPECT_GE(c.fTime, 0);
  EXPECT_LT(c.fTime, 1);
  c.fTime = 0.25f;
  devworld::AdvanceAnimation(&c, 1.5f, false);
  EXPECT_NEAR(c.fTime, 0.75f, 1e-5f);
  c.phase = 99;
  EXPECT_EQ(devworld::AdvanceAnimationOf(0, 0.1f, false), 0) << "an animation it lacks becomes 0";
  EXPECT_EQ(devworld::AdvanceAnimationOf(5000, 0.1f, false), -1);
}

TEST_P(DevActions, TurningTakesAtMostTheStepAndIgnoresNumbersThatAreNone) {
  Character& c = North(species.prey, Ahead(1000));
  c.alpha = 1;
  struct Case {
    float heading, step;
  } none[] = {{kNaN, 1}, {kInf, 1}, {2, kNaN}, {2, kInf}, {2, -1}};
  for (const Case& k : none) {
    devworld::TurnToward(&c, k.heading, k.step);
    EXPECT_EQ(c.alpha, 1) << k.heading << " " << k.step;
  }
  devworld::TurnToward(&c, 2, 0.25f);
  EXPECT_FLOAT_EQ(c.alpha, 1.25f);
  EXPECT_FLOAT_EQ(c.lookx, std::cos(1.25f));
  // The short way round: from 0.1 to 6.2 turns back below 0 and wraps.
  c.alpha = 0.1f;
  devworld::TurnToward(&c, 6.2f, 1);
  EXPECT_NEAR(c.alpha, 6.2f, 1e-4f);
  devworld::TurnToward(nullptr, 1, 1);
}

INSTANTIATE_TEST_SUITE_P(Games, DevActions, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
