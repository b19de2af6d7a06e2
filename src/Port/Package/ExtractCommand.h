#pragma once
// --extract-data: check a package and unpack it into a data folder
// without a window.

namespace Port {

// argv[extractIndex] is "--extract-data"; expectedGame is the game a
// "--game" before it asked for (-1 for none), which a "--game" after it
// replaces. Returns the exit code: 0 installed, 1 refused or failed, 2
// usage error (the line names the argument).
int RunExtractCommand(int argc, char** argv, int extractIndex, int expectedGame);

}  // namespace Port
