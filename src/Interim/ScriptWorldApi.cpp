// Stand-in for the parts of the script library of the world, creatures and
// AI not built yet: no zone can be made, so a new zone's shape gives nil.
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Creatures.h"
#include "Port/Scripts/Hooks.h"
#include "Port/Scripts/Runtime.h"

namespace Scripts {

int ReadZoneShape(lua_State* L, const char*) {
  lua_pushnil(L);
  return 1;
}

}  // namespace Scripts
