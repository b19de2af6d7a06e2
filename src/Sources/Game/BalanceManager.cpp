/*
 * Keeps the balance numbers of the current game as name and value pairs in one shared table. The
 * defaults come from constant rows per game, whose names are joined into keys such as
 * DINO_WOLF_HEALTH. Defaults and files both go through BalanceManager_SetValue, so the value set
 * last under a name wins. The current game must therefore be chosen before the defaults are set,
 * and a file loaded after them. Lookups walk the table and answer -1 for an unknown name.
 */
#include "Game/BalanceManager.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "Core/Log.h"
#include "Core/Parser.h"
#include "Port/Content/Content.h"
#include "Port/App/GameTable.h"

namespace {
// Only the first `count` entries are valid. The setter keeps each stored name unique and ended by
// a zero.
BalanceTable g_table{};

struct SpeciesRow {
  const char* name;
  double health, price, score;
};

struct WeaponRow {
  const char* name;
  double power, precision, rate, shots, price, ammoCost;
};

// Areas and species carry a count because the games differ: 7 areas and 18 species against 5 and
// 15.
struct GameDefaults {
  double credits;
  const double* areaPrices;
  int areaCount;
  const SpeciesRow* species;
  int speciesCount;
  const WeaponRow* weapons;  // seven weapons in both games
  double forwardSpeedScale;
};

// Index 0 becomes AREA1_PRICE, so the first area is free in both games.
constexpr double kFernmoorAreas[] = {0, 125, 300, 425, 600, 850, 1000};
constexpr double kRimefallAreas[] = {0, 50, 100, 200, 300};

// Columns are health, price and score. The names go into the keys as spelled, so a changed letter
// changes the key. DINO_PACHYCEPHALLOSAURUS_HEALTH is the longest at exactly 31 characters, all
// that an entry can hold.
constexpr SpeciesRow kFernmoorSpecies[] = {
    {"PARASAUROLOPHUS", 6, 0, 10},     {"ANKYLOSAURUS", 7, 35, 12},        {"STEGOSAURUS", 7, 90, 14},
    {"ALLOSAURUS", 6, 150, 20},        {"CHASMOSAURUS", 12, 375, 20},      {"VELOCIRAPTOR", 6, 360, 25},
    {"SPINOSAURUS", 12, 500, 30},      {"CERATOSAURUS", 18, 800, 35},      {"T_REX", 1024, 1500, 70},
    {"PACHYCEPHALLOSAURUS", 4, 75, 16}, {"AMARGASAURUS", 12, 215, 16},     {"OVIRAPTOR", 5, 200, 20},
    {"TROODON", 7, 380, 25},           {"UTAHRAPTOR", 14, 550, 30},        {"CARNOTAURUS", 18, 750, 45},
    {"GIGANTORAPTOR", 12, 850, 45},    {"COELOPHYSIS", 4, 225, 16},        {"IGUANODON", 20, 255, 18},
};

constexpr SpeciesRow kRimefallSpecies[] = {
    {"BRONTOTERIY", 7, 10, 5},    {"WILD_BOAR", 8, 15, 6},        {"WOLF", 7, 20, 7},
    {"RHINOCEROS", 9, 30, 10},    {"DIATRYMA", 6, 50, 9},         {"DEER", 6, 100, 12},
    {"INDRICOTHERE", 12, 200, 12}, {"DOEDICURUS", 22, 250, 15},   {"SMILODON", 10, 250, 15},
    {"MAMMOTH", 16, 300, 18},     {"TITANIS", 12, 350, 19},       {"HYAENODON", 7, 400, 20},
    {"ANDREWSARCHUS", 12, 450, 23}, {"BEAR", 15, 500, 25},        {"BIGFOOT", 18, 1000, 25},
};

// Both weapon tables are sized by this, which is why GameDefaults needs no weapon count.
constexpr int kWeaponCount = 7;
constexpr WeaponRow kFernmoorWeapons[kWeaponCount] = {
    {"PISTOL", 2, 0.8, 2.8, 16, 20, 0},         {"SHOTGUN", 1, 0.3, 1.2, 10, 125, 15},
    {"DBSHOTGUN", 1, 0.2, 3, 12, 350, 25},      {"XBOW", 6, 1, 1, 12, 550, 30},
    {"RIFLE", 4, 1.8, 4, 16, 750, 30},          {"SNIPER_RIFLE", 7, 2, 1, 8, 1000, 50},
    {"REVOLVER", 8, 0.9, 1.6, 10, 2000, 95},
};
constexpr WeaponRow kRimefallWeapons[kWeaponCount] = {
    {"PISTOL", 2, 0.8, 2.8, 16, 20, 0},        {"SHOTGUN", 1, 0.3, 1.2, 10, 100, 0},
    {"DBSHOTGUN", 1, 0.2, 3, 12, 150, 0},      {"XBOW", 6, 1, 1, 12, 50, 0},
    {"RIFLE", 4, 1.8, 4, 16, 100, 0},          {"SNIPER_RIFLE", 7, 2, 1, 8, 200, 0},
    {"REVOLVER", 8, 0.9, 1.6, 10, 500, 0},
};

const GameDefaults kDefaults[Port::kGameCount] = {
    {50, kFernmoorAreas, static_cast<int>(std::size(kFernmoorAreas)), kFernmoorSpecies,
     static_cast<int>(std::size(kFernmoorSpecies)), kFernmoorWeapons, 1.3},
    {50, kRimefallAreas, static_cast<int>(std::size(kRimefallAreas)), kRimefallSpecies,
     static_cast<int>(std::size(kRimefallSpecies)), kRimefallWeapons, 1.1},
};

// Any game number other than 1 gets the first row, so the index stays within the table.
const GameDefaults& CurrentDefaults() {
  int game = Port::GetCurrentGame();
  return kDefaults[game == 1 ? 1 : 0];
}

// The name as the table stores it: at most 31 characters.
std::size_t StoredLength(const char* name) { return strnlen(name, kBalanceNameSize - 1); }

// Compares by the stored length, so a name that is too long finds its shortened entry.
// BalanceManager_GetValue compares the whole name instead and needs it in stored form.
BalanceEntry* Find(const char* name) {
  std::size_t length = StoredLength(name);
  for (int i = 0; i < g_table.count; ++i) {
    BalanceEntry& entry = g_table.entries[i];
    if (std::strlen(entry.name) == length && std::memcmp(entry.name, name, length) == 0) return &entry;
  }
  return nullptr;
}
}  // namespace

