// Placing the population rules' creatures on the flat world of both games:
// the new game's groups, zones and the hunter distance, the answers of
// spawn_planned to the game's own spawns and to a rule's groups, and the
// bounds every search keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Support/PopulationWorld.h"
#include "Support/TestSupport.h"

namespace {

// Each test builds zones and rules, runs a placement or spawn call, then reads back the rule's
// members, the character table and the captured stderr text. Rules enter in the menu stage and
// spawn in the game stage, and most tests go through Waiting for that switch. A script handler on
// spawn_planned can change a planned spawn before anything is placed.
class PopulationSpawning : public vktest::PopulationWorld {
 protected:
  void TearDown() override {
    world3::RemoveZonesOfMod(-2);
    PopulationWorld::TearDown();
  }
  // A script's circle zone around the cell.
  static void Circle(const char* name, int column, int row, float radius, std::vector<std::int32_t> areas = {}) {
    // The zone keeps the areas it is given. With none it serves the tests' hunt, while a list such
    // as {5} makes a zone that exists by name but offers no place there.
    world3::Zone zone;
    zone.name = name;
    zone.owner = 1;
    const Math::Vector3 at = Centre(column, row);
    zone.x = at.x;
    zone.z = at.z;
    zone.radius = radius;
    zone.areas = std::move(areas);
    world3::AddZone(zone);
  }
  // A rule waiting for the hunt (added outside it), made active.
  world3::Population* Waiting(world3::Population rule) {
    // The stage has to be the menu while the rule is added and the game before it is asked about.
    // Callers keep the returned pointer while they add further rules, so adding one must not move
    // those already there.
    Game::GetInstance()->currentStage = kGameStageMenuMain;
    world3::Population* r = Add(rule);
    Game::GetInstance()->currentStage = kGameStageGame;
    EXPECT_TRUE(world3::TakesPartInHunt(*r));
    return r;
  }
  // New handlers in the runtime's place.
  void Fresh() {
    // The old handlers are destroyed first. Assigning straight away would build the new object
    // while the old one still lives, and the old one's destructor would run last.
    scripts.reset();
    scripts = std::make_unique<vktest::ScriptHandlers>();
  }
  // The reference points into the shared character table, so it shows whatever stands in that slot
  // now, not a copy from the time of the spawn.
  static const Character& At(int index) { return cm().m_characters[index]; }
  // Distance on the ground plane only; the height is left out because zones and hunter distances
  // are circles in x and z.
  static float Distance(const Character& c, float x, float z) { return std::hypot(c.pos.x - x, c.pos.z - z); }
  // The spawn_planned handler answers the position in the globals X, Z.
  void AnswerPosition() {
    // The event table is on top of the stack at entry. Each lua_getglobal pushes a value above it,
    // so the table is at -2, and lua_setfield pops the value again. The globals are read at every
    // event, so SetAnswer can change the answer without a new handler.
    scripts->On("spawn_planned", [](lua_State* L) {
      lua_getglobal(L, "X");
      lua_setfield(L, -2, "x");
      lua_getglobal(L, "Z");
      lua_setfield(L, -2, "z");
    });
  }
  // The globals belong to the current Lua state, so after Fresh they have to be set again.
  // Infinity and NaN pass through as ordinary Lua numbers.
  void SetAnswer(double x, double z) {
    lua_pushnumber(scripts->L(), x);
    lua_setglobal(scripts->L(), "X");
    lua_pushnumber(scripts->L(), z);
    lua_setglobal(scripts->L(), "Z");
  }
};

TEST_P(PopulationSpawning, TheNewGamePlacesInTheZoneAndSetsTheTarget) {
  Circle("meadow", 700, 700, 3000);
  struct Case {
    float low, high;
    int cap;
    int placed, target;
  };
  // A size of 2.6 has to round to 3 creatures, not drop to 2. A size of 2.5 with a cap of 2 ends
  // at 2 whichever way it rounds, and the target follows the cap. A cap of 0 sets no limit, as the
  // last case's 3 creatures show.
  for (const Case& c : {Case{2.6f, 2.6f, 0, 3, 3}, Case{2.5f, 2.5f, 2, 2, 2}, Case{3, 3, 0, 3, 3}}) {
    Clear();
    // The last case's creatures would otherwise keep their slots in the table.
    cm().m_charactersCount = 0;
    world3::Population rule = Rule("herd");
    rule.zones = {"meadow"};
    rule.size = {c.low, c.high};
    rule.cap = c.cap;
    world3::Population* r = Waiting(rule);
    vktest::StderrCapture capture;
    world3::PlaceHuntPopulations();
    const std::string err = capture.Take();
    // Placement in a new game must not go through the developer tools' spawn, which prints lines
    // of its own.
    EXPECT_EQ(vktest::CountOf(err, "devworld:"), 0) << err;
    EXPECT_EQ(vktest::CountOf(err, "world3: population herd: population " + std::to_string(c.placed) + " " + species),
              1)
        << err;
    EXPECT_EQ(static_cast<int>(r->members.size()), c.placed);
    EXPECT_EQ(r->target, c.target);
    const Math::Vector3 centre = Centre(700, 700);
    for (const world3::PopulationMember& m : r->members) {
      // The half unit above the radius allows for float rounding in the position and in the
      // distance.
      EXPECT_LE(Distance(At(m.character), centre.x, centre.z), 3000.5f);
      EXPECT_EQ(At(m.character).cType, type);
    }
  }
  // Nothing placed: the target is still the rounded lower end.
  Clear();
  world3::Population rule = Rule("nowhere");
  rule.zones = {"nosuch"};
  // The lower end 3.5 rounds to 4 and the upper end 5 plays no part, so the target is set even
  // though the unknown zone lets no creature in.
  rule.size = {3.5f, 5};
  world3::Population* r = Waiting(rule);
  world3::PlaceHuntPopulations();
  EXPECT_EQ(r->target, 4);
}

TEST_P(PopulationSpawning, AReplacingRuleLeavesTheGamesSpawnOutEvenWhenItsOwnFails) {
  world3::Population rule = Rule("instead", 1);
  rule.replace = true;
  rule.zones = {"nosuch"};
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  Add(rule);
  Game::GetInstance()->currentStage = kGameStageGame;
  // Selection comes before the game's own spawn, because it decides which species are replaced.
  // The refused call returns 0 and leaves the table empty, yet its 4 creatures are counted for the
  // line printed at placement.
  world3::SelectHuntPopulations();
  EXPECT_EQ(Game::GetInstance()->PlaceCharacter(type, false, 4), 0);
  EXPECT_EQ(cm().m_charactersCount, 0);
  vktest::StderrCapture capture;
  world3::PlaceHuntPopulations();
  const std::string err = capture.Take();
  EXPECT_EQ(vktest::CountOf(err, "world3: the game's own placement of 4 creature(s) of type " + std::to_string(type) +
                                     " left out (replaced)\n"),
            1)
      << err;
  EXPECT_EQ(vktest::CountOf(err, "world3: population instead: no zone \"nosuch\"\n"), 1) << err;
  EXPECT_EQ(vktest::CountOf(err, "world3: population instead: no place for " + species + " found\n"), 1) << err;
}

// A restart is a new game without a hunt start: the game places its
// creatures again, and the line counts that placement, not both.
TEST_P(PopulationSpawning, TheLeftOutCountsStartAtZeroInEveryNewGame) {
  world3::Population rule = Rule("instead", 1);
  rule.replace = true;
  // With no groups of its own the rule places nothing, so the output holds only the count of what
  // was left out.
  rule.groups = {0, 0};
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  Add(rule);
  Game::GetInstance()->currentStage = kGameStageGame;
  world3::SelectHuntPopulations();
  ASSERT_TRUE(world3::IsSpeciesReplaced(type));
  for (int game = 0; game < 2; ++game) {
    // A new game clears the count but keeps the replacement, as the next check shows. Each round
    // then counts 3 + 2 = 5; a count carried over would read 10 in the second round.
    world3::OnNewGame();
    ASSERT_TRUE(world3::IsSpeciesReplaced(type));
    EXPECT_EQ(Game::GetInstance()->PlaceCharacter(type, false, 3), 0);
    EXPECT_EQ(Game::GetInstance()->PlaceCharacter(type, true, 2), 0);
    EXPECT_EQ(world3::LeftOutCount(type), 5) << game;
    vktest::StderrCapture capture;
    world3::OnNewGamePlacement();
    const std::string err = capture.Take();
    // The first count covers every species and the second the exact line, so an extra line for
    // another type fails too.
    EXPECT_EQ(vktest::CountOf(err, "world3: the game's own placement of"), 1) << game << err;
    EXPECT_EQ(vktest::CountOf(err, "world3: the game's own placement of 5 creature(s) of type " + std::to_string(type) +
                                       " left out (replaced)\n"),
              1)
        << game << err;
  }
}

TEST_P(PopulationSpawning, AnsweredPositionsWhereNoCreatureCanStandAreDropped) {
  // A lake and a ridge of alternating heights.
  Water(300, 340, 300, 340);
  // Heights of 0 and 250 alternate like a chessboard, so each cell differs by 250 from its
  // neighbours in row and column, and the ridge has no level spot for a creature.
  for (int c = 600; c <= 640; ++c)
    for (int r = 600; r <= 640; ++r) terrain().m_heightMap[Cell(c, r)] = (c + r) % 2 ? 250 : 0;
  AnswerPosition();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Math::Vector3 lake = Centre(320, 320), ridge = Centre(620, 620);
  struct Case {
    const char* what;
    double x, z;
  };
  // The cases cover a finite point off the map, NaN, one infinite coordinate beside a usable one,
  // and two points on the map where the ground itself is unfit.
  for (const Case& c : {Case{"far off", 1e9, 0}, Case{"not a number", nan, nan}, Case{"infinite", inf, -5000},
                        Case{"the lake", lake.x, lake.z}, Case{"the ridge", ridge.x, ridge.z}}) {
    SetAnswer(c.x, c.z);
    int t = type, count = 3;
    vktest::StderrCapture capture;
    // False lets the game's spawn go on. A refused position costs only the position: the count
    // stays 3, and planning itself has placed nothing.
    EXPECT_FALSE(world3::PlanGameSpawn(&t, false, &count)) << c.what;
    EXPECT_EQ(vktest::CountOf(capture.Take(), "world3: spawn_planned: no place for "), 1) << c.what;
    EXPECT_EQ(count, 3) << c.what;
    EXPECT_EQ(cm().m_charactersCount, 0) << c.what;
  }
  // A point in the meadow: all there, each where it can stand, and the
  // game hears how many.
  const Math::Vector3 meadow = Centre(450, 450);
  SetAnswer(meadow.x, meadow.z);
  EXPECT_EQ(Game::GetInstance()->PlaceCharacter(type, false, 5), 5);
  ASSERT_EQ(cm().m_charactersCount, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_LE(Distance(At(i), meadow.x, meadow.z), 500.5f);
    EXPECT_TRUE(IsGoodPlace(At(i).pos, type));
  }
  // Exact equality holds because the first creature takes the answered point itself, and a float
  // passed through Lua's double comes back unchanged. Only the others are spread around it.
  EXPECT_EQ(At(0).pos.x, meadow.x);
}

TEST_P(PopulationSpawning, TheGamesSpawnAnswers) {
  struct Case {
    const char* what;
    const char* body;
    bool placesNothing;
    int type, count;
  };
  const std::string name = species;
  // An unusable species or half a position is ignored and the spawn goes on as planned. A count is
  // stricter: 200 is cut to 64, while 2.5 is not cut to 2 but read as 0, which places nothing.
  const std::vector<Case> cases = {
      {"cancelled", "e.cancelled = 1", true, type, 0},
      {"count 0", "e.count = 0", true, type, 0},
      {"count 200", "e.count = 200", false, type, 64},
      {"count 2.5", "e.count = 2.5", true, type, 0},
      {"species 3.5 not loaded", "e.species = 3.5", false, type, 3},
      {"species by name", "e.species = 'nosuchbeast'", false, type, 3},
      {"only x", "e.x = 5000", false, type, 3},
  };
  for (const Case& c : cases) {
    // New handlers for each case, so that an earlier case's answer cannot mix with this one.
    Fresh();
    scripts->On("spawn_planned", c.body);
    int t = type, count = 3;
    EXPECT_EQ(world3::PlanGameSpawn(&t, true, &count), c.placesNothing) << c.what;
    EXPECT_EQ(t, c.type) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
  }
  // 3.5 reads as type 0, taken once that species is loaded.
  CharacterInfo& zero = cm().m_characterInfos[0];
  // A full copy, since zero is a reference into the table; assigning it back below restores the
  // entry.
  const CharacterInfo savedZero = zero;
  zero.modelIndex = 0;
  zero.aniCount = 2;
  Fresh();
  scripts->On("spawn_planned", "e.species = 3.5");
  int changed = type, three = 3;
  EXPECT_FALSE(world3::PlanGameSpawn(&changed, false, &three));
  EXPECT_EQ(changed, 0);
  zero = savedZero;
  // What the handler sees.
  Fresh();
  std::string seen;
  scripts->On("spawn_planned", [&](lua_State* L) {
    seen = vktest::EventText(L, "source") + " " + vktest::EventText(L, "species") + " " +
           std::to_string(static_cast<int>(vktest::EventField(L, "count"))) + " " +
           std::to_string(static_cast<int>(vktest::EventField(L, "nearPlayer")));
    // The field is pushed, tested and popped, so the event table is on top again when the handler
    // returns.
    lua_getfield(L, -1, "x");
    seen += lua_isnil(L, -1) ? " nox" : " x";
    lua_pop(L, 1);
  });
  int t = type, count = 2;
  EXPECT_FALSE(world3::PlanGameSpawn(&t, true, &count));
  EXPECT_EQ(seen, "game " + name + " 2 1 nox");
}

// The answer is read back outside any protected call: a metatable a
// handler leaves on the event must not run there (a raise would end the
// program through Lua's panic).
TEST_P(PopulationSpawning, AnAnswersMetatableIsNotAsked) {
  // Fields the event does not carry, such as x, are where a lookup would fall through to __index
  // and raise. Reading without metatables finds them absent, so type and count stay as planned.
  scripts->On("spawn_planned", "setmetatable(e, {__index = function(_, k) error('no ' .. k) end})");
  int t = type, count = 3;
  EXPECT_FALSE(world3::PlanGameSpawn(&t, false, &count));
  EXPECT_EQ(t, type);
  EXPECT_EQ(count, 3);
}

TEST_P(PopulationSpawning, TheHunterDistanceWindowAndItsHalvings) {
  struct Case {
    float min;
    bool found;
  };
  // The least distance starts above the greatest, 20000, and is halved up to twice. 60000 falls to
  // 30000 and then 15000, which opens a window from 15000 to 20000. 100000 falls only to 25000, so
  // no window opens.
  for (const Case& c : {Case{60000, true}, Case{100000, false}}) {
    Clear();
    world3::Population rule = Rule("far");
    rule.minHunterDistance = c.min;
    rule.maxHunterDistance = 20000;
    world3::Population* r = Waiting(rule);
    vktest::StderrCapture capture;
    const int placed = world3::SpawnPopulation(*r, 1, "script");
    const std::string err = capture.Take();
    EXPECT_EQ(placed, c.found ? 1 : 0) << err;
    EXPECT_EQ(vktest::CountOf(err, "no place for"), c.found ? 0 : 1) << err;
    if (!c.found) continue;
    const float d = Distance(At(r->members.at(0).character), hunter.x, hunter.z);
    // Two halvings are the limit, so a quarter of the asked distance is the lowest that may be
    // accepted.
    EXPECT_GE(d, c.min / 4);
    EXPECT_LE(d, 20000.5f);
  }
}

TEST_P(PopulationSpawning, ZonesOfOtherAreasMisspeltZonesAndTerritories) {
  Circle("elsewhere", 700, 700, 2000, {5});
  Circle("pasture", 300, 300, 1500);
  world3::Population rule = Rule("a");
  rule.zones = {"elsewhere"};
  world3::Population* a = Waiting(rule);
  rule.id = "b";
  rule.zones = {"elsewhere", "elswhere"};
  world3::Population* b = Waiting(rule);
  vktest::StderrCapture capture;
  EXPECT_EQ(world3::SpawnGroup(*a, 1, "script"), world3::kNoPlace);
  EXPECT_EQ(world3::SpawnGroup(*b, 1, "script"), world3::kNoPlace);
  // The whole text is compared, so order and number of lines count. A zone of another area is a
  // known name and gives no line of its own; only the misspelt one is named, before the failure it
  // leads to.
  EXPECT_EQ(capture.Take(), "world3: population a: no place for " + species +
                                " found\nworld3: population b: no zone \"elswhere\"\nworld3: population b: no place for " +
                                species + " found\n");
  // A herd without zones goes to its territory.
  world3::Population herd = Rule("herd");
  herd.grouped = true;
  herd.groupText = R"({"territory": "pasture"})";
  world3::Population* h = Waiting(herd);
  vktest::StderrCapture second;
  EXPECT_EQ(world3::SpawnGroup(*h, 3, "script"), 3);
  const std::string err = second.Take();
  const Math::Vector3 pasture = Centre(300, 300);
  EXPECT_LE(Distance(At(h->members.at(0).character), pasture.x, pasture.z), 1500.5f);
  // Group numbers start above 0, so 0 or less means the creature belongs to none.
  const int group = world3::GroupOfCharacter(h->members[0].character);
  ASSERT_GT(group, 0);
  EXPECT_EQ(world3::FindGroup(group)->members.size(), 3u);
  EXPECT_EQ(world3::FindGroup(group)->rule, "herd");
  // Outside the new game the developer tools spawn and say so.
  EXPECT_EQ(vktest::CountOf(err, "devworld: spawned"), 3) << err;
  EXPECT_EQ(vktest::CountOf(err, " as herd " + std::to_string(group) + "\n"), 1) << err;
}

TEST_P(PopulationSpawning, FollowersWithoutRoomStandOnTheCentre) {
  // A radius of 1 leaves room for the centre and no spread, so the followers have to fall back to
  // the leader's exact position.
  Circle("spot", 500, 500, 1);
  world3::Population rule = Rule("tight");
  rule.zones = {"spot"};
  world3::Population* r = Waiting(rule);
  ASSERT_EQ(world3::SpawnGroup(*r, 3, "script"), 3);
  for (const world3::PopulationMember& m : r->members) {
    EXPECT_EQ(At(m.character).pos.x, At(r->members[0].character).pos.x);
    EXPECT_EQ(At(m.character).pos.z, At(r->members[0].character).pos.z);
  }
}

TEST_P(PopulationSpawning, AGroupOfOneIsAGroupAndAnEmptyOneIsDisbanded) {
  world3::Population rule = Rule("one");
  rule.grouped = true;
  rule.groupText = "{}";
  world3::Population* r = Waiting(rule);
  ASSERT_EQ(world3::SpawnGroup(*r, 1, "script"), 1);
  EXPECT_GT(world3::GroupOfCharacter(r->members[0].character), 0);
  // The first spawn's group has to go, or HasGroups below would still find it and say nothing
  // about the failed spawn.
  world3::DisbandAllGroups();
  // Only the count is raised to make the table look full; no creatures stand in those slots. It
  // goes back to 0 at the end so that nothing later walks over them.
  cm().m_charactersCount = kMaxCharacters;
  vktest::StderrCapture capture;
  EXPECT_EQ(world3::SpawnGroup(*r, 2, "script"), world3::kTableFull);
  EXPECT_EQ(capture.Take(), "world3: population one: the character table is full, no " + species + " placed\n");
  EXPECT_FALSE(world3::HasGroups());
  cm().m_charactersCount = 0;
}

TEST_P(PopulationSpawning, ACancelledOrEmptiedGroupIsLeftOutAndTheOthersGoOn) {
  Circle("meadow", 450, 450, 6000);
  world3::Population rule = Rule("ten");
  rule.zones = {"meadow"};
  rule.groups = {10, 10};
  rule.size = {2, 2};
  world3::Population* r = Waiting(rule);
  // The first plan cancelled, the third emptied.
  scripts->On("spawn_planned", "n = (n or 0) + 1 if n == 1 then e.cancelled = true elseif n == 3 then e.count = 0 end");
  vktest::StderrCapture capture;
  world3::PlaceHuntPopulations();
  capture.Take();
  EXPECT_EQ(r->members.size(), 16u);
  EXPECT_EQ(world3::CountLivingMembers(*r), 16);
}

TEST_P(PopulationSpawning, ARespawnThatFindsTheTableFullIsSaidOnceAndTriedAgainQuietly) {
  world3::Population rule = Rule("full");
  world3::Population* r = Waiting(rule);
  cm().m_charactersCount = kMaxCharacters;
  vktest::StderrCapture capture;
  // Every try returns the same result, but only the first may print, or a waiting respawn would
  // fill the log.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(world3::SpawnGroup(*r, 2, "respawn"), world3::kTableFull);
  EXPECT_EQ(capture.Take(), "world3: population full: the character table is full, no " + species +
                                " placed; the respawn is tried again quietly\n");
  // Room again: placed and said; a later failure is said again.
  vktest::StderrCapture again;
  cm().m_charactersCount = 0;
  EXPECT_EQ(world3::SpawnGroup(*r, 2, "respawn"), 2);
  cm().m_charactersCount = kMaxCharacters;
  // The success just before makes the message due again, so the second capture holds one line for
  // the respawn and one for the new failure.
  EXPECT_EQ(world3::SpawnGroup(*r, 2, "respawn"), world3::kTableFull);
  const std::string log = again.Take();
  EXPECT_EQ(vktest::CountOf(log, "world3: population full: respawn 2 " + species + " at "), 1) << log;
  EXPECT_EQ(vktest::CountOf(log, "tried again quietly"), 1) << log;
  cm().m_charactersCount = 0;
}

TEST_P(PopulationSpawning, ARulesGroupAnsweredByAScript) {
  Circle("meadow", 450, 450, 2000);
  const Math::Vector3 moved = Centre(800, 800);
  AnswerPosition();
  SetAnswer(moved.x, moved.z);
  world3::Population rule = Rule("moved");
  rule.zones = {"meadow"};
  world3::Population* r = Waiting(rule);
  ASSERT_EQ(world3::SpawnGroup(*r, 4, "script"), 4);
  for (const world3::PopulationMember& m : r->members) EXPECT_LE(Distance(At(m.character), moved.x, moved.z), 2000);
  // Off the map: the group keeps its drawn centre in the meadow.
  SetAnswer(1e9, 0);
  const Math::Vector3 meadow = Centre(450, 450);
  // The 4 moved creatures are still members, so the check below takes the last member, which
  // belongs to this second group.
  ASSERT_EQ(world3::SpawnGroup(*r, 2, "script"), 2);
  EXPECT_LE(Distance(At(r->members.back().character), meadow.x, meadow.z), 2000.5f);
  // A count of 200 is cut to 64.
  Fresh();
  scripts->On("spawn_planned", "e.count = 200");
  // The rule asked for 1 creature. The script's answer replaces that number, and the limit of 64
  // holds for rules as it does for the game's own spawns.
  EXPECT_EQ(world3::SpawnGroup(*r, 1, "script"), 64);
}

TEST_P(PopulationSpawning, SearchesOnGroundWhereNothingFitsStopAtTheFirstGroup) {
  Water(0, Terrain::kCells - 1, 0, Terrain::kCells - 1);
  world3::Population rule = Rule("dry");
  rule.groups = {1024, 1024};
  world3::Population* r = Waiting(rule);
  vktest::StderrCapture capture;
  // With water in every cell no group can fit. A single "no place" line shows that the search gave
  // up after the first group instead of repeating a full search for each of the many others.
  EXPECT_EQ(world3::SpawnPopulation(*r, 5000, "script"), 0);
  EXPECT_EQ(vktest::CountOf(capture.Take(), "no place for"), 1);
}

TEST_P(PopulationSpawning, AScriptsSpawnDrawsARuleIntoTheHunt) {
  world3::Population rule = Rule("late");
  rule.time = 4;  // night only: refused at the hunt start
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  world3::Population* r = Add(rule);
  Game::GetInstance()->currentStage = kGameStageGame;
  EXPECT_FALSE(world3::TakesPartInHunt(*r));
  RecordChanges();
  // The script's spawn makes the refused rule active and sets its target to the 2 placed, and the
  // change is reported once.
  EXPECT_EQ(world3::SpawnPopulation(*r, 2, "script"), 2);
  EXPECT_TRUE(r->active);
  EXPECT_EQ(r->target, 2);
  EXPECT_EQ(changes, std::vector<std::string>{"late spawn 2 2 -"});
  // Outside the game stage the same call places nothing, even though the rule is active by now.
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(world3::SpawnPopulation(*r, 2, "script"), 0);
}

TEST_P(PopulationSpawning, TheSameSeedPlacesTheSameCreatures) {
  Circle("meadow", 450, 450, 6000);
  std::vector<float> runs[2];
  for (std::vector<float>& run : runs) {
    Clear();
    cm().m_charactersCount = 0;
    // The seed is set before the rule is added, so every draw from selection to placement repeats.
    // Both runs also start without rules and with an empty table.
    world3::SetSeed(99);
    world3::Population rule = Rule("herd");
    rule.zones = {"meadow"};
    rule.groups = {2, 3};
    rule.size = {2, 4};
    Waiting(rule);
    world3::PlaceHuntPopulations();
    for (int i = 0; i < cm().m_charactersCount; ++i) {
      run.push_back(At(i).pos.x);
      run.push_back(At(i).pos.z);
      run.push_back(At(i).alpha);
    }
  }
  // Two runs that placed nothing would be equal as well, so this check gives the next one its
  // meaning.
  EXPECT_FALSE(runs[0].empty());
  EXPECT_EQ(runs[0], runs[1]);
}

// Over many seeds, on ground with a lake and a ridge inside the zone: every
// creature on the playable square where its species can stand (a water
// rule's on water), every centre within the hunter distances the halvings
// allow, and each seed placing alike twice.
TEST_P(PopulationSpawning, PlacementInvariantsOverSeeds) {
  Water(430, 470, 430, 470);
  for (int c = 480; c <= 500; ++c)
    for (int r = 420; r <= 480; ++r) terrain().m_heightMap[Cell(c, r)] = (c + r) % 2 ? 250 : 0;
  Circle("meadow", 460, 450, 12000);
  const Math::Vector3 spot = Centre(500, 500);
  HunterAt(spot);
  world3::Population land = Rule("land");
  land.zones = {"meadow"};
  land.groups = {1, 3};
  land.size = {1, 6};
  land.minHunterDistance = 6000;
  land.maxHunterDistance = 0;
  world3::Population wet = Rule("wet");
  wet.zones = {"meadow"};
  wet.water = 2;
  wet.size = {2, 4};
  wet.minHunterDistance = 4000;
  // Each run starts from nothing and adds copies of both rules, so land and wet stay as written
  // for every seed. It returns x and z of each creature in member order.
  const auto run = [&](std::uint32_t seed) {
    Clear();
    cm().m_charactersCount = 0;
    world3::SetSeed(seed);
    Waiting(land);
    Waiting(wet);
    world3::PlaceHuntPopulations();
    std::vector<float> out;
    for (const char* id : {"land", "wet"}) {
      const world3::Population& r = *world3::FindPopulation(id);
      for (std::size_t i = 0; i < r.members.size(); ++i) {
        const Character& c = At(r.members[i].character);
        out.push_back(c.pos.x);
        out.push_back(c.pos.z);
        // The map runs along negative z, so the bounds for z are those for x with the signs turned
        // and the ends swapped.
        EXPECT_TRUE(c.pos.x > world3::kMapMin && c.pos.x < world3::kMapMax && c.pos.z > -world3::kMapMax &&
                    c.pos.z < -world3::kMapMin)
            << seed;
        if (r.water == 2) {
          EXPECT_TRUE(world3::IsWaterAt(c.pos.x, c.pos.z)) << seed << " " << id;
        } else {
          EXPECT_TRUE(IsGoodPlace(c.pos, type)) << seed << " " << id;
        }
      }
    }
    return out;
  };
  int placed = 0;
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    const std::vector<float> first = run(seed);
    // The first member of each rule stands on a centre.
    for (const char* id : {"land", "wet"}) {
      const world3::Population& r = *world3::FindPopulation(id);
      if (r.members.empty()) continue;
      const Character& c = At(r.members[0].character);
      const float d = Distance(c, spot.x, spot.z);
      // Followers spread out from their centre and may stand nearer the hunter, so only the first
      // member is held to the limit: 6000 / 4 = 1500 for land and 4000 / 4 = 1000 for wet.
      EXPECT_GE(d, r.minHunterDistance / 4) << seed << " " << id;
    }
    // Two floats were stored for each creature, so half the length is the number placed.
    placed += static_cast<int>(first.size() / 2);
    // The second run clears the rules and the table, so the checks on the first run's members have
    // to come before it.
    ASSERT_EQ(first, run(seed)) << seed;
    // The checks inside run do not stop the test by themselves; leaving here keeps one bad seed
    // from being followed by hundreds of repeated messages.
    if (HasFailure()) break;
  }
  // More than one creature per seed on average, so the checks above cannot pass merely because
  // little or nothing was placed.
  EXPECT_GT(placed, 1000);
}

// Every test above runs once for each game in kGames, with the game's name as part of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Games, PopulationSpawning, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
