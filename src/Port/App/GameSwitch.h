#pragma once
// Switching to the other game: a running process plays one game, so a switch
// ends it normally and starts the program again with the other game's id.
// When the other game has no data yet, the setup opens over the running
// game to add it. Main thread only.

#include <string>
#include <vector>

#include "Port/System/CommandLine.h"  // AppendQuotedArgument, for the starting of a process

namespace Port {

// Whether the menu offers the switch (true in both builds).
bool CanSwitchGames();
// The other game's short title.
const char* OtherGameShortTitle();

// Asks for a switch to the other game: queues SwitchToOtherGame on the
// main-thread task queue, unless one is queued already or a switch is pending.
void RegisterGameSwitchCallback();
// The queued handler: switches when the other game can start, else opens
// the setup for it over the game's window (when launch options are stored).
void SwitchToOtherGame();

// Marks a switch to the given game at once, when it is the other game and
// it can start; otherwise nothing.
void RequestGameSwitch(int game);
bool IsGameSwitchPending();

// Records the window state that the next process inherits.
void CaptureWindowState();

// The arguments of the next process for the given game, in order.
std::vector<std::string> SwitchArguments(int game);

// Starts the pending game's process and returns the program's exit code:
// the given code when nothing is pending or the target has no data, 0 when
// the process started, 1 when it could not be started.
int StartSwitchedGame(int exitCode);
// The same, under the name the main function uses.
inline int StartPendingSwitch(int exitCode) { return StartSwitchedGame(exitCode); }

}  // namespace Port
