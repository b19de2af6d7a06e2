// Bitmap fonts: reading the font files (sample and fixtures), the laid-out
// glyph quads (line breaks, alignment, colour codes, culling, the quad
// cap) and text measurement.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Core/AppCore.h"
#include "Game/Game.h"
#include "Core/Font.h"
#include "Core/TextureManager.h"
#include "Core/UIRenderer.h"
#include "Support/GlTestContext.h"
#include "Support/TestSupport.h"

using vktest::GlTestContext;
using vktest::SampleData;
using vktest::StderrCapture;

namespace {

// Builds the text of a small bitmap font whose numbers the tests below add up by hand. commonExtra
// lands behind pages=1, so passing pages=2 repeats that key on one line. kernings sets the
// declared count alone: two kerning lines follow whatever it says. Glyph 72 (H) sits 1000 units
// above its line, 87 (W) has an odd advance for the rounding of centred lines, 196 is a code above
// 127, and 300 does not fit a byte.
std::string FixtureFont(const std::string& commonExtra = "", const std::string& infoExtra = "unicode=0",
                        int kernings = 2) {
  return "info face=\"Fixture\" size=20 " + infoExtra +
         " padding=0,0,0,0\n"
         "common lineHeight=20 base=16 scaleW=8 scaleH=8 pages=1 " + commonExtra +
         "\n"
         "page id=0 file=\"white.tga\"\n"
         "chars count=8\n"
         "char id=32  x=0 y=0 width=0  height=0  xoffset=0 yoffset=0     xadvance=5\n"
         "char id=65  x=1 y=2 width=20 height=10 xoffset=1 yoffset=2     xadvance=22 page=0 chnl=15\n"
         "char id=66  x=0 y=0 width=10 height=10 xoffset=0 yoffset=2     xadvance=12\n"
         "char id=67  x=0 y=0 width=10 height=10 xoffset=0 yoffset=2     xadvance=14\n"
         "char id=72  x=0 y=0 width=4  height=4  xoffset=0 yoffset=-1000 xadvance=7\n"
         "char id=87  x=0 y=0 width=10 height=10 xoffset=0 yoffset=0     xadvance=101\n"
         "char id=196 x=0 y=0 width=10 height=10 xoffset=0 yoffset=2     xadvance=12\n"
         "char id=300 x=1 y=1 width=9  height=9  xoffset=0 yoffset=0     xadvance=99\n"
         "kernings count=" + std::to_string(kernings) +
         "\n"
         "kerning first=65 second=66 amount=-2\n"
         "kerning first=196 second=66 amount=-3\n";
}

// Gives the tests a GL context, sample data and a screen of known size. A test calls Start, then
// Fixture if it wants the two fixture fonts, then Print or Measure, and reads the quads back with
// At and LastCount. Start and Fixture belong inside ASSERT_NO_FATAL_FAILURE: a failed ASSERT in a
// helper returns from the helper alone, and the test would run on with null members.
class FontTest : public ::testing::Test {
 protected:
  // The sample package's game, chosen before the test: the other game's
  // process skips it.
  virtual int TestsGame() const { return 0; }
  void SetUp() override { VKTEST_USE_GAME(TestsGame()); }
  // The fonts and their pages go while the test's context is current.
  void TearDown() override {
    // gl_ is still null when the test was skipped or stopped before Start, and the clean-up needs
    // a working context. The fixture's members are destroyed after TearDown, so the context is
    // still there for the two calls below.
    if (!gl_ || !gl_->ok()) return;
    FontManager::GetInstance()->RemoveAllFonts();
    vktest::ReleaseGameGlObjects();
  }
  void Start(int game = 0, const std::map<std::string, std::string>& extra = {}) {
    gl_ = std::make_unique<GlTestContext>("es");
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    vktest::ReleaseGameGlObjects();  // no texture of an earlier test holds a page's name
    std::map<std::string, std::string> files = {{"fonts/fixture.fnt", FixtureFont()},
                                                {"fonts/fixturehd.fnthd", FixtureFont()}};
    // insert keeps the entries already present, so extra can add files but cannot replace the two
    // fixture fonts.
    files.insert(extra.begin(), extra.end());
    data_ = std::make_unique<SampleData>(game, files);
    ASSERT_TRUE(data_->initialised());
    // The expected positions and the culling tests count on a screen 480 units wide and 320 high.
    VirtualScreenSize = {480, 320};
    // Clock time 0 pins the pulsing colour of the #p code, which ColourCodes compares exactly.
    g_clockNow = 0;
    UIRenderer_Init();
    FontManager::GetInstance()->RemoveAllFonts();
  }
  // Both files hold the same text, so whatever differs between the two fonts, such as the scale of
  // 0.5, comes from the file's extension.
  void Fixture() {
    FontManager::GetInstance()->AddFont("fixture");
    FontManager::GetInstance()->AddFont("fixturehd");
    ASSERT_EQ(FontManager::GetInstance()->fonts.size(), 2u);
  }
  // Quad q of the last batch: left, right, bottom, top and its colour.
  struct Quad {
    float left, right, bottom, top;
    color::rgba<unsigned char> colour;
  };
  // A quad takes 8 position floats (x and y of four corners) and 4 colours, so quad 2 of a batch
  // that starts at quad 0 begins at float 16 and colour 8. Corner 0 is bottom left, corner 1
  // bottom right, and corner 2 gives the top. The colour is read from the first corner. There must
  // be a batch, or the index is -1: check LastCount first where that is in doubt.
  static Quad At(int q) {
    const UIBatch& b = UIBatches[UIBatchCount - 1];
    const float* p = UIQuadPositions + (b.firstQuad + q) * 8;
    return {p[0], p[2], p[1], p[5], UIQuadColors[(b.firstQuad + q) * 4]};
  }
  static int LastCount() { return UIBatchCount ? UIBatches[UIBatchCount - 1].quadCount : 0; }
  // Resets the renderer first, so the batches hold this one text and its batch is number 0. The
  // four channels of the default colour differ, which makes a swapped channel show up in a
  // comparison.
  static void Print(float x, float y, const char* text, unsigned flags = 0, const char* font = "fixture",
                    float scale = 1, color::rgba<unsigned char> colour = {10, 20, 30, 40}) {
    UIRenderer_Init();
    FontManager::GetInstance()->PrintText(x, y, scale, colour, text, flags, font, 3);
  }
  // Starts from -1, a size no measured text has here, so a result of -1 tells that GetTextSize
  // wrote nothing.
  static Math::Vector2 Measure(const char* text, const char* font = "fixture") {
    Math::Vector2 size{-1, -1};
    FontManager::GetInstance()->GetTextSize(text, font, size);
    return size;
  }
  std::unique_ptr<GlTestContext> gl_;
  std::unique_ptr<SampleData> data_;
};

TEST_F(FontTest, FixtureFileIsRead) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Fixture());
  const FontRecord* font = FontManager::GetInstance()->FindFont("fixture");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->scale, 1.0f);
  EXPECT_EQ(FontManager::GetInstance()->FindFont("fixturehd")->scale, 0.5f);
  EXPECT_EQ(font->pageFile, "white.tga");
  EXPECT_EQ(font->texture, TextureManager::GetInstance()->GetTextureIndexByName("white.tga"));
  EXPECT_GE(font->texture, 0);
  EXPECT_EQ(font->lineHeight, 20.0f);
  // 1 / 8, from scaleW=8.
  EXPECT_EQ(font->inversePageWidth, 0.125f);
  EXPECT_EQ(font->glyphs['A'].x, 1.0f);
  EXPECT_EQ(font->glyphs['A'].yoffset, 2.0f);
  EXPECT_EQ(font->glyphs['A'].xadvance, 22.0f);
  // 300 & 0xFF is 44, a code the fixture does not define. Had the id been cut to a byte, glyph 44
  // would now have the advance 99 and the width 9.
  EXPECT_EQ(font->glyphs[300 & 0xFF].xadvance, 0.0f);  // id=300 changes no glyph
  EXPECT_EQ(font->glyphs[300 & 0xFF].width, 0.0f);
  EXPECT_EQ(font->kerningCount, 2);
  EXPECT_EQ(font->Kerning('A', 'B'), -2.0f);
  EXPECT_EQ(font->Kerning(0xC4, 'B'), -3.0f);
  // A pair is ordered: the file has A before B, and the reverse finds nothing.
  EXPECT_EQ(font->Kerning('B', 'A'), 0.0f);
  EXPECT_EQ(font->glyphs['A'].kerningCount, 1);
  // The kerning of 0xC4 is the second in the file, so its run starts at index 1, behind the single
  // pair of A.
  EXPECT_EQ(font->glyphs[0xC4].firstKerning, 1);
}

