// The interface quad batcher: its limits and refusals, the draw order, and
// the draws it makes (captured from the GL calls) in both context kinds.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/TextureManager.h"
#include "Core/UIRenderer.h"
#include "Game/Render.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"
#include "Support/TestSupport.h"

using vktest::GlTestContext;
using vktest::SampleData;
using vktest::StderrCapture;

namespace {

// Caller-side arrays for a number of quads, each with four corners: 8 position floats, 8 texture
// coordinates and 4 colours. Add passes the arrays from their start each time, so a count may not
// exceed the one given to the constructor.
struct Quads {
  explicit Quads(int count) : positions(count * 8, 1.0f), texCoords(count * 8, 0.5f), colours(count * 4) {}
  std::vector<float> positions, texCoords;
  std::vector<color::rgba<unsigned char>> colours;
  void Add(int count, int texture, int layer) {
    UIRenderer_AddQuadsToRenderList(positions.data(), texCoords.data(), colours.data(), count, texture, layer);
  }
};

TEST(UIRendererTest, IndicesMakeTwoTrianglesAQuad) {
  UIRenderer_Init();
  EXPECT_EQ(UIBatchCount, 0);
  EXPECT_EQ(UIQuadCount, 0);
  const std::uint16_t first[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(UIQuadIndices[i], first[i]);
  // Quad 7 starts at corner 7 * 4 = 28, so its indices are 28, 29, 30, 30, 31, 28.
  const std::uint16_t* q7 = UIQuadIndices + 7 * 6;
  EXPECT_EQ(q7[0], 28);
  EXPECT_EQ(q7[4], 31);
  // The last quad, 8091, starts at corner 32364; its last but one index is 32364 + 3, which still
  // fits 16 bits.
  EXPECT_EQ(UIQuadIndices[kUIMaxQuads * 6 - 2], 32367);
}

TEST(UIRendererTest, DrawOrderIsLayerThenTextureThenQueueOrder) {
  struct Case {
    std::vector<std::pair<int, int>> batches;  // layer, texture
    std::vector<int> order;
  };
  // In the first case layer 1 goes first, with texture 3 (batch 2) before 7 (batch 1), then layer
  // 2 with texture 3 (batch 3) before 5 (batch 0). The third shows that negative layers and
  // textures sort below zero and that equal pairs keep their queue order.
  const Case cases[] = {
      {{{2, 5}, {1, 7}, {1, 3}, {2, 3}}, {2, 1, 3, 0}},
      {{{0, 4}, {0, 4}, {0, 4}}, {0, 1, 2}},
      {{{3, 1}, {-1, 9}, {3, 1}, {-1, -1}, {0, 2}}, {3, 1, 4, 0, 2}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<UIBatch> batches;
    // The quad range is the same in all batches, so only layer, texture and position in the queue
    // can decide the order.
    for (const auto& [layer, texture] : c.batches) batches.push_back({0, 1, layer, texture});
    std::vector<std::int32_t> order(batches.size());
    UIRenderer_SortDrawOrder(batches.data(), static_cast<int>(batches.size()), order.data());
    EXPECT_EQ(std::vector<int>(order.begin(), order.end()), c.order);
  }
}

TEST(UIRendererTest, LimitsRefuseTheCallWithTheirLine) {
  UIRenderer_Init();
  // One quad more than the cap, so even the calls expected to be refused pass arrays of full
  // length.
  Quads quads(kUIMaxQuads + 1);
  StderrCapture log;
  // Each call makes a batch of its own, even with the same layer and texture, so 512 one-quad
  // calls reach the batch cap long before the quad cap.
  for (int i = 0; i < kUIMaxBatches; ++i) quads.Add(1, 0, 0);
  EXPECT_EQ(UIBatchCount, 512);
  quads.Add(1, 0, 0);
  quads.Add(0, 0, 0);  // nothing, and nothing logged
  EXPECT_EQ(UIBatchCount, 512);
  EXPECT_EQ(UIQuadCount, 512);
  std::string text = log.Take();
  EXPECT_EQ(vktest::CountOf(text, "Too many elements in UI (Max: 512)"), 1) << text;
  EXPECT_NE(text.find("E/UIRenderer: UIRenderer:"), std::string::npos) << text;
  EXPECT_NE(text.find(": void UIRenderer_AddQuadsToRenderList(const float*, const float*, "
                      "color::rgba<unsigned char>*, int, int, int) : Too many elements"),
            std::string::npos)
      << text;

  // The quad cap: exactly 8092 fit, one more is refused.
  UIRenderer_Init();
  StderrCapture log2;
  // Two large calls fill the quad cap, 8000 + 92 = 8092, while the batch count stays far from its
  // own limit.
  quads.Add(8000, 1, 0);
  quads.Add(92, 1, 0);
  EXPECT_EQ(UIQuadCount, 8092);
  quads.Add(1, 1, 0);
  EXPECT_EQ(UIQuadCount, 8092);
  EXPECT_EQ(UIBatchCount, 2);
  text = log2.Take();
  EXPECT_EQ(vktest::CountOf(text, "Too many quads in UI (Max: 8092)"), 1) << text;

  // Over the cap in one call: refused whole, earlier batches stay.
  UIRenderer_Init();
  quads.Add(10, 1, 0);
  StderrCapture log3;
  // 8092 - 9 = 8083 quads on top of 10 make 8093, one too many. None of them may be queued, not
  // even those that would fit.
  quads.Add(kUIMaxQuads - 9, 1, 0);
  EXPECT_EQ(vktest::CountOf(log3.Take(), "Too many quads in UI"), 1);
  EXPECT_EQ(UIQuadCount, 10);
  EXPECT_EQ(UIBatchCount, 1);
}

TEST(UIRendererTest, MissingArraysAndEmptyCallsQueueNothingSilently) {
  UIRenderer_Init();
  Quads quads(1);
  StderrCapture log;
  UIRenderer_AddQuadsToRenderList(nullptr, quads.texCoords.data(), quads.colours.data(), 1, 0, 0);
  UIRenderer_AddQuadsToRenderList(quads.positions.data(), nullptr, quads.colours.data(), 1, 0, 0);
  UIRenderer_AddQuadsToRenderList(quads.positions.data(), quads.texCoords.data(), nullptr, 1, 0, 0);
  // A negative count is treated like 0, even with all three arrays present.
  quads.Add(-3, 0, 0);
  EXPECT_EQ(log.Take(), "");
  EXPECT_EQ(UIBatchCount, 0);
  EXPECT_EQ(UIQuadCount, 0);
}

TEST(UIRendererTest, QueuedDataAreCopied) {
  UIRenderer_Init();
  Quads a(1), b(2);
  a.positions[0] = 11;
  a.colours[3] = {1, 2, 3, 4};
  a.Add(1, 7, 2);
  b.positions[0] = 22;
  b.texCoords[15] = 0.25f;
  b.Add(2, 8, 1);
  // The queue must keep 11 after this write, as the check on UIQuadPositions[0] shows.
  a.positions[0] = 99;  // the caller's array is reused at once
  ASSERT_EQ(UIBatchCount, 2);
  EXPECT_EQ(UIBatches[0].firstQuad, 0);
  EXPECT_EQ(UIBatches[0].quadCount, 1);
  EXPECT_EQ(UIBatches[0].layer, 2);
  EXPECT_EQ(UIBatches[0].texture, 7);
  EXPECT_EQ(UIBatches[1].firstQuad, 1);
  EXPECT_EQ(UIBatches[1].quadCount, 2);
  EXPECT_EQ(UIQuadPositions[0], 11.0f);
  EXPECT_EQ(UIQuadColors[3].a, 4);
  // Quads are stored one after another across batches: a's quad takes floats 0 to 7, so b's data
  // start at 8, and b's last texture coordinate is at 8 + 15.
  EXPECT_EQ(UIQuadPositions[8], 22.0f);
  EXPECT_EQ(UIQuadTexCoords[8 + 15], 0.25f);
}

// The GL calls of a draw, captured through libepoxy's dispatch pointers.
struct DrawCall {
  GLuint boundTexture;
  GLsizei count;
  const void* positions;
};
// The capture functions must have GL's own signatures and so have no argument for a test object;
// what they record lives in these globals, which SetUp clears or sets.
std::vector<DrawCall> g_draws;
std::vector<GLuint> g_binds;
GLuint g_bound = 0;
const void* g_positions = nullptr;
GLint g_positionLocation = -1;
decltype(epoxy_glBindTexture) g_realBind;
decltype(epoxy_glDrawElements) g_realDraw;
decltype(epoxy_glVertexAttribPointer) g_realPointer;

void APIENTRY CaptureBind(GLenum target, GLuint texture) {
  g_binds.push_back(texture);
  g_bound = texture;
  g_realBind(target, texture);
}
void APIENTRY CaptureDraw(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  // A draw call names neither its texture nor its vertices, so it is stored with the last texture
  // bound and the last position pointer set before it.
  g_draws.push_back({g_bound, count, g_positions});
  g_realDraw(mode, count, type, indices);
}
void APIENTRY CapturePointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                             const void* pointer) {
  // Other attributes pass through unrecorded; otherwise the texture coordinates or colours could
  // overwrite the position pointer.
  if (static_cast<GLint>(index) == g_positionLocation) g_positions = pointer;
  g_realPointer(index, size, type, normalized, stride, pointer);
}

// Runs each draw test in a real GL context of the given kind, with the game's pipeline and
// textures loaded and three GL entry points replaced by the capture functions, which still call
// the real ones.
class UIRendererDrawTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    gl_ = std::make_unique<GlTestContext>(GetParam());
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    vktest::ReleaseGameGlObjects();  // this context's own programs and textures
    data_ = std::make_unique<SampleData>(0);
    ASSERT_TRUE(data_->initialised());
    VirtualScreenSize = {480, 320};
    RenderPipeline* pipeline = RenderPipeline::GetInstance();
    pipeline->Initialize();
    pipeline->guiMatrix.Orthographic(0, 480, 0, 320, 0, 128);
    GraphicsEffect* program = pipeline->programs[kProgramGuiSprite];
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->Apply());
    g_positionLocation = program->GetAttribLocation("input_position");
    // Resolve the real entry points first: the first call through a
    // dispatch pointer replaces it.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDrawElements(GL_TRIANGLES, 0, GL_UNSIGNED_SHORT, UIQuadIndices);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // Saved only after the calls above. A pointer saved earlier would, on its first use, write the
    // real function over the capture hook.
    g_realBind = epoxy_glBindTexture;
    g_realDraw = epoxy_glDrawElements;
    g_realPointer = epoxy_glVertexAttribPointer;
    epoxy_glBindTexture = CaptureBind;
    epoxy_glDrawElements = CaptureDraw;
    epoxy_glVertexAttribPointer = CapturePointer;
    TextureManager* textures = TextureManager::GetInstance();
    // The direct glBindTexture above went past the manager, so its remembered texture is reset.
    textures->boundTexture = -1;
    for (const char* name : {"white.tga", "particle.tga", "photoframe.tga", "vignette_screen.tga"})
      ids_.push_back(textures->AddTexture(name, 0));
    for (int id : ids_) ASSERT_GE(id, 0);
    UIRenderer_Init();
    // Loading the textures may have gone through the hooks; the tests count only their own draws
    // and binds.
    g_draws.clear();
    g_binds.clear();
    // Empties GL's error queue, so a later glGetError reports only what the test's own rendering
    // caused.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    // SetUp can stop at a failed assertion before the hooks are in place; then there may be no
    // real pointers to restore.
    if (g_realBind) {
      epoxy_glBindTexture = g_realBind;
      epoxy_glDrawElements = g_realDraw;
      epoxy_glVertexAttribPointer = g_realPointer;
    }
    UIRenderer_Init();
    // Needs the context, which lives until the fixture's members are destroyed after this.
    if (gl_ && gl_->ok()) vktest::ReleaseGameGlObjects();
  }
  // Batches carry the manager's texture ids, while the captured binds carry GL names; this turns
  // the first into the second.
  GLuint Gl(int id) const { return TextureManager::GetInstance()->textures[static_cast<std::size_t>(id)].texture; }

  std::unique_ptr<GlTestContext> gl_;
  std::unique_ptr<SampleData> data_;
  std::vector<int> ids_;
};

