// The game's hooks into the scripts and their emitters: keys, the mouse,
// the back key, the menus' texts and buttons, the hunter's equipment,
// requests, weapons, shots and calls, noises, hits, damage, kills, deaths,
// spawns and freed slots, trophies, and the arrival watcher. Each hook
// answers the game's own value when nobody listens; a number a handler
// leaves counts only when it is a finite Lua number.
#include <SDL3/SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/App/HuntPause.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Runtime/Outgoing.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/Ui/Layer.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/System/PortStrings.h"

namespace Scripts {

std::int32_t hiddenGameButtons[3] = {0, 0, 0};
// The transparent std::less<> lets LookupText search by string_view, without building a
// std::string for each lookup.
std::map<std::string, const char*, std::less<>> textOverrides;
// OnRequest adds one per refusal, so a caller compares the count before and after its request; the
// value itself means nothing.
std::uint32_t cancelledRequests = 0;

namespace {

// Keeps a handler's negative damage from turning into healing: -5 becomes 0.
float AtLeastZero(float value) { return value < 0 ? 0 : value; }

// A number that counts only when above 0: the one a handler left (0 when
// it is not above 0), or fallback when the field holds no number.
float ReadPositive(Outgoing& e, const char* field, float fallback) {
  // NaN can stand for "no number" because a handler's own number counts only when finite. A radius
  // of 50 thus stays 50 when the field was emptied, but becomes 0 when the handler left 0 or -3.
  const float read = e.Read(field, std::nanf(""));
  if (std::isnan(read)) return fallback;
  return read > 0 ? read : 0;
}

// The hunt's hunter, or null outside a hunt.
Player* HuntHunter() {
  Game* game = Game::GetInstance();
  return game->currentStage == kGameStageGame ? game->player : nullptr;
}

// A sense as a text of the program's own, for the creature's last cause.
const char* SenseCause(const char* sense) {
  // Handing back the literal instead of the argument lets the creature's row keep the pointer for
  // good. An unknown sense gives null, and OnNotice then leaves the old cause standing.
  if (!sense) return nullptr;
  for (const char* known : {"sight", "smell", "hearing"}) {
    if (std::strcmp(sense, known) == 0) return known;
  }
  return nullptr;
}

bool EmitKey(int scancode, bool down) {
  Outgoing e("key");
  if (!e) return false;
  // The number comes from outside the enum's control, so the range is tested before the cast; a
  // code beyond it still reaches handlers as "scancode", with an empty name.
  const bool known = scancode >= 0 && scancode < SDL_SCANCODE_COUNT;
  e.Text("key", known ? SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)) : "");
  e.Integer("scancode", scancode);
  e.Boolean("down", down);
  e.Send();
  // Only a press can be swallowed. A release goes through whatever the handler says, so the game
  // is not left with a key held down.
  return down && e.Cancelled();
}

bool EmitMouse(const char* button, bool down, float x, float y, float wheel) {
  Outgoing e("mouse");
  if (!e) return false;
  e.Text("button", button ? button : "");
  e.Boolean("down", down);
  e.Number("x", x);
  e.Number("y", y);
  e.Number("wheel", wheel);
  e.Send();
  // Presses and wheel turns can be swallowed. With down false and wheel 0 the answer is false even
  // when a handler cancelled.
  return (down || wheel != 0) && e.Cancelled();
}

bool EmitBack() {
  Outgoing e("back");
  if (!e) return false;
  e.Boolean("menuOpen", Port::IsGameMenuOpen());
  e.Send();
  return e.Cancelled();
}

// True means the game may go on, the reverse of the key, mouse and back emitters, where true
// swallows the input.
bool EmitEquipment(const char* item, bool on) {
  Outgoing e("equipment");
  if (!e) return true;
  e.Text("item", item);
  e.Boolean("on", on);
  // Only the map carries "radar"; outside a hunt there is no hunter to ask and it is false.
  if (std::strcmp(item, "map") == 0) {
    const Player* hunter = HuntHunter();
    e.Boolean("radar", hunter && hunter->radar);
  }
  e.Send();
  // Switching an item off cannot be refused: a cancel counts only while on is true.
  return !on || !e.Cancelled();
}

