// The mods' population files: which are read and in which order, their top
// level, the games filter, the lines that name what a mod cannot use, the
// limits on what a load reads, and the hunt start that reads them anew.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/Content/ContentFixture.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/World/World3.h"
#include "SamplePack.h"

namespace {

// Fixture for tests that run once per game. A test writes mod files under Mods(), calls Load() and
// compares the "world3: " lines of stderr, then looks at the zones, rules and groups world3 holds.
// The expected texts leave out that prefix, and the whole list is compared, so an extra, missing
// or reordered line fails the test.
class PopulationFiles : public vktest::ContentGame {
 protected:
  // The base may skip the test, and a skip inside its SetUp returns only from that function, so
  // IsSkipped() is asked before going on. Zones are state of world3 rather than of the fixture, so
  // those of files are cleared before the test as well as after it.
  void SetUp() override {
    ContentGame::SetUp();
    if (IsSkipped()) return;
    world3::RemoveFileZones();
  }
  // googletest calls this after a failed or skipped test too, so file zones do not reach the next
  // test. They go before the base tears down its part.
  void TearDown() override {
    world3::RemoveFileZones();
    ContentGame::TearDown();
  }
  // A file of a mod for both games.
  void ModFile(const std::string& path, const std::string& text) const {
    // The mod's folder is the text up to the first slash: "pack/spawns/b.json" gives "pack".
    const std::string folder = path.substr(0, path.find('/'));
    // The manifest is written with the first file of a folder and then left alone, so a test that
    // wrote its own mod.json first keeps it.
    if (!std::filesystem::exists(vktest::Utf8(Mods() + "/" + folder + "/mod.json"))) {
      ContentGame::ModFile(folder + "/mod.json", R"({"games": ["fernmoor", "rimefall"]})");
    }
    // The qualified name calls the base's writer; a plain ModFile here would call this function
    // again without end.
    ContentGame::ModFile(path, text);
  }
  // With ThisGame(), lets one test body state a filter that shuts out or lets in the game being
  // run, whichever it is.
  const char* OtherGame() const { return Fernmoor() ? "rimefall" : "fernmoor"; }
  const char* ThisGame() const { return Fernmoor() ? "fernmoor" : "rimefall"; }
  // The mods folder scanned and the files loaded; the "world3: " lines.
  std::vector<std::string> Load() {
    // Scanning is kept apart from LoadAgain() so that a test can change the mod records after a
    // scan and load with them as changed, as ModsAndReloads does.
    Port::ScanMods();
    return LoadAgain();
  }
  std::vector<std::string> LoadAgain() {
    // The capture starts right before the load, so what the scan prints is not among the lines
    // returned.
    vktest::StderrCapture capture;
    world3::LoadPopulationFiles();
    return vktest::LinesWith(capture.Take(), "world3: ");
  }
  // Names in the order of ListZones(), copied out so that the result does not depend on the zones
  // staying alive.
  static std::vector<std::string> ZoneNames() {
    std::vector<std::string> names;
    for (const world3::Zone* zone : world3::ListZones()) names.push_back(zone->name);
    return names;
  }
};

using Lines = std::vector<std::string>;

// Expects populations.json, then zones.json, then the files of spawns by name, though they are
// written in another order. x.JSON and sub/c.json give neither a line nor a count: the extension
// must be in lower case and subfolders are not entered. Lines name a spawns file without its
// folder, "pack/A.json". Every file read holds one bad entry, so each shows its place in the order
// by its complaint.
TEST_P(PopulationFiles, FileOrderAndDisplayNames) {
  const std::string noSpecies = R"([{"id": "x"}])";
  ModFile("pack/spawns/b.json", noSpecies);
  ModFile("pack/spawns/A.json", noSpecies);
  ModFile("pack/spawns/x.JSON", noSpecies);
  ModFile("pack/spawns/sub/c.json", noSpecies);
  ModFile("pack/zones.json", R"([{"name": "z", "box": [1]}])");
  ModFile("pack/populations.json", noSpecies);
  EXPECT_EQ(Load(), (Lines{"pack/populations.json: a population needs a species",
                           "pack/zones.json: zone z: box: {x1, z1, x2, z2} or [x1, z1, x2, z2]",
                           "pack/A.json: a population needs a species", "pack/b.json: a population needs a species",
                           "0 population rule(s) from 4 mod file(s)"}));
}

TEST_P(PopulationFiles, ParseFailures) {
  struct Case {
    std::string text;
    std::string line;
  } cases[] = {
      {"\xEF\xBB\xBF[]", "pack/populations.json: JSON syntax error on line 1, column 1: the file begins with a byte-order mark; save it as UTF-8 without one"},
      {"", "pack/populations.json: JSON syntax error on line 1, column 1: the document is empty"},
      {"  // nothing\n", "pack/populations.json: JSON syntax error on line 2, column 1: the document is empty"},
      {"[1] 2", "pack/populations.json: JSON syntax error on line 1, column 5: the document root must not be followed by other values"},
      {"[NaN]", "pack/populations.json: JSON syntax error on line 1, column 2: invalid value"},
      {std::string(300000, '['), "pack/populations.json: JSON syntax error on line 1, column 257: nested deeper than 256 levels"},
      {"[\n  {\"species\": \"d\u00e9er\"\n   \"count\": 2}\n]",
       "pack/populations.json: JSON syntax error on line 3, column 4: missing a comma or '}' after an object member"},
  };
  // The same path is overwritten for each case, so the file count stays 1. The failure message
  // shows only the first 20 bytes, as one case is 300000 long.
  for (const Case& c : cases) {
    ModFile("pack/populations.json", c.text);
    EXPECT_EQ(Load(), (Lines{c.line, "0 population rule(s) from 1 mod file(s)"})) << c.text.substr(0, 20);
  }
  // A line comment above, a trailing comma inside.
  ModFile("pack/populations.json", "// deer\n[{\"species\": \"deer\"},]");
  // These two departures from strict JSON are accepted, so the rule loads and no error line comes
  // before the summary.
  EXPECT_EQ(Load(), (Lines{"1 population rule(s) from 1 mod file(s)"}));
}

// How the outermost value decides what is read. A bare array takes its meaning from the file's
// name, while an object may carry "zones" and "populations" in either file. "populations" may be
// one object instead of an array, and then the "species" beside it makes no second rule. A string
// at the top or under "populations" gives no entries and no complaint. An entry without a species
// is refused alone; a bad "time" or an x out of range costs only that value, and the rule or zone
// is still added.
TEST_P(PopulationFiles, TopLevels) {
  struct Case {
    const char* file;
    const char* text;
    Lines lines;
    // The names expected after the load. An empty list also shows that the zones of the case
    // before were dropped, as the second case does after "a" in the first.
    std::vector<std::string> zones;
  } cases[] = {
      // The same array: zones in zones.json, populations elsewhere.
      {"zones.json", R"([{"name": "a", "radius": 5, "x": 5000, "z": -5000}])",
       {"0 population rule(s) from 1 mod file(s)"}, {"a"}},
      {"populations.json", R"([{"name": "a", "radius": 5, "x": 5000, "z": -5000}])",
       {"pack/populations.json: population: unknown key \"name\", passed over",
        "pack/populations.json: population: unknown key \"radius\", passed over",
        "pack/populations.json: population: unknown key \"x\", passed over",
        "pack/populations.json: population: unknown key \"z\", passed over",
        "pack/populations.json: a population needs a species", "0 population rule(s) from 1 mod file(s)"},
       {}},
      {"spawns/s.json", R"([{"name": "a"}, {"species": "deer"}])",
       {"pack/s.json: population: unknown key \"name\", passed over", "pack/s.json: a population needs a species",
        "1 population rule(s) from 1 mod file(s)"},
       {}},
      // The zone of an object that is a population is read first.
      {"populations.json",
       R"({"species": "deer", "time": "dusk", "zones": [{"name": "a", "radius": 5, "x": 1e39, "z": -5000}]})",
       {"pack/populations.json: zone a: x: 1e+39 is out of range; ",
        "pack/populations.json: population pack:deer:1: time \"dusk\" (dawn, day, night); ",
        "1 population rule(s) from 1 mod file(s)"},
       {"a"}},
      {"populations.json", R"({"populations": {"species": "deer"}, "species": "elk", "zones": 5})",
       {"1 population rule(s) from 1 mod file(s)"}, {}},
      {"populations.json", R"({"populations": [{"species": "deer"}, {"id": "b"}, {"species": 3}]})",
       {"pack/populations.json: a population needs a species", "2 population rule(s) from 1 mod file(s)"}, {}},
      {"populations.json", R"({"populations": "deer"})", {"0 population rule(s) from 1 mod file(s)"}, {}},
      {"populations.json", R"("deer")", {"0 population rule(s) from 1 mod file(s)"}, {}},
      {"zones.json", R"({"zones": [{"name": "b"}], "populations": [{"species": "deer"}]})",
       {"1 population rule(s) from 1 mod file(s)"}, {"b"}},
  };
  for (const Case& c : cases) {
    ModFile(std::string("pack/") + c.file, c.text);
    EXPECT_EQ(Load(), c.lines) << c.text;
    EXPECT_EQ(ZoneNames(), c.zones) << c.text;
    // Cases change between file names, so one left behind would be read again with the next case
    // and add to its lines and its file count.
    std::filesystem::remove(vktest::Utf8(Mods() + "/pack/" + c.file));
  }
}

// An entry loads when "games" or "game" names the game being run. Names match by exact case:
// "FERNMOOR" with "RIMEFALL" gives 0 rules in both games. An empty array filters nothing, and a
// value of the wrong kind is reported and then ignored, so both give 1 rule. In an array each
// entry is filtered by itself, so one of the two in the last case loads.
TEST_P(PopulationFiles, GamesFilter) {
  const std::string other = OtherGame(), self = ThisGame();
  struct Case {
    std::string text;
    int rules;
    // A line expected before the summary; empty when the summary stands alone.
    std::string said = "";
  } cases[] = {
      {R"({"games": [")" + other + R"("], "species": "deer", "zones": [{"name": "a"}]})", 0},
      {R"({"games": "fc", "species": "deer"})", 0},
      {R"({"games": "FERNMOOR", "game": "RIMEFALL", "species": "deer"})", 0},
      {R"({"games": [], "species": "deer"})", 1},
      {R"({"games": true, "species": "deer"})", 1,
       "pack/populations.json: population pack:deer:1: key \"games\" is true or false, not a string or an array; "
       "passed over"},
      {R"({"games": [")" + other + R"("], "game": ")" + self + R"(", "species": "deer"})", 1},
      {R"([{"species": "deer", "game": ")" + other + R"("}, {"species": "elk", "games": [")" + self + R"("]}])", 1},
  };
  for (const Case& c : cases) {
    ModFile("pack/populations.json", c.text);
    Lines lines{std::to_string(c.rules) + " population rule(s) from 1 mod file(s)"};
    if (!c.said.empty()) lines.insert(lines.begin(), c.said);
    EXPECT_EQ(Load(), lines) << c.text;
    // Matters for the first case: an object meant for the other game takes the zones inside it
    // along, so "a" must not appear.
    EXPECT_TRUE(ZoneNames().empty()) << c.text;
  }
  ModFile("pack/zones.json", R"([{"name": "mine", "game": ")" + self + R"("}, {"name": "theirs", "game": ")" + other +
                                 R"("}])");
  Load();
  // The filter holds for entries of a zones file too, each judged by its own "game".
  EXPECT_EQ(ZoneNames(), (std::vector<std::string>{"mine"}));
}

