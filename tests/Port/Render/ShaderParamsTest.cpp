// The shader API's rule for a shader's main, and the shader parameters:
// their tables, the changed flag and the once-a-frame packing, on the CPU.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Port/Render/ShaderParams.h"
#include "Port/Render/Shaders.h"

namespace {

// Checks on the CPU, with no drawing, how a shader's source gets the API text appended and how the
// parameter blocks become packed uniform arrays. The parameter tests write straight into the
// shared parameter blocks, call Shaders_PackParams with a time in seconds, and read the result
// back. Because those blocks outlive a test, the fixture resets both before and after each one.
// This constant is the line expected between the renamed source and the appended API text.
const char* const kMarker = "// ---- the port's shader API (src/Port/Render/Shaders) ----";

// Spaces and tabs may separate void from main but a line break may not, while line breaks are
// accepted between main and its bracket. Each source runs as both a vertex and a fragment shader.
TEST(ShaderApi, TheMainDefinitionIsRecognisedByItsRule) {
  struct Case {
    const char* source;
    bool found;
    const char* renamed;  // the text before the API text, when found
  } cases[] = {
      {"void main() {}", true, "void sl_orig_main() {}"},
      {"void main(void) { x; }", true, "void sl_orig_main(void) { x; }"},
      {"void  main() {}", true, "void  sl_orig_main() {}"},
      {"void\tmain\r\n\t(\n) {}", true, "void\tsl_orig_main\r\n\t(\n) {}"},
      {"float f;\nvoid main () {}\n", true, "float f;\nvoid sl_orig_main () {}\n"},
      {"void mainly() {}", false, nullptr},
      {"void mainImage() {}", false, nullptr},
      {"voidmain() {}", false, nullptr},
      {"void\nmain() {}", false, nullptr},
      {"main() {}", false, nullptr},
      {"void x; main() {}", false, nullptr},
      {"void main;", false, nullptr},
      {"attribute vec2 p;", false, nullptr},
      // The rule does not skip comments: the comment's main is renamed.
      {"// void main() here\nvoid main() {}", true, "// void sl_orig_main() here\nvoid main() {}"},
      // Only the first that passes changes.
      {"void main() {}\nvoid main() {}", true, "void sl_orig_main() {}\nvoid main() {}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    for (bool fragment : {false, true}) {
      // Starts as the wrong answer, so a call that never writes the flag fails the test.
      bool found = !c.found;
      const std::string out = Shaders_InjectApi(c.source, fragment, &found);
      EXPECT_EQ(found, c.found);
      if (!c.found) {
        EXPECT_EQ(out, c.source);
        continue;
      }
      const std::string head = std::string(c.renamed) + "\n\n" + kMarker + "\n";
      // Must stop here on a mismatch: substr below throws when the output is shorter than the
      // head.
      ASSERT_EQ(out.compare(0, head.size(), head), 0) << out;
      const std::string api = out.substr(head.size());
      // Each stage declares its own uniform array and must not mention the other stage's.
      EXPECT_NE(api.find(fragment ? "uniform SL_P vec4 sl_f[9];" : "uniform highp vec4 sl_v[4];"), std::string::npos);
      EXPECT_EQ(api.find(fragment ? "sl_v[" : "sl_f["), std::string::npos);
    }
  }
}

class ShaderParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shaders_ResetColorParams();
    Shaders_ResetFxParams();
  }
  void TearDown() override { SetUp(); }
  static ShaderParams& world() { return *Shaders_GetColorParams(); }
  static ScreenEffectParams& fx() { return *Shaders_GetFxParams(); }
  // Holds the values of the last Shaders_PackParams call, so a test packs again after changing a
  // parameter.
  static const PackedShaderParams& packed() { return Shaders_Packed(); }
};

TEST_F(ShaderParamsTest, TablesNameEveryParameterInBlockOrder) {
  const auto worldRows = Shaders_BuildWorldParamTable();
  ASSERT_EQ(worldRows.size(), 38u);
  EXPECT_EQ(worldRows.front().name, "exposure");
  EXPECT_EQ(worldRows.back().name, "snap");
  const char* p = reinterpret_cast<const char*>(&world());
  // The running sum of row sizes: a colour is three floats, 12 bytes, and other rows take 4. It
  // must end at sizeof(ShaderParams), so a field added without a row fails.
  std::ptrdiff_t offset = 0;
  for (const ParamDef& row : worldRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(reinterpret_cast<const char*>(row.value) - p, offset);  // block order, no gaps
    offset += row.kind == Color ? 12 : 4;
    const bool colour = row.name == "tint" || row.name == "fog" || row.name == "sonar";
    EXPECT_EQ(row.kind, colour ? Color : row.name == "vision" ? Vision : Number);
    if (row.kind == Number) {
      EXPECT_LT(row.minimum, row.maximum);
    }
  }
  EXPECT_EQ(offset, static_cast<std::ptrdiff_t>(sizeof(ShaderParams)));

  const auto screenRows = Shaders_BuildScreenParamTable();
  ASSERT_EQ(screenRows.size(), 24u);
  const char* s = reinterpret_cast<const char*>(&fx());
  offset = 0;
  for (const ParamDef& row : screenRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(reinterpret_cast<const char*>(row.value) - s, offset);
    offset += row.kind == Color ? 12 : row.kind == Bool ? 1 : 4;
  }
  // The sum is 95 bytes, which is no multiple of a float's size, so it is compared with a count
  // and not with the padded sizeof.
  EXPECT_EQ(offset, 23 * 4 + 3);  // 23 floats, then the three switches
  EXPECT_EQ(screenRows[8].name, "outlineColor");
  EXPECT_EQ(screenRows[8].kind, Color);
  EXPECT_EQ(screenRows.back().name, "vhs");
  EXPECT_EQ(screenRows.back().kind, Bool);
}

