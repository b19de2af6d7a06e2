// The terrain object: creation, the map switch, the release of a map's
// resources, the shade table and the read-only queries of the ground.
#include "Game/Terrain/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>

#include "Core/ModelManager.h"
#include "Core/SettingsManager.h"
#include "Core/SoundManager.h"
#include "Core/Sprites.h"
#include "Core/TextureManager.h"
#include "Game/Game.h"

namespace {

// Wraps a finished object in a future that is ready at once, so Claim has nothing to wait for. The
// record member and the future then share the object.
template <class T>
void Keep(SharedPtrFuture<T>& future, std::shared_ptr<T> value) {
  std::promise<std::shared_ptr<T>> ready;
  ready.set_value(std::move(value));
  future.Set(ready.get_future());
  future.Claim();
}

bool InTrophyRoom() {
  Player* hunter = Game::GetInstance()->player;
  return hunter && hunter->trophyRoom;
}

constexpr float kInvCell = 0.00390625f;
constexpr float kInv255 = 0.003921569f;

// A truncated cell coordinate as an int, kept a little outside the map so
// that the conversion is defined for any float (NaN counts as below).
int CellOf(float truncated) {
  if (!(truncated >= -2.0f)) return -2;
  if (truncated > 2048.0f) return 2048;
  return static_cast<int>(truncated);
}

}  // namespace

// Writes two triangles per quad, so indices needs room for 6 * quads entries. Quad 1 gives 7, 6,
// 5, 5, 4, 7. The 16-bit vertex numbers limit one call to 16384 quads; beyond that they wrap.
void FillQuadIndices(std::uint16_t* indices, std::size_t quads) {
  for (std::size_t q = 0; q < quads; ++q) {
    std::uint16_t b = static_cast<std::uint16_t>(4 * q);
    std::uint16_t* o = indices + 6 * q;
    o[0] = b + 3;
    o[1] = b + 2;
    o[2] = b + 1;
    o[3] = b + 1;
    o[4] = b;
    o[5] = b + 3;
  }
}

Terrain::Terrain() {
  m_birthplaces.reserve(64);
  m_objects.reserve(64);
  m_grassRecord.reset(new GrassRenderData());
  m_spritesRecord.reset(new SpritesRenderData());
  m_spritesRecord->reserved = -1;
  m_terrainAndWaterRecord.reset(new TerrainAndWaterRenderData());
  // The futures get their empty records here, so they hold valid data before any task has produced
  // some.
  Keep(m_grassData, m_grassRecord);
  Keep(m_spritesData, m_spritesRecord);
  Keep(m_terrainAndWaterData, m_terrainAndWaterRecord);
}

Terrain::~Terrain() {
  Release();
  FilesManager* files = FilesManager::GetInstalled();
  if (files) files->CloseFile(m_mapFile);
}

// Created on first use and not deleted, so the destructor does not run for this instance at exit.
Terrain* Terrain::GetInstance() {
  static Terrain* instance = new Terrain();
  return instance;
}

// Only notes the map and empties the ground, water and grass draw data, so that the previous map's
// is not drawn on; no resources are loaded or released here.
void Terrain::SetMap(const char* name, int timeOfDay) {
  m_timeOfDay = timeOfDay;
  m_mapName = name ? name : "";
  if (TerrainAndWaterRenderData* data = m_terrainAndWaterData.Get()) data->Empty();
  if (GrassRenderData* grass = m_grassData.Get()) grass->count = 0;
}

