// Stand-in for the script runtime until it is built: no script sets a text,
// so the text lookup answers the program's own table only.
#include "Port/PortStrings.h"
#include "Port/Scripts/ScriptHooks.h"

namespace ScriptHooks {

const char* LookupText(const char* key) { return Port::GetPortString(key); }

}  // namespace ScriptHooks
