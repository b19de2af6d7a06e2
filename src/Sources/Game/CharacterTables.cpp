// The species and weapon parameters of every character type: names from the
// language table, balance-critical values from the balance table, the rest
// as constants, then a mod's definition of the type.
#include <cstdio>
#include <cstring>
#include <string>

#include "Core/LocalizationManager.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Port/Content/Content.h"

namespace {

// One species as constants. With a balance stem, health and score come from the balance table and
// the health column is ignored.
struct SpeciesRow {
  int type;
  const char* nameKey;
  const char* balanceStem;  // null: constant health and score 0
  float health;             // the constant health
  float mass, size, radius, smell, hearing, sight, carryHeight, scale0, scaleA;
  int flags, callVariants;
};

// clang-format off
constexpr SpeciesRow kFernmoorSpecies[] = {
    {7, "STR_MOSCHOPS", nullptr, 2, 0.15f, 0, 0, 1, 0, 1, 0, 0.8f, 0.6f, 0, 3},
    {8, "STR_GALLIMIMUS", nullptr, 2, 0.1f, 0, 0, 1, 0, 1, 0, 0.8f, 0.6f, 0, 3},
    {9, "STR_DIMORPHODON", nullptr, 1, 0.12f, 0, 0, 1, 0, 1, 0, 0.8f, 0.6f, 4, 3},
    {10, "STR_PTERANODON", nullptr, 1, 0.15f, 0, 0, 1, 0, 1, 0, 0.8f, 0.6f, 4, 3},
    {11, "STR_DIMETRODON", nullptr, 3, 0.22f, 0, 0, 1, 0, 1, 0, 0.8f, 0.6f, 0, 3},
    {12, "STR_BRACHIOSAURUS", nullptr, 1024, 9, 0, 400, 1, 0, 1, 0, 0.8f, 0.6f, 0, 3},
    {16, "STR_PARASAUROLOPHUS", "PARASAUROLOPHUS", 0, 2.75f, 5.8f, 320, 0.8f, 1, 0.4f, 48, 0.7f, 0.3f, 1, 3},
    {17, "STR_ANKYLOSAURUS", "ANKYLOSAURUS", 0, 2, 4.5f, 280, 0.4f, 0.8f, 0.6f, 16, 1.2f, 0.6f, 1, 3},
    {18, "STR_STEGOSAURUS", "STEGOSAURUS", 0, 6, 7, 480, 0.4f, 0.8f, 0.6f, 128, 0.9f, 0.3f, 1, 3},
    {19, "STR_ALLOSAURUS", "ALLOSAURUS", 0, 0.5f, 4.2f, 256, 1, 0.3f, 0.5f, 0, 1, 0.6f, 3, 3},
    {20, "STR_CHASMOSAURUS", "CHASMOSAURUS", 0, 3, 5, 400, 0.6f, 0.5f, 0.4f, 90, 0.8f, 0.6f, 1, 3},
    {21, "STR_VELOCIRAPTOR", "VELOCIRAPTOR", 0, 0.6f, 4, 256, 0.95f, 0.7f, 0.5f, -32, 0.8f, 0.4f, 3, 3},
    {22, "STR_SPINOSAURUS", "SPINOSAURUS", 0, 4.7f, 5, 490, 0.9f, 0.6f, 0.7f, 110, 1.2f, 0.15f, 3, 3},
    {23, "STR_CERATOSAURUS", "CERATOSAURUS", 0, 5, 4, 256, 0.95f, 0.7f, 0.7f, 96, 0.8f, 0.4f, 3, 3},
    {24, "STR_T_REX", "T_REX", 0, 6, 12, 400, 0.85f, 0.8f, 0.8f, 168, 0.8f, 0.4f, 3, 3},
    {25, "STR_PACHYCEPHALLOSAURUS", "PACHYCEPHALLOSAURUS", 0, 1.8f, 4.5f, 280, 0.4f, 0.8f, 0.6f, 30, 0.8f, 0.6f, 1, 3},
    {26, "STR_AMARGASAURUS", "AMARGASAURUS", 0, 5, 8, 400, 0.7f, 0.6f, 0.5f, 128, 1, 0.6f, 1, 3},
    {27, "STR_OVIRAPTOR", "OVIRAPTOR", 0, 0.35f, 2, 256, 0.75f, 0.5f, 0.65f, -16, 1.1f, 0.5f, 3, 3},
    {28, "STR_TROODON", "TROODON", 0, 0.6f, 3, 256, 0.8f, 0.6f, 0.6f, -16, 1.1f, 0.4f, 3, 3},
    {29, "STR_UTAHRAPTOR", "UTAHRAPTOR", 0, 2, 6, 256, 0.8f, 0.8f, 0.8f, -16, 1, 0.4f, 3, 3},
    {30, "STR_CARNOTAURUS", "CARNOTAURUS", 0, 1, 4, 400, 0.7f, 0.6f, 0.5f, 60, 0.8f, 0.4f, 3, 3},
    {31, "STR_GIGANTORAPTOR", "GIGANTORAPTOR", 0, 0.6f, 4, 256, 0.8f, 0.8f, 0.8f, 80, 1.05f, 0.2f, 3, 3},
    {32, "STR_COELOPHYSIS", "COELOPHYSIS", 0, 0.01f, 2, 256, 0.75f, 0.5f, 0.65f, -60, 1.1f, 0.5f, 3, 2},
    {33, "STR_IGUANODON", "IGUANODON", 0, 1.35f, 2, 550, 0.75f, 0.5f, 0.65f, 20, 1.1f, 0.5f, 1, 2},
};

// The stem, not the name key, leads to the balance values: type 118 is shown under STR_ANIMAL3 but
// reads DINO_WOLF_HEALTH and DINO_WOLF_SCORE. A stem changed here needs the same change in the
// balance names.
constexpr SpeciesRow kRimefallSpecies[] = {
    {107, "STR_PIG", nullptr, 2, 0.15f, 0, 0, 1, 0, 1, 0, 0.8f, 0.6f, 0, 3},
    {108, "STR_ARCHAEOPTERYX", nullptr, 1, 0.05f, 0, 0, 1, 0, 1, 0, 0.8f, 0.6f, 4, 3},
    {116, "STR_ANIMAL1", "BRONTOTERIY", 0, 3, 6, 750, 0.65f, 0.7f, 0.5f, 112, 0.8f, 0.6f, 1, 3},
    {117, "STR_ANIMAL2", "WILD_BOAR", 0, 0.8f, 4, 472, 0.6f, 0.75f, 0.6f, 64, 0.8f, 0.4f, 1, 3},
    {118, "STR_ANIMAL3", "WOLF", 0, 0.5f, 3.5f, 418, 0.85f, 0.7f, 0.75f, 48, 0.8f, 0.4f, 3, 3},
    {119, "STR_ANIMAL4", "RHINOCEROS", 0, 2.5f, 5, 512, 0.7f, 0.8f, 0.4f, 80, 0.8f, 0.4f, 1, 3},
    {120, "STR_ANIMAL5", "DIATRYMA", 0, 0.3f, 2.2f, 220, 0.75f, 0.5f, 0.65f, 40, 0.8f, 0.6f, 1, 3},
    {121, "STR_ANIMAL6", "DEER", 0, 0.6f, 4, 360, 0.7f, 0.8f, 0.6f, 64, 0.8f, 0.4f, 1, 3},
    {122, "STR_ANIMAL7", "SMILODON", 0, 1.2f, 5, 600, 0.85f, 0.8f, 0.9f, 80, 0.8f, 0.4f, 3, 3},
    {123, "STR_ANIMAL8", "MAMMOTH", 0, 5.5f, 10, 750, 0.8f, 0.85f, 0.6f, 192, 0.8f, 0.4f, 1, 3},
    {124, "STR_ANIMAL9", "BEAR", 0, 2.5f, 4.5f, 560, 0.95f, 0.85f, 0.8f, 90, 0.8f, 0.6f, 3, 3},
    {125, "STR_ANIMAL10", "INDRICOTHERE", 0, 4.1f, 5.5f, 917, 0.8f, 0.8f, 0.65f, 158, 0.8f, 0.6f, 1, 2},
    {126, "STR_ANIMAL11", "HYAENODON", 0, 0.4f, 2.4f, 560, 0.85f, 0.7f, 0.75f, 2, 0.8f, 0.6f, 3, 2},
    {127, "STR_ANIMAL12", "BIGFOOT", 0, 1.5f, 4.5f, 560, 0.95f, 1, 0.95f, 60, 0.8f, 0.6f, 3, 3},
    {128, "STR_ANIMAL13", "DOEDICURUS", 0, 0.7f, 2.8f, 750, 0.85f, 0.7f, 0.75f, 85, 0.8f, 0.6f, 1, 2},
    {129, "STR_ANIMAL14", "ANDREWSARCHUS", 0, 0.3f, 2.8f, 550, 0.85f, 0.7f, 0.75f, 0, 0.8f, 0.6f, 3, 2},
    {130, "STR_ANIMAL15", "TITANIS", 0, 0.3f, 2.8f, 550, 0.85f, 0.7f, 0.75f, -22, 0.8f, 0.6f, 3, 2},
};

// One weapon as constants; with a balance stem, power, precision, rate and rounds come from the
// balance table.
struct WeaponRow {
  int type;
  const char* nameKey;
  const char* balanceStem;  // null: the photo camera's constants
  int pellets;
  float loudness;
  int magazine;  // -1: equals the rounds
  float aimFov, aimTime;
};

// A magazine of -1 follows the balance value, so a pistol with 8 SHOTS holds 8, while the
// DBSHOTGUN keeps 2 and the REVOLVER 5 however many rounds they get.
constexpr WeaponRow kWeapons[] = {
    {0, "STR_WEAPON1", "PISTOL", 1, 0.8f, -1, 60, 1.1f},
    {1, "STR_WEAPON2", "SHOTGUN", 6, 1.5f, -1, 60, 1.1f},
    {2, "STR_WEAPON3", "DBSHOTGUN", 6, 1.9f, 2, 60, 1.1f},
    {3, "STR_WEAPON4", "XBOW", 1, 0.4f, -1, 55, 1.2f},
    {4, "STR_WEAPON5", "RIFLE", 1, 1.5f, -1, 60, 1.1f},
    {5, "STR_WEAPON6", "SNIPER_RIFLE", 1, 1.4f, -1, 30, 0.0001f},
    {34, "STR_PHOTO_CAMERA", nullptr, 1, 0, 0, 80, 1.1f},
    {41, "STR_REVOLVER", "REVOLVER", 1, 2, 5, 60, 0.9f},
};
// clang-format on

// The balance value of the key; a key the table lacks is logged and the
// parameter keeps its default, so no creature starts with health -1.
bool Balance(const char* prefix, const char* stem, const char* field, double* out) {
  // A table name holds at most 31 characters, and a longer key could never match.
  // DINO_PACHYCEPHALLOSAURUS_HEALTH has exactly 31, so a longer stem needs a larger
  // kBalanceNameSize.
  char key[64];
  std::snprintf(key, sizeof key, "%s_%s_%s", prefix, stem, field);
  // The rows are searched directly because BalanceManager_GetValue answers -1 for a missing name,
  // which cannot be told from a stored -1.
  const BalanceTable& table = BalanceManager_GetTable();
  for (int i = 0; i < table.count; ++i) {
    if (std::strcmp(table.entries[i].name, key) == 0) {
      *out = table.entries[i].value;
      return true;
    }
  }
  BalanceManager_GetValue(key);  // logs the missing key
  return false;
}

// Text of more than 31 bytes is cut and still ends in 0; without a translation the key itself
// becomes the name.
void CopyName(char (&name)[32], const char* key) {
  const char* text = LocalizationManager::GetInstance().get(key);
  std::snprintf(name, sizeof name, "%s", text ? text : key);
}

// Clears what an earlier game or mod left in the record. The name is not reset, so a type without
// a row keeps the one it had.
void SpeciesDefaults(CharacterInfo& info) {
  info.health0 = 0;
  info.mass = 0;
  info.size = 0;
  info.radius = 0;
  info.score = 0;
  info.smell = 1;
  info.hearing = 0;
  info.sight = 1;
  info.carryHeight = 0;
  info.scale0 = 1;
  info.scaleA = 0;
  info.flags = 0;
  info.callVariants = 3;
}

template <std::size_t N>
void ApplySpeciesRow(const SpeciesRow (&rows)[N], int type, CharacterInfo& info) {
  // Defaults come first, so a type missing from the rows, or a value missing from the balance
  // table, ends up with a known value.
  SpeciesDefaults(info);
  for (const SpeciesRow& row : rows) {
    if (row.type != type) continue;
    CopyName(info.name, row.nameKey);
    if (row.balanceStem) {
      // Has no value until Balance returns true, so it may be read only inside those conditions.
      double v;
      if (Balance("DINO", row.balanceStem, "HEALTH", &v)) info.health0 = static_cast<float>(v);
      if (Balance("DINO", row.balanceStem, "SCORE", &v)) info.score = static_cast<float>(v);
    } else {
      // Species without a stem are worth no score and need no entry in the balance table.
      info.health0 = row.health;
      info.score = 0;
    }
    info.mass = row.mass;
    info.size = row.size;
    info.radius = row.radius;
    info.smell = row.smell;
    info.hearing = row.hearing;
    info.sight = row.sight;
    info.carryHeight = row.carryHeight;
    info.scale0 = row.scale0;
    info.scaleA = row.scaleA;
    info.flags = row.flags;
    info.callVariants = row.callVariants;
    // The first row of a type wins; a second row with the same type would have no effect.
    break;
  }
  // Must stay last: a mod's definition goes over the finished record, and the row would overwrite
  // it if applied afterwards. It runs for types without a row as well, so a mod can define one.
  Content::ApplySpeciesInfo(type);
}

}  // namespace

