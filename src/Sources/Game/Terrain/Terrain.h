#pragma once
// The terrain of the loaded map.

#include <cstddef>
#include <cstdint>

#include "Core/Color.h"
#include "Core/SharedPtrFuture.h"

// One water type of the map.
struct MapWater {
  color::rgba<unsigned char> color;
  std::int32_t tileIndex = 0;
  std::int32_t level = 0;  // x 64 gives world units
  float opacity = 0;
};

// The ground and water around the camera, refilled every frame.
struct TerrainAndWaterRenderData {
  static constexpr std::size_t kGroundQuads = 4096;
  static constexpr std::size_t kWaterQuads = 4096;
  struct GroundVertex {
    float x, y, z;
    std::int16_t u, v;
  };

  std::uint64_t groundCount;
  std::uint16_t groundIndices[6 * kGroundQuads];
  GroundVertex groundVertices[4 * kGroundQuads];
  std::uint16_t aboveWaterIndices[6 * kGroundQuads];
  std::uint16_t belowWaterIndices[6 * kGroundQuads];
  std::uint64_t aboveWaterCount;
  std::uint64_t belowWaterCount;
  std::uint64_t waterCount;
  std::uint16_t waterIndices[6 * kWaterQuads];
  float waterPositions[4 * kWaterQuads][3];
  std::uint8_t waterColors[4 * kWaterQuads][4];
  std::int32_t nearestWater;     // index into m_waters of the water nearest to the camera
  float nearestWaterLevel;       // its surface height: level x 64 - 16
  bool waterVisible;
};

class Terrain {
 public:
  static Terrain& GetInstance();

  // The detail level the setting "graphics_preset" asks for: 3 when the
  // setting is absent, 0 for 0, 3 for 1 and 2, 2 for any other value.
  // Readers of "grass_preset" use it when that setting is absent.
  int GetDetailLevel() const;

  float m_skyColor[3] = {1, 1, 1};  // sky and clear colour, fog colour
  float m_fogStart = 0;
  float m_fogEnd = 0;
  MapWater m_waters[16] = {};
  std::uint64_t m_watersCount = 0;
  std::int32_t m_detailMapTextureId = -1;
  SharedPtrFuture<TerrainAndWaterRenderData> m_terrainAndWaterData;

 private:
  Terrain() = default;
};
