// Loading the sample maps stage by stage, against what the sample tool's
// generator made; the release of a map's resources; the map image reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Core/ModelManager.h"
#include "Core/SoundManager.h"
#include "Core/Sprites.h"
#include "Core/TextureManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Game/Terrain/TerrainRenderData.h"
#include "Port/App/GameTable.h"
#include "SamplePack.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {

// Runs a test once for a game number, with a GL context, that game's sample data, sound and a
// player in place. The members are destroyed in reverse order, so the sample data goes before the
// GL context and the player goes last.
class TerrainLoad : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(GetParam());
    // The context and the data are made before the first texture is added. A failed ASSERT leaves
    // SetUp at once and the test body is then not run, so no load starts on a half-made fixture.
    gl_ = std::make_unique<vktest::GlTestContext>(vktest::kGlKinds[0]);
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<vktest::SampleData>(GetParam());
    ASSERT_TRUE(data_->initialised());
    SoundManager::GetInstance()->initialize();
    Game::GetInstance()->player = &hunter_;
    TextureManager::GetInstance()->AddTexture("white.tga", 0);
  }
  // The game holds a plain pointer to hunter_, a member of the fixture. It has to be cleared here,
  // before the fixture is destroyed, or it would dangle into the next test.
  void TearDown() override { Game::GetInstance()->player = nullptr; }

  // Every stage of the load, each returning 1.
  void LoadAll(Terrain& t, const std::string& name, int timeOfDay) {
    t.SetMap(name.c_str(), timeOfDay);
    // Eleven calls in rising order, from -1 to 9. EXPECT lets the loop go on after a failure, so
    // one run names each stage that failed.
    for (int stage = -1; stage <= 9; ++stage) EXPECT_EQ(t.Load(stage), 1.0f) << name << " stage " << stage;
  }

  Player hunter_;
  std::unique_ptr<vktest::GlTestContext> gl_;
  std::unique_ptr<vktest::SampleData> data_;
};

// Compares as many bytes as the generator made; the loaded layer has no length here and must hold
// at least that many. An empty expectation would pass.
bool Same(const std::uint8_t* loaded, const samplepack::Bytes& expected) {
  return std::equal(expected.begin(), expected.end(), loaded);
}

