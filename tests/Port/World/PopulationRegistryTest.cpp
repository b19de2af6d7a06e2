// The registry of population rules on the flat world of both games: the
// list and its names, which rules take part in a hunt, the members'
// bookkeeping with population_changed, the respawn, and walks that the
// scripts' handlers change under them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/PopulationWorld.h"
#include "Support/TestSupport.h"

namespace {

using PopulationRegistry = vktest::PopulationWorld;

// A rule without an id gets one made of its mod (or "script"), its species and its place in the
// list. With a and b listed, the wolf rule is the third, hence "wolves:wolf:3". It is removed
// before the second try so that the number is 3 again. The caller's rule keeps its empty id, which
// is why the same object can get a new name.
TEST_P(PopulationRegistry, NamesIdsAndTheListsLimit) {
  Add(Rule("a"));
  Add(Rule("b"));
  world3::Population wolves = Rule("");
  wolves.species = "wolf";
  wolves.mod = "wolves";
  std::string warning;
  ASSERT_TRUE(world3::AddPopulation(wolves, warning));
  EXPECT_NE(world3::FindPopulation("wolves:wolf:3"), nullptr);
  EXPECT_TRUE(world3::RemovePopulation(*world3::FindPopulation("wolves:wolf:3")));
  wolves.mod.clear();
  ASSERT_TRUE(world3::AddPopulation(wolves, warning));
  EXPECT_NE(world3::FindPopulation("script:wolf:3"), nullptr);

  // The same id again replaces the listed rule.
  world3::Population again = Rule("a");
  again.cap = 7;
  Add(again);
  EXPECT_EQ(world3::FindPopulation("a")->cap, 7);
  EXPECT_EQ(world3::ListPopulations().size(), 3u);

  // An unknown species is no reason to refuse the rule: it is listed with a warning. The text is
  // cleared first so that it can only come from this call.
  world3::Population unknown = Rule("u");
  unknown.species = "nosuchbeast";
  warning.clear();
  EXPECT_TRUE(world3::AddPopulation(unknown, warning));
  EXPECT_EQ(warning, "unknown species \"nosuchbeast\" (it may come later from a content pack)");

  // Up to 4096 listed rules; a new id past them is refused, a listed id
  // still replaces its rule.
  for (int i = 4; i < world3::kMaxPopulationEntries; ++i) Add(Rule("r" + std::to_string(i)));
  // Four rules were listed before the loop (a, b, the script's wolf and u), so counting from 4
  // fills the list exactly to its limit.
  ASSERT_EQ(world3::ListPopulations().size(), std::size_t(world3::kMaxPopulationEntries));
  warning.clear();
  EXPECT_FALSE(world3::AddPopulation(Rule("one too many"), warning));
  EXPECT_EQ(warning, "4096 population rules already; not added");
  EXPECT_EQ(world3::FindPopulation("one too many"), nullptr);
  EXPECT_TRUE(world3::AddPopulation(Rule("b"), warning));
}

// Owners that match no rule, -1 and -3, remove nothing. The number 3 removes that mod's rule
// alone, while -2 takes mod4's without naming it and leaves the file's rule.
TEST_P(PopulationRegistry, RemovalByOwner) {
  Add(Rule("file"));
  Add(Rule("mod3", 3));
  Add(Rule("mod4", 4));
  world3::RemovePopulationsOfMod(-1);
  world3::RemovePopulationsOfMod(-3);
  EXPECT_EQ(world3::ListPopulations().size(), 3u);
  world3::RemovePopulationsOfMod(3);
  EXPECT_EQ(world3::FindPopulation("mod3"), nullptr);
  world3::RemovePopulationsOfMod(-2);
  ASSERT_EQ(world3::ListPopulations().size(), 1u);
  EXPECT_EQ(world3::ListPopulations()[0]->id, "file");
  // The rule to remove is found by what it says, not by its address: a newly made one with the
  // same id is enough. The second call finds nothing and returns false.
  EXPECT_TRUE(world3::RemovePopulation(Rule("file")));
  EXPECT_FALSE(world3::RemovePopulation(Rule("file")));
  EXPECT_FALSE(world3::HasPopulations());
}

// The hunt runs by day in area 0. Areas and maps are alternatives, so one match is enough: area 0
// with an unmatched map takes part, area 3 with it doesn't. A survival hunt takes only rules that
// have survive set.
TEST_P(PopulationRegistry, WhoTakesPartInTheHunt) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> areas;
    std::vector<std::string> maps;
    int time;
    float chance;
    bool survive;
    bool survival;
    bool takesPart;
  };
  const Case cases[] = {
      {"anywhere", {}, {}, 7, 1, false, false, true},
      {"its area", {0}, {}, 7, 1, false, false, true},
      {"another area", {3}, {}, 7, 1, false, false, false},
      {"a map without a content map", {}, {"m"}, 7, 1, false, false, false},
      {"another area or a map", {3}, {"m"}, 7, 1, false, false, false},
      {"its area or a map", {0}, {"m"}, 7, 1, false, false, true},
      {"night only", {}, {}, 4, 1, false, false, false},
      {"day only", {}, {}, 2, 1, false, false, true},
      {"no chance", {}, {}, 7, 0, false, false, false},
      {"a survival hunt", {}, {}, 7, 1, false, true, false},
      {"a survival hunt with survive", {}, {}, 7, 1, true, true, true},
  };
  for (const Case& c : cases) {
    world3::Population rule = Rule(c.what);
    rule.areas = c.areas;
    rule.maps = c.maps;
    rule.time = c.time;
    rule.chance = c.chance;
    rule.survive = c.survive;
    // A leftover member and target from an earlier hunt. The question also resets the bookkeeping,
    // and must do so for a refused rule as well as for an accepted one.
    rule.members.push_back({1, type, 1});
    rule.target = 9;
    g_survivalMode = c.survival;
    vktest::StderrCapture capture;
    EXPECT_EQ(world3::TakesPartInHunt(rule), c.takesPart) << c.what;
    // Being left out by area, time, chance or survival is normal and says nothing; only the
    // unknown species at the end of the test is logged.
    EXPECT_EQ(capture.Take(), "") << c.what;
    EXPECT_EQ(rule.active, c.takesPart) << c.what;
    EXPECT_TRUE(rule.members.empty()) << c.what;
    EXPECT_EQ(rule.target, 0) << c.what;
  }
  // The mode is a global and the last case leaves it on, which would keep the rule below out of
  // the hunt.
  g_survivalMode = false;
  // Only a chance below 1 draws.
  world3::Population rule = Rule("sure");
  // An extra draw would shift the random sequence, and with it everything drawn later from the
  // same seed.
  const std::uint32_t before = world3::RandomState();
  EXPECT_TRUE(world3::TakesPartInHunt(rule));
  EXPECT_EQ(world3::RandomState(), before);
  rule.species = "nosuchbeast";
  vktest::StderrCapture capture;
  EXPECT_FALSE(world3::TakesPartInHunt(rule));
  EXPECT_EQ(capture.Take(), "world3: population sure: unknown species \"nosuchbeast\"\n");
}