// An event whose only answer is cancelled, with one text field.
bool EmitCancellable(EventName event, const char* field, const char* value) {
  Outgoing e(event);
  if (!e) return true;
  e.Text(field, value);
  e.Send();
  return !e.Cancelled();
}

bool EmitWeaponChange(int from, int to) {
  Outgoing e("weapon_change");
  if (!e) return true;
  e.Integer("from", from);
  e.Integer("to", to);
  e.Send();
  return !e.Cancelled();
}

bool EmitReload(int slot) {
  // Checked before the slot indexes m_weaponSlots; a slot outside 0 to 7 is allowed without an
  // event.
  if (slot < 0 || slot >= 8) return true;
  Outgoing e("reload");
  if (!e) return true;
  const CharactersManager* cm = CharactersManager::GetInstance();
  const WeaponSlot& weapon = cm->m_weaponSlots[slot];
  // The type is checked before it indexes the character table, and an invalid one counts as a
  // magazine of 0. "rounds" is then the smaller of ammo and magazine: ammo 20 with magazine 6
  // gives 6, ammo 4 gives 4.
  const int magazine = weapon.type >= 0 && weapon.type < kMaxCharacterTypes ? cm->m_characterInfos[weapon.type].magazine : 0;
  e.Integer("weapon", slot);
  e.Integer("rounds", std::min(weapon.ammo, magazine));
  e.Integer("ammo", weapon.ammo);
  e.Send();
  return !e.Cancelled();
}

// Announces only: a handler's cancel is not looked at, as the hook has no answer to give.
void EmitWeaponEvent(EventName event, int slot) {
  Outgoing e(event);
  if (!e) return;
  e.Integer("weapon", slot);
  e.Send();
}

bool EmitCall(int type) {
  Outgoing e("call");
  if (!e) return true;
  e.Species("species", type);
  e.Send();
  return !e.Cancelled();
}

float EmitNoise(float x, float y, float z, float radius) {
  Outgoing e("noise");
  if (!e) return radius;
  e.Number("x", x);
  e.Number("y", y);
  e.Number("z", z);
  e.Number("radius", radius);
  e.Send();
  // A cancelled noise has radius 0, the same answer as a handler leaving 0 or less in "radius".
  if (e.Cancelled()) return 0;
  return ReadPositive(e, "radius", radius);
}

bool EmitNotice(int creature, const char* sense) {
  Outgoing e("notice");
  if (!e) return true;
  e.Creature("creature", creature);
  e.Text("sense", sense);
  e.Send();
  return !e.Cancelled();
}

// Offers the creature's whole health as the damage, since the hit would kill. A handler that
// lowers it spares the creature: OnHit subtracts what comes back from the same health.
float EmitMortalHit(int creature, int slot, float health) {
  Outgoing e("hit");
  if (!e) return health;
  e.Creature("creature", creature);
  if (slot >= 0) e.Integer("weapon", slot);
  e.Number("damage", health);
  e.Boolean("mortal", true);
  e.Send();
  if (e.Cancelled()) return 0;
  return AtLeastZero(e.Read("damage", health));
}

// A target below 0 is the hunter. Only then is damage used, and only when it is non-null and not
// negative; otherwise handlers see no "damage" and nothing is written back. On a cancel *damage
// keeps its old value, so the caller must heed the false.
bool EmitCreatureAttack(int attacker, int target, float* damage) {
  Outgoing e("creature_attack");
  if (!e) return true;
  e.Creature("creature", attacker);
  const bool onHunter = target < 0;
  if (onHunter) {
    e.Boolean("hunter", true);
    if (damage && *damage >= 0) e.Number("damage", *damage);
  } else {
    e.Creature("target", target);
    e.Boolean("hunter", false);
  }
  e.Send();
  if (e.Cancelled()) return false;
  if (onHunter && damage && *damage >= 0) *damage = AtLeastZero(e.Read("damage", *damage));
  return true;
}

float EmitPlayerDamage(float amount, const char* cause) {
  Outgoing e("player_damage");
  if (!e) return amount;
  e.Number("amount", amount);
  e.Text("cause", cause);
  e.Send();
  if (e.Cancelled()) return 0;
  return ReadPositive(e, "amount", amount);
}

