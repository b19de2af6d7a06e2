// The ground queries on a terrain filled in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Core/ModelManager.h"
#include "Game/Terrain/Terrain.h"

namespace {

// Clears three maps only. The terrain is one instance shared by the tests of a process, so waters,
// tile maps, the atlas and the light maps keep what was set before, and a test must set what it
// reads of them.
Terrain& Fresh() {
  Terrain& t = *Terrain::GetInstance();
  std::memset(t.m_heightMap, 0, sizeof t.m_heightMap);
  std::memset(t.m_cellFlags, 0, sizeof t.m_cellFlags);
  std::memset(t.m_waterFogMap, 0, sizeof t.m_waterFogMap);
  return t;
}

// i counts cells along x and picks the run of 1024 bytes, j counts along negative z: cell (1, 0)
// is byte 1024. Nothing checks the range, so both must lie in 0..1023.
std::uint8_t& Cell(std::uint8_t* layer, int i, int j) { return layer[i * 1024 + j]; }

}  // namespace

TEST(TerrainQuery, Height) {
  Terrain& t = Fresh();
  Cell(t.m_heightMap, 0, 0) = 10;
  Cell(t.m_heightMap, 1, 0) = 20;
  Cell(t.m_heightMap, 0, 1) = 30;
  Cell(t.m_heightMap, 1, 1) = 40;
  Cell(t.m_heightMap, 1022, 5) = 7;
  Cell(t.m_heightMap, 1023, 5) = 9;
  // A height step is 64 units and a cell 256 units wide. At x = 262016 the column 1023.5 is held
  // at 1022 while its fraction 0.5 stays, which gives (7 + 9) / 2 = 8 steps. A NAN height marks a
  // row with nothing to compare.
  struct Case {
    float x, z, height;
    const char* what;
  } cases[] = {
      {0, 0, 640, "cell corner"},
      {128, -128, 25 * 64, "centre: the average of the four corners"},
      {256, 0, 20 * 64, "next corner along x"},
      {-128, 0, (1.5f * 10 - 0.5f * 20) * 64, "west of the map: extrapolated"},
      {262144, -5 * 256, 7 * 64, "east edge: column 1022 with fraction 0"},
      {262144 - 128, -5 * 256, 8 * 64, "inside the last cell"},
      {1e30f, 0, NAN, "far outside: no undefined conversion"},
  };
  for (const Case& c : cases) {
    float h = t.GetHeight(c.x, c.z);
    if (std::isnan(c.height)) continue;  // only that it does not crash or trip the sanitizer
    EXPECT_NEAR(h, c.height, 1e-2) << c.what;
  }
  t.GetHeight(NAN, 0);  // defined for any float
}

TEST(TerrainQuery, WaterAndSurface) {
  Terrain& t = Fresh();
  t.m_waters[2].level = 5;
  t.m_waters[0].level = 1;
  // Block (2, 3): its first cell (4, 6) is water of type 2, its cell (5, 7) dry.
  Cell(t.m_cellFlags, 4, 6) = 0x80;
  t.m_waterFogMap[2 * 512 + 3] = 0x12;  // water 2, fog 1
  // Block (5, 5): only its cell (11, 11) is water.
  Cell(t.m_cellFlags, 11, 11) = 0x80;
  // Column 0 block (0, 0) is water of type 0.
  Cell(t.m_cellFlags, 0, 0) = 0x80;
  Cell(t.m_heightMap, 20, 20) = Cell(t.m_heightMap, 21, 20) = Cell(t.m_heightMap, 20, 21) = Cell(t.m_heightMap, 21, 21) = 9;
  // Level 5 stands for 5 * 64 = 320 units; -1 is the fallback passed in for places without water.
  // The first cell of a 2 x 2 block decides for the whole block. x = -300 is column -1.17, cut to
  // -1, not rounded down to -2.
  struct Case {
    float x, z, level;
    const char* what;
  } cases[] = {
      {4 * 256 + 10, -6 * 256 - 10, 320, "the block's first cell"},
      {5 * 256 + 10, -7 * 256 - 10, 320, "a dry cell of a wet block"},
      {11 * 256 + 10, -11 * 256 - 10, -1, "a wet cell of a block whose first cell is dry"},
      {-300, -10, 64, "-1 made even is column 0"},
      {-600, -10, -1, "-2 is outside"},
      {300000, -10, -1, "east of the map"},
      {NAN, 0, -1, "not a number"},
  };
  for (const Case& c : cases) EXPECT_EQ(t.GetWaterLevel(c.x, c.z, -1), c.level) << c.what;
  EXPECT_EQ(t.GetSurfaceHeight(4 * 256 + 10, -6 * 256 - 10), 320);
  EXPECT_EQ(t.GetSurfaceHeight(20 * 256, -20 * 256), 9 * 64) << "dry land: the ground";
  // The higher of water and ground is returned: here 0 against 3 * 64, above 320 against bare
  // ground at 0.
  t.m_waters[0].level = 0;
  Cell(t.m_heightMap, 0, 0) = 3;
  EXPECT_EQ(t.GetSurfaceHeight(0, 0), 3 * 64) << "water below the ground: the ground";
}

