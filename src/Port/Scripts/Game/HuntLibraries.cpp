// The libraries of the hunt's gear, registered together once per state:
// `weapons` (the weapon definitions as WeaponDef handles and the three
// multipliers of every shot), `equipment` (the hunter's equipment switches
// of the running hunt), `hunt` (HuntLibrary.cpp) and `profile` (the
// player's saved counts, each change logged, never journalled: they are
// the player's own). The hunt test and the hunt's value functions that
// these libraries share live here too.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <string>

#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Player.h"
#include "Game/ProfileManager.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

namespace {

// The argument's real type picks the path: the number 2 is looked up as a weapon type, while the
// string "2" is looked up as an id. A number with a fraction is refused by luaL_checkinteger.
int WeaponsGet(lua_State* L) {
  if (lua_type(L, 1) == LUA_TNUMBER) {
    // Checked whole before narrowing: 2^32 + 2 is no weapon 2.
    const lua_Integer type = luaL_checkinteger(L, 1);
    const bool fits = type >= std::numeric_limits<std::int32_t>::min() && type <= std::numeric_limits<std::int32_t>::max();
    const Content::WeaponDef* def = fits ? Content::WeaponByType(static_cast<int>(type)) : nullptr;
    // luaL_error does not return, so def is not null past this line.
    if (!def) luaL_error(L, "weapons.get: %I is not a weapon type (weapons.list() lists them)", type);
    PushWeaponDef(L, def->type);
    return 1;
  }
  const char* id = luaL_checkstring(L, 1);
  const Content::WeaponDef* def = Content::FindWeapon(id);
  // A definition with a negative type counts as unknown here, just as WeaponsList leaves it out,
  // so the ids that work are the ones a script can find in the list.
  if (!def || def->type < 0) luaL_error(L, "weapons.get: unknown weapon \"%s\" (weapons.list() lists them)", id);
  PushWeaponDef(L, def->type);
  return 1;
}

int WeaponsList(lua_State* L) {
  lua_newtable(L);
  int n = 0;
  for (const Content::WeaponDef* def : Content::WeaponList()) {
    if (def->type < 0) continue;
    PushWeaponDef(L, def->type);
    // The index grows only for listed weapons, so skipped definitions leave no holes and the
    // script's length operator and ipairs see the whole array.
    lua_rawseti(L, -2, ++n);
  }
  return 1;
}

int WeaponsSpreadScale(lua_State* L) {
  float& scale = Data::GetOverrides().spreadScale;
  // The reference points into the overrides themselves, so the push below reads the value as it
  // stands after this call, whether or not an argument was given.
  SetJournalledFloat(L, &scale, 1, "weapons.spreadScale", 0, 100);
  lua_pushnumber(L, scale);
  return 1;
}

int WeaponsRangeScale(lua_State* L) {
  float& scale = Data::GetOverrides().rangeScale;
  // The lower bound is 0.01 and not 0 as for spread and recoil: a script cannot bring the range
  // down to nothing.
  SetJournalledFloat(L, &scale, 1, "weapons.rangeScale", 0.01f, 10);
  lua_pushnumber(L, scale);
  return 1;
}

int WeaponsRecoilScale(lua_State* L) {
  float& scale = Data::GetOverrides().recoilScale;
  SetJournalledFloat(L, &scale, 1, "weapons.recoilScale", 0, 100);
  lua_pushnumber(L, scale);
  return 1;
}

// The equipment switches: with an argument (its Lua truth) in a hunt the
// hunter's flag is set; the flag is the answer, nothing outside a hunt.
template <unsigned char Player::*Flag>
int EquipmentSwitch(lua_State* L) {
  // Only a missing argument makes this a read. An explicit nil is an argument, and it switches the
  // flag off.
  const bool write = !lua_isnone(L, 1);
  // A write outside a hunt raises, while a read there quietly returns nothing. Past both tests the
  // player pointer is known not to be null.
  if (write) RequireHunt(L);
  if (!InHunt()) return 0;
  Player* hunter = Game::GetInstance()->player;
  // In Lua only nil and false are untrue, so passing 0 sets the flag to 1.
  if (write) hunter->*Flag = lua_toboolean(L, 1) ? 1 : 0;
  lua_pushboolean(L, hunter->*Flag != 0);
  return 1;
}

// Read only: unlike the switches above, an argument is ignored and changes nothing.
int EquipmentObserver(lua_State* L) {
  if (!InHunt()) return 0;
  lua_pushboolean(L, Game::GetInstance()->player->observer != 0);
  return 1;
}

// A reference to the manager's own record, not a copy: the addresses taken from it below are
// written through directly.
PlayerProfile& Profile() { return ProfileManager::GetInstance()->playerProfile; }

int ProfileCredits(lua_State* L) { return ProfileIntValue(L, &Profile().score, "credits", 999999999); }
int ProfileRelocations(lua_State* L) { return ProfileIntValue(L, &Profile().relocates, "relocations", 999999); }
// In a hunt of the first game the interface's resupplies left follow a
// write; the second game's interface keeps its own count.
int ProfileResupplies(lua_State* L) {
  const bool write = !lua_isnone(L, 1);
  // Raises on a bad value before the interface's count is touched. It leaves the count on the
  // stack, and that is the one result returned at the end.
  ProfileIntValue(L, &Profile().resupplies, "resupplies", 999999);
  if (write && Port::GetCurrentGame() != 1 && Game::GetInstance()->currentStage == kGameStageGame) {
    GameGUI::GetInstance()->m_resupplies = Profile().resupplies;
  }
  return 1;
}

int ProfileTrophies(lua_State* L) {
  ProfileManager* manager = ProfileManager::GetInstance();
  lua_newtable(L);
  int n = 0;
  for (int slot = 0; slot < kTrophySlotCount; ++slot) {
    const TrophyItem& t = manager->playerProfile.trophies[slot];
    // A negative ctype marks an empty slot. The entries are packed, so the array index is not the
    // slot: with slots 0 and 3 filled, entries 1 and 2 carry slot = 0 and slot = 3.
    if (t.ctype < 0) continue;
    lua_createtable(L, 0, 8);
    lua_pushinteger(L, slot);
    lua_setfield(L, -2, "slot");
    PushTypeName(L, t.ctype);
    lua_setfield(L, -2, "species");
    lua_pushinteger(L, t.weapon);
    lua_setfield(L, -2, "weapon");
    lua_pushinteger(L, t.phase);
    lua_setfield(L, -2, "time");
    lua_pushinteger(L, t.score);
    lua_setfield(L, -2, "points");
    lua_pushnumber(L, t.scale);
    lua_setfield(L, -2, "scale");
    lua_pushnumber(L, t.range);
    lua_setfield(L, -2, "range");
    // The lock is kept in a separate record, matched to the trophy by the same slot number.
    lua_pushboolean(L, manager->trophyProfile.items[slot].isLocked != 0);
    lua_setfield(L, -2, "locked");
    lua_rawseti(L, -2, ++n);
  }
  return 1;
}

// A new table with the numbers of this moment; it does not follow later play, and changing it does
// not change the profile.
int ProfileStats(lua_State* L) {
  const PlayerProfile& p = Profile();
  lua_createtable(L, 0, 7);
  lua_pushnumber(L, p.timePlayed);
  lua_setfield(L, -2, "timePlayed");
  lua_pushnumber(L, p.pathTraveled);
  lua_setfield(L, -2, "distance");
  lua_pushinteger(L, p.shotsMade);
  lua_setfield(L, -2, "shots");
  lua_pushinteger(L, p.shotsSucceed);
  lua_setfield(L, -2, "hits");
  lua_pushinteger(L, p.arcadeScore);
  lua_setfield(L, -2, "surviveScore");
  lua_pushinteger(L, p.arcadeWaves);
  lua_setfield(L, -2, "surviveWaves");
  lua_pushnumber(L, p.arcadeTime);
  lua_setfield(L, -2, "surviveTime");
  return 1;
}

int ProfileFieldList(lua_State* L) {
  Data::PushFields(L, Data::ProfileFields(), true);
  return 1;
}

// The profile table's bases: the profile record, the item-status record.
void ProfileBases(void* bases[2]) {
  ProfileManager* manager = ProfileManager::GetInstance();
  // The order is fixed by the field table: a field's baseSlot is an index into this array, so
  // swapping the two would send reads and writes to the wrong record.
  bases[0] = &manager->playerProfile;
  bases[1] = &manager->itemsStatus;
}

int ProfileGet(lua_State* L) {
  const Data::Field& field = CheckFieldName(L, 1, Data::ProfileFields(), "profile.get");
  void* bases[2];
  ProfileBases(bases);
  Data::PushValue(L, bases, field);
  return 1;
}

int ProfileSet(lua_State* L) {
  const Data::Field& field = CheckFieldName(L, 1, Data::ProfileFields(), "profile.set");
  void* bases[2];
  ProfileBases(bases);
  // The name and the value are both checked before anything is logged or written, so a refused
  // call leaves the profile as it was.
  const double value = Data::CheckValue(L, 2, bases, field, "profile.set");
  // Must be read before Write, which overwrites it; the log line needs both numbers.
  const double old = Data::ReadNumber(bases, field);
  LogProfileChange(field.alias ? field.alias : field.name, static_cast<long long>(std::trunc(old)),
                   static_cast<long long>(std::trunc(value)));
  Data::Write(bases, field, value);
  // Runs last so that it finds the new value in place, and gets the record that holds the field,
  // not the whole array.
  if (field.afterWrite) field.afterWrite(bases[field.baseSlot]);
  return 0;
}

}  // namespace

