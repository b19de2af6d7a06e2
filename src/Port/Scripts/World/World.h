#pragma once
// The scripts' world library (World.cpp). Main thread only.

#include <vector>

#include <lua.hpp>

#include "Core/Math.h"

namespace Data {
struct Field;
}

namespace Scripts {

// The species named by the argument: a SpeciesHandle, a whole number taken
// as it is, or a content species id or species name; a fraction raises the
// standard integer error, a negative number or an unknown name "unknown
// species ...".
int SpeciesArg(lua_State* L, int arg);
// What world.creatures, world.nearest and world.count keep.
struct CreatureFilter {
  int species = -1;  // -1 every species
  bool dead = false;  // dead ones instead of living ones
  bool all = false;   // living and dead alike
  bool hasPoint = false;
  float x = 0, z = 0;  // the centre when hasPoint
  float radius = -1;   // below 0 no limit
  int team = -1000;    // -1000 every team
};
// The filter of argument 1: a species (text or number), a table of the
// fields, or anything else for none.
CreatureFilter ReadCreatureFilter(lua_State* L);
// The creatures the filter keeps, nearest to its centre (its point, else
// the hunter in a hunt, else 0, 0) first, ties by index; the hunter's
// figure and slots the developer tools freed are never among them.
std::vector<int> FindCreatures(const CreatureFilter& filter);
int WorldCreatures(lua_State* L);
int WorldNearest(lua_State* L);
int WorldCount(lua_State* L);

// What the line from start to end hits first: its kind ("terrain",
// "water", "object", "creature"), the hit point 16 units short of it (32
// for a creature) and the creature's handle or nil; 5 results, or 0 when
// nothing is hit.
int PushTraceHit(lua_State* L, Math::Vector3 start, Math::Vector3 end);

// world.weather and world.wind (WeatherHandles.cpp): the handle types'
// methods, reads and writes.
extern const luaL_Reg kWeatherMethods[];
extern const luaL_Reg kWindMethods[];
int WeatherIndex(lua_State* L);
int WeatherNewIndex(lua_State* L);
int WindIndex(lua_State* L);
int Wind_NewIndex(lua_State* L);
// The journalled write of a weather field for this map load: the light
// table's entry first for a sun or shadow channel, the water type's colour
// bytes for a water colour, then the value, then the field's follow-up.
void WeatherWrite(const Data::Field& field, double value);
// The colour at argument 3 (Scripts::CheckColor4) into the channels it
// gives of the colour key ("sunColor" ...), each by WeatherWrite.
void SetWeatherColour(lua_State* L, const char* key, int channels);
// A table {r, g, b[, a]} of the colour key's fields.
void PushWeatherColour(lua_State* L, const char* key, int channels);

// world.time, world.nextTime and the weather and wind handles on the world
// table at the stack top (the shared handle types defined first when they
// are missing).
void RegisterWorldFields(lua_State* L);
// Builds the world table and registers it as the library "world".
void RegisterWorld(lua_State* L);

}  // namespace Scripts
