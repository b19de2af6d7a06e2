// The per-build main function: options, data, window, the frame loop and
// the ordered shutdown.
#include "Port/App/GameMain.h"

#include <SDL3/SDL.h>
#include <epoxy/gl.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Core/Application.h"
#include "Core/FrameStages.h"
#include "Port/App/CommandLine.h"
#include "Port/App/FrameLoop.h"
#include "Port/App/FramePacing.h"
#include "Port/App/GameSwitch.h"
#include "Port/App/GameTable.h"
#include "Port/App/GameWindow.h"
#include "Port/App/HuntPause.h"
#include "Port/App/LaunchOptions.h"
#include "Port/App/Recording.h"
#include "Port/App/WindowOptions.h"
#include "Port/Bridge/BridgeSignals.h"
#include "Port/Input/Input.h"
#include "Port/Net/Net.h"
#include "Port/Overlay/Overlay.h"
#include "Port/Package/ExtractCommand.h"
#include "Port/Package/LooseFilesManager.h"
#include "Port/Render/ScreenEffects.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Setup/Setup.h"
#include "Port/System/Environment.h"
#include "Port/System/LeakCheck.h"
#include "Port/System/MainThreadTasks.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"
#include "Port/TestDriver/TestScript.h"

namespace Port {

namespace {

void PrintUsage(const char* programName) {
  std::printf(
      "usage: %s [--game fernmoor | rimefall] [--windowed [--width W] [--height H]] [--phone] [--fps N] [DATA]\n"
      "       (DATA: a data folder or the game's 2.0.1 APK, else the data is looked for; the last game\n"
      "       played unless --game; fullscreen at the desktop size unless --windowed; quit with the\n"
      "       game's exit or Alt+F4)\n"
      "       %s --extract-data <the 2.0.1 APK of either game> [destination folder, default <exe dir>/data\n"
      "       or <exe dir>/data-rimefall]\n",
      programName, programName);
}

// The frame's calls into the rest of the program.
class GameFrameCalls : public FrameCalls {
 public:
  GameFrameCalls(SDL_Window* window, InputState& input, TestScript& script)
      : window_(window), input_(input), script_(script) {}

  void RunTestScript(std::uint32_t frame, bool& quit) override { script_.RunFrame(frame, quit); }
  bool TakeFpsCap(int& cap) override { return script_.TakeFpsCap(cap); }
  void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }
  void RegisterGameSwitch() override { RegisterGameSwitchCallback(); }
  bool PollScriptEvent(SDL_Event& event) override { return script_.PollEvent(event); }
  bool PollEvent(SDL_Event& event) override { return SDL_PollEvent(&event); }
  bool IsScriptedRun() override { return script_.IsLoaded(); }
  bool FilterOverlayEvent(const SDL_Event& event) override { return Port::FilterOverlayEvent(event); }
  bool ScriptKey(SDL_Scancode scancode) override { return ScriptHooks::OnKey(scancode, true); }
  bool ScriptBackEvent() override { return ScriptHooks::OnBackEvent(); }
  bool ScriptPageBack() override { return ScriptHooks::OnBack(); }
  bool ResumeHunt() override { return Port::ResumeHunt(); }
  void HandleInputEvent(const SDL_Event& event) override { Port::HandleInputEvent(input_, event); }
  void RunMainThreadTasks() override { Port::RunMainThreadTasks(); }
  bool IsGameSwitchPending() override { return Port::IsGameSwitchPending(); }
  void UpdateInput() override { Port::UpdateInput(input_); }
  void NetPoll() override { Net::Poll(); }
  void ScriptFrame(float seconds) override { ScriptHooks::OnFrame(seconds); }
  void BeginScreenEffects() override { ScreenEffects_BeginFrame(window_); }
  void DrawGameFrame() override {
    if (SurfaceSignals* surface = SurfaceSignals::Get()) surface->drawFrame();
  }
  void EndScreenEffects() override { ScreenEffects_EndFrame(); }
  void NetTick() override { Net::Tick(); }
  void DrawOverlay() override { Port::DrawOverlay(); }
  void SaveShots(std::uint32_t frame) override { script_.SaveShots(frame); }
  bool IsRecording() override { return Port::IsRecording(); }
  void RecordVideoFrame() override {
    int w = 0, h = 0;
    if (!SDL_GetWindowSizeInPixels(window_, &w, &h)) w = h = 0;
    Port::RecordVideoFrame(w, h);
  }
  void SwapWindow() override { SDL_GL_SwapWindow(window_); }
  void RecordAudioFrame() override { Port::RecordAudioFrame(); }
  std::uint64_t NowNs() override { return SDL_GetTicksNS(); }
  void Delay(std::uint32_t ms) override { SDL_Delay(ms); }
  void DelayNs(std::uint64_t ns) override { SDL_DelayPrecise(ns); }

