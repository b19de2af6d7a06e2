#pragma once
// SDL events made by hand, as the event loop would deliver them.
#include <SDL3/SDL.h>

namespace vktest {

inline SDL_Event Key(bool down, SDL_Scancode scancode, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
  e.key.scancode = scancode;
  e.key.key = SDL_GetKeyFromScancode(scancode, SDL_KMOD_NONE, false);
  e.key.down = down;
  e.key.repeat = repeat;
  return e;
}

inline SDL_Event Button(bool down, int button, float x, float y) {
  SDL_Event e{};
  e.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
  e.button.button = static_cast<Uint8>(button);
  e.button.down = down;
  e.button.x = x;
  e.button.y = y;
  return e;
}

}  // namespace vktest
