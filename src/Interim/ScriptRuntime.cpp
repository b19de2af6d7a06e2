// Stand-in for the parts of the script runtime not built yet: the
// scripts' drawing answers what the tests ask of it (interim::g_script*)
// and does nothing else.
#include "Interim/ScriptRuntime.h"

#include "Interim/InterimCalls.h"

#include <lua.hpp>
#include <string>
#include <vector>

#include "Port/System/PortStrings.h"
#include "Port/Render/Shaders.h"
#include "Port/Scripts/Events.h"
#include "Port/Scripts/Runtime.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Weather/Weather.h"

namespace interim {
bool g_scriptsDraw = false;
}  // namespace interim

namespace Scripts {

// The zone and group objects of the script API are not built yet: the id
// stands for its object.
void PushObject(lua_State* L, const char*, const char*, int id) { lua_pushinteger(L, id); }

bool DrawFrame() { return interim::g_scriptsDraw; }
void EmitDraw() {}

}  // namespace Scripts
