// Models in a GL context of both kinds: the sample package's models with
// their textures, textures shared between models, a queued crate drawn by
// the world pass and read back, the passes' rules for the queue, and the
// immediate draws.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "../ModelFixtures.h"
#include "Core/AppCore.h"
#include "Core/ModelManager.h"
#include "Core/TextureManager.h"
#include "Game/Game.h"
#include "Game/Render.h"
#include "Game/Terrain/Terrain.h"
#include "Support/GlTestContext.h"

using vktest::GlTestContext;
using vktest::OffscreenTarget;
using vktest::SampleData;

namespace {

// Runs each test for a pair of parameters: the GL context kind and the number of the game whose
// sample package is loaded. The context is declared before the data, so it is destroyed after it.
// SetUp notes the terrain's fog, its detail map and the graphics quality, because these live
// outside the fixture and a test that changes them would otherwise disturb the tests that follow
// in the process.
class ModelDrawingTest : public ::testing::TestWithParam<std::tuple<const char*, int>> {
 protected:
  void SetUp() override {
    gl_ = std::make_unique<GlTestContext>(std::get<0>(GetParam()));
    // A failed assertion here ends SetUp and skips the test body, but TearDown still runs.
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    // The second model has the geometry of a square but names its texture "crate", without an
    // extension. The tests expect it to meet crate.3dn at the single table entry "crate.tga".
    Port::ModelFileData second = modeltest::Square();
    second.texture = "crate";  // the crate's texture
    data_ = std::make_unique<SampleData>(std::get<1>(GetParam()),
                                         std::map<std::string, std::string>{
                                             {"second_crate.3dn", modeltest::Bytes(second)}});
    ASSERT_TRUE(data_->initialised());
    VirtualScreenSize = {480, 320};
    VirtualScreenScale = {1, 1};
    Terrain& terrain = *Terrain::GetInstance();
    fog_ = {terrain.m_fogStart, terrain.m_fogEnd};
    detailMap_ = terrain.m_detailMapTextureId;
    quality_ = g_graphicsQuality;
  }
  // The models, their textures and the programs go while their context
  // lives; the terrain's fog and detail map and the quality as they were.
  void TearDown() override {
    // Also reached after a SetUp that got no context, when there is nothing of GL to release.
    if (!gl_ || !gl_->ok()) return;
    // Models go first, since releasing a model also gives up its hold on its texture; the texture
    // release then clears what is left.
    models().ReleaseAllModels();
    TextureManager::GetInstance()->ReleaseAllTextures();
    vktest::ReleaseRenderPrograms();
    Terrain& terrain = *Terrain::GetInstance();
    terrain.m_fogStart = fog_.first;
    terrain.m_fogEnd = fog_.second;
    terrain.m_detailMapTextureId = detailMap_;
    g_graphicsQuality = quality_;
  }
  static ModelManager& models() { return ModelManager::GetInstance(); }
  std::unique_ptr<GlTestContext> gl_;
  std::unique_ptr<SampleData> data_;
  std::pair<float, float> fog_;
  int detailMap_ = -1;
  float quality_ = 1;
};

TEST_P(ModelDrawingTest, TheSampleModelsLoadWithTheirTextures) {
  struct Case {
    const char* file;
    U32 flags;
    float scale;
    bool textured;
  } cases[] = {
      {"compas.3dn", 0, 1, true},        {"muzzle_flash.3dn", kModelCharacter, 1, true},
      {"sky_sphere.3dn", 0, 1, false},   {"crate.3dn", kModelQuarterTurns, 2, true},
      {"rock.3dn", kModelQuarterTurns | kModelShaded, 2, true},
      {"tree.3dn", kModelQuarterTurns | kModelWindSway, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The 4 is the owner number, by which the six models are released together further down.
    int slot = models().AddModel(c.file, c.flags, 4, c.scale);
    ASSERT_GE(slot, 0);
    const Model& m = models().models[slot];
    EXPECT_GT(m.faceCount, 0);
    int twoSided = 0;
    // The masked flag is added as it is, so the sum is a count of faces only as long as
    // kFaceTwoSided is 1.
    for (const ModelFace& f : m.faces) twoSided += f.flags & kFaceTwoSided;
    // A face takes three indices and a two-sided one three more for its back. The muzzle flash
    // below has four two-sided faces: 3 * 4 + 3 * 4 = 24.
    EXPECT_EQ(m.indexCount, 3 * m.faceCount + 3 * twoSided);
    if (c.textured) {
      EXPECT_GE(m.texture, 0);
      EXPECT_EQ(TextureManager::GetInstance()->GetTextureIndexByName(m.textureName), m.texture);
    } else {
      // A model without a texture holds -1 and an empty name, not a null pointer.
      EXPECT_EQ(m.texture, -1);
      EXPECT_STREQ(m.textureName, "");
    }
    EXPECT_GT(m.boundRadiusSq, 0);
  }
  const Model& crate = models().models[models().GetModelIndex("crate.3dn")];
  // These figures belong to the scale of 2 the crate was added with; the drawing tests add it with
  // scale 1 and expect it to cover half as much.
  EXPECT_FLOAT_EQ(crate.height, 128);
  EXPECT_FLOAT_EQ(crate.minX, -64);
  EXPECT_FLOAT_EQ(crate.maxX, 64);
  const Model& flash = models().models[models().GetModelIndex("muzzle_flash.3dn")];
  EXPECT_EQ(flash.indexCount, 24) << "four two-sided faces";
  // Releasing by owner must take the textures along with the models, which the two failed lookups
  // show.
  models().ReleaseModelsWithOwner(4);
  EXPECT_EQ(TextureManager::GetInstance()->GetTextureIndexByName("crate.tga"), -1);
  EXPECT_EQ(TextureManager::GetInstance()->GetTextureIndexByName("compas.tga"), -1);
}

TEST_P(ModelDrawingTest, ReleasingAModelKeepsATextureAnotherModelUses) {
  TextureManager* textures = TextureManager::GetInstance();
  int crate = models().AddModel("crate.3dn", 0, 0, 1);
  int second = models().AddModel("second_crate.3dn", 0, 0, 1);
  ASSERT_GE(crate, 0);
  ASSERT_GE(second, 0);
  // The id is noted before the release, because the crate's slot is not to be read afterwards.
  const int texture = models().models[crate].texture;
  ASSERT_GE(texture, 0);
  EXPECT_EQ(models().models[second].texture, texture) << "one texture for both";
  models().ReleaseModel(crate);
  // The name, the binding and the GL object are checked separately: an entry could still be found
  // by name after its GL texture was deleted.
  EXPECT_EQ(textures->GetTextureIndexByName("crate.tga"), texture);
  EXPECT_TRUE(textures->BindTexture(texture));
  EXPECT_NE(textures->textures[static_cast<std::size_t>(texture)].texture, 0u);
  // The last model that uses the texture goes, and the texture goes with it.
  models().ReleaseModelByName("second_crate.3dn");
  EXPECT_EQ(textures->GetTextureIndexByName("crate.tga"), -1);
}

TEST_P(ModelDrawingTest, AQueuedCrateIsDrawnByTheMainPassOnly) {
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  pipeline->Initialize();
  Terrain& terrain = *Terrain::GetInstance();
  // Fog begins at 10000, far past the farthest placement of 1000, so it does not tint the pixels
  // compared.
  terrain.m_fogStart = 10000;
  terrain.m_fogEnd = 20000;
  terrain.m_detailMapTextureId = TextureManager::GetInstance()->AddTexture("detailmap_default.tga", 4);
  const int crate = models().AddModel("crate.3dn", kModelQuarterTurns, 4, 1);
  const int tree = models().AddModel("tree.3dn", kModelQuarterTurns | kModelWindSway, 4, 1);
  ASSERT_GE(crate, 0);
  ASSERT_GE(tree, 0);
  // Looking down -z: x from -64 to 64, y from -64 to 64.
  Math::Matrix4x4 view;
  // The target has 64 pixels for 128 units, so a pixel is 2 units wide. The centre of pixel (32,
  // 40) is at x = -64 + 32.5 * 2 = 1 and y = -64 + 40.5 * 2 = 17, inside the crate.
  view.Orthographic(-64, 64, -64, 64, -100, 100);
  // The three passes share one matrix, so the crate would land on the same pixels in each. A black
  // pixel then means the pass left the crate out, not that it fell elsewhere.
  pipeline->viewProjection = view;
  pipeline->mirroredViewProjection = view;
  pipeline->shadowViewProjection = view;

  OffscreenTarget target(64, 64);
  ASSERT_TRUE(target.complete());
  glViewport(0, 0, 64, 64);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  // Binds the target again before clearing, whatever framebuffer a pass left bound. The cleared
  // colour is opaque black, 0x000000FF, which is why the checks mask off the alpha byte.
  auto clear = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  };

  // Pushes from four threads, as the object task and the creatures do.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value; a reference would follow the loop variable while the
    // threads run. Only thread 0 pushes the crate, with shadow strength 0 as the last argument.
    // The trees stand at x = 1000, outside the view, so they fill the queue without touching a
    // pixel.
    threads.emplace_back([t, crate, tree] {
      const color::rgba<float> white{1, 1, 1, 1};
      ModelPlacement at{0, 0, 0, 0, 0, 0};
      ModelPlacement away{1000, 0, 0, 0, 0, 0};
      if (t == 0) ModelManager::GetInstance().PushToRender(crate, &at, &white, 1, nullptr, 0, 0);
      for (int i = 0; i < 10; ++i) ModelManager::GetInstance().PushToRender(tree, &away, &white, 1, nullptr, 0, 1);
    });
  }
  for (std::thread& t : threads) t.join();
  // One crate and 4 * 10 trees. The count is read after the joins, when no push is still under
  // way.
  ASSERT_EQ(models().GetInstanceCount(), 41);

