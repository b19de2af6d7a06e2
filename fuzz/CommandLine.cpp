// The command line as main gets it: one argument a line (at most 16), the
// options checked and the game chosen, --extract-data read on by the
// unpack command. The arguments that are no option are made relative to
// the sandbox's scratch folder, the working folder here, so that nothing
// outside it is read or written.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Port/App/ProgramEntry.h"
#include "Port/Package/ExtractCommand.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(CommandLine, 0)

namespace {

std::string Relative(std::string arg) {
  if (arg.empty() || arg[0] == '-') return arg;
  for (char& c : arg)
    if (c == '\\' || c == ':') c = '_';
  while (!arg.empty() && arg[0] == '/') arg.erase(0, 1);
  for (std::size_t at; (at = arg.find("..")) != std::string::npos;) arg.replace(at, 2, "__");
  return arg;
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const bool inScratch = chdir(vkfuzz::ScratchFolder().c_str()) == 0;
  vkfuzz::Check(inScratch, "cannot work in the scratch folder");
  std::vector<std::string> args = {"veldrakken"};
  std::string_view text = vkfuzz::View(data, size);
  while (!text.empty() && args.size() < 17) {
    const std::size_t end = text.find('\n');
    args.push_back(Relative(std::string(text.substr(0, end))));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  Port::EntryServices services;
  services.runGameBuild = [](int game, int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
      if (!std::strcmp(argv[i], "--extract-data")) return Port::RunExtractCommand(argc, argv, i, game);
    return 0;
  };
  services.runSetup = [](const Port::SetupRequest&) { return -1; };
  vkfuzz::Reached();
  const int code = Port::ProgramMain(static_cast<int>(args.size()), argv.data(), services);
  vkfuzz::Check(code >= 0 && code <= 2, "an exit code other than 0, 1 or 2");
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("window", "--game\nrimefall\n--windowed\n--width\n320\n--height\n200\ndata");
  seeds.Add("mistyped", "-windowed\n--fps\n--game");
  seeds.Add("extract", "--extract-data\n--game\nfernmoor\npackage.apk\nout");
  seeds.Add("empty", "--windowed\n\n--help");
}

}  // namespace
