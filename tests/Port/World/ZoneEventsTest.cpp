// The zone enter and leave events of the hunter and the creatures, with the
// scripts' handlers, and the hooks that start a hunt's zone state.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Port/World/World3.h"
#include "Support/AiWorld.h"
#include "Support/ScriptHandlers.h"
#include "Support/TestSupport.h"

namespace {

// Steps the zone pass frame by frame and checks which zone_enter and zone_leave events reach the
// scripts' handlers. A test registers handlers, places the hunter and the creatures, adds zones
// and then runs frames; the handlers append to a list or a counter that the test compares. The
// zones remember who is inside from one frame to the next, so standing still raises nothing and
// the order of moves and frames matters. Zones and the game stage outlive a test, so they are
// reset before and after each one.
class ZoneEvents : public vktest::AiWorld {
 protected:
  void SetUp() override {
    AiWorld::SetUp();
    world3::RemoveFileZones();
    world3::RemoveZonesOfMod(-2);
    savedStage = Game::GetInstance()->currentStage;
    Game::GetInstance()->currentStage = kGameStageGame;
    scripts = std::make_unique<vktest::ScriptHandlers>();
  }
  void TearDown() override {
    // The test body has returned by now, so a handler that captured one of its locals by
    // reference, such as enters in the budget test, must not be called again. The handlers
    // therefore go before the zones do.
    scripts.reset();
    world3::RemoveFileZones();
    world3::RemoveZonesOfMod(-2);
    Game::GetInstance()->currentStage = savedStage;
    AiWorld::TearDown();
  }

  // Handlers that write each event as "<name> <zone> hunter|<creature>".
  void Record(bool leave = true) {
    // Returns a handler bound to one event name. The name is kept as a bare pointer, which is
    // enough because Record passes string literals. An enter of creature 0 into zone 5 is written
    // as "zone_enter 5 0".
    auto record = [this](const char* name) {
      return [this, name](lua_State* L) {
        const int zone = static_cast<int>(vktest::EventField(L, "zone"));
        std::string who = vktest::EventField(L, "hunter") != 0
                              ? "hunter"
                              : std::to_string(static_cast<int>(vktest::EventField(L, "creature")));
        calls.push_back(std::string(name) + " " + std::to_string(zone) + " " + who);
      };
    };
    scripts->On("zone_enter", record("zone_enter"));
    if (leave) scripts->On("zone_leave", record("zone_leave"));
  }

  // Leaves the kind at the Zone default, which has to be a circle for the tests to hold. With
  // creatures true the zone takes any creature, with no filter. Returns the zone's id, the number
  // the events carry.
  static int AddCircle(const char* name, Math::Vector3 at, float radius, bool creatures) {
    world3::Zone zone;
    zone.name = name;
    zone.x = at.x;
    zone.z = at.z;
    zone.radius = radius;
    zone.creatures = creatures;
    zone.anyCreature = creatures;
    return world3::AddZone(zone);
  }
  std::vector<std::string> Frame() {
    // Cleared before the pass, so the result holds this frame's events alone and an empty list
    // means that nothing was raised.
    calls.clear();
    world3::OnFrame();
    return calls;
  }

