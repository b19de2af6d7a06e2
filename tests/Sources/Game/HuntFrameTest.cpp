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
#include "Support/GameChoice.h"
#include "Support/OwnProcess.h"
#include "Support/Screenshots.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kHuntFrameWidth = 480, kHuntFrameHeight = 270;

using vktest::Rgb;

Rgb At(const std::vector<std::uint8_t>& pixels, int x, int yFromTop) {
  return vktest::PixelAt(pixels, kHuntFrameWidth, kHuntFrameHeight, x, yFromTop);
}

int Distance(Rgb a, Rgb b) { return vktest::ColourDistance(a, b); }

// A colour after the frame's brightening overlay, which doubles it.
Rgb Brightened(Rgb c) { return {std::min(255, 2 * c.r), std::min(255, 2 * c.g), std::min(255, 2 * c.b)}; }

void SavePicture(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& pixels) {
  vktest::SaveFramePicture(folder + "/" + name + ".ppm", pixels, kHuntFrameWidth, kHuntFrameHeight);
}

// Where a world point lands in the picture (x from the left, y from the
// top); false when it is behind the camera or off the picture.
bool Project(const Math::Matrix4x4& m, const Math::Vector3& p, int* x, int* y) {
  float o[4];
  for (int r = 0; r < 4; ++r) o[r] = m.m[r] * p.x + m.m[4 + r] * p.y + m.m[8 + r] * p.z + m.m[12 + r];
  if (o[3] <= 0) return false;
  *x = static_cast<int>((o[0] / o[3] * 0.5f + 0.5f) * kHuntFrameWidth);
  *y = static_cast<int>((0.5f - o[1] / o[3] * 0.5f) * kHuntFrameHeight);
  return *x >= 0 && *x < kHuntFrameWidth && *y >= 0 && *y < kHuntFrameHeight;
}

// A hunt scene is the first of its process (the body runs in a process of
// its own): the renderer's programs and targets, made at its first frame,
// belong to the first GL context.
class HuntFrame : public ::testing::TestWithParam<std::tuple<int, const char*>> {};

TEST_P(HuntFrame, SkyAboveGroundBelowAndTheLakesWater) {
  vktest::InAProcessOfItsOwn([&] {
    const auto [game, kind] = GetParam();
    vktest::TempDir temp;
    const char* shots = std::getenv("VELDRAKKEN_TEST_SHOTS");
    const std::string folder = shots && *shots ? shots : temp.path();
    const std::string prefix = "hunt_game" + std::to_string(game) + "_" + kind;

    vktest::HuntScene scene;
    std::string why;
    ASSERT_TRUE(scene.Open(game, kind, kHuntFrameWidth, kHuntFrameHeight, &why)) << why;
    Terrain& t = *Terrain::GetInstance();
    RenderPipeline* pipeline = RenderPipeline::GetInstance();
    g_gameTimeStep = 0;  // the same view twice gives the same picture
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
      for (int x = 0; x < kHuntFrameWidth; ++x)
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
    for (int y = 0; y < kHuntFrameHeight; ++y) ASSERT_TRUE(SameRow(land, again, y)) << "row " << y << " of the second frame";
    const std::vector<std::uint8_t> noSky = FrameWithout(kProgramWorldSkyPlane, landView);
    SavePicture(folder, prefix + "_land_nosky", noSky);
    for (int x = 0; x < kHuntFrameWidth; x += 8) {
      for (int y : {0, 3}) {
        const Rgb clear = At(noSky, x, y);
        ASSERT_LE(Distance(clear, sky), 3) << "the cleared sky at " << x << "," << y << ": " << clear.r << " "
                                           << clear.g << " " << clear.b;
        // The day sky's plane texture tints the sky: blue stays the strongest.
        const Rgb drawn = At(land, x, y);
        ASSERT_GT(Distance(drawn, sky), 10) << x << "," << y;
        ASSERT_TRUE(drawn.b > drawn.r && drawn.b >= drawn.g) << drawn.r << " " << drawn.g << " " << drawn.b;
      }
      for (int y : {kHuntFrameHeight - 1, kHuntFrameHeight - 30}) {
        const Rgb ground = At(land, x, y);
        ASSERT_GT(Distance(ground, sky), 150) << "ground at " << x << "," << y << ": " << ground.r << " " << ground.g
                                              << " " << ground.b;
        ASSERT_GT(ground.g, ground.b) << "grass and ground tiles are green";
      }
    }
    // The sky lies behind everything: the ground's pixels do not change.
    for (int y = kHuntFrameHeight - 60; y < kHuntFrameHeight; ++y) ASSERT_TRUE(SameRow(land, noSky, y)) << y;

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
    for (int row : {0, 1, kHuntFrameHeight - 2, kHuntFrameHeight - 1}) EXPECT_TRUE(SameRow(withWater, dry, row)) << row;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  });
}

