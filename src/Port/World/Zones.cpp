// The zone map, the point test with its terrain filters, the terrain
// queries and the population system's random generator.
#include "Port/World/Zones.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "Core/AppCore.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/World/Populations.h"

namespace world3 {
namespace {

// These match the defaults of Zone's height limits. HasFilter compares against them strictly, so a
// limit still at its default counts as not set.
constexpr float kNoLow = -3.4028235e38f;
constexpr float kNoHigh = 3.4028235e38f;
// Cells along one side of the map. A cell is 256 units wide, so the map spans 262144 units and
// kMapMin (1024) lies four cells in.
constexpr int kCells = 1024;

struct ZoneMap {
  std::map<int, Zone> zones;
  // Name to the ids under that name, lowest first (FindZoneByName asks it
  // for every probe point of the groups' avoid zones).
  std::unordered_map<std::string, std::vector<int>> byName;
  // Ids start at 1 because AddZone answers 0 for a refusal. They only go up, so an id kept after
  // its zone was removed never leads to a newer zone.
  int nextId = 1;
  // Counts the changes of the map: zones added, replaced or removed.
  std::uint64_t version = 0;
  // The zones of each mod (ShareKey), and the mods told that their share
  // is full (told again once they have room).
  std::unordered_map<std::string, int> perMod;
  // Holds ShareKey values, and "*" for the refusal that the whole map is full.
  std::unordered_set<std::string> told;
  std::string refusal;
};

ZoneMap& Map() {
  static ZoneMap map;
  return map;
}

// Whose share of the map a zone takes: its mod's, by the mod's name, or
// its owner's where it has no name.
std::string ShareKey(const Zone& zone) { return zone.mod.empty() ? "#" + std::to_string(zone.owner) : zone.mod; }

// Moves a share's count by change and lets the refusal be told again once the share is below its
// limit: from 256 to 255 clears the mark. The entry goes at zero, so perMod holds only shares in
// use; n refers into that entry and must not be used after the erase.
void Count(ZoneMap& m, const Zone& zone, int change) {
  const std::string key = ShareKey(zone);
  int& n = m.perMod[key];
  n += change;
  if (n < kMaxZonesPerMod) m.told.erase(key);
  if (n <= 0) m.perMod.erase(key);
}

// Needs the final id and name in the record. Inserting at the lower bound keeps the ids sorted,
// which is what lets FindZoneByName take the front one as the lowest.
void IndexName(ZoneMap& m, const Zone& zone) {
  std::vector<int>& ids = m.byName[zone.name];
  ids.insert(std::lower_bound(ids.begin(), ids.end(), zone.id), zone.id);
  Count(m, zone, +1);
}

// Has to run while the zone is still in the map, since it reads the name, id and share from the
// record.
void UnindexName(ZoneMap& m, const Zone& zone) {
  Count(m, zone, -1);
  auto it = m.byName.find(zone.name);
  if (it == m.byName.end()) return;
  std::vector<int>& ids = it->second;
  ids.erase(std::remove(ids.begin(), ids.end(), zone.id), ids.end());
  if (ids.empty()) m.byName.erase(it);
}

// The version moves even when no zone matches, which costs a holder of zone pointers a needless
// lookup but never leaves a stale one. Erasing from a std::map spoils only the erased entry's
// iterator, so the walk continues from the one erase returns.
template <class Pred>
void EraseIf(Pred pred) {
  ZoneMap& m = Map();
  ++m.version;
  for (auto it = m.zones.begin(); it != m.zones.end();) {
    if (pred(it->second)) {
      UnindexName(m, it->second);
      it = m.zones.erase(it);
    } else {
      ++it;
    }
  }
}

// The map runs along negative z, so the playable range there is -261120 to -1024. The borders
// themselves are outside, and a NaN coordinate fails too.
bool InsideMapSquare(float x, float z) { return x > kMapMin && x < kMapMax && z > -kMapMax && z < -kMapMin; }

// The generator's state, which must never be 0: the shifts and xors below would keep it at 0 for
// good.
std::uint32_t g_random = 0x9E3779B9u;
std::uint64_t g_nearWaterCells = 0;

// One xorshift step. Each draw depends on the one before, so adding, dropping or reordering draws
// anywhere changes all later results for the same seed.
std::uint32_t NextState() {
  std::uint32_t s = g_random;
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  g_random = s;
  return s;
}

// Keeps the low 24 bits, which a float holds exactly, so the result is at least 0 and always below
// 1. RandomIntInRange relies on that upper bound.
float Fraction(std::uint32_t s) { return static_cast<float>(s & 0xFFFFFFu) / 16777216.0f; }

// The flags are stored column by column: column 2, row 3 is entry 2 * 1024 + 3 = 2051. Cells off
// the map count as dry.
bool CellIsWater(int column, int row) {
  if (column < 0 || column >= kCells || row < 0 || row >= kCells) return false;
  return (Terrain::GetInstance()->m_cellFlags[std::size_t(column) * kCells + std::size_t(row)] & 0x80) != 0;
}

int CellOf(float v) {
  const double cell = std::trunc(double(v) / 256.0);
  if (!(cell >= -1.0)) return -1;  // also NaN
  if (cell > double(kCells)) return kCells;
  return static_cast<int>(cell);
}

}  // namespace

// A maxSlope of 0 is a real filter (flat ground only) and a negative one means none, while the two
// water distances are off at 0.
bool Zone::HasFilter() const {
  return water != 0 || minY > kNoLow || maxY < kNoHigh || minHeight > kNoLow || maxHeight < kNoHigh ||
         maxSlope >= 0 || nearWater > 0 || awayFromWater > 0;
}

// Tests the shape first and the terrain only for points inside it. The box test expects x1 <= x2
// and z1 <= z2, the order AddZone brings the corners into.
bool Zone::Contains(float px, float pz, float py, bool hasY) const {
  switch (kind) {
    case kZoneBox:
      if (!(px >= x1 && px <= x2 && pz >= z1 && pz <= z2)) return false;
      break;
    case kZonePolygon: {
      if (points.empty()) return false;
      bool in = false;
      // Counts the edges crossed on the way from the point towards larger x; an odd count means
      // inside. In the square from (0,0) to (10,10), the point (5,5) crosses only the edge at x =
      // 10. An edge with both ends at the same z fails the first test, so the division never meets
      // a zero. Starting j at the last corner closes the outline.
      for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const ZonePoint& a = points[i];
        const ZonePoint& b = points[j];
        if ((a.z > pz) != (b.z > pz) && px < (b.x - a.x) * (pz - a.z) / (b.z - a.z) + a.x) in = !in;
      }
      if (!in) return false;
      break;
    }
    case kZoneCircle: {
      const float dx = px - x, dz = pz - z;
      // Written as a negated <= so that a NaN distance counts as outside.
      if (!(dx * dx + dz * dz <= radius * radius)) return false;
      break;
    }
    default:
      if (!InsideMapSquare(px, pz)) return false;
      break;
  }
  if (!HasFilter()) return true;
  // The filters read the terrain, so a filtered zone ends at the map square even where its shape
  // reaches beyond it.
  if (!InsideMapSquare(px, pz)) return false;
  const float g = GroundHeightAt(px, pz);
  // minY and maxY test the height of the thing itself, minHeight and maxHeight the ground beneath
  // it. Without a height of its own the point is taken to stand on the ground, and both pairs test
  // the same value.
  const float h = hasY ? py : g;
  if (h < minY || h > maxY || g < minHeight || g > maxHeight) return false;
  // With water 2 a dry point is rejected; with water 1 a wet one is.
  if (water != 0 && IsWaterAt(px, pz) != (water == 2)) return false;
  if (maxSlope >= 0 && TerrainSlopeAt(px, pz) > maxSlope) return false;
  // The water distances come last because each may walk many cells.
  if (nearWater > 0 && !IsNearWater(px, pz, nearWater)) return false;
  if (awayFromWater > 0 && IsNearWater(px, pz, awayFromWater)) return false;
  return true;
}

