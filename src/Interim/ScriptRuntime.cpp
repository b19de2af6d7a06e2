// Stand-in for the script runtime until it is built: there are no script
// mods, so nothing is loaded, no hook takes an event and no script sets a
// text (the text lookup answers the program's own table only).
#include "Port/PortStrings.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/Scripts.h"

namespace Scripts {

void Start() {}
void Stop() {}

}  // namespace Scripts

namespace ScriptHooks {

const char* LookupText(const char* key) { return Port::GetPortString(key); }
void OnFrame(float) {}
bool OnKey(SDL_Scancode, bool) { return false; }
bool OnBackEvent() { return false; }
bool OnBack() { return false; }

}  // namespace ScriptHooks
