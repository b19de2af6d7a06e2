// Stand-in for the setup screen and the game switch until they are built:
// the screen shows nothing and reports that the user closed it; a switch
// is marked pending when the other game has data, but no process is started.
#include <cstdio>

#include "Port/GameSwitch.h"
#include "Port/GameTable.h"
#include "Port/MainThreadTasks.h"
#include "Port/Setup.h"

namespace Port {

namespace {
int g_pendingGame = -1;
bool g_switchQueued = false;
}  // namespace

int RunSetup(const SetupRequest&) { return -1; }

void RequestGameSwitch(int game) {
  if (game != GetCurrentGame() && game >= 0 && game < kGameCount && IsGameAvailable(game)) g_pendingGame = game;
}

void RegisterGameSwitchCallback() {
  if (g_switchQueued || g_pendingGame != -1) return;
  g_switchQueued = true;
  RunOnMainThread([] {
    g_switchQueued = false;
    RequestGameSwitch(OtherGame(GetCurrentGame()));
  });
}

bool IsGameSwitchPending() { return g_pendingGame != -1; }

int StartSwitchedGame(int exitCode) {
  if (g_pendingGame == -1) return exitCode;
  std::fprintf(stderr, "veldrakken: cannot start %s: switching games is not built yet\n",
               GetGameInfo(g_pendingGame).fullTitle);
  return 1;
}

}  // namespace Port
