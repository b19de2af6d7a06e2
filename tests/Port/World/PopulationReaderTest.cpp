// Population entries: every key with its forms and defaults, the group
// settings' text, the limits on counts and delays, and the placement test
// of a rule's creatures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Port/World/Populations.h"
#include "Support/AiWorld.h"
#include "Support/TestSupport.h"

namespace {

// What one read leaves behind. The message isn't only for refusals: an accepted rule can carry
// warnings in it, each closed by "; ", so the tests look at ok and message separately.
struct RuleRead {
  bool ok = false;
  world3::Population rule;
  std::string message;
};

// Each call reads into a rule built anew, so a key the text leaves out shows up at its default and
// nothing carries over from the read before.
RuleRead ReadRule(const std::string& text) {
  RuleRead r;
  r.ok = world3::ParsePopulationText(text, r.rule, r.message);
  return r;
}

// A rule of a species alone reads as the same rule with every key written
// out at the default the modding guide's table gives it ("where" and
// "respawn" too), and a respawn of true as its object of defaults.
TEST(PopulationReader, AFreshRuleHoldsItsDefaults) {
  // Compares with EXPECT, not ASSERT, so one run reports each differing field. A key that gains a
  // default needs a line here and its value in the written text below, or the comparison says
  // nothing about it.
  auto same = [](const world3::Population& a, const world3::Population& b) {
    EXPECT_EQ(a.species, b.species);
    EXPECT_EQ(a.areas, b.areas);
    EXPECT_EQ(a.maps, b.maps);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.chance, b.chance);
    EXPECT_EQ(a.groups.min, b.groups.min);
    EXPECT_EQ(a.groups.max, b.groups.max);
    EXPECT_EQ(a.size.min, b.size.min);
    EXPECT_EQ(a.size.max, b.size.max);
    EXPECT_EQ(a.replace, b.replace);
    EXPECT_EQ(a.survive, b.survive);
    EXPECT_EQ(a.zones, b.zones);
    EXPECT_EQ(a.water, b.water);
    EXPECT_EQ(a.nearWater, b.nearWater);
    EXPECT_EQ(a.awayFromWater, b.awayFromWater);
    EXPECT_EQ(a.minHunterDistance, b.minHunterDistance);
    EXPECT_EQ(a.maxHunterDistance, b.maxHunterDistance);
    EXPECT_EQ(a.grouped, b.grouped);
    EXPECT_EQ(a.groupText, b.groupText);
    EXPECT_EQ(a.respawn, b.respawn);
    EXPECT_EQ(a.respawnDelay, b.respawnDelay);
    EXPECT_EQ(a.respawnMinHunterDistance, b.respawnMinHunterDistance);
    EXPECT_EQ(a.respawnMax, b.respawnMax);
    EXPECT_EQ(a.cap, b.cap);
    EXPECT_EQ(a.speciesCap, b.speciesCap);
  };
  const RuleRead fresh = ReadRule(R"({"species": "deer"})");
  ASSERT_TRUE(fresh.ok) << fresh.message;
  EXPECT_EQ(fresh.message, "");
  // The values that say "nothing special" are written out too: all three times of day, a group and
  // a respawn of false, and 0 for the distances that set no limit. The hunter's minimum distance
  // is the exception, with a default of 8192.
  const RuleRead written = ReadRule(R"({"species": "deer", "time": ["dawn", "day", "night"], "chance": 1,
      "groups": 1, "size": 1, "replace": false, "survive": false, "group": false, "respawn": false,
      "where": {"water": "land", "nearWater": 0, "awayFromWater": 0, "minHunterDistance": 8192,
                "maxHunterDistance": 0}})");
  ASSERT_TRUE(written.ok) << written.message;
  {
    // A failure inside the lambda is reported at the lambda's own line for both comparisons; the
    // trace tells which one it was, and the braces end it before the next.
    SCOPED_TRACE("every key at its default");
    same(fresh.rule, written.rule);
  }
  // Neither text gives a "max", so this comparison also holds respawnMax to the same default in
  // both forms.
  const RuleRead respawn = ReadRule(R"({"species": "deer", "respawn": true})");
  const RuleRead respawnWritten = ReadRule(R"({"species": "deer", "respawn": {"delay": 120, "minHunterDistance": 10000}})");
  ASSERT_TRUE(respawn.ok) << respawn.message;
  ASSERT_TRUE(respawnWritten.ok) << respawnWritten.message;
  EXPECT_TRUE(respawn.rule.respawn);
  {
    SCOPED_TRACE("the respawn's defaults");
    same(respawn.rule, respawnWritten.rule);
  }
  EXPECT_EQ(fresh.rule.speciesType, -1) << "the species is found when a hunt places it";
}

