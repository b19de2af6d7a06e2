// The population library: the scripts' side of the population rules (add,
// remove, list, get, members, count, spawn). Rules are named by their id
// and found again after every call that can run a script's finalizer; the
// C++ records of a reading live in scopes that end before an error is
// raised.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/World/ZoneLibrary.h"
#include "Port/World/World3.h"

namespace Scripts {

namespace {

// The id of the rule population.add just added.
std::string& AddedId() {
  static std::string id;
  return id;
}

int PopulationAdd(lua_State* L) {
  std::size_t size = 0;
  const char* json = TableToJson(L, 1, &size, "population.add");
  const int owner = ScriptOwner();
  // Inside a population walk replaced rules stay until the walk ends: they
  // count too.
  const int mine = world3::CountPopulationRecords(owner);
  char failure[1024] = "";
  bool failed = false;
  {
    world3::Population rule;
    std::string message;
    if (!world3::ParsePopulationText(std::string(json, size), rule, message)) {
      failed = true;
      std::snprintf(failure, sizeof failure, "%s", message.c_str());
    } else {
      rule.ownerMod = owner;
      rule.mod = ScriptOwnerModId();
      const world3::Population* same = rule.id.empty() ? nullptr : world3::FindPopulation(rule.id);
      std::string warning;
      std::string id;
      const bool replacedAtOnce = same && same->ownerMod == owner && world3::PopulationWalkDepth() == 0;
      if (mine >= kMaxRulesPerMod && !replacedAtOnce) {
        failed = true;
        std::snprintf(failure, sizeof failure, "%d population rules of this mod already; not added", kMaxRulesPerMod);
      } else if (!world3::AddPopulation(rule, warning, &id)) {
        failed = true;
        std::snprintf(failure, sizeof failure, "%s", warning.c_str());
      }
      // Named by the rule's id: two rules of one species are told apart.
      const std::string name = !id.empty() ? id : !rule.id.empty() ? rule.id : rule.species;
      if (!message.empty()) Log(CurrentMod(), "population " + name + ": " + message, true);
      if (!failed && !warning.empty()) Log(CurrentMod(), "population " + name + ": " + warning, true);
      // After the spawn's handlers, which may add rules of their own.
      if (!failed) AddedId() = id;
    }
  }
  if (failed) return luaL_error(L, "population.add: %s", failure);
  // The rule's own id, even when a handler of its spawn added or removed
  // rules meanwhile. Kept outside this call's frame: nothing between here
  // and the copy onto the stack runs a script.
  lua_pushlstring(L, AddedId().data(), AddedId().size());
  return 1;
}

int PopulationRemove(lua_State* L) {
  const char* id = luaL_checkstring(L, 1);
  const world3::Population* rule = world3::FindPopulation(id);
  lua_pushboolean(L, rule && world3::RemovePopulation(*rule));
  return 1;
}

// The id of the listed rule at index, nullptr past the end. No C++ list
// stays alive after it: the caller pushes the id before any script runs.
const world3::Population* ListedRule(std::size_t index) {
  const std::vector<world3::Population*> rules = world3::ListPopulations();
  return index < rules.size() ? rules[index] : nullptr;
}

int PopulationList(lua_State* L) {
  // The ids are copied onto the Lua side first, then each is looked up
  // again: a finalizer may remove rules while the records are pushed.
  lua_newtable(L);
  const int ids = lua_gettop(L);
  int count = 0;
  for (std::size_t i = 0;; ++i) {
    const world3::Population* rule = ListedRule(i);
    if (!rule) break;
    lua_pushstring(L, rule->id.c_str());
    lua_rawseti(L, ids, ++count);
  }
  lua_createtable(L, count, 0);
  int n = 0;
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, ids, i);
    const world3::Population* rule = world3::FindPopulation(lua_tostring(L, -1));
    lua_pop(L, 1);
    if (!rule) continue;  // a finalizer removed it meanwhile
    PushPopulation(L, *rule);
    lua_rawseti(L, -2, ++n);
  }
  return 1;
}

