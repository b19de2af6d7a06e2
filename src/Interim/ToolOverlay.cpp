// Stand-in for the tool overlay until it is built: it draws nothing and
// consumes no event.
#include <cstring>

#include "Port/Overlay.h"

namespace Port {

void InitOverlay(SDL_Window*, SDL_GLContext) {}
bool FilterOverlayEvent(const SDL_Event&) { return false; }
void DrawOverlay() {}
void ShutdownOverlay() {}

bool RequestQuit() {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_EVENT_QUIT;
  return SDL_PushEvent(&event);
}

}  // namespace Port
