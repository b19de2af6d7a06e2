// The handle types that the game, player, hunt and world libraries share:
// a species, a weapon definition, one of the hunter's weapon slots, the
// weather, the wind and the hunt rules. All six are defined together by
// whichever registrar runs first in a state. A handle holds a number (or
// a byte nothing reads) and no pointer into the game; it answers a read
// with its methods first, and its text form and equality. The species
// arguments, the target argument and the four-channel colour argument of
// the libraries are read here too.
#include <cstdint>
#include <cstdio>
#include <string>

#include "Game/CharactersManager.h"
#include "Port/Data/Data.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/World/World.h"

namespace Scripts {

namespace {

// The handle types in the order of the templates' numbers below.
struct HandleKind {
  const char* type;
};
constexpr HandleKind kKinds[] = {
    {kSpeciesType}, {kWeaponDefType}, {kWeaponSlotType}, {kWeatherType}, {kWindType}, {kHuntRulesType},
};

// The number a handle of a numbered type holds.
std::int32_t HeldNumber(lua_State* L, const char* type) {
  return *static_cast<const std::int32_t*>(luaL_checkudata(L, 1, type));
}

template <int K>
int NumberedEq(lua_State* L) {
  const void* a = luaL_testudata(L, 1, kKinds[K].type);
  const void* b = luaL_testudata(L, 2, kKinds[K].type);
  lua_pushboolean(L, a && b && *static_cast<const std::int32_t*>(a) == *static_cast<const std::int32_t*>(b));
  return 1;
}

void PushWeaponId(lua_State* L, int type) {
  const std::string id = WeaponTypeName(type);
  lua_pushlstring(L, id.data(), id.size());
}

int SpeciesToString(lua_State* L) {
  const int type = HeldNumber(L, kSpeciesType);
  PushSpeciesId(L, type);
  lua_pushfstring(L, "Species %s (type %d)", lua_tostring(L, -1), type);
  return 1;
}

int WeaponToString(lua_State* L) {
  const int type = HeldNumber(L, kWeaponDefType);
  PushWeaponId(L, type);
  lua_pushfstring(L, "Weapon %s (type %d)", lua_tostring(L, -1), type);
  return 1;
}

template <int K>
int FixedToString(lua_State* L) {
  luaL_checkudata(L, 1, kKinds[K].type);
  lua_pushstring(L, kKinds[K].type);
  return 1;
}

void PushNumbered(lua_State* L, const char* type, int number) {
  *static_cast<std::int32_t*>(lua_newuserdatauv(L, sizeof(std::int32_t), 0)) = number;
  luaL_setmetatable(L, type);
}

float Unit(lua_Number v) { return v > 1 ? 1.0f : v >= 0 ? static_cast<float>(v) : 0.0f; }

}  // namespace

void DefineHandleTypes(lua_State* L) {
  lua_pop(L, 1);
  // The other types' own methods and properties come with their libraries.
  DefineHandleType(L, kSpeciesType, SpeciesIndex, SpeciesNewIndex, SpeciesToString, NumberedEq<0>, kSpeciesMethods);
  DefineHandleType(L, kWeaponDefType, WeaponIndex, WeaponNewIndex, WeaponToString, NumberedEq<1>, kWeaponMethods);
  DefineHandleType(L, kWeaponSlotType, Slot_Index, Slot_NewIndex, Slot_ToString, Slot_Eq, kSlotMethods);
  DefineHandleType(L, kWeatherType, WeatherIndex, WeatherNewIndex, FixedToString<3>, RawEqual, kWeatherMethods);
  DefineHandleType(L, kWindType, WindIndex, Wind_NewIndex, FixedToString<4>, RawEqual, kWindMethods);
  DefineHandleType(L, kHuntRulesType, Rules_Index, Rules_NewIndex, Rules_ToString, RawEqual, nullptr);
}

void RegisterHandleTypes(lua_State* L) {
  if (lua_getfield(L, LUA_REGISTRYINDEX, kSpeciesType) != LUA_TNIL) {
    lua_pop(L, 1);
    return;
  }
  DefineHandleTypes(L);
}

bool FindMethod(lua_State* L, const char* name) {
  const int top = lua_gettop(L);
  if (!lua_getmetatable(L, 1)) return false;
  if (lua_getfield(L, -1, "methods") != LUA_TTABLE) {
    lua_settop(L, top);
    return false;
  }
  lua_remove(L, -2);
  if (lua_getfield(L, -1, name) == LUA_TNIL) {
    lua_settop(L, top);
    return false;
  }
  return true;
}

void PushSpeciesHandle(lua_State* L, int type) { PushNumbered(L, kSpeciesType, type); }
void PushWeaponDef(lua_State* L, int type) { PushNumbered(L, kWeaponDefType, type); }
void PushWeaponSlot(lua_State* L, int slot) { PushNumbered(L, kWeaponSlotType, slot); }

int ToSpeciesType(lua_State* L, int index) {
  const void* held = luaL_testudata(L, index, kSpeciesType);
  return held ? *static_cast<const std::int32_t*>(held) : -1;
}

int CheckSpecies(lua_State* L) {
  const int held = ToSpeciesType(L, 1);
  if (held >= 0) return held;
  if (lua_type(L, 1) == LUA_TNUMBER) {
    // Checked whole before narrowing: 2^32 + 12 is no species 12.
    const lua_Integer type = luaL_checkinteger(L, 1);
    if (type < 0 || type > 255) luaL_error(L, "species type %I is not 0-255", type);
    return static_cast<int>(type);
  }
  const char* name = luaL_checkstring(L, 1);
  if (const Content::SpeciesDef* def = Content::FindSpecies(name); def && def->type >= 0 && def->type <= 255) {
    return def->type;
  }
  const int type = devworld::SpeciesTypeByName(name);
  if (type >= 0 && type <= 255) return type;
  return luaL_error(L, "unknown species \"%s\" (world.species() lists them)", name);
}

const Data::Field& CheckFieldName(lua_State* L, int arg, const Data::FieldTable& table, const char* label) {
  const char* name = luaL_checkstring(L, arg);
  const Data::Field* field = table.Find(name);
  if (!field) luaL_error(L, "%s: no field \"%s\" (fields() lists them)", label, name);
  return *field;
}

int CheckTarget(lua_State* L, bool* hunter) {
  if (lua_isnoneornil(L, 2) || (lua_type(L, 2) == LUA_TSTRING && std::string(lua_tostring(L, 2)) == "hunter")) {
    *hunter = true;
    return -1;
  }
  *hunter = false;
  return CheckCreature(L, 2);
}

int CheckColor4(lua_State* L, float rgba[4]) {
  if (lua_istable(L, 3)) {
    static const char* const kChannels[4] = {"r", "g", "b", "a"};
    int mask = 0;
    for (int i = 0; i < 4; ++i) {
      if (lua_getfield(L, 3, kChannels[i]) == LUA_TNIL) {
        lua_pop(L, 1);
        lua_rawgeti(L, 3, i + 1);
      }
      if (lua_type(L, -1) == LUA_TNUMBER) {
        rgba[i] = Unit(lua_tonumber(L, -1));
        mask |= 1 << i;
      }
      lua_pop(L, 1);
    }
    return mask;
  }
  const std::uint32_t color = CheckColor(L, 3, PackColor(255, 255, 255, 255));
  for (int i = 0; i < 4; ++i) rgba[i] = static_cast<float>((color >> (8 * i)) & 0xff) / 255.0f;
  return 15;
}

}  // namespace Scripts