// A key the readers do not take, or of a kind they cannot read, in an
// entry or an object within it: one line naming the mod, the file, the
// entry and the key's path; the entry loads without it.
TEST_P(PopulationFiles, EveryKeyPassedOverIsSaid) {
  // Complaints follow the order of the keys in the text, and a nested key is given by its path, as
  // in "where.zonez". Known keys beside the bad ones, such as "spacing", must draw no line.
  ModFile("pack/populations.json",
          R"([{"id": "deer1", "species": "deer", "chanse": 0.5, "count": "3", "where": {"zonez": ["a"], "nearWater": "yes"},)"
          R"( "herd": {"formaton": "line", "spacing": 300}, "respawn": {"dealy": 5}}])");
  // The last key ends in a control character, which the line must show as "?" so that a mod's text
  // cannot put raw control bytes into the log. "polygn" is reported as unknown whatever its value.
  ModFile("pack/zones.json",
          R"([{"name": "z1", "circle": {"x": 5000, "z": -5000, "radius": 300, "radios": 2}, "hunter": "yes",)"
          R"( "creatures": {"species": ["17"], "teem": 1}, "polygn": [], "box\u0001": 1}])");
  const std::string population = "pack/populations.json: population deer1: ";
  const std::string zone = "pack/zones.json: zone z1: ";
  EXPECT_EQ(Load(), (Lines{
                        population + "unknown key \"chanse\", passed over",
                        population + "key \"count\" is a string, not a number or an array; passed over",
                        population + "unknown key \"where.zonez\", passed over",
                        population + "key \"where.nearWater\" is a string, not a number; passed over",
                        population + "unknown key \"herd.formaton\", passed over",
                        population + "unknown key \"respawn.dealy\", passed over",
                        zone + "unknown key \"circle.radios\", passed over",
                        zone + "key \"hunter\" is a string, not true or false; passed over",
                        zone + "unknown key \"creatures.teem\", passed over",
                        zone + "unknown key \"polygn\", passed over",
                        zone + "unknown key \"box?\", passed over",
                        "1 population rule(s) from 2 mod file(s)",
                    }));
  EXPECT_EQ(ZoneNames(), (std::vector<std::string>{"z1"}));
  const world3::Zone* z1 = world3::ListZones().front();
  // The good keys beside the passed-over ones still took effect: the radius from "circle", and the
  // species given as the string "17" read as the number 17.
  EXPECT_EQ(z1->radius, 300);
  ASSERT_EQ(z1->species.size(), 1u);
  EXPECT_EQ(z1->species[0], 17);
}