  clear();
  // The first argument asks for the reflection pass, the second for the shadow pass; with both
  // false it is the main pass. The first two must leave the queue whole, as the main pass still
  // needs it.
  models().RenderWorldModels(true, false);
  EXPECT_NE(target.Pixel(32, 40) & 0xFFFFFF00u, 0u) << "the reflection pass draws the crate";
  EXPECT_EQ(models().GetInstanceCount(), 41);
  EXPECT_EQ(models().instanceLists[crate].count, 1);

  clear();
  models().RenderWorldModels(false, true);
  EXPECT_EQ(target.Pixel(32, 40) & 0xFFFFFF00u, 0u) << "shadow strength 0 casts no shadow";
  EXPECT_EQ(models().GetInstanceCount(), 41);

  clear();
  g_graphicsQuality = 1;  // "sh_world_model" with the detail map
  models().RenderWorldModels(false, false);
  // Pixels read as 0xRRGGBBAA, so the shift by 24 gives red and the shift by 8 gives blue.
  const std::uint32_t drawn = target.Pixel(32, 40);
  EXPECT_NE(drawn & 0xFFFFFF00u, 0u) << std::hex << drawn;
  EXPECT_GT(drawn >> 24, (drawn >> 8) & 0xFF) << "the crate's brown: more red than blue";
  EXPECT_EQ(target.Pixel(2, 2) & 0xFFFFFF00u, 0u) << "below the crate's floor";
  // Pixel 62 is at x = -64 + 62.5 * 2 = 61, past the crate's side at scale 1.
  EXPECT_EQ(target.Pixel(62, 40) & 0xFFFFFF00u, 0u) << "beside the crate";
  // The main pass ends the frame: the total and the lists of both models go back to zero.
  EXPECT_EQ(models().GetInstanceCount(), 0);
  EXPECT_EQ(models().instanceLists[crate].count, 0);
  EXPECT_EQ(models().instanceLists[tree].count, 0);
  const color::rgba<float> opaqueWhite{1, 1, 1, 1};
  const ModelPlacement farAway{1000, 0, 0, 0, 0, 0};

