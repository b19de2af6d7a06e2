// The draw table on the game's interface, both games, on a 480 x 320
// virtual screen: what a page's draw function and the "gui" event draw
// (read from the sprite and font layers' log), the overlay functions
// reached outside them, draw.sprite in both places, and the messages.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Core/DrawRecorder.h"
#include "Core/Font.h"
#include "Core/Sprites.h"
#include "Core/TextureManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Scripts/Ui/Draw.h"
#include "Port/Scripts/Ui/Layer.h"
#include "Port/Scripts/Ui/MenuLayout.h"
#include "Port/Scripts/Ui/Menus.h"

// A namespace of its own: the test files are compiled in batches.
namespace gameuidraw {

constexpr const char* kGuard =
    "drawing and ui functions work only inside the \"draw\" event or a ui.panel / ui.window function";

class GameUiDraw : public scripttest::ScriptConsoleWorld {
 protected:
  void SetUp() override {
    ScriptConsoleWorld::SetUp();
    controls_ = GUIControlManager::GetInstance();
    savedScreen_ = VirtualScreenSize;
    savedScale_ = VirtualScreenScale;
    savedSprites_ = SpritesCount;
    savedWhite_ = controls_->whiteSprite;
    savedTextures_ = TextureManager::GetInstance()->textures.size();
    fonts_ = FontManager::GetInstance()->fonts;
    VirtualScreenSize = {480, 320};
    VirtualScreenScale = {2, 2};
    // Sprites by name and size; "dot" has a texture the overlay can name.
    SpritesCount = 0;
    for (const auto& [name, w, h] : {std::tuple{"white", 1.0f, 1.0f}, std::tuple{"dot", 20.0f, 10.0f},
                                     std::tuple{"menu_more_background", 512.0f, 384.0f}}) {
      SpriteRecord& s = Sprites[SpritesCount++];
      std::snprintf(s.name, sizeof s.name, "%s", name);
      s.width = w;
      s.height = h;
      s.u = 0.25f;
      s.v = 0.5f;
      s.du = 0.5f;
      s.dv = 0.25f;
      s.texture = -1;
    }
    TextureRecord texture;
    texture.name = "test-dot";
    texture.texture = 77;
    TextureManager::GetInstance()->textures.push_back(texture);
    Sprites[1].texture = static_cast<int>(savedTextures_);
    scripttest::UseTheGamesFontNames();
    controls_->whiteSprite = 0;
    Game::GetInstance()->currentStage = kGameStageMenuMain;

    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 64;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.IniFilename = nullptr;
    ImGuiStyle& style = ImGui::GetStyle();
    style.AntiAliasedFill = style.AntiAliasedLines = style.AntiAliasedLinesUseTex = false;
  }
  void TearDown() override {
    if (Scripts::InImGuiFrame()) ImGui::EndFrame();
    ImGui::DestroyContext(context_);
    Scripts::pageStack.clear();
    Scripts::pages.clear();
    Scripts::menuItems.clear();
    Scripts::pageHold = false;
    Game::GetInstance()->currentStage = kGameStageGame;
    g_drawRecorder = nullptr;
    g_drawFilter = nullptr;
    controls_->whiteSprite = savedWhite_;
    TextureManager::GetInstance()->textures.resize(savedTextures_);
    SpritesCount = savedSprites_;
    FontManager::GetInstance()->fonts = fonts_;
    VirtualScreenSize = savedScreen_;
    VirtualScreenScale = savedScale_;
    ScriptConsoleWorld::TearDown();
  }

