// The script libraries' shared helpers, called as script functions of the
// running runtime's state: colour arguments, handle types, journalled
// settings, the shader groups' set, the touch functions and their memory
// charge, given-back GUI controls and the records that the stop clears.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Core/Application.h"
#include "Game/GUIControls.h"
#include "Port/Data/Data.h"
#include "Port/Mods/Mods.h"
#include "Port/Render/ShaderParams.h"
#include "Port/Render/Shaders.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Support/TestSupport.h"

namespace {

constexpr std::uint32_t kShFallback = Scripts::PackColor(1, 2, 3, 4);
// What a script function's error reads when raised by a call on line 1
// of the tests' chunks.
const std::string kShWhere = "sh:1: ";

// "#rrggbbaa".
void ShFormatColor(char (&text)[16], std::uint32_t c) {
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, c >> 24);
}
std::string ShColorText(std::uint32_t c) {
  char text[16];
  ShFormatColor(text, c);
  return text;
}

int ShColor(lua_State* L) {
  char text[16];
  ShFormatColor(text, Scripts::CheckColor(L, 1, kShFallback));
  lua_pushstring(L, text);
  return 1;
}

// The journal's keys in entry order.
std::vector<std::string> ShJournalKeys() {
  std::vector<std::string> keys;
  for (const Data::JournalEntry& e : Data::JournalEntries()) keys.push_back(e.what);
  return keys;
}

// A setting function as the libraries write them, over shSetting.
float shSetting = 0;
float shLow = 0, shHigh = 20;
int ShSetting(lua_State* L) {
  Scripts::SetJournalledFloat(L, &shSetting, 1.5f, "x", shLow, shHigh);
  lua_pushnumber(L, shSetting);
  return 1;
}

// A handle type: a userdata holding an int.
int ShThingIndex(lua_State* L) {
  luaL_getmetafield(L, 1, "methods");
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  return 1;
}
int ShThingNewIndex(lua_State* L) { return luaL_error(L, "ShThing: read-only"); }
int ShThingToString(lua_State* L) {
  lua_pushfstring(L, "ShThing #%d", *static_cast<int*>(luaL_checkudata(L, 1, "ShThing")));
  return 1;
}
int ShThingId(lua_State* L) {
  lua_pushinteger(L, *static_cast<int*>(luaL_checkudata(L, 1, "ShThing")));
  return 1;
}
int ShThing(lua_State* L) {
  *static_cast<int*>(lua_newuserdatauv(L, sizeof(int), 0)) = static_cast<int>(luaL_checkinteger(L, 1));
  luaL_setmetatable(L, "ShThing");
  return 1;
}

class ScriptHelpers : public ::testing::Test {
 protected:
  // Outlives the runtime that SetUp starts and TearDown stops.
  vktest::UserDataFolder userData_;

  void SetUp() override {
    Scripts::ClearConsole();
    Port::LoadedMods().clear();
    {
      vktest::StderrCapture quiet;
      Scripts::Start();
    }
    ASSERT_NE(Scripts::state, nullptr);
    L = Scripts::state;
    lua_register(L, "shColor", ShColor);
    lua_register(L, "shSetting", ShSetting);
  }
  void TearDown() override {
    {
      vktest::StderrCapture quiet;
      Scripts::Stop();
    }
    Scripts::memoryLimit = Scripts::kMemoryLimit;
    Port::LoadedMods().clear();
  }

