#pragma once
// The desktop's part of the in-hunt HUD: the thumb buttons of the phone are
// kept as controls (a click on their place still works) but not drawn, and
// the keys of their actions are written where the phone showed them.

#include "Core/Color.h"

namespace Port {

// Always true here: the phone's decorations of the thumb buttons are left out.
bool IsDesktop();

// Around the drawing of the in-hunt controls: hides the visible touch
// buttons, and makes them visible again afterwards.
void HideHuntTouchButtons();
void RestoreHuntTouchButtons();

// The resupply key next to the resupply button, and the trophy room's keys
// of the camera roll, the trophy lock and the delete; once a HUD frame.
void RenderHuntKeyHints();

// The number key (index + 1) beside a weapon or call cell at (x, y), in the
// cell's colour.
void DrawCellKeyNumber(float x, float y, int index, const color::rgba<unsigned char>& colour);

}  // namespace Port
