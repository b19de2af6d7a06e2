// The shader library: the world and screen-effect parameters and the
// draw-target switches as three group objects, the game's shader files
// (listed, read, replaced and reverted), and the mods' post shaders with
// their handles. Everything it changes is global and not journalled: the
// runtime's stop (and shader.reset) puts the shader layer back as the game
// started it.
//
// Lua errors leave these functions by longjmp: the shader layer's texts
// and lists live in scopes that end before anything is raised, and are
// pushed inside protected calls of their own (Scripts::PushBytesProtected).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Port/Render/ScreenEffects.h"
#include "Port/Render/ShaderParams.h"
#include "Port/Render/Shaders.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/ModFiles.h"
#include "Port/Scripts/Runtime/Runtime.h"

namespace Scripts {

// The tables are built on the first call and live until the program ends, so references into them,
// such as the pointers FindParam returns, stay valid. An unknown group number gets the empty list,
// which makes every lookup in it fail like an unknown name.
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

namespace {

// This key ties the metatable made in RegisterShader to the handles made in Post, and CheckPost
// accepts no userdata that lacks it.
constexpr const char* kPostShaderType = "veldrakken.shader.post";
// What one mod may keep in the chain at a time: every post shader is a
// full-screen pass of every frame and a GL program.
constexpr int kMaxPostShadersPerMod = 16;
constexpr int kVisionModeCount = static_cast<int>(sizeof kVisionModeNames / sizeof kVisionModeNames[0]);
constexpr const char* kGroupFields[kShaderGroupCount] = {"world", "screen", "targets"};

// The handle's userdata: the shader layer's id of the post shader, which
// may be gone.
struct PostShaderHandle {
  std::int32_t id;
};

// A stored float as seven significant digits give it back, so that a
// stored 0.1 reads 0.1.
double ShownFloat(float v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(v));
  return std::strtod(text, nullptr);
}

// A plain buffer without a destructor, returned by value. It may stay alive across a Lua error's
// longjmp, where a std::string would not be destroyed.
struct ShortText {
  char s[96];
};

ShortText RangeText(const ParamDef& def) {
  ShortText t;
  std::snprintf(t.s, sizeof t.s, "%.7g to %.7g", static_cast<double>(def.minimum), static_cast<double>(def.maximum));
  return t;
}

// "none, night, thermal, depth, rainbow, blueprint, matrix".
const char* VisionModeList() {
  static const ShortText list = [] {
    // The braces zero the buffer, as strncat needs a terminated text to append to.
    ShortText t{};
    for (int i = 0; i < kVisionModeCount; ++i) {
      // The count given to strncat leaves out the terminator it adds itself, hence the minus one.
      // A list too long for the buffer is cut off rather than written past its end.
      if (i > 0) std::strncat(t.s, ", ", sizeof t.s - std::strlen(t.s) - 1);
      std::strncat(t.s, kVisionModeNames[i], sizeof t.s - std::strlen(t.s) - 1);
    }
    return t;
  }();
  return list.s;
}

// Compares length and bytes, so a Lua string with a zero byte inside does not match a name that
// equals its first part.
const ParamDef* FindParam(int group, const char* name, std::size_t size) {
  for (const ParamDef& param : ShaderGroupParams(group)) {
    if (param.name.size() == size && std::memcmp(param.name.data(), name, size) == 0) return &param;
  }
  return nullptr;
}

// A number for a float uniform: beyond the float range an infinity (the
// plain conversion is undefined there), NaN as it is.
float UniformFloat(lua_Number n) {
  if (n > FLT_MAX) return HUGE_VALF;
  if (n < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(n);
}

// The type is checked first because lua_tolstring would accept a number as well and turn the stack
// value into a string in place. A key of another type is just no match and raises nothing.
bool KeyIs(lua_State* L, int index, const char* name) {
  if (lua_type(L, index) != LUA_TSTRING) return false;
  std::size_t size = 0;
  const char* key = lua_tolstring(L, index, &size);
  return size == std::strlen(name) && std::memcmp(key, name, size) == 0;
}

// ---- the groups ----

int RaiseNoField(lua_State* L, int group) {
  // luaL_tolstring makes a text of any kind of key, so a table or nil used as a key still gives a
  // readable message. luaL_error does not return; the return lets callers end with this call.
  return luaL_error(L, "%s: no field \"%s\"", ShaderGroupName(group), luaL_tolstring(L, 2, nullptr));
}

// __index: a parameter's value, else get, reset and set (upvalues 2 to 4).
int GroupIndex(lua_State* L) {
  const int group = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
  if (lua_type(L, 2) == LUA_TSTRING) {
    std::size_t size = 0;
    const char* name = lua_tolstring(L, 2, &size);
    // Parameters are looked up before the functions, so one named "get", "reset" or "set" would
    // hide the function of that name.
    if (const ParamDef* def = FindParam(group, name, size)) {
      PushShaderParam(L, *def);
      return 1;
    }
    // The order must match the order in which PushGroup pushes the closures: i = 0 is "get" at
    // upvalue 2, i = 2 is "set" at upvalue 4.
    const char* const kFunctions[3] = {"get", "reset", "set"};
    for (int i = 0; i < 3; ++i) {
      if (KeyIs(L, 2, kFunctions[i])) {
        lua_pushvalue(L, lua_upvalueindex(2 + i));
        return 1;
      }
    }
  }
  return RaiseNoField(L, group);
}

int GroupNewIndex(lua_State* L) {
  const int group = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
  if (lua_type(L, 2) == LUA_TSTRING) {
    std::size_t size = 0;
    const char* name = lua_tolstring(L, 2, &size);
    if (const ParamDef* def = FindParam(group, name, size)) {
      // Index 3 is the value in __newindex's arguments of table, key and value. SetShaderParam
      // raises on a bad one, so reaching the return means it was stored.
      SetShaderParam(L, group, *def, 3);
      return 0;
    }
  }
  return RaiseNoField(L, group);
}

// group.get() -> {name = value, ...}
int GroupGet(lua_State* L) {
  const int group = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
  const std::vector<ParamDef>& params = ShaderGroupParams(group);
  lua_createtable(L, 0, static_cast<int>(params.size()));
  for (const ParamDef& def : params) {
    PushShaderParam(L, def);
    lua_setfield(L, -2, def.name.c_str());
  }
  return 1;
}

// The case numbers are those of ShaderGroupParams; the default stands for the targets, group 2.
int GroupReset(lua_State* L) {
  switch (lua_tointeger(L, lua_upvalueindex(1))) {
    case 0:
      Shaders_ResetColorParams();
      break;
    case 1:
      Shaders_ResetFxParams();
      break;
    default:
      Shaders_ResetTargets();
      break;
  }
  return 0;
}

void PushGroup(lua_State* L, int group) {
  // The table itself stays empty: Lua calls __index and __newindex for absent keys, so a value
  // stored in it directly would hide the parameter of that name.
  lua_newtable(L);
  lua_createtable(L, 0, 4);
  // This first number is left lying as upvalue 1 of GroupIndex. The next three are each consumed
  // by the closure made right after them, so the stack holds number, get, reset and set when
  // GroupIndex takes its four upvalues.
  lua_pushinteger(L, group);
  lua_pushinteger(L, group);
  lua_pushcclosure(L, GroupGet, 1);
  lua_pushinteger(L, group);
  lua_pushcclosure(L, GroupReset, 1);
  lua_pushinteger(L, group);
  lua_pushcclosure(L, ShaderGroupSet, 1);
  lua_pushcclosure(L, GroupIndex, 4);
  lua_setfield(L, -2, "__index");
  lua_pushinteger(L, group);
  lua_pushcclosure(L, GroupNewIndex, 1);
  lua_setfield(L, -2, "__newindex");
  lua_pushstring(L, ShaderGroupName(group));
  lua_setfield(L, -2, "__name");
  // The groups are shared by every mod: no script may change how they work.
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_setmetatable(L, -2);
}

// ---- post shaders ----

std::int32_t CheckPost(lua_State* L) {
  // Raises for anything but a post shader handle. The id it returns may belong to a shader already
  // removed, so callers must cope with a dead id.
  return static_cast<PostShaderHandle*>(luaL_checkudata(L, 1, kPostShaderType))->id;
}

bool PostExists(std::int32_t id) {
  for (int each : Shaders_PostShaderIds()) {
    if (each == id) return true;
  }
  return false;
}

int OwnedPostShaders(int mod) {
  int owned = 0;
  for (int id : Shaders_PostShaderIds()) {
    // A shader counts for the mod when Shaders_FindPostShader gives that mod's index for its id.
    if (Shaders_FindPostShader(id) == mod) ++owned;
  }
  return owned;
}

// fx:set(name, x [, y [, z [, w]]]) or fx:set(name, {x, y, ...} / {r = , g = , ...})
int PostSet(lua_State* L) {
  const std::int32_t id = CheckPost(L);
  std::size_t size = 0;
  const char* name = luaL_checklstring(L, 2, &size);
  float values[4] = {};
  int count = 0;
  if (lua_istable(L, 3)) {
    static const char* const kChannels[4] = {"r", "g", "b", "a"};
    for (int i = 1; i <= 4; ++i) {
      // Each component is looked for by position first and then by channel letter, so {1, g = 0.5}
      // gives 1 and 0.5.
      if (lua_geti(L, 3, i) == LUA_TNIL) {
        lua_pop(L, 1);
        lua_getfield(L, 3, kChannels[i - 1]);
      }
      const bool number = lua_type(L, -1) == LUA_TNUMBER;
      if (number) values[count++] = UniformFloat(lua_tonumber(L, -1));
      lua_pop(L, 1);
      // The first component that is no number ends the list, so {r = 1, b = 1} sets one value and
      // b is not looked at. Numeric strings count as missing here, while luaL_checknumber below
      // accepts them.
      if (!number) break;
    }
  } else {
    const int top = lua_gettop(L);
    // Arguments after the sixth are ignored, which keeps the writes inside the four floats.
    for (int arg = 3; arg <= top && arg <= 6; ++arg) values[count++] = UniformFloat(luaL_checknumber(L, arg));
  }
  bool set = false;
  int status = LUA_OK;
  {
    std::string error;
    set = Shaders_SetPostShaderUniform(id, std::string(name, size), values, count, &error);
    // After a failure the stack top holds the layer's message, or the push's own error when status
    // is not LUA_OK. The lines after the scope rely on this.
    if (!set) status = PushBytesProtected(L, error);
  }
  if (status != LUA_OK) return lua_error(L);
  if (!set) return luaL_error(L, "fx:set(\"%s\"): %s", name, lua_tostring(L, -1));
  return 0;
}

int PostRemove(lua_State* L) {
  const std::int32_t id = CheckPost(L);
  // Removing does not change the handle: it keeps its id, and later uses find out from the shader
  // layer that the shader is gone.
  lua_pushboolean(L, Shaders_RemovePostShader(id) ? 1 : 0);
  return 1;
}

// Reading a field does not raise for a removed shader; "alive" looks the id up in the current
// chain. The two methods are plain functions that get the handle as argument 1, so scripts call
// them with a colon.
int PostIndex(lua_State* L) {
  const std::int32_t id = CheckPost(L);
  if (KeyIs(L, 2, "id")) {
    lua_pushinteger(L, id);
  } else if (KeyIs(L, 2, "enabled")) {
    lua_pushboolean(L, Shaders_IsPostShaderEnabled(id) ? 1 : 0);
  } else if (KeyIs(L, 2, "alive")) {
    lua_pushboolean(L, PostExists(id) ? 1 : 0);
  } else if (KeyIs(L, 2, "set")) {
    lua_pushcfunction(L, PostSet);
  } else if (KeyIs(L, 2, "remove")) {
    lua_pushcfunction(L, PostRemove);
  } else {
    return luaL_error(L, "post shader: no field \"%s\" (enabled, id, alive, set, remove)",
                      luaL_tolstring(L, 2, nullptr));
  }
  return 1;
}

int PostNewIndex(lua_State* L) {
  const std::int32_t id = CheckPost(L);
  if (!KeyIs(L, 2, "enabled")) return luaL_error(L, "post shader: only \"enabled\" can be set");
  // Needs a real boolean: by Lua's truth rule 0 would count as true and switch the shader on.
  luaL_checktype(L, 3, LUA_TBOOLEAN);
  if (!Shaders_SetPostShaderEnabled(id, lua_toboolean(L, 3) != 0)) {
    return luaL_error(L, "post shader: it was removed");
  }
  return 0;
}

// shader.post(source [, name]) -> handle | nil, message
int Post(lua_State* L) {
  std::size_t sourceSize = 0;
  const char* source = luaL_checklstring(L, 1, &sourceSize);
  std::size_t nameSize = 0;
  const char* name = luaL_optlstring(L, 2, nullptr, &nameSize);
  const int mod = CurrentMod();
  // The handle first: once the post shader is in the chain nothing may
  // raise before the script holds it. (Its allocation may run finalizers,
  // which may make post shaders: the count comes after it.)
  auto* handle = static_cast<PostShaderHandle*>(lua_newuserdatauv(L, sizeof(PostShaderHandle), 0));
  // Zero is the id Shaders_AddPostShader returns on failure, so a handle left over from a failed
  // call names no shader.
  handle->id = 0;
  luaL_setmetatable(L, kPostShaderType);
  // With 15 owned the call goes on and makes the sixteenth; with 16 it is refused before anything
  // is added.
  if (OwnedPostShaders(mod) >= kMaxPostShadersPerMod) {
    lua_pushnil(L);
    lua_pushfstring(L, "shader.post: a mod has at most %d post shaders (remove one first)", kMaxPostShadersPerMod);
    return 2;
  }
  int id = 0;
  int status = LUA_OK;
  {
    std::string error;
    // Without a name argument the shader is labelled with the mod's own id.
    const std::string label = name ? std::string(name, nameSize) : ModAt(mod).id;
    id = Shaders_AddPostShader(std::string(source, sourceSize), mod, label, &error);
    if (id == 0) status = PushBytesProtected(L, "shader.post: " + error);
  }
  if (status != LUA_OK) return lua_error(L);
  if (id == 0) {
    lua_pushnil(L);
    // The message is on top and nil was pushed after it; the insert moves nil below it, giving the
    // order nil, message.
    lua_insert(L, -2);
    return 2;
  }
  handle->id = id;
  // On success nothing was pushed after the handle, so it is still the top value and becomes the
  // result.
  return 1;
}

// ---- shader files ----

// Argument 1 as the name of a loaded shader file, else the error of what.
const char* CheckShaderFile(lua_State* L, const char* what, std::size_t* size) {
  const char* file = luaL_checklstring(L, 1, size);
  // The result is kept in a variable so that the temporary string is destroyed at the end of this
  // statement, before luaL_error can jump.
  const bool found = Shaders_FindShaderFile(std::string(file, *size));
  if (!found) {
    luaL_error(L, "%s: no shader file \"%s\" is loaded (shader.files() lists them, e.g. \"sh_world_water.fsh\")",
               what, file);
  }
  // The pointer belongs to the Lua string at argument 1 and is good as long as that stays on the
  // stack.
  return file;
}

int Files(lua_State* L) {
  int status = LUA_OK;
  {
    const std::vector<std::string> names = Shaders_ListShaderFiles();
    status = PushListProtected(L, names);
  }
  if (status != LUA_OK) return lua_error(L);
  return 1;
}

// Runs under Programs' lua_pcall: the pushes here can raise when memory runs out, and the jump
// then ends at the pcall, where the vector is still destroyed properly.
int PushProgramsJob(lua_State* L) {
  const auto* programs = static_cast<const std::vector<ShaderProgramInfo>*>(lua_touserdata(L, 1));
  lua_createtable(L, static_cast<int>(programs->size()), 0);
  lua_Integer n = 0;
  for (const ShaderProgramInfo& p : *programs) {
    lua_createtable(L, 0, 4);
    lua_pushlstring(L, p.effectName.data(), p.effectName.size());
    lua_setfield(L, -2, "name");
    lua_pushlstring(L, p.vertexFile.data(), p.vertexFile.size());
    lua_setfield(L, -2, "vertex");
    lua_pushlstring(L, p.fragmentFile.data(), p.fragmentFile.size());
    lua_setfield(L, -2, "fragment");
    // A program whose target number is outside the list gets no "target" field, so scripts read
    // nil there.
    if (p.target >= 0 && p.target < kDrawTargetCount) {
      lua_pushstring(L, kDrawTargetNames[p.target]);
      lua_setfield(L, -2, "target");
    }
    lua_rawseti(L, -2, ++n);
  }
  return 1;
}

int Programs(lua_State* L) {
  int status = LUA_OK;
  {
    const std::vector<ShaderProgramInfo> programs = Shaders_ListPrograms();
    // Neither push allocates, so nothing can raise outside the protected call. The light userdata
    // is a bare pointer to the local vector, valid only until the scope ends.
    lua_pushcfunction(L, PushProgramsJob);
    lua_pushlightuserdata(L, const_cast<std::vector<ShaderProgramInfo>*>(&programs));
    status = lua_pcall(L, 1, 1, 0);
  }
  if (status != LUA_OK) return lua_error(L);
  return 1;
}

int Source(lua_State* L) {
  std::size_t size = 0;
  const char* file = CheckShaderFile(L, "shader.source", &size);
  int status = LUA_OK;
  {
    const std::string text = Shaders_GetShaderSource(std::string(file, size));
    status = PushBytesProtected(L, text);
  }
  if (status != LUA_OK) return lua_error(L);
  return 1;
}

int Original(lua_State* L) {
  std::size_t size = 0;
  const char* file = CheckShaderFile(L, "shader.original", &size);
  int status = LUA_OK;
  {
    const std::string text = Shaders_GetOriginalSource(std::string(file, size));
    status = PushBytesProtected(L, text);
  }
  if (status != LUA_OK) return lua_error(L);
  return 1;
}

// true, or false and the message, which lies on the stack top when status
// is LUA_OK and done is false.
int FileResult(lua_State* L, bool done, int status) {
  if (status != LUA_OK) return lua_error(L);
  lua_pushboolean(L, done ? 1 : 0);
  if (done) return 1;
  lua_insert(L, -2);
  return 2;
}

int SetSource(lua_State* L) {
  std::size_t size = 0;
  const char* file = CheckShaderFile(L, "shader.setSource", &size);
  std::size_t sourceSize = 0;
  const char* source = luaL_checklstring(L, 2, &sourceSize);
  const int mod = CurrentMod();
  bool done = false;
  int status = LUA_OK;
  {
    std::string error;
    const std::string name(file, size);
    done = Shaders_SetShaderSource(name, std::string(source, sourceSize), mod, &error);
    // When done is true no message is pushed and status stays LUA_OK, the state in which
    // FileResult returns just true.
    if (!done) status = PushBytesProtected(L, "shader.setSource(\"" + name + "\"): " + error);
  }
  return FileResult(L, done, status);
}

int Revert(lua_State* L) {
  std::size_t size = 0;
  const char* file = CheckShaderFile(L, "shader.revert", &size);
  bool done = false;
  int status = LUA_OK;
  {
    std::string error;
    const std::string name(file, size);
    done = Shaders_RevertShaderFile(name, &error);
    if (!done) status = PushBytesProtected(L, "shader.revert(\"" + name + "\"): " + error);
  }
  return FileResult(L, done, status);
}

int Reset(lua_State*) {
  Shaders_RevertAll();
  return 0;
}

}  // namespace

// Every check stands before its write and luaL_error does not return, so a refused value leaves
// the parameter as it was. ParamDef's value pointer is untyped: kind alone decides how many bytes
// are written and as what type.
void SetShaderParam(lua_State* L, int group, const ParamDef& def, int valueIndex) {
  const char* groupName = ShaderGroupName(group);
  const char* name = def.name.c_str();
  switch (def.kind) {
    case Bool:
      if (!lua_isboolean(L, valueIndex)) luaL_error(L, "%s.%s: true or false", groupName, name);
      // A switch is one byte, a bool of the screen block or a target's flag.
      *static_cast<unsigned char*>(def.value) = lua_toboolean(L, valueIndex) ? 1 : 0;
      return;
    case Color: {
      const std::uint32_t color = CheckColor(L, valueIndex, PackColor(255, 255, 255, 255));
      float* rgb = static_cast<float*>(def.value);
      // Red is the lowest byte, then green and blue; the top byte is not stored. A byte of 128
      // becomes 128 / 255, about 0.502.
      for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>((color >> (8 * i)) & 0xff) / 255.0f;
      return;
    }
    case Vision: {
      if (lua_type(L, valueIndex) != LUA_TSTRING) luaL_typeerror(L, valueIndex, "string");
      std::size_t size = 0;
      const char* text = lua_tolstring(L, valueIndex, &size);
      // The whole text must match, case included. What is stored is the name's position in the
      // list, which PushShaderParam turns back into the name.
      for (int i = 0; i < kVisionModeCount; ++i) {
        if (std::strlen(kVisionModeNames[i]) == size && std::memcmp(kVisionModeNames[i], text, size) == 0) {
          *static_cast<std::int32_t*>(def.value) = i;
          return;
        }
      }
      luaL_error(L, "%s.vision: \"%s\" is not one of %s", groupName, text, VisionModeList());
      return;
    }
    case Number:
    default: {
      int isNumber = 0;
      // lua_tonumberx also takes a numeric string, so "0.5" is accepted like 0.5.
      const lua_Number n = lua_tonumberx(L, valueIndex, &isNumber);
      if (!isNumber) luaL_error(L, "%s.%s: a number, %s", groupName, name, RangeText(def).s);
      // Beyond the float range (and NaN) nothing is inside.
      const bool convertible = n >= -FLT_MAX && n <= FLT_MAX;
      const float value = convertible ? static_cast<float>(n) : 0.0f;
      // The range test uses the rounded float. With a minimum of 0.1f, a script's 0.1 passes
      // because it rounds to the same float, although the double 0.1 lies just below it.
      if (!convertible || !(value >= def.minimum && value <= def.maximum)) {
        const ShortText range = RangeText(def);
        luaL_error(L, "%s.%s: %s is out of range (%s)", groupName, name, luaL_tolstring(L, valueIndex, nullptr),
                   range.s);
      }
      *static_cast<float*>(def.value) = value;
      return;
    }
  }
}

void PushShaderParam(lua_State* L, const ParamDef& def) {
  switch (def.kind) {
    case Bool:
      lua_pushboolean(L, *static_cast<const unsigned char*>(def.value) != 0);
      return;
    case Color: {
      const float* rgb = static_cast<const float*>(def.value);
      static const char* const kChannels[3] = {"r", "g", "b"};
      // The table is a fresh copy, so changing its r, g or b does not touch the parameter; a
      // script has to assign a whole colour.
      lua_createtable(L, 0, 3);
      for (int i = 0; i < 3; ++i) {
        lua_pushnumber(L, ShownFloat(rgb[i]));
        lua_setfield(L, -2, kChannels[i]);
      }
      return;
    }
    case Vision: {
      const std::int32_t mode = *static_cast<const std::int32_t*>(def.value);
      // A stored number outside the list reads as the first name instead of indexing past the
      // array.
      lua_pushstring(L, mode >= 0 && mode < kVisionModeCount ? kVisionModeNames[mode] : kVisionModeNames[0]);
      return;
    }
    case Number:
    default:
      lua_pushnumber(L, ShownFloat(*static_cast<const float*>(def.value)));
      return;
  }
}

void RegisterShader(lua_State* L) {
  // The metatable has no __gc, so a script that drops its handle leaves the post shader in the
  // chain.
  luaL_newmetatable(L, kPostShaderType);
  lua_pushcfunction(L, PostIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, PostNewIndex);
  lua_setfield(L, -2, "__newindex");
  lua_pushliteral(L, "post shader");
  lua_setfield(L, -2, "__name");
  // With __metatable false, getmetatable gives scripts false and setmetatable raises, so the
  // handles' behaviour cannot be swapped.
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);

  luaL_checkversion(L);
  static const luaL_Reg kFunctions[] = {
      {"post", Post},         {"files", Files},         {"programs", Programs}, {"source", Source},
      {"original", Original}, {"setSource", SetSource}, {"revert", Revert},     {"reset", Reset},
      {nullptr, nullptr},
  };
  lua_createtable(L, 0, 8);
  luaL_setfuncs(L, kFunctions, 0);
  // The names in kGroupFields must keep the order of the group numbers in ShaderGroupParams and
  // GroupReset, or a field would lead to another group's parameters.
  for (int group = 0; group < kShaderGroupCount; ++group) {
    PushGroup(L, group);
    lua_setfield(L, -2, kGroupFields[group]);
  }
  RegisterLibrary(L, "shader");
}

}  // namespace Scripts
