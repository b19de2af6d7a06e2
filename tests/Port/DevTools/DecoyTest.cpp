// The hunter decoy around a creature's AI step in either game: where the
// hunter stands during the step and that his real values come back after
// it, also when a step ends early or never ends; the frozen world, the
// roar, the overwhelmed hold, the script factors (and factors too large to
// be numbers of the map), rams and the AI pass that keeps the hunter whole
// over a long run.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <limits>
#include <string>

#include "Game/AI/Ai.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Support/ScriptHandlers.h"
#include "Support/TestSupport.h"

namespace {

bool Same(const Math::Vector3& a, const Math::Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

struct HunterValues {
  float x, y, z, health;
  int observer;
  bool operator==(const HunterValues&) const = default;
};

class DevDecoy : public vktest::DevToolsWorld {
 protected:
  HunterValues Real() const { return {hunter.x, hunter.y, hunter.z, hunter.health, hunter.observer}; }
  // A prey that does not defend itself.
  int Flighty() const { return GetParam() == 1 ? 107 : species.prey; }
};

TEST_P(DevDecoy, InvisibleStandsTheHunterFarBehindForOneStepOnly) {
  hunter.observer = 1;
  const HunterValues real = Real();
  Character& a = Living(species.prey, Ahead(1000), 0);
  Character& b = Living(species.prey, Ahead(2000), 1.5707964f);
  devworld::SetInvisible(true);
  ASSERT_TRUE(devworld::UpdatePossessed(0));
  EXPECT_FLOAT_EQ(hunter.x, a.pos.x - 100000);
  EXPECT_FLOAT_EQ(hunter.z, a.pos.z);
  EXPECT_EQ(hunter.y, real.y);
  EXPECT_EQ(hunter.health, 0);
  EXPECT_EQ(hunter.observer, 0);
  EXPECT_FALSE(devworld::IsHunterViewActive(0));
  EXPECT_TRUE(devworld::IsHunterViewActive(1)) << "another creature's step";

  // The scripts' view of the real hunter, swapped once however often asked.
  devworld::SwapHunterWithPossessed(0, true);
  EXPECT_EQ(Real(), real);
  EXPECT_TRUE(devworld::IsHunterViewActive(0));
  hunter.x += 5;  // a handler moves him
  devworld::SwapHunterWithPossessed(0, true);
  EXPECT_EQ(hunter.x, real.x + 5);
  devworld::SwapHunterWithPossessed(1, false);
  EXPECT_EQ(hunter.x, real.x + 5) << "not that creature's decoy";
  devworld::SwapHunterWithPossessed(0, false);
  EXPECT_FLOAT_EQ(hunter.x, a.pos.x - 100000);
  devworld::UpdateRams(0);
  HunterValues moved = real;
  moved.x += 5;
  EXPECT_EQ(Real(), moved) << "the handler's move kept";
  hunter.x = real.x;

  // A step that never ended: the next one starts from the real values.
  ASSERT_TRUE(devworld::UpdatePossessed(0));
  ASSERT_TRUE(devworld::UpdatePossessed(1));
  EXPECT_FLOAT_EQ(hunter.z, b.pos.z - 100000 * b.lookz);
  devworld::UpdateRams(1);
  EXPECT_EQ(Real(), real);
  ASSERT_TRUE(devworld::UpdatePossessed(1));
  devworld::RestoreHunter();
  EXPECT_EQ(Real(), real);
  // A step the scripts took.
  ASSERT_TRUE(devworld::UpdatePossessed(0));
  devworld::EndPossessedTurn(1);
  EXPECT_NE(Real(), real) << "not that creature's step";
  devworld::EndPossessedTurn(0);
  EXPECT_EQ(Real(), real);
}

TEST_P(DevDecoy, FrozenCreaturesStandRoaringOnesTurnAndThenRun) {
  Character& a = Living(species.prey, Ahead(1000), 0);
  Character& b = Living(species.prey, Ahead(1500), 0);
  Character& figure = Living(6, Ahead(1800), 0);
  {
    vktest::StderrCapture quiet;
    devworld::SetFrozen(true);
  }
  b.phase = -1;
  EXPECT_FALSE(devworld::UpdatePossessed(0));
  EXPECT_TRUE(devworld::UpdatePossessed(1)) << "no animation: it still runs";
  EXPECT_TRUE(devworld::UpdatePossessed(Index(figure))) << "a hunter figure is no creature";
  {
    vktest::StderrCapture quiet;
    devworld::SetFrozen(false);
  }

  // A roar at a creature straight behind: it turns at 2.5 rad/s at most,
  // stands, and runs when the roar is over.
  {
    vktest::StderrCapture quiet;
    devworld::StartRoar(0, 1);
  }
  b.pos = {a.pos.x - 3000, a.pos.y, a.pos.z + 10};
  ASSERT_GT(devworld::Rows[0].roarClock, 0);
  const Math::Vector3 at = a.pos;
  const devworld::FightProfile* profile = devworld::FindFightProfile(species.prey);
  int frames = 0;
  while (devworld::Rows[0].roarClock > 0 && frames < 200) {
    const float before = a.alpha;
    EXPECT_FALSE(devworld::UpdatePossessed(0));
    EXPECT_LE(std::fabs(std::remainder(a.alpha - before, 6.2831855f)), 2.5f / 60 + 1e-5f);
    ++frames;
  }
  EXPECT_NEAR(frames, 60, 1) << "a roar of a second";
  EXPECT_TRUE(Same(a.pos, at));
  EXPECT_NEAR(std::fabs(std::remainder(a.alpha, 6.2831855f)), 2.5f, 0.05f) << "turned for the whole second";
  EXPECT_EQ(a.phase, profile->run);
  EXPECT_TRUE(devworld::UpdatePossessed(0));
}

TEST_P(DevDecoy, AnOverwhelmedCreatureHoldsItsGround) {
  Character& p = Living(species.predator, Ahead(1000));
  Living(species.prey, Ahead(6000));
  Living(species.predator, Ahead(1400)).scale = p.scale;
  {
    vktest::StderrCapture quiet;
    devworld::SetFights(true);
  }
  devworld::SyncRows();
  devworld::Rows[2].attacking = 1;
  devworld::Rows[2].attackTarget = 0;
  devworld::Rows[2].attackDuration = 100;
  p.health = 1e6f;
  devworld::UpdateFights();
  ASSERT_NE(devworld::Rows[0].fightMode, 0);
  devworld::Rows[0].roarClock = 0;  // a roar at its first sighting would hold the step
  const Math::Vector3 at = p.pos;
  ASSERT_TRUE(devworld::UpdatePossessed(0));
  EXPECT_EQ(devworld::globals.decoy.target, 2) << "the decoy stands for its attacker";
  p.pos.z -= 50;  // its brain's step
  p.velocity = 0.5f;
  vktest::StderrCapture quiet;
  devworld::UpdateRams(0);
  EXPECT_TRUE(Same(p.pos, at));
  EXPECT_EQ(p.velocity, 0);
}

TEST_P(DevDecoy, ScriptFactorsScaleTheStepAndStayOnTheMap) {
  Character& c = Living(species.prey, Ahead(1000), 0.5f);
  const Math::Vector3 at = c.pos;
  auto step = [&](float dx, float dz, float turn, float time) {
    const bool runs = devworld::UpdatePossessed(0);
    c.pos.x += dx;
    c.pos.z += dz;
    c.pos.y = 0;
    c.alpha += turn;
    c.fTime += time;
    devworld::UpdateRams(0);
    return runs;
  };
  // (1, 1, 1, x): nothing taken, nothing scaled.
  devworld::SetFactor(0, 3, 0.25f);
  devworld::UpdatePossessed(0);
  EXPECT_EQ(devworld::Rows[0].scaledThisFrame, 0);
  devworld::UpdateRams(0);

  // Half the speed: half the step, on the ground.
  devworld::SetFactor(0, 0, 0.5f);
  ASSERT_TRUE(step(100, -40, 0, 0));
  EXPECT_FLOAT_EQ(c.pos.x, at.x + 50);
  EXPECT_FLOAT_EQ(c.pos.z, at.z - 20);
  EXPECT_EQ(c.pos.y, kGround * 64.0f);
  EXPECT_EQ(devworld::Rows[0].scaledThisFrame, 0);

  // Twice the turn, half the animation.
  devworld::SetFactor(0, 0, 1);
  devworld::SetFactor(0, 1, 2);
  devworld::SetFactor(0, 2, 0.5f);
  c.fTime = 0.2f;
  step(0, 0, 0.1f, 0.4f);
  EXPECT_NEAR(c.alpha, 0.7f, 1e-5f);
  EXPECT_NEAR(c.lookx, std::cos(0.7f), 1e-5f);
  EXPECT_NEAR(c.fTime, 0.4f, 1e-5f);

  // Factors of 1e30: the frame ends, on the map, with numbers.
  for (int k = 0; k < 3; ++k) devworld::SetFactor(0, k, 1e30f);
  step(100, -40, 0.1f, 0.1f);
  EXPECT_TRUE(devworld::IsOnMap(c.pos.x, c.pos.z)) << c.pos.x << " " << c.pos.z;
  EXPECT_TRUE(std::isfinite(c.alpha));
  EXPECT_GE(c.fTime, 0);
  EXPECT_LT(c.fTime, 1) << "within the animation's length";
  step(-100, 40, 0, 0);
  EXPECT_TRUE(devworld::IsOnMap(c.pos.x, c.pos.z)) << c.pos.x << " " << c.pos.z;
}

TEST_P(DevDecoy, RamsOfChargingCreatures) {
  struct Case {
    const char* what;
    int type;
    bool rams;
  };
  constexpr int kNoProfile = 50;
  Ready(kNoProfile, -1);
  const Case cases[] = {
      {"a charging prey rams", Flighty(), true},
      {"a creature without a profile rams", kNoProfile, true},
      {"a charging predator never rams", species.predator, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    cm().m_charactersCount = 0;
    ResetDevTools();
    Character& c = Living(k.type, Ahead(1000));
    c.health = 100;
    c.scale = 1;
    Character& victim = Living(Flighty(), Ahead(1100));
    victim.health = 0.3f;
    {
      vktest::StderrCapture quiet;
      devworld::SetFights(true);
    }
    devworld::Rows[0].fightMode = 2;
    devworld::Rows[0].modeOpponent = 1;
    vktest::StderrCapture err;
    for (int frame = 0; frame < 120; ++frame) devworld::UpdateRams(0);
    const std::string said = vktest::Said(err);
    if (!k.rams) {
      EXPECT_EQ(said, "");
      EXPECT_EQ(victim.health, 0.3f);
      continue;
    }
    const std::string line = "devworld: " + devworld::GetSpeciesDisplayName(k.type) + " #0 rammed " +
                             devworld::GetSpeciesDisplayName(Flighty()) + " #1 for 0.3, its health 0.0\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find("rammed"), said.rfind("rammed")) << "one line: " << said;
    EXPECT_EQ(devworld::Rows[0].ramming, 0);
  }
}

// The AI pass with invisibility, possession and fights on: after every
// pass the hunter's place, health and observer flag are what they were
// before it, also when a script takes a creature's step or removes it.
TEST_P(DevDecoy, TheHunterIsWholeAfterEveryPass) {
  Living(species.predator, Ahead(2000));
  Living(species.prey, Ahead(3000));
  Living(Flighty(), Ahead(4000));
  Living(species.pack, Ahead(5000));
  Living(species.pack, Ahead(5200));
  Living(species.hornCharge, Ahead(2500));
  Living(species.tailSwipe, Ahead(2600));
  Living(species.prey, Ahead(2700));
  devworld::SetTeam(6, 1);
  devworld::SetTeam(7, 2);
  vktest::ScriptHandlers scripts;
  int calls = 0;
  scripts.On("creature_ai", [&](lua_State* L) {
    const int creature = static_cast<int>(vktest::EventField(L, "creature"));
    // The handler sees the real hunter.
    EXPECT_EQ(hunter.observer, 1);
    if (creature == 2) vktest::CancelEvent(L);
    if (creature == 4 && ++calls == 300) devworld::RemoveCharacterByScript(4);
  });
  {
    vktest::StderrCapture quiet;
    devworld::SetInvisible(true);
    devworld::SetFights(true);
    ASSERT_TRUE(devworld::Possess(1));
  }
  hunter.observer = 1;
  hunter.health = 128;
  vktest::StderrCapture quiet;
  for (int frame = 0; frame < 600; ++frame) {
    const HunterValues before = Real();
    UpdateAI();
    ASSERT_EQ(Real(), before) << "frame " << frame;
    ASSERT_EQ(devworld::globals.decoy.active, 0);
  }
  EXPECT_GE(calls, 300);
  EXPECT_TRUE(cm().m_characters[4].inUse == false || devworld::Rows[4].removed);
}

INSTANTIATE_TEST_SUITE_P(Games, DevDecoy, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
