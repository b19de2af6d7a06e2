// Stand-in for the screen effects until the shader layer is built: no
// effect is ever active, so the game draws straight into the window.
#include "Port/Render/ScreenEffects.h"

void ScreenEffects_BeginFrame(SDL_Window*) {}
void ScreenEffects_EndFrame() {}