// The branches of the world pass that the land and lake views leave out,
// drawn in the first game (the pass is the same in both) in both context
// kinds: near trees as swaying models casting shadows, far trees as
// sprites, the quality thresholds, the view from under water, night vision
// and the two frames of a screenshot.
// Each test's scene is the first of its process: the renderer's programs
// and targets, made at its first frame, belong to the first GL context.
class HuntFrameBranches : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { VKTEST_USE_GAME(0); }
  // The first map in the test's own process (the body's first step);
  // false with a reason.
  bool Open(std::string* why) {
    if (!scene.Open(0, GetParam(), kHuntFrameWidth, kHuntFrameHeight, why)) return false;
    const char* shots = std::getenv("VELDRAKKEN_TEST_SHOTS");
    folder = shots && *shots ? shots : temp.path();
    prefix = std::string("hunt_") + GetParam() + "_";
    g_gameTimeStep = 0;
    return true;
  }
  std::vector<std::uint8_t> Frame(const Math::Camera& camera, const std::string& shot = "") {
    scene.Frame(camera);
    std::vector<std::uint8_t> pixels = scene.Read();
    if (!shot.empty()) SavePicture(folder, prefix + shot, pixels);
    return pixels;
  }
  std::vector<std::uint8_t> FrameWithout(RenderProgram which, const Math::Camera& camera) {
    RenderPipeline* pipeline = RenderPipeline::GetInstance();
    GraphicsEffect* const kept = pipeline->programs[which];
    pipeline->programs[which] = nullptr;
    std::vector<std::uint8_t> pixels = Frame(camera);
    pipeline->programs[which] = kept;
    return pixels;
  }
  // A render target's pixels, rows bottom first.
  static std::vector<std::uint8_t> ReadTarget(const RenderTarget& target) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(target.width) * target.height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(target.width), static_cast<GLsizei>(target.height), GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  static int Lit(const std::vector<std::uint8_t>& pixels) {
    int n = 0;
    for (std::size_t p = 0; p < pixels.size(); p += 4) n += (pixels[p] | pixels[p + 1] | pixels[p + 2]) != 0;
    return n;
  }
  static int Brightness(Rgb c) { return c.r + c.g + c.b; }

  vktest::TempDir temp;
  std::string folder, prefix;
  vktest::HuntScene scene;
};