// Only a text that can't be parsed, isn't an object or has no usable species is refused. The
// species is kept as text: the number 12 becomes "12" and -3 becomes "-3", while 2.5 is refused
// with a message of its own and true counts as no species at all. Comments and a trailing comma
// are accepted.
TEST(PopulationReader, RefusalsAndTheSpeciesText) {
  struct Case {
    const char* text;
    bool ok;
    const char* species;
    const char* message;
  } cases[] = {
      {R"({"species": 12})", true, "12", ""},
      {R"({"species": -3})", true, "-3", ""},
      {R"({"species": true})", false, "", "a population needs a species"},
      {R"({"id": "a"})", false, "", "a population needs a species"},
      {R"({"species": 2.5})", false, "", "species: 2.5 is not a whole number"},
      {R"(["deer"])", false, "", "a population must be an object"},
      {"{\"species\": \"deer\",} // ok", true, "deer", ""},
      {"", false, "", "JSON syntax error on line 1, column 1: the document is empty"},
  };
  for (const Case& c : cases) {
    const RuleRead r = ReadRule(c.text);
    EXPECT_EQ(r.ok, c.ok) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
    // The species is compared for accepted texts only; a refusal makes no promise about what the
    // rule holds.
    if (c.ok) {
      EXPECT_EQ(r.rule.species, c.species) << c.text;
    }
  }
}

// The time is a set of bits: dawn 1, day 2, night 4, and 7 for the whole day. Unknown names are
// warned about and skipped, so dawn with "dusk" gives 1, but "dusk" alone leaves no bit and falls
// back to 7. Names are case-sensitive, "morning" sets dawn's bit (1 + 4 = 5 with night), an empty
// "time" lets "times" decide, and a number is passed over without a message.
TEST(PopulationReader, TimesOfDay) {
  struct Case {
    const char* keys;
    int time;
    const char* message;
  } cases[] = {
      {R"("time": "night")", 4, ""},
      {R"("time": ["dawn", "dusk"])", 1, "time \"dusk\" (dawn, day, night); "},
      {R"("time": "dusk")", 7, "time \"dusk\" (dawn, day, night); "},
      {R"("time": [], "times": ["day"])", 2, ""},
      {R"("time": "Day")", 7, "time \"Day\" (dawn, day, night); "},
      {R"("times": ["morning", "night"])", 5, ""},
      {R"("time": 5)", 7, ""},
  };
  // The keys of a case are a fragment without braces, set behind the species so that the entry is
  // accepted and only the keys under test vary.
  for (const Case& c : cases) {
    const RuleRead r = ReadRule(std::string(R"({"species": "deer", )") + c.keys + "}");
    ASSERT_TRUE(r.ok) << c.keys;
    EXPECT_EQ(r.rule.time, c.time) << c.keys;
    EXPECT_EQ(r.message, c.message) << c.keys;
  }
}

