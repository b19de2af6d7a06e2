// The menu library in the program, both games: a mod moves the main
// menu's quit button to the middle of the screen and cancels its click, so
// a click there leaves the program running until the test driver quits.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "Support/ModdedProgram.h"
#include "Support/Screenshots.h"
#include "Support/TestSupport.h"

namespace {

class MenuProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(GetParam())); }
  // Pixels of the rectangle (fractions of the picture, y down) that differ.
  static int Changed(const vktest::Picture& a, const vktest::Picture& b, double x0, double y0, double x1, double y1) {
    int n = 0;
    for (int y = static_cast<int>(y0 * a.height); y < static_cast<int>(y1 * a.height); ++y) {
      for (int x = static_cast<int>(x0 * a.width); x < static_cast<int>(x1 * a.width); ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
        int d = 0;
        for (int c = 0; c < 3; ++c) d += std::abs(a.rgba[i + c] - b.rgba[i + c]);
        n += d > 60;
      }
    }
    return n;
  }
};

TEST_P(MenuProgram, AModCancelsTheQuitButtonItMoved) {
  const std::string mod = mods() + "/KeepOpen";
  vktest::WriteFile(mod + "/mod.json", "{\"name\": \"KeepOpen\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  // The first game's daily reward comes first: its OK button.
  const std::string reward = GetParam() == 0 ? "20 click 0.5 0.75\n" : "";
  // The main menu as the game lays it out, with a mod that moves nothing.
  vktest::WriteFile(mod + "/main.lua", "print('loaded')\n");
  const vktest::ProgramResult plainRun = ModdedProgram::Run(GetParam(), reward + "90 shot " + Shot("plain") + "\n91 quit\n");
  ASSERT_EQ(plainRun.exitCode, 0) << plainRun.err;
  vktest::Picture plain;
  ASSERT_TRUE(vktest::LoadBmp(Shot("plain"), plain));

  vktest::WriteFile(mod + "/main.lua",
                    "local moved = false\n"
                    "events.on('frame', function()\n"
                    "  local w, h = menu.screen()\n"
                    "  if moved or h <= 0 or menu.current() ~= 'main' then return end\n"
                    "  moved = true\n"
                    "  menu.move('main', 'quit', w / 2, h / 2)\n"
                    "end)\n"
                    "events.on('menu_action', function(e)\n"
                    "  print('action', e.menu, e.button)\n"
                    "  if e.button == 'quit' then e.cancelled = true end\n"
                    "end)\n");
  const vktest::ProgramResult run =
      ModdedProgram::Run(GetParam(), reward + "90 shot " + Shot("moved") + "\n100 click 0.5 0.5\n150 shot " + Shot("after") +
                                       "\n160 quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("gameui: main.quit cancelled by a mod\n"), std::string::npos) << run.err;
  EXPECT_EQ(vktest::LinesWith(run.err, "lua: [KeepOpen] action    "), std::vector<std::string>{"main    quit"})
      << run.err;
  // The program still ran at frame 150: the click did not end it.
  vktest::Picture moved, after;
  ASSERT_TRUE(vktest::LoadBmp(Shot("moved"), moved));
  ASSERT_TRUE(vktest::LoadBmp(Shot("after"), after));
  // Looked at: the button is drawn in the middle of the screen, where the
  // game's own menu shows none, and the menu stays as it was after the
  // cancelled click.
  const int middle = Changed(plain, moved, 0.4, 0.42, 0.6, 0.58);
  EXPECT_GT(middle, 200) << "the quit button in the middle";
  EXPECT_GT(Changed(plain, moved, 0, 0, 1, 1), middle) << "and gone from its own place";
  EXPECT_LT(Changed(moved, after, 0, 0, 1, 1), moved.width * moved.height / 50) << "the same menu after the click";
}

INSTANTIATE_TEST_SUITE_P(Games, MenuProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
