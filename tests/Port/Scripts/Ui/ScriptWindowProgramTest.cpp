// The draw library and a ui window in the program, both games: a mod draws
// a picture of its own folder (a TGA, red on the left, blue on the right)
// over the main menu and shows a window with a button and a slider; the
// test driver's clicks press the button and set the slider, and the
// pictures it saves show the picture and the window where the mod put them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Support/ModdedProgram.h"
#include "Support/Screenshots.h"
#include "Support/TestSupport.h"

namespace {

// An uncompressed 32-bit TGA, top row first, of w x h pixels: the left half
// opaque red, the right half opaque blue.
std::string HalvesTga(int w, int h) {
  std::string tga(18, '\0');
  tga[2] = 2;  // true colour
  tga[12] = static_cast<char>(w & 0xff);
  tga[13] = static_cast<char>(w >> 8);
  tga[14] = static_cast<char>(h & 0xff);
  tga[15] = static_cast<char>(h >> 8);
  tga[16] = 32;
  tga[17] = 0x28;  // top row first, 8 alpha bits
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool left = x < w / 2;
      tga += static_cast<char>(left ? 0 : 255);  // blue
      tga += '\0';                               // green
      tga += static_cast<char>(left ? 255 : 0);  // red
      tga += static_cast<char>(255);             // alpha
    }
  }
  return tga;
}

struct ScenePixel {
  int r, g, b;
};

class ScriptWindowProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(GetParam())); }
  static ScenePixel At(const vktest::Picture& p, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
  }
  // How many pixels of the rectangle (pixels, ends excluded) pass the test.
  template <typename Test>
  static int Count(const vktest::Picture& p, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += test(At(p, x, y)) ? 1 : 0;
    }
    return n;
  }
};

// The 640 x 400 window: the overlay's font is 16 pixels and its sizes are
// Dear ImGui's own. The picture, 32 x 16, is drawn 128 wide at (20, 20),
// so it covers (20, 20)-(148, 84), red up to x = 84. The window has no
// title bar, so its contents start at (308, 48): the button 200 x 50 to
// y = 98, below it after 4 pixels the slider, 200 wide and 22 high.
TEST_P(ScriptWindowProgram, AModsPictureAndAWindowWithAButtonAndASlider) {
  const std::string mod = mods() + "/Scene";
  vktest::WriteFile(mod + "/mod.json", "{\"name\": \"Scene\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mod + "/pictures/halves.tga", HalvesTga(32, 16));
  vktest::WriteFile(mod + "/main.lua",
                    "local level, told = 2, false\n"
                    "ui.cursor(true)\n"
                    "events.on('draw', function(e)\n"
                    "  local drawn = draw.image('pictures/halves.tga', 20, 20, 128)\n"
                    "  if not told then\n"
                    "    told = true\n"
                    "    local w, h = draw.imageSize('pictures/halves.tga')\n"
                    "    print(string.format('image %s %d %d', tostring(drawn), w, h))\n"
                    "  end\n"
                    "  ui.window('Scene tools', function()\n"
                    "    if ui.button('Press me', 200, 50) then print('pressed') end\n"
                    "    ui.width(200)\n"
                    "    local value, changed = ui.slider('Level', level, 0, 10)\n"
                    "    if changed and value ~= level then print(string.format('level %.1f', value)) end\n"
                    "    level = value\n"
                    "  end, {x = 300, y = 40, w = 260, h = 160, fixed = true, noTitle = true})\n"
                    "end)\n");
  // The button's middle (408, 73); the slider at nine tenths (488, 113) of
  // a 640 x 400 window, where the overlay's window fits. What the game
  // shows under them (the first game's daily reward, the second's main
  // menu) does not matter.
  const vktest::ProgramResult run =
      ModdedProgram::Run(GetParam(),
                         "60 shot " + Shot("before") + "\n80 click 0.6375 0.1825\n100 click 0.7625 0.2825\n130 shot " +
                             Shot("after") + "\n150 quit\n",
                         640, 400);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The slider's value comes once, where the click was.
  const std::vector<std::string> lines = vktest::LinesWith(run.err, "lua: [Scene] ");
  ASSERT_EQ(lines.size(), 4u) << run.err;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
            (std::vector<std::string>{"loaded Scene", "image true 32 16", "pressed"}));
  ASSERT_EQ(lines[3].rfind("level ", 0), 0u) << lines[3];
  EXPECT_NEAR(std::atof(lines[3].c_str() + 6), 9, 0.6) << lines[3];

  vktest::Picture before, after;
  ASSERT_TRUE(vktest::LoadBmp(Shot("before"), before));
  ASSERT_TRUE(vktest::LoadBmp(Shot("after"), after));
  ASSERT_EQ(before.width, 640);
  ASSERT_EQ(before.height, 400);
  const auto red = [](ScenePixel c) { return c.r > 230 && c.g < 25 && c.b < 25; };
  const auto blue = [](ScenePixel c) { return c.b > 230 && c.g < 25 && c.r < 25; };
  // The picture, all red, then all blue; it is drawn with linear
  // filtering, so the halves blend over the two pixels each side of x = 84.
  EXPECT_EQ(Count(before, 20, 20, 82, 84, red), 62 * 64);
  EXPECT_EQ(Count(before, 86, 20, 148, 84, blue), 62 * 64);
  EXPECT_EQ(Count(before, 20, 16, 148, 20, red) + Count(before, 20, 84, 148, 88, blue), 0) << "from y = 20 to 84";
  EXPECT_EQ(Count(before, 150, 21, 200, 83, red) + Count(before, 150, 21, 200, 83, blue), 0) << "it ends at 148";
  // The window's dark background below the slider, over whatever the menu
  // shows there.
  const auto dark = [](ScenePixel c) { return c.r < 40 && c.g < 40 && c.b < 40; };
  EXPECT_EQ(Count(before, 310, 135, 550, 190, dark), 240 * 55);
  // The button's blue, left of its label.
  const auto button = [](ScenePixel c) { return c.b > 90 && c.b > c.g + 20 && c.g > c.r + 15; };
  EXPECT_EQ(Count(before, 312, 52, 330, 94, button), 18 * 42);
  // The slider's grab moved from a fifth to nine tenths of the way.
  const auto grab = [](ScenePixel c) { return c.b > 190 && c.r < 110 && c.g > 100; };
  EXPECT_GT(Count(before, 320, 104, 380, 122, grab), 20);
  EXPECT_EQ(Count(before, 460, 104, 506, 122, grab), 0);
  EXPECT_EQ(Count(after, 320, 104, 380, 122, grab), 0);
  EXPECT_GT(Count(after, 460, 104, 506, 122, grab), 20);
}

INSTANTIATE_TEST_SUITE_P(Games, ScriptWindowProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
