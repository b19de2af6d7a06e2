#pragma once
// The console form of the Windows program (veldrakken.com beside
// veldrakken.exe): a console program, so a command prompt waits for it and
// keeps its messages, while the players' veldrakken.exe stays a windowed
// program that opens no console window when started from Explorer. Typing
// `veldrakken` at the prompt finds the .com first.

#include <string>

namespace Port {

// The windowed program the launcher at `launcherPath` starts: the same
// path with the file's extension (if any) replaced by ".exe".
std::string WindowedProgramBeside(const std::string& launcherPath);

// The launcher's whole work: starts the windowed program beside it with
// the same arguments (its own name, argv[0], too) and standard streams, waits for it and gives
// its exit code; 1, with one line on the error stream, when it cannot be
// started.
int RunConsoleLauncher(int argc, char** argv);

}  // namespace Port
