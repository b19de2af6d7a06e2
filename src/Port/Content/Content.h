#pragma once
// The content rules of the mods: definitions, balance values, prices and
// licences of added content.

#include <string>
#include <vector>

namespace Content {

// Reads the content rules of the enabled mods the first time; later calls
// do nothing. Their balance values reach the game through BalanceManager_SetValue.
void EnsureLoaded();
// Drops every definition that mods added (species, weapons, maps,
// equipment) and restores the built-in values; the rules are read again
// when they are next needed.
void Reset();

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
// The revision of the definitions, raised by every change of one.
int Revision();
// A species definition of the registry (its leading fields).
struct SpeciesDef {
  std::string id;
  std::string source;
  std::vector<std::string> sources;
  bool builtin = false;
  int type = -1;
};
// The first species definition of the type, null when none.
const SpeciesDef* SpeciesByType(int type);
// Loads the model and animations of the type's species at run time (the
// base species' file when its own fails), without sounds or values; false
// when no definition has the type.
bool LoadSpeciesModel(int type);
// The name of the type's species definition, UTF-8; "" when none.
std::string SpeciesName(int type);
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
  int maxSpecies = 9;  // species of one hunt, 1 ... 10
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
// The hunt set-up. Kinds 0 areas, 1 species, 2 weapons; an index is a
// cell's place in the set-up's list of its kind.
// Equipment pages, and a refill of the cells when the rules changed.
void RefreshHuntMenu();
// Cells of added items of the kind, and the content's sprites and tints.
void FillHuntMenu(int kind);
// The grid's page arrows and pages; once.
void DrawHuntMenuButton();
// True when the rules' own grid layout drew the slot.
bool DrawHuntMenuCell(int slot, float x, float y, float scale);
// The number of usable items of the kind.
int MenuItemCount(int kind);
// The licence or budget price of the item on the cell; 0 without one.
int ButtonPrice(int kind, int index);
// The ammunition price of the weapon on the cell; 0 without one.
int AmmoPriceAtButton(int index);
// The price of the equipment in use; 0 in observer mode.
int EquipmentPrice();
// Deselects other selected weapon cells that use the same hunter slot.
void SelectWeaponButton(int index);
// Deselects and dims the cells the rules exclude for the selected area.
void ApplyAreaExclusions();

// The hunt start.
// The species type on the species cell, -1 for none.
int SpeciesTypeAtButton(int index);
// The eight hunter slots take the built-in weapon types again.
void ResetWeaponSlots();
// Puts the cell's weapon type into its hunter slot and answers the slot,
// -1 for none.
int LogWeaponSlot(int index);
// Marks the equipment in use for this hunt.
void LogEquipment();
// True when the area is a map of the rules, whose loading they started.
bool StartHuntOnMap(int area, int dayTime, char* title);

}  // namespace Content
