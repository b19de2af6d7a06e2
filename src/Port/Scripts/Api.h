#pragma once
// What the runtime's shared helpers use of the script libraries: the shader
// library's parameter groups and the zone library's reading of a new
// zone's shape. Main thread only.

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

// Reads a new zone's shape of kind ("circle", "box", "polygon" or
// "terrain") from the calling function's arguments, adds the zone and
// pushes its Zone handle (nil when it was not added); returns 1.
int ReadZoneShape(lua_State* L, const char* kind);

}  // namespace Scripts
