// The draw library over a headless Dear ImGui frame (1280 x 720, no
// anti-aliasing, so shapes are their corners): the guard, what the shapes
// put into the background list read back from its vertices, the "draw"
// event and its repeated errors, and the on-screen messages' stacking,
// expiry and fade at a fixed frame time.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Port/Scripts/Ui/Draw.h"
#include "Port/Scripts/Game/GameLibraries.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Scripts/ScriptModFixture.h"
#include "Port/Scripts/Runtime/Events.h"

namespace {

constexpr float kDisplayW = 1280, kDisplayH = 720;

// The corners of the vertices of one colour, and how many there are.
struct DrawBox {
  float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
  int vertices = 0;
  void Add(const ImVec2& p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
    ++vertices;
  }
};

// The runs of vertices of one colour, in the order drawn.
struct DrawRun {
  ImU32 color;
  DrawBox box;
};
std::vector<DrawRun> DrawRuns(const ImDrawList* list, std::size_t from = 0) {
  std::vector<DrawRun> runs;
  for (int i = static_cast<int>(from); i < list->VtxBuffer.Size; ++i) {
    const ImDrawVert& v = list->VtxBuffer[i];
    if (runs.empty() || runs.back().color != v.col) runs.push_back({v.col, {}});
    runs.back().box.Add(v.pos);
  }
  return runs;
}

DrawBox BoxOf(const ImDrawList* list, ImU32 color) {
  DrawBox box;
  for (const ImDrawVert& v : list->VtxBuffer) {
    if (v.col == color) box.Add(v.pos);
  }
  return box;
}

class DrawLibraryTest : public vktest::ScriptModFixture {
 protected:
  void SetUp() override {
    ScriptModFixture::SetUp();
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(kDisplayW, kDisplayH);
    io.DeltaTime = 1.0f / 64;  // a time a float and a double hold exactly
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.IniFilename = nullptr;
    ImGuiStyle& style = ImGui::GetStyle();
    style.AntiAliasedFill = style.AntiAliasedLines = style.AntiAliasedLinesUseTex = false;
    Scripts::screenMessages.clear();
    Install("a", {{"main.lua", ""}});
    Start();
  }
  void TearDown() override {
    if (ImGui::GetCurrentContext() && Scripts::InImGuiFrame()) ImGui::EndFrame();
    ScriptModFixture::TearDown();
    Scripts::screenMessages.clear();
    Scripts::SetClock(nullptr);
    ImGui::DestroyContext(context_);
  }

  // One overlay frame: NewFrame, the "draw" event and the messages; the
  // frame stays open for the test to read its lists until the next call.
  void Frame() {
    if (Scripts::InImGuiFrame()) ImGui::EndFrame();
    ImGui::NewFrame();
    vktest::StderrCapture quiet;
    Scripts::EmitDraw();
  }
  static void EndFrame() {
    if (Scripts::InImGuiFrame()) ImGui::EndFrame();
  }
  static const ImDrawList* Shapes() { return ImGui::GetBackgroundDrawList(); }
  static const ImDrawList* Over() { return ImGui::GetForegroundDrawList(); }
  // Runs the code in mod a inside a frame of its own ("" or the error).
  std::string Draw(const std::string& code) {
    Frame();
    const std::string shown = In("a", code + " return ''");
    return shown;
  }