 private:
  SDL_Window* window_;
  InputState& input_;
  TestScript& script_;
};

#ifdef SIGHUP
// A closed terminal ends the program the way SIGTERM does: through SDL's
// quit event and the ordered shutdown with its saves. (Windows has no
// hang-up signal.)
void HangUpAsTerminate(int) { std::raise(SIGTERM); }
#endif

// A request to end that comes while the program ends.
void EndRequestWhileEnding(int) {}

// A request to end from outside (a signal, the console) while the program
// runs: the frame loop ends at its next frame, the scripts' calls within
// a short limit (Port/Scripts).
void PushQuitEvent() {
  SDL_Event event{};
  event.type = SDL_EVENT_QUIT;
  SDL_PushEvent(&event);
}

// Whether a request to end waits among the events (a closed window): asked
// by the scripts while a call of theirs runs long. The events stay queued
// for the frame loop.
bool QuitWaits() {
  SDL_PumpEvents();
  SDL_Event event;
  return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_EVENT_QUIT, SDL_EVENT_QUIT) > 0 ||
         SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_EVENT_WINDOW_CLOSE_REQUESTED,
                        SDL_EVENT_WINDOW_CLOSE_REQUESTED) > 0;
}

const char* GlText(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text ? reinterpret_cast<const char*>(text) : "(unknown)";
}

}  // namespace

void IgnoreEndRequests() {
  std::signal(SIGTERM, EndRequestWhileEnding);
  std::signal(SIGINT, EndRequestWhileEnding);
#ifdef SIGHUP
  std::signal(SIGHUP, EndRequestWhileEnding);
#endif
}