void Zone::GetBounds(float& minX, float& minZ, float& maxX, float& maxZ) const {
  switch (kind) {
    case kZoneBox:
      minX = x1, minZ = z1, maxX = x2, maxZ = z2;
      return;
    case kZoneCircle: {
      // In double and held to the float range: a centre and radius near
      // the float limit must not give an infinite box.
      auto held = [](double v) { return static_cast<float>(std::clamp(v, -3.4028234663852886e38, 3.4028234663852886e38)); };
      minX = held(double(x) - radius), minZ = held(double(z) - radius);
      maxX = held(double(x) + radius), maxZ = held(double(z) + radius);
      return;
    }
    case kZonePolygon:
      // A polygon without corners gets an empty box at the origin; Contains rejects every point of
      // such a zone.
      minX = minZ = maxX = maxZ = 0;
      if (points.empty()) return;
      minX = maxX = points[0].x;
      minZ = maxZ = points[0].z;
      for (const ZonePoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
      }
      return;
    default:
      minX = kMapMin, minZ = -kMapMax, maxX = kMapMax, maxZ = -kMapMin;
      return;
  }
}

// For a polygon this is the mean of the corners, which can lie outside a concave shape. The whole
// map gives (131072, -131072).
void Zone::GetCentre(float& cx, float& cz) const {
  if (kind == kZoneCircle) {
    cx = x, cz = z;
    return;
  }
  if (kind == kZonePolygon && !points.empty()) {
    double sx = 0, sz = 0;
    for (const ZonePoint& p : points) sx += p.x, sz += p.z;
    cx = static_cast<float>(sx / double(points.size()));
    cz = static_cast<float>(sz / double(points.size()));
    return;
  }
  float minX, minZ, maxX, maxZ;
  GetBounds(minX, minZ, maxX, maxZ);
  cx = (minX + maxX) / 2;
  cz = (minZ + maxZ) / 2;
}

