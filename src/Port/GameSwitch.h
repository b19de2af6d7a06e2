#pragma once
// Switching to the other game: a new process of this program started at
// the very end of the run, with the other game's id and this run's window
// options.

namespace Port {

// Asks for a switch to the other game (queued to the main thread); any
// number of calls.
void RegisterGameSwitchCallback();
// Marks a switch to the game at once, when it is the other game and can start.
void RequestGameSwitch(int game);
bool IsGameSwitchPending();
// Starts the pending game's process; answers the program's exit code:
// `exitCode` when nothing is pending.
int StartSwitchedGame(int exitCode);

}  // namespace Port