  ImGuiContext* context_ = nullptr;
};

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
std::string FixedText(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

constexpr const char* kGuard =
    "drawing and ui functions work only inside the \"draw\" event or a ui.panel / ui.window function";

TEST_F(DrawLibraryTest, GuardedFunctionsRaiseOutsideAFrameBeforeReadingTheirArguments) {
  for (const char* name : {"text", "line", "rect", "fillRect", "circle", "fillCircle", "fillTriangle", "bar", "image"}) {
    EXPECT_EQ(FirstLine(In("a", std::string("draw.") + name + "()")), std::string("error: test:1: ") + kGuard) << name;
  }
  // From a "frame" handler the same; the runtime logs it against the mod.
  Scripts::ClearConsole();
  In("a", "on('frame', function() draw.fillRect(0, 0, 1, 1) end)");
  {
    vktest::StderrCapture quiet;
    Scripts::Tick(1.0f / 60);
  }
  const std::vector<std::string> errors = ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(FirstLine(errors[0]), std::string("[a] error in frame: test:1: ") + kGuard);
  // The unguarded ones answer outside a frame.
  EXPECT_EQ(In("a", "local w, h = draw.screen() return w .. 'x' .. h"), "1280.0x720.0");
  EXPECT_EQ(In("a", "return select('#', draw.imageSize('none.png'))"), "0");
  // Inside a frame they draw; the table has the twelve functions, sprite
  // and spriteSize.
  EXPECT_EQ(Draw("draw.fillRect(1, 2, 3, 4, 'red')"), "");
  const DrawBox box = BoxOf(Shapes(), Scripts::PackColor(255, 64, 64, 255));
  EXPECT_EQ(box.vertices, 4);
  EXPECT_EQ(box.x0, 1);
  EXPECT_EQ(box.y0, 2);
  EXPECT_EQ(box.x1, 4);
  EXPECT_EQ(box.y1, 6);
  EXPECT_EQ(In("a", "local n = 0 for k in pairs(draw) do n = n + 1 end return n"), "14");
}

TEST_F(DrawLibraryTest, BarAtNothingHalfAndBeyondWithItsDefaultColours) {
  const ImU32 fill = Scripts::PackColor(64, 224, 64, 255), back = Scripts::PackColor(0, 0, 0, 160);
  struct Case {
    const char* fraction;
    float fillRight;  // 0: no fill drawn
  };
  for (const Case& c : {Case{"0", 0}, Case{"0.5", 60}, Case{"2", 110}, Case{"-1", 0}, Case{"0/0", 0}}) {
    ASSERT_EQ(Draw(std::string("draw.bar(10, 20, 100, 8, ") + c.fraction + ")"), "") << c.fraction;
    const DrawBox b = BoxOf(Shapes(), back), f = BoxOf(Shapes(), fill);
    EXPECT_EQ(b.x0, 10) << c.fraction;
    EXPECT_EQ(b.x1, 110) << c.fraction;
    EXPECT_EQ(b.y0, 20) << c.fraction;
    EXPECT_EQ(b.y1, 28) << c.fraction;
    if (c.fillRight == 0) {
      EXPECT_EQ(f.vertices, 0) << c.fraction;
    } else {
      EXPECT_EQ(f.x0, 10) << c.fraction;
      EXPECT_EQ(f.x1, c.fillRight) << c.fraction;
      EXPECT_EQ(f.y1, 28) << c.fraction;
    }
  }
  // At 0 the fill colour is not read; above it is.
  EXPECT_EQ(Draw("draw.bar(0, 0, 10, 4, 0, 'no colour')"), "");
  EXPECT_NE(Draw("draw.bar(0, 0, 10, 4, 0.5, 'no colour')").find("is not a colour"), std::string::npos);
  EXPECT_NE(Draw("draw.bar(0, 0, 10, 4, 'x')").find("bad argument #5"), std::string::npos);
}

TEST_F(DrawLibraryTest, TextAlignsOnItsWidthAndCastsAShadowOfThreeQuartersAlpha) {
  Frame();
  const float width = ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0, "Centre").x;
  ASSERT_GT(width, 0);
  const ImU32 red = Scripts::PackColor(255, 0, 0, 200), blue = Scripts::PackColor(64, 128, 255, 255);
  const ImU32 redShadow = IM_COL32(0, 0, 0, 150);
  ASSERT_EQ(In("a", "draw.text(100, 50, 'Centre', '#ff0000c8', nil, 'center') "
                    "draw.text(100 - " + std::to_string(width / 2) + ", 300, 'Centre', 'blue') return ''"),
            "");
  const DrawBox centred = BoxOf(Shapes(), red), left = BoxOf(Shapes(), blue);
  ASSERT_GT(centred.vertices, 0);
  EXPECT_EQ(centred.vertices, left.vertices);
  EXPECT_FLOAT_EQ(centred.x0, left.x0);
  EXPECT_FLOAT_EQ(centred.x1, left.x1);
  EXPECT_FLOAT_EQ(centred.y0 + 250, left.y0);
  // The shadow: one pixel down and right up to size 16, black at 150.
  const DrawBox shadow = BoxOf(Shapes(), redShadow);
  EXPECT_EQ(shadow.vertices, centred.vertices);
  EXPECT_FLOAT_EQ(shadow.x0, centred.x0 + 1);
  EXPECT_FLOAT_EQ(shadow.y0, centred.y0 + 1);
  // Size 48: size / 16; right alignment ends the text at x.
  const float bigWidth = ImGui::GetFont()->CalcTextSizeA(48, FLT_MAX, 0, "Centre").x;
  ASSERT_EQ(Draw("draw.text(500, 50, 'Centre', 'red', 48, 'right') draw.text(" + std::to_string(500 - bigWidth) +
                 ", 50, 'Centre', 'blue', 48, 'leftish')"),
            "");
  const DrawBox big = BoxOf(Shapes(), Scripts::PackColor(255, 64, 64, 255));
  const DrawBox bigLeft = BoxOf(Shapes(), Scripts::PackColor(64, 128, 255, 255));
  const DrawBox bigShadow = BoxOf(Shapes(), IM_COL32(0, 0, 0, 191));
  EXPECT_FLOAT_EQ(bigShadow.x0, big.x0 + 3);
  EXPECT_FLOAT_EQ(bigShadow.y0, big.y0 + 3);
  EXPECT_NEAR(big.x0, bigLeft.x0, 1e-3);
  EXPECT_NEAR(big.x1, bigLeft.x1, 1e-3);

  // Any value prints as luaL_tolstring writes it.
  for (const auto& [value, text] : {std::pair<const char*, const char*>{"12.5", "12.5"},
                                    {"3.0", "3.0"},
                                    {"7", "7"},
                                    {"setmetatable({}, {__tostring = function() return 'made' end})", "made"},
                                    {"true", "true"}}) {
    ASSERT_EQ(Draw(std::string("draw.text(0, 0, ") + value + ", 'red') draw.text(0, 100, '" + text + "', 'blue')"), "");
    EXPECT_EQ(BoxOf(Shapes(), Scripts::PackColor(255, 64, 64, 255)).vertices,
              BoxOf(Shapes(), Scripts::PackColor(64, 128, 255, 255)).vertices)
        << value;
  }
  ASSERT_EQ(Draw("draw.text(0, 0, nil, 'red') draw.text(0, 100, 'nil', 'blue') draw.text(0, 200)"), "");
  EXPECT_EQ(BoxOf(Shapes(), Scripts::PackColor(255, 64, 64, 255)).vertices,
            BoxOf(Shapes(), Scripts::PackColor(64, 128, 255, 255)).vertices);
  // textSize measures the same width, lines included.
  EXPECT_EQ(In("a", "local w = draw.textSize('Centre') return string.format('%.3f', w)"), FixedText(width));
  EXPECT_EQ(In("a", "local w1, h1 = draw.textSize('a') local w2, h2 = draw.textSize('a\\nb', 26) return h2 / h1"), "4.0");
}

TEST_F(DrawLibraryTest, ATextSizeOfNothingNaNOrBeyondTheFontBakersRangeIsMadeUsable) {
  Frame();
  // None of these may reach the font baker (an assertion, or a write out of
  // bounds): 0, below 0 and NaN are the current size, the rest is cut to
  // the largest baked size.
  const struct {
    const char* size;
    const char* same;
  } cases[] = {{"0", "nil"}, {"-1", "nil"}, {"0/0", "nil"}, {"1e6", "512"}, {"0.25", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Measured twice: the first measure at a new size runs before its glyphs
    // are baked.
    const std::string measure = std::string("draw.textSize('Ab', ") + c.size + ") draw.textSize('Ab', " + c.same +
                                ") local w1, h1 = draw.textSize('Ab', " + c.size +
                                ") local w2, h2 = draw.textSize('Ab', " + c.same + ") ";
    const std::string measured = In("a", measure + "return w1 == w2 and h1 == h2 and w1 > 0");
    EXPECT_EQ(measured, "true");
    EXPECT_EQ(Draw(std::string("draw.text(10, 10, 'Ab', 'red', ") + c.size + ")"), "");
  }
}

TEST_F(DrawLibraryTest, ShapesGoWhereTheirArgumentsSay) {
  ASSERT_EQ(Draw("draw.line(1, 2, 30, 40, 'red', 3) draw.fillTriangle(5, 6, 50, 6, 5, 60, 'blue') "
                 "draw.rect(100, 100, 20, 10, 'green') draw.fillCircle(300, 300, 10, 'yellow') "
                 "draw.circle(400, 300, 10, 'cyan', 2)"),
            "");
  const DrawBox triangle = BoxOf(Shapes(), Scripts::PackColor(64, 128, 255, 255));
  EXPECT_EQ(triangle.vertices, 3);
  EXPECT_EQ(triangle.x0, 5);
  EXPECT_EQ(triangle.x1, 50);
  EXPECT_EQ(triangle.y1, 60);
  const DrawBox rect = BoxOf(Shapes(), Scripts::PackColor(64, 224, 64, 255));
  EXPECT_NEAR(rect.x0, 100, 0.51);
  EXPECT_NEAR(rect.x1, 120, 0.51);
  const DrawBox disc = BoxOf(Shapes(), Scripts::PackColor(255, 224, 64, 255));
  EXPECT_NEAR(disc.x0, 290, 0.51);
  EXPECT_NEAR(disc.y1, 310, 0.51);
  const DrawBox ring = BoxOf(Shapes(), Scripts::PackColor(64, 224, 224, 255));
  EXPECT_NEAR(ring.x0, 389.5, 0.6);  // the radius, plus half the thickness
  EXPECT_GT(BoxOf(Shapes(), Scripts::PackColor(255, 64, 64, 255)).vertices, 0);
  // A missing picture draws nothing and answers false.
  EndFrame();
  EXPECT_EQ(FirstLine(In("a", "return tostring(draw.image('none.png', 0, 0))")), "error: test:1: " + std::string(kGuard));
  Frame();
  const int before = Shapes()->VtxBuffer.Size;
  EXPECT_EQ(In("a", "return tostring(draw.image('none.png', 0, 0))"), "false");
  EXPECT_EQ(Shapes()->VtxBuffer.Size, before);
}

TEST_F(DrawLibraryTest, TheDrawEventCarriesTheDisplaySizeAndARepeatedErrorIsCountedNotLogged) {
  EXPECT_FALSE(Scripts::DrawFrame());
  ASSERT_EQ(In("a", "seen = {} first = on('draw', function(e) seen[#seen + 1] = e.name .. e.width .. 'x' .. e.height "
                    "draw.fillRect(0, 0, 2, 2, 'red') end) return ''"),
            "");
  EXPECT_TRUE(Scripts::DrawFrame());
  Frame();
  Frame();
  EXPECT_EQ(In("a", "return #seen .. ' ' .. seen[1]"), "2 draw1280.0x720.0");
  EXPECT_EQ(BoxOf(Shapes(), Scripts::PackColor(255, 64, 64, 255)).vertices, 4);

  // A handler that fails in every other frame is never removed; its error
  // is logged once, then counted once every 10 s.
  static std::uint64_t now = 5000;
  Scripts::SetClock([] { return now; });
  ASSERT_EQ(In("a", "local n = 0 second = on('draw', function() n = n + 1 if n % 2 == 0 then error('boom') end end) "
                    "return ''"),
            "");
  Scripts::ClearConsole();
  for (int i = 0; i < 600; ++i) {
    Frame();
    now += 16;
  }
  std::vector<std::string> errors = ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("[a] error in draw: test:1: boom"), std::string::npos) << errors[0];
  for (int i = 0; i < 50; ++i) {
    Frame();
    now += 16;
  }
  errors = ErrorLines();
  ASSERT_EQ(errors.size(), 2u);
  // (The count goes out at the start of the frame that reaches 10 s.)
  EXPECT_EQ(errors[1], "[a] error in draw: the same error again 312 times in the last 10 s");
  EXPECT_EQ(Scripts::ModAt(IndexOf("a")).errors, 325);  // every failure counts
  // Without a handler, a message or a question nothing wants a frame.
  EXPECT_EQ(In("a", "return events.off(first) and events.off(second)"), "true");
  EXPECT_FALSE(Scripts::DrawFrame());
}

TEST_F(DrawLibraryTest, ARepeatThatStopsIsCountedOnceItsIntervalHasPassed) {
  static std::uint64_t now = 5000;
  Scripts::SetClock([] { return now; });
  ASSERT_EQ(In("a", "fails = 3 on('draw', function() if fails > 0 then fails = fails - 1 error('boom') end end) "
                    "return ''"),
            "");
  Scripts::ClearConsole();
  // Three failures in the first frames, then none: the count of the two
  // repeats is its own line 10 s after the first.
  for (int i = 0; i < 700; ++i) {
    Frame();
    now += 16;
  }
  const std::vector<std::string> errors = ErrorLines();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("[a] error in draw: test:1: boom"), std::string::npos) << errors[0];
  EXPECT_EQ(errors[1], "[a] error in draw: the same error again 2 times in the last 10 s");
  // Nothing more once it is shown.
  for (int i = 0; i < 700; ++i) {
    Frame();
    now += 16;
  }
  EXPECT_EQ(ErrorLines().size(), 2u);
}

