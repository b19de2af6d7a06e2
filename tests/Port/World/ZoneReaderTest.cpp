// The readers of zones and group settings from JSON: shapes, filters, the
// creature filters, warnings and refusals, and the limits on what a text
// may hold.
#include <gtest/gtest.h>

#include <string>

#include "Port/World/Populations.h"

namespace {

// Feeds JSON texts to the zone and group readers and compares the parsed fields, the result and
// the exact message. A problem the reader can work around adds a warning ending in "; " and
// reading goes on, while a refusal returns false and its text closes the message. Zone texts go
// through ReadZoneText, which starts from a fresh zone each time; group texts are read into a spec
// the test supplies, so values set beforehand can be seen to survive.
struct ZoneRead {
  bool ok = false;
  world3::Zone zone;
  std::string message;
};

// Zone and message start out new on every call, so a field the text does not mention shows its
// default. The message is handed back after a refusal too.
ZoneRead ReadZoneText(const std::string& text) {
  ZoneRead r;
  r.ok = world3::ParseZoneText(text, r.zone, r.message);
  return r;
}

TEST(ZoneReader, ShapesAndRefusals) {
  // The keys pick the shape: "x1" or "z2" alone makes a box, and "points" works like "polygon".
  // The kind is compared only for texts that are accepted. The message is compared whole, so a row
  // with "" also asserts that no warning was given.
  struct Case {
    const char* text;
    bool ok;
    int kind;
    const char* message;
  } cases[] = {
      {R"({"name": "open"})", true, world3::kZoneMap, ""},
      {R"({"circle": 5, "radius": 300, "x": 1000, "z": -2000})", true, world3::kZoneCircle, ""},
      {R"({"circle": {"x": 1, "z": 2, "radius": 3}})", true, world3::kZoneCircle, ""},
      {R"({"circle": {"x": 1, "z": 2}})", false, world3::kZoneCircle, "a circle needs a radius"},
      {R"({"box": [1, 2, 3]})", false, world3::kZoneBox, "box: {x1, z1, x2, z2} or [x1, z1, x2, z2]"},
      {R"({"box": [1, 2, "3", 4]})", false, world3::kZoneBox, "box: {x1, z1, x2, z2} or [x1, z1, x2, z2]"},
      {R"({"box": {"x1": 5}})", true, world3::kZoneBox, ""},
      {R"({"x1": 5, "z2": 7})", true, world3::kZoneBox, ""},
      {R"({"points": [[1, 2], {"x": 3}, "a", [4]]})", false, world3::kZonePolygon, "a polygon needs at least 3 points"},
      {R"({"polygon": [[0, 0], [1, 0], [0, 1]]})", true, world3::kZonePolygon, ""},
      // Corners that are not [x, z] or {"x", "z"} are said and left out.
      {R"({"polygon": [[0, 0], [1, 0], {"x": 141000}, "a", [0, 1]]})", true, world3::kZonePolygon,
       "points: corner 3 is not [x, z] or {\"x\": x, \"z\": z}; left out; "
       "points: corner 4 is not [x, z] or {\"x\": x, \"z\": z}; left out; "},
      {R"([1, 2])", false, 0, "a zone must be an object"},
      {R"({"circle": {"radius": 5, "x": 1e39}})", true, world3::kZoneCircle, "x: 1e+39 is out of range; "},
      // A radius given but refused is named before the circle's refusal.
      {R"({"circle": {"x": 1, "z": 2, "radius": 1e39}})", false, world3::kZoneCircle,
       "radius: 1e+39 is out of range; a circle needs a radius"},
      {"", false, 0, "JSON syntax error on line 1, column 1: the document is empty"},
      {"\xEF\xBB\xBF{}", false, 0,
       "JSON syntax error on line 1, column 1: the file begins with a byte-order mark; save it as UTF-8 without one"},
      {"/* c */ {\"name\": \"a\", } // end", true, world3::kZoneMap, ""},
  };
  for (const Case& c : cases) {
    const ZoneRead r = ReadZoneText(c.text);
    EXPECT_EQ(r.ok, c.ok) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
    if (c.ok) {
      EXPECT_EQ(r.zone.kind, c.kind) << c.text;
    }
  }
  // The value of "circle" is no object here, so it only picks the shape, and the radius and centre
  // come from the keys beside it.
  const ZoneRead circle = ReadZoneText(R"({"circle": 5, "radius": 300, "x": 1000, "z": -2000})");
  EXPECT_EQ(circle.zone.radius, 300);
  EXPECT_EQ(circle.zone.x, 1000);
  const ZoneRead box = ReadZoneText(R"({"box": {"x1": 5}})");
  EXPECT_EQ(box.zone.x1, 5);
  // Edges the text leaves out stay 0, and a box with x1 above x2 is still accepted.
  EXPECT_EQ(box.zone.x2 + box.zone.z1 + box.zone.z2, 0);
}

TEST(ZoneReader, TextsNestedTooDeepAreRefusedWithoutRecursion) {
  // Brackets 1 to 256 open the allowed levels and the 257th is refused, hence column 257. A reader
  // that called itself once per level could run out of stack on 300,000 of them.
  const ZoneRead r = ReadZoneText(std::string(300000, '['));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "JSON syntax error on line 1, column 257: nested deeper than 256 levels");
}

