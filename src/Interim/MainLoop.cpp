// Stand-in for the per-build main function until the window, the
// application object and the frame loop are built: it reads the options,
// finds the game data (or takes the setup road) and reports what it found.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/AppCore.h"
#include "Port/ExtractCommand.h"
#include "Port/GameMain.h"
#include "Port/GameTable.h"
#include "Port/Paths.h"
#include "Port/Setup.h"

namespace Port {

// Returns 2 for an unknown --game name, 1 when no game data could be found or set up, 0 after
// --help or a normal run, and whatever RunExtractCommand returns for --extract-data. Arguments are
// handled from left to right, and several of them return from inside the loop, so whatever follows
// those is not read.
int GameMain(int argc, char** argv) {
  AttachConsole();
  const char* programName = (argc > 0 && argv[0]) ? argv[0] : "veldrakken";
  const char* location = nullptr;
  int expectedGame = -1;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (!std::strcmp(arg, "--game") && hasValue) {
      expectedGame = ParseGameId(argv[i + 1]);
      if (expectedGame < 0) {
        std::fprintf(stderr, "veldrakken: unknown game \"%s\" (--game fernmoor | rimefall)\n", argv[i + 1]);
        return 2;
      }
      // Steps over the value, so that the next pass doesn't take it for the data location.
      ++i;
    } else if (!std::strcmp(arg, "--extract-data")) {
      // expectedGame is still -1 here unless a --game came earlier on the command line.
      return RunExtractCommand(argc, argv, i, expectedGame);
    } else if ((!std::strcmp(arg, "--width") || !std::strcmp(arg, "--height") || !std::strcmp(arg, "--fps")) &&
               hasValue) {
      // The size and frame rate values are skipped unread, as there is no window to apply them to
      // yet.
      ++i;
    } else if (!std::strcmp(arg, "--phone")) {
      DeviceIsTablet = false;
    } else if (!std::strcmp(arg, "--fullscreen") || !std::strcmp(arg, "--windowed")) {
    } else if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
      std::printf(
          "usage: %s [--game fernmoor | rimefall] [--windowed [--width W] [--height H]] [--phone] [--fps N]\n"
          "       (the last game played unless --game; fullscreen at the desktop size unless --windowed; quit\n"
          "       with the game's exit or Alt+F4)\n"
          "       %s --extract-data <the 2.0.1 APK of either game> [destination folder, default <exe dir>/data\n"
          "       or <exe dir>/data-rimefall]\n",
          programName, programName);
      return 0;
    } else {
      // Any other argument is the data location; with several, the last one wins. Without one it
      // stays null.
      location = arg;
    }
  }

  const int game = GetCurrentGame();
  DataLocation data = LocateGameData(location, game);
  if (!IsUsableLocation(data)) {
    SetupRequest request;
    // The message is set only when at least one of the two games has data; otherwise the request
    // keeps its defaults.
    if (HasGameData(0) || HasGameData(1)) {
      request.game = game;
      request.message = std::string(GetGameInfo(game).shortTitle) + " isn't installed yet: drop its 2.0.1 APK here";
    }
    int installed = RunSetup(request);
    // The lookup above ran before the setup, so its result is replaced with the folder the setup
    // filled.
    if (installed == game) data = {FindDataFolder(game), true, "setup"};
    // Setting up the other game also ends the run here, because the data would not match the
    // current game.
    if (installed < 0 || installed != game || data.path.empty()) {
      std::fprintf(stderr,
                   "veldrakken: no game data (the setup was closed). Run again, or: %s --extract-data <the 2.0.1 "
                   "APK>\n",
                   programName);
      return 1;
    }
  }

  // Must come before the report below, which prints the path back through GetUserDataPath.
  SetUserDataPath(GetPrefPath());
  std::fprintf(stderr, "veldrakken: game data %s %s (%s), saves %s\n", data.isFolder ? "folder" : "APK",
               data.path.c_str(), data.source.c_str(), GetUserDataPath().c_str());
  std::fprintf(stderr, "veldrakken: %s has no window and frame loop in this build yet\n",
               CurrentGameInfo().windowTitle);
  return 0;
}

}  // namespace Port