TEST_P(PopulationFiles, ModsAndReloads) {
  // No files: no line.
  ModFile("empty/readme.txt", "x");
  // With no population file at all the summary is left out too, unlike a file that holds no rules.
  EXPECT_EQ(Load(), Lines{});
  ModFile("pack/zones.json", R"([{"name": "a"}])");
  ModFile("off/populations.json", R"({"species": "deer"})");
  Port::ScanMods();
  for (Port::ModRecord& mod : Port::LoadedMods()) {
    if (mod.folder == "off") mod.enabled = false;
  }
  // Neither the disabled mod's file nor the mod without population files is counted, which leaves
  // the one of "pack".
  EXPECT_EQ(LoadAgain(), (Lines{"0 population rule(s) from 1 mod file(s)"}));
  // An edited file is read at the next load, and the zones of the last
  // load are gone; a script's zone stays.
  world3::Zone script;
  // An owner of 0 or more marks a zone as a script's; zones from files have -1.
  script.name = "script";
  script.owner = 3;
  world3::AddZone(script);
  ModFile("pack/zones.json", R"([{"name": "b"}, {"name": "c"}])");
  EXPECT_EQ(LoadAgain(), (Lines{"0 population rule(s) from 1 mod file(s)"}));
  // The script's zone stands first because it stayed while "a" was dropped, and "b" and "c" were
  // added after it.
  EXPECT_EQ(ZoneNames(), (std::vector<std::string>{"script", "b", "c"}));
  world3::RemoveZonesOfMod(-2);
}

