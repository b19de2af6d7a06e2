// Script items and pages in the program, both games: a mod adds five
// buttons to the main menu (two rows under the game's buttons, which rise
// 42 units) and a page; a click on a button calls its handler, which opens
// the page, and Escape closes it. In a hunt a key bound by a mod hides the
// compass (the pictures before and after differ in its corner) and moves
// the ammo count (answered by hud.offset; no weapon is in hand there); a
// page opened in a hunt holds it still, with what its draw function draws
// on the game's interface, and Escape closes it and the hunt goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Support/ModdedProgram.h"
#include "Support/Screenshots.h"
#include "Support/TestSupport.h"

namespace {

class MenuPageProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(GetParam())); }
  void Mod(const std::string& name, const std::string& main) {
    const std::string mod = mods() + "/" + name;
    vktest::WriteFile(mod + "/mod.json", "{\"name\": \"" + name + "\", \"games\": [\"fernmoor\", \"rimefall\"]}");
    vktest::WriteFile(mod + "/main.lua", main);
  }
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
  // Pixels of the rectangle that are clearly red.
  static int Red(const vktest::Picture& p, double x0, double y0, double x1, double y1) {
    int n = 0;
    for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); ++y) {
      for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
        n += p.rgba[i] > 150 && p.rgba[i + 1] < 80 && p.rgba[i + 2] < 80;
      }
    }
    return n;
  }
  // Pixels of the rectangle warmer than the bluish sky: gold text drawn
  // half see-through on it.
  static int Gold(const vktest::Picture& p, double x0, double y0, double x1, double y1) {
    int n = 0;
    for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); ++y) {
      for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
        n += p.rgba[i] > p.rgba[i + 2] + 12;
      }
    }
    return n;
  }
  // Pixels of the rectangle that are orange.
  static int Orange(const vktest::Picture& p, double x0, double y0, double x1, double y1) {
    int n = 0;
    for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); ++y) {
      for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
        n += p.rgba[i] > 180 && p.rgba[i + 1] > 80 && p.rgba[i + 1] < 200 && p.rgba[i + 2] < 80;
      }
    }
    return n;
  }
};

TEST_P(MenuPageProgram, FiveButtonsAPageAndEscape) {
  Mod("Rows", "events.on('menu_ready', function(e)\n"
              "  print('ready ' .. e.width .. ' ' .. e.height)\n"
              "  for i = 1, 5 do\n"
              "    menu.button('main', 'Mod ' .. i, function() print('clicked ' .. i) menu.open('shop') end)\n"
              "  end\n"
              "  menu.page('shop', {title = 'mod shop'})\n"
              "end)\n"
              "events.on('menu_open', function(e) print('open ' .. e.page) end)\n"
              "events.on('menu_close', function(e) print('close ' .. e.page) end)\n");
  // A window of 16:10: a virtual screen of 512 x 320. "Mod 4" is the
  // second row's first button, centred at (512 / 2 - 71, 282).
  const std::string reward = GetParam() == 0 ? "20 click 0.5 0.75\n" : "";
  const vktest::ProgramResult run = ModdedProgram::Run(
      GetParam(), reward + "60 shot " + Shot("menu") + "\n80 click 0.3613 0.8813\n130 shot " + Shot("page") +
                      "\n140 key Escape\n190 shot " + Shot("closed") + "\n200 quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(vktest::LinesWith(run.err, "lua: [Rows] "),
            (std::vector<std::string>{"loaded Rows", "ready 512.0 320.0", "clicked 4", "open shop", "close shop"}))
      << run.err;
  vktest::Picture menu, page, closed;
  ASSERT_TRUE(vktest::LoadBmp(Shot("menu"), menu));
  ASSERT_TRUE(vktest::LoadBmp(Shot("page"), page));
  ASSERT_TRUE(vktest::LoadBmp(Shot("closed"), closed));
  // The page covers the menu and has its red title at the top.
  EXPECT_GT(Changed(menu, page, 0, 0.2, 1, 1), menu.width * menu.height / 4);
  EXPECT_GT(Red(page, 0.3, 0, 0.7, 0.15), 40) << "the title";
  EXPECT_EQ(Red(menu, 0.3, 0, 0.7, 0.15), 0);
  EXPECT_LT(Changed(menu, closed, 0, 0.2, 1, 1), menu.width * menu.height / 50) << "the menu again";
}

