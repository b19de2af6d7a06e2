// The frame renderer in both GL context kinds: a menu frame with its
// overlay, the screenshot read-back and the render targets' life cycle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "Core/AppCore.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/TextureManager.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Game/Render.h"
#include "Support/GameChoice.h"
#include "Support/OwnProcess.h"
#include "Support/Screenshots.h"
#include "Support/GlTestContext.h"

using vktest::GlTestContext;
using vktest::OffscreenTarget;
using vktest::SampleData;

namespace {

// A menu layer: one quad of the white texture tinted (64, 32, 16), from
// (100, 50) to (200, 150) in interface units, drawn as the interface does.
class QuadLayer : public RenderableObject {
 public:
  void OnUpdate(float) override {}
  void Render() override {
    RenderPipeline* pipeline = RenderPipeline::GetInstance();
    GraphicsEffect* sprite = pipeline->programs[kProgramGuiSprite];
    if (!sprite || !sprite->Apply()) return;
    const float positions[8] = {100, 50, 200, 50, 100, 150, 200, 150};
    const float texCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const std::uint8_t colours[16] = {64, 32, 16, 255, 64, 32, 16, 255, 64, 32, 16, 255, 64, 32, 16, 255};
    glUniformMatrix4fv(sprite->GetUniformLocation("input_mvp"), 1, GL_FALSE, pipeline->guiMatrix.m);
    glUniform1i(sprite->GetUniformLocation("input_texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    TextureManager::GetInstance()->BindTexture(TextureManager::GetInstance()->AddTexture("white.tga", 0));
    GLint p = sprite->GetAttribLocation("input_position");
    GLint t = sprite->GetAttribLocation("input_texCoord");
    GLint c = sprite->GetAttribLocation("input_color");
    vktest::DrawQuadStrip(p, t, c, positions, texCoords, colours);
    ++frames;
  }
  int frames = 0;
};

class RenderTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    gl_ = std::make_unique<GlTestContext>(GetParam());
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<SampleData>(0);
    ASSERT_TRUE(data_->initialised());
    VirtualScreenSize = {480, 320};
    VirtualScreenScale = {1, 1};
  }
  std::unique_ptr<GlTestContext> gl_;
  std::unique_ptr<SampleData> data_;
};

// The renderer's first frame (its programs, targets and interface matrix
// made once) in a process of its own.
TEST_P(RenderTest, AMenuFrameShowsTheMenuQuadBrightenedByTheOverlay) {
  vktest::InAProcessOfItsOwn([&] {
    RenderPipeline* pipeline = RenderPipeline::GetInstance();
    EXPECT_EQ(pipeline->guiMatrix.m[0], 0.0f);  // zero until the first menu frame
    pipeline->Initialize();
    EXPECT_EQ(pipeline->screenWidth, 480);
    EXPECT_EQ(pipeline->screenHeight, 320);
    OffscreenTarget target(480, 320);
    ASSERT_TRUE(target.complete());
    pipeline->targetFramebuffer = target.framebuffer();

    QuadLayer layer;
    layer.shown = true;
    QuadLayer hidden;
    Menu::GetInstance()->AddRenderableObject(&layer);
    Menu::GetInstance()->AddRenderableObject(&hidden);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    pipeline->Render();  // the first frame makes the targets and the GUI matrix
    EXPECT_NE(pipeline->reflectionTarget.framebuffer, 0u);
    EXPECT_NE(pipeline->shadowTarget.texture, 0u);
    EXPECT_FLOAT_EQ(pipeline->guiMatrix.m[0], 2.0f / 480.0f);
    EXPECT_FLOAT_EQ(pipeline->screenQuad[3][0], 480.0f);

    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    pipeline->Render();
    EXPECT_EQ(layer.frames, 2);
    EXPECT_EQ(hidden.frames, 0);
    EXPECT_EQ(target.Pixel(150, 100), 0x804020FFu);  // (64, 32, 16) doubled by the overlay
    EXPECT_EQ(target.Pixel(20, 20) & 0xFFFFFF00u, 0u);
    EXPECT_EQ(target.Pixel(250, 100) & 0xFFFFFF00u, 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // While a hunt area loads there is no overlay.
    Game::GetInstance()->loading = true;
    Game::GetInstance()->loadingStep = 8;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    glClear(GL_COLOR_BUFFER_BIT);
    pipeline->Render();
    EXPECT_EQ(target.Pixel(150, 100), 0x402010FFu);
    Game::GetInstance()->loading = false;

    // The screenshot: the frame's bytes, top row first.
    pipeline->AllocateScreenshotBuffers();
    ASSERT_NE(pipeline->screenshotFlipped, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    vktest::ScreenshotFolder shots;
    pipeline->MakeScreenshot();
    std::vector<vktest::Picture> pictures = shots.Taken();
    ASSERT_EQ(pictures.size(), 1u);
    const vktest::Picture& shot = pictures[0];
    EXPECT_EQ(shot.path.substr(shot.path.size() - 4), ".bmp");
    EXPECT_EQ(shot.width, 480);
    EXPECT_EQ(shot.height, 320);
    ASSERT_EQ(shot.rgba.size(), 480u * 320 * 4);
    std::vector<std::uint8_t> frame = target.Read();  // bottom row first
    for (int row = 0; row < 320; ++row)
      for (int x = 0; x < 480; ++x)
        for (int c = 0; c < 3; ++c)  // a BMP of 32-bit pixels need not keep the alpha
          ASSERT_EQ(shot.rgba[(static_cast<std::size_t>(row) * 480 + x) * 4 + c],
                    frame[(static_cast<std::size_t>(319 - row) * 480 + x) * 4 + c])
              << row << "," << x;
    const std::uint8_t* quadPixel = &shot.rgba[(static_cast<std::size_t>(319 - 100) * 480 + 150) * 4];
    EXPECT_EQ(quadPixel[0], 0x40);
    EXPECT_EQ(quadPixel[1], 0x20);
    EXPECT_EQ(quadPixel[2], 0x10);

    // A menu frame frees the buffers; a capture without them reads nothing.
    pipeline->Render();
    EXPECT_EQ(pipeline->screenshotPixels, nullptr);
    std::filesystem::remove(shot.path);
    pipeline->MakeScreenshot();
    EXPECT_TRUE(shots.Taken().empty());
    Menu::GetInstance()->renderableObjects.clear();
  });
}

TEST_P(RenderTest, TargetsAreForgottenOnContextLossAndMadeAgain) {
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  vktest::StderrCapture early;
  pipeline->Release(false);  // before Initialize: only "begin"
  pipeline->Initialize();
  pipeline->Initialize();
  std::string log = early.Take();
  EXPECT_NE(log.find("already initialized!"), std::string::npos) << log;

  pipeline->CreateRenderTargets();
  EXPECT_EQ(pipeline->reflectionTarget.width, 512u);
  EXPECT_EQ(pipeline->underwaterTarget.width, 256u);
  EXPECT_EQ(pipeline->shadowTarget.height, 1024u);
  for (RenderTarget* t : {&pipeline->reflectionTarget, &pipeline->underwaterTarget, &pipeline->shadowTarget}) {
    EXPECT_NE(t->framebuffer, 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  }
  EXPECT_EQ(pipeline->shadowTarget.depth, 0u);
  GLuint oldTexture = pipeline->reflectionTarget.texture;

  pipeline->Release(true);
  for (RenderTarget* t : {&pipeline->reflectionTarget, &pipeline->underwaterTarget, &pipeline->shadowTarget}) {
    EXPECT_EQ(t->framebuffer, 0u);
    EXPECT_EQ(t->texture, 0u);
  }
  EXPECT_TRUE(glIsTexture(oldTexture));  // no GL call was made
  pipeline->CreateRenderTargets();
  EXPECT_NE(pipeline->reflectionTarget.framebuffer, 0u);
  pipeline->Release(false);
  EXPECT_EQ(pipeline->reflectionTarget.texture, 0u);
  EXPECT_TRUE(pipeline->CheckGLError());
}

INSTANTIATE_TEST_SUITE_P(Kinds, RenderTest, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

}  // namespace