TEST_P(PopulationFiles, WhatOneLoadReadsIsBounded) {
  // A file above 16 MiB is left unread and still counts.
  ModFile("big/populations.json", "[" + std::string(17 * 1024 * 1024, ' ') + "]");
  // 300 spawns files: the first 256 by name.
  for (int i = 0; i < 300; ++i) {
    // Three digits with leading zeros make the order by name the same as the order by number, so
    // the first 256 files are 000 to 255.
    char name[32];
    std::snprintf(name, sizeof name, "many/spawns/%03d.json", i);
    // Only the files on either side of the limit hold a bad entry: 255 must complain and 256 must
    // stay silent, which shows exactly where reading stops.
    ModFile(name, i == 255 || i == 256 ? R"([{"id": "x"}])" : "[]");
  }
  // The size is 17 * 1024 * 1024 = 17825792 spaces plus two brackets, 17825794. The count is 256
  // spawns files plus the big one, 257.
  const Lines lines = Load();
  EXPECT_EQ(lines, (Lines{"big/populations.json: 17825794 bytes; population files are read up to 16 MiB",
                          "many/spawns: 300 files; the first 256 are read", "many/255.json: a population needs a species",
                          "0 population rule(s) from 257 mod file(s)"}));
}

// The limit of 4096 holds for a whole load, not for a file: "a" uses it up, so the elk of "c" is
// not read and draws no second line, though its file counts. Zones and populations are counted
// apart.
TEST_P(PopulationFiles, EntriesPast4096AreNotRead) {
  std::string populations = "[", zones = "[";
  for (int i = 0; i < 4100; ++i) {
    populations += std::string(i ? "," : "") + R"({"species": "deer"})";
    // The filter drops these zones, yet they count as entries read. That lets the test reach 4096
    // without first meeting the share of 256 zones per mod.
    zones += std::string(i ? "," : "") + R"({"game": "none"})";
  }
  ModFile("a/populations.json", populations + "]");
  ModFile("b/zones.json", zones + "]");
  ModFile("c/populations.json", R"({"species": "elk"})");
  EXPECT_EQ(Load(), (Lines{"a/populations.json: more than 4096 population entries in this load; the rest are not read",
                           "b/zones.json: more than 4096 zone entries in this load; the rest are not read",
                           "4096 population rule(s) from 3 mod file(s)"}));
}

