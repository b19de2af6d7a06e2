#pragma once
// A small map filled in memory for the per-frame preparation: rolling
// ground, a lake around the camera, grass everywhere and one object type
// on every fourth cell, and the model queue empty.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Core/ModelManager.h"
#include "Core/SettingsManager.h"
#include "Game/Terrain/Terrain.h"

namespace vktest {

constexpr int kFixtureModel = 5;

inline Terrain& BuildPrepareMap() {
  Terrain& t = *Terrain::GetInstance();
  for (int i = 0; i < 1024; ++i) {
    for (int j = 0; j < 1024; ++j) {
      const std::size_t c = std::size_t(i) * 1024 + j;
      t.m_heightMap[c] = static_cast<std::uint8_t>((i * 7 + j * 13) % 11 + 2);
      t.m_tileMap[c] = static_cast<std::uint8_t>((i + j) % 16);
      t.m_cellFlags[c] = static_cast<std::uint8_t>(((i * 3 + j) % 4) | ((i + j) % 3 == 0 ? 0x10 : 0));
      if (i >= 90 && i <= 110 && j >= 80 && j <= 95) t.m_cellFlags[c] |= 0x80;
      t.m_objectMap[c] = (i % 4 == 0 && j % 4 == 0) ? 0 : 255;
      t.m_objectHeightMap[c] = t.m_heightMap[c];
      t.m_shadowMap[c] = 200;
    }
  }
  std::memset(t.m_waterFogMap, 0, sizeof t.m_waterFogMap);
  std::memset(t.m_farTileMap, 3, sizeof t.m_farTileMap);
  std::memset(t.m_farRotationAmbientMap, 1, sizeof t.m_farRotationAmbientMap);
  std::memset(t.m_cloudsMap, 128, sizeof t.m_cloudsMap);
  t.m_waters[0].level = 5;
  t.m_waters[0].color[0] = 20;
  t.m_waters[0].color[1] = 60;
  t.m_waters[0].color[2] = 90;
  t.m_waters[0].color[3] = 255;
  t.m_watersCount = 1;
  for (int k = 0; k < 1024; ++k) t.m_waterWavePhase[k] = static_cast<float>(k % 9);
  t.m_tilesAtlas.tilesInRow = 4;
  t.m_tilesAtlas.tilesInColumn = 4;
  t.m_tilesAtlas.rowShift = 2;
  t.m_spritesAtlas.tilesInRow = 4;
  t.m_spritesAtlas.rowShift = 2;
  t.m_grassAtlas.tilesInRow = 4;
  t.m_grassAtlas.tilesInColumn = 4;
  t.m_useSecondLod = false;
  t.CreateFastTables();
  t.BuildHeightPyramid();
  if (!t.m_grassMask) {
    t.m_grassMask = new MapImage();
    t.m_grassMask->pixels = static_cast<std::uint8_t*>(std::malloc(4));
    t.m_grassMask->width = t.m_grassMask->height = 2;
    t.m_grassMask->channels = 1;
  }
  std::memset(t.m_grassMask->pixels, 200, 4);
  t.m_grassEnabled = true;
  Model& model = ModelManager::GetInstance().models[kFixtureModel];
  model.loaded = true;
  model.height = 600;
  model.minX = -150;
  model.maxX = 150;
  model.boundRadiusSq = 400000;
  t.m_objects.assign(1, MapObjectType{});
  t.m_objects[0].modelIndex = kFixtureModel;
  t.m_objects[0].lodDistFactor = 6750;  // models within 1000 units, sprites to about 7070
  t.m_objects[0].lodSpriteIndex = 6;
  // No model instances queued by an earlier frame: the count of a first
  // preparation is its own.
  ModelManager::GetInstance().EndMainPass();
  return t;
}

inline Math::Camera PrepareCamera() {
  Math::Camera camera;
  camera.position = {100 * 256 + 37.0f, 700, -(88 * 256 + 11.0f)};
  camera.alpha = 30;
  camera.beta = -5;
  camera.fov = {75, 60};
  return camera;
}

template <class T>
std::vector<unsigned char> Bytes(const T* record) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(record);
  return std::vector<unsigned char>(p, p + sizeof(T));
}

}  // namespace vktest
