// The zone map, the point test with its terrain filters, the terrain
// queries and the population system's random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Game/Menu/Menu.h"
#include "Port/World/World3.h"
#include "Support/AiWorld.h"

namespace {

// The zone map outlives a single test, so it is emptied both before and after: a test may count on
// finding no zones and leaves none behind. The seed goes back to 0 too, so the draws of one test
// do not shift those of the next.
class Zones : public vktest::AiWorld {
 protected:
  void SetUp() override {
    AiWorld::SetUp();
    world3::RemoveFileZones();
    // -2 takes out the scripts' zones whatever their owner, but keeps the files' zones, so the
    // call above is needed as well.
    world3::RemoveZonesOfMod(-2);
  }
  void TearDown() override {
    world3::RemoveFileZones();
    world3::RemoveZonesOfMod(-2);
    world3::SetSeed(0);
    AiWorld::TearDown();
  }

  static world3::Zone Circle(const char* name, float x, float z, float radius) {
    world3::Zone zone;
    zone.name = name;
    zone.kind = world3::kZoneCircle;
    zone.x = x;
    zone.z = z;
    zone.radius = radius;
    return zone;
  }
  // The corners are kept as given. AddZone puts them in order; the tests that use a box without
  // adding it pass the smaller x and z first.
  static world3::Zone Box(const char* name, float x1, float z1, float x2, float z2) {
    world3::Zone zone;
    zone.name = name;
    zone.kind = world3::kZoneBox;
    zone.x1 = x1, zone.z1 = z1, zone.x2 = x2, zone.z2 = z2;
    return zone;
  }
};

TEST_F(Zones, TheGeneratorGivesItsSequenceFromASeed) {
  world3::SetSeed(1);
  // A value is the low 24 bits of the new state over 2^24, which a float holds exactly. The second
  // state 0x4080601 keeps 0x080601 = 525825, and 525825 / 16777216 = 0.0313416.
  const float expected[] = {270369.0f / 16777216.0f, 0.031341612f, 0.79945022f};
  // The states follow a xorshift by 13, 17 and 5. From 1: 1 ^ (1 << 13) = 0x2001, the shift right
  // by 17 adds nothing, and 0x2001 ^ (0x2001 << 5) = 0x42021.
  const std::uint32_t states[] = {0x42021u, 0x4080601u, 0x9dcca8c5u};
  for (int i = 0; i < 3; ++i) {
    const float value = world3::NextRandom();
    EXPECT_FLOAT_EQ(value, expected[i]) << i;
    EXPECT_EQ(world3::RandomState(), states[i]) << i;
  }
  // Seed 0 is the state the run starts with.
  world3::SetSeed(0);
  // A xorshift state of 0 would stay 0 for good, so seed 0 has to stand for some other state.
  EXPECT_EQ(world3::RandomState(), 0x9E3779B9u);
  const float fromStart[] = {0.047944605f, 0.18098819f, 0.72484171f};
  for (float v : fromStart) {
    const float value = world3::NextRandom();
    EXPECT_FLOAT_EQ(value, v);
  }
}

TEST_F(Zones, RandomIntegersInARange) {
  world3::SetSeed(7);
  EXPECT_EQ(world3::RandomIntInRange(3, 3), 3);
  // A reversed range gives its first bound, and a range wholly below zero gives 0, reversed or
  // not.
  EXPECT_EQ(world3::RandomIntInRange(5, 2), 5);
  EXPECT_EQ(world3::RandomIntInRange(-2, -3), 0);
  bool seen[6] = {};
  for (int i = 0; i < 200; ++i) {
    // The lower bound 2.5 must not let a 2 through: the results are 3, 4 and 5. With the seed
    // fixed, the 200 draws are the same in each run, so the check that the three values turn up
    // cannot fail by chance.
    const int r = world3::RandomIntInRange(2.5f, 5);
    // These two must be ASSERTs: they end the test before r is used as an index into the six
    // entries of seen.
    ASSERT_GE(r, 3);
    ASSERT_LE(r, 5);
    seen[r] = true;
    EXPECT_EQ(world3::RandomIntInRange(-4, -1), 0);
  }
  EXPECT_TRUE(seen[3] && seen[4] && seen[5]);
}

TEST_F(Zones, ANameKeepsOneZoneWithItsIdAndOccupancy) {
  const int first = world3::AddZone(Circle("camp", 10000, -10000, 500));
  ASSERT_GT(first, 0);
  // Occupancy is set by hand on the stored zone, so that the second AddZone has something to lose.
  world3::FindZone(first)->hunterInside = true;
  world3::FindZone(first)->inside.set(7);
  // The same name with another shape replaces the definition in place: id and occupancy stay,
  // while kind and corners change. The x corners are given larger first.
  const int again = world3::AddZone(Box("camp", 5000, -9000, 1000, -3000));
  EXPECT_EQ(again, first);
  const world3::Zone* zone = world3::FindZone(first);
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->kind, world3::kZoneBox);
  EXPECT_TRUE(zone->hunterInside);
  EXPECT_TRUE(zone->inside.test(7));
  // Stored in order.
  EXPECT_EQ(zone->x1, 1000);
  EXPECT_EQ(zone->x2, 5000);
  EXPECT_EQ(zone->z1, -9000);
  EXPECT_EQ(zone->z2, -3000);
  EXPECT_EQ(world3::ListZones().size(), 1u);
  EXPECT_EQ(world3::FindZoneByName("camp"), zone);
  // The lookup of names is case-sensitive.
  EXPECT_EQ(world3::FindZoneByName("Camp"), nullptr);