// "count" gives the number of groups, not their size: 5 means five groups of one. "groups" wins
// over "count", a reversed pair is put in order ([4, 2] reads as 2 to 4), and forms that aren't
// numbers leave the default of 1. A number above 1024 is lowered to 1024 with a warning, but 1e39
// doesn't fit a float and is dropped, so the default stays. A herd's own "size" and "groups" obey
// the same limit, and the warning names the full path, herd.size.
TEST(PopulationReader, CountsGroupsAndSizes) {
  struct Case {
    const char* keys;
    float groups[2];
    float size[2];
    const char* message;
  } cases[] = {
      {R"("count": 5)", {5, 5}, {1, 1}, ""},
      {R"("count": 5, "size": [2, 3])", {5, 5}, {2, 3}, ""},
      {R"("count": 3, "groups": 2)", {2, 2}, {1, 1}, ""},
      {R"("count": [4, 2])", {2, 4}, {1, 1}, ""},
      {R"("count": {"min": 2, "max": 3})", {1, 1}, {1, 1}, ""},
      {R"("size": [], "groups": ["2"])", {1, 1}, {1, 1}, ""},
      // Each value said once.
      {R"("count": 1e9)", {1024, 1024}, {1, 1}, "count: 1e+09 is above 1024; 1024 is used; "},
      {R"("count": [2000, 3000])", {1024, 1024}, {1, 1}, "count: 2000 and 3000 are above 1024; 1024 is used; "},
      {R"("groups": [2, 5000], "size": 1025)", {2, 1024}, {1024, 1024},
       "groups: 5000 is above 1024; 1024 is used; size: 1025 is above 1024; 1024 is used; "},
      {R"("herd": {"size": 2000, "groups": [1, 3]})", {1, 3}, {1024, 1024},
       "herd.size: 2000 is above 1024; 1024 is used; "},
      {R"("count": 1e39)", {1, 1}, {1, 1}, "count: 1e+39 is out of range; "},
  };
  for (const Case& c : cases) {
    const RuleRead r = ReadRule(std::string(R"({"species": "deer", )") + c.keys + "}");
    ASSERT_TRUE(r.ok) << c.keys;
    EXPECT_EQ(r.rule.groups.min, c.groups[0]) << c.keys;
    EXPECT_EQ(r.rule.groups.max, c.groups[1]) << c.keys;
    EXPECT_EQ(r.rule.size.min, c.size[0]) << c.keys;
    EXPECT_EQ(r.rule.size.max, c.size[1]) << c.keys;
    EXPECT_EQ(r.message, c.message) << c.keys;
  }
}

// When two keys speak for the same field, the plain one decides: "replace": false beats "mode":
// "replace". For water, true reads as 2, false as 1 and an unknown word as 0.
TEST(PopulationReader, ModesAreasAndWhere) {
  EXPECT_FALSE(ReadRule(R"({"species": "d", "mode": "add"})").rule.replace);
  EXPECT_TRUE(ReadRule(R"({"species": "d", "mode": "replace"})").rule.replace);
  EXPECT_FALSE(ReadRule(R"({"species": "d", "mode": "replace", "replace": false})").rule.replace);
  EXPECT_TRUE(ReadRule(R"({"species": "d", "survive": true})").rule.survive);
  EXPECT_EQ(ReadRule(R"({"species": "d", "where": {"water": true}})").rule.water, 2);
  EXPECT_EQ(ReadRule(R"({"species": "d", "where": {"water": "lake"}})").rule.water, 0);
  EXPECT_EQ(ReadRule(R"({"species": "d", "where": {"water": false}})").rule.water, 1);
  // No "land" key in a rule's "where".
  EXPECT_EQ(ReadRule(R"({"species": "d", "where": {"water": "water", "land": true}})").rule.water, 2);

  // "zone" and "zones" add up instead of one hiding the other. For areas and maps the kind of
  // value decides, not the key: the numbers 1 and 4 go to areas although 4 stands under "map", and
  // the name "marsh" goes to maps although it stands under "areas".
  const RuleRead zones = ReadRule(R"({"species": "d", "where": {"zone": "b", "zones": ["a"]}})");
  EXPECT_EQ(zones.rule.zones, (std::vector<std::string>{"a", "b"}));
  const RuleRead areas = ReadRule(R"({"species": "d", "areas": [1, "marsh"], "map": 4})");
  EXPECT_EQ(areas.rule.areas, (std::vector<std::int32_t>{1, 4}));
  EXPECT_EQ(areas.rule.maps, (std::vector<std::string>{"marsh"}));

  // Each limit has a value unlike the others, so a key stored in the wrong field would show. Only
  // nearWater is out of bounds and is lowered to 16384. The "minY" beside "minHeight" neither
  // changes the -5 nor adds to the message.
  const RuleRead where = ReadRule(R"({"species": "d", "where": {"nearWater": 1e9, "awayFromWater": 300,
      "minHeight": -5, "maxHeight": 900, "maxSlope": 0.5, "minHunterDistance": 100, "maxHunterDistance": 9000,
      "minY": 3}})");
  ASSERT_TRUE(where.ok);
  EXPECT_EQ(where.rule.nearWater, 16384);
  EXPECT_EQ(where.rule.awayFromWater, 300);
  EXPECT_EQ(where.rule.minHeight, -5);
  EXPECT_EQ(where.rule.maxHeight, 900);
  EXPECT_EQ(where.rule.maxSlope, 0.5f);
  EXPECT_EQ(where.rule.minHunterDistance, 100);
  EXPECT_EQ(where.rule.maxHunterDistance, 9000);
  EXPECT_EQ(where.message, "where.nearWater: 1e+09 is above 16384; 16384 is used; ");
  // A "where" that is no object is said and left out.
  const RuleRead named = ReadRule(R"({"species": "d", "where": "meadow"})");
  EXPECT_TRUE(named.ok);
  EXPECT_TRUE(named.rule.zones.empty());
  EXPECT_EQ(named.message, "where: \"meadow\" is a string; it is an object such as {\"zones\": [\"meadow\"]}; left out; ");
  // A number in quotes isn't converted, so the chance stays at its default of 1.
  const RuleRead chance = ReadRule(R"({"species": "d", "chance": "0.5"})");
  EXPECT_EQ(chance.rule.chance, 1);
}

