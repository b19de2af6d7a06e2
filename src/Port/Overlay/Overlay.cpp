/*
 * Runs a single Dear ImGui context on top of the game, from setup through event filtering and
 * drawing to shutdown. InitOverlay has to come first; until then FilterOverlayEvent lets every
 * event pass and DrawOverlay returns at once. Both work on the shared g_overlay, whose open flags
 * decide who receives an event and which windows the next frame draws. An event meets a waiting
 * key capture or the hot keys first and Dear ImGui after that, and what it changes shows when
 * DrawOverlay builds a frame. Scripts can keep the overlay active with no window open, by drawing,
 * asking for network consent or requesting the cursor.
 */
#include "Port/Overlay/Overlay.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Port/App/GameWindow.h"
#include "Port/Input/KeyBindings.h"
#include "Port/Mods/Mods.h"
#include "Port/App/Recording.h"
#include "Port/Overlay/OverlayKeys.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/System.h"

namespace Port {
namespace {

constexpr SDL_Scancode kEscape = SDL_SCANCODE_ESCAPE;  // 41
// The keys it always takes (OverlayKeys.h, which the scripts' keys.bind
// refuses).
constexpr SDL_Scancode kGrave = kOverlayKeys[0].scancode;       // 53
constexpr SDL_Scancode kModMenuKey = kOverlayKeys[1].scancode;  // 58
constexpr SDL_Scancode kReloadKey = kOverlayKeys[2].scancode;   // 66
// The hot keys are picked from kOverlayKeys by position, so reordering that table would swap their
// meaning; the build stops instead.
static_assert(kGrave == SDL_SCANCODE_GRAVE && kModMenuKey == SDL_SCANCODE_F1 && kReloadKey == SDL_SCANCODE_F9);

#ifdef _WIN32
constexpr const char* kFontFiles[] = {
    "C:/Windows/Fonts/segoeui.ttf",
    "C:/Windows/Fonts/arial.ttf",
};
// The font the players' zip carries beside the program.
constexpr const char* kOwnFontName = "DejaVuSans.ttf";
#else
// Distributions install the same font in different folders; the first path that opens is used.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
};
#endif

bool Readable(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// Shared with the Controls window through GetOverlayState. The open flags outlast ShutdownOverlay,
// which resets only `initialised` and `window`.
OverlayState g_overlay;

float RoundHalfUp(float value) { return std::floor(value + 0.5f); }

// Leaves out the consent question and the scripts' own drawing, which callers test separately
// where they matter.
bool AnyWindowOpen() {
  const OverlayState& s = g_overlay;
  return s.modsOpen || s.modMenuOpen || s.consoleOpen || s.controlsOpen;
}

// Gives the overlay the keyboard focus and forgets the mouse buttons held
// before the window opened.
void FocusOverlay() {
  // A window can be requested before InitOverlay has made a context; its flag is then set without
  // any change of focus.
  if (!ImGui::GetCurrentContext()) return;
  // Dear ImGui gets no events while the overlay is idle, so it may have missed a button release or
  // a change of focus.
  ImGuiIO& io = ImGui::GetIO();
  io.AddFocusEvent(true);
  io.ClearInputMouse();
}

bool IsKeyDown(const SDL_Event& e) { return e.type == SDL_EVENT_KEY_DOWN; }

// The binding capture of the Controls window; true when the event is taken.
bool FilterCapture(const SDL_Event& event, bool* handled) {
  OverlayState& s = g_overlay;
  *handled = true;
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN: {
      // A key held since before the capture began would otherwise be bound by its repeats. They
      // are swallowed, and the capture goes on waiting.
      if (event.key.repeat) return true;
      const int scancode = static_cast<int>(event.key.scancode);
      if (scancode == kEscape) {
        s.captureAction = -1;
      } else if (scancode != 0) {
        // Scancode 0 does not get here: SDL uses it for an unknown key and the bindings use 0 for
        // an empty slot. Such a press is swallowed without ending the capture.
        SetBinding(s.captureAction, s.captureSlot, scancode);
        s.captureAction = -1;
      }
      return true;
    }
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      // Mouse buttons share the number space of the keys, offset by kBindingMouseBase: the right
      // button, 3 in SDL, is stored as kBindingMouseBase + 3. Buttons above 5 are left unhandled
      // and the capture stays on.
      if (event.button.button <= 5) {
        SetBinding(s.captureAction, s.captureSlot, kBindingMouseBase + event.button.button);
        s.captureAction = -1;
        return true;
      }
      break;
    // Releases and typed text that arrive while a binding is awaited reach neither the game nor
    // Dear ImGui.
    case SDL_EVENT_KEY_UP:
    case SDL_EVENT_TEXT_INPUT:
    case SDL_EVENT_MOUSE_BUTTON_UP:
      return true;
    default:
      break;
  }
  *handled = false;
  return false;
}

// Escape closes the first open window; false when none was open.
bool CloseTopWindow() {
  OverlayState& s = g_overlay;
  // The order is fixed and does not follow which window is in front. With the console and the mod
  // menu open, the first Escape closes the console and the second the menu.
  bool* order[] = {&s.modsOpen, &s.controlsOpen, &s.consoleOpen, &s.modMenuOpen};
  for (bool* open : order) {
    if (*open) {
      *open = false;
      return true;
    }
  }
  return false;
}

void DrawScriptsTab() {
  // Despite the name, this list stands for the script mods as a whole here: when it is empty, the
  // tab says that none are on.
  std::vector<Scripts::ModStatus>& mods = Scripts::NetworkModList();
  if (mods.empty()) {
    ImGui::TextWrapped(
        "No script mods are on. A script mod is a mod folder with a main.lua; see the modding guide in the "
        "download (%s).",
        kModdingGuidePage);
  }
  for (const Scripts::ModStatus& mod : mods) {
    if (mod.running) {
      ImGui::TextColored(ImVec4(0.45f, 0.9f, 0.45f, 1.0f), "running");
    } else {
      ImGui::TextColored(ImVec4(1.0f, 0.4f, 0.35f, 1.0f), "failed ");
    }
    ImGui::SameLine();
    ImGui::TextUnformatted(mod.displayName.c_str());
    if (mod.errorCount > 0) {
      ImGui::SameLine();
      ImGui::TextColored(ImVec4(1.0f, 0.75f, 0.4f, 1.0f), "(%d errors, see the console)", mod.errorCount);
    }
    if (!mod.lastError.empty()) {
      ImGui::Indent();
      ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.6f, 0.55f, 1.0f));
      // The error text goes through "%s" so that a percent sign in it is not read as a format.
      ImGui::TextWrapped("%s", mod.lastError.c_str());
      ImGui::PopStyleColor();
      ImGui::Unindent();
    }
  }
  ImGui::Separator();
  if (ImGui::Button("Reload scripts (F9)")) Scripts::RequestReload();
  ImGui::SameLine();
  if (ImGui::Button("Console (`)")) {
    // The mod menu is drawn before the console, so the console appears in this same frame and
    // takes the keyboard at once.
    g_overlay.consoleOpen = true;
    g_overlay.consoleFocusRequest = true;
  }
  ImGui::SameLine();
  if (ImGui::Button("Mods...")) OpenModsWindow();
  ImGui::SameLine();
  if (ImGui::Button("Controls...")) OpenControlsWindow();
}

