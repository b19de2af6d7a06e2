// Script mods in a hunt of the program itself: the sample mods beside a
// copy of the program and a mod of the test's that cancels every
// creature's AI step; a hunt on area1 started by clicks through the hunt
// set-up, on recorded time. The sampler logs each creature of the hunt as
// it takes its place, and the creatures held from the hunt's second
// second on stand still from one picture to the next one a second and a
// half later; a mod that tints every creature red as it spawns shows them
// red where a run without it shows them yellow.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Port/App/GameTable.h"
#include "SamplePack.h"
#include "Support/ModdedProgram.h"
#include "Support/SampleData.h"
#include "Support/Screenshots.h"
#include "Support/TestPrograms.h"
#include "Support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Holds every creature where it stands from the hunt's second second on,
// once the creatures have settled on the ground.
constexpr const char* kShHoldStill =
    "local frames, held, seen = 0, 0, {}\n"
    "events.on('hunt_start', function() frames = 0 end)\n"
    "events.on('frame', function() frames = frames + 1 end)\n"
    "events.on('creature_ai', function(e)\n"
    "  if frames <= 60 then return end\n"
    "  held = held + 1\n"
    "  seen[e.creature] = true\n"
    "  e.cancelled = true\n"
    "end)\n"
    "events.on('unload', function()\n"
    "  local n = 0\n"
    "  for _ in pairs(seen) do n = n + 1 end\n"
    "  print('held ' .. n .. ' creatures for ' .. held .. ' steps')\n"
    "end)\n";

// The sample creatures' yellow below the interface's top line, where the
// grass and the trees are green: how many pixels and their middle.
struct ShYellow {
  int count = 0;
  double x = 0, y = 0;
};
ShYellow ShYellowPixels(const vktest::Picture& p) {
  ShYellow out;
  for (int y = p.height / 10; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
      const int r = p.rgba[i], g = p.rgba[i + 1], b = p.rgba[i + 2];
      if (r > 150 && g > 100 && b < 90 && r > g) {
        ++out.count;
        out.x += x;
        out.y += y;
      }
    }
  }
  if (out.count > 0) {
    out.x /= out.count;
    out.y /= out.count;
  }
  return out;
}

// The sample creatures reddened by a full red tint: red well above green
// and blue, below the interface's top line.
int ShRedPixels(const vktest::Picture& p) {
  int count = 0;
  for (int y = p.height / 10; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
      const int r = p.rgba[i], g = p.rgba[i + 1], b = p.rgba[i + 2];
      if (r > 120 && g * 2 < r && b * 2 < r) ++count;
    }
  }
  return count;
}

class ScriptHuntProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Prepare(GetParam()));
    std::string error;
    ASSERT_TRUE(samplepack::WriteModsFolder(mods(), &error)) << error;
  }

  vktest::ProgramResult Run(const std::string& lines) {
    return ModdedProgram::Run(GetParam(), HuntByClicks(GetParam()) + lines);
  }
};

// The sampler's lines for the creatures of the hunt, in the order they
// came.
std::vector<std::string> ShArrivals(const std::string& err) {
  return vktest::LinesWith(err, "lua: [Script Sampler] a creature arrives: ");
}

TEST_P(ScriptHuntProgram, TheSamplerLogsEachCreatureAndAHeldHerdStandsStill) {
  vktest::WriteFile(mods() + "/Hold Still/mod.json",
                    "{\"name\": \"Hold Still\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mods() + "/Hold Still/main.lua", kShHoldStill);
  const vktest::ProgramResult held =
      Run("330 shot " + Shot("held-early") + "\n420 shot " + Shot("held-late") + "\n421 quit\n");
  ASSERT_EQ(held.exitCode, 0) << held.err;
  EXPECT_NE(held.err.find("lua: [Script Sampler] the hunt begins\n"), std::string::npos) << held.err;
  // One line a creature, the slots in order from the first.
  const std::vector<std::string> arrivals = ShArrivals(held.err);
  ASSERT_FALSE(arrivals.empty()) << held.err;
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    EXPECT_EQ(arrivals[i].rfind("Creature #" + std::to_string(i) + " ", 0), 0u) << arrivals[i];
  }
  // Every one of them was held at every frame of the hunt.
  const std::vector<std::string> summary = vktest::LinesWith(held.err, "lua: [Hold Still] held ");
  ASSERT_EQ(summary.size(), 1u) << held.err;
  EXPECT_EQ(summary[0].substr(0, summary[0].find(' ')), std::to_string(arrivals.size())) << summary[0];

  // The held creatures stand where they stood a second and a half before
  // (the grass sways in front of them); in the first game one stands in
  // the hunter's view.
  vktest::Picture early, late;
  ASSERT_TRUE(vktest::LoadBmp(Shot("held-early"), early));
  ASSERT_TRUE(vktest::LoadBmp(Shot("held-late"), late));
  const ShYellow before = ShYellowPixels(early), after = ShYellowPixels(late);
  if (GetParam() == 0) {
    EXPECT_GT(before.count, 20);
  }
  EXPECT_NEAR(after.count, before.count, 2 + before.count / 10);
  EXPECT_NEAR(after.x, before.x, 3);
  EXPECT_NEAR(after.y, before.y, 3);
}

