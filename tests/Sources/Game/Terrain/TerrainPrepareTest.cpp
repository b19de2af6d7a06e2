// The three per-frame records of a fixed camera on an in-memory map.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

#include "Core/AppCore.h"
#include "Game/Game.h"
#include "Support/TestSupport.h"
#include "Sources/Game/Terrain/PrepareFixture.h"

namespace {

// Copies of the bytes, so a later preparation cannot change what an earlier run is compared with.
struct Snapshot {
  std::vector<unsigned char> ground, grass, sprites;
  int models = 0;
};

// Runs the three preparations from the same starting state and claims each result, so two calls
// with the same camera can be compared byte by byte. The setting in force at the call decides
// whether the work is done inline or on the pool.
Snapshot PrepareOnce(Terrain& t, const Math::Camera& camera) {
  const Math::Frustum frustum = camera.GetFrustum(19456);
  ModelManager::GetInstance().EndMainPass();  // empties the queue
  // PrepareWaterAndGround moves the phase on by the time step, here from 1 to 1.25. Without the
  // reset a second run would start from 1.25 and its record could differ.
  t.m_waterPhase = 1;
  t.PrepareWaterAndGround(camera, frustum, 0.25f);
  t.PrepareObjects(camera, frustum);
  t.PrepareGrass(camera, frustum);
  Snapshot s;
  s.ground = vktest::Bytes(t.m_terrainAndWaterData.Get());
  s.grass = vktest::Bytes(t.m_grassData.Get());
  s.sprites = vktest::Bytes(t.m_spritesData.Get());
  // PrepareObjects fills both the sprite record and the model queue, so the queue is counted after
  // that record has been claimed.
  s.models = ModelManager::GetInstance().GetInstanceCount();
  return s;
}

}  // namespace

TEST(TerrainPrepare, InlineAndPooledRecordsAreIdentical) {
  Terrain& t = vktest::BuildPrepareMap();
  SettingsManager& settings = SettingsManager::GetInstance();
  const Math::Camera camera = vktest::PrepareCamera();
  settings.SetBool("lefty_mode", false);
  const Snapshot inlineRun = PrepareOnce(t, camera);
  // Claimed already by PrepareOnce; a further Get hands out the same record again.
  const TerrainAndWaterRenderData* d = t.m_terrainAndWaterData.Get();
  EXPECT_GT(d->groundCount, 100u);
  EXPECT_GT(d->waterCount, 0u);
  EXPECT_TRUE(d->waterVisible);
  EXPECT_FLOAT_EQ(d->nearestWaterLevel, 5 * 64 - 16);
  EXPECT_GT(d->aboveWaterCount, 0u);
  EXPECT_GT(d->belowWaterCount, 0u);
  EXPECT_LE(d->aboveWaterCount, d->groundCount);
  EXPECT_GT(t.m_grassData.Get()->count, 0u);
  EXPECT_GT(t.m_spritesData.Get()->count, 0u);
  EXPECT_GT(inlineRun.models, 0);
  EXPECT_NEAR(t.m_waterPhase, 1.25f, 1e-6);

  settings.SetBool("lefty_mode", true);
  // If the setting did not reach AppCore, the comparison below would be between two inline runs
  // and prove nothing.
  ASSERT_TRUE(AppCore::GetInstance()->IsLeftyMode());
  const Snapshot pooled = PrepareOnce(t, camera);
  settings.SetBool("lefty_mode", false);
  EXPECT_TRUE(inlineRun.ground == pooled.ground);
  EXPECT_TRUE(inlineRun.grass == pooled.grass);
  EXPECT_TRUE(inlineRun.sprites == pooled.sprites);
  EXPECT_EQ(inlineRun.models, pooled.models);

  // Looking straight down with the widest view, grass all around: the
  // pool's two halves of the grass walk both hold thousands of blades, and
  // together they are the one walk's record.
  Math::Camera down = camera;
  down.beta = -89;
  down.fov = {170, 170};
  const Snapshot full = PrepareOnce(t, down);
  // Two triangles for each blade, so this asks for more than 5000 blades.
  EXPECT_GT(t.m_grassData.Get()->count, 2 * 5000u);
  settings.SetBool("lefty_mode", true);
  const Snapshot fullPooled = PrepareOnce(t, down);
  settings.SetBool("lefty_mode", false);
  EXPECT_TRUE(full.grass == fullPooled.grass);
}