// Covers both sides of the kerning limit: 2048 is refused and 2047 accepted. The two files have
// the same two kerning lines, so the declared count alone decides.
TEST_F(FontTest, RefusedFilesAddNoFont) {
  ASSERT_NO_FATAL_FAILURE(Start(0, {{"fonts/twopages.fnt", FixtureFont("pages=2")},
                                    {"fonts/wide.fnt", FixtureFont("", "unicode=1")},
                                    {"fonts/kerned.fnt", FixtureFont("", "unicode=0", 2048)},
                                    {"fonts/kerned2047.fnt", FixtureFont("", "unicode=0", 2047)}}));
  FontManager* fonts = FontManager::GetInstance();
  StderrCapture log;
  for (const char* name : {"twopages", "wide", "kerned", "nope"}) fonts->AddFont(name);
  EXPECT_TRUE(fonts->fonts.empty());
  fonts->AddFont("kerned2047");
  EXPECT_EQ(fonts->fonts.size(), 1u);
  // Drawing and measuring with a font that was not loaded leave no batch and an untouched size,
  // and log one line each, the two counted at the end.
  Print(0, 0, "A", 0, "nope");
  Math::Vector2 size = Measure("A", "nope");
  EXPECT_EQ(size.x, -1.0f);
  EXPECT_EQ(UIBatchCount, 0);
  const std::string text = log.Take();
  EXPECT_EQ(vktest::CountOf(text, "too many pages in font! Font name: 'twopages'."), 1) << text;
  EXPECT_EQ(vktest::CountOf(text, "unicode fonts are not supported! Font name: 'wide'."), 1) << text;
  EXPECT_EQ(vktest::CountOf(text, "too many kernings in font! Font name: 'kerned'."), 1) << text;
  // The two messages differ by the word "name", so neither search string matches inside the other
  // and the counts stay apart.
  EXPECT_EQ(vktest::CountOf(text, "font 'nope' not found!"), 1) << text;
  EXPECT_EQ(vktest::CountOf(text, "font name 'nope' not found!"), 2) << text;
}

