// Map loading in stages, one a frame: the layer file (".man"), the
// description, the pictures and atlases, the object models, the sounds and
// the tables derived from the layers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Core/Log.h"
#include "Core/ModelManager.h"
#include "Core/Random.h"
#include "Core/SoundManager.h"
#include "Core/Sprites.h"
#include "Core/TextureManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Game/Terrain/TerrainLog.h"

namespace {

// A kLayer map holds one byte per cell, at index row * kCells + column. A kBlockLayer map holds
// one byte per block of two by two cells.
constexpr std::size_t kLayer = Terrain::kLayerSize;
constexpr std::size_t kBlockLayer = Terrain::kBlockLayerSize;

// Null while the game has no player, so callers test it before use.
Player* Hunter() { return Game::GetInstance()->player; }
bool InTrophyRoom() { return Hunter() && Hunter()->trophyRoom; }

// Values other than 0 and 2 all give "day", including a time outside 0 to 2, for which
// LoadRawLayers reads no shadow layer.
const char* TimeName(int timeOfDay) {
  switch (timeOfDay) {
    case 0: return "dawn";
    case 2: return "night";
    default: return "day";
  }
}

}  // namespace

// Reads from the current place in m_mapFile, so the calls must follow the order of the layers in
// the file. The destination must have room for size bytes.
void Terrain::ReadLayer(std::uint8_t* destination, std::size_t size) {
  // A count of 0 or less leaves the layer as it was; a longer layer is cut
  // at the end of the destination and the next layer still read from its
  // place.
  FilesManager::GetInstance().ReadRleFile(m_mapFile, destination, size);
}

// Stage 0. It reads the uncompressed head of the file in order: heights, three shadow layers, cell
// flags, far rotations. On success the file stays open at the first packed layer, where
// LoadRunLengthLayers goes on. Returns 1, or -1 on failure.
float Terrain::LoadRawLayers() {
  FilesManager& files = FilesManager::GetInstance();
  // A handle left from an earlier load is closed and reset first, because stage 1 takes a set
  // handle as the sign that stage 0 opened the file.
  files.CloseFile(m_mapFile);
  m_mapFile = FileHandler{};
  if (!files.OpenFileOfType(m_mapFile, m_mapName.c_str(), "man", false)) return -1.0f;
  // The heights go in place at the end of stage 1 (the height layer is
  // scratch space until then).
  m_pendingHeights.resize(kLayer);
  bool ok = files.ReadFile(m_mapFile, m_pendingHeights.data(), kLayer);
  // The file holds one shadow layer per time of day, and just the wanted one is read. For time 1,
  // one layer is skipped, the second read and one more skipped.
  if (m_timeOfDay >= 0 && m_timeOfDay <= 2) {
    files.SkipBytes(m_mapFile, static_cast<int>(kLayer) * m_timeOfDay);
    ok = ok && files.ReadFile(m_mapFile, m_shadowMap, kLayer);
    // Whatever the time, the skips and the read add up to three layers, so the cell flags are read
    // from the right place.
    files.SkipBytes(m_mapFile, static_cast<int>(kLayer) * (2 - m_timeOfDay));
    if (Hunter()) Hunter()->nightVision = 0;
  } else {
    // With no valid time the shadow map keeps its contents, but the three layers must still be
    // passed over.
    files.SkipBytes(m_mapFile, static_cast<int>(kLayer) * 3);
  }
  // The first failed read stops the chain. The far rotation bytes get their upper four bits in
  // stage 1.
  ok = ok && files.ReadFile(m_mapFile, m_cellFlags, kLayer) &&
       files.ReadFile(m_mapFile, m_farRotationAmbientMap, kBlockLayer);
  if (!ok) {
    files.CloseFile(m_mapFile);
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<std::uint8_t>().swap(m_pendingHeights);
    return -1.0f;
  }
  return 1.0f;
}

