// The Creature handle: a slot of the character table with the slot's
// generation when the handle was made, so that it never comes to mean the
// slot's next creature. Pushing, checking and comparing handles, their
// text, the type's registration with its registry tables, whether a
// creature can act, the script's kill and the booking of a kill, and the
// species id text of a character type.
#include <cstdio>
#include <cstdlib>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

namespace {

constexpr const char* kHandles = "veld.handles";
constexpr const char* kMethods = "veld.creature.methods";
constexpr const char* kData = "veld.cdata";

CharactersManager* Characters() { return CharactersManager::GetInstance(); }

// The slot is inside the table and in use.
bool SlotInUse(int creature) {
  const CharactersManager* cm = Characters();
  return creature >= 0 && creature < kCreatureSlots && creature < cm->m_charactersCount &&
         cm->m_characters[creature].inUse;
}

int CreatureToString(lua_State* L) {
  const CreatureRef* ref = static_cast<const CreatureRef*>(luaL_checkudata(L, 1, kCreatureType));
  if (!IsCreatureValid(*ref)) {
    lua_pushfstring(L, "Creature #%d (gone)", static_cast<int>(ref->index));
    return 1;
  }
  const Character& c = Characters()->m_characters[ref->index];
  PushSpeciesId(L, c.cType);
  lua_pushfstring(L, "Creature #%d %s%s", static_cast<int>(ref->index), lua_tostring(L, -1),
                  CreatureAlive(c) ? "" : " (dead)");
  return 1;
}

int CreatureEq(lua_State* L) {
  const CreatureRef* a = TestCreature(L, 1);
  const CreatureRef* b = TestCreature(L, 2);
  lua_pushboolean(L, a && b && a->index == b->index && a->generation == b->generation);
  return 1;
}

// Huntable character types that have a counter in the hunt's statistics.
bool HasHuntCounter(int type) {
  const int first = HuntableFirst();
  const int count = Port::GetCurrentGame() == 1 ? 15 : 18;
  return type >= first && type < first + count;
}

}  // namespace

bool CreatureAlive(const Character& c) { return c.health > 0 && c.flags != 255; }

bool IsCreatureValid(CreatureRef creature) {
  return SlotInUse(creature.index) && creatureSlots[creature.index].generation == creature.generation;
}

CreatureRef* TestCreature(lua_State* L, int arg) {
  return static_cast<CreatureRef*>(luaL_testudata(L, arg, kCreatureType));
}

void RaiseStaleCreature(lua_State* L, int index) {
  luaL_error(L, "creature #%d no longer exists (removed, or a new hunt); test c.valid first", index);
  // luaL_error does not come back; the compiler cannot know that.
  std::abort();
}

int CheckCreature(lua_State* L, int arg) {
  const CreatureRef* ref = static_cast<const CreatureRef*>(luaL_checkudata(L, arg, kCreatureType));
  if (!IsCreatureValid(*ref)) RaiseStaleCreature(L, ref->index);
  return ref->index;
}

int ToCreature(lua_State* L, int arg) {
  const CreatureRef* ref = TestCreature(L, arg);
  return ref && IsCreatureValid(*ref) ? ref->index : -1;
}

void PushCreature(lua_State* L, int creature) {
  if (!SlotInUse(creature)) {
    lua_pushnil(L);
    return;
  }
  const std::int32_t generation = creatureSlots[creature].generation;
  if (lua_getfield(L, LUA_REGISTRYINDEX, kHandles) != LUA_TTABLE) {
    // Not registered in this state: no handle can be made.
    lua_pop(L, 1);
    lua_pushnil(L);
    return;
  }
  lua_rawgeti(L, -1, creature);
  const CreatureRef* held = TestCreature(L, -1);
  if (held && held->generation == generation) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  CreatureRef* ref = static_cast<CreatureRef*>(lua_newuserdatauv(L, sizeof(CreatureRef), 0));
  ref->index = creature;
  ref->generation = generation;
  luaL_setmetatable(L, kCreatureType);
  lua_pushvalue(L, -1);
  lua_rawseti(L, -3, creature);
  lua_remove(L, -2);
}