TEST(ZoneReader, PolygonsHoldAtMost256Corners) {
  // Builds corners [0,0], [1,0], [2,0] and so on, all on one line. The reader accepts a polygon
  // without area, so only the number of corners decides.
  auto polygon = [](int corners) {
    std::string text = R"({"polygon": [)";
    for (int i = 0; i < corners; ++i) text += (i ? "," : "") + std::string("[") + std::to_string(i) + ",0]";
    return text + "]}";
  };
  EXPECT_TRUE(ReadZoneText(polygon(256)).ok);
  // One corner too many refuses the whole zone; the list is not cut to 256 as the list of maps is.
  const ZoneRead r = ReadZoneText(polygon(257));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "a polygon has at most 256 points");
}

TEST(ZoneReader, TerrainFiltersAndTheirLimits) {
  // The filters may stand at the top level or inside "terrain", and both are read. Where both give
  // "water", the one inside "terrain" wins: "land" outside and "water" inside end as 2.
  const ZoneRead r = ReadZoneText(
      R"({"water": "land", "maxSlope": 0.5, "nearWater": 1e9, "terrain": {"water": "water", "awayFromWater": 20000}})");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.zone.water, 2);
  EXPECT_EQ(r.zone.maxSlope, 0.5f);
  // Distances above the limit are lowered to it with a warning, and the zone is still accepted.
  EXPECT_EQ(r.zone.nearWater, 16384);
  EXPECT_EQ(r.zone.awayFromWater, 16384);
  EXPECT_EQ(r.message,
            "nearWater: 1e+09 is above 16384; 16384 is used; awayFromWater: 20000 is above 16384; 16384 is used; ");
  struct Case {
    const char* text;
    // 1 is land, 2 is water and 0 is no filter, which is also what an unknown word gives. When
    // both keys are present "land" decides: "water": "water" with "land": true ends as 1.
    int water;
  } cases[] = {{R"({"water": true})", 2}, {R"({"water": false})", 1}, {R"({"water": "sea"})", 0},
               {R"({"water": "water", "land": true})", 1}, {R"({"water": "water", "land": false})", 2}};
  for (const Case& c : cases) EXPECT_EQ(ReadZoneText(c.text).zone.water, c.water) << c.text;
}

TEST(ZoneReader, AreasMapsAndCreatureFilters) {
  // Numbers go to areas and strings to maps, whichever of the four keys holds them, so "maps": [2]
  // adds area 2 and "x" in "areas" adds a map. The true is dropped without a word, and 1e12 is
  // left out with a warning.
  const ZoneRead r = ReadZoneText(R"({"areas": [3, "x", true], "map": "y", "maps": [2], "area": 1e12,
                                      "hunter": false, "creatures": {"team": 2}})");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.zone.areas, (std::vector<std::int32_t>{3, 2}));
  EXPECT_EQ(r.zone.maps, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(r.message, "area: 1e+12 is out of range; ");
  EXPECT_FALSE(r.zone.hunter);
  EXPECT_TRUE(r.zone.creatures);
  // An object of filters turns creatures on but not anyCreature, so the team still limits who
  // counts.
  EXPECT_FALSE(r.zone.anyCreature);
  EXPECT_EQ(r.zone.team, 2);

  const ZoneRead all = ReadZoneText(R"({"creatures": true})");
  EXPECT_TRUE(all.zone.creatures && all.zone.anyCreature);
  const ZoneRead unknown = ReadZoneText(R"({"creatures": ["no such beast", 7]})");
  EXPECT_TRUE(unknown.ok);
  EXPECT_EQ(unknown.message, "unknown species \"no such beast\"; ");
  // The unknown name is dropped and 7 remains, so the zone keeps its species filter.
  EXPECT_EQ(unknown.zone.species, (std::vector<std::int32_t>{7}));
  EXPECT_FALSE(unknown.zone.anyCreature);
  const ZoneRead fraction = ReadZoneText(R"({"creatures": [1.5, 7]})");
  EXPECT_EQ(fraction.message, "creatures.species: 1.5 is not a whole number; left out; ");
  EXPECT_EQ(fraction.zone.species, (std::vector<std::int32_t>{7}));
  const ZoneRead onlyUnknown = ReadZoneText(R"({"creatures": "no such beast"})");
  // With its only name unknown no species is left, and the zone then takes any creature.
  EXPECT_TRUE(onlyUnknown.zone.creatures && onlyUnknown.zone.anyCreature);

  std::string list = R"({"maps": [)";
  for (int i = 0; i < 300; ++i) list += (i ? ",\"m" : "\"m") + std::to_string(i) + "\"";
  const ZoneRead many = ReadZoneText(list + "]}");
  EXPECT_EQ(many.zone.maps.size(), 256u);
  // A list that is too long is cut with a warning, and the entries past the first 256 are dropped.
  EXPECT_EQ(many.message, "maps: 300 entries, the first 256 are kept; ");
}

