#pragma once
// Mouse and keyboard onto the game's touch controls and hunt actions.
//
// Outside looking mode the left mouse button is a finger (the surface
// signals' touches). In a hunt with nothing in the way the mouse is
// captured in relative mode and drives an invisible look finger held far
// off-screen, and keys and buttons act through the key bindings on the
// in-hunt interface's input requests.
//
// VELDRAKKEN_MOUSE_SPEED scales the look finger's motion;
// VELDRAKKEN_INPUT_DEBUG reports every change of the relative mode.

#include <SDL3/SDL.h>

#include <cstdint>

namespace Port {

struct InputState {
  SDL_Window* window = nullptr;
  bool touchDown = false;          // the left button is down as a finger
  bool lookTouch = false;          // the look finger is down
  bool relativeRequested = false;  // only ever cleared (focus loss)
  bool captured = false;           // looking mode
  bool zoomHeld = false;           // the zoom action is down
  bool relativeOn = false;         // the relative mode last set on the window
  std::uint64_t lookTouchStart = 0;  // the look clock's ms when the look finger went down
  float lookPos[2] = {0, 0};         // drawable pixels
  // Where the last button or (outside relative mode) motion event put the
  // pointer, window coordinates: a finger the looking mode or a focus loss
  // lifts ends there, not where the desktop's pointer is, which a scripted
  // run never moves.
  float pointer[2] = {0, 0};
  float mouseSpeed = 1.0f;
  std::uint8_t keys[512] = {};   // by scancode 1..511
  std::uint8_t buttons[6] = {};  // by mouse button 0..5
};

// Where the look finger goes down, far outside the screen.
inline constexpr float kLookFingerOrigin = -200000.0f;
// How long the look finger stays down after looking mode ended.
inline constexpr std::uint64_t kLookFingerLiftMs = 250;

void InitInput(InputState& state, SDL_Window* window);
// One SDL event the overlay and the Escape handling did not take.
void HandleInputEvent(InputState& state, const SDL_Event& event);
// Once per frame, after the events and the main-thread tasks.
void UpdateInput(InputState& state);

// 1.0 while the run action is held, else 0.5.
float GetMoveSpeedFactor();
void SetRunHeld(bool held);

// The test driver's touch: window coordinates; phase 0 began, 1 moved,
// 2 ended (other phases send the point only).
void InjectTouch(SDL_Window* window, int phase, float x, float y);

// Tests give every window this pixel density (screen coordinates to
// pixels); 0 gives each window its own again. The display-less driver's
// windows have a density of 1.
void SetPixelDensityOverride(float density);

bool MayCaptureMouse();
void ActionPressed(InputState& state, int action);
void ActionReleased(InputState& state, int action);
void UpdateHuntActions(InputState& state);
void UpdateRelativeMouse(InputState& state);

}  // namespace Port
