// Stand-in for the script library of the game, player, hunt, content,
// and shaders until it is built: the shader parameter groups and
// a plain form of storing a parameter (a number within the parameter's
// range, true or false for a switch, a colour, a vision mode), without
// the library's own checks.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Interim/InterimCalls.h"
#include "Port/Data/Data.h"
#include "Port/Render/ShaderParams.h"
#include "Port/Render/Shaders.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Helpers.h"

namespace Scripts {

// The tables are built on the first call and kept, so references to them stay valid for the run.
// An unknown group gets an empty table, which a caller can walk like the others.
const std::vector<ParamDef>& ShaderGroupParams(int group) {
  static const std::vector<ParamDef> world = Shaders_BuildWorldParamTable();
  static const std::vector<ParamDef> screen = Shaders_BuildScreenParamTable();
  static const std::vector<ParamDef> targets = [] {
    std::vector<ParamDef> rows;
    for (int i = 0; i < kDrawTargetCount; ++i) rows.push_back({kDrawTargetNames[i], Bool, Shaders_TargetFlag(i), 0, 1});
    return rows;
  }();
  static const std::vector<ParamDef> none;
  switch (group) {
    case 0:
      return world;
    case 1:
      return screen;
    case 2:
      return targets;
    default:
      return none;
  }
}

// def.value must point to storage that fits def.kind: a switch, three floats, a 32-bit integer or
// a float. luaL_error does not return, so the checks stand before the store and a refused value
// leaves the parameter as it was.
void SetShaderParam(lua_State* L, int group, const ParamDef& def, int valueIndex) {
  const char* groupName = ShaderGroupName(group);
  const char* name = def.name.c_str();
  switch (def.kind) {
    case Bool: {
      // The type is checked first because lua_toboolean alone would take the number 0 or any
      // string as true.
      if (!lua_isboolean(L, valueIndex)) luaL_error(L, "%s: %s takes true or false", groupName, name);
      const bool on = lua_toboolean(L, valueIndex) != 0;
      // The draw-target switches are bytes.
      if (group == 2) {
        *static_cast<unsigned char*>(def.value) = on ? 1 : 0;
      } else {
        *static_cast<bool*>(def.value) = on;
      }
      return;
    }
    case Color: {
      if (lua_isnoneornil(L, valueIndex)) luaL_error(L, "%s: %s takes a colour", groupName, name);
      const std::uint32_t color = CheckColor(L, valueIndex, 0);
      float* rgb = static_cast<float*>(def.value);
      // The lowest byte goes to the first float: 0xff8000 gives 0, 128/255 (about 0.5) and 1. Bits
      // above the lower 24 are ignored.
      for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>((color >> (8 * i)) & 0xff) / 255.0f;
      return;
    }
    case Vision: {
      int mode = -1;
      // A string is only compared with the names, so "3" is not taken as mode 3. A float such as
      // 3.0 fails lua_isinteger and is refused too.
      if (lua_type(L, valueIndex) == LUA_TSTRING) {
        const char* text = lua_tostring(L, valueIndex);
        for (int i = 0; i < 7; ++i) {
          if (std::strcmp(text, kVisionModeNames[i]) == 0) mode = i;
        }
      } else if (lua_isinteger(L, valueIndex)) {
        const lua_Integer n = lua_tointeger(L, valueIndex);
        if (n >= 0 && n <= 6) mode = static_cast<int>(n);
      }
      if (mode < 0) luaL_error(L, "%s: %s takes a vision mode (0 to 6, or its name)", groupName, name);
      *static_cast<std::int32_t*>(def.value) = mode;
      return;
    }
    case Number:
    default: {
      if (lua_type(L, valueIndex) != LUA_TNUMBER) {
        luaL_error(L, "%s: %s takes a number, not %s", groupName, name, luaL_typename(L, valueIndex));
      }
      const lua_Number n = lua_tonumber(L, valueIndex);
      // Written as a negated range test so that NaN, which fails both comparisons, is refused.
      // Both bounds are themselves allowed.
      if (!(n >= static_cast<double>(def.minimum) && n <= static_cast<double>(def.maximum))) {
        char low[48], high[48];
        {
          // luaL_error may leave by a long jump that skips destructors, so the texts are copied to
          // plain arrays and the strings end with this block, before the error is raised.
          const std::string a = Data::FormatNumber(def.minimum), b = Data::FormatNumber(def.maximum);
          std::snprintf(low, sizeof low, "%s", a.c_str());
          std::snprintf(high, sizeof high, "%s", b.c_str());
        }
        luaL_error(L, "%s: %s = %f is outside %s..%s", groupName, name, n, low, high);
      }
      *static_cast<float*>(def.value) = static_cast<float>(n);
      return;
    }
  }
}

}  // namespace Scripts
