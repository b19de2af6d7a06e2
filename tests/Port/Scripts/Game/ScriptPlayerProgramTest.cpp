// The player and game libraries in a hunt of the program itself: a mod
// teleports the hunter and prints where he stands, then runs the game four
// times as fast while the program draws four frames a second (game steps of
// a second) with the hunter walking and jumping; he stays on the ground
// and inside the map, and so does every creature.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SamplePack.h"
#include "Support/ModdedProgram.h"
#include "Support/TestPrograms.h"
#include "Support/TestSupport.h"

namespace {

constexpr const char* kSpFastHunt =
    "local frames\n"
    "events.on('hunt_start', function() frames = 0 end)\n"
    "events.on('frame', function()\n"
    "  if not frames then return end\n"
    "  frames = frames + 1\n"
    "  if frames == 20 then\n"
    "    player.teleport(131072, -131072)\n"
    "    print(string.format('teleported %.1f %.1f %.1f', player.pos()))\n"
    "    game.timeScale(4)\n"
    "  elseif frames > 20 then\n"
    "    -- kept alive: a hunter killed ends the hunt, and its steps with it\n"
    "    player.setHealth(player.maxHealth())\n"
    "    if frames % 8 == 0 then player.jump(3000) end\n"
    "    local x, y, z = player.pos()\n"
    "    local low, out = math.huge, 0\n"
    "    for _, c in ipairs(world.creatures()) do\n"
    "      low = math.min(low, c.y - world.ground(c.x, c.z))\n"
    "      if not (c.x >= 0 and c.x <= 262144 and c.z >= -262144 and c.z <= 0) then out = out + 1 end\n"
    "    end\n"
    "    local ground = math.max(world.ground(x + 90, z + 90), world.ground(x, z - 128))\n"
    "    print(string.format('step %.3f at %.1f %.1f %.1f above %.1f creatures %.1f out %d', game.dt(), x, y, z,\n"
    "      y - ground, low, out))\n"
    "  end\n"
    "end)\n";

class ScriptPlayerProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Prepare(GetParam()));
    std::string error;
    ASSERT_TRUE(samplepack::WriteModsFolder(mods(), &error)) << error;
  }
};

TEST_P(ScriptPlayerProgram, AtTimeScaleFourAndFourFramesASecondTheHunterKeepsToTheGround) {
  vktest::WriteFile(mods() + "/Fast Hunt/mod.json", "{\"name\": \"Fast Hunt\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mods() + "/Fast Hunt/main.lua", kSpFastHunt);
  const std::string lines = "240 fps 4\n260 keydown W\n300 rel 300 0\n330 quit\n";
  // On the real clock: recorded time would give every frame a sixtieth.
  const vktest::ProgramResult run =
      ModdedProgram::Run(GetParam(), HuntByClicks(GetParam()) + lines, {{"VELDRAKKEN_RECORD", std::nullopt}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("error in"), std::string::npos) << run.err;
  const std::vector<std::string> teleported = vktest::LinesWith(run.err, "lua: [Fast Hunt] teleported ");
  ASSERT_EQ(teleported.size(), 1u) << run.err;
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(std::sscanf(teleported[0].c_str(), "%f %f %f", &x, &y, &z), 3) << teleported[0];
  EXPECT_FLOAT_EQ(x, 131072);
  EXPECT_FLOAT_EQ(z, -131072);
  EXPECT_GT(y, 0);

  const std::vector<std::string> steps = vktest::LinesWith(run.err, "lua: [Fast Hunt] step ");
  ASSERT_GT(steps.size(), 40u) << run.err;
  int longSteps = 0;
  std::string times;
  for (const std::string& line : steps) {
    float dt = 0, above = 0, creatures = 0;
    int out = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%f at %f %f %f above %f creatures %f out %d", &dt, &x, &y, &z, &above,
                          &creatures, &out),
              7)
        << line;
    if (dt > 0.9f) ++longSteps;
    times += line.substr(0, line.find(' ')) + ' ';
    EXPECT_GE(above, -1) << line;
    EXPECT_TRUE(x >= 0 && x <= 262144 && z >= -262144 && z <= 0) << line;
    EXPECT_GE(creatures, -64) << line;
    EXPECT_EQ(out, 0) << line;
  }
  EXPECT_GT(longSteps, 20) << "steps of a second: four times a quarter of a second; the steps: " << times;
}

INSTANTIATE_TEST_SUITE_P(Games, ScriptPlayerProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
