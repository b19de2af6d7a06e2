// The menu library in the program, both games: a mod moves the main
// menu's quit button to the middle of the screen and cancels its click, so
// a click there leaves the program running until the test driver quits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/ModdedProgram.h"
#include "Support/Screenshots.h"
#include "Support/TestSupport.h"

namespace {

class MenuProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(GetParam())); }
};

TEST_P(MenuProgram, AModCancelsTheQuitButtonItMoved) {
  const std::string mod = mods() + "/KeepOpen";
  vktest::WriteFile(mod + "/mod.json", "{\"name\": \"KeepOpen\", \"games\": [\"fernmoor\", \"rimefall\"]}");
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
  // The first game's daily reward comes first: its OK button.
  const std::string reward = GetParam() == 0 ? "20 click 0.5 0.75\n" : "";
  const vktest::ProgramResult run =
      ModdedProgram::Run(GetParam(), reward + "90 shot " + Shot("moved") + "\n100 click 0.5 0.5\n150 shot " + Shot("after") +
                                       "\n160 quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("gameui: main.quit cancelled by a mod\n"), std::string::npos) << run.err;
  EXPECT_EQ(vktest::LinesWith(run.err, "lua: [KeepOpen] action    "), std::vector<std::string>{"main    quit"})
      << run.err;
  // The program still ran at frame 150: the click did not end it.
  vktest::Picture moved, after;
  EXPECT_TRUE(vktest::LoadBmp(Shot("moved"), moved));
  EXPECT_TRUE(vktest::LoadBmp(Shot("after"), after));
}

INSTANTIATE_TEST_SUITE_P(Games, MenuProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
