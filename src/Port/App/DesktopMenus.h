#pragma once
// What the desktop adds to the game's menus: the main screen's two columns
// with the quit and mods buttons, the More screen without the phone's
// entries and with the switch to the other game, and the layer that draws
// the scripts' menu pages among the menu's objects.

class RenderableObject;

namespace Port {

// Control indices of the main screen's quit button and the More screen's
// switch-game button (-1 when it was not made); rewritten by every build of
// the menus.
extern int g_quitButton;
extern int g_switchButton;

// Appends the scripts' page layer to the menu's objects: made on the first
// call of a run, put back by later calls when a rebuild of the menus took it
// off the list, never added twice.
void AddScriptPageLayer();
// The layer once made, else null.
RenderableObject* ScriptPageLayer();
// A script menu page is open.
bool IsScriptPageOpen();

// A main or More screen button of the menu's defaults; made invisible and
// disabled.
int AddMenuButton(int group, float x, float y, const char* sprite, const char* text);
void HideControl(int index);

// The switch button's text scale and text offset height for the localised
// "switch to" line of size (w1, h1), the other game's title of width w2 and
// a button sw wide.
void SwitchButtonTextLayout(float w1, float h1, float w2, float sw, float& scale, float& offsetY);

}  // namespace Port