TEST(GroupReader, SettingsWarningsAndDefaults) {
  world3::GroupSpec spec;
  std::string message;
  ASSERT_TRUE(world3::ParseGroupText(
      R"({"type": "pack", "formation": "none", "flee": true, "prey": [3, "nothing"], "attackers": 2.5,
          "alert": false, "avoid": ["a", "b"], "huntCooldown": 30})",
      spec, message));
  // "type" is read as the kind, and 2 is the pack. The formation "none" gives 5, the place of
  // "free" in the list of formation names, and 2.5 attackers become 3.
  EXPECT_EQ(spec.kind, 2);
  EXPECT_EQ(spec.formation, 5);
  EXPECT_EQ(spec.flee, 2);
  EXPECT_EQ(spec.prey, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(spec.hunt, 1);
  EXPECT_EQ(spec.attackers, 3);
  EXPECT_FALSE(spec.sharedAlert);
  EXPECT_EQ(spec.avoid, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(spec.huntCooldown, 30);
  // The text does not mention feedTime, so this is the default of a new spec.
  EXPECT_EQ(spec.feedTime, 20);
  EXPECT_EQ(message, "unknown prey species \"nothing\"; ");

  world3::GroupSpec kept;
  // Set before reading to show that an unknown kind warns and keeps the value already there, where
  // a reset would give 0.
  kept.kind = 1;
  message.clear();
  EXPECT_TRUE(world3::ParseGroupText(R"({"kind": "flock", "formation": "blob", "flee": "away", "hunt": false,
                                         "prey": [3], "attackers": 1e300})",
                                     kept, message));
  EXPECT_EQ(kept.kind, 1);
  EXPECT_EQ(kept.formation, 0);
  EXPECT_EQ(kept.flee, -1);
  // An explicit false holds although the text also lists prey.
  EXPECT_EQ(kept.hunt, 0);
  EXPECT_EQ(kept.attackers, 1);
  EXPECT_EQ(message,
            "kind \"flock\" (herd, pack or group); formation \"blob\" (loose, line, column, wedge, circle, free); "
            "attackers: 1e+300 is out of range; ");

  world3::GroupSpec untouched;
  message.clear();
  // Valid JSON that is not an object counts as read and changes nothing, unlike a zone text, where
  // an array is refused. Only the syntax error below returns false.
  EXPECT_TRUE(world3::ParseGroupText("[1, 2]", untouched, message));
  EXPECT_TRUE(world3::ParseGroupText("7", untouched, message));
  EXPECT_EQ(untouched.kind, 0);
  EXPECT_FALSE(world3::ParseGroupText("{", untouched, message));
}

TEST(GroupReader, NamesAndSpeciesReferences) {
  EXPECT_STREQ(world3::GroupKindName(2), "pack");
  // Numbers outside a name table fall back to a fixed name, so a bad value still yields printable
  // text.
  EXPECT_STREQ(world3::GroupKindName(9), "group");
  EXPECT_STREQ(world3::FormationName(4), "circle");
  EXPECT_STREQ(world3::FormationName(-1), "loose");
  EXPECT_STREQ(world3::GroupMoodName(6), "home");
  EXPECT_STREQ(world3::GroupMoodName(7), "calm");
  // 7 is no kind the reader hands out, so finding it unchanged shows that a refused name leaves
  // the output alone. The capital H is enough for the refusal.
  int kind = 7;
  EXPECT_FALSE(world3::ParseGroupKind("Herd", kind));
  EXPECT_EQ(kind, 7);
  // Whole numbers from 0 to 255 pass, and -1 means no species. Leading blanks and a sign are
  // allowed but nothing may follow the digits, so " 3" gives 3 and "3 " gives -1. The 20-digit
  // number is too large for 64 bits and must be refused, not wrapped into range.
  struct Case {
    const char* text;
    int type;
  } cases[] = {{"0", 0},     {"255", 255}, {"256", -1}, {"12a", -1}, {"", -1},   {"-1", -1},
               {" 3", 3},    {"\t+7", 7},  {"-0", 0},   {"0007", 7}, {"3 ", -1}, {"99999999999999999999", -1},
               {"+", -1}};
  for (const Case& c : cases) EXPECT_EQ(world3::ParseSpeciesRef(c.text), c.type) << c.text;
}

}  // namespace
