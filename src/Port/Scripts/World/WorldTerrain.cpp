// The world library's terrain entries that use the population system:
// world.randomPoint (with the random point routine that z:randomPoint
// shares), world.slope and world.nearWater. The zones a draw uses are
// copies made after the last call that can raise, in a scope of their own.
#include <cmath>
#include <cstdio>
#include <string>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Json.h"
#include "Port/Scripts/World/ZoneLibrary.h"
#include "Port/World/World3.h"

namespace Scripts {

namespace {

// A number argument (or the number at a stack position) that must be
// finite as a float.
float FiniteArgument(lua_State* L, int arg, const char* what) { return static_cast<float>(UsableNumber(L, arg, what)); }

// An optional distance of the options table at index: 0 when absent.
float OptionDistance(lua_State* L, int index, const char* key) {
  float value = 0;
  // getfield pushes a value even for a missing key (nil), so the single pop below balances both
  // cases.
  if (lua_getfield(L, index, key) != LUA_TNIL) {
    char what[48];
    std::snprintf(what, sizeof what, "randomPoint: %s", key);
    value = FiniteArgument(L, lua_gettop(L), what);
  }
  lua_pop(L, 1);
  return value;
}

int WorldRandomPoint(lua_State* L) {
  // 0 stands for no zone: RandomPoint then draws from the whole map.
  int zoneId = 0;
  if (lua_istable(L, 1)) {
    if (lua_getfield(L, 1, "zone") != LUA_TNIL) {
      const world3::Zone* zone = ToZone(L, -1);
      if (!zone) return luaL_error(L, "world.randomPoint: no zone %s", luaL_tolstring(L, -1, nullptr));
      // Only the id goes on, because RandomPoint makes many Lua calls before it looks the zone up
      // again; the pointer found here is not used after this line.
      zoneId = zone->id;
    }
    lua_pop(L, 1);
  }
  return RandomPoint(L, zoneId, 1);
}

int WorldSlope(lua_State* L) {
  const float x = FiniteArgument(L, 1, "world.slope");
  const float z = FiniteArgument(L, 2, "world.slope");
  lua_pushnumber(L, world3::TerrainSlopeAt(x, z));
  return 1;
}

int WorldNearWater(lua_State* L) {
  const float x = FiniteArgument(L, 1, "world.nearWater");
  const float z = FiniteArgument(L, 2, "world.nearWater");
  // Without a third argument, or with nil, the search reaches 1024 units.
  const float radius = lua_isnoneornil(L, 3) ? 1024.0f : FiniteArgument(L, 3, "world.nearWater");
  lua_pushboolean(L, world3::IsNearWater(x, z, radius));
  return 1;
}

}  // namespace

// The test RandomPoints calls for a drawn point, with the RandomPointOptions as its untyped last
// argument. A point passes when it meets the conditions zone, lies within the hunter distances
// and, if a species is given, is a good place for that species.
bool AcceptRandomPoint(float x, float z, void* options) {
  const RandomPointOptions& o = *static_cast<const RandomPointOptions*>(options);
  if (!o.conditions->Contains(x, z, 0, false)) return false;
  if (o.minHunterDistance > 0 || o.maxHunterDistance > 0) {
    const float d = std::sqrt((x - o.hunterX) * (x - o.hunterX) + (z - o.hunterZ) * (z - o.hunterZ));
    if (d < o.minHunterDistance) return false;
    // A maximum of 0 means no upper limit. With minimum 500 and maximum 0, a point 400 away fails
    // above and one 9000 away passes here.
    if (o.maxHunterDistance > 0 && d > o.maxHunterDistance) return false;
  }
  return o.species < 0 || IsGoodPlace(Math::Vector3{x, 0, z}, o.species);
}

// Used when points are drawn from the circle around the hunter: that circle knows nothing of the
// zone asked for, so the zone is tested here before the other conditions.
bool AcceptRandomPointInZone(float x, float z, void* options) {
  const RandomPointOptions& o = *static_cast<const RandomPointOptions*>(options);
  return o.area->Contains(x, z, 0, false) && AcceptRandomPoint(x, z, options);
}

// Pushes x and z and returns 2, or returns 0 results when no hunt runs, the zone is gone or no
// drawn point was accepted; a script then reads nil. Bad options raise an error instead. zoneId 0
// means the whole map, and optionsIndex may point at something other than a table, which leaves
// the defaults.
int RandomPoint(lua_State* L, int zoneId, int optionsIndex) {
  if (!world3::IsHuntRunning()) return 0;
  optionsIndex = lua_absindex(L, optionsIndex);
  const bool table = lua_istable(L, optionsIndex);
  const char* json = nullptr;
  std::size_t size = 0;
  bool landOnly = true;
  float minDistance = 0, maxDistance = 0;
  int species = -1;
  if (table) {
    PushPlainValue(L, optionsIndex, true);
    // By name before the JSON text, which has no NaN.
    CheckTableNumbers(L, -1, "randomPoint");
    // The zone was already resolved by the caller into zoneId, so the key is taken out of the copy
    // before the text goes to the zone parser. The script's own table is untouched.
    lua_pushnil(L);
    lua_setfield(L, -2, "zone");
    PushJsonText(L, -1, false);
    // The text belongs to the Lua string on the stack. That string is left there until the
    // function returns, because json is read again for the draw.
    json = lua_tolstring(L, -1, &size);
    char failure[1024] = "";
    bool failed = false;
    {
      world3::Zone probe;
      std::string message;
      // A trial parse, only to find out whether the text is good. The message is copied to the
      // plain buffer so that the zone and the string are destroyed before luaL_error jumps out.
      if (!world3::ParseZoneText(std::string(json, size), probe, message)) {
        failed = true;
        std::snprintf(failure, sizeof failure, "%s", message.c_str());
      }
    }
    if (failed) return luaL_error(L, "%s", failure);
    const bool water = lua_getfield(L, optionsIndex, "water") != LUA_TNIL;
    const bool land = lua_getfield(L, optionsIndex, "land") != LUA_TNIL;
    lua_pop(L, 2);
    // Land is the default only when neither key is present. Since the test is against nil, {water
    // = false} also counts as given and switches the default off.
    landOnly = !water && !land;
    minDistance = OptionDistance(L, optionsIndex, "minHunterDistance");
    maxDistance = OptionDistance(L, optionsIndex, "maxHunterDistance");
    if (lua_getfield(L, optionsIndex, "species") != LUA_TNIL) {
      if (lua_isinteger(L, -1)) {
        const lua_Integer type = lua_tointeger(L, -1);
        // 300 becomes -1 and raises the error below. A float such as 3.0 is no integer to Lua, so
        // it goes to ParseSpeciesRef as the text "3.0".
        species = type < 0 || type > 255 ? -1 : static_cast<int>(type);
      } else {
        species = world3::ParseSpeciesRef(luaL_checkstring(L, -1));
      }
      if (species < 0) return luaL_error(L, "unknown species \"%s\"", luaL_tolstring(L, -1, nullptr));
    }
    lua_pop(L, 1);
  }
  const Player* hunter = Game::GetInstance()->player;
  bool found = false;
  float x = 0, z = 0;
  {
    world3::Zone conditions;
    std::string message;
    // The result is not looked at, since the same text has already passed the trial parse.
    if (json) world3::ParseZoneText(std::string(json, size), conditions, message);
    // The options act as conditions only. Where points are drawn comes from area or the circle
    // below, so the kind is put back to the map whatever the text gave.
    conditions.kind = world3::kZoneMap;
    if (landOnly) conditions.water = 1;
    world3::Zone area;
    area.kind = world3::kZoneMap;
    const world3::Zone* named = zoneId > 0 ? world3::FindZone(zoneId) : nullptr;
    if (named) area = *named;
    // An id whose zone has gone meanwhile draws nothing and must not fall back to the whole map.
    if (zoneId <= 0 || named) {
      RandomPointOptions options;
      options.conditions = &conditions;
      options.minHunterDistance = minDistance;
      options.maxHunterDistance = maxDistance;
      options.species = species;
      options.hunterX = hunter ? hunter->x : 0;
      options.hunterZ = hunter ? hunter->z : 0;
      options.area = &area;
      // With a maximum distance the points come from a circle of that radius around the hunter,
      // and area moves into the accept test. Drawing from a large area instead would spend most
      // draws on points too far away.
      if (maxDistance > 0) {
        world3::Zone around;
        around.kind = world3::kZoneCircle;
        around.x = options.hunterX;
        around.z = options.hunterZ;
        around.radius = maxDistance;
        found = around.RandomPoints(600, x, z, AcceptRandomPointInZone, &options);
      } else {
        found = area.RandomPoints(400, x, z, AcceptRandomPoint, &options);
      }
    }
  }
  if (!found) return 0;
  lua_pushnumber(L, x);
  lua_pushnumber(L, z);
  return 2;
}

// Expects the world table at the stack top and leaves it there: each setfield pops the function
// just pushed.
void RegisterWorldTerrain(lua_State* L) {
  lua_pushcfunction(L, WorldRandomPoint);
  lua_setfield(L, -2, "randomPoint");
  lua_pushcfunction(L, WorldSlope);
  lua_setfield(L, -2, "slope");
  lua_pushcfunction(L, WorldNearWater);
  lua_setfield(L, -2, "nearWater");
}

}  // namespace Scripts
