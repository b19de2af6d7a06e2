// The world library in a hunt on the flat world, both games: the species
// argument, spawning with and without a yaw, look-ups by slot and id
// across a slot's reuse, the toggles, the ground point ahead of the
// hunter, the weather and wind handles, and traces through the air, the
// ground and a creature.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/ModelManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Data/Data.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/ScriptWorld.h"

namespace {

using WorldLibrary = scripttest::ScriptWorld;

// Lua() runs a chunk and hands back its results as text joined by tabs, and a raised error comes
// back as its message in the same way. That is why results and refusals are both compared as plain
// strings here.
TEST_P(WorldLibrary, SpeciesArgumentAndSpawning) {
  EXPECT_EQ(Lua("return world.spawn('nosuchname', 0, 0)"),
            "unknown species \"nosuchname\" (world.species() lists them)");
  // An integer that is no species is reported in quotes like a name, while 7.5 stops earlier, at
  // Lua's own conversion to an integer. The table in the line after that must fail on its type,
  // and find() == 0 asks that the message begins with that text.
  EXPECT_EQ(Lua("return world.spawn(-3, 0, 0)"), "unknown species \"-3\" (world.species() lists them)");
  EXPECT_NE(Lua("return world.spawn(7.5, 0, 0)").find("number has no integer representation"), std::string::npos);
  EXPECT_EQ(Lua("return world.spawn({}, 0, 0)").find("bad argument #1 to 'spawn' (string expected"), 0u);
  EXPECT_EQ(cm().m_charactersCount, 0) << "nothing spawned by a refused call";
  // Taken as it is: the developer tools refuse it with their line.
  EXPECT_EQ(Lua("return world.spawn(3000, 0, 0)"), "nil");

  const std::string type = std::to_string(species.predator);
  const std::string x = std::to_string(hunter.x);
  // North is towards smaller z, so this point lies 2000 units north of the hunter. The yaw of 180
  // expected further down follows from it.
  const std::string z = std::to_string(hunter.z - 2000);
  // c is assigned without local, so it stays in the console's environment and the next Lua() call
  // can still read it. Adding 0.5 before math.floor rounds the yaw, so a float such as 89.99 still
  // prints as 90.
  EXPECT_EQ(Lua("c = world.spawn(" + type + ", " + x + ", " + z + ", 90) return c.type"), type);
  EXPECT_EQ(Lua("return math.floor(c.yaw + 0.5)"), "90") << "yaw 90 looks along +x";
  // Without a yaw it faces the hunter, who stands south of it.
  EXPECT_EQ(Lua("d = world.spawn(" + type + ", " + x + ", " + z + ") return math.floor(d.yaw + 0.5)"), "180");
  // In Lua 0/0 is nan and 1/0 is inf. The three calls put such a value in the position, the yaw
  // and the distance in turn, and the message names the function that was called.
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
  // rawequal ignores metamethods, so this asks for the very same Lua object from both look-ups,
  // not merely for one that compares equal.
  EXPECT_EQ(Lua("return rawequal(world.get(old.index), old), rawequal(world.byId(old.id), old)"), "true\ttrue");
  // The rest of the test stands on the slot being reused, so both steps are ASSERTs: the creature
  // must go, and the next one added must land in the same slot a.
  ASSERT_TRUE(devworld::RemoveCharacterByScript(a));
  ASSERT_EQ(Add(species.prey), a);
  // The old handle still answers index and id after its creature is gone. Its id finds nothing,
  // while its index finds the slot's new creature, which is valid but not equal to the old handle.
  EXPECT_EQ(Lua("return world.byId(old.id), world.get(old.index).valid, world.get(old.index) == old"),
            "nil\ttrue\tfalse");
  EXPECT_EQ(Lua("local new = world.get(old.index) return rawequal(world.byId(new.id), new)"), "true");
  EXPECT_EQ(Lua("return world.get(-1), world.get(1024), world.get(600), world.byId(-1), world.byId(600)"),
            "nil\tnil\tnil\tnil\tnil");
  EXPECT_NE(Lua("return world.get(1.5)").find("number has no integer representation"), std::string::npos);
}

TEST_P(WorldLibrary, TogglesInFrontAndHandles) {
  // Lua evaluates the calls from left to right, so the results read as a sequence: switch on,
  // read, switch off, read. An explicit nil switches the toggle off, whereas a call with no
  // argument leaves it as it is.
  EXPECT_EQ(Lua("return world.god(true), world.god(), world.god(nil), world.god()"), "true\ttrue\tfalse\tfalse");
  EXPECT_EQ(Lua("return world.frozen(1), world.frozen(false), world.invisible(true), world.invisible(nil)"),
            "true\tfalse\ttrue\tfalse");
  EXPECT_EQ(Lua("return world.possessed()"), "nil");
  // The 22 functions, time, nextTime, weather, wind, and randomPoint, slope
  // and nearWater.
  EXPECT_EQ(Lua("local n = 0 for _ in pairs(world) do n = n + 1 end return n"), "29");
  // A distance of 0 gives the hunter's own spot. The results are x, y and z, so select(1) and
  // select(3) pick the two horizontal ones, rounded on both sides of the comparison.
  EXPECT_EQ(Lua("return math.floor(select(1, world.inFront(0)) + 0.5), math.floor(select(3, world.inFront(0)) + 0.5)"),
            std::to_string(static_cast<int>(std::lround(hunter.x))) + "\t" +
                std::to_string(static_cast<int>(std::lround(hunter.z))));
  // select('#') counts results, which tells a call that returns nothing from one that returns nil.
  // In the menu below the same call must give 0 results.
  EXPECT_EQ(Lua("return select('#', world.inFront())"), "3");
  EXPECT_EQ(Lua("return world.ground(1000, -1000) == select(2, world.inFront(0))"), "true") << "the flat world";
  EXPECT_EQ(Lua("return world.ground(0/0, 0)"), "world.ground: nan is not a usable number");

  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("return select('#', world.inFront())"), "0");
  EXPECT_EQ(Lua("return type(world.weather), type(world.wind), tostring(world.weather) ~= tostring(world.wind)"),
            "userdata\tuserdata\ttrue");
  EXPECT_EQ(Lua("world.killAll() return 1"), "1") << "outside a hunt the tools refuse";
}