// groupText is the JSON of the group's settings, compared letter by letter, so the order of its
// keys counts. "herd" and "pack" are short forms that give a kind and a size at once. Given both,
// the kind is the herd's and the size the pack's: 2 with [4, 3] gives 3 to 4. An explicit "group"
// overrides the kind but keeps the herd's size of 4, and a "territory" beside the group replaces
// the one inside it.
TEST(PopulationReader, GroupSettingsText) {
  struct Case {
    const char* keys;
    const char* text;
    bool grouped;
    float size[2];
  } cases[] = {
      {R"("herd": {"size": [3, 5], "formation": "line"})", R"({"size":[3,5],"formation":"line","kind":"herd"})", true,
       {3, 5}},
      {R"("herd": {"size": 4}, "group": "pack")", R"({"kind":"pack"})", true, {4, 4}},
      {R"("herd": false)", "{}", false, {1, 1}},
      {R"("herd": 6)", R"({"kind":"herd"})", true, {6, 6}},
      {R"("herd": 2, "pack": [4, 3])", R"({"kind":"herd"})", true, {3, 4}},
      {R"("pack": "big")", R"({"kind":"pack"})", true, {1, 1}},
      {R"("territory": "den")", R"({"territory":"den"})", true, {1, 1}},
      {R"("avoid": ["camp"], "group": false)", R"({"avoid":["camp"]})", false, {1, 1}},
      {R"("size": [1, 1])", "{}", false, {1, 1}},
      {R"("size": [2, 4])", "{}", true, {2, 4}},
      {R"("size": 3, "group": false)", "{}", false, {3, 3}},
      {R"("group": {"kind": "herd", "territory": "a"}, "territory": "b")", R"({"kind":"herd","territory":"b"})", true,
       {1, 1}},
      {R"("group": true)", "{}", true, {1, 1}},
  };
  for (const Case& c : cases) {
    const RuleRead r = ReadRule(std::string(R"({"species": "deer", )") + c.keys + "}");
    ASSERT_TRUE(r.ok) << c.keys;
    // grouped is a separate answer from the text. A size that can exceed 1 makes a group even with
    // empty settings, "group": false turns that off while the size and the settings stay, and a
    // territory alone is enough to make one.
    EXPECT_EQ(r.rule.groupText, c.text) << c.keys;
    EXPECT_EQ(r.rule.grouped, c.grouped) << c.keys;
    EXPECT_EQ(r.rule.size.min, c.size[0]) << c.keys;
    EXPECT_EQ(r.rule.size.max, c.size[1]) << c.keys;
  }
  // The group reader's warnings join the entry's; the rule is still read.
  const RuleRead warned = ReadRule(R"({"species": "deer", "group": {"kind": "flock", "formation": "ring"}})");
  ASSERT_TRUE(warned.ok);
  EXPECT_EQ(warned.message,
            "kind \"flock\" (herd, pack or group); formation \"ring\" (loose, line, column, wedge, circle, free); ");
}

