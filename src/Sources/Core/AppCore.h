#pragma once
// The application core's values that the rest of the game reads.

#include "Core/Math.h"

// The interface's virtual screen in interface units, set by the core stage
// from the surface's aspect ratio, with its centre x.
extern Math::Vector2 VirtualScreenSize;
extern float VirtualScreenCenterX;
// Window pixels per interface unit in x and in y.
extern Math::Vector2 VirtualScreenScale;

namespace thread_pool {
class ThreadPool;
}

// The application core: the owner of the thread pool and of the values
// derived from the settings.
class AppCore {
 public:
  static AppCore* GetInstance();

  // The boolean setting "lefty_mode" (false when absent).
  bool IsLeftyMode() const;
  // The pool on which the terrain prepares its per-frame data.
  thread_pool::ThreadPool& GetThreadPool();
};

// The frame-timing block, written by the frame processing before the game
// is updated.
struct GameTimingBlock {
  bool paused = false;
  float frameDelta = 0;     // seconds, smoothed and scaled
  float gameDelta = 0;      // frameDelta, 0 while paused
  float gameTime = 0;       // sum of gameDelta
  float renderQuality = 1;  // 0..1
};
extern GameTimingBlock GameTiming;
// The launch data's device kind: a tablet unless the program was started
// with --phone.
extern bool DeviceIsTablet;
// The application clock in seconds, sampled once a frame.
extern double FrameClockTime;
