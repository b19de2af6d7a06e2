#pragma once
// The zones of the population files and the scripts: named areas of the
// hunting map with their shapes and terrain filters, kept in one zone map
// ordered by id; the terrain tests the filters use; and the population
// system's own random generator with the random points drawn in a zone.
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace world3 {

// The playable map square (the four outer cells of the map lie outside).
constexpr float kMapMin = 1024.0f;
constexpr float kMapMax = 261120.0f;
// The zone map holds at most this many zones, and the zones of one mod (its
// files' and its scripts') at most a share of them.
constexpr int kMaxZones = 1024;
constexpr int kMaxZonesPerMod = 256;
// The zone kinds.
constexpr int kZoneCircle = 0;
constexpr int kZoneBox = 1;
constexpr int kZonePolygon = 2;
constexpr int kZoneMap = 3;

struct ZonePoint {
  float x = 0;
  float z = 0;
};

// One zone. The fields after `predator` are the occupancy state of the
// enter and leave events.
struct Zone {
  std::int32_t id = 0;
  std::string name;
  std::int32_t owner = -1;  // -1 a file's zone, else the script's mod index (1000000: no mod)
  std::string mod;
  std::string file;  // the file that gave a file's zone, as the lines name it
  std::int32_t kind = kZoneCircle;  // circle, box, polygon, map; any other value is the map
  float x = 0, z = 0;
  float radius = 0;
  float x1 = 0, z1 = 0, x2 = 0, z2 = 0;
  std::vector<ZonePoint> points;
  float minY = -3.4028235e38f, maxY = 3.4028235e38f;
  std::int32_t water = 0;  // 0 any, 1 land only, 2 water only
  float minHeight = -3.4028235e38f, maxHeight = 3.4028235e38f;
  float maxSlope = -1;
  float nearWater = 0;
  float awayFromWater = 0;
  std::vector<std::int32_t> areas;
  std::vector<std::string> maps;
  bool hunter = true;
  bool creatures = false;
  bool anyCreature = false;
  std::vector<std::int32_t> species;
  std::int32_t team = -1000;
  std::int32_t group = -1;
  std::int32_t predator = -1;
  bool hunterInside = false;
  std::bitset<1024> inside;

  // Whether one of the terrain filters is set.
  bool HasFilter() const;
  // Whether the point lies in the shape and passes the filters; y is the
  // tested height when hasY, else the ground height is.
  bool Contains(float px, float pz, float py, bool hasY) const;
  // The smallest box around the zone on the ground plane.
  void GetBounds(float& minX, float& minZ, float& maxX, float& maxZ) const;
  void GetCentre(float& cx, float& cz) const;
  // Whether the zone is meant for the running hunt's area or map.
  bool AppliesToMap() const;
  // A point of the zone within tries draws, which accept (when given) also
  // takes; false when none is found or the zone misses the map square.
  using AcceptPoint = bool (*)(float x, float z, void* user);
  bool RandomPoints(int tries, float& outX, float& outZ, AcceptPoint accept = nullptr, void* user = nullptr) const;
};

// The zone map. AddZone normalises the record and answers its id; a zone
// under an existing name replaces it and keeps its id and occupancy. With
// kMaxZones zones, or the zone's mod at its share, a zone of a new name is
// not added (said once) and the answer is 0; LastZoneRefusal says why.
int AddZone(Zone zone);
const std::string& LastZoneRefusal();
bool RemoveZone(int id);
// -2: every zone a script made; 0 or more: that owner's; else nothing.
void RemoveZonesOfMod(int owner);
// Every zone read from the files.
void RemoveFileZones();
std::vector<Zone*> ListZones();
Zone* FindZone(int id);
Zone* FindZoneByName(const std::string& name);
// Grows with every zone added, replaced or removed: a zone pointer kept
// since the same version still points at that zone.
std::uint64_t ZoneMapVersion();
bool HasZones();
// Tracks the hunter and the creatures in the zones and raises
// "zone_enter" and "zone_leave" (once a frame while a hunt runs).
void ZoneEvents();
// Clears the hunter and creature occupancy of every zone.
void ClearZoneOccupancy();

// The terrain under a point.
float GroundHeightAt(float x, float z);
bool IsWaterAt(float x, float z);
bool IsNearWater(float x, float z, float radius);
float TerrainSlopeAt(float x, float z);
// The cells IsNearWater looked at since the start of the run.
std::uint64_t NearWaterCellsVisited();

// The population system's random generator (main thread only).
void SetSeed(std::uint32_t seed);
float NextRandom();
int RandomIntInRange(float low, float high);
// The seed of a new game: from the clock, or a fixed number while a test
// script or a recording runs, so that such a run repeats.
std::uint32_t NewGameSeed();
// The generator's state, for the tests.
std::uint32_t RandomState();

// A hunt is on: the hunt stage, a hunter, not in the trophy room.
bool IsHuntRunning();
// Whether the species counts as a predator; false outside 0 to 255.
bool IsPredatorSpecies(int type);

}  // namespace world3
