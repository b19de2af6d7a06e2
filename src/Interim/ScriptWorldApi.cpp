// Stand-in for the script library of the world, creatures and AI until it
// is built: no zone can be made, so a new zone's shape gives nil.
#include "Port/Scripts/Api.h"

namespace Scripts {

int ReadZoneShape(lua_State* L, const char*) {
  lua_pushnil(L);
  return 1;
}

}  // namespace Scripts