  // Runs code in the state's own globals: its results joined by ", ", or
  // the error's text.
  std::string Eval(const std::string& code) {
    const int base = lua_gettop(L);
    if (luaL_loadbufferx(L, code.data(), code.size(), "=sh", "t") != LUA_OK ||
        lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
      std::string error = lua_tostring(L, -1);
      lua_settop(L, base);
      return error;
    }
    std::string text;
    for (int i = base + 1; i <= lua_gettop(L); ++i) {
      if (i > base + 1) text += ", ";
      text += luaL_tolstring(L, i, nullptr);
      lua_pop(L, 1);
    }
    lua_settop(L, base);
    return text;
  }
  std::string Console(const std::string& line) {
    vktest::StderrCapture quiet;
    return Scripts::RunConsoleLine(line);
  }
  // Calls fn with the values already pushed (args of them) under lua_pcall;
  // how much the charged memory changed during the call. An error's text
  // goes to callError.
  std::int64_t ChargedBy(lua_CFunction fn, int args) {
    lua_pushcfunction(L, fn);
    lua_insert(L, -args - 1);
    const std::uint64_t before = Scripts::memoryUsed;
    const bool done = lua_pcall(L, args, 0, 0) == LUA_OK;
    const std::uint64_t after = Scripts::memoryUsed;
    callError.clear();
    if (!done) {
      callError = lua_tostring(L, -1);
      lua_pop(L, 1);
    }
    return static_cast<std::int64_t>(after) - static_cast<std::int64_t>(before);
  }
  // Pushes a function and keeps a registry reference to it.
  int FunctionRef() {
    luaL_loadstring(L, "return 1");
    return luaL_ref(L, LUA_REGISTRYINDEX);
  }
  bool RefHoldsFunction(int ref) {
    const bool function = lua_rawgeti(L, LUA_REGISTRYINDEX, ref) == LUA_TFUNCTION;
    lua_pop(L, 1);
    return function;
  }

  lua_State* L = nullptr;
  std::string callError;
};