TEST(TerrainQuery, Light) {
  Terrain& t = *Terrain::GetInstance();
  std::memset(t.m_shadowMap, 255, sizeof t.m_shadowMap);
  std::memset(t.m_cloudsMap, 255, sizeof t.m_cloudsMap);
  t.m_cloudsOffset = 0;
  t.m_cloudsOffsetFraction = 0;
  EXPECT_EQ(t.GetLightAt(1000, -1000), 255);
  std::memset(t.m_cloudsMap, 0, sizeof t.m_cloudsMap);
  EXPECT_EQ(t.GetLightAt(1000, -1000), 38) << "a full cloud shadow leaves 15%";
  std::memset(t.m_shadowMap, 0, sizeof t.m_shadowMap);
  EXPECT_EQ(t.GetLightAt(1000, -1000), 0);
  std::memset(t.m_cloudsMap, 255, sizeof t.m_cloudsMap);
  // This is the only lit cell, so a result near 200 shows that both coordinates were clamped to
  // 1023. The clouds are back at 255 and take nothing away.
  Cell(t.m_shadowMap, 1023, 1023) = 200;
  EXPECT_NEAR(t.GetLightAt(262144 + 5000, -262144 - 5000), 200, 1) << "clamped to the last cell";
  t.m_cloudsOffset = 1e9f;  // out of its range: no read outside the clouds map
  EXPECT_GE(t.GetLightAt(100, -100), 0);
}

TEST(TerrainQuery, TileTexCoords) {
  Terrain& t = Fresh();
  t.m_tilesAtlas.tilesInRow = 4;
  t.m_tilesAtlas.tilesInColumn = 2;
  t.m_tilesAtlas.insetU = 0;
  t.m_tilesAtlas.insetV = 0;
  Cell(t.m_tileMap, 3, 4) = 5;  // column 1, row 1: u 0.25..0.5, v 0.5..1
  t.m_farTileMap[1 * 512 + 2] = 2;  // column 2, row 0
  float x = 3 * 256 + 64, z = -(4 * 256 + 192);  // fractions 0.25 and 0.75
  // A tile spans 0.25 by 0.5 of the atlas. Unrotated, u = 0.25 + 0.25 * 0.25 = 0.3125 and v = 0.5
  // + 0.75 * 0.5 = 0.875. Rotations 1 to 3 move the place inside the tile to (0.25, 0.25), (0.75,
  // 0.25) and (0.75, 0.75).
  struct Case {
    int rotation;
    float u, v;
  } cases[] = {{0, 0.3125f, 0.875f}, {1, 0.3125f, 0.625f}, {2, 0.4375f, 0.625f}, {3, 0.4375f, 0.875f}};
  for (const Case& c : cases) {
    Cell(t.m_cellFlags, 3, 4) = static_cast<std::uint8_t>(c.rotation);
    Math::Vector2 uv = t.GetTileTexCoord(x, z, false);
    EXPECT_NEAR(uv.x, c.u, 1e-6) << c.rotation;
    EXPECT_NEAR(uv.y, c.v, 1e-6) << c.rotation;
  }
  // The far lookup reads block (1, 2) but keeps the fractions of the cell: u = 0.5 + 0.25 * 0.25,
  // v = 0.75 * 0.5.
  t.m_farRotationAmbientMap[1 * 512 + 2] = 0x30;  // ambient 3, rotation 0
  Math::Vector2 far = t.GetTileTexCoord(x, z, true);
  EXPECT_NEAR(far.x, 0.5625f, 1e-6);
  EXPECT_NEAR(far.y, 0.375f, 1e-6);
  // Rotation 7 is outside 0..3 and yields (0, 0).
  t.m_farRotationAmbientMap[1 * 512 + 2] = 0x07;
  far = t.GetTileTexCoord(x, z, true);
  EXPECT_EQ(far.x, 0);
  EXPECT_EQ(far.y, 0);
}

