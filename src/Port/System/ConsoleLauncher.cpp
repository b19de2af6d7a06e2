#include "Port/System/ConsoleLauncher.h"

#include <cstdio>
#include <vector>

#include "Port/System/System.h"

namespace Port {

std::string WindowedProgramBeside(const std::string& launcherPath) {
  const std::size_t name = launcherPath.find_last_of("/\\");
  const std::size_t dot = launcherPath.rfind('.');
  const bool hasExtension = dot != std::string::npos && (name == std::string::npos || dot > name + 1);
  return (hasExtension ? launcherPath.substr(0, dot) : launcherPath) + ".exe";
}

int RunConsoleLauncher(int argc, char** argv) {
  // The program is called by the name the launcher was called by, as the
  // user typed it, which its messages repeat.
  std::vector<std::string> args = System::ProgramArguments(argc, argv);
  if (args.empty()) args.emplace_back("veldrakken");
  const std::string self = System::ExecutablePath();
  const std::string program = WindowedProgramBeside(self.empty() ? args[0] : self);
  int exitCode = 1;
  unsigned long error = 0;
  if (!System::RunProcessAndWait(program, args, &exitCode, &error)) {
    std::fprintf(stderr, "veldrakken: cannot start %s: %s\n", program.c_str(), System::ErrorText(error).c_str());
    return 1;
  }
  return exitCode;
}

}  // namespace Port
