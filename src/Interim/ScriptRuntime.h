#pragma once
// Knobs of the script runtime's stand-in, for the tests of its callers
// until the runtime is built: what the event handlers would answer, and
// what the runtime was asked.

#include <functional>

struct lua_State;

namespace interim {

// A "key" or "mouse" handler; empty means no handler (nothing consumed).
extern std::function<bool(int scancode, bool pressed)> g_scriptKeyHandler;
extern std::function<bool(const char* button, bool down, float x, float y, float wheel)> g_scriptMouseHandler;
// What the "equipment" event answers while set (item, on); empty lets
// everything be taken up. The HUD elements hidden by scripts, a bit each.
extern std::function<bool(const char* item, bool on)> g_scriptEquipmentHandler;
extern unsigned g_scriptHiddenHud;
// A script menu page is open; the scripts draw this frame.
extern bool g_scriptPageOpen;
extern bool g_scriptsDraw;
// The scripts' view-distance limit, -1 none; "spawn" events emitted.
extern float g_scriptViewDistanceLimit;
extern int g_scriptSpawnEvents;

// A "player_damage" handler: the amount it leaves; empty means no handler
// (the whole amount applies). The last cause seen.
extern std::function<float(float amount, const char* cause)> g_scriptDamageHandler;

// The in-hunt requests and rules: what the "request" event answers for a
// kind ("evacuation", "relocation", "resupply"; empty lets everything
// happen), the game-menu entries hidden by scripts (a bit each), and the
// hunt rules "evacuateDelay", "relocateDelay", "resupplyThreshold" (below 0
// is the game's default) and "resupplyInWater".
extern std::function<bool(const char* kind)> g_scriptRequestHandler;
extern unsigned g_scriptHiddenGameMenu;
extern float g_ruleEvacuateDelay;
extern float g_ruleRelocateDelay;
extern float g_ruleResupplyThreshold;
extern bool g_ruleResupplyInWater;

}  // namespace interim
