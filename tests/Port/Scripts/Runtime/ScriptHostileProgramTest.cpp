// Hostile mods in the program itself: a button label of 10 KB stays within
// its button on the main menu, drawn in a colour nothing else has; the
// screen's size is known to ui.screen and draw.screen in a main script and
// at "menu_ready" as it is to game.screen; a message of 10 MB in a hunt is
// cut to 4 KB and the hunt goes on; and (on Linux) SIGTERM ends a program
// whose mod is stuck in its main script within 5 s: through the ordered
// shutdown where the time limit reaches the script, 3 s after the request
// where it cannot.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/types.h>
#endif

#include "Support/ModdedProgram.h"
#include "Support/Screenshots.h"
#include "Support/TestPrograms.h"
#include "Support/TestSupport.h"

namespace {

constexpr const char* kBothGames = R"({"games": ["fernmoor", "rimefall"]})";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Pure magenta, as the label is drawn: nothing of the game's menus has it.
bool Magenta(const vktest::Picture& p, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
  return p.rgba[i] > 150 && p.rgba[i + 2] > 150 && p.rgba[i + 1] < 90;
}

class ScriptHostileProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(GetParam())); }
  void Mod(const std::string& name, const std::string& main) {
    vktest::WriteFile(mods() + "/" + name + "/mod.json", kBothGames);
    vktest::WriteFile(mods() + "/" + name + "/main.lua", main);
  }
};

TEST_P(ScriptHostileProgram, ALongLabelStaysWithinItsButtonAndTheScreenIsKnownEverywhere) {
  Mod("Label",
      "local function sizes() return table.concat({ui.screen()}, ' ') .. ' | ' .. table.concat({draw.screen()}, ' ')"
      " .. ' | ' .. table.concat({game.screen()}, ' ') end\n"
      "print('main: ' .. sizes())\n"
      "events.on('menu_ready', function()\n"
      "  print('ready: ' .. sizes())\n"
      "  local w, h = menu.screen()\n"
      "  local sw, sh = menu.spriteSize('button_med_01')\n"
      "  local y = h * 0.12\n"
      "  menu.button('main', string.rep('W', 10000), nil, {x = w / 2, y = y, textColor = '#ff00ff'})\n"
      "  print(string.format('box %f %f %f %f of %f %f', w / 2 - sw / 2, y - sh / 2, w / 2 + sw / 2, y + sh / 2, w, "
      "h))\n"
      "end)\n");
  const int game = GetParam();
  const std::string script = (game == 0 ? "20 click 0.5 0.75\n" : std::string()) + "60 shot " + Shot("menu") +
                             "\n61 quit\n";
  const vktest::ProgramResult r = ModdedProgram::Run(game, script, 640, 400);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The window's size wherever game.screen knows it.
  EXPECT_TRUE(Contains(r.err, "lua: [Label] main: 640.0 400.0 | 640.0 400.0 | 640.0 400.0\n")) << r.err;
  EXPECT_TRUE(Contains(r.err, "lua: [Label] ready: 640.0 400.0 | 640.0 400.0 | 640.0 400.0\n")) << r.err;
  EXPECT_TRUE(Contains(r.err, "lua: [Label] menu.button: a text of 10000 bytes was cut to 256")) << r.err;

  const std::vector<std::string> boxes = vktest::LinesWith(r.err, "lua: [Label] box ");
  ASSERT_EQ(boxes.size(), 1u) << r.err;
  double left = 0, top = 0, right = 0, bottom = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(boxes[0].c_str(), "%lf %lf %lf %lf of %lf %lf", &left, &top, &right, &bottom, &w, &h), 6)
      << boxes[0];
  const vktest::Picture shown = Load("menu");
  ASSERT_GT(shown.width, 0);
  const double sx = shown.width / w, sy = shown.height / h;
  int inside = 0, outside = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if (!Magenta(shown, x, y)) continue;
      const bool in = x >= left * sx - 1 && x <= right * sx + 1 && y >= top * sy - 1 && y <= bottom * sy + 1;
      ++(in ? inside : outside);
    }
  }
  EXPECT_GT(inside, 30) << "the label is drawn";
  EXPECT_EQ(outside, 0) << "and nothing of it beyond its button";
}