// Can be called again: pointers and indices are reset as they are freed, and the sounds have their
// own flag.
void Terrain::Release() {
  // The frame's tasks read the layers, the mask and the model table: let
  // them finish before anything they read goes away.
  ClaimAllRenderData();
  if (m_grassMask) {
    m_grassMask->Free();
    delete m_grassMask;
    m_grassMask = nullptr;
  }
  m_grassAtlas.texture.clear();
  m_grassMaskTexture.clear();
  // The picture is removed once: later sprites move down into its index.
  if (!InTrophyRoom() && m_mapPictureSprite >= 0) {
    Sprites_RemoveSprite(m_mapPictureSprite, true);
    m_mapPictureSprite = -1;
  }
  ModelManager& models = ModelManager::GetInstance();
  for (int i = 0; i < ModelManager::kMaxModels; ++i) {
    // Tag bit 4 marks the map's models, and the same bit selects its textures below; models of
    // other owners stay loaded.
    if (models.models[i].loaded && (models.models[i].ownerTag & 4)) models.ReleaseModel(i);
  }
  TextureManager::GetInstance()->ReleaseTexturesWithFlags(4);
  if (!m_soundsLoaded) return;
  m_soundsLoaded = false;
  SoundManager* sounds = SoundManager::GetInstance();
  // The counts are held to the array sizes so the loops cannot run past the ends.
  std::uint64_t soundsCount = std::min<std::uint64_t>(m_soundsCount, kMaxSounds);
  std::uint64_t ambientsCount = std::min<std::uint64_t>(m_ambientsCount, kMaxAmbients);
  for (std::uint64_t k = 0; k < soundsCount; ++k) sounds->releaseSound(m_sounds[k].soundId);
  for (std::uint64_t k = 0; k < ambientsCount; ++k) sounds->releaseSound(m_ambients[k].soundId);
  sounds->releaseSound(m_underwaterSound);
}

void Terrain::BuildShadeTable() {
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      // Entry 0 is the shadow colour alone and entry 255 adds the full sun. Shadow 0.3 with sun
      // 0.9 would reach 1.2 there, so the sum is clamped.
      float v = m_shadowsColor[c] + (static_cast<float>(i) / 255.0f) * m_sunColor[c];
      m_shadeTable[i][c] = std::clamp(v, 0.0f, 1.0f);
    }
  }
}

std::uint16_t* Terrain::PyramidLevel(int level) {
  // Casting away const is allowed here because this overload is called on a non-const object.
  return const_cast<std::uint16_t*>(static_cast<const Terrain*>(this)->PyramidLevel(level));
}

const std::uint16_t* Terrain::PyramidLevel(int level) const {
  // Level 9 first: the levels above `level` come before it.
  std::size_t offset = 0;
  // A level has 2^(l + 1) nodes on a side. Level 7 starts after 1024 * 1024 + 512 * 512 = 1310720
  // entries.
  for (int l = kPyramidLevels - 1; l > level; --l) {
    std::size_t side = std::size_t(1) << (l + 1);
    offset += side * side;
  }
  return m_heightPyramid + offset;
}

// ---- queries ----

float Terrain::GetHeight(float x, float z) const {
  // Blends the four corner heights, with z negated because rows run towards negative z. At x 384
  // the result is halfway between columns 1 and 2. TraceCell uses two flat triangles instead, so
  // the two can differ inside a cell.
  float fx = x * kInvCell, fz = -z * kInvCell;
  float tx = std::trunc(fx), tz = std::trunc(fz);
  float ax = fx - tx, az = fz - tz;
  // The creatures' path probes ask for the ground thousands of times a
  // frame: plain comparisons, which every build inlines.
  int i = CellOf(tx), j = CellOf(tz);
  // Stops at 1022 so that the neighbours one column and one row further stay within the map.
  i = i < 0 ? 0 : i > 1022 ? 1022 : i;
  j = j < 0 ? 0 : j > 1022 ? 1022 : j;
  const std::uint8_t* h = m_heightMap + i * kCells + j;
  float h00 = h[0], h10 = h[kCells];
  float h01 = h[1], h11 = h[kCells + 1];
  return ((h00 * (1 - ax) + h10 * ax) * (1 - az) + (h01 * (1 - ax) + h11 * ax) * az) * 64.0f;
}

float Terrain::GetWaterLevel(float x, float z, float fallback) const {
  float fx = x / 256.0f, fz = -z / 256.0f;
  // Written as negated comparisons so that NaN also takes the fallback, and the casts below stay
  // in range.
  if (!(std::fabs(fx) < 4096.0f) || !(std::fabs(fz) < 4096.0f)) return fallback;
  int i = static_cast<int>(fx), j = static_cast<int>(fz);
  // Water is kept per block of 2 x 2 cells, so the flag is read from the block's first cell:
  // column 7 looks at column 6.
  i -= i % 2;
  j -= j % 2;
  // One test for both indices: a negative value turns into a huge unsigned one, and any bit from
  // 1024 up in either survives the OR.
  if (static_cast<unsigned>(i | j) > 1023u) return fallback;
  if (!(m_cellFlags[i * kCells + j] & 0x80)) return fallback;
  int w = m_waterFogMap[(i / 2) * kBlocks + j / 2] & 0x0F;
  return static_cast<float>(m_waters[w].level * 64);
}

