// The frame stages' accounting: every moment of a frame goes to the stage
// in force, a scope gives the time back to the stage it interrupted, and
// nothing is kept while the marks are off or the room is used up.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "Core/FrameStages.h"
#include "Support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

void Spend(std::chrono::microseconds time) {
  const Clock::time_point until = Clock::now() + time;
  while (Clock::now() < until) {
  }
}

constexpr int Index(FrameStage s) { return static_cast<int>(s); }

}  // namespace

TEST(FrameStages, TimeGoesToTheStageInForceAndScopesGiveItBack) {
  FrameStages_BeginFrame();  // off: nothing is kept
  FrameStages_EndFrame();
  EXPECT_TRUE(FrameStages_Frames().empty());

  FrameStages_Enable(2);
  const Clock::time_point start = Clock::now();
  FrameStages_BeginFrame();
  Spend(std::chrono::milliseconds(2));  // the rest
  {
    FrameStageScope game(FrameStage::kGame);
    Spend(std::chrono::milliseconds(2));
    {
      FrameStageScope terrain(FrameStage::kTerrain);
      FrameStages_MarkHunt();
      Spend(std::chrono::milliseconds(3));
    }
    Spend(std::chrono::milliseconds(2));  // the game's again
  }
  {
    FrameStageScope swap(FrameStage::kSwap);
    Spend(std::chrono::milliseconds(1));
  }
  FrameStages_EndFrame();
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  for (int frame = 0; frame < 2; ++frame) {  // the second of these is past the room
    FrameStages_BeginFrame();
    FrameStages_EndFrame();
  }

  ASSERT_EQ(FrameStages_Frames().size(), 2u);
  const FrameStageTimes& f = FrameStages_Frames()[0];
  EXPECT_TRUE(f.hunt);
  EXPECT_FALSE(FrameStages_Frames()[1].hunt);
  auto ms = [&f](FrameStage s) { return static_cast<double>(f.ns[Index(s)]) / 1e6; };
  EXPECT_GE(ms(FrameStage::kRest), 2);
  EXPECT_GE(ms(FrameStage::kGame), 4);
  EXPECT_GE(ms(FrameStage::kTerrain), 3);
  EXPECT_GE(ms(FrameStage::kSwap), 1);
  EXPECT_EQ(f.ns[Index(FrameStage::kWorld)] + f.ns[Index(FrameStage::kInterface)], 0u);
  double sum = 0;
  for (std::uint64_t ns : f.ns) sum += static_cast<double>(ns) / 1e6;
  EXPECT_LE(sum, wall) << "no moment in two stages";

  vktest::TempDir dir;
  const std::string file = dir / "stages.txt";
  ASSERT_TRUE(FrameStages_Write(file.c_str()));
  std::ifstream in(file);
  std::string first, second, more;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_FALSE(std::getline(in, more));
  std::istringstream fields(first);
  long index = -1, hunt = -1;
  unsigned long long ns[Index(FrameStage::kCount)] = {};
  fields >> index >> hunt;
  for (unsigned long long& v : ns) fields >> v;
  EXPECT_TRUE(fields) << first;
  EXPECT_EQ(index, 0);
  EXPECT_EQ(hunt, 1);
  EXPECT_EQ(ns[Index(FrameStage::kTerrain)], f.ns[Index(FrameStage::kTerrain)]);
  FrameStages_Disable();
  EXPECT_FALSE(FrameStages_Write((dir / "no-such-folder/stages.txt").c_str()));
}
