// The shader layer in both GL context kinds over the sample shader set:
// every program is built with the shader API, the API's uniforms change
// the picture only when the parameters do, and scripts' replacements and
// reverts relink the programs that use a file or leave them as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Game/Render.h"
#include "Port/Render/Shaders.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"

using vktest::GlTestContext;
using vktest::OffscreenTarget;
using vktest::SampleData;
using vktest::StderrCapture;

namespace {

bool LayerContains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char* const kRedFragment =
    "#ifdef GL_ES\nprecision mediump float;\n#endif\nvarying vec4 v_color;\n"
    "void main() {\n  gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0) + 0.0 * v_color;\n}\n";

class ShaderLayerTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The sample package of the first game: the second game's process skips.
  void SetUp() override { VKTEST_USE_GAME(0); }
  void Start(const std::map<std::string, std::string>& files = {}) {
    gl_ = std::make_unique<GlTestContext>(GetParam());
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<SampleData>(0, files);
    ASSERT_TRUE(data_->initialised());
    Shaders_ResetColorParams();
    Shaders_ResetTargets();
    RenderPipeline::GetInstance()->Initialize();
    target_ = std::make_unique<OffscreenTarget>(8, 8);
    ASSERT_TRUE(target_->complete());
  }
  // The programs and the layer's records go with the context.
  void TearDown() override {
    target_.reset();
    if (gl_ && gl_->ok()) vktest::ReleaseRenderPrograms();
  }

