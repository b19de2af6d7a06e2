#pragma once
// The scripts' zone, group and population libraries over the population
// system (Port/World/World3.h): Zone and Group objects that hold only the
// record's id and look it up again on every use, the plain copy of an
// option table that the system's JSON readers take, and the random points
// that the zone methods share with the world library. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <lua.hpp>

namespace world3 {
struct Zone;
struct Population;
struct GroupSpec;
}  // namespace world3

namespace Scripts {

// The object types: a full userdata of one ObjectId, the metatable names
// the kind; the registry tables cache one object per id (weak values).
constexpr const char* kZoneType = "Zone";
constexpr const char* kGroupType = "Group";
constexpr const char* kZoneCache = "veld.zones";
constexpr const char* kGroupCache = "veld.groups";
struct ObjectId {
  std::int32_t id;
};

// What scripts may make in the population system, per mod: the records
// live in C++ memory, outside the scripts' memory cap.
constexpr int kMaxGroupsPerMod = 1024;
constexpr int kMaxRulesPerMod = 1024;
// A list of ids or creature slots kept while objects are pushed: a plain
// array, as a Lua error raised by a push skips C++ destructors. The system
// totals bound it (1024 zones, 1024 creature slots).
struct IdList {
  static constexpr int kCapacity = 1024;
  int count = 0;
  int items[kCapacity];
  void Add(int id) {
    if (count < kCapacity) items[count++] = id;
  }
};
// The owner of what a script makes when no mod's code runs.
constexpr int kNoModOwner = 1000000;
// Deepest a plain copy goes below the value copied.
constexpr int kMaxPlainDepth = 64;

// The script zones, groups and rules of an earlier state go, the caches,
// the two object types and the zone, group and population libraries are
// made (once for every new Lua state).
void RegisterZones(lua_State* L);
// The owner of a record a script makes now: the running mod, else
// kNoModOwner; and that mod's id (empty for none).
int ScriptOwner();
const char* ScriptOwnerModId();

// The zone named by the value: a Zone object of a live zone, or a zone's
// name; null for anything else. Never raises.
world3::Zone* ToZone(lua_State* L, int index);
// The id of the Zone object at index (any zone, live or gone), or 0.
int ZoneObjectId(lua_State* L, int index);
// Pushes the value's plain copy for JSON: Zone objects become their zone's
// name ("" when gone), other full userdata are left out of tables, and
// with skip the keys "members" and "leader" of the top level. Past
// kMaxPlainDepth levels it raises "json: nested too deeply (a cycle?)".
void PushPlainValue(lua_State* L, int index, bool skip, int depth = 0);
// The table at index (the standard argument error otherwise) as compact
// JSON of its plain copy with skip; the text is left on the stack top. A
// number no float holds raises "<label>: <member>: <v> is not a usable
// number" first (CheckTableNumbers).
const char* TableToJson(lua_State* L, int index, std::size_t* size, const char* label);

// The body of zone.circle, zone.box, zone.polygon and zone.terrain (kind
// "circle", "box", "polygon" or "terrain"); one result.
int ReadZoneShape(lua_State* L, const char* kind);
// Makes the zone of the JSON definition and pushes its object (nil when
// it was not found after adding); one result.
int CreateZoneFromJson(lua_State* L, const char* json, std::size_t size);
// Writes x, z or radius of the circle zone of the id from the value at
// valueIndex; what names the write in the messages ("zone.x", "z:set").
void SetCircleField(lua_State* L, int zoneId, const char* key, int valueIndex, const char* what);

// Which creatures z:creatures and z:count keep.
struct ZoneCreatureFilter {
  int species = -1;  // -1 any
  int team = -1000;  // -1000 any
  bool dead = false;
  bool all = false;
};
// The filter at argument 2; an unknown species raises "unknown species ...".
ZoneCreatureFilter ReadZoneCreatureFilter(lua_State* L);
// The slots of the creatures in the zone that the filter keeps, in slot
// order; empty outside a hunt or for a zone not of this map.
std::vector<int> ZoneCreatures(const world3::Zone& zone, const ZoneCreatureFilter& filter);

// The routine's option state: the option zone's terrain conditions, the
// hunter distances (0: no limit) and the species (-1: none).
struct RandomPointOptions {
  const world3::Zone* conditions = nullptr;
  float minHunterDistance = 0;
  float maxHunterDistance = 0;
  int species = -1;
  float hunterX = 0, hunterZ = 0;
  const world3::Zone* area = nullptr;  // for AcceptRandomPointInZone
};
bool AcceptRandomPoint(float x, float z, void* options);
bool AcceptRandomPointInZone(float x, float z, void* options);
// Draws a point of the zone of the id (0: the whole map) that passes the
// options at optionsIndex and pushes x and z; 2, or 0 with nothing pushed
// when none was found or no hunt runs.
int RandomPoint(lua_State* L, int zoneId, int optionsIndex);
// world.randomPoint, world.slope and world.nearWater on the world table at
// the stack top.
void RegisterWorldTerrain(lua_State* L);

// The group settings of an option table's JSON (TableToJson) read into
// settings for group.create and g:set; warnings are logged for the running
// mod as "group: ...", a refusal answers false with the reader's message.
// No Lua call: the caller raises "group: %s" once its records are gone.
bool ReadGroupOptions(const char* json, std::size_t size, world3::GroupSpec& settings, char (&failure)[1024]);
// The group library, the Group methods and the Group metatable's
// functions (GroupLibrary.cpp), for RegisterZones.
void RegisterGroupType(lua_State* L);
void RegisterGroupLibrary(lua_State* L);
// The population library (PopulationLibrary.cpp), for RegisterZones.
void RegisterPopulationLibrary(lua_State* L);
// The rule named by argument 1, else "no population ...".
world3::Population& CheckPopulation(lua_State* L);
void PushPopulation(lua_State* L, const world3::Population& rule);
// The shared __eq of Zone and Group objects: the same type and id.
int ObjectEqual(lua_State* L);

}  // namespace Scripts
