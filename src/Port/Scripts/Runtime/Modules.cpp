// Modules and the other mods: `require` loads a Lua file of the calling
// mod's folder (or, as "@id/module", of another enabled mod's) into the
// caller's own environment and keeps its value in the caller's module
// cache; mods.get, mods.has and mods.list show the other mods. A module is
// read like mod.read reads: a regular file, reached through links only
// while they stay inside the folder, loaded as text only.
#include <string>
#include <string_view>
#include <vector>

#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/ModFiles.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/System/System.h"

namespace Scripts {

namespace {

enum class ModuleSearch { kFound, kNoSlash, kNoMod, kNotModuleName, kNoFile };

// What a search found: the owner's id and the module (after the ".lua" cut
// and the dots' change), and for a file that was read its chunk name and text.
struct ModuleFile {
  std::string owner;
  std::string module;
  std::string chunk;
  std::string text;
};

ModuleSearch FindModule(int mod, const std::string& name, ModuleFile& out) {
  std::string folder = ModAt(mod).folder;
  out.owner = ModAt(mod).id;
  std::string module = name;
  if (!name.empty() && name[0] == '@') {
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos) return ModuleSearch::kNoSlash;
    out.owner = name.substr(1, slash - 1);
    folder.clear();
    bool found = false;
    for (const ModState& other : mods) {
      if (other.id == out.owner && !other.folder.empty()) {
        folder = other.folder;
        found = true;
        break;
      }
    }
    if (!found) return ModuleSearch::kNoMod;
    module = name.substr(slash + 1);
  }
  if (module.size() > 4 && module.compare(module.size() - 4, 4, ".lua") == 0) module.resize(module.size() - 4);
  for (char& c : module) {
    if (c == '.') c = '/';
  }
  out.module = module;
  if (folder.empty() || !IsModFileName(module.data(), module.size())) return ModuleSearch::kNotModuleName;
  const std::string resolvedFolder = Port::System::ResolvedPath(folder);
  for (const char* tail : {".lua", "/init.lua"}) {
    const std::string file = module + tail;
    const std::string path = JoinName(folder, file.data(), file.size());
    if (KindInside(path, resolvedFolder) == ModPathKind::kFile && ReadFile(path, out.text)) {
      out.chunk = "@" + out.owner + "/" + path.substr(folder.size() + 1);
      return ModuleSearch::kFound;
    }
  }
  return ModuleSearch::kNoFile;
}

void SetStringField(lua_State* L, const char* key, const std::string& value) {
  lua_pushlstring(L, value.data(), value.size());
  lua_setfield(L, -2, key);
}

void SetStringArray(lua_State* L, const char* key, const std::vector<std::string>& values) {
  lua_createtable(L, static_cast<int>(values.size()), 0);
  lua_Integer n = 0;
  for (const std::string& value : values) {
    lua_pushlstring(L, value.data(), value.size());
    lua_rawseti(L, -2, ++n);
  }
  lua_setfield(L, -2, key);
}

}  // namespace