TEST(TerrainPrepare, OtherThreadThrowsAndStaleResultIsClaimedWithAWarning) {
  Terrain& t = vktest::BuildPrepareMap();
  const Math::Camera camera = vktest::PrepareCamera();
  const Math::Frustum frustum = camera.GetFrustum(19456);
  t.PrepareGrass(camera, frustum);
  const std::vector<unsigned char> before = vktest::Bytes(t.m_grassData.Get());
  bool threw = false;
  std::string text;
  // The preparation belongs to the thread that owns the terrain's results. The exception is caught
  // inside the thread, as one leaving its function would end the process.
  std::thread other([&] {
    try {
      t.PrepareGrass(camera, frustum);
    } catch (const SharedPtrFutureInvalidThreadAccessException& e) {
      threw = true;
      text = e.what();
    }
  });
  // Both threads touch threw and text, so they may be read only after the join.
  other.join();
  EXPECT_TRUE(threw);
  EXPECT_EQ(text, "API must be invoked only from owner's thread!");
  EXPECT_TRUE(before == vktest::Bytes(t.m_grassData.Get()));

  // Two preparations without a draw between them: one warning for each.
  t.PrepareFrame(camera, frustum, 0);
  vktest::StderrCapture capture;
  t.PrepareFrame(camera, frustum, 0);
  const std::string log = capture.Take();
  std::size_t warnings = 0;
  for (std::size_t at = log.find("Stale unclaimed data from previous frame present!"); at != std::string::npos;
       at = log.find("Stale unclaimed data", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 3u) << log;
  EXPECT_NE(log.find("void Terrain::PrepareWaterAndGround(const Math::Camera&, const Math::Frustum&, float)"),
            std::string::npos);
  // Claims what the last PrepareFrame left, so the test ends with no result pending.
  t.ClaimAllRenderData();
}

TEST(TerrainPrepare, WaterWindowAndShoreBlocks) {
  Terrain& t = vktest::BuildPrepareMap();
  // Bit 0x80 marks a water cell; clearing it everywhere leaves the map dry. The nearest water then
  // falls back to entry 0, whose level 2 lies at 2 * 64 - 16 = 112.
  for (std::size_t c = 0; c < Terrain::kLayerSize; ++c) t.m_cellFlags[c] &= 0x7f;
  Math::Camera camera = vktest::PrepareCamera();
  const Math::Frustum frustum = camera.GetFrustum(19456);
  t.m_waters[0].level = 2;
  t.PrepareWaterAndGround(camera, frustum, 0);
  const TerrainAndWaterRenderData* d = t.m_terrainAndWaterData.Get();
  EXPECT_EQ(d->waterCount, 0u);
  EXPECT_FALSE(d->waterVisible);
  EXPECT_EQ(d->nearestWater, 0);
  EXPECT_FLOAT_EQ(d->nearestWaterLevel, 2 * 64 - 16);
  EXPECT_EQ(d->belowWaterCount, 0u) << "ground never reaches 112 units lower";

  // One water cell: the block itself and the three blocks whose +x, +z or
  // +x+z corner it is get a quad of its water.
  t.m_waters[3].level = 9;
  // Cell (104, 100) becomes water, and the half-size map at (52, 50) names entry 3 for it. Level 9
  // puts the surface at 560.
  t.m_cellFlags[104 * 1024 + 100] |= 0x80;
  t.m_waterFogMap[52 * 512 + 50] = 3;
  t.PrepareWaterAndGround(camera, frustum, 0);
  d = t.m_terrainAndWaterData.Get();
  EXPECT_EQ(d->nearestWater, 3);
  EXPECT_FLOAT_EQ(d->nearestWaterLevel, 9 * 64 - 16);
  std::set<std::pair<int, int>> blocks;
  for (std::size_t q = 0; q < d->waterCount / 2; ++q) {
    blocks.insert({static_cast<int>(d->waterPositions[4 * q][0] / 256), static_cast<int>(-d->waterPositions[4 * q][2] / 256)});
    EXPECT_FLOAT_EQ(d->waterPositions[4 * q][1], 9 * 64 - 16);
  }
  // Blocks are two cells wide, so the cell is the +x+z corner of (102, 98), the +x corner of (102,
  // 100) and the +z corner of (104, 98). A block that is not in the list fails, but one that gets
  // no quad does not.
  const std::set<std::pair<int, int>> expected{{102, 98}, {102, 100}, {104, 98}, {104, 100}};
  for (const auto& b : blocks) EXPECT_TRUE(expected.count(b)) << b.first << "," << b.second;
  EXPECT_FALSE(blocks.empty());
  t.m_waters[3] = MapWater{};
}

TEST(TerrainPrepare, SecondLodMakesTwoCellQuadsOnly) {
  Terrain& t = vktest::BuildPrepareMap();
  t.m_useSecondLod = true;
  const Math::Camera camera = vktest::PrepareCamera();
  t.PrepareWaterAndGround(camera, camera.GetFrustum(19456), 0);
  const TerrainAndWaterRenderData* d = t.m_terrainAndWaterData.Get();
  ASSERT_GT(d->groundCount, 0u);
  for (std::size_t q = 0; q < d->groundCount / 2; ++q) {
    const TerrainGroundVertex& k0 = d->groundVertices[4 * q];
    const TerrainGroundVertex& k2 = d->groundVertices[4 * q + 2];
    // Two cells of 256 units. The z difference is taken the other way round because z falls as the
    // cell index grows.
    ASSERT_FLOAT_EQ(k2.x - k0.x, 512);
    ASSERT_FLOAT_EQ(k0.z - k2.z, 512);
    // A far tile 3 at rotation 1 of a 4-wide atlas: K0 at (3*64 + 62, 2).
    ASSERT_EQ(k0.u, 3 * 64 + 62);
    ASSERT_EQ(k0.v, 2);
    // Ground heights here are multiples of 64, so a corner at 312 passes as 320 - 8.
    ASSERT_EQ(std::fmod(k0.y + 8, 64.0f), 0.0f) << "2-cell quads sit 8 units lower";
  }
  t.m_useSecondLod = false;
}

TEST(TerrainPrepare, GrassDecisionAndMaskThreshold) {
  Terrain& t = vktest::BuildPrepareMap();
  SettingsManager& settings = SettingsManager::GetInstance();
  // Each test runs in its own process: neither setting exists yet.
  EXPECT_EQ(t.GrassPresetForFrame(), 3) << "both absent: the detail level 3";
  settings.SetInt("graphics_preset", 2);
  EXPECT_EQ(t.GrassPresetForFrame(), 3);
  settings.SetInt("graphics_preset", 3);
  EXPECT_EQ(t.GrassPresetForFrame(), 2);
  struct Case {
    // Graphics preset 0 turns grass off whatever the grass setting says; with the others an
    // existing grass setting is taken as it is.
    int graphics, grass, preset;
  } cases[] = {{0, 3, 0}, {1, 0, 0}, {1, 2, 2}, {2, 1, 1}};
  for (const Case& c : cases) {
    settings.SetInt("graphics_preset", c.graphics);
    settings.SetInt("grass_preset", c.grass);
    EXPECT_EQ(t.GrassPresetForFrame(), c.preset) << c.graphics << " " << c.grass;
  }
  settings.SetInt("graphics_preset", 1);
  settings.SetInt("grass_preset", 3);
  t.m_grassEnabled = false;
  EXPECT_EQ(t.GrassPresetForFrame(), 0);
  t.m_grassEnabled = true;

  const Math::Camera camera = vktest::PrepareCamera();
  const Math::Frustum frustum = camera.GetFrustum(19456);
  // All four mask bytes are set just under the threshold, then on it: 63 grows nothing and 64
  // does.
  std::memset(t.m_grassMask->pixels, 63, 4);
  t.PrepareGrass(camera, frustum);
  EXPECT_EQ(t.m_grassData.Get()->count, 0u);
  std::memset(t.m_grassMask->pixels, 64, 4);
  t.PrepareGrass(camera, frustum);
  const GrassRenderData* g = t.m_grassData.Get();
  ASSERT_GT(g->count, 0u);
  // Scale 64/255: the blade half-width is 128 x that.
  const float dx = g->positions[0][0] - g->positions[3][0], dz = g->positions[0][2] - g->positions[3][2];
  // Vertices 0 and 3 are the two ends of the blade's foot, about 64.25 units apart.
  EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 2 * 128 * 64 / 255.0f, 0.01f);
  // Preset 1 at quality 0 prepares nothing.
  settings.SetInt("grass_preset", 1);
  g_graphicsQuality = 0;
  t.PrepareGrass(camera, frustum);
  EXPECT_EQ(t.m_grassData.Get()->count, 0u);
  // The quality is a global, so it is set back after the check.
  g_graphicsQuality = 1;
}