float Terrain::GetSurfaceHeight(float x, float z) const {
  // Ground on the map is not below 0, so a fallback of 0 lets the ground win wherever there is no
  // water.
  float w = GetWaterLevel(x, z, 0);
  float g = GetHeight(x, z);
  return w > g ? w : g;
}

// Blends the light of four corners, each the baked shadow value dimmed by the drifting clouds.
int Terrain::GetLightAt(float x, float z) const {
  float fx = x * kInvCell, fz = -z * kInvCell;
  float tx = std::trunc(fx), tz = std::trunc(fz);
  float ax = fx - tx, az = fz - tz;
  int i0 = CellOf(tx), j0 = CellOf(tz);
  int i = std::clamp(i0, 0, 1023), j = std::clamp(j0, 0, 1023);
  // Clamped from the unclamped index, so a point outside the map takes both corners from the edge.
  int i1 = std::clamp(i0 + 1, 0, 1023), j1 = std::clamp(j0 + 1, 0, 1023);
  int o = static_cast<int>(m_cloudsOffset);
  if (o < 0 || o > 255) o = 0;
  float p = m_cloudsOffsetFraction;
  auto light = [&](int a, int b) {
    // Adding 512 keeps the dividend positive for offsets up to 255, as % would give a negative
    // index otherwise.
    int ca = (a + o) % 128, cb = (b - o + 512) % 128;
    float c1 = m_cloudsMap[ca * 128 + cb];
    // This is the cloud value one offset step further on. At fraction 0.25 the current step weighs
    // 0.75 and the next 0.25, so the clouds glide instead of jumping.
    float c2 = m_cloudsMap[((ca + 1) % 128) * 128 + ((cb - 1) & 127)];
    // Keeps the cloud factor between 0.15 and 1, so the thickest cloud still lets 15 percent
    // through.
    float cloud = (c1 * kInv255 * (1 - p) + c2 * kInv255 * p) * 0.85f + 0.15f;
    return static_cast<float>(static_cast<int>(cloud * (m_shadowMap[a * kCells + b] * kInv255) * 255.0f));
  };
  float v = (light(i, j) * (1 - ax) + light(i1, j) * ax) * (1 - az) + (light(i, j1) * (1 - ax) + light(i1, j1) * ax) * az;
  return static_cast<int>(v);
}

// Tests the ray against the object of one cell. TraceCell hands over the raw map byte, so the
// index, the cell and the model are all checked first. dir must have unit length.
bool Terrain::TraceObjectAtCell(int i, int j, unsigned objectIndex, const Math::Vector3& start, Math::Vector3& end,
                                const Math::Vector3& dir, Math::Vector3* normal) const {
  if (objectIndex >= m_objects.size()) return false;
  if (static_cast<unsigned>(i) > 1023u || static_cast<unsigned>(j) > 1023u) return false;
  int m = m_objects[objectIndex].modelIndex;
  ModelManager& models = ModelManager::GetInstance();
  if (m < 0 || m >= ModelManager::kMaxModels || !models.models[m].loaded) return false;
  const Model& model = models.models[m];
  // Objects stand on their own height map, not on the ground's.
  float base = m_objectHeightMap[i * kCells + j] * 64.0f;
  Math::Vector3 c{(i + 0.5f) * 256.0f, base + 0.5f * model.height, (j + 0.5f) * -256.0f};
  Math::Vector3 d{start.x - c.x, start.y - c.y, start.z - c.z};
  Math::Vector3 cross{dir.y * d.z - dir.z * d.y, dir.z * d.x - dir.x * d.z, dir.x * d.y - dir.y * d.x};
  // The squared cross product is the squared distance from the model's centre to the ray's line,
  // compared with the squared radius to save a root.
  if (cross.x * cross.x + cross.y * cross.y + cross.z * cross.z > model.boundRadiusSq) return false;
  static constexpr float kTurn[4] = {90, 0, 270, 180};
  ModelPlacement placement;
  placement.x = (i + 0.5f) * 256.0f;
  placement.y = base;
  placement.z = (j + 0.5f) * -256.0f;
  // Bits 2 and 3 of the cell's flags choose a quarter turn: flags 0x08 give index 2, which is 270
  // degrees.
  placement.yaw = kTurn[(m_cellFlags[i * kCells + j] >> 2) & 3];
  std::uint16_t faceFlags = 0;
  return models.IntersectRay(m, &placement, 1.0f, nullptr, &start, &end, &dir, &faceFlags, normal);
}

