#pragma once
// The scripts' creature library as the runtime's hooks, the brain runner
// and the other script libraries use it: the Creature handle (pushing,
// checking, the script slot's overrides, the kill), the shared handle
// types of species, weapons, slots, weather, wind and hunt rules, each
// creature's script AI row and the species brains, whether a creature can
// act, one step of script movement, the built-in script brains and the
// species' content drives. Main thread only.

#include <cstdint>
#include <map>
#include <string>

#include <lua.hpp>

#include "Port/Scripts/Api.h"
#include "Port/Scripts/Runtime/Hooks.h"

// Before SpeciesDrive below: the function's name hides the drive
// registry's record of the same name, which Helpers.h declares.
#include "Port/Scripts/Helpers.h"

struct Character;

namespace Data {
struct Field;
struct FieldTable;
}  // namespace Data

namespace Scripts {

// What a brain runs: nothing of its own (the stock AI of the creature's
// species), another species' stock AI, a built-in script brain, or a
// script function.
enum BrainKind : std::int32_t {
  kBrainNone = 0,
  kBrainSpecies = 1,
  kBrainGeneric = 2,
  kBrainFunction = 3,
};

struct Brain {
  std::int32_t kind = kBrainNone;
  // The species type (kBrainSpecies), or the built-in brain: 0 prey,
  // 1 predator, 2 defender (kBrainGeneric).
  std::int32_t value = 0;
  std::int32_t ref = -2;      // registry reference of the function, -2 none
  std::int32_t mod = -1;      // the mod that gave the function
  std::int32_t failures = 0;  // the function's failed calls in a row
};

// The script AI row of one creature: one per character index, belonging
// to one generation of the slot (Hooks.h).
struct CreatureAiRow {
  std::int32_t generation = 0;
  Brain brain;
  // Whether the state events last reported it hunting or fleeing from the
  // hunter.
  bool huntingReported = false;
  bool fleeingReported = false;
  // What last alarmed it, a static text ("sight", "smell", "hearing",
  // "near", "shot", "attack", "hurt"); null for nothing.
  const char* cause = nullptr;
  float fleeTimer = 0;   // seconds of a scripted flight left
  float senseTimer = 0;  // seconds to a built-in brain's next senses test
  float pauseTimer = 0;  // seconds a calm creature of a built-in brain stands
  // The stock AI's step state between the ai library's calls: the
  // animation and its time when the step began, the distance ahead from
  // which the hunter is measured, the turn still to make and whether the
  // animation wrapped since the step began.
  std::int32_t contextAnim = 0;
  float contextAnimTime = 0;
  float contextReach = 0;
  float turnLeft = 0;
  bool animWrapped = false;
};

// The rows by character index. Read and write them through
// CreatureAiState; a reader that only asks whether a creature has
// something of its own may look at a row as it stands.
extern CreatureAiRow creatureAiRows[1024];
// The row of the creature (0 to 1023), made fresh first when it belongs
// to an older generation of the slot (its function's reference released).
CreatureAiRow& CreatureAiState(int creature);
// The brains that every creature of a character type runs unless it has
// its own; an entry whose brain is none counts as absent.
std::map<std::int32_t, Brain>& SpeciesBrains();
// The creature is alive, has health left and is no special case.
bool CreatureCanAct(int creature);
// The creature can act, no script steers it, and it is alarmed (a state
// other than calm, fear left) or a scripted flight runs.
bool IsAwareOfHunter(int creature);
// "dead", "hunt", "flee", "alert" or "calm", the first that applies.
const char* CreatureMood(int creature);
// Alarms the creature as a sense value v does (v above 3 counts as 3):
// fear of at least 10 / (v + 0.1) seconds, state 2, way-finding on.
void AlarmCreature(int creature, float v);
// What the creature senses of the hunter now; below 1 is sensed, the
// smaller the surer. Without a test both are false at the largest float.
struct SenseResult {
  bool seen = false;
  bool smelled = false;
  float sight = 3.4028235e38f;
  float smell = 3.4028235e38f;
};
SenseResult SenseHunter(int creature);
// A species argument: a SpeciesHandle, a type number, a content species
// id or a built-in species name; -1 for an unknown name. Another type
// raises the argument error for a string. The number is not range checked.
int SpeciesTypeArg(lua_State* L, int arg);
// The species type has an AI profile (0 to 255 only).
bool HasAiProfile(int type);
// A table argument's field: a valid Creature (the Creature check's error
// otherwise), -1 when the argument is no table or the field is nil.
int OptCreatureField(lua_State* L, int arg, const char* key);
// A table argument's field as a truth value, else the default.
bool OptBoolField(lua_State* L, int arg, const char* key, bool fallback);
// One step of the script AI toward (x, z): running or walking, at the
// speed factor (below 0 the species' own), water taken as free or not;
// the ground distance to the point before the step. The creature stays on
// the map square (AiMovement.cpp).
float MoveCreatureToward(int creature, float x, float z, bool run, float speed, bool water);
// Puts a creature that a step moved off the map square back on its edge,
// on the ground there; every ai step that moves a creature ends with it.
void KeepOnMap(Character& c);
// The steps' animation switch: advances the current animation by the frame
// and changes to the animation (0 outside the species' range), in step when
// asked and both the old and the new one are first or second.
void SetMoveAnimation(Character* c, int animation, bool inStep, int first, int second);
// One standing step: an idle of the species' list (or the walk pose
// frozen), turning measured only, slowing to a stop.
void IdleCreature(int creature);
// The body of c:walkTo (run false) and c:runTo (run true).
int WalkOrRunTo(lua_State* L, bool run);
// The creature attacks the hunter: without force only within reach of its
// mouth and height; whether it did (AiActions.cpp).
bool AttackHunter(int creature, bool force);
// One step of the built-in script brain (0 prey, 1 predator, 2 defender;
// any other number prey), with the creature events deferred
// (AiGenericBrains.cpp).
void RunGenericBrain(int creature, int brain);
inline void UpdateSenses(int creature, int brain) { RunGenericBrain(creature, brain); }
// The content drive of the creature's species did its AI step: true.
bool SpeciesDrive(int creature);
// ---- the Creature handle ----

// The handle's userdata is a CreatureRef (Api.h): the slot and the slot's
// generation when the handle was made. Its metatable is kCreatureType.
constexpr const char* kCreatureType = "Creature";

// Pushes the handle of the creature in the slot, or nil when the slot is
// outside the table or holds nothing (a body still has one). One creature
// life has one handle: pushing it again gives the same userdata.
void PushCreature(lua_State* L, int creature);
// The character index of a valid Creature argument; another value raises
// the argument type error, a stale handle "creature #N no longer exists".
int CheckCreature(lua_State* L, int arg);
// The same without raising: -1 for a stale handle or another value.
int ToCreature(lua_State* L, int arg);
// The handle at arg, or null when the value there is none.
CreatureRef* TestCreature(lua_State* L, int arg);
// The stale handle's error, naming its slot.
[[noreturn]] void RaiseStaleCreature(lua_State* L, int index);

// The script slot's row for writing a factor or the tint: the first write
// of a creature life starts from factors 1 and no tint.
inline CreatureSlot& CreatureOverrides(int creature) { return ClaimCreatureSlot(creature); }
// The speed factor of the creature's AI step (1 unless a script set one).
inline float CreatureSpeedScale(int creature) {
  if (creature < 0 || creature >= kCreatureSlots) return 1;
  const CreatureSlot& slot = creatureSlots[creature];
  return slot.overrideGeneration == slot.generation ? slot.speed : 1.0f;
}
// The reach factor of sense 0 (sight), 1 (smell) or 2 (hearing); 1 for
// another sense or an unset one.
inline float CreatureSenseScale(int creature, int sense) {
  if (creature < 0 || creature >= kCreatureSlots || sense < 0 || sense > 2) return 1;
  const CreatureSlot& slot = creatureSlots[creature];
  if (slot.overrideGeneration != slot.generation) return 1;
  return sense == 0 ? slot.sight : sense == 1 ? slot.smell : slot.hearing;
}

// Kills the creature and books the kill: the killer is a creature's index,
// kHunter or kOther; with trophy (or the hunter's kill) it counts as the
// hunter's. A species that cannot die is removed instead. Only for a
// creature that can act; 0 when nothing happened.
int KillAndScore(int creature, int killer, bool trophy);
// Whether the creature is alive: health above 0 and not a body the drop
// ship carries off.
bool CreatureAlive(const Character& c);

// Defines the Creature type, its methods and the registry tables behind
// the handles (and the shared handle types when they are missing).
void RegisterCreature(lua_State* L);
// The Creature metamethods and field methods (CreatureFields.cpp). The
// __index closure holds one table: the field names that
// PushCreatureFieldKeys makes, with the registered methods over them.
void PushCreatureFieldKeys(lua_State* L);
int CreatureIndex(lua_State* L);
// ---- brains and the stock AI's steps (AiLibrary.cpp) ----

// The brain a script value gives: nil or none the empty brain, a function
// (its registry reference made, the current mod noted), "prey",
// "predator" or "defender", else a species with an AI profile; raises
// "unknown brain ..." for anything else.
Brain ReadBrain(lua_State* L, int index);
// Whether a creature of the first type can run the stock brain of the
// second (a species with an AI profile); when not, why.
bool BrainCompatible(int creatureType, int brainType, std::string* reason);
// Reads the brain at the stack index and gives it to the creature; a
// species brain it cannot run raises unless forced. The old function's
// reference is released.
void SetCreatureBrain(lua_State* L, int creature, int index, bool force);
// Loads the stock AI's frame for the creature from its script AI row:
// the step's animation and time, the wrap flag, the turn left, the walk
// target and the hunter's distance from the creature's reach point.
void LoadAiContext(int creature);
// Saves the stock AI frame's turn left and wrap flag into the row.
void SaveAiContext(int creature);
// The creature's frame time in seconds (its speed factor applied).
float CreatureFrameTime(int creature);
// The species' animation count (0 for a type outside the table) and the
// length of one of its animations (0 for one it lacks).
int AnimationCount(int type);
float AnimationLength(int type, int anim);
// Raises "not in a hunt" unless the stage is the hunt and the hunter exists.
void CheckHunt(lua_State* L);
// ai.setIdles.
int AI_SetIdles(lua_State* L);
// The ai library's movement functions and the movement and action methods,
// set into the table on the stack top (AiMovement.cpp, AiActions.cpp).
void RegisterAiMoveFunctions(lua_State* L);
void RegisterAiMoveMethods(lua_State* L);
void RegisterAiActionMethods(lua_State* L);

// The ai library's creature methods, set into the table on the stack top
// (AiState.cpp, AiLibrary.cpp).
void RegisterAiMethods(lua_State* L);
void RegisterAiSenseMethods(lua_State* L);
// The handle's own methods (CreatureMethods.cpp), set into the methods
// table at that stack index.
void RegisterCreatureMethods(lua_State* L, int methods);
// The screen point of a world point on the tool overlay's display: false
// outside a hunt, for a point behind or too near the camera, and without a
// display (no game window and no overlay frame). Points
// beside or beyond the screen give coordinates outside the display.
bool WorldToScreen(float x, float y, float z, float* sx, float* sy);
// The tool overlay's display size in its units (0 x 0 without one).
void OverlayScreenSize(float* width, float* height);
int CreatureNewIndex(lua_State* L);
int CreatureFieldList(lua_State* L);
int CreatureGet(lua_State* L);
int CreatureSet(lua_State* L);

// ---- the shared handle types ----

// The six handle types, in the order they are defined.
constexpr const char* kSpeciesType = "SpeciesHandle";
constexpr const char* kWeaponDefType = "WeaponDef";
constexpr const char* kWeaponSlotType = "WeaponSlot";
constexpr const char* kWeatherType = "Weather";
constexpr const char* kWindType = "Wind";
constexpr const char* kHuntRulesType = "HuntRules";

// Defines the six types once per state: nothing when the registry holds
// "SpeciesHandle" already. Every registrar that hands them out calls it
// first.
void RegisterHandleTypes(lua_State* L);
// Defines them; entered with the nil of the failed lookup on the stack
// top, which it removes.
void DefineHandleTypes(lua_State* L);
// The method of that name in the "methods" table of argument 1's
// metatable: true with the methods table and the method pushed (the method
// on top); false with the stack as it was.
bool FindMethod(lua_State* L, const char* name);
// A new species, weapon or weapon slot handle holding the number.
void PushSpeciesHandle(lua_State* L, int type);
void PushWeaponDef(lua_State* L, int type);
void PushWeaponSlot(lua_State* L, int slot);
// The species type a SpeciesHandle at index holds, -1 for another value.
int ToSpeciesType(lua_State* L, int index);
// The species type 0-255 named by argument 1: a SpeciesHandle, a type
// number or a content species id or species name; raises otherwise.
int CheckSpecies(lua_State* L);
// The SpeciesHandle's methods and its __index and __newindex
// (SpeciesHandle.cpp).
extern const luaL_Reg kSpeciesMethods[];
int SpeciesIndex(lua_State* L);
int SpeciesNewIndex(lua_State* L);
// The animation number at argument 2 for the type's record: raises "<label>:
// its model is not loaded ..." while it has no animations, and "<label>: N
// is not an animation of this species (0-M)".
int CheckAnimation(lua_State* L, int type, const char* label);
// Checks the Lua value at valueIndex for the species-table field and stores
// it through the species overlay under "species <id>"; only a type that
// holds a species takes a write.
void SetSpeciesField(lua_State* L, int type, const Data::Field& field, int valueIndex, const char* label);
// Rescales the health and size of the type's living creatures to the
// species' current values from each one's recorded basis; their number.
int ApplySpeciesToLiving(int type);
// The WeaponDef's methods and its __index and __newindex
// (WeaponHandle.cpp).
extern const luaL_Reg kWeaponMethods[];
int WeaponIndex(lua_State* L);
int WeaponNewIndex(lua_State* L);
// The weapon id text: the content definition's id, else "type" and the
// number.
std::string WeaponTypeName(int type);
// Checks the Lua value at argument 3 for the weapon-table field and stores
// it through the overlay of the weapon's record under "weapon <id>".
void SetWeaponField(lua_State* L, int type, const Data::Field& field, const char* label);
// The WeaponSlot's methods, its metamethods (WeaponSlots.cpp) and the
// in-hunt weapon buttons: button i enabled while i slots are carried.
extern const luaL_Reg kSlotMethods[];
int Slot_Index(lua_State* L);
int Slot_NewIndex(lua_State* L);
int Slot_ToString(lua_State* L);
int Slot_Eq(lua_State* L);
void RefreshWeaponButtons();
// The HuntRules value's metamethods (HuntLibrary.cpp): a rule's value
// (nil for another key), a rule's journalled change, "HuntRules".
int Rules_Index(lua_State* L);
int Rules_NewIndex(lua_State* L);
int Rules_ToString(lua_State* L);
// Pushes the hunt library's table with its `rules` value.
void PushHuntLibrary(lua_State* L);
// The field of the table named by the string at arg (its member text or
// alias), for the get and set methods of the handle types; an unknown name
// raises "<label>: no field ..." with the method's label ("c:get").
const Data::Field& CheckFieldName(lua_State* L, int arg, const Data::FieldTable& table, const char* label);
// Argument 2 as a target: nil, none or "hunter" gives -1 with *hunter set;
// anything else must be a valid Creature.
int CheckTarget(lua_State* L, bool* hunter);
// Argument 3 as a colour into rgba (0..1); the mask has bit i set for each
// channel given (15 for a colour text or nil, which gives opaque white).
int CheckColor4(lua_State* L, float rgba[4]);

}  // namespace Scripts
