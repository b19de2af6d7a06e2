#pragma once
// The game's and the platform layer's hooks into the script runtime.

#include <SDL3/SDL.h>

namespace ScriptHooks {

// The text a script set for the key, else the program's own text of the
// key (Port::GetPortString), else null.
const char* LookupText(const char* key);

// Once a frame with the frame time in seconds: stage and hunt events, the
// script tick with timers and the "frame" event.
void OnFrame(float seconds);
// At the start of the menu's frame, before its buttons are read: the
// "menu_action" and "menu_select" events of the scripts' menu items.
void BeforeMenuProcess();
// The "key" event; true when a handler consumed it.
bool OnKey(SDL_Scancode scancode, bool pressed);
// The "back" event; true when a handler cancelled it.
bool OnBackEvent();
// The back key for an open script page; true when one was open.
bool OnBack();
// The "mouse" event (button "left", "middle", "right", "x1", "x2", "other",
// "" for button 0, or "wheel"); true when a handler consumed it.
bool OnMouse(const char* button, bool down, float x, float y, float wheel);
// The scripts' time scale of the frame time; 1 when none is set.
float TimeScale();

// A new hunt is set up: every creature slot's generation moves on, then
// "new_hunt".
void OnNewHunt();

// The "spawn" event of a creature just added (its slot's generation moved
// on first).
void OnSpawn(int creature);
// The "despawn" (alive) or "body_removed" event before the creature's slot
// is freed, with the reason ("ship", "game", "script", ...).
void OnBodyRemoved(int creature, const char* reason);
// The "death" event of a creature that died, with the killer recorded for
// it (a creature's index, -1 the hunter, -2 other).
void OnDeath(int creature, int killer);
// True when a script tint was blended into the creature's colour (r, g, b
// changed); false leaves them alone.
bool CreatureTint(int creature, float& r, float& g, float& b);

// The "player_damage" event ("fog", "drowning", "creature"); the amount
// a handler left (0 when one cancelled it).
float OnPlayerDamage(float amount, const char* cause);
// The "player_death" event (killer a creature, or below 0); true when a
// handler cancelled it and the hunter is spared.
bool OnPlayerDeath(int killer);

// The "lightning" event; false when a handler cancelled the strike.
bool OnLightning(float x, float z, float distance, float delay, bool scripted);

// The "equipment" event for the binoculars or the map being taken up (on)
// or put away; false when a handler cancelled taking it up.
bool OnEquipment(const char* item, bool on);

// The creature AI's hooks. The stock AI step of the creature may run: false
// when a script moves it or a "creature_ai" handler cancelled the step.
bool CreatureAI(int creature);
// The creature's speed multiplier, 1 without a script's.
float SpeedScale(int creature);
// The brain type to run this frame: the one given, another stock one a
// script chose, or -1 when a script brain took the step.
int RunBrain(int creature, int brainType);
// After a creature's AI step: the creature state events, then
// "creature_after_ai".
void AfterCreatureAI(int creature);
// The script multiplier of a creature's sense (0 sight, 1 smell, 2
// hearing), 1 without a script's.
float SenseScale(int creature, int sense);
// The "notice" event ("sight", "smell", "hearing"); false when a script
// moves the creature or a handler cancelled it.
bool OnNotice(int creature, const char* sense);

// Creature fights: "creature_damage" then "damage", the damage the victim
// takes; "creature_attack" (target -1 the hunter), false when a handler
// cancelled the attack, with the damage on the hunter changed in place.
float OnCreatureDamage(int attacker, int victim, float damage);
bool OnCreatureAttack(int attacker, int target, float* damage);

// The hunter's weapons, shots and calls.
// The "shot" event of the slot's shot.
void OnShot(int slot);
// False when a script cancels the slot's reload.
bool OnReload(int slot);
// False when a script cancels the change of weapon.
bool OnWeaponChange(int fromSlot, int toSlot);
// A mortal hit: the health that remains (0 unless a script changes it).
float OnHit(int creature, int slot, float health);
// A hit of the hunter's: the damage dealt.
float OnHunterHit(int creature, int slot, float damage);
// The "kill" event; killer -1 is the hunter, -2 other.
void OnKill(int creature, int killer);
// The trophy points to award.
int OnTrophy(int creature, int points);
// False when a script cancels the animal call of the type.
bool OnCall(int characterType);
// The noise radius the handlers leave, 0 when cancelled.
float OnNoise(float x, float y, float z, float radius);

// The in-hunt requests: emits "request" with the kind ("evacuation",
// "relocation", "resupply"); false when a handler cancelled it.
bool OnRequest(const char* kind);
// False while a script hides game-menu entry 0 (leave), 1 (restart) or 2
// (options); true for other indices.
bool GameMenuButtonShown(int index);

}  // namespace ScriptHooks