// The levels do not rise with the preset: 0 gives 0, 1 and 2 give 3, and 3 gives 2. Without a
// stored preset the level is 3.
int Terrain::GetDetailLevel() const {
  const SettingsManager& settings = SettingsManager::GetInstance();
  if (!settings.HasSetting("graphics_preset")) return 3;
  switch (settings.GetInt("graphics_preset", 1)) {
    case 0: return 0;
    case 1:
    case 2: return 3;
    default: return 2;
  }
}

bool Terrain::GetTileRect(unsigned t, TileRect& rect) const {
  unsigned columns = m_tilesAtlas.tilesInRow, rows = m_tilesAtlas.tilesInColumn;
  if (columns == 0 || rows == 0) return false;
  float su = m_tilesAtlas.insetU, sv = m_tilesAtlas.insetV;
  // The inset trims every edge so that sampling keeps off the neighbouring tiles. With 4 columns
  // tile 6 lies in column 2 of row 1, and its u runs from 0.5 + su to 0.75 - su.
  rect.u1 = static_cast<float>(t % columns) / columns + su;
  rect.u2 = rect.u1 + 1.0f / columns - 2 * su;
  rect.v1 = static_cast<float>(t / columns) / rows + sv;
  rect.v2 = rect.v1 + 1.0f / rows - 2 * sv;
  return true;
}

namespace {

// The tile of the cell under (x, z), its rotation and the point's place in
// the cell; rect() gives the tile's rectangle, or false for {0, 0}.
template <class Rect>
Math::Vector2 TileTexCoordAt(const Terrain& terrain, float x, float z, bool secondLod, Rect rect) {
  float fx = x * kInvCell, fz = -z * kInvCell;
  float tx = std::trunc(fx), tz = std::trunc(fz);
  float ax = fx - tx, az = fz - tz;
  // The indices are not clamped, so the point must lie on the map.
  int i = static_cast<int>(tx), j = static_cast<int>(tz);
  unsigned t, r;
  if (secondLod) {
    std::size_t k = std::size_t(i >> 1) * Terrain::kBlocks + std::size_t(j >> 1);
    t = terrain.m_farTileMap[k];
    // Four bits can hold more than the four turns; values above 3 end in the default case and give
    // {0, 0}.
    r = terrain.m_farRotationAmbientMap[k] & 0x0F;
  } else {
    std::size_t k = std::size_t(i) * Terrain::kCells + std::size_t(j);
    t = terrain.m_tileMap[k];
    r = terrain.m_cellFlags[k] & 3;
  }
  Terrain::TileRect tile;
  if (!rect(t, tile)) return {0, 0};
  const float u1 = tile.u1, u2 = tile.u2, v1 = tile.v1, v2 = tile.v2;
  auto lerp = [](float a, float b, float f) { return a + (b - a) * f; };
  // Odd turns swap the axes, so u follows az and v follows ax. For turn 2 both run backwards: ax
  // 0.25 lies three quarters of the way from u1 to u2.
  switch (r) {
    case 0: return {lerp(u1, u2, ax), lerp(v1, v2, az)};
    case 1: return {lerp(u2, u1, az), lerp(v1, v2, ax)};
    case 2: return {lerp(u2, u1, ax), lerp(v2, v1, az)};
    case 3: return {lerp(u1, u2, az), lerp(v2, v1, ax)};
    default: return {0, 0};
  }
}

}  // namespace

Math::Vector2 Terrain::GetTileTexCoord(float x, float z, bool secondLod) const {
  return TileTexCoordAt(*this, x, z, secondLod, [this](unsigned t, TileRect& rect) { return GetTileRect(t, rect); });
}

// Takes ready-made rectangles instead of working them out; the table needs an entry for every tile
// number the map uses, and a null table gives {0, 0}.
Math::Vector2 Terrain::GetTileTexCoord(float x, float z, bool secondLod, const TileRect* rects) const {
  return TileTexCoordAt(*this, x, z, secondLod, [rects](unsigned t, TileRect& rect) {
    if (!rects) return false;
    rect = rects[t];
    return true;
  });
}

