// The test driver's "content" command in the program: a species defined in
// the script shows in the listing, a reload takes it away, and a word the
// command does not know does nothing.
#include <gtest/gtest.h>

#include <string>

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
            std::vector<std::string>{"weapon: JSON syntax error on line 1"});
}

INSTANTIATE_TEST_SUITE_P(Games, ContentProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
