// The mods' environments: each mod's code sees a table of its own, made of
// copies of the standard and shared libraries and functions that know
// which mod calls them; never the state's own globals, and nothing that
// reaches files, the process or the debug interface.
#include <cstring>
#include <string>

#include "Port/Scripts/Game/ContentLibrary.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/World/World.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Game/GameLibraries.h"
#include "Port/Scripts/Runtime/Json.h"
#include "Port/Scripts/Runtime/ModFiles.h"
#include "Port/Scripts/Runtime/ModSettings.h"
#include "Port/Scripts/Runtime/NetConsent.h"
#include "Port/Scripts/Ui/Menus.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/World/ZoneLibrary.h"
#include "Port/Scripts/Ui/Ui.h"

namespace Scripts {

namespace {

constexpr const char* kSameGlobals[] = {"assert",   "error",    "ipairs",       "next",         "pairs",
                                        "pcall",    "select",   "tonumber",     "tostring",     "type",
                                        "xpcall",   "rawequal", "rawget",       "rawset",       "rawlen",
                                        "setmetatable", "getmetatable", "_VERSION", "inspect", "class"};
constexpr const char* kCopiedLibraries[] = {LUA_STRLIBNAME, LUA_TABLIBNAME, LUA_MATHLIBNAME, LUA_UTF8LIBNAME,
                                            LUA_COLIBNAME};

int Print(lua_State* L) {
  const int mod = UpvalueMod(L);
  const int n = lua_gettop(L);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) luaL_addstring(&buffer, "    ");
    luaL_tolstring(L, i, nullptr);
    luaL_addvalue(&buffer);
  }
  luaL_pushresult(&buffer);
  std::size_t size = 0;
  const char* text = lua_tolstring(L, -1, &size);
  Log(mod, std::string(text, size), false);
  return 0;
}

// load as mods have it: text only, whatever the mode says, in the mod's
// environment unless a fourth argument names another.
int Load(lua_State* L) {
  const int mod = UpvalueMod(L);
  std::size_t size = 0;
  const char* chunk = luaL_checklstring(L, 1, &size);
  const char* name = luaL_optstring(L, 2, "=load");
  const bool ownEnv = !lua_isnoneornil(L, 4);
  if (LoadText(L, chunk, size, name) != LUA_OK) {
    // The time limit struck while the text was read: it ends the script.
    if (overTime) return lua_error(L);
    luaL_pushfail(L);
    lua_insert(L, -2);
    return 2;
  }
  if (ownEnv) {
    lua_pushvalue(L, 4);
  } else {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ModAt(mod).envRef);
  }
  if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
  return 1;
}

int CollectGarbage(lua_State* L) {
  const char* option = luaL_optstring(L, 1, "count");
  if (std::strcmp(option, "count") == 0) {
    const int kilobytes = lua_gc(L, LUA_GCCOUNT, 0);
    const int bytes = lua_gc(L, LUA_GCCOUNTB, 0);
    lua_pushnumber(L, static_cast<lua_Number>(kilobytes) + static_cast<lua_Number>(bytes) / 1024.0);
    return 1;
  }
  // A collection's work grows with the memory held: the clock is read
  // after each.
  if (std::strcmp(option, "collect") == 0) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    CheckTimeLimit(L);
    lua_pushinteger(L, 0);
    return 1;
  }
  if (std::strcmp(option, "step") == 0) {
    lua_gc(L, LUA_GCSTEP, 0);
    CheckTimeLimit(L);
    lua_pushinteger(L, 0);
    return 1;
  }
  return luaL_error(L, "collectgarbage: only \"count\", \"step\" and \"collect\" in mods");
}

// The tables held by the table on the stack top are replaced by copies
// (with the same metatable), down to `depth` levels: no mod can change a
// table that another mod's library holds (the shader groups, say).
void CopyNested(lua_State* L, int depth) {
  if (depth == 0) return;
  const int table = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    if (lua_type(L, -1) != LUA_TTABLE) {
      lua_pop(L, 1);
      continue;
    }
    CopyTable(L);  // key, value, copy
    if (lua_getmetatable(L, -2)) lua_setmetatable(L, -2);
    CopyNested(L, depth - 1);
    lua_pushvalue(L, -3);  // key, value, copy, key
    lua_insert(L, -2);     // key, value, key, copy
    lua_rawset(L, table);  // (an existing key: the traversal goes on)
    lua_pop(L, 1);
  }
}

// Pops the table on the top into env[name].
void SetCopy(lua_State* L, int env, const char* name) {
  CopyTable(L);
  lua_setfield(L, env, name);
  lua_pop(L, 1);
}

