#pragma once
// The input mapping: SDL mouse and keyboard events become the game's
// touches and its in-hunt actions.

#include <SDL3/SDL.h>

#include <cstdint>

namespace Port {

struct InputState {
  SDL_Window* window = nullptr;
  bool touchDown = false;
  bool lookTouch = false;
  bool relativeRequested = false;
  bool captured = false;
  bool zoomHeld = false;
  bool relativeOn = false;
  std::uint64_t lookTouchStart = 0;
  float lookPos[2] = {0, 0};
  float mouseSpeed = 1.0f;
  std::uint8_t keys[512] = {};
  std::uint8_t buttons[6] = {};
};

void InitInput(InputState& state, SDL_Window* window);
void HandleInputEvent(InputState& state, const SDL_Event& event);
// Once a frame, after the events and the main-thread tasks.
void UpdateInput(InputState& state);
// The test driver's touch: window coordinates; phase 0 began, 1 moved, 2 ended.
void InjectTouch(SDL_Window* window, int phase, float x, float y);

}  // namespace Port