  // The code run in a "gui" handler, or in the open page's draw function:
  // what the layer drew in that frame (recorded, not drawn).
  std::vector<DrawRecord> InGui(const std::string& code) {
    EXPECT_EQ(Lua("handler = events.on('gui', function() " + code + " end)"), "");
    std::vector<DrawRecord> drawn = Render();
    EXPECT_EQ(Lua("return events.off(handler)"), "true");
    return drawn;
  }
  std::vector<DrawRecord> InPageDraw(const std::string& code) {
    EXPECT_EQ(Lua("P = menu.page('P', {background = 'none', draw = function() " + code + " end}) P:open{fade = false}"),
              "");
    {
      Scripts::Layer layer(1500, true);
      vktest::StderrCapture quiet;
      layer.OnUpdate(0.016f);
    }
    std::vector<DrawRecord> drawn = Render();
    EXPECT_EQ(Lua("P:close{fade = false}"), "");
    return drawn;
  }
  static std::vector<DrawRecord> Render() {
    std::vector<DrawRecord> drawn;
    g_drawRecorder = &drawn;
    g_drawFilter = [](const DrawRecord&) { return true; };
    {
      Scripts::Layer layer(1500, true);
      vktest::StderrCapture quiet;
      layer.Render();
    }
    g_drawRecorder = nullptr;
    g_drawFilter = nullptr;
    return drawn;
  }
  // The records of a layer from 1500 up, where the scripts draw (the page's
  // own pictures are below).
  static std::vector<DrawRecord> Scripted(const std::vector<DrawRecord>& drawn) {
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : drawn) {
      if (r.layer != 2900 && r.layer != 3001) out.push_back(r);
    }
    return out;
  }
  // An overlay frame; the code runs in a "draw" handler of the console.
  static void OverlayFrame(const std::string& code) {
    if (Scripts::InImGuiFrame()) ImGui::EndFrame();
    EXPECT_EQ(Lua("handler = events.on('draw', function() " + code + " end)"), "");
    ImGui::NewFrame();
    {
      vktest::StderrCapture quiet;
      Scripts::EmitDraw();
    }
    EXPECT_EQ(Lua("return events.off(handler)"), "true");
  }
  // The corners of the background list's vertices of that colour.
  struct Box {
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    int vertices = 0;
  };
  // The vertex count, then the corners (x0, y0, x1, y1).
  static std::array<float, 5> Corners(const Box& b) {
    return {static_cast<float>(b.vertices), b.x0, b.y0, b.x1, b.y1};
  }
  static Box BoxOf(std::uint32_t colour) {
    Box b;
    for (const ImDrawVert& v : ImGui::GetBackgroundDrawList()->VtxBuffer) {
      if (v.col != colour) continue;
      b.x0 = std::min(b.x0, v.pos.x);
      b.y0 = std::min(b.y0, v.pos.y);
      b.x1 = std::max(b.x1, v.pos.x);
      b.y1 = std::max(b.y1, v.pos.y);
      ++b.vertices;
    }
    return b;
  }

 private:
  GUIControlManager* controls_ = nullptr;
  ImGuiContext* context_ = nullptr;
  Math::Vector2 savedScreen_{}, savedScale_{};
  int savedSprites_ = 0, savedWhite_ = -1;
  std::size_t savedTextures_ = 0;
  std::vector<FontRecord> fonts_;
};

// One draw the log shows: the sprite's name or the text, the renderer
// point (y up), the scales, the rotation, the flags and the layer.
struct Drawn {
  const char* name;
  float x, y, scaleX, scaleY, rotation;
  unsigned flags;
  int layer;
};

void ExpectDrawn(const std::vector<DrawRecord>& drawn, const std::vector<Drawn>& expected, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(drawn.size(), expected.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(drawn[i].name, expected[i].name);
    EXPECT_NEAR(drawn[i].x, expected[i].x, 1e-3f);
    EXPECT_NEAR(drawn[i].y, expected[i].y, 1e-3f);
    EXPECT_NEAR(drawn[i].scaleX, expected[i].scaleX, 1e-3f);
    EXPECT_NEAR(drawn[i].scaleY, expected[i].scaleY, 1e-3f);
    EXPECT_NEAR(drawn[i].rotation, expected[i].rotation, 1e-3f);
    EXPECT_EQ(drawn[i].flags, expected[i].flags);
    EXPECT_EQ(drawn[i].layer, expected[i].layer);
  }
}

constexpr unsigned kLeftBottom = kSpriteLeft | kSpriteBottom;

