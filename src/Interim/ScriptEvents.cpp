// Stand-in for the script runtime's start, stop and frame hooks until it is
// built: there are no script mods, so nothing is loaded and no hook takes
// an event.
#include "Port/Scripts/Scripts.h"

namespace Scripts {

void Start() {}
void Stop() {}

}  // namespace Scripts

namespace ScriptHooks {

void OnFrame(float) {}
bool OnKey(SDL_Scancode, bool) { return false; }
bool OnBackEvent() { return false; }
bool OnBack() { return false; }

}  // namespace ScriptHooks
