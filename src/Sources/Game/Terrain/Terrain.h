#pragma once
// The loaded hunting map: its byte layers, the tables of its description
// file, the tables derived at load time and the per-frame render data.
// One object for the life of the program, overwritten in place by each map
// load.
//
// Cell (i, j) covers x from 256 i to 256 (i + 1) and z from -256 j to
// -256 (j + 1). A 1024 x 1024 layer keeps cell (i, j) at i * 1024 + j, a
// 512 x 512 layer one element per 2 x 2 block at (i / 2) * 512 + j / 2.
// Height bytes are in units of 64 world units.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/FilesManager.h"
#include "Core/Math.h"
#include "Core/SharedPtrFuture.h"
#include "Game/Terrain/TerrainRenderData.h"

class Player;

struct Birthplace {
  float x = 0, z = 0;  // world units
  float alpha = 0;     // facing, degrees
  float beta = 0;
};

// One type of map object, the object layer's byte n naming entry n.
struct MapObjectType {
  enum : std::uint32_t {
    kWindWaving = 0x001,
    kMakesNoise = 0x002,
    kRadialCollision = 0x008,
    kFaceCollision = 0x010,
    kNoLod = 0x020,  // never replaced by its far sprite
    kCustomLight = 0x080,
    kOpaque = 0x200,
  };
  std::string model;  // ends in ".3dn"
  std::int32_t modelIndex = 0;
  float boundRadius = 0, boundBottom = 0, boundTop = 0;
  std::int32_t additionalRise = 0;
  std::uint32_t flags = 0;
  std::int32_t lodSpriteIndex = 0;
  std::int32_t customLightIntensity = 0;
  float lodDistFactor = 0;
  bool disabled = false;
};

struct MapSound {
  std::string file;  // ends in ".wav"
  std::int32_t soundId = 0;
};

struct RandomSound {
  std::int32_t soundIndex = 0;  // into m_sounds
  float volume = 0;
  std::int32_t frequency = 0;
  bool daytimeOnly = false;
};

struct MapAmbient {
  RandomSound randomSounds[16];
  std::string file;  // the looping ambient, ends in ".wav"
  std::int32_t soundId = 0;
  float volume = 0;
  float randomTimer = 0;
  std::int32_t randomSoundsCount = 0;
};

struct MapWater {
  std::uint8_t color[4] = {};
  std::int32_t tileIndex = 0;
  std::int32_t level = 0;  // x 64 = world units
  float opacity = 0;
};

struct MapFog {
  float altitude = 0;          // height units of 64
  std::int32_t poisonous = 0;  // 1 = poisonous
};

struct FastCell {
  std::int32_t dx = 0, dz = 0;
};

struct TextureAtlas {
  std::string texture;
  std::int32_t textureId = -1;
  std::uint8_t tilesInRow = 0, tilesInColumn = 0;
  std::int32_t rowShift = 0, columnShift = 0;
  float insetU = 0, insetV = 0;

  // Loads the texture (map-owned) and derives the tile data; a tile size of
  // 0 keeps the counts the description gave.
  bool Load(unsigned tileWidth, unsigned tileHeight);
};

// An image of the map's files, rows top-down without gaps.
struct MapImage {
  std::uint8_t* pixels = nullptr;  // may be absent
  std::int32_t width = 0, height = 0, channels = 0;

  void Free();
  int Sample(float u, float v, int channel) const;
  int GetTexel(int x, int y, int channel) const;
};

// Reads an uncompressed 8, 24 or 32-bit TGA of that base name; null when
// there is none, it is unsupported, or a PNG of the name exists.
MapImage* ReadMapImage(const char* name);

// The three sound manager calls the map's sounds make; a test may put a
// recorder in place of the sound manager.
class MapSoundOutput {
 public:
  virtual ~MapSoundOutput() = default;
  virtual void PlayAmbient(int sound, float volume);
  virtual void PlayMusic(int sound, float volume);
  virtual void PlaySound(int sound, int source, const Math::Vector3* position, int headRelative, float volume);
};

class Terrain {
 public:
  static constexpr int kCells = 1024;
  static constexpr int kBlocks = 512;
  static constexpr std::size_t kLayerSize = std::size_t(kCells) * kCells;
  static constexpr std::size_t kBlockLayerSize = std::size_t(kBlocks) * kBlocks;
  static constexpr int kPyramidLevels = 10;
  static constexpr std::size_t kPyramidSize = 1398100;  // nodes of all ten levels
  static constexpr int kMaxObjects = 256;
  static constexpr int kMaxSounds = 64;
  static constexpr int kMaxAmbients = 32;
  static constexpr int kMaxWaters = 16;
  static constexpr int kMaxFogs = 16;
  static constexpr int kFastObjectsCapacity = 153 * 153;