// The zones z0 to z255 fill the share of 256. z256 is refused with a line, and the refusals after
// it, z257 to z1024, are silent.
TEST_P(PopulationFiles, AModsZonesAreHeldToItsShare) {
  std::string zones = "[";
  for (int i = 0; i < 1025; ++i) zones += std::string(i ? "," : "") + R"({"name": "z)" + std::to_string(i) + R"("})";
  ModFile("pack/zones.json", zones + R"(, {"name": "z7", "radius": 3}])");
  const Lines lines = Load();
  EXPECT_EQ(lines, (Lines{"zone z256 of mod pack (pack/zones.json) not added: mod pack has 256 zones already, a "
                          "mod's share of the 1024",
                          "0 population rule(s) from 1 mod file(s)"}));
  // The second z7 comes when the share is already full. It is still taken, because replacing a
  // zone of the same name adds none, so the count stays 256.
  EXPECT_EQ(world3::ListZones().size(), 256u);
  // The zone given again under its name replaced the first.
  EXPECT_EQ(world3::FindZoneByName("z7")->kind, world3::kZoneCircle);
}

// A script mod that made as many zones as it could at its load leaves the
// sample mod's zones their room, and the herd its meadow.
TEST_P(PopulationFiles, AModOf1024ZonesBesideTheSampleMod) {
  std::string error;
  ASSERT_TRUE(samplepack::WriteModsFolder(Mods(), &error)) << error;
  int added = 0;
  for (int i = 0; i < 1024; ++i) {
    world3::Zone zone;
    zone.name = "greedy" + std::to_string(i);
    zone.owner = 7;
    zone.mod = "greedy";
    zone.radius = 100;
    vktest::StderrCapture quiet;
    // AddZone gives a positive number for a zone it took, so this counts the accepted ones. The
    // refused ones print, which the capture keeps out of the test's output.
    added += world3::AddZone(zone) > 0 ? 1 : 0;
  }
  // The share holds for zones added by a script's owner just as for those of files, so most of the
  // 1024 are refused.
  EXPECT_EQ(added, world3::kMaxZonesPerMod);
  const Lines lines = Load();
  // Looks only for refusals, since the sample mod has other complaints on purpose; TheSampleMod
  // checks those word for word.
  for (const std::string& line : lines) EXPECT_EQ(line.find("not added"), std::string::npos) << line;
  for (const char* name : {"clearing", "camp", "lake", "ridge", "field", "meadow", "pasture", "sample-watch"}) {
    EXPECT_NE(world3::FindZoneByName(name), nullptr) << name;
  }
  // These zones belong to an owner, not to a file, so clearing the file zones would leave them.
  world3::RemoveZonesOfMod(7);
}

