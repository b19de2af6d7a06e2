#pragma once
// Small services that the script libraries share: reading a colour
// argument, defining a handle type, writing a journalled setting, the
// shader groups' set method, the touch buttons, giving back GUI controls
// and the records that the runtime's stop clears (drives, panels). Main thread only, with the runtime's state.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Port/Data/Numbers.h"

namespace Math {
struct Vector2;
}

namespace Scripts {

// A number in a message as the data layer writes it ("20", "0.5", "nan"),
// held in an array: a Lua error jumps past C++ destructors.
struct NumberText {
  char s[64];
};
NumberText ShownNumber(double v);
// Accepts only what lies inside: NaN is outside every range.
inline bool Inside(double v, double lo, double hi) { return v >= lo && v <= hi; }

// ---- numbers from scripts ----
// Each checks a number before it becomes what a member stores (the data
// layer's Data::CheckNumber) and raises "<label>: <text>" with the value as
// given: "nan is not a usable number", "1e+300 is outside 0..20", "2.5 is
// not a whole number". A NaN bound is none beyond the type's own range;
// the float's range holds everywhere, since a number beyond it becomes an
// infinity there. Nothing with a destructor lives across the raise.

// Argument arg as a number a float holds.
double UsableNumber(lua_State* L, int arg, const char* label);
// Argument arg within min..max.
double NumberIn(lua_State* L, int arg, const char* label, double min, double max);
// The same for an optional argument: absent or nil gives fallback.
double OptNumberIn(lua_State* L, int arg, const char* label, double fallback, double min, double max);
// Argument arg as a whole number (an integer or a float without a
// fraction) within min..max and the 32-bit range.
std::int32_t IntegerIn(lua_State* L, int arg, const char* label, double min, double max);
std::int32_t OptIntegerIn(lua_State* L, int arg, const char* label, std::int32_t fallback, double min, double max);
// An angle argument: any finite number, reduced by the turn
// (Data::kDegreesTurn or Data::kRadiansTurn) before it becomes a float or
// meets a sine.
double AngleIn(lua_State* L, int arg, const char* label, double turn);
// The value at a stack index (a table's field, not an argument): a number,
// else "<label> takes a number, not <type>"; then as NumberIn.
double NumberAt(lua_State* L, int index, const char* label, double min, double max);
// Raises "<label>: <text>" when v is refused for a member of the kind.
void CheckNumberOf(lua_State* L, double v, const char* label, Data::NumberKind kind, double min, double max);
// Raises "<label>: <path>: <v> is not a usable number" for the first
// number of the table at index, or of the tables within it up to 16 levels
// down, that no float holds (the path "points[2][1]", "zone.radius"): a
// table that becomes JSON text, where NaN cannot be written, is checked
// first, so that the message names the call and the member. Raw reads.
void CheckTableNumbers(lua_State* L, int index, const char* label);
// A point on the map square, else "<label>: <v> is outside the map (x 0
// to 262144, z -262144 to 0)" with the coordinate that is not.
void CheckOnMap(lua_State* L, const char* label, double x, double z);

// Runs run(L, data) in a protected call with the collector held, so that
// no script finalizer runs inside it (an allocation may run a collector
// step, and a finalizer may call the script API and free or change what is
// being read or written). The nargs values on the stack top are moved into
// the call (run finds them at 1..nargs) and run's last nresults values are
// left in their place. The collector starts again however run ends; an
// error raises on. One that is held already (an outer call) or is running
// a finalizer stays as it is.
void RunHeld(lua_State* L, void (*run)(lua_State*, const void*), const void* data, int nargs, int nresults);

// A colour: red in the lowest byte, then green, blue and alpha in the
// highest (its bytes in memory read r, g, b, a, as ImGui's draw lists
// take them).
constexpr std::uint32_t PackColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(a) << 24;
}

// The colour argument at index: a name ("red"), "#rgb", "#rrggbb" or
// "#rrggbbaa" (the "#" optional), or a table {r, g, b, a} (by field or
// position, each 0 to 1, missing ones 1). Absent or nil gives fallback;
// anything else raises a script error.
std::uint32_t CheckColor(lua_State* L, int index, std::uint32_t fallback);

// Makes (or fetches) the registry metatable of name with the four
// functions, a "methods" table of the listed methods (which index looks
// in) and __metatable false, so that getmetatable answers false. Leaves
// the stack as it was.
void DefineHandleType(lua_State* L, const char* name, lua_CFunction index, lua_CFunction newindex,
                      lua_CFunction tostring, lua_CFunction eq, const luaL_Reg* methods);
