// The screen-effect stage in both GL context kinds: a frame of a known
// pattern drawn into the stage's target and read back from the window,
// with the built-in effects, the mods' post shaders chained after them,
// and the GL state the stage leaves behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Game/Render.h"
#include "Port/Render/ScreenEffects.h"
#include "Port/Render/Shaders.h"
#include "Support/GlTestContext.h"

using vktest::GlTestContext;
using vktest::StderrCapture;

namespace {

// Sixty-four keeps the arithmetic exact: the pattern's steps of 4 end at 63 * 4 = 252, inside a
// byte, blocks of 8 divide the window evenly, and a letterbox of 0.25 takes whole rows.
constexpr int kEffectsSize = 64;  // the test window's size in pixels

bool EffectsContains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A pixel without its alpha, which none of these tests compare.
struct Colour {
  int r, g, b;
};
// The pattern every frame draws: red across, green up, blue 128.
Colour Pattern(int x, int y) { return {x * 4, y * 4, 128}; }

// The tolerance holds for each channel on its own. The default of 1 allows for rounding in a
// shader pass; 0 asks for the exact bytes.
bool Near(Colour a, Colour b, int tolerance = 1) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class ScreenEffectsTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Effect parameters and post shaders outlive a single test, so they are reset here. A failed
  // assertion ends SetUp and gtest then skips the test body, but still runs TearDown.
  void SetUp() override {
    gl_ = std::make_unique<GlTestContext>(GetParam());
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    Shaders_RevertAll();
  }
  // The stage's program, targets and post shaders go with the context.
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when there may be no usable context. The release
    // has to come before gl_ is destroyed with the fixture.
    if (gl_ && gl_->ok()) vktest::ReleaseRenderPrograms();
  }

  // The game's part of a frame: the pattern into the framebuffer the
  // render pipeline is pointed at.
  static void DrawPattern() {
    // Read anew on every call, because ScreenEffects_BeginFrame decides whether this is the window
    // (0) or the stage's target.
    glBindFramebuffer(GL_FRAMEBUFFER, RenderPipeline::GetInstance()->targetFramebuffer);
    glViewport(0, 0, kEffectsSize, kEffectsSize);
    glClearColor(0, 0, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The pattern is made of clears alone, so it needs no program or vertex arrays. Scissor and
    // colour mask both limit glClear: step i writes only red into column i and only green into row
    // i, leaving the other channels. Pixel (10, 20) thus gets red 40 from step 10 and green 80
    // from step 20.
    for (int i = 0; i < kEffectsSize; ++i) {
      glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
      glScissor(i, 0, 1, kEffectsSize);
      glClearColor(i * 4 / 255.0f, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
      glScissor(0, i, kEffectsSize, 1);
      glClearColor(0, i * 4 / 255.0f, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    // The loop ends with only green writable; left so, the stage's passes and the next frame's
    // first clear would lose their other channels.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
  }

  // One frame through the stage; the window's pixels, bottom row first.
  std::vector<std::uint8_t> Frame() {
    // BeginFrame has to come first, since it sets the framebuffer DrawPattern draws into; the
    // window holds the finished picture only after EndFrame.
    ScreenEffects_BeginFrame(gl_->window());
    DrawPattern();
    ScreenEffects_EndFrame();
    return ReadWindow();
  }

  static std::vector<std::uint8_t> ReadWindow() {
    std::vector<std::uint8_t> pixels(kEffectsSize * kEffectsSize * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // RGBA rows are a multiple of 4 bytes long, so the rows follow each other without padding, as
    // the index in At assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, kEffectsSize, kEffectsSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  // Pixel (3, 2) starts at byte (2 * 64 + 3) * 4 = 524; y counts up from the bottom row, as
  // glReadPixels delivers it.
  static Colour At(const std::vector<std::uint8_t>& pixels, int x, int y) {
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kEffectsSize + x) * 4];
    return {p[0], p[1], p[2]};
  }

  std::unique_ptr<GlTestContext> gl_;
};

TEST_P(ScreenEffectsTest, NothingOnDrawsStraightToTheWindow) {
  StderrCapture err;
  const std::vector<std::uint8_t> frame = Frame();
  EXPECT_EQ(RenderPipeline::GetInstance()->targetFramebuffer, 0u);
  EXPECT_EQ(ScreenEffects_LastDrawCount(), 0);
  // No shader pass touches these pixels, so they must match exactly.
  for (int y = 0; y < kEffectsSize; y += 7)
    for (int x = 0; x < kEffectsSize; x += 5) ASSERT_TRUE(Near(At(frame, x, y), Pattern(x, y), 0)) << x << "," << y;
  // Threshold values that do not switch anything on leave it so.
  Shaders_GetFxParams()->pixelate = 1;
  Shaders_GetFxParams()->bloomThreshold = 0.1f;
  Frame();
  EXPECT_EQ(ScreenEffects_LastDrawCount(), 0);
  // The message is logged when the stage makes its targets; its absence over both frames shows
  // that none were made.
  EXPECT_FALSE(EffectsContains(err.Take(), "screen effects at"));
}

TEST_P(ScreenEffectsTest, PixelateMakesBlocksAndLetterboxBlacksTheBars) {
  StderrCapture err;
  Shaders_GetFxParams()->pixelate = 8;
  std::vector<std::uint8_t> frame = Frame();
  EXPECT_EQ(ScreenEffects_LastDrawCount(), 1);
  EXPECT_NE(RenderPipeline::GetInstance()->targetFramebuffer, 0u);
  for (int by = 0; by < kEffectsSize; by += 8) {
    for (int bx = 0; bx < kEffectsSize; bx += 8) {
      // Each block shows the pattern between its middle pixels.
      const Colour block = At(frame, bx, by);
      // The block at 8 covers pixels 8 to 15. Its middle lies between pixels 11 and 12, with
      // values 44 and 48, so (8 + 3) * 4 + 2 = 46 is expected; the tolerance of 2 accepts either
      // neighbour as well as their mean.
      EXPECT_TRUE(Near(block, {(bx + 3) * 4 + 2, (by + 3) * 4 + 2, 128}, 2)) << bx << "," << by;
      // For k from 1 to 7 the row offset (k * 3) % 8 runs 3, 6, 1, 4, 7, 2, 5, so seven probes
      // reach every other column and every other row of the block once.
      for (int k = 1; k < 8; ++k) {
        ASSERT_TRUE(Near(At(frame, bx + k, by + (k * 3) % 8), block, 0)) << bx << "," << by << " " << k;
      }
    }
  }

  Shaders_ResetFxParams();
  Shaders_GetFxParams()->letterbox = 0.25f;
  frame = Frame();
  EXPECT_EQ(ScreenEffects_LastDrawCount(), 1);
  for (int y = 0; y < kEffectsSize; ++y) {
    // A quarter of 64 rows is 16 at each end: rows 0 to 15 and 48 to 63 are black, and the 32
    // between keep the pattern.
    const bool bar = y < 16 || y >= 48;
    for (int x = 0; x < kEffectsSize; x += 9)
      ASSERT_TRUE(Near(At(frame, x, y), bar ? Colour{0, 0, 0} : Pattern(x, y), 0)) << x << "," << y;
  }
  std::string log = err.Take();
  EXPECT_TRUE(EffectsContains(log, "veldrakken: shaders: screen effects at 64x64 (depth 24 + stencil 8)\n")) << log;
  // Equal first and last positions mean one occurrence. They would also be equal if the text were
  // missing, which the check before this one rules out.
  EXPECT_EQ(log.find("screen effects at"), log.rfind("screen effects at")) << "the targets are made once";

  // Switched off, the next frame goes straight to the window again.
  Shaders_ResetFxParams();
  frame = Frame();
  EXPECT_EQ(RenderPipeline::GetInstance()->targetFramebuffer, 0u);
  EXPECT_EQ(ScreenEffects_LastDrawCount(), 0);
  EXPECT_TRUE(Near(At(frame, 3, 2), Pattern(3, 2), 0));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(ScreenEffectsTest, ANewWindowSizeMakesTheTargetsAgain) {
  // Any effect would do here; it only has to switch the stage on so that targets of the first size
  // exist.
  Shaders_GetFxParams()->vignette = 0.5f;
  Frame();
  SDL_SetWindowSize(gl_->window(), 40, 24);
  // Window requests may be carried out asynchronously; this waits for the resize before the size
  // is read back.
  SDL_SyncWindow(gl_->window());
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(gl_->window(), &w, &h);
  if (w != 40 || h != 24) GTEST_SKIP() << "the display did not resize the window";
  // Capturing starts after the 64x64 frame, so only messages caused by the new size are counted.
  StderrCapture err;
  ScreenEffects_BeginFrame(gl_->window());
  ScreenEffects_EndFrame();
  // The second frame at the same size must reuse the targets the first one made, which keeps the
  // message to a single occurrence.
  ScreenEffects_BeginFrame(gl_->window());
  ScreenEffects_EndFrame();
  const std::string log = err.Take();
  EXPECT_TRUE(EffectsContains(log, "veldrakken: shaders: screen effects at 40x24 (depth 24 + stencil 8)\n")) << log;
  EXPECT_EQ(log.find("screen effects at"), log.rfind("screen effects at"));
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  // DrawPattern set this viewport in the first frame; passes over a 40 pixel wide window must put
  // the 64 back.
  EXPECT_EQ(viewport[2], kEffectsSize) << "the caller's viewport is kept";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Post shaders use screen and uv without declaring them; the shader layer supplies both.
const char* const kInvert = "void main() { gl_FragColor = vec4(1.0 - texture2D(screen, uv).rgb, 1.0); }\n";
const char* const kSwap = "void main() { gl_FragColor = vec4(texture2D(screen, uv).bgr, 1.0); }\n";

TEST_P(ScreenEffectsTest, PostShadersFollowTheEffectsInChainOrderAndTheStateIsKept) {
  std::string error;
  // Ids go on through the process and are never reused.
  const int invert = Shaders_AddPostShader(kInvert, 0, "invert", &error);
  ASSERT_GT(invert, 0) << error;
  // A text that does not compile yields 0 and uses up no id: the next shader added still gets
  // invert + 1.
  EXPECT_EQ(Shaders_AddPostShader("void main() {\n  vec4 c = texture2D(screen, uv);\n  gl_FragColor = oops;\n}\n", 0,
                                  "broken", &error),
            0);
  // The error has to count lines in the mod's own text, where the bad name stands on the third,
  // whatever code the layer puts before it.
  EXPECT_TRUE(EffectsContains(error, "0:3(")) << "the mod's third line: " << error;
  ASSERT_EQ(Shaders_AddPostShader(kSwap, 1, "skipped", &error), invert + 1) << error;
  ASSERT_EQ(Shaders_AddPostShader(kSwap, 1, "swap", &error), invert + 2) << error;
  // A disabled shader keeps its id and its place in the chain but gets no pass.
  EXPECT_TRUE(Shaders_SetPostShaderEnabled(invert + 1, false));
  EXPECT_FALSE(Shaders_IsPostShaderEnabled(invert + 1));
  EXPECT_TRUE(Shaders_IsPostShaderEnabled(invert + 2));
  EXPECT_EQ(Shaders_FindPostShader(invert + 1), 1);
  Shaders_GetFxParams()->letterbox = 0.25f;

  // State the passes must leave as they found it.
  const GLuint program = Shaders_BuildProgram(
      "attribute vec2 a_pos;\nvoid main() { gl_Position = vec4(a_pos, 0.0, 1.0); }\n",
      "#ifdef GL_ES\nprecision mediump float;\n#endif\nvoid main() { gl_FragColor = vec4(1.0); }\n", &error);
  ASSERT_NE(program, 0u) << error;
  GLuint textures[2], buffer;
  glGenTextures(2, textures);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);

  ScreenEffects_BeginFrame(gl_->window());
  DrawPattern();
  glUseProgram(program);
  // The two units hold different textures and unit 1 stays active, so restoring only the active
  // unit's binding would be noticed.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textures[0]);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, textures[1]);
  glEnableVertexAttribArray(0);
  // Size, type, normalisation, stride and offset all differ from GL's defaults, so a mere reset of
  // the attribute would fail the checks below.
  glVertexAttribPointer(0, 3, GL_UNSIGNED_BYTE, GL_TRUE, 12, reinterpret_cast<const void*>(4));
  // The attribute keeps the buffer that was bound when its pointer was set, while the general
  // binding is now 0. These are two separate pieces of state, and both are checked.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glViewport(1, 2, 30, 40);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glEnable(GL_STENCIL_TEST);
  ScreenEffects_EndFrame();
  // One pass for the letterbox and one for each of the two enabled post shaders.
  EXPECT_EQ(ScreenEffects_LastDrawCount(), 3);

  auto integer = [](GLenum name) {
    // A failed query leaves the -1, which none of the checks expect.
    GLint v = -1;
    glGetIntegerv(name, &v);
    return v;
  };
  auto attribute = [](GLenum name) {
    GLint v = -1;
    glGetVertexAttribiv(0, name, &v);
    return v;
  };
  EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
  EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(program));
  EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
  EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[1]));
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[0]));
  EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 1);
  EXPECT_EQ(viewport[1], 2);
  EXPECT_EQ(viewport[2], 30);
  EXPECT_EQ(viewport[3], 40);
  EXPECT_EQ(attribute(GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
  EXPECT_EQ(attribute(GL_VERTEX_ATTRIB_ARRAY_SIZE), 3);
  EXPECT_EQ(attribute(GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_UNSIGNED_BYTE);
  EXPECT_EQ(attribute(GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), 1);
  EXPECT_EQ(attribute(GL_VERTEX_ATTRIB_ARRAY_STRIDE), 12);
  EXPECT_EQ(attribute(GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffer));
  void* pointer = nullptr;
  glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
  EXPECT_EQ(pointer, reinterpret_cast<void*>(4));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The state set up for the check is undone before more frames are drawn and before the program
  // and buffer it refers to are deleted.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_STENCIL_TEST);
  glDisableVertexAttribArray(0);
  glUseProgram(0);
  glViewport(0, 0, kEffectsSize, kEffectsSize);

  // Letterbox, then inverted, then red and blue swapped.
  const std::vector<std::uint8_t> frame = ReadWindow();
  auto expected = [](int x, int y) {
    // The bars are black before the post shaders run, so inverting turns them white and the swap
    // leaves them so. In between, pixel (10, 20) goes from {40, 80, 128} to {215, 175, 127} and
    // then to {127, 175, 215}.
    if (y < 16 || y >= 48) return Colour{255, 255, 255};
    const Colour p = Pattern(x, y);
    return Colour{255 - p.b, 255 - p.g, 255 - p.r};
  };
  for (int y = 0; y < kEffectsSize; y += 3)
    for (int x = 0; x < kEffectsSize; x += 7) ASSERT_TRUE(Near(At(frame, x, y), expected(x, y))) << x << "," << y;

  // Without the effect: two passes; with the middle one on again: three.
  Shaders_ResetFxParams();
  Frame();
  EXPECT_EQ(ScreenEffects_LastDrawCount(), 2);
  Shaders_SetPostShaderEnabled(invert + 1, true);
  Frame();
  EXPECT_EQ(ScreenEffects_LastDrawCount(), 3);

  EXPECT_TRUE(Shaders_RemovePostShader(invert + 1));
  EXPECT_FALSE(Shaders_RemovePostShader(invert + 1));
  // Removing the middle shader leaves the others with their ids and in their order.
  EXPECT_EQ(Shaders_PostShaderIds(), (std::vector<int>{invert, invert + 2}));
  EXPECT_FALSE(Shaders_SetPostShaderEnabled(invert + 1, true));
  EXPECT_EQ(Shaders_FindPostShader(invert + 1), -1);
  Shaders_RevertAll();
  EXPECT_TRUE(Shaders_PostShaderIds().empty());
  // The full revert empties the chain but does not restart the id counter.
  EXPECT_EQ(Shaders_AddPostShader(kSwap, 0, "later", &error), invert + 3) << "ids are never reused";
  glDeleteProgram(program);
  glDeleteTextures(2, textures);
  glDeleteBuffers(1, &buffer);
}

TEST_P(ScreenEffectsTest, StoredUniformsAreCheckedAndReplaceTheBuiltInOnes) {
  std::string error;
  const int id = Shaders_AddPostShader(
      "uniform float unused;\nuniform vec3 tint;\n"
      "void main() { gl_FragColor = vec4(fract(time), tint.g, texture2D(screen, uv).b, 1.0); }\n",
      2, "clock", &error);
  ASSERT_GT(id, 0) << error;
  // Five numbers, so that the refused call with a count of 5 still points at enough values.
  const float values[5] = {0.5f, 0.25f, 0.75f, 0, 0};
  // The cases also fix the order of the checks: an unknown name with a count of 0 is refused for
  // its count, so that is tested before the name. The declared but unused uniform is refused like
  // an unknown one.
  struct Case {
    int id;
    const char* name;
    int count;
    const char* error;
  } refusals[] = {
      {id + 1, "tint", 3, "the post shader was removed"},
      {id, "nothing", 0, "a uniform takes 1 to 4 numbers"},
      {id, "tint", 5, "a uniform takes 1 to 4 numbers"},
      {id, "unused", 1, "the shader has no uniform \"unused\" (or does not use it)"},
      {id, "nothing", 1, "the shader has no uniform \"nothing\" (or does not use it)"},
  };
  for (const Case& c : refusals) {
    // Cleared each time, so that a message left by the previous case cannot satisfy this one.
    error.clear();
    EXPECT_FALSE(Shaders_SetPostShaderUniform(c.id, c.name, values, c.count, &error)) << c.name;
    EXPECT_EQ(error, c.error);
  }
  ASSERT_TRUE(Shaders_SetPostShaderUniform(id, "tint", values, 3, &error)) << error;
  // The layer's own uniform can be overridden under its name, just like one the shader declares.
  ASSERT_TRUE(Shaders_SetPostShaderUniform(id, "time", values, 1, &error)) << error;
  // Expected are red 0.5 * 255, about 128, green from the second tint value, 0.25 * 255, about 64,
  // and blue 128 straight from the pattern.
  std::vector<std::uint8_t> frame = Frame();
  EXPECT_EQ(ScreenEffects_LastDrawCount(), 1);
  // The stored time stops the shader's clock at 0.5.
  EXPECT_TRUE(Near(At(frame, 10, 10), {128, 64, 128})) << At(frame, 10, 10).r << " " << At(frame, 10, 10).g;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each test runs once per context kind; SetUp passes the kind to the context it creates.
INSTANTIATE_TEST_SUITE_P(Kinds, ScreenEffectsTest, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

}  // namespace