TEST_P(HuntFrameBranches, NearTreesSwayAndShadeTheGroundFarTreesAreSprites) {
  vktest::InAProcessOfItsOwn([&] {
    std::string why;
    ASSERT_TRUE(Open(&why)) << why;
    Terrain& t = *Terrain::GetInstance();
    RenderPipeline* pipeline = RenderPipeline::GetInstance();
    // A tree on open land, away from the lake and the fog.
    int ti = -1, tj = -1;
    for (int i = 300; i < 700 && ti < 0; ++i)
      for (int j = 300; j < 700 && ti < 0; ++j)
        if (t.m_objectMap[i * 1024 + j] == 0 && std::abs(i - scene.map.lakeI) + std::abs(j - scene.map.lakeJ) > 80 &&
            !scene.map.fogBox.Has(i, j))
          ti = i, tj = j;
    ASSERT_GE(ti, 0);
    // Three cells in front of it, the eye below the crown, looking at it.
    const Math::Camera view = scene.CameraAt(static_cast<float>(ti), static_cast<float>(tj - 3), 0, -4, 60);
    const float cx = (ti + 0.5f) * 256, cz = -(tj + 0.5f) * 256;
    t.m_grassEnabled = false;  // the ground itself, not the grass on it
    // The pixels that the models' shadows darken: the frame against the same
    // frame without the shadow pass's program (its target then stays clear).
    auto Shaded = [&](const std::vector<std::uint8_t>& with, const std::vector<std::uint8_t>& without) {
      int darker = 0;
      for (int y = 0; y < kHuntFrameHeight; ++y)
        for (int x = 0; x < kHuntFrameWidth; ++x) {
          const int a = Brightness(At(with, x, y)), b = Brightness(At(without, x, y));
          if (a > b) return -1;  // a shadow never brightens
          darker += a * 10 < b * 8;
        }
      return darker;
    };

    const std::vector<std::uint8_t> near = Frame(view, "tree");
    EXPECT_TRUE(ModelManager::GetInstance().models[t.m_objects[0].modelIndex].loaded);
    const std::vector<std::uint8_t> unshaded = FrameWithout(kProgramWorldModelShadow, view);
    SavePicture(folder, prefix + "tree_noshadow", unshaded);
    EXPECT_GT(Shaded(near, unshaded), 100) << "the crown's shadow on the ground";

    // The quality thresholds: the shadow target is cleared above 0.2 and
    // gets the models above 0.4; at 0.2 and below the ground's simple
    // program reads no shadows at all.
    struct Step {
      float q;
      bool shadowed;
    };
    std::vector<std::uint8_t> simple;
    for (const Step& step : {Step{0.2f, false}, Step{0.4f, false}, Step{0.41f, true}}) {
      g_graphicsQuality = step.q;
      const std::vector<std::uint8_t> with = Frame(view);
      const int shadowTexels = Lit(ReadTarget(pipeline->shadowTarget));
      const std::vector<std::uint8_t> without = FrameWithout(kProgramWorldModelShadow, view);
      if (step.q > 0.2f) EXPECT_EQ(shadowTexels > 0, step.shadowed) << step.q;
      const int shaded = Shaded(with, without);
      EXPECT_GE(shaded, 0) << step.q;
      EXPECT_EQ(shaded > 100, step.shadowed) << step.q << ": " << shaded;
      if (step.q == 0.2f) simple = with;
    }
    g_graphicsQuality = 1;
    // The open ground in front is lit as brightly by the full program as by
    // the simple one, which knows no shadows (they differ by the detail map).
    for (int x : {20, kHuntFrameWidth / 2, kHuntFrameWidth - 20}) {
      const Rgb full = At(near, x, kHuntFrameHeight - 10), plain = At(simple, x, kHuntFrameHeight - 10);
      EXPECT_LT(std::abs(Brightness(full) - Brightness(plain)) * 10, Brightness(plain) * 2)
          << x << ": " << full.r << " " << full.g << " " << full.b << " against " << plain.r << " " << plain.g << " "
          << plain.b;
    }

    // Wind sway: the crown's tip sways 16 units to each side with the game
    // time in the main view; the shadow pass draws the tree standing still.
    const Model& tree = ModelManager::GetInstance().models[t.m_objects[0].modelIndex];
    const float d = std::abs(tree.height - 256), k = d < 256 ? 2 * std::sin(d * 3.14159265f / 512) + 1 : 1;
    auto SwayTime = [&](float towards) { return (towards * 3.14159265f / 2 - (cx - cz)) / k; };
    g_gameTime = SwayTime(1);
    const std::vector<std::uint8_t> right = Frame(view, "tree_sway_right");
    const std::vector<std::uint8_t> rightShadow = ReadTarget(pipeline->shadowTarget);
    g_gameTime = SwayTime(-1);
    const std::vector<std::uint8_t> left = Frame(view, "tree_sway_left");
    EXPECT_TRUE(ReadTarget(pipeline->shadowTarget) == rightShadow) << "the shadow pass draws the static pose";
    // Only the tree moves: every changed pixel lies above its foot.
    int footX = 0, footY = 0;
    ASSERT_TRUE(Project(pipeline->viewProjection, {cx, t.m_objectHeightMap[ti * 1024 + tj] * 64.0f - 18, cz}, &footX,
                        &footY));
    int changed = 0, changedBelow = 0;
    for (int y = 0; y < kHuntFrameHeight; ++y)
      for (int x = 0; x < kHuntFrameWidth; ++x)
        if (Distance(At(right, x, y), At(left, x, y)) != 0) (y < footY ? changed : changedBelow)++;
    EXPECT_GT(changed, 100) << "the crown sways";
    EXPECT_EQ(changedBelow, 0) << "nothing else moves";

    // Far trees are sprites: looking from high up over the land, away from
    // the tree.
    const Math::Camera far = scene.CameraAt(static_cast<float>(ti), static_cast<float>(tj - 3), 180, -8, 1500);
    const std::vector<std::uint8_t> withSprites = Frame(far, "far");
    EXPECT_GT(t.m_spritesData.Get()->count, 0u);
    const std::vector<std::uint8_t> noSprites = FrameWithout(kProgramWorldSprite, far);
    SavePicture(folder, prefix + "far_nosprites", noSprites);
    int spritePixels = 0;
    for (int y = 0; y < kHuntFrameHeight; ++y)
      for (int x = 0; x < kHuntFrameWidth; ++x) spritePixels += Distance(At(withSprites, x, y), At(noSprites, x, y)) > 20;
    EXPECT_GT(spritePixels, 20);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  });
}