// True means a handler cancelled the death, unlike the emitters whose true lets the action happen.
// With nobody listening the answer is false and the hunter dies.
bool EmitPlayerDeath(int killer) {
  Outgoing e("player_death");
  if (!e) return false;
  if (killer < 0) {
    e.Text("cause", "environment");
  } else {
    e.Creature("killer", killer);
    e.Text("cause", "creature");
  }
  e.Send();
  return e.Cancelled();
}

// "spawn" and the other events of one creature alone.
void EmitCreatureEvent(EventName event, int creature) {
  // Declared before the event so that it is destroyed after it and spans the whole send.
  Deferral deferral;
  Outgoing e(event);
  if (!e) return;
  e.Creature("creature", creature);
  e.Send();
}

// Cancelling has no effect here; a handler changes the trophy only through "points", and 0 is the
// least it can leave.
int EmitTrophy(int creature, int points) {
  Outgoing e("trophy");
  if (!e) return points;
  e.Creature("creature", creature);
  e.Integer("points", points);
  e.Send();
  double read = 0;
  if (!e.Read("points", read)) return points;
  // Clamped before the cast, because converting a double outside int's range is undefined. 12.9
  // becomes 12, 1e12 becomes INT_MAX, and a negative number ends as 0 on the next line.
  read = std::trunc(std::clamp(read, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
  return read < 0 ? 0 : static_cast<int>(read);
}

// What the arrival watcher remembers between frames; it lives through
// reloads.
struct ArrivalMemory {
  // HuntCount starts at 1, so 0 matches no hunt and the first look takes a baseline instead of
  // reporting arrivals.
  std::int32_t hunt = 0;
  std::int32_t bag = -1;
  int exitState = 0;
  // Set once "evacuation" is reported, since the state that triggers it can last many frames;
  // cleared when exitState leaves 1 or a new hunt starts.
  bool evacuationReported = false;
};
ArrivalMemory g_arrivals;

}  // namespace

// Callers pass the result on to EmitDamage, so a cancel's 0 also keeps "damage" from being raised.
// A slot below 0 leaves "weapon" out of the event.
float EmitHit(EventName event, int creature, int slot, int attacker, float damage) {
  Outgoing e(event);
  if (!e) return damage;
  e.Creature("creature", creature);
  if (slot >= 0) e.Integer("weapon", slot);
  e.Creature("attacker", attacker);
  e.Number("damage", damage);
  e.Send();
  if (e.Cancelled()) return 0;
  return AtLeastZero(e.Read("damage", damage));
}

float EmitDamage(int creature, float amount, const char* source, int attacker, int weapon) {
  // The factor applies even with the runtime stopped. An amount of 20 at factor 0.5 is offered to
  // handlers as 10, and what they leave is final: the factor is not applied again.
  const float result = amount * devworld::GetFactor(creature, 3);
  // Noted before the event is raised, so the cause stays even when a handler then cancels the
  // damage. Any source but "hunter" is recorded as "attack".
  if (result > 0 && state && creature >= 0 && creature < kCreatureSlots) {
    CreatureAiState(creature).cause = std::strcmp(source, "hunter") == 0 ? "shot" : "attack";
  }
  // Written as a negation so that NaN also leaves here, along with 0 and negative amounts.
  if (!state || !(result > 0)) return result;
  Outgoing e("damage");
  if (!e) return result;
  e.Creature("creature", creature);
  e.Number("amount", result);
  e.Text("source", source);
  e.Creature("attacker", attacker);
  if (weapon >= 0) e.Integer("weapon", weapon);
  e.Send();
  if (e.Cancelled()) return 0;
  return AtLeastZero(e.Read("amount", result));
}

void EmitKill(int creature, int killer) {
  Outgoing e("kill");
  if (!e) return;
  e.Creature("creature", creature);
  if (killer >= 0) {
    e.Creature("killer", killer);
    e.Boolean("byHunter", false);
  } else {
    // No creature killed it: kHunter gives true, while kOther gives false and the event names no
    // killer.
    e.Boolean("byHunter", killer == kHunter);
  }
  const Player* hunter = Game::GetInstance()->player;
  // Looks at the hunter's tranquilizer only for his own kills; the null test covers a game with no
  // player.
  e.Boolean("tranquilized", killer == kHunter && hunter && hunter->tranquilizer);
  e.Send();
}

void EmitDeath(int creature, int killer) {
  Deferral deferral;
  Outgoing e("death");
  if (!e) return;
  e.Creature("creature", creature);
  if (killer >= 0) {
    e.Creature("killer", killer);
    e.Boolean("byHunter", false);
    e.Text("cause", "creature");
  } else {
    e.Boolean("byHunter", killer == kHunter);
    // Codes below kOther, such as -3, read as "unknown".
    e.Text("cause", killer == kHunter ? "hunter" : killer == kOther ? "other" : "unknown");
  }
  e.Send();
}

void EmitBodyRemoved(int creature, const char* reason) {
  if (creature < 0 || creature >= kCreatureSlots || !state) return;
  const Character& c = CharactersManager::GetInstance()->m_characters[creature];
  // Picks the event: health 40 with flags 0 is a "despawn", while health 0, or flags of 255 at any
  // health, is a "body_removed".
  const bool living = c.health > 0 && c.flags != 255;
  {
    // The inner block ends the event and its deferral before the row below is wiped, so handlers
    // run while the creature's script AI data is still in place.
    Deferral deferral;
    Outgoing e(living ? EventName("despawn") : EventName("body_removed"));
    if (e) {
      e.Creature("creature", creature);
      e.Text("reason", reason ? reason : "");
      e.Send();
    }
  }
  // Nothing of this creature's script AI passes to the next one in the
  // slot: a fresh row of the current generation.
  CreatureAiRow& row = CreatureAiState(creature);
  // Releases the brain's registry reference, which would otherwise keep the value alive once the
  // row is overwritten; -2 means none is held. The state is tested again because handlers have run
  // since the first test.
  if (row.brain.ref != -2 && state) luaL_unref(state, LUA_REGISTRYINDEX, row.brain.ref);
  row = CreatureAiRow{};
  // The fresh row must carry the slot's present generation, not the default one, to count as
  // current.
  row.generation = CreatureGeneration(creature);
}

// Works by polling: each call compares the supply bag and the hunter's exit state with the values
// remembered from the last call, and turns certain changes into "arrive" events.
void WatchArrivals() {
  Game* game = Game::GetInstance();
  const Player* hunter = game->player;
  if (!state || game->currentStage != kGameStageGame || !hunter) return;
  ArrivalMemory& m = g_arrivals;
  const std::int32_t bag = CharactersManager::GetInstance()->m_supplyBagAvailable;
  const int exitState = hunter->exitState;
  // The first look at a new hunt only records where things stand; comparing with the previous
  // hunt's values would report arrivals that never happened.
  if (HuntCount() != m.hunt) {
    m.hunt = HuntCount();
    m.bag = bag;
    m.exitState = exitState;
    m.evacuationReported = false;
    return;
  }
  // Two places are enough: the bag adds at most one kind and the exit state at most one.
  const char* kinds[2];
  int count = 0;
  if (bag != m.bag) {
    // 0 to 1 is a "resupply", and 0 or 1 to -1 a "pickup". Other changes, such as -1 to 0, are
    // remembered without an event.
    if (m.bag == 0 && bag == 1) {
      kinds[count++] = "resupply";
    } else if ((m.bag == 0 || m.bag == 1) && bag == -1) {
      kinds[count++] = "pickup";
    }
    m.bag = bag;
  }
  // Going from 2 straight to 0 marks a finished relocation, which is reported only for a living
  // hunter but remembered either way.
  if (m.exitState == 2 && exitState == 0) {
    if (hunter->health > 0) kinds[count++] = "relocation";
    m.evacuationReported = false;
    m.exitState = 0;
  } else if (exitState == 1) {
    // Waits for the timer to run out; the flag keeps the following frames, still in state 1, from
    // repeating the event.
    if (hunter->exitTimer <= 0 && hunter->health > 0 && !m.evacuationReported) {
      kinds[count++] = "evacuation";
      m.evacuationReported = true;
    }
    m.exitState = 1;
  } else {
    m.evacuationReported = false;
    m.exitState = exitState;
  }
  // Sent only after the memory is up to date, so a change is consumed even when nobody listens and
  // is not reported late to a handler added afterwards.
  for (int i = 0; i < count; ++i) {
    Outgoing e("arrive");
    if (!e) return;
    e.Text("kind", kinds[i]);
    e.Send();
  }
}

// Expects the event's table on the stack top; each pushed value moves it to -2, and lua_setfield
// pops the value again, leaving the stack as it was.
void MenuButtonFields::operator()(lua_State* L) const {
  lua_pushstring(L, menu);
  lua_setfield(L, -2, "menu");
  lua_pushstring(L, button);
  lua_setfield(L, -2, "button");
}

void WeaponButtonFields::operator()(lua_State* L) const {
  lua_pushliteral(L, "hunt_weapon");
  lua_setfield(L, -2, "menu");
  lua_pushstring(L, button);
  lua_setfield(L, -2, "button");
}

void SetupItemFields::operator()(lua_State* L) const {
  lua_pushstring(L, menu);
  lua_setfield(L, -2, "menu");
  lua_pushstring(L, kind);
  lua_setfield(L, -2, "kind");
  lua_pushstring(L, id);
  lua_setfield(L, -2, "id");
  // Scripts count from 1. Widening before the addition keeps the largest int from overflowing.
  lua_pushinteger(L, static_cast<lua_Integer>(position) + 1);
  lua_setfield(L, -2, "index");
  lua_pushboolean(L, selected ? 1 : 0);
  lua_setfield(L, -2, "selected");
}

bool EmitMenuEvent(EventName event, const EventFields& fields) {
  Outgoing e(event);
  if (!e) return false;
  // Must run between the event's construction and Send, while its fresh table is on top of the
  // stack.
  fields(state);
  e.Send();
  return e.Cancelled();
}

namespace {

void PushRef(lua_State* L, int ref) {
  // -2 is the mark for "no reference", so nil is pushed without asking the registry.
  if (ref == -2) {
    lua_pushnil(L);
  } else {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  }
}

}  // namespace

// The returned 3 must match the number of pushes: CallWithArguments hands it to the protected call
// as the argument count.
int ListItemArguments::operator()(lua_State* L) const {
  lua_pushinteger(L, static_cast<lua_Integer>(position) + 1);
  lua_pushstring(L, id);
  PushRef(L, ref);
  return 3;
}

int RefArgument::operator()(lua_State* L) const {
  PushRef(L, ref);
  return 1;
}

bool CallWithArguments(int fn, const CallArguments& arguments, int mod, const char* what) {
  lua_State* L = state;
  // lua_checkstack reports failure instead of raising, which matters because no protected call is
  // active yet. The 8 places cover the function and its arguments, at most three among the fillers
  // here.
  if (!L || !lua_checkstack(L, 8)) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
  const int count = arguments(L);
  return ProtectedCall(L, count, 0, mod, what);
}

}  // namespace Scripts

