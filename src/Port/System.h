#pragma once
// The few operating-system services the program takes from Windows, each
// with its Linux form: console attachment, the roaming application-data
// folder. (Process creation and sockets join this layer with their users.)

#include <string>

namespace Port::System {

// True when the standard error stream already goes somewhere: a file, a
// pipe or a terminal.
bool ErrorStreamIsValid();

// Windows attaches a windowed program to its parent's console. A Linux
// program always inherits its parent's streams, so this is a no-op that
// answers false (nothing was attached).
bool AttachParentConsole();

// The user's roaming application-data folder, in UTF-8, without a trailing
// separator; empty when it cannot be found. On Linux: $XDG_DATA_HOME, else
// $HOME/.local/share (the folder SDL's preference paths live in).
std::string RoamingAppDataFolder();

// The separator placed between the application-data folder and a name.
constexpr char kAppDataSeparator = '/';

}  // namespace Port::System