// Numbers beyond an int's range are held to it: a huge glyph code changes
// no glyph, a huge kerning count is too many, NaN counts as 0.
TEST_F(FontTest, NumbersBeyondAnIntAreHeldToItsRange) {
  // The extra glyph lines go in before the kernings, and their advance of 77 is used by no fixture
  // glyph, so finding it anywhere means that one of the codes was turned into a glyph index.
  std::string odd = FixtureFont();
  odd.insert(odd.find("kernings count"),
             "char id=1e10 x=7 width=7 height=7 xadvance=77\n"
             "char id=-1e10 x=7 width=7 height=7 xadvance=77\n"
             "char id=inf x=7 width=7 height=7 xadvance=77\n");
  // A third kerning line, although the file still declares two. The pair is expected below at (0,
  // 0), and the declared pairs must survive it.
  odd += "kerning first=nan second=1e30 amount=-5\n";
  std::string huge = FixtureFont();
  // 16 is the length of "kernings count=2", so the whole entry is swapped.
  huge.replace(huge.find("kernings count=2"), 16, "kernings count=1e10");
  ASSERT_NO_FATAL_FAILURE(Start(0, {{"fonts/odd.fnt", odd}, {"fonts/huge.fnt", huge}}));
  FontManager* fonts = FontManager::GetInstance();
  StderrCapture log;
  fonts->AddFont("huge");
  EXPECT_TRUE(fonts->fonts.empty());
  EXPECT_EQ(vktest::CountOf(log.Take(), "too many kernings in font! Font name: 'huge'."), 1);

  fonts->AddFont("odd");
  ASSERT_EQ(fonts->fonts.size(), 1u);
  const FontRecord& font = fonts->fonts[0];
  for (int c = 0; c < 256; ++c) EXPECT_NE(font.glyphs[c].xadvance, 77.0f) << c;
  EXPECT_EQ(font.Kerning(0, 0), -5.0f);
  EXPECT_EQ(font.Kerning('A', 'B'), -2.0f);
}

