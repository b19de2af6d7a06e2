// A script mod's built-in brain in the program itself, both games, with the
// sample package: the mod gives a plant eater the "predator" brain; spawned
// in front of the hunter on area1 and looked at, it sees him, runs to him
// and kills him, and the last picture shows it where he stood.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Support/ModdedProgram.h"
#include "Support/Screenshots.h"
#include "Support/TestSupport.h"

namespace {

// A plant eater no hunt on area1 loads.
int SbPlantEater(int game) { return game == 1 ? 128 : 25; }

double SbCentreDistance(const vktest::Picture& a, const vktest::Picture& b) {
  double d = 0;
  int n = 0;
  for (int y = a.height / 2 - 8; y < a.height / 2 + 8; ++y)
    for (int x = a.width / 2 - 8; x < a.width / 2 + 8; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
      for (int k = 0; k < 3; ++k) d += std::abs(static_cast<double>(a.rgba[i + k]) - b.rgba[i + k]);
      ++n;
    }
  return d / n;
}

class ScriptBrainProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(GetParam())); }
};

TEST_P(ScriptBrainProgram, APlantEaterGivenThePredatorBrainKillsTheHunter) {
  const int game = GetParam();
  const std::string type = std::to_string(SbPlantEater(game));
  vktest::WriteFile(mods() + "/Fierce Grazers/mod.json",
                    "{\"name\": \"Fierce Grazers\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mods() + "/Fierce Grazers/main.lua", "ai.setSpeciesBrain(" + type + ", 'predator')\n");
  std::string script = HuntByClicks(game);
  script += "330 removeall\n332 shot " + Shot("before") + "\n340 spawn " + type + " 1500\n341 lookat last\n";
  for (int f = 400; f <= 1500; f += 50) {
    script += std::to_string(f) + " hunter\n" + std::to_string(f + 1) + " character last\n";
  }
  script += "1541 lookat last\n1545 shot " + Shot("after") + "\n1546 quit\n";
  const vktest::ProgramResult r = ModdedProgram::Run(game, script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("ai.setSpeciesBrain"), std::string::npos) << r.err;

  // Alive at first, dead within the 1,200 frames after the spawn, the
  // creature at him then.
  int firstDead = -1, reports = 0;
  float hx = 0, hz = 0;
  for (const std::string& line : vktest::LinesWith(r.err, "veldrakken: frame ")) {
    long frame = 0;
    float health = 0, x = 0, y = 0, z = 0;
    int dead = 0;
    if (std::sscanf(line.c_str(), "%ld hunter health %f dead %d pos %f %f %f", &frame, &health, &dead, &x, &y, &z) ==
        6) {
      ++reports;
      if (frame == 400) {
        EXPECT_GT(health, 0) << line;
      }
      if (health == 0 && firstDead < 0) {
        firstDead = static_cast<int>(frame);
        hx = x;
        hz = z;
      }
    }
  }
  EXPECT_EQ(reports, 23) << r.err;
  ASSERT_GT(firstDead, 0) << r.err;
  EXPECT_LE(firstDead, 1540);
  const std::vector<std::string> character =
      vktest::LinesWith(r.err, "veldrakken: frame " + std::to_string(firstDead + 1) + ": character ");
  ASSERT_EQ(character.size(), 1u) << r.err;
  const std::size_t at = character[0].find(" pos ");
  ASSERT_NE(at, std::string::npos) << character[0];
  float cx = 0, cy = 0, cz = 0;
  ASSERT_EQ(std::sscanf(character[0].c_str() + at, " pos %f %f %f", &cx, &cy, &cz), 3) << character[0];
  EXPECT_LT(std::hypot(cx - hx, cz - hz), 1000) << character[0] << "\n" << r.err;

  // Looked at, it fills the picture's centre where the empty view was.
  EXPECT_GT(SbCentreDistance(Load("before"), Load("after")), 20);
}

INSTANTIATE_TEST_SUITE_P(Games, ScriptBrainProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
