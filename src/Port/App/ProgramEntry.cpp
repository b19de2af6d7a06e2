/*
 * Decides which of the two games this process runs and hands over to its main function.
 * ProgramMain checks the arguments, takes the --game option out of argv, and then settles on the
 * requested game, the remembered one, an installed one or the one the setup delivers. A data
 * location on the command line bypasses the installed check and the setup. The game is set before
 * GameMain starts.
 */
#include "Port/App/ProgramEntry.h"

#include <cstdio>
#include <cstring>

#include "Port/App/CommandLine.h"
#include "Port/App/GameMain.h"
#include "Port/App/GameTable.h"
#include "Port/System/Paths.h"

namespace Port {

int RunGameBuild(int game, int argc, char** argv) {
  // A negative id, from a run that named no game, lands on build 0.
  int build = game == 1 ? 1 : 0;
  SetCurrentGame(build);
  return GameMain(argc, argv);
}

int ProgramMain(int argc, char** argv, const EntryServices& services) {
  AttachConsole();
  const char* programName = (argc > 0 && argv[0]) ? argv[0] : "veldrakken";
  int requested = -1;

  if (argc <= 1) {
    argc = argc < 1 ? 0 : 1;
    argv[argc] = nullptr;
  } else {
    // First pass: the game id, and the options the chosen build handles
    // whole. Anything not understood ends the program before a game is
    // chosen.
    if (!CheckArguments(argc, argv, programName)) return 2;
    for (int i = 1; i < argc; ++i) {
      const char* arg = argv[i];
      if (!std::strcmp(arg, "--game") && i + 1 < argc) {
        requested = ParseGameId(argv[++i]);
      } else if (!std::strcmp(arg, "--extract-data") || !std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
        // These options run at once with argv unchanged, so only a --game placed before them has
        // chosen the build.
        return services.runGameBuild(requested, argc, argv);
      } else if ((!std::strcmp(arg, "--width") || !std::strcmp(arg, "--height") || !std::strcmp(arg, "--fps")) &&
                 i + 1 < argc) {
        ++i;
      }
    }
    // Second pass: drop the game option, keep the rest in order.
    int kept = 1;
    bool hasLocation = false;
    for (int i = 1; i < argc; ++i) {
      const char* arg = argv[i];
      if (!std::strcmp(arg, "--game") && i + 1 < argc) {
        ++i;
        continue;
      }
      // Option and value move together, so the 1280 of "--width 1280" is not taken for a data
      // location below. The write index never passes the read index, so no unread argument is
      // overwritten.
      if ((!std::strcmp(arg, "--width") || !std::strcmp(arg, "--height") || !std::strcmp(arg, "--fps")) &&
          i + 1 < argc) {
        argv[kept++] = argv[i];
        argv[kept++] = argv[++i];
        continue;
      }
      if (arg[0] != '-') hasLocation = true;
      argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    if (hasLocation) {
      int game = requested;
      if (game < 0) game = LoadLastGame();
      if (game < 0) game = 0;
      return services.runGameBuild(game, argc, argv);
    }
  }

  bool available[kGameCount] = {IsGameAvailable(0), IsGameAvailable(1)};
  int wanted = requested >= 0 ? requested : LoadLastGame();
  int chosen = -1;
  if (wanted < 0) {
    if (available[0]) chosen = 0;
    else if (available[1]) chosen = 1;
  } else if (available[wanted]) {
    chosen = wanted;
  } else {
    // The wanted game has no data, so the first available one takes its place; if there is none,
    // chosen stays -1 and the setup opens.
    for (int g = 0; g < kGameCount && chosen < 0; ++g) {
      if (available[g]) {
        std::fprintf(stderr, "veldrakken: %s is not installed, starting %s\n", GetGameInfo(wanted).fullTitle,
                     GetGameInfo(g).fullTitle);
        chosen = g;
      }
    }
  }

  if (chosen < 0) {
    SetupRequest request;
    request.requestedGame = requested;
    if (requested >= 0) {
      request.intro = std::string(GetGameInfo(requested).shortTitle) +
                        " isn't installed yet: drop its 2.0.1 APK here";
    }
    chosen = services.runSetup(request);
    if (chosen < 0) {
      std::fprintf(stderr,
                   "veldrakken: no game data (the setup was closed). Run again, or: %s --extract-data <the 2.0.1 "
                   "APK>\n",
                   programName);
      return 1;
    }
  }

  // Asked again here because the setup may have added data. With one game installed there is no
  // choice to remember.
  if (HasGameData(0) && HasGameData(1)) SaveLastGame(chosen);
  return services.runGameBuild(chosen, argc, argv);
}

}  // namespace Port
