#include <string>
#include <vector>

#include "Port/App/ProgramEntry.h"
#include "Port/System/System.h"

// The arguments as the system has them (on Windows the wide command line),
// in UTF-8 for the program.
int main(int argc, char** argv) {
  std::vector<std::string> args = Port::System::ProgramArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return Port::ProgramMain(static_cast<int>(args.size()), pointers.data());
}