int GameMain(int argc, char** argv) {
  AttachConsole();
  const char* programName = (argc > 0 && argv[0]) ? argv[0] : "veldrakken";

  // 1. Options.
  int width = 1280;
  int height = 720;
  bool fullscreen = true;
  bool tabletLayout = true;
  int rate = 60;
  const char* location = nullptr;
  int expectedGame = -1;
  if (!CheckArguments(argc, argv, programName)) return 2;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(arg, "--game") && hasValue) {
      expectedGame = ParseGameId(argv[++i]);
    } else if (!std::strcmp(arg, "--extract-data")) {
      return RunExtractCommand(argc, argv, i, expectedGame);
    } else if ((!std::strcmp(arg, "--width") || !std::strcmp(arg, "--height")) && hasValue) {
      if (!ParseWindowSizeOption(arg, argv[i + 1], !std::strcmp(arg, "--width") ? &width : &height, programName)) {
        return 2;
      }
      ++i;
    } else if (!std::strcmp(arg, "--fps") && hasValue) {
      if (!ParseFrameRateOption(argv[++i], &rate, programName)) return 2;
    } else if (!std::strcmp(arg, "--fullscreen")) {
      fullscreen = true;
    } else if (!std::strcmp(arg, "--windowed")) {
      fullscreen = false;
    } else if (!std::strcmp(arg, "--phone")) {
      tabletLayout = false;
    } else if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
      PrintUsage(programName);
      return 0;
    } else {
      location = arg;
    }
  }
  // A location named on the command line that is missing, or no folder
  // and no file, ends the run here: the setup is for data not installed.
  if (location) {
    if (const int code = CheckDataLocation(location, programName)) return code;
  }

  // 3. Data location; 4. the setup when there is none.
  const int game = GetCurrentGame();
  DataLocation data = LocateGameData(location, game);
  if (!IsUsableLocation(data)) {
    SetupRequest request;
    if (HasGameData(0) || HasGameData(1)) {
      request.requestedGame = game;
      request.intro = std::string(GetGameInfo(game).shortTitle) + " isn't installed yet: drop its 2.0.1 APK here";
    }
    const int installed = RunSetup(request);
    if (installed >= 0 && installed != game) {
      LaunchOptions options;
      options.desktopLayout = tabletLayout ? 1 : 0;
      options.fps = rate;
      options.windowed = fullscreen ? 0 : 1;
      options.width = width;
      options.height = height;
      StoreLaunchOptions(options);
      RequestGameSwitch(installed);
      return StartSwitchedGame(1);
    }
    if (installed == game) data = {FindDataFolder(game), true, "setup"};
    if (installed < 0 || data.path.empty()) {
      std::fprintf(stderr,
                   "veldrakken: no game data (the setup was closed). Run again, or: %s --extract-data <the 2.0.1 "
                   "APK>\n",
                   programName);
      return 1;
    }
  }

  // 5. Start-up.
  SetUserDataPath(GetPrefPath());
  const std::string userData = GetUserDataPath();
  std::fprintf(stderr, "veldrakken: game data %s %s (%s), saves %s\n", data.isFolder ? "folder" : "APK",
               Port::NativePath(data.path).c_str(), data.source.c_str(), Port::NativePath(userData).c_str());
  // Saves that cannot be written are said now, in plain words, and not
  // only by each write that fails: the player would learn it at the next
  // start. The menus show a notice of it too.
  if (std::string why; !CanWriteInFolder(userData, why)) {
    std::fprintf(stderr, "veldrakken: saves cannot be written in %s: %s; nothing of this session will be kept\n",
                 Port::NativePath(userData).c_str(), why.c_str());
    SetSavesProblem(why);
  }
  if (data.isFolder) FilesManager::SetInstance(std::make_unique<LooseFilesManager>());

  const char* title = CurrentGameInfo().windowTitle;
  SDL_SetHint(SDL_HINT_APP_NAME, title);
  if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
    std::fprintf(stderr, "veldrakken: SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  Port::System::WatchEndRequests(PushQuitEvent);
#ifdef SIGHUP
  std::signal(SIGHUP, HangUpAsTerminate);
#endif
  SDL_WindowFlags flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIGH_PIXEL_DENSITY;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
  SDL_GLContext context = nullptr;
  SDL_Window* window = CreateGameWindow(title, width, height, flags, &context);
  if (!window) {
    SDL_Quit();
    return 1;
  }
  KeepGlDriverForLeakCheck();
  if (IsRecording()) {
    rate = -1;
    SDL_GL_SetSwapInterval(0);
  } else {
    SDL_GL_SetSwapInterval(SwapIntervalFor(rate));
  }
  InitOverlay(window, context);
  if (fullscreen) SDL_SyncWindow(window);
  std::fprintf(stderr, "veldrakken: GL %s, renderer %s\n", GlText(GL_VERSION), GlText(GL_RENDERER));

  Application::Create();
  const std::string noText;
  FernChaseAndroid::ApplicationDidFinishLaunchingData launch{noText, noText, userData, data.path, tabletLayout,
                                                             false};
  const boost::optional<bool> launched = FernChaseAndroid::ApplicationDidFinishLaunching(launch);
  if (!launched || !*launched) {
    std::fprintf(stderr, "veldrakken: the game could not open its data in %s\n", Port::NativePath(data.path).c_str());
    Application::Destroy();
    ShutdownOverlay();
    SDL_GL_DestroyContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }
  Scripts::SetEndProbe(QuitWaits);
  Scripts::Start();

  LoopState loop;
  loop.paused = false;
  if (AppLifecycleSignals* life = AppLifecycleSignals::Get()) {
    life->start();
    life->foreground();
    life->resume();
  }
  int surfaceWidth = width;
  int surfaceHeight = height;
  SDL_GetWindowSizeInPixels(window, &surfaceWidth, &surfaceHeight);
  if (SurfaceSignals* surface = SurfaceSignals::Get()) {
    surface->created(surfaceWidth, surfaceHeight);
    surface->sizeChanged(surfaceWidth, surfaceHeight);
  }

  LaunchOptions options;
  options.window = window;
  options.glContext = context;
  options.desktopLayout = tabletLayout ? 1 : 0;
  options.fps = rate;
  options.windowed = fullscreen ? 0 : 1;
  options.width = width;
  options.height = height;
  options.pauseHook = [&loop] {
    if (!loop.paused) RaisePause();
  };
  options.resumeHook = [&loop] {
    if (!loop.paused) RaiseResume();
  };
  StoreLaunchOptions(options);

  InputState input;
  InitInput(input, window);
  auto script = std::make_unique<TestScript>(window, input);
  if (const char* scriptPath = std::getenv("VELDRAKKEN_SCRIPT")) {
    script->Load(scriptPath);  // a script it cannot read is reported, and the run goes on without one
  }
  if (const auto frame = EnvironmentWholeNumber("VELDRAKKEN_TEST_SWITCH", 0, LONG_MAX)) loop.testSwitchFrame = *frame;
  loop.period = FramePeriodNs(rate);
  loop.pacing = SDL_GetTicksNS();

  // The main thread's time per frame by stage, for the hunt-frame
  // benchmark: written to the named file when the run ends.
  const char* stagesPath = std::getenv("VELDRAKKEN_FRAME_STAGES");
  if (stagesPath && *stagesPath) FrameStages_Enable(std::size_t{1} << 16);

  GameFrameCalls calls(window, input, *script);
  while (RunFrame(loop, calls)) {
  }
  if (FrameStages_Enabled()) {
    if (!FrameStages_Write(stagesPath))
      std::fprintf(stderr, "veldrakken: cannot write the frame stages to %s\n", Port::NativePath(stagesPath).c_str());
    FrameStages_Disable();
  }

  // 7. Shutdown. It runs to its end with every save: a second request to
  // end changes nothing now, nor the exit code.
  Port::System::EndingBegins();
  IgnoreEndRequests();
  StopRecording();
  Net::Shutdown();
  if (AppLifecycleSignals* life = AppLifecycleSignals::Get()) {
    life->pause();
    life->background();
    life->stop();
  }
  Application::Destroy();
  Scripts::Stop();
  Scripts::SetEndProbe(nullptr);
  ShutdownOverlay();
  SDL_GL_DestroyContext(context);
  SDL_DestroyWindow(window);
  // The hooks must not reach this loop's state once it is gone.
  options.window = nullptr;
  options.glContext = nullptr;
  options.pauseHook = nullptr;
  options.resumeHook = nullptr;
  StoreLaunchOptions(options);
  SDL_Quit();
  const int code = StartSwitchedGame(0);
  script.reset();
  return code;
}

}  // namespace Port
