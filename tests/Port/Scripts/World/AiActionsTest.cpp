// The script AI's actions in a hunt on the flat world, both games: the
// attack on the hunter by reach, height and force with his body's death
// animation, hurting with its bookings, reactions and a cancelling
// handler, dying with the killer and the trophy, the kills queued inside a
// creature loop, the roar's sound without an AI profile, and the refused
// arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Scripts/World/Creatures.h"

namespace {

using AiActs = scripttest::ScriptWorld;

// The heavy predator of each game, whose kill has a death animation of its
// own (the body's first animation, 0, would not tell it).
TEST_P(AiActs, TheAttackOnTheHunter) {
  const int a = Add(species.predator, 3000);
  Bind("c", a);
  Character& c = cm().m_characters[a];
  devworld::FightProfileInfo p;
  ASSERT_TRUE(devworld::GetFightProfile(c.cType, &p));
  ASSERT_NE(p.deathAnim, 0);
  // Facing the hunter, its mouth 1000 and then 50 units from him.
  const float reach = devworld::GetAttackReach(a);
  c.alpha = c.tgalpha = 1.5707964f;
  c.lookx = std::cos(c.alpha);
  c.lookz = std::sin(c.alpha);
  c.pos = {hunter.x, hunter.y, hunter.z - reach - 1000};
  EXPECT_EQ(Lua("return c:attackHunter()"), "false") << "out of its mouth's reach";
  c.pos = {hunter.x, hunter.y, hunter.z - reach - 50};
  hunter.y += 400;
  EXPECT_EQ(Lua("return c:attackHunter()"), "false") << "on a ledge";
  hunter.y -= 400;
  EXPECT_EQ(Lua("c.tame = true local r = c:attackHunter(true) c.tame = false return r"), "false");
  EXPECT_EQ(hunter.health, 128.0f);

  // Forced from afar: it turns to him and kills him; his body plays the
  // species' death animation; the AI frame's creature is given back.
  c.pos.z -= 5000;
  c.alpha = c.tgalpha = 0;
  AiFrame& f = CurrentAiFrame();
  f.current = 7;
  EXPECT_EQ(Lua("return c:attackHunter(true)"), "true");
  EXPECT_EQ(f.current, 7);
  EXPECT_EQ(hunter.health, 0.0f);
  EXPECT_NEAR(c.alpha, 1.5707964f, 1e-5);
  int body = -1;
  for (int j = 0; j < cm().m_charactersCount; ++j) {
    const Character& o = cm().m_characters[j];
    if (j != a && o.inUse && devworld::IsHunterType(o.cType) && o.health == 0) body = j;
  }
  ASSERT_GE(body, 0);
  EXPECT_EQ(cm().m_characters[body].phase, p.deathAnim);
  EXPECT_EQ(Lua("return c:attackHunter(true)"), "false") << "he is dead already";

  Game::GetInstance()->currentStage = kGameStageMenuMain;
  for (const char* call : {"c:attackHunter()", "c:bite(c)", "c:jump()", "c:roar()"}) {
    EXPECT_EQ(Lua(call), "not in a hunt") << call;
  }
}

TEST_P(AiActs, HurtingBooksReactsAndCanBeCancelled) {
  cm().m_characterInfos[species.prey].flags |= kSpeciesHuntable;
  GameStatistics& stats = Game::GetInstance()->m_statistics;
  const int a = Add(species.prey);
  const int b = Add(species.prey, 2500);
  const int attacker = Add(species.prey, 2700);
  Bind("c", a);
  Bind("d", b);
  Bind("e", attacker);
  const float h = cm().m_characters[a].health;
  const int hunted = stats.m_dinosHunted;
  EXPECT_EQ(std::stod(Lua("return c:hurt(c.health + 1, {byHunter = true})")), h);
  EXPECT_EQ(stats.m_dinosHunted, hunted + 1);
  EXPECT_FALSE(Scripts::CreatureCanAct(a));
  EXPECT_EQ(Lua("return c:hurt(5)"), "0.0") << "a body takes nothing";
  // A bite's damage beyond a float's range is refused; the largest a float
  // holds kills.
  const int biter = Add(species.prey, 3200);
  const int bitten = Add(species.prey, 3600);
  Bind("f", biter);
  Bind("g", bitten);
  Character& fc = cm().m_characters[biter];
  const float reach = devworld::ComputeAttackReach(biter);
  cm().m_characters[bitten].pos = {fc.pos.x + fc.lookx * reach, fc.pos.y, fc.pos.z + fc.lookz * reach};
  EXPECT_EQ(Lua("return f:bite(g, 1e39)"), "c:bite: 1e+39 is not a usable number");
  EXPECT_GT(cm().m_characters[bitten].health, 0);
  EXPECT_EQ(Lua("return f:bite(g, 3.4e38)"), "true");
  EXPECT_LE(cm().m_characters[bitten].health, 0);

  // An attacker's hurt leaves the mood alone; the hook names the cause.
  Character& d = cm().m_characters[b];
  const float dh = d.health;
  EXPECT_EQ(Lua("return d:hurt(1, {attacker = e})"), "1.0");
  EXPECT_EQ(d.health, dh - 1);
  EXPECT_EQ(d.bleeding, 90000);
  EXPECT_EQ(d.afraid, 0.0f);
  EXPECT_EQ(d.state, 0);
  EXPECT_STREQ(Scripts::CreatureAiState(b).cause, "attack");
  // A script's hurt frightens it and makes it bleed; a calm one without
  // bleeding changes only the health.
  EXPECT_EQ(Lua("return d:hurt(1)"), "1.0");
  EXPECT_EQ(d.afraid, 60.0f);
  EXPECT_EQ(d.state, 2);
  EXPECT_STREQ(Scripts::CreatureAiState(b).cause, "hurt");
  EXPECT_EQ(d.bleeding, 180000);
  d.afraid = 0;
  d.state = 0;
  EXPECT_EQ(Lua("return d:hurt(1, {calm = true, bleed = false})"), "1.0");
  EXPECT_EQ(d.afraid, 0.0f);
  EXPECT_EQ(d.bleeding, 180000);
  EXPECT_EQ(d.health, dh - 3);

  // A cancelling "damage" handler: nothing dealt.
  EXPECT_EQ(Lua("local id = events.on('damage', function(ev) ev.cancelled = true end) "
                "local r = d:hurt(50) events.off(id) return r"),
            "0.0");
  EXPECT_EQ(d.health, dh - 3);
  EXPECT_EQ(Lua("return d:hurt(0), d:hurt(-4)"), "0.0\t0.0");
  EXPECT_EQ(Lua("d:hurt(0/0)"), "c:hurt: nan is not a usable number");
  EXPECT_EQ(Lua("d:hurt(1, {attacker = 3})").find("bad argument"), 0u);
}

TEST_P(AiActs, DyingWithTheKillerAndTheTrophy) {
  cm().m_characterInfos[species.prey].flags |= kSpeciesHuntable;
  GameStatistics& stats = Game::GetInstance()->m_statistics;
  const int a = Add(species.prey);
  const int k = Add(species.prey, 2500);
  const int plain = Add(species.prey, 2700);
  Bind("c", a);
  Bind("k", k);
  Bind("p", plain);
  ASSERT_EQ(Lua("kills = {} events.on('kill', function(e) "
                "kills[#kills + 1] = tostring(e.killer and e.killer.index) .. ' ' .. tostring(e.byHunter) .. ' ' .. "
                "tostring(e.creature.alive) end)"),
            "");
  const int hunted = stats.m_dinosHunted;
  EXPECT_EQ(Lua("return p:die(), kills[1]"), "true\tnil false false");
  EXPECT_EQ(stats.m_dinosHunted, hunted) << "a script's kill is no trophy";
  EXPECT_EQ(Lua("return c:die{trophy = true, killer = k}, kills[2]"), "true\t" + std::to_string(k) + " false false");
  EXPECT_EQ(stats.m_dinosHunted, hunted + 1);
  EXPECT_EQ(Lua("return c:die()"), "false") << "dead already";

  if (species.cannotDie >= 0) {
    // Removed, and the handlers see it before it goes.
    Bind("b", Add(species.cannotDie, 3000));
    EXPECT_EQ(Lua("local r = b:die() return r, kills[3], b.valid"), "true\tnil false true\tfalse");
  }
}

TEST_P(AiActs, KillsInsideACreatureLoopWaitForTheTick) {
  cm().m_characterInfos[species.prey].flags |= kSpeciesHuntable;
  GameStatistics& stats = Game::GetInstance()->m_statistics;
  const int a = Add(species.prey);
  const int b = Add(species.prey, 2500);
  Bind("c", a);
  Bind("d", b);
  const int hunted = stats.m_dinosHunted;
  const float h = cm().m_characters[b].health;
  Scripts::AddDeferDepth(1);
  EXPECT_EQ(Lua("return c:die{byHunter = true}, c.alive"), "true\ttrue");
  EXPECT_EQ(std::stod(Lua("return d:hurt(d.health * 2, {byHunter = true})")), h);
  EXPECT_TRUE(Scripts::CreatureCanAct(b));
  Scripts::AddDeferDepth(-1);
  EXPECT_EQ(stats.m_dinosHunted, hunted);
  Scripts::Tick(0.016f);
  EXPECT_FALSE(Scripts::CreatureCanAct(a));
  EXPECT_FALSE(Scripts::CreatureCanAct(b));
  EXPECT_EQ(stats.m_dinosHunted, hunted + 2) << "the queued kills keep their killer";
}

TEST_P(AiActs, RoarsFightsAndRefusals) {
  // A species without an AI profile roars with its animation 0's sound.
  int type = 1;
  while (type < 256 && (Scripts::HasAiProfile(type) || devworld::IsHunterType(type))) ++type;
  ASSERT_LT(type, 256);
  Ready(type, -1);
  const int plain = Add(type, 3000);
  Bind("q", plain);
  CharacterInfo& info = cm().m_characterInfos[type];
  EXPECT_EQ(Lua("return q:roar()"), "false") << "no animation has a sound";
  info.animSound[0] = 0;
  EXPECT_EQ(Lua("return q:roar()"), "true");
  cm().m_characters[plain].health = 0;
  EXPECT_EQ(Lua("return q:roar()"), "false") << "it cannot act";
  info.animSound[0] = -1;

  const int a = Add(species.prey);
  const int b = Add(species.prey, 6000);
  Bind("c", a);
  Bind("d", b);
  EXPECT_EQ(Lua("return c:attack(), c:attack(c)"), "true\tfalse");
  EXPECT_EQ(Lua("c:bite()").find("bad argument"), 0u);
  EXPECT_EQ(Lua("c:bite(d, 1/0)"), "c:bite: inf is not a usable number");
  EXPECT_EQ(Lua("return c:bite(d)"), "false") << "out of reach";
  EXPECT_EQ(Lua("c:die{killer = 5}").find("bad argument"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Games, AiActs, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