void DrawModMenu(const ImVec2& display) {
  // Place and size apply only the first time the window appears in this context; afterwards the
  // player's own arrangement stays, until the program ends.
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.06f, display.y * 0.10f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(display.x * 0.50f, display.y * 0.66f), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Mod menu  (F1)", &g_overlay.modMenuOpen, ImGuiWindowFlags_NoCollapse)) {
    if (ImGui::BeginTabBar("modmenu", ImGuiTabBarFlags_FittingPolicyScroll)) {
      if (ImGui::BeginTabItem("Scripts")) {
        DrawScriptsTab();
        ImGui::EndTabItem();
      }
      DrawModsTabs();
      ImGui::EndTabBar();
    }
  }
  // End is due even when Begin returned false, unlike EndTabBar and EndTabItem, which may only
  // follow a true result.
  ImGui::End();
}

void DrawConsole(const ImVec2& display) {
  OverlayState& s = g_overlay;
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.30f, display.y * 0.45f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(display.x * 0.66f, display.y * 0.50f), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Console  (` closes)", &s.consoleOpen, ImGuiWindowFlags_NoCollapse)) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float footer = style.ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
    // A negative height reserves that much room below the log, here for the separator spacing and
    // the input row.
    if (ImGui::BeginChild("log", ImVec2(0, -footer), ImGuiChildFlags_None, ImGuiWindowFlags_HorizontalScrollbar)) {
      const std::vector<Scripts::ConsoleLine>& lines = Scripts::ConsoleLines();
      for (const Scripts::ConsoleLine& line : lines) {
        if (line.error) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.4f, 1.0f));
        // The end pointer makes the text print in full even with a zero byte inside, and no
        // character is taken as a format.
        ImGui::TextUnformatted(line.text.c_str(), line.text.c_str() + line.text.size());
        if (line.error) ImGui::PopStyleColor();
      }
      // Scrolls to the bottom only when the number of lines has changed, so the player can read
      // further up while nothing new arrives.
      if (static_cast<int>(lines.size()) != s.consoleLineCount) {
        ImGui::SetScrollHereY(1.0f);
        s.consoleLineCount = static_cast<int>(lines.size());
      }
    }
    ImGui::EndChild();

    // The input field is placed before the button, so the button's width must be worked out
    // beforehand. With 600 pixels available, a 50-pixel button and spacing of 8, the field gets
    // 542.
    const float clearWidth = ImGui::CalcTextSize("Clear").x + style.FramePadding.x * 2.0f;
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - clearWidth - style.ItemSpacing.x);
    // The focus call applies to the next item and so must directly precede the input field.
    // Clearing the request keeps the field from seizing the focus in every frame.
    if (s.consoleFocusRequest) {
      ImGui::SetKeyboardFocusHere();
      s.consoleFocusRequest = false;
    }
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory |
                                      ImGuiInputTextFlags_CallbackCharFilter;
    if (ImGui::InputTextWithHint("##input", "Lua, e.g.  world.spawnNear(\"trex\")   or   inspect(player.pos())",
                                 s.consoleInput, sizeof s.consoleInput, flags, ConsoleInputCallback)) {
      // Taken as a copy before the buffer is emptied below. An empty line is neither stored nor
      // run.
      std::string line = s.consoleInput;
      if (!line.empty()) {
        s.history.Add(line);
        Scripts::RunConsoleLine(line);
      }
      s.consoleInput[0] = '\0';
      // Enter ends the editing of the field, so the focus is requested again for the next frame
      // and commands can be typed one after another.
      s.consoleFocusRequest = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Clear")) Scripts::ClearConsole();
  }
  ImGui::End();
}

void DrawModsWindow(const ImVec2& display) {
  OverlayState& s = g_overlay;
  // modsShown is false only in the first frame after opening, because DrawOverlay resets it while
  // the window is closed. Each opening therefore centres the window, and it can be moved freely
  // after that.
  if (!s.modsShown) {
    ImGui::SetNextWindowSize(ImVec2(display.x * 0.72f, display.y * 0.78f), ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  }
  s.modsShown = true;
  // The qualifier is needed: a plain call would find only this function, not the one without
  // arguments that fills the window.
  if (ImGui::Begin("Mods  (Esc closes)", &s.modsOpen, ImGuiWindowFlags_NoCollapse)) Port::DrawModsWindow();
  ImGui::End();
}

void DrawConsent(const ImVec2& display) {
  Scripts::ConsentPrompt prompt;
  if (!Scripts::NextConsentPrompt(prompt)) return;
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.4f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // A height of 0 fits the window to its text. At font size 16 the width is 560, but on a display
  // 600 wide it is held to 540.
  ImGui::SetNextWindowSize(ImVec2(std::min(35.0f * ImGui::GetFontSize(), display.x * 0.9f), 0.0f));
  // Repeated in every frame, so the question stays in front of the other windows. It has no close
  // button either; the player answers with Allow or Deny.
  ImGui::SetNextWindowFocus();
  const ImGuiWindowFlags flags =
      ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin("Network access", nullptr, flags)) {
    ImGui::TextWrapped(
        "The mod \"%s\" wants to use the network: to host or join multiplayer games and exchange data with other "
        "players' games.",
        prompt.displayName.c_str());
    if (!prompt.reason.empty()) {
      ImGui::Spacing();
      ImGui::TextWrapped("It says: %s", prompt.reason.c_str());
    }
    ImGui::Spacing();
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    ImGui::TextWrapped("Your answer is remembered; change it any time in the mod menu (F1), Network tab.");
    ImGui::PopStyleColor();
    ImGui::Spacing();
    if (ImGui::Button("Allow")) Scripts::EmitNetConsent(true);
    ImGui::SameLine();
    if (ImGui::Button("Deny")) Scripts::EmitNetConsent(false);
  }
  ImGui::End();
}

}  // namespace

void ConsoleHistory::Add(const std::string& line) {
  // A line equal to the newest entry is not stored twice. Position -1 means that no entry is
  // selected, so the next step up starts at the newest.
  if (entries.empty() || entries.back() != line) entries.push_back(line);
  position = -1;
}

// With three entries, stepping up from -1 selects 2, 1, 0 and then stays at 0. Stepping down from
// 2 returns to -1. False is returned only for an empty history.
bool ConsoleHistory::Step(bool up) {
  if (entries.empty()) return false;
  const int newest = static_cast<int>(entries.size()) - 1;
  if (up) {
    position = position == -1 ? newest : std::max(0, position - 1);
  } else if (position != -1) {
    ++position;
    if (position > newest) position = -1;
  }
  return true;
}

std::string ConsoleHistory::Current() const {
  // With nothing selected the result is empty, so stepping down past the newest entry empties the
  // input line.
  if (position < 0 || position >= static_cast<int>(entries.size())) return "";
  return entries[static_cast<std::size_t>(position)];
}

OverlayState& GetOverlayState() { return g_overlay; }

std::string FindOverlayFont() {
#ifdef _WIN32
  const std::string program = System::ExecutablePath();
  const std::size_t slash = program.find_last_of("\\/");
  if (slash != std::string::npos) {
    // The separator stays part of the folder, so the font name can be appended directly.
    const std::string own = program.substr(0, slash + 1) + kOwnFontName;
    if (Readable(own)) return own;
  }
#endif
  for (const char* path : kFontFiles) {
    if (Readable(path)) return path;
  }
  // An empty path makes InitOverlay use Dear ImGui's built-in font.
  return {};
}

// Up to 900 pixels of height everything keeps its base size; above that it grows in proportion. A
// height of 1080 gives scale 1.2, and 19.2 is rounded to font size 19.
void OverlayScaleForHeight(int pixelHeight, float* scale, float* fontSize) {
  if (pixelHeight > 900) {
    *scale = static_cast<float>(pixelHeight) / 900.0f;
    *fontSize = RoundHalfUp(16.0f * *scale);
  } else {
    *scale = 1.0f;
    *fontSize = 16.0f;
  }
}

void InitOverlay(SDL_Window* window, SDL_GLContext context) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;  // the input mapping owns the cursor
  // Without an ini file Dear ImGui neither loads nor saves window positions between runs.
  io.IniFilename = nullptr;

  int width = 0, height = 0;
  // The size is taken in pixels and not in window units, which differ on high-density displays.
  SDL_GetWindowSizeInPixels(window, &width, &height);
  float scale = 1.0f, fontSize = 16.0f;
  OverlayScaleForHeight(height, &scale, &fontSize);
  g_overlay.scale = scale;

  ImFont* font = nullptr;
  const std::string fontFile = FindOverlayFont();
  if (!fontFile.empty()) font = io.Fonts->AddFontFromFileTTF(fontFile.c_str(), fontSize);
  if (!font) {
    ImFontConfig config;
    // The built-in font is designed for 13 pixels, so it starts from 13 instead of 16: at scale
    // 1.2, 15.6 becomes 16.
    fontSize = RoundHalfUp(13.0f * scale);
    config.SizePixels = fontSize;
    io.Fonts->AddFontDefault(&config);
  }
  g_overlay.fontSize = fontSize;

  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  // Multiplies the sizes already in the style, the roundings included. The roundings below are set
  // afterwards so that they are scaled just once.
  style.ScaleAllSizes(scale);
  style.FontSizeBase = fontSize;
  style.Colors[ImGuiCol_WindowBg].w = 0.94f;
  style.WindowRounding = 6.0f * scale;
  style.FrameRounding = 3.0f * scale;

  ImGui_ImplSDL3_InitForOpenGL(window, context);
  // The shader version must suit the context: GLSL 1.20 for the desktop profile, otherwise GLSL ES
  // 1.00.
  ImGui_ImplOpenGL3_Init(GetGlProfile() == kGlProfileDesktop ? "#version 120" : "#version 100");

  g_overlay.window = window;
  g_overlay.initialised = true;
  // Read again at the first frame or event: a test program makes several
  // overlays, with and without a script.
  g_overlay.testRun = -1;
  g_overlay.scriptPointerSet = false;
}

// True keeps the event from the game. The order of the steps matters, since an earlier one can
// settle an event before the later ones see it.
bool FilterOverlayEvent(const SDL_Event& event) {
  OverlayState& s = g_overlay;
  if (!s.initialised) return false;
  if (s.testRun < 0) s.testRun = std::getenv("VELDRAKKEN_SCRIPT") ? 1 : 0;
  // A test run's pointer is the script's alone (DrawOverlay).
  if (s.testRun && event.type == SDL_EVENT_MOUSE_MOTION) {
    // Stored before any early return, so the script's position is known even if it moved while no
    // window was open.
    s.scriptPointer[0] = event.motion.x;
    s.scriptPointer[1] = event.motion.y;
    s.scriptPointerSet = true;
  } else if (s.testRun && (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN || event.type == SDL_EVENT_MOUSE_BUTTON_UP)) {
    s.scriptPointer[0] = event.button.x;
    s.scriptPointer[1] = event.button.y;
    s.scriptPointerSet = true;
  }

  // 2. A binding being captured takes keys and buttons first.
  if (s.controlsOpen && s.captureAction >= 0) {
    // The hot keys are skipped while a capture waits, so F1 or F9 is then passed to SetBinding
    // like another key.
    bool handled = false;
    bool consumed = FilterCapture(event, &handled);
    if (handled) return consumed;
  } else if (IsKeyDown(event) && !event.key.repeat) {
    // 3. Hot keys.
    switch (event.key.scancode) {
      case kEscape:
        // With no window to close, Escape belongs to the game, unless a question or a cursor
        // request is active; then it goes on to Dear ImGui.
        if (CloseTopWindow()) return true;
        if (!Scripts::ConsentPending() && !Scripts::CursorRequested()) return false;
        break;
      case kGrave:
        s.consoleOpen = !s.consoleOpen;
        if (s.consoleOpen) {
          FocusOverlay();
          s.consoleFocusRequest = true;
        }
        return true;
      case kModMenuKey:
        s.modMenuOpen = !s.modMenuOpen;
        if (s.modMenuOpen) FocusOverlay();
        return true;
      case kReloadKey:
        Scripts::RequestReload();
        return true;
      default:
        break;
    }
  }

  // 4. Nothing open, no question waiting and no mod asking for the
  // cursor: Dear ImGui does not see it.
  const bool windowOpen = AnyWindowOpen();
  if (!windowOpen && !Scripts::ConsentPending() && !Scripts::CursorRequested()) return false;
  // 5.
  if (event.type == SDL_EVENT_WINDOW_MOUSE_LEAVE) return false;

  // 6. Events made without a window go to the game window.
  SDL_Event copy = event;
  // The SDL back end ignores events whose window id it does not know, so an id of 0 is replaced,
  // on a copy because the event is const.
  const SDL_WindowID windowId = s.window ? SDL_GetWindowID(s.window) : 0;
  ImGuiIO& io = ImGui::GetIO();
  switch (copy.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
      if (copy.key.windowID == 0) copy.key.windowID = windowId;
      break;
    case SDL_EVENT_TEXT_INPUT:
      if (copy.text.windowID == 0) copy.text.windowID = windowId;
      break;
    case SDL_EVENT_MOUSE_MOTION:
      if (copy.motion.windowID == 0) copy.motion.windowID = windowId;
      break;
    case SDL_EVENT_MOUSE_WHEEL:
      if (copy.wheel.windowID == 0) copy.wheel.windowID = windowId;
      break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
      if (copy.button.windowID == 0) copy.button.windowID = windowId;
      // Queued before the button itself, so the click lands at its own coordinates even when no
      // movement came before it.
      io.AddMousePosEvent(copy.button.x, copy.button.y);
      break;
    default:
      break;
  }
  ImGui_ImplSDL3_ProcessEvent(&copy);

  // 7.
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_TEXT_INPUT:
      // An open window takes all presses and text. With only a question or a cursor request
      // active, Dear ImGui's own wish decides. Key releases fall to the default and reach the
      // game, so a key held when a window opened does not stay down there.
      return windowOpen || io.WantCaptureKeyboard;
    case SDL_EVENT_MOUSE_MOTION:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
    case SDL_EVENT_MOUSE_WHEEL:
      return windowOpen || io.WantCaptureMouse;
    default:
      return false;
  }
}

void DrawOverlay() {
  OverlayState& s = g_overlay;
  if (!s.initialised) return;
  // These resets must come before the early return below, or a window closed and reopened later
  // would not be centred again.
  if (!s.controlsOpen) s.controlsShown = false;
  if (!s.modsOpen) s.modsShown = false;
  const bool scriptsDraw = Scripts::DrawFrame();
  // A mod's network question is a window of its own. While a mod asks for
  // the cursor the events go to Dear ImGui, whose queue only a frame
  // empties.
  if (!AnyWindowOpen() && !scriptsDraw && !Scripts::ConsentPending() && !Scripts::CursorRequested()) return;

  if (s.testRun < 0) s.testRun = std::getenv("VELDRAKKEN_SCRIPT") ? 1 : 0;
  // Mouse movement is withheld from Dear ImGui while the overlay is idle, so the position is
  // supplied afresh here. In relative mode the pointer has no useful position.
  if (!s.testRun && !SDL_GetWindowRelativeMouseMode(s.window)) {
    float x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    ImGui::GetIO().AddMousePosEvent(x, y);
  }

  ImGui_ImplSDL3_NewFrame();
  // The SDL back end reads the system's pointer while the window has the
  // focus; in a test run the script's pointer stands after it, so that the
  // frame's hover is where the script moved and not where the display's
  // pointer happens to be.
  if (s.testRun && s.scriptPointerSet) ImGui::GetIO().AddMousePosEvent(s.scriptPointer[0], s.scriptPointer[1]);
  // On recorded time the overlay's own clock (the text cursor's blink, the
  // delays) also steps 1/60 s a frame, so a replay draws it alike.
  if (IsRecording()) ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  ImGui_ImplOpenGL3_NewFrame();
  // Takes in the queued events and DeltaTime, so the pointer and clock overrides above have to be
  // in place by now, and after the SDL back end has set its own values.
  ImGui::NewFrame();
  // Widgets can only be submitted between NewFrame and Render, which is why the scripts draw at
  // this point.
  Scripts::EmitDraw();

  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (s.modMenuOpen) DrawModMenu(display);
  if (s.consoleOpen) DrawConsole(display);
  if (s.modsOpen) DrawModsWindow(display);
  if (s.controlsOpen) DrawControlsWindow();
  DrawConsent(display);

  ImGui::Render();
  GLint framebuffer = 0;
  // The overlay is drawn into framebuffer 0, the window itself, and the game's binding is then
  // restored so that its rendering can continue unchanged.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
}

void ShutdownOverlay() {
  OverlayState& s = g_overlay;
  if (!s.initialised) return;
  // The back ends keep their data in the context, so they are shut down before it is destroyed.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL3_Shutdown();
  ImGui::DestroyContext();
  s.initialised = false;
  s.window = nullptr;
}

// Wider than AnyWindowOpen: a question, a cursor request or pending overlay items count as well.
bool OverlayCapturesInput() {
  if (!g_overlay.initialised) return false;
  if (AnyWindowOpen() || Scripts::ConsentPending() || Scripts::CursorRequested()) return true;
  return HasPendingOverlayItems();
}

bool RequestQuit() {
  SDL_Event event{};
  event.type = SDL_EVENT_QUIT;
  // The result is SDL's own: false when the event was filtered out or could not be queued.
  return SDL_PushEvent(&event);
}

void OpenControlsWindow() {
  g_overlay.controlsOpen = true;
  // A capture left from an earlier opening would otherwise bind the first key pressed.
  g_overlay.captureAction = -1;
  FocusOverlay();
}

// Reports the mod menu alone; the other windows do not count.
bool GetOverlayFlag() { return g_overlay.modMenuOpen; }
// Fixed at 1 and independent of the overlay's own scale.
float GetHudScale() { return 1.0f; }

// Dear ImGui calls this with one event kind at a time, for each typed character and for the Up and
// Down keys.
int ConsoleInputCallback(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
    if (data->EventChar == '`') data->EventChar = 0;  // the key that closes the console types nothing
    return 0;
  }
  if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory) {
    ConsoleHistory& history = g_overlay.history;
    const bool up = data->EventKey == ImGuiKey_UpArrow;
    if (!up && data->EventKey != ImGuiKey_DownArrow) return 0;
    if (!history.Step(up)) return 0;
    const std::string text = history.Current();
    // The text is replaced through the callback's own functions, which keep Dear ImGui's length
    // and cursor in step with the buffer.
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, text.c_str());
  }
  return 0;
}

// Sets only the flag; unlike OpenControlsWindow, it does not call FocusOverlay.
void SetModsWindowOpen(bool open) { g_overlay.modsOpen = open; }

}  // namespace Port
