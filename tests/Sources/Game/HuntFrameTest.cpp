// A whole hunt frame of the first sample map through the world pass, in
// both games and both GL context kinds: the sky above, the ground below,
// and the lake's water changing what the water area shows. The pictures go
// to $VELDRAKKEN_TEST_SHOTS when it is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <tuple>

#include "Sources/Game/HuntScene.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kWidth = 480, kHeight = 270;

struct Rgb {
  int r, g, b;
};

Rgb At(const std::vector<std::uint8_t>& pixels, int x, int yFromTop) {
  const std::size_t p = (static_cast<std::size_t>(kHeight - 1 - yFromTop) * kWidth + x) * 4;
  return {pixels[p], pixels[p + 1], pixels[p + 2]};
}

int Distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// A colour after the frame's brightening overlay, which doubles it.
Rgb Brightened(Rgb c) { return {std::min(255, 2 * c.r), std::min(255, 2 * c.g), std::min(255, 2 * c.b)}; }

// A binary PPM, top row first.
void SavePicture(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& pixels) {
  std::ofstream out(folder + "/" + name + ".ppm", std::ios::binary);
  out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = At(pixels, x, y);
      const char bytes[3] = {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
      out.write(bytes, 3);
    }
  }
}

// Where a world point lands in the picture (x from the left, y from the
// top); false when it is behind the camera or off the picture.
bool Project(const Math::Matrix4x4& m, const Math::Vector3& p, int* x, int* y) {
  float o[4];
  for (int r = 0; r < 4; ++r) o[r] = m.m[r] * p.x + m.m[4 + r] * p.y + m.m[8 + r] * p.z + m.m[12 + r];
  if (o[3] <= 0) return false;
  *x = static_cast<int>((o[0] / o[3] * 0.5f + 0.5f) * kWidth);
  *y = static_cast<int>((0.5f - o[1] / o[3] * 0.5f) * kHeight);
  return *x >= 0 && *x < kWidth && *y >= 0 && *y < kHeight;
}

class HuntFrame : public ::testing::TestWithParam<std::tuple<int, const char*>> {};

