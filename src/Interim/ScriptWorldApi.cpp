// Stand-in for the parts of the script library of the world, creatures and
// AI not built yet: no zone can be made, so a new zone's shape gives nil.
// Of the AI library's movement and built-in brains: no script brain
// does anything and nothing moves.
#include <cmath>

#include "Game/CharactersManager.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Creatures.h"
#include "Port/Scripts/Hooks.h"
#include "Port/Scripts/Runtime.h"

namespace Scripts {

int ReadZoneShape(lua_State* L, const char*) {
  lua_pushnil(L);
  return 1;
}

float MoveCreatureToward(int creature, float x, float z, bool, float, bool) {
  if (creature < 0 || creature >= kCreatureSlots) return 0;
  const Character& c = CharactersManager::GetInstance()->m_characters[creature];
  return std::hypot(x - c.pos.x, z - c.pos.z);
}

void RunGenericBrain(int, int) {}

}  // namespace Scripts
