// Stand-in for the script library of the world, creatures and AI until it
// is built: no zone can be made, so a new zone's shape gives nil; a queued
// creature action asks the observer of the AI hooks whether its creature
// is still there and whether it can be killed.
#include "Interim/InterimCalls.h"
#include "Port/Scripts/Api.h"

namespace Scripts {

int ReadZoneShape(lua_State* L, const char*) {
  lua_pushnil(L);
  return 1;
}

bool IsCreatureValid(CreatureRef creature) {
  return interim::AskAiHook("Scripts::IsCreatureValid", creature.index, 0) != 0;
}
bool KillCreature(int creature) { return interim::AskAiHook("Scripts::KillCreature", creature, 0) != 0; }

}  // namespace Scripts
