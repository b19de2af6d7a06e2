// The libraries of the hunt's gear, registered together once per state:
// `weapons` (the weapon definitions as WeaponDef handles and the three
// multipliers of every shot). The equipment, hunt and profile libraries
// join this registrar after it.
#include <cstdint>
#include <limits>

#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Creatures.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime.h"

namespace Scripts {

namespace {

int WeaponsGet(lua_State* L) {
  if (lua_type(L, 1) == LUA_TNUMBER) {
    // Checked whole before narrowing: 2^32 + 2 is no weapon 2.
    const lua_Integer type = luaL_checkinteger(L, 1);
    const bool fits = type >= std::numeric_limits<std::int32_t>::min() && type <= std::numeric_limits<std::int32_t>::max();
    const Content::WeaponDef* def = fits ? Content::WeaponByType(static_cast<int>(type)) : nullptr;
    if (!def) luaL_error(L, "weapons.get: %I is not a weapon type (weapons.list() lists them)", type);
    PushWeaponDef(L, def->type);
    return 1;
  }
  const char* id = luaL_checkstring(L, 1);
  const Content::WeaponDef* def = Content::FindWeapon(id);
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
    lua_rawseti(L, -2, ++n);
  }
  return 1;
}

int WeaponsSpreadScale(lua_State* L) {
  float& scale = Data::GetOverrides().spreadScale;
  SetJournalledFloat(L, &scale, 1, "weapons.spreadScale", 0, 100);
  lua_pushnumber(L, scale);
  return 1;
}

int WeaponsRangeScale(lua_State* L) {
  float& scale = Data::GetOverrides().rangeScale;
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

}  // namespace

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
  luaL_newlib(L, kWeapons);
  RegisterLibrary(L, "weapons");
}

}  // namespace Scripts