// Areas and maps are alternatives: a match in either list is enough, and with both lists empty the
// zone applies everywhere. A zone that names only areas never asks for the current map.
bool Zone::AppliesToMap() const {
  if (!areas.empty()) {
    if (std::find(areas.begin(), areas.end(), g_selectedArea) != areas.end()) return true;
    if (maps.empty()) return false;
  } else if (maps.empty()) {
    return true;
  }
  const Content::MapDef* map = Content::CurrentMap();
  if (!map) return false;
  return std::find(maps.begin(), maps.end(), map->id) != maps.end();
}

// Draws points in the bounds, or in the circle itself, until one passes Contains and accept. On
// failure outX and outZ keep their old values.
bool Zone::RandomPoints(int tries, float& outX, float& outZ, AcceptPoint accept, void* user) const {
  float minX, minZ, maxX, maxZ;
  GetBounds(minX, minZ, maxX, maxZ);
  minX = std::max(minX, kMapMin);
  maxX = std::min(maxX, kMapMax);
  minZ = std::max(minZ, -kMapMax);
  maxZ = std::min(maxZ, -kMapMin);
  // Fails before any draw when the clipped bounds are empty, so such a zone leaves the random
  // sequence as it was.
  if (!(minX <= maxX) || !(minZ <= maxZ)) return false;
  for (int t = 0; t < tries; ++t) {
    // Both numbers are drawn for a circle too, which then takes two more: four draws per try
    // against two for other shapes. Moving them into the else branch would change the sequence
    // that follows.
    const std::uint32_t a = NextState();
    const std::uint32_t b = NextState();
    float px, pz;
    if (kind == kZoneCircle) {
      const float theta = Fraction(NextState()) * 6.2831853f;
      // The square root spreads the points evenly over the area. A draw of 0.25 gives half the
      // radius, and the circle of half the radius holds a quarter of the area.
      const float u = std::sqrt(Fraction(NextState()));
      px = x + radius * u * std::cos(theta);
      pz = z + radius * u * std::sin(theta);
    } else {
      px = minX + Fraction(a) * (maxX - minX);
      pz = minZ + Fraction(b) * (maxZ - minZ);
    }
    if (Contains(px, pz, 0, false) && (!accept || accept(px, pz, user))) {
      outX = px;
      outZ = pz;
      return true;
    }
  }
  return false;
}