TEST_F(ShaderParamsTest, TheChangedFlagComparesBytes) {
  Shaders_PackParams(1.0);
  EXPECT_FALSE(packed().changed);
  world().exposure = 0.5f;
  Shaders_PackParams(1.0);
  EXPECT_TRUE(packed().changed);
  // Back at the default the flag clears, although the previous pack held 0.5: the comparison is
  // with the defaults, not with the last pack.
  world().exposure = 0;
  Shaders_PackParams(1.0);
  EXPECT_FALSE(packed().changed);
  // Equal to 0 under ==, but its sign bit differs, so only a byte comparison sees the change.
  world().exposure = -0.0f;
  Shaders_PackParams(1.0);
  EXPECT_TRUE(packed().changed);
}

TEST_F(ShaderParamsTest, ScreenEffectsSwitchOnAboveTheirThresholds) {
  EXPECT_FALSE(ScreenEffects_AnyActive());
  struct Case {
    float ScreenEffectParams::*field;
    float value;
    bool active;
  } cases[] = {
      {&ScreenEffectParams::pixelate, 1, false},      {&ScreenEffectParams::pixelate, 1.01f, true},
      {&ScreenEffectParams::halftone, 1, false},      {&ScreenEffectParams::halftone, 1.01f, true},
      {&ScreenEffectParams::kaleidoscope, 1.5f, false}, {&ScreenEffectParams::kaleidoscope, 1.6f, true},
      {&ScreenEffectParams::barrel, -0.5f, true},     {&ScreenEffectParams::barrel, NAN, true},
      {&ScreenEffectParams::bloomThreshold, 0.9f, false}, {&ScreenEffectParams::outlineThreshold, 1, false},
      {&ScreenEffectParams::letterbox, 0.1f, true},   {&ScreenEffectParams::blur, 0.01f, true},
  };
  for (const Case& c : cases) {
    // Without this reset an effect left on by an earlier case would make a later inactive one
    // fail.
    Shaders_ResetFxParams();
    fx().*c.field = c.value;
    EXPECT_EQ(ScreenEffects_AnyActive(), c.active) << c.value;
  }
  Shaders_ResetFxParams();
  // A colour or a threshold only tunes an effect and switches none on.
  fx().outlineColor[0] = 1;
  EXPECT_FALSE(ScreenEffects_AnyActive());
  fx().mirror = true;
  EXPECT_TRUE(ScreenEffects_AnyActive());
  Shaders_ResetFxParams();
  fx().bloomThreshold = 0.3f;
  Shaders_PackParams(0);
  EXPECT_FLOAT_EQ(packed().u_p[2][3], 0.3f);
}

TEST_F(ShaderParamsTest, PackingGuardsItsDivisorsAndFollowsTheClock) {
  world().fogStart = 5000;
  world().fogEnd = 100;
  world().gamma = 0;
  world().sonarWidth = 0;
  world().depthRange = 0;
  world().vision = 3;
  world().hue = 180;
  Shaders_PackParams(2.0);
  // The end lies before the start, so it is packed as start + 1, 5000 + 1, which keeps their
  // difference above zero.
  EXPECT_FLOAT_EQ(packed().sl_f[6][1], 5001);
  EXPECT_FLOAT_EQ(packed().sl_f[0][3], 0.05f);
  EXPECT_FLOAT_EQ(packed().sl_f[6][3], 1);
  EXPECT_FLOAT_EQ(packed().sl_f[8][2], 1);
  EXPECT_FLOAT_EQ(packed().sl_f[4][0], 3.0f);
  // Hue is set in degrees and packed in radians: 180 becomes pi.
  EXPECT_NEAR(packed().sl_f[1][3], 3.14159265f, 1e-6);
  EXPECT_FLOAT_EQ(packed().sl_v[0][0], 1);
  EXPECT_FLOAT_EQ(packed().sl_f[0][0], 1);

  // The sonar ring grows by 5000 a second and wraps every 4 seconds.
  Shaders_ResetColorParams();
  for (double t : {0.5, 1.0, 3.9, 4.1, 9.0}) {
    Shaders_PackParams(t);
    // At 4.1 s, 20500 wraps to 500; at 9 s, 45000 wraps to 5000.
    EXPECT_NEAR(packed().sl_f[6][2], std::fmod(5000 * t, 20000.0), 1e-2) << t;
  }
  world().sonarSpeed = 0;
  Shaders_PackParams(3.0);
  EXPECT_EQ(packed().sl_f[6][2], 0);

  // The shake holds for each 1/30 s and is 0 without shake.
  Shaders_PackParams(10.01);
  EXPECT_EQ(packed().sl_v[2][2], 0);
  EXPECT_EQ(packed().sl_v[2][3], 0);
  world().shake = 2;
  // 10.001 and 10.03 times 30 give 300.03 and 300.9, both in step 300, so the offsets match
  // exactly; 10.04 gives 301.2, the next step.
  Shaders_PackParams(10.001);
  const float x = packed().sl_v[2][2], y = packed().sl_v[2][3];
  EXPECT_NE(x, 0);
  EXPECT_NE(x, y);
  EXPECT_LE(std::fabs(x), 0.05f);
  Shaders_PackParams(10.03);
  EXPECT_EQ(packed().sl_v[2][2], x);
  EXPECT_EQ(packed().sl_v[2][3], y);
  Shaders_PackParams(10.04);
  EXPECT_NE(packed().sl_v[2][2], x);
}

}  // namespace