// The layers and records of a loaded map against the generator's.
void ExpectMap(const Terrain& t, const samplepack::SampleMap& m, int timeOfDay) {
  SCOPED_TRACE(m.name);
  EXPECT_TRUE(Same(t.m_heightMap, m.heights));
  EXPECT_TRUE(Same(t.m_shadowMap, m.shadows[timeOfDay]));
  EXPECT_TRUE(Same(t.m_cellFlags, m.flags));
  EXPECT_TRUE(Same(t.m_tileMap, m.tiles));
  EXPECT_TRUE(Same(t.m_farTileMap, m.farTiles));
  std::size_t objects = 0, mismatches = 0;
  // Differences are counted and checked once after the loop, so a shifted layer gives one failure
  // and not one for each cell.
  for (std::size_t c = 0; c < Terrain::kLayerSize; ++c) {
    std::uint8_t o = m.objects[c];
    std::uint8_t expected = o < 3 ? o : 255;  // markers and unknown types are empty
    std::uint8_t height = m.objectHeights[c];
    // Type 1 is stored raised by rockRise, and the sum wraps in a byte as the loaded one does: a
    // height of 250 with a rise of 10 is expected as 4. The other types, empty cells included,
    // keep the generator's height.
    if (o == 1) height = static_cast<std::uint8_t>(height + m.rockRise);
    if (expected != 255) ++objects;
    if (t.m_objectMap[c] != expected || t.m_objectHeightMap[c] != height) ++mismatches;
  }
  // Keeps the comparison from passing on a map that is nearly empty on both sides.
  EXPECT_GT(objects, 100u);
  EXPECT_EQ(mismatches, 0u);
  for (int a = 0; a < 512; ++a) {
    for (int b = 0; b < 512; ++b) {
      std::size_t e = std::size_t(a) * 512 + b;
      // The generator's water layer is 1024 wide and the loaded map 512, so every second row and
      // column is taken: a = 3, b = 5 reads index 6 * 1024 + 10 = 6154 and is compared with e =
      // 1541. Water fills the low four bits and fog the high four, so water 1 under fog 1 is 17.
      std::uint8_t water = m.water[std::size_t(2 * a) * 1024 + 2 * b] & 15;
      ASSERT_EQ(t.m_waterFogMap[e], static_cast<std::uint8_t>(water | (m.fog[e] << 4))) << a << "," << b;
      ASSERT_EQ(t.m_farRotationAmbientMap[e], static_cast<std::uint8_t>(m.farRotation[e] | (m.ambient[e] << 4)));
    }
  }
  // The markers come first, in the generator's order, and the extra birthplaces follow them; the
  // size is asserted because both loops below index by it.
  ASSERT_EQ(t.m_birthplaces.size(), m.markers.size() + m.extraBirthplaces.size());
  for (std::size_t k = 0; k < m.markers.size(); ++k) {
    // A marker stands at the centre of its cell, and z runs negative as the second index grows:
    // marker (10, 20) is at x = 10.5 * 256 = 2688 and z = -20.5 * 256 = -5248.
    EXPECT_EQ(t.m_birthplaces[k].x, (m.markers[k].first + 0.5f) * 256);
    EXPECT_EQ(t.m_birthplaces[k].z, -(m.markers[k].second + 0.5f) * 256);
    EXPECT_EQ(t.m_birthplaces[k].alpha, -90);
  }
  for (std::size_t k = 0; k < m.extraBirthplaces.size(); ++k) {
    const Birthplace& b = t.m_birthplaces[m.markers.size() + k];
    EXPECT_EQ(b.x, m.extraBirthplaces[k][0]);
    EXPECT_EQ(b.z, m.extraBirthplaces[k][1]);
    EXPECT_EQ(b.alpha, m.extraBirthplaces[k][2]);
  }
  EXPECT_EQ(t.m_watersCount, 2u);
  EXPECT_EQ(t.m_waters[1].level, m.waterLevel);
  EXPECT_EQ(t.m_fogsCount, 1u);
  EXPECT_EQ(t.m_fogs[0].altitude, m.fogAltitude);
  EXPECT_EQ(t.m_fogs[0].poisonous, m.fogPoisonous);
  EXPECT_EQ(t.m_soundsCount, 2u);
  EXPECT_EQ(t.m_ambientsCount, 2u);
  EXPECT_EQ(t.m_useSkySphere, m.skySphere);
  ASSERT_EQ(t.m_objects.size(), 3u);
  // The lake holds water above its ground, the fog volume stands where the
  // generator put it.
  float lakeX = (m.lakeI + 0.5f) * 256, lakeZ = -(m.lakeJ + 0.5f) * 256;
  // Stored levels count in steps of 64 units, so a level of 5 is a surface at 320. A dry place
  // gives -1, which ExpectWalkable relies on.
  EXPECT_EQ(t.GetWaterLevel(lakeX, lakeZ, -1), m.waterLevel * 64.0f);
  EXPECT_GT(t.GetWaterLevel(lakeX, lakeZ, -1), t.GetHeight(lakeX, lakeZ));
  // The middle of the box is used, away from its edges, and both indexes are halved because the
  // fog shares the 512-wide map with the water.
  int fogI = (m.fogBox.i0 + m.fogBox.i1) / 2, fogJ = (m.fogBox.j0 + m.fogBox.j1) / 2;
  EXPECT_EQ(t.m_waterFogMap[(fogI / 2) * 512 + fogJ / 2] >> 4, 1);
}

