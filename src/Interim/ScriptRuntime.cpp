// Stand-in for the parts of the script runtime not built yet: the HUD and
// pages of the scripts answer what the tests ask of them
// (interim::g_script*) and do nothing else (the layer draws no page).
#include "Interim/ScriptRuntime.h"

#include "Interim/InterimCalls.h"

#include <lua.hpp>
#include <string>
#include <vector>

#include "Port/System/PortStrings.h"
#include "Port/Render/Shaders.h"
#include "Port/Scripts/Events.h"
#include "Port/Scripts/Hud.h"
#include "Port/Scripts/Layer.h"
#include "Port/Scripts/Runtime.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Weather/Weather.h"

namespace interim {
unsigned g_scriptHiddenHud = 0;
}  // namespace interim

namespace Scripts {

// The zone and group objects of the script API are not built yet: the id
// stands for its object.
void PushObject(lua_State* L, const char*, const char*, int id) { lua_pushinteger(L, id); }

}  // namespace Scripts

namespace Port {
bool HudPlaceCompass(float&, float&, float&) { return interim::AskAiHook("Port::HudPlaceCompass", -1, 1) != 0; }
}  // namespace Port

namespace Port {
bool HudShown(int element) { return element < 0 || element >= 32 || !(interim::g_scriptHiddenHud & (1u << element)); }
float HudScale(int) { return 1.0f; }
void HudReset() {}
Math::Vector2 HudOffset(int) { return {0, 0}; }
}  // namespace Port

// Until the pages' drawing is built the open page draws nothing.
namespace Scripts {
void Layer::Render() {}
}  // namespace Scripts