int AddZone(Zone zone) {
  if (zone.x1 > zone.x2) std::swap(zone.x1, zone.x2);
  if (zone.z1 > zone.z2) std::swap(zone.z1, zone.z2);
  zone.radius = std::fabs(zone.radius);
  if (zone.minY > zone.maxY) std::swap(zone.minY, zone.maxY);
  if (zone.minHeight > zone.maxHeight) std::swap(zone.minHeight, zone.maxHeight);
  ZoneMap& m = Map();
  // Also counts an add that is refused below, so a changed version does not prove that the zones
  // changed.
  ++m.version;
  m.refusal.clear();
  if (!zone.name.empty()) {
    if (Zone* old = FindZoneByName(zone.name)) {
      // Keeping the occupancy means that whoever was inside raises no second zone_enter after the
      // replacement. Name and id stay the same, so byName needs no update.
      zone.id = old->id;
      zone.hunterInside = old->hunterInside;
      zone.inside = old->inside;
      // The new record may belong to another mod, so the count moves from the old share to the new
      // one. This must happen before the record is overwritten.
      Count(m, *old, -1);
      Count(m, zone, +1);
      *old = std::move(zone);
      return old->id;
    }
  }
  // Each mod has a share of the map, so that one mod's zones never leave
  // another's without room.
  const std::string key = ShareKey(zone);
  // Looked up with find, since the index operator would leave an entry of zero for a mod that has
  // no zones.
  const auto held = m.perMod.find(key);
  const bool shareFull = held != m.perMod.end() && held->second >= kMaxZonesPerMod;
  if (shareFull || m.zones.size() >= std::size_t(kMaxZones)) {
    const std::string who = zone.mod.empty() ? std::string("a script") : "mod " + zone.mod;
    const std::string where = zone.file.empty() ? (zone.owner >= 0 ? std::string(" (script)") : std::string())
                                                : " (" + zone.file + ")";
    char line[512];
    if (shareFull) {
      std::snprintf(line, sizeof line, "zone %s of %s%s not added: %s has %d zones already, a mod's share of the %d",
                    zone.name.empty() ? "(unnamed)" : zone.name.c_str(), who.c_str(), where.c_str(), who.c_str(),
                    kMaxZonesPerMod, kMaxZones);
    } else {
      std::snprintf(line, sizeof line, "zone %s of %s%s not added: %d zones already",
                    zone.name.empty() ? "(unnamed)" : zone.name.c_str(), who.c_str(), where.c_str(), kMaxZones);
    }
    // The reason is kept for every refusal, while the line to stderr is held back after the first.
    m.refusal = line;
    // Once while the mod stays without room: a loop of adds says it once.
    if (m.told.insert(shareFull ? key : std::string("*")).second) std::fprintf(stderr, "world3: %s\n", line);
    return 0;
  }
  m.told.erase("*");
  zone.id = m.nextId++;
  // A given name can equal a made one: if a zone named "zone7" has id 3, an unnamed zone that gets
  // id 7 takes that name as well. This is why byName keeps a list of ids per name.
  if (zone.name.empty()) zone.name = "zone" + std::to_string(zone.id);
  const int id = zone.id;
  // Map entries do not move, so a pointer to the stored zone holds until that zone is removed. The
  // index is built from the stored record because the argument has been moved from.
  Zone& stored = m.zones.emplace(id, std::move(zone)).first->second;
  IndexName(m, stored);
  return id;
}

// Empty after an add that went through. The reference is to the shared string, which the next
// AddZone clears or rewrites.
const std::string& LastZoneRefusal() { return Map().refusal; }

bool RemoveZone(int id) {
  ZoneMap& m = Map();
  auto it = m.zones.find(id);
  if (it == m.zones.end()) return false;
  ++m.version;
  UnindexName(m, it->second);
  m.zones.erase(it);
  return true;
}

// An owner of -1 does nothing here, so the zones from files go only through RemoveFileZones.
void RemoveZonesOfMod(int owner) {
  if (owner == -2) {
    EraseIf([](const Zone& z) { return z.owner >= 0; });
  } else if (owner >= 0) {
    EraseIf([owner](const Zone& z) { return z.owner == owner; });
  }
}

void RemoveFileZones() {
  EraseIf([](const Zone& z) { return z.owner < 0; });
}

// In order of id. The pointers lead into the zone map itself, and each is good until its zone is
// removed.
std::vector<Zone*> ListZones() {
  std::vector<Zone*> out;
  for (auto& [id, zone] : Map().zones) out.push_back(&zone);
  return out;
}

Zone* FindZone(int id) {
  auto& zones = Map().zones;
  auto it = zones.find(id);
  return it == zones.end() ? nullptr : &it->second;
}

