#pragma once
// The script data layer: the game's members described as named, typed and
// range-checked fields that the script libraries read and write; the
// journal that undoes every change the scripts make to the game's
// definitions and settings; the species overlays that keep those changes
// across map loads; the spawn basis of each creature slot.
// Main thread only.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Port/Data/Numbers.h"

struct lua_State;

namespace Data {

// ---- fields ----

// Storage types of a field.
enum : std::uint8_t {
  kInt32 = 0,   // signed 32-bit integer
  kFloat = 1,   // 32-bit float
  kBool = 2,    // one byte holding 0 or 1
  kByte = 3,    // unsigned 8-bit integer
  kUInt64 = 4,  // unsigned 64-bit count, never written
  kText = 5,    // character array of `size` bytes, never written
};

// Access rights of a field.
enum : std::uint8_t {
  kReadOnly = 0,   // "r"
  kReadWrite = 1,  // "rw"
  kRecomputed = 2, // "rw!": written, but the game computes it again (see `recomputed`)
};

// Which game builds have a field: bit 1 Fernmoor Chase, bit 2 Rimefall.
enum : std::int32_t { kFernmoor = 1, kRimefall = 2, kBothGames = 3 };

// A value check: null to accept the value, else why it is refused (a text
// in the check buffer, valid until the next check).
using CheckHook = const char* (*)(void* base, double value);
// Run by the set functions after the value is stored.
using AfterWriteHook = void (*)(void* base);

// One described member: it lies at bases[baseSlot] + offset. Its texts are
// literals or interned; a descriptor owns nothing.
struct Field {
  const char* name = "";            // the member text, e.g. "m_camera.alpha"
  const char* alias = nullptr;      // the script name, e.g. "cameraYaw"
  std::uint8_t type = kFloat;
  std::uint8_t baseSlot = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;           // capacity of a text member
  std::uint8_t access = kReadOnly;
  double min = kNoBound;
  double max = kNoBound;
  // An angle's full turn (kDegreesTurn or kRadiansTurn): a value is reduced
  // by it with a remainder before it is stored. 0 for other members.
  double turn = 0;
  const char* recomputed = nullptr; // what in the game rewrites it, and when
  const char* note = nullptr;
  CheckHook check = nullptr;
  AfterWriteHook afterWrite = nullptr;
  std::int32_t games = kBothGames;
};

// The fields of one structure (or a few, through base slots), in the order
// of `fields()` and of the lookup. Each table is a function-local static of
// its accessor, filled on the first call and never changed afterwards.
struct FieldTable {
  const char* name = "";
  std::vector<Field> fields;

