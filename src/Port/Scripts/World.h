#pragma once
// The scripts' world library (World.cpp). Main thread only.

#include <lua.hpp>

namespace Scripts {

// The species named by the argument: a SpeciesHandle, a whole number taken
// as it is, or a content species id or species name; a fraction raises the
// standard integer error, a negative number or an unknown name "unknown
// species ...".
int SpeciesArg(lua_State* L, int arg);
// The weather and wind handles on the world table at the stack top (the
// shared handle types defined first when they are missing).
void RegisterWorldFields(lua_State* L);
// Builds the world table and registers it as the library "world".
void RegisterWorld(lua_State* L);

}  // namespace Scripts