// Places later code puts the hunter or creatures: dry and without objects.
void ExpectWalkable(const Terrain& t, float x, float z, const char* what) {
  // Takes x from 0 up and z from 0 down, since the cell is found by cutting off the fraction:
  // (70000, -168000) is cell (273, 656), and its water and fog entry is (136, 328). A point
  // outside the map would index outside the layers.
  int i = static_cast<int>(x / 256), j = static_cast<int>(-z / 256);
  EXPECT_EQ(t.GetWaterLevel(x, z, -1), -1) << what;
  EXPECT_EQ(t.m_objectMap[i * 1024 + j], 255) << what;
  EXPECT_EQ(t.m_waterFogMap[(i / 2) * 512 + j / 2] >> 4, 0) << what;
}

// A 2 x 2 TGA of the given kind with an image ID of idLength bytes; the
// pixel bytes count up from 1 in file order.
std::string Tga(int idLength, int imageType, int bits, int descriptor, int colourMapType = 0) {
  // An 18-byte header that is zero where nothing is set. Width and height are two bytes each, low
  // byte first, so setting bytes 12 and 14 is enough for a size of 2.
  std::string bytes(18, '\0');
  bytes[0] = static_cast<char>(idLength);
  bytes[1] = static_cast<char>(colourMapType);
  bytes[2] = static_cast<char>(imageType);
  bytes[12] = bytes[14] = 2;
  bytes[16] = static_cast<char>(bits);
  bytes[17] = static_cast<char>(descriptor);
  bytes.append(static_cast<std::size_t>(idLength), 'x');
  // Four pixels of bits / 8 bytes: 24 bits give the bytes 1 to 12, 8 bits give 1 to 4. As each
  // byte is different, a swapped channel or row shows in the result.
  for (int i = 0; i < 4 * bits / 8; ++i) bytes += static_cast<char>(1 + i);
  return bytes;
}

}  // namespace

// The map image reader: rows top-down whatever their stored order, pixels
// after the image ID, and the kinds it does not read refused.
TEST(MapImage, ReadsThePixelsAfterTheImageIdAndRefusesOtherKinds) {
  VKTEST_USE_GAME(0);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> pixels;  // empty: refused
  };
  // TGA stores blue first, so the reader swaps each pixel as well as the rows: the file's second
  // row, 7 to 12, comes out first as 9, 8, 7, 12, 11, 10.
  const std::vector<int> colour = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};  // bottom row stored first
  // In these headers image type 2 is plain colour, 3 is grey and 10 is run-length coded;
  // descriptor bit 0x20 says that the top row is stored first, so "greytop" and "alpha" keep their
  // row order.
  const Case cases[] = {
      {"plain", Tga(0, 2, 24, 0), colour},
      {"named", Tga(5, 2, 24, 0), colour},
      {"greytop", Tga(3, 3, 8, 0x20), {1, 2, 3, 4}},
      {"alpha", Tga(1, 2, 32, 0x20), {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}},
      {"rle", Tga(0, 10, 24, 0), {}},
      {"mapped", Tga(0, 2, 24, 0, 1), {}},
      {"sixteen", Tga(0, 2, 16, 0), {}},
      // An ID that leaves no room for the pixels it announces.
      {"short", Tga(0, 2, 24, 0).replace(0, 1, 1, static_cast<char>(200)), {}},
  };
  std::map<std::string, std::string> files;
  for (const Case& c : cases) files[std::string(c.name) + ".tga"] = c.bytes;
  vktest::SampleData data(0, files);
  ASSERT_TRUE(data.initialised());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapImage* image = ReadMapImage(c.name);
    if (c.pixels.empty()) {
      EXPECT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    // Four is the pixel count of a 2 x 2 image. The check has to stop the test on a mismatch,
    // because the next line reads as many bytes as the case expects.
    ASSERT_EQ(image->channels * 4, static_cast<int>(c.pixels.size()));
    EXPECT_EQ(std::vector<int>(image->pixels, image->pixels + c.pixels.size()), c.pixels);
    // The caller owns the image: Free comes first, while the object still exists, and then the
    // object itself is deleted.
    image->Free();
    delete image;
  }
}