namespace ScriptHooks {

const char* LookupText(const char* key) {
  // The null test comes first because a string_view cannot be built from a null pointer; such a
  // key goes straight to GetPortString.
  if (key && !Scripts::textOverrides.empty()) {
    const auto it = Scripts::textOverrides.find(std::string_view(key));
    if (it != Scripts::textOverrides.end()) return it->second;
  }
  return Port::GetPortString(key);
}

// The qualifier is needed: without it the function would call itself.
void BeforeMenuProcess() { Scripts::BeforeMenuProcess(); }

// Tests the range before reading the array; an index outside 0 to 2 cannot be hidden and counts as
// shown.
bool GameMenuButtonShown(int index) { return index < 0 || index > 2 || Scripts::hiddenGameButtons[index] == 0; }

bool OnKey(SDL_Scancode scancode, bool pressed) { return Scripts::EmitKey(static_cast<int>(scancode), pressed); }
bool OnBackEvent() { return Scripts::EmitBack(); }
// Raises no "back" event, unlike OnBackEvent; it asks the script pages instead.
bool OnBack() { return Scripts::PageBack(); }
bool OnMouse(const char* button, bool down, float x, float y, float wheel) {
  return Scripts::EmitMouse(button, down, x, y, wheel);
}

void OnNewHunt() { Scripts::Emit("new_hunt"); }

void OnSpawn(int creature) {
  // Comes before the event so that wishes a "spawn" handler makes belong to the new creature.
  // Bumped afterwards, the generation would void them at once.
  Scripts::BumpGeneration(creature);
  Scripts::EmitCreatureEvent("spawn", creature);
}
void OnBodyRemoved(int creature, const char* reason) { Scripts::EmitBodyRemoved(creature, reason); }
void OnDeath(int creature, int killer) { Scripts::EmitDeath(creature, killer); }

float OnPlayerDamage(float amount, const char* cause) { return Scripts::EmitPlayerDamage(amount, cause); }
bool OnPlayerDeath(int killer) { return Scripts::EmitPlayerDeath(killer); }

bool OnEquipment(const char* item, bool on) { return Scripts::EmitEquipment(item, on); }
bool OnRequest(const char* kind) {
  const bool allowed = Scripts::EmitCancellable("request", "kind", kind);
  // Counts refusals by handlers only, since EmitCancellable answers true when nobody listens.
  if (!allowed) ++Scripts::cancelledRequests;
  return allowed;
}

bool OnNotice(int creature, const char* sense) {
  // A creature under script control notices nothing by itself, and no "notice" event is raised for
  // it.
  if (devworld::IsScriptControlled(creature)) return false;
  if (!Scripts::EmitNotice(creature, sense)) return false;
  if (Scripts::state && creature >= 0 && creature < Scripts::kCreatureSlots) {
    // Reached only when no handler refused, so a cancelled notice leaves the last cause unchanged.
    if (const char* cause = Scripts::SenseCause(sense)) Scripts::CreatureAiState(creature).cause = cause;
  }
  return true;
}

// Two events in turn, the second working on the first's result: damage 30, lowered to 20 by a
// "creature_damage" handler, is offered as 10 in "damage" at factor 0.5.
float OnCreatureDamage(int attacker, int victim, float damage) {
  const float hit = Scripts::EmitHit("creature_damage", victim, -1, attacker, damage);
  return Scripts::EmitDamage(victim, hit, "creature", attacker, -1);
}
bool OnCreatureAttack(int attacker, int target, float* damage) {
  return Scripts::EmitCreatureAttack(attacker, target, damage);
}

void OnShot(int slot) { Scripts::EmitWeaponEvent("shot", slot); }
bool OnReload(int slot) { return Scripts::EmitReload(slot); }
bool OnWeaponChange(int fromSlot, int toSlot) { return Scripts::EmitWeaponChange(fromSlot, toSlot); }

// Answers the health left, not the damage. With health 100 and factor 1, a handler leaving 30
// gives 70; with no handler at factor 0.5, the hit takes 50 and 50 remain.
float OnHit(int creature, int slot, float health) {
  // With no runtime the mortal hit kills outright, and the damage factor is not consulted.
  if (!Scripts::state) return 0;
  const float hit = Scripts::EmitMortalHit(creature, slot, health);
  const float damage = Scripts::EmitDamage(creature, hit, "hunter", -1, slot);
  const float left = health - damage;
  return left > 0 ? left : 0;
}

// Answers the damage to deal, unlike OnHit, and still applies the damage factor when the runtime
// is stopped.
float OnHunterHit(int creature, int slot, float damage) {
  const float hit = Scripts::EmitHit("hit", creature, slot, -1, damage);
  return Scripts::EmitDamage(creature, hit, "hunter", -1, slot);
}

void OnKill(int creature, int killer) {
  // Recorded before the event and whether or not anyone listens to "kill".
  devworld::SetKiller(creature, killer);
  Scripts::EmitKill(creature, killer);
}

int OnTrophy(int creature, int points) { return Scripts::EmitTrophy(creature, points); }
bool OnCall(int characterType) { return Scripts::EmitCall(characterType); }
float OnNoise(float x, float y, float z, float radius) { return Scripts::EmitNoise(x, y, z, radius); }

}  // namespace ScriptHooks
