#pragma once
// What the overlay's draw library, the ui library and the script pages
// share: the Dear ImGui frame test and its guard, the colour option of a
// table, the display size, and the scripts' own pictures. Main thread only,
// with the runtime's state.

#include <string>

#include <lua.hpp>

namespace Scripts {

// A Dear ImGui context exists and a frame is in progress (between
// ImGui::NewFrame and the frame's end).
bool InImGuiFrame();

// Raises "drawing and ui functions work only inside the \"draw\" event or a
// ui.panel / ui.window function" when no Dear ImGui frame is in progress.
void CheckImGuiFrame(lua_State* L);

// When argument arg is a table whose field of that name is not nil, the
// colour CheckColor reads from that field (with the same fallback);
// otherwise the fallback.
unsigned OptColorField(lua_State* L, int arg, const char* field, unsigned fallback);

// draw.screen and ui.screen (one function, no guard): the display's width
// and height as Dear ImGui holds them.
int DrawScreen(lua_State* L);

// A picture of a mod's own (PNG or TGA), uploaded as a GL texture; all 0
// when it is not loaded.
struct ScriptImage {
  unsigned texture = 0;
  int width = 0;
  int height = 0;
};

// The cached picture of the calling mod with that name, loaded on first
// use from the mod's folder or the game's files. Never raises; a failure
// gives texture 0 and one log line.
ScriptImage& LoadScriptImage(const char* name);

// The folder on disk of the mod with that index; empty outside the list.
std::string ModFolder(int mod);

}  // namespace Scripts