TEST_F(FontTest, LinesBreakOneLineHeightApartAtTheirFontsScale) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Fixture());
  // Four characters give three quads, as the line break draws nothing. y is the bottom of the
  // first line: its top is 200 + 20 = 220, and the second line's top is 200.
  Print(100.4f, 200, "AB\nC");
  ASSERT_EQ(LastCount(), 3);
  EXPECT_EQ(UIBatches[0].layer, 3);
  EXPECT_EQ(UIBatches[0].texture, FontManager::GetInstance()->FindFont("fixture")->texture);
  Quad a = At(0), b = At(1), c = At(2);
  EXPECT_EQ(a.left, 101.0f);  // the start x rounded, plus xoffset
  EXPECT_EQ(a.right, 121.0f);
  EXPECT_EQ(a.bottom, 208.0f);  // line top 220 - (2 + 10)
  EXPECT_EQ(a.top, 218.0f);
  EXPECT_EQ(b.left, 120.0f);    // 100 + 22 - 2 (kerning of A, B)
  EXPECT_EQ(c.left, 100.0f);
  EXPECT_EQ(a.top - c.top, 20.0f);
  // The texture rectangle of A in the 8 x 8 page.
  const float* uv = UIQuadTexCoords + UIBatches[0].firstQuad * 8;
  // Left 1 / 8, bottom (2 + 10) / 8, right (1 + 20) / 8, top 2 / 8: v grows downwards from the
  // page's top. The glyph is larger than the page, and its coordinates are expected past 1 without
  // being held to it.
  EXPECT_EQ(uv[0], 0.125f);
  EXPECT_EQ(uv[1], 1.5f);
  EXPECT_EQ(uv[4], 21.0f / 8.0f);
  EXPECT_EQ(uv[5], 0.25f);

  // A "fnthd" font draws at half size: 20 pixels cover 10 units.
  Print(100, 200, "A\nA", 0, "fixturehd");
  // Print has refilled the quad buffers, so the old copy in a must be taken anew.
  a = At(0);
  EXPECT_EQ(a.right - a.left, 10.0f);
  EXPECT_EQ(a.top - At(1).top, 10.0f);
  // The call's scale multiplies the font's: 2 x 0.5 draws the 20 pixels at 20 units.
  Print(100, 200, "A", 0, "fixturehd", 2);
  EXPECT_EQ(At(0).right - At(0).left, 20.0f);
}

TEST_F(FontTest, AlignmentMovesEachLine) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Fixture());
  struct Case {
    unsigned flags;
    float left;
  };
  // A line of width 101: centred it moves 51 (50.5 rounded away from zero).
  for (const Case& c : {Case{0, 200}, Case{1, 99}, Case{2, 149}, Case{3, 149}}) {
    // Flag 1 ends the line at x (200 - 101 = 99) and flag 2 centres it (200 - 51 = 149); with both
    // set, centring wins. The width is the sum of the advances, not of the quads: W is drawn 10
    // wide but counts 101.
    Print(200, 100, "W", c.flags);
    EXPECT_EQ(At(0).left, c.left) << c.flags;
  }
  // Each line on its own; the vertical flag centres the first line on y.
  Print(200, 100, "W\nB", 2 | 4);
  EXPECT_EQ(At(0).left, 149.0f);
  EXPECT_EQ(At(1).left, 194.0f);  // 12 / 2
  EXPECT_EQ(At(0).top, 110.0f);   // y + 20 / 2, yoffset 0
}