TEST_P(ScriptHuntProgram, ASpawnHandlersTintReddensEveryCreature) {
  // The same hunt twice on the same numbers, the second time with the tint.
  const std::string lines = "330 shot " + Shot("plain") + "\n331 quit\n";
  const vktest::ProgramResult plain = Run(lines);
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  vktest::Picture before;
  ASSERT_TRUE(vktest::LoadBmp(Shot("plain"), before));
  vktest::WriteFile(mods() + "/Red Tint/mod.json", "{\"name\": \"Red Tint\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mods() + "/Red Tint/main.lua",
                    "events.on('spawn', function(e) e.creature.tint = '#ff0000' end)\n"
                    "events.on('unload', function() print('tinted') end)\n");
  const vktest::ProgramResult tinted = Run("330 shot " + Shot("tinted") + "\n331 quit\n");
  ASSERT_EQ(tinted.exitCode, 0) << tinted.err;
  EXPECT_NE(tinted.err.find("lua: [Red Tint] tinted\n"), std::string::npos) << tinted.err;
  EXPECT_EQ(tinted.err.find("error in"), std::string::npos) << tinted.err;
  vktest::Picture after;
  ASSERT_TRUE(vktest::LoadBmp(Shot("tinted"), after));
  const ShYellow yellow = ShYellowPixels(before), stillYellow = ShYellowPixels(after);
  // In the first game a creature stands in the hunter's view; in the
  // second none does at that moment.
  if (GetParam() != 0) return;
  ASSERT_GT(yellow.count, 20);
  EXPECT_LT(stillYellow.count, yellow.count / 4 + 1);
  EXPECT_GT(ShRedPixels(after), ShRedPixels(before) + yellow.count / 2);
}

// A mod that doubles the nearest creature's species' health a second and a
// half into the hunt and rescales the living ones: the creature's health
// doubles, the stop undoes the one change, and the credits the mod gave the
// profile are saved at the exit and read back by the next start.
constexpr const char* kShDoubleHealth =
    "local frames\n"
    "events.on('hunt_start', function() frames = 0 end)\n"
    "events.on('frame', function()\n"
    "  if not frames then return end\n"
    "  frames = frames + 1\n"
    "  if frames ~= 90 then return end\n"
    "  local s = world.species(world.nearest().type)\n"
    "  local before = world.nearest(s.id).health\n"
    "  s.health = s.health * 2\n"
    "  local n = s:applyToLiving()\n"
    "  print(string.format('health %.4f -> %.4f (%d)', before, world.nearest(s.id).health, n))\n"
    "  profile.credits(5)\n"
    "end)\n";

TEST_P(ScriptHuntProgram, DoubledSpeciesHealthReachesTheLivingAndCreditsAreSaved) {
  vktest::WriteFile(mods() + "/Double Health/mod.json",
                    "{\"name\": \"Double Health\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mods() + "/Double Health/main.lua", kShDoubleHealth);
  const vktest::ProgramResult run = Run("330 quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("error in"), std::string::npos) << run.err;
  const std::vector<std::string> lines = vktest::LinesWith(run.err, "lua: [Double Health] health ");
  ASSERT_EQ(lines.size(), 1u) << run.err;
  double before = 0, after = 0;
  int rescaled = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%lf -> %lf (%d)", &before, &after, &rescaled), 3) << lines[0];
  EXPECT_GT(before, 0);
  EXPECT_NEAR(after, 2 * before, 1e-3) << lines[0];
  EXPECT_GE(rescaled, 1);
  EXPECT_EQ(vktest::LinesWith(run.err, "lua: [Double Health] profile.credits: ").size(), 1u) << run.err;
  EXPECT_NE(run.err.find("scripts: 1 script change(s) of the game's definitions undone\n"), std::string::npos)
      << run.err;

  // The next start reads the saved credits.
  vktest::WriteFile(mods() + "/Double Health/main.lua",
                    "local frames = 0\n"
                    "events.on('frame', function()\n"
                    "  frames = frames + 1\n"
                    "  if frames == 20 then print('credits ' .. profile.credits()) end\n"
                    "end)\n");
  const vktest::ProgramResult again = ModdedProgram::Run(GetParam(), "40 quit\n");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.err.find("lua: [Double Health] credits 5\n"), std::string::npos) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Games, ScriptHuntProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