// __eq of handle types whose handles are equal only to themselves.
int RawEqual(lua_State* L);

// The body of a setting function: script argument 1 absent changes
// nothing; nil stores reset; a number from minimum to maximum is stored,
// another raises "key: value is outside min..max" (NumberIn). The store is journalled
// under key (not per map) for the undo. The caller returns *p itself.
void SetJournalledFloat(lua_State* L, float* p, float reset, const char* key, float minimum, float maximum);

// The shader parameter groups: 0 world, 1 screen, 2 draw-target switches.
constexpr int kShaderGroupCount = 3;
// "shader.world", "shader.screen", "shader.targets"; "shader" for another number.
const char* ShaderGroupName(int group);
// group:set{name = value, ...}, with the group number as upvalue 1. Sets
// the parameters one by one in the table's order; an error stops it with
// the earlier ones set.
int ShaderGroupSet(lua_State* L);

// An on-screen button that a mod made with touch.button.
struct TouchButton {
  int id = 0;
  int mod = -1;
  std::string label;
  float x = 0, y = 0, w = 0, h = 0;
  int key = -1;     // a scancode, or -1
  int onTap = -2;   // registry reference of its function, -2 none
  int when = 0;     // 0 in a hunt, 1 "menus", 2 "always"
  bool placed = false;  // placed automatically
};
// The buttons in the order made; the runtime's stop empties it.
extern std::vector<TouchButton> touchButtons;
// What a button's record counts against the scripts' memory limit.
inline std::size_t TouchButtonBytes(const TouchButton& button) { return sizeof(TouchButton) + button.label.size(); }
// Charges a new button's record (touch.button, before appending it);
// raises the memory error when it does not fit.
void ChargeTouchButton(lua_State* L, const TouchButton& button);
// Builds the shared touch table (label, remove, available) and registers it.
void RegisterTouch(lua_State* L);
int TouchLabel(lua_State* L);
int TouchRemove(lua_State* L);
int TouchAvailable(lua_State* L);

// GUI controls that script pages and buttons gave back, the last given back
// last; they live as long as the program.
extern std::vector<int> freeControls;
// Disables, hides and moves the control out of sight, keeps its index for
// reuse and sets index to -1.
void ReleaseControl(int& index);
// Adds a control as GUIControlManager::AddControl does, but takes the most
// recently given-back control's place when there is one, so that the
// manager's list does not grow; the control starts disabled. Its index.
int MakeControl(int group, int mask, int kind, const Math::Vector2* position, const Math::Vector2* size,
                int alignment, const char* spriteName, const char* altSpriteName, const char* text,
                const char* fontName, const Math::Vector2* textOffset, int drawOrder);

// Pushes the species id of a creature kind (a character type) as the
// creature library names it; raises nothing.
void PushTypeName(lua_State* L, int type);

// content.drive's registry (ContentLibrary.cpp): species type 0..255 ->
// the mod and the function that drives that species, the last one
// registered; the frames in a row in which one of its calls failed, up to
// the frame (tick) of the last failure, and a number that tells this entry
// from a later one for the same type.
struct SpeciesDrive {
  int mod = -1;
  int ref = -2;
  int failures = 0;
  std::uint64_t failedTick = 0;
  std::uint32_t serial = 0;
};
extern std::map<int, SpeciesDrive> speciesDrives;
// Empties the drive registry (the references die with the state).
void ClearDrives();

// ui.panel's panels in order of first registration (at most one per mod
// and title), ui.cursor's requests by mod, and the ui nesting depth: the
// number of ui container functions running (the widgets work only inside
// one).
struct UiPanel {
  int mod = -1;
  std::string title;     // as the script gave it, compared byte for byte
  int functionRef = -2;  // registry reference of its function, owned
  int failures = 0;      // frames in a row in which its function failed
};
extern std::vector<UiPanel> panels;
extern std::map<int, bool> cursorRequests;
extern int uiDepth;
// What a panel's record counts against the scripts' memory limit.
inline std::size_t UiPanelBytes(const UiPanel& panel) { return sizeof(UiPanel) + panel.title.size(); }
// Releases the panels' function references, empties the panels and the
// cursor requests and sets the ui nesting depth to 0.
void ClearPanels();

}  // namespace Scripts
