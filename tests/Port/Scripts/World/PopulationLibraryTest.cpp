// The population library in a hunt on the flat world, both games: rules
// added with and without a name, their records, counts and members (a
// slot reused by another species is no member), spawning with its cut,
// removal, the refusals and the bound on a mod's rules.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "Game/CharactersManager.h"
#include "Port/Scripts/ScriptConsoleLines.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/World/Groups.h"
#include "Port/World/Populations.h"
#include "Support/TestSupport.h"
#include "Port/World/World3.h"

namespace {

class PopulationLibrary : public scripttest::ScriptWorld {
 protected:
  void TearDown() override {
    scripttest::ScriptWorld::TearDown();
    world3::RemovePopulationsOfMod(-2);
    world3::ClearPopulationMembers();
    world3::DisbandAllGroups();
  }
  std::string Prey() const { return "'" + std::to_string(species.prey) + "'"; }
};

TEST_P(PopulationLibrary, RulesAddedCountedSpawnedAndRemoved) {
  EXPECT_EQ(Lua("return #population.list()"), "0");
  EXPECT_EQ(Lua("name = population.add{species = " + Prey() +
                ", cap = 40, size = 2, where = {minHunterDistance = 0}} "
                "local r = population.get(name) return name:sub(1, 8), r.id == name, r.species, r.mod, r.active, "
                "r.living, r.living == population.count(name), r.cap, r.replace, r.respawned"),
            "console:\ttrue\t" + std::to_string(species.prey) + "\tconsole\ttrue\t2\ttrue\t40\tfalse\t0");
  EXPECT_EQ(Lua("local n = population.spawn(name, 3) return n, population.count(name)"), "6\t8");
  EXPECT_EQ(Lua("return population.spawn(name, 0), population.spawn(name, -5)"), "0\t0");
  // Asked for 2^40 groups, the spawn fills the cap and stops.
  EXPECT_EQ(Lua("return population.spawn(name, 2^40), population.count(name), population.get(name).target"),
            "32\t40\t40");
  EXPECT_EQ(Lua("return population.spawn(name, 2)"), "0") << "the cap is reached";

  // A member's slot taken by another species is no member any more.
  const std::string first = Lua("return population.members(name)[1].index");
  cm().m_characters[std::stoi(first)].cType = species.predator;
  EXPECT_EQ(Lua("local m = population.members(name) return #m, population.count(name)"), "39\t39");

  EXPECT_EQ(Lua("return population.remove(name), population.remove(name), #population.list(), population.get(name)"),
            "true\tfalse\t0\tnil");
}

TEST_P(PopulationLibrary, NamesThatFindNothingAndDefinitionsRefused) {
  const std::string missing = "no population \"nosuch\" (population.list() lists them)";
  EXPECT_EQ(Lua("return population.count('nosuch')"), missing);
  EXPECT_EQ(Lua("return population.members('nosuch')"), missing);
  EXPECT_EQ(Lua("return population.spawn('nosuch')"), missing);
  EXPECT_EQ(Lua("return population.get('nosuch'), population.remove('nosuch')"), "nil\tfalse");
  EXPECT_EQ(Lua("return population.add{1, 2, 3}"), "population.add: a population must be an object");
  EXPECT_EQ(Lua("local t = {species = 'x'} t.where = t return population.add(t)"),
            "json: nested too deeply (a cycle?)");
  // A species that resolves to none is a warning; the rule is added, and
  // a second rule of the same id replaces it.
  EXPECT_EQ(Lua("return population.add{id = 'later', species = 'nosuch'}, population.add{id = 'later', species = " +
                Prey() + ", where = {minHunterDistance = 0}}, #population.list(), population.get('later').species"),
            "later\tlater\t1\t" + std::to_string(species.prey));
  EXPECT_EQ(scripttest::ErrorLinesWith("population later: unknown species \"nosuch\""), 1);

  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("local n = population.add{species = " + Prey() +
                "} return population.get(n).active, population.spawn(n, 3), population.count(n)"),
            "false\t0\t0")
      << "outside a hunt";
  Game::GetInstance()->currentStage = kGameStageGame;
}

TEST_P(PopulationLibrary, RulesPerModAreBounded) {
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("for i = 1, 1024 do population.add{id = 'r' .. i, species = " + Prey() +
                "} end return #population.list()"),
            "1024");
  EXPECT_EQ(Lua("return population.add{id = 'one more', species = " + Prey() + "}"),
            "population.add: 1024 population rules of this mod already; not added");
  EXPECT_EQ(Lua("return population.add{id = 'r7', species = " + Prey() + "}, #population.list()"), "r7\t1024")
      << "a rule that replaces one of the mod's own is no more";
  Game::GetInstance()->currentStage = kGameStageGame;
}

