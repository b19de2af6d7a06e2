#pragma once
// The options of this run as the game switch and the setup opened from the
// menus need them later: the window, the layout, the frame rate and the
// window size of the command line, and the hooks that pause and resume the
// game around a setup screen.

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>

namespace Port {

struct LaunchOptions {
  SDL_Window* window = nullptr;      // null when there is no window yet
  SDL_GLContext glContext = nullptr; // null likewise
  std::uint8_t desktopLayout = 1;    // the tablet layout; 0 with --phone
  int fps = 60;
  std::uint8_t windowed = 0;         // the inverse of fullscreen
  int width = 1280;                  // the options' size, not the window's pixels
  int height = 720;
  std::function<void()> pauseHook;
  std::function<void()> resumeHook;
};

// Keeps a copy of the options and marks them stored.
void StoreLaunchOptions(const LaunchOptions& options);
// The stored copy; null until StoreLaunchOptions has run.
const LaunchOptions* GetStoredLaunchOptions();

}  // namespace Port
