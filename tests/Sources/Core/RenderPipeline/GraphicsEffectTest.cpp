// The game's shader programs over the sample shader set, in both GL
// context kinds: every program builds and links, and each failure is
// reported and kept to its own program.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Game/Render.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"

using vktest::GlTestContext;
using vktest::SampleData;
using vktest::StderrCapture;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The vertex attributes each program's drawing code points.
const std::map<std::string, std::vector<const char*>> kAttributes = {
    {"sh_world_compas", {"input_position", "input_texCoord"}},
    {"sh_gui_sprite", {"input_position", "input_texCoord", "input_color"}},
    {"sh_world_sky_plane", {"input_position", "input_texCoord", "input_color"}},
    {"sh_model_diffuse", {"input_position", "input_texCoord"}},
    {"sh_world_model_shadow", {"input_position", "input_texCoord"}},
    {"sh_world_model_shadow:sh_world_model_shadow_blend", {"input_position", "input_texCoord"}},
    {"sh_world_particles", {"input_position", "input_texCoord", "input_color"}},
    {"sh_world_terrain", {"input_position", "input_texCoord"}},
    {"sh_world_terrain_simple", {"input_position", "input_texCoord"}},
    {"sh_world_terrain_underwater", {"input_position"}},
    {"sh_world_water", {"input_position", "input_color"}},
    {"sh_world_water_underwater", {"input_position", "input_color"}},
    {"sh_world_model", {"input_position", "input_texCoord", "input_shades"}},
    {"sh_world_model:sh_world_model_nodiscard", {"input_position", "input_texCoord", "input_shades"}},
    {"sh_world_model_simple", {"input_position", "input_texCoord", "input_shades"}},
    {"sh_world_model_simple:sh_world_model_simple_nodiscard", {"input_position", "input_texCoord", "input_shades"}},
    {"sh_world_sprite", {"input_position", "input_texCoord", "input_color"}},
    {"sh_world_sprite:sh_world_sprite_blend", {"input_position", "input_texCoord", "input_color"}},
    {"sh_world_sprite_blend_nobranch", {"input_position", "input_texCoord", "input_color"}},
    {"sh_world_grass", {"input_position", "input_tc", "input_params"}},
    {"sh_world_grass:sh_world_grass_blend", {"input_position", "input_tc", "input_params"}},
    {"sh_world_grass_blend_nobranch", {"input_position", "input_tc", "input_params"}},
    {"sh_gui_empty", {"input_position", "input_color"}},
};

// Uniforms each program's drawing code sets.
const std::map<std::string, std::vector<const char*>> kUniforms = {
    {"sh_gui_sprite", {"input_mvp", "input_texture"}},
    {"sh_gui_empty", {"input_mvp"}},
    {"sh_model_diffuse", {"input_mvp", "input_texture", "input_tex_scale", "input_color"}},
    {"sh_world_model",
     {"input_mvp", "input_texture", "input_texture_detail", "input_tex_scale", "input_color", "input_sky_color",
      "input_fog_params", "input_water_level"}},
    {"sh_world_model_shadow", {"input_mvp", "input_texture", "input_tex_scale", "input_shadow"}},
    {"sh_world_particles", {"input_mvp", "input_texture", "input_tex_scale", "input_ambient_color"}},
    {"sh_world_sky_plane", {"input_mvp", "input_texture", "input_tex_scale"}},
    {"sh_world_terrain",
     {"input_mvp", "input_tex_scale", "input_cam_pos", "input_light_color", "input_shadows_color",
      "input_water_level", "input_sky_color", "input_fog_params", "input_time", "input_texture",
      "input_texture_shadowmap", "input_texture_clouds", "input_texture_detail", "input_texture_shadows"}},
    {"sh_world_terrain_underwater", {"input_mvp", "input_cam_pos", "input_water_level"}},
    {"sh_world_water",
     {"input_mvp", "input_cam_pos", "input_resolution", "input_sky_color", "input_fog_params",
      "input_texture_reflection", "input_texture_underwater"}},
    {"sh_world_sprite",
     {"input_mvp", "input_tex_scale", "input_cam_pos", "input_light_color", "input_shadows_color", "input_sky_color",
      "input_fog_params", "input_water_level", "input_texture"}},
    {"sh_world_grass",
     {"input_mvp", "input_cam_pos", "input_light_color", "input_shadows_color", "input_sky_color", "input_fog_params",
      "input_water_level", "input_time", "input_wind", "input_texture_tiles", "input_texture_grass",
      "input_texture_shadowmap", "input_texture_clouds", "input_texture_shadows"}},
};

