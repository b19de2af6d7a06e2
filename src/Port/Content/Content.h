#pragma once
// The content rules of the mods: definitions, balance values, prices and
// licences of added content. Main thread only; each build has its own
// registry.

#include <array>
#include <map>
#include <set>
#include <utility>
#include <cstdint>
#include <string>
#include <vector>

#include "Port/Content/Definitions.h"
#include "Port/Content/Json.h"
#include "Port/Content/KeySet.h"

namespace Port {
struct ModRecord;
}
struct TrophyItem;
struct MenuTextRecord;

namespace Content {

// ---- the registry ----

Registry& GetRegistry();
int Revision();
Registry& BumpRevision();
// Lower case (A to Z only), every space turned into "_".
std::string NormalizeId(const std::string& text);
// By normalised id, after the kind's aliases (maps have none); null when
// none has it, a null id included.
SpeciesDef* FindSpecies(const char* id);
WeaponDef* FindWeapon(const char* id);
MapDef* FindMap(const char* id);
EquipmentDef* FindEquipment(const char* id);
// The first definition of that character type in registry order, or null.
SpeciesDef* SpeciesByType(int type);
WeaponDef* WeaponByType(int type);
// The weapon in the hunter's slot (0-7), null outside.
WeaponDef* WeaponInSlot(int slot);
// The game's own weapon type of the slot of the weapon with this type;
// the type itself when no weapon has it or it has no slot.
int BaseWeaponType(int type);
std::vector<SpeciesDef*> SpeciesList();
std::vector<WeaponDef*> WeaponList();
std::vector<MapDef*> MapList();
std::vector<EquipmentDef*> EquipmentList();
// The ids of the build's own species table, whatever the registry holds.
std::vector<std::string> AiNames();
// The credits of a flyer's kill (the rules' score "flyer").
int FlyerScore();
// Fill an empty registry with the build's own definitions.
void BuildBuiltins();
void BuildBuiltinEquipment();
// Set by the equipment reader when mods customise the equipment.
bool& EquipmentCustomised();

// ---- loading ----

// Reads the content rules of the enabled mods the first time; later calls
// do nothing. Their balance values reach the game through BalanceManager_SetValue.
void EnsureLoaded();
// The built-in definitions, every enabled mod's content, the summary line.
void LoadRules();
// Publishes balance values and prices to the game and refreshes every
// definition from the game's tables.
void SyncWithGame();
// Reads the content folder of every enabled mod of this game, in load order.
void LoadModContent();
// One usable file of a kind folder, the per-game file merged over it.
struct ContentFile {
  std::string label;  // relative to the content folder, "a.json + fernmoor/a.json" when merged
  JsonValue value;
};
// The ".json" files of contentFolder/kindFolder and of the per-game
// folder, by file name (onlyName: that name alone); one line a dropped file.
std::vector<ContentFile> ScanContentFolder(const std::string& contentFolder, const std::string& kindFolder,
                                           const Port::ModRecord& mod, const char* onlyName);
// Objects merge member by member, anything else is replaced.
void MergeJson(JsonValue& target, const JsonValue& source);
// One definition or an array of them (arrays may nest); true when every one
// was read. error receives the last failure.
bool ReadDefinitions(int kind, const JsonValue& value, const char* source, std::string* error);
bool ReadEquipmentList(const JsonValue& value, const char* source, std::string* error);
// Parses the text and reads it as definitions of the kind.
bool DefineFromText(int kind, const std::string& text, const char* source, std::string* error);
// Empties the registry, restores the game's own balance values and loads
// everything again; asked while a hunt runs it waits for the hunt's end.
void Reset();
// The hunt's beginning (Game::StartLoading) and end (Game::Exit): a reset
// asked in between runs at the end.
void BeginHunt();
void EndHunt();
// True when a file name a mod gives (a model file, a call sound) is a plain
// name that the file manager finds among the data's own files: no "/",
// backslash, ":", ".." or control byte.
bool IsPlainFileName(const std::string& name);

// ---- definitions ----

SpeciesDef* ReadSpecies(const JsonValue& definition, const char* source, std::string* error);
WeaponDef* ReadWeapon(const JsonValue& definition, const char* source, std::string* error);
// A new or changed map; null with the reason in error. A too-long terrain
// of an existing added map is said and kept out, and the read succeeds.
MapDef* ReadMap(const JsonValue& definition, const char* source, std::string* error);
// At most 11 characters, only letters, digits, "_" and "-"; else false
// with the reason in error.
bool CheckTerrainName(const std::string& id, const std::string& terrain, std::string* error);
// One entry of a map's "times": 0 dawn, 1 day, 2 night.
int ReadTimeOfDay(const JsonValue& value);
EquipmentDef* ReadEquipment(const JsonValue& definition, const char* source, std::string* error);
// False (nothing changed) only when the rules are not an object.
bool ReadRules(const JsonValue& rules, const char* source, std::string* error);
// A "hunt" value into a hunt-rules record: what it gives is set and
// flagged; the bonus counts are clamped in any case. source names who
// gave it in the lines of clamped counts.
void ReadHuntRules(const JsonValue& hunt, SpawnRules& record, const char* source = nullptr);
// Every kind of object the definition readers read, with the keys each
// takes: "species", "species.card", "weapon", "map", "map.resident",
// "equipment", "rules" and its parts, "hunt" and "hunt.bonus".
std::vector<ReaderKeyTable> ReaderKeys();
// The keys whose form the check of a mod's definitions and rules.json
// knows, for each kind ReaderKeys names (a key outside them is said as
// unknown): the same as the readers' tables of those kinds.
std::vector<std::string_view> CheckedKeys(const std::string& kind);
// A balance value of the rules, published at once when the registry is
// loaded; false for a null or empty name and for a value outside the
// name's range (BalanceBounds), which changes nothing.
bool SetBalance(const char* name, double value);
// The game's balance value of exactly that name, -1 when there is none.
double GetBalance(const char* name);

// ---- the ranges of the rules' numbers ----
// What a definition, a rules file or a script may give; a value outside is
// refused, with a line that names where it came from, and the value before
// it is kept.

// The score rules' factors (multiplier, unlicensed, combo): 0 up to this.
constexpr double kMostScoreFactor = 1000;
// A score bonus in percent.
constexpr double kLeastScoreBonus = -100;
constexpr double kMostScoreBonus = 10000;
// A price scale: 0 up to this.
constexpr double kMostPriceScale = 1000;
// A species' trophy points (the species field table's bound).
constexpr double kMostTrophyScore = 1000000;
// The range of the game's balance value of that name: credits, prices and
// costs 0 up to 999,999,999, trophy points 0 up to kMostTrophyScore, score
// bonuses kLeastScoreBonus up to kMostScoreBonus, a species' health from
// 0.001, a weapon's power from 0, its precision up to 2, its rate from
// 0.001, its rounds from 0, the run speed 0 up to 100; every other value
// within the float's range (a NaN bound: none beyond it).
void BalanceBounds(const char* name, double* min, double* max);
// Why the value cannot be the balance value of that name (its text in
// why), or true when it can.
bool TakeBalance(const char* name, double value, char* why, std::size_t size);

// A game's type (below 36, and 41; in Rimefall 40 too) or one a species or
// weapon definition has.
bool IsTypeTaken(int type);

// ---- prices ----

// The game's balance value of exactly that name, else the fallback.
double BalanceValueOr(const char* name, double fallback);
std::string WeaponBalanceName(const WeaponDef* weapon);
// The game's species or weapon values of the definition's type, with the
// definition laid over them, read back into it; built-in prices no
// definition set from the balance table.
void RefreshSpecies(SpeciesDef* species);
void RefreshWeapon(WeaponDef* weapon);
void RefreshMapPrice(MapDef* map);
// The rules' balance values and every price a definition set, into the
// game's balance table.
void PublishPrices();
// One row of the game's balance table, set or added.
void SetGameBalance(const char* name, double value);

// The content listing: one row per species, weapon, map and equipment item.
std::string DumpListing();

// ---- prices and licences ----
// Kinds here are Content::Kind (0 species, 1 weapon, 2 map); a menu kind
// is the hunt menu's (0 areas, 1 species, 2 weapons).

// The price times the scale in single precision, halves away from zero.
int ScalePrice(int price, float scale);
// The scaled price of the definition, -1 for an unknown kind or id.
int Price(int kind, const char* id);
int AmmoPrice(const char* id);
// Sets the unscaled price and publishes it; false for an unknown id.
bool SetPrice(int kind, const char* id, int price);
bool SetAmmoPrice(const char* id, int price);
// The id of the definition on that hunt-menu button (maps, huntable
// species, weapons), null for none; its scaled price and Content::Kind.
const std::string* ItemAtButton(int menuKind, int index, int* price, int* kind);
// "species", "weapon", "map", else "?".
const char* KindName(int kind);
// Does the player hold the licence: the profile for the game's own
// buttons, the licence sets for the others.
bool IsUnlocked(int kind, const char* id);
void SetUnlocked(int kind, const char* id, bool flag);
// The licence sets of added content.
Licences& GetLicences();
// Menu kinds. Records a bought licence of the added item on the button.
void GrantLicence(int menuKind, int index);
// False when no item is on the button; true when it is free; otherwise
// whether its id is in the licence set of its kind.
bool HasLicence(int menuKind, int index);
// -1 for a species type that no definition covers, else at least 0.
int TrophyPriority(int speciesType);

// ---- equipment in use ----

// Switched on in the hunt menu (a hidden item never is).
bool IsEquipped(const EquipmentDef* item);
// A hidden item cannot be switched on; switching it off is allowed.
void SetEquipped(EquipmentDef* item, bool flag);
// The same without touching the menu: the revision moves and the hunt
// set-up refreshes at its next frame (for calls from scripts, which may
// run while the menu walks its cells).
void SwitchEquipment(EquipmentDef* item, bool flag);
// In use in the running hunt.
bool IsEquipmentActive(const char* id);
// The prices of the switched-on items, unscaled; 0 in observer mode or
// while no mod customised the equipment.
int EquipmentPriceTotal();

// ---- the content save file ----

// The file beside veldrakken.st. Read after every load of the save file
// (which repairs the profile's trophy slots), written after every save;
// nothing is written before the first read of the run.
void Load();
void Save();
std::string SaveFilePath();
// Forgets that the file was read, as a new run starts: for the tests, whose
// runs share one process.
void ForgetSaveFileRead();
// The text Save writes (the trophy weapons refreshed from the profile).
std::string SaveText();
// The trophy form of the file.
void TrophyToJson(JsonValue& result, const TrophyItem& trophy, int locked, const std::string& species);
// The kill scoring made this trophy: the added weapon in the hunter's
// slot that took it is kept for the save.
void NoteTrophyWeapon(const TrophyItem& trophy);
const std::array<TrophyWeapon, 24>& TrophyWeapons();
const std::vector<JsonValue>& Orphans();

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

// ---- the hunt's set-up and placement ----

// The map of the running hunt (Rimefall: else the selected area's), null
// when none or its id is unknown.
MapDef* CurrentMap();
// True when mods set something that concerns a hunt on the map (null: no
// map): hunt rules, an added map or its residents, huntable list or own
// rules, an added licensed species or one with spawn settings.
bool HuntFollowsRules(const MapDef* map);
// The global hunt rules with the map's own rules laid over them.
SpawnRules HuntRulesForMap(const MapDef* map);
// The bonus species drawn for this hunt, in drawing order, repeats kept.
const std::vector<int>& BonusSpecies();
// Loads the type's character file, its base's file when it fails; the
// file used goes to loadedFile. False (with the lines) when neither works.
bool LoadCharacterModel(int type, const std::string& file, const char* baseFile, const std::string& label,
                        std::string* loadedFile);
// The loaded animations of the type are usable: false with the reason.
bool CheckAnimations(int type, int baseAnimations, std::string* reason);
// The animation count a base's ".cat" declares, 0 when it has none.
int BaseAnimationCount(const char* baseFile);
// Gives the type's character information back; a model another type
// shares stays with that type.
void ReleaseCharacterInfo(int type);
SpeciesRuntime* SpeciesRuntimeOf(const SpeciesDef* species);
// The game's own character file of a species type or a weapon slot.
const char* BuiltinSpeciesFile(int type);
const char* BuiltinWeaponFile(int slot);
// low + (high - low) times a draw of the shared generator.
float RandomInRange(const std::pair<float, float>& range);
// A type drawn by weight (weights of 0 or less never drawn), -1 for none.
int WeightedPick(const std::vector<std::pair<int, float>>& list);

// Scoring and calls.
// The global rule values of the registry, read and written through these
// references: the hunt rules, the score values, the price scales and the
// species limit of one hunt (1 ... 10).
struct HuntRulesRecord {
  SpawnRules& hunt;
  float& multiplier;
  float& unlicensed;
  float& combo;
  std::int32_t& flyer;
  PriceScale& priceScale;
  std::int32_t& maxSpecies;
};
HuntRulesRecord& HuntRules();
// The built-in type of the slot an added weapon occupies; others unchanged.
int BaseWeaponType(int type);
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
// Every species of the hunt menu is hidden: the species step is empty.
bool NoSpeciesLeft();
// The species step's heading and text while no species is left.
const char* NoSpeciesHeading();
const char* NoSpeciesText();
// The licence or budget price of the item on the cell; 0 without one.
int ButtonPrice(int kind, int index);
// The ammunition price of the weapon on the cell; 0 without one.
int AmmoPriceAtButton(int index);
// The price of the equipment in use; 0 in observer mode.
int EquipmentPrice();
// Deselects other selected weapon cells that use the same hunter slot.
void SelectWeaponButton(int index);
// Deselects and dims the cells the rules exclude for the selected area
// (RestrictToChosenArea).
void ApplyAreaExclusions();

// ---- the hunt menu's information texts ----

// Replaces the table's entry of the key: title and body from UTF-8 to the
// fonts' 8-bit text, the capitals made byte by byte.
void SetMenuText(std::map<int, MenuTextRecord>& table, int key, const std::string& title, const std::string& body);
// Four characters: "=" full, "{" half, "^" empty, for a sense of 0 ... 1.
std::string SenseBar(float value);
// The species' card: its info text with "%d" as the rounded score, else
// the composed lines of its measures and senses.
std::string SpeciesCard(const SpeciesDef& species);
// The area, species, weapon and equipment texts of content items and the
// buttons' captions from them.
void SpeciesCardText();
void EquipmentInfoTexts();
// The species, weapon and area buttons that the chosen area (or a hidden
// or missing definition) does not allow lose their selection; species
// buttons also their active look.
void RestrictToChosenArea();
// The 8-bit name of the added weapon that took the trophy of the profile
// slot, null when none or the trophy changed since; the registry keeps
// the text until its next reset.
const char* TrophyWeaponName(int slot);

// ---- the hunt menu's lists ----

// The hunt menu's kinds; any other value counts as Weapons.
enum class MenuKind : int { Areas = 0, Species = 1, Weapons = 2 };

// Where a page arrow sits: its cell, its centre's offset from the cell's
// centre in cell sizes, and its scale relative to the cell's.
struct ArrowCell {
  int cell = 0;
  float dx = 0, dy = 0;
  float size = 1;
};

// A step's grid: the cells one page fills (row * 6 + column of the screen's
// 20 x 6 grid), the game's own button of each on page 0, the arrows and the
// step's control mask.
struct MenuLayout {
  std::vector<int> cells;
  std::vector<int> firstPage;
  ArrowCell leftArrow, rightArrow;
  int mask = 0;
};
const MenuLayout& GetMenuLayout(int kind);

using EquipmentPage = std::array<EquipmentDef*, 4>;

class PageArrow;

// The hunt menu's pages, one record per build for the whole process.
struct HuntMenuState {
  std::array<std::vector<std::vector<int>>, 3> pages;  // button per cell, -1 empty
  std::array<int, 3> currentPage{0, 0, 0};
  bool pagingActive = false;
  int pagesRevision = 0;
  int menuRevision = 0;
  std::vector<EquipmentPage> equipmentPages;  // registry records, null = empty slot
  int equipmentPage = 0;
  int equipmentRevision = 0;
  bool equipmentReady = false;