TEST_F(ScriptHelpers, ColourArguments) {
  const std::string red = ShColorText(Scripts::PackColor(0xff, 0x40, 0x40, 0xff));
  const std::string refused = "\" is not a colour (\"#rrggbb\", \"#rrggbbaa\", a name, or {r, g, b, a} from 0 to 1)";
  struct Case {
    const char* argument;  // the call's argument list
    std::string result;    // the colour, or the error's text
  };
  const std::vector<Case> cases = {
      {"'red'", red},
      {"'#ff4040'", red},
      {"'ff4040'", red},
      {"'#ff4040ff'", red},
      {"{1, 0.25, 0.25}", red},
      {"{r = 1, g = 0.25, b = 0.25, a = 1}", red},
      {"'#F44'", "#ff4444ff"},
      {"'#12345678'", "#12345678"},
      {"'transparent'", "#00000000"},
      {"'grey'", "#909090ff"},
      // A number is read as its text.
      {"123", "#112233ff"},
      {"{}", "#ffffffff"},
      {"{r = 2, g = -1, b = 0.5}", "#ff0080ff"},
      // A channel that is no number stays 1; a numeric text counts; NaN is 0.
      {"{r = true, g = 0, b = 0}", "#ff0000ff"},
      {"{'0.5', 0, 0, 0}", "#80000000"},
      {"{0/0, 0, 0}", "#000000ff"},
      // A field comes before the element of the same channel.
      {"{r = 0, 1, 1, 1}", "#00ffffff"},
      {"nil", ShColorText(kShFallback)},
      {"", ShColorText(kShFallback)},
      {"'Red'", kShWhere + "\"Red" + refused},
      {"'#ff40'", kShWhere + "\"#ff40" + refused},
      {"'#ff4040f'", kShWhere + "\"#ff4040f" + refused},
      {"'#gg0000'", kShWhere + "\"#gg0000" + refused},
      {"'##f44'", kShWhere + "\"##f44" + refused},
      {"''", kShWhere + "\"" + refused},
      {"false", kShWhere + "bad argument #1 to 'shColor' (string expected, got boolean)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(Eval(std::string("return shColor(") + c.argument + ")"), c.result);
  }
}

TEST_F(ScriptHelpers, JournalledSettingChecksAndIsUndone) {
  shSetting = 7;
  shLow = 0;
  shHigh = 20;
  EXPECT_EQ(Eval("return shSetting(25)"), kShWhere + "x: 25 is outside 0..20");
  EXPECT_EQ(Eval("return shSetting(-0.5)"), kShWhere + "x: -0.5 is outside 0..20");
  EXPECT_EQ(Eval("return shSetting(0/0)"), kShWhere + "x: nan is not a usable number");
  EXPECT_EQ(Eval("return shSetting(1e300)"), kShWhere + "x: 1e+300 is not a usable number");
  EXPECT_EQ(Eval("return shSetting('a')"), kShWhere + "bad argument #1 to 'shSetting' (number expected, got string)");
  EXPECT_EQ(shSetting, 7);
  EXPECT_TRUE(ShJournalKeys().empty());

  EXPECT_EQ(Eval("return shSetting(20)"), "20.0");
  EXPECT_EQ(Eval("return shSetting(12.5)"), "12.5");
  EXPECT_EQ(Eval("return shSetting()"), "12.5");
  EXPECT_EQ(Eval("return shSetting(nil)"), "1.5");
  // One entry under the key itself, not one per map load.
  EXPECT_EQ(ShJournalKeys(), std::vector<std::string>{"x"});
  {
    // The undo writes back while the application object exists.
    Application::Create();
    vktest::StderrCapture quiet;
    Data::UndoAll();
    Application::Destroy();
  }
  EXPECT_EQ(shSetting, 7);

  // The bounds are written as the data layer writes numbers.
  shLow = 0.25f;
  shHigh = 2.5f;
  EXPECT_EQ(Eval("return shSetting(3)"), kShWhere + "x: 3 is outside 0.25..2.5");
}

TEST_F(ScriptHelpers, HandleTypesKeepTheirMetatableAndEqualOnlyThemselves) {
  static const luaL_Reg kMethods[] = {{"id", ShThingId}, {nullptr, nullptr}};
  const int top = lua_gettop(L);
  Scripts::DefineHandleType(L, "ShThing", ShThingIndex, ShThingNewIndex, ShThingToString, Scripts::RawEqual, kMethods);
  EXPECT_EQ(lua_gettop(L), top);
  lua_register(L, "shThing", ShThing);

  EXPECT_EQ(Eval("return getmetatable(shThing(1))"), "false");
  EXPECT_EQ(Eval("local a, b = shThing(1), shThing(1); return a == b, a == a, a ~= b"), "false, true, true");
  EXPECT_EQ(Eval("return shThing(4):id(), tostring(shThing(4))"), "4, ShThing #4");
  EXPECT_EQ(Eval("shThing(1).id = 2"), kShWhere + "ShThing: read-only");
  // The metatable is the registry's under the name, with __name set.
  luaL_getmetatable(L, "ShThing");
  lua_getfield(L, -1, "__name");
  EXPECT_STREQ(lua_tostring(L, -1), "ShThing");
  lua_pop(L, 2);
}

TEST_F(ScriptHelpers, ShaderGroupSet) {
  Shaders_ResetColorParams();
  Shaders_ResetFxParams();
  Shaders_ResetTargets();
  const char* const kGlobals[] = {"shWorld", "shScreen", "shTargets"};
  for (int group = 0; group < Scripts::kShaderGroupCount; ++group) {
    lua_newtable(L);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushinteger(L, group);
    lua_pushcclosure(L, Scripts::ShaderGroupSet, 1);
    lua_setfield(L, -2, "set");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, kGlobals[group]);
  }

  EXPECT_EQ(Eval("shWorld:set{[1] = 2}"), kShWhere + "shader.world:set: the keys are field names");
  EXPECT_EQ(Eval("shScreen:set{nothing = 1}"), kShWhere + "shader.screen: no field \"nothing\"");
  EXPECT_EQ(Eval("shTargets:set{Terrain = false}"), kShWhere + "shader.targets: no field \"Terrain\"");
  EXPECT_EQ(Eval("shWorld:set(5)"), kShWhere + "bad argument #1 to 'set' (table expected, got number)");

  EXPECT_EQ(Eval("shWorld:set{exposure = 2, contrast = 0.5}"), "");
  EXPECT_EQ(Shaders_GetColorParams()->exposure, 2);
  EXPECT_EQ(Shaders_GetColorParams()->contrast, 0.5f);
  EXPECT_EQ(Eval("shScreen:set{mirror = true, blur = 3}"), "");
  EXPECT_TRUE(Shaders_GetFxParams()->mirror);
  EXPECT_EQ(Shaders_GetFxParams()->blur, 3);
  EXPECT_EQ(Eval("shTargets:set{shadows = true, terrain = false}"), "");
  EXPECT_EQ(*Shaders_TargetFlag(kDrawShadows), 1);
  EXPECT_EQ(*Shaders_TargetFlag(kDrawTerrain), 0);

  // The valid value that the traversal reaches first stays set when the
  // next one is refused (the same keys are visited in the same order).
  Shaders_ResetColorParams();
  const std::string result = Eval(
      "local t = {hue = 90, saturation = 'high'}\n"
      "if next(t) ~= 'hue' then t = {hue = 'high', saturation = 2} end\n"
      "local ok, err = pcall(shWorld.set, shWorld, t)\n"
      "return next(t), ok");
  if (result.rfind("hue", 0) == 0) {
    EXPECT_EQ(result, "hue, false");
    EXPECT_EQ(Shaders_GetColorParams()->hue, 90);
    EXPECT_EQ(Shaders_GetColorParams()->saturation, 1);
  } else {
    EXPECT_EQ(result, "saturation, false");
    EXPECT_EQ(Shaders_GetColorParams()->saturation, 2);
    EXPECT_EQ(Shaders_GetColorParams()->hue, 0);
  }
}