// Stage 1. It unpacks the rest of the file in order: tiles, far tiles, objects, object heights,
// then three layers that are packed into the nibbles of other maps. It needs the open file and the
// pending heights of stage 0, and closes the file at its end.
float Terrain::LoadRunLengthLayers() {
  FilesManager& files = FilesManager::GetInstance();
  if (!m_mapFile.handle) return -1.0f;
  ReadLayer(m_tileMap, kLayer);
  ReadLayer(m_farTileMap, kBlockLayer);
  ReadLayer(m_objectMap, kLayer);

  m_birthplaces.clear();
  // The value 254 in the object map marks a birthplace. It is noted at the middle of its cell and
  // the cell becomes 255, which means no object, so later stages do not take 254 for an object
  // type. Cell i = 10, j = 20 gives x = 2688 and z = -5248.
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      std::uint8_t& cell = m_objectMap[i * kCells + j];
      if (cell != 254) continue;
      cell = 255;
      m_birthplaces.push_back({(i + 0.5f) * 256.0f, -(j + 0.5f) * 256.0f, -90.0f, 0.0f});
    }
  }
  // The trophy room replaces the map's birthplaces with 24 fixed ones, six on each side of a
  // square, listed in order round it. The first side runs from x = 69.5 * 512 = 35584 to 84.5 *
  // 512 = 43264.
  if (InTrophyRoom()) {
    m_birthplaces.clear();
    for (int k = 0; k < 6; ++k) m_birthplaces.push_back({(3 * k + 69.5f) * 512.0f, -34048.0f, -90.0f, 0.0f});
    for (int k = 0; k < 6; ++k) m_birthplaces.push_back({44800.0f, -(3 * k + 69.5f) * 512.0f, -90.0f, 0.0f});
    for (int k = 0; k < 6; ++k) m_birthplaces.push_back({(84.5f - 3 * k) * 512.0f, -44800.0f, -90.0f, 0.0f});
    for (int k = 0; k < 6; ++k) m_birthplaces.push_back({34048.0f, -(84.5f - 3 * k) * 512.0f, -90.0f, 0.0f});
  }

  ReadLayer(m_objectHeightMap, kLayer);

  // The height layer is scratch space for the packed layers until the
  // heights are read again below.
  std::uint8_t* scratch = m_heightMap;
  ReadLayer(scratch, kLayer);
  // Of each block only the cell with even row and column counts: block (3, 5) takes cell (6, 10).
  // The plain assignment also clears the upper four bits for the next layer.
  for (int a = 0; a < kBlocks; ++a)
    for (int b = 0; b < kBlocks; ++b) m_waterFogMap[a * kBlocks + b] = scratch[(2 * a) * kCells + 2 * b] & 0x0F;
  ReadLayer(scratch, kBlockLayer);
  // The second layer goes into the upper four bits: 0x0B over a stored 0x07 gives 0xB7. FillWater
  // takes the water's index from the lower four.
  for (std::size_t k = 0; k < kBlockLayer; ++k) m_waterFogMap[k] |= static_cast<std::uint8_t>(scratch[k] << 4);
  ReadLayer(scratch, kBlockLayer);
  // Joins this layer to the bytes stage 0 read. The lower four bits must stay as they are, since
  // they hold the rotation of the far ground tiles.
  for (std::size_t k = 0; k < kBlockLayer; ++k)
    m_farRotationAmbientMap[k] |= static_cast<std::uint8_t>(scratch[k] << 4);

  files.CloseFile(m_mapFile);
  m_mapFile = FileHandler{};
  // The file's first layer, read by stage 0.
  const bool ok = m_pendingHeights.size() == kLayer;
  // This must come after the last use of scratch, which is the same memory as the height map.
  if (ok) std::memcpy(m_heightMap, m_pendingHeights.data(), kLayer);
  std::vector<std::uint8_t>().swap(m_pendingHeights);
  return ok ? 1.0f : -1.0f;
}

