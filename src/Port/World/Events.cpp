// The population system's script events.
#include <lua.hpp>

#include "Port/Scripts/Creatures.h"
#include "Port/Scripts/Scripts.h"
#include "Port/World/Populations.h"
#include "Port/World/Zones.h"

namespace world3 {

bool HasEventHandlers(const char* event) { return Scripts::HasHandlers(event); }

void EmitZoneEvent(const char* event, int zoneId, int character) {
  lua_State* L = Scripts::state;
  if (!L || !HasEventHandlers(event)) return;
  const int top = lua_gettop(L);
  lua_createtable(L, 0, 4);
  lua_pushstring(L, event);
  lua_setfield(L, -2, "name");
  if (FindZone(zoneId)) {
    Scripts::PushObject(L, "veld.zones", "Zone", zoneId);
  } else {
    lua_pushnil(L);
  }
  lua_setfield(L, -2, "zone");
  if (character >= 0) {
    Scripts::PushCreature(L, character);
    lua_setfield(L, -2, "creature");
  }
  lua_pushboolean(L, character < 0);
  lua_setfield(L, -2, "hunter");
  Scripts::Dispatch(L, event);
  lua_settop(L, top);
}

}  // namespace world3