TEST(TerrainQuery, PyramidAndMorph) {
  Terrain& t = Fresh();
  Cell(t.m_heightMap, 100, 200) = 50;
  Cell(t.m_heightMap, 101, 200) = 10;
  t.BuildHeightPyramid();
  EXPECT_EQ(t.m_heightLevelSize[0], 131072);
  EXPECT_EQ(t.m_heightLevelSize[9], 256);
  EXPECT_EQ(t.GetNodeMinHeight(9, 100, 200), 0);
  EXPECT_EQ(t.PyramidLevel(9)[100 * 1024 + 200] >> 8, 50);
  EXPECT_EQ(t.PyramidLevel(0)[0] >> 8, 50) << "the root level knows the highest byte";
  Math::Vector3 centre;
  float r2 = t.GetNodeBounds(9, 100, 200, centre);
  float e = 50 * 64;
  // The box around the node is 256 by 256 by 3200 units, and the result is its half diagonal
  // squared: (10240000 + 131072) / 4 = 2592768.
  EXPECT_FLOAT_EQ(r2, (e * e + 2 * 256.0f * 256.0f) * 0.25f);
  EXPECT_FLOAT_EQ(centre.x, 100.5f * 256);
  EXPECT_FLOAT_EQ(centre.y, e / 2);
  EXPECT_FLOAT_EQ(centre.z, -200.5f * 256);
  EXPECT_EQ(t.GetNodeMinHeight(10, 0, 0), 0) << "no level above 9";
  EXPECT_EQ(t.GetNodeBounds(9, 5000, -3, centre), 0) << "a node outside its level";

  // Vertex (3, 4) between (2, 4) and (4, 4); vertex (2, 4) never moves.
  Cell(t.m_heightMap, 2, 4) = 10;
  Cell(t.m_heightMap, 4, 4) = 30;
  float a = (10 + 30) * 64 * 0.5f;
  // The vertex comes in at 100 and its neighbours average 1280. At distance 5120 the two mix half
  // and half to 690, at 6000 the average has taken over, and at 4608 and 6656 the vertex keeps its
  // own height.
  struct Case {
    int i;
    float distance, y;
  } cases[] = {{2, 5120, 100}, {3, 5120, 0.5f * 100 + 0.5f * a}, {3, 4608, 100}, {3, 6656, 100}, {3, 6000, a},
               {3, 4000, 100}};
  for (const Case& c : cases) {
    Math::Vector3 vertex{c.i * 256.0f, 100, -4 * 256.0f};
    Math::Vector3 camera{vertex.x + c.distance, 0, vertex.z};
    t.MorphVertexHeight(camera, vertex, c.i, 4);
    EXPECT_NEAR(vertex.y, c.y, 0.05f) << c.i << " at " << c.distance;
  }
}

TEST(TerrainQuery, ShadeTableAndTraceRefusals) {
  Terrain& t = *Terrain::GetInstance();
  for (int c = 0; c < 3; ++c) {
    t.m_sunColor[c] = 1;
    t.m_shadowsColor[c] = 0.5f;
  }
  t.BuildShadeTable();
  // The table climbs from the shadow colour at 0 to the sun colour at 128 and is still there at
  // 255.
  EXPECT_FLOAT_EQ(t.m_shadeTable[0][0], 0.5f);
  EXPECT_LT(t.m_shadeTable[127][1], 1.0f);
  EXPECT_FLOAT_EQ(t.m_shadeTable[128][1], 1.0f);
  EXPECT_FLOAT_EQ(t.m_shadeTable[255][2], 1.0f);

  t.m_objects.assign(2, MapObjectType{});
  t.m_objects[0].modelIndex = -1;
  t.m_objects[1].modelIndex = 127;  // an empty slot
  Math::Vector3 start{0, 100, 0}, end{1000, 100, 0}, dir{1, 0, 0};
  // 0 and 1 are listed objects without a usable model, 2 and 255 lie past the list of two. A
  // refused trace must leave end where it was.
  for (unsigned n : {0u, 1u, 2u, 255u}) {
    EXPECT_FALSE(t.TraceObjectAtCell(1, 0, n, start, end, dir, nullptr)) << n;
    EXPECT_EQ(end.x, 1000) << n;
  }
}

TEST(TerrainQuery, MapImageSampling) {
  std::uint8_t pixels[2 * 3 * 3];
  for (int k = 0; k < 18; ++k) pixels[k] = static_cast<std::uint8_t>(k);
  // Three pixels per row, two rows, three bytes per pixel: texel (2, 1), channel 1 is byte (1 * 3
  // + 2) * 3 + 1 = 16. Column 3 must give 0 and not run on into byte 9, the next row.
  MapImage image{pixels, 3, 2, 3};
  EXPECT_EQ(image.Sample(1.0f, 1.0f, 0), 15) << "the last pixel";
  EXPECT_EQ(image.Sample(0, 0, 2), 2);
  EXPECT_EQ(image.Sample(0, 0, -1), 0);
  EXPECT_EQ(image.Sample(0, 0, 3), 0);
  EXPECT_EQ(image.Sample(-1, 0, 0), 0);
  EXPECT_EQ(image.Sample(1e20f, 0, 0), 0);
  EXPECT_EQ(image.GetTexel(2, 1, 1), 16);
  EXPECT_EQ(image.GetTexel(3, 0, 0), 0);
  MapImage empty{nullptr, 3, 2, 3};
  EXPECT_EQ(empty.Sample(0, 0, 0), 0);
}
