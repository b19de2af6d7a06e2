#pragma once
// The tool overlay: the program's own Dear ImGui windows over the game (the
// mod menu on F1, the Lua console on the grave-accent key, the Mods window,
// the Controls window and the network-consent question), the routing of
// SDL events to them before the game, and the few entry points the menus
// and the scripts call.

#include <SDL3/SDL.h>

#include <string>
#include <vector>

struct ImGuiInputTextCallbackData;

namespace Port {

// The console's entered lines, oldest first; position -1 is a new line.
struct ConsoleHistory {
  std::vector<std::string> entries;
  int position = -1;

  // An entered line: kept unless it repeats the newest; back to a new line.
  void Add(const std::string& line);
  // Up (older) or down (newer); false when there is no history.
  bool Step(bool up);
  // The entry shown, empty on a new line.
  std::string Current() const;
};

struct OverlayState {
  bool initialised = false;
  SDL_Window* window = nullptr;
  bool controlsOpen = false;
  int captureAction = -1;  // action whose binding waits for a key or button
  int captureSlot = 0;
  bool modsOpen = false;
  bool modMenuOpen = false;
  bool consoleOpen = false;
  bool consoleFocusRequest = false;
  char consoleInput[2048] = {};
  ConsoleHistory history;
  int consoleLineCount = 0;
  int testRun = -1;  // -1 not read yet, else whether VELDRAKKEN_SCRIPT is set
  // In a test run: where the script's mouse events last put the pointer.
  bool scriptPointerSet = false;
  float scriptPointer[2] = {0, 0};
  // The window was shown on the last overlay frame (placement on opening).
  bool controlsShown = false;
  bool modsShown = false;
  float scale = 1.0f;
  float fontSize = 16.0f;
};

// The overlay's state (one per build, main thread only).
OverlayState& GetOverlayState();

void InitOverlay(SDL_Window* window, SDL_GLContext context);
// True when the overlay consumed the event; nobody else sees it then.
bool FilterOverlayEvent(const SDL_Event& event);
// One overlay frame into the default framebuffer, over the finished game frame.
void DrawOverlay();
void ShutdownOverlay();

// An overlay window is open, a consent question waits, a mod asked for the
// cursor or a script page shows.
bool OverlayCapturesInput();
// Pushes a quit event; the result of the push.
bool RequestQuit();
// Opens the Controls window with no capture under way.
void OpenControlsWindow();
// The mod menu is open.
bool GetOverlayFlag();
float GetHudScale();
// The console input's character filter and history.
int ConsoleInputCallback(ImGuiInputTextCallbackData* data);

// The mod manager's Mods window closes through this.
void SetModsWindowOpen(bool open);

// The Controls window's frame (while it is open).
void DrawControlsWindow();

// The overlay's scale and font size for a window of that many pixels high.
void OverlayScaleForHeight(int pixelHeight, float* scale, float* fontSize);

// The overlay's font file: the first of the candidates that can be read, or
// empty for Dear ImGui's own font. On Windows the program's own folder comes
// first (DejaVuSans.ttf beside the executable, as the players' zip has it),
// then the system's fonts; on Linux the system's DejaVu Sans.
std::string FindOverlayFont();

}  // namespace Port