  static Terrain* GetInstance();
  ~Terrain();
  Terrain(const Terrain&) = delete;
  Terrain& operator=(const Terrain&) = delete;

  void SetMap(const char* name, int timeOfDay);
  // One load stage, 0 to 8; 1.0, or -1.0 when the map's layer file cannot
  // be read (stages 0 and 1).
  float Load(int stage);
  void LoadRST(const char* name);
  void Release();
  void BuildShadeTable();
  void CreateFastTables();
  void BuildHeightPyramid();
  void CreateMapPicture();
  void SetupSky();

  // Queries.
  float GetHeight(float x, float z) const;
  float GetWaterLevel(float x, float z, float fallback) const;
  float GetSurfaceHeight(float x, float z) const;
  int GetLightAt(float x, float z) const;
  bool TraceObjectAtCell(int i, int j, unsigned objectIndex, const Math::Vector3& start, Math::Vector3& end,
                         const Math::Vector3& dir, Math::Vector3* normal) const;
  // The detail level the setting "graphics_preset" asks for: 3 when the
  // setting is absent, 0 for 0, 3 for 1 and 2, 2 for any other value.
  int GetDetailLevel() const;
  Math::Vector2 GetTileTexCoord(float x, float z, bool secondLod) const;
  // A tile's rectangle in the tile atlas, the insets taken in; false while
  // the atlas has no tile layout.
  struct TileRect {
    float u1, u2, v1, v2;
  };
  bool GetTileRect(unsigned tile, TileRect& rect) const;
  // The same with the rectangles of all 256 tiles worked out before by
  // GetTileRect (null while there are none): a loop over many places does
  // the divisions once.
  Math::Vector2 GetTileTexCoord(float x, float z, bool secondLod, const TileRect* rects) const;
  float GetNodeBounds(int level, int nodeX, int nodeZ, Math::Vector3& centre) const;
  int GetNodeMinHeight(int level, int nodeX, int nodeZ) const;
  void MorphVertexHeight(const Math::Vector3& camera, Math::Vector3& vertex, int i, int j) const;
  // Read the next three tokens of the description being read.
  std::uint8_t* ReadColorBytes(std::uint8_t* out) const;
  float* ReadColorFloats(float* out) const;

  // The per-frame preparation: each starts the task that fills its record,
  // on the application core's pool while "lefty_mode" is on, else at once.
  // Owner thread only (otherwise SharedPtrFutureInvalidThreadAccessException).
  void PrepareWaterAndGround(const Math::Camera& camera, const Math::Frustum& frustum, float frameTime);
  void PrepareObjects(const Math::Camera& camera, const Math::Frustum& frustum);
  void PrepareGrass(const Math::Camera& camera, const Math::Frustum& frustum);
  // UpdateClouds, then the three preparations.
  void PrepareFrame(const Math::Camera& camera, const Math::Frustum& frustum, float frameTime);
  // Claims every pending task's record (a task's exception is logged, not
  // raised).
  void ClaimAllRenderData();
  // The grass preset the grass task would run with, 0 when no grass is
  // prepared.
  int GrassPresetForFrame() const;

  // Sky and clouds.
  void UpdateClouds(float dt);
  void RenderSky(bool mirrored);

  // Drawing of the prepared records (main thread).
  void RenderGround(const Math::Camera& camera, bool mirrored, bool underwaterPass);
  void RenderWater(const Math::Camera& camera);
  void RenderGrass(const Math::Camera& camera, bool mirrored);
  void RenderObjectSprites(const Math::Camera& camera, bool mirrored);

  // The map's ambient track, random sounds and underwater music for this
  // frame; source is the hunter's sound source slot.
  void UpdateAmbientSounds(const Player* hunter, int source);
  // Null restores the sound manager.
  void SetSoundOutput(MapSoundOutput* output) { m_soundOutput = output; }

  // Level L of the height pyramid (level 9 first in memory).
  std::uint16_t* PyramidLevel(int level);
  const std::uint16_t* PyramidLevel(int level) const;