TEST_P(TerrainLoad, FirstMapByDayAndItsRelease) {
  Terrain& t = *Terrain::GetInstance();
  // The sprite table is global and may already hold entries, so the map's picture is checked
  // against the count from before the load.
  int spritesBefore = SpritesCount;
  vktest::StderrCapture err;
  LoadAll(t, "area1", 1);
  std::string log = err.Take();
  // The generator is run again for the same game and name, which gives the expected layers without
  // reading them back from the package.
  samplepack::SampleMap m = samplepack::MakeSampleMap(GetParam(), "area1");
  ExpectMap(t, m, 1);
  EXPECT_NE(log.find("fastObjectsCount: 18121"), std::string::npos) << log;

  // Pictures, atlases and the grass mask.
  TextureManager* textures = TextureManager::GetInstance();
  EXPECT_EQ(t.m_shadowMapTextureId, textures->GetTextureIndexByName("area1_day_shadowmap.tga"));
  EXPECT_EQ(t.m_detailMapTexture, "detailmap_default.tga") << "the description names a missing one";
  EXPECT_EQ(log.find("Texture '"), std::string::npos) << "a picture with a fallback is no error: " << log;
  EXPECT_GE(t.m_detailMapTextureId, 0);
  EXPECT_GE(t.m_cloudsTextureId, 0);
  EXPECT_EQ(t.m_cloudsMap[0], 160);
  EXPECT_GE(t.m_tilesAtlas.textureId, 0);
  EXPECT_EQ(t.m_tilesAtlas.tilesInRow, 4);
  EXPECT_EQ(t.m_tilesAtlas.tilesInColumn, 2);
  EXPECT_FLOAT_EQ(t.m_tilesAtlas.insetU, 1.0f / 511);
  EXPECT_EQ(t.m_spritesAtlas.tilesInRow, 2);
  EXPECT_EQ(t.m_spritesAtlas.rowShift, 1);
  ASSERT_NE(t.m_grassMask, nullptr);
  EXPECT_EQ(t.m_grassMask->width, 64);
  EXPECT_EQ(t.m_grassMask->channels, 1);
  EXPECT_EQ(t.m_grassMask->GetTexel(3, 0, 0), 76) << "rows top-down";
  EXPECT_TRUE(t.m_grassEnabled);
  // The picture is appended, so its index is the old count. ASSERT guards the table access below.
  ASSERT_EQ(SpritesCount, spritesBefore + 1);
  EXPECT_EQ(t.m_mapPictureSprite, spritesBefore);
  EXPECT_STREQ(Sprites[t.m_mapPictureSprite].name, "area1_day_map.tga");

  // Models, sounds, derived tables.
  ModelManager& models = ModelManager::GetInstance();
  for (const MapObjectType& o : t.m_objects) {
    ASSERT_GE(o.modelIndex, 0) << o.model;
    EXPECT_TRUE(models.models[o.modelIndex].loaded);
    EXPECT_EQ(models.models[o.modelIndex].ownerTag, 4u);
  }
  // The whole flag word is compared, here 5 and 9 on the next line, so an extra flag fails as much
  // as a missing one.
  EXPECT_EQ(models.models[t.m_objects[0].modelIndex].flags, 1u | 4u) << "quarter turns, waving";
  EXPECT_EQ(models.models[t.m_objects[1].modelIndex].flags, 1u | 8u) << "quarter turns, never a far sprite";
  SoundManager* sounds = SoundManager::GetInstance();
  for (int k = 0; k < 2; ++k) {
    ASSERT_GE(t.m_sounds[k].soundId, 0);
    EXPECT_TRUE(sounds->getSlot(t.m_sounds[k].soundId).loaded);
    EXPECT_EQ(sounds->getSlot(t.m_sounds[k].soundId).flags, SoundManager::kFlag3D);
    ASSERT_GE(t.m_ambients[k].soundId, 0);
  }
  ASSERT_GE(t.m_underwaterSound, 0);
  EXPECT_EQ(t.m_fastObjectsCount, 18121u);
  // These entries pin the order of the table at both ends: it starts far out, at (-75, -12) with a
  // length of about 75.95, and closes in on the centre.
  EXPECT_EQ(t.m_fastObjects[0].dx, -75);
  EXPECT_EQ(t.m_fastObjects[0].dz, -12);
  EXPECT_EQ(t.m_fastObjects[18120].dx, 0);
  EXPECT_EQ(t.m_fastObjects[18119].dz, -1);
  EXPECT_EQ(t.m_fogStart, 9728);
  EXPECT_FLOAT_EQ(t.m_shadeTable[0][0], 110 / 255.0f);
  // A NaN fails as well, since both comparisons are then false.
  for (float p : t.m_waterWavePhase) ASSERT_TRUE(p >= 0 && p <= 8);
  // A quad has four vertices and six indices, so index 6 opens the second quad, whose vertices are
  // 4 to 7; it starts from the last of them.
  EXPECT_EQ(t.m_terrainAndWaterData.Get()->waterIndices[6], 7);
  EXPECT_EQ(t.m_spritesData.Get()->reserved, -1);
  ExpectWalkable(t, 65536, -65536, "default spawn");
  if (GetParam() == 0) ExpectWalkable(t, 70000, -168000, "the discovery box");

  // An unrelated texture, model and sound stay through the release.
  int keptTexture = textures->AddTexture("particle.tga", 0);
  int keptSound = sounds->addSound("rain.wav", 0, 1, 1);
  ASSERT_GE(keptTexture, 0);
  ASSERT_GE(keptSound, 0);
  // Copied before the release, so that the slot checks after it do not depend on what it leaves in
  // these fields.
  int sound0 = t.m_sounds[0].soundId, ambient1 = t.m_ambients[1].soundId, underwater = t.m_underwaterSound;
  t.Release();
  EXPECT_EQ(t.m_grassMask, nullptr);
  EXPECT_EQ(t.m_grassAtlas.texture, "");
  EXPECT_EQ(SpritesCount, spritesBefore);
  for (const MapObjectType& o : t.m_objects) EXPECT_FALSE(models.models[o.modelIndex].loaded);
  // Owner bit 4 marks the map's textures, and no named record may still carry it. Records with an
  // empty name are passed over, whatever flags they hold.
  for (const TextureRecord& r : textures->textures) EXPECT_FALSE(!r.name.empty() && (r.ownerFlags & 4)) << r.name;
  EXPECT_GE(textures->GetTextureIndexByName("particle.tga"), 0);
  EXPECT_GE(textures->GetTextureIndexByName("white.tga"), 0);
  for (int id : {sound0, ambient1, underwater}) EXPECT_FALSE(sounds->getSlot(id).loaded) << id;
  EXPECT_TRUE(sounds->getSlot(keptSound).loaded);
  EXPECT_EQ(t.m_soundsCount, 2u) << "counts stay";
  // A second release frees nothing that is not the map's.
  int other = Sprites_AddSprite("particle.tga", 0, 0, 0, 0);
  t.Release();
  EXPECT_EQ(SpritesCount, other + 1);
  EXPECT_TRUE(sounds->getSlot(keptSound).loaded);
}