TEST_F(DrawLibraryTest, APictureThatIsNoImageIsLoggedOnceInAHundredFrames) {
  Scripts::Stop();
  Install("b", {{"main.lua", "answers = {} on('draw', function() answers[#answers + 1] = draw.image('bad.png', 0, 0) "
                             "end)"},
                {"bad.png", "plain text"}});
  Start();
  Scripts::ClearConsole();
  for (int i = 0; i < 100; ++i) Frame();
  EXPECT_EQ(In("b", "local falses = 0 for _, a in ipairs(answers) do if a == false then falses = falses + 1 end end "
                    "return falses"),
            "100");
  const std::vector<std::string> errors = ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("[b] image \"bad.png\": ", 0), 0u) << errors[0];
  EXPECT_EQ(Shapes()->VtxBuffer.Size, 0);
}

// Messages: p = 0.6 x the font size (13: 7.8), m = 2p; the newest at the
// bottom right, older ones stacked 0.6p above; fade from 0.2 over 0.15 s
// and out over the last 0.4 s.
TEST_F(DrawLibraryTest, MessagesStackExpireInPlaceAndFade) {
  Frame();
  const float p = 0.6f * ImGui::GetFontSize(), m = 2 * p;
  const ImU32 white = Scripts::PackColor(255, 255, 255, 255);
  Scripts::ShowMessage("oldest", 1, white);  // from the next frame's 2/64 to 66/64
  Scripts::ShowMessage("middle", 2, Scripts::PackColor(255, 0, 0, 255));
  Scripts::ShowMessage("newest", 3, Scripts::PackColor(0, 0, 255, 128));
  EXPECT_TRUE(Scripts::HasMessages());
  EXPECT_TRUE(Scripts::DrawFrame());
  Frame();  // now 2/64: their first frame
  auto boxes = [] {
    std::vector<DrawRun> runs;
    for (const DrawRun& run : DrawRuns(Over()))
      if ((run.color & ~IM_COL32_A_MASK) == IM_COL32(15, 15, 15, 0)) runs.push_back(run);
    return runs;
  };
  std::vector<DrawRun> shown = boxes();
  ASSERT_EQ(shown.size(), 3u);
  // Drawn newest first, from the bottom up.
  EXPECT_FLOAT_EQ(shown[0].box.y1, kDisplayH - m);
  EXPECT_FLOAT_EQ(shown[0].box.x1, kDisplayW - m);
  EXPECT_FLOAT_EQ(shown[1].box.y1, shown[0].box.y0 - 0.6f * p);
  EXPECT_FLOAT_EQ(shown[2].box.y1, shown[1].box.y0 - 0.6f * p);
  // fade = 0 / 0.15 + 0.2: box 215 x fade, text alpha x fade.
  EXPECT_EQ(shown[0].color >> IM_COL32_A_SHIFT, 43u);
  EXPECT_GT(BoxOf(Over(), Scripts::PackColor(0, 0, 255, 25)).vertices, 0);  // the text: 128 x fade
  const std::vector<DrawRun> first = shown;

  for (int i = 0; i < 8; ++i) Frame();  // now 10/64: faded in
  shown = boxes();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].color >> IM_COL32_A_SHIFT, 215u);
  EXPECT_GT(BoxOf(Over(), white).vertices, 0);

  while (ImGui::GetTime() < 49.0 / 64) Frame();
  shown = boxes();
  // The oldest ends at 66/64: 17/64 left, fade 0.6640625 -> 142.
  EXPECT_EQ(shown[2].color >> IM_COL32_A_SHIFT, 142u);
  EXPECT_GT(BoxOf(Over(), IM_COL32(255, 255, 255, 169)).vertices, 0);

  while (ImGui::GetTime() < 67.0 / 64) Frame();  // the oldest has gone
  shown = boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(Scripts::screenMessages.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(shown[i].box.y0, first[i].box.y0) << i;
    EXPECT_FLOAT_EQ(shown[i].box.x0, first[i].box.x0) << i;
  }
  while (Scripts::HasMessages()) Frame();
  EXPECT_EQ(ImGui::GetTime(), 195.0 / 64);  // the newest ended at 194/64
  EXPECT_TRUE(boxes().empty());
}