  // Unnamed zones are named after their ids, which are never given again.
  const int unnamed = world3::AddZone(Circle("", 0, 0, -30));
  EXPECT_EQ(world3::FindZone(unnamed)->name, "zone" + std::to_string(unnamed));
  EXPECT_EQ(world3::FindZone(unnamed)->radius, 30);
  EXPECT_TRUE(world3::RemoveZone(unnamed));
  EXPECT_FALSE(world3::RemoveZone(unnamed));
  EXPECT_EQ(world3::FindZoneByName("zone" + std::to_string(unnamed)), nullptr);
  // The id before this one is free again by now, yet the new zone must get a higher one; a script
  // still holding the old id then cannot reach a stranger's zone.
  EXPECT_GT(world3::AddZone(Circle("", 0, 0, 1)), unnamed);
}

TEST_F(Zones, TheZoneMapHoldsAtMost1024ZonesAndAModItsShare) {
  // Four mods of 256 zones each fill the map.
  auto of = [](world3::Zone zone, int mod) {
    zone.mod = "m" + std::to_string(mod);
    return zone;
  };
  // i / 256 deals out the owners: zones 0 to 255 go to m0, 256 to 511 to m1, and 768 to 1023 to
  // m3.
  for (int i = 0; i < world3::kMaxZones; ++i) {
    ASSERT_GT(world3::AddZone(of(Circle(("z" + std::to_string(i)).c_str(), 5000, -5000, 100), i / 256)), 0);
  }
  testing::internal::CaptureStderr();
  // m9 has no zones yet, so it is the limit of the map that refuses it, not the share of a mod.
  // The second refusal must add nothing to the captured text.
  EXPECT_EQ(world3::AddZone(of(Circle("one more", 5000, -5000, 100), 9)), 0);
  EXPECT_EQ(world3::AddZone(of(Circle("and more", 5000, -5000, 100), 9)), 0);
  // z5 already exists and belongs to m0, so this replaces a zone and needs no room, though both
  // the map and the mod are full.
  const int replaced = world3::AddZone(of(Circle("z5", 9000, -9000, 10), 0));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "world3: zone one more of mod m9 not added: 1024 zones already\n");
  EXPECT_EQ(world3::LastZoneRefusal(), "");  // the replacement was taken
  ASSERT_GT(replaced, 0);
  EXPECT_EQ(world3::FindZone(replaced)->x, 9000);
  EXPECT_EQ(world3::ListZones().size(), std::size_t(world3::kMaxZones));
  EXPECT_EQ(world3::FindZoneByName("one more"), nullptr);
  // A mod at its share, with room on the map: refused, said once.
  world3::RemoveZone(world3::FindZoneByName("z1000")->id);
  testing::internal::CaptureStderr();
  EXPECT_EQ(world3::AddZone(of(Circle("share", 5000, -5000, 100), 1)), 0);
  EXPECT_EQ(world3::AddZone(of(Circle("share again", 5000, -5000, 100), 1)), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "world3: zone share of mod m1 not added: mod m1 has 256 zones already, a mod's share of the 1024\n");
  EXPECT_GT(world3::AddZone(of(Circle("m3's own", 5000, -5000, 100), 3)), 0);
}

