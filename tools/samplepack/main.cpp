// veldrakken-samplepack --game fernmoor|rimefall [--full-size] --apk FILE | --folder DIR | --check DIR | --crcs
// veldrakken-samplepack [--game fernmoor|rimefall] --mods DIR   (a sample mods folder, the same for both games)
#include <cstdio>
#include <cstring>
#include <string>

#include "Port/App/GameTable.h"
#include "SamplePack.h"

int main(int argc, char** argv) {
  int game = -1;
  std::string apk, folder, check, mods;
  bool crcs = false, fullSize = false;
  for (int i = 1; i < argc; ++i) {
    bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--game") && hasValue) {
      game = Port::ParseGameId(argv[++i]);
      if (game < 0) {
        game = -2;
        break;
      }
    } else if (!std::strcmp(argv[i], "--apk") && hasValue) {
      apk = argv[++i];
    } else if (!std::strcmp(argv[i], "--folder") && hasValue) {
      folder = argv[++i];
    } else if (!std::strcmp(argv[i], "--check") && hasValue) {
      check = argv[++i];
    } else if (!std::strcmp(argv[i], "--mods") && hasValue) {
      mods = argv[++i];
    } else if (!std::strcmp(argv[i], "--crcs")) {
      crcs = true;
    } else if (!std::strcmp(argv[i], "--full-size")) {
      fullSize = true;
    } else {
      game = -2;
      break;
    }
  }
  int outputs = !apk.empty() + !folder.empty() + !check.empty() + crcs + !mods.empty();
  // The mods folder is one for both games: it needs no game, and takes one.
  const bool gameNeeded = mods.empty();
  if (game == -2 || (gameNeeded && game < 0) || outputs != 1 || (!gameNeeded && fullSize)) {
    std::fprintf(stderr,
                 "usage: %s --game fernmoor|rimefall [--full-size] --apk FILE | --folder DIR | --check DIR | --crcs\n"
                 "       %s [--game fernmoor|rimefall] --mods DIR\n",
                 argv[0], argv[0]);
    return 2;
  }
  std::string error;
  if (!mods.empty()) {
    if (samplepack::WriteModsFolder(mods, &error)) return 0;
    std::fprintf(stderr, "samplepack: %s\n", error.c_str());
    return 1;
  }
  samplepack::Pack pack = fullSize ? samplepack::BuildFullSize(game) : samplepack::Build(game);
  if (crcs) {
    // The key files' CRC-32 values, "path crc" a line.
    for (const samplepack::KeyFileCrc& k : samplepack::KeyFileCrcs(pack)) {
      std::printf("%s %08x\n", k.path.c_str(), static_cast<unsigned>(k.crc32));
    }
    return 0;
  }
  if (!check.empty()) {
    // A folder the package was written into, still as written.
    if (samplepack::FolderMatches(pack, check, &error)) return 0;
    std::fprintf(stderr, "samplepack: %s: %s\n", check.c_str(), error.c_str());
    return 1;
  }
  bool ok = apk.empty() ? samplepack::WriteFolder(pack, folder, &error) : samplepack::WriteApk(pack, apk, &error);
  if (!ok) {
    std::fprintf(stderr, "samplepack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
