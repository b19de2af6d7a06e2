#pragma once
// The script runtime as the main loop drives it: start and stop, the
// per-frame tick and the back key's script takers.

#include <SDL3/SDL.h>

namespace Scripts {

// Loads and starts this game's script mods (once, before the first frame).
void Start();
// Stops the runtime at exit and undoes the scripts' changes.
void Stop();

}  // namespace Scripts

namespace ScriptHooks {

// Once a frame with the frame time in seconds: stage and hunt events, the
// script tick with timers and the "frame" event.
void OnFrame(float seconds);
// The "key" event; true when a handler consumed it.
bool OnKey(SDL_Scancode scancode, bool pressed);
// The "back" event; true when a handler cancelled it.
bool OnBackEvent();
// The back key for an open script page; true when one was open.
bool OnBack();

}  // namespace ScriptHooks
