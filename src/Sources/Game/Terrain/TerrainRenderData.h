#pragma once
// The three records of per-frame terrain render data, refilled every frame
// of a hunt and drawn by the world pass. Counts are triangle counts, two a
// quad; quad q uses vertices 4q to 4q+3. The water, grass and sprite index
// lists hold a static quad pattern written at map load.

#include <cstddef>
#include <cstdint>

// Writes the static pattern 4q+3, 4q+2, 4q+1, 4q+1, 4q, 4q+3 for quads
// 0 .. quads-1.
void FillQuadIndices(std::uint16_t* indices, std::size_t quads);

struct TerrainGroundVertex {
  float x, y, z;
  std::int16_t u, v;  // tile texture coordinate in 1/64 of an atlas tile
};

struct TerrainAndWaterRenderData {
  static constexpr std::size_t kGroundQuads = 4096;
  static constexpr std::size_t kWaterQuads = 4096;

  std::uint64_t groundCount;
  std::uint16_t groundIndices[6 * kGroundQuads];
  TerrainGroundVertex groundVertices[4 * kGroundQuads];
  std::uint16_t aboveWaterIndices[6 * kGroundQuads];
  std::uint16_t belowWaterIndices[6 * kGroundQuads];
  std::uint64_t aboveWaterCount;
  std::uint64_t belowWaterCount;
  std::uint64_t waterCount;
  std::uint16_t waterIndices[6 * kWaterQuads];
  float waterPositions[4 * kWaterQuads][3];
  std::uint8_t waterColors[4 * kWaterQuads][4];
  std::int32_t nearestWater;
  float nearestWaterLevel;
  bool waterVisible;

  // The patch counts and the flag byte.
  void Empty() {
    groundCount = aboveWaterCount = belowWaterCount = waterCount = 0;
    waterVisible = false;
  }
};

struct GrassRenderData {
  static constexpr std::size_t kQuads = 16384;

  std::uint64_t count;
  std::uint16_t indices[6 * kQuads];
  float positions[4 * kQuads][3];
  float texCoords[4 * kQuads][4];
  float params[4 * kQuads][3];
};

struct SpritesRenderData {
  static constexpr std::size_t kQuads = 4096;

  std::uint64_t count;
  std::uint16_t indices[6 * kQuads];
  float positions[4 * kQuads][3];
  std::int16_t texCoords[4 * kQuads][2];
  std::uint8_t light[4 * kQuads];
  std::int32_t reserved;  // -1 from creation and after each map load
};