// world.creatures' order and filters: creatures at 100 (a, c), 200 (b)
// and 300 (a body, d) east of a point, a predator (e) at 150 in team 2.
TEST_P(WorldLibrary, CreatureSearchNearestFirstWithFilters) {
  const Math::Vector3 o = Ahead(0);
  // Adds a creature and then moves it to an offset from the hunter's ground point. South is +z, so
  // the -150 used for e puts it 150 to the north.
  auto at = [&](int type, float east, float south) {
    const int i = Add(type);
    cm().m_characters[i].pos = {o.x + east, o.y, o.z + south};
    return i;
  };
  const int a = at(species.prey, 100, 0);
  const int b = at(species.prey, 200, 0);
  const int c = at(species.prey, 0, 100);
  const int d = at(species.prey, 300, 0);
  // Zero health is what makes d a body, so it appears only where a filter asks for the dead.
  cm().m_characters[d].health = 0;
  const int e = at(species.predator, 0, -150);
  devworld::SetTeam(e, 2);
  auto order = [](const std::vector<int>& v) {
    std::string s;
    for (const int i : v) s += (s.empty() ? "" : " ") + std::to_string(i);
    return s;
  };
  const std::string ids = "local t = {} for i, c in ipairs(world.creatures(F)) do t[i] = c.index end "
                          "return table.concat(t, ' ')";
  // Puts the filter in place of the F in a copy of the code. F must remain the only capital F in
  // that text, since find() takes the first one; an empty filter leaves a call without arguments.
  auto list = [&](const std::string& filter) {
    std::string code = ids;
    code.replace(code.find('F'), 1, filter);
    return Lua(code);
  };
  EXPECT_EQ(list(""), order({a, c, e, b})) << "from the hunter, ties by index";
  const std::string px = std::to_string(o.x);
  const std::string pz = std::to_string(o.z);
  struct Case {
    std::string filter;
    std::string want;
  };
  const std::string prey = std::to_string(species.prey);
  // The edges matter here. Radius 150 still takes in e at exactly 150, radius 0 finds a on its own
  // spot, and a radius of -1 or a team of -1000 filters nothing. The last row evaluates to nil,
  // which must act like no filter.
  const Case cases[] = {
      {"{x = " + px + "}", order({a, c, e, b})},
      {"{x = " + px + ", z = " + pz + ", radius = 150}", order({a, c, e})},
      {"{x = " + px + " + 100, z = " + pz + ", radius = 0}", order({a})},
      {"{radius = -1}", order({a, c, e, b})},
      {"{dead = true}", order({d})},
      {"{dead = true, all = true}", order({a, c, e, b, d})},
      {"{team = 0}", order({a, c, b})},
      {"{team = 2}", order({e})},
      {"{team = -1000}", order({a, c, e, b})},
      {prey, order({a, c, b})},
      {"world.species and nil", order({a, c, e, b})},
  };
  for (const Case& k : cases) EXPECT_EQ(list(k.filter), k.want) << k.filter;
  lua_State* L = Scripts::state;
  // Stores a species handle as H in the console mod's environment, the table the Lua() lines read
  // their names from. The environment is pushed first and the handle above it; lua_setfield takes
  // the handle off and lua_pop the table, so the stack ends as it began.
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
  Scripts::PushSpeciesHandle(L, species.predator);
  lua_setfield(L, -2, "H");
  lua_pop(L, 1);
  EXPECT_EQ(list("H"), order({a, c, e, b})) << "a handle given directly filters nothing";
  EXPECT_EQ(list("{species = H}"), order({e}));
  // a and c are both 100 away, and the tie goes to the lower index, a. With no creature in team 7
  // the answer is nil.
  EXPECT_EQ(Lua("return world.nearest().index, world.nearest({dead = true}).index, world.nearest({team = 7})"),
            std::to_string(a) + "\t" + std::to_string(d) + "\tnil");

  // Counts; a slot the tools freed is never found, with or without a filter.
  EXPECT_EQ(Lua("return world.count(), world.count({}), world.count(" + prey + ")"), "4\t4\t3");
  // Marks b's slot as freed in the tools' own table and leaves the character itself untouched, so
  // the count can fall from 4 to 3 on that mark alone. It is cleared again because the last list
  // expects b.
  devworld::Rows[b].removed = 1;
  EXPECT_EQ(Lua("return world.count(), world.count({}), #world.creatures()"), "3\t3\t3");
  devworld::Rows[b].removed = 0;

  // Outside a hunt the centre is (0, 0), to the south-west: c (100 to the
  // south) comes first, then a (100 east), e (150 north), b.
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(list(""), order({c, a, e, b}));
}