// Each test body runs once per GL context kind, whose name is the parameter. The bodies call Start
// themselves instead of leaving it to SetUp, because the extra files differ from test to test.
class GraphicsEffectTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The sample package of the first game: the second game's process skips.
  void SetUp() override { VKTEST_USE_GAME(0); }
  // The files argument maps paths to contents that are added to the sample data. Shaders are then
  // asked for by bare name: "t/mismatch.vsh" is found as "mismatch", whatever its directory.
  void Start(const std::map<std::string, std::string>& files = {}) {
    gl_ = std::make_unique<GlTestContext>(GetParam());
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<SampleData>(0, files);
    ASSERT_TRUE(data_->initialised());
  }
  void TearDown() override {
    // The programs belong to the GL context, so they are released while it still exists. When
    // SetUp skips the test, Start has not run and gl_ is null, hence the first condition.
    if (gl_ && gl_->ok()) vktest::ReleaseRenderPrograms();
  }
  // Members are destroyed in reverse order, so the sample data goes before the context; keep gl_
  // declared first.
  std::unique_ptr<GlTestContext> gl_;
  std::unique_ptr<SampleData> data_;
};

TEST_P(GraphicsEffectTest, TheRenderPipelineBuildsEveryProgramOfTheSampleSet) {
  Start();
  // Capture begins before Initialize so that messages from building the programs are part of the
  // log examined at the end.
  StderrCapture err;
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  pipeline->Initialize();
  for (int i = 0; i < kProgramCount; ++i) {
    GraphicsEffect* effect = pipeline->programs[i];
    ASSERT_NE(effect, nullptr) << kRenderProgramFiles[i].vertex << ":" << kRenderProgramFiles[i].fragment;
    // Linking happens in Apply, and locations can be asked for only after it, so this has to come
    // before the lookups below.
    ASSERT_TRUE(effect->Apply()) << effect->GetName();
    // at() throws for a name that is not in the table, so a program added to the pipeline needs an
    // entry in kAttributes.
    for (const char* name : kAttributes.at(effect->GetName()))
      EXPECT_GE(effect->GetAttribLocation(name), 0) << effect->GetName() << " " << name;
    // Uniforms are optional, unlike attributes. The lookup uses the full name, so
    // "sh_world_model:sh_world_model_nodiscard" does not match the entry "sh_world_model" and has
    // just its attributes checked.
    auto uniforms = kUniforms.find(effect->GetName());
    if (uniforms == kUniforms.end()) continue;
    for (const char* name : uniforms->second)
      EXPECT_GE(effect->GetUniformLocation(name), 0) << effect->GetName() << " " << name;
  }
  EXPECT_EQ(pipeline->programs[kProgramWorldModelNodiscard]->GetName(), "sh_world_model:sh_world_model_nodiscard");
  // GL holds an error until it is read, so one query here can reveal a failure from any earlier
  // point of the loop.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  std::string log = err.Take();
  EXPECT_FALSE(Contains(log, "E/")) << log;
}

// Only the fragment stage is replaced, so the program must combine the usual vertex shader with
// the game's own fragment shader. The log has to name the mod's file and must not carry the
// general compile error, which is kept for shaders that have no replacement.
TEST_P(GraphicsEffectTest, AModShaderThatDoesNotCompileGivesWayToTheGamesOwn) {
  // "mods/..." sorts before "shaders/...", so the index serves the mod's file.
  Start({{"mods/broken/sh_gui_empty.fsh", "void main() { this is not glsl; }\n"}});
  StderrCapture err;
  std::unique_ptr<GraphicsEffect> effect(GraphicsEffect::Create("sh_gui_empty"));
  std::string log = err.Take();
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(effect->Apply());
  EXPECT_TRUE(Contains(log, "shaders: the mod's sh_gui_empty.fsh does not compile, the game's own is used: ")) << log;
  EXPECT_FALSE(Contains(log, "Shader compilation error")) << log;
}

