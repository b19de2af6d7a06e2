#include "Port/Package/ExtractCommand.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Port/Package/Apk.h"
#include "Port/Package/DataInstall.h"
#include "Port/App/GameTable.h"
#include "Port/System/Paths.h"

namespace Port {

int RunExtractCommand(int argc, char** argv, int extractIndex, int expectedGame) {
  const char* programName = (argc > 0 && argv[0]) ? argv[0] : "veldrakken";
  const int packageIndex = extractIndex + 1;
  if (packageIndex >= argc) {
    std::fprintf(stderr, "usage: %s --extract-data <the game's 2.0.1 APK> [destination folder]\n", programName);
    return 2;
  }
  const std::string package = argv[packageIndex];
  std::string destination;
  if (packageIndex + 1 < argc && std::strncmp(argv[packageIndex + 1], "--", 2) != 0) {
    destination = argv[packageIndex + 1];
  }
  for (int i = packageIndex + 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--game") && i + 1 < argc) {
      expectedGame = ParseGameId(argv[i + 1]);
      ++i;
    } else if (!std::strncmp(argv[i], "--", 2)) {
      // A mistyped option is never taken for the destination folder.
      std::fprintf(stderr, "veldrakken: unknown option \"%s\" (see %s --help)\n", argv[i], programName);
      return 2;
    }
  }

  const std::string tempFolder = MakeSetupTempFolder();
  ApkCandidate check = CheckPackage(package, tempFolder);
  int result = 1;
  if (check.status == ApkStatus::Error) {
    std::fprintf(stderr, "veldrakken: %s: %s\n", package.c_str(), check.message.c_str());
  } else if (expectedGame >= 0 && expectedGame != check.game) {
    std::fprintf(stderr, "veldrakken: %s is the APK of %s, not of %s (%s --game %s --extract-data ...)\n",
                 package.c_str(), GetGameInfo(check.game).fullTitle, GetGameInfo(expectedGame).fullTitle,
                 programName, GetGameInfo(check.game).id);
  } else {
    if (check.status == ApkStatus::Warning) {
      std::fprintf(stderr, "veldrakken: warning: %s (unpacking it anyway)\n", check.message.c_str());
    }
    destination = NormalizeFolderPath(destination.empty() ? GetBaseDataFolder(check.game) : destination);
    std::fprintf(stderr, "veldrakken: %s %s -> %s\n", GetGameInfo(check.game).fullTitle,
                 check.versionName.empty() ? "?" : check.versionName.c_str(), destination.c_str());
    result = InstallGameData(check, destination, check.game);
  }

  if (check.ownsTemporaryFile && !check.path.empty()) {
    RemoveFolder(check.path);
    check.ownsTemporaryFile = false;
  }
  RemoveFolder(tempFolder);
  return result;
}

}  // namespace Port
