// Stand-in for the input mapping until it is built: the state is set up,
// and the left mouse button is a finger on the surface (press, drag,
// release); keys and the in-hunt actions do nothing yet.
#include <cstdlib>

#include "Port/BridgeSignals.h"
#include "Port/Input.h"

namespace Port {

namespace {
void Touch(SDL_Window* window, int phase, float x, float y) {
  SurfaceSignals* surface = SurfaceSignals::Get();
  if (!surface) return;
  float density = window ? SDL_GetWindowPixelDensity(window) : 1.0f;
  if (density <= 0) density = 1.0f;
  surface->touch(static_cast<int>(x * density), static_cast<int>(y * density));
  if (phase == 0) surface->touchesBegan();
  else if (phase == 1) surface->touchesMoved();
  else if (phase == 2) surface->touchesEnded();
}
}  // namespace

void InitInput(InputState& state, SDL_Window* window) {
  state = InputState();
  state.window = window;
  if (const char* speed = std::getenv("VELDRAKKEN_MOUSE_SPEED")) state.mouseSpeed = static_cast<float>(std::atof(speed));
}

void HandleInputEvent(InputState& state, const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      if (event.button.button == SDL_BUTTON_LEFT && !state.touchDown) {
        state.touchDown = true;
        Touch(state.window, 0, event.button.x, event.button.y);
      }
      break;
    case SDL_EVENT_MOUSE_BUTTON_UP:
      if (event.button.button == SDL_BUTTON_LEFT && state.touchDown) {
        state.touchDown = false;
        Touch(state.window, 2, event.button.x, event.button.y);
      }
      break;
    case SDL_EVENT_MOUSE_MOTION:
      if (state.touchDown) Touch(state.window, 1, event.motion.x, event.motion.y);
      break;
    default:
      break;
  }
}

void UpdateInput(InputState&) {}

void InjectTouch(SDL_Window* window, int phase, float x, float y) { Touch(window, phase, x, y); }

}  // namespace Port
