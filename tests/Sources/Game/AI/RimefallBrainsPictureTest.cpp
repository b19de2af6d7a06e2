// A second-game animal on the sample's first map, driven by its brain and
// drawn through the world pass: between two pictures a second apart it has
// walked across the view. The pictures go to $VELDRAKKEN_TEST_SHOTS when it
// is set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Game/AI/AiFrame.h"
#include "Game/AI/RimefallBrains.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Sources/Game/HuntScene.h"
#include "Support/GameChoice.h"
#include "Support/OwnProcess.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

// The mean column of the pixels that differ from the empty view, and how
// many they are.
struct Silhouette {
  double column = 0;
  int pixels = 0;
};

Silhouette SilhouetteOf(const std::vector<std::uint8_t>& empty, const std::vector<std::uint8_t>& frame) {
  Silhouette s;
  double sum = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const vktest::Rgb a = vktest::PixelAt(empty, kWidth, kHeight, x, y);
      const vktest::Rgb b = vktest::PixelAt(frame, kWidth, kHeight, x, y);
      if (vktest::ColourDistance(a, b) > 12) {
        sum += x;
        ++s.pixels;
      }
    }
  if (s.pixels > 0) s.column = sum / s.pixels;
  return s;
}

void SavePicturesFor(const std::string& folder, const std::string& prefix, const std::vector<std::uint8_t>& empty,
                     const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second) {
  vktest::SaveFramePicture(folder + "/" + prefix + "_empty.ppm", empty, kWidth, kHeight);
  vktest::SaveFramePicture(folder + "/" + prefix + "_first.ppm", first, kWidth, kHeight);
  vktest::SaveFramePicture(folder + "/" + prefix + "_second.ppm", second, kWidth, kHeight);
}

// A hunt scene is the first of its process (the body runs in a process of
// its own): the renderer's programs and targets, made at its first frame,
// belong to the first GL context.
class RimefallBrainPicture : public ::testing::TestWithParam<const char*> {};

TEST_P(RimefallBrainPicture, AWolfWalksAcrossTheView) {
  VKTEST_USE_GAME(1);
  vktest::InAProcessOfItsOwn([&] {
    vktest::TempDir temp;
    const char* shots = std::getenv("VELDRAKKEN_TEST_SHOTS");
    const std::string folder = shots && *shots ? shots : temp.path();
    const std::string prefix = std::string("rimefall_wolf_") + GetParam();

    vktest::HuntScene scene;
    std::string why;
    ASSERT_TRUE(scene.Open(1, GetParam(), kWidth, kHeight, &why)) << why;
    BalanceManager_Init();
    CharactersManager& m = *CharactersManager::GetInstance();
    m.InitCharacterInfos();
    m.CharacterInfo_Load(118, "wolf");
    ASSERT_GE(m.m_characterInfos[118].modelIndex, 0);

    const Math::Camera camera = scene.CameraAt(static_cast<float>(scene.map.lakeI),
                                               static_cast<float>(scene.map.lakeJ - 40), 180, 0, 200);
    const Math::Frustum frustum = camera.GetFrustum(19456);
    Math::Vector3 ahead, along;
    bool found = false;
    for (const Math::Vector3 d : {Math::Vector3{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}}) {
      ahead = {camera.position.x + 700 * d.x, 0, camera.position.z + 700 * d.z};
      ahead.y = Terrain::GetInstance()->GetHeight(ahead.x, ahead.z);
      if (frustum.ContainsPoint({ahead.x, ahead.y + 100, ahead.z})) {
        along = {-d.z, 0, d.x};  // across the view
        found = true;
        break;
      }
    }
    ASSERT_TRUE(found);

    // The hunter stands far off to the side: the alerted wolf, its fear spent,
    // walks towards him across the view.
    Player& hunter = scene.hunter;
    hunter.health = 128;
    hunter.x = ahead.x + 10000 * along.x;
    hunter.z = ahead.z + 10000 * along.z;
    hunter.y = Terrain::GetInstance()->GetHeight(hunter.x, hunter.z);

    m.ClearCharacters();
    int index = -1;
    m.Character_Add(&index, 118, &ahead);
    ASSERT_EQ(index, 0);
    Character& wolf = m.m_characters[index];
    wolf.health = 100;
    wolf.scale = 1;
    wolf.alpha = wolf.tgalpha = CharactersManager::AngleOfVector(along.x, along.z);
    wolf.lookx = along.x;
    wolf.lookz = along.z;
    wolf.phase = wolf.prevPhase = 0;
    wolf.state = 1;
    wolf.afraid = 0;
    wolf.tgx = hunter.x;
    wolf.tgz = hunter.z;

    // The scene stands still while it is drawn; only the brain's frames pass.
    auto picture = [&](bool withWolf) {
      g_gameTimeStep = 0;
      scene.Prepare(camera);
      if (withWolf) {
        m.Characters_Update(camera, RenderPipeline::GetInstance()->frustum);
        m.Characters_PushToRender();
      }
      scene.Draw();
      return scene.Read();
    };
    auto think = [&](int frames) {
      for (int i = 0; i < frames; ++i) {
        g_gameTimeStep = vktest::HuntScene::kFrameTime;
        AiFrame& f = CurrentAiFrame();
        f.current = index;
        f.dt = g_gameTimeStep;
        f.frameMs = g_gameTimeStep * 1000;
        RunBrainStep(&wolf, BrainTypeOf(wolf.cType));
      }
    };

    const std::vector<std::uint8_t> empty = picture(false);
    const std::vector<std::uint8_t> first = picture(true);
    const Math::Vector3 start = wolf.pos;
    think(60);
    const std::vector<std::uint8_t> second = picture(true);
    SavePicturesFor(folder, prefix, empty, first, second);

    EXPECT_EQ(wolf.state, 1);
    EXPECT_EQ(wolf.phase, 0) << "walks, its fear spent";
    const float walked = (wolf.pos.x - start.x) * along.x + (wolf.pos.z - start.z) * along.z;
    EXPECT_GT(walked, 200) << "about a second at the walking speed";
    const Silhouette a = SilhouetteOf(empty, first), b = SilhouetteOf(empty, second);
    EXPECT_GT(a.pixels, 200) << "the wolf covers part of the view";
    EXPECT_GT(b.pixels, 200) << "and still does";
    EXPECT_GT(std::fabs(b.column - a.column), 30) << "it has moved across the view: " << a.column << " to " << b.column;
    m.CharacterInfo_Release(118);
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, RimefallBrainPicture, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

}  // namespace
