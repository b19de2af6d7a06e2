// The population system's script events.
#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/World/Groups.h"
#include "Port/World/Populations.h"
#include "Port/World/Zones.h"

namespace world3 {

// Turns changes to zones, groups, spawn plans and populations into Lua tables and sends them to
// the script handlers. Each emitter returns early when there is no Lua state or no handler, so an
// event nobody listens to costs no table. Otherwise it wraps the building of its table and the
// call to Scripts::Dispatch in a lambda, which SendProtected runs under lua_pcall on the shared
// Scripts::state. Optional values are left out of the table, so a handler reads them as nil. Only
// the spawn event reads its table back, writing the handlers' answers into the caller's plan.
bool HasEventHandlers(const char* event) { return Scripts::HasHandlers(event); }

namespace {

// Builds and sends an event inside a protected call: an error while its
// table is made (the scripts' memory limit reached) comes back here, and
// never past the guards of the population walk or a group operation in
// the callers, which would stay raised for the rest of the run.
template <typename Body>
void SendProtected(lua_State* L, const char* event, Body& body) {
  // The height is noted so that the stack ends as it began on success and on error alike. If it
  // cannot grow, the event is dropped without a message.
  const int top = lua_gettop(L);
  if (!lua_checkstack(L, 3)) return;
  // A lambda without captures converts to a plain C function, so the body travels as a light
  // userdata. It lives in the emitter's frame, which outlasts the synchronous call. Keep objects
  // with destructors out of the bodies: a Lua built as C raises errors by longjmp, which skips
  // them.
  lua_pushcfunction(L, [](lua_State* state) -> int {
    Body* b = static_cast<Body*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    (*b)();
    return 0;
  });
  lua_pushlightuserdata(L, &body);
  // An error value can be something other than a string, such as a table; that prints as "an
  // error".
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
    const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "an error";
    std::fprintf(stderr, "world3: %s not sent: %s\n", event, message);
  }
  lua_settop(L, top);
}

}  // namespace

void EmitZoneEvent(Scripts::EventName event, int zoneId, int character) {
  lua_State* L = Scripts::state;
  if (!L || !HasEventHandlers(event)) return;
  auto body = [&] {
    lua_createtable(L, 0, 4);
    lua_pushstring(L, event);
    lua_setfield(L, -2, "name");
    // The zone is looked up by id at the moment of sending. Both branches must push exactly one
    // value, since lua_setfield pops one; a nil simply leaves the field absent.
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
    // A negative character stands for the hunter: -1 gives hunter = true and no creature, 12 gives
    // creature #12 and hunter = false.
    lua_pushboolean(L, character < 0);
    lua_setfield(L, -2, "hunter");
    Scripts::Dispatch(L, event);
  };
  SendProtected(L, event, body);
}

namespace {

bool Is(const char* event, const char* name) { return std::strcmp(event, name) == 0; }

// The key of the other creature of the event.
const char* OtherKey(const char* event) {
  if (Is(event, "group_alert")) return "threat";
  if (Is(event, "group_flee")) return "from";
  if (Is(event, "group_kill")) return "killer";
  // The fallback key, which group_hunt uses for its prey.
  return "target";
}

}  // namespace

void EmitGroupEvent(Scripts::EventName event, const GroupEvent& e) {
  lua_State* L = Scripts::state;
  if (!L || !HasEventHandlers(event)) return;
  auto body = [&] {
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
    // These four events carry the flag even when it is false; in the others it is nil.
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
  };
  SendProtected(L, event, body);
}