void CharactersManager::InitFernmoorSpeciesInfo(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return;
  ApplySpeciesRow(kFernmoorSpecies, type, m_characterInfos[type]);
}

// The rows go up to type 130, so kMaxCharacterTypes has to be larger than that for the last one to
// be reached.
void CharactersManager::InitRimefallSpeciesInfo(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return;
  ApplySpeciesRow(kRimefallSpecies, type, m_characterInfos[type]);
}

// Weapons share m_characterInfos with the species, and this sets only the weapon fields and the
// name. The order is defaults, then the row with its balance values, then the mod's definition.
void CharactersManager::InitWeaponInfo(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return;
  CharacterInfo& info = m_characterInfos[type];
  info.power = 0;
  info.precision = 0;
  info.pellets = 1;
  info.loudness = 0;
  info.rate = 0;
  info.ammo = 0;
  info.magazine = 0;
  info.aimFov = 70;
  info.aimTime = 1;
  for (const WeaponRow& row : kWeapons) {
    if (row.type != type) continue;
    CopyName(info.name, row.nameKey);
    if (row.balanceStem) {
      double v;
      if (Balance("WEAPON", row.balanceStem, "POWER", &v)) info.power = static_cast<float>(v);
      if (Balance("WEAPON", row.balanceStem, "PRECISION", &v)) info.precision = static_cast<float>(v);
      if (Balance("WEAPON", row.balanceStem, "RATE", &v)) info.rate = static_cast<float>(v);
      // v == v is false only for NaN, whose conversion to int is undefined; the ammo then stays at
      // 0.
      if (Balance("WEAPON", row.balanceStem, "SHOTS", &v) && v == v) {
        // Truncated towards zero; values past the int range are held to it.
        info.ammo = v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? -2147483647 - 1 : static_cast<int>(v);
      }
    } else {
      // The photo camera has fixed values and no rounds, and its row sets the magazine to 0 as
      // well.
      info.power = 4;
      info.precision = 2;
      info.rate = 1;
      info.ammo = 0;
    }
    info.pellets = row.pellets;
    info.loudness = row.loudness;
    // Has to follow the ammo assignment, because a negative entry copies that number.
    info.magazine = row.magazine < 0 ? info.ammo : row.magazine;
    info.aimFov = row.aimFov;
    info.aimTime = row.aimTime;
    break;
  }
  // Runs after the row for the same reason as with the species, and also for a type that kWeapons
  // does not list.
  Content::ApplyWeaponInfo(type);
}