  // A model released after its pushes leaves no list behind.
  models().PushToRender(tree, &farAway, &opaqueWhite, 1, nullptr, 0, 1);
  models().ReleaseModel(tree);
  models().RenderWorldModels(false, false);
  // The tree was out of view, so no pixel could show the difference; the length of its list is
  // what counts.
  EXPECT_EQ(models().instanceLists[tree].count, 0);

  // The next frame starts empty.
  clear();
  models().RenderWorldModels(false, false);
  EXPECT_EQ(target.Pixel(32, 40) & 0xFFFFFF00u, 0u);

  // A quarter turn moves the crate's origin nowhere but keeps it drawn;
  // the simple program below the quality threshold draws it too.
  g_graphicsQuality = 0.5f;
  const color::rgba<float> white{1, 1, 1, 1};
  ModelPlacement right{40, 0, 0, 0, 0, 0};
  // Placed at x = 40 the crate covers pixel 60, at x = 57, and leaves pixel 4, at x = -55, black.
  // If the scale of 5 were used, a crate reaching 32 to either side would stretch from -120 to 200
  // and cover both.
  models().PushToRender(crate, &right, &white, 5, nullptr, 1, 1);  // the scale is ignored for flag 1
  clear();
  models().RenderWorldModels(false, false);
  EXPECT_NE(target.Pixel(60, 40) & 0xFFFFFF00u, 0u);
  EXPECT_EQ(target.Pixel(4, 40) & 0xFFFFFF00u, 0u);
  // GL keeps an error until it is queried, so one query at the end also catches an error left by
  // an earlier call.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(ModelDrawingTest, ImmediateDrawsAndTheirRefusals) {
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  pipeline->Initialize();
  const int crate = models().AddModel("crate.3dn", 0, 0, 1);
  ASSERT_GE(crate, 0);
  // No bind follows, so the clears and draws below rely on the target being bound once it is
  // constructed.
  OffscreenTarget target(64, 64);
  glViewport(0, 0, 64, 64);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  Math::Matrix4x4 mvp;
  mvp.Orthographic(-64, 64, -64, 64, -100, 100);
  color::rgba<float> colour{1, 1, 1, 1};

  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  models().RenderModelByIndex(&mvp, crate, nullptr, colour);
  EXPECT_NE(target.Pixel(32, 40) & 0xFFFFFF00u, 0u);
  // Pixel row 4 is at y = -64 + 4.5 * 2 = -55, below the crate's floor.
  EXPECT_EQ(target.Pixel(32, 4) & 0xFFFFFF00u, 0u);

