// The world library in a hunt on the flat world, both games: the species
// argument, spawning with and without a yaw, look-ups by slot and id
// across a slot's reuse, the toggles, the ground point ahead of the
// hunter, and the weather and wind handles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/ScriptWorld.h"

namespace {

using WorldLibrary = scripttest::ScriptWorld;

// Lua() gives back either the results joined by tabs or the text of the error, so a refused call
// is checked by comparing text. The refusals come first because the character count is still
// expected to be 0 after them; a spawn that works must stay below that check.
TEST_P(WorldLibrary, SpeciesArgumentAndSpawning) {
  EXPECT_EQ(Lua("return world.spawn('nosuchname', 0, 0)"),
            "unknown species \"nosuchname\" (world.species() lists them)");
  EXPECT_EQ(Lua("return world.spawn(-3, 0, 0)"), "unknown species \"-3\" (world.species() lists them)");
  // 7.5 fails earlier than -3: an integer gets as far as the species look-up, a fraction is
  // stopped while the argument is read. Only a part of the message is compared, as Lua puts its
  // own words around it.
  EXPECT_NE(Lua("return world.spawn(7.5, 0, 0)").find("number has no integer representation"), std::string::npos);
  EXPECT_EQ(Lua("return world.spawn({}, 0, 0)").find("bad argument #1 to 'spawn' (string expected"), 0u);
  EXPECT_EQ(cm().m_charactersCount, 0) << "nothing spawned by a refused call";
  // Taken as it is: the developer tools refuse it with their line.
  EXPECT_EQ(Lua("return world.spawn(3000, 0, 0)"), "nil");

  // Both characters go 2000 units to the north of the hunter, at the same x, so the direction back
  // to the hunter is exactly yaw 180.
  const std::string type = std::to_string(species.predator);
  const std::string x = std::to_string(hunter.x);
  const std::string z = std::to_string(hunter.z - 2000);
  // c has no "local", so it stays a global and the next Lua call can still read its yaw; d is made
  // the same way.
  EXPECT_EQ(Lua("c = world.spawn(" + type + ", " + x + ", " + z + ", 90) return c.type"), type);
  EXPECT_EQ(Lua("return math.floor(c.yaw + 0.5)"), "90") << "yaw 90 looks along +x";
  // Without a yaw it faces the hunter, who stands south of it.
  EXPECT_EQ(Lua("d = world.spawn(" + type + ", " + x + ", " + z + ") return math.floor(d.yaw + 0.5)"), "180");
  EXPECT_EQ(Lua("return world.spawn(" + type + ", 0/0, 0)"), "world.spawn: nan is not a usable number");
  EXPECT_EQ(Lua("return world.spawn(" + type + ", 1000, -1000, 1/0)"), "world.spawn: inf is not a usable number");
  EXPECT_EQ(Lua("return world.spawnNear(" + type + ", 0/0)"), "world.spawnNear: nan is not a usable number");
  EXPECT_EQ(Lua("local n = world.spawnNear(" + type + ") return n:distanceTo(" + std::to_string(hunter.x) + ", " +
                std::to_string(hunter.z) + ") > 1400"),
            "true");
}

TEST_P(WorldLibrary, LookUpsBySlotAndId) {
  const int a = Add(species.prey);
  Bind("old", a);
  EXPECT_EQ(Lua("return rawequal(world.get(old.index), old), rawequal(world.byId(old.id), old)"), "true\ttrue");
  ASSERT_TRUE(devworld::RemoveCharacterByScript(a));
  // Getting the same slot again is the condition for all that follows: with another slot, the old
  // handle would be tested against an empty place and not against a successor.
  ASSERT_EQ(Add(species.prey), a);
  // The old handle still tells its index and id after the removal. The id finds nothing, the slot
  // finds the new character, and the two handles are not equal though they share the index.
  EXPECT_EQ(Lua("return world.byId(old.id), world.get(old.index).valid, world.get(old.index) == old"),
            "nil\ttrue\tfalse");
  EXPECT_EQ(Lua("local new = world.get(old.index) return rawequal(world.byId(new.id), new)"), "true");
  EXPECT_EQ(Lua("return world.get(-1), world.get(1024), world.get(600), world.byId(-1), world.byId(600)"),
            "nil\tnil\tnil\tnil\tnil");
  EXPECT_NE(Lua("return world.get(1.5)").find("number has no integer representation"), std::string::npos);
}

TEST_P(WorldLibrary, TogglesInFrontAndHandles) {
  // An argument sets the toggle and the call returns the new state; no argument only reads it. An
  // explicit nil counts as an argument and switches off, so the second read gives false.
  EXPECT_EQ(Lua("return world.god(true), world.god(), world.god(nil), world.god()"), "true\ttrue\tfalse\tfalse");
  EXPECT_EQ(Lua("return world.frozen(1), world.frozen(false), world.invisible(true), world.invisible(nil)"),
            "true\tfalse\ttrue\tfalse");
  EXPECT_EQ(Lua("return world.possessed()"), "nil");
  EXPECT_EQ(Lua("return math.floor(select(1, world.inFront(0)) + 0.5), math.floor(select(3, world.inFront(0)) + 0.5)"),
            std::to_string(static_cast<int>(std::lround(hunter.x))) + "\t" +
                std::to_string(static_cast<int>(std::lround(hunter.z))));
  // select('#') counts results, nil ones too, which tells three values here from no value at all
  // in the menu below.
  EXPECT_EQ(Lua("return select('#', world.inFront())"), "3");
  EXPECT_EQ(Lua("return world.ground(1000, -1000) == select(2, world.inFront(0))"), "true") << "the flat world";
  EXPECT_EQ(Lua("return world.ground(0/0, 0)"), "world.ground: nan is not a usable number");

  // The hunt ends here for the rest of the test, so checks that need the hunter's position belong
  // above this line.
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("return select('#', world.inFront())"), "0");
  EXPECT_EQ(Lua("return type(world.weather), type(world.wind), tostring(world.weather) ~= tostring(world.wind)"),
            "userdata\tuserdata\ttrue");
  EXPECT_EQ(Lua("world.killAll() return 1"), "1") << "outside a hunt the tools refuse";
}

INSTANTIATE_TEST_SUITE_P(Games, WorldLibrary, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
