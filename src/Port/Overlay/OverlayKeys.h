#pragma once
// The keys the tool overlay takes before the game and the scripts see
// them, with what each opens or does (for the scripts' keys.bind, which
// refuses them).

#include <SDL3/SDL_scancode.h>

namespace Port {

struct OverlayKey {
  SDL_Scancode scancode;
  const char* use;  // what it does, as a message names it
};

inline constexpr OverlayKey kOverlayKeys[] = {
    {SDL_SCANCODE_GRAVE, "opens the console"},
    {SDL_SCANCODE_F1, "opens the mod menu"},
    {SDL_SCANCODE_F9, "reloads the script mods"},
};

// What the overlay does with the key, or null when it leaves it alone.
inline const char* OverlayKeyUse(int scancode) {
  for (const OverlayKey& key : kOverlayKeys) {
    if (key.scancode == scancode) return key.use;
  }
  return nullptr;
}

}  // namespace Port