  vktest::StderrCapture err;
  // Slots 5 and 6 hold no model and are reported; the different numbers tell the two draw calls
  // apart in the log. Index 128 and an unknown name are expected to be turned away without a line.
  models().RenderModelByIndex(&mvp, 5, nullptr, colour);
  models().RenderModelByIndexTextured(&mvp, 6, nullptr);
  models().RenderModelByIndex(&mvp, 128, nullptr, colour);
  models().RenderModelByName(&mvp, "nothing.3dn", nullptr);
  std::string text = err.Take();
  EXPECT_NE(text.find("Invalid model with idx '5'."), std::string::npos) << text;
  EXPECT_NE(text.find("Invalid model with idx '6'."), std::string::npos) << text;
  EXPECT_EQ(text.find("128"), std::string::npos) << text;
  EXPECT_EQ(text.find("nothing"), std::string::npos) << text;

  glClear(GL_COLOR_BUFFER_BIT);
  models().RenderModelByName(&mvp, "crate.3dn", nullptr);
  EXPECT_NE(target.Pixel(32, 40) & 0xFFFFFF00u, 0u);
  glClear(GL_COLOR_BUFFER_BIT);
  // The textured draw takes what the caller has bound, so unit 0 is made active before the bind. A
  // fully white pixel, alpha included, shows that neither the crate's own texture nor a tint was
  // used.
  glActiveTexture(GL_TEXTURE0);
  TextureManager::GetInstance()->BindTexture(TextureManager::GetInstance()->AddTexture("white.tga", 0));
  models().RenderModelByIndexTextured(&mvp, crate, nullptr);
  EXPECT_EQ(target.Pixel(32, 40), 0xFFFFFFFFu) << "white, with the caller's texture";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ModelDrawingTest,
                         ::testing::Combine(::testing::ValuesIn(vktest::kGlKinds), ::testing::ValuesIn(vktest::kGames)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, int>>& info) {
                           // Joins the two names, since a suite needs a different name for each
                           // combination of context kind and game.
                           return vktest::GlKindCaseName(std::get<0>(info.param)) + "_" +
                                  vktest::GameCaseName(std::get<1>(info.param));
                         });

}  // namespace
