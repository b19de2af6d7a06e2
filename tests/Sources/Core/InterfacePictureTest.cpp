// A frame of the interface in both GL context kinds: a sample sprite and a
// line of sample-font text drawn through the render pipeline, read back
// and compared with the places the numbers give. With VELDRAKKEN_TEST_SHOT
// set to a folder, the frame is also saved there as a BMP picture.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/Sprites.h"
#include "Core/UIRenderer.h"
#include "Game/Render.h"
#include "Support/GameChoice.h"
#include "Support/OwnProcess.h"
#include "Support/GlTestContext.h"

using vktest::GlTestContext;
using vktest::OffscreenTarget;
using vktest::SampleData;

namespace {

// The RGBA pixel of a 32-bit TGA file with rows bottom first at (u, v),
// fractions of its width and height from the top left.
std::uint32_t TgaPixel(const std::string& path, float u, float v) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 18) return 0;
  const int w = d[12] | d[13] << 8, h = d[14] | d[15] << 8;
  const int x = static_cast<int>(u * w), y = static_cast<int>(v * h);
  const std::size_t at = 18 + (static_cast<std::size_t>(h - 1 - y) * w + x) * 4;
  if (at + 4 > d.size()) return 0;
  return static_cast<std::uint32_t>(d[at + 2]) << 24 | d[at + 1] << 16 | d[at] << 8 | d[at + 3];
}

int Channel(std::uint32_t rgba, int shift) { return static_cast<int>((rgba >> shift) & 0xFF); }

class InterfacePictureTest : public ::testing::TestWithParam<const char*> {};

// The frame is the first of a process of its own: the render pipeline also
// draws the menus and their objects, which a game builds once and an
// earlier test of the process may have built.
TEST_P(InterfacePictureTest, SpriteAndTextAppearWhereTheNumbersSay) {
  VKTEST_USE_GAME(0);  // the first game's sample package
  vktest::InAProcessOfItsOwn([&] {
    GlTestContext gl(GetParam());
    ASSERT_TRUE(gl.ok()) << gl.error();
    SampleData data(0);
    ASSERT_TRUE(data.initialised());
    VirtualScreenSize = {480, 320};
    VirtualScreenScale = {1, 1};
    DeviceIsTablet = true;
    UIRenderer_Init();
    Sprites_Reset();
    Sprites_AddSpritesFromFile("sprites_buttons.cfg");
    FontManager::GetInstance()->AddFont("ccra14");
    const int button = Sprites_GetSpriteIndex("button_small_01");
    ASSERT_GE(button, 0);
    ASSERT_EQ(Sprites[button].width, 120.0f);
    ASSERT_EQ(Sprites[button].height, 36.0f);

    RenderPipeline* pipeline = RenderPipeline::GetInstance();
    pipeline->Initialize();
    OffscreenTarget target(480, 320);
    ASSERT_TRUE(target.complete());
    pipeline->targetFramebuffer = target.framebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    pipeline->Render();  // the first frame makes the targets and the interface matrix

    // The sprite at its size centred on (120, 200): x 60 to 180, y 182 to
    // 218. "H#3U" in ccra14 at twice its size from (100, 100): the line's
    // top at 128, each glyph cell 10 x 22 from y 104 to 126, glyph pixels 2 x 2.
    const color::rgba<unsigned char> white{255, 255, 255, 255};
    Sprites_DrawSprite(button, 120, 200, 1, 0, white, 0, 5);
    FontManager::GetInstance()->PrintText(100, 100, 2, white, "H#3U", 0, "ccra14", 6);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    pipeline->Render();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    if (const char* folder = std::getenv("VELDRAKKEN_TEST_SHOT")) {
      std::vector<std::uint8_t> rows = target.Read(), top(rows.size());
      for (int y = 0; y < 320; ++y)
        std::copy_n(&rows[static_cast<std::size_t>(319 - y) * 480 * 4], 480 * 4,
                    &top[static_cast<std::size_t>(y) * 480 * 4]);
      SDL_Surface* shot = SDL_CreateSurfaceFrom(480, 320, SDL_PIXELFORMAT_ABGR8888, top.data(), 480 * 4);
      const std::string path = std::string(folder) + "/interface-" + GetParam() + ".bmp";
      EXPECT_TRUE(shot && SDL_SaveBMP(shot, path.c_str())) << SDL_GetError();
      SDL_DestroySurface(shot);
    }

    // The sprite: its picture's middle inside, its darker frame at the edge,
    // nothing outside.
    const SpriteRecord& s = Sprites[button];
    const std::string sheet = data.folder() + "/textures/ui_buttons_0.tga";
    const std::uint32_t fill = TgaPixel(sheet, s.u + s.du / 2, s.v + s.dv / 2);
    ASSERT_NE(fill & 0xFF, 0u);
    for (auto [x, y] : {std::pair{120, 200}, {70, 190}, {170, 212}}) {
      const std::uint32_t p = target.Pixel(x, y);
      for (int shift : {24, 16, 8}) EXPECT_NEAR(Channel(p, shift), Channel(fill, shift), 2) << x << "," << y;
    }
    const std::uint32_t edge = target.Pixel(60, 200);
    EXPECT_LT(Channel(edge, 24), Channel(fill, 24));
    EXPECT_GT(Channel(edge, 24), 0);
    EXPECT_EQ(target.Pixel(58, 200) & 0xFFFFFF00u, 0u);
    EXPECT_EQ(target.Pixel(120, 220) & 0xFFFFFF00u, 0u);
    EXPECT_EQ(target.Pixel(182, 200) & 0xFFFFFF00u, 0u);

    // The text: H in white (its stems and bar lit, its inside dark), U in the
    // code's red; glyph row r covers y 124 - 2r to 126 - 2r.
    auto lit = [&](int x, int y) { return Channel(target.Pixel(x, y), 24) > 150; };
    EXPECT_TRUE(lit(101, 110));   // H's left stem
    EXPECT_TRUE(lit(109, 110));   // H's right stem
    EXPECT_TRUE(lit(105, 115));   // H's bar (row 5)
    EXPECT_FALSE(lit(105, 110));  // inside H
    EXPECT_FALSE(lit(105, 120));
    EXPECT_GT(Channel(target.Pixel(101, 110), 8), 150);  // white: blue too
    EXPECT_TRUE(lit(113, 120));   // U's left stem at x 112
    EXPECT_TRUE(lit(117, 109));   // U's bottom row (row 8) in the middle
    EXPECT_FALSE(lit(117, 123));  // U's top row is open in the middle
    EXPECT_LT(Channel(target.Pixel(113, 120), 8), 40);  // red: no blue
    EXPECT_FALSE(lit(101, 127));  // above the glyphs
    EXPECT_FALSE(lit(101, 103));  // below them
    EXPECT_FALSE(lit(125, 115));  // after the text
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, InterfacePictureTest, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

}  // namespace