TEST_P(GameUiDraw, ShapesTextsAndSpritesOnTheGamesInterface) {
  const struct {
    const char* code;
    bool page;  // in a page's draw function, else in a "gui" handler
    std::vector<Drawn> drawn;
  } cases[] = {
      {"draw.fillRect(10, 20, 100, 5, 'red', 4)", true, {{"white", 10, 320 - 25, 100, 5, 0, kLeftBottom, 3050}}},
      {"draw.fillRect(10, 20, 100, 5)", false, {{"white", 10, 320 - 25, 100, 5, 0, kLeftBottom, 1500}}},
      {"draw.rect(0, 0, 10, 10, nil, 2, 3)",
       false,
       {{"white", 0, 318, 10, 2, 0, kLeftBottom, 1500},
        {"white", 0, 310, 10, 2, 0, kLeftBottom, 1500},
        {"white", 0, 312, 2, 6, 0, kLeftBottom, 1500},
        {"white", 8, 312, 2, 6, 0, kLeftBottom, 1500}}},
      {"draw.rect(20, 0, 10, 40)", true, {{"white", 20, 319, 10, 1, 0, kLeftBottom, 3050},
                                         {"white", 20, 280, 10, 1, 0, kLeftBottom, 3050},
                                         {"white", 20, 281, 1, 38, 0, kLeftBottom, 3050},
                                         {"white", 29, 281, 1, 38, 0, kLeftBottom, 3050}}},
      // Thicker than half the rectangle: filled, no strips of negative size;
      // no thickness: nothing.
      {"draw.rect(0, 0, 10, 4, nil, 3)", false, {{"white", 0, 316, 10, 4, 0, kLeftBottom, 1500}}},
      {"draw.rect(0, 0, 4, 10, nil, 2.5)", false, {{"white", 0, 310, 4, 10, 0, kLeftBottom, 1500}}},
      {"draw.rect(0, 0, 10, 10, nil, 0) draw.rect(0, 0, 10, 10, nil, -2) draw.rect(0, 0, 10, 10, nil, 0/0)", false, {}},
      // Corners the other way round: the same outline, not a filled one.
      {"draw.rect(30, 10, -10, -10, nil, 2)",
       false,
       {{"white", 20, 318, 10, 2, 0, kLeftBottom, 1500},
        {"white", 20, 310, 10, 2, 0, kLeftBottom, 1500},
        {"white", 20, 312, 2, 6, 0, kLeftBottom, 1500},
        {"white", 28, 312, 2, 6, 0, kLeftBottom, 1500}}},
      {"draw.line(0, 0, 10, 0)", false, {{"white", 5, 320, 10, 1, 0, 0, 1500}}},
      {"draw.line(0, 0, 0, 10, nil, 3)", false, {{"white", 0, 315, 10, 3, 90, 0, 1500}}},
      // A text's top edge at y: its line 16 high at scale 1, 2 at size 32.
      {"draw.text(40, 50, '#1', 'red')", false, {{" 1", 40, 320 - 50 - 16, 1, 1, 0, 0, 1501}}},
      {"draw.text(40, 50, 'caf\\u{e9} \\u{20ac}', nil, 32, 'right', 'lith18')",
       true,
       {{"caf\xE9 ?", 40, 320 - 50 - 32, 2, 2, 0, 1, 3051}}},
      {"draw.text(40, 50, 12.5, nil, 'big', 'center')", false, {{"12.5", 40, 320 - 50 - 16, 1, 1, 0, 2, 1501}}},
      // An alignment that is not a text is the left edge.
      {"draw.text(40, 50, 'x', nil, nil, {})", false, {{"x", 40, 320 - 50 - 16, 1, 1, 0, 0, 1501}}},
      {"draw.text(40, 50)", false, {{"nil", 40, 320 - 50 - 16, 1, 1, 0, 0, 1501}}},
      // Sprites cover w x h from their top-left corner, or centred.
      {"draw.sprite('dot', 100, 100, {center = true})", false, {{"dot", 100, 220, 1, 1, 0, 0, 1500}}},
      {"draw.sprite('dot', 100, 100, {scale = 2, angle = 30, flipX = true})",
       true,
       {{"dot", 120, 210, 2, 2, 30, kSpriteMirrorX, 3050}}},
      {"draw.sprite('dot', 0, 0, {w = 40, h = 5, layer = 4000, flipY = 1})",
       false,
       {{"dot", 20, 317.5f, 2, 0.5f, 0, kSpriteMirrorY, 4000}}},
      // A layer of any value is an int: NaN and a non-number 0, the rest
      // within the int range, cut toward zero.
      {"draw.sprite('dot', 0, 0, {layer = 0/0}) draw.sprite('dot', 0, 0, {layer = 'top'}) "
       "draw.sprite('dot', 0, 0, {layer = 1e300}) draw.sprite('dot', 0, 0, {layer = -1e300}) "
       "draw.sprite('dot', 0, 0, {layer = -2.7})",
       false,
       {{"dot", 10, 315, 1, 1, 0, 0, 0},
        {"dot", 10, 315, 1, 1, 0, 0, 0},
        {"dot", 10, 315, 1, 1, 0, 0, INT_MAX},
        {"dot", 10, 315, 1, 1, 0, 0, INT_MIN},
        {"dot", 10, 315, 1, 1, 0, 0, -2}}},
  };
  for (const auto& c : cases) {
    const std::vector<DrawRecord> drawn = Scripted(c.page ? InPageDraw(c.code) : InGui(c.code));
    ExpectDrawn(drawn, c.drawn, c.code);
  }
  // The colour as given; a text's "#" starts no colour.
  const std::vector<DrawRecord> red = InGui("draw.text(0, 0, '#1', '#ff000080') draw.fillRect(0, 0, 1, 1, 'blue')");
  ASSERT_EQ(red.size(), 2u);
  EXPECT_EQ(red[0].colour.r, 255);
  EXPECT_EQ(red[0].colour.g, 0);
  EXPECT_EQ(red[0].colour.a, 128);
  EXPECT_EQ(red[0].font, "ofs15");
  EXPECT_EQ(red[1].colour.b, 255);
  EXPECT_EQ(red[1].colour.a, 255);
  EXPECT_EQ(scripttest::ErrorLinesWith("error"), 0);
  EXPECT_FALSE(Scripts::GameUiDrawing);
  EXPECT_EQ(Scripts::GameUiLayer, 1500);
}