// The stages are to be run in rising order, since later ones use what earlier ones left: stage 1
// needs the file of stage 0, stage 5 the object types of stage 2 and the maps of stage 1, and
// stage 8 the heights. Only stages 0 and 1 can return a negative value; a stage outside 0 to 8
// does nothing and returns 1.
float Terrain::Load(int stage) {
  switch (stage) {
    case 0:
    case 1: {
      float result = stage == 0 ? LoadRawLayers() : LoadRunLengthLayers();
      if (result < 0) {
        // Nothing of the previous map may stay under the new name: the
        // ground is cleared and the loading screen gets the failure.
        TERRAIN_LOG(LOG_PRIORITY_ERROR, "Cannot read the map file '%s.man'!", m_mapName.c_str());
        std::fprintf(stderr, "veldrakken: the map '%s' cannot be loaded: its file '%s.man' is missing or damaged\n",
                     m_mapName.c_str(), m_mapName.c_str());
        std::memset(m_heightMap, 0, kLayer);
        std::memset(m_shadowMap, 0, kLayer);
        std::memset(m_cellFlags, 0, kLayer);
        // The empty value here is 255, not 0, because 0 is the index of the first object type.
        std::memset(m_objectMap, 255, kLayer);
        std::memset(m_waterFogMap, 0, kBlockLayer);
        m_birthplaces.clear();
      }
      return result;
    }

    case 2: {
      // Defaults go in before LoadRST reads the description, so nothing of the previous map lasts
      // and nothing LoadRST sets is overwritten.
      for (MapWater& w : m_waters) {
        w.color[0] = 0;
        w.color[1] = m_timeOfDay == 2 ? 13 : 26;
        w.color[2] = m_timeOfDay == 2 ? 26 : 13;
        w.color[3] = 255;
      }
      m_objects.clear();
      m_additionalObjectsRise = 0;
      m_useSecondLod = m_useSkySphere = m_grassEnabled = false;
      m_fogStart = 9728;
      m_fogEnd = 19456;
      m_cloudsSpeedScale = 1;
      // In cells of 256 units the limits are 36 and 988, which is 36 cells in from either edge of
      // a map 1024 cells wide.
      m_boundWest = -9216;
      m_boundEast = -252928;
      m_boundNorth = 9216;
      m_boundSouth = 252928;
      LoadRST(m_mapName.c_str());
      // Zero tile sizes make Load keep the tile counts the atlas already has, so this comes after
      // LoadRST.
      m_tilesAtlas.Load(0, 0);
      return 1.0f;
    }

    case 3: {
      FilesManager& files = FilesManager::GetInstance();
      TextureManager* textures = TextureManager::GetInstance();
      FileHandler clouds;
      if (!files.OpenFileOfType(clouds, m_cloudsShadowsTexture.c_str(), "raw", false)) {
        m_cloudsTextureId = -1;
        TERRAIN_LOG(LOG_PRIORITY_ERROR, "Clouds map file not found: '%s'.", m_cloudsShadowsTexture.c_str());
      } else {
        if (!files.ReadFile(clouds, m_cloudsMap, sizeof m_cloudsMap))
          TERRAIN_LOG(LOG_PRIORITY_ERROR, "Cannot read clouds map file: '%s'.", m_cloudsShadowsTexture.c_str());
        files.CloseFile(clouds);
        m_cloudsTextureId = textures->AddTexture((m_cloudsShadowsTexture + ".tga").c_str(), 4);
      }
      // At night the map is squeezed into 128 to 255, which halves the contrast of the clouds: 0
      // becomes 128, 100 becomes 178 and 255 stays.
      if (m_timeOfDay == 2)
        for (std::uint8_t& v : m_cloudsMap) v = static_cast<std::uint8_t>(128 + v / 2);
      m_cloudsPhase = 0;

      char name[300];
      // The picture for the time of day is tried first, then one for the map at any time, and last
      // the plain white texture, so that drawing has a texture to use.
      std::snprintf(name, sizeof name, "%s_%s_shadowmap%s", m_mapName.c_str(), TimeName(m_timeOfDay), ".tga");
      // Each picture here has a fallback, so a missing one is no error.
      m_shadowMapTextureId = textures->AddOptionalTexture(name, 4);
      if (m_shadowMapTextureId < 0) {
        std::snprintf(name, sizeof name, "%s_shadowmap%s", m_mapName.c_str(), ".tga");
        m_shadowMapTextureId = textures->AddOptionalTexture(name, 4);
      }
      if (m_shadowMapTextureId < 0) m_shadowMapTextureId = textures->GetTextureIndexByName("white.tga");

      m_detailMapTextureId = textures->AddOptionalTexture(m_detailMapTexture.c_str(), 4);
      // The name is changed along with the texture, so that the two still agree when the default
      // is used.
      if (m_detailMapTextureId < 0) {
        m_detailMapTexture = std::string("detailmap_default") + ".tga";
        m_detailMapTextureId = textures->AddTexture(m_detailMapTexture.c_str(), 4);
      }
      return 1.0f;
    }

    case 4:
      // Atlas sizes count each texel twice, so 128 means 64 texels: a picture 512 texels wide has
      // eight tiles in a row.
      m_spritesAtlas.Load(128, 128);
      m_grassAtlas.Load(128, 128);
      // The terrain owns the mask, so that of the previous map is released before the pointer is
      // replaced.
      if (m_grassMask) {
        m_grassMask->Free();
        delete m_grassMask;
      }
      m_grassMask = ReadMapImage(m_grassMaskTexture.c_str());
      // Stage 2 switched grass off. It comes on only when both the mask and the sprite atlas are
      // there.
      if (m_grassMask && m_spritesAtlas.textureId >= 0) m_grassEnabled = true;
      return 1.0f;

    case 5: {
      ModelManager& models = ModelManager::GetInstance();
      // A disabled type keeps its place in the list, because the object map refers to types by
      // index; removing it would shift all later ones.
      for (MapObjectType& o : m_objects) {
        if (o.disabled) {
          o.modelIndex = -1;
          continue;
        }
        U32 flags = 1;
        if (o.flags & MapObjectType::kWindWaving) flags |= 4;
        if (o.flags & MapObjectType::kNoLod) flags |= 8;
        o.modelIndex = models.AddModel(o.model.c_str(), flags, 4, 2.0f);
      }
      for (std::size_t k = 0; k < kLayer; ++k) {
        std::uint8_t cell = m_objectMap[k];
        if (cell == 255) continue;
        // Cells whose type is unknown or disabled are emptied, so the height change below indexes
        // only types that exist.
        if (cell >= m_objects.size() || m_objects[cell].disabled) {
          m_objectMap[k] = 255;
          continue;
        }
        std::uint8_t& height = m_objectHeightMap[k];
        // The rises are added into the stored heights themselves, so this stage may run once per
        // reading of the layers; a second run would lift the objects again. One step is 64 units
        // in FillObjects.
        if (m_objects[cell].additionalRise) height = static_cast<std::uint8_t>(height + m_objects[cell].additionalRise);
        if (m_additionalObjectsRise) height = static_cast<std::uint8_t>(height + m_additionalObjectsRise);
      }
      return 1.0f;
    }

    case 6: {
      SoundManager* sounds = SoundManager::GetInstance();
      m_soundsLoaded = true;
      for (std::uint64_t k = 0; k < m_soundsCount && k < kMaxSounds; ++k)
        m_sounds[k].soundId = sounds->addSound(m_sounds[k].file.c_str(), 2, 1536, 7680);
      return 1.0f;
    }

    case 7: {
      SoundManager* sounds = SoundManager::GetInstance();
      m_soundsLoaded = true;
      m_underwaterSound = sounds->addSound("a_underw.wav", 1, 0, 0);
      for (std::uint64_t k = 0; k < m_ambientsCount && k < kMaxAmbients; ++k) {
        m_ambients[k].soundId = sounds->addSound(m_ambients[k].file.c_str(), 1, 0, 0);
        m_ambients[k].randomTimer = 0;
      }
      return 1.0f;
    }

    case 8: {
      // The index lists of water, grass and sprites are the same in every frame, so they are built
      // once here and the frame code writes only vertices and counts. The ground writes its own
      // indices, as its diagonals vary.
      if (TerrainAndWaterRenderData* data = m_terrainAndWaterData.Get()) {
        data->Empty();
        FillQuadIndices(data->waterIndices, TerrainAndWaterRenderData::kWaterQuads);
      }
      if (GrassRenderData* grass = m_grassData.Get()) {
        grass->count = 0;
        FillQuadIndices(grass->indices, GrassRenderData::kQuads);
      }
      if (SpritesRenderData* sprites = m_spritesData.Get()) {
        sprites->count = 0;
        sprites->reserved = -1;
        FillQuadIndices(sprites->indices, SpritesRenderData::kQuads);
      }
      SetupSky();
      CreateFastTables();
      // Packs the heights that stage 1 put in place, so it has to run again whenever they are
      // reloaded.
      BuildHeightPyramid();
      CreateMapPicture();
      m_waterPhase = 0;
      g_gameTime = 0;
      return 1.0f;
    }

    default:
      return 1.0f;
  }
}

