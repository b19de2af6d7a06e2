#pragma once
// What the overlay's draw library, the ui library and the script pages
// share: the Dear ImGui frame test and its guard, the colour option of a
// table, the display size, and the scripts' own pictures. Main thread only,
// with the runtime's state.

#include <map>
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

// The draw table's twelve overlay functions (text, textSize, line, rect,
// fillRect, circle, fillCircle, fillTriangle, bar, screen, image,
// imageSize), pushed as a new table.
void PushOverlayDrawTable(lua_State* L);

// The on-screen messages of game.message and ui.toast: any waiting, and
// (inside a Dear ImGui frame) the expired ones dropped and the others drawn
// over every overlay window, the newest at the bottom right.
bool HasMessages();
void DrawMessages();

// A picture of a mod's own (PNG or TGA), uploaded as a GL texture; all 0
// when it is not loaded.
struct ScriptImage {
  unsigned texture = 0;
  int width = 0;
  int height = 0;
};

// The cached picture of the calling mod with that name, loaded on first
// use from the mod's folder or the game's files. Never raises; a failure
// gives texture 0 and one log line. Each entry is charged to the scripts'
// memory (its record and key, and four bytes a texture pixel): a new name
// the limit has no room for gets texture 0 without an entry (logged once
// a mod), a picture it has no room for a failed entry.
ScriptImage& LoadScriptImage(const char* name);

// The folder on disk of the mod with that index; empty outside the list.
std::string ModFolder(int mod);

// The picture cache by "mod id|name", failed loads included; references
// into it stay good until ReleaseImages.
extern std::map<std::string, ScriptImage> images;
// The longest side the loader uploads: the driver's GL_MAX_TEXTURE_SIZE,
// or less when a test lowers it (0 gives the driver's back).
void SetImageSideLimit(int pixels);
// Deletes the pictures' textures (when a GL context is current) and
// empties the cache (the runtime's stop).
void ReleaseImages();

}  // namespace Scripts