// Returns the squared radius of the sphere around the node's box, or 0 for a node that does not
// exist, in which case centre is left as it was.
float Terrain::GetNodeBounds(int level, int nodeX, int nodeZ, Math::Vector3& centre) const {
  if (level < 0 || level >= kPyramidLevels) return 0;
  int shift = level + 1;
  unsigned side = 1u << shift;
  if (static_cast<unsigned>(nodeX) >= side || static_cast<unsigned>(nodeZ) >= side) return 0;
  std::uint16_t node = PyramidLevel(level)[(std::size_t(nodeX) << shift) | std::size_t(nodeZ)];
  // A node packs its lowest height in the low byte and its highest in the high byte.
  int lo = node & 0xFF, hi = node >> 8;
  float e = static_cast<float>((hi - lo) * 64);
  float s = m_heightLevelSize[level];
  centre = {nodeX * s + 0.5f * s, lo * 64.0f + e / 2, -s * nodeZ - 0.5f * s};
  // For heights 2 to 6 and a side of 512, e is 256 and the sum is (65536 + 262144 + 262144) / 4 =
  // 147456, a radius of 384.
  return (e * e + s * s + s * s) * 0.25f;
}

// Gives the raw height byte, not multiplied by 64. A result of 0 can also mean that the node does
// not exist.
int Terrain::GetNodeMinHeight(int level, int nodeX, int nodeZ) const {
  if (level < 0 || level >= kPyramidLevels) return 0;
  int shift = level + 1;
  unsigned side = 1u << shift;
  if (static_cast<unsigned>(nodeX) >= side || static_cast<unsigned>(nodeZ) >= side) return 0;
  return PyramidLevel(level)[(std::size_t(nodeX) << shift) | std::size_t(nodeZ)] & 0xFF;
}

// Slides a vertex towards the average of its neighbours with distance, so detail fades without a
// jump. Vertices with both indices even stay put.
void Terrain::MorphVertexHeight(const Math::Vector3& camera, Math::Vector3& vertex, int i, int j) const {
  if ((i % 2 == 0) && (j % 2 == 0)) return;
  float dx = camera.x - vertex.x, dz = camera.z - vertex.z;
  float d2 = dx * dx + dz * dz;
  // The squares of 4608 and 6656. Nearer or farther vertices keep their height.
  if (!(d2 > 21233664.0f && d2 < 44302336.0f)) return;
  // Falls from 1 at distance 4608 to 0 at 5632. At 5120 the vertex lies halfway to the average,
  // and from 5632 on it is fully there.
  float g = 1 - (std::sqrt(d2) - 4608.0f) * (1.0f / 1024.0f);
  float h;
  if (g < 0) {
    g = 0;
    h = 1;
  } else {
    h = 1 - g;
  }
  auto H = [&](int a, int b) -> float {
    a = std::clamp(a, 0, 1023);
    b = std::clamp(b, 0, 1023);
    return m_heightMap[a * kCells + b];
  };
  // With i odd the neighbours are taken along i, even if j is odd too.
  float average = (i % 2 != 0) ? (H(i - 1, j) + H(i + 1, j)) * 64.0f * 0.5f : (H(i, j - 1) + H(i, j + 1)) * 64.0f * 0.5f;
  vertex.y = g * vertex.y + h * average;
}

// ---- map images ----

void MapImage::Free() {
  std::free(pixels);
  pixels = nullptr;
}

int MapImage::GetTexel(int x, int y, int channel) const {
  if (x < 0 || channel < 0 || y < 0 || channel >= channels || x >= width || y >= height || !pixels) return 0;
  // Channels are interleaved, row after row. In an image 4 wide with 3 channels, channel 1 of
  // texel (1, 2) is at 1 + 3 * (1 + 4 * 2) = 28.
  return pixels[channel + std::size_t(channels) * (std::size_t(x) + std::size_t(width) * std::size_t(y))];
}

int MapImage::Sample(float u, float v, int channel) const {
  // Scaled by the size less one, so 1 lands on the last texel. Fractions are cut off: width 256
  // and u 0.5 give 127.5, texel 127.
  float fx = (width - 1) * u, fy = (height - 1) * v;
  // Rejects NaN and values too large for the casts; GetTexel does the exact bounds check.
  if (!(fx > -1.0f && fx < 65536.0f) || !(fy > -1.0f && fy < 65536.0f)) return 0;
  return GetTexel(static_cast<int>(fx), static_cast<int>(fy), channel);
}