// Dear ImGui's clock stands still while the overlay runs no frame and the
// SDL back end steps the whole pause in the next one: a message shown then
// takes its times in the frame that first draws it and shows them whole.
TEST_F(DrawLibraryTest, AMessageShownAfterAPauseTakesItsTimeFromItsFirstFrame) {
  Frame();
  EndFrame();
  ASSERT_FALSE(Scripts::DrawFrame()) << "no handler, no message: no overlay frame";
  Scripts::ShowMessage("after the pause", 2, Scripts::PackColor(255, 255, 255, 255));
  EXPECT_TRUE(Scripts::DrawFrame()) << "a waiting message asks for the overlay's frames";
  ImGui::GetIO().DeltaTime = 30;  // the pause, in one step
  Frame();
  ImGui::GetIO().DeltaTime = 1.0f / 64;
  const double first = ImGui::GetTime();
  auto drawnBoxes = [] {
    int boxes = 0;
    for (const DrawRun& run : DrawRuns(Over()))
      if ((run.color & ~IM_COL32_A_MASK) == IM_COL32(15, 15, 15, 0)) ++boxes;
    return boxes;
  };
  EXPECT_EQ(drawnBoxes(), 1) << "drawn in the frame after the pause";
  ASSERT_EQ(Scripts::screenMessages.size(), 1u);
  EXPECT_EQ(Scripts::screenMessages[0].startTime, first);
  EXPECT_EQ(Scripts::screenMessages[0].endTime, first + 2);
  while (Scripts::HasMessages()) Frame();
  EXPECT_EQ(ImGui::GetTime(), first + 2 + 1.0 / 64) << "it showed its two seconds";
}

}  // namespace
