#pragma once
// The flat ground of the creature AI's tests and benchmarks: every height
// byte the same, no cell flags and no objects on the map.

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "Game/Terrain/Terrain.h"

namespace vktest {

inline Terrain& FlatGround(std::uint8_t height) {
  Terrain& t = *Terrain::GetInstance();
  std::fill(std::begin(t.m_heightMap), std::end(t.m_heightMap), height);
  std::fill(std::begin(t.m_cellFlags), std::end(t.m_cellFlags), std::uint8_t{0});
  std::fill(std::begin(t.m_objectMap), std::end(t.m_objectMap), std::uint8_t{255});
  t.m_objects.clear();
  return t;
}

}  // namespace vktest