std::uint64_t ZoneMapVersion() { return Map().version; }

Zone* FindZoneByName(const std::string& name) {
  ZoneMap& m = Map();
  auto it = m.byName.find(name);
  if (it == m.byName.end() || it->second.empty()) return nullptr;
  return FindZone(it->second.front());
}

bool HasZones() { return !Map().zones.empty(); }

namespace {

// Whether the creature of the slot counts for the zone's creature filter.
bool CreatureCounts(const Zone& zone, int slot, const Character& c) {
  // The dead and the hunter types never count, not even with anyCreature, which skips only the
  // filters after it.
  if (!c.inUse || !(c.health > 0) || devworld::IsHunterType(c.cType)) return false;
  if (zone.anyCreature) return true;
  if (!zone.species.empty() && std::find(zone.species.begin(), zone.species.end(), c.cType) == zone.species.end()) {
    return false;
  }
  // Each filter has its own value for "not set": -1000 for the team, any negative number for group
  // and predator. With predator 1 only predators pass, with 0 only the others.
  if (zone.team != -1000 && devworld::GetTeam(slot) != zone.team) return false;
  if (zone.group >= 0 && GroupOfCharacter(slot) != zone.group) return false;
  if (zone.predator >= 0 && (zone.predator == 1) != IsPredatorSpecies(c.cType)) return false;
  return true;
}

}  // namespace

namespace {

// The zone pass's work in a frame, counted in point tests: a bounding box
// test is one, a circle or box test a few, a polygon test one a corner, a
// terrain filter more, an event many. A pass that reaches the budget ends
// after the zone at hand and goes on with the next zone in the next frame
// (about 2 ms on the benchmark's machine).
constexpr std::int64_t kZonePassBudget = 1000000;
constexpr std::int64_t kFilterWork = 48;
constexpr std::int64_t kEventWork = 2000;

struct ZonePass {
  int next = 0;  // the zone id the next pass begins with
  std::unordered_set<std::string> told;  // the mods whose zones were said to exceed the budget
};

ZonePass& Pass() {
  static ZonePass pass;
  return pass;
}

// A polygon of 12 corners with a filter costs 12 + 48 = 60, a plain circle 4.
std::int64_t TestWork(const Zone& zone) {
  std::int64_t work = zone.kind == kZonePolygon ? std::int64_t(zone.points.size()) : 4;
  if (zone.HasFilter()) work += kFilterWork;
  return work;
}

}  // namespace

