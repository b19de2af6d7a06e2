// The setup screen: its window with an SDL renderer and an ImGui context of
// its own, the frame loop with drops, picks and the workers' ends, the
// pages of each step, the unattended rules, the pictures and the closing.
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Port/App/GameTable.h"
#include "Port/Mods/Mods.h"
#include "Port/Package/DataInstall.h"
#include "Port/Setup/Setup.h"
#include "Port/Setup/SetupPages.h"
#include "Port/Setup/SetupState.h"
#include "Port/Setup/SetupWidgets.h"
#include "Port/System/Environment.h"

namespace Port {

namespace {

using namespace SetupInternal;

// Sizes in window units at scale 1. RunSetup multiplies them by the measured scale, so 900 by 640
// becomes 1350 by 960 at scale 1.5, cut to the usable area of the display.
constexpr int kWindowWidth = 900;
constexpr int kWindowHeight = 640;
constexpr int kMinWidth = 720;
constexpr int kMinHeight = 540;

// A variable that exists with an empty value counts as set, because only the pointer is tested.
bool EnvSet(const char* name) { return std::getenv(name) != nullptr; }

// Splits the display's scale into what the renderer covers and what the layout must cover. With a
// display scale of 2 and a density of 2 the layout scale is 1; with 1.5 and 1 it is 1.5. SDL
// answers 0 on failure, and the negated comparisons turn that, or a NaN, into 1, so the division
// has a positive divisor.
void Measure(SDL_Window* window, float& density, float& scale) {
  density = SDL_GetWindowPixelDensity(window);
  if (!(density > 0.0f)) density = 1.0f;
  scale = SDL_GetWindowDisplayScale(window) / density;
  if (!(scale > 0.0f)) scale = 1.0f;
}

// A null font means that no suitable font file was loaded; the text then keeps the current font.
// PopFontIf must get the same pointer, or ImGui's font stack goes out of balance.
void PushFontIf(ImFont* font) {
  if (font) ImGui::PushFont(font, font->LegacySize);
}
void PopFontIf(ImFont* font) {
  if (font) ImGui::PopFont();
}

// The text goes through "%s" because it can hold file paths, where a percent sign would otherwise
// be read as a format.
void ColouredWrapped(const ImVec4& colour, const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextWrapped("%s", text.c_str());
  ImGui::PopStyleColor();
}

void Heading(ImFont* heading, const char* text) {
  PushFontIf(heading);
  ImGui::TextUnformatted(text);
  PopFontIf(heading);
}

// Everything one call of the screen keeps besides the State.
struct Screen {
  State state;
  bool addMode = false;
  SDL_Window* window = nullptr;
  SetupFonts fonts;
  // RunSetup's return value once the loop has ended; -1 stands for no game.
  int chosenGame = -1;
  // Cleared by buttons in the middle of a frame. RunLoop looks at it only after presenting, so
  // ImGui's frame is always completed.
  bool keepRunning = true;
  // Remembered rather than obeyed at once: RunLoop leaves only in a step without a running worker.
  bool leaveRequested = false;
  // This loop has consumed an event that concerns the whole program, so RunSetup pushes a new quit
  // event after the teardown.
  bool repostQuit = false;
  int framesInStep = 0;
  // -1 equals no step, so the first frame counts as the start of one.
  int lastStep = -1;
  int framesShown = 0;
  bool apkFed = false;
  // Empty optional when the variable is not set, which differs from a variable set to an empty
  // text.
  std::optional<std::string> setupApk;
  std::string headerSuffix;
  std::string dropLabel;
  std::string shotInfix;
};

// SDL reports the choice later through OnFileDialogDone, possibly on another thread, so nothing is
// returned here; TakeHandIns collects the paths in a later frame. The filters are static because
// SDL needs them until that callback has run. The final true allows several files to be chosen.
void OpenFileDialog(Screen& screen) {
  static const SDL_DialogFileFilter kFilters[] = {
      {"Android app (*.apk, *.xapk, *.apks, *.apkm)", "apk;xapk;apks;apkm"},
      {"All files", "*"},
  };
  SDL_ShowOpenFileDialog(OnFileDialogDone, NewDialogUserData(screen.state), screen.window, kFilters, 2, nullptr,
                         true);
}

// Serves both the first wait and the state after a failed unpack. The items are kept after a
// failure, so those with result 2 can be named above the drop zone, which takes new files straight
// away.
void DrawWaitingCard(Screen& screen) {
  State& state = screen.state;
  if (state.step == UnpackFailed) {
    for (const auto& item : state.items) {
      if (item->result.load() != 2) continue;
      char line[1024];
      std::snprintf(line, sizeof line, "Unpacking %s into %s failed (the terminal says more).",
                    GetGameInfo(item->check.game).fullTitle, item->destination.c_str());
      ColouredWrapped(SetupPalette::kSalmon, line);
    }
  }
  if (!state.intro.empty()) {
    PushFontIf(screen.fonts.heading);
    ImGui::TextWrapped("%s", state.intro.c_str());
    PopFontIf(screen.fonts.heading);
  }
  ImGui::TextWrapped("%s", NeededText(state.requestedGame).c_str());
  // The list of games appears once at least one is installed; before that the needed-file text
  // stands alone.
  if (HasGameData(0) || HasGameData(1)) {
    for (int game = 0; game < kGameCount; ++game) {
      const bool installed = HasGameData(game);
      ImGui::TextColored(installed ? SetupPalette::kGreen : SetupPalette::kMutedGrey, "%s  %s",
                         GetGameInfo(game).fullTitle, installed ? "- installed" : "- not installed");
    }
  }
  {
    // The dialog's callback may write the error on another thread. The block releases the mutex
    // before the drop zone, because a click there opens a dialog whose callback takes the same
    // mutex.
    std::lock_guard<std::mutex> lock(state.picks->pickLock);
    if (!state.picks->dialogError.empty()) ColouredWrapped(SetupPalette::kSalmon, state.picks->dialogError);
  }
  ImGui::Spacing();
  if (DrawDropZone(state.dragging, screen.fonts.heading, screen.dropLabel.c_str())) OpenFileDialog(screen);
}

// Reads nothing but the sources of the items, since the worker is writing their check results
// during this step.
void DrawCheckingCard(Screen& screen) {
  State& state = screen.state;
  Heading(screen.fonts.heading, state.items.size() > 1 ? "Checking your files ..." : "Checking your file ...");
  for (const auto& item : state.items) ColouredWrapped(SetupPalette::kMutedGrey, item->source);
  ImGui::Spacing();
  // A negative fraction makes ImGui draw a moving bar without a known end; the growing time keeps
  // it in motion.
  ImGui::ProgressBar(-1.0f * static_cast<float>(ImGui::GetTime()), ImVec2(-FLT_MIN, 0.0f), "");
}

void DrawCheckedCard(Screen& screen) {
  State& state = screen.state;
  const Verdict verdict = CheckedVerdict(state);
  Heading(screen.fonts.heading, verdict.headline.c_str());
  for (std::size_t i = 0; i < state.items.size(); ++i) {
    if (i == 0) {
      ImGui::Spacing();
    } else {
      ImGui::Separator();
      ImGui::Spacing();
    }
    DrawCheckCard(*state.items[i]);
  }
  ImGui::Spacing();
  // An empty label means there is nothing to install, and only the other button is drawn.
  if (!verdict.installLabel.empty()) {
    if (WideButton(verdict.installLabel.c_str())) StartExtracting(state);
    ImGui::SameLine();
  }
  if (WideButton("Choose another file")) {
    // The items hold the paths of their temporary copies, so the files must be deleted before the
    // items are cleared.
    DeleteTemporaryCopies(state);
    state.items.clear();
    state.step = WaitingForFile;
  }
}

void DrawUnpackingCard(Screen& screen) {
  State& state = screen.state;
  Heading(screen.fonts.heading, screen.leaveRequested ? "Finishing the unpack ..." : "Unpacking the game data ...");
  for (std::size_t i = 0; i < state.items.size(); ++i) {
    const SetupItem& item = *state.items[i];
    if (item.decision != Install) continue;
    ImGui::Spacing();
    const StatusLine line = UnpackStatusLine(item);
    DrawStatusLine(line.kind, line.text.c_str());
    ColouredWrapped(SetupPalette::kMutedGrey, "into " + item.destination);
    // Read once, so that the decision to count and the progress shown rest on the same value even
    // if the worker finishes in between.
    const int result = item.result.load();
    int counted = 0;
    // Only the item the worker is on has its staging folder counted; the others show progress from
    // their result and a count of 0. The worker hands the same mutex to InstallGameData, so the
    // folder is not counted in the middle of a change made under it.
    if (result != 1 && static_cast<int>(i) == state.installingIndex.load()) {
      std::lock_guard<std::mutex> lock(state.dataLock);
      counted = CountFiles(StagingPath(item.destination));
    }
    const Progress progress = UnpackProgress(result, counted, GetGameInfo(item.check.game).expectedFileCount);
    ImGui::ProgressBar(progress.fraction, ImVec2(-FLT_MIN, 1.1f * ImGui::GetFrameHeight()),
                       progress.overlay.c_str());
  }
}

void DrawDoneCard(Screen& screen) {
  State& state = screen.state;
  ImGui::PushStyleColor(ImGuiCol_Text, SetupPalette::kGreen);
  Heading(screen.fonts.heading, "Ready to hunt.");
  ImGui::PopStyleColor();
  for (const auto& item : state.items) {
    // Items that were skipped, such as duplicates, keep result 0 and are not listed.
    if (item->result.load() != 1) continue;
    ImGui::TextWrapped("%s: the game data is in %s.", GetGameInfo(item->check.game).fullTitle,
                       item->destination.c_str());
  }
  ImGui::TextWrapped("%s", "You can delete your APK copy now if you like; the port does not need it again.");
  ImGui::Spacing();
  ColouredWrapped(SetupPalette::kMutedGrey, std::string("Mods go into the mods folder next to the game; the modding "
                                                       "guide is ") +
                                                kModdingGuidePage + " in the download.");
  ImGui::Spacing();
  const std::vector<int> offered = OfferedGames(state, screen.addMode);
  for (std::size_t i = 0; i < offered.size(); ++i) {
    if (i > 0) ImGui::SameLine();
    if (WideButton(FinishButtonLabel(offered[i], screen.addMode).c_str())) {
      screen.chosenGame = offered[i];
      screen.keepRunning = false;
    }
  }
  // Unattended finish, skipped if a button was pressed in this frame. framesInStep starts at 0, so
  // the condition first holds at 11, the twelfth frame of the step, well after the picture taken
  // at 3.
  if (screen.keepRunning && screen.setupApk && screen.framesInStep > 10 && !offered.empty()) {
    const char* play = std::getenv("VELDRAKKEN_SETUP_PLAY");
    // A name that is set but unknown is only reported; UnattendedPlayChoice still picks from the
    // offered games.
    if (play && *play && ParseGameId(play) < 0) SayNotUnderstood("VELDRAKKEN_SETUP_PLAY", play, "fernmoor or rimefall");
    screen.chosenGame = UnattendedPlayChoice(offered, play);
    screen.keepRunning = false;
  }
}

// Builds one complete ImGui frame up to the point where RenderAndPresent can render it. The
// backends must start their frame before ImGui does, because they supply the display size and
// input that it reads. Buttons on the cards may change state.step while the page is being drawn.
void DrawPage(Screen& screen) {
  State& state = screen.state;
  ImGui_ImplSDLRenderer3_NewFrame();
  ImGui_ImplSDL3_NewFrame();
  ImGui::NewFrame();

  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always, ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize, ImGuiCond_Always);
  ImGui::Begin("setup", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse);