// Lists the cell offsets within 76 cells of the camera in a square spiral from the outer ring
// inwards, so far places come first and the last entry is {0, 0}. GrassWalk relies on this order:
// it drops distant grass by starting later in the list.
void Terrain::CreateFastTables() {
  BuildShadeTable();
  m_fastObjectsCount = 0;
  int top = -76, bottom = 76, left = -76, right = 76;  // dx from top to bottom, dz from left to right
  // The corners of the square fall outside the circle and are left out, as is an offset at exactly
  // 76 cells. Entries beyond the capacity are dropped.
  auto visit = [this](int dx, int dz) {
    if (std::sqrt(static_cast<float>(dx * dx + dz * dz)) < 76.0f && m_fastObjectsCount < kFastObjectsCapacity)
      m_fastObjects[m_fastObjectsCount++] = {dx, dz};
  };
  // Each lap walks the top row, right column, bottom row and left column, and moves each side
  // inwards once it is done, so no corner is visited twice.
  while (top <= bottom && left <= right) {
    for (int dz = left; dz <= right; ++dz) visit(top, dz);
    ++top;
    for (int dx = top; dx <= bottom; ++dx) visit(dx, right);
    --right;
    // When a lap has just one row left, the bottom is the row already walked. Without this test
    // its offsets would be listed twice; the test on the columns does the same for a single
    // column.
    if (top <= bottom) {
      for (int dz = right; dz >= left; --dz) visit(bottom, dz);
      --bottom;
    }
    if (left <= right) {
      for (int dx = bottom; dx >= top; --dx) visit(dx, left);
      ++left;
    }
  }
  TERRAIN_LOG(LOG_PRIORITY_INFO, "fastObjectsCount: %u", static_cast<unsigned>(m_fastObjectsCount));
  // A draw of 32767 gives 1024 * 0.0078125 = 8, so phases from draws of 0 to 32767 lie between 0
  // and 8. FillWater adds them to the angle of the waves.
  for (float& phase : m_waterWavePhase) phase = static_cast<float>(Random_Next()) * 1024.0f / 32767.0f * 0.0078125f;
}