TEST_F(Zones, RemovingTheZonesOfScriptsKeepsTheFilesZones) {
  // With no owner set, a zone counts as one from the files, which the removals by mod below must
  // spare.
  world3::Zone file = Circle("file", 5000, -5000, 100);
  world3::Zone mod3 = Circle("mod3", 5000, -5000, 100);
  mod3.owner = 3;
  world3::Zone mod4 = Circle("mod4", 5000, -5000, 100);
  mod4.owner = 4;
  world3::Zone noMod = Circle("nomod", 5000, -5000, 100);
  noMod.owner = 1000000;
  world3::AddZone(file);
  world3::AddZone(mod3);
  world3::AddZone(mod4);
  world3::AddZone(noMod);
  // -1 matches no zone here, not even the one from the files.
  world3::RemoveZonesOfMod(-1);
  EXPECT_EQ(world3::ListZones().size(), 4u);
  world3::RemoveZonesOfMod(3);
  EXPECT_EQ(world3::FindZoneByName("mod3"), nullptr);
  EXPECT_NE(world3::FindZoneByName("mod4"), nullptr);
  // The owners 4 and 1000000 both go with this one call.
  world3::RemoveZonesOfMod(-2);
  ASSERT_EQ(world3::ListZones().size(), 1u);
  EXPECT_EQ(world3::ListZones()[0]->name, "file");
  EXPECT_TRUE(world3::HasZones());
  world3::RemoveFileZones();
  EXPECT_FALSE(world3::HasZones());
}

TEST_F(Zones, ShapesContainTheirEdges) {
  world3::Zone box = Box("b", 1000, -5000, 5000, -1000);
  world3::Zone circle = Circle("c", 10000, -10000, 500);
  world3::Zone map;
  map.kind = world3::kZoneMap;
  world3::Zone polygon;
  polygon.kind = world3::kZonePolygon;
  // A square with a notch cut in from its left side to the point (4000, -4000). At z = -4000 the x
  // of 2500 therefore lies in the notch, outside, and 5500 lies inside.
  polygon.points = {{2000, -2000}, {6000, -2000}, {6000, -6000}, {2000, -6000}, {4000, -4000}};
  struct Case {
    const world3::Zone* zone;
    float x, z;
    bool inside;
  } cases[] = {
      {&box, 1000, -5000, true},     {&box, 5000, -3000, true},  {&box, 5000.5f, -3000, false},
      {&circle, 10500, -10000, true}, {&circle, 10000, -9500, true}, {&circle, 10400, -9600, false},
      {&map, 1024, -5000, false},    {&map, 1024.5f, -5000, true}, {&map, 5000, -261120, false},
      {&polygon, 5500, -4000, true},  {&polygon, 2500, -4000, false}, {&polygon, 3000, -2500, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.zone->Contains(c.x, c.z, 0, false), c.inside) << c.zone->kind << " at " << c.x << ", " << c.z;
  }
  float x, z;
  polygon.GetCentre(x, z);
  // This is the middle of the bounds and also the mean of the corners. The centre of the area
  // would lie further right, at about x = 4444, because of the notch.
  EXPECT_FLOAT_EQ(x, 4000);
  EXPECT_FLOAT_EQ(z, -4000);
  float minX, minZ, maxX, maxZ;
  polygon.GetBounds(minX, minZ, maxX, maxZ);
  EXPECT_EQ(minX, 2000);
  EXPECT_EQ(maxZ, -2000);
  // A circle near the float limit still has a finite box.
  world3::Zone huge = Circle("huge", 3e38f, -3e38f, 3e38f);
  huge.GetBounds(minX, minZ, maxX, maxZ);
  EXPECT_TRUE(std::isfinite(maxX) && std::isfinite(minZ)) << maxX << " " << minZ;
  world3::Zone empty;
  empty.kind = world3::kZonePolygon;
  // A polygon without points contains nothing, and its bounds come back as zeros rather than
  // unset.
  EXPECT_FALSE(empty.Contains(0, 0, 0, false));
  empty.GetBounds(minX, minZ, maxX, maxZ);
  EXPECT_EQ(minX + minZ + maxX + maxZ, 0);
}