// Both halves are needed: callers such as EquipmentSwitch use the player pointer on the strength
// of this test alone.
bool InHunt() {
  const Game* game = Game::GetInstance();
  return game->currentStage == kGameStageGame && game->player != nullptr;
}

// Raises a Lua error and so does not come back outside a hunt; code after the call may rely on the
// player.
void RequireHunt(lua_State* L) {
  if (!InHunt()) luaL_error(L, "not in a hunt (test game.inHunt() first)");
}

// Shared getter and setter: with an argument it writes first and then answers with the value now
// stored. A write outside a hunt raises, a read there returns nothing. IntegerIn raises on a bad
// number, so the target changes only when the value is good.
int HuntIntValue(lua_State* L, std::int32_t* target, unsigned max, const char* label) {
  if (!lua_isnone(L, 1)) {
    RequireHunt(L);
    // Checked whole before narrowing: 2^32 + 1 is no 1.
    *target = IntegerIn(L, 1, label, 0, max);
  }
  if (!InHunt()) return 0;
  lua_pushinteger(L, *target);
  return 1;
}

// The same pattern for floats, with one fixed range of 0 to 1000000 for every value that uses it.
int HuntFloatValue(lua_State* L, float* target, const char* label) {
  if (!lua_isnone(L, 1)) {
    RequireHunt(L);
    *target = static_cast<float>(NumberIn(L, 1, label, 0, 1000000));
  }
  if (!InHunt()) return 0;
  lua_pushnumber(L, *target);
  return 1;
}