bool CreatureCanAct(int creature) {
  if (!SlotInUse(creature)) return false;
  const Character& c = Characters()->m_characters[creature];
  return c.health > 0 && c.flags != 255 && !devworld::IsHunterType(c.cType);
}

bool KillCreature(int creature) {
  if (!CreatureCanAct(creature)) return false;
  return KillAndScore(creature, kOther, false) != 0;
}

int KillAndScore(int creature, int killer, bool trophy) {
  CharactersManager* cm = Characters();
  if (creature < 0 || creature >= kCreatureSlots) return 0;
  const int type = cm->m_characters[creature].cType;
  devworld::SetKiller(creature, killer);
  devworld::FightProfileInfo profile;
  if (devworld::GetFightProfile(type, &profile) && profile.cannotDie) {
    // It leaves the hunt instead: the handlers see it before it goes.
    EmitKill(creature, killer);
    return devworld::KillOrRemove(creature) ? 1 : 0;
  }
  // The tools refuse outside a hunt: then nothing died and nothing is said.
  if (!devworld::KillOrRemove(creature)) return 0;
  EmitKill(creature, killer);
  if (killer != kHunter && !trophy) return 1;
  if (!SlotInUse(creature) || type < 0 || type >= kMaxCharacterTypes) return 1;
  const std::int32_t flags = cm->m_characterInfos[type].flags;
  if (flags & kSpeciesHuntable) {
    if (HasHuntCounter(type)) {
      GameStatistics& stats = Game::GetInstance()->m_statistics;
      ++stats.m_dinosHunted;
      ++stats.m_dinosHuntedByType[type - HuntableFirst()];
    }
    cm->KillCharacter(creature);
  } else if ((flags & kSpeciesFlyer) || g_survivalMode) {
    cm->KillCharacter(creature);
  }
  return 1;
}

void PushSpeciesId(lua_State* L, int type) {
  if (const Content::SpeciesDef* def = Content::SpeciesByType(type)) {
    if (!def->id.empty()) {
      lua_pushlstring(L, def->id.data(), def->id.size());
      return;
    }
  } else if (devworld::IsHunterType(type)) {
    lua_pushliteral(L, "hunter");
    return;
  } else if (const char* name = devworld::SpeciesNameByType(type); name && *name) {
    lua_pushstring(L, name);
    return;
  }
  char text[24];
  std::snprintf(text, sizeof text, "type%d", type);
  lua_pushstring(L, text);
}

void RegisterCreature(lua_State* L) {
  luaL_newmetatable(L, kCreatureType);
  const int meta = lua_gettop(L);
  lua_pushcfunction(L, CreatureToString);
  lua_setfield(L, meta, "__tostring");
  lua_pushcfunction(L, CreatureEq);
  lua_setfield(L, meta, "__eq");
  lua_pushboolean(L, 0);
  lua_setfield(L, meta, "__metatable");

  // The methods, in this order: the creature's own, the field methods,
  // then the ai library's.
  lua_newtable(L);
  const int methods = lua_gettop(L);
  RegisterHandleTypes(L);
  RegisterCreatureMethods(L, methods);
  static const luaL_Reg kFieldMethods[] = {
      {"fields", CreatureFieldList}, {"get", CreatureGet}, {"set", CreatureSet}, {nullptr, nullptr}};
  luaL_setfuncs(L, kFieldMethods, 0);
  RegisterAiMethods(L);
  lua_pushvalue(L, methods);
  lua_setfield(L, LUA_REGISTRYINDEX, kMethods);

  // Field reads look the name up in one table of the closure: the fields'
  // numbers with the methods over them, so a method wins.
  PushCreatureFieldKeys(L);
  lua_pushnil(L);
  while (lua_next(L, methods) != 0) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, -4);
  }
  lua_pushcclosure(L, CreatureIndex, 1);
  lua_setfield(L, meta, "__index");
  lua_pushvalue(L, meta);
  lua_pushcclosure(L, CreatureNewIndex, 1);
  lua_setfield(L, meta, "__newindex");
  lua_settop(L, meta - 1);

  lua_newtable(L);
  lua_setfield(L, LUA_REGISTRYINDEX, kHandles);
  lua_newtable(L);
  lua_newtable(L);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_setfield(L, LUA_REGISTRYINDEX, kData);
}

}  // namespace Scripts
