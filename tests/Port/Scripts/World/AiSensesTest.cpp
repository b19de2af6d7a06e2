// The ai library's creature senses and state in a hunt on the flat world,
// both games: the senses' worked distances, the hidden hunter, the hunter
// on the creature's own point with a wind, the not-sensed answers outside
// a hunt; hearing, the nearby list, the threat table, awareness with its
// cause, the moods set and read, and the script AI row of a reused slot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Scripts/World/Creatures.h"

namespace {

constexpr float kNotSensed = 3.4028235e38f;

class AiSenses : public scripttest::ScriptWorld {
 protected:
  void SetUp() override {
    ScriptWorld::SetUp();
    Game* game = Game::GetInstance();
    game->m_windSpeed = 0;
    game->m_windDirX = game->m_windDirZ = 0;
    CharacterInfo& info = cm().m_characterInfos[species.prey];
    info.sight = info.smell = 1;
  }
  void TearDown() override {
    Game::GetInstance()->m_windSpeed = 0;
    ScriptWorld::TearDown();
  }
  // A prey creature d units north of the hunter, facing him (or away).
  int Facing(float d, bool away = false) {
    const int i = Add(species.prey, d);
    Character& c = cm().m_characters[i];
    c.alpha = away ? -1.5707964f : 1.5707964f;
    c.lookx = std::cos(c.alpha);
    c.lookz = std::sin(c.alpha);
    return i;
  }
};

TEST_P(AiSenses, WorkedDistancesHiddenHunterAndOwnPoint) {
  const int near = Facing(3904);
  Scripts::SenseResult r = Scripts::SenseHunter(near);
  EXPECT_NEAR(r.sight, 0.233f, 0.001f);
  EXPECT_TRUE(r.seen);
  // Smell: (2 + 0) * 0.5 * 0.5 * 0.666 = 0.333.
  EXPECT_NEAR(r.smell, 0.333f, 0.001f);
  EXPECT_TRUE(r.smelled);
  Bind("c", near);
  EXPECT_EQ(Lua("local a, b, s = c:senses() return a, b, c:sees(), c:smells(), math.abs(s - 0.233) < 0.001"),
            "true\ttrue\ttrue\ttrue\ttrue");

  const Scripts::SenseResult far = Scripts::SenseHunter(Facing(23425));
  EXPECT_FALSE(far.seen || far.smelled);
  EXPECT_EQ(far.sight, kNotSensed);
  EXPECT_EQ(far.smell, kNotSensed);

  // A ridge between them hides both of the hunter's points.
  Raise(505, 520, 518, 522, kGround + 40);
  r = Scripts::SenseHunter(near);
  EXPECT_EQ(r.sight, 2.0f);
  EXPECT_FALSE(r.seen);
  Raise(505, 520, 518, 522, kGround);

  // On the hunter's own point, in a wind: the direction is none, nothing
  // becomes NaN.
  Game::GetInstance()->m_windSpeed = 5;
  Game::GetInstance()->m_windDirX = 1;
  const int own = Add(species.prey, 0);
  r = Scripts::SenseHunter(own);
  EXPECT_TRUE(std::isfinite(r.sight)) << r.sight;
  EXPECT_TRUE(std::isfinite(r.smell)) << r.smell;
  EXPECT_TRUE(r.smelled);

  // The hunter in the trophy room: no test.
  hunter.trophyRoom = 1;
  EXPECT_EQ(Scripts::SenseHunter(near).sight, kNotSensed);
  hunter.trophyRoom = 0;

  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("local a, b, s, m = c:senses() return a, b, s == 3.4028234663852886e38, m == s, c:hears(1e6)"),
            "false\tfalse\ttrue\ttrue\tfalse");
  EXPECT_EQ(Lua("local x, y, z = c.x, c.y, c.z return c:hears(10, x + 6, y, z + 8), c:hears(9.9, x + 6, y, z + 8)"),
            "true\tfalse");
  EXPECT_EQ(Lua("local t = c:threat() return t.mood, t.distance, t.predator"), "calm\tnil\tfalse");
}

