// The population files in the program itself, both games: the sample mods
// beside a copy of the program, a hunt on area1 started by clicks on
// recorded time. The hunt start reads the sample mod's files with their
// lines, the zone events' sample prints the hunter entering the camp around
// the start markers, again after a restart from the game menu, and a second
// run of the same script puts the hunter at the same points.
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
                fernmoor ? "2 population rule(s) from 4 mod file(s)" : "3 population rule(s) from 4 mod file(s)"}))
      << first.err;
  // The populations file's zone is the first, the camp the second; the
  // hunter starts in the camp and nowhere else, and the new game starts
  // him there again (the files are not read again: no new hunt start).
  EXPECT_EQ(vktest::LinesWith(first.err, "lua: [sample-zone-events] zone_"),
            (std::vector<std::string>{"enter zone 2 hunter true hunter", "enter zone 2 hunter true hunter"}))
      << first.err;
  const std::vector<std::string> hunter = HunterLines(first.err);
  ASSERT_EQ(hunter.size(), 2u) << first.err;

  const vktest::ProgramResult second = ModdedProgram::Run(GetParam(), script);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(HunterLines(second.err), hunter) << second.err;
}

INSTANTIATE_TEST_SUITE_P(Games, PopulationsProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
