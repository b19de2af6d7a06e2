#pragma once
// Multiplayer over UDP, as the main loop drives it: one receive step and
// one send step a frame, and leaving the session at exit.

namespace Net {

// Once a frame after the input: receives and dispatches.
void Poll();
// Once a frame after the game's frame and the screen effects: sends.
void Tick();
// Leaves a running session at exit.
void Shutdown();

}  // namespace Net
