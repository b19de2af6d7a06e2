// A creature of the sample package placed on the first map in front of the
// hunter, drawn through the world pass and animated between two frames.
// The pictures go to $VELDRAKKEN_TEST_SHOTS when it is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Sources/Game/HuntScene.h"
#include "Support/GameChoice.h"
#include "Support/OwnProcess.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kCharacterWidth = 320, kCharacterHeight = 240;

void SavePicture(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& pixels) {
  vktest::SaveFramePicture(folder + "/" + name + ".ppm", pixels, kCharacterWidth, kCharacterHeight);
}

int DifferingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int n = 0;
  for (std::size_t p = 0; p + 3 < a.size() && p + 3 < b.size(); p += 4) {
    if (std::abs(a[p] - b[p]) + std::abs(a[p + 1] - b[p + 1]) + std::abs(a[p + 2] - b[p + 2]) > 12) ++n;
  }
  return n;
}

// A hunt scene is the first of its process (the body runs in a process of
// its own): the renderer's programs and targets, made at its first frame,
// belong to the first GL context.
class CharacterDraw : public ::testing::TestWithParam<const char*> {};

TEST_P(CharacterDraw, APlacedCreatureIsDrawnAndAnimates) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    vktest::TempDir temp;
    const char* shots = std::getenv("VELDRAKKEN_TEST_SHOTS");
    const std::string folder = shots && *shots ? shots : temp.path();
    const std::string prefix = std::string("creature_") + GetParam();

    vktest::HuntScene scene;
    std::string why;
    ASSERT_TRUE(scene.Open(0, GetParam(), kCharacterWidth, kCharacterHeight, &why)) << why;
    g_gameTimeStep = 0;  // the same view twice gives the same picture
    BalanceManager_Init();
    CharactersManager& m = *CharactersManager::GetInstance();
    m.InitCharacterInfos();
    m.CharacterInfo_Load(24, "tirex");
    ASSERT_GE(m.m_characterInfos[24].modelIndex, 0);

    const Math::Camera camera = scene.CameraAt(static_cast<float>(scene.map.lakeI),
                                               static_cast<float>(scene.map.lakeJ - 40), 180, 0, 200);
    // Some 700 units ahead on the ground, wherever the view points.
    const Math::Frustum frustum = camera.GetFrustum(19456);
    Math::Vector3 ahead;
    bool found = false;
    for (const Math::Vector3 d : {Math::Vector3{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}}) {
      ahead = {camera.position.x + 700 * d.x, 0, camera.position.z + 700 * d.z};
      ahead.y = Terrain::GetInstance()->GetHeight(ahead.x, ahead.z);
      Math::Vector3 chest{ahead.x, ahead.y + 150, ahead.z};
      if (frustum.ContainsPoint(chest)) {
        found = true;
        break;
      }
    }
    ASSERT_TRUE(found);

    m.ClearCharacters();
    int index = -1;
    m.Character_Add(&index, 24, &ahead);
    ASSERT_EQ(index, 0);
    m.PlaceCharacter(index, &ahead, 0.3f);
    Character& c = m.m_characters[index];
    c.phase = c.prevPhase = 0;

    auto frame = [&](bool withCreature) {
      scene.Prepare(camera);
      if (withCreature) {
        m.Characters_Update(camera, RenderPipeline::GetInstance()->frustum);
        m.Characters_PushToRender();
      }
      scene.Draw();
      return scene.Read();
    };
    const std::vector<std::uint8_t> empty = frame(false);
    c.fTime = 0;
    const std::vector<std::uint8_t> first = frame(true);
    EXPECT_EQ(c.visible, 1);
    EXPECT_EQ(c.aniState.frame1, 0);
    c.fTime = 0.2f;  // two key frames on: the head has nodded
    const std::vector<std::uint8_t> second = frame(true);
    EXPECT_EQ(c.aniState.frame1, 2);
    const std::vector<std::uint8_t> again = frame(true);
    SavePicture(folder, prefix + "_empty", empty);
    SavePicture(folder, prefix + "_first", first);
    SavePicture(folder, prefix + "_second", second);

    EXPECT_GT(DifferingPixels(empty, first), 200) << "the creature covers part of the view";
    EXPECT_GT(DifferingPixels(first, second), 20) << "its animation moves it";
    EXPECT_EQ(DifferingPixels(second, again), 0) << "the same frame twice is the same picture";
    m.CharacterInfo_Release(24);
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, CharacterDraw, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

}  // namespace