void LogProfileChange(const char* name, long long old, long long now) {
  // Writing the value that is already there leaves no log line. A change from 100 to 250 credits
  // is logged as "profile.credits: 100 -> 250".
  if (old == now) return;
  Log(CurrentMod(), "profile." + std::string(name) + ": " + std::to_string(old) + " -> " + std::to_string(now), false);
}

// Unlike HuntIntValue there is no hunt test: the saved counts can be read and written at any
// stage, and there is always one result.
int ProfileIntValue(lua_State* L, std::int32_t* target, const char* name, unsigned max) {
  if (!lua_isnone(L, 1)) {
    // Checked whole before narrowing: 2^32 + 1 is no 1.
    char label[48];
    // A plain array, cut to its size by snprintf, holds the label, so nothing needs a destructor
    // when IntegerIn raises.
    std::snprintf(label, sizeof label, "profile.%s", name);
    const std::int32_t value = IntegerIn(L, 1, label, 0, max);
    // Logged before the assignment, while the target still holds the old value.
    LogProfileChange(name, *target, value);
    *target = value;
  }
  lua_pushinteger(L, *target);
  return 1;
}

void RegisterHunt(lua_State* L) {
  RegisterHandleTypes(L);
  static const luaL_Reg kWeapons[] = {
      {"get", WeaponsGet},
      {"list", WeaponsList},
      {"spreadScale", WeaponsSpreadScale},
      {"rangeScale", WeaponsRangeScale},
      {"recoilScale", WeaponsRecoilScale},
      {nullptr, nullptr},
  };
  // Each library is built as a table on top of the stack and then handed to RegisterLibrary under
  // its name, so the two calls belong together and their order matters.
  luaL_newlib(L, kWeapons);
  RegisterLibrary(L, "weapons");
  // The template makes a separate C function for each flag, so the switches need no upvalue to
  // know which field they serve.
  static const luaL_Reg kEquipment[] = {
      {"camouflage", EquipmentSwitch<&Player::camouflage>},
      {"scent", EquipmentSwitch<&Player::scent>},
      {"radar", EquipmentSwitch<&Player::radar>},
      {"tranquilizer", EquipmentSwitch<&Player::tranquilizer>},
      {"binoculars", EquipmentSwitch<&Player::binoculars>},
      {"observer", EquipmentObserver},
      {nullptr, nullptr},
  };
  luaL_newlib(L, kEquipment);
  RegisterLibrary(L, "equipment");
  PushHuntLibrary(L);
  RegisterLibrary(L, "hunt");
  static const luaL_Reg kProfile[] = {
      {"credits", ProfileCredits}, {"relocations", ProfileRelocations},
      {"resupplies", ProfileResupplies}, {"trophies", ProfileTrophies}, {"stats", ProfileStats},
      {"fields", ProfileFieldList}, {"get", ProfileGet},
      {"set", ProfileSet}, {nullptr, nullptr},
  };
  luaL_newlib(L, kProfile);
  RegisterLibrary(L, "profile");
}

}  // namespace Scripts