// The sample's grass stands under the hunter's knee, so a creature on open
// ground is seen over it. The grass walk's own record of the blades drawn
// around the map, looking straight down with the widest view from points
// all over it: each blade's quad, from its foot to its top, shows its
// atlas cell's opaque rows from the foot (the image's first rows) up; the
// tallest of them stays under half the hunter's eye height of 256.
TEST_P(TerrainLoad, TheSampleGrassStandsUnderTheKnee) {
  Terrain& t = *Terrain::GetInstance();
  LoadAll(t, "area1", 1);
  ASSERT_TRUE(t.m_grassEnabled);
  MapImage* atlas = ReadMapImage("map_grass");
  ASSERT_NE(atlas, nullptr);
  // The lambda below reads channel 3, the alpha, which exists only with four channels.
  ASSERT_EQ(atlas->channels, 4);
  // The opaque rows from the foot of the atlas rectangle, in its rows.
  auto opaqueFromFoot = [&](float u, float v, float du, float dv) {
    const int x0 = static_cast<int>(std::lround(u * atlas->width)), x1 = static_cast<int>(std::lround((u + du) * atlas->width));
    const int y0 = static_cast<int>(std::lround(v * atlas->height)), y1 = static_cast<int>(std::lround((v + dv) * atlas->height));
    int tip = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (atlas->GetTexel(x, y, 3) > 0) tip = std::max(tip, y - y0 + 1);
    return static_cast<float>(tip) / static_cast<float>(std::max(1, y1 - y0));
  };
  std::size_t blades = 0;
  float tallest = 0, tallestQuad = 0;
  for (int i = 1; i < 4; ++i) {
    for (int j = 1; j < 4; ++j) {
      Math::Camera camera;
      // Nine viewpoints, at cells 256, 512 and 768 on each axis, each 600 units above its own
      // ground.
      const float x = i * 256 * 256.0f, z = -j * 256 * 256.0f;
      camera.position = {x, t.GetHeight(x, z) + 600, z};
      camera.beta = -89;
      camera.fov = {170, 170};
      t.PrepareGrass(camera, camera.GetFrustum(19456));
      const GrassRenderData* d = t.m_grassData.Get();
      ASSERT_NE(d, nullptr);
      // The count is in triangles, two for each blade, while the vertices come in fours: a count
      // of 200 is 100 blades and vertices 0 to 399.
      for (std::size_t b = 0; b < d->count / 2; ++b) {
        const float* foot = d->positions[4 * b];
        const float* top = d->positions[4 * b + 1];
        const float* topUv = d->texCoords[4 * b + 1];
        const float* farUv = d->texCoords[4 * b + 2];
        const float* footUv = d->texCoords[4 * b];
        const float quad = top[1] - foot[1];
        const float shown = quad * opaqueFromFoot(topUv[0], topUv[1], farUv[0] - topUv[0], footUv[1] - topUv[1]);
        tallestQuad = std::max(tallestQuad, quad);
        tallest = std::max(tallest, shown);
        ++blades;
      }
    }
  }
  atlas->Free();
  delete atlas;
  // The lower bounds here and on the height keep the test from passing when no blade was drawn or
  // each came out flat or fully transparent.
  ASSERT_GT(blades, 1000u) << "the sample map grows grass";
  EXPECT_LT(tallest, 128) << "blades up to " << tallestQuad;
  EXPECT_GT(tallest, 32) << "still grass";
}

