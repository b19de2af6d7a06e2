#pragma once
// The scripts' hold on the HUD elements of the in-hunt interface.

namespace Port {

// False while a script hides the HUD element (0 the menu tab).
bool HudShown(int element);

}  // namespace Port
