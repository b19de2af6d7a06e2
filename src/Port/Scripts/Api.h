#pragma once
// What the runtime uses of the script libraries: the shader library's
// parameter groups, the creature script slots and creature calls of the
// frame tick, the species ids, the network events and the arrival watcher. Main thread only.

#include <cstdint>
#include <vector>

#include <lua.hpp>

#include "Port/Render/ShaderParams.h"

namespace Scripts {

// The parameters of a shader group (0 world, 1 screen, 2 the eight
// draw-target switches terrain, water, models, plants, sky, particles,
// shadows, interface), built once; empty for another number.
const std::vector<ParamDef>& ShaderGroupParams(int group);
// Checks the script value at valueIndex against the parameter's kind and
// range and stores it; raises a script error when it does not fit.
void SetShaderParam(lua_State* L, int group, const ParamDef& def, int valueIndex);
// Pushes the parameter's value: a number in the seven digits of a float, a
// colour as {r, g, b}, a boolean, or a vision mode's name.
void PushShaderParam(lua_State* L, const ParamDef& def);

// Of the creature script slots: every slot's generation moves on (a new
// hunt).
void NewCreatureGeneration();
// A creature as a script's handle names it: the slot and the generation
// it had then.
struct CreatureRef {
  std::int32_t index;
  std::int32_t generation;
};
// The slot is in use and still holds that generation.
bool IsCreatureValid(CreatureRef creature);
// A script's kill (killer "other"); false when the creature cannot act.
bool KillCreature(int creature);
// Pushes the species id of the character type: a content species' id,
// "hunter" for the hunter's type, the build's own name of the species, or
// "type%d". Raises nothing.
void PushSpeciesId(lua_State* L, int type);
// The network events queued since the last tick.
void EmitNetEvents();
// "arrive" for the supply bag and the hunter's evacuation or relocation.
void WatchArrivals();

}  // namespace Scripts
