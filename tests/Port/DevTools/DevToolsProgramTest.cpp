// The developer tools in the program itself, both games, with the sample
// package: a hunt on area1 started by clicks, staged by the test script.
// Its creatures are cleared away; a species the hunt did not load is
// spawned (loaded at run time once), looked at, frozen, mapped, aimed at
// and shot dead with the weapon taken out; its body is cleared; a heavy
// predator spawned in front of the hunter attacks him without harm under
// god mode and kills him without it. With fights on, a predator kills a
// prey; the player possesses and steers the predator, and leaving the
// hunt lets go of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Fights on, a predator and then a prey spawned 2500 ahead and 600 apart:
// the predator hunts, attacks, bites and kills it, and the creature list
// shows it with its target. Then the player possesses the predator: the
// camera behind and above it, the walk key moves it, a click bites, and
// letting go gives the hunter's view back. Possessed again, leaving the
// hunt through the game menu lets go.
TEST_P(DevToolsProgram, AFightAndAPossession) {
  const int game = GetParam();
  // A predator whose first bite does not kill at once, so that its bites
  // come before the kill.
  const std::string predator = game == 1 ? "124" : "21", prey = game == 1 ? "121" : "16";
  // God mode: no creature of the fight kills the hunter meanwhile.
  std::string script = "329 god on\n330 removeall\n331 fights on\n332 spawn " + predator + " 2500\n333 spawn " + prey +
                       " 2500 600\n334 shot " + Shot("apart") + "\n";
  for (int f = 360; f <= 1200; f += 30) script += std::to_string(f) + " creatures 2\n";
  script += "500 shot " + Shot("together") + "\n";
  script += "1230 possess prev\n1240 shot " + Shot("possessed") + "\n1241 character prev\n1242 keydown W\n";
  script += "1362 keyup W\n1363 character prev\n1364 shot " + Shot("walked") +
            "\n1370 click 0.5 0.5\n1375 click 0.5 0.5\n1380 shot " + Shot("bite") + "\n1400 unpossess\n1420 shot " +
            Shot("own") + "\n";
  // Possessed again, evacuated through the game menu, the results left.
  script += "1425 possess prev\n1430 key Escape\n1460 shot " + Shot("menu") + "\n1461 click 0.5 0.165\n2100 shot " +
            Shot("results") + "\n2101 click 0.36 0.7425\n2200 shot " + Shot("left") + "\n2201 quit\n";
  const vktest::ProgramResult r = Stage(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // VKTEST_DEVTOOLS_PICTURES names a folder that keeps the pictures to look at.
  if (const char* keep = std::getenv("VKTEST_DEVTOOLS_PICTURES")) {
    for (const char* name : {"apart", "together", "possessed", "walked", "bite", "own", "menu", "results", "left"}) {
      std::error_code ignored;
      std::filesystem::copy_file(vktest::Utf8(Shot(name)),
                                 vktest::Utf8(std::string(keep) + "/" + std::to_string(game) + "-" + name + ".bmp"),
                                 std::filesystem::copy_options::overwrite_existing, ignored);
    }
  }
  std::ostringstream lines;
  for (const std::string& l : vktest::LinesWith(r.err, "")) {
    if (l.rfind("devworld: ", 0) == 0 || l.rfind("veldrakken: ", 0) == 0) lines << l << "\n";
  }
  const std::string said = lines.str();
  // The spawns are characters 0 and 1 after the hunt's were removed.
  const std::string p = " #0", q = " #1";
  const std::size_t hunts = said.find(p + " hunts ");
  ASSERT_NE(hunts, std::string::npos) << said;
  EXPECT_NE(said.find(q + " (", hunts), std::string::npos);
  const std::size_t attacks = said.find(p + " attacks ", hunts);
  ASSERT_NE(attacks, std::string::npos) << said;
  const std::size_t bit = said.find(p + " bit ", attacks);
  ASSERT_NE(bit, std::string::npos) << said;
  const std::size_t killed = said.find(p + " killed ", bit);
  ASSERT_NE(killed, std::string::npos) << said;
  int killFrame = 0;
  for (const std::string& l : vktest::LinesWith(said.substr(0, killed), "veldrakken: frame ")) {
    std::sscanf(l.c_str(), "veldrakken: frame %d", &killFrame);
  }
  EXPECT_LT(killFrame, 333 + 900) << "killed within 900 frames";
  // The list shows the killer hunting its prey.
  EXPECT_NE(said.find("veldrakken:   #0 "), std::string::npos) << said;
  bool hunting = false;
  for (const std::string& l : vktest::LinesWith(said, "veldrakken:   #0 ")) hunting |= l.find(" target 1") != std::string::npos;
  EXPECT_TRUE(hunting) << said;

  // Possessed, walked and bitten with; then the hunter's own view.
  EXPECT_NE(said.find("devworld: possessing "), std::string::npos) << said;
  const std::vector<std::string> before = vktest::LinesWith(said, "veldrakken: frame 1241: character 0 ");
  const std::vector<std::string> after = vktest::LinesWith(said, "veldrakken: frame 1363: character 0 ");
  ASSERT_EQ(before.size(), 1u) << said;
  ASSERT_EQ(after.size(), 1u) << said;
  float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
  ASSERT_EQ(std::sscanf(before[0].substr(before[0].find(" pos ")).c_str(), " pos %f %f %f", &x0, &y0, &z0), 3);
  ASSERT_EQ(std::sscanf(after[0].substr(after[0].find(" pos ")).c_str(), " pos %f %f %f", &x1, &y1, &z1), 3);
  const float walked = std::hypot(x1 - x0, z1 - z0);
  const float walk = game == 1 ? 0.48f : 0.428f;
  EXPECT_GT(walked, 0.5f * 2 * walk * 1000) << said;
  EXPECT_LT(walked, 2.0f * 2 * walk * 1000) << said;
  EXPECT_NE(said.find("devworld: possessed "), std::string::npos) << "the click's bite: " << said;
  EXPECT_NE(said.find("devworld: unpossessed "), std::string::npos) << said;
  // Possessed again and evacuated from the game menu: leaving the results
  // lets go.
  const std::size_t again = said.find("devworld: possessing ", said.find("devworld: unpossessed "));
  ASSERT_NE(again, std::string::npos) << said;
  EXPECT_NE(said.find("devworld: unpossessed ", again), std::string::npos) << said;
  const DpColour own = DpCentre(Load("own")), possessed = DpCentre(Load("possessed"));
  EXPECT_GT(DpDistance(own, possessed), 30) << "the creature at the centre while possessed";
}

INSTANTIATE_TEST_SUITE_P(Games, DevToolsProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
