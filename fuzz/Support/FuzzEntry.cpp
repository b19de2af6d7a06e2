// The libFuzzer entry of every fuzz target: the program fuzz_<name> runs the
// registered target <name>.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzTarget.h"

namespace {

const vkfuzz::Target* g_target = nullptr;

std::string TargetName(const char* program) {
  std::string name = program ? program : "";
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  const std::string prefix = "fuzz_";
  return name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : name;
}

// VKTEST_FUZZ_REACH_CHECK set (tools/fuzz.sh's pass over the seeds): the run
// fails at its end when an input was meant for a reader no input reached.
void CheckReached() {
  const std::vector<std::string> never = vkfuzz::NeverReached();
  for (const std::string& reader : never)
    std::fprintf(stderr, "fuzz: %s never reached %s\n", g_target->name, reader.c_str());
  if (!never.empty()) std::_Exit(3);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const std::string name = TargetName(*argc > 0 ? (*argv)[0] : nullptr);
  g_target = vkfuzz::FindTarget(name);
  if (!g_target) {
    std::fprintf(stderr, "fuzz: no target named '%s'\n", name.c_str());
    std::exit(2);
  }
  vkfuzz::Start(*g_target);
  if (const char* check = std::getenv("VKTEST_FUZZ_REACH_CHECK"); check && *check) std::atexit(CheckReached);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_target->run(data, size);
  vkfuzz::TakeReached();
  return 0;
}