  // Appends the descriptor when its games include the running game.
  void Add(const Field& field);
  // name.x, name.y, name.z (floats at offset, +4, +8) with the aliases
  // alias + "x" ... when the alias is empty or ends in ".", else
  // alias + "X" ...; for both games.
  void AddVector3(const char* name, const char* alias, std::uint64_t offset, std::uint8_t access, const char* note,
                  const char* recomputed, std::uint8_t baseSlot);
  // name.r, .g, .b (and .a for 4 channels), aliases alias.r ... (none
  // without an alias); float channels bounded to 0..1; bytes a byte apart,
  // other types 4.
  void AddColour(const char* name, const char* alias, std::uint64_t offset, int channels, std::uint8_t type,
                 std::uint8_t access, const char* note, const char* recomputed, AfterWriteHook afterWrite);
  // The four members every character-info record begins with: name,
  // model, animation and sound counts (read-only).
  void AddModelInfo();
  // The first field whose member text or alias is exactly the text; null
  // when none.
  const Field* Find(const char* name) const;
};

// A copy of the text that lives until the program ends.
const char* Intern(const std::string& text);

// The member as a number (0 for a text).
double ReadNumber(void* const* bases, const Field& field);
// The member as one Lua value; a text member holds Latin-1 and is pushed
// as UTF-8.
void PushValue(lua_State* L, void* const* bases, const Field& field);
// The table's `fields()` list: one row per field.
// With friendlyFirst, a field of an alias is listed by the alias (the name
// scripts write, "health"), the game's member as its alias ("m_unkA8");
// get and set take either.
void PushFields(lua_State* L, const FieldTable& table, bool friendlyFirst = false);
// The Lua value at index as a value to write into the field (an angle
// already reduced); raises the Lua error that says why not. `what` is the
// caller's label ("c:set").
double CheckValue(lua_State* L, int index, void* const* bases, const Field& field, const char* what);
// The number as the field's member takes it, without the field's own
// bounds, check or access: false with the member untouched for a value the
// type cannot hold (NaN, an infinity, beyond a float's range, an integer
// outside its type's); else *stored is what Write stores (an angle
// reduced, an integer truncated toward zero, a boolean 0 or 1).
bool Storable(const Field& field, double value, double* stored);
// Stores the number into the member by its type, without bounds, check,
// journal or after-write hook, when Storable takes it; false, with the
// member as it was, when it does not. The read-only types are left alone
// (false).
bool Write(void* const* bases, const Field& field, double value);

// x as the scripts read a number in messages and in the journal: a whole
// number below 1e15 without a fraction ("20"), anything else with up to six
// significant digits ("0.5", "1e+20"); every NaN is "nan".
std::string FormatNumber(double x);
// "both" for 3, "fernmoor" for 1, else "rimefall".
const char* GamesName(int games);

// The value checks and after-write hooks that fields of the tables carry.
// Base of the weapon slot's: the `WeaponSlot`; of the weapon's: its
// `CharacterInfo`; of the hunter's: the `Player`; of the creature's: its
// `Character`; of the wind's: the `Game`; of the weather's: the `Terrain`.
const char* CheckLoadedRounds(void* slot, double value);
const char* CheckRateAboveZero(void* weapon, double value);
const char* CheckAnimation(void* creature, double value);
const char* CheckAnimTime(void* creature, double value);
const char* CheckPrevAnimTime(void* creature, double value);
const char* CheckHealthAboveZero(void* hunter, double value);
void AfterAnimChange(void* creature);
void AfterPrevAnimChange(void* creature);
// The creature's facing (lookx, lookz) from its heading, which its next
// step moves it along.
void AfterHeadingChange(void* creature);
void AfterWindAngle(void* game);
void AfterLightColour(void* terrain);
void AfterSkyPlaneColour(void* terrain);

// ---- journal ----

// One journalled thing.
struct JournalEntry {
  std::string what;       // the key, unique in the journal
  std::string original;   // the value before the first change, as text
  std::vector<int> mods;  // the mods that changed it, first change first
  std::function<void()> undo;
  // The member or block an undo writes (JournalValue, JournalBytes), else null.
  const void* target = nullptr;
  std::uint64_t targetSize = 0;
};

// The journal's entries, first change first.
const std::vector<JournalEntry>& JournalEntries();

// How many maps have started loading since the program started.
int MapLoadCount();
// Raises the map-load count by one: the game calls it as each map (hunt
// areas and the trophy room alike) starts loading.
void CountMapLoad();
// key, or key + " (map load N)" when perMap.
std::string JournalKey(const std::string& key, bool perMap);
bool IsJournalled(const std::string& key);
// A new key gets an entry {key, former value, the current mod, undo}; a
// journalled key only gets the current mod added.
void Journal(const std::string& key, const std::string& formerValueText, std::function<void()> undo);
// Journals the change of *p (its present value the first time) and stores
// value into *p. The undo restores the first value only while *p still
// holds what was set last and, per map, the map is still loaded.
template <typename T>
void JournalValue(const std::string& key, T* p, T value, bool perMap);
// Per map load: the first time, an entry whose undo runs the action while
// the map-load count is still the same.
void JournalDerived(const std::string& key, std::function<void()> undo);
// Journals a copy of the size bytes at p (the first time); the caller
// writes the new bytes.
void JournalBytes(const std::string& key, void* p, std::uint64_t size, bool perMap);
// With a sky sphere: journals the map's 18 sky colours under "weather sky
// colours" for this map load and rebuilds them from the sky-plane colour.
void JournalSkyColours();
// Stores value into *p; a journalled key remembers it as the value set, so
// that its undo still restores the value from before the first change.
template <typename T>
void WriteTracked(const std::string& key, T* p, T value, bool perMap);
// Undoes and forgets the entries whose key begins with the prefix, newest
// first.
void Revert(const std::string& prefix);
// Undoes and forgets the entry of exactly that key ("X_SPEED" leaves
// "X_SPEED_SCALE").
void RevertKey(const std::string& key);
// Undoes and forgets the entries whose member or block lies within the
// size bytes at p, newest first: the owner of a record calls it before the
// record is freed.
void RevertWithin(const void* p, std::uint64_t size);
// False only while the journal is undone after the application is gone.
bool OverlaysEnabled();
extern template void JournalValue<float>(const std::string&, float*, float, bool);
extern template void JournalValue<int>(const std::string&, int*, int, bool);
extern template void JournalValue<double>(const std::string&, double*, double, bool);
extern template void WriteTracked<float>(const std::string&, float*, float, bool);
extern template void WriteTracked<int>(const std::string&, int*, int, bool);

// Undoes every journalled change, last first, forgets them, drops the
// overlays and resets the overrides.
void UndoAll();
// The journal as a Lua array of {what, original, mods = {ids}}.
void PushJournal(lua_State* L);

// ---- species overlays ----

struct OverlayField {
  const Field* field = nullptr;  // of the species (or weapon) table
  double value = 0;              // what the scripts set
  double original = 0;           // the definition's own value
  double applied = 0;            // the member right after the overlay wrote it
};

struct OverlayAnim {
  std::int32_t value = 0;     // frames per second (0 or less: none) or sound
  std::int32_t original = 0;  // the definition's own; -1000 for an animation it did not have
  std::int32_t applied = 0;
};

// Animation entries by animation index, in index order: a sorted flat map,
// which the tick walks at little cost.
using OverlayAnims = std::vector<std::pair<int, OverlayAnim>>;
// The animation's entry, null when it has none.
const OverlayAnim* FindAnim(const OverlayAnims& anims, int animation);

// What the scripts set of one character type's definition.
struct Overlay {
  std::vector<OverlayField> fields;
  OverlayAnims animFps;
  OverlayAnims animSounds;
};

// Set a type's field, an animation's frames per second or sound through
// its overlay, journalled under key + " " + the field's name, key +
// " anim N fps", key + " anim N sound"; applied at once.
void SetOverlay(int species, const Field& field, double value, const std::string& key);
void SetAnimFps(int species, int animation, int fps, const std::string& key);
void SetAnimSound(int species, int animation, int sound, const std::string& key);
// Writes the overlay into the type's record, taking a reloaded value as the
// new original.
void ApplyOverlay(int species, Overlay& overlay);
// Applies every species overlay of the scripts again.
void ReapplyOverlays();
// Running times of the type's creatures within a new, shorter length.
void RefitAnimTimes(int species, int animation, float length);
// Undoes the type's journalled changes; drops its overlay once empty.
void RevertSpecies(int species, const std::string& key);
// The definition's own value that the overlay keeps for the field, else
// the fallback.
double OverlayValue(int species, const Field& field, double fallback);
bool HasOverlay(int species);
// The overlay of the type, null when it has none.
const Overlay* FindOverlay(int species);

// The species values a creature slot's creature was made with.
void SetSpawnBasis(int creature, float health0, float scaleMin, float scaleRange);
bool SpawnBasis(int creature, float* health0, float* scaleMin, float* scaleRange);

// ---- field tables ----

// The tables the script libraries read and write through: "player" (base
// 0 the hunter), "profile" (base 0 the profile record, 1 the item-status
// record), "species" and "weapon" (base 0 the type's character-info
// record), "slot" (base 0 a weapon slot) and "hunt" (base 0 the `Game`, 1
// the `CharactersManager`, 2 the `GameGUI`). Each is built on its first
// call, for the running game.
const FieldTable& PlayerFields();
const FieldTable& ProfileFields();
const FieldTable& SpeciesFields();
const FieldTable& WeaponFields();
const FieldTable& SlotFields();
const FieldTable& HuntFields();
// "creature": base 0 one creature's `Character` record (both games).
const FieldTable& CreatureFields();
// "weather": base 0 the loaded map's `Terrain`, 1 the `ParticleSystem`
// (Rimefall's snowfall only). "wind": base 0 the `Game`.
const FieldTable& WeatherFields();
const FieldTable& WindFields();

// ---- overrides ----

// The scripts' gameplay overrides of constants in the game's code, read
// where each constant stands (the accessors of Port/Scripts/Overrides.h).
// A multiplier's default 1 and a value's -1 leave the game's own value;
// the value replaces it from 0 on (maxHealth above 0). A member that is not
// finite leaves the game's value too. Written through the journal only, so
// the undo restores it; UndoAll resets the whole block.
struct Overrides {
  float speed = 1;       // player.speed: the walking speed factors
  float runScale = 1;    // player.runScale: "PLAYER_FORWARD_SPEED_SCALE"
  float jumpPower = 1;   // player.jumpPower: a jump's upward speed
  float gravity = -1;    // player.gravity, else 3000
  float eyeHeight = -1;  // player.eyeHeight, else 256
  float regenRate = -1;  // player.regenRate, else 4 a second
  float drownRate = -1;  // player.drownRate, else 12 a second
  float fogRate = -1;    // player.fogRate, else 64 a second
  float maxHealth = -1;  // player.maxHealth, else 128
  float spreadScale = 1;  // weapons.spreadScale: the shot's spread
  float rangeScale = 1;   // weapons.rangeScale: the shot trace's length
  float recoilScale = 1;  // weapons.recoilScale: the camera's kick
  bool windLocked = false;      // the wind's "locked": no wind step
  std::int32_t nextTime = -1;   // world.nextTime: 0 dawn, 1 day, 2 night for the next maps
  float viewDistance = -1;      // the weather's "viewDistance", lowering 19456
  float relocateDelay = -1;     // the hunt rules, else 60 s,
  float evacuateDelay = -1;     // 3.7 s
  float resupplyThreshold = -1; // and 0.67
  bool resupplyInWater = false; // a supply drop may land in water
};
Overrides& GetOverrides();

// The journal key of a hunt rule: "rules " + its name, the one prefix the
// rules are journalled, read back and reverted under.
std::string RuleKey(const std::string& name);
// The overrides' booleans: journalled once under the key with the original
// "false" and an undo that sets the flag false, then set.
void JournalFlag(const std::string& key, bool* flag, bool value);

}  // namespace Data