// Row by row through restricted pointers, so that the compiler's vector
// code takes many nodes at once (the height bytes may alias anything).
void Terrain::BuildHeightPyramid() {
  // Level 0 has two by two nodes of 131072 units a side. Each level halves that, down to 256
  // units, one cell, at level 9.
  for (int l = 0; l < kPyramidLevels; ++l) m_heightLevelSize[l] = 262144.0f / static_cast<float>(1 << (l + 1));
  std::uint16_t* top = PyramidLevel(9);
  for (int i = 0; i < 1023; ++i) {
    const std::uint8_t* __restrict r0 = m_heightMap + std::size_t(i) * kCells;
    const std::uint8_t* __restrict r1 = r0 + kCells;
    std::uint16_t* __restrict out = top + std::size_t(i) * kCells;
    for (int j = 0; j < 1023; ++j) {
      const std::uint8_t a = r0[j], b = r0[j + 1], c = r1[j + 1], d = r1[j];
      const std::uint8_t hi = std::max(std::max(a, b), std::max(c, d)), lo = std::min(std::min(a, b), std::min(c, d));
      // The highest corner goes in the upper byte and the lowest in the lower: corners 10, 12, 9
      // and 11 give 0x0C09.
      out[j] = static_cast<std::uint16_t>(hi << 8 | lo);
    }
    // The last column has no neighbour to its right, so it repeats the one before. The last row is
    // copied in the same way after the loop, when row 1022 is complete.
    out[1023] = out[1022];
  }
  std::memcpy(top + 1023 * std::size_t(kCells), top + 1022 * std::size_t(kCells), kCells * sizeof *top);
  // Goes from fine to coarse, as each level is made from the finished one below it. Level 8 has
  // 512 nodes a side and reads the 1024 of level 9.
  for (int l = 8; l >= 0; --l) {
    std::uint16_t* level = PyramidLevel(l);
    const std::uint16_t* below = PyramidLevel(l + 1);
    const int side = 1 << (l + 1), belowSide = side * 2;
    for (int a = 0; a < side; ++a) {
      const std::uint16_t* __restrict n0 = below + std::size_t(2 * a) * belowSide;
      const std::uint16_t* __restrict n1 = n0 + belowSide;
      std::uint16_t* __restrict out = level + std::size_t(a) * side;
      for (int b = 0; b < side; ++b) {
        const std::uint16_t p = n0[2 * b], q = n0[2 * b + 1], r = n1[2 * b + 1], s = n1[2 * b];
        // The two bytes are compared apart, since the node with the highest top need not be the
        // one with the lowest bottom.
        const int hi = std::max(std::max(p >> 8, q >> 8), std::max(r >> 8, s >> 8));
        const int lo = std::min(std::min(p & 0xFF, q & 0xFF), std::min(r & 0xFF, s & 0xFF));
        out[b] = static_cast<std::uint16_t>(hi << 8 | lo);
      }
    }
  }
}