// Compares where the hunter and the creatures are now with the stored occupancy and raises an
// event only on a change. The occupancy is kept up without handlers too, so a handler added later
// hears nothing about those already inside.
void ZoneEvents() {
  if (!HasZones()) return;
  const bool enterHandled = HasEventHandlers("zone_enter");
  const bool leaveHandled = HasEventHandlers("zone_leave");
  // From the zone the last pass stopped before, round to the one before it.
  std::vector<int> ids;
  // The ids are copied because a handler may add or remove zones during the pass. A removed zone
  // is then not found and skipped; an added one waits for the next pass.
  ids.reserve(Map().zones.size());
  ZonePass& pass = Pass();
  // With the zones 1, 4 and 7 and next at 4, the order is 4, 7, 1.
  for (auto it = Map().zones.lower_bound(pass.next); it != Map().zones.end(); ++it) ids.push_back(it->first);
  for (auto it = Map().zones.begin(); it != Map().zones.end() && it->first < pass.next; ++it) ids.push_back(it->first);
  const Player* hunter = Game::GetInstance()->player;
  CharactersManager& cm = *CharactersManager::GetInstance();
  const int count = std::clamp(cm.m_charactersCount, 0, kMaxCharacters);
  std::int64_t work = 0;
  std::unordered_map<std::string, std::int64_t> workOfMod;
  // Stays 0 when the pass gets through all zones, so the next one begins at the lowest id.
  pass.next = 0;
  for (std::size_t n = 0; n < ids.size(); ++n) {
    const int id = ids[n];
    // Tested only between zones, with work at 0 for the first one. So every pass handles at least
    // one zone and moves on, even if that zone alone exceeds the budget.
    if (work >= kZonePassBudget) {
      pass.next = id;
      // The mod whose zones took the most of this frame's pass is told.
      std::string heaviest;
      std::int64_t most = -1;
      for (const auto& [mod, w] : workOfMod) {
        if (w > most) most = w, heaviest = mod;
      }
      if (pass.told.insert(heaviest).second) {
        std::fprintf(stderr,
                     "world3: the zones of %s take more than a frame's share of the zone pass (%d zones, %d creatures); "
                     "their zone_enter and zone_leave events come a few frames late\n",
                     heaviest.empty() ? "the scripts" : heaviest.c_str(), static_cast<int>(ids.size()), count);
      }
      break;
    }
    Zone* zone = FindZone(id);
    if (!zone) continue;
    const std::int64_t before = work;
    const bool applies = zone->AppliesToMap();
    const std::int64_t test = TestWork(*zone);
    if (zone->hunter && hunter) {
      work += test;
      // A zone that does not apply to the current map counts as empty, so a hunter recorded inside
      // it leaves.
      const bool in = applies && zone->Contains(hunter->x, hunter->z, hunter->y, true);
      if (in != zone->hunterInside) {
        // Stored before the event, because the handler may remove the zone and the pointer must
        // not be used until it is looked up again.
        zone->hunterInside = in;
        if (in ? enterHandled : leaveHandled) {
          work += kEventWork;
          // The -1 stands for the hunter; creatures are reported by their slot.
          EmitZoneEvent(in ? Scripts::EventName("zone_enter") : Scripts::EventName("zone_leave"), id, -1);
          zone = FindZone(id);
          if (!zone) continue;
        }
      }
    }
    if (zone->creatures) {
      // The box around the shape first: most creatures lie outside it.
      float minX, minZ, maxX, maxZ;
      zone->GetBounds(minX, minZ, maxX, maxZ);
      work += zone->kind == kZonePolygon ? std::int64_t(zone->points.size()) : 1;
      // Only a handler can remove the zone: it is looked up again after
      // each event.
      for (int i = 0; i < count; ++i) {
        const Character& c = cm.m_characters[i];
        ++work;
        bool in = false;
        if (applies && c.pos.x >= minX && c.pos.x <= maxX && c.pos.z >= minZ && c.pos.z <= maxZ &&
            CreatureCounts(*zone, i, c)) {
          work += test;
          in = zone->Contains(c.pos.x, c.pos.z, c.pos.y, true);
        }
        if (in == zone->inside.test(std::size_t(i))) continue;
        zone->inside.set(std::size_t(i), in);
        // A creature that died inside, or whose slot was emptied, has its mark cleared without a
        // zone_leave.
        const bool alive = c.inUse && c.health > 0;
        if (alive && (in ? enterHandled : leaveHandled)) {
          work += kEventWork;
          EmitZoneEvent(in ? Scripts::EventName("zone_enter") : Scripts::EventName("zone_leave"), id, i);
          zone = FindZone(id);
          if (!zone) break;
        }
      }
      if (!zone) continue;
    }
    // Slots past the current count lose their marks, so a creature that later takes such a slot
    // does not start out as already inside.
    for (int i = count; i < kMaxCharacters; ++i) zone->inside.reset(std::size_t(i));
    workOfMod[zone->mod] += work - before;
  }
}

// Raises no zone_leave events. Those still inside at the next pass are found as newly entered.
void ClearZoneOccupancy() {
  Pass().next = 0;
  for (auto& [id, zone] : Map().zones) {
    zone.hunterInside = false;
    zone.inside.reset();
  }
}

float GroundHeightAt(float x, float z) { return Terrain::GetInstance()->GetHeight(x, z); }

// Water as the game and world.water know it: the water of the point's 2 x 2
// block of cells (its flag is the block's first cell's), standing above
// the ground.
bool IsWaterAt(float x, float z) {
  if (!std::isfinite(x) || !std::isfinite(z)) return false;
  const Terrain* terrain = Terrain::GetInstance();
  const float level = terrain->GetWaterLevel(x, z, -1e9f);
  // Any level at or below -1e8 is taken as no water, so the -1e9 handed in above cannot pass for a
  // surface. Ground exactly at the water level is dry.
  return level > -1e8f && terrain->GetHeight(x, z) < level;
}