TEST_P(TerrainLoad, TrophyRoomKeepsThePictureAndUsesItsStands) {
  Terrain& t = *Terrain::GetInstance();
  LoadAll(t, "area2", 0);
  ExpectMap(t, samplepack::MakeSampleMap(GetParam(), "area2"), 0);
  t.Release();
  // Set after the release of an ordinary map and before the next load, which has to find the flag
  // to leave the map picture out.
  hunter_.trophyRoom = 1;
  int picture = Sprites_AddSprite("particle.tga", 0, 0, 0, 0);
  // An unrelated sprite is put in the picture's place; both the load and the release have to leave
  // it and its index alone.
  t.m_mapPictureSprite = picture;
  int sprites = SpritesCount;
  vktest::StderrCapture err;
  LoadAll(t, "trophy", 1);
  const std::string log = err.Take();
  EXPECT_EQ(SpritesCount, sprites) << "no map picture in the trophy room";
  // The room has no picture of its own by day: the shared one, quietly.
  EXPECT_EQ(t.m_shadowMapTextureId, TextureManager::GetInstance()->GetTextureIndexByName("trophy_shadowmap.tga"));
  EXPECT_EQ(log.find("Texture '"), std::string::npos) << log;
  ASSERT_EQ(t.m_birthplaces.size(), 24u);
  // The stands lie on cell corners, not on centres as markers do: 35584 is 139 * 256, 34048 is 133
  // * 256 and 43264 is 169 * 256.
  EXPECT_EQ(t.m_birthplaces[0].x, 35584);
  EXPECT_EQ(t.m_birthplaces[0].z, -34048);
  EXPECT_EQ(t.m_birthplaces[5].x, 43264);
  EXPECT_EQ(t.m_birthplaces[23].x, 34048);
  for (const Birthplace& b : t.m_birthplaces) ExpectWalkable(t, b.x, b.z, "trophy stand");
  ExpectWalkable(t, 39168, -36096, "trophy spawn");
  t.Release();
  EXPECT_EQ(SpritesCount, sprites);
  EXPECT_EQ(t.m_mapPictureSprite, picture);
}