  // A full-target quad of one colour through the interface's plain program,
  // after this frame's parameters were packed; the centre pixel.
  std::uint32_t DrawGrey(std::uint8_t grey = 96) {
    Shaders_PackParams(1.0);
    glBindFramebuffer(GL_FRAMEBUFFER, target_->framebuffer());
    glViewport(0, 0, 8, 8);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GraphicsEffect* effect = RenderPipeline::GetInstance()->programs[kProgramGuiEmpty];
    if (!effect || !effect->Apply()) return 0;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(effect->GetUniformLocation("input_mvp"), 1, GL_FALSE, identity);
    const float positions[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    std::uint8_t colours[16];
    for (int i = 0; i < 4; ++i) {
      colours[4 * i] = colours[4 * i + 1] = colours[4 * i + 2] = grey;
      colours[4 * i + 3] = 255;
    }
    const GLint position = effect->GetAttribLocation("input_position");
    const GLint colour = effect->GetAttribLocation("input_color");
    glEnableVertexAttribArray(position);
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, positions);
    if (colour >= 0) {  // a replacement may leave the colour unused
      glEnableVertexAttribArray(colour);
      glVertexAttribPointer(colour, 4, GL_UNSIGNED_BYTE, GL_FALSE, 0, colours);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(position);
    if (colour >= 0) glDisableVertexAttribArray(colour);
    return target_->Pixel(4, 4);
  }

  static std::uint32_t Grey(int v) { return (std::uint32_t(v) << 24) | (std::uint32_t(v) << 16) | (v << 8) | 0xffu; }

  std::unique_ptr<GlTestContext> gl_;
  std::unique_ptr<SampleData> data_;
  std::unique_ptr<OffscreenTarget> target_;
};

TEST_P(ShaderLayerTest, EveryProgramIsBuiltWithTheApiAndRecorded) {
  StderrCapture err;
  Start();
  std::string log = err.Take();
  EXPECT_FALSE(LayerContains(log, "does not compile")) << log;
  // The programs run the game's texts as they stand until the effects are
  // needed: the parameters changed, the targets switched on, once packed,
  // every program is built with the API's code, and stays so.
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  auto apiLocations = [&](GraphicsEffect* effect) {
    return std::make_pair(glGetUniformLocation(effect->GetProgram(), "sl_v"),
                          glGetUniformLocation(effect->GetProgram(), "sl_f"));
  };
  for (int i = 0; i < kProgramCount; ++i) {
    GraphicsEffect* effect = pipeline->programs[i];
    ASSERT_NE(effect, nullptr) << i;
    ASSERT_TRUE(effect->Apply()) << effect->GetName();
    EXPECT_EQ(apiLocations(effect), std::make_pair(-1, -1)) << effect->GetName();
  }
  Shaders_PackParams(1.0);
  EXPECT_EQ(apiLocations(pipeline->programs[kProgramGuiEmpty]), std::make_pair(-1, -1)) << "defaults: nothing built";
  Shaders_GetColorParams()->exposure = 1;
  for (int t = 0; t < kDrawTargetCount; ++t) *Shaders_TargetFlag(t) = 1;
  Shaders_PackParams(1.0);
  Shaders_ResetColorParams();
  Shaders_ResetTargets();
  Shaders_PackParams(1.0);
  log = err.Take();
  EXPECT_FALSE(LayerContains(log, "shaders:")) << log;
  for (int i = 0; i < kProgramCount; ++i) {
    GraphicsEffect* effect = pipeline->programs[i];
    ASSERT_TRUE(effect->Apply()) << effect->GetName();
    const auto [v, f] = apiLocations(effect);
    EXPECT_GE(v, 0) << effect->GetName();
    EXPECT_GE(f, 0) << effect->GetName();
  }

  const std::vector<ShaderProgramInfo> programs = Shaders_ListPrograms();
  ASSERT_EQ(programs.size(), static_cast<std::size_t>(kProgramCount));
  std::map<std::string, int> targets;
  for (const ShaderProgramInfo& p : programs) targets[p.effectName] = p.target;
  EXPECT_EQ(targets.at("sh_world_terrain_underwater"), kDrawTerrain);
  EXPECT_EQ(targets.at("sh_world_water_underwater"), kDrawWater);
  EXPECT_EQ(targets.at("sh_world_model:sh_world_model_nodiscard"), kDrawModels);
  EXPECT_EQ(targets.at("sh_world_grass_blend_nobranch"), kDrawPlants);
  EXPECT_EQ(targets.at("sh_world_sky_plane"), kDrawSky);
  EXPECT_EQ(targets.at("sh_world_particles"), kDrawParticles);
  EXPECT_EQ(targets.at("sh_world_model_shadow:sh_world_model_shadow_blend"), kDrawShadows);
  EXPECT_EQ(targets.at("sh_gui_empty"), kDrawInterface);
  EXPECT_EQ(targets.at("sh_world_compas"), kDrawInterface);
  const ShaderProgramInfo& nodiscard = *std::find_if(programs.begin(), programs.end(), [](const auto& p) {
    return p.effectName == "sh_world_model:sh_world_model_nodiscard";
  });
  EXPECT_EQ(nodiscard.vertexFile, "sh_world_model.vsh");
  EXPECT_EQ(nodiscard.fragmentFile, "sh_world_model_nodiscard.fsh");

  const std::vector<std::string> files = Shaders_ListShaderFiles();
  EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
  auto at = [&](const char* name) { return std::find(files.begin(), files.end(), name) - files.begin(); };
  EXPECT_LT(at("sh_gui_empty.fsh"), at("sh_gui_empty.vsh"));
  EXPECT_LT(at("sh_gui_empty.vsh"), at("sh_gui_sprite.fsh"));
  EXPECT_LT(at("sh_gui_sprite.fsh"), static_cast<std::ptrdiff_t>(files.size()));
  EXPECT_EQ(Shaders_GetShaderSource("sh_gui_empty.fsh"), Shaders_GetOriginalSource("sh_gui_empty.fsh"));
  EXPECT_FALSE(Shaders_FindShaderFile("sh_gui_empty"));
  EXPECT_EQ(Shaders_GetShaderSource("nothing.fsh"), "");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(ShaderLayerTest, TheParametersChangeThePictureOnlyWhereTheyApply) {
  Start();
  EXPECT_EQ(DrawGrey(), Grey(96));  // defaults: unchanged
  Shaders_GetColorParams()->exposure = 1;
  EXPECT_EQ(DrawGrey(), Grey(96)) << "the interface is left out of the effects at start";
  *Shaders_TargetFlag(kDrawInterface) = 1;
  const std::uint32_t doubled = DrawGrey();
  EXPECT_NEAR(static_cast<int>(doubled >> 24), 192, 1);
  EXPECT_NEAR(static_cast<int>((doubled >> 8) & 0xff), 192, 1);
  Shaders_GetColorParams()->exposure = 0;
  EXPECT_EQ(DrawGrey(), Grey(96)) << "back at the defaults the program gets zeros once";
  Shaders_GetColorParams()->invert = 1;
  EXPECT_NEAR(static_cast<int>(DrawGrey() >> 24), 255 - 96, 1);
  Shaders_ResetTargets();
  EXPECT_EQ(DrawGrey(), Grey(96));
}

TEST_P(ShaderLayerTest, AReplacementRelinksItsProgramsAndAFailureChangesNothing) {
  Start();
  std::string error;
  EXPECT_FALSE(Shaders_SetShaderSource("nothing.fsh", kRedFragment, 0, &error));
  EXPECT_EQ(error, "no shader file nothing.fsh is loaded");

  // The world model's vertex file serves two programs.
  StderrCapture err;
  const std::string modelVertex = Shaders_GetShaderSource("sh_world_model.vsh");
  EXPECT_TRUE(Shaders_SetShaderSource("sh_world_model.vsh", modelVertex + "\n", 2, &error)) << error;
  EXPECT_TRUE(Shaders_SetShaderSource("sh_gui_empty.fsh", kRedFragment, 3, &error)) << error;
  std::string log = err.Take();
  EXPECT_TRUE(LayerContains(log, "veldrakken: shaders: sh_world_model.vsh compiled into 2 program(s)\n")) << log;
  EXPECT_TRUE(LayerContains(log, "veldrakken: shaders: sh_gui_empty.fsh compiled into 1 program(s)\n")) << log;
  EXPECT_TRUE(RenderPipeline::GetInstance()->programs[kProgramWorldModelNodiscard]->Apply());
  EXPECT_EQ(DrawGrey(), 0xff0000ffu);
  EXPECT_EQ(Shaders_GetShaderSource("sh_gui_empty.fsh"), kRedFragment);

  // Texts that do not compile or do not link leave the programs drawing as before.
  struct Case {
    const char* text;
    const char* part;  // of the error
  } failures[] = {
      {"void main() { gl_FragColor = oops; }\n", "oops"},
      {"#ifdef GL_ES\nprecision mediump float;\n#endif\nvarying vec3 v_missing;\n"
       "void main() { gl_FragColor = vec4(v_missing, 1.0); }\n",
       ""},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.text);
    error.clear();
    EXPECT_FALSE(Shaders_SetShaderSource("sh_gui_empty.fsh", c.text, 3, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(LayerContains(error, c.part)) << error;
    EXPECT_EQ(DrawGrey(), 0xff0000ffu);
    EXPECT_EQ(Shaders_GetShaderSource("sh_gui_empty.fsh"), kRedFragment);
  }

  // A text that compiles only without the shader API is refused.
  const std::string ownHash = std::string(kRedFragment) + "float sl_luma(vec3 c) { return c.r; }\n";
  EXPECT_FALSE(Shaders_SetShaderSource("sh_gui_empty.fsh", ownHash, 3, &error));
  EXPECT_EQ(DrawGrey(), 0xff0000ffu);

  EXPECT_TRUE(Shaders_RevertShaderFile("sh_gui_empty.fsh", &error)) << error;
  EXPECT_EQ(DrawGrey(), Grey(96));
  StderrCapture again;
  EXPECT_TRUE(Shaders_RevertShaderFile("sh_gui_empty.fsh", &error));  // nothing to do: no recompile
  EXPECT_FALSE(LayerContains(again.Take(), "compiled into"));
  EXPECT_FALSE(Shaders_RevertShaderFile("nothing.vsh", &error));
  EXPECT_EQ(error, "no shader file nothing.vsh is loaded");

  Shaders_GetColorParams()->exposure = 2;
  *Shaders_TargetFlag(kDrawShadows) = 1;
  Shaders_RevertAll();
  EXPECT_EQ(Shaders_GetShaderSource("sh_world_model.vsh"), modelVertex);
  EXPECT_EQ(Shaders_GetColorParams()->exposure, 0);
  EXPECT_EQ(*Shaders_TargetFlag(kDrawShadows), 0);
  EXPECT_EQ(DrawGrey(), Grey(96));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(ShaderLayerTest, AGameTextThatOnlyCompilesWithoutTheApiIsPutBackWithoutIt) {
  // The game's own interface fragment defines a function of the API's name,
  // so the game runs it without the API.
  const std::string own =
      "#ifdef GL_ES\nprecision mediump float;\n#endif\nvarying vec4 v_color;\n"
      "float sl_luma(vec3 c) { return c.g; }\n"
      "void main() {\n  gl_FragColor = vec4(vec3(sl_luma(v_color.rgb)), 1.0);\n}\n";
  StderrCapture start;
  Start({{"shaders/sh_gui_empty.fsh", own}});
  std::string log = start.Take();
  EXPECT_TRUE(LayerContains(log, "shaders: sh_gui_empty.fsh does not compile with the shader API's code")) << log;
  EXPECT_EQ(DrawGrey(), Grey(96));
  // Once the effects are needed it is left as it is, without a word, frame
  // after frame.
  Shaders_GetColorParams()->exposure = 1;
  *Shaders_TargetFlag(kDrawInterface) = 1;
  StderrCapture effects;
  EXPECT_EQ(DrawGrey(), Grey(96));
  EXPECT_EQ(DrawGrey(), Grey(96));
  log = effects.Take();
  EXPECT_FALSE(LayerContains(log, "shaders")) << log;
  Shaders_ResetColorParams();
  Shaders_ResetTargets();

  // A revert of one file and a full revert both put the game's text back
  // in force, built as the game's start built it.
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "full revert" : "one file");
    std::string error;
    ASSERT_TRUE(Shaders_SetShaderSource("sh_gui_empty.fsh", kRedFragment, 1, &error)) << error;
    EXPECT_EQ(DrawGrey(), 0xff0000ffu);
    StderrCapture revert;
    if (all) {
      Shaders_RevertAll();
    } else {
      EXPECT_TRUE(Shaders_RevertShaderFile("sh_gui_empty.fsh", &error)) << error;
    }
    log = revert.Take();
    EXPECT_FALSE(LayerContains(log, "does not compile again")) << log;
    EXPECT_EQ(Shaders_GetShaderSource("sh_gui_empty.fsh"), own);
    EXPECT_EQ(DrawGrey(), Grey(96));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShaderLayerTest, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

}  // namespace