TEST_P(UIRendererDrawTest, BatchesDrawSortedWithOneBindPerTextureChange) {
  // The textures 3 < 5 < 7 of the example stand for three loaded ids.
  const int t3 = ids_[1], t5 = ids_[2], t7 = ids_[3];
  Quads quads(4);
  // These batches start at quads 0, 1, 3 and 6. Sorted, layer 1 draws t3 then t7, and layer 2
  // draws t3 then t5, so the first quads come out as 3, 1, 6, 0 with six indices a quad.
  quads.Add(1, t5, 2);
  quads.Add(2, t7, 1);
  quads.Add(3, t3, 1);
  quads.Add(4, t3, 2);
  UIRenderer_Render();
  ASSERT_EQ(g_draws.size(), 4u);
  const GLuint expectTexture[] = {Gl(t3), Gl(t7), Gl(t3), Gl(t5)};
  const GLsizei expectCount[] = {18, 12, 24, 6};
  const int expectFirst[] = {3, 1, 6, 0};  // first quad of each batch
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_draws[i].boundTexture, expectTexture[i]) << i;
    EXPECT_EQ(g_draws[i].count, expectCount[i]) << i;
    // A batch is chosen by moving the position pointer, 8 floats a quad: the one starting at quad
    // 3 is drawn from float 24.
    EXPECT_EQ(g_draws[i].positions, UIQuadPositions + expectFirst[i] * 8) << i;
  }
  // t3 is used twice but not in a row, since the layer comes before the texture, so every draw
  // needs a bind.
  EXPECT_EQ(g_binds.size(), 4u);
  EXPECT_EQ(UIBatchCount, 0);
  EXPECT_EQ(UIQuadCount, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // One layer and texture twice: queue order, one bind (none at all when
  // that texture is still bound from the frame before).
  g_draws.clear();
  g_binds.clear();
  // The frame before ended on t5, so this texture has to be bound once, for the first of the two
  // draws.
  quads.Add(1, ids_[0], 0);
  quads.Add(2, ids_[0], 0);
  UIRenderer_Render();
  ASSERT_EQ(g_draws.size(), 2u);
  EXPECT_EQ(g_draws[0].count, 6);
  EXPECT_EQ(g_draws[1].count, 12);
  EXPECT_EQ(g_binds, std::vector<GLuint>{Gl(ids_[0])});
}

TEST_P(UIRendererDrawTest, AFrameWithoutTheProgramKeepsItsQuadsForTheNext) {
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  GraphicsEffect* program = pipeline->programs[kProgramGuiSprite];
  Quads quads(2);
  quads.Add(2, ids_[0], 0);
  // Rendering without the program must return without drawing and without emptying the queue. The
  // pointer is put back before the checks, so the next frame finds the program again.
  pipeline->programs[kProgramGuiSprite] = nullptr;
  UIRenderer_Render();
  pipeline->programs[kProgramGuiSprite] = program;
  EXPECT_TRUE(g_draws.empty());
  EXPECT_EQ(UIBatchCount, 1);
  quads.Add(1, ids_[1], 0);
  UIRenderer_Render();
  ASSERT_EQ(g_draws.size(), 2u);
  EXPECT_EQ(g_draws[0].count, 12);
  EXPECT_EQ(g_draws[1].count, 6);
  // The later batch was appended after the two kept quads, so it starts at quad 2, float 16.
  EXPECT_EQ(g_draws[1].positions, UIQuadPositions + 2 * 8);
  EXPECT_EQ(UIBatchCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UIRendererDrawTest, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

}  // namespace
