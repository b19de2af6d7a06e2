// The test driver's "content" command in the program: a species defined in
// the script shows in the listing, a reload takes it away, and a word the
// command does not know does nothing; a map, its price and its licence,
// which the content save file keeps across a restart.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Port/System/Paths.h"
#include "Support/ModdedProgram.h"
#include "Support/TestSupport.h"

namespace {

class ContentProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(GetParam())); }
};

TEST_P(ContentProgram, DefineReportReloadAndUnknownWords) {
  const bool fc = GetParam() == 0;
  const std::string copy = fc ? "velociraptor" : "wolf";
  const vktest::ProgramResult run =
      ModdedProgram::Run(GetParam(), "10 content species {\"id\": \"Swift\", \"copy\": \"" + copy +
                          "\", \"price\": 65}\n"
                          "11 content report\n"
                          "12 content reload\n"
                          "13 content report\n"
                          "14 content frobnicate {\"id\": \"x\"}\n"
                          "15 content\n"
                          "16 content weapon {\"id\": \n"
                          "17 quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string added = "species swift                type  36 ai " + copy;
  EXPECT_EQ(vktest::CountOf(run.err, "content: script: new species swift (type 36, ai " + copy), 1) << run.err;
  // Listed once, by the first report; the reload forgot it.
  EXPECT_EQ(vktest::CountOf(run.err, added), 1) << run.err;
  const std::size_t row = run.err.find(added);
  ASSERT_NE(row, std::string::npos);
  EXPECT_NE(run.err.find(" price    65 added by script\n", row), std::string::npos);
  EXPECT_EQ(vktest::CountOf(run.err, fc ? "species trex " : "species wolf "), 2);
  EXPECT_EQ(vktest::CountOf(run.err, "weapon  camera "), 2);
  // The start's load and the reload's.
  EXPECT_EQ(vktest::CountOf(run.err, fc ? "content: 25 species (0 added)" : "content: 17 species (0 added)"), 2);
  // The unknown word and the command alone say nothing; a bad definition does.
  EXPECT_EQ(run.err.find("frobnicate"), std::string::npos);
  EXPECT_EQ(vktest::LinesWith(run.err, "veldrakken: content "),
            std::vector<std::string>{"weapon: JSON syntax error on line 1, column 8: invalid value"});
}

TEST_P(ContentProgram, AMapsPriceAndLicenceOutliveARestart) {
  const bool fc = GetParam() == 0;
  const vktest::ProgramResult first =
      ModdedProgram::Run(GetParam(), "10 content map {\"id\": \"Far Lake\", \"terrain\": \"area2\", \"price\": 250}\n"
                                     "11 content price map far_lake 300\n"
                                     "12 content price weapon nothing 5\n"
                                     "13 content price maps far_lake 10\n"
                                     "14 content unlock map far_lake\n"
                                     "15 content map {\"id\": \"x\", \"terrain\": \"nowhere\"}\n"
                                     "16 content rules {\"maxSpecies\": 4, \"priceScale\": {\"maps\": 1.5}}\n"
                                     "17 content rules [1]\n"
                                     "18 content price map far_lake 10\n"
                                     "40 quit\n");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(vktest::CountOf(first.err, std::string("content: script: new map far_lake (terrain area2, button ") +
                                           (fc ? "7" : "5") + ")\n"),
            1)
      << first.err;
  EXPECT_EQ(vktest::LinesWith(first.err, "veldrakken: content "),
            (std::vector<std::string>{
                "price map far_lake 300: set, now 250",
                "price weapon nothing 5: unknown, now -1",
                "price maps far_lake 10: set, now 300",
                "unlock map far_lake: 1",
                "map: map x: the terrain 'nowhere' has no map files (nowhere.man and nowhere.rst are missing)",
                "rules: rules: not an object",
                "price map far_lake 10: set, now 15",
            }))
      << first.err;
  EXPECT_EQ(vktest::CountOf(first.err, "content: script: rules (0 balance values, score x1.00, prices "
                                       "x1.00/1.00/1.50, ammo x1.00)\n"),
            1)
      << first.err;
  const std::string file = saves(GetParam()) + "/veldrakken.content.json";
  EXPECT_NE(vktest::ReadFile(file).find("\"maps\": [\"far_lake\"]"), std::string::npos) << first.err;

  // The next run knows no such map, keeps its licence and saves it again
  // (the save keeps the file it replaces as the backup).
  std::remove((file + ".bak").c_str());
  const vktest::ProgramResult second = ModdedProgram::Run(GetParam(), "40 quit\n");
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(vktest::CountOf(second.err, "content: save: 0/0/1 licences of added species/weapons/maps"), 1)
      << second.err;
  EXPECT_NE(vktest::ReadFile(file).find("\"maps\": [\"far_lake\"]"), std::string::npos) << second.err;
  EXPECT_TRUE(Port::IsFile(file + ".bak")) << second.err;
}

INSTANTIATE_TEST_SUITE_P(Games, ContentProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