void Terrain::CreateMapPicture() {
  if (InTrophyRoom()) return;
  char name[300];
  std::snprintf(name, sizeof name, "%s_%s_map%s", m_mapName.c_str(), TimeName(m_timeOfDay), ".tga");
  m_mapPictureSprite = Sprites_AddSprite(name, 0, 0, 0, 0);
  if (m_mapPictureSprite >= 0) {
    char* spriteName = Sprites[m_mapPictureSprite].name;
    // strncpy adds no end mark when the name fills the field, so the last byte is set by hand.
    std::strncpy(spriteName, name, sizeof Sprites[0].name - 1);
    spriteName[sizeof Sprites[0].name - 1] = 0;
  }
}

// Loads the picture and works out its grid in units of half a texel. A tile size of 0 keeps a
// count that is already set. On false the grid values are left as they were.
bool TextureAtlas::Load(unsigned tileWidth, unsigned tileHeight) {
  TextureManager* textures = TextureManager::GetInstance();
  textureId = textures->AddTexture(texture.c_str(), 4);
  if (textureId < 0) return false;
  int w = 0, h = 0;
  if (!textures->GetTextureSize(textureId, w, h)) return false;
  unsigned pixelsW = 2u * static_cast<unsigned>(w), pixelsH = 2u * static_cast<unsigned>(h);
  if (tileWidth) tilesInRow = static_cast<std::uint8_t>(pixelsW / tileWidth);
  else if (tilesInRow == 0) tilesInRow = static_cast<std::uint8_t>(pixelsW);
  if (tileHeight) tilesInColumn = static_cast<std::uint8_t>(pixelsH / tileHeight);
  else if (tilesInColumn == 0) tilesInColumn = static_cast<std::uint8_t>(pixelsH);
  insetU = 1.0f / (static_cast<float>(pixelsW) - 1.0f);
  insetV = 1.0f / (static_cast<float>(pixelsH) - 1.0f);
  // Counts halvings, so 8 gives 3. Users find a tile's row as index >> rowShift, which is right
  // only when the tiles in a row are a power of two.
  auto shift = [](unsigned n) {
    int s = 0;
    for (; n > 1; n /= 2) ++s;
    return s;
  };
  rowShift = shift(tilesInRow);
  columnShift = shift(tilesInColumn);
  return true;
}