TEST_F(FontTest, ColourCodes) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Fixture());
  const color::rgba<unsigned char> call{10, 20, 30, 40};
  auto same = [](color::rgba<unsigned char> a, color::rgba<unsigned char> b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  };
  // Draws four quads: A in the code's colour, B and C in the call's colour again after #0, and the
  // A of the second line, since a code stays in force past a line break.
  Print(0, 100, "#3A#0B##C#9\nA");
  ASSERT_EQ(LastCount(), 4);
  EXPECT_TRUE(same(At(0).colour, {255, 0, 0, 255}));
  EXPECT_TRUE(same(At(1).colour, call));
  EXPECT_TRUE(same(At(2).colour, call));
  EXPECT_EQ(At(2).left, 34.0f);  // A 22 and B 12 (no kerning across a code); "##" took no room
  EXPECT_TRUE(same(At(3).colour, {96, 96, 255, 255}));  // across the line break
  // The pulse changes the alpha, here to 200, and keeps the call's red, green and blue.
  Print(0, 100, "#pA#7B");
  EXPECT_TRUE(same(At(0).colour, {10, 20, 30, 200}));  // the pulse at clock time 0
  EXPECT_TRUE(same(At(1).colour, {105, 242, 14, 255}));
  // Digit i picks entry i - 1 of the table; 0 is left out because it stands for the call's colour.
  for (int i = 1; i <= 9; ++i) {
    const std::string text = "#" + std::to_string(i) + "A";
    Print(0, 100, text.c_str());
    EXPECT_TRUE(same(At(0).colour, FontColourCodes[i - 1])) << i;
  }
  // Control bytes are skipped without room.
  Print(0, 100, "A\x01\tB");
  // B stands at 22 and not at 20, so the skipped bytes also keep A and B from being kerned as a
  // pair.
  EXPECT_EQ(At(1).left, 22.0f);
}

TEST_F(FontTest, MeasurementCountsGlyphsButNotCodes) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Fixture());
  struct Case {
    const char* text;
    float width, height;
  };
  // Widths add up advances and kernings: "AB#7C" is 22 + 12 - 2 + 14 = 46, "\xC4" "B" is 12 + 12 -
  // 3 = 21, and "A\nBB" takes the wider line, 24. The height is 20 for each line, and an empty
  // text or an empty last line still counts as one. "\xC4" and "B" are separate literals because B
  // is a hex digit and would be read into the escape.
  const Case cases[] = {
      {"AB#7C", 46, 20}, {"ABC", 46, 20}, {"", 0, 20}, {"A\nBB", 24, 40}, {"\xC4" "B", 21, 20},
      {"A B", 39, 20},   {"\n", 0, 40},   {"#", 0, 20}, {"AB#", 32, 20},
  };
  for (const Case& c : cases) {
    const Math::Vector2 size = Measure(c.text);
    EXPECT_EQ(size.x, c.width) << c.text;
    EXPECT_EQ(size.y, c.height) << c.text;
  }
  const Math::Vector2 hd = Measure("AB#7C", "fixturehd");
  EXPECT_EQ(hd.x, 23.0f);
  EXPECT_EQ(hd.y, 10.0f);
  // A null text or font name must leave the caller's size as it was.
  Math::Vector2 untouched{-1, -1};
  FontManager::GetInstance()->GetTextSize(nullptr, "fixture", untouched);
  FontManager::GetInstance()->GetTextSize("A", nullptr, untouched);
  EXPECT_EQ(untouched.x, -1.0f);
}

// A text that ends in "#" is read up to its terminator and no further: the
// buffers hold exactly the text, so the sanitizer sees any read past it.
TEST_F(FontTest, ATrailingHashEndsTheText) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Fixture());
  for (const char* source : {"AB#", "#", "A\n#"}) {
    // One more than strlen, so the terminator is the buffer's last byte.
    const std::size_t n = std::strlen(source) + 1;
    std::unique_ptr<char[]> text(new char[n]);
    std::memcpy(text.get(), source, n);
    const Math::Vector2 size = Measure(text.get());
    EXPECT_EQ(size.y, source[0] == 'A' && source[1] == '\n' ? 40.0f : 20.0f) << source;
    // Flag 2 needs the line's width before it can draw, so this also runs the centring over the
    // trailing "#".
    Print(100, 100, text.get(), 2);
  }
  std::unique_ptr<char[]> text(new char[4]);
  std::memcpy(text.get(), "AB#", 4);
  Print(100, 100, text.get(), 2);
  ASSERT_EQ(LastCount(), 2);
  // 22 + 12 - 2 = 32, half of it is 16, and A's xoffset adds 1: 100 - 16 + 1 = 85.
  EXPECT_EQ(At(0).left, 85.0f);  // the last line is still centred: width 32
  EXPECT_EQ(Measure(text.get()).x, 32.0f);
}

