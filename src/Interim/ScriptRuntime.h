#pragma once
// Knobs of the script runtime's stand-in, for the tests of its callers
// until the scripts' HUD, pages and overrides are built: what the scripts
// would have set.

namespace interim {

// The HUD elements hidden by scripts, a bit each.
extern unsigned g_scriptHiddenHud;
// A script menu page is open; the scripts draw this frame.
extern bool g_scriptPageOpen;
extern bool g_scriptsDraw;
// The scripts' view-distance limit, -1 none.
extern float g_scriptViewDistanceLimit;

// The hunt rules "evacuateDelay", "relocateDelay", "resupplyThreshold"
// (below 0 is the game's default) and "resupplyInWater".
extern float g_ruleEvacuateDelay;
extern float g_ruleRelocateDelay;
extern float g_ruleResupplyThreshold;
extern bool g_ruleResupplyInWater;

}  // namespace interim