// With modelIndex at -1 and the hunt's list emptied, the one entry in g_huntSpecies can only come
// from SelectHuntPopulations.
TEST_P(PopulationRegistry, TheHuntStartAddsTheSpeciesAndMarksTheReplaced) {
  cm().m_characterInfos[type].modelIndex = -1;
  world3::Population rule = Rule("herd", 1);
  rule.replace = true;
  // Added outside the hunt: it waits for the hunt start.
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  Add(rule);
  Add(Rule("file"));
  Game::GetInstance()->currentStage = kGameStageGame;
  g_huntSpeciesCount = 0;
  vktest::StderrCapture capture;
  world3::SelectHuntPopulations();
  EXPECT_EQ(capture.Take(), "world3: population herd (" + species +
                                ") takes part in this hunt, replacing the game's own placement of the species\n");
  ASSERT_EQ(g_huntSpeciesCount, 1);
  EXPECT_EQ(g_huntSpecies[0], type);
  EXPECT_TRUE(world3::IsSpeciesReplaced(type));
  // The files' rules are read anew: the one from no file is gone.
  EXPECT_EQ(world3::FindPopulation("file"), nullptr);
  EXPECT_TRUE(world3::FindPopulation("herd")->active);
  // The species list is a global, so the entry is taken back before the next test.
  g_huntSpeciesCount = 0;
}

// The rule is added during a running hunt, so its group of three is placed at once and reported as
// one spawn. The three members are then lost in three ways: one dies, one leaves its slot and one
// slot gets a new serial. Only the first counts as a death.
TEST_P(PopulationRegistry, DeathsRemovalsAndRespawn) {
  RecordChanges();
  world3::Population rule = Rule("herd", 2);
  rule.size = {3, 3};
  rule.respawn = true;
  rule.respawnDelay = 1;
  rule.respawnMinHunterDistance = 0;
  rule.respawnMax = 1;
  world3::Population* r = Add(rule);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->active);
  ASSERT_EQ(r->members.size(), 3u);
  EXPECT_EQ(changes, std::vector<std::string>{"herd spawn 3 3 -"});
  EXPECT_EQ(r->target, 3);
  const int dead = r->members[0].character;
  const int gone = r->members[1].character;
  const int reused = r->members[2].character;
  cm().m_characters[dead].health = 0;
  cm().m_characters[gone].inUse = false;
  // The same species in the slot is another creature.
  cm().m_characters[reused].serial += 1000;
  changes.clear();
  // All three losses are found in one round. The living count is already 0 in the first line,
  // because the other two members no longer count when the death is reported.
  Rounds(1);
  EXPECT_EQ(changes, (std::vector<std::string>{"herd death -1 0 " + std::to_string(dead), "herd removed -1 0 -",
                                               "herd removed -1 0 -"}));
  EXPECT_TRUE(r->members.empty());
  // The wait is counted in 0.25 s rounds and started again after the
  // attempt; respawnMax 1 allows one.
  changes.clear();
  // A delay of 1 s is four rounds of 0.25 s, and the round that found the losses is the first of
  // them: two more stay quiet and the fourth respawns.
  Rounds(2);
  EXPECT_TRUE(changes.empty());
  Rounds(1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], "herd respawn 3 3 -");
  EXPECT_EQ(r->respawned, 1);
  for (const world3::PopulationMember& m : r->members) cm().m_characters[m.character].health = 0;
  // Twelve rounds are 3 s, enough for three more waits, yet the count stays at 1.
  Rounds(12);
  EXPECT_EQ(r->respawned, 1);
  EXPECT_EQ(world3::CountLivingMembers(*r), 0);
}