TEST_P(HuntFrame, SkyAboveGroundBelowAndTheLakesWater) {
  const auto [game, kind] = GetParam();
  vktest::TempDir temp;
  const char* shots = std::getenv("VELDRAKKEN_TEST_SHOTS");
  const std::string folder = shots && *shots ? shots : temp.path();
  const std::string prefix = "hunt_game" + std::to_string(game) + "_" + kind;

  vktest::HuntScene scene;
  std::string why;
  ASSERT_TRUE(scene.Open(game, kind, kWidth, kHeight, &why)) << why;
  Terrain& t = *Terrain::GetInstance();
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  GameTiming.gameDelta = 0;  // the same view twice gives the same picture
  // The clear colour as the frame shows it, doubled by the brightening.
  const Rgb sky = Brightened({static_cast<int>(t.m_skyColor[0] * 255 + 0.5f),
                              static_cast<int>(t.m_skyColor[1] * 255 + 0.5f),
                              static_cast<int>(t.m_skyColor[2] * 255 + 0.5f)});

  // The same view twice, with one program taken away (a missing program
  // skips its draw); everything else of the two frames stays the same.
  auto FrameWithout = [&](RenderProgram which, const Math::Camera& camera) {
    GraphicsEffect* const kept = pipeline->programs[which];
    pipeline->programs[which] = nullptr;
    scene.Frame(camera);
    pipeline->programs[which] = kept;
    return scene.Read();
  };
  auto SameRow = [&](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int y) {
    for (int x = 0; x < kWidth; ++x)
      if (Distance(At(a, x, y), At(b, x, y)) != 0) return false;
    return true;
  };

  // Away from the lake over the rolling land, level: the sky plane above
  // the clear colour, the ground below.
  const int lakeI = scene.map.lakeI, lakeJ = scene.map.lakeJ;
  const Math::Camera landView = scene.CameraAt(static_cast<float>(lakeI), static_cast<float>(lakeJ - 40), 180, 0);
  scene.Frame(landView);
  const std::vector<std::uint8_t> land = scene.Read();
  SavePicture(folder, prefix + "_land", land);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The pass leaves nothing behind that changes the next frame: the
  // first hunt frame after the renderer's start is drawn as every other.
  scene.Frame(landView);
  const std::vector<std::uint8_t> again = scene.Read();
  for (int y = 0; y < kHeight; ++y) ASSERT_TRUE(SameRow(land, again, y)) << "row " << y << " of the second frame";
  const std::vector<std::uint8_t> noSky = FrameWithout(kProgramWorldSkyPlane, landView);
  SavePicture(folder, prefix + "_land_nosky", noSky);
  for (int x = 0; x < kWidth; x += 8) {
    for (int y : {0, 3}) {
      const Rgb clear = At(noSky, x, y);
      ASSERT_LE(Distance(clear, sky), 3) << "the cleared sky at " << x << "," << y << ": " << clear.r << " "
                                         << clear.g << " " << clear.b;
      // The day sky's plane texture tints the sky: blue stays the strongest.
      const Rgb drawn = At(land, x, y);
      ASSERT_GT(Distance(drawn, sky), 10) << x << "," << y;
      ASSERT_TRUE(drawn.b > drawn.r && drawn.b >= drawn.g) << drawn.r << " " << drawn.g << " " << drawn.b;
    }
    for (int y : {kHeight - 1, kHeight - 30}) {
      const Rgb ground = At(land, x, y);
      ASSERT_GT(Distance(ground, sky), 150) << "ground at " << x << "," << y << ": " << ground.r << " " << ground.g
                                            << " " << ground.b;
      ASSERT_GT(ground.g, ground.b) << "grass and ground tiles are green";
    }
  }
  // The sky lies behind everything: the ground's pixels do not change.
  for (int y = kHeight - 60; y < kHeight; ++y) ASSERT_TRUE(SameRow(land, noSky, y)) << y;

  // From the shore toward the lake, looking down at the water, with and
  // without the water's draw.
  const Math::Camera lakeView = scene.CameraAt(static_cast<float>(lakeI), static_cast<float>(lakeJ - 30), 0, -20);
  scene.Frame(lakeView);
  const std::vector<std::uint8_t> withWater = scene.Read();
  SavePicture(folder, prefix + "_lake", withWater);
  const TerrainAndWaterRenderData* record = t.m_terrainAndWaterData.Get();
  EXPECT_TRUE(record->waterVisible);
  EXPECT_EQ(record->nearestWater, 1);
  EXPECT_FLOAT_EQ(record->nearestWaterLevel, scene.map.waterLevel * 64.0f - 16);
  const std::vector<std::uint8_t> dry = FrameWithout(kProgramWorldWater, lakeView);
  SavePicture(folder, prefix + "_lake_nowater", dry);

  int x = 0, y = 0;
  const float level = record->nearestWaterLevel;
  ASSERT_TRUE(Project(pipeline->viewProjection, {(lakeI + 0.5f) * 256, level, -(lakeJ + 0.5f) * 256}, &x, &y));
  const Rgb water = At(withWater, x, y), bed = At(dry, x, y);
  EXPECT_GT(Distance(water, bed), 60) << water.r << " " << water.g << " " << water.b;
  EXPECT_GT(water.b, water.r + 20) << "the lake's blue water and the sky it mirrors";
  EXPECT_GT(bed.g, bed.b) << "the green lake bed";
  std::size_t changed = 0;
  for (std::size_t p = 0; p < withWater.size(); p += 4)
    if (withWater[p] != dry[p] || withWater[p + 1] != dry[p + 1] || withWater[p + 2] != dry[p + 2]) ++changed;
  EXPECT_GT(changed, withWater.size() / 4 / 40) << "the lake covers a good part of the view";
  // Only the water area changes: the sky and the near shore stay.
  for (int row : {0, 1, kHeight - 2, kHeight - 1}) EXPECT_TRUE(SameRow(withWater, dry, row)) << row;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(GamesAndKinds, HuntFrame,
                         ::testing::Combine(::testing::ValuesIn(vktest::kGames), ::testing::ValuesIn(vktest::kGlKinds)),
                         [](const auto& info) {
                           return "game" + std::to_string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                         });

}  // namespace
