#pragma once
// The launch options of the running game, as its main function stores them
// for the game switch: the window and GL context, the layout and frame rate,
// the window options of the command line and the pause and resume hooks.

#include <SDL3/SDL.h>

#include <functional>

namespace Port {

struct LaunchOptions {
  SDL_Window* window = nullptr;       // null when stored before a window exists
  SDL_GLContext glContext = nullptr;
  bool desktopLayout = true;          // false when started with --phone
  int fps = 60;                       // the run's frame rate
  bool windowed = false;              // started with --windowed
  int width = 1280;                   // window size of the command line
  int height = 720;
  std::function<void()> pauseHook;    // either may be empty
  std::function<void()> resumeHook;
};

// Keeps a copy of the options (the hooks replace those stored before) and
// marks them as stored.
void StoreLaunchOptions(const LaunchOptions& options);

// Whether options were stored, and the stored copy (defaults until then).
bool HaveLaunchOptions();
const LaunchOptions& StoredLaunchOptions();

}  // namespace Port