// The hunter takes his weapon out (R), so that the ammo count shows; a
// key of the mod hides the compass and moves the count.
TEST_P(MenuPageProgram, InAHuntAModHidesTheCompassAndMovesTheAmmo) {
  Mod("Hud", "keys.bind('F6', function()\n"
             "  hud.hide('compass')\n"
             "  print('moved ' .. table.concat({hud.offset('ammo', 0, -60)}, ' ') .. ' ' .. tostring(hud.shown('compass')))\n"
             "end)\n");
  const vktest::ProgramResult run =
      ModdedProgram::Run(GetParam(), HuntByClicks(GetParam()) + "300 key R\n340 shot " + Shot("early") + "\n350 shot " +
                                         Shot("before") + "\n360 key F6\n400 shot " + Shot("after") + "\n401 quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(vktest::LinesWith(run.err, "lua: [Hud] moved "), std::vector<std::string>{"0.0 -60.0 false"}) << run.err;
  vktest::Picture early, before, after;
  ASSERT_TRUE(vktest::LoadBmp(Shot("early"), early));
  ASSERT_TRUE(vktest::LoadBmp(Shot("before"), before));
  ASSERT_TRUE(vktest::LoadBmp(Shot("after"), after));
  // The compass in the bottom-left corner stays while nothing changes and
  // goes with the key.
  const int still = Changed(early, before, 0, 0.85, 0.1, 1);
  EXPECT_GT(Changed(before, after, 0, 0.85, 0.1, 1), still + 30);
  // The weapon's ammo count, gold on the sky at the right edge, is drawn
  // 60 of the 320 virtual rows higher after the key.
  const double oldTop = 0.32, newTop = oldTop - 60.0 / 320, band = 0.09;
  const int countBefore = Gold(before, 0.92, oldTop, 1, oldTop + band);
  const int countAfter = Gold(after, 0.92, newTop, 1, newTop + band);
  EXPECT_GE(countBefore, 4) << "the ammo count before the key";
  EXPECT_EQ(Gold(before, 0.92, newTop, 1, newTop + band), 0);
  EXPECT_EQ(Gold(after, 0.92, oldTop, 1, oldTop + band), 0) << "nothing left at its old place";
  EXPECT_GE(countAfter, 4) << "the ammo count at its new place";
  EXPECT_NEAR(countAfter, countBefore, countBefore / 2 + 1) << "the same digits";
}

TEST_P(MenuPageProgram, APageOpenedInAHuntHoldsItUntilEscape) {
  // Game time is counted in the "frame" event, which runs before the frame's
  // game step: the first frame after the page opens still has a step.
  Mod("Notes", "local open, frames, still, after, moving, told = false, 0, 0, nil, 0, false\n"
               "keys.bind('F6', function()\n"
               "  menu.page('notes', {title = 'field notes', draw = function()\n"
               "    draw.fillRect(20, 60, 120, 40, 'orange')\n"
               "  end})\n"
               "  menu.open('notes', {fade = false})\n"
               "end)\n"
               "events.on('menu_open', function(e) open = true print('open ' .. e.page .. ' ' .. tostring(game.paused())) end)\n"
               "events.on('menu_close', function(e)\n"
               "  open, after = false, 0\n"
               "  print('close ' .. e.page .. ' ' .. tostring(frames > 5 and still >= frames - 1))\n"
               "end)\n"
               "events.on('frame', function()\n"
               "  if open then\n"
               "    frames = frames + 1\n"
               "    if game.dt() == 0 then still = still + 1 end\n"
               "  elseif after then\n"
               "    after = after + 1\n"
               "    if game.dt() > 0 then moving = moving + 1 end\n"
               "    if moving == 5 and not told then told = true print('resumed ' .. tostring(game.paused())) end\n"
               "  end\n"
               "end)\n");
  const vktest::ProgramResult run = ModdedProgram::Run(
      GetParam(), HuntByClicks(GetParam()) + "340 shot " + Shot("hunt") + "\n350 key F6\n380 shot " + Shot("page") +
                      "\n390 key Escape\n450 shot " + Shot("resumed") + "\n451 quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(vktest::LinesWith(run.err, "lua: [Notes] "),
            (std::vector<std::string>{"loaded Notes", "open notes true", "close notes true", "resumed false"}))
      << run.err;
  vktest::Picture hunt, page, resumed;
  ASSERT_TRUE(vktest::LoadBmp(Shot("hunt"), hunt));
  ASSERT_TRUE(vktest::LoadBmp(Shot("page"), page));
  ASSERT_TRUE(vktest::LoadBmp(Shot("resumed"), resumed));
  // The page covers the hunt, with its red title and the draw function's
  // orange rectangle (20, 60)-(140, 100) of the 512 x 320 virtual screen.
  EXPECT_GT(Changed(hunt, page, 0, 0.2, 1, 1), hunt.width * hunt.height / 4);
  EXPECT_GT(Red(page, 0.3, 0, 0.7, 0.15), 40) << "the title";
  EXPECT_GT(Orange(page, 0.05, 0.2, 0.26, 0.3), 0.9 * 0.21 * 0.1 * page.width * page.height);
  EXPECT_EQ(Orange(page, 0.3, 0.2, 0.5, 0.3), 0);
  // Then the hunt again.
  EXPECT_EQ(Red(resumed, 0.3, 0, 0.7, 0.15), 0);
  EXPECT_EQ(Orange(resumed, 0.05, 0.2, 0.26, 0.3), 0);
  EXPECT_LT(Changed(hunt, resumed, 0, 0.2, 1, 1), Changed(hunt, page, 0, 0.2, 1, 1) / 4);
}

INSTANTIATE_TEST_SUITE_P(Games, MenuPageProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