  // Head.
  PushFontIf(screen.fonts.title);
  ImGui::TextColored(SetupPalette::kAccentRed, "VELDRAKKEN");
  PopFontIf(screen.fonts.title);
  PushFontIf(screen.fonts.heading);
  ImGui::TextColored(SetupPalette::kAmber, "%s", HeaderTitle(state.requestedGame).c_str());
  PopFontIf(screen.fonts.heading);
  ImGui::SameLine();
  ImGui::TextDisabled("%s", screen.headerSuffix.c_str());
  ImGui::Spacing();

  // Step row.
  const float fs = ImGui::GetFontSize();
  // Steps before the lit one are green, the lit one amber, later ones grey. With lit at 2, labels
  // 0 and 1 are green, 2 is amber and 3 is grey.
  const int lit = LitStepLabel(state.step);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) ImGui::SameLine(0.0f, 1.6f * fs);
    const ImVec4& colour = i < lit ? SetupPalette::kGreen : i == lit ? SetupPalette::kAmber : SetupPalette::kMutedGrey;
    ImGui::TextColored(colour, "%s", kStepLabels[i]);
  }
  ImGui::Separator();
  ImGui::Spacing();

  // Card region.
  const float footHeight =
      2 * ImGui::GetTextLineHeightWithSpacing() + (screen.addMode ? ImGui::GetFrameHeightWithSpacing() : 0.0f);
  // A negative height means the remaining space less that amount, which keeps room for the two
  // lines of the foot and, in add mode, its button row.
  ImGui::BeginChild("card", ImVec2(0, -footHeight), ImGuiChildFlags_AlwaysUseWindowPadding);
  switch (state.step) {
    case WaitingForFile:
    case UnpackFailed: DrawWaitingCard(screen); break;
    case Checking: DrawCheckingCard(screen); break;
    case Checked: DrawCheckedCard(screen); break;
    case Unpacking: DrawUnpackingCard(screen); break;
    case Done: DrawDoneCard(screen); break;
    default: break;
  }
  ImGui::EndChild();

  // Foot.
  ImGui::Spacing();
  if (screen.addMode) {
    // While a worker runs the screen cannot be left, so Back is greyed out for those two steps.
    ImGui::BeginDisabled(state.step == Checking || state.step == Unpacking);
    if (ImGui::Button("Back", ImVec2(7 * fs, 0))) {
      screen.chosenGame = -1;
      screen.keepRunning = false;
    }
    ImGui::EndDisabled();
  }
  ColouredWrapped(SetupPalette::kMutedGrey,
                  "The game and its data belong to Brenk Games. Your copy never leaves your computer.");
  ImGui::End();
}

