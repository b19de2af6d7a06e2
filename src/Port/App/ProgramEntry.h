#pragma once
// The program's entry: which game runs, before any window exists.

#include <functional>

#include "Port/Setup/Setup.h"

namespace Port {

// Sets the process's game (build B for 1, build A for anything else) and
// runs its main function.
int RunGameBuild(int game, int argc, char** argv);

// What the entry calls out to; tests put their own in place.
struct EntryServices {
  std::function<int(int game, int argc, char** argv)> runGameBuild = RunGameBuild;
  std::function<int(const SetupRequest&)> runSetup = RunSetup;
};

// main's whole work: argv is rewritten in place (it only shrinks, and the
// entry after the last kept argument becomes null).
int ProgramMain(int argc, char** argv, const EntryServices& services = {});

}  // namespace Port