// Here the broken source has the path of the game's own shader instead of one under mods/, so
// there is nothing to fall back on. The program's slot stays null while another program is still
// built, and the general error names the file.
TEST_P(GraphicsEffectTest, AVertexShaderThatDoesNotCompileFailsOnlyItsProgram) {
  Start({{"shaders/sh_gui_empty.vsh", "attribute vec2 input_position;\nvoid main() { gl_Position = oops; }\n"}});
  StderrCapture err;
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  pipeline->Initialize();
  std::string log = err.Take();
  EXPECT_EQ(pipeline->programs[kProgramGuiEmpty], nullptr);
  EXPECT_NE(pipeline->programs[kProgramGuiSprite], nullptr);
  EXPECT_TRUE(Contains(log, "Shader compilation error: Name: 'sh_gui_empty.vsh'.")) << log;
  // No expectation follows: the check is that the call returns although the program's pointer is
  // null.
  pipeline->RenderBrightenOverlay();  // a missing program draws nothing
}

TEST_P(GraphicsEffectTest, LocationsAreCachedAndALinkFailureIsReportedOnce) {
  // The varying v is a vec2 in one stage and a vec3 in the other. Each source is valid alone, so
  // the mismatch appears only when the two are linked.
  Start({{"t/mismatch.vsh", "attribute vec2 p;\nvarying vec2 v;\nvoid main() { v = p; gl_Position = vec4(p, 0.0, 1.0); }\n"},
         {"t/mismatch.fsh",
          "#ifdef GL_ES\nprecision mediump float;\n#endif\nvarying vec3 v;\nvoid main() { gl_FragColor = vec4(v, 1.0); }\n"}});
  std::unique_ptr<GraphicsEffect> sprite(GraphicsEffect::Create("sh_gui_sprite"));
  ASSERT_NE(sprite, nullptr);
  sprite->GetUniformLocation("input_mvp");  // asked before the link: dropped then
  ASSERT_TRUE(sprite->Apply());
  // A location looked up before linking is meaningless, and keeping it would hide the real one
  // afterwards. Apply therefore has to empty the cache when it links.
  EXPECT_TRUE(sprite->m_uniformCache.empty());
  EXPECT_GE(sprite->GetUniformLocation("input_mvp"), 0);
  EXPECT_EQ(sprite->GetUniformLocation("not_there"), -1);
  // Absent names are cached too: -1 is a stored answer, so the repeated question below gives the
  // same result from an entry that already exists.
  EXPECT_EQ(sprite->m_uniformCache.count("not_there"), 1u);
  EXPECT_EQ(sprite->GetUniformLocation("not_there"), -1);

  std::unique_ptr<GraphicsEffect> broken(GraphicsEffect::Create("mismatch"));
  ASSERT_NE(broken, nullptr);  // both stages compile; the link fails
  StderrCapture err;
  EXPECT_FALSE(broken->Apply());
  // The second call must fail like the first but stay silent. Drawing code may call Apply again
  // and again, and the search from first + 1 proves that the message was written once.
  EXPECT_FALSE(broken->Apply());
  std::string log = err.Take();
  std::size_t first = log.find("glLinkProgram failed! Message: ");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("glLinkProgram failed!", first + 1), std::string::npos) << log;

  StderrCapture missing;
  // The first call fails on the vertex file. The second finds mismatch.vsh and fails on the
  // separately named fragment file. The two messages are worded differently, so both texts are
  // checked exactly.
  EXPECT_EQ(GraphicsEffect::Create("no_such_shader"), nullptr);
  EXPECT_EQ(GraphicsEffect::Create("mismatch", "no_such_shader"), nullptr);
  log = missing.Take();
  EXPECT_TRUE(Contains(log, "Failed to open shader file: 'no_such_shader.vsh'.")) << log;
  EXPECT_TRUE(Contains(log, "Failed to open shader file! Name: 'no_such_shader.fsh'.")) << log;
}

// TEST_P bodies do not run without an instantiation; this one creates a set of tests for each
// entry of kGlKinds, with GlKindName supplying the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Kinds, GraphicsEffectTest, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

}  // namespace
