// The ai library's brains in a hunt on the flat world, both games: the
// brain list and what reads as a brain, the compatibility reasons, giving
// a creature or a species a brain (forced past a flyer's refusal, then run
// by the AI pass on a model of three animations), the hunt guard and the
// references a one-off brain leaves, and brains that replace themselves
// while they run.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Scripts/World/Creatures.h"

namespace {

using AiBrains = scripttest::ScriptWorld;

// The functions the registry holds: a reference a call left behind shows
// here (a released one holds a number).
int RegistrySize() {
  lua_State* L = Scripts::state;
  int n = 0;
  lua_pushnil(L);
  while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
    n += lua_isfunction(L, -1) ? 1 : 0;
    lua_pop(L, 1);
  }
  return n;
}

const char* const kUnknown =
    " (a species of this game, \"prey\", \"predator\", \"defender\" or a function; ai.brains() lists them)";

TEST_P(AiBrains, ListReadingAndCompatibility) {
  const int expected = GetParam() == 0 ? 25 : 17;
  EXPECT_EQ(Lua("local b = ai.brains() return #b, b[1], b[2], b[3]"),
            std::to_string(3 + expected) + "\tprey\tpredator\tdefender");
  const int a = Add(species.prey);
  Bind("c", a);
  // Every listed name reads as a brain.
  EXPECT_EQ(Lua("for _, b in ipairs(ai.brains()) do ai.compatible(c, b) end return 'ok'"), "ok");
  EXPECT_EQ(Lua("return ai.compatible(c, 'prey')"), "true");
  EXPECT_EQ(Lua("return ai.compatible(c, function() end)"), "true");
  EXPECT_EQ(Lua("return ai.compatible(c, c.species)"), "true");
  EXPECT_EQ(Lua("ai.setBrain(c, 'Prey')"), std::string("unknown brain \"Prey\"") + kUnknown);
  EXPECT_EQ(Lua("ai.setBrain(c, 6)"), std::string("unknown brain \"6\"") + kUnknown);
  EXPECT_EQ(Lua("ai.setBrain(c, 9999)"), std::string("unknown brain \"9999\"") + kUnknown);
  EXPECT_EQ(Lua("ai.setBrain(c, {})").find("bad argument"), 0u);

  // A flyer refuses a walker's brain; forced, it keeps it.
  const int f = Add(species.flyer);
  Bind("f", f);
  Bind("p", Add(species.predator));
  EXPECT_EQ(Lua("return ai.compatible(f, p.species)"), "false\tflyers and walkers cannot share an AI");
  EXPECT_EQ(Lua("f.brain = p.species"),
            "this creature cannot run that species' AI: flyers and walkers cannot share an AI (ai.setBrain(c, brain, "
            "true) forces it)");
  EXPECT_EQ(Lua("return f.brain"), "nil");
  EXPECT_EQ(Lua("ai.setBrain(f, p.species, true) return f.brain == p.species"), "true");

  // A model with fewer animations than the brain's species plays.
  cm().m_characterInfos[species.prey].aniCount = 3;
  EXPECT_EQ(Lua("return ai.compatible(c, p.species)"),
            "false\tits model has 3 animations, that AI plays up to 12");
  EXPECT_EQ(Lua("ai.setSpeciesBrain(c.species, p.species)"),
            "ai.setSpeciesBrain: that species cannot run this AI: its model has 3 animations, that AI plays up to 12 "
            "(pass true to force it)");
  EXPECT_EQ(Lua("ai.setSpeciesBrain(300, 'prey')"), "ai.setSpeciesBrain: unknown species \"300\"");
  EXPECT_EQ(Lua("ai.setSpeciesBrain(c.species, 'defender') c.brain = 'predator' return c.brain"), "predator");
  EXPECT_EQ(Scripts::SpeciesBrains()[species.prey].kind, Scripts::kBrainGeneric);
  EXPECT_EQ(Lua("ai.setSpeciesBrain(c.species, nil) ai.setSpeciesBrain(c.species, nil) ai.setBrain(c, nil) "
                "return c.brain"),
            "nil");
  EXPECT_TRUE(Scripts::SpeciesBrains().empty());
}