// A bare number is the delay in short form. Whole-number keys round to the nearest, halves away
// from zero: a max of 2.5 gives 3 and a cap of -1.5 gives -2. The range is checked after rounding,
// so 2147483647.4 still fits an int, while -2147483648.6 becomes -2147483649 and is dropped.
// Delays below 1 are raised to 1 with a warning, and a word such as "often" leaves the respawn
// off.
TEST(PopulationReader, RespawnAndCaps) {
  struct Case {
    const char* keys;
    bool respawn;
    float delay;
    float minHunterDistance;
    int max;
    int cap;
    const char* message;
  } cases[] = {
      {R"("respawn": 30)", true, 30, 10000, -1, 0, ""},
      {R"("respawn": {"max": 2.5})", true, 120, 10000, 3, 0, ""},
      {R"("respawn": "often")", false, 120, 10000, -1, 0, ""},
      {R"("respawn": {"delay": 0.25, "minHunterDistance": 500})", true, 1, 500, -1, 0,
       "respawn.delay: 0.25 is below 1; 1 is used; "},
      {R"("respawn": -4)", true, 1, 10000, -1, 0, "respawn: -4 is below 1; 1 is used; "},
      {R"("respawn": false, "cap": -1.5)", false, 120, 10000, -1, -2, ""},
      {R"("cap": 1e300)", false, 120, 10000, -1, 0, "cap: 1e+300 is out of range; "},
      {R"("cap": 2147483647.4, "speciesCap": -2147483648.6)", false, 120, 10000, -1, 2147483647,
       "speciesCap: -2.14748e+09 is out of range; "},
  };
  for (const Case& c : cases) {
    const RuleRead r = ReadRule(std::string(R"({"species": "deer", )") + c.keys + "}");
    ASSERT_TRUE(r.ok) << c.keys;
    EXPECT_EQ(r.rule.respawn, c.respawn) << c.keys;
    // The delay and the distance are compared for rules without a respawn too; they stay at 120
    // and 10000 there.
    EXPECT_EQ(r.rule.respawnDelay, c.delay) << c.keys;
    EXPECT_EQ(r.rule.respawnMinHunterDistance, c.minHunterDistance) << c.keys;
    EXPECT_EQ(r.rule.respawnMax, c.max) << c.keys;
    EXPECT_EQ(r.rule.cap, c.cap) << c.keys;
    EXPECT_EQ(r.message, c.message) << c.keys;
  }
}

TEST(PopulationReader, ListsKeepTheirFirst256Names) {
  std::string names;
  // The comma goes before each name but the first, which keeps the list valid JSON. The names run
  // from z0 to z299, so the last one kept of the first 256 is z255.
  for (int i = 0; i < 300; ++i) names += (i ? ",\"z" : "\"z") + std::to_string(i) + "\"";
  const RuleRead r = ReadRule(R"({"species": "deer", "where": {"zones": [)" + names + "]}}");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.rule.zones.size(), 256u);
  EXPECT_EQ(r.rule.zones.back(), "z255");
  EXPECT_EQ(r.message, "where.zones: 300 entries, the first 256 are kept; ");
}

// The placement test on the flat world: ground 640, no water.
// Both games (a process runs one).
class SpawnPoints : public vktest::AiWorld, public ::testing::WithParamInterface<int> {
 protected:
  // The game is chosen before the base class sets up its world. The limits of 1000 and 5000 are
  // the starting point, and a test changes them where they'd get in its way.
  void SetUp() override {
    worldGame = GetParam();
    AiWorld::SetUp();
    HunterAt(Centre(512, 512));
    // The test holds a pointer to the fixture's rule, so a change to rule in a test's body counts
    // from the next call of Accepts on, without setting it again.
    test.rule = &rule;
    test.speciesType = 3;
    test.minHunterDistance = 1000;
    test.maxHunterDistance = 5000;
  }
  bool Accepts(float x, float z) { return world3::AcceptsSpawnPoint(x, z, &test); }
  world3::Population rule;
  world3::SpawnPointTest test;
};