TEST_P(ScriptHostileProgram, AHugeMessageIsCutAndTheHuntGoesOn) {
  Mod("Loud", "events.on('hunt_start', function() game.message(string.rep('x', 10 * 2^20), 30) print('said') end)");
  const int game = GetParam();
  const vktest::ProgramResult r = ModdedProgram::Run(game, HuntByClicks(game) + "330 shot " + Shot("hunt") + "\n331 quit\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.err, "lua: [Loud] said\n")) << r.err;
  EXPECT_TRUE(Contains(r.err, "lua: [Loud] game.message: a text of 10485760 bytes was cut to 4096 (at most 4096)"))
      << r.err;
  // The message's box, dark grey over the hunt, stands at the right of the
  // picture.
  const vktest::Picture hunt = Load("hunt");
  ASSERT_GT(hunt.width, 0);
  int dark = 0;
  for (int y = hunt.height / 4; y < hunt.height * 3 / 4; ++y) {
    for (int x = hunt.width * 3 / 4; x < hunt.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * hunt.width + x) * 4;
      dark += hunt.rgba[i] < 80 && hunt.rgba[i + 1] < 80 && hunt.rgba[i + 2] < 80 ? 1 : 0;
    }
  }
  EXPECT_GT(dark, hunt.width * hunt.height / 40) << "the message is shown";
}

#ifndef _WIN32
// The program started with the mods, sent SIGTERM once its "Stuck" mod
// says it is stuck (SIGKILL if it never does): how long it took to end
// after the signal, and what it wrote.
struct Terminated {
  bool started = false;
  bool stuck = false;
  double seconds = 0;
  vktest::ProgramResult result;
};

Terminated TerminateOnceStuck(vktest::RunningProgram program) {
  Terminated t;
  t.started = program.pid > 0;
  if (!t.started) return t;
  for (int i = 0; i < 600 && !t.stuck; ++i) {
    t.stuck = Contains(vktest::ErrorOutputSoFar(program), "lua: [Stuck] stuck\n");
    if (!t.stuck) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const auto sent = std::chrono::steady_clock::now();
  kill(program.pid, t.stuck ? SIGTERM : SIGKILL);
  t.result = vktest::WaitForProgram(program, 60);
  t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  return t;
}

// The main script loops for its 10 s; a request to end strikes the time
// limit at once, the other mods start in a short limit, and the program
// ends through its shutdown with the saves.
TEST_P(ScriptHostileProgram, SigtermEndsAProgramWhoseModIsStuck) {
  Mod("Stuck", "print('stuck') while true do string.rep('', 2^62) end");
  Mod("Later", "print('later') events.on('unload', function() print('unloaded') end)");
  const Terminated t = TerminateOnceStuck(Start(GetParam(), "3000 quit\n"));
  ASSERT_TRUE(t.started);
  const vktest::ProgramResult& r = t.result;
  const double seconds = t.seconds;
  ASSERT_TRUE(t.stuck) << r.err;
  EXPECT_LT(seconds, 5.0) << r.err;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.err, "lua: [Stuck] error in main.lua: Stuck/main.lua:1: the script was stopped: the program is ending"))
      << r.err;
  // The scripts stop after the game's own saves, in the ordered shutdown.
  EXPECT_TRUE(Contains(r.err, "lua: [Later] unloaded\n")) << r.err;
}

// Where the time limit's count never comes: one step of Lua's machine
// that compares two strings of 128 MB, thousands of times between two
// counts. A request to end cannot stop the script; the program ends 3 s
// after it, with its line, without the saves.
TEST_P(ScriptHostileProgram, SigtermEndsAProgramStuckWhereTheLimitCannotReach) {
  Mod("Stuck", "local a, b = string.rep('a', 2^27) .. 'x', string.rep('a', 2^27) .. 'y'\n"
               "print('stuck') while true do local same = a == b end");
  const Terminated t = TerminateOnceStuck(Start(GetParam(), "3000 quit\n"));
  ASSERT_TRUE(t.started);
  const vktest::ProgramResult& r = t.result;
  const double seconds = t.seconds;
  ASSERT_TRUE(t.stuck) << r.err;
  EXPECT_LT(seconds, 5.0) << r.err;
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(Contains(r.err, "veldrakken: the program did not end within 3 s of the request to end: it ends now, "
                              "without its saves\n"))
      << r.err;
  EXPECT_FALSE(Contains(r.err, "the script was stopped")) << r.err;
}
#endif

INSTANTIATE_TEST_SUITE_P(Games, ScriptHostileProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
