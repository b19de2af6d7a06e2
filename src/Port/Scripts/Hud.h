#pragma once
// The scripts' HUD settings that the game's own HUD pieces apply.

namespace Port {

// The compass's place and scale with the scripts' offset and scale applied;
// false when a script hid the compass.
bool HudPlaceCompass(float& x, float& y, float& scale);

}  // namespace Port