// Returns an image with the top row first and the channels in RGB or RGBA order, or one grey
// channel. Null means no usable picture. The caller owns the result and releases it with Free and
// delete, as stage 4 does.
MapImage* ReadMapImage(const char* name) {
  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  if (files.OpenFileOfType(file, name, "png", false)) {
    files.CloseFile(file);
    return nullptr;
  }
  file = FileHandler{};
  if (!files.OpenFileOfType(file, name, "tga", false)) return nullptr;
  std::uint8_t header[18];
  if (!files.ReadFile(file, header, sizeof header)) {
    files.CloseFile(file);
    return nullptr;
  }
  const int idLength = header[0];  // the image ID between the header and the pixels
  int colourMapType = header[1], imageType = header[2];
  // Sizes are stored low byte first: the bytes 0x00 and 0x02 make 512.
  int width = header[12] | (header[13] << 8), height = header[14] | (header[15] << 8);
  int bits = header[16], descriptor = header[17];
  // Only unpacked true colour (2) and grey (3) pictures pass. Palettes and run-length packed types
  // would need a decoder that the row loop does not have.
  if (colourMapType != 0 || (imageType != 2 && imageType != 3) || (bits != 8 && bits != 24 && bits != 32)) {
    files.CloseFile(file);
    return nullptr;
  }
  int channels = bits / 8;
  std::size_t rowBytes = std::size_t(width) * channels;
  std::size_t total = rowBytes * std::size_t(height);
  // The file must hold the pixels it announces; nothing larger is allocated.
  if (total == 0 || files.GetFileSize(file) < static_cast<std::int64_t>(18 + idLength + total)) {
    files.CloseFile(file);
    return nullptr;
  }
  files.SkipBytes(file, idLength);
  auto* pixels = static_cast<std::uint8_t*>(std::malloc(total));
  std::vector<std::uint8_t> row(rowBytes);
  if (!pixels) {
    files.CloseFile(file);
    return nullptr;
  }
  // Bit 0x20 says that the rows are stored from the top. Without it they come from the bottom and
  // are turned over: with height 4, the first row read becomes row 3.
  bool topFirst = descriptor & 0x20;
  for (int r = 0; r < height; ++r) {
    if (!files.ReadFile(file, row.data(), rowBytes)) {
      std::free(pixels);
      files.CloseFile(file);
      return nullptr;
    }
    std::uint8_t* out = pixels + rowBytes * std::size_t(topFirst ? r : height - 1 - r);
    if (channels == 1) {
      std::memcpy(out, row.data(), rowBytes);
    } else {
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* in = row.data() + std::size_t(x) * channels;
        std::uint8_t* o = out + std::size_t(x) * channels;
        // TGA pixels are stored blue first, so red and blue change places.
        o[0] = in[2];
        o[1] = in[1];
        o[2] = in[0];
        if (channels == 4) o[3] = in[3];
      }
    }
  }
  files.CloseFile(file);
  auto* image = new MapImage();
  image->pixels = pixels;
  image->width = width;
  image->height = height;
  image->channels = channels;
  return image;
}