  // The drawing side: the generated sprites (made once a process), the six
  // page arrows of the last set-up (the menu owns them), the equipment
  // page's own controls, -1 or empty until made.
  std::array<int, 2> arrowSprites{-1, -1};  // left, right
  std::array<int, 2> dotSprites{-1, -1};    // off, on
  std::array<std::array<PageArrow*, 2>, 3> pageArrows{};
  // The arrows' touch controls, reused by the next set-up in the same
  // build of the control registry.
  std::array<std::array<int, 2>, 3> arrowControls{{{-1, -1}, {-1, -1}, {-1, -1}}};
  int arrowControlsBuild = -1;
  std::vector<std::pair<int, int>> toggleControls;  // button, picture
  std::array<int, 2> equipmentArrowButtons{-1, -1};
  std::array<int, 2> equipmentArrowIcons{-1, -1};
  std::array<int, 5> equipmentDots{-1, -1, -1, -1, -1};
  // The control registry's build the controls above belong to.
  int controlsBuild = -1;
  // Once set the menu's own four equipment toggles are shown and hidden
  // from here.
  bool builtinTogglesManaged = false;
  // Kept for the whole process: icons made sprites (icon -> sprite name),
  // the sprite lists loaded and the icons whose error was said.
  std::map<std::string, std::string> iconSprites;
  std::set<std::string> loadedSpriteLists;
  std::set<std::string> reportedIcons;
};
HuntMenuState& GetHuntMenuState();

// The definition on a hunt-menu button (species: huntable ones only), null
// for none or a negative index.
MapDef* MapAtButton(int index);
SpeciesDef* SpeciesAtButton(int index);
WeaponDef* WeaponAtButton(int index);
// The species type on the species button, -1 for none.
int SpeciesTypeAtButton(int index);
// For a button past the game's own of the kind that a definition has:
// writes the definition's id into out (32 bytes, at most 31 characters
// kept) and answers true; false otherwise.
bool AddedItemAtButton(int kind, int index, char* out);
// Hidden (true for none); the sort order (0 for none).
bool HiddenAtButton(int kind, int index);
int OrderAtButton(int kind, int index);
// Rebuilds the three steps' pages: page 0 the game's own arrangement less
// hidden items, then the added items by order; the revision it built for.
int BuildMenuPages();
// Page 0 the game's four items, then the added ones by order, four a page.
void BuildEquipmentPages();
// The hunt screen's set-up of the equipment: page 0, the pages rebuilt, and
// the menu's own switches of built-in items a mod hid or gave a default.
void ResetEquipmentPage();
// The content equipment toggles on show: (button control, item) per
// filled slot of the equipment page, none on page 0 or before they exist.
std::vector<std::pair<int, EquipmentDef*>> VisibleEquipmentToggles();
// Once a frame on the hunt screen: the equipment pages, their arrows, dots
// and toggles, and the menu's own toggles while mods manage them.
void UpdateEquipmentPage();
// The equipment page's arrow buttons, arrow pictures and five dots.
std::array<int, 9> EquipmentPageControls();
// The menu's own button and picture of built-in equipment item i (0
// camouflage, 1 cover scent, 2 tranquilizer, 3 radar); -1 for others.
void BuiltinToggleControls(int item, int& button, int& picture);

// ---- the hunt menu's cells and icons ----

// The look of a hunt-menu button: sprite names (empty: keep the button's),
// the tint and whether it is hidden (true without a definition).
struct ButtonLook {
  std::string icon;
  std::string iconLocked;
  const IconColor* iconColor = nullptr;
  bool hidden = true;
};
ButtonLook GetButtonLook(int kind, int index);
// A ".tga" image icon becomes a sprite of its own (made once, sized like a
// menu cell) and its name is answered; any other icon is a sprite name.
std::string IconSprite(const std::string& icon);
// The icon when it names a sprite (or is empty), else the fallback, the
// first time with an error line.
std::string CheckIcon(const std::string& icon, const std::string& fallback);
// The sprite lists the rules name, each once a process.
void LoadRuleSprites();
// The signed distance of (x, y) to a closed outline, negative inside.
float ArrowOutlineDistance(const std::vector<std::pair<float, float>>& outline, float x, float y);
// The generated page pictures: 128 x 128 and 32 x 32 RGBA, rows top first.
std::vector<std::uint8_t> ArrowImage(bool left);
std::vector<std::uint8_t> DotImage(bool on);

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