int Build(lua_State* L) {
  const int mod = static_cast<int>(lua_tointeger(L, 1));
  lua_settop(L, 0);
  lua_newtable(L);
  const int env = 1;
  for (const char* name : kSameGlobals) {
    lua_getglobal(L, name);
    lua_setfield(L, env, name);
  }
  for (const char* name : kCopiedLibraries) {
    lua_getglobal(L, name);
    SetCopy(L, env, name);
  }
  lua_newtable(L);
  lua_getglobal(L, LUA_OSLIBNAME);
  for (const char* name : {"clock", "time", "date", "difftime"}) {
    lua_getfield(L, -1, name);
    lua_setfield(L, -3, name);
  }
  lua_pop(L, 1);
  lua_setfield(L, env, "os");
  lua_newtable(L);
  lua_getglobal(L, LUA_DBLIBNAME);
  lua_getfield(L, -1, "traceback");
  lua_setfield(L, -3, "traceback");
  lua_pop(L, 1);
  lua_setfield(L, env, "debug");
  lua_getfield(L, env, LUA_TABLIBNAME);
  lua_getfield(L, -1, "unpack");
  lua_setfield(L, env, "unpack");
  lua_pop(L, 1);
  PushModClosure(L, Print, mod);
  lua_setfield(L, env, "print");
  PushModClosure(L, Load, mod);
  lua_setfield(L, env, "load");
  PushModClosure(L, Require, mod);
  lua_setfield(L, env, "require");
  lua_pushcfunction(L, CollectGarbage);
  lua_setfield(L, env, "collectgarbage");

  lua_getfield(L, LUA_REGISTRYINDEX, "veld.api");
  const int api = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, api) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TTABLE) {
      CopyTable(L);            // key, library, copy
      CopyNested(L, 3);
      lua_pushvalue(L, -3);    // key, library, copy, key
      lua_insert(L, -2);       // key, library, key, copy
      lua_settable(L, env);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  AddModEventFunctions(L, env, mod);
  AddModInputFunctions(L, env, mod);
  if (lua_getfield(L, env, "ui") == LUA_TTABLE) RegisterPanels(L, mod);
  lua_pop(L, 1);
  AddModNetFunctions(L, env, mod);
  RegisterContent(L, mod);
  lua_setfield(L, env, "content");

  // The mod table.
  const ModState& record = ModAt(mod);
  lua_newtable(L);
  lua_pushlstring(L, record.id.data(), record.id.size());
  lua_setfield(L, -2, "id");
  lua_pushlstring(L, record.name.data(), record.name.size());
  lua_setfield(L, -2, "name");
  lua_pushlstring(L, record.version.data(), record.version.size());
  lua_setfield(L, -2, "version");
  lua_newtable(L);
  lua_setfield(L, -2, "exports");
  PushModSettings(L, mod);
  lua_setfield(L, -2, "settings");
  AddModFileFunctions(L, -1, mod);
  PushModClosure(L, ModSetting, mod);
  lua_setfield(L, -2, "setting");
  lua_pushvalue(L, -1);
  const int modRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_setfield(L, env, "mod");
  lua_pushvalue(L, env);
  lua_setfield(L, env, "_G");
  lua_newtable(L);
  const int modulesRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushvalue(L, env);
  const int envRef = luaL_ref(L, LUA_REGISTRYINDEX);
  if (mod >= 0 && mod < static_cast<int>(mods.size())) {
    mods[mod].modRef = modRef;
    mods[mod].modulesRef = modulesRef;
    mods[mod].envRef = envRef;
  }
  return 0;
}

}  // namespace

void RegisterLibrary(lua_State* L, const char* name) {
  lua_getfield(L, LUA_REGISTRYINDEX, "veld.api");
  lua_insert(L, -2);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

void RegisterSharedLibraries(lua_State* L) {
  // The creature type first, then the world, player, game, camera, sound,
  // keys, hunt, ai, json, menu, zone (with group and population) and, last,
  // weather libraries.
  RegisterCreature(L);
  RegisterWorld(L);
  RegisterPlayer(L);
  RegisterGame(L);
  RegisterCamera(L);
  RegisterSound(L);
  RegisterKeys(L);
  RegisterHunt(L);
  RegisterAi(L);
  RegisterJson(L);
  RegisterMenu(L);
  RegisterZones(L);
  RegisterWeather(L);
}

bool BuildModEnv(int mod) {
  lua_State* L = state;
  if (!L) return false;
  lua_pushcfunction(L, Build);
  lua_pushinteger(L, mod);
  return ProtectedCall(L, 1, 0, mod, "its environment");
}

void PushModClosure(lua_State* L, lua_CFunction fn, int mod) {
  lua_pushinteger(L, mod);
  lua_pushcclosure(L, fn, 1);
}

int UpvalueMod(lua_State* L) {
  int ok = 0;
  const lua_Integer mod = lua_tointegerx(L, lua_upvalueindex(1), &ok);
  return ok ? static_cast<int>(mod) : -1;
}

int CallingMod(lua_State* L) { return ModOfStack(L, 1); }

int ModOfStack(lua_State* L, int first) {
  lua_Debug ar;
  if (!lua_checkstack(L, 3)) return CurrentMod();
  for (int level = first; lua_getstack(L, level, &ar); ++level) {
    if (!lua_getinfo(L, "fS", &ar)) break;
    if (ar.what && ar.what[0] == 'C') {
      lua_pop(L, 1);
      continue;
    }
    // The first script function up the stack decides, by its _ENV.
    int mod = -1;
    for (int i = 1;; ++i) {
      const char* name = lua_getupvalue(L, -1, i);
      if (!name) break;
      const bool env = std::strcmp(name, "_ENV") == 0;
      for (int m = 0; env && m < static_cast<int>(mods.size()); ++m) {
        if (mods[m].envRef == -2) continue;
        lua_rawgeti(L, LUA_REGISTRYINDEX, mods[m].envRef);
        const bool same = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 1);
        if (same) {
          mod = m;
          break;
        }
      }
      lua_pop(L, 1);
      if (env) break;
    }
    lua_pop(L, 1);
    return mod >= 0 ? mod : CurrentMod();
  }
  return CurrentMod();
}

void CopyTable(lua_State* L) {
  const int source = lua_gettop(L);
  lua_newtable(L);
  lua_pushnil(L);
  while (lua_next(L, source) != 0) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_settable(L, source + 1);
  }
}

}  // namespace Scripts