TEST(TerrainPrepare, ObjectsAreModelsNearSpritesFartherAndZoomKeepsModels) {
  g_graphicsQuality = 1;
  Terrain& t = vktest::BuildPrepareMap();
  Math::Camera camera = vktest::PrepareCamera();
  const Math::Frustum frustum = camera.GetFrustum(19456);
  t.PrepareObjects(camera, frustum);
  const SpritesRenderData* s = t.m_spritesData.Get();
  ASSERT_GT(s->count, 0u);
  for (std::size_t q = 0; q < s->count / 2; ++q) {
    // Corners 0 and 3 lie on opposite sides, so their mean is the object's own place, whichever
    // way the sprite is turned.
    const float cx = (s->positions[4 * q][0] + s->positions[4 * q + 3][0]) / 2;
    const float cz = (s->positions[4 * q][2] + s->positions[4 * q + 3][2]) / 2;
    const float d = std::hypot(cx - camera.position.x, cz - camera.position.z);
    EXPECT_GT(d, 900);
    EXPECT_LT(d, 7200);
    EXPECT_EQ(s->texCoords[4 * q][0], 128 * 2);  // sprite 6 of a 4-wide atlas: column 2, row 1
    EXPECT_EQ(s->texCoords[4 * q][1], 128 * 2);
  }
  const int models = ModelManager::GetInstance().GetInstanceCount();
  Game::GetInstance()->player = new Player();
  Game::GetInstance()->player->binoculars = 1;
  // Empties the queue, so the second count holds only the models of the walk below. Camera and
  // frustum stay the same, which leaves the binoculars as the one difference.
  ModelManager::GetInstance().EndMainPass();
  t.PrepareObjects(camera, frustum);
  EXPECT_GT(ModelManager::GetInstance().GetInstanceCount(), models) << "zoomed, objects stay models farther away";
  delete Game::GetInstance()->player;
  // The game keeps a plain pointer, which must not outlive the player deleted above.
  Game::GetInstance()->player = nullptr;
}
