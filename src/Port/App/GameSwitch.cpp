/*
 * Carries a switch from the request to the start of the next process. The request queues
 * SwitchToOtherGame, which marks the target in g_pendingGame; the frame loop sees the mark through
 * IsGameSwitchPending and ends, and StartSwitchedGame runs after the shutdown. The window's state
 * is captured just before the mark is set, because the window is gone by the time SwitchArguments
 * needs it.
 */
#include "Port/App/GameSwitch.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "Port/App/GameTable.h"
#include "Port/App/LaunchOptions.h"
#include "Port/System/MainThreadTasks.h"
#include "Port/Setup/Setup.h"
#include "Port/System/System.h"

namespace Port {

namespace {

// -1 means no switch; once set, it is not cleared again in this process.
int g_pendingGame = -1;
// True from the queuing until the handler runs, so repeated requests queue one task.
bool g_switchQueued = false;
bool g_nextWindowed = false;
int g_nextWidth = 1280;
int g_nextHeight = 720;

int OwnGame() { return GetCurrentGame(); }

bool IsGameIndex(int game) { return game == 0 || game == 1; }

}  // namespace

bool CanSwitchGames() { return true; }

const char* OtherGameShortTitle() { return GetGameInfo(OtherGame(OwnGame())).shortTitle; }

void RegisterGameSwitchCallback() {
  if (g_switchQueued || g_pendingGame != -1) return;
  g_switchQueued = true;
  RunOnMainThread(SwitchToOtherGame);
}

void SwitchToOtherGame() {
  // Cleared first, so that a setup closed without adding the game leaves room for a new request.
  g_switchQueued = false;
  if (g_pendingGame != -1) return;
  const int target = OtherGame(OwnGame());
  const GameInfo& info = GetGameInfo(target);
  if (!IsGameAvailable(target)) {
    const LaunchOptions* stored = GetStoredLaunchOptions();
    if (!stored) return;
    std::fprintf(stderr, "veldrakken: %s is not installed: the setup asks for its APK\n", info.fullTitle);
    const LaunchOptions& options = *stored;
    if (options.pauseHook) options.pauseHook();
    SetupRequest request;
    request.requestedGame = target;
    request.parentWindow = options.window;
    request.intro = std::string(info.shortTitle) + " isn't installed yet: drop its 2.0.1 APK here";
    const int chosen = RunSetup(request);
    // The hooks may be replaced while the setup runs; read them anew.
    const LaunchOptions& after = *GetStoredLaunchOptions();
    // GL calls act on the thread's current context, so the game's own is put back before the
    // resume hook wakes it.
    if (after.window && after.glContext) SDL_GL_MakeCurrent(after.window, after.glContext);
    if (after.resumeHook) after.resumeHook();
    // The setup's answer alone is not enough: the data must also be found. The resume hook has run
    // by now either way, which keeps it paired with the pause.
    if (chosen != target || !IsGameAvailable(target)) {
      std::fprintf(stderr, "veldrakken: back to %s\n", GetGameInfo(OwnGame()).fullTitle);
      return;
    }
  }
  CaptureWindowState();
  g_pendingGame = target;
  std::fprintf(stderr, "veldrakken: switching to %s\n", info.fullTitle);
}

void RequestGameSwitch(int game) {
  if (!IsGameIndex(game) || game == OwnGame() || !IsGameAvailable(game)) return;
  CaptureWindowState();
  g_pendingGame = game;
}

bool IsGameSwitchPending() { return g_pendingGame != -1; }

void CaptureWindowState() {
  const LaunchOptions* stored = GetStoredLaunchOptions();
  if (!stored) return;
  const LaunchOptions& options = *stored;
  // No window exists when GameMain's setup installs the other game before start-up; the command
  // line's values are passed on instead.
  if (!options.window) {
    g_nextWindowed = options.windowed;
    g_nextWidth = options.width;
    g_nextHeight = options.height;
    return;
  }
  g_nextWindowed = (SDL_GetWindowFlags(options.window) & SDL_WINDOW_FULLSCREEN) == 0;
  // A fullscreen window's size is not kept, as SwitchArguments names a size only for a windowed
  // start.
  if (!g_nextWindowed) return;
  int w = 0;
  int h = 0;
  if (SDL_GetWindowSize(options.window, &w, &h) && w > 0 && h > 0) {
    g_nextWidth = w;
    g_nextHeight = h;
  }
}

std::vector<std::string> SwitchArguments(int game) {
  // A 1280 by 720 window at 60 fps in the tablet layout gives --game, the id, --windowed, --width
  // 1280, --height 720. The 60 is left out because GameMain starts from it.
  std::vector<std::string> args = {"--game", GetGameInfo(game).id};
  if (g_nextWindowed) {
    args.insert(args.end(), {"--windowed", "--width", std::to_string(g_nextWidth), "--height",
                             std::to_string(g_nextHeight)});
  }
  if (const LaunchOptions* options = GetStoredLaunchOptions()) {
    if (!options->desktopLayout) args.push_back("--phone");
    if (options->fps != 60) args.insert(args.end(), {"--fps", std::to_string(options->fps)});
  }
  return args;
}

int StartSwitchedGame(int exitCode) {
  if (g_pendingGame == -1) return exitCode;
  const GameInfo& info = GetGameInfo(g_pendingGame);
  // Checked again, since the data may have gone between the mark and the end of the shutdown.
  if (!IsGameAvailable(g_pendingGame)) {
    std::fprintf(stderr, "veldrakken: %s has no data, not switching\n", info.fullTitle);
    return exitCode;
  }

  std::string script;
  bool haveScript = false;
  if (const char* value = std::getenv("VELDRAKKEN_SWITCH_SCRIPT"); value && *value) {
    // Copied before the environment changes, which may invalidate the pointer getenv returned.
    script = value;
    haveScript = true;
  }
  // The next process inherits the environment. Left set, the test switch would be armed there too
  // and send it back; the switch script moves into VELDRAKKEN_SCRIPT, so it drives the next game
  // only.
  System::SetEnvironmentValue("VELDRAKKEN_TEST_SWITCH", nullptr);
  System::SetEnvironmentValue("VELDRAKKEN_SWITCH_SCRIPT", nullptr);
  System::SetEnvironmentValue("VELDRAKKEN_SCRIPT", haveScript ? script.c_str() : nullptr);

  const std::vector<std::string> args = SwitchArguments(g_pendingGame);
  std::string shown;
  for (const std::string& arg : args) shown += " " + arg;
  std::fprintf(stderr, "veldrakken: starting%s\n", shown.c_str());
  // Flushed so that this process's buffered lines come out before those of the new one.
  std::fflush(stdout);
  std::fflush(stderr);

  const std::string program = System::ExecutablePath();
  if (program.empty()) {
    std::fprintf(stderr, "veldrakken: cannot find the executable to start %s\n", info.fullTitle);
    return 1;
  }
  unsigned long error = 0;
  if (!System::StartProcess(program, args, &error)) {
    std::fprintf(stderr, "veldrakken: cannot start %s (error %lu)\n", info.fullTitle, error);
    return 1;
  }
  return 0;
}

}  // namespace Port
