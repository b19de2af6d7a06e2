// The hunter on the first sample map, drawn through the world pass: holding
// forward walks him the expected way and changes the picture; the map's
// yard stops him at its square crates and slides him off its steep ridge.
// The pictures go to $VELDRAKKEN_TEST_SHOTS when it is set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Game/GUIControls.h"
#include "Sources/Game/HuntScene.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kHunterFrameWidth = 320, kHunterFrameHeight = 180;
constexpr float kHunterFrameStep = 1 / 60.0f;

class HunterFrame : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(scene.Open(GetParam(), "es", kHunterFrameWidth, kHunterFrameHeight, &why)) << why;
    DefaultFieldOfView = {50.0f * kHunterFrameWidth / kHunterFrameHeight, 50.0f};
    scene.hunter.LoadSounds();
    scene.hunter.Reset();
    // A hunt an earlier test started in this process may have left its
    // fade-in under way, which covers the frame: it runs to its end here,
    // as the game's frames would have run it.
    GUIControlManager* controls = GUIControlManager::GetInstance();
    int kind = -1;
    if (controls->transitionTimeLeft > 0) controls->Update(kind, controls->transitionTimeLeft);
  }
  void TearDown() override { scene.hunter.ReleaseSounds(); }

  void StandAt(float i, float j, float heading) {
    Player& h = scene.hunter;
    h.x = (i + 0.5f) * 256;
    h.z = -(j + 0.5f) * 256;
    h.y = h.GetGroundHeight(h.x, h.z);
    h.yaw = heading;
    h.pitch = 0;
  }

  void Step(float forward) {
    g_frameTime = g_gameTimeStep = kHunterFrameStep;
    g_gameTime += kHunterFrameStep;
    scene.hunter.processMovement(0, forward, 0, 0);
  }

  std::vector<std::uint8_t> Picture() {
    Math::Camera camera;
    scene.hunter.getCamera(&camera);
    scene.Frame(camera);
    return scene.Read();
  }

  vktest::HuntScene scene;
};

TEST_P(HunterFrame, HoldingForwardWalksHimAndTheViewMoves) {
  vktest::TempDir temp;
  const char* shots = std::getenv("VELDRAKKEN_TEST_SHOTS");
  const std::string folder = shots && *shots ? shots : temp.path();
  Player& h = scene.hunter;
  StandAt(256, 256, 270);  // the open ground of the default spawn, facing -x
  Step(0);
  const float x0 = h.x, z0 = h.z;
  const std::vector<std::uint8_t> before = Picture();
  for (int f = 0; f < 120; ++f) Step(1);
  const std::vector<std::uint8_t> after = Picture();
  const std::string prefix = folder + "/hunter_game" + std::to_string(GetParam());
  vktest::SaveFramePicture(prefix + "_before.ppm", before, kHunterFrameWidth, kHunterFrameHeight);
  vktest::SaveFramePicture(prefix + "_after.ppm", after, kHunterFrameWidth, kHunterFrameHeight);

  EXPECT_NEAR(x0 - h.x, 1400, 2) << "two seconds at 700 units a second";
  EXPECT_NEAR(h.z, z0, 0.5f);
  EXPECT_NEAR(h.y, h.GetGroundHeight(h.x, h.z), 1) << "he follows the ground";
  int changed = 0;
  for (int y = 0; y < kHunterFrameHeight; ++y)
    for (int x = 0; x < kHunterFrameWidth; ++x)
      if (vktest::ColourDistance(vktest::PixelAt(before, kHunterFrameWidth, kHunterFrameHeight, x, y),
                                 vktest::PixelAt(after, kHunterFrameWidth, kHunterFrameHeight, x, y)) > 24)
        ++changed;
  EXPECT_GT(changed, kHunterFrameWidth * kHunterFrameHeight / 50) << "the walk shows in the picture";
}

TEST_P(HunterFrame, TheYardsCratesStopHimAndItsRidgeSlidesHimOff) {
  const samplepack::SampleMap& m = scene.map;
  ASSERT_FALSE(m.crates.empty());
  Player& h = scene.hunter;
  const auto [ci, cj] = m.crates[0];
  StandAt(static_cast<float>(ci - 3), static_cast<float>(cj), 90);
  for (int f = 0; f < 120; ++f) Step(1);
  const float centre = (ci + 0.5f) * 256;
  EXPECT_GE(centre - h.x, 100 - 0.5f) << "the crate's square reaches 100 units from its centre";
  EXPECT_LE(centre - h.x, 106);
  EXPECT_NEAR(h.z, -(cj + 0.5f) * 256, 0.5f);

  // Standing on the ridge's rising side he slides down, away from its top.
  StandAt(static_cast<float>(m.ridge.i0 + 5), static_cast<float>((m.ridge.j0 + m.ridge.j1) / 2), 0);
  const float x0 = h.x, y0 = h.y;
  for (int f = 0; f < 30; ++f) Step(0);
  EXPECT_LT(h.x, x0 - 64);
  EXPECT_LT(h.y, y0);
}

INSTANTIATE_TEST_SUITE_P(BothGames, HunterFrame, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