int PopulationGet(lua_State* L) {
  const char* id = luaL_checkstring(L, 1);
  if (const world3::Population* rule = world3::FindPopulation(id)) {
    PushPopulation(L, *rule);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int PopulationMembers(lua_State* L) {
  IdList living;
  for (int creature : world3::LivingMembers(CheckPopulation(L))) living.Add(creature);
  lua_createtable(L, living.count, 0);
  int n = 0;
  for (int i = 0; i < living.count; ++i) {
    PushCreature(L, living.items[i]);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      continue;
    }
    lua_rawseti(L, -2, ++n);
  }
  return 1;
}

int PopulationCount(lua_State* L) {
  lua_pushinteger(L, world3::CountLivingMembers(CheckPopulation(L)));
  return 1;
}

int PopulationSpawn(lua_State* L) {
  world3::Population& rule = CheckPopulation(L);
  // Any whole number; at most one spawn's groups: the number is cut before
  // it becomes an int.
  const double asked = lua_isnoneornil(L, 2) ? 1 : UsableNumber(L, 2, "population.spawn");
  if (std::floor(asked) != asked) luaL_error(L, "population.spawn: %s is not a whole number", ShownNumber(asked).s);
  const int groups = static_cast<int>(std::clamp(asked, 0.0, static_cast<double>(world3::kMaxSpawnGroups)));
  lua_pushinteger(L, world3::SpawnPopulation(rule, groups, "script"));
  return 1;
}

}  // namespace

world3::Population& CheckPopulation(lua_State* L) {
  const char* id = luaL_checkstring(L, 1);
  world3::Population* rule = world3::FindPopulation(id);
  if (!rule) luaL_error(L, "no population \"%s\" (population.list() lists them)", id);
  return *rule;
}

void PushPopulation(lua_State* L, const world3::Population& rule) {
  // The numbers are taken out first; the texts go onto the stack one by
  // one, the rule found again by its id after each push: a push can run a
  // finalizer that changes the rules, and no C++ string may be alive when
  // a push raises.
  const bool active = rule.active, replace = rule.replace;
  const int living = world3::CountLivingMembers(rule), target = rule.target, cap = rule.cap,
            respawned = rule.respawned;
  lua_pushstring(L, rule.id.c_str());
  const int texts = lua_gettop(L);
  const world3::Population* again = world3::FindPopulation(lua_tostring(L, texts));
  lua_pushstring(L, again ? again->species.c_str() : "");
  again = world3::FindPopulation(lua_tostring(L, texts));
  lua_pushstring(L, again ? again->mod.c_str() : "");
  lua_createtable(L, 0, 9);
  static const char* const kTexts[] = {"id", "species", "mod"};
  for (int i = 0; i < 3; ++i) {
    lua_pushvalue(L, texts + i);
    lua_setfield(L, -2, kTexts[i]);
  }
  lua_pushboolean(L, active);
  lua_setfield(L, -2, "active");
  lua_pushinteger(L, living);
  lua_setfield(L, -2, "living");
  lua_pushinteger(L, target);
  lua_setfield(L, -2, "target");
  lua_pushinteger(L, cap);
  lua_setfield(L, -2, "cap");
  lua_pushboolean(L, replace);
  lua_setfield(L, -2, "replace");
  lua_pushinteger(L, respawned);
  lua_setfield(L, -2, "respawned");
  lua_replace(L, texts);
  lua_settop(L, texts);
}

void RegisterPopulationLibrary(lua_State* L) {
  static const luaL_Reg kLibrary[] = {{"add", PopulationAdd},         {"remove", PopulationRemove},
                                      {"list", PopulationList},       {"get", PopulationGet},
                                      {"members", PopulationMembers}, {"count", PopulationCount},
                                      {"spawn", PopulationSpawn},     {nullptr, nullptr}};
  luaL_newlib(L, kLibrary);
  RegisterLibrary(L, "population");
}

}  // namespace Scripts
