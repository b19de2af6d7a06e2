// The shader library: the parameter groups' ranges, kinds and messages
// without a GL context; in both GL context kinds over the sample package,
// the mods' post shaders on the frame (an inverting one gives the frame's
// complement), their handles and uniforms, the per-mod limit, and the game's
// shader files replaced, refused and reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Game/Render.h"
#include "Port/Render/ScreenEffects.h"
#include "Port/Render/ShaderParams.h"
#include "Port/Render/Shaders.h"
#include "Port/Scripts/ScriptModFixture.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"

namespace {

// What Run() gives for an error raised on the chunk's first line.
std::string SlError(const std::string& message) { return "error: test:1: " + message; }

// A result of In(), an error without its traceback.
std::string NoTrace(const std::string& result) {
  // rfind from position 0 matches at the start only, so a normal result that has the word further
  // on is returned whole. Without a traceback find gives npos, and substr then keeps the full
  // text.
  if (result.rfind("error: ", 0) != 0) return result;
  return result.substr(0, result.find("\nstack traceback:"));
}

// Covers what needs no drawing. Two mods with empty scripts give two separate places to run code
// in, which shows what the mods share.
class ShaderLibrary : public vktest::ScriptModFixture {
 protected:
  // The parameters belong to the process and would carry over from an earlier test, so they return
  // to their defaults before the scripts start.
  void SetUp() override {
    ScriptModFixture::SetUp();
    Shaders_ResetColorParams();
    Shaders_ResetFxParams();
    Shaders_ResetTargets();
    Install("A", {{"main.lua", ""}});
    Install("B", {{"main.lua", ""}});
    Start();
  }
  static std::string Run(const std::string& mod, const std::string& code) { return NoTrace(In(mod, code)); }
  static std::string Lua(const std::string& code) { return Run("A", code); }
};

TEST_F(ShaderLibrary, ParametersTakeTheirKindsWithinTheirRanges) {
  // The result is a std::string because many are put together by SlError at run time.
  struct Case {
    const char* code;
    std::string result;
  };
  // The order counts: the message lists the names this way, and the stored mode is the place in
  // the list from 0, so night is 1.
  const std::string visions = "none, night, thermal, depth, rainbow, blueprint, matrix";
  // The rows run in order on one set of parameters, and a refused value must leave the earlier one
  // in place. A float 0.1 widened to a double would print as 0.10000000149, so reading back "0.1"
  // needs the shortest digits. The groups are empty tables behind a hidden metatable: next finds
  // nothing in them, and each access goes through the name check.
  const Case cases[] = {
      // The bounds are inside; a float's digits read back as written.
      {"shader.screen.letterbox = 0.45 return shader.screen.letterbox", "0.45"},
      {"shader.world.gamma = 0.05 return shader.world.gamma", "0.05"},
      {"shader.world.stretchX = 0.1 return shader.world.stretchX", "0.1"},
      {"shader.world.hue = -360 return shader.world.hue", "-360.0"},
      {"shader.screen.letterbox = 0.46", SlError("shader.screen.letterbox: 0.46 is out of range (0 to 0.45)")},
      {"shader.screen.pixelate = 65", SlError("shader.screen.pixelate: 65 is out of range (0 to 64)")},
      {"shader.world.fogEnd = 1e300", SlError("shader.world.fogEnd: 1e+300 is out of range (0 to 100000)")},
      {"shader.world.exposure = 0/0 return shader.world.exposure", "error: "},
      // A numeric text is a number; anything else is refused with the range.
      {"shader.screen.blur = '2' return shader.screen.blur", "2.0"},
      {"shader.screen.blur = true", SlError("shader.screen.blur: a number, 0 to 16")},
      {"shader.world.contrast = nil", SlError("shader.world.contrast: a number, 0 to 4")},
      // Colours: nil is white, the alpha is dropped.
      {"shader.world.tint = nil local t = shader.world.tint return t.r .. ' ' .. t.g .. ' ' .. t.b", "1.0 1.0 1.0"},
      {"shader.world.fog = {0.2, 0.4, 0.6, 0.1} local t = shader.world.fog return t.r .. ' ' .. t.g .. ' ' .. t.b",
       "0.2 0.4 0.6"},
      {"shader.screen.outlineColor = 'nothing'",
       SlError("\"nothing\" is not a colour (\"#rrggbb\", \"#rrggbbaa\", a name, or {r, g, b, a} from 0 to 1)")},
      // Switches and vision modes.
      {"shader.screen.mirror = true return shader.screen.mirror", "true"},
      {"shader.screen.vhs = 1", SlError("shader.screen.vhs: true or false")},
      {"shader.targets.shadows = true return shader.targets.shadows", "true"},
      {"shader.targets.terrain = nil", SlError("shader.targets.terrain: true or false")},
      {"shader.world.vision = 'thermal' return shader.world.vision", "thermal"},
      {"shader.world.vision = 'Night'", SlError("shader.world.vision: \"Night\" is not one of " + visions)},
      {"shader.world.vision = 1", "error: test:1: bad argument #3 to 'newindex' (string expected, got number)"},
      // Names: only the parameters, then get, reset and set.
      {"return shader.world.nothing", SlError("shader.world: no field \"nothing\"")},
      {"return shader.targets.Terrain", SlError("shader.targets: no field \"Terrain\"")},
      {"shader.screen.get = 1", SlError("shader.screen: no field \"get\"")},
      {"return shader.screen[1]", SlError("shader.screen: no field \"1\"")},
      {"return next(shader.world)", "nil"},
      {"return getmetatable(shader.world)", "false"},
      {"return type(shader.world.get) .. type(shader.world.reset) .. type(shader.world.set)",
       "functionfunctionfunction"},
      {"shader.world:set{exposure = 2, vision = 'night'} return shader.world.exposure .. shader.world.vision",
       "2.0night"},
      {"return shader.world:set{[1] = 2}", SlError("shader.world:set: the keys are field names")},
      // The files' functions check the name first.
      {"return shader.source('sh_nothing.fsh')",
       SlError("shader.source: no shader file \"sh_nothing.fsh\" is loaded (shader.files() lists them, e.g. "
               "\"sh_world_water.fsh\")")},
      {"return shader.setSource('x', 'y')",
       SlError("shader.setSource: no shader file \"x\" is loaded (shader.files() lists them, e.g. "
               "\"sh_world_water.fsh\")")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string result = Lua(c.code);
    // The bare "error: " marks the NaN row. 0/0 prints as "nan" or "-nan" depending on the
    // platform, so only the text on both sides of it is compared.
    if (c.result == "error: ") {
      EXPECT_EQ(result.rfind("error: test:1: shader.world.exposure: ", 0), 0u) << result;
      EXPECT_NE(result.find(" is out of range (-5 to 5)"), std::string::npos) << result;
    } else {
      EXPECT_EQ(result, c.result);
    }
  }
  // The renderer's own values after all the rows: 0.45 outlived the refused 0.46, and the blur is
  // 2 from the text '2'.
  EXPECT_EQ(Shaders_GetFxParams()->letterbox, 0.45f);
  EXPECT_EQ(Shaders_GetFxParams()->blur, 2.0f);
  // The last accepted mode was night, given through set; the rows with a wrong name or kind
  // changed nothing.
  EXPECT_EQ(Shaders_GetColorParams()->vision, 1);
  EXPECT_EQ(Shaders_GetColorParams()->tint[0], 1.0f);
  // Colours are kept in steps of 1/255: 0.4 * 255 = 102.
  EXPECT_EQ(Shaders_GetColorParams()->fog[1], 102 / 255.0f);
}

TEST_F(ShaderLibrary, GetListsAGroupAndResetTouchesOnlyItsOwn) {
  // Walking the group itself would find nothing, so the fields are counted in the table get()
  // returns. The two counts have to follow when a parameter is added or taken away.
  EXPECT_EQ(Lua("local n = 0 for _ in pairs(shader.world.get()) do n = n + 1 end return n"), "38");
  EXPECT_EQ(Lua("local n = 0 for _ in pairs(shader.screen.get()) do n = n + 1 end return n"), "24");
  EXPECT_EQ(Lua("local t = shader.targets.get() return tostring(t.sky) .. tostring(t.interface)"), "truefalse");
  // The default tint has a green of 0.55, so setting the tint to nil, which gives white, is not
  // the same as resetting it.
  EXPECT_EQ(Lua("local t = shader.world.get() return t.vision .. ' ' .. t.fogStart .. ' ' .. t.tint.g"),
            "none 3000.0 0.55");
  // One value is changed in each of the three groups but only the world's is reset; the next check
  // finds the other two untouched.
  EXPECT_EQ(Lua("shader.world.exposure = 1 shader.screen.blur = 3 shader.targets.interface = true "
                "shader.world.reset() return shader.world.exposure"),
            "0.0");
  EXPECT_EQ(Lua("return shader.screen.blur .. ' ' .. tostring(shader.targets.interface)"), "3.0 true");
  // reset works with a colon and with a dot, so it cannot depend on getting the group as its first
  // argument.
  EXPECT_EQ(Lua("shader.targets:reset() shader.screen.reset() "
                "return shader.screen.blur .. ' ' .. tostring(shader.targets.interface)"),
            "0.0 false");
  // Every mod sees the one set of parameters.
  EXPECT_EQ(Lua("shader.screen.vignette = 1.5 return 1"), "1");
  EXPECT_EQ(Run("B", "return shader.screen.vignette"), "1.5");
}

// ---- in a GL context ----

constexpr int kSize = 64;  // the test window's size in pixels

struct Rgb {
  int r, g, b;
};
// The frame's pattern: red across, green up, blue 128.
Rgb Pattern(int x, int y) { return {x * 4, y * 4, 128}; }

// Runs once for each kind of GL context. A test changes shaders through a mod, draws a known
// pattern with Frame() and compares single pixels, so the whole way from script to screen is
// covered.
class ShaderLibraryGl : public vktest::ScriptModFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  // The context comes first because the steps after it make GL objects. Shader texts are put back
  // before the pipeline is initialised, so that it does not start from a text an earlier test
  // replaced.
  void SetUp() override {
    VKTEST_USE_GAME(0);
    ScriptModFixture::SetUp();
    gl_ = std::make_unique<vktest::GlTestContext>(GetParam());
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<vktest::SampleData>(0);
    ASSERT_TRUE(data_->initialised());
    Shaders_RevertAll();
    {
      // The capture ends with these braces, so whatever is written to stderr later shows again.
      vktest::StderrCapture quiet;
      RenderPipeline::GetInstance()->Initialize();
    }
    Install("A", {{"main.lua", ""}});
    Install("B", {{"main.lua", ""}});
    Start();
  }
  // GL objects can only be deleted while their context exists. The targets and programs are
  // therefore freed here, before the fixture's destructor lets go of the context.
  void TearDown() override {
    ScriptModFixture::TearDown();  // the stop puts the shader layer back while the context lives
    ScreenEffects_FreeTargets();
    vktest::ReleaseRenderPrograms();
  }

  static std::string Run(const std::string& mod, const std::string& code) { return NoTrace(In(mod, code)); }

  // One frame of the pattern through the screen-effect stage; the window's
  // pixels, bottom row first.
  std::vector<std::uint8_t> Frame() {
    // The pattern goes into the pipeline's framebuffer, not the window; ending the frame brings it
    // there, through the post shaders that are on.
    ScreenEffects_BeginFrame(gl_->window());
    glBindFramebuffer(GL_FRAMEBUFFER, RenderPipeline::GetInstance()->targetFramebuffer);
    glViewport(0, 0, kSize, kSize);
    // Gives every pixel its blue: 0.5 of 255 comes to 128. The loop below masks blue out and
    // leaves it as it is.
    glClearColor(0, 0, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // A clear obeys the scissor and the colour mask, so the pattern needs no shader of its own.
    // Each turn writes red into column i and green into row i without touching the other channels:
    // pixel (10, 20) gets red 40 at i = 10 and green 80 at i = 20. The highest value is 63 * 4 =
    // 252, which still fits a byte.
    for (int i = 0; i < kSize; ++i) {
      glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
      glScissor(i, 0, 1, kSize);
      glClearColor(i * 4 / 255.0f, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
      glScissor(0, i, kSize, 1);
      glClearColor(0, i * 4 / 255.0f, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    // Left as they were, mask and scissor would limit later drawing to the green of the top row.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    ScreenEffects_EndFrame();
    std::vector<std::uint8_t> pixels(kSize * kSize * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A row is 64 * 4 = 256 bytes, a multiple of 4, so no padding comes between rows and the
    // vector's size is exact.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  static Rgb At(const std::vector<std::uint8_t>& pixels, int x, int y) {
    // Four bytes a pixel, rows from the bottom: (10, 20) starts at byte (20 * 64 + 10) * 4 = 5160.
    // The alpha is left out.
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kSize + x) * 4];
    return {p[0], p[1], p[2]};
  }
  // The default of 1 allows for rounding when a shader's float result becomes a byte.
  static bool Near(Rgb a, Rgb b, int tolerance = 1) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
  }
  // The GL program objects that exist now (names are small numbers).
  static int LivePrograms() {
    // Taken before and after a refused shader, the count shows whether a program was left behind.
    // Only names below 4096 are looked at, so the comparison holds while names stay under that.
    int live = 0;
    for (GLuint name = 1; name < 4096; ++name) live += glIsProgram(name) == GL_TRUE;
    return live;
  }

  // Members are destroyed in reverse order, so the context, declared first, outlives the sample
  // data.
  std::unique_ptr<vktest::GlTestContext> gl_;
  std::unique_ptr<vktest::SampleData> data_;
};

// screen and uv are not declared here: the shader layer supplies them, and a mod's text can use
// them straight away. The alpha is fixed at 1, so only the colour is inverted.
const char* const kInvertSource = "void main() { gl_FragColor = vec4(1.0 - texture2D(screen, uv).rgb, 1.0); }";

TEST_P(ShaderLibraryGl, AnInvertingPostShaderGivesTheFrameItsComplement) {
  // fx is a global of mod A and stays reachable in the later Run calls, each of which is a chunk
  // of its own.
  Run("A", "fx = shader.post('" + std::string(kInvertSource) + "') return 1");
  // Checked with ASSERT because std::stoi on the next line throws if the answer is an error text.
  ASSERT_EQ(Run("A", "return math.type(fx.id) == 'integer' and fx.id > 0"), "true");
  const int id = std::stoi(Run("A", "return fx.id"));
  EXPECT_EQ(Run("A", "return tostring(fx.enabled) .. tostring(fx.alive)"), "truetrue");
  const std::vector<std::uint8_t> frame = Frame();
  EXPECT_EQ(ScreenEffects_LastDrawCount(), 1);
  // A sample of the frame is enough. At (10, 21) the pattern is 40, 84, 128 and the inverted pixel
  // has to be 215, 171, 127.
  for (int y = 0; y < kSize; y += 3) {
    for (int x = 0; x < kSize; x += 5) {
      const Rgb p = Pattern(x, y);
      ASSERT_TRUE(Near(At(frame, x, y), {255 - p.r, 255 - p.g, 255 - p.b})) << x << "," << y;
    }
  }

  // A source that does not compile answers with its own first line and
  // leaves the chain as it was.
  const int programs = LivePrograms();
  const std::string broken = Run("A", "local h, e = shader.post('void main() { gl_FragColor = oops; }', 'broken') "
                                     "return tostring(h) .. '|' .. e");
  EXPECT_EQ(broken.rfind("nil|shader.post: ", 0), 0u) << broken;
  EXPECT_NE(broken.find("0:1("), std::string::npos) << broken;
  EXPECT_EQ(Shaders_PostShaderIds(), (std::vector<int>{id}));
  // The failed shader's program must be gone too, or each try of a mod would leave one behind.
  EXPECT_EQ(LivePrograms(), programs);

  // Switched off, the frame goes straight to the window.
  EXPECT_EQ(Run("A", "fx.enabled = false return tostring(fx.enabled)"), "false");
  const std::vector<std::uint8_t> plain = Frame();
  // No pass is drawn at all, so the pixel below is compared with a tolerance of 0.
  EXPECT_EQ(ScreenEffects_LastDrawCount(), 0);
  EXPECT_TRUE(Near(At(plain, 10, 20), Pattern(10, 20), 0));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(ShaderLibraryGl, HandlesSetUniformsAndRaiseOnceRemoved) {
  // The two backslashes leave \n for Lua, which makes it a line break in the shader. The uniform
  // fills red and green while blue comes from the frame, so one pixel shows both the values set
  // and the picture.
  Run("A", "fx = shader.post('uniform vec2 level;\\n"
          "void main() { gl_FragColor = vec4(level, texture2D(screen, uv).b, 1.0); }', 'level') return 1");
  // The id is kept in a global of its own, to compare with the handle's after the removal.
  ASSERT_EQ(Run("A", "id = fx.id return math.type(id) == 'integer' and id > 0"), "true");
  struct Case {
    const char* code;
    std::string result;
  };
  // One uniform can be given as plain numbers, as a list or as a colour table. With the colon call
  // Lua leaves the handle out of its argument count, so 'x' is argument 2; called with a dot, the
  // table stands in the handle's place and is refused by its type.
  const Case cases[] = {
      {"fx:set('level', 0.25, 0.75) return 1", "1"},
      {"fx:set('level', {0.25, 0.75}) return 1", "1"},
      {"fx:set('level', {r = 0.25, g = 0.75}) return 1", "1"},
      {"fx:set('level')", SlError("fx:set(\"level\"): a uniform takes 1 to 4 numbers")},
      {"fx:set('level', {})", SlError("fx:set(\"level\"): a uniform takes 1 to 4 numbers")},
      {"fx:set('level', 'x')", "error: test:1: bad argument #2 to 'set' (number expected, got string)"},
      {"fx:set('nothing', 1)", SlError("fx:set(\"nothing\"): the shader has no uniform \"nothing\" (or does not "
                                       "use it)")},
      {"return fx.colour", SlError("post shader: no field \"colour\" (enabled, id, alive, set, remove)")},
      {"fx.id = 2", SlError("post shader: only \"enabled\" can be set")},
      {"fx.enabled = 1", "error: test:1: bad argument #3 to 'newindex' (boolean expected, got number)"},
      {"return fx.remove({})", "error: test:1: bad argument #1 to 'remove' (veldrakken.shader.post expected, got "
                               "table)"},
      {"return getmetatable(fx)", "false"},
      {"return tostring(fx):match('^post shader: ') ~= nil", "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Run("A", c.code), c.result);
  }
  EXPECT_EQ(Run("A", "fx:set('level', 0.25, 0.75) return 1"), "1");
  const std::vector<std::uint8_t> frame = Frame();
  // 0.25 * 255 = 63.75 gives 64 and 0.75 * 255 = 191.25 gives 191. The pattern has 120 in both
  // channels here, so the values can only come from the uniform.
  EXPECT_TRUE(Near(At(frame, 30, 30), {64, 191, 128})) << At(frame, 30, 30).r << " " << At(frame, 30, 30).g;

  // Removed: the handle stays a value whose functions say so.
  EXPECT_EQ(Run("A", "return fx:remove()"), "true");
  // A second removal answers false and raises nothing, so a mod may remove without asking first.
  // Reading alive, enabled and id still works too; setting enabled or a uniform raises.
  EXPECT_EQ(Run("A", "return fx:remove()"), "false");
  EXPECT_EQ(Run("A", "return tostring(fx.alive) .. tostring(fx.enabled) .. tostring(fx.id == id)"), "falsefalsetrue");
  EXPECT_EQ(Run("A", "fx.enabled = true"), SlError("post shader: it was removed"));
  EXPECT_EQ(Run("A", "fx:set('level', 1, 1)"), SlError("fx:set(\"level\"): the post shader was removed"));
  EXPECT_TRUE(Shaders_PostShaderIds().empty());
}

// Every post shader is a pass over each frame: a mod keeps at most 16, and
// the one refused makes no GL program.
TEST_P(ShaderLibraryGl, AModHasAtMostSixteenPostShaders) {
  // The handles are kept in a global list, since the first one is removed further down.
  EXPECT_EQ(Run("A", "list = {} for i = 1, 16 do list[i] = shader.post('" + std::string(kInvertSource) +
                        "') end return #list"),
            "16");
  const int programs = LivePrograms();
  // Reaching the limit is answered with nil and a message, as a failed compile is; it does not
  // stop the script.
  EXPECT_EQ(Run("A", "local h, e = shader.post('" + std::string(kInvertSource) + "') return tostring(h) .. '|' .. e"),
            "nil|shader.post: a mod has at most 16 post shaders (remove one first)");
  EXPECT_EQ(LivePrograms(), programs);
  EXPECT_EQ(Shaders_PostShaderIds().size(), 16u);
  // Another mod has its own sixteen; a removed one makes room again. The
  // ids go on from the process's first, one a post shader.
  const int first = std::stoi(Run("A", "return list[1].id"));
  // The next id is first + 16, so the refused shader used none up.
  EXPECT_EQ(Run("B", "return shader.post('" + std::string(kInvertSource) + "').id"), std::to_string(first + 16));
  // The removed shader's id is not given out again, so an old handle cannot come to mean a new
  // shader.
  EXPECT_EQ(Run("A", "list[1]:remove() return shader.post('" + std::string(kInvertSource) + "').id"),
            std::to_string(first + 17));
  // Leads from a post shader's id to the index of the mod that owns it.
  EXPECT_EQ(Shaders_FindPostShader(first + 17), IndexOf("A"));
}

TEST_P(ShaderLibraryGl, ShaderFilesAreReplacedRefusedAndReset) {
  // Strictly rising names also rule out duplicates. A failed assert would give an error text in
  // place of "true".
  EXPECT_EQ(Run("A", "local f = shader.files() for i = 2, #f do assert(f[i - 1] < f[i]) end return #f > 30"), "true");
  // A program is named after its two files, vertex before fragment. The target is the group that
  // shader.targets switches.
  EXPECT_EQ(Run("A", "for _, p in ipairs(shader.programs()) do if p.name == 'sh_world_model:sh_world_model_nodiscard' "
                    "then return p.vertex .. ' ' .. p.fragment .. ' ' .. p.target end end"),
            "sh_world_model.vsh sh_world_model_nodiscard.fsh models");
  EXPECT_EQ(Run("A", "return shader.source('sh_world_water.fsh') == shader.original('sh_world_water.fsh')"), "true");

  // A text with an error keeps the water's program and text.
  GraphicsEffect* water = RenderPipeline::GetInstance()->programs[kProgramWorldWater];
  ASSERT_NE(water, nullptr);
  ASSERT_TRUE(water->Apply());  // linked on first use
  // Kept to compare after the refusal: the same GL program must still be in use and linked.
  const GLuint program = water->GetProgram();
  const std::string refused = Run("A", "local ok, e = shader.setSource('sh_world_water.fsh', 'void main() { oops; }') "
                                      "return tostring(ok) .. '|' .. e");
  EXPECT_EQ(refused.rfind("false|shader.setSource(\"sh_world_water.fsh\"): ", 0), 0u) << refused;
  // What follows the prefix is the driver's message, whose wording differs, so only its presence
  // is checked.
  EXPECT_GT(refused.size(), std::string("false|shader.setSource(\"sh_world_water.fsh\"): ").size());
  EXPECT_EQ(water->GetProgram(), program);
  EXPECT_TRUE(water->Apply());
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_TRUE);
  EXPECT_EQ(Run("A", "return shader.source('sh_world_water.fsh') == shader.original('sh_world_water.fsh')"), "true");

  // Accepted replacements, one of a file two programs share; an unchanged
  // file reverts at once.
  EXPECT_EQ(Run("A", "return shader.revert('sh_gui_empty.fsh')"), "true");
  // An added comment changes the text but not the picture, so the replacement is sure to compile
  // and can still be told apart. The text is kept in a global to set it a second time later.
  EXPECT_EQ(Run("A", "water = shader.source('sh_world_water.fsh') .. '\\n// changed\\n' "
                    "return shader.setSource('sh_world_water.fsh', water)"),
            "true");
  EXPECT_EQ(Run("A", "return shader.setSource('sh_world_model.vsh', shader.source('sh_world_model.vsh') .. '\\n')"),
            "true");
  EXPECT_EQ(Run("A", "return shader.source('sh_world_water.fsh') == water"), "true");
  EXPECT_EQ(Run("A", "return shader.revert('sh_world_water.fsh')"), "true");
  EXPECT_EQ(Run("A", "return shader.source('sh_world_water.fsh') == shader.original('sh_world_water.fsh')"), "true");
  // Replaced again after the revert, so that the reset has work to do: the water and the model's
  // vertex file both differ from their own texts at this point.
  EXPECT_EQ(Run("A", "return shader.setSource('sh_world_water.fsh', water)"), "true");

  // The reset gives every file its own text, the parameters their defaults
  // and empties the chain.
  EXPECT_EQ(Run("A", "shader.post('" + std::string(kInvertSource) + "') shader.world.exposure = 2 "
                    "shader.targets.interface = true return 1"),
            "1");
  // Counts over all the files, so one left replaced shows up as a number other than 0.
  EXPECT_EQ(Run("A", "shader.reset() local changed = 0 for _, f in ipairs(shader.files()) do "
                    "if shader.source(f) ~= shader.original(f) then changed = changed + 1 end end "
                    "return changed .. ' ' .. shader.world.exposure .. ' ' .. tostring(shader.targets.interface)"),
            "0 0.0 false");
  EXPECT_TRUE(Shaders_PostShaderIds().empty());
  // Asked once at the end: GL keeps an error until it is read, so this covers the calls made
  // before it in the test.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShaderLibraryGl, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

}  // namespace