  std::string m_mapName;
  std::vector<Birthplace> m_birthplaces;
  float m_heightLevelSize[kPyramidLevels] = {};
  std::uint16_t m_heightPyramid[kPyramidSize] = {};
  FileHandler m_mapFile;
  float m_shadeTable[256][3] = {};
  std::uint8_t m_cloudsMap[128 * 128] = {};
  MapSound m_sounds[kMaxSounds];
  std::uint64_t m_soundsCount = 0;
  MapAmbient m_ambients[kMaxAmbients];
  std::uint64_t m_ambientsCount = 0;
  float m_waterWavePhase[1024] = {};
  TextureAtlas m_tilesAtlas;
  TextureAtlas m_spritesAtlas;
  TextureAtlas m_grassAtlas;
  float m_sunColor[3] = {1, 1, 1};
  float m_shadowsColor[3] = {1, 1, 1};
  float m_skyColor[3] = {1, 1, 1};
  float m_skyPlaneColor[4] = {1, 1, 1, 1};
  float m_fogStart = 0;
  float m_fogEnd = 0;
  FastCell m_fastObjects[kFastObjectsCapacity];
  std::uint64_t m_fastObjectsCount = 0;
  std::uint8_t m_heightMap[kLayerSize] = {};
  std::uint8_t m_shadowMap[kLayerSize] = {};
  std::uint8_t m_tileMap[kLayerSize] = {};
  std::uint8_t m_farTileMap[kBlockLayerSize] = {};
  std::uint8_t m_objectMap[kLayerSize] = {};
  std::uint8_t m_objectHeightMap[kLayerSize] = {};
  std::uint8_t m_cellFlags[kLayerSize] = {};
  std::uint8_t m_farRotationAmbientMap[kBlockLayerSize] = {};
  std::uint8_t m_waterFogMap[kBlockLayerSize] = {};
  std::vector<MapObjectType> m_objects;
  MapWater m_waters[kMaxWaters];
  std::uint64_t m_watersCount = 0;
  MapFog m_fogs[kMaxFogs];
  std::uint64_t m_fogsCount = 0;
  std::int32_t m_mapPictureSprite = -1;  // -1 while no map picture is loaded
  std::uint64_t m_skyPlaneSegments = 0;
  std::string m_detailMapTexture;
  std::int32_t m_detailMapTextureId = -1;
  std::int32_t m_shadowMapTextureId = -1;
  std::string m_cloudsShadowsTexture;
  std::int32_t m_cloudsTextureId = -1;
  float m_cloudsSpeedScale = 1;
  float m_cloudsPhase = 0;
  float m_cloudsOffset = 0;
  float m_cloudsOffsetFraction = 0;
  SharedPtrFuture<GrassRenderData> m_grassData;
  SharedPtrFuture<SpritesRenderData> m_spritesData;
  SharedPtrFuture<TerrainAndWaterRenderData> m_terrainAndWaterData;
  // The one record of each kind, refilled every frame.
  std::shared_ptr<GrassRenderData> m_grassRecord;
  std::shared_ptr<SpritesRenderData> m_spritesRecord;
  std::shared_ptr<TerrainAndWaterRenderData> m_terrainAndWaterRecord;
  float m_skyPlaneVertices[18][3] = {};
  float m_skyPlaneTexCoords[18][2] = {};
  std::uint8_t m_skyPlaneColors[18][4] = {};
  std::string m_grassMaskTexture;
  MapImage* m_grassMask = nullptr;
  bool m_useSecondLod = false;
  bool m_useSkySphere = false;
  bool m_grassEnabled = false;
  float m_boundWest = 0;
  float m_boundEast = 0;
  float m_boundNorth = 0;
  float m_boundSouth = 0;
  std::int32_t m_timeOfDay = 1;
  std::string m_skyTexture;
  std::int32_t m_skySphereModel = -1;
  std::string m_skySphereTexture;
  std::int32_t m_skySphereTextureId = -1;
  std::string m_skyPlaneTexture;
  std::int32_t m_skyPlaneTextureId = -1;
  std::int32_t m_additionalObjectsRise = 0;
  float m_waterPhase = 0;
  std::int32_t m_underwaterSound = 0;

 private:
  Terrain();
  MapSoundOutput* m_soundOutput = nullptr;
  float LoadRawLayers();
  float LoadRunLengthLayers();
  // One run-length layer of the open map file into destination.
  void ReadLayer(std::uint8_t* destination, std::size_t size);
  // The heights stage 0 read from the start of the map file, which stage 1
  // puts in place after it has used the height layer as scratch space; the
  // file is read once.
  std::vector<std::uint8_t> m_pendingHeights;
  // The second half of the grass prepared on the pool (PrepareGrass).
  std::shared_ptr<GrassRenderData> m_grassSecondHalf;

  // The map's sounds are loaded (stages 6 and 7) and not yet released: a
  // second release, or one before any map, must not free slots that other
  // code has since been given.
  bool m_soundsLoaded = false;
};
