#pragma once
// The content rules of the mods: definitions, balance values, prices and
// licences of added content.

namespace Content {

// Reads the content rules of the enabled mods the first time; later calls
// do nothing. Their balance values reach the game through BalanceManager_SetValue.
void EnsureLoaded();

// Kinds: 0 maps, 1 species, 2 weapons. Records a licence of the added item.
void GrantLicence(int kind, int id);
// False when no added item of that kind and id exists; true when it is
// free; otherwise whether its licence was granted.
bool HasLicence(int kind, int id);
// -1 for a species type that no definition covers, else at least 0.
int TrophyPriority(int speciesType);
// The content save file next to the save file: read after every load of
// the save file, written after every save.
void Load();
void Save();

// A mod's definition of the character type over its species or weapon
// parameters; nothing when no mod defines the type.
void ApplySpeciesInfo(int type);
void ApplyWeaponInfo(int type);
// Changes the hunter's sight and smell factors for the equipment in use.
void ApplyEquipmentSenses(float& sight, float& smell);

// The hunt's content rules. True when they set the hunt up (map, bonus
// species, licences).
bool SetUpHunt();
// True when they placed the hunt's creatures.
bool PlaceCreatures();
// True for a species added by a mod, which it loaded (or left out).
bool LoadSpecies(int type);
// True when an added weapon took the slot.
bool LoadWeapon(int slot);
// The character file of the type's species record, null when none.
const char* SpeciesFile(int type);
// The type has a loaded character info.
bool SpeciesHasInfo(int type);
// Frees what added species took for the hunt.
void ReleaseHunt();

// For a hunt-menu index past the built-in items of the kind (maps from 7,
// species from 18, weapons from 8) that a definition has its button at:
// writes the definition's id into out (32 bytes, at most 31 characters
// kept) and answers true; false otherwise.
bool AddedItemAtButton(int kind, int index, char* out);

// Scoring and calls.
// The score values of the hunt's rules.
struct HuntRulesRecord {
  float multiplier = 1.0f;
  float unlicensed = 0.5f;
  float combo = 0.1f;
};
const HuntRulesRecord& HuntRules();
// The built-in type of the slot an added weapon occupies; others unchanged.
int BaseWeaponType(int type);
// The credits a flyer kill is worth (the rules' flyer value).
int EquipmentCount();
// The score bonus of the added equipment in use, a fraction; 0 without.
float AddedScoreBonus();
// The call sound of a species' variant, -1 for none.
int CallVariants(int species, int variant);


// The in-hunt interface's icons and trophy labels from the added content:
// the sprite name of a weapon slot's cell icon or a species type's call-cell
// icon, and the weapon name recorded for a profile trophy slot (0 .. 23);
// null where the game's own is shown.
const char* WeaponIcon(int weaponSlot);
const char* SpeciesIcon(int speciesType);
const char* TrophyLabel(int trophySlot);

}  // namespace Content