// Looks for a water cell around the point's own cell, measuring between cells and not from the
// exact point. Rows grow as z falls, hence the minus sign. The arithmetic stays in double until
// the range is cut to the map, so a far point or a huge radius cannot overflow an int.
bool IsNearWater(float x, float z, float radius) {
  const double r = double(radius) / 256.0;
  const double column = std::trunc(double(x) / 256.0), row = std::trunc(-double(z) / 256.0);
  if (std::isnan(r) || std::isnan(column) || std::isnan(row)) return false;
  const double n = std::max(0.0, std::ceil(r));
  // Half a cell is added to the radius. A radius of 600 gives r = 2.34 and a limit of about 8.09,
  // so a cell 2 columns and 2 rows away (8) counts and one 3 columns away (9) does not. A radius
  // of 0 looks at the point's own cell only.
  const double limit = (r + 0.5) * (r + 0.5);
  // Only the cells of the map can be water: walk the part of the square
  // around the point that lies on it.
  const double firstRow = std::max(0.0, row - n), lastRow = std::min(double(kCells - 1), row + n);
  const double firstCol = std::max(0.0, column - n), lastCol = std::min(double(kCells - 1), column + n);
  if (firstRow > lastRow || firstCol > lastCol) return false;
  for (int rr = int(firstRow); rr <= int(lastRow); ++rr) {
    const double i = double(rr) - row;
    for (int cc = int(firstCol); cc <= int(lastCol); ++cc) {
      ++g_nearWaterCells;
      const double j = double(cc) - column;
      if (i * i + j * j <= limit && CellIsWater(cc, rr)) return true;
    }
  }
  return false;
}

std::uint64_t NearWaterCellsVisited() { return g_nearWaterCells; }

// The steepest rise per unit of distance, from heights 128 units to either side on both axes. A
// rise of 128 along x and none along z gives 128 / 256 = 0.5; a slope of 1 is 45 degrees.
float TerrainSlopeAt(float x, float z) {
  const float dx = GroundHeightAt(x + 128, z) - GroundHeightAt(x - 128, z);
  const float dz = GroundHeightAt(x, z + 128) - GroundHeightAt(x, z - 128);
  return std::sqrt(dx * dx + dz * dz) / 256.0f;
}

void SetSeed(std::uint32_t seed) { g_random = seed == 0 ? 0x9E3779B9u : seed; }

float NextRandom() { return Fraction(NextState()); }

// Both rounded ends can come up: for 2 to 5, a draw of 0.75 gives 2 + trunc(4 * 0.75) = 5. When
// the ends meet or are reversed, the low one is returned and no number is drawn. Negative results
// become 0.
int RandomIntInRange(float low, float high) {
  const double lo = std::round(double(low));
  const double hi = std::round(double(high));
  if (lo >= hi) return lo < 0 ? 0 : static_cast<int>(std::min(lo, 2147483647.0));
  const double r = lo + std::trunc((hi - lo + 1) * double(NextRandom()));
  if (r < 0) return 0;
  return static_cast<int>(std::min(r, 2147483647.0));
}

std::uint32_t NewGameSeed() {
  const auto seconds = static_cast<std::uint64_t>(std::time(nullptr));
  // The multiplication wraps at 32 bits, and as the factor is odd, two different seconds in that
  // range never give the same product.
  return AppCore::RunSeed(static_cast<std::uint32_t>(seconds) * 0x9E3779B1u);
}

std::uint32_t RandomState() { return g_random; }

bool IsHuntRunning() {
  const Game* g = Game::GetInstance();
  return g->currentStage == kGameStageGame && g->player && !g->player->trophyRoom;
}

// In game 1 a fight profile decides first, then the content's own, and a species with neither is
// no predator. Otherwise type 35 counts whatever its flags say. The range test also guards the
// index into m_characterInfos.
bool IsPredatorSpecies(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return false;
  if (Port::GetCurrentGame() == 1) {
    devworld::FightProfileInfo profile;
    if (devworld::GetFightProfile(type, &profile)) return profile.predator;
    const devworld::FightProfile* content = devworld::GetContentFightProfile(type);
    return content && content->predator != 0;
  }
  return type == 35 || (CharactersManager::GetInstance()->m_characterInfos[type].flags & kSpeciesDangerous) != 0;
}

}  // namespace world3
