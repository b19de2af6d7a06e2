// The population files in the program itself, both games: the sample mods
// beside a copy of the program, a hunt on area1 started by clicks on
// recorded time. The hunt start reads the sample mod's files with their
// lines, the zone events' sample prints the hunter entering the camp around
// the start markers, again after a restart from the game menu, and a second
// run of the same script puts the hunter at the same points. A second hunt
// after the first reads the files again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SamplePack.h"
#include "Support/ModdedProgram.h"
#include "Support/TestSupport.h"

namespace {

// The test driver's "hunter" lines: frame, health and position.
std::vector<std::string> HunterLines(const std::string& err) {
  std::vector<std::string> lines;
  for (const std::string& line : vktest::LinesWith(err, "veldrakken: frame ")) {
    if (line.find(" hunter health ") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

class PopulationsProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Prepare(GetParam()));
    std::string error;
    ASSERT_TRUE(samplepack::WriteModsFolder(mods(), &error)) << error;
  }
};

TEST_P(PopulationsProgram, AHuntReadsTheSampleModAndTheHunterEntersTheCampInEachNewGame) {
  const bool fernmoor = GetParam() == 0;
  // Escape, the game menu's restart entry and the question's yes: a new
  // game on the same area.
  const std::string script = HuntByClicks(GetParam()) +
                             "330 hunter\n340 key Escape\n370 click 0.393 0.06\n400 click 0.375 0.78\n500 hunter\n501 quit\n";
  const vktest::ProgramResult first = ModdedProgram::Run(GetParam(), script);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(vktest::LinesWith(first.err, "world3: "),
            (std::vector<std::string>{
                "sample-populations/zones.json: zone broken: box: {x1, z1, x2, z2} or [x1, z1, x2, z2]",
                "sample-populations/A.json: a population needs a species",
                "sample-populations/A.json: population 3: time \"dusk\" (dawn, day, night); ",
                fernmoor ? "3 population rule(s) from 6 mod file(s)" : "4 population rule(s) from 6 mod file(s)"}))
      << first.err;
  // The hunter starts in the camp and nowhere else, and the new game starts
  // him there again (the files are not read again: no new hunt start).
  EXPECT_EQ(vktest::LinesWith(first.err, "lua: [sample-zone-events] zone_"),
            (std::vector<std::string>{"enter zone Zone camp (circle) hunter true hunter",
                                      "enter zone Zone camp (circle) hunter true hunter"}))
      << first.err;
  const std::vector<std::string> hunter = HunterLines(first.err);
  ASSERT_EQ(hunter.size(), 2u) << first.err;

  const vktest::ProgramResult second = ModdedProgram::Run(GetParam(), script);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(HunterLines(second.err), hunter) << second.err;
}

// The hunt left by the game menu's evacuation, the results closed, the
// hunt set-up left for the main menu and a second hunt started as the
// first: the files are read again, and the hunter enters the camp again.
TEST_P(PopulationsProgram, ASecondHuntReadsTheFilesAgain) {
  // The evacuation takes its time; the results come after it. The first
  // game keeps the species chosen, the second asks for it again.
  const std::string again = std::string("340 key Escape\n370 click 0.5 0.147\n1000 click 0.366 0.743\n") +
                            "1080 click 0.1602 0.9656\n1140 click 0.36 0.515\n1180 click 0.8398 0.9656\n" +
                            (GetParam() == 1 ? "1200 click 0.1664 0.2100\n" : "") +
                            "1220 click 0.8398 0.9656\n1260 click 0.8398 0.9656\n1460 hunter\n1461 quit\n";
  const vktest::ProgramResult run = ModdedProgram::Run(GetParam(), HuntByClicks(GetParam()) + again);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> summaries = vktest::LinesWith(run.err, "world3: ");
  EXPECT_EQ(summaries.size(), 8u) << run.err;
  EXPECT_EQ(summaries.back(), GetParam() == 0 ? "3 population rule(s) from 6 mod file(s)"
                                              : "4 population rule(s) from 6 mod file(s)");
  // The second load's camp is a zone of its own (with a new id) that the
  // hunter enters again.
  EXPECT_EQ(vktest::LinesWith(run.err, "lua: [sample-zone-events] zone_"),
            (std::vector<std::string>{"enter zone Zone camp (circle) hunter true hunter",
                                      "enter zone Zone camp (circle) hunter true hunter"}))
      << run.err;
}

INSTANTIATE_TEST_SUITE_P(Games, PopulationsProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