namespace {

// A field of the answered table as it stands: no metamethod of the
// handler's runs here.
int RawField(lua_State* L, int table, const char* field) {
  // The pushed key shifts relative indices, so table must be an absolute index. The value stays on
  // the stack for the caller to pop.
  lua_pushstring(L, field);
  return lua_rawget(L, table);
}

// The field as an integer: a number without an integer value gives 0, one
// beyond the int32 range the nearest end.
bool IntegerField(lua_State* L, int table, const char* field, std::int32_t& out) {
  RawField(L, table, field);
  const bool number = lua_type(L, -1) == LUA_TNUMBER;
  // Without a number out keeps its old value; a numeric string such as "5" does not count as a
  // number.
  if (number) {
    int exact = 0;
    const lua_Integer v = lua_tointegerx(L, -1, &exact);
    if (!exact) {
      out = 0;
    } else {
      // Clamped before the cast, so 5000000000 gives 2147483647 instead of wrapping.
      out = static_cast<std::int32_t>(std::clamp<lua_Integer>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
    }
  }
  lua_pop(L, 1);
  return number;
}

}  // namespace

void EmitSpawnPlanned(SpawnPlan& plan) {
  lua_State* L = Scripts::state;
  if (!L || !HasEventHandlers("spawn_planned")) return;
  auto body = [&] {
    const int top = lua_gettop(L);
    lua_createtable(L, 0, 9);
    lua_pushstring(L, "spawn_planned");
    lua_setfield(L, -2, "name");
    Scripts::PushTypeName(L, plan.speciesType);
    lua_setfield(L, -2, "species");
    lua_pushinteger(L, plan.count);
    lua_setfield(L, -2, "count");
    if (plan.hasPosition) {
      lua_pushnumber(L, plan.x);
      lua_setfield(L, -2, "x");
      lua_pushnumber(L, plan.z);
      lua_setfield(L, -2, "z");
    }
    lua_pushboolean(L, plan.nearPlayer);
    lua_setfield(L, -2, "nearPlayer");
    lua_pushstring(L, plan.source.c_str());
    lua_setfield(L, -2, "source");
    if (!plan.rule.empty()) {
      lua_pushstring(L, plan.rule.c_str());
      lua_setfield(L, -2, "rule");
    }
    if (!plan.group.empty()) {
      lua_pushstring(L, plan.group.c_str());
      lua_setfield(L, -2, "group");
    }
    Scripts::Dispatch(L, "spawn_planned");
    // Drops whatever lies above the table, so that the answers can be read at the fixed index top
    // + 1.
    lua_settop(L, top + 1);

    const int answer = top + 1;
    RawField(L, answer, "cancelled");
    // Lua truth applies: any value but nil and false cancels, even 0.
    plan.cancelled = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    RawField(L, answer, "species");
    if (lua_type(L, -1) == LUA_TSTRING) {
      // Parsed before the pop, because the text is only sure to live while its string is on the
      // stack. An unknown name, giving a negative type, keeps the planned species.
      const int type = ParseSpeciesRef(lua_tostring(L, -1));
      if (type >= 0) plan.speciesType = type;
      lua_pop(L, 1);
    } else {
      lua_pop(L, 1);
      IntegerField(L, answer, "species", plan.speciesType);
    }
    IntegerField(L, answer, "count", plan.count);
    RawField(L, answer, "x");
    RawField(L, answer, "z");
    // Both must be numbers. For a plan that already had a position, a handler that sets only x is
    // paired with the planned z still in the table; without one, x alone changes nothing.
    if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) == LUA_TNUMBER) {
      plan.x = static_cast<float>(lua_tonumber(L, -2));
      plan.z = static_cast<float>(lua_tonumber(L, -1));
      plan.hasPosition = true;
    }
    lua_settop(L, top);
  };
  SendProtected(L, "spawn_planned", body);
}

void EmitPopulationChanged(const Population& rule, int speciesType, int count, int change, const char* reason,
                           int creature) {
  lua_State* L = Scripts::state;
  if (!L || !HasEventHandlers("population_changed")) return;
  auto body = [&] {
    lua_createtable(L, 0, 7);
    lua_pushstring(L, "population_changed");
    lua_setfield(L, -2, "name");
    lua_pushstring(L, rule.id.c_str());
    lua_setfield(L, -2, "rule");
    Scripts::PushTypeName(L, speciesType);
    lua_setfield(L, -2, "species");
    lua_pushinteger(L, count);
    lua_setfield(L, -2, "count");
    lua_pushinteger(L, change);
    lua_setfield(L, -2, "change");
    lua_pushstring(L, reason);
    lua_setfield(L, -2, "reason");
    // A negative index means that no single creature is tied to the change.
    if (creature >= 0) {
      Scripts::PushCreature(L, creature);
      lua_setfield(L, -2, "creature");
    }
    Scripts::Dispatch(L, "population_changed");
  };
  SendProtected(L, "population_changed", body);
}

}  // namespace world3
