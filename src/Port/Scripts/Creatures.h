#pragma once
// What the runtime's creature hooks and brain runner use of the scripts'
// creature library: the Creature handle, each creature's script AI row and
// the species brains, whether a creature can act, one step of script
// movement, the built-in script brains and the species' content drives.
// Main thread only.

#include <cstdint>
#include <map>

#include <lua.hpp>

// Before SpeciesDrive below: the function's name hides the drive
// registry's record of the same name, which Helpers.h declares.
#include "Port/Scripts/Helpers.h"

namespace Scripts {

// What a brain runs: nothing of its own (the stock AI of the creature's
// species), another species' stock AI, a built-in script brain, or a
// script function.
enum BrainKind : std::int32_t {
  kBrainNone = 0,
  kBrainSpecies = 1,
  kBrainGeneric = 2,
  kBrainFunction = 3,
};

struct Brain {
  std::int32_t kind = kBrainNone;
  // The species type (kBrainSpecies), or the built-in brain: 0 prey,
  // 1 predator, 2 defender (kBrainGeneric).
  std::int32_t value = 0;
  std::int32_t ref = -2;      // registry reference of the function, -2 none
  std::int32_t mod = -1;      // the mod that gave the function
  std::int32_t failures = 0;  // the function's failed calls in a row
};

// The script AI row of one creature: one per character index, belonging
// to one generation of the slot (Hooks.h).
struct CreatureAiRow {
  std::int32_t generation = 0;
  Brain brain;
  // Whether the state events last reported it hunting or fleeing from the
  // hunter.
  bool huntingReported = false;
  bool fleeingReported = false;
  // What last alarmed it, a static text ("sight", "smell", "hearing",
  // "near", "shot", "attack"); null for nothing.
  const char* cause = nullptr;
  float fleeTimer = 0;  // seconds of a scripted flight left
};

// The rows by character index. Read and write them through
// CreatureAiState; a reader that only asks whether a creature has
// something of its own may look at a row as it stands.
extern CreatureAiRow creatureAiRows[1024];
// The row of the creature (0 to 1023), made fresh first when it belongs
// to an older generation of the slot (its function's reference released).
CreatureAiRow& CreatureAiState(int creature);
// The brains that every creature of a character type runs unless it has
// its own; an entry whose brain is none counts as absent.
std::map<std::int32_t, Brain>& SpeciesBrains();
// The creature is alive, has health left and is no special case.
bool CreatureCanAct(int creature);
// One step of the script AI toward (x, z): running or walking, at the
// speed factor (below 0 the species' own), water taken as free or not;
// the ground distance to the point before the step.
float MoveCreatureToward(int creature, float x, float z, bool run, float speed, bool water);
// One step of the built-in script brain (0 prey, 1 predator, 2 defender).
void RunGenericBrain(int creature, int brain);
inline void UpdateSenses(int creature, int brain) { RunGenericBrain(creature, brain); }
// The content drive of the creature's species did its AI step: true.
bool SpeciesDrive(int creature);
// Pushes the creature's Creature handle, or nil for an empty slot.
void PushCreature(lua_State* L, int creature);

}  // namespace Scripts