// The delay is one round long, so the two rounds after a kill are enough to notice the death and
// place the next creature. Three kills give three respawns for -1 and none for 0.
TEST_P(PopulationRegistry, RespawnMaxZeroNeverAndMinusOneAlways) {
  for (int max : {0, -1}) {
    world3::Population rule = Rule("m" + std::to_string(max), 1);
    rule.respawn = true;
    rule.respawnDelay = 0.25f;
    rule.respawnMinHunterDistance = 0;
    rule.respawnMax = max;
    world3::Population* r = Add(rule);
    ASSERT_EQ(r->members.size(), 1u);
    for (int i = 0; i < 3; ++i) {
      // With a maximum of 0 the list stays empty after the first death, and back() on an empty
      // vector is undefined.
      if (!r->members.empty()) cm().m_characters[r->members.back().character].health = 0;
      Rounds(2);
    }
    EXPECT_EQ(r->respawned, max == 0 ? 0 : 3) << max;
  }
}

// Detaching empties the list but keeps the creatures for a rule that comes back under the same id.
// The old pointer isn't used again; Add returns the new entry.
TEST_P(PopulationRegistry, AScriptRestartKeepsTheMembersOfTheRulesItAddsAgain) {
  world3::Population* kept = Add(Rule("kept", 1));
  Add(Rule("lost", 1));
  const int creature = kept->members.at(0).character;
  world3::DetachScriptPopulations();
  EXPECT_FALSE(world3::HasPopulations());
  kept = Add(Rule("kept", 1));
  EXPECT_TRUE(kept->active);
  EXPECT_EQ(world3::LivingMembers(*kept), std::vector<int>{creature});
  // Nothing new was placed for it.
  EXPECT_EQ(cm().m_charactersCount, 2);
  // One round passes before "lost" is added again. It then has a member of its own, which must not
  // be the creature that belongs to "kept".
  Rounds(1);
  world3::Population* lost = Add(Rule("lost", 1));
  EXPECT_EQ(lost->members.size(), 1u);
  EXPECT_NE(lost->members[0].character, creature);
}

TEST_P(PopulationRegistry, AFileRuleWaitsForTheNextHunt) {
  world3::Population* file = Add(Rule("file"));
  EXPECT_FALSE(file->active);
  EXPECT_EQ(cm().m_charactersCount, 0);
  // Outside a running hunt a script's rule waits as well.
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_FALSE(Add(Rule("script", 1))->active);
}

// The handler removes the rule being walked and the one still to come, so entries must outlast the
// walk that is using them. The pointers first and second are used only before the round.
TEST_P(PopulationRegistry, HandlersThatChangeTheListDuringTheWalk) {
  world3::Population* first = Add(Rule("first", 1));
  world3::Population* second = Add(Rule("second", 1));
  ASSERT_EQ(first->members.size(), 1u);
  ASSERT_EQ(second->members.size(), 1u);
  int calls = 0;
  scripts->On("population_changed", [&](lua_State*) {
    // Adding "third" places a creature and raises the event again from inside this handler.
    // Without the early return each call would add it once more and the calls would nest without
    // end.
    if (++calls > 1) return;
    EXPECT_GT(world3::PopulationWalkDepth(), 0);
    world3::RemovePopulation(Rule("first"));
    world3::RemovePopulation(Rule("second"));
    std::string warning;
    world3::Population third = Rule("third", 1);
    world3::AddPopulation(third, warning);
    world3::RemovePopulation(third);
  });
  // A second handler for the same event that fails each time: its error must neither stop the
  // round nor leave the walk depth raised, which is checked at 0 below.
  scripts->On("population_changed", "error('a handler that raises')");
  cm().m_characters[first->members[0].character].health = 0;
  cm().m_characters[second->members[0].character].health = 0;
  Rounds(1);
  // The first rule's drop removed both (and the third's spawn raised the
  // second call); the second rule's walk never ran.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(world3::PopulationWalkDepth(), 0);
  EXPECT_FALSE(world3::HasPopulations());
}

// Clearing forgets the members and the respawns already used, so a respawnMax counts from 0 again,
// but the rule stays active. The 2 is set by hand to make the reset visible.
TEST_P(PopulationRegistry, TheNewGameClearsTheMembers) {
  world3::Population* r = Add(Rule("r", 1));
  ASSERT_EQ(r->members.size(), 1u);
  r->respawned = 2;
  world3::ClearPopulationMembers();
  EXPECT_TRUE(r->members.empty());
  EXPECT_EQ(r->respawned, 0);
  EXPECT_TRUE(r->active);
}

INSTANTIATE_TEST_SUITE_P(Games, PopulationRegistry, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
