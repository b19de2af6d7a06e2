// The population system's script events.
#include <lua.hpp>

#include <cstring>

#include "Port/Scripts/Creatures.h"
#include "Port/Scripts/Scripts.h"
#include "Port/World/Groups.h"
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

namespace {

bool Is(const char* event, const char* name) { return std::strcmp(event, name) == 0; }

// The key of the other creature of the event.
const char* OtherKey(const char* event) {
  if (Is(event, "group_alert")) return "threat";
  if (Is(event, "group_flee")) return "from";
  if (Is(event, "group_kill")) return "killer";
  return "target";
}

}  // namespace

void EmitGroupEvent(const char* event, const GroupEvent& e) {
  lua_State* L = Scripts::state;
  if (!L || !HasEventHandlers(event)) return;
  const int top = lua_gettop(L);
  lua_createtable(L, 0, 8);
  lua_pushstring(L, event);
  lua_setfield(L, -2, "name");
  if (FindGroup(e.group)) {
    Scripts::PushObject(L, "veld.groups", "Group", e.group);
  } else {
    lua_pushnil(L);
  }
  lua_setfield(L, -2, "group");
  if (e.creature >= 0) {
    Scripts::PushCreature(L, e.creature);
    lua_setfield(L, -2, "creature");
  }
  if (e.other >= 0) {
    Scripts::PushCreature(L, e.other);
    lua_setfield(L, -2, OtherKey(event));
  }
  if (Is(event, "group_alert") || Is(event, "group_flee") || Is(event, "group_hunt") || Is(event, "group_attack")) {
    lua_pushboolean(L, e.hunter);
    lua_setfield(L, -2, "hunter");
  }
  if (e.cause) {
    lua_pushstring(L, e.cause);
    lua_setfield(L, -2, "cause");
  }
  if (e.hasPosition) {
    lua_pushnumber(L, e.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, e.z);
    lua_setfield(L, -2, "z");
  }
  if (e.distance > 0) {
    lua_pushnumber(L, e.distance);
    lua_setfield(L, -2, "distance");
  }
  Scripts::Dispatch(L, event);
  lua_settop(L, top);
}

}  // namespace world3