// A rule added in a hunt spawns at once, and a handler of its spawn may add
// rules of its own: the call still answers the rule's own id.
TEST_P(PopulationLibrary, AddAnswersTheRulesOwnIdWhenHandlersAddRules) {
  ASSERT_EQ(Lua("events.on('population_changed', function(e) "
                "if e.rule ~= 'other' and not population.get('other') then population.add{id = 'other', species = " +
                Prey() + ", where = {minHunterDistance = 0}} end end)"),
            "");
  EXPECT_EQ(Lua("return population.add{id = 'main', species = " + Prey() +
                ", where = {minHunterDistance = 0}}, population.get('other') ~= nil"),
            "main\ttrue");
  EXPECT_EQ(Lua("population.remove('other') local n = population.add{species = " + Prey() +
                ", where = {minHunterDistance = 0}} return n:sub(1, 8), population.get(n).id == n, "
                "population.get('other') ~= nil"),
            "console:\ttrue\ttrue");
}

// Inside a walk over the rules (a population_changed handler) a replaced
// rule stays listed until the walk ends: the records pending removal count
// against the mod's bound, so a loop of replacements stops.
TEST_P(PopulationLibrary, ReplacementsInsideAWalkAreBounded) {
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  {
    world3::PopulationWalk walk;
    EXPECT_EQ(Lua("local n, message = 0 for i = 1, 5000 do "
                  "local ok, e = pcall(population.add, {id = 'x', species = " +
                  Prey() + "}) if not ok then message = e break end n = n + 1 end return n, message"),
              "1024	population.add: 1024 population rules of this mod already; not added");
    EXPECT_EQ(Lua("return #population.list()"), "1");
  }
  EXPECT_EQ(world3::CountPopulationRecords(world3::FindPopulation("x")->ownerMod), 1) << "purged after the walk";
  EXPECT_EQ(Lua("return population.add{id = 'x', species = " + Prey() + "}, #population.list()"), "x\t1");
  Game::GetInstance()->currentStage = kGameStageGame;
}

// A spawn at the scripts' memory limit: its events cannot be made. The
// error stays inside the event, the walk over the rules ends, and rules
// removed afterwards are gone at once, cycle after cycle.
TEST_P(PopulationLibrary, AMemoryErrorInAnEventLeavesNoWalkRaised) {
  // The spawn runs in a handler of the hunter entering a zone: the zone
  // pass calls it from here, with nothing compiled under the limit.
  ASSERT_EQ(Lua("name = population.add{species = " + Prey() +
                ", cap = 1000, where = {minHunterDistance = 0}} "
                "events.on('spawn_planned', function(e) end) events.on('population_changed', function(e) end) "
                "zone.circle('here', " + std::to_string(hunter.x) + ", " + std::to_string(hunter.z) + ", 5000) "
                "function enter(e) pcall(population.spawn, name, 1) end"),
            "");
  lua_State* L = Scripts::state;
  bool refused = false;
  for (std::uint64_t room = 0; room <= 65536 && !refused; room += 8) {
    vktest::StderrCapture capture;
    // Again each time: a handler that fails 20 times in a row is removed.
    Lua("if entered then events.off(entered) end entered = events.on('zone_enter', enter)");
    world3::ClearZoneOccupancy();
    lua_gc(L, LUA_GCCOLLECT);
    Scripts::memoryLimit = Scripts::memoryUsed + room;
    world3::ZoneEvents();
    Scripts::memoryLimit = Scripts::kMemoryLimit;
    const std::string said = capture.Take();
    refused = said.find("world3: spawn_planned not sent: not enough memory") != std::string::npos;
    ASSERT_EQ(world3::PopulationWalkDepth(), 0) << room;
    ASSERT_EQ(world3::RunningGroupOperations(), 0) << room;
  }
  EXPECT_TRUE(refused);
  Lua("events.off(entered)");
  EXPECT_EQ(Lua("local n = 0 for i = 1, 1100 do local id = population.add{id = 'cycle', species = " + Prey() +
                ", where = {minHunterDistance = 0}} population.remove(id) n = n + 1 end return n"),
            "1100");
}

INSTANTIATE_TEST_SUITE_P(Games, PopulationLibrary, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