TEST_P(GameUiDraw, TheScreenSizesAndTheMessagesOnTheGamesInterface) {
  InGui("w, h = draw.screen() tw, th = draw.textSize('ab\\ncd', 32) "
        "e1 = select(2, pcall(draw.text, 0, 0, 'x', nil, nil, nil, 'arial')) "
        "e2 = select(2, pcall(draw.textSize, 'x', nil, 'arial')) "
        "e3 = select(2, pcall(draw.sprite, 'nothing', 0, 0)) "
        "e4 = select(2, pcall(draw.circle, 0, 0, 5))");
  EXPECT_EQ(Lua("return w, h, th"), "480.0\t320.0\t64.0");
  EXPECT_EQ(Lua("return e1"), "draw.text: no font \"arial\" (the game's: lith18, ofs15, ofs13, ccra14)");
  EXPECT_EQ(Lua("return e2"), "draw.textSize: no font \"arial\"");
  EXPECT_EQ(Lua("return e3"), "draw.sprite: no sprite \"nothing\"");
  EXPECT_EQ(Lua("return e4"), kGuard);
  // A circle in a page's draw function: the guard's error, logged.
  Scripts::ClearConsole();
  InPageDraw("draw.circle(10, 10, 5)");
  EXPECT_EQ(scripttest::ErrorLinesWith(std::string("error in a page's draw function: test:1: ") + kGuard), 1);

  // Outside: the overlay's functions, and draw.sprite needs a frame of
  // either kind.
  EXPECT_EQ(Lua("local w, h = draw.screen() return w, h"), "1280.0\t720.0");
  EXPECT_EQ(Lua("draw.sprite('dot', 0, 0)"), std::string("draw.sprite works inside the \"draw\" or \"gui\" event (and "
                                                         "a page's draw function)"));
  EXPECT_EQ(Lua("draw.fillRect(0, 0, 1, 1)"), kGuard);
  // The overlay's function answers as if called directly: the script's
  // line in front, the function's own name in an argument's error.
  EXPECT_EQ(Lua("return select(2, pcall(function() draw.fillRect(0, 0, 1, 1) end))"), std::string("test:1: ") + kGuard);
  EXPECT_EQ(Lua("return select(2, pcall(function() draw.textSize({}) end))"),
            "test:1: bad argument #1 to 'textSize' (string expected, got table)");
  EXPECT_EQ(Lua("draw.sprite('nothing', 0, 0)"), "draw.sprite: no sprite \"nothing\"");
  // A game font's name measures with it anywhere; nil is Dear ImGui's.
  EXPECT_EQ(Lua("local w, h = draw.textSize('ab', 32, 'lith18') return h"), "32.0");
  EXPECT_EQ(Lua("local w, h = draw.textSize('ab', 32, nil) return h == 32"), "false");
  EXPECT_EQ(Lua("return rawequal(draw.spriteSize, menu.spriteSize), draw.spriteSize('dot')"), "true\t20.0\t10.0");
  EXPECT_EQ(Lua("local n = 0 for k in pairs(draw) do n = n + 1 end return n"), "14");
}

