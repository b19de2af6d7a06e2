#pragma once
// The ui library: tool windows, their containers and widgets in Dear
// ImGui's immediate mode inside the overlay's frame, the mods' panels in
// the mod menu and their cursor requests (UiLibrary.cpp, UiWidgets.cpp).
// Main thread only, with the runtime's state.

#include <lua.hpp>

namespace Scripts {

// Builds the shared ui table and registers it under "ui", then the draw
// table under "draw".
void RegisterUi(lua_State* L);
// Sets the per-mod panel, removePanel and cursor into the mod's own ui
// table on the stack top.
void RegisterPanels(lua_State* L, int mod);

// The widgets' guards: the frame guard, then "ui widgets go inside
// ui.window(title, function() ... end) or a ui.panel" unless a container
// function runs.
void CheckUi(lua_State* L);

// The widget functions of the ui table (UiWidgets.cpp) from ui.text to
// ui.available, in the table's order, ended by {nullptr, nullptr}; then
// ui.toast and ui.image.
extern const luaL_Reg kUiWidgets[];
int UiToast(lua_State* L);
int UiImage(lua_State* L);

}  // namespace Scripts
