// The zone pass over 1024 creatures and 64 zones that report creatures
// (circles, boxes, a polygon of 64 corners, one zone with a water-distance
// filter), beside a plain loop making the same point tests. Goal: the pass
// within 1.5 times the loop. And a frame's pass over 1000 polygon zones of
// 256 corners, all reporting creatures, over 1000 creatures among them,
// beside a plain loop making one bounding box test for each zone and
// creature (the least a pass without a budget does): the frame's pass
// stays within its budget, at most 2.5 times the loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Port/World/World3.h"
#include "Support/BenchmarkGoal.h"

namespace {

constexpr int kCreatures = 1024;
constexpr int kZones = 64;

struct ZoneWorld {
  Player hunter;

  ZoneWorld() {
    Port::SetCurrentGame(0);
    Terrain& t = *Terrain::GetInstance();
    std::fill(std::begin(t.m_heightMap), std::end(t.m_heightMap), std::uint8_t{10});
    std::fill(std::begin(t.m_cellFlags), std::end(t.m_cellFlags), std::uint8_t{0});
    for (int c = 300; c < 310; ++c)
      for (int r = 300; r < 310; ++r) t.m_cellFlags[std::size_t(c) * Terrain::kCells + r] |= 0x80;
    hunter.x = 80000;
    hunter.z = -80000;
    Game* game = Game::GetInstance();
    game->player = &hunter;
    game->currentStage = kGameStageGame;
    CharactersManager& m = *CharactersManager::GetInstance();
    m.m_charactersCount = kCreatures;
    for (int i = 0; i < kCreatures; ++i) {
      Character& c = m.m_characters[i];
      c = Character{};
      c.cType = 3;
      c.inUse = true;
      c.health = 10;
      c.pos = {(260.5f + static_cast<float>(i % 32) * 3) * 256, 640, -(260.5f + static_cast<float>(i / 32) * 3) * 256};
    }
    world3::RemoveFileZones();
    for (int k = 0; k < kZones; ++k) {
      world3::Zone zone;
      zone.name = "z" + std::to_string(k);
      zone.creatures = zone.anyCreature = true;
      const float cx = (270 + static_cast<float>(k % 8) * 10) * 256, cz = -(270 + static_cast<float>(k / 8) * 10) * 256;
      if (k == 0) {
        zone.kind = world3::kZonePolygon;
        for (int p = 0; p < 64; ++p) {
          const float a = static_cast<float>(p) * 6.2831853f / 64;
          zone.points.push_back({cx + 4000 * std::cos(a), cz + 4000 * std::sin(a)});
        }
      } else if (k % 2) {
        zone.kind = world3::kZoneCircle;
        zone.x = cx, zone.z = cz, zone.radius = 3000;
      } else {
        zone.kind = world3::kZoneBox;
        zone.x1 = cx - 2500, zone.x2 = cx + 2500, zone.z1 = cz - 2500, zone.z2 = cz + 2500;
      }
      if (k == 1) zone.nearWater = 4096;
      world3::AddZone(zone);
    }
  }
};

void BM_ZoneEventsOver1024Creatures(benchmark::State& state) {
  static ZoneWorld world;
  const CharactersManager& m = *CharactersManager::GetInstance();
  int inside = 0;
  const vktest::PairedTimes t = vktest::RunPaired(
      state, [] { world3::ZoneEvents(); },
      [&] {
        for (const world3::Zone* zone : world3::ListZones()) {
          for (int i = 0; i < kCreatures; ++i) {
            const Character& c = m.m_characters[i];
            inside += zone->Contains(c.pos.x, c.pos.z, c.pos.y, true);
          }
        }
        benchmark::DoNotOptimize(inside);
      },
      [] { world3::ClearZoneOccupancy(); });
  vktest::ReportGoal(state, t, "zone pass / the same point tests", t.baseline > 0 ? t.measured / t.baseline : 0,
                     vktest::Goal::kAtMost, 1.5);
}
BENCHMARK(BM_ZoneEventsOver1024Creatures)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

constexpr int kManyZones = 1000;
constexpr int kManyCreatures = 1000;

// Polygons of 256 corners, 40 x 25 of them 2,000 units apart, each 12,000
// units across: every creature lies in several.
struct ManyZonesWorld {
  Player hunter;

  ManyZonesWorld() {
    Port::SetCurrentGame(0);
    Terrain& t = *Terrain::GetInstance();
    std::fill(std::begin(t.m_heightMap), std::end(t.m_heightMap), std::uint8_t{10});
    std::fill(std::begin(t.m_cellFlags), std::end(t.m_cellFlags), std::uint8_t{0});
    hunter.x = 80000;
    hunter.z = -80000;
    Game* game = Game::GetInstance();
    game->player = &hunter;
    game->currentStage = kGameStageGame;
    CharactersManager& m = *CharactersManager::GetInstance();
    m.m_charactersCount = kManyCreatures;
    for (int i = 0; i < kManyCreatures; ++i) {
      Character& c = m.m_characters[i];
      c = Character{};
      c.cType = 3;
      c.inUse = true;
      c.health = 10;
      c.pos = {20000 + static_cast<float>(i % 40) * 2000 + 500, 640,
               -(20000 + static_cast<float>(i / 40) * 2000 + 700)};
    }
    world3::RemoveFileZones();
    world3::RemoveZonesOfMod(-2);
    for (int k = 0; k < kManyZones; ++k) {
      world3::Zone zone;
      zone.name = "many" + std::to_string(k);
      zone.mod = "mod" + std::to_string(k / world3::kMaxZonesPerMod);
      zone.creatures = zone.anyCreature = true;
      zone.kind = world3::kZonePolygon;
      const float cx = 20000 + static_cast<float>(k % 40) * 2000, cz = -(20000 + static_cast<float>(k / 40) * 2000);
      for (int p = 0; p < 256; ++p) {
        const float a = static_cast<float>(p) * 6.2831853f / 256;
        zone.points.push_back({cx + 6000 * std::cos(a), cz + 6000 * std::sin(a)});
      }
      world3::AddZone(zone);
    }
  }
};

void BM_ZonePassOf1000PolygonsOver1000Creatures(benchmark::State& state) {
  static ManyZonesWorld world;
  const CharactersManager& m = *CharactersManager::GetInstance();
  int inside = 0;
  // The first frame of the hunt, the zones empty: every pass sees entries.
  const vktest::PairedTimes t = vktest::RunPaired(
      state, [] { world3::ZoneEvents(); },
      [&] {
        for (const world3::Zone* zone : world3::ListZones()) {
          float minX, minZ, maxX, maxZ;
          zone->GetBounds(minX, minZ, maxX, maxZ);
          for (int i = 0; i < kManyCreatures; ++i) {
            const Character& c = m.m_characters[i];
            inside += c.pos.x >= minX && c.pos.x <= maxX && c.pos.z >= minZ && c.pos.z <= maxZ;
          }
        }
        benchmark::DoNotOptimize(inside);
      },
      [] { world3::ClearZoneOccupancy(); });
  vktest::ReportGoal(state, t, "a frame's zone pass / a box test per zone and creature",
                     t.baseline > 0 ? t.measured / t.baseline : 0, vktest::Goal::kAtMost, 2.5);
}
BENCHMARK(BM_ZonePassOf1000PolygonsOver1000Creatures)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