TEST_P(WorldLibrary, TraceThroughAirAndIntoTheGround) {
  const Math::Vector3 p = Ahead(2000);
  const std::string x = std::to_string(p.x);
  const std::string z = std::to_string(p.z);
  const std::string high = std::to_string(p.y + 5000);
  EXPECT_EQ(Lua("return select('#', world.trace(" + x + ", " + high + ", " + z + ", " + x + " + 500, " + high + ", " +
                z + "))"),
            "0") << "in the air";
  // The extra parentheses cut the results down to the first, the kind of thing hit.
  EXPECT_EQ(Lua("return (world.trace(" + x + ", " + high + ", " + z + ", " + x + ", 0, " + z + "))"), "terrain");

  struct Case {
    const char* code;
    const char* error;
  };
  // 2e7 is a finite number and is still refused, so coordinates have a limit of their own besides
  // nan and inf. A missing end coordinate is reported by its argument number, 6.
  const Case cases[] = {
      {"world.trace(0/0, 0, 0, 1, 1, 1)", "world.trace: nan is not a usable coordinate"},
      {"world.trace(0, 0, 0, 1, 1, 1/0)", "world.trace: inf is not a usable coordinate"},
      {"world.trace(0, 0, 0, 2e7, 1, 1)", "world.trace: 20000000 is not a usable coordinate"},
      {"world.trace(0, 0, 0, 1, 1)", "bad argument #6 to 'trace' (number expected, got no value)"},
  };
  for (const Case& k : cases) EXPECT_EQ(Lua(k.code), k.error) << k.code;
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("return select('#', world.trace(0/0))"), "0") << "outside a hunt nothing is read";
}

