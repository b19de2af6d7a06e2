#pragma once
// The population rules and the groups as the hooks and the zone events use
// them. The registry of the rules and the groups are not built yet; their
// calls answer from the stand-in in Interim/Populations.cpp.
#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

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

// A creature a rule placed: its slot and the type it had then.
struct PopulationMember {
  std::int32_t character = -1;
  std::int32_t type = -1;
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
};

// What the placement test of a rule's creatures needs besides the point.
struct SpawnPointTest {
  const Population* rule = nullptr;
  std::int32_t speciesType = -1;  // for the game's own place test
  float minHunterDistance = 0;
  float maxHunterDistance = 0;  // above 0: the farthest from the hunter
};

// ---- the JSON readers ----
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
// has no id, and handed to the registry, counted in ruleCount.
void ReportPopulationEntry(const rapidjson::Value& entry, const std::string& displayName, const Port::ModRecord& mod,
                           int& ruleCount, std::string& message);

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
bool HasPopulations();
// Registers a copy of the rule; warning is for the caller to show.
bool AddPopulation(const Population& rule, std::string& warning);
// Reads the mods' population files and picks the rules of the hunt.
void SelectHuntPopulations();
void ClearPopulationMembers();
void UpdatePopulations();
void PlaceHuntPopulations();
// A planned spawn of the game's own; true when it is cancelled.
bool PlanGameSpawn(int* type, bool nearPlayer, int* count);

// ---- script events ----
// Whether a script handles the event.
bool HasEventHandlers(const char* event);
// Raises "zone_enter" or "zone_leave" for the zone and a character slot
// (-1: the hunter).
void EmitZoneEvent(const char* event, int zoneId, int character);

}  // namespace world3
