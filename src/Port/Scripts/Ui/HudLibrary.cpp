// The hud library: scripts hide, move and resize the in-hunt HUD elements
// (the state is Port/Hud's, read by the game's HUD drawing) and open or
// close the in-hunt game menu.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <lua.hpp>

#include "Port/App/HuntPause.h"
#include "Port/Hud/HudElements.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Runtime.h"

namespace Scripts {

namespace {

// Raises "<label>: <n> is not a usable number" unless the value is one a
// float holds (the HUD state's type), and "... is outside -limit..limit"
// beyond a limit that is given.
void CheckUsable(lua_State* L, const char* label, double value, double limit = Data::kNoBound) {
  // One limit serves both ends: 50 allows -50 to 50.
  CheckNumberOf(L, value, label, Data::NumberKind::kFloat, -limit, limit);
}

// hud.hide and hud.show: every argument a name or "all", from the first.
int SetShown(lua_State* L, bool shown, const char* label) {
  const int count = lua_gettop(L);
  // An empty call is an error and not a silent no-op.
  if (count == 0) luaL_error(L, "hud.%s: which element? (a name, or \"all\")", label);
  for (int arg = 1; arg <= count; ++arg) {
    // The type is tested first because lua_tostring gives null for a value such as a table or nil,
    // which strcmp can't take.
    if (lua_type(L, arg) == LUA_TSTRING && std::strcmp(lua_tostring(L, arg), "all") == 0) {
      for (int i = 0; i < Port::kHudElementCount; ++i) Port::HudSetShown(i, shown);
      continue;
    }
    // Arguments take effect one by one: if the third name is unknown, the first two have already
    // been applied when the error is raised.
    Port::HudSetShown(CheckHudElement(L, arg), shown);
  }
  return 0;
}

int HudHide(lua_State* L) { return SetShown(L, false, "hide"); }
int HudShow(lua_State* L) { return SetShown(L, true, "show"); }

int HudShownQuery(lua_State* L) {
  lua_pushboolean(L, Port::HudShown(CheckHudElement(L, 1)));
  return 1;
}

// Reads with a name alone, and sets before reading when more is given. The y may be left out and
// is then 0, so an x of 10 alone gives (10, 0). An explicit nil for x still counts as an argument
// and raises an error.
int HudOffsetFunction(lua_State* L) {
  const int element = CheckHudElement(L, 1);
  if (lua_gettop(L) >= 2) {
    // Only setting is refused; reading the offset of such an element still works.
    if (!Port::HudMovable(element)) {
      luaL_error(L, "hud.offset: \"%s\" cannot be moved (only hidden)", Port::HudName(element));
    }
    const lua_Number y = luaL_optnumber(L, 3, 0);
    const lua_Number x = luaL_checknumber(L, 2);
    // Both numbers are checked before either is stored, so a bad y leaves the old offset whole.
    CheckUsable(L, "hud.offset", x, Port::kHudMaxOffset);
    CheckUsable(L, "hud.offset", y, Port::kHudMaxOffset);
    Port::HudSetOffset(element, static_cast<float>(x), static_cast<float>(y));
  }
  float x = 0, y = 0;
  Port::HudGetOffset(element, x, y);
  lua_pushnumber(L, x);
  lua_pushnumber(L, y);
  return 2;
}

int HudScaleFunction(lua_State* L) {
  const int element = CheckHudElement(L, 1);
  if (lua_gettop(L) >= 2) {
    if (!Port::HudMovable(element)) {
      luaL_error(L, "hud.scale: \"%s\" cannot be resized (only hidden)", Port::HudName(element));
    }
    const lua_Number factor = luaL_checknumber(L, 2);
    // Comes before the clamp, since std::clamp lets NaN through.
    CheckUsable(L, "hud.scale", factor);
    // Out-of-range factors are pulled in, not refused: 10 becomes 4 and 0.1 becomes 0.25.
    Port::HudSetScale(element, static_cast<float>(std::clamp(factor, 0.25, 4.0)));
  }
  // Read back from the HUD state, so a script sees the factor after clamping.
  lua_pushnumber(L, Port::HudScale(element));
  return 1;
}

int HudElements(lua_State* L) {
  lua_createtable(L, Port::kHudElementCount, 0);
  for (int i = 0; i < Port::kHudElementCount; ++i) {
    lua_createtable(L, 0, 5);
    lua_pushstring(L, Port::HudName(i));
    lua_setfield(L, -2, "name");
    lua_pushstring(L, Port::HudDescription(i));
    lua_setfield(L, -2, "description");
    lua_pushboolean(L, Port::HudMovable(i));
    lua_setfield(L, -2, "movable");
    lua_pushboolean(L, Port::HudShown(i));
    lua_setfield(L, -2, "shown");
    lua_pushnumber(L, Port::HudScale(i));
    lua_setfield(L, -2, "scale");
    // Element indices start at 0 and Lua lists at 1. Each setfield above popped its value, so the
    // list is again just below the element's table.
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

int HudResetFunction(lua_State*) {
  Port::HudReset();
  return 0;
}

int HudOpenMenu(lua_State* L) {
  lua_pushboolean(L, Port::OpenGameMenu());
  return 1;
}

int HudCloseMenu(lua_State* L) {
  lua_pushboolean(L, Port::ResumeHunt());
  return 1;
}

int HudMenuOpen(lua_State* L) {
  lua_pushboolean(L, Port::IsGameMenuOpen());
  return 1;
}

}  // namespace

// Returns a valid element index or doesn't return at all: luaL_error jumps out, and the return
// before it only satisfies the compiler. The names are gathered in a plain array because that jump
// would skip a std::string's destructor.
int CheckHudElement(lua_State* L, int arg) {
  const char* name = luaL_checklstring(L, arg, nullptr);
  const int element = Port::HudFind(name);
  if (element >= 0) return element;
  char names[256] = "";
  for (int i = 0; i < Port::kHudElementCount; ++i) {
    // The bound for strncat is the number of characters it may append, not counting the
    // terminator, hence the extra 1 taken off. A list that outgrows the buffer is cut short.
    if (i > 0) std::strncat(names, ", ", sizeof names - std::strlen(names) - 1);
    std::strncat(names, Port::HudName(i), sizeof names - std::strlen(names) - 1);
  }
  return luaL_error(L, "hud: no element \"%s\" (the elements: %s)", name, names);
}

void RegisterHud(lua_State* L) {
  static const luaL_Reg kFunctions[] = {{"hide", HudHide},
                                        {"show", HudShow},
                                        {"shown", HudShownQuery},
                                        {"offset", HudOffsetFunction},
                                        {"scale", HudScaleFunction},
                                        {"elements", HudElements},
                                        {"reset", HudResetFunction},
                                        {"openMenu", HudOpenMenu},
                                        {"closeMenu", HudCloseMenu},
                                        {"menuOpen", HudMenuOpen},
                                        {nullptr, nullptr}};
  // Relies on the null pair that ends kFunctions; new entries go before it.
  luaL_newlib(L, kFunctions);
  RegisterLibrary(L, "hud");
}

}  // namespace Scripts
