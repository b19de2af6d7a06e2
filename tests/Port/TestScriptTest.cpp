// The test driver's loader and its frame commands (quit, fps); "shot" is
// shown end to end with the program (GameMainTest).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Port/TestScript.h"
#include "Support/TestSupport.h"

namespace {

// Owns its entries, so they stay valid after LoadText has destroyed the script and its temporary
// directory.
struct Loaded {
  std::vector<TestScript::Entry> entries;
};

// Runs text through the real file loader. The load check is an EXPECT because gtest's ASSERT
// macros need a function that returns void.
Loaded LoadText(const std::string& text) {
  vktest::TempDir dir;
  vktest::WriteFile(dir / "script.txt", text);
  Port::InputState input;
  TestScript script(nullptr, input);
  EXPECT_TRUE(script.Load((dir / "script.txt").c_str()));
  return {script.GetEntries()};
}

// One string per entry keeps the expected lists readable: %g prints 0.5 as "0.5" and 0 as "0", and
// the brackets make empty arguments or inner spaces visible.
std::string Describe(const TestScript::Entry& e) {
  char position[64];
  std::snprintf(position, sizeof position, "%g,%g", e.x, e.y);
  return std::to_string(e.frame) + " " + e.command + " " + position + " [" + e.args + "]";
}

std::vector<std::string> Describe(const std::vector<TestScript::Entry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(Describe(e));
  return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(TestScript, ExpansionsGiveAPressAndAReleaseThreeFramesLater) {
  // The presses and releases of different lines interleave by frame. The tap on 5 releases on 8,
  // between the key's press on 7 and the click on 10. Frame 10 also holds the key's release, which
  // follows the click because its line comes later in the file. A click without numbers lands at
  // 0.5,0.5.
  Loaded l = LoadText(
      "10 click\n"
      "20 click 0.25 0.75\n"
      "5 tap 0.1 0.2\n"
      "7 key space\n");
  EXPECT_EQ(Describe(l.entries), (Lines{"5 down 0.1,0.2 []", "7 keydown 0,0 [space]", "8 up 0.1,0.2 []",
                                        "10 ldown 0.5,0.5 []", "10 keyup 0,0 [space]", "13 lup 0.5,0.5 []",
                                        "20 ldown 0.25,0.75 []", "23 lup 0.25,0.75 []"}));
}

TEST(TestScript, MalformedLinesAndCommentsAreSkipped) {
  Loaded l = LoadText(
      "# a comment line\n"
      "\n"
      "5 tap 0.5\n"             // a touch needs two numbers
      "6 down x y\n"
      "quit\n"                  // no frame
      "12\n"                    // no command
      "3 quit # the end\n"
      "4 shot /tmp/a b.bmp\n");
  // The trailing comment is gone from the quit line, while the space inside the shot's path is
  // kept.
  EXPECT_EQ(Describe(l.entries), (Lines{"3 quit 0,0 []", "4 shot 0,0 [/tmp/a b.bmp]"}));
}

TEST(TestScript, SameFrameKeepsFileOrderAndLaterLinesMayComeFirst) {
  // The loader accepts command words it has no meaning for, so single letters are enough to show
  // the order.
  Loaded l = LoadText("9 b\n2 a\n9 c\n2 d\n");
  EXPECT_EQ(Describe(l.entries), (Lines{"2 a 0,0 []", "2 d 0,0 []", "9 b 0,0 []", "9 c 0,0 []"}));
}

TEST(TestScript, LongCommandWordIsCutAndItsRestStartsTheArguments) {
  // Of the 40 letters, 31 become the command and the other 9 open the arguments, so no text is
  // lost.
  const std::string word(40, 'w');
  Loaded l = LoadText("1 " + word + " tail\n");
  ASSERT_EQ(l.entries.size(), 1u);
  EXPECT_EQ(l.entries[0].command, std::string(31, 'w'));
  EXPECT_EQ(l.entries[0].args, std::string(9, 'w') + " tail");
}

TEST(TestScript, UnreadableFileIsReported) {
  Port::InputState input;
  TestScript script(nullptr, input);
  EXPECT_FALSE(script.Load("/nonexistent/script.txt"));
  EXPECT_TRUE(script.GetEntries().empty());
}

TEST(TestScript, QuitAndFpsRunAtTheirFrameOnly) {
  vktest::TempDir dir;
  vktest::WriteFile(dir / "s.txt", "-1 quit\n2 fps 30\n4 quit\n4 fps -1\n");
  Port::InputState input;
  TestScript script(nullptr, input);
  ASSERT_TRUE(script.Load((dir / "s.txt").c_str()));

  // Capturing starts after Load, so the text compared at the end comes from the frames alone.
  vktest::StderrCapture err;
  // No script line sets 99, so finding it unchanged shows that TakeFpsCap leaves its output alone
  // when it returns false.
  int cap = 99;
  for (std::uint32_t frame = 0; frame < 2; ++frame) {
    bool quit = false;
    script.RunFrame(frame, quit);
    EXPECT_FALSE(quit) << frame;
    EXPECT_FALSE(script.TakeFpsCap(cap));
    EXPECT_EQ(cap, 99);
  }
  bool quit = false;
  script.RunFrame(2, quit);
  EXPECT_FALSE(quit);
  ASSERT_TRUE(script.TakeFpsCap(cap));
  EXPECT_EQ(cap, 30);
  EXPECT_FALSE(script.TakeFpsCap(cap));  // taken once

  script.RunFrame(4, quit);
  EXPECT_TRUE(quit);
  // The cap taken here is -1, so the return value, not the number, tells whether one was waiting.
  ASSERT_TRUE(script.TakeFpsCap(cap));  // the rest of the frame still ran
  EXPECT_EQ(cap, -1);
  EXPECT_EQ(err.Take(), "veldrakken: frame 2: fps cap 30\nveldrakken: frame 4: fps cap -1\n");
}

TEST(TestScript, ShotWithoutAWindowWritesItsLineAndNoFile) {
  vktest::TempDir dir;
  vktest::WriteFile(dir / "s.txt", "3 shot " + (dir / "x.bmp") + "\n");
  Port::InputState input;
  TestScript script(nullptr, input);
  ASSERT_TRUE(script.Load((dir / "s.txt").c_str()));
  vktest::StderrCapture err;
  // Frame 2 has no shot and must add nothing to the captured text. SaveShots handles the command
  // without a RunFrame call before it.
  script.SaveShots(2);
  script.SaveShots(3);
  EXPECT_EQ(err.Take(), "veldrakken: frame 3 -> " + (dir / "x.bmp") + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "x.bmp"));
}
