#pragma once
// What the file manager uses of the mod manager.

#include <string>
#include <unordered_map>

namespace Port {

// The loose data files by base name with type ("grass.tga") -> full path.
using FileIndex = std::unordered_map<std::string, std::string>;

// Points every file name that an enabled mod supplies at the mod's file
// (the mod lower in the load order wins) and adds names the game lacks.
// Called by the loose file manager's indexing, after the data folder.
void BuildModFileOverrides(FileIndex& index);

}  // namespace Port

namespace Port {

// Reads the mod list again and re-indexes the loose data files with it.
void RescanMods();
// Adds the mod manager's tabs to the tab bar the caller has begun.
void DrawModsTabs();
// The contents of the Mods window, inside the window the caller has begun.
void DrawModsWindow();
// Empties the Mods window's status text and clears its pending changes.
void ResetModsWindowStatus();

}  // namespace Port

namespace Port {

// The main screen's MODS button: made by the menu's desktop layout at
// (x, y) with the sprite; its control index, -1 before it exists.
void AddModsButton(float x, float y, const char* sprite);
int ModsButtonId();
// False while the button does not exist; else its click.
bool IsModsButtonPressed();
// Rescans the mods and opens the tool overlay's Mods window.
void OpenModsWindow();

}  // namespace Port