// Ends the frame begun by DrawPage. The step for the picture's name comes in as a parameter
// because a button may already have moved state.step on.
void RenderAndPresent(Screen& screen, SDL_Renderer* renderer, int shotStep) {
  ImGui::Render();
  const ImGuiIO& io = ImGui::GetIO();
  // ImGui lays out in window units; this maps them to the pixels of a high-density display.
  SDL_SetRenderScale(renderer, io.DisplayFramebufferScale.x, io.DisplayFramebufferScale.y);
  SDL_SetRenderDrawColor(renderer, 19, 17, 15, 255);
  SDL_RenderClear(renderer);
  ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);
  // Takes one picture per visit to a step, on its fourth frame. A prefix of "shot" in add mode at
  // step 1 gives "shot_add_1.bmp". The pixels are read before presenting, as the back buffer is
  // not dependable afterwards.
  if (const char* shot = std::getenv("VELDRAKKEN_SETUP_SHOT"); shot && screen.framesInStep == 3) {
    if (SDL_Surface* surface = SDL_RenderReadPixels(renderer, nullptr)) {
      const std::string name = std::string(shot) + screen.shotInfix + "_" + std::to_string(shotStep) + ".bmp";
      SDL_SaveBMP(surface, name.c_str());
      SDL_DestroySurface(surface);
    }
  }
  SDL_RenderPresent(renderer);
}

