#pragma once
// The scripts' hold on the HUD elements of the in-hunt interface.

namespace Port {

// False while a script hides the HUD element (0 the menu tab).
bool HudShown(int element);

// The compass's place and scale with the scripts' offset and scale applied;
// false when a script hid the compass.
bool HudPlaceCompass(float& x, float& y, float& scale);

}  // namespace Port
