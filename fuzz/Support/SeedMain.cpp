// veldrakken-fuzz-seeds FOLDER TARGET: writes the seed inputs of one target
// into FOLDER/TARGET/, made from the sample packages and the program's own
// writers (one target a process: each sets the process's game).
// veldrakken-fuzz-seeds --list: the targets' names, one a line.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzTarget.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const vkfuzz::Target& t : vkfuzz::Targets()) std::printf("%s\n", t.name);
    return 0;
  }
  const vkfuzz::Target* target = argc == 3 ? vkfuzz::FindTarget(argv[2]) : nullptr;
  if (!target) {
    std::fprintf(stderr, "usage: %s FOLDER TARGET | --list\n", argv[0]);
    return 2;
  }
  vkfuzz::Start(*target);
  vkfuzz::Seeds seeds;
  target->seeds(seeds);
  const std::string dir = std::string(argv[1]) + "/" + target->name;
  std::filesystem::create_directories(dir);
  for (const auto& [name, bytes] : seeds.items()) {
    if (!vkfuzz::WriteFile(dir + "/seed-" + name, bytes)) {
      std::fprintf(stderr, "fuzz-seeds: cannot write %s/seed-%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  }
  std::printf("%s: %zu seeds\n", target->name, seeds.items().size());
  return 0;
}
