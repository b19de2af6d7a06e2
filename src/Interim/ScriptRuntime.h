#pragma once
// Knobs of the script runtime's stand-in, for the tests of its callers
// until the scripts' HUD and pages are built: what the scripts would have
// set.

namespace interim {

// The HUD elements hidden by scripts, a bit each.
extern unsigned g_scriptHiddenHud;

}  // namespace interim