TEST_P(AiBrains, RunStockAIAndTheHuntGuard) {
  const int a = Add(species.prey);
  Bind("c", a);
  const int refs = RegistrySize();
  EXPECT_EQ(Lua("ai.run(c, function() end)"),
            "ai.run: give a species or a generic brain (call your own functions yourself)");
  EXPECT_EQ(Lua("c:stockAI(function() end)"), "c:stockAI: give a species (ai.run runs the generic brains)");
  EXPECT_EQ(Lua("c:stockAI('prey')"), "c:stockAI: give a species (ai.run runs the generic brains)");
  EXPECT_EQ(Lua("return ai.compatible(c, function() end)"), "true");
  EXPECT_EQ(RegistrySize(), refs) << "the one-off brains left a reference";
  EXPECT_EQ(Lua("return c:stockAI()"), "true");
  EXPECT_EQ(Lua("ai.run(c, c.species) ai.run(c, 'prey') return 1"), "1");
  cm().m_characterInfos[species.prey].aniCount = 3;
  Bind("p", Add(species.predator));
  EXPECT_EQ(Lua("ai.run(c, p.species)"),
            "ai.run: this creature cannot run that AI: its model has 3 animations, that AI plays up to 12");
  EXPECT_EQ(Lua("c:stockAI(p.species)"),
            "c:stockAI: this creature cannot run that AI: its model has 3 animations, that AI plays up to 12");
  cm().m_characters[a].health = 0;
  EXPECT_EQ(Lua("ai.run(c, 'prey') return c:stockAI()"), "false");

  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("ai.run(c, 'prey')"), "not in a hunt");
  EXPECT_EQ(Lua("c:stockAI()"), "not in a hunt");
  EXPECT_EQ(Lua("ai.setBrain(c, 'prey') ai.setSpeciesBrain(c.species, nil) return ai.compatible(c, 'prey'), "
                "#ai.brains() > 3"),
            "true\ttrue");
}

// A walker's brain forced on a flyer whose model has three animations:
// the stock brain asks for animations the model lacks, frame after frame.
TEST_P(AiBrains, AForcedBrainOnASmallModelKeepsRunning) {
  const int f = Add(species.flyer, 1500);
  cm().m_characterInfos[species.flyer].aniCount = 3;
  Bind("f", f);
  Bind("p", Add(species.predator, 4000));
  ASSERT_EQ(Lua("ai.setBrain(f, p.species, true) return f.brain == p.species"), "true");
  Character& c = cm().m_characters[f];
  for (int frame = 0; frame < 600; ++frame) {
    UpdateAI();
    ASSERT_TRUE(c.inUse);
  }
  EXPECT_EQ(Lua("return f.brain == p.species"), "true");
}

TEST_P(AiBrains, BrainsThatReplaceThemselvesWhileRunning) {
  const int a = Add(species.prey);
  const int b = Add(species.prey, 2500);
  Bind("c", a);
  // The creature's brain drops itself, then fails: nothing is counted on
  // the freed brain, and the species' stock brain runs next.
  EXPECT_EQ(Lua("ai.setBrain(c, function(self) calls = (calls or 0) + 1 ai.setBrain(self, nil) error('x') end)"), "");
  const int type = BrainTypeOf(species.prey);
  {
    vktest::StderrCapture quiet;
    EXPECT_EQ(ScriptHooks::RunBrain(a, type), -1);
    EXPECT_EQ(ScriptHooks::RunBrain(a, type), type);
  }
  EXPECT_EQ(Lua("return calls, c.brain"), "1\tnil");

  // A species brain that replaces its own entry with another function.
  EXPECT_EQ(Lua("ai.setSpeciesBrain(c.species, function() n = (n or 0) + 1 "
                "ai.setSpeciesBrain(c.species, function() m = (m or 0) + 1 end) error('y') end)"),
            "");
  {
    vktest::StderrCapture quiet;
    EXPECT_EQ(ScriptHooks::RunBrain(b, type), -1);
    EXPECT_EQ(ScriptHooks::RunBrain(a, type), -1);
  }
  EXPECT_EQ(Lua("return n, m"), "1\t1");
  EXPECT_EQ(Scripts::SpeciesBrains()[species.prey].failures, 0);

  // A flight pre-empts every brain.
  Scripts::CreatureAiState(a).fleeTimer = 1;
  EXPECT_EQ(Lua("ai.setBrain(c, function() own = true end)"), "");
  EXPECT_EQ(ScriptHooks::RunBrain(a, type), -1);
  EXPECT_EQ(Lua("return own, m"), "nil\t1");
}

// A creature's function brain: 20 failures in a row remove it (one
// success starts the count again), and the stock brain answers on the
// next frame.
TEST_P(AiBrains, AFailingBrainIsRemovedAfterTwentyFailuresInARow) {
  const int a = Add(species.prey);
  Bind("c", a);
  EXPECT_EQ(Lua("n = 0 ai.setBrain(c, function() n = n + 1 if n == 5 then return end error('no') end)"), "");
  const int type = BrainTypeOf(species.prey);
  int handled = 0;
  {
    vktest::StderrCapture quiet;
    while (ScriptHooks::RunBrain(a, type) == -1 && handled < 100) ++handled;
  }
  EXPECT_EQ(handled, 25) << "4 failures, a success, then 20 failures";
  EXPECT_EQ(Lua("return n, c.brain"), "25\tnil");
  EXPECT_EQ(ScriptHooks::RunBrain(a, type), type);
  // The console says so once, after the failures' own lines.
  const std::string removed =
      "[console] a creature brain failed 20 times in a row and was removed (the species' own AI runs again)";
  std::vector<std::string> texts;
  for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) texts.push_back(line.text);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), removed), 1) << ::testing::PrintToString(texts);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), removed);
}

INSTANTIATE_TEST_SUITE_P(Games, AiBrains, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
