// A hunt frame of the sample package through the shader layer and the
// screen-effect stage, in both GL context kinds: the API's defaults leave
// the frame as it is, a change of the world parameters reaches the world's
// programs (built with the API's code from then on) and a change back gives
// the frame back, and a post shader
// processes the whole frame on its way to the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../Sources/Game/HuntScene.h"
#include "Port/Render/ScreenEffects.h"
#include "Port/Render/Shaders.h"
#include "Support/GameChoice.h"

namespace {

constexpr int kShadersSize = 64;  // the frame's and the test window's size

class HuntShadersTest : public ::testing::TestWithParam<const char*> {
 protected:
  // A hunt of the first game: the second game's process skips.
  void SetUp() override { VKTEST_USE_GAME(0); }
  void TearDown() override {
    Shaders_RevertAll();
    ScreenEffects_FreeTargets();
  }
  vktest::HuntScene scene;  // its context outlives the clean-up
};

std::int64_t Sum(const std::vector<std::uint8_t>& pixels) {
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
  return sum;
}

TEST_P(HuntShadersTest, TheWorldParametersAndAPostShaderOnAHuntFrame) {
  std::string why;
  ASSERT_TRUE(scene.Open(0, GetParam(), kShadersSize, kShadersSize, &why)) << why;
  g_gameTimeStep = 0;  // the same view twice gives the same picture
  const Math::Camera view = scene.CameraAt(static_cast<float>(scene.map.lakeI),
                                           static_cast<float>(scene.map.lakeJ - 30), 0, -10);
  auto frame = [&] {
    Shaders_PackParams(1.0);
    scene.Frame(view);
    return scene.Read();
  };
  const std::vector<std::uint8_t> plain = frame();
  ASSERT_GT(Sum(plain), 0);

  Shaders_GetColorParams()->exposure = 1;
  const std::vector<std::uint8_t> brighter = frame();
  EXPECT_GT(Sum(brighter), Sum(plain) * 13 / 10);
  Shaders_GetColorParams()->exposure = 0;
  // The programs run the API's code from the first change on; at the
  // defaults it draws the frame of the game's own texts but for rounding.
  const std::vector<std::uint8_t> back = frame();
  ASSERT_EQ(back.size(), plain.size());
  int rounded = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_LE(std::abs(back[i] - plain[i]), 2) << "byte " << i;
    rounded += back[i] != plain[i];
  }
  EXPECT_LE(rounded, static_cast<int>(plain.size()) / 20) << "back at the defaults the frame is as before";
  EXPECT_EQ(frame(), back) << "and stays so";

  // Through the stage to the window, inverted by a mod's post shader.
  std::string error;
  ASSERT_GT(Shaders_AddPostShader("void main() { gl_FragColor = vec4(1.0 - texture2D(screen, uv).rgb, 1.0); }\n",
                                  0, "invert", &error),
            0)
      << error;
  ScreenEffects_BeginFrame(scene.window());
  scene.Frame(view);
  ScreenEffects_EndFrame();
  EXPECT_EQ(ScreenEffects_LastDrawCount(), 1);
  std::vector<std::uint8_t> window(plain.size());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadPixels(0, 0, kShadersSize, kShadersSize, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
  // The stage's target has its own depth format, so a few pixels where
  // surfaces meet may round the other way.
  int off = 0, worst = 0;
  for (std::size_t i = 0; i < plain.size(); i += 4) {
    int d = 0;
    for (std::size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(window[i + c] - (255 - back[i + c])));
    off += d > 1;
    worst = std::max(worst, d);
  }
  EXPECT_LE(off, kShadersSize * kShadersSize / 100) << "the worst differs by " << worst;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Kinds, HuntShadersTest, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

}  // namespace
