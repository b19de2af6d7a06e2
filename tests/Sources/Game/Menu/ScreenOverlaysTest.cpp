// The full-screen pictures over a hunt, read back from an off-screen target:
// the vignette's picture stands upright, the photo frame blends by its
// alpha, both leave the GL state as they found it, and a picture that is
// not loaded draws nothing.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>

#include "Core/AppCore.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/TextureManager.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Render.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"

namespace {

// SetUp gives the virtual screen this size with a scale of 1, and the target has the same size, so
// one virtual unit is one pixel of the readback.
constexpr int kOverlaysWidth = 480, kOverlaysHeight = 320;
// Pixel values are compared as red, green, blue, alpha from the high byte down, so this is the
// opaque green that PrepareFrame clears to.
constexpr std::uint32_t kGreen = 0x00FF00FFu;

class ScreenOverlaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    gl_ = std::make_unique<vktest::GlTestContext>("es");
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<vktest::SampleData>(0);
    ASSERT_TRUE(data_->initialised());
    savedScreen_ = VirtualScreenSize;
    VirtualScreenSize = {kOverlaysWidth, kOverlaysHeight};
    VirtualScreenScale = {1, 1};
    // The texture manager is shared between tests, so textures and the record of the bound one are
    // dropped here before this test's context gets its own.
    textures_->ReleaseAllTextures();
    textures_->boundTexture = -1;
    RenderPipeline::GetInstance()->Initialize();
    target_ = std::make_unique<vktest::OffscreenTarget>(kOverlaysWidth, kOverlaysHeight);
    ASSERT_TRUE(target_->complete());
    white_ = textures_->AddTexture("white.tga", 0);
    ASSERT_GE(white_, 0);
  }
  void TearDown() override {
    // Members are destroyed in reverse order of declaration, which would end the context before
    // the target. Resetting it here frees the framebuffer while the context still exists.
    target_.reset();
    // TearDown also runs when SetUp was skipped or stopped early, so the context may be missing or
    // unusable here.
    if (gl_ != nullptr && gl_->ok()) {
      textures_->ReleaseAllTextures();
      vktest::ReleaseRenderPrograms();
    }
    textures_->boundTexture = -1;
    VirtualScreenSize = savedScreen_;
  }

  // A green screen with another program, texture and blend function in use
  // and the attribute arrays off, as the frame leaves them before an overlay.
  void PrepareFrame() {
    glBindFramebuffer(GL_FRAMEBUFFER, target_->framebuffer());
    glViewport(0, 0, kOverlaysWidth, kOverlaysHeight);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    // One and zero replace the target's colour outright, so a picture that relies on alpha
    // blending has to set its own function.
    glBlendFunc(GL_ONE, GL_ZERO);
    ASSERT_TRUE(RenderPipeline::GetInstance()->GetProgram(kProgramGuiEmpty)->Apply());
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glActiveTexture(GL_TEXTURE0);
    // The binding record is cleared first, so the bind below does not rest on an index left from
    // earlier.
    textures_->boundTexture = -1;
    ASSERT_TRUE(textures_->BindTexture(white_));
    for (GLuint a = 0; a < 4; ++a) glDisableVertexAttribArray(a);
  }
  // Compares against what PrepareFrame set up, so that must run first in the same test. The
  // texture is checked twice, in GL itself and in the manager's record, because the two can drift
  // apart when one is changed without the other.
  void ExpectStateKept() {
    GLint value = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, program_);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), textures_->textures[static_cast<std::size_t>(white_)].texture);
    EXPECT_EQ(textures_->boundTexture, white_);
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ZERO);
    for (GLuint a = 0; a < 4; ++a) {
      glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
      EXPECT_EQ(value, GL_FALSE) << "attribute " << a;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  TextureManager* textures_ = TextureManager::GetInstance();
  GameGUI* gui_ = GameGUI::GetInstance();
  std::unique_ptr<vktest::OffscreenTarget> target_;
  int white_ = -1;
  GLint program_ = 0;

 private:
  std::unique_ptr<vktest::GlTestContext> gl_;
  std::unique_ptr<vktest::SampleData> data_;
  Math::Vector2 savedScreen_;
};

TEST_F(ScreenOverlaysTest, TheVignettesFirstRowLiesAlongTheTopAndTheStateIsKept) {
  const int vignette = textures_->AddTexture("vignette_screen.tga", 0);
  ASSERT_GE(vignette, 0);
  // Two rows: red first, then blue.
  const std::uint8_t rows[2][2][4] = {{{255, 0, 0, 255}, {255, 0, 0, 255}}, {{0, 0, 255, 255}, {0, 0, 255, 255}}};
  // This binds past the texture manager in order to overwrite the loaded picture, which is why
  // boundTexture is reset after the upload.
  glBindTexture(GL_TEXTURE_2D, textures_->textures[static_cast<std::size_t>(vignette)].texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows);
  // Nearest sampling keeps both halves pure red and pure blue. Linear filtering could mix the rows
  // and break the exact comparisons below.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  textures_->boundTexture = -1;
  PrepareFrame();
  // The vignette takes the blend function it finds: here a plain copy.
  gui_->RenderVignette();
  // Readback rows count from the bottom, so a y of 310 lies ten pixels below the top edge.
  EXPECT_EQ(target_->Pixel(kOverlaysWidth / 2, kOverlaysHeight - 10), 0xFF0000FFu) << "top";
  EXPECT_EQ(target_->Pixel(kOverlaysWidth / 2, 10), 0x0000FFFFu) << "bottom";
  EXPECT_EQ(target_->Pixel(2, kOverlaysHeight - 2), 0xFF0000FFu);
  EXPECT_EQ(target_->Pixel(kOverlaysWidth - 2, 2), 0x0000FFFFu);
  ExpectStateKept();
}

TEST_F(ScreenOverlaysTest, ThePhotoFrameBlendsByItsAlphaAndKeepsTheState) {
  ASSERT_GE(textures_->AddTexture("photoframe.tga", 1), 0);
  PrepareFrame();
  // The middle stays green only if the overlay sets a blend function of its own: under the plain
  // copy left by PrepareFrame the clear pixels would replace the green. ExpectStateKept then shows
  // that the copy function is back.
  gui_->RenderScreenOverlay();
  // The sample frame: an opaque white border round a clear middle.
  EXPECT_EQ(target_->Pixel(kOverlaysWidth / 2, kOverlaysHeight / 2), kGreen);
  EXPECT_EQ(target_->Pixel(2, kOverlaysHeight / 2), 0xFFFFFFFFu);
  EXPECT_EQ(target_->Pixel(kOverlaysWidth / 2, kOverlaysHeight - 2), 0xFFFFFFFFu);
  ExpectStateKept();
}

TEST_F(ScreenOverlaysTest, APictureThatIsNotLoadedDrawsNothing) {
  // Both names must be absent for the test to mean something. SetUp released the textures of
  // earlier tests and loaded just the white one.
  ASSERT_LT(textures_->GetTextureIndexByName("vignette_screen.tga"), 0);
  ASSERT_LT(textures_->GetTextureIndexByName("photoframe.tga"), 0);
  PrepareFrame();
  gui_->RenderVignette();
  gui_->RenderScreenOverlay();
  // Nine points, near the corners, the edges and the centre, catch a partly drawn picture as well
  // as a full one.
  for (int y : {2, kOverlaysHeight / 2, kOverlaysHeight - 2})
    for (int x : {2, kOverlaysWidth / 2, kOverlaysWidth - 2}) EXPECT_EQ(target_->Pixel(x, y), kGreen) << x << ", " << y;
  ExpectStateKept();
}

}  // namespace