TEST_F(Zones, FiltersReadTheTerrain) {
  Water(20, 24, 20, 24);
  // A circle of water only: inside the circle, the square and on water.
  world3::Zone lake = Circle("lake", 22 * kCell, -22 * kCell, 6 * kCell);
  lake.water = 2;
  EXPECT_TRUE(lake.Contains(22 * kCell, -22 * kCell, 0, false));
  // 4.5 cells from the centre is within the radius of 6, but the water ends with column 24. Only
  // the water filter can refuse this point; the same point passes for land below.
  EXPECT_FALSE(lake.Contains(26.5f * kCell, -22 * kCell, 0, false));
  world3::Zone land = lake;
  land.water = 1;
  EXPECT_TRUE(land.Contains(26.5f * kCell, -22 * kCell, 0, false));
  // Partly off the map: without a filter the shape alone counts.
  world3::Zone edge = Circle("edge", 0, -5000, 3000);
  EXPECT_TRUE(edge.Contains(-500, -5000, 0, false));
  edge.maxSlope = 10;
  // A slope can only be read on the map, so any point off it fails once the filter is set.
  EXPECT_FALSE(edge.Contains(-500, -5000, 0, false));
  EXPECT_TRUE(edge.Contains(2000, -5000, 0, false));
  // Heights: a creature's own height, or the ground's.
  world3::Zone high = Box("high", 1100, -200000, 200000, -1100);
  high.minY = 1000;
  // The last two arguments are a height and whether to use it. With false the 0 is ignored and the
  // ground's height is compared with minY.
  EXPECT_FALSE(high.Contains(5000, -5000, 0, false));
  EXPECT_TRUE(high.Contains(5000, -5000, 1200, true));
  world3::Zone near = high;
  // The lowest float lifts the height limit again, so that only the distance to water decides.
  near.minY = -3.4028235e38f;
  near.nearWater = 3 * kCell;
  // Column 27 is 3 cells from the last water column, 24, and column 40 is 16 away. The two filters
  // must give opposite answers at both points.
  EXPECT_TRUE(near.Contains(27.5f * kCell, -22.5f * kCell, 0, false));
  EXPECT_FALSE(near.Contains(40.5f * kCell, -22.5f * kCell, 0, false));
  world3::Zone away = high;
  away.minY = -3.4028235e38f;
  away.awayFromWater = 3 * kCell;
  EXPECT_FALSE(away.Contains(27.5f * kCell, -22.5f * kCell, 0, false));
  EXPECT_TRUE(away.Contains(40.5f * kCell, -22.5f * kCell, 0, false));
}

TEST_F(Zones, NearWaterWalksOnlyTheMapsCells) {
  Water(500, 503, 600, 610);
  // The cells of the square around the point, as the rule gives it.
  auto reference = [](float x, float z, float radius) {
    const double r = radius / 256.0;
    const int n = std::max(0, int(std::ceil(r)));
    const int column = int(x / 256), row = int(-z / 256);
    for (int i = -n; i <= n; ++i)
      for (int j = -n; j <= n; ++j) {
        const int c = column + j, rr = row + i;
        if (i * i + j * j <= (r + 0.5) * (r + 0.5) && c >= 0 && c < 1024 && rr >= 0 && rr < 1024 &&
            (terrain().m_cellFlags[Cell(c, rr)] & 0x80)) {
          return true;
        }
      }
    return false;
  };
  const float points[][2] = {{490.5f * kCell, -605.5f * kCell}, {480.5f * kCell, -590.5f * kCell},
                             {200.5f * kCell, -900.5f * kCell}, {1.5f * kCell, -1.5f * kCell}};
  // The first point is 10 columns from the water: 2000 gives a limit of about 69 and misses 100,
  // while 2600 gives about 113 and reaches it.
  const float radii[] = {0, 100, 256, 2000, 2600, 2700, 5000, 16384};
  for (const auto& p : points) {
    for (float radius : radii) {
      EXPECT_EQ(world3::IsNearWater(p[0], p[1], radius), reference(p[0], p[1], radius))
          << p[0] << ", " << p[1] << " within " << radius;
    }
  }
  // A huge radius on a map without water looks at each cell once at most.
  std::fill(std::begin(terrain().m_cellFlags), std::end(terrain().m_cellFlags), std::uint8_t{0});
  // The counter runs on between calls, so only the difference belongs to this one.
  const std::uint64_t before = world3::NearWaterCellsVisited();
  EXPECT_FALSE(world3::IsNearWater(5000, -5000, 1e9f));
  const std::uint64_t cells = world3::NearWaterCellsVisited() - before;
  EXPECT_GT(cells, 0u);
  EXPECT_LE(cells, 1024u * 1024u);
  Water(1000, 1000, 3, 3);
  EXPECT_TRUE(world3::IsNearWater(5000, -5000, 1e9f));
  // A point far off the map is far from the water at its edge.
  Water(1020, 1020, 19, 19);
  // Row 19 has water at column 1020. Were the point pulled in to the map's last column it would be
  // 3 cells away and found, as the next check shows for a point really there.
  EXPECT_FALSE(world3::IsNearWater(1e30f, -5000, 16384));
  EXPECT_TRUE(world3::IsNearWater(1023.5f * kCell, -19.5f * kCell, 1024));
  EXPECT_FALSE(world3::IsNearWater(std::nanf(""), -5000, 1000));
}