  std::unique_ptr<vktest::ScriptHandlers> scripts;
  std::vector<std::string> calls;
  GameStage savedStage = kGameStageMenuMain;
};

using Calls = std::vector<std::string>;

TEST_F(ZoneEvents, TheHunterEntersAndLeavesACircle) {
  Record();
  const int camp = AddCircle("camp", Centre(100, 100), 1000, false);
  const std::string id = std::to_string(camp);
  HunterAt(Centre(200, 200));
  EXPECT_EQ(Frame(), Calls{});
  HunterAt(Centre(100, 101));
  EXPECT_EQ(Frame(), Calls{"zone_enter " + id + " hunter"});
  EXPECT_EQ(Frame(), Calls{});
  HunterAt(Centre(110, 101));
  EXPECT_EQ(Frame(), Calls{"zone_leave " + id + " hunter"});
  // Outside the hunt nothing is tracked.
  HunterAt(Centre(100, 101));
  // The hunter already stands in the circle. The skipped frame must not mark him as inside, or the
  // enter expected once trophyRoom is 0 again would be lost.
  hunter.trophyRoom = 1;
  EXPECT_EQ(Frame(), Calls{});
  hunter.trophyRoom = 0;
  EXPECT_EQ(Frame(), Calls{"zone_enter " + id + " hunter"});
  // A new game raises the enter again.
  world3::OnNewGame();
  // He has not moved since the last enter, so a second one can come only if OnNewGame emptied the
  // zone's record of who is inside.
  EXPECT_EQ(Frame(), Calls{"zone_enter " + id + " hunter"});
}

TEST_F(ZoneEvents, CreatureFiltersChooseWhoCounts) {
  Record();
  HunterAt(Centre(500, 500));
  Creature(3, Centre(100, 100));
  Creature(4, Centre(100, 100));
  devworld::GetTeam(1);  // the rows take up the new creatures first
  devworld::SetTeam(1, 2);
  world3::Zone zone;
  zone.name = "filters";
  zone.x = Centre(100, 100).x;
  zone.z = Centre(100, 100).z;
  zone.radius = 500;
  zone.hunter = false;
  zone.creatures = true;
  // A team of -1000, a group of -1 and a predator of -1 switch that filter off. Creature 0 is of
  // species 3, creature 1 of species 4 and on team 2, so the species and team rows each let in
  // only creature 1. Neither is in group 0 or a predator.
  struct Case {
    const char* what;
    std::vector<std::int32_t> species;
    int team, group, predator;
    Calls enters;
  } cases[] = {
      {"species", {4}, -1000, -1, -1, {"1"}},
      {"team", {}, 2, -1, -1, {"1"}},
      {"group", {}, -1000, 0, -1, {}},
      {"non-predators", {}, -1000, -1, 0, {"0", "1"}},
      {"predators", {}, -1000, -1, 1, {}},
  };
  for (const Case& c : cases) {
    // A newly added zone has nobody inside, so creatures that never move enter again for each row.
    // Every row sets all four filters, so none carries over from the row before.
    world3::RemoveFileZones();
    zone.species = c.species;
    zone.team = c.team;
    zone.group = c.group;
    zone.predator = c.predator;
    const int id = world3::AddZone(zone);
    Calls expected;
    for (const std::string& who : c.enters) expected.push_back("zone_enter " + std::to_string(id) + " " + who);
    EXPECT_EQ(Frame(), expected) << c.what;
  }
}

// Many large polygons over many creatures: a frame's pass stops at its
// budget and the next frames go on from the zone it stopped before, until
// every creature has entered every zone it stands in; the mod whose zones
// took the most is told once.
TEST_F(ZoneEvents, AFramesPassKeepsToItsBudgetAndTheNextFramesGoOn) {
  int enters = 0;
  scripts->On("zone_enter", [&enters](lua_State*) { ++enters; });
  HunterAt(Centre(900, 900));
  // A block of 10 by 10 cells around the polygons' centre, well within their 6,000 units. Each of
  // the 100 creatures is thus inside all 200 polygons, which makes 20,000 enters in the end.
  for (int i = 0; i < 100; ++i) Creature(3, Centre(100 + i % 10, 100 + i / 10));
  constexpr int kZones = 300;
  for (int k = 0; k < kZones; ++k) {
    world3::Zone zone;
    zone.name = "poly" + std::to_string(k);
    zone.mod = k < 200 ? "heavy" : "light";
    zone.hunter = false;
    zone.creatures = zone.anyCreature = true;
    if (k < 200) {
      zone.kind = world3::kZonePolygon;
      const Math::Vector3 at = Centre(105, 105);
      for (int p = 0; p < 256; ++p) {
        const float a = static_cast<float>(p) * 6.2831853f / 256;
        zone.points.push_back({at.x + 6000 * std::cos(a), at.z + 6000 * std::sin(a)});
      }
    } else {  // small circles away from the creatures
      const Math::Vector3 at = Centre(600, 600);
      zone.x = at.x;
      zone.z = at.z;
      zone.radius = 100;
    }
    ASSERT_GT(world3::AddZone(zone), 0);
  }
  vktest::StderrCapture capture;
  world3::OnFrame();
  const int first = enters;
  EXPECT_GT(first, 0);
  // Fewer than all 20,000 enters shows that the first pass stopped early; more than none shows
  // that it still made progress.
  EXPECT_LT(first, 100 * 200);
  int frames = 1;
  // The limit of 200 frames ends the loop with a failed check below if the pass never gets through
  // all zones.
  while (enters < 100 * 200 && frames < 200) {
    world3::OnFrame();
    ++frames;
  }
  EXPECT_EQ(enters, 100 * 200);
  EXPECT_GT(frames, 2);
  // As many frames again as the first round took, so zones the pass had already finished get
  // another turn and a repeated enter would push the count past 20,000.
  for (int i = 0; i < frames; ++i) world3::OnFrame();
  EXPECT_EQ(enters, 100 * 200) << "no zone entered twice";
  // The capture began before the first frame, so a warning repeated on later frames would add a
  // line here. Only "heavy" is named; the 100 small circles of "light" are not blamed.
  EXPECT_EQ(vktest::LinesWith(capture.Take(), "world3: the zones of "),
            std::vector<std::string>{"heavy take more than a frame's share of the zone pass (300 zones, 100 creatures); "
                                     "their zone_enter and zone_leave events come a few frames late"});
}

TEST_F(ZoneEvents, LeavingWithoutAHandlerOrByDyingIsSilent) {
  Record(false);
  HunterAt(Centre(500, 500));
  Character& walker = Creature(3, Centre(100, 100));
  Character& dier = Creature(3, Centre(100, 100));
  const int id = AddCircle("z", Centre(100, 100), 500, true);
  EXPECT_EQ(Frame().size(), 2u);
  walker.pos = Centre(300, 300);
  EXPECT_EQ(Frame(), Calls{});
  // The walker is in slot 0 and the dier in slot 1. The bit must clear even though no script
  // listens for the leave, or the handler added next would be told of it late.
  EXPECT_FALSE(world3::FindZone(id)->inside.test(0));
  // A leave handler added later hears no stale leave.
  Record();
  calls.clear();
  // A death empties the slot's bit without an event, even with a leave handler now in place.
  dier.health = 0;
  EXPECT_EQ(Frame(), Calls{});
  EXPECT_FALSE(world3::FindZone(id)->inside.test(1));
  // Slots above the count leave the set.
  world3::FindZone(id)->inside.set(700);
  Frame();
  EXPECT_FALSE(world3::FindZone(id)->inside.test(700));
}

TEST_F(ZoneEvents, AHandlerThatRemovesItsZoneEndsThatZonesTurn) {
  HunterAt(Centre(100, 100));
  Creature(3, Centre(100, 100));
  const int first = AddCircle("first", Centre(100, 100), 500, true);
  const int second = AddCircle("second", Centre(100, 100), 500, true);
  scripts->On("zone_enter", [this, first](lua_State* L) {
    const int zone = static_cast<int>(vktest::EventField(L, "zone"));
    calls.push_back(std::to_string(zone) + (vktest::EventField(L, "hunter") != 0 ? " hunter" : " creature"));
    // Removes the zone from inside its own event, on the hunter's enter. The creature in the same
    // circle then raises nothing for the first zone, while the second still reports both.
    if (zone == first) world3::RemoveZone(first);
  });
  EXPECT_EQ(Frame(), (Calls{std::to_string(first) + " hunter", std::to_string(second) + " hunter",
                            std::to_string(second) + " creature"}));
}

TEST_F(ZoneEvents, ANewGameSeedsFromTheClockUnlessATestScriptRuns) {
  vktest::EnvGuard env;
  env.Unset("VELDRAKKEN_SCRIPT");
  // The clock may tick between the two readings, so the seed has to match the one taken before or
  // the one taken after. The product wraps at 32 bits, the same way on both sides.
  const std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr)) * 0x9E3779B1u;
  const std::uint32_t seed = world3::NewGameSeed();
  const std::uint32_t after = static_cast<std::uint32_t>(std::time(nullptr)) * 0x9E3779B1u;
  EXPECT_TRUE(seed == before || seed == after);
  env.Set("VELDRAKKEN_SCRIPT", "test.txt");
  EXPECT_EQ(world3::NewGameSeed(), AppCore::kReplaySeed);
  // Starting a game must also put that seed into the random state, so that runs under a test
  // script repeat.
  world3::OnNewGame();
  EXPECT_EQ(world3::RandomState(), AppCore::kReplaySeed);
}

}  // namespace