// The fixture's stand-in model as a box 100 wide and deep and 300 high on
// its feet, for as long as it lives.
class WlBoxModel {
 public:
  // Fills the model that ModelManager holds, so creatures using it can be hit. The box has to be
  // built before the trace and outlive it.
  explicit WlBoxModel(Model& model) : model_(model) {
    // The bits of i choose the corner: bit 0 is x, bit 1 is y and bit 2 is z. Corner 6, for
    // example, has bits 1 and 2 set and becomes (-50, 300, 50).
    for (int i = 0; i < 8; ++i)
      model.vertices.push_back({i & 1 ? 50.0f : -50.0f, i & 2 ? 300.0f : 0.0f, i & 4 ? 50.0f : -50.0f});
    // Two triangles on each side of the box, by its corners' bits.
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    // Each quad lists its corners in order around the side, so cutting it from its first corner
    // gives two triangles that cover it: {0, 1, 3, 2} becomes 0-1-3 and 0-3-2. Six sides make the
    // 12 faces set below.
    for (const auto& q : quads) {
      model.faces.push_back(ModelFace{{q[0], q[1], q[2]}, 0});
      model.faces.push_back(ModelFace{{q[0], q[2], q[3]}, 0});
    }
    model.vertexCount = 8;
    model.faceCount = 12;
    // The squared distance from the feet to the farthest corner, 2500 + 2500 + 90000 = 95000.
    model.boundRadiusSq = 50 * 50 * 2 + 300 * 300;
  }
  // The model is shared, so it is emptied again here; otherwise the box would stay in it after the
  // test.
  ~WlBoxModel() {
    model_.vertices.clear();
    model_.faces.clear();
    model_.vertexCount = model_.faceCount = 0;
    model_.boundRadiusSq = 0;
  }

 private:
  Model& model_;
};

TEST_P(WorldLibrary, TraceThroughACreature) {
  WlBoxModel box(*ModelManager::GetInstance().GetModel(kModel));
  const int a = Add(species.prey, 2000);
  const Character& c = cm().m_characters[a];
  const std::string x = std::to_string(hunter.x);
  const std::string y = std::to_string(c.pos.y + 150);
  const std::string z = std::to_string(hunter.z);
  // A level line from the hunter 4000 units north, 150 above the feet of the creature that stands
  // 2000 ahead, so it passes through the box.
  const std::string line = "world.trace(" + x + ", " + y + ", " + z + ", " + x + ", " + y + ", " + z + " - 4000)";
  EXPECT_EQ(Lua("local kind, hx, hy, hz, who = " + line + " return kind, rawequal(who, world.get(" +
                std::to_string(a) + "))"),
            "creature\ttrue");
  // The box's near side, then 32 units back towards the start.
  const float side = c.pos.z + 50 * c.scale;
  // The line comes from the south, so the near side is the one at larger z. At scale 1 that side
  // is at pos.z + 50 and the reported point at pos.z + 82.
  EXPECT_NEAR(std::stof(Lua("return select(4, " + line + ")")), side + 32, 0.5f);
  EXPECT_NEAR(std::stof(Lua("return select(3, " + line + ")")), c.pos.y + 150, 0.5f);
  // Above the box the same line hits nothing; one that ends short of it too.
  const std::string over = std::to_string(c.pos.y + 300 * c.scale + 100);
  EXPECT_EQ(Lua("return select('#', world.trace(" + x + ", " + over + ", " + z + ", " + x + ", " + over + ", " + z +
                " - 4000))"),
            "0");
  EXPECT_EQ(Lua("return select('#', world.trace(" + x + ", " + y + ", " + z + ", " + x + ", " + y + ", " + z +
                " - 1000))"),
            "0");
}