// OnHuntStart must do nothing without a player or in the trophy room, and otherwise load as
// LoadPopulationFiles does. The steps run in that order, so the empty results come before anything
// has been loaded.
TEST_P(PopulationFiles, TheHuntStartReadsTheFilesOutsideTheTrophyRoom) {
  ModFile("pack/zones.json", R"([{"name": "a"}])");
  Port::ScanMods();
  Player hunter;
  Game* game = Game::GetInstance();
  // Game is one shared object and the hunter a local of this test, so the old pointer must be put
  // back before the end. The checks between are EXPECT, which go on after a failure, so the last
  // line is reached.
  Player* const saved = game->player;
  auto huntStart = [] {
    vktest::StderrCapture capture;
    world3::OnHuntStart();
    return vktest::LinesWith(capture.Take(), "world3: ");
  };
  game->player = nullptr;
  EXPECT_EQ(huntStart(), Lines{});
  game->player = &hunter;
  hunter.trophyRoom = 1;
  EXPECT_EQ(huntStart(), Lines{});
  hunter.trophyRoom = 0;
  EXPECT_EQ(huntStart(), (Lines{"0 population rule(s) from 1 mod file(s)"}));
  EXPECT_EQ(ZoneNames(), (std::vector<std::string>{"a"}));
  game->player = saved;
}

TEST_P(PopulationFiles, TheSampleMod) {
  std::string error;
  ASSERT_TRUE(samplepack::WriteModsFolder(Mods(), &error)) << error;
  const Lines lines = Load();
  // The broken zone is missing from the names below, while the rule "dusk" is kept despite its
  // time. The games differ by one rule, "frost", which loads only in Rimefall.
  EXPECT_EQ(lines, (Lines{"sample-populations/zones.json: zone broken: box: {x1, z1, x2, z2} or [x1, z1, x2, z2]",
                          "sample-populations/A.json: a population needs a species",
                          "sample-populations/A.json: population dusk: time \"dusk\" (dawn, day, night); ",
                          Fernmoor() ? "7 population rule(s) from 6 mod file(s)"
                                     : "8 population rule(s) from 6 mod file(s)"}));
  EXPECT_EQ(ZoneNames(), (std::vector<std::string>{"clearing", "camp", "lake", "ridge", "field", "meadow", "pasture",
                                                   "sample-watch"}));
  // The game's own entries of the populations file come first, the herd
  // the very first.
  std::vector<std::string> ids;
  for (const world3::Population* rule : world3::ListPopulations()) ids.push_back(rule->id);
  EXPECT_EQ(ids, Fernmoor() ? (std::vector<std::string>{"sample-herd", "sample-camp", "sample-night", "sample-never",
                                                        "dusk", "b", "sample-capped"})
                            : (std::vector<std::string>{"sample-herd", "sample-camp", "sample-night", "sample-never",
                                                        "dusk", "frost", "b", "sample-capped"}));
  const world3::Population* herd = world3::FindPopulation("sample-herd");
  ASSERT_NE(herd, nullptr);
  EXPECT_EQ(herd->species, Fernmoor() ? "parasaurolophus" : "deer");
  EXPECT_EQ(herd->zones, std::vector<std::string>{"meadow"});
  EXPECT_EQ(herd->size.min, 5);
  EXPECT_TRUE(herd->grouped);
  // The herd's settings are also kept as JSON text, compared here character by character, so the
  // order of the keys and the lack of spaces matter.
  EXPECT_EQ(herd->groupText, R"({"size":5,"formation":"line","spacing":700,"territory":"pasture","kind":"herd"})");
  EXPECT_TRUE(herd->respawn);
  EXPECT_EQ(herd->respawnDelay, 2);
  EXPECT_EQ(herd->respawnMax, 1);
  EXPECT_EQ(herd->cap, 5);
  EXPECT_TRUE(world3::FindPopulation("sample-camp")->replace);
  EXPECT_EQ(world3::FindPopulation("sample-night")->time, 4);
  EXPECT_EQ(world3::FindPopulation("sample-never")->chance, 0);

  // sample-quiet is off in the sample's load order; switched on, it
  // replaces every species of the game's table with none.
  std::string list = vktest::ReadFile(Mods() + "/modlist.txt");
  // A leading "-" marks a mod as off. The newlines on both sides make the search match the whole
  // line and not a longer name that contains it.
  const std::size_t off = list.find("\n-sample-quiet\n");
  ASSERT_NE(off, std::string::npos) << list;
  // off is the newline before the entry, so off + 1 is the "-"; removing that one character leaves
  // the name in its place in the order.
  list.erase(off + 1, 1);
  vktest::WriteFile(Mods() + "/modlist.txt", list);
  const Lines quiet = Load();
  // Only the summary is checked. The mod adds one file and, on top of the 7 or 8 rules from
  // before, 25 rules in Fernmoor (32) or 17 in Rimefall (25).
  EXPECT_EQ(quiet.back(), Fernmoor() ? "32 population rule(s) from 7 mod file(s)"
                                     : "25 population rule(s) from 7 mod file(s)");
  const world3::Population* none = world3::FindPopulation(Fernmoor() ? "quiet-moschops" : "quiet-pig");
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->replace);
  // replace with at most 0 groups is how a rule takes a species away without putting anything in
  // its place.
  EXPECT_EQ(none->groups.max, 0);
  EXPECT_EQ(world3::FindPopulation(Fernmoor() ? "quiet-pig" : "quiet-moschops"), nullptr);
  const world3::Zone* camp = world3::FindZoneByName("camp");
  ASSERT_NE(camp, nullptr);
  // The three start markers of area1.
  for (int row : {500, 512, 524}) {
    // Middle of a square 256 units wide, with z running negative as rows grow: row 500 gives x =
    // 512 * 256 + 128 = 131200 and z = -128128.
    EXPECT_TRUE(camp->Contains(512 * 256 + 128, -(row * 256 + 128), 0, true)) << row;
  }
  EXPECT_EQ(camp->mod, "sample-populations");
  EXPECT_EQ(camp->owner, -1);
  EXPECT_EQ(world3::FindZoneByName("lake")->water, 2);
}