void HandleEvents(Screen& screen) {
  SDL_Event event;
  const SDL_WindowID ownId = SDL_GetWindowID(screen.window);
  while (SDL_PollEvent(&event)) {
    ImGui_ImplSDL3_ProcessEvent(&event);
    switch (event.type) {
      case SDL_EVENT_QUIT:
        screen.leaveRequested = true;
        screen.repostQuit = true;
        break;
      case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
        screen.leaveRequested = true;
        // In add mode the game's own window may be closed while this one is open. That counts as
        // quitting the program, whereas closing this window only ends the screen.
        if (screen.addMode && event.window.windowID != ownId) screen.repostQuit = true;
        break;
      case SDL_EVENT_DROP_BEGIN:
      case SDL_EVENT_DROP_POSITION: screen.state.dragging = true; break;
      case SDL_EVENT_DROP_COMPLETE: screen.state.dragging = false; break;
      case SDL_EVENT_DROP_FILE:
        // SDL owns the text of the event, so the path is copied here.
        if (event.drop.data) screen.state.droppedPaths.emplace_back(event.drop.data);
        break;
      default: break;
    }
  }
}

// Checking and Unpacking are left out because StartChecking replaces the items, which the worker
// is using in those steps.
bool AcceptsFiles(int step) { return step == WaitingForFile || step == Checked || step == UnpackFailed || step == Done; }

// Moves dropped and picked paths into a new check. Drops wait until the drag has ended, so that
// several files dropped together form one check. Paths that arrive in a step that takes none are
// discarded, not kept for later.
void TakeHandIns(State& state) {
  if (!state.droppedPaths.empty() && !state.dragging) {
    if (AcceptsFiles(state.step)) StartChecking(state, state.droppedPaths);
    state.droppedPaths.clear();
  }
  std::lock_guard<std::mutex> lock(state.picks->pickLock);
  if (!state.picks->pickedPaths.empty()) {
    // If a drop has just started a check in this same call, the step is now Checking and the
    // picked paths are thrown away.
    if (AcceptsFiles(state.step)) StartChecking(state, state.picks->pickedPaths);
    state.picks->pickedPaths.clear();
  }
}