TEST_P(WorldLibrary, KillAllOutsideAHuntChangesNothing) {
  const int a = Add(species.prey);
  const int b = Add(species.predator, 3000);
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  std::string said;
  {
    // The refusal is written to stderr rather than raised, so it has to be captured and taken
    // before the capture's scope ends.
    vktest::StderrCapture err;
    Scripts::RunConsoleLine("world.killAll()");
    said = err.Take();
  }
  EXPECT_NE(said.find("devworld: killall: not in a hunt\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("killed"), std::string::npos) << said;
  EXPECT_GT(cm().m_characters[a].health, 0);
  EXPECT_GT(cm().m_characters[b].health, 0);
  Game::GetInstance()->currentStage = kGameStageGame;
  {
    vktest::StderrCapture quiet;
    Scripts::RunConsoleLine("world.killAll()");
  }
  EXPECT_EQ(cm().m_characters[a].health, 0) << "in the hunt it kills";
  EXPECT_EQ(cm().m_characters[b].health, 0);
}

TEST_P(WorldLibrary, WaterTimeAndTheNextHuntsTime) {
  // The numbers are cells, and rows count northwards, towards negative z. The point at 505 * 256,
  // -505 * 256 therefore lies inside the lake, and cell 100 is well outside it.
  Water(500, 510, 500, 510);
  EXPECT_EQ(Lua("return select('#', world.water(100 * 256, -100 * 256))"), "0") << "dry land";
  EXPECT_EQ(Lua("local x, z = 505 * 256, -505 * 256 return world.water(x, z) > world.ground(x, z)"), "true");
  EXPECT_EQ(Lua("return world.water(0/0, 0)"), "world.water: nan is not a usable number");

  Terrain::GetInstance()->m_timeOfDay = 2;
  EXPECT_EQ(Lua("return world.time()"), "night");
  // Evaluated from left to right: nothing is preset, 'day' is set and returned, and the last call
  // reads it back. An explicit nil, used below, clears the preset.
  EXPECT_EQ(Lua("return world.nextTime(), world.nextTime('day'), world.nextTime()"), "nil\tday\tday");
  EXPECT_EQ(Lua("return world.nextTime('noon')"), "\"noon\" is not a time of day (dawn, day, night)");
  EXPECT_EQ(Lua("return world.nextTime()"), "day") << "a refused name keeps the preset";
  EXPECT_EQ(Lua("return world.nextTime(nil), world.nextTime('night')"), "nil\tnight");
  // The preset is one of the data overrides, so undoing those clears it too. The stored -1 is what
  // Lua sees as nil.
  Data::UndoAll();
  EXPECT_EQ(Data::GetOverrides().nextTime, -1);
  EXPECT_EQ(Lua("return world.nextTime()"), "nil");

  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("return select('#', world.time())"), "0");
}

TEST_P(WorldLibrary, SpeciesListAndHandles) {
  EXPECT_EQ(Lua("local n = 0 for i, s in ipairs(world.species()) do "
                "assert(type(s.id) == 'string' and math.type(s.type) == 'integer' and type(s.name) == 'string' "
                "and type(s.predator) == 'boolean' and type(s.loaded) == 'boolean') n = i end "
                "return n == #world.species(nil)"),
            "true");
  const std::string prey = std::to_string(species.prey);
  // Unlike creature look-ups, two look-ups of one species give two separate objects. They compare
  // equal through ==, so scripts must not rely on rawequal for them.
  EXPECT_EQ(Lua("local a, b = world.species(" + prey + "), world.species(" + prey + ") "
                "return a == b, rawequal(a, b), tostring(a) == tostring(b)"),
            "true\tfalse\ttrue");
  EXPECT_EQ(Lua("return world.species(256)"), "species type 256 is not 0-255");
  EXPECT_EQ(Lua("return world.species('nosuchname')"),
            "unknown species \"nosuchname\" (world.species() lists them)");
}

// Runs each test of the suite once for every entry of vktest::kGames.
INSTANTIATE_TEST_SUITE_P(Games, WorldLibrary, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