TEST_F(FontTest, CulledGlyphsKeepThePenAndTheCapDropsTheRest) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Fixture());
  // H draws nothing but still moves the pen by 7, so A starts at 100 + 7 + 1 = 108.
  Print(100, 100, "HA");  // H lies far above the screen
  ASSERT_EQ(LastCount(), 1);
  EXPECT_EQ(At(0).left, 108.0f);
  // The first A covers y 338 to 348, wholly above 320. The second covers 318 to 328, and a glyph
  // that is partly visible is kept.
  Print(100, 330, "A\nA");  // the first line above the screen's top
  ASSERT_EQ(LastCount(), 1);
  EXPECT_EQ(At(0).bottom, 318.0f);
  // At 12 units each, about 40 of these fit across the screen, yet the full cap is expected:
  // glyphs beyond the right edge use up quads too.
  const std::string many(3100, 'B');
  Print(0, 100, many.c_str());
  EXPECT_EQ(LastCount(), kFontMaxQuads);
  Print(0, 100, nullptr);
  EXPECT_EQ(UIBatchCount, 0);
}

TEST_F(FontTest, RemovingTheFontsReleasesTheirPages) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Fixture());
  TextureManager* textures = TextureManager::GetInstance();
  // Without this check the -1 at the end would also pass if the page had never been loaded. Both
  // fixture fonts use this page, so both must let go of it.
  ASSERT_GE(textures->GetTextureIndexByName("white.tga"), 0);
  FontManager::GetInstance()->RemoveAllFonts();
  EXPECT_TRUE(FontManager::GetInstance()->fonts.empty());
  EXPECT_EQ(textures->GetTextureIndexByName("white.tga"), -1);
}

// Runs once for each game. SetUp asks TestsGame through the virtual call, so the parameter decides
// which process skips the test.
class SampleFontTest : public FontTest, public ::testing::WithParamInterface<int> {
 protected:
  int TestsGame() const override { return GetParam(); }
};

TEST_P(SampleFontTest, TheFourFontsCoverTheLanguagesLetters) {
  ASSERT_NO_FATAL_FAILURE(Start(GetParam()));
  FontManager* fonts = FontManager::GetInstance();
  StderrCapture log;
  // The order matters: fonts[i] is compared with lines[i] below.
  for (const char* name : {"ccra14", "lith18", "ofs13", "ofs15"}) fonts->AddFont(name);
  EXPECT_EQ(log.Take().find("E/"), std::string::npos);
  ASSERT_EQ(fonts->fonts.size(), 4u);
  const float lines[] = {14, 18, 13, 15};
  for (std::size_t i = 0; i < 4; ++i) {
    const FontRecord& font = fonts->fonts[i];
    EXPECT_GE(font.texture, 0) << font.name;
    EXPECT_EQ(font.lineHeight * font.scale, lines[i]) << font.name;
    for (int c = 33; c < 127; ++c) EXPECT_GT(font.glyphs[c].width, 0) << font.name << " " << c;
    // Three lists of Latin-1 bytes: German, French and Spanish letters and marks. The French one
    // is two adjacent literals without a comma between them. The cast to unsigned char keeps bytes
    // above 127 from becoming negative indices where char is signed.
    for (const char* letters : {"\xC4\xD6\xDC\xE4\xF6\xFC\xDF", "\xC0\xC2\xC6\xC7\xC8\xC9\xCA\xCB\xCE\xCF\xD4\xD9\xDB"
                                "\xE0\xE2\xE6\xE7\xE8\xE9\xEA\xEB\xEE\xEF\xF4\xF9\xFB\xFF\xAB\xBB",
                                "\xC1\xCD\xD1\xD3\xDA\xE1\xED\xF1\xF3\xFA\xA1\xBF"})
      for (const char* p = letters; *p; ++p)
        EXPECT_GT(font.glyphs[static_cast<unsigned char>(*p)].width, 0) << font.name << " " << (*p & 0xFF);
    EXPECT_LT(font.Kerning(0xC4, 'V'), 0.0f) << font.name;
    EXPECT_GT(font.glyphs[' '].xadvance, 0) << font.name;
  }
  // The literal is split after \xDF because the e that follows is a hex digit. One line of ofs15
  // is 15 high.
  const Math::Vector2 size = Measure("Gr\xFC\xDF" "e, \xA1" "Hola!", "ofs15");
  EXPECT_EQ(size.y, 15.0f);
  EXPECT_GT(size.x, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Games, SampleFontTest, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