// The clean-up that every way out of the screen runs once: the worker
// joined, the temporary package copies and the temporary folder removed.
struct TemporaryFilesGuard {
  State& state;
  // Makes a second Run do nothing: RunSetup calls it by hand, and the destructor covers a way out
  // by exception.
  bool done = false;
  void Run() {
    if (done) return;
    done = true;
    // The worker may still be writing into the folder and the items, so it must end before
    // anything is deleted.
    JoinWorker(state);
    DeleteTemporaryCopies(state);
    RemoveFolder(state.tempFolder);
  }
  ~TemporaryFilesGuard() { Run(); }
};

// One pass takes events and paths, moves the step on when a worker has ended, draws, and then
// applies the unattended rules. Steps change on this thread alone; the workers only report through
// atomics.
void RunLoop(Screen& screen, SDL_Renderer* renderer, float& density, float& scale) {
  State& state = screen.state;
  while (true) {
    HandleEvents(screen);
    TakeHandIns(state);

    // The flag is stored after the last check result, and the join makes sure the worker is gone
    // before DecideItems reads them.
    if (state.step == Checking && state.checkDone.load() != 0) {
      JoinWorker(state);
      DecideItems(state);
      if (GoesOnByItself(state)) {
        StartExtracting(state);
      } else {
        state.step = Checked;
      }
    }
    if (state.step == Unpacking && state.installResult.load() != 0) {
      JoinWorker(state);
      state.step = state.installResult.load() == 1 ? Done : UnpackFailed;
    }
    // Stands after the step changes, so a requested leave takes effect in the pass where the
    // worker ends. If a check goes straight on to unpacking, the leave waits for that as well.
    if (screen.leaveRequested && state.step != Checking && state.step != Unpacking) return;

    float newDensity = 1.0f;
    float newScale = 1.0f;
    Measure(screen.window, newDensity, newScale);
    // The measures change when the window moves to another display. The tolerance keeps rounding
    // noise from rebuilding the fonts in every frame.
    if (std::abs(newDensity - density) > 0.01f || std::abs(newScale - scale) > 0.01f) {
      // The renderer's font textures go before the atlas is rebuilt. LoadSetupFonts clears the
      // atlas, which invalidates the old font pointers, so screen.fonts must be replaced before
      // the next page is drawn.
      ImGui_ImplSDLRenderer3_DestroyDeviceObjects();
      density = newDensity;
      scale = newScale;
      screen.fonts = LoadSetupFonts(ImGui::GetIO(), scale, density);
      ApplySetupStyle(scale);
    }

    // Counts 0, 1, 2 and so on within a step and starts again at 0 when the step differs from that
    // of the last frame.
    screen.framesInStep = state.step == screen.lastStep ? screen.framesInStep + 1 : 0;
    screen.lastStep = state.step;

    DrawPage(screen);
    RenderAndPresent(screen, renderer, screen.lastStep);
    if (!screen.keepRunning) return;

    ++screen.framesShown;
    UnattendedInput in;
    in.addMode = screen.addMode;
    in.backSet = EnvSet("VELDRAKKEN_SETUP_BACK");
    in.apkSet = screen.setupApk.has_value();
    in.acceptSet = EnvSet("VELDRAKKEN_SETUP_ACCEPT");
    in.step = state.step;
    in.framesShown = screen.framesShown;
    in.framesInStep = screen.framesInStep;
    in.apkFed = screen.apkFed;
    for (const auto& item : state.items) in.anyInstall = in.anyInstall || item->decision == Install;
    switch (UnattendedRule(in)) {
      case UnattendedAction::EndWithoutGame: screen.chosenGame = -1; return;
      case UnattendedAction::FeedApkList:
        // Dereferences setupApk, so UnattendedRule must give this answer only when apkSet was
        // true.
        StartChecking(state, SplitApkList(*screen.setupApk));
        screen.apkFed = true;
        break;
      case UnattendedAction::Accept: StartExtracting(state); break;
      case UnattendedAction::None: break;
    }
  }
}

}  // namespace