TEST_F(ScriptHelpers, TouchFunctionsAndTheirMemory) {
  EXPECT_EQ(Console("return touch.available()"), "false");
  EXPECT_EQ(Console("return touch.remove(5)"), "false");

  lua_gc(L, LUA_GCSTOP);
  lua_pushinteger(L, -1);
  ChargedBy(Scripts::TouchRemove, 1);  // the call's own frames, once
  Scripts::TouchButton first, second;
  first.id = 41;
  first.label = "go";
  first.onTap = FunctionRef();
  second.id = 42;
  second.label = "fire";
  const std::uint64_t withRef = Scripts::memoryUsed;
  Scripts::ChargeTouchButton(L, first);
  Scripts::touchButtons.push_back(first);
  Scripts::ChargeTouchButton(L, second);
  Scripts::touchButtons.push_back(second);
  EXPECT_EQ(Scripts::memoryUsed - withRef, 2 * sizeof(Scripts::TouchButton) + 6);

  // A label is charged by its length, up to its first zero byte.
  lua_pushinteger(L, 41);
  lua_pushliteral(L, "go faster");
  EXPECT_EQ(ChargedBy(Scripts::TouchLabel, 2), 7);
  EXPECT_EQ(Scripts::touchButtons[0].label, "go faster");
  lua_pushinteger(L, 41);
  lua_pushlstring(L, "up\0hidden", 9);
  EXPECT_EQ(ChargedBy(Scripts::TouchLabel, 2), -7);
  EXPECT_EQ(Scripts::touchButtons[0].label, "up");
  // A label that does not fit is refused and leaves the old one.
  lua_pushinteger(L, 41);
  lua_pushstring(L, std::string(100, 'a').c_str());
  // (The failed allocation of the error's text may collect garbage.)
  Scripts::memoryLimit = Scripts::memoryUsed + 64;
  ChargedBy(Scripts::TouchLabel, 2);
  EXPECT_EQ(callError, "not enough memory");
  EXPECT_EQ(Scripts::touchButtons[0].label, "up");
  Scripts::memoryLimit = Scripts::kMemoryLimit;
  // An unknown id changes nothing.
  lua_pushinteger(L, 99);
  lua_pushliteral(L, "lost");
  EXPECT_EQ(ChargedBy(Scripts::TouchLabel, 2), 0);
  EXPECT_EQ(Scripts::touchButtons[0].label, "up");
  EXPECT_EQ(Scripts::touchButtons[1].label, "fire");

  // Removing gives back the record's charge and its function.
  lua_pushinteger(L, 41);
  EXPECT_EQ(ChargedBy(Scripts::TouchRemove, 1), -static_cast<std::int64_t>(sizeof(Scripts::TouchButton) + 2));
  EXPECT_FALSE(RefHoldsFunction(first.onTap));
  ASSERT_EQ(Scripts::touchButtons.size(), 1u);
  EXPECT_EQ(Scripts::touchButtons[0].id, 42);
  lua_gc(L, LUA_GCRESTART);

  // From a script: removed once, then gone; labels by id.
  EXPECT_EQ(Console("touch.label(42, 'shoot')"), "");
  EXPECT_EQ(Scripts::touchButtons[0].label, "shoot");
  EXPECT_EQ(Console("touch.label(7, 'x')"), "");
  EXPECT_EQ(Console("return touch.remove(42)"), "true");
  EXPECT_EQ(Console("return touch.remove(42)"), "false");
  EXPECT_TRUE(Scripts::touchButtons.empty());
  EXPECT_NE(Console("touch.label('a', 'x')").find("bad argument #1 to 'label' (number expected, got string)"),
            std::string::npos);
}

