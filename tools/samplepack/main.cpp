// veldrakken-samplepack --game fernmoor|rimefall --apk FILE | --folder DIR
#include <cstdio>
#include <cstring>
#include <string>

#include "Port/GameTable.h"
#include "SamplePack.h"

int main(int argc, char** argv) {
  int game = -1;
  std::string apk, folder;
  for (int i = 1; i < argc; ++i) {
    bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--game") && hasValue) {
      game = Port::ParseGameId(argv[++i]);
    } else if (!std::strcmp(argv[i], "--apk") && hasValue) {
      apk = argv[++i];
    } else if (!std::strcmp(argv[i], "--folder") && hasValue) {
      folder = argv[++i];
    } else {
      game = -2;
      break;
    }
  }
  if (game < 0 || apk.empty() == folder.empty()) {
    std::fprintf(stderr, "usage: %s --game fernmoor|rimefall --apk FILE | --folder DIR\n", argv[0]);
    return 2;
  }
  samplepack::Pack pack = samplepack::Build(game);
  std::string error;
  bool ok = apk.empty() ? samplepack::WriteFolder(pack, folder, &error) : samplepack::WriteApk(pack, apk, &error);
  if (!ok) {
    std::fprintf(stderr, "samplepack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
