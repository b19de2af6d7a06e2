// The content library: each mod's `content` table over the content rules
// (Port/Content). It lists the species, weapon, map and equipment
// definitions as new tables, reads and changes prices, licences, balance
// values and equipment switches, adds or changes definitions from script
// tables written as the content files' JSON, reloads the content and
// prints its listing. None of it goes through the data layer's journal:
// it lasts until the content is loaded again. No setter rebuilds the hunt
// set-up's cells inside the script call: they move the content revision
// and the menus refresh at their next frame.
//
// content.drive registers a species drive: the function runs in place of
// the stock AI step of every creature of the species, under the creature
// event depth (kills and removals wait for the next tick), and one that
// fails in 20 frames in a row is dropped.
//
// Lua errors leave these functions by longjmp: texts made in C++ are kept
// in the scratch strings below or in scopes that end before a raise.
//
// The listings read the content registry between Lua allocations, and an
// allocation may run a collector step, which runs script finalizers; one
// that reloads the content, redefines a definition or lists again would
// free or change what is being read. So the collector is held while a
// listing or a record is pushed, and finalizers wait for the step after.
#include "Port/Scripts/Game/ContentLibrary.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Json.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

std::map<int, struct SpeciesDrive> speciesDrives;

namespace {

constexpr int kDriveFailureLimit = 20;
// Entries are told apart by this number, not by their registry reference,
// which a new entry may be given again.
std::uint32_t g_driveSerial = 0;

// The text being pushed; a static, so that an error while pushing leaves
// nothing that needed its destructor.
std::string& Scratch() {
  static std::string text;
  return text;
}

void SetString(lua_State* L, const char* key, const std::string& value) {
  lua_pushlstring(L, value.data(), value.size());
  lua_setfield(L, -2, key);
}

void SetText(lua_State* L, const char* key, const Content::Text& text) {
  std::string& shown = Scratch();
  shown = text.Get();
  SetString(L, key, shown);
}

void SetBool(lua_State* L, const char* key, bool value) {
  lua_pushboolean(L, value ? 1 : 0);
  lua_setfield(L, -2, key);
}

void SetInteger(lua_State* L, const char* key, lua_Integer value) {
  lua_pushinteger(L, value);
  lua_setfield(L, -2, key);
}

void SetNumber(lua_State* L, const char* key, double value) {
  lua_pushnumber(L, value);
  lua_setfield(L, -2, key);
}

void SetList(lua_State* L, const char* key, const std::vector<std::string>& items) {
  lua_createtable(L, static_cast<int>(items.size()), 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    lua_pushlstring(L, items[i].data(), items[i].size());
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  lua_setfield(L, -2, key);
}

void SetColor(lua_State* L, const Content::IconColor& c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c[0], c[1], c[2], c[3]);
  lua_pushstring(L, text);
  lua_setfield(L, -2, "iconColor");
}

// A push made with the collector held: push(L, data) leaves one value.
void PushHeld(lua_State* L, void (*push)(lua_State*, const void*), const void* data) {
  RunHeld(L, push, data, 0, 1);
}

// An optional id argument: absent or nil lists.
bool ListAsked(lua_State* L) { return lua_isnoneornil(L, 1); }

template <typename Def>
struct ListPush {
  std::vector<Def*> (*list)();
  void (*push)(lua_State*, const Def&);
};

template <typename Def>
void PushListHeld(lua_State* L, const void* data) {
  const auto* what = static_cast<const ListPush<Def>*>(data);
  // A static, so that an error while pushing leaves nothing that needed
  // its destructor; no other listing runs while the collector is held.
  static std::vector<Def*> scratch;
  scratch = what->list();
  lua_createtable(L, static_cast<int>(scratch.size()), 0);
  for (std::size_t i = 0; i < scratch.size(); ++i) {
    what->push(L, *scratch[i]);
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
}

template <typename Def>
int PushList(lua_State* L, std::vector<Def*> (*list)(), void (*push)(lua_State*, const Def&)) {
  const ListPush<Def> what{list, push};
  PushHeld(L, PushListHeld<Def>, &what);
  return 1;
}

template <typename Def>
int PushOne(lua_State* L, const Def* def, void (*push)(lua_State*, const Def&)) {
  if (def == nullptr) {
    lua_pushnil(L);
  } else {
    push(L, *def);
  }
  return 1;
}

int Species(lua_State* L) {
  if (ListAsked(L)) return PushList(L, Content::SpeciesList, PushSpeciesDefinition);
  if (lua_type(L, 1) == LUA_TNUMBER) {
    // Checked whole before narrowing: 2^32 + 16 is no type 16.
    const lua_Integer type = luaL_checkinteger(L, 1);
    const bool fits = type >= std::numeric_limits<int>::min() && type <= std::numeric_limits<int>::max();
    return PushOne(L, fits ? Content::SpeciesByType(static_cast<int>(type)) : nullptr, PushSpeciesDefinition);
  }
  return PushOne(L, Content::FindSpecies(luaL_checkstring(L, 1)), PushSpeciesDefinition);
}

int Weapons(lua_State* L) {
  if (ListAsked(L)) return PushList(L, Content::WeaponList, PushWeaponDefinition);
  return PushOne(L, Content::FindWeapon(luaL_checkstring(L, 1)), PushWeaponDefinition);
}

int Maps(lua_State* L) {
  if (ListAsked(L)) return PushList(L, Content::MapList, PushMapDefinition);
  return PushOne(L, Content::FindMap(luaL_checkstring(L, 1)), PushMapDefinition);
}

int Equipment(lua_State* L) {
  if (ListAsked(L)) return PushList(L, Content::EquipmentList, PushEquipmentDefinition);
  return PushOne(L, Content::FindEquipment(luaL_checkstring(L, 1)), PushEquipmentDefinition);
}

int CurrentMap(lua_State* L) {
  const Content::MapDef* map = Content::CurrentMap();
  if (map == nullptr) {
    lua_pushnil(L);
  } else {
    lua_pushlstring(L, map->id.data(), map->id.size());
  }
  return 1;
}

int WeaponInSlot(lua_State* L) {
  const lua_Integer slot = luaL_checkinteger(L, 1);
  const Content::WeaponDef* def = slot >= 0 && slot <= 7 ? Content::WeaponInSlot(static_cast<int>(slot)) : nullptr;
  if (def == nullptr) {
    lua_pushnil(L);
  } else {
    lua_pushlstring(L, def->id.data(), def->id.size());
  }
  return 1;
}

int Rules(lua_State* L) {
  const Content::HuntRulesRecord& r = Content::HuntRules();
  lua_createtable(L, 0, 9);
  SetNumber(L, "scoreMultiplier", r.multiplier);
  SetNumber(L, "unlicensedScore", r.unlicensed);
  SetNumber(L, "comboBonus", r.combo);
  SetInteger(L, "flyerCredits", r.flyer);
  SetNumber(L, "speciesPriceScale", r.priceScale.species);
  SetNumber(L, "weaponPriceScale", r.priceScale.weapons);
  SetNumber(L, "mapPriceScale", r.priceScale.maps);
  SetNumber(L, "ammoScale", r.priceScale.ammo);
  SetInteger(L, "maxSpecies", r.maxSpecies);
  return 1;
}

// What content.define's reader made of the definition.
enum class DefineOutcome { kDone, kRefused, kNotJson };

// Reads the JSON text as a definition of the kind (-1 rules, -2
// equipment, else a Content::Kind) from source. The id goes to `id`,
// the reader's or the parser's text to `error`. Raises nothing.
DefineOutcome ReadDefinition(int kind, const char* text, std::size_t size, const std::string& source,
                             std::string& id, std::string& error) {
  std::string parseError;
  const Content::JsonValue value = Content::ParseJson(std::string(text, size), &parseError);
  if (!parseError.empty()) {
    error = parseError;
    return DefineOutcome::kNotJson;
  }
  const char* from = source.c_str();
  switch (kind) {
    case -1:
      if (!Content::ReadRules(value, from, &error)) return DefineOutcome::kRefused;
      id = "rules";
      return DefineOutcome::kDone;
    case -2:
      if (const Content::EquipmentDef* def = Content::ReadEquipment(value, from, &error)) {
        id = def->id;
        return DefineOutcome::kDone;
      }
      return DefineOutcome::kRefused;
    case Content::kSpecies:
      if (const Content::SpeciesDef* def = Content::ReadSpecies(value, from, &error)) {
        id = def->id;
        return DefineOutcome::kDone;
      }
      return DefineOutcome::kRefused;
    case Content::kWeapon:
      if (const Content::WeaponDef* def = Content::ReadWeapon(value, from, &error)) {
        id = def->id;
        return DefineOutcome::kDone;
      }
      return DefineOutcome::kRefused;
    default:
      if (const Content::MapDef* def = Content::ReadMap(value, from, &error)) {
        id = def->id;
        return DefineOutcome::kDone;
      }
      return DefineOutcome::kRefused;
  }
}

int Define(lua_State* L) {
  const char* kindName = luaL_checkstring(L, 1);
  luaL_checktype(L, 2, LUA_TTABLE);
  const std::string_view name(kindName);
  const int kind = name == "rules" ? -1 : name == "equipment" ? -2 : CheckContentKind(L);
  // The JSON writer's bounds (nesting, size, cycles) hold before anything
  // reaches the readers; a number JSON cannot hold is named first.
  CheckTableNumbers(L, 2, "content.define");
  PushJsonText(L, 2, false);
  std::size_t size = 0;
  const char* text = lua_tolstring(L, -1, &size);
  static std::string source, id, error;
  source = "script:";
  source += ModAt(CurrentMod()).id;
  id.clear();
  error.clear();
  const DefineOutcome outcome = ReadDefinition(kind, text, size, source, id, error);
  if (outcome == DefineOutcome::kNotJson) return luaL_error(L, "content: %s", error.c_str());
  if (outcome == DefineOutcome::kDone) {
    lua_pushlstring(L, id.data(), id.size());
    return 1;
  }
  lua_pushnil(L);
  if (error.empty()) {
    lua_pushliteral(L, "content.define failed");
  } else {
    lua_pushlstring(L, error.data(), error.size());
  }
  return 2;
}

// A price argument: a whole number of credits, checked before narrowing;
// a negative price would pay the player for buying.
int CheckPrice(lua_State* L, int arg, const char* label) { return IntegerIn(L, arg, label, 0, Data::kMostCredits); }

int Price(lua_State* L) {
  const int kind = CheckContentKind(L);
  lua_pushinteger(L, Content::Price(kind, luaL_checkstring(L, 2)));
  return 1;
}

int SetPrice(lua_State* L) {
  const int kind = CheckContentKind(L);
  const char* id = luaL_checkstring(L, 2);
  const int price = CheckPrice(L, 3, "content.setPrice");
  lua_pushboolean(L, Content::SetPrice(kind, id, price) ? 1 : 0);
  return 1;
}

int AmmoPrice(lua_State* L) {
  lua_pushinteger(L, Content::AmmoPrice(luaL_checkstring(L, 1)));
  return 1;
}

int SetAmmoPrice(lua_State* L) {
  const char* id = luaL_checkstring(L, 1);
  const int price = CheckPrice(L, 2, "content.setAmmoPrice");
  lua_pushboolean(L, Content::SetAmmoPrice(id, price) ? 1 : 0);
  return 1;
}

int Balance(lua_State* L) {
  lua_pushnumber(L, Content::GetBalance(luaL_checkstring(L, 1)));
  return 1;
}

int SetBalance(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  // NaN or an infinity would reach every formula that reads the value.
  double min = 0, max = 0;
  Content::BalanceBounds(name, &min, &max);
  const double value = NumberIn(L, 2, "content.setBalance", min, max);
  lua_pushboolean(L, Content::SetBalance(name, value) ? 1 : 0);
  return 1;
}

int Unlocked(lua_State* L) {
  const int kind = CheckContentKind(L);
  lua_pushboolean(L, Content::IsUnlocked(kind, luaL_checkstring(L, 2)) ? 1 : 0);
  return 1;
}

int Unlock(lua_State* L) {
  const int kind = CheckContentKind(L);
  const char* id = luaL_checkstring(L, 2);
  // Only false takes the licence away: an unset variable passed as the
  // third argument must not cost the player a licence bought.
  const bool on = lua_isnoneornil(L, 3) || lua_toboolean(L, 3) != 0;
  Content::SetUnlocked(kind, id, on);
  return 0;
}

int Reload(lua_State*) {
  // In a hunt the reset waits for its end: nothing the hunt holds is freed.
  Content::Reset();
  return 0;
}

int Report(lua_State* L) {
  std::string& text = Scratch();
  text = Content::DumpListing();
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

void PushAiNames(lua_State* L, const void*) {
  static std::vector<std::string> names;
  names = Content::AiNames();
  lua_createtable(L, static_cast<int>(names.size()), 0);
  for (std::size_t i = 0; i < names.size(); ++i) {
    lua_pushlstring(L, names[i].data(), names[i].size());
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
}

int AiNames(lua_State* L) {
  PushHeld(L, PushAiNames, nullptr);
  return 1;
}

int Equipped(lua_State* L) {
  lua_pushboolean(L, Content::IsEquipmentActive(luaL_checkstring(L, 1)) ? 1 : 0);
  return 1;
}

int SetEquipment(lua_State* L) {
  Content::EquipmentDef* item = Content::FindEquipment(luaL_checkstring(L, 1));
  const bool on = lua_toboolean(L, 2) != 0;
  if (item == nullptr) {
    lua_pushboolean(L, 0);
    return 1;
  }
  Content::SwitchEquipment(item, on);
  lua_pushboolean(L, Content::IsEquipped(item) == on ? 1 : 0);
  return 1;
}

// Releases the type's drive, if any.
void DropDrive(lua_State* L, int type) {
  const auto it = speciesDrives.find(type);
  if (it == speciesDrives.end()) return;
  const int ref = it->second.ref;
  speciesDrives.erase(it);
  if (ref != -2) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

int Drive(lua_State* L) {
  const int mod = UpvalueMod(L);
  int type = -1;
  if (lua_type(L, 1) == LUA_TNUMBER) {
    // A fraction raises the integer error; the whole value is checked
    // before narrowing.
    const lua_Integer number = luaL_checkinteger(L, 1);
    type = number >= 0 && number <= 255 ? static_cast<int>(number) : -1;
  } else {
    const Content::SpeciesDef* def = Content::FindSpecies(luaL_checkstring(L, 1));
    type = def != nullptr && def->type >= 0 && def->type <= 255 ? def->type : -1;
  }
  if (type < 0) return luaL_error(L, "content.drive: unknown species \"%s\"", luaL_tolstring(L, 1, nullptr));
  DropDrive(L, type);
  if (lua_isnoneornil(L, 2)) return 0;
  luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_pushvalue(L, 2);
  struct SpeciesDrive entry;
  entry.mod = mod;
  entry.ref = luaL_ref(L, LUA_REGISTRYINDEX);
  entry.serial = ++g_driveSerial;
  speciesDrives[type] = entry;
  return 0;
}

}  // namespace

int CheckContentKind(lua_State* L) {
  const char* kind = luaL_checkstring(L, 1);
  const std::string_view name(kind);
  if (name == "species") return Content::kSpecies;
  if (name == "weapon" || name == "weapons") return Content::kWeapon;
  if (name == "map" || name == "maps") return Content::kMap;
  return luaL_error(L, "\"%s\" is not a content kind (\"species\", \"weapon\", \"map\", \"equipment\" or \"rules\")",
                    kind);
}

namespace {

void PushSpeciesFields(lua_State* L, const void* record) {
  const Content::SpeciesDef& def = *static_cast<const Content::SpeciesDef*>(record);
  lua_createtable(L, 0, 32);
  SetString(L, "id", def.id);
  SetInteger(L, "type", def.type);
  SetText(L, "name", def.name);
  SetString(L, "ai", def.ai);
  SetString(L, "file", def.file);
  SetString(L, "mod", def.source);
  SetBool(L, "builtin", def.builtin);
  SetBool(L, "scripted", def.scripted);
  SetBool(L, "hunt", def.hunt);
  SetBool(L, "hidden", def.hidden);
  SetInteger(L, "price", Content::Price(Content::kSpecies, def.id.c_str()));
  SetBool(L, "unlocked", Content::IsUnlocked(Content::kSpecies, def.id.c_str()));
  SetNumber(L, "health", def.health);
  SetNumber(L, "mass", def.mass);
  SetNumber(L, "size", def.size);
  SetNumber(L, "radius", def.radius);
  SetNumber(L, "score", def.score);
  SetNumber(L, "smell", def.smell);
  SetNumber(L, "hearing", def.hearing);
  SetNumber(L, "sight", def.sight);
  SetNumber(L, "scaleMin", def.scaleMin);
  SetNumber(L, "scaleRange", def.scaleRange);
  SetBool(L, "huntable", (def.flags & 1) != 0);
  SetBool(L, "predator", (def.flags & 2) != 0);
  SetBool(L, "flying", (def.flags & 4) != 0);
  SetList(L, "maps", def.maps);
  SetNumber(L, "spawnWeight", def.spawnWeight);
  const Content::SpeciesDef* brain = def.icon.empty() ? Content::FindSpecies(def.ai.c_str()) : nullptr;
  SetString(L, "icon", brain != nullptr ? brain->icon : def.icon);
  SetColor(L, def.iconColor);
  SetText(L, "info", def.info);
}

}  // namespace

void PushSpeciesDefinition(lua_State* L, const Content::SpeciesDef& def) {
  PushHeld(L, PushSpeciesFields, &def);
}

namespace {

void PushWeaponFields(lua_State* L, const void* record) {
  const Content::WeaponDef& def = *static_cast<const Content::WeaponDef*>(record);
  lua_createtable(L, 0, 24);
  SetString(L, "id", def.id);
  SetInteger(L, "type", def.type);
  SetInteger(L, "slot", def.slot);
  SetString(L, "base", def.base);
  SetString(L, "file", def.file);
  SetText(L, "name", def.name);
  SetString(L, "mod", def.source);
  SetBool(L, "builtin", def.builtin);
  SetBool(L, "hidden", def.hidden);
  SetInteger(L, "price", Content::Price(Content::kWeapon, def.id.c_str()));
  SetInteger(L, "ammoPrice", Content::AmmoPrice(def.id.c_str()));
  SetBool(L, "unlocked", Content::IsUnlocked(Content::kWeapon, def.id.c_str()));
  SetNumber(L, "power", def.power);
  SetNumber(L, "precision", def.precision);
  SetInteger(L, "pellets", def.pellets);
  SetNumber(L, "loudness", def.loudness);
  SetNumber(L, "rate", def.rate);
  SetInteger(L, "ammo", def.ammo);
  SetInteger(L, "magazine", def.magazine);
  SetNumber(L, "aimFov", def.aimFov);
  SetNumber(L, "aimTime", def.aimTime);
  SetString(L, "icon", def.icon);
  SetColor(L, def.iconColor);
  SetText(L, "info", def.info);
}

}  // namespace

void PushWeaponDefinition(lua_State* L, const Content::WeaponDef& def) {
  PushHeld(L, PushWeaponFields, &def);
}

namespace {

void PushMapFields(lua_State* L, const void* record) {
  const Content::MapDef& def = *static_cast<const Content::MapDef*>(record);
  lua_createtable(L, 0, 16);
  SetString(L, "id", def.id);
  SetString(L, "terrain", def.terrain);
  SetText(L, "name", def.name);
  SetText(L, "difficulty", def.difficulty);
  SetString(L, "mod", def.source);
  SetBool(L, "builtin", def.builtin);
  SetBool(L, "hidden", def.hidden);
  SetInteger(L, "price", Content::Price(Content::kMap, def.id.c_str()));
  SetBool(L, "unlocked", Content::IsUnlocked(Content::kMap, def.id.c_str()));
  static const char* const kTimes[] = {"dawn", "day", "night"};
  lua_createtable(L, static_cast<int>(def.times.size()), 0);
  for (std::size_t i = 0; i < def.times.size(); ++i) {
    const int time = def.times[i];
    lua_pushstring(L, time >= 0 && time <= 2 ? kTimes[time] : "?");
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  lua_setfield(L, -2, "times");
  lua_createtable(L, static_cast<int>(def.species.size()), 0);
  for (std::size_t i = 0; i < def.species.size(); ++i) {
    const Content::MapResident& resident = def.species[i];
    lua_createtable(L, 0, 3);
    SetString(L, "species", resident.species);
    SetNumber(L, "min", resident.min);
    SetNumber(L, "max", resident.max);
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  lua_setfield(L, -2, "residents");
  SetList(L, "huntable", def.huntable);
  SetString(L, "icon", def.icon);
  SetColor(L, def.iconColor);
  SetText(L, "info", def.info);
}

}  // namespace

void PushMapDefinition(lua_State* L, const Content::MapDef& def) {
  PushHeld(L, PushMapFields, &def);
}

namespace {

void PushEquipmentFields(lua_State* L, const void* record) {
  const Content::EquipmentDef& def = *static_cast<const Content::EquipmentDef*>(record);
  lua_createtable(L, 0, 18);
  SetString(L, "id", def.id);
  SetText(L, "name", def.name);
  SetText(L, "info", def.info);
  SetString(L, "icon", def.icon);
  SetString(L, "mod", def.source);
  SetBool(L, "builtin", def.builtin);
  SetBool(L, "hidden", def.hidden);
  SetInteger(L, "price", def.price);
  SetNumber(L, "scoreBonus", def.scoreBonus);
  SetNumber(L, "sight", def.sight);
  SetNumber(L, "smell", def.smell);
  SetBool(L, "radar", def.radar);
  SetBool(L, "tranquilizer", def.tranquilizer);
  SetBool(L, "default", def.isDefault);
  SetInteger(L, "order", def.order);
  SetBool(L, "on", Content::IsEquipped(&def));
  SetBool(L, "equipped", Content::IsEquipmentActive(def.id.c_str()));
}

}  // namespace

void PushEquipmentDefinition(lua_State* L, const Content::EquipmentDef& def) {
  PushHeld(L, PushEquipmentFields, &def);
}

void RegisterContent(lua_State* L, int mod) {
  static const luaL_Reg kShared[] = {
      {"species", Species},
      {"weapons", Weapons},
      {"maps", Maps},
      {"currentMap", CurrentMap},
      {"weaponInSlot", WeaponInSlot},
      {"rules", Rules},
      {"define", Define},
      {"price", Price},
      {"setPrice", SetPrice},
      {"ammoPrice", AmmoPrice},
      {"setAmmoPrice", SetAmmoPrice},
      {"balance", Balance},
      {"setBalance", SetBalance},
      {"unlocked", Unlocked},
      {"unlock", Unlock},
      {"reload", Reload},
      {"report", Report},
      {"aiNames", AiNames},
      {"equipment", Equipment},
      {"equipped", Equipped},
      {"setEquipment", SetEquipment},
      {nullptr, nullptr},
  };
  lua_createtable(L, 0, 22);
  luaL_setfuncs(L, kShared, 0);
  PushModClosure(L, Drive, mod);
  lua_setfield(L, -2, "drive");
}

void ClearDrives() { speciesDrives.clear(); }

bool SpeciesDrive(int creature) {
  lua_State* L = state;
  if (!L || speciesDrives.empty() || creature < 0 || creature >= kCreatureSlots) return false;
  const Character& c = CharactersManager::GetInstance()->m_characters[creature];
  const int type = c.cType;
  const auto it = speciesDrives.find(type);
  if (it == speciesDrives.end()) return false;
  // The call may replace or remove the entry: what ran is kept here.
  const struct SpeciesDrive ran = it->second;
  if (!lua_checkstack(L, 6)) return true;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ran.ref);
  lua_createtable(L, 0, 2);
  PushCreature(L, creature);
  lua_setfield(L, -2, "creature");
  lua_pushnumber(L, CurrentAiFrame().dt);
  lua_setfield(L, -2, "dt");
  // As under a function brain: a kill, a removal or a spawn waits for the
  // tick instead of changing the slots the AI pass walks.
  AddDeferDepth(1);
  const bool ok = ProtectedCall(L, 1, 0, ran.mod, "content.drive");
  AddDeferDepth(-1);
  if (state != L) return true;
  const auto now = speciesDrives.find(type);
  if (now == speciesDrives.end() || now->second.serial != ran.serial) return true;
  struct SpeciesDrive& entry = now->second;
  // Counted by frames, not calls: the drive runs once a creature, so a
  // frame with any failed call is one failing frame, and a frame without
  // one (or without a call) ends the row.
  if (ok || (entry.failures > 0 && entry.failedTick == ticks)) return true;
  const bool row = entry.failures > 0 && entry.failedTick + 1 == ticks;
  entry.failures = row ? entry.failures + 1 : 1;
  entry.failedTick = ticks;
  if (entry.failures >= kDriveFailureLimit) {
    Log(entry.mod, "a species drive failed in 20 frames in a row and was removed (the species' own AI runs again)",
        true);
    DropDrive(L, type);
  }
  return true;
}

}  // namespace Scripts
