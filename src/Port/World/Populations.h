#pragma once
// The population rules: the readers of the mods' files, the registry that
// keeps the rules of a game build and places their creatures, and the
// events the scripts see of it.
#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Port/Content/KeySet.h"
#include "Port/Scripts/EventNames.h"
#include "Port/World/Zones.h"

namespace Port {
struct ModRecord;
}

namespace world3 {

// ---- limits of what the mods' files may hold ----
constexpr int kMaxNesting = 256;
constexpr unsigned long long kMaxFileBytes = 16ull * 1024 * 1024;
constexpr int kMaxSpawnFiles = 256;
constexpr int kMaxPopulationEntries = 4096;
constexpr int kMaxZoneEntries = 4096;
constexpr int kMaxListStrings = 256;
constexpr int kMaxPolygonPoints = 256;
constexpr int kMaxCount = 1024;  // "count", "groups" and "size"
constexpr float kMaxWaterDistance = 16384;  // "nearWater" and "awayFromWater"
constexpr float kMinRespawnDelay = 1;

// How the creatures of a group behave together.
struct GroupSpec {
  std::int32_t kind = 0;       // 0 group, 1 herd, 2 pack
  std::int32_t formation = 0;  // 0 loose, 1 line, 2 column, 3 wedge, 4 circle, 5 free
  float spacing = 0;
  float spread = 0;
  bool sharedAlert = true;
  std::int32_t flee = -1;  // 0 off, 1 each on its own, 2 together; -1 the kind's way
  std::int32_t hunt = -1;  // 1 hunts, 0 never; -1 the kind's way
  bool huntHunter = true;
  std::vector<std::int32_t> prey;
  float huntRange = 8000;
  bool surround = true;
  std::int32_t attackers = 1;
  float turnTime = 5;
  float ring = 0;
  std::string territory;
  float leash = 0;
  std::vector<std::string> avoid;
  float regroup = 0;
  float wary = 0;
  bool drive = false;
  float feedTime = 20;
  float huntCooldown = 60;
};

// A range of a rule, drawn when its creatures are placed.
struct FloatRange {
  float min = 1;
  float max = 1;
};

// A creature a rule placed: its slot, the type it had then and the slot's
// serial, so that a later creature in the same slot is not taken for it.
struct PopulationMember {
  std::int32_t character = -1;
  std::int32_t type = -1;
  std::uint32_t serial = 0;
};

// One population rule: which creatures of one species a hunt gets, where,
// when, in which groups, and whether they come back. The fields after
// `speciesCap` are the registry's; no key sets them.
struct Population {
  std::string id;
  std::int32_t ownerMod = -1;  // below 0 a file's rule, else the script's mod
  std::string mod;
  std::string species;  // as written: a name, a content id or a type number
  std::vector<std::int32_t> areas;
  std::vector<std::string> maps;
  std::int32_t time = 7;  // 1 dawn, 2 day, 4 night
  float chance = 1;
  FloatRange groups;
  FloatRange size;
  bool replace = false;
  bool survive = false;
  std::vector<std::string> zones;
  std::int32_t water = 1;  // 0 any, 1 land only, 2 water only
  float nearWater = 0;
  float awayFromWater = 0;
  float minHeight = -3.4028235e38f;
  float maxHeight = 3.4028235e38f;
  float maxSlope = -1;
  float minHunterDistance = 8192;
  float maxHunterDistance = 0;
  bool grouped = false;
  std::string groupText;
  bool respawn = false;
  float respawnDelay = 120;
  float respawnMinHunterDistance = 10000;
  std::int32_t respawnMax = -1;
  std::int32_t cap = 0;
  std::int32_t speciesCap = 0;
  bool removed = false;
  bool active = false;
  std::int32_t speciesType = -1;
  std::int32_t target = 0;
  std::vector<PopulationMember> members;
  std::int32_t lastLiving = 0;
  float respawnTimer = 0;
  std::int32_t respawned = 0;
  bool failureSaid = false;  // a failed respawn was said; quiet until one is placed
};

// What the placement test of a rule's creatures needs besides the point.
struct SpawnPointTest {
  const Population* rule = nullptr;
  std::int32_t speciesType = -1;  // for the game's own place test
  float minHunterDistance = 0;
  float maxHunterDistance = 0;  // above 0: the farthest from the hunter
};

// ---- the JSON readers ----
// Every kind of object the population and zone readers read, with the
// keys each takes: "file" (a file's top level), "population", "where",
// "respawn", "zone" and its "zone.circle", "zone.box", "zone.point",
// "zone.terrain" and "zone.creatures", and "group" (group settings). A
// kind may come in several tables.
std::vector<Content::ReaderKeyTable> ReaderKeys();
// One text for each member of a population or zone entry, and of the
// objects within it, that the readers do not know or cannot take in the
// form given ("unknown key "where.zonez", passed over"); the readers pass
// over such a member and read the rest.
std::vector<std::string> CheckPopulationKeys(const rapidjson::Value& entry, bool wholeFile = false);
std::vector<std::string> CheckZoneKeys(const rapidjson::Value& entry);
// The keys whose form that check knows, for each kind ReaderKeys names:
// the same as the readers' tables of that kind.
std::vector<std::string_view> CheckedKeys(const std::string& kind);
// The tables of the file's top level and of the games filter.
void AddFileKeyTables(std::vector<Content::ReaderKeyTable>& tables);
// The text as one JSON document (comments and trailing commas allowed, no
// deeper than kMaxNesting); on failure message holds the error.
bool ParseJsonText(const std::string& text, rapidjson::Document& document, std::string& message);
// The object's member of exactly the name; null when none or no object.
const rapidjson::Value* FindMember(const rapidjson::Value& object, const char* name);
// Each reader sets out and answers true for a member of its type; a
// number out takes no value of leaves out as it was and, with warnings
// given, adds "<name>: <value> is out of range; ".
bool GetFloat(const rapidjson::Value& object, const char* name, float& out, std::string* warnings = nullptr);
bool GetInt(const rapidjson::Value& object, const char* name, int& out, std::string* warnings = nullptr);
bool GetString(const rapidjson::Value& object, const char* name, std::string& out);
bool GetBool(const rapidjson::Value& object, const char* name, bool& out);
// A string, or an array's strings and integers as decimal text; the first
// kMaxListStrings, with a warning naming the member when given.
std::vector<std::string> GetStringList(const rapidjson::Value* value, const char* name = nullptr,
                                       std::string* warnings = nullptr);
// A number n gives [n, n], an array its first two numbers, in order.
bool GetRange(const rapidjson::Value& object, const char* name, float& low, float& high,
              std::string* warnings = nullptr);
// "areas", "area", "maps" and "map": numbers to areas, strings to maps.
void ReadAreaList(const rapidjson::Value& object, std::vector<std::int32_t>& areas, std::vector<std::string>& maps,
                  std::string* warnings = nullptr);
void ReadTerrainFilter(const rapidjson::Value& object, Zone& zone, std::string* warnings = nullptr);
// A species by type number, content id or name; -1 when none has it.
int ParseSpeciesRef(const std::string& text);

// ---- the mods' population files ----
// At a hunt start: the zones the files made are dropped, and every enabled
// mod's populations.json, zones.json and spawns/*.json are read again.
void LoadPopulationFiles();
// One file's text under its display name ("<mod folder>/<file>"); a bare
// array is a list of zones in zones.json, of populations elsewhere. The
// counts go on from BeginPopulationLoad.
void ReadPopulationFile(const std::string& displayName, const std::string& text, bool zonesFile,
                        const Port::ModRecord& mod);
// Starts the counts of a load: rules, files and the entries of each kind.
void BeginPopulationLoad();
// The rules read since BeginPopulationLoad.
int PopulationLoadRules();
// The "games" and "game" lists name the running game, or are empty.
bool AppliesToThisGame(const rapidjson::Value& object);
// One population entry of a file: read, its lines logged, named when it
// has no id, and handed to the registry, counted in ruleCount; a file's
// top level that is the entry (wholeFile) may hold the file's keys too.
void ReportPopulationEntry(const rapidjson::Value& entry, const std::string& displayName, const Port::ModRecord& mod,
                           int& ruleCount, std::string& message, bool wholeFile = false);

// ---- zones and group settings ----
bool ReadZone(const rapidjson::Value& value, Zone& zone, std::string& message);
bool ReadGroupSpec(const rapidjson::Value& value, GroupSpec& spec, std::string& message);
bool ParseZoneText(const std::string& text, Zone& zone, std::string& message);
bool ParseGroupText(const std::string& text, GroupSpec& spec, std::string& message);
// One population entry into rule, which holds the defaults; warnings are
// appended to message, a refusal replaces it and answers false.
bool ReadPopulation(const rapidjson::Value& value, Population& rule, std::string& message);
bool ParsePopulationText(const std::string& text, Population& rule, std::string& message);
// The vocabularies: false, and kind or formation unchanged, for an
// unknown name.
bool ParseGroupKind(const std::string& name, int& kind);
bool ParseFormation(const std::string& name, int& formation);
const char* GroupKindName(int kind);
const char* FormationName(int formation);
const char* GroupMoodName(int mood);

// ---- placing a rule's creatures ----
// Whether a creature of the rule may stand at the point; context is a
// SpawnPointTest (so that the test can go to Zone::RandomPoints as it is).
// A point off the playable map square is never accepted.
bool AcceptsSpawnPoint(float x, float z, void* context);
// The slot is a creature of the table that is in use and alive.
bool IsCreatureAlive(int character);

// ---- groups ----
bool HasGroups();
void DisbandAllGroups();
void UpdateGroups();
void MoveGroupsAfterAI();
// The id of the character's group, -1 for none.
int GroupOfCharacter(int character);

// ---- the registry of population rules ----
// Any record in the list, removed ones included.
bool HasPopulations();
// Registers a copy of the rule; warning is for the caller to show. False
// (with the reason in warning) only when the list holds kMaxPopulationEntries
// records, those pending removal in a walk included, and none of the id is
// replaced at once. addedId, when given, gets the rule's id: the
// definition's own or the name given to it.
bool AddPopulation(const Population& rule, std::string& warning, std::string* addedId = nullptr);
// The rules not removed, in list order; valid until the next purge.
std::vector<Population*> ListPopulations();
Population* FindPopulation(const std::string& id);
// The owner's records in the list, those pending removal included.
int CountPopulationRecords(int owner);
// Marks the first listed rule of the id removed.
bool RemovePopulation(const Population& rule);
// -2: every script-made rule; 0 or more: that mod's; other owners nothing.
void RemovePopulationsOfMod(int owner);
// Keeps copies of the script-made rules for a restart and withdraws them.
void DetachScriptPopulations();
int CountLivingMembers(const Population& rule);
std::vector<int> LivingMembers(const Population& rule);
// Reads the mods' population files and picks the rules of the hunt.
void SelectHuntPopulations();
// Whether the rule takes part in the running hunt (resets it first).
bool TakesPartInHunt(Population& rule);
// Deletes the removed records (only at walk depth 0).
void PurgeRemovedPopulations();
// The file rules marked removed, purged when no walk runs.
void WithdrawFilePopulations();
// The walks over the list that run now.
int PopulationWalkDepth();
void ClearPopulationMembers();
void UpdatePopulations();
// Recounts the living members and raises population_changed.
void NotifyPopulationChange(Population& rule, int change, const char* reason, int creature);

// Holds a walk over the population list open: while one runs, removed
// rules are only marked; the last one to end purges them.
class PopulationWalk {
 public:
  PopulationWalk();
  ~PopulationWalk();
  PopulationWalk(const PopulationWalk&) = delete;
  PopulationWalk& operator=(const PopulationWalk&) = delete;
};

// ---- placing the rules' creatures ----
constexpr int kMaxPlannedCount = 64;   // creatures after a spawn_planned answer
constexpr int kMaxSpawnGroups = 1024;  // groups one SpawnPopulation asks for
void PlaceHuntPopulations();
// A script's spawn of n groups; the number of creatures placed.
int SpawnPopulation(Population& rule, int groups, const char* source);
int SpawnGroups(Population& rule, int groups, const char* source);
// The creatures placed, 0 when a script cancelled or emptied the group, or
// one of these when no group could be placed.
constexpr int kNoPlace = -1;
constexpr int kTableFull = -2;
int SpawnGroup(Population& rule, int count, const char* source);
// A planned spawn of the game's own; true when the game places nothing
// itself (count then holds the number the population system placed).
bool PlanGameSpawn(int* type, bool nearPlayer, int* count);
// The replaced species and the game's creatures left out for them.
bool IsSpeciesReplaced(int type);
int LeftOutCount(int type);
// Whether the new game's first placement runs.
bool IsNewGamePlacement();
// The species' character info has a model and an animation.
bool IsSpeciesLoaded(int type);
// The living creatures of the type in the whole character table.
int CountLivingOfType(int type);

// ---- script events ----
// A planned spawn shown to spawn_planned.
struct SpawnPlan {
  std::int32_t speciesType = -1;
  std::int32_t count = 0;
  bool hasPosition = false;
  float x = 0, z = 0;
  bool nearPlayer = false;
  std::string source;
  std::string rule;
  std::string group;
  bool cancelled = false;
};
// Raises spawn_planned and reads the answer back into plan.
void EmitSpawnPlanned(SpawnPlan& plan);
void EmitPopulationChanged(const Population& rule, int speciesType, int count, int change, const char* reason,
                           int creature);

// Whether a script handles the event.
bool HasEventHandlers(const char* event);
// Raises "zone_enter" or "zone_leave" for the zone and a character slot
// (-1: the hunter).
void EmitZoneEvent(Scripts::EventName event, int zoneId, int character);

}  // namespace world3
