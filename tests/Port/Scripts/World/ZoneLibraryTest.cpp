// The zone and group libraries and the world's terrain entries in a hunt on
// the flat world, both games: zone objects (one per id, their fields, the
// circle writes, equality, staleness), shapes and definitions with their
// errors, creatures in a zone, the script zones' end at a restart, groups
// made, changed and disbanded, and random points, slope and water nearness.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Game/CharactersManager.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptConsoleLines.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Scripts/World/ZoneLibrary.h"
#include "Port/World/World3.h"

namespace {

// The fixture adds cleanup to the hunt world. Zones and groups are kept by world3, outside the
// base fixture, so whatever a test leaves there would show up in the next test's zone.list() and
// group.list() counts.
class ZoneLibrary : public scripttest::ScriptWorld {
 protected:
  void TearDown() override {
    scripttest::ScriptWorld::TearDown();
    world3::RemoveZonesOfMod(-2);
    world3::RemoveFileZones();
    world3::DisbandGroupsOfMod(-2);
  }
  // A circle around the hunter, as Lua text of zone.circle's arguments.
  std::string AroundHunter(const char* name, float radius) const {
    // Gives the text 'name', x, z, radius without the parentheses, so a caller can place it inside
    // a zone.circle call.
    return std::string("'") + name + "', " + std::to_string(hunter.x) + ", " + std::to_string(hunter.z) + ", " +
           std::to_string(radius);
  }
};

TEST_P(ZoneLibrary, ZoneObjectsAreOnePerIdAndFollowTheirZone) {
  // Using the name 'camp' a second time changes the zone that is there instead of adding another.
  // Both calls give the same object, and a reads the radius 800 although it was made with 500.
  // getmetatable answers false, so scripts cannot get at the metatable.
  EXPECT_EQ(Lua("a = zone.circle('camp', 1000, -2000, 500) b = zone.circle('camp', 1000, -2000, 800) "
                "return rawequal(a, b), a.id == b.id, a.radius, a.kind, a.mod, getmetatable(a)"),
            "true\ttrue\t800.0\tcircle\tconsole\tfalse");
  EXPECT_EQ(Lua("local u = zone.circle(nil, 5000, -5000, 100) return u.name == 'zone' .. u.id, u.x, u.valid"),
            "true\t5000.0\ttrue");
  // The corners may come in either order. bounds() returns the smaller x and z first, then the
  // larger ones.
  EXPECT_EQ(Lua("return zone.box('b', 5000, -3000, 1000, -9000):bounds()"), "1000.0\t-9000.0\t5000.0\t-3000.0");
  // A box has no centre or radius fields, so they read as nil instead of raising. zone.get also
  // takes a Zone object and gives the same object back.
  EXPECT_EQ(Lua("local z = zone.get('b') return z.x, z.radius, tostring(z), rawequal(zone.get(z), z)"),
            "nil\tnil\tZone b (box)\ttrue");
  // zone.get and zone.remove do not take an id: the first answers nil and the second false. The
  // three zones still there are camp, the nameless one and b.
  EXPECT_EQ(Lua("return zone.get(a.id), zone.remove(a.id), #zone.list()"), "nil\tfalse\t3");
  EXPECT_EQ(Lua("a.x, a.z = 1500, -2500 a:set{radius = 50} return a:center()"), "1500.0\t-2500.0");
  // The centre is now (1500, -2500) with radius 50, so a point 40 to the north is inside and one
  // 100 to the north is not. The box b begins at z -3000, so the first point lies in one zone
  // only.
  EXPECT_EQ(Lua("return a:contains(1500, -2540), a:contains(1500, -2600), #zone.at(1500, -2540)"),
            "true\tfalse\t1");

  // Gone: valid and id answer, the text says so, remove answers false,
  // everything else raises.
  const std::string gone = "no longer exists (removed, or the scripts were reloaded); test z.valid first";
  // The id is saved before the zone is removed, and the calls run from left to right, so
  // everything after a:remove() is asked of an object whose zone is gone.
  EXPECT_EQ(Lua("local id = a.id return a:remove(), a.valid, a.id == id, tostring(a) == 'Zone #' .. id .. ' (gone)', "
                "a:remove(), zone.get('camp')"),
            "true\tfalse\ttrue\ttrue\tfalse\tnil");
  EXPECT_EQ(Lua("return a.name").find("zone #"), 0u);
  EXPECT_NE(Lua("return a.name").find(gone), std::string::npos);
  EXPECT_NE(Lua("return a:contains(0, 0)").find(gone), std::string::npos);
  EXPECT_EQ(Lua("return zone.get(3)"), "nil");
}

TEST_P(ZoneLibrary, WritesAndDefinitionsThatAreRefused) {
  // c and b are left as globals for the rows below, which run as separate chunks.
  Lua("c = zone.circle('c', 10000, -10000, 500) b = zone.box('bx', 0, 0, 10, -10)");
  // 1e39 is a finite number in Lua but larger than any float, so it is refused like inf. Field
  // writes are reported under zone.x, zone.z or zone.radius, and writes through set under z:set. A
  // table that contains itself is caught by its depth.
  const struct {
    const char* code;
    const char* error;
  } kCases[] = {
      {"b.x = 1", "zone.x: x can be set on circle zones only (this one is a box)"},
      {"c.radius = 0", "zone.radius: radius must be above 0"},
      {"c.radius = 0/0", "zone.radius: nan is not a usable number"},
      {"c.radius = 0", "zone.radius: radius must be above 0"},
      // A point no float holds is named before the definition's JSON text.
      {"zone.polygon('p', {{0, 0}, {1, 0/0}, {0, 1}})", "zone.polygon: points[2][2]: nan is not a usable number"},
      {"zone.create{name = 'q', x = 1, z = 2, radius = 1e39}", "zone.create: radius: 1e+39 is not a usable number"},
      {"c.x = 1/0", "zone.x: inf is not a usable number"},
      {"c.z = 1e39", "zone.z: 1e+39 is not a usable number"},
      {"c:set{radius = -1/0}", "z:set: -inf is not a usable number"},
      {"c:set{radius = -1}", "z:set: radius must be above 0"},
      {"c.name = 'n'", "zone.name cannot be set (x, z and radius of a circle can)"},
      {"c:set{[1] = 2}", "z:set: the keys are x, z and radius"},
      {"c:set{name = 1}", "z:set: name cannot be set (x, z and radius of a circle can)"},
      {"zone.polygon{name = 'p', polygon = {{0, 0}, {1, 0}, {0, 1}}}",
       "zone.polygon: points = {{x, z}, ...} (at least 3)"},
      {"zone.polygon('p', {{0, 0}, {1, 1}})", "zone: a polygon needs at least 3 points"},
      {"local t = {} t.self = t zone.create(t)", "json: nested too deeply (a cycle?)"},
      {"local t = {name = 'x'} t.terrain = t zone.terrain(t)", "json: nested too deeply (a cycle?)"},
      {"zone.create{name = 'f', x = 1, z = 2, radius = 3, f = print}", "json: a function cannot be written"},
      {"zone.at(0/0, 0)", "zone.at: nan is not a usable number"},
      {"zone.circle('n', 1e39, 0, 5)", "zone.circle: 1e+39 is not a usable number"},
      {"zone.circle('n', 0, 0/0, 5)", "zone.circle: nan is not a usable number"},
      {"zone.circle('n', 0, 0, 1/0)", "zone.circle: inf is not a usable number"},
      {"zone.box('n', 0, 0, -1/0, 10)", "zone.box: -inf is not a usable number"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Lua(c.code), c.error) << c.code;
  // The refused rows must leave no trace: c keeps its x and radius, and the list holds just the
  // two zones made at the top.
  EXPECT_EQ(Lua("return c.x, c.radius, #zone.list()"), "10000.0\t500.0\t2") << "nothing changed, nothing added";
  // A creature handle in a definition vanishes; a Zone object stands for
  // its name.
  const int a = Add(species.prey);
  Bind("a", a);
  // Were the handle not dropped, the definition could not be written as JSON, just like the one
  // with a function above. Getting a zone of kind circle shows that the other fields survived.
  EXPECT_EQ(Lua("return zone.create{name = 'h', who = a, circle = {x = 1, z = 2, radius = 3}}.kind"), "circle");
}

TEST_P(ZoneLibrary, TerrainZonesKeepTheirMapList) {
  // Without a map list the zone is active on the current map. With a list that names another map
  // it is still made, but reads as inactive. The list may be given as map in the second argument
  // or as maps in a single table.
  EXPECT_EQ(Lua("return zone.terrain('here').kind, zone.terrain('here').active, zone.terrain('away', {map = "
                "'elsewhere'}).active, zone.terrain{name = 'away2', maps = {'elsewhere'}}.active"),
            "map\ttrue\tfalse\tfalse");
}

TEST_P(ZoneLibrary, EqualityNeedsTheSameKindOfObject) {
  // Equality can only be confused when a zone and a group carry the same number, so the two loops
  // first bring the ids level. Groups are made until g.id has reached z.id, then zones until z.id
  // has reached g.id. With z at 1 and g at 3, for example, two more zones are made.
  EXPECT_EQ(Lua("local z = zone.circle('eq', 5000, -5000, 5) local g = group.create{} "
                "while g.id < z.id do g:disband() g = group.create{} end "
                "while z.id < g.id do local old = z z = zone.circle(nil, 5000, -5000, 5) old:remove() end "
                "return z.id == g.id, z == g, z == zone.get(z), g == group.get(g.id)"),
            "true\tfalse\ttrue\ttrue");
}

TEST_P(ZoneLibrary, CreaturesInAZone) {
  // a and b stand inside the ring of 5000 and the third creature outside it at 9000, so it must be
  // missing from every count. b is made a body below.
  const int a = Add(species.prey, 1000), b = Add(species.prey, 3000), far = Add(species.prey, 9000);
  Bind("b", b);
  cm().m_characters[b].health = 0;
  Lua("z = zone.circle(" + AroundHunter("ring", 5000) + ")");
  // By default only the living a is listed. dead = true counts just the body b, and all = true
  // counts both.
  EXPECT_EQ(Lua("local list = z:creatures() return #list, list[1].index, z:count{dead = true}, z:count{all = true}"),
            "1\t" + std::to_string(a) + "\t1\t2");
  // The species may be a number or the same digits as text. A type with no creatures in the zone
  // gives 0, not an error.
  EXPECT_EQ(Lua("return z:count(" + std::to_string(species.prey) + "), z:count('" + std::to_string(species.prey) +
                "'), z:count{species = 250}"),
            "1\t1\t0");
  EXPECT_EQ(Lua("return z:count('nosuch')"), "unknown species \"nosuch\"");
  EXPECT_EQ(Lua("return z:count{species = 'nosuch'}"), "unknown species \"nosuch\"");
  // The fraction is cut off, not rounded: .9 still means the same species. world.spawn differs,
  // since it refuses a number with a fraction.
  EXPECT_EQ(Lua("return z:count(" + std::to_string(species.prey) + ".5), z:count{species = " +
                std::to_string(species.prey) + ".9}"),
            "1\t1")
      << "a number's integer value";
  // The expected text is taken from Lua's own tostring, so the test need not know how Lua spells
  // 2^40 or nan. Note that -0.5 is refused too, although cutting off its fraction would give 0.
  for (const char* number : {"-2", "1024", "2^40", "0/0", "1/0", "-0.5"}) {
    const std::string shown = Lua(std::string("return tostring(") + number + ")");
    EXPECT_EQ(Lua(std::string("return z:count(") + number + ")"), "unknown species \"" + shown + "\"") << number;
  }
  (void)far;
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("return #z:creatures(), z:count()"), "0\t0") << "outside a hunt";
  Game::GetInstance()->currentStage = kGameStageGame;
}

TEST_P(ZoneLibrary, ScriptZonesAndGroupsEndWithTheirStateFileZonesStay) {
  // This zone is handed to world3 directly, without a script, so it belongs to no mod and has to
  // survive the restart.
  world3::Zone file;
  file.name = "from-file";
  file.kind = world3::kZoneCircle;
  file.radius = 100;
  file.x = 5000;
  file.z = -5000;
  ASSERT_GT(world3::AddZone(file), 0);
  Lua("zone.circle('scripted', 1, -1, 10) group.create{name = 'band'}");
  // Checked before the restart, so that the nil from zone.get afterwards proves a removal and not
  // a zone that was never made.
  ASSERT_NE(world3::FindZoneByName("scripted"), nullptr);
  // Stopping the scripts ends what they made; starting them gives a new Lua state, in which the
  // file's zone can still be found by name.
  scripttest::StopQuietly();
  scripttest::StartQuietly();
  EXPECT_EQ(Lua("return zone.get('scripted'), zone.get('from-file').name, #group.list()"), "nil\tfrom-file\t0");
}

TEST_P(ZoneLibrary, GroupsMadeFromATable) {
  const int a = Add(species.prey, 1000), b = Add(species.prey, 1500), c = Add(species.prey, 2000);
  Bind("a", a);
  Bind("b", b);
  Bind("c", c);
  // The leader comes first in members, followed by the others in the order given, so {a, c, b} led
  // by c reads back as c, a, b. Being named twice does not count c twice: the size is 3. A group
  // without a name gets its kind and id as one.
  EXPECT_EQ(Lua("g = group.create{kind = 'herd', leader = c, members = {a, c, b}} local m = g.members "
                "return m[1] == c, m[2] == a, m[3] == b, tostring(g) == 'Group #' .. g.id .. ' herd (3, calm)', "
                "g.leader == c, g.rule, g.name == 'herd' .. g.id, group.of(a) == g, g:has(b)"),
            "true\ttrue\ttrue\ttrue\ttrue\tnil\ttrue\ttrue\ttrue");
  // An unknown kind raises here and nothing is made, so the list below still holds only g. In
  // g:set the same mistake is just a warning.
  EXPECT_EQ(Lua("return group.create{kind = 'flock'}"), "group.create: kind \"flock\" (herd, pack or group)");
  EXPECT_EQ(Lua("return #group.list()"), "1") << "nothing made";
  EXPECT_EQ(Lua("local e = group.create{} return e.kind, e.size, e.leader, e.state, e.name == 'group' .. e.id"),
            "group\t0\tnil\tcalm\ttrue");

  // A members table whose length operator lies is walked by its array.
  const auto start = std::chrono::steady_clock::now();
  // Trusting __len would mean a billion steps. The group must end up with the one creature really
  // in the table, and the time limit below catches a walk that follows the false length.
  EXPECT_EQ(Lua("local m = setmetatable({a}, {__len = function() return 1e9 end}) "
                "return group.create{members = m}.size"),
            "1");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  const std::string gone = "no longer exists (disbanded, a new hunt, or the scripts were reloaded); test g.valid first";
  EXPECT_EQ(Lua("local id = g.id g:disband() return g.valid, tostring(g) == 'Group #' .. id .. ' (gone)'"),
            "false\ttrue");
  // A second disband raises, whereas a second remove on a zone just answers false.
  EXPECT_NE(Lua("g:disband()").find(gone), std::string::npos);
  EXPECT_NE(Lua("return g.size").find(gone), std::string::npos);
}

// A member's slot taken by another creature (a new serial, or another
// species) leaves the members and the leader.
TEST_P(ZoneLibrary, ReusedSlotsAreNoMembers) {
  const int a = Add(species.prey, 1000), b = Add(species.prey, 1500), c = Add(species.prey, 2000);
  Bind("a", a);
  Bind("b", b);
  Bind("c", c);
  Lua("g = group.create{leader = a, members = {a, b, c}}");
  // Changes the characters in place to look like reused slots, without removing anyone: a gets a
  // new serial and c another species. Only b still matches what the group remembers, and since a
  // was the leader, there is none now.
  cm().m_characters[a].serial += 1;
  cm().m_characters[c].cType = species.predator;
  EXPECT_EQ(Lua("local m = g.members return #m, m[1] == b, g.leader, g:has(a), g:has(c)"), "1\ttrue\tnil\tfalse\tfalse");
}

// The lists raise "not enough memory" at the scripts' cap part way
// through; what they kept on the C++ side is freed all the same (the leak
// checker of the sanitizer build sees it otherwise).
TEST_P(ZoneLibrary, ListsCutByTheMemoryCapLeakNothing) {
  // A mod's share of the zone map (256), and 900 groups.
  Lua("for i = 1, 256 do zone.circle('m' .. i, 1, -1, 5) end for i = 1, 900 do group.create{} end "
      "calls = {function() return zone.list() end, function() return zone.at(1, -1) end, "
      "function() return group.list() end} collectgarbage()");
  for (int i = 1; i <= 3; ++i) {
    // The functions were compiled and stored beforehand, so little more than the list itself has
    // to be allocated under the cap.
    const std::string code = "return calls[" + std::to_string(i) + "]()";
    // Room for the call itself, not for a list of 900 objects; a list of
    // the 256 zones may fit in it.
    Scripts::memoryLimit = Scripts::memoryUsed + 8192;
    ++Scripts::callDepth;
    const std::string said = Lua(code);
    --Scripts::callDepth;
    // The normal limit is put back before anything is checked, since the later Lua() calls need
    // the memory.
    Scripts::memoryLimit = Scripts::kMemoryLimit;
    // 900 group objects cannot fit in the 8192 spare bytes, so the third call has to fail. The
    // zone calls may instead succeed, and then the text is that of a table.
    if (i == 3) {
      EXPECT_NE(said.find("not enough memory"), std::string::npos) << code << ": " << said;
    } else {
      EXPECT_TRUE(said.find("not enough memory") != std::string::npos || said.rfind("table: ", 0) == 0) << said;
    }
  }
  // The cut lists must not have cost any zone or group: the full numbers are still there once
  // memory allows listing them.
  EXPECT_EQ(Lua("return #zone.list(), #group.list()"), "256\t900");
}

TEST_P(ZoneLibrary, GroupFieldsAndSettings) {
  const int a = Add(species.prey, 1000), dead = Add(species.prey, 1500);
  Bind("a", a);
  Bind("dead", dead);
  cm().m_characters[dead].health = 0;
  Lua("g = group.create{kind = 'pack', members = {a}, prey = {'" + std::to_string(species.prey) + "'}}");
  // 'none' is accepted as another word for 'free', and 'free' is what reads back.
  EXPECT_EQ(Lua("g.formation = 'none' return g.formation"), "free");
  // A territory names a zone that is there.
  EXPECT_EQ(Lua("g.territory = 'nowhere' return g.territory"), "g.territory: no zone \"nowhere\"");
  EXPECT_EQ(Lua("g.territory = 5 return g.territory"), "g.territory: a Zone, a zone name or nil");
  EXPECT_EQ(Lua("return g.territory"), "nil");
  // The territory is given as a Zone object but reads back as the zone's name. Assigning nil
  // clears it.
  EXPECT_EQ(Lua("g.territory = zone.circle('home', 1, -1, 5) local t = g.territory g.territory = nil "
                "return t, g.territory"),
            "home\tnil");
  // A removed zone is no territory, and a dead creature cannot lead. The 70 nested tables contain
  // no cycle and still raise the same error, so it is the depth that is limited.
  const struct {
    const char* code;
    std::string error;
  } kCases[] = {
      {"g.formation = 'square'", "g.formation: \"square\" (loose, line, column, wedge, circle, free)"},
      {"g.territory = {}", "g.territory: a Zone, a zone name or nil"},
      {"local z = zone.circle('brief', 1, -1, 5) z:remove() g.territory = z", "g.territory: a Zone, a zone name or nil"},
      {"g.size = 3", "g.size cannot be set (g:set{...} changes the behaviour options)"},
      {"g.leader = dead", "g.leader: creature #" + std::to_string(dead) + " cannot join (dead, or the hunter)"},
      {"local t = {} t[1] = t g:set{avoid = t}", "json: nested too deeply (a cycle?)"},
      {"local t = {} for i = 1, 70 do t = {t} end group.create{kind = 'herd', x = t}",
       "json: nested too deeply (a cycle?)"},
      {"g:moveTo(0/0, 1)", "g:moveTo: nan is not a usable number"},
      {"g:moveTo(1, 1/0)", "g:moveTo: inf is not a usable number"},
      {"g:moveTo(1e39, 1)", "g:moveTo: 1e+39 is not a usable number"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Lua(c.code), c.error) << c.code;
  EXPECT_EQ(Lua("return g.leader == a, g.size"), "true\t1") << "the leader stays";
  // Looks at the group on the C++ side, because a refused moveTo must not have started a move
  // before its numbers were checked.
  EXPECT_FALSE(world3::FindGroup(std::stoi(Lua("return g.id")))->moveToActive) << "no move to a point never reached";

  // g:set replaces a given prey list and keeps what it does not name; a
  // kind it does not know is a warning.
  EXPECT_EQ(Lua("g:set{spacing = 300} g:set{kind = 'flock'} return g.kind"), "pack");
  EXPECT_EQ(scripttest::ErrorLinesWith("group: "), 1);
  EXPECT_EQ(scripttest::ErrorLinesWith("flock"), 1);
  world3::Group* group = world3::FindGroup(std::stoi(Lua("return g.id")));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->spacing, 300);
  // The prey list given at creation is still there after two g:set calls that did not name it. The
  // next call names it, and the size stays 1 because the list is replaced, not added to.
  ASSERT_EQ(group->prey.size(), 1u);
  Lua("g:set{prey = {'" + std::to_string(species.predator) + "'}}");
  ASSERT_EQ(group->prey.size(), 1u);
  EXPECT_EQ(group->prey[0], species.predator);
  // slot gives no results for a creature outside the group. group.get takes a name or a number; an
  // id written as text is looked up as a name and finds nothing. Zones differ, as zone.get does
  // not find them by id.
  EXPECT_EQ(Lua("return g:slot(a) ~= nil, select('#', g:slot(dead)), group.get('" + Lua("return g.name") +
                "') == g, group.get(tostring(g.id)), group.get(g.id) == g"),
            "true\t0\ttrue\tnil\ttrue");
  // The calls run in this order, so calm() ends the alert, and the moveTo after it leaves the
  // state calm.
  EXPECT_EQ(Lua("g:flee() g:alert() g:calm() g:moveTo(1, -1) return g.state"), "calm");
}

TEST_P(ZoneLibrary, GroupsPerModAreBounded) {
  EXPECT_EQ(Lua("for i = 1, 1024 do group.create{} end return #group.list()"), "1024");
  EXPECT_EQ(Lua("return group.create{}"), "group.create: 1024 groups of this mod already; no more can be made");
  // Disbanding gives the place back at once, so the limit is on the groups that exist, not on how
  // many were ever made.
  EXPECT_EQ(Lua("group.list()[1]:disband() return group.create{}.valid"), "true");
}

TEST_P(ZoneLibrary, ZonesAreBoundedByTheModsShare) {
  EXPECT_EQ(Lua("for i = 1, 256 do zone.circle(nil, 5000, -5000, 5) end return #zone.list()"), "256");
  const std::string refused = Lua("return zone.circle('one more', 5000, -5000, 5)");
  // The message is checked in pieces because the words between them name the mod, which this test
  // leaves open.
  EXPECT_NE(refused.find("zone: zone one more of "), std::string::npos) << refused;
  EXPECT_NE(refused.find(" (script) not added: "), std::string::npos) << refused;
  EXPECT_NE(refused.find(" has 256 zones already, a mod's share of the 1024"), std::string::npos) << refused;
}

// The water of a cell is its 2 x 2 block's: a lake whose flags begin on an
// odd cell has a first row and column of flagged cells that world.water
// calls dry. The points of water are where world.water finds water.
TEST_P(ZoneLibrary, WaterPointsAreWhereWorldWaterFindsWater) {
  // Dividing by 2 and multiplying again rounds down to an even cell, 37 to 36 for example. The + 1
  // and + 11 in the next line then make the lake begin on an odd column and row, in the middle of
  // a 2 x 2 block.
  const int column = static_cast<int>(hunter.x / kCell) / 2 * 2, row = static_cast<int>(-hunter.z / kCell) / 2 * 2;
  Water(column + 1, column + 9, row + 11, row + 19);
  // A fixed seed makes the random points the same on each run, so the counts below do not vary.
  world3::SetSeed(7);
  // A try may find no point, so the hits are counted in n and must be more than 5. The second
  // result is the number of hits that world.water calls dry, which has to be 0.
  EXPECT_EQ(Lua("local n, wet = 0, 0 for i = 1, 1000 do local x, z = world.randomPoint{water = 'water'} "
                "if x then n = n + 1 if world.water(x, z) then wet = wet + 1 end end end return n > 5, n - wet"),
            "true\t0");
  // The circle is centred on a cell in the lake's first flagged column. Its block begins one
  // column earlier, so it counts as dry, and randomPoint returns nothing rather than a point that
  // is not water.
  EXPECT_EQ(Lua("return zone.circle('pond', " + std::to_string((column + 1.5f) * kCell) + ", " +
                std::to_string(-(row + 15.5f) * kCell) + ", 50, {water = 'water'}):randomPoint()"),
            "") << "a flagged cell world.water calls dry";
}

TEST_P(ZoneLibrary, RandomPointsSlopeAndWaterNearness) {
  // A lake north of the hunter.
  const int column = static_cast<int>(hunter.x / kCell), row = static_cast<int>(-hunter.z / kCell);
  // Rows count northwards, so the lake begins ten rows north of the hunter's own, and its columns
  // lie on both sides of the hunter.
  Water(column - 4, column + 4, row + 10, row + 18);
  world3::SetSeed(5);
  const std::string lake = "local n, wet = 0, 0 for i = 1, 1000 do local x, z = world.randomPoint{water = 'water'} "
                           "if x then n = n + 1 if world.water(x, z) then wet = wet + 1 end end end return n > 0, n == wet";
  EXPECT_EQ(Lua(lake), "true\ttrue");
  EXPECT_EQ(Lua("local bad = 0 for i = 1, 200 do local x, z = world.randomPoint() "
                "if not x or world.water(x, z) then bad = bad + 1 end end return bad"),
            "0") << "land only by default";
  EXPECT_EQ(Lua("local far = 0 for i = 1, 200 do local x, z = world.randomPoint{maxHunterDistance = 2000} "
                "if not x or math.sqrt((x - " + std::to_string(hunter.x) + ")^2 + (z - " + std::to_string(hunter.z) +
                ")^2) > 2000 then far = far + 1 end end return far"),
            "0");
  // The zone can be given by name or as an object, and a zone has randomPoint of its own. contains
  // receives both results of the last call, so x and z are checked together.
  EXPECT_EQ(Lua("local z = zone.circle('spot', " + std::to_string(hunter.x + 3000) + ", " + std::to_string(hunter.z) +
                ", 300) local x = world.randomPoint{zone = 'spot'} local y = z:randomPoint() return x ~= nil, y ~= nil, "
                "z:contains(world.randomPoint{zone = z})"),
            "true\ttrue\ttrue");
  EXPECT_EQ(Lua("return world.randomPoint{zone = 'nowhere'}"), "world.randomPoint: no zone nowhere");
  EXPECT_EQ(Lua("return world.randomPoint{species = 'nosuch'}"), "unknown species \"nosuch\"");
  EXPECT_EQ(Lua("return world.randomPoint{maxHunterDistance = 1/0}"),
            "randomPoint: maxHunterDistance: inf is not a usable number");
  EXPECT_EQ(Lua("return world.randomPoint{maxHunterDistance = 0/0}"),
            "randomPoint: maxHunterDistance: nan is not a usable number");
  EXPECT_EQ(Lua("return world.randomPoint{minHunterDistance = 1e39}"),
            "randomPoint: minHunterDistance: 1e+39 is not a usable number");
  EXPECT_EQ(Lua("local t = {} t.t = t return world.randomPoint(t)"), "json: nested too deeply (a cycle?)");
  EXPECT_EQ(Lua("return world.randomPoint{circle = {x = 1}}"), "a circle needs a radius");

  EXPECT_EQ(Lua("return world.slope(" + std::to_string(hunter.x) + ", " + std::to_string(hunter.z) + ")"), "0.0");
  // The middle of the lake's rows, negative because north is -z. A point 1500 south of it counts
  // as near water, while the hunter, ten rows from the shore, does not.
  const float lakeZ = -(row + 14.5f) * kCell;
  EXPECT_EQ(Lua("return world.nearWater(" + std::to_string(hunter.x) + ", " + std::to_string(lakeZ + 1500) +
                "), world.nearWater(" + std::to_string(hunter.x) + ", " + std::to_string(hunter.z) + ")"),
            "true\tfalse");
  // The counter runs on across calls, so the difference gives the cells of this one search. Even
  // with a radius of 1e9 it must visit no more than 1024 x 1024 cells.
  const std::uint64_t before = world3::NearWaterCellsVisited();
  EXPECT_EQ(Lua("return world.nearWater(1024, -1024, 1e9)"), "true");
  EXPECT_LE(world3::NearWaterCellsVisited() - before, 1024ull * 1024ull);
  EXPECT_EQ(Lua("return world.nearWater(0, 0, 1/0)"), "world.nearWater: inf is not a usable number");

  Game::GetInstance()->currentStage = kGameStageMenuMain;
  // Outside a hunt the unknown species raises no error and there are simply no results. The zone
  // is still looked up, so the unknown zone name below raises as it does in a hunt.
  EXPECT_EQ(Lua("return select('#', world.randomPoint{species = 'nosuch'})"), "0") << "outside a hunt";
  EXPECT_EQ(Lua("return world.randomPoint{zone = 'nowhere'}"), "world.randomPoint: no zone nowhere");
  Game::GetInstance()->currentStage = kGameStageGame;
}

// Runs each of the zone and group tests once for every entry of vktest::kGames.
INSTANTIATE_TEST_SUITE_P(Games, ZoneLibrary, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
