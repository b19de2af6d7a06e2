// The Dear ImGui frame test, its guard, the colour option and the display
// size that the draw and ui libraries share.
#include "Port/Scripts/Ui/Draw.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

bool InImGuiFrame() {
  const ImGuiContext* context = ImGui::GetCurrentContext();
  return context != nullptr && context->WithinFrameScope;
}

void CheckImGuiFrame(lua_State* L) {
  if (!InImGuiFrame()) {
    luaL_error(L, "drawing and ui functions work only inside the \"draw\" event or a ui.panel / ui.window function");
  }
}

unsigned OptColorField(lua_State* L, int arg, const char* field, unsigned fallback) {
  if (!lua_istable(L, arg)) return fallback;
  lua_getfield(L, arg, field);
  const unsigned color = lua_isnil(L, -1) ? fallback : CheckColor(L, lua_gettop(L), fallback);
  lua_pop(L, 1);
  return color;
}

int DrawScreen(lua_State* L) {
  // No guard: the window's size wherever game.screen knows it, also before
  // the overlay's first frame (Dear ImGui's display size is -1 x -1 then).
  float width = 0, height = 0;
  OverlayScreenSize(&width, &height);
  lua_pushnumber(L, width);
  lua_pushnumber(L, height);
  return 2;
}

}  // namespace Scripts
