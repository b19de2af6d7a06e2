#include "Port/App/ProgramEntry.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "Port/System/System.h"

// The arguments as the system has them, wide, in UTF-8 for the program.
int main(int, char**) {
  int argc = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 0; wide && i < argc; ++i) args.push_back(Port::System::Narrow(wide[i]));
  if (wide) LocalFree(wide);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return Port::ProgramMain(static_cast<int>(args.size()), argv.data());
}
#else
int main(int argc, char** argv) { return Port::ProgramMain(argc, argv); }
#endif