TEST_P(AiSenses, HearingNearbyAndThreat) {
  const int a = Facing(1000);
  Bind("c", a);
  EXPECT_EQ(Lua("return c:hears(1000), c:hears(999)"), "true\tfalse");
  EXPECT_EQ(Lua("c.hearing = 2 return c:hears(500)"), "true");
  EXPECT_EQ(Lua("return c:hears(0/0)"), "c:hears: nan is not a usable number");
  EXPECT_EQ(Lua("return c:nearby(1/0)"), "c:nearby: inf is not a usable number");

  // Two prey 300 away (slot order breaks the tie), a predator 200, a body
  // 100; the creature itself never.
  Character& me = cm().m_characters[a];
  auto place = [&](int type, float dx) {
    const int i = Index(Living(type, {me.pos.x + dx, me.pos.y, me.pos.z}));
    Scripts::BumpGeneration(i);
    return i;
  };
  const int p1 = place(species.prey, 300), p2 = place(species.prey, -300);
  const int hunterOfPrey = place(species.predator, 200);
  const int body = place(species.prey, 100);
  cm().m_characters[body].health = 0;
  const std::string list = "local l, out = c:nearby(...), {} for i, x in ipairs(l) do out[i] = x.index end "
                           "return table.concat(out, ' ')";
  auto ids = [](std::initializer_list<int> v) {
    std::string s;
    for (int i : v) s += (s.empty() ? "" : " ") + std::to_string(i);
    return s;
  };
  EXPECT_EQ(Lua("return (function(...) " + list + " end)(1000)"), ids({hunterOfPrey, p1, p2}));
  EXPECT_EQ(Lua("return (function(...) " + list + " end)(1000, {predator = false})"), ids({p1, p2}));
  EXPECT_EQ(Lua("return (function(...) " + list + " end)(1000, {dead = true})"), ids({body}));
  EXPECT_EQ(Lua("return (function(...) " + list + " end)(250, c.species)"), "");
  EXPECT_EQ(Lua("return (function(...) " + list + " end)(1000, c.species)"), ids({p1, p2}));

  // Threat: standing, then walking towards the hunter at 0.5 units/ms.
  EXPECT_EQ(Lua("local t = c:threat() return math.floor(t.distance + 0.5), t.heading, t.closing, t.eta, t.mood"),
            "1000\t1.0\t0.0\tnil\tcalm");
  me.velocity = 0.5f;
  EXPECT_EQ(Lua("local t = c:threat() return t.closing, math.floor(t.eta * 1000 + 0.5)"), "500.0\t2000");
  me.velocity = -0.5f;
  EXPECT_EQ(Lua("return c:threat().eta"), "nil");
}

TEST_P(AiSenses, AwarenessMoodsAndReusedRows) {
  const int a = Facing(3000);
  Bind("c", a);
  Character& c = cm().m_characters[a];
  EXPECT_EQ(Lua("return select('#', c:awareOfHunter()), c.alerted, c.mood"), "0\tfalse\tcalm");
  c.afraid = 4;
  EXPECT_EQ(Lua("return c:awareOfHunter(), c.alerted, c.mood"), "unknown\ttrue\talert");

  EXPECT_EQ(Lua("c.mood = 'calm' return c.afraid, c.state"), "0.0\t0");
  EXPECT_EQ(Lua("c.mood = 'alert' return c:awareOfHunter(), c.state, c.afraid > 16.6 and c.afraid < 16.7"),
            "script\t2\ttrue");
  EXPECT_EQ(Lua("c.mood = 'hunt' return c.mood, c.afraid"), "hunt\t20.0");
  EXPECT_EQ(Lua("c.mood = 'scared'"), "c.mood: \"calm\", \"alert\", \"hunt\" or \"flee\"");
  EXPECT_EQ(Lua("c.mood = 'calm' c.mood = 'flee' return c.mood"), "flee");

  // AlarmCreature keeps the larger fear; a sense value above 3 counts as 3.
  c.afraid = 0;
  Scripts::AlarmCreature(a, 50);
  EXPECT_NEAR(c.afraid, 3.2258065f, 1e-5f);
  Scripts::AlarmCreature(a, 0.9f);
  EXPECT_FLOAT_EQ(c.afraid, 10.0f);
  Scripts::AlarmCreature(a, 3);
  EXPECT_FLOAT_EQ(c.afraid, 10.0f);

  // A dead creature: mood "dead"; "calm" on it is ignored.
  c.health = 0;
  EXPECT_EQ(Lua("c.mood = 'calm' return c.mood, c.alerted"), "dead\tfalse");

  // The slot given to another creature reads an empty row.
  Scripts::CreatureAiRow& row = Scripts::CreatureAiState(a);
  row.cause = "near";
  row.fleeTimer = 3;
  row.contextAnim = 5;
  Scripts::BumpGeneration(a);
  const Scripts::CreatureAiRow& fresh = Scripts::CreatureAiState(a);
  EXPECT_EQ(fresh.cause, nullptr);
  EXPECT_EQ(fresh.fleeTimer, 0);
  EXPECT_EQ(fresh.contextAnim, 0);
  EXPECT_EQ(fresh.brain.ref, -2);
  EXPECT_EQ(fresh.brain.mod, -1);
}

INSTANTIATE_TEST_SUITE_P(Games, AiSenses, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
