// The developer tools in the program itself, both games, with the sample
// package: a hunt on area1 started by clicks, staged by the test script.
// Its creatures are cleared away; a species the hunt did not load is
// spawned (loaded at run time once), looked at, frozen, mapped, aimed at
// and shot dead with the weapon taken out; its body is cleared; a heavy
// predator spawned in front of the hunter attacks him without harm under
// god mode and kills him without it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Support/ModdedProgram.h"
#include "Support/Screenshots.h"
#include "Support/TestSupport.h"

namespace {

// A huntable species no hunt on area1 loads, and the heavy predator.
int DpPrey(int game) { return game == 1 ? 128 : 25; }
int DpPredator(int game) { return game == 1 ? 124 : 24; }

// The mean colour of a square of the picture around its centre.
struct DpColour {
  double r = 0, g = 0, b = 0;
};
DpColour DpCentre(const vktest::Picture& p, int half = 6) {
  DpColour c;
  int n = 0;
  for (int y = p.height / 2 - half; y < p.height / 2 + half; ++y)
    for (int x = p.width / 2 - half; x < p.width / 2 + half; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
      c.r += p.rgba[i];
      c.g += p.rgba[i + 1];
      c.b += p.rgba[i + 2];
      ++n;
    }
  c.r /= n;
  c.g /= n;
  c.b /= n;
  return c;
}
double DpDistance(const DpColour& a, const DpColour& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class DevToolsProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(GetParam())); }
  vktest::ProgramResult Stage(const std::string& lines) {
    return ModdedProgram::Run(GetParam(), HuntByClicks(GetParam()) + lines);
  }
};

TEST_P(DevToolsProgram, AStagedHuntOfASpeciesLoadedAtRunTime) {
  const int game = GetParam();
  const std::string prey = std::to_string(DpPrey(game)), predator = std::to_string(DpPredator(game));
  const std::string map = dir_ / "hits.txt";
  // Creature 0 ahead on the left, creature 1 ("last") 1500 straight ahead.
  std::string script = "330 removeall\n332 shot " + Shot("before") + "\n340 species\n";
  script += "350 spawn " + prey + " 1500 1500\n352 spawn " + prey + " 1500\n353 lookat last\n354 freeze\n";
  script += "360 shot " + Shot("creature") + "\n362 hitmap " + map + "\n364 aim\n365 status\n370 key R\n";
  for (int f = 420; f < 900; f += 40) script += std::to_string(f) + " click 0.5 0.5\n";
  // The body the drop ship is to fetch stays; the other one, killed by
  // the tools, is cleared away.
  script += "900 character last\n901 status\n905 clearbodies\n906 lookat 0\n907 killall\n915 shot " + Shot("body") +
            "\n920 clearbodies\n930 shot " + Shot("cleared") + "\n";
  script += "940 god on\n941 spawn " + predator + " 600\n";
  for (int f = 1000; f <= 1500; f += 100) script += std::to_string(f) + " hunter\n";
  script += "1541 god off\n1542 spawn " + predator + " 600 400\n1700 hunter\n1701 quit\n";
  const vktest::ProgramResult r = Stage(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::ostringstream lines;
  for (const std::string& l : vktest::LinesWith(r.err, "")) {
    if (l.rfind("devworld: ", 0) == 0 || l.rfind("veldrakken: ", 0) == 0) lines << l << "\n";
  }
  const std::string said = lines.str();

  // "species" lists the build's rows.
  EXPECT_EQ(vktest::CountOf(said, "veldrakken: species "), game == 1 ? 17 : 25) << said;
  // The species comes in at its first spawn only.
  const std::string file = game == 1 ? "doedicurus" : "pach";
  const std::string spawned = "devworld: spawned ";
  const std::size_t loaded = said.find(" at run time (" + file + ".cat: model ");
  ASSERT_NE(loaded, std::string::npos) << said;
  EXPECT_EQ(vktest::CountOf(said, " at run time (" + file + ".cat"), 1) << said;
  const std::size_t first = said.find(spawned, loaded), second = said.find(spawned, first + 1);
  ASSERT_NE(second, std::string::npos) << said;
  EXPECT_EQ(said.substr(first, second - first).find("loaded"), std::string::npos) << said;
  EXPECT_NE(said.find("(type " + prey + ") as character 1 at ", first), std::string::npos) << said;

  // Looked at, the creature fills the window's centre.
  const vktest::Picture before = Load("before"), creature = Load("creature");
  EXPECT_GT(DpDistance(DpCentre(before), DpCentre(creature)), 60);
  // The hit map of that view: creature 1 in its middle rows, the ground
  // around it, 22400 points in all.
  std::istringstream in(vktest::ReadFile(map));
  std::vector<std::string> rows;
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 112u);
  bool digit = false, ground = false;
  for (int row = 40; row < 72; ++row) {
    ASSERT_EQ(rows[row].size(), 200u);
    digit |= rows[row].find('1') != std::string::npos;
    ground |= rows[row].find('t') != std::string::npos;
  }
  EXPECT_TRUE(digit && ground) << vktest::ReadFile(map);
  int counts[5] = {};
  const std::vector<std::string> hitmap = vktest::LinesWith(said, "veldrakken: hitmap " + map + ": ");
  ASSERT_EQ(hitmap.size(), 1u) << said;
  ASSERT_EQ(std::sscanf(hitmap[0].c_str(), "nothing %d terrain %d water %d object %d character %d", &counts[0],
                        &counts[1], &counts[2], &counts[3], &counts[4]),
            5);
  EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3] + counts[4], 22400);
  EXPECT_GT(counts[4], 0);
  // Aimed at it, and shot until it died.
  EXPECT_NE(said.find("veldrakken: aimed at character 1 (type " + prey + ") dist "), std::string::npos) << said;
  EXPECT_NE(said.find("(trace 4, character 1)\n"), std::string::npos) << said;
  EXPECT_NE(said.find("veldrakken: frame 900: character 1 "), std::string::npos) << said;
  EXPECT_NE(said.find(") health 0.0 phase ", said.find("veldrakken: frame 900: character 1 ")), std::string::npos)
      << said;
  int made = 0, hit = 0;
  const std::vector<std::string> status = vktest::LinesWith(said, "veldrakken: status frame 901: ");
  ASSERT_EQ(status.size(), 1u) << said;
  ASSERT_EQ(std::sscanf(status[0].c_str(), "shots made %d, hit %d", &made, &hit), 2) << status[0];
  EXPECT_GT(made, 0);
  EXPECT_GT(hit, 0);
  // Its body stays for the drop ship; the other body is cleared, and
  // where it lay is ground again.
  EXPECT_NE(said.find("devworld: cleared 0 bodies (bodies the drop ship is fetching stay) (2 characters left)\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("devworld: killed 1 creatures\n"), std::string::npos) << said;
  EXPECT_NE(said.find("devworld: cleared 1 bodies (bodies the drop ship is fetching stay) (2 characters left)\n"),
            std::string::npos)
      << said;
  const DpColour body = DpCentre(Load("body")), cleared = DpCentre(Load("cleared"));
  EXPECT_GT(DpDistance(body, cleared), 60);
  EXPECT_GT(cleared.g, cleared.r + 20) << "green ground";

  // Under god mode the predator's attack does no harm.
  EXPECT_GE(vktest::CountOf(said, " attacks the hunter (no damage)\n"), 1) << said;
  EXPECT_EQ(vktest::CountOf(said, " hunter health 128.0 dead 0 pos "), 6) << said;
  EXPECT_NE(said.find("veldrakken: frame 1700 hunter health 0.0 dead 1 "), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Games, DevToolsProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
