#pragma once
// The key bindings: 25 game actions with two bindings each, stored in
// keybindings.json in the user data folder, read on first use and written
// back after every change.
//
// A binding id is 0 (unbound), 1..511 (an SDL scancode) or 1001..1005 (the
// mouse buttons 1..5: 1000 + the SDL button number). Other values may be
// stored ("Key 999") but match no key and never hold.

#include <cstdint>
#include <string>

namespace Port {

inline constexpr int kActionCount = 25;
inline constexpr int kBindingMouseBase = 1000;
inline constexpr int kMaxScancode = 511;

// The actions in table order.
enum Action : int {
  kActionForward = 0,
  kActionBack,
  kActionLeft,
  kActionRight,
  kActionRun,
  kActionJump,
  kActionFire,
  kActionZoom,
  kActionBinoculars,
  kActionWeapon,
  kActionSlot1,  // .. kActionSlot1 + 8 = slot9
  kActionMap = 19,
  kActionCall,
  kActionResupply,
  kActionCameraRoll,
  kActionTrophyLock,
  kActionTrophyDelete,
};

// The table's columns (action 0..24; not range-checked).
const char* GetActionName(int action);
const char* GetActionDescription(int action);
bool IsTrophyRoomAction(int action);
// The built-in binding of a slot (0 for an index outside the table).
int GetDefaultBinding(int action, int slot);

// The current bindings (loaded on first use). 0 for an action outside
// 0..24 or a slot outside 0..1.
int GetBinding(int action, int slot);
// Stores a binding of a valid action and slot and saves the file at once.
void SetBinding(int action, int slot, int id);
// The defaults, saved at once.
void ResetBindings();
// True when id (above 0) is one of the action's two bindings.
bool IsBoundTo(int action, int id);
// The state byte of the first of the action's bindings that is down (keys
// indexed by scancode 0..511, buttons by mouse button 0..5), else 0.
std::uint8_t IsActionHeld(const std::uint8_t* keys, const std::uint8_t* buttons, int action);

// "Mouse Left" .. "Mouse 5", SDL's scancode names ("Key N" when SDL has
// none, or when its name reads back as another scancode), "" for
// everything else.
std::string GetBindingText(int id);
// The reverse of GetBindingText; 0 for a text SDL does not know.
int ParseBindingText(const std::string& text);
// The first binding's text upper-cased, "-" when unbound (the in-hunt key hints).
std::string GetBindingTextUpper(int action);

// <user data folder>/keybindings.json
std::string GetKeyBindingsPath();
// Reads the file now: defaults first, then every action the file names.
void LoadBindings();
// Writes the file through "<path>.tmp", keeping the previous one as "<path>.bak".
void SaveBindings();

}  // namespace Port