// Hands out the live table; changes made through it skip the setter's checks for length,
// duplicates and room.
BalanceTable& BalanceManager_GetTable() { return g_table; }

double BalanceManager_GetValue(const char* name) {
  if (name != nullptr) {
    for (int i = 0; i < g_table.count; ++i) {
      if (std::strcmp(g_table.entries[i].name, name) == 0) return g_table.entries[i].value;
    }
  }
  // A null name ends here too. A negative result alone doesn't mean a miss, since some stored
  // values are negative, such as SCORE_BONUS_COVER_SCENT at -20.
  LOG_E("Value for '%s' not found", name ? name : "(null)");
  return -1.0;
}

void BalanceManager_SetValue(const char* name, double value) {
  if (name == nullptr) return;
  // A name the table holds is always updated, full table or not; a cut
  // long name matches its stored form, so setting it again adds no copy.
  if (BalanceEntry* entry = Find(name)) {
    entry->value = value;
    return;
  }
  // With a full table a new name is dropped without a message.
  if (g_table.count >= kBalanceMaxEntries) return;
  BalanceEntry& entry = g_table.entries[g_table.count++];
  std::size_t length = StoredLength(name);
  std::memcpy(entry.name, name, length);
  // The copy leaves out the ending zero. The length is at most 31, so this index is still inside
  // the name.
  entry.name[length] = 0;
  entry.value = value;
}

// Overwrites by name and doesn't clear the table. The first game sets 114 names and the second
// 103, so kBalanceMaxEntries must leave room for 114 plus whatever files add.
void BalanceManager_SetDefaults() {
  const GameDefaults& d = CurrentDefaults();
  char key[64];
  BalanceManager_SetValue("DEFAULT_CREDITS", d.credits);
  for (int i = 0; i < d.areaCount; ++i) {
    std::snprintf(key, sizeof key, "AREA%d_PRICE", i + 1);
    BalanceManager_SetValue(key, d.areaPrices[i]);
  }
  for (int i = 0; i < d.speciesCount; ++i) {
    const SpeciesRow& s = d.species[i];
    const std::pair<const char*, double> fields[] = {{"HEALTH", s.health}, {"PRICE", s.price}, {"SCORE", s.score}};
    for (const auto& [field, value] : fields) {
      std::snprintf(key, sizeof key, "DINO_%s_%s", s.name, field);
      BalanceManager_SetValue(key, value);
    }
  }
  for (int i = 0; i < kWeaponCount; ++i) {
    const WeaponRow& w = d.weapons[i];
    const std::pair<const char*, double> fields[] = {{"POWER", w.power}, {"PRECISION", w.precision},
                                                     {"RATE", w.rate},   {"SHOTS", w.shots},
                                                     {"PRICE", w.price}, {"AMMO_COST", w.ammoCost}};
    for (const auto& [field, value] : fields) {
      std::snprintf(key, sizeof key, "WEAPON_%s_%s", w.name, field);
      BalanceManager_SetValue(key, value);
    }
  }
  BalanceManager_SetValue("SCORE_BONUS_TRANQUILIZER", 25);
  BalanceManager_SetValue("SCORE_BONUS_NO_RADAR", 30);
  BalanceManager_SetValue("SCORE_BONUS_COVER_SCENT", -20);
  BalanceManager_SetValue("SCORE_BONUS_CAMOUFLAGE", -15);
  BalanceManager_SetValue("WATCH_VIDEO_CREDITS", 10);
  BalanceManager_SetValue("WATCH_VIDEO_RESUPPLIES", 1);
  BalanceManager_SetValue("WATCH_VIDEO_RELOCATIONS", 1);
  BalanceManager_SetValue("RELOCATIONS_COST", 50);
  BalanceManager_SetValue("RESUPPLIES_COST", 25);
  BalanceManager_SetValue("PLAYER_FORWARD_SPEED_SCALE", d.forwardSpeedScale);
}

void BalanceManager_Init() {
  // Drops names left from an earlier load or from the other game, which setting the defaults alone
  // would keep.
  g_table.count = 0;
  BalanceManager_SetDefaults();
  Content::EnsureLoaded();
}

// Unlike Init it keeps names outside the current defaults: after a change from the first game to
// the second, AREA6_PRICE would still be there.
void BalanceManager_LoadDefaults() { BalanceManager_SetDefaults(); }

void BalanceManager_LoadFile(const char* fileName) {
  // With `=` among the separators, a line like NAME = 5 splits into just a name and a value. A
  // file that can't be opened leaves the table as it was.
  if (!Parser_OpenFile(fileName, " \n\r=\t")) return;
  // An empty file has no first token and goes straight to closing.
  if (Parser_GetToken() != nullptr) {
    do {
      const char* name = Parser_GetToken();
      // A last name without a value is dropped. The name pointer is used after this step, so it
      // has to outlive the parser's move to the next token.
      if (!Parser_NextToken()) break;
      BalanceManager_SetValue(name, Parser_GetFloat());
    } while (Parser_NextToken());
  }
  Parser_CloseFile();
}