// The script of sample-zone-scripts makes a zone and a group: a reload
// ends them (the script makes new ones), while its files' zone and rule
// stay as they were.
TEST_P(PopulationFiles, TheSampleScriptModAcrossAReload) {
  vktest::UserDataFolder userData;
  std::string error;
  ASSERT_TRUE(samplepack::WriteModsFolder(Mods(), &error)) << error;
  Load();
  const world3::Zone* watch = world3::FindZoneByName("sample-watch");
  ASSERT_NE(watch, nullptr);
  // The id is kept to tell a zone that stayed from one made again under the same name.
  const int watchId = watch->id;
  EXPECT_EQ(watch->owner, -1);
  ASSERT_NE(world3::FindPopulation("sample-capped"), nullptr);
  EXPECT_EQ(world3::FindPopulation("sample-capped")->cap, 3);
  // Gives the group's id and not a pointer, since the group is to be ended by the reload; -1 when
  // there is none.
  auto band = [] {
    for (const world3::Group* g : world3::ListGroups()) {
      if (g->name == "sample-band") return g->id;
    }
    return -1;
  };
  {
    vktest::StderrCapture quiet;
    Scripts::Start();
  }
  const world3::Zone* spot = world3::FindZoneByName("sample-script-zone");
  ASSERT_NE(spot, nullptr);
  EXPECT_GE(spot->owner, 0);
  EXPECT_EQ(spot->mod, "sample-zone-scripts");
  const int spotId = spot->id, bandId = band();
  ASSERT_GE(bandId, 0);
  {
    vktest::StderrCapture quiet;
    Scripts::RequestReload();
    Scripts::ReloadIfRequested();
  }
  // The old id finds nothing while the name still finds a zone, so the script's zone was ended and
  // made anew. The group is checked the same way.
  EXPECT_EQ(world3::FindZone(spotId), nullptr);
  ASSERT_NE(world3::FindZoneByName("sample-script-zone"), nullptr);
  EXPECT_EQ(world3::FindGroup(bandId), nullptr);
  EXPECT_NE(band(), -1);
  ASSERT_NE(world3::FindZoneByName("sample-watch"), nullptr);
  // The same id as before: the reload of scripts did not touch the zone from the file.
  EXPECT_EQ(world3::FindZoneByName("sample-watch")->id, watchId);
  EXPECT_EQ(world3::FindPopulation("sample-capped")->cap, 3);
  {
    vktest::StderrCapture quiet;
    Scripts::Stop();
  }
  world3::RemoveZonesOfMod(-2);
  world3::DisbandGroupsOfMod(-2);
  world3::WithdrawFilePopulations();
}

// Runs every test above once for each game in kGames; the branches on Fernmoor() in the expected
// values rely on it.
INSTANTIATE_TEST_SUITE_P(Games, PopulationFiles, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
