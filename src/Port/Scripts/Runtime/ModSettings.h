#pragma once
// The mods' settings: mod.setting, which declares a setting for the mod
// menu's Settings tab and answers its value; the settings file (the mods'
// data folder, the mod's id and ".settings.json"), read into mod.settings
// while the environment is built and written at the stop and at every
// change in the tab. Main thread only, with the runtime's state.

#include <lua.hpp>

namespace Scripts {

// mod.setting(name, default [, description]), a closure of the mod.
int ModSetting(lua_State* L);
// Pushes the table that becomes the mod's mod.settings: the settings
// file's object, else a new empty table (a file that is not JSON is logged
// as damaged; a missing one, or one holding another value, is not). The
// file is not touched. Raises only as making a table does.
void PushModSettings(lua_State* L, int mod);
// Writes the mod's mod.settings, indented, to its settings file through
// the safe writer. False when nothing was written: mod.settings holds what
// JSON cannot (logged, and counted on the mod, by the protected call) or
// is no table, or the file could not be written; the old file stays.
bool SaveModSettings(int mod);

}  // namespace Scripts