// Runs the whole screen and returns the chosen game, or -1 when none was chosen or SDL could not
// open the window. A parent window in the request switches to add mode, where the screen is a
// modal window over a running program.
int RunSetup(const SetupRequest& request) {
  if (!SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
    std::fprintf(stderr, "veldrakken: setup: SDL_Init failed: %s\n", SDL_GetError());
    return -1;
  }
  const bool addMode = request.parentWindow != nullptr;
  const std::string title = WindowTitle(request.requestedGame);
  SDL_PropertiesID props = SDL_CreateProperties();
  SDL_SetStringProperty(props, SDL_PROP_WINDOW_CREATE_TITLE_STRING, title.c_str());
  SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, kWindowWidth);
  SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, kWindowHeight);
  SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_HIGH_PIXEL_DENSITY_BOOLEAN, true);
  SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_RESIZABLE_BOOLEAN, true);
  if (addMode) {
    SDL_SetPointerProperty(props, SDL_PROP_WINDOW_CREATE_PARENT_POINTER, request.parentWindow);
    SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_MODAL_BOOLEAN, true);
  }
  SDL_Window* window = SDL_CreateWindowWithProperties(props);
  SDL_DestroyProperties(props);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, addMode ? "software" : nullptr) : nullptr;
  if (!window || !renderer) {
    std::fprintf(stderr, "veldrakken: setup: cannot open a window: %s\n", SDL_GetError());
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return -1;
  }
  // RunLoop has no wait of its own; presenting in step with the display paces it.
  SDL_SetRenderVSync(renderer, 1);

  float density = 1.0f;
  float scale = 1.0f;
  Measure(window, density, scale);
  // The huge rectangle makes the std::min calls below harmless when the usable bounds are unknown.
  // It is set again on failure in case the call changed it.
  SDL_Rect bounds{0, 0, 65536, 65536};
  if (!SDL_GetDisplayUsableBounds(SDL_GetDisplayForWindow(window), &bounds)) bounds = {0, 0, 65536, 65536};
  if (scale != 1.0f) {
    SDL_SetWindowSize(window, std::min(bounds.w, static_cast<int>(kWindowWidth * scale)),
                      std::min(bounds.h, static_cast<int>(kWindowHeight * scale)));
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  SDL_SetWindowMinimumSize(window, std::min(bounds.w, static_cast<int>(kMinWidth * scale)),
                           std::min(bounds.h, static_cast<int>(kMinHeight * scale)));
  if (addMode) SDL_RaiseWindow(window);

  IMGUI_CHECKVERSION();
  // The caller may have an ImGui context of its own; it is put back after this one is destroyed.
  ImGuiContext* savedContext = ImGui::GetCurrentContext();
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  // Keeps ImGui from writing its settings file.
  ImGui::GetIO().IniFilename = nullptr;

  int chosen = -1;
  {
    Screen screen;
    screen.fonts = LoadSetupFonts(ImGui::GetIO(), scale, density);
    ApplySetupStyle(scale);
    ImGui_ImplSDL3_InitForSDLRenderer(window, renderer);
    ImGui_ImplSDLRenderer3_Init(renderer);

    screen.state.requestedGame = request.requestedGame;
    screen.state.parentWindow = request.parentWindow;
    screen.state.intro = request.intro;
    screen.state.tempFolder = MakeTempFolderPath();
    // Declared after screen and therefore destroyed before it, so its reference to the State stays
    // valid.
    TemporaryFilesGuard cleanup{screen.state};
    if (const char* apk = std::getenv("VELDRAKKEN_SETUP_APK")) screen.setupApk = std::string(apk);
    screen.addMode = addMode;
    screen.window = window;
    screen.headerSuffix = HeaderSuffix(addMode);
    screen.dropLabel = DropZoneLabel(request.requestedGame);
    screen.shotInfix = addMode ? "_add" : "";

    RunLoop(screen, renderer, density, scale);

    // Called by hand because the destructor would run only at the end of the block, after SDL has
    // been shut down.
    cleanup.Run();
    // Both backends find their data through the current context, so they shut down before it is
    // destroyed, and the renderer and window go last.
    ImGui_ImplSDLRenderer3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(savedContext);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    if (screen.repostQuit) {
      SDL_Event quit{};
      quit.type = SDL_EVENT_QUIT;
      // SDL counts the starts of a subsystem, so the event outlives the call below when the caller
      // holds the event subsystem itself.
      SDL_PushEvent(&quit);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    chosen = screen.chosenGame;
  }
  return chosen;
}

}  // namespace Port