TEST_P(TerrainLoad, EveryMapLoadsAndAMissingLayerFileFails) {
  Terrain& t = *Terrain::GetInstance();
  // The maps go through one Terrain object in turn, so anything a release leaves behind can show
  // up as a difference in the next map.
  for (const std::string& name : samplepack::SampleMapNames(GetParam())) {
    int timeOfDay = name == "area3" ? 2 : 1;
    LoadAll(t, name, timeOfDay);
    ExpectMap(t, samplepack::MakeSampleMap(GetParam(), name), timeOfDay);
    if (name == "area4") {
      // The sky sphere's model and textures.
      EXPECT_TRUE(t.m_useSkySphere);
      ASSERT_GE(t.m_skySphereModel, 0);
      EXPECT_TRUE(ModelManager::GetInstance().models[t.m_skySphereModel].loaded);
      EXPECT_GE(t.m_skySphereTextureId, 0);
      EXPECT_GE(t.m_skyPlaneTextureId, 0);
    }
    if (name == "area5") {
      ExpectWalkable(t, 65388.617f, -89330.13f, "survival spawn");
      // A grid of nine points, 2000 units apart in x and 3000 in z.
      for (float x : {43230.77f, 45230.77f, 47230.77f})
        for (float z : {-87069.125f, -84069.125f, -81069.125f}) ExpectWalkable(t, x, z, "survival arena");
    }
    t.Release();
  }
  // Night clouds are half as deep.
  LoadAll(t, "area1", 2);
  // By day the same entry is 160; at night half of it is added to 128, which gives 208.
  EXPECT_EQ(t.m_cloudsMap[0], 128 + 160 / 2);
  EXPECT_EQ(t.m_waters[1].color[0], 10);
  t.Release();

  vktest::StderrCapture err;
  t.SetMap("nomap", 1);
  EXPECT_EQ(t.Load(0), -1.0f);
  // Asked after the failure of stage 0: a later stage has to fail too and not carry on without the
  // map.
  EXPECT_EQ(t.Load(1), -1.0f);
  std::string log = err.Take();
  EXPECT_NE(log.find("veldrakken: the map 'nomap' cannot be loaded"), std::string::npos) << log;
  EXPECT_EQ(t.GetHeight(65536, -65536), 0) << "nothing of the previous map";
  EXPECT_TRUE(t.m_birthplaces.empty());
}

INSTANTIATE_TEST_SUITE_P(Games, TerrainLoad, ::testing::ValuesIn(vktest::kGames), vktest::GameName());
