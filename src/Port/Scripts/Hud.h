#pragma once
// The scripts' hold on the HUD elements of the in-hunt interface.

#include "Core/Math.h"

namespace Port {

// False while a script hides the HUD element (0 the menu tab).
bool HudShown(int element);
// The scripts' scale of the element (1 by default) and its offset in
// interface units, y up ((0, 0) by default).
float HudScale(int element);
Math::Vector2 HudOffset(int element);

// Every HUD element shown again, at scale 1 and offset 0 (the scripts stop).
void HudReset();

// The compass's place and scale with the scripts' offset and scale applied;
// false when a script hid the compass.
bool HudPlaceCompass(float& x, float& y, float& scale);

}  // namespace Port
