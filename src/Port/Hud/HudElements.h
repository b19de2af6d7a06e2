#pragma once
// The HUD elements of the in-hunt interface that scripts may hide, move and
// resize: the fixed table of the ten elements and the scripts' wishes for
// each (hidden, scale, offset), which the game's HUD drawing reads every
// frame. The state starts as its static data and needs no start-up call.
// Main thread only.

#include <string_view>

#include "Core/Math.h"

namespace Port {

struct HudElementRow {
  const char* name;
  const char* description;
  bool movable;
};

constexpr int kHudElementCount = 10;

// The element table; the index is the element's number everywhere.
inline constexpr HudElementRow HudElement[kHudElementCount] = {
    {"menu", "the MENU tab at the top (the menu still opens with Esc or hud.openMenu)", false},
    {"health", "the health bar (shown while hurt)", true},
    {"ammo", "the ammo count and \"out of ammo\"", true},
    {"credits", "the credits earned in this hunt", true},
    {"compass", "the compass", true},
    {"trophy", "the trophy info window (after a kill, in the trophy room)", true},
    {"survive", "Survive mode's time, score and wave", true},
    {"evacuation", "the evacuation / relocation countdown", true},
    {"keyhints", "the key hints (resupply, trophy room keys)", true},
    {"binoculars", "the binoculars' sight and their target's name, weight and distance", false},
};

// The table's index of a name, for the game code's constants; -1 when no
// row has it.
constexpr int HudIndex(std::string_view name) {
  for (int i = 0; i < kHudElementCount; ++i) {
    if (name == HudElement[i].name) return i;
  }
  return -1;
}

// The callers below pass element numbers 0 .. 9 only.

// The index of the row with exactly that name (case-sensitive), -1 for none.
int HudFind(const char* name);
const char* HudName(int element);
const char* HudDescription(int element);
bool HudMovable(int element);

// False while a script hides the element.
bool HudShown(int element);
void HudSetShown(int element, bool shown);
// The element's size factor (1 by default), stored as given.
float HudScale(int element);
void HudSetScale(int element, float scale);
// The offset as the script gave it, in the tool overlay's pixels, y down;
// the scripts give at most kHudMaxOffset either way.
constexpr float kHudMaxOffset = 1e6f;
void HudGetOffset(int element, float& x, float& y);
void HudSetOffset(int element, float x, float y);
// The offset in the virtual screen's units, y up, for the game's drawing:
// finite, at most 1e9 units either way however small the overlay's display.
Math::Vector2 HudOffset(int element);

// Every element shown again, at scale 1 and offset 0 (the scripts stop).
void HudReset();

// The compass element applied to the compass's place and size (virtual
// units, y up): the bottom-left corner, 0.6 of the size, the scale and the
// offset. False, and nothing changed, when a script hid the compass.
bool HudPlaceCompass(float& x, float& y, float& size);

}  // namespace Port
