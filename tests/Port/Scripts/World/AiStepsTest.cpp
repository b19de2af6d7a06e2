// The ai library's stock-AI steps, profiles and idles in a hunt on the flat
// world, both games: the hunter's distance from the reach point, the wrap
// flag kept until the next step begins, the refused animations and
// numbers, turning without a turn, the state names, the profile table, and
// the idle lists with their journal entry and its undo at a stop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/Data/Data.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Scripts/World/Creatures.h"

namespace {

using AiSteps = scripttest::ScriptWorld;

TEST_P(AiSteps, BeginAnimateAndTheRefusals) {
  const int a = Add(species.prey, 500);
  Bind("c", a);
  Character& c = cm().m_characters[a];
  auto face = [&](float alpha) {
    c.alpha = c.tgalpha = alpha;
    c.lookx = std::cos(alpha);
    c.lookz = std::sin(alpha);
  };
  face(1.5707964f);  // towards the hunter
  EXPECT_EQ(Lua("local t, h = ai.begin(c, 100) return t, math.floor(h + 0.5)"), "0.0\t400");
  face(-1.5707964f);
  EXPECT_EQ(Lua("local t, h = ai.begin(c, 100) return math.floor(h + 0.5)"), "600");

  // The wrap flag: false until the second's animation ends, then true
  // until the next step begins.
  c.phase = 1;
  c.fTime = 0;
  EXPECT_EQ(Lua("ai.begin(c, 0) local n = 0 repeat n = n + 1 until ai.animate(c) or n > 100 "
                "return n >= 59 and n <= 61, ai.animate(c), ai.animate(c)"),
            "true\ttrue\ttrue");
  EXPECT_LT(c.fTime, 1.0f);
  EXPECT_EQ(Lua("ai.begin(c) return ai.animate(c)"), "false");

  EXPECT_EQ(Lua("ai.phaseChanging(c, 99)"), "ai.phaseChanging: 99 is not an animation of this species");
  EXPECT_EQ(Lua("ai.eat(c, true, 1, 12)"), "ai.eat: 12 is not an animation of this species");
  EXPECT_EQ(Lua("ai.phaseChanging(c, 3) return c.anim"), "3");
  EXPECT_EQ(Lua("ai.thinkSpeed(c, 0/0)"), "ai.thinkSpeed: nan is not a usable number");
  EXPECT_EQ(Lua("ai.thinkSpeed(c, 0.1, -1, 0.1, 1/0)"), "ai.thinkSpeed: inf is not a usable number");
  EXPECT_EQ(Lua("ai.begin(c, 0/0)"), "ai.begin: nan is not a usable number");
  EXPECT_EQ(Lua("ai.rotate(c, true, -1, -1/0)"), "ai.rotate: -inf is not a usable number");
  EXPECT_TRUE(std::isfinite(c.velocity));

  // Turning off: the angle left in degrees, the heading kept, the look
  // vector refreshed from it.
  face(0);
  c.tgalpha = 1.5707964f;
  c.lookx = 0.5f;
  EXPECT_EQ(Lua("ai.begin(c) return math.floor(ai.rotate(c, false) + 0.5)"), "90");
  EXPECT_EQ(c.alpha, 0.0f);
  EXPECT_EQ(c.lookx, 1.0f);

  // A tame creature does not eat the hunter in reach.
  c.pos = {hunter.x, hunter.y, hunter.z - 150};
  EXPECT_EQ(Lua("c.tame = true ai.eat(c) c.tame = false"), "");
  EXPECT_EQ(hunter.health, 128.0f);

  c.state = 3;
  c.afraid = 2;
  EXPECT_EQ(Lua("return ai.state(c)"), "looking\t3\t2.0");
  c.state = 0;
  EXPECT_EQ(Lua("return ai.state(c)"), "calm\t0\t2.0");

  Game::GetInstance()->currentStage = kGameStageMenuMain;
  for (const char* call : {"ai.begin(c)", "ai.animate(c)", "ai.phaseChanging(c)", "ai.thinkSpeed(c, 0)",
                           "ai.rotate(c)", "ai.eat(c)"}) {
    EXPECT_EQ(Lua(call), "not in a hunt") << call;
  }
  EXPECT_EQ(Lua("return (ai.state(c))"), "calm");
}

TEST_P(AiSteps, ProfilesAndIdles) {
  const int a = Add(species.prey);
  Bind("c", a);
  devworld::FightProfileInfo profile;
  ASSERT_TRUE(devworld::GetFightProfile(species.prey, &profile));
  EXPECT_NEAR(std::stod(Lua("return ai.anims(c).walkSpeed")), static_cast<double>(profile.walkSpeed) * 1000, 1e-6);
  EXPECT_EQ(Lua("return select('#', ai.anims(9999)), select('#', ai.anims('nobody')), select('#', ai.anims(6))"),
            "0\t0\t0");
  EXPECT_EQ(Lua("return ai.anims({})").find("bad argument"), 0u);

  const std::int32_t* idles = nullptr;
  const int builtIn = devworld::GetIdleAnimations(species.prey, &idles);
  ASSERT_GT(builtIn, 0);
  std::string original = "{";
  for (int k = 0; k < builtIn; ++k) original += (k ? ", " : "") + std::to_string(idles[k]);
  original += "}";

  EXPECT_EQ(Lua("ai.setIdles(c.species, {2, 99})"),
            "ai.setIdles: idle 2 is not an animation of this species (0-11)");
  EXPECT_EQ(Lua("ai.setIdles(c.species, {1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1})"), "ai.setIdles: at most 16 idles");
  EXPECT_EQ(Lua("ai.setIdles(300, {})"), "ai.setIdles: unknown species \"300\"");
  EXPECT_EQ(Lua("ai.setIdles('nobody', {})"), "ai.setIdles: unknown species \"nobody\"");
  cm().m_characterInfos[species.prey].aniCount = 0;
  EXPECT_EQ(Lua("ai.setIdles(c.species, {63, 64})"), "ai.setIdles: idle 2 is not an animation of this species (0-63)");
  cm().m_characterInfos[species.prey].aniCount = 12;
  EXPECT_TRUE(Data::JournalEntries().empty()) << "a refused list journals nothing";

  EXPECT_EQ(Lua("ai.setIdles(c.species, {}) return #ai.anims(c).idles"), "0");
  EXPECT_EQ(Lua("ai.setIdles(c.species, {5, '6'}) local i = ai.anims(c).idles return #i, i[1], i[2]"), "2\t5\t6");
  ASSERT_EQ(Data::JournalEntries().size(), 1u);
  EXPECT_EQ(Data::JournalEntries()[0].what, Lua("return 'species ' .. c.species .. ' idles'"));
  EXPECT_EQ(Data::JournalEntries()[0].original, original);
  EXPECT_EQ(Lua("ai.setIdles(c.species, nil) return #ai.anims(c).idles"), std::to_string(builtIn));

  // The stop undoes the journal: the species' own list again.
  EXPECT_EQ(Lua("ai.setIdles(c.species, {7})"), "");
  scripttest::StopQuietly();
  EXPECT_EQ(devworld::GetIdleAnimations(species.prey, &idles), builtIn);
  scripttest::StartQuietly();
}

INSTANTIATE_TEST_SUITE_P(Games, AiSteps, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
