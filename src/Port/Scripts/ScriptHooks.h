#pragma once
// The game's hooks into the script runtime.

namespace ScriptHooks {

// The text a script set for the key, else the program's own text of the
// key (Port::GetPortString), else null.
const char* LookupText(const char* key);

}  // namespace ScriptHooks