// Both ends of each limit are allowed. The points are moved along one axis only, so the distance
// is exactly the offset: 1000 passes and 999 fails, 5000 passes and 5001 fails. A maximum of 0
// means no upper limit, which is why 60000 passes.
TEST_P(SpawnPoints, HunterDistanceAndHeightLimitsAreAllowedExactly) {
  const float hx = hunter.x, hz = hunter.z;
  EXPECT_TRUE(Accepts(hx + 1000, hz));
  EXPECT_FALSE(Accepts(hx + 999, hz));
  EXPECT_TRUE(Accepts(hx, hz - 5000));
  EXPECT_FALSE(Accepts(hx, hz - 5001));
  test.maxHunterDistance = 0;
  EXPECT_TRUE(Accepts(hx + 60000, hz));
  // The flat ground stands at 640, so a band of exactly 640 accepts it and a minimum of 641
  // doesn't. In the last check the slope limit of 0 still takes level ground.
  rule.minHeight = rule.maxHeight = 640;
  EXPECT_TRUE(Accepts(hx + 2000, hz));
  rule.minHeight = 641;
  EXPECT_FALSE(Accepts(hx + 2000, hz));
  rule.minHeight = -10;
  rule.maxSlope = 0;
  EXPECT_TRUE(Accepts(hx + 2000, hz));
}

TEST_P(SpawnPoints, WaterKindsAndWaterDistances) {
  const Math::Vector3 lake = Centre(520, 512);
  Water(519, 521, 511, 513);
  // Land only (the default) refuses the lake; water only takes it without
  // the game's place test, which refuses water for a land species.
  EXPECT_FALSE(Accepts(lake.x, lake.z));
  rule.water = 2;
  EXPECT_TRUE(Accepts(lake.x, lake.z));
  // Four columns from the lake's middle the ground is dry, so a rule for water only refuses it.
  EXPECT_FALSE(Accepts(lake.x + 4 * kCell, lake.z));
  rule.water = 1;
  // This point is again four columns from the lake's middle, with water within three cells but not
  // within one. The same two distances must therefore give opposite answers for nearWater and
  // awayFromWater. Each is tried alone: nearWater goes back to 0, no demand, before the other is
  // set.
  const Math::Vector3 shore = Centre(524, 512);
  rule.nearWater = 3 * kCell;
  EXPECT_TRUE(Accepts(shore.x, shore.z));
  rule.nearWater = kCell;
  EXPECT_FALSE(Accepts(shore.x, shore.z));
  rule.nearWater = 0;
  rule.awayFromWater = 3 * kCell;
  EXPECT_FALSE(Accepts(shore.x, shore.z));
  rule.awayFromWater = kCell;
  EXPECT_TRUE(Accepts(shore.x, shore.z));
}

TEST_P(SpawnPoints, NoPointOffThePlayableSquare) {
  // Water only and no hunter limits: the bounds of the map are then what separates the refused
  // points from the accepted one at column 5.
  rule.water = 2;
  test.minHunterDistance = 0;
  test.maxHunterDistance = 0;
  // Water at column 2 lies in the map's outer cells, where no creature stands.
  Water(0, 3, 500, 510);
  Water(4, 6, 500, 510);
  EXPECT_FALSE(Accepts(Centre(2, 505).x, Centre(2, 505).z));
  EXPECT_TRUE(Accepts(Centre(5, 505).x, Centre(5, 505).z));
  EXPECT_FALSE(Accepts(1024, Centre(5, 505).z));
  // A NaN compares false with everything, so a check that only looks for values beyond the edges
  // would let it through; the point has to be shown to lie inside.
  EXPECT_FALSE(Accepts(std::nanf(""), Centre(5, 505).z));
  EXPECT_FALSE(Accepts(Centre(5, 505).x, -INFINITY));
}

// Four creatures take the indices 0 to 3 in the order they're made. The first is untouched and
// each of the others differs from it in one thing, so each condition is tested by itself.
TEST_P(SpawnPoints, AliveCreatures) {
  Creature(3, Centre(600, 600));
  Creature(3, Centre(601, 600)).health = 0;
  Creature(3, Centre(602, 600)).flags = 255;
  Creature(3, Centre(603, 600)).inUse = false;
  EXPECT_TRUE(world3::IsCreatureAlive(0));
  EXPECT_FALSE(world3::IsCreatureAlive(1));
  EXPECT_FALSE(world3::IsCreatureAlive(2));
  EXPECT_FALSE(world3::IsCreatureAlive(3));
  // Index 4 is the first past the creatures made and -1 is no index; both must answer false.
  EXPECT_FALSE(world3::IsCreatureAlive(4));
  EXPECT_FALSE(world3::IsCreatureAlive(-1));
}

INSTANTIATE_TEST_SUITE_P(Games, SpawnPoints, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
