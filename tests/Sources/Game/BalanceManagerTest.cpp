/*
 * Checks a named table of numeric game settings for two games: its defaults, lookups, updates,
 * size limit and loading from text files. The expected defaults are built by hand in table order,
 * and one helper compares them with the table entry by entry, by position and by name. A second
 * helper covers lookups that must fail and hands back what was logged. The table outlives a single
 * call, so each test picks its game and initialises the table before changing it, and later steps
 * in a test build on values set earlier.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Game/BalanceManager.h"
#include "Port/App/GameTable.h"
#include "Support/GameChoice.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {
using Entries = std::vector<std::pair<std::string, double>>;

// The default tables, in the order the game sets them.
Entries Expected(int game) {
  // Order matters, since entries are compared by index. Game 0 gives 1 + 7 + 18 * 3 + 7 * 6 + 10 =
  // 114 entries, any other game 1 + 5 + 15 * 3 + 42 + 10 = 103.
  Entries e;
  const bool a = game == 0;
  e.push_back({"DEFAULT_CREDITS", 50});
  const std::vector<double> areas = a ? std::vector<double>{0, 125, 300, 425, 600, 850, 1000}
                                      : std::vector<double>{0, 50, 100, 200, 300};
  // Names count from 1 while the index counts from 0: areas[5] = 850 becomes AREA6_PRICE in game
  // 0.
  for (std::size_t i = 0; i < areas.size(); ++i) e.push_back({"AREA" + std::to_string(i + 1) + "_PRICE", areas[i]});
  struct S {
    const char* name;
    double health, price, score;
  };
  const std::vector<S> fernmoor = {
      {"PARASAUROLOPHUS", 6, 0, 10},      {"ANKYLOSAURUS", 7, 35, 12},   {"STEGOSAURUS", 7, 90, 14},
      {"ALLOSAURUS", 6, 150, 20},         {"CHASMOSAURUS", 12, 375, 20}, {"VELOCIRAPTOR", 6, 360, 25},
      {"SPINOSAURUS", 12, 500, 30},       {"CERATOSAURUS", 18, 800, 35}, {"T_REX", 1024, 1500, 70},
      {"PACHYCEPHALLOSAURUS", 4, 75, 16}, {"AMARGASAURUS", 12, 215, 16}, {"OVIRAPTOR", 5, 200, 20},
      {"TROODON", 7, 380, 25},            {"UTAHRAPTOR", 14, 550, 30},   {"CARNOTAURUS", 18, 750, 45},
      {"GIGANTORAPTOR", 12, 850, 45},     {"COELOPHYSIS", 4, 225, 16},   {"IGUANODON", 20, 255, 18},
  };
  const std::vector<S> rimefall = {
      {"BRONTOTERIY", 7, 10, 5},      {"WILD_BOAR", 8, 15, 6},      {"WOLF", 7, 20, 7},
      {"RHINOCEROS", 9, 30, 10},      {"DIATRYMA", 6, 50, 9},       {"DEER", 6, 100, 12},
      {"INDRICOTHERE", 12, 200, 12},  {"DOEDICURUS", 22, 250, 15},  {"SMILODON", 10, 250, 15},
      {"MAMMOTH", 16, 300, 18},       {"TITANIS", 12, 350, 19},     {"HYAENODON", 7, 400, 20},
      {"ANDREWSARCHUS", 12, 450, 23}, {"BEAR", 15, 500, 25},        {"BIGFOOT", 18, 1000, 25},
  };
  for (const S& s : a ? fernmoor : rimefall) {
    std::string k = std::string("DINO_") + s.name;
    // The longest name built here, DINO_PACHYCEPHALLOSAURUS_HEALTH, has 31 characters, exactly
    // what an entry holds before its name is cut.
    e.push_back({k + "_HEALTH", s.health});
    e.push_back({k + "_PRICE", s.price});
    e.push_back({k + "_SCORE", s.score});
  }
  struct W {
    const char* name;
    double power, precision, rate, shots, priceA, priceB, ammoA;
  };
  const std::vector<W> weapons = {
      {"PISTOL", 2, 0.8, 2.8, 16, 20, 20, 0},          {"SHOTGUN", 1, 0.3, 1.2, 10, 125, 100, 15},
      {"DBSHOTGUN", 1, 0.2, 3, 12, 350, 150, 25},      {"XBOW", 6, 1, 1, 12, 550, 50, 30},
      {"RIFLE", 4, 1.8, 4, 16, 750, 100, 30},          {"SNIPER_RIFLE", 7, 2, 1, 8, 1000, 200, 50},
      {"REVOLVER", 8, 0.9, 1.6, 10, 2000, 500, 95},
  };
  for (const W& w : weapons) {
    std::string k = std::string("WEAPON_") + w.name;
    e.push_back({k + "_POWER", w.power});
    e.push_back({k + "_PRECISION", w.precision});
    e.push_back({k + "_RATE", w.rate});
    e.push_back({k + "_SHOTS", w.shots});
    // Only prices and ammo costs depend on the game: the rifle costs 750 in game 0 and 100 in the
    // other, where ammo costs 0 for each weapon.
    e.push_back({k + "_PRICE", a ? w.priceA : w.priceB});
    e.push_back({k + "_AMMO_COST", a ? w.ammoA : 0});
  }
  e.push_back({"SCORE_BONUS_TRANQUILIZER", 25});
  e.push_back({"SCORE_BONUS_NO_RADAR", 30});
  e.push_back({"SCORE_BONUS_COVER_SCENT", -20});
  e.push_back({"SCORE_BONUS_CAMOUFLAGE", -15});
  e.push_back({"WATCH_VIDEO_CREDITS", 10});
  e.push_back({"WATCH_VIDEO_RESUPPLIES", 1});
  e.push_back({"WATCH_VIDEO_RELOCATIONS", 1});
  e.push_back({"RELOCATIONS_COST", 50});
  e.push_back({"RESUPPLIES_COST", 25});
  e.push_back({"PLAYER_FORWARD_SPEED_SCALE", a ? 1.3 : 1.1});
  return e;
}

// The helper returns void because ASSERT macros need it. A failed ASSERT leaves only this helper,
// so the calling test still runs on.
void ExpectDefaults(int game) {
  ASSERT_TRUE(Port::SetCurrentGame(game));
  BalanceManager_Init();
  const Entries expected = Expected(game);
  const BalanceTable& table = BalanceManager_GetTable();
  // Equal counts keep expected[i] in range below, and also show that initialising leaves no extra
  // names in the table.
  ASSERT_EQ(table.count, static_cast<int>(expected.size()));
  for (int i = 0; i < table.count; ++i) {
    EXPECT_EQ(table.entries[i].name, expected[i].first) << "entry " << i;
    EXPECT_EQ(table.entries[i].value, expected[i].second) << expected[i].first;  // exact doubles
    EXPECT_EQ(BalanceManager_GetValue(expected[i].first.c_str()), expected[i].second) << expected[i].first;
  }
}

// An unknown name yields -1 and a message on stderr. The capture must start before the lookup;
// callers that care only about the -1 drop the returned text.
std::string Missing(const char* name) {
  vktest::StderrCapture capture;
  EXPECT_EQ(BalanceManager_GetValue(name), -1.0);
  return capture.Take();
}
}  // namespace

TEST(Balance, FernmoorDefaults) {
  VKTEST_USE_GAME(0);
  ExpectDefaults(0);
  EXPECT_EQ(BalanceManager_GetValue("DINO_T_REX_HEALTH"), 1024);
  EXPECT_EQ(BalanceManager_GetValue("AREA6_PRICE"), 850);
  // Game 0 has seven areas, so 8 is the first number without a price.
  EXPECT_NE(Missing("AREA8_PRICE").find("Value for 'AREA8_PRICE' not found"), std::string::npos);
}

TEST(Balance, RimefallDefaults) {
  VKTEST_USE_GAME(1);
  ExpectDefaults(1);
  std::string log = Missing("AREA6_PRICE");
  // rfind with position 0 can match only at the start, so this tests the log's prefix.
  EXPECT_EQ(log.rfind("E/BalanceManager: BalanceManager:", 0), 0u) << log;
  EXPECT_NE(log.find("Value for 'AREA6_PRICE' not found"), std::string::npos) << log;
}

TEST(Balance, FullTableStillUpdatesItsNamesAndDefaultsComeBack) {
  VKTEST_USE_GAME(0);
  BalanceManager_Init();
  BalanceManager_SetValue("WEAPON_RIFLE_PRICE", 9999);
  BalanceManager_SetValue("MOD_ONLY", 7);
  // Each pass must add a new name, or the loop would never end; the running number keeps the names
  // distinct.
  for (int i = 0; BalanceManager_GetTable().count < kBalanceMaxEntries; ++i) {
    BalanceManager_SetValue(("FILL_" + std::to_string(i)).c_str(), i);
  }
  BalanceManager_SetValue("ONE_TOO_MANY", 1);
  EXPECT_EQ(BalanceManager_GetTable().count, kBalanceMaxEntries);
  Missing("ONE_TOO_MANY");

  BalanceManager_SetValue("MOD_ONLY", 8);
  EXPECT_EQ(BalanceManager_GetValue("MOD_ONLY"), 8) << "a full table still updates a name it holds";
  BalanceManager_SetValue("DEFAULT_CREDITS", 1);
  EXPECT_EQ(BalanceManager_GetValue("DEFAULT_CREDITS"), 1);

  // Defaults are written over the names already present, so this works on a full table: 9999 goes
  // back to 750 and 1 to 50, with the count unchanged.
  BalanceManager_LoadDefaults();
  EXPECT_EQ(BalanceManager_GetValue("WEAPON_RIFLE_PRICE"), 750);
  EXPECT_EQ(BalanceManager_GetValue("DEFAULT_CREDITS"), 50);
  EXPECT_EQ(BalanceManager_GetValue("MOD_ONLY"), 8) << "names only a mod set keep their values";
  EXPECT_EQ(BalanceManager_GetTable().count, kBalanceMaxEntries);
}

TEST(Balance, LongNamesAreCut) {
  VKTEST_USE_GAME(1);
  BalanceManager_Init();
  const int before = BalanceManager_GetTable().count;
  const std::string name(40, 'L');
  // The 40 characters are stored as 31. The second call has to match that cut name and update it
  // to 4, and the null name must add nothing, hence one new entry in all.
  BalanceManager_SetValue(name.c_str(), 3);
  BalanceManager_SetValue(name.c_str(), 4);
  BalanceManager_SetValue(nullptr, 5);
  EXPECT_EQ(BalanceManager_GetTable().count, before + 1) << "setting a long name again adds no copy";
  EXPECT_EQ(std::strlen(BalanceManager_GetTable().entries[before].name), 31u);
  EXPECT_EQ(BalanceManager_GetValue(name.substr(0, 31).c_str()), 4);
  // Lookup doesn't cut its argument, so the full 40-character name isn't found although setting it
  // worked.
  Missing(name.c_str());
}

TEST(Balance, LoadFile) {
  VKTEST_USE_GAME(0);
  // Three separators are covered: an equals sign with spaces, a space alone and an equals sign
  // alone. The last name has no value and must not be added.
  vktest::SampleData data(0, {{"t/mod.txt", "A = 1\nB 2.5\nDEFAULT_CREDITS=60\nTRAILING"}, {"t/empty.txt", " \n"}});
  BalanceManager_Init();
  BalanceManager_LoadFile("mod.txt");
  EXPECT_EQ(BalanceManager_GetValue("A"), 1);
  EXPECT_EQ(BalanceManager_GetValue("B"), 2.5);
  EXPECT_EQ(BalanceManager_GetValue("DEFAULT_CREDITS"), 60);
  Missing("TRAILING");

  // The sample package's balance file; values pass through float precision.
  BalanceManager_LoadFile("balance.txt");
  // Loading a second file replaces the 60 set by the first.
  EXPECT_EQ(BalanceManager_GetValue("DEFAULT_CREDITS"), 75);
  EXPECT_EQ(BalanceManager_GetValue("AREA2_PRICE"), 140);
  EXPECT_EQ(BalanceManager_GetValue("AREA3_PRICE"), 210);
  EXPECT_EQ(BalanceManager_GetValue("SCORE_BONUS_COVER_SCENT"), -20);
  // 0.85 has no exact float form, so the plain double literal would not compare equal; 75, 140,
  // 210 and 2.5 survive the conversion unchanged.
  EXPECT_EQ(BalanceManager_GetValue("WEAPON_PISTOL_PRECISION"), static_cast<double>(0.85f));
  EXPECT_EQ(BalanceManager_GetValue("SAMPLE_BONUS"), 2.5);

  // Taken before both loads, so neither a blank file nor an absent one may add entries.
  const int count = BalanceManager_GetTable().count;
  BalanceManager_LoadFile("empty.txt");
  vktest::StderrCapture capture;
  BalanceManager_LoadFile("absent.txt");
  EXPECT_NE(capture.Take().find("file 'absent.txt' not found!"), std::string::npos);
  EXPECT_EQ(BalanceManager_GetTable().count, count);
}
