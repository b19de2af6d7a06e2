// Stand-in for the script library of the world, creatures and AI until it
// is built: no zone can be made, so a new zone's shape gives nil; a queued
// creature action asks the observer of the AI hooks whether its creature
// is still there and whether it can be killed. Of the creature library
// only what the runtime's hooks read: a Creature "handle" is the
// creature's index as a plain integer, the script AI rows and the species
// brains are kept but no script function sets them, no script brain or
// drive does anything and nothing moves. A species id is "hunter" or
// "type" and the type's number.
#include <cmath>
#include <cstdio>

#include "Game/CharactersManager.h"
#include "Interim/InterimCalls.h"
#include "Port/App/GameTable.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Creatures.h"
#include "Port/Scripts/Hooks.h"
#include "Port/Scripts/Scripts.h"

namespace Scripts {

int ReadZoneShape(lua_State* L, const char*) {
  lua_pushnil(L);
  return 1;
}

bool IsCreatureValid(CreatureRef creature) {
  return interim::AskAiHook("Scripts::IsCreatureValid", creature.index, 0) != 0;
}
bool KillCreature(int creature) { return interim::AskAiHook("Scripts::KillCreature", creature, 0) != 0; }

namespace {

bool IsHunterType(int type) { return type == 6 || (Port::GetCurrentGame() == 1 && type == 40); }

}  // namespace

CreatureAiRow creatureAiRows[kCreatureSlots];

void PushSpeciesId(lua_State* L, int type) {
  if (IsHunterType(type)) {
    lua_pushliteral(L, "hunter");
    return;
  }
  char text[24];
  std::snprintf(text, sizeof text, "type%d", type);
  lua_pushstring(L, text);
}

CreatureAiRow& CreatureAiState(int creature) {
  static CreatureAiRow outside;
  if (creature < 0 || creature >= kCreatureSlots) {
    outside = CreatureAiRow{};
    return outside;
  }
  CreatureAiRow& row = creatureAiRows[creature];
  const std::int32_t generation = creatureSlots[creature].generation;
  if (row.generation != generation) {
    if (row.brain.ref != -2 && state) luaL_unref(state, LUA_REGISTRYINDEX, row.brain.ref);
    row = CreatureAiRow{};
    row.generation = generation;
  }
  return row;
}

std::map<std::int32_t, Brain>& SpeciesBrains() {
  static std::map<std::int32_t, Brain> brains;
  return brains;
}

bool CreatureCanAct(int creature) {
  const CharactersManager* cm = CharactersManager::GetInstance();
  if (creature < 0 || creature >= kCreatureSlots || creature >= cm->m_charactersCount) return false;
  const Character& c = cm->m_characters[creature];
  return c.inUse && c.health > 0 && c.flags != 255 && !IsHunterType(c.cType);
}

float MoveCreatureToward(int creature, float x, float z, bool, float, bool) {
  if (creature < 0 || creature >= kCreatureSlots) return 0;
  const Character& c = CharactersManager::GetInstance()->m_characters[creature];
  return std::hypot(x - c.pos.x, z - c.pos.z);
}

void RunGenericBrain(int, int) {}

bool SpeciesDrive(int) { return false; }

void PushCreature(lua_State* L, int creature) {
  const CharactersManager* cm = CharactersManager::GetInstance();
  if (creature < 0 || creature >= kCreatureSlots || creature >= cm->m_charactersCount ||
      !cm->m_characters[creature].inUse) {
    lua_pushnil(L);
    return;
  }
  lua_pushinteger(L, creature);
}

}  // namespace Scripts
