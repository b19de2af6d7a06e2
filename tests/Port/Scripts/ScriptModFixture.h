#pragma once
// A fixture for the tests of a mod's files and modules: mods installed into
// a temporary folder as the running game's mod list, a user data folder of
// the test's own, and Lua run in one mod's environment.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/ModFiles.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "Support/TestSupport.h"

namespace vktest {

class ScriptModFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Scripts::ClearConsole();
    Port::LoadedMods().clear();
    oldUserFolder_ = Port::GetUserDataPath();
    Port::SetUserDataPath(dir / "user");
  }
  void TearDown() override {
    {
      StderrCapture quiet;
      Scripts::Stop();
    }
    Scripts::memoryLimit = Scripts::kMemoryLimit;
    Scripts::dataFolderByteLimit = Scripts::kDataFolderBytes;
    Scripts::dataFolderEntryLimit = Scripts::kDataFolderEntries;
    Port::LoadedMods().clear();
    Port::SetUserDataPath(oldUserFolder_);
  }

  // The mod's folder below the test's folder.
  std::string ModFolder(const std::string& id) const { return dir / ("mods/" + id); }
  // Its data folder and the mods' data folder.
  std::string DataFolder(const std::string& id) const { return dir / ("user/moddata/" + id); }
  std::string ModData() const { return dir / "user/moddata"; }

  // Adds a mod with these files (a name ending in "/" is an empty folder)
  // to the game's mod list; the record is returned for further fields.
  Port::ModRecord& Install(const std::string& id, const std::vector<std::pair<std::string, std::string>>& files,
                           bool enabled = true) {
    const std::string folder = ModFolder(id);
    MakeDirs(folder);
    for (const auto& [name, text] : files) {
      if (!name.empty() && name.back() == '/') {
        MakeDirs(folder + "/" + name);
      } else {
        WriteFile(folder + "/" + name, text);
      }
    }
    Port::ModRecord record;
    record.folder = record.name = id;
    record.path = folder;
    record.enabled = enabled;
    Port::LoadedMods().push_back(record);
    return Port::LoadedMods().back();
  }

  static void Start() {
    {
      StderrCapture quiet;
      Scripts::Start();
    }
    ASSERT_NE(Scripts::state, nullptr);
  }

  static int IndexOf(const std::string& id) {
    for (int i = 0; i < static_cast<int>(Scripts::mods.size()); ++i) {
      if (Scripts::mods[i].id == id) return i;
    }
    return -1;
  }

  // Sets the global `name` of the mod's environment to the bytes.
  static void SetGlobal(const std::string& id, const char* name, const std::string& bytes) {
    lua_State* L = Scripts::state;
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(IndexOf(id)).envRef);
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
  }

  // Runs the code as a chunk of the mod ("console" for the console): its
  // first result as text (a string's bytes as they are), or "error: " and
  // the failure's text.
  static std::string In(const std::string& id, const std::string& code) {
    lua_State* L = Scripts::state;
    const int mod = IndexOf(id);
    if (!L || mod < 0) return "error: no mod " + id;
    if (luaL_loadbufferx(L, code.data(), code.size(), "=test", "t") != LUA_OK) {
      const std::string text = lua_tostring(L, -1);
      lua_pop(L, 1);
      return "error: " + text;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(mod).envRef);
    lua_setupvalue(L, -2, 1);
    bool ran = false;
    {
      StderrCapture quiet;
      ran = Scripts::ProtectedCall(L, 0, 1, mod, "the test");
    }
    if (!ran) return "error: " + Scripts::lastError;
    std::size_t size = 0;
    const char* text = luaL_tolstring(L, -1, &size);
    std::string shown(text, size);
    lua_pop(L, 2);
    return shown;
  }

  // The console's lines that are errors.
  static std::vector<std::string> ErrorLines() {
    std::vector<std::string> lines;
    for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
      if (line.error) lines.push_back(line.text);
    }
    return lines;
  }

  // A symbolic link at `link` to `target`; false when the system would
  // not make one (Windows without the right to).
  static bool Link(const std::string& target, const std::string& link) {
    std::error_code ec;
    MakeDirs(std::filesystem::path(Utf8(link)).parent_path().string());
    if (std::filesystem::is_directory(Utf8(target), ec)) {
      std::filesystem::create_directory_symlink(Utf8(target), Utf8(link), ec);
    } else {
      std::filesystem::create_symlink(Utf8(target), Utf8(link), ec);
    }
    return !ec;
  }

  TempDir dir;

 private:
  std::string oldUserFolder_;
};

}  // namespace vktest
