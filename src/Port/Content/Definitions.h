#pragma once
// The content registry's records: species, weapon, map and equipment
// definitions, the hunt-rules record and the registry itself. Each build has
// its own registry; definitions are heap records held by pointer, never
// moved, valid until the registry is emptied by a reset.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Port/Content/Json.h"

namespace Content {

// The kinds of the definition, price and licence functions.
enum Kind : int { kSpecies = 0, kWeapon = 1, kMap = 2 };

using IconColor = std::array<std::uint8_t, 4>;

struct SpeciesDef {
  std::string id;  // normalised
  std::string source;
  std::vector<std::string> sources;
  bool builtin = false;
  int type = -1;
  std::string ai;   // the species whose brain it uses
  int aiType = -1;  // that species' type, -1 its own
  bool scripted = false;
  std::string file;  // model file without ".cat"
  float health = 0;
  float mass = 0;
  float size = 0;
  float radius = 0;
  float score = 0;
  float smell = 1;
  float hearing = 0;
  float sight = 1;
  float carryHeight = 0;
  float scaleMin = 1;
  float scaleRange = 0;
  int flags = 0;  // 1 huntable, 2 dangerous, 4 flying
  int callVariants = 3;
  std::vector<std::string> calls;
  bool hunt = false;
  bool hidden = false;
  int menuIndex = -1;
  int order = 0;
  int price = 0;
  Text name;
  Text info;
  Text length;
  Text weight;
  Text diet;
  Text danger;
  std::string icon;
  std::string iconLocked;
  IconColor iconColor{255, 255, 255, 255};
  std::vector<std::string> maps;  // normalised map ids
  float spawnWeight = 1;
  float skipChance = 0;
  float groupChance = 1;
  int groupMin = 1;
  int groupMax = 1;
  int trophyPriority = -1;
  std::uint32_t changed = 0;  // kSpecies* bits of what definitions set
};

// Bits of SpeciesDef::changed.
enum : std::uint32_t {
  kSpeciesName = 0x1,
  kSpeciesHealth = 0x2,
  kSpeciesMass = 0x4,
  kSpeciesSize = 0x8,
  kSpeciesRadius = 0x10,
  kSpeciesScore = 0x20,
  kSpeciesSmell = 0x40,
  kSpeciesHearing = 0x80,
  kSpeciesSight = 0x100,
  kSpeciesCarryHeight = 0x200,
  kSpeciesScale = 0x400,
  kSpeciesFlags = 0x800,
  kSpeciesCallVariants = 0x1000,
  kSpeciesPrice = 0x2000,
  kSpeciesSpawn = 0x4000,
  kSpeciesMaps = 0x8000,
  kSpeciesCalls = 0x10000,
  kSpeciesFile = 0x20000,
  kSpeciesAi = 0x40000,
  kSpeciesShown = 0x80000,  // what the hunt menu, the card or the icons show
};

struct WeaponDef {
  std::string id;
  std::string source;
  std::vector<std::string> sources;
  bool builtin = false;
  int slot = -1;  // the hunter's weapon slot 0-7
  int type = -1;
  std::string base;  // the built-in weapon whose slot it takes
  std::string file;
  float power = 0;
  float precision = 0;
  int pellets = 1;
  float loudness = 0;
  float rate = 1;
  int ammo = 0;
  int magazine = 0;
  float aimFov = 70;
  float aimTime = 1;
  bool hidden = false;
  int menuIndex = -1;
  int order = 0;
  int price = 0;
  int ammoPrice = 0;
  Text name;
  Text info;
  std::string icon;
  std::string iconLocked;
  IconColor iconColor{255, 255, 255, 255};
  std::uint32_t changed = 0;  // kWeapon* bits
};

// Bits of WeaponDef::changed.
enum : std::uint32_t {
  kWeaponName = 0x1,
  kWeaponPower = 0x2,
  kWeaponPrecision = 0x4,
  kWeaponPellets = 0x8,
  kWeaponLoudness = 0x10,
  kWeaponRate = 0x20,
  kWeaponAmmo = 0x40,
  kWeaponMagazine = 0x80,
  kWeaponAimFov = 0x100,
  kWeaponAimTime = 0x200,
  kWeaponPrice = 0x400,
  kWeaponAmmoPrice = 0x800,
  kWeaponFile = 0x1000,
  kWeaponShown = 0x2000,  // what the hunt menu shows
};

struct AmbientSpecies {
  std::string id;
  float weight = 1;
};

// The hunt rules, global and per map.
struct SpawnRules {
  std::pair<float, float> ambientCount{370, 420};
  std::vector<AmbientSpecies> ambient;
  std::pair<float, float> dinoCount{16, 24};
  struct Bonus {
    int count = 2;
    int spawns = 2;
    std::vector<std::string> pool;
  } bonus;
  bool nearPlayer = true;
  std::int32_t changed = 0;  // 0x01 ambientCount ... 0x40 nearPlayer
};

struct MapResident {
  std::string species;  // normalised species id
  float min = 1;
  float max = 1;
};

struct MapDef {
  std::string id;
  std::string source;
  std::vector<std::string> sources;
  bool builtin = false;
  int menuIndex = -1;
  std::string terrain;
  Text name;
  Text info;
  Text difficulty;
  int price = 0;
  bool hidden = false;
  int order = 0;
  std::string icon;
  std::string iconLocked;
  IconColor iconColor{255, 255, 255, 255};
  std::vector<int> times;  // 0 dawn, 1 day, 2 night; empty any
  std::vector<MapResident> species;
  std::vector<std::string> huntable;
  SpawnRules hunt;
  std::uint32_t changed = 0;  // 0x01 price, 0x02 species, 0x04 huntable, 0x08 times, 0x10 shown
};

struct EquipmentDef {
  std::string id;
  std::string source;
  std::vector<std::string> sources;
  bool builtin = false;
  int builtinIndex = -1;  // 0 camouflage, 1 cover_scent, 2 tranquilizer, 3 radar
  int menuCode = 0;
  Text name;
  Text info;
  std::string icon;
  int price = 0;
  float scoreBonus = 0;
  float sight = 1;
  float smell = 1;
  bool radar = false;
  bool tranquilizer = false;
  bool isDefault = false;  // "default"
  bool hidden = false;
  int order = 0;
  bool on = false;
  bool inHunt = false;
  std::uint32_t changed = 0;
};

// Beside each species definition, at the same position.
struct SpeciesRuntime {
  std::array<std::int32_t, 3> callSounds{-1, -1, -1};
  bool ownInfo = false;     // the character information takes the whole definition
  std::string balanceName;  // "DINO_" + it + "_PRICE"; "" for added species
};

struct ScoreRules {
  float multiplier = 1.0f;
  float unlicensed = 0.5f;
  float combo = 0.1f;
  std::int32_t flyer = 1;
};

struct PriceScale {
  float species = 1;
  float weapons = 1;
  float maps = 1;
  float ammo = 1;
};

// The game's own weapon types by hunter slot.
inline constexpr int kSlotWeaponTypes[8] = {0, 1, 2, 3, 4, 5, 34, 41};

// The positions of a list's definitions by id, the first of each id: the
// lookups keep it, taking in what was appended to the list since (a list
// that got shorter, or whose last indexed entry is another, is indexed
// anew; a record freed and another made at its address is told apart by
// its id). A definition's id stays as it was when it joined the list.
struct IdIndex {
  std::unordered_map<std::string, std::size_t> positions;
  std::size_t count = 0;
  const void* last = nullptr;  // the list's entry at count - 1
  std::string lastId;          // and its id
};

struct Registry {
  std::vector<std::unique_ptr<SpeciesDef>> species;
  std::vector<std::unique_ptr<WeaponDef>> weapons;
  std::vector<std::unique_ptr<MapDef>> maps;
  std::vector<SpeciesRuntime> speciesRuntime;
  std::vector<std::string> weaponBalanceNames;
  SpawnRules huntRules;
  ScoreRules score;
  PriceScale priceScale;
  std::int32_t maxSpecies = 9;
  std::map<std::string, double> balance;
  std::int32_t rulesSet = 0;  // 1 score, 2 priceScale, 4 maxSpecies
  std::int32_t speciesButtons = 18;
  std::int32_t weaponButtons = 8;
  std::int32_t mapButtons = 7;
  bool loaded = false;
  std::int32_t revision = 1;
  std::array<std::int32_t, 8> weaponSlots{0, 1, 2, 3, 4, 5, 34, 41};
  std::string currentMap;
  std::vector<std::string> sprites;
  std::vector<std::unique_ptr<EquipmentDef>> equipment;
  // The 8-bit texts handed out as C strings (trophy labels), each kept
  // until the next reset.
  std::set<std::string> menuStrings;
  IdIndex speciesIndex;
  IdIndex weaponIndex;
};

// The licences of added content by id, in byte order; they outlive the
// mods that added the items and registry resets.
struct Licences {
  std::set<std::string> species;
  std::set<std::string> weapons;
  std::set<std::string> maps;
};

// The added weapon that took the trophy of one profile trophy slot, with
// the trophy it was noted for.
struct TrophyWeapon {
  std::string weapon;  // empty: none, or a game weapon
  std::int32_t type = -1;
  std::int32_t score = -1;
  float scale = 0;
};

}  // namespace Content