TEST_F(ScriptHelpers, GivenBackControlsAreReused) {
  GUIControlManager* manager = GUIControlManager::GetInstance();
  Scripts::freeControls.clear();
  const Math::Vector2 at{100, 50};
  auto make = [](const Math::Vector2& position) {
    return Scripts::MakeControl(0, 1, GUIControlKind_Button, &position, nullptr, 0, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0);
  };
  const int a = make(at);
  const int b = make(at);
  EXPECT_EQ(b, a + 1);
  EXPECT_FALSE(manager->controls[a].enabled);
  EXPECT_TRUE(manager->controls[a].visible);

  int given = a;
  Scripts::ReleaseControl(given);
  EXPECT_EQ(given, -1);
  EXPECT_FALSE(manager->controls[a].visible);
  EXPECT_EQ(manager->controls[a].position.x, -10000);
  EXPECT_EQ(manager->controls[a].position.y, -10000);
  given = b;
  Scripts::ReleaseControl(given);
  EXPECT_EQ(Scripts::freeControls, (std::vector<int>{a, b}));

  // The last given back first, with the new control's settings; the list
  // does not grow until none is left.
  const int count = manager->GetControlCount();
  const Math::Vector2 there{7, 8};
  EXPECT_EQ(make(there), b);
  EXPECT_EQ(manager->GetControlCount(), count);
  EXPECT_TRUE(manager->controls[b].visible);
  EXPECT_FALSE(manager->controls[b].enabled);
  EXPECT_EQ(manager->controls[b].position.x, 7);
  EXPECT_EQ(manager->controls[b].position.y, 8);
  EXPECT_EQ(make(there), a);
  EXPECT_EQ(make(there), count);
  EXPECT_TRUE(Scripts::freeControls.empty());
}

TEST_F(ScriptHelpers, PanelsAndDrivesAreClearedAndStopEmptiesEverything) {
  auto fill = [this] {
    Scripts::panels.push_back({0, "settings", FunctionRef()});
    Scripts::panels.push_back({1, "map", FunctionRef()});
    Scripts::cursorRequests[0] = true;
    Scripts::uiDepth = 2;
    Scripts::speciesDrives[3] = {0, FunctionRef()};
    Scripts::TouchButton button;
    button.id = 9;
    Scripts::touchButtons.push_back(button);
  };
  fill();
  const int first = Scripts::panels[0].functionRef, second = Scripts::panels[1].functionRef;
  Scripts::ClearPanels();
  EXPECT_TRUE(Scripts::panels.empty());
  EXPECT_TRUE(Scripts::cursorRequests.empty());
  EXPECT_EQ(Scripts::uiDepth, 0);
  EXPECT_FALSE(RefHoldsFunction(first));
  EXPECT_FALSE(RefHoldsFunction(second));
  EXPECT_EQ(Scripts::speciesDrives.size(), 1u);
  Scripts::ClearDrives();
  EXPECT_TRUE(Scripts::speciesDrives.empty());

  fill();
  {
    vktest::StderrCapture quiet;
    Scripts::Stop();
  }
  EXPECT_TRUE(Scripts::panels.empty());
  EXPECT_TRUE(Scripts::cursorRequests.empty());
  EXPECT_EQ(Scripts::uiDepth, 0);
  EXPECT_TRUE(Scripts::speciesDrives.empty());
  EXPECT_TRUE(Scripts::touchButtons.empty());
}

}  // namespace
