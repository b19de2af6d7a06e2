#pragma once
// The developer tools' world of a hunt (both games) with the script runtime
// started without mods; Lua runs in the console's environment.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "Core/Font.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptConsoleLines.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/System/Paths.h"
#include "Support/TestSupport.h"

namespace scripttest {

class ScriptConsoleWorld : public vktest::DevToolsWorld {
 protected:
  void SetUp() override {
    DevToolsWorld::SetUp();
    BeforeScripts();
    Scripts::ClearConsole();
    Port::LoadedMods().clear();
    Port::SetBasePathOverride(dir_ / "program");
    scripttest::StartQuietly();
    ASSERT_NE(Scripts::state, nullptr);
  }
  // What a fixture readies in the world before the scripts start.
  virtual void BeforeScripts() {}
  void TearDown() override {
    scripttest::StopQuietly();
    Port::SetBasePathOverride("");
    DevToolsWorld::TearDown();
  }

  // A living creature of the type ahead of the hunter, its slot's
  // generation moved on as a spawn moves it.
  int Add(int type, float ahead = 2000) {
    const int index = Index(Living(type, Ahead(ahead)));
    Scripts::BumpGeneration(index);
    return index;
  }
  // The console's global `name` holds the creature's handle.
  static void Bind(const char* name, int creature) {
    lua_State* L = Scripts::state;
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
    Scripts::PushCreature(L, creature);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
  }
  // The code's results as texts joined by tabs, or the error's first line.
  static std::string Lua(const std::string& code) { return RunInMod(code, Scripts::consoleMod); }

  vktest::TempDir dir_;
};

// The same with the prey species loaded with its animations and sound in
// both games.
class ScriptWorld : public ScriptConsoleWorld {
 protected:
  void BeforeScripts() override { Ready(species.prey, -1); }
};

// The game's four fonts in place of the package's, each 16 high at scale 1,
// so that texts measure and draw in whole units.
inline void UseTheGamesFontNames() {
  FontManager::GetInstance()->fonts.clear();
  for (const char* name : {"lith18", "ofs15", "ofs13", "ccra14"}) {
    FontRecord font;
    font.name = name;
    font.lineHeight = 16;
    font.scale = 1;
    FontManager::GetInstance()->fonts.push_back(font);
  }
}

}  // namespace scripttest
