// A hunt set up by a mod's content in the program: the first area changed
// to night only with residents of an added species on the base's brain,
// started through the hunt set-up's clicks; then the same hunt without the
// mod, which the game sets up and places itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Port/System/Paths.h"
#include "Support/ModdedProgram.h"
#include "Support/Screenshots.h"
#include "Support/TestSupport.h"

namespace {

class ContentHuntProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(GetParam())); }
  vktest::ProgramResult Hunt(const std::string& shot) {
    return ModdedProgram::Run(GetParam(), HuntByClicks(GetParam()) + "330 count\n331 shot " + Shot(shot) +
                                              "\n332 quit\n");
  }
};

double ChMeanBrightness(const vktest::Picture& p) {
  double sum = 0;
  for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4) sum += p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2];
  return p.rgba.empty() ? 0 : sum / (3.0 * static_cast<double>(p.rgba.size() / 4));
}

// The first figure of the summary line, -1 without one.
int ChPlaced(const std::string& err) {
  const std::vector<std::string> lines = vktest::LinesWith(err, "content: placed ");
  int n = -1;
  if (lines.size() == 1) std::sscanf(lines[0].c_str(), "%d", &n);
  return n;
}

int ChLiving(const std::string& err) {
  const std::vector<std::string> lines = vktest::LinesWith(err, "veldrakken: frame 330: ");
  int n = -1;
  if (lines.size() == 1) std::sscanf(lines[0].c_str(), "%d", &n);
  return n;
}

TEST_P(ContentHuntProgram, AModsNightAreaWithResidentsThenTheGamesOwnHunt) {
  const bool fc = GetParam() == 0;
  const std::string mod = mods() + "/Night Herd";
  vktest::WriteFile(mod + "/mod.json", "{\"name\": \"Night Herd\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mod + "/content/species/herd.json", std::string("{\"id\": \"Night Herd\", \"ai\": \"") +
                                                            (fc ? "velociraptor" : "wolf") + "\"}");
  vktest::WriteFile(mod + "/content/maps/area1.json",
                    "{\"id\": \"area1\", \"times\": [2], \"species\": [{\"id\": \"night_herd\", \"count\": [3, 3]}]}");
  const vktest::ProgramResult night = Hunt("night");
  ASSERT_EQ(night.exitCode, 0) << night.err;
  EXPECT_EQ(vktest::CountOf(night.err, "content: hunt on map area1 (terrain area1, time 2)\n"), 1) << night.err;
  EXPECT_EQ(vktest::CountOf(night.err, std::string("content: loaded species night_herd (type 36, ") +
                                           (fc ? "velo2" : "wolf") + ".cat: "),
            1)
      << night.err;
  const std::vector<std::string> placed = vktest::LinesWith(night.err, "content: placed ");
  ASSERT_EQ(placed.size(), 1u) << night.err;
  EXPECT_NE(placed[0].find(" residents, "), std::string::npos);
  EXPECT_NE(placed[0].find("night_herd 3"), std::string::npos) << placed[0];
  // Every creature placed still lives a moment later.
  EXPECT_EQ(ChLiving(night.err), ChPlaced(night.err)) << night.err;

  // Without the mod the game's own area is started by day, and the game
  // sets up and places the hunt itself.
  std::filesystem::remove_all(mod);
  const vktest::ProgramResult day = Hunt("day");
  ASSERT_EQ(day.exitCode, 0) << day.err;
  EXPECT_EQ(vktest::CountOf(day.err, "content: hunt on map area1 (terrain area1, time 1)\n"), 1) << day.err;
  EXPECT_EQ(day.err.find("content: hunt set up"), std::string::npos) << day.err;
  EXPECT_EQ(day.err.find("content: loaded species"), std::string::npos) << day.err;
  EXPECT_EQ(ChPlaced(day.err), -1) << day.err;
  EXPECT_GT(ChLiving(day.err), 0) << day.err;
  const vktest::Picture nightShot = Load("night"), dayShot = Load("day");
  EXPECT_LT(ChMeanBrightness(nightShot), ChMeanBrightness(dayShot));
}

INSTANTIATE_TEST_SUITE_P(Games, ContentHuntProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
