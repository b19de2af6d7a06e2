/*
 * Runs the whole extraction in one pass: it reads the arguments after the command, checks the
 * package, unpacks it and cleans up. Usage errors return 2 before anything is put on disk. From
 * then on, a single result starts as failure and only the install can change it, so refused,
 * failed and installed packages all reach the same cleanup.
 */
#include "Port/Package/ExtractCommand.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Port/App/CommandLine.h"
#include "Port/Package/Apk.h"
#include "Port/Package/DataInstall.h"
#include "Port/App/GameTable.h"
#include "Port/System/Paths.h"

namespace Port {

int RunExtractCommand(int argc, char** argv, int extractIndex, int expectedGame) {
  const char* programName = (argc > 0 && argv[0]) ? argv[0] : "veldrakken";
  // After the command only "--game" with a known id is an option; the
  // first other argument is the package, the second the destination.
  int packageIndex = -1;
  int destinationIndex = -1;
  for (int i = extractIndex + 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!std::strcmp(arg, "--game")) {
      if (i + 1 >= argc) {
        PrintMissingValue(arg, programName);
        return 2;
      }
      // The increment consumes the id, so it isn't taken for the package on the next round. With
      // several "--game" options the last one wins.
      expectedGame = ParseGameId(argv[++i]);
      if (expectedGame < 0) {
        PrintUnknownGame(argv[i]);
        return 2;
      }
    } else if (!*arg) {
      // An empty destination has to be refused here, because further down an empty string means
      // that none was given and selects the default folder.
      PrintEmptyArgument(i, programName);
      return 2;
    } else if (arg[0] == '-') {
      // A mistyped option is never taken for the package or the destination.
      PrintUnknownOption(arg, programName);
      return 2;
    } else if (packageIndex < 0) {
      packageIndex = i;
    } else if (destinationIndex < 0) {
      destinationIndex = i;
    } else {
      PrintUnexpectedArgument(arg, programName);
      return 2;
    }
  }
  if (packageIndex < 0) {
    std::fprintf(stderr, "usage: %s --extract-data <the game's 2.0.1 APK> [destination folder]\n", programName);
    return 2;
  }
  const std::string package = argv[packageIndex];
  std::string destination = destinationIndex < 0 ? std::string() : argv[destinationIndex];

  // There must be no early return below this point, or the temporary folder would stay behind.
  const std::string tempFolder = MakeSetupTempFolder();
  ApkCandidate check = CheckPackage(package, tempFolder);
  int result = 1;
  if (check.status == ApkStatus::Error) {
    std::fprintf(stderr, "veldrakken: %s: %s\n", Port::NativePath(package).c_str(), check.message.c_str());
  } else if (expectedGame >= 0 && expectedGame != check.game) {
    std::fprintf(stderr, "veldrakken: %s is the APK of %s, not of %s (%s --game %s --extract-data ...)\n",
                 Port::NativePath(package).c_str(), GetGameInfo(check.game).fullTitle,
                 GetGameInfo(expectedGame).fullTitle, programName, GetGameInfo(check.game).id);
  } else {
    if (check.status == ApkStatus::Warning) {
      std::fprintf(stderr, "veldrakken: warning: %s (unpacking it anyway)\n", check.message.c_str());
    }
    // The default folder depends on the game found in the package, so it can't be chosen before
    // the check.
    destination = NormalizeFolderPath(destination.empty() ? GetBaseDataFolder(check.game) : destination);
    std::fprintf(stderr, "veldrakken: %s %s -> %s\n", GetGameInfo(check.game).fullTitle,
                 check.versionName.empty() ? "?" : check.versionName.c_str(), Port::NativePath(destination).c_str());
    result = InstallGameData(check, destination, check.game);
  }

  // The install reads from check.path, so a temporary copy can only go once it has returned.
  if (check.ownsTemporaryFile && !check.path.empty()) {
    RemoveFolder(check.path);
    check.ownsTemporaryFile = false;
  }
  RemoveFolder(tempFolder);
  return result;
}

}  // namespace Port