TEST_P(GameUiDraw, InTheOverlayTheSameCallsDrawPixels) {
  // The Part's page example drawn in a "draw" handler: overlay pixels.
  OverlayFrame("draw.fillRect(10, 20, 100, 5, 'red')");
  EXPECT_EQ(Corners(BoxOf(Scripts::PackColor(255, 64, 64, 255))), (std::array<float, 5>{4, 10, 20, 110, 25}));
  // A 20 x 10 sprite centred on (100, 100) at 2 pixels a unit.
  OverlayFrame("draw.sprite('dot', 100, 100, {center = true, color = 'red', layer = 9})");
  EXPECT_EQ(Corners(BoxOf(Scripts::PackColor(255, 64, 64, 255))), (std::array<float, 5>{4, 80, 90, 120, 110}));
  // Its texture's rectangle, flipped in x; w and h in pixels as given.
  OverlayFrame("draw.sprite('dot', 10, 20, {flipX = true, w = 7, h = 3, color = 'blue'})");
  const ImDrawList* list = ImGui::GetBackgroundDrawList();
  const ImDrawVert* first = nullptr;
  for (const ImDrawVert& v : list->VtxBuffer) {
    if (v.col == Scripts::PackColor(64, 128, 255, 255) && !first) first = &v;
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->pos.x, 10);
  EXPECT_EQ(first->pos.y, 20);
  EXPECT_EQ(first->uv.x, 0.75f);
  EXPECT_EQ(first->uv.y, 0.5f);
  const Box box = BoxOf(Scripts::PackColor(64, 128, 255, 255));
  EXPECT_EQ(box.x1, 17);
  EXPECT_EQ(box.y1, 23);
  int withTexture = 0;
  for (const ImDrawCmd& cmd : list->CmdBuffer) {
    if (cmd.TexRef._TexID == static_cast<ImTextureID>(77) && cmd.ElemCount > 0) ++withTexture;
  }
  EXPECT_EQ(withTexture, 1) << "the sprite's texture";
  // A sprite without a texture draws nothing.
  OverlayFrame("draw.sprite('white', 0, 0, {color = 'green'})");
  EXPECT_EQ(BoxOf(Scripts::PackColor(64, 224, 64, 255)).vertices, 0);
  EXPECT_EQ(scripttest::ErrorLinesWith("error"), 0);
}

INSTANTIATE_TEST_SUITE_P(Games, GameUiDraw, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace gameuidraw
