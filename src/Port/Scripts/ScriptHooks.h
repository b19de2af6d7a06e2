#pragma once
// The game's and the platform layer's doors into the script runtime's
// events.

namespace ScriptHooks {

// The "key" event; true when a handler consumed it.
bool OnKey(int scancode, bool pressed);
// The "mouse" event (button "left", "middle", "right", "x1", "x2", "other",
// "" for button 0, or "wheel"); true when a handler consumed it.
bool OnMouse(const char* button, bool down, float x, float y, float wheel);

}  // namespace ScriptHooks