TEST_P(HuntFrameBranches, UnderWaterNightVisionAndTheScreenshotFrames) {
  vktest::InAProcessOfItsOwn([&] {
    std::string why;
    ASSERT_TRUE(Open(&why)) << why;
    Terrain& t = *Terrain::GetInstance();
    RenderPipeline* pipeline = RenderPipeline::GetInstance();
    const int lakeI = scene.map.lakeI, lakeJ = scene.map.lakeJ;

    // Under water the frame is cleared to the lake's colour in place of the
    // sky, and what lies far off fades into that colour.
    scene.hunter.underwater = 1;
    const Math::Camera diver = scene.CameraAt(static_cast<float>(lakeI), static_cast<float>(lakeJ), 90, 10, 150);
    ASSERT_LT(diver.position.y, scene.map.waterLevel * 64.0f - 16);
    const std::vector<std::uint8_t> under = Frame(diver, "underwater");
    const std::uint8_t* w = t.m_waters[t.m_terrainAndWaterData.Get()->nearestWater].color;
    const Rgb water = Brightened({w[0], w[1], w[2]});
    for (int x = 0; x < kHuntFrameWidth; x += 40)
      EXPECT_LE(Distance(At(under, x, 0), water), 20) << x << ": " << At(under, x, 0).r << " " << At(under, x, 0).g
                                                     << " " << At(under, x, 0).b;
    scene.hunter.underwater = 0;

    // Night vision keeps the green channel and doubles it once more.
    const Math::Camera land = scene.CameraAt(static_cast<float>(lakeI), static_cast<float>(lakeJ - 30), 0, -10);
    const std::vector<std::uint8_t> normal = Frame(land, "normal");
    scene.hunter.nightVision = 1;
    const std::vector<std::uint8_t> night = Frame(land, "nightvision");
    scene.hunter.nightVision = 0;
    int green = 0;
    for (std::size_t p = 0; p < night.size(); p += 4) {
      ASSERT_EQ(night[p] | night[p + 2], 0) << p / 4;
      ASSERT_LE(std::abs(night[p + 1] - std::min(255, 2 * normal[p + 1])), 2) << p / 4;
      green += night[p + 1] > 0;
    }
    EXPECT_GT(green, kHuntFrameWidth * kHuntFrameHeight / 2);

    // A screenshot: the frame of state 1 arms the capture, the next one saves
    // the picture. Both frames are brightened twice; the picture holds one
    // brightening, as a frame without a screenshot shows.
    vktest::ScreenshotFolder shots;
    pipeline->screenshotState = 1;
    const std::vector<std::uint8_t> armed = Frame(land);
    EXPECT_EQ(pipeline->screenshotState, 2);
    EXPECT_TRUE(shots.Taken().empty());
    const std::vector<std::uint8_t> taken = Frame(land, "screenshot_frame");
    EXPECT_EQ(pipeline->screenshotState, 0);
    const std::vector<vktest::Picture> pictures = shots.Taken();
    ASSERT_EQ(pictures.size(), 1u);
    for (const std::vector<std::uint8_t>* frame : {&armed, &taken})
      for (std::size_t p = 0; p < normal.size(); ++p)
        if (p % 4 != 3) ASSERT_LE(std::abs((*frame)[p] - std::min(255, 2 * normal[p])), 2) << p / 4;
    const vktest::Picture& shot = pictures[0];
    ASSERT_EQ(shot.width, kHuntFrameWidth);
    ASSERT_EQ(shot.height, kHuntFrameHeight);
    for (int y = 0; y < kHuntFrameHeight; ++y)
      for (int x = 0; x < kHuntFrameWidth; ++x) {
        const std::uint8_t* s = &shot.rgba[(static_cast<std::size_t>(y) * kHuntFrameWidth + x) * 4];
        ASSERT_LE(Distance({s[0], s[1], s[2]}, At(normal, x, y)), 3) << x << "," << y;
      }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, HuntFrameBranches, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

INSTANTIATE_TEST_SUITE_P(GamesAndKinds, HuntFrame,
                         ::testing::Combine(::testing::ValuesIn(vktest::kGames), ::testing::ValuesIn(vktest::kGlKinds)),
                         [](const auto& info) {
                           return vktest::GameCaseName(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                         });

}  // namespace
