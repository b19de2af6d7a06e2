#pragma once
// The runtime's side of the game's hooks (ScriptHooks.h): the emitters
// that turn a hook into an event and its answer into a plain value, the
// creature script slots with their generations, the creature state
// events, the hidden game-menu buttons, the scripts' text overrides and
// the menu library's event fillers. Main thread only.
//
// Every emitter asks HasHandlers first and answers the game's own value
// when nobody listens or the runtime is stopped. Emitters run from the
// game's own code, outside any protected call: they raise no Lua error.

#include <cstdint>
#include <map>
#include <string>

#include <lua.hpp>

#include "Port/Scripts/EventNames.h"

namespace Scripts {

// ---- creature script slots ----

constexpr int kCreatureSlots = 1024;

// The scripts' wishes for the creature in one character slot. The
// generation moves on when a creature spawns in the slot and for every
// slot at a new hunt; a wish counts only while the generation it was made
// in (aiOffGeneration, overrideGeneration) is the slot's.
struct CreatureSlot {
  std::int32_t generation = 1;
  std::int32_t aiOffGeneration = 0;     // the stock AI is off while it equals generation
  std::int32_t overrideGeneration = 0;  // speed, senses and tint count while it equals generation
  float speed = 1;
  float sight = 1, smell = 1, hearing = 1;  // senses 0, 1, 2
  float tint[3] = {1, 1, 1};
  float tintAmount = 0;  // the tint counts above 0
};
extern CreatureSlot creatureSlots[kCreatureSlots];

// The slot's generation; 0 outside 0 to 1023.
int CreatureGeneration(int creature);
// The creature's stock AI is switched off; false outside 0 to 1023.
bool StockAIOff(int creature);
// A creature took the slot (before "spawn"); ignored outside 0 to 1023.
void BumpGeneration(int creature);
// Claims the slot for its current creature before a setter writes a
// speed, sense or tint: a slot still holding an older creature's wishes
// starts from speed and senses 1 and no tint (the tint colour kept).
CreatureSlot& ClaimCreatureSlot(int creature);
// Counts the new hunts (1 at program start): the arrival watcher's hunt
// identity.
std::int32_t HuntCount();

// The creature is after the hunter, or running from him (Creature library
// and the state events).
bool IsHuntingHunter(int creature);
bool IsFleeingHunter(int creature);
// "creature_hunt", "creature_hunt_end", "creature_flee",
// "creature_flee_end" for the changes since the creature's last report.
void EmitCreatureStates(int creature);

// ---- emitters the script libraries call too ----

// Killer and attacker codes: a character index is a creature, kHunter the
// hunter, kOther anything else (a script's kill, a peer's hit).
constexpr int kHunter = -1;
constexpr int kOther = -2;

// The damage a creature takes: its damage factor applied, its last cause
// noted, "damage" raised when above 0. Source "hunter", "creature" or a
// caller's own text; attacker and weapon below 0 for none.
float EmitDamage(int creature, float amount, const char* source, int attacker, int weapon);
// "hit" or "creature_damage": the damage a handler left (0 when one
// cancelled it).
float EmitHit(EventName event, int creature, int slot, int attacker, float damage);
void EmitKill(int creature, int killer);
void EmitDeath(int creature, int killer);
// "despawn" (a living creature) or "body_removed" before the slot is
// freed, then the creature's script AI row cleared.
void EmitBodyRemoved(int creature, const char* reason);

// ---- what the other libraries set ----

// Counts the in-hunt requests ("request" events) a handler cancelled: a
// caller of an action that gives no answer of its own tells a mod's no
// from the action's own refusals by it.
extern std::uint32_t cancelledRequests;

// The in-hunt game menu's standard buttons 0 "game.escape", 1
// "game.restart", 2 "game.options": nonzero while a script hides it.
extern std::int32_t hiddenGameButtons[3];
// game.setText's texts by localisation key, in the game's 8-bit encoding;
// emptied at stop. The texts are KeepText's (GameLibraries.h): never freed.
extern std::map<std::string, const char*, std::less<>> textOverrides;

// ---- the menu library's events and page calls ----

// Sets an event's fields on the table on the stack top (fresh: no field
// setter raises).
struct EventFields {
  virtual void operator()(lua_State* L) const = 0;

 protected:
  ~EventFields() = default;
};
// A game menu's button: menu and button.
struct MenuButtonFields final : EventFields {
  const char* menu;
  const char* button;
  MenuButtonFields(const char* menuName, const char* buttonId) : menu(menuName), button(buttonId) {}
  void operator()(lua_State* L) const override;
};
// A weapon button of the hunt set-up: menu "hunt_weapon" and button.
struct WeaponButtonFields final : EventFields {
  const char* button;
  explicit WeaponButtonFields(const char* buttonId) : button(buttonId) {}
  void operator()(lua_State* L) const override;
};
// An item of the hunt set-up: menu, kind, id, index (counted from 1) and
// selected.
struct SetupItemFields final : EventFields {
  const char* menu;
  const char* kind;
  const char* id;
  int position;  // from 0
  bool selected;
  SetupItemFields(const char* menuName, const char* itemKind, const char* itemId, int itemPosition, bool isSelected)
      : menu(menuName), kind(itemKind), id(itemId), position(itemPosition), selected(isSelected) {}
  void operator()(lua_State* L) const override;
};
// Raises the menu event with its fields; true when a handler cancelled it.
bool EmitMenuEvent(EventName event, const EventFields& fields);

// Pushes a page function's arguments; how many.
struct CallArguments {
  virtual int operator()(lua_State* L) const = 0;

 protected:
  ~CallArguments() = default;
};
// A list item: its position plus 1, its id and the value under ref (nil
// for -2).
struct ListItemArguments final : CallArguments {
  int position;
  const char* id;
  int ref;
  ListItemArguments(int itemPosition, const char* itemId, int valueRef) : position(itemPosition), id(itemId), ref(valueRef) {}
  int operator()(lua_State* L) const override;
};
// One argument: the value under ref, or nil for -2.
struct RefArgument final : CallArguments {
  int ref;
  explicit RefArgument(int valueRef) : ref(valueRef) {}
  int operator()(lua_State* L) const override;
};
// Calls the function under fn with the arguments, protected, for mod;
// false when it failed (reported) or the runtime is stopped.
bool CallWithArguments(int fn, const CallArguments& arguments, int mod, const char* what);

}  // namespace Scripts