TEST_F(Zones, RandomPointsLieInTheZone) {
  world3::SetSeed(11);
  world3::Zone off = Box("off", -9000, -9000, -5000, -5000);
  const std::uint32_t state = world3::RandomState();
  float x = 1, z = 1;
  EXPECT_FALSE(off.RandomPoints(100, x, z));
  // A zone that misses the map fails before any draw, so it does not disturb the sequence.
  EXPECT_EQ(world3::RandomState(), state);

  world3::Zone box = Box("box", 5000, -9000, 7000, -5000);
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(box.RandomPoints(1, x, z));
    EXPECT_TRUE(box.Contains(x, z, 0, false));
  }
  // A circle across the map's edge is drawn over its whole disc.
  world3::Zone edge = Circle("edge", 1024, -50000, 2000);
  bool offMap = false;
  for (int i = 0; i < 100; ++i) {
    // Without a filter the shape alone decides, so a single try is enough even where the point
    // falls off the map.
    ASSERT_TRUE(edge.RandomPoints(1, x, z));
    offMap = offMap || x <= 1024;
  }
  EXPECT_TRUE(offMap);
  edge.maxSlope = 10;
  for (int i = 0; i < 100; ++i) {
    // With the slope filter a point off the map is refused, so a single try may fail; only the
    // points returned are checked.
    if (edge.RandomPoints(1, x, z)) {
      EXPECT_GT(x, 1024);
    }
  }
  // A circle takes four draws a try, other shapes two.
  world3::SetSeed(5);
  world3::Zone none = Circle("none", 5000, -5000, 100);
  none.water = 2;
  EXPECT_FALSE(none.RandomPoints(3, x, z));
  const std::uint32_t afterCircle = world3::RandomState();
  world3::SetSeed(5);
  // Three failed tries of four draws each make 12.
  for (int i = 0; i < 12; ++i) world3::NextRandom();
  EXPECT_EQ(world3::RandomState(), afterCircle);
  // The accept test has the last word.
  auto refuseAll = [](float, float, void*) { return false; };
  EXPECT_FALSE(box.RandomPoints(10, x, z, refuseAll, nullptr));
}

TEST_F(Zones, AreasAndMapsChooseTheHunts) {
  world3::Zone zone = Circle("z", 5000, -5000, 100);
  const int saved = g_selectedArea;
  EXPECT_TRUE(zone.AppliesToMap());
  // Both lists were empty, which meant any hunt. Once filled, a match in either is enough: area 3
  // passes although map x is not loaded.
  zone.areas = {3};
  zone.maps = {"x"};
  g_selectedArea = 3;
  EXPECT_TRUE(zone.AppliesToMap());
  g_selectedArea = 2;
  EXPECT_FALSE(zone.AppliesToMap());  // no map of that id is loaded
  zone.maps.clear();
  // An empty map list next to a filled area list does not bring back the match with any hunt.
  EXPECT_FALSE(zone.AppliesToMap());
  g_selectedArea = saved;
}

TEST_F(Zones, AHuntRunsInItsStageOutsideTheTrophyRoom) {
  Game* g = Game::GetInstance();
  const GameStage saved = g->currentStage;
  g->currentStage = kGameStageGame;
  EXPECT_TRUE(world3::IsHuntRunning());
  hunter.trophyRoom = 1;
  EXPECT_FALSE(world3::IsHuntRunning());
  hunter.trophyRoom = 0;
  g->currentStage = kGameStageLoading;
  EXPECT_FALSE(world3::IsHuntRunning());
  g->currentStage = saved;
  // Species numbers out of range get false as their answer.
  EXPECT_FALSE(world3::IsPredatorSpecies(-1));
  EXPECT_FALSE(world3::IsPredatorSpecies(256));
}

TEST_F(Zones, OccupancyIsClearedForANewHunt) {
  const int id = world3::AddZone(Circle("c", 5000, -5000, 100));
  world3::FindZone(id)->hunterInside = true;
  // A high bit shows that the clearing goes beyond the first word of the set.
  world3::FindZone(id)->inside.set(1023);
  world3::ClearZoneOccupancy();
  EXPECT_FALSE(world3::FindZone(id)->hunterInside);
  EXPECT_TRUE(world3::FindZone(id)->inside.none());
}

}  // namespace