// require(name) -> the module's value
int Require(lua_State* L) {
  const int mod = UpvalueMod(L);
  std::size_t size = 0;
  const char* name = luaL_checklstring(L, 1, &size);
  lua_settop(L, 1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ModAt(mod).modulesRef);  // 2: the cache
  if (lua_istable(L, 2)) {
    lua_pushvalue(L, 1);
    if (lua_rawget(L, 2) != LUA_TNIL) return 1;
    lua_pop(L, 1);
  }

  ModuleSearch search = ModuleSearch::kNoFile;
  int status = LUA_OK;
  {
    ModuleFile file;
    try {
      search = FindModule(mod, std::string(name, size), file);
    } catch (...) {
      search = ModuleSearch::kNoFile;
    }
    // 3 and 4: the chunk name and the text, or the owner and the module.
    const bool found = search == ModuleSearch::kFound;
    status = PushBytesProtected(L, found ? file.chunk : file.owner);
    if (status == LUA_OK) status = PushBytesProtected(L, found ? file.text : file.module);
  }
  if (status != LUA_OK) return lua_error(L);

  if (search != ModuleSearch::kFound) {
    // The names as the messages show them: 5 the name, 6 the owner, 7 the
    // module.
    PushShownName(L, name, size);
    for (int slot : {3, 4}) {
      std::size_t length = 0;
      const char* text = lua_tolstring(L, slot, &length);
      PushShownName(L, text, length);
    }
  }
  switch (search) {
    case ModuleSearch::kNoSlash:
      return luaL_error(L, "require \"%s\": expected \"@modid/module\"", lua_tostring(L, 5));
    case ModuleSearch::kNoMod:
      return luaL_error(L, "require \"%s\": no enabled mod \"%s\"", lua_tostring(L, 5), lua_tostring(L, 6));
    case ModuleSearch::kNotModuleName:
      return luaL_error(L, "require \"%s\": not a module name of this mod", lua_tostring(L, 5));
    case ModuleSearch::kNoFile:
      return luaL_error(L, "require \"%s\": no %s.lua in mod \"%s\"", lua_tostring(L, 5), lua_tostring(L, 7),
                        lua_tostring(L, 6));
    case ModuleSearch::kFound:
      break;
  }
  std::size_t textSize = 0;
  const char* text = lua_tolstring(L, 4, &textSize);
  if (LoadText(L, text, textSize, lua_tostring(L, 3)) != LUA_OK) return lua_error(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ModAt(mod).envRef);
  if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_pushboolean(L, 1);
  }
  if (lua_istable(L, 2)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, -2);
    lua_rawset(L, 2);
  }
  return 1;
}

// mods.get(id) -> that mod's mod.exports | nil
int ModsGet(lua_State* L) {
  std::size_t size = 0;
  const char* id = luaL_checklstring(L, 1, &size);
  const std::string_view wanted(id, size);
  for (const ModState& other : mods) {
    if (other.scripted && other.modRef != -2 && other.id == wanted) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, other.modRef);
      if (!lua_istable(L, -1)) break;
      lua_pushliteral(L, "exports");
      lua_rawget(L, -2);
      return 1;
    }
  }
  lua_pushnil(L);
  return 1;
}

// mods.has(id) -> whether the game's mod list holds that mod switched on
int ModsHas(lua_State* L) {
  std::size_t size = 0;
  const char* id = luaL_checklstring(L, 1, &size);
  const std::string_view wanted(id, size);
  bool on = false;
  for (const Port::ModRecord& record : Port::LoadedMods()) {
    if (record.enabled && record.folder == wanted) on = true;
  }
  lua_pushboolean(L, on);
  return 1;
}

// mods.list() -> one table per mod of the game's mod list, in load order
int ModsList(lua_State* L) {
  const std::vector<Port::ModRecord>& list = Port::LoadedMods();
  lua_createtable(L, static_cast<int>(list.size()), 0);
  lua_Integer n = 0;
  for (const Port::ModRecord& record : list) {
    const ModState* script = nullptr;
    for (const ModState& candidate : mods) {
      if (candidate.id == record.folder && !candidate.folder.empty()) {
        script = &candidate;
        break;
      }
    }
    lua_createtable(L, 0, 11);
    SetStringField(L, "id", record.folder);
    SetStringField(L, "name", record.name);
    SetStringField(L, "version", record.version);
    SetStringField(L, "author", record.author);
    SetStringField(L, "description", record.description);
    lua_pushboolean(L, record.enabled);
    lua_setfield(L, -2, "enabled");
    lua_pushboolean(L, script && script->scripted);
    lua_setfield(L, -2, "scripted");
    lua_pushboolean(L, script && script->loaded);
    lua_setfield(L, -2, "loaded");
    lua_pushinteger(L, record.fileCount);
    lua_setfield(L, -2, "files");
    SetStringArray(L, "games", record.games);
    SetStringArray(L, "problems", record.problems);
    lua_rawseti(L, -2, ++n);
  }
  return 1;
}

}  // namespace Scripts
