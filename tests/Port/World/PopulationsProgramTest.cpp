// The population files in the program itself, both games: the sample mods
// beside a copy of the program, a hunt on area1 started by clicks on
// recorded time. The hunt start reads the sample mod's files with their
// lines, the zone events' sample prints the hunter entering the camp around
// the start markers, again after a restart from the game menu, and a second
// run of the same script puts the hunter at the same points. A second hunt
// after the first reads the files again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <iterator>
#include <utility>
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

// The "world3: " lines of the mod files' load: each file's lines and the
// summary.
std::vector<std::string> FileLines(const std::string& err) {
  std::vector<std::string> lines;
  for (const std::string& line : vktest::LinesWith(err, "world3: ")) {
    if (line.find(".json: ") != std::string::npos || line.find(" population rule(s) from ") != std::string::npos) {
      lines.push_back(line);
    }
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
  EXPECT_EQ(FileLines(first.err),
            (std::vector<std::string>{
                "sample-populations/zones.json: zone broken: box: {x1, z1, x2, z2} or [x1, z1, x2, z2]",
                "sample-populations/A.json: a population needs a species",
                "sample-populations/A.json: population dusk: time \"dusk\" (dawn, day, night); ",
                fernmoor ? "7 population rule(s) from 6 mod file(s)" : "8 population rule(s) from 6 mod file(s)"}))
      << first.err;
  // The herd and the camp's ambient species take part by day; the night's
  // rule and the one of chance 0 do not.
  const std::string herd = fernmoor ? "parasaurolophus" : "deer";
  const std::string camp = fernmoor ? "moschops" : "pig";
  EXPECT_EQ(vktest::CountOf(first.err, "world3: population sample-herd (" + herd + ") takes part in this hunt\n"), 1)
      << first.err;
  EXPECT_EQ(vktest::CountOf(first.err, "world3: population sample-camp (" + camp +
                                           ") takes part in this hunt, replacing the game's own placement of the "
                                           "species\n"),
            1);
  EXPECT_EQ(vktest::CountOf(first.err, " takes part in this hunt"), 2);
  // Each new game, the restart's too, places the herd and the camp's three
  // again, and leaves out the game's own of the camp's species, counted
  // afresh.
  EXPECT_EQ(vktest::CountOf(first.err, "world3: population sample-herd: population 5 " + herd + " at "), 2);
  EXPECT_EQ(vktest::CountOf(first.err, "world3: population sample-camp: population 1 " + camp + " at "), 6);
  std::vector<int> leftOut;
  const std::string type = fernmoor ? "7" : "107";
  for (const std::string& line : vktest::LinesWith(first.err, "world3: the game's own placement of ")) {
    if (line.find(" creature(s) of type " + type + " left out (replaced)") != std::string::npos) {
      leftOut.push_back(std::stoi(line));
    }
  }
  ASSERT_EQ(leftOut.size(), 2u) << first.err;
  EXPECT_GT(leftOut[0], 0);
  EXPECT_LT(leftOut[1], 2 * leftOut[0]) << "the restart's count starts from zero";
  // The populations file's zone is the first, the camp the second; the
  // hunter starts in the camp and nowhere else, and the new game starts
  // him there again (the files are not read again: no new hunt start).
  EXPECT_EQ(vktest::LinesWith(first.err, "lua: [sample-zone-events] zone_"),
            (std::vector<std::string>{"enter zone Zone camp (circle) hunter true hunter",
                                      "enter zone Zone camp (circle) hunter true hunter"}))
      << first.err;
  const std::vector<std::string> hunter = HunterLines(first.err);
  ASSERT_EQ(hunter.size(), 2u) << first.err;

  const vktest::ProgramResult second = ModdedProgram::Run(GetParam(), script);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(HunterLines(second.err), hunter) << second.err;
}

// The hunt left by the game menu's evacuation, the results closed, the
// hunt set-up left for the main menu and a second hunt started as the
// first: the files are read again, and the hunter enters the camp again.
TEST_P(PopulationsProgram, ASecondHuntReadsTheFilesAgain) {
  // The evacuation takes its time; the results come after it. The first
  // game keeps the species chosen, the second asks for it again.
  const std::string again = std::string("340 key Escape\n370 click 0.5 0.147\n1000 click 0.366 0.743\n") +
                            "1080 click 0.1602 0.9656\n1140 click 0.36 0.515\n1180 click 0.8398 0.9656\n" +
                            (GetParam() == 1 ? "1200 click 0.1664 0.2100\n" : "") +
                            "1220 click 0.8398 0.9656\n1260 click 0.8398 0.9656\n1460 hunter\n1461 quit\n";
  const vktest::ProgramResult run = ModdedProgram::Run(GetParam(), HuntByClicks(GetParam()) + again);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> summaries = FileLines(run.err);
  EXPECT_EQ(summaries.size(), 8u) << run.err;
  EXPECT_EQ(summaries.back(), GetParam() == 0 ? "7 population rule(s) from 6 mod file(s)"
                                              : "8 population rule(s) from 6 mod file(s)");
  // The second load's camp is a zone of its own (with a new id) that the
  // hunter enters again.
  EXPECT_EQ(vktest::LinesWith(run.err, "lua: [sample-zone-events] zone_"),
            (std::vector<std::string>{"enter zone Zone camp (circle) hunter true hunter",
                                      "enter zone Zone camp (circle) hunter true hunter"}))
      << run.err;
}

// The living creatures of the test driver's "character N" lines: frame ->
// slot -> (type, x, z).
struct Seen {
  int type;
  float x, z;
};
using Sightings = std::map<int, std::map<int, Seen>>;
Sightings SightingsOf(const std::string& err) {
  Sightings out;
  for (const std::string& line : vktest::LinesWith(err, "veldrakken: frame ")) {
    int frame = 0, slot = 0;
    if (std::sscanf(line.c_str(), "%d: character %d", &frame, &slot) != 2) continue;
    const char* type = std::strstr(line.c_str(), "(type ");
    const char* health = std::strstr(line.c_str(), " health ");
    const char* pos = std::strstr(line.c_str(), " pos ");
    Seen seen{};
    float y = 0, hp = 0;
    if (!type || !health || !pos || std::sscanf(type, "(type %d)", &seen.type) != 1 ||
        std::sscanf(health, " health %f", &hp) != 1 || std::sscanf(pos, " pos %f %f %f", &seen.x, &y, &seen.z) != 3) {
      continue;
    }
    if (hp > 0) out[frame][slot] = seen;
  }
  return out;
}

float Away(float x, float z, float cx, float cz) { return std::hypot(x - cx, z - cz); }

// The sample herd's line: a spacing of 700, the line's slot tolerance of
// 350 and its catch-up distance of 1500.
constexpr float kSpacing = 700, kSlotTolerance = 350, kCatchUp = 1500;

// The five (slots 0 to 4, the leader first) walk in their row at a sample:
// the leader moved at least 100 since the sample before, which gives its
// way; across that way the five stand side by side a spacing apart within
// the slot tolerance, and none stands farther ahead of the leader or
// behind it than the catch-up distance and the walking step a member ends
// before it runs to catch up (500).
bool WalksInARow(const std::map<int, Seen>& before, const std::map<int, Seen>& now, float& wayX, float& wayZ) {
  if (before.size() < 5 || now.size() < 5 || !before.count(0) || !now.count(0)) return false;
  const Seen& from = before.at(0);
  const Seen& leader = now.at(0);
  const float step = Away(leader.x, leader.z, from.x, from.z);
  if (!(step >= 100)) return false;
  wayX = (leader.x - from.x) / step;
  wayZ = (leader.z - from.z) / step;
  std::vector<float> across;
  for (int slot = 0; slot < 5; ++slot) {
    const auto it = now.find(slot);
    if (it == now.end()) return false;
    const float dx = it->second.x - leader.x, dz = it->second.z - leader.z;
    if (std::fabs(dx * wayX + dz * wayZ) > kCatchUp + 500) return false;
    across.push_back(dx * -wayZ + dz * wayX);
  }
  std::sort(across.begin(), across.end());
  for (std::size_t i = 1; i < across.size(); ++i) {
    if (std::fabs(across[i] - across[i - 1] - kSpacing) > kSlotTolerance) return false;
  }
  return true;
}

// The test driver's "hunter" lines: frame -> (x, z).
std::map<int, std::pair<float, float>> HunterPlaces(const std::string& err) {
  std::map<int, std::pair<float, float>> out;
  for (const std::string& line : vktest::LinesWith(err, "veldrakken: frame ")) {
    int frame = 0, dead = 0;
    float health = 0, x = 0, y = 0, z = 0;
    if (std::sscanf(line.c_str(), "%d hunter health %f dead %d pos %f %f %f", &frame, &health, &dead, &x, &y, &z) == 6) {
      out[frame] = {x, z};
    }
  }
  return out;
}

// The sample creatures' silhouettes in a picture: runs of columns that hold
// their yellow or brown (the grass, the sky and the trees hold neither),
// two or more columns apart.
int CreatureSilhouettes(const vktest::Picture& picture) {
  std::vector<int> count(static_cast<std::size_t>(std::max(picture.width, 0)), 0);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
      const bool yellow = p[0] >= 230 && p[1] >= 230 && p[2] >= 90 && p[2] <= 170;
      const bool brown = p[0] >= 150 && p[0] <= 240 && p[1] >= 70 && p[1] <= 130 && p[2] <= 70;
      if (yellow || brown) ++count[static_cast<std::size_t>(x)];
    }
  }
  int runs = 0, weight = 0, gap = 2;
  for (std::size_t x = 0; x <= count.size(); ++x) {
    const int c = x < count.size() ? count[x] : 0;
    if (c > 0) {
      weight += c;
      gap = 0;
    } else if (++gap == 2 && weight > 0) {
      if (weight >= 4) ++runs;
      weight = 0;
    }
  }
  return runs;
}

// The sample's zones (tools/samplepack/Mods.cpp).
constexpr float kMeadowX = 136200, kMeadowZ = -131200, kMeadowRadius = 2000;
constexpr float kPastureX = 131200, kPastureZ = -120200, kPastureRadius = 3000;

// The herd of the sample in a hunt of its own: the game's own creatures
// left out by sample-quiet, so that the herd takes the first five slots
// (the camp's three the next), and the hunter unseen and far from it. The
// herd stands in the meadow at the first hunt frame, its leader walks it
// to its pasture, and in line formation it walks in its row for a while
// (its members run to catch up: the hunter is never near); after
// "killall" the event script prints its five deaths and, 2 s later, its
// one respawn of five.
TEST_P(PopulationsProgram, TheSampleHerdWalksToItsPastureAndComesBackOnceAfterKillall) {
  const bool fernmoor = GetParam() == 0;
  const std::string herd = fernmoor ? "parasaurolophus" : "deer";
  const int herdType = fernmoor ? 16 : 121;
  std::string list = vktest::ReadFile(mods() + "/modlist.txt");
  const std::size_t off = list.find("\n-sample-quiet\n");
  ASSERT_NE(off, std::string::npos) << list;
  list.erase(off + 1, 1);
  vktest::WriteFile(mods() + "/modlist.txt", list);

  // The herd is placed at the hunt's first frame (215); from then on the
  // watch holds the hunter 25000 from its leader, where no creature sees
  // him and the members may run to catch up (never within 8000 of him).
  // For each shot he stands 3000 from the leader for a few frames, unseen.
  constexpr int kWatch = 230, kStartShot = 270, kFirstRowShot = 620, kArrival = 2700, kKill = 2710;
  std::string script = "10 invisible on\n" + HuntByClicks(GetParam()) + std::to_string(kWatch) + " watch 0 25000\n" +
                       std::to_string(kWatch + 1) + " invisible off\n";
  for (int frame = 150; frame <= kArrival; frame += frame < 260 ? 1 : 30) {
    for (int slot = 0; slot < 5; ++slot) script += std::to_string(frame) + " character " + std::to_string(slot) + "\n";
  }
  auto shoot = [&](int frame, const std::string& name) {
    script += std::to_string(frame - 3) + " invisible on\n" + std::to_string(frame - 3) + " watch 0 3000\n" +
              std::to_string(frame) + " shot " + Shot(name) + "\n" + std::to_string(frame) + " hunter\n" +
              std::to_string(frame + 1) + " watch 0 25000\n" + std::to_string(frame + 2) + " invisible off\n";
  };
  // The shots: once the hunt's fade from black is over, every 1.5 s of the
  // walk (on the frames the five are seen), and at the arrival.
  shoot(kStartShot, "start");
  for (int frame = kFirstRowShot; frame < kArrival; frame += 90) shoot(frame, "walk" + std::to_string(frame));
  shoot(kArrival, "arrived");
  script += std::to_string(kKill) + " killall\n";
  // The respawn's slots, after 1.5 s still free, after 3.5 s the herd's.
  script += std::to_string(kKill + 90) + " character 8\n" + std::to_string(kKill + 210) + " character 8\n" +
            std::to_string(kKill + 240) + " quit\n";
  const vktest::ProgramResult run = ModdedProgram::Run(GetParam(), script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& err = run.err;

  // The herd, the camp's species and every species of the game's own
  // take part; the game's own creatures are left out.
  EXPECT_EQ(vktest::CountOf(err, "world3: population sample-herd (" + herd + ") takes part in this hunt\n"), 1) << err;
  EXPECT_EQ(vktest::CountOf(err, "world3: population sample-camp (" + std::string(fernmoor ? "moschops" : "pig") +
                                     ") takes part in this hunt, replacing the game's own placement of the species\n"),
            1);
  EXPECT_EQ(vktest::CountOf(err, "world3: population quiet-"), fernmoor ? 25 : 17);
  EXPECT_GT(vktest::CountOf(err, " left out (replaced)\n"), 0);
  // The herd's line with its centre in the meadow, then its walk home.
  const std::vector<std::string> placed = vktest::LinesWith(err, "world3: population sample-herd: population 5 ");
  ASSERT_EQ(placed.size(), 1u) << err;
  float cx = 0, cz = 0;
  int id = 0;
  ASSERT_EQ(std::sscanf(placed[0].c_str(), (herd + " at %f %f as herd %d").c_str(), &cx, &cz, &id), 3) << placed[0];
  EXPECT_LE(Away(cx, cz, kMeadowX, kMeadowZ), kMeadowRadius) << placed[0];
  const std::size_t spawnAt = err.find("world3: population sample-herd: population 5 ");
  const std::string home = "world3: group " + std::to_string(id) + " walks back to its territory pasture (";
  EXPECT_GT(err.find(home), spawnAt) << err;

  // The first hunt frame: the five in the meadow, the herd's species.
  const Sightings seen = SightingsOf(err);
  auto first = seen.begin();
  while (first != seen.end() && first->second.size() < 5) ++first;
  ASSERT_NE(first, seen.end()) << err;
  const int start = first->first;
  for (int slot = 0; slot < 5; ++slot) {
    const Seen& c = first->second.at(slot);
    EXPECT_EQ(c.type, herdType) << slot;
    EXPECT_LE(Away(c.x, c.z, kMeadowX, kMeadowZ), kMeadowRadius + 1) << "frame " << start << " character " << slot;
  }
  // The leader arrives in the pasture.
  int arrived = -1;
  for (const auto& [frame, slots] : seen) {
    const auto leader = slots.find(0);
    if (leader != slots.end() && Away(leader->second.x, leader->second.z, kPastureX, kPastureZ) <= kPastureRadius) {
      arrived = frame;
      break;
    }
  }
  EXPECT_GT(arrived, start) << err;
  EXPECT_LE(arrived, kArrival) << err;

  // killall: five deaths of the herd (and the camp's three), then after
  // the delay one respawn of five as a new herd, and no second one.
  const std::size_t killed = err.find("devworld: killed ");
  ASSERT_NE(killed, std::string::npos) << err;
  const std::string after = err.substr(killed);
  EXPECT_EQ(vktest::CountOf(after, "lua: [sample-population-events] population_changed sample-herd death -1 "), 5)
      << after;
  EXPECT_EQ(vktest::CountOf(after, "lua: [sample-population-events] population_changed sample-camp death -1 "), 3);
  EXPECT_EQ(vktest::CountOf(after, "lua: [sample-population-events] spawn_planned respawn " + herd + " 5\n"), 1)
      << after;
  EXPECT_EQ(vktest::CountOf(err, "lua: [sample-population-events] population_changed sample-herd respawn "), 1);
  EXPECT_EQ(vktest::CountOf(after, "lua: [sample-population-events] population_changed sample-herd respawn 5 5\n"), 1)
      << after;
  EXPECT_EQ(vktest::CountOf(after, "world3: population sample-herd: respawn 5 " + herd + " at "), 1) << after;
  const std::size_t respawn = after.find("world3: population sample-herd: respawn 5 ");
  EXPECT_GT(respawn, after.find("veldrakken: frame " + std::to_string(kKill + 90) + ": character: no character 8"))
      << after;
  EXPECT_NE(after.find("veldrakken: frame " + std::to_string(kKill + 210) + ": character 8 "), std::string::npos)
      << after;
  const std::string newHerd = " as herd ";
  EXPECT_EQ(after.find(newHerd + std::to_string(id) + "\n", respawn), std::string::npos) << "a herd of its own";

  // The watch named the herd's leader: at each shot of the walk the
  // hunter stood 3000 from it.
  EXPECT_EQ(vktest::CountOf(err, ": watch: "), 0) << err;
  const auto hunterAt = HunterPlaces(err);
  for (int frame = kFirstRowShot; frame < kArrival; frame += 90) {
    const auto h = hunterAt.find(frame);
    const auto sample = seen.find(frame);
    ASSERT_TRUE(h != hunterAt.end() && sample != seen.end() && sample->second.count(0)) << "frame " << frame;
    const Seen& l = sample->second.at(0);
    EXPECT_NEAR(Away(l.x, l.z, h->second.first, h->second.second), 3000, 200) << "frame " << frame;
  }
  // The herd walks in its row, one sample after the other for 1.5 s or
  // more, before the hunt ends it.
  int longest = 0, inRow = 0;
  std::map<int, std::pair<float, float>> rowWays;
  for (auto it = seen.begin(); it != seen.end(); ++it) {
    if (it->first <= start || it->first >= kKill || it == seen.begin()) continue;
    float wx = 0, wz = 0;
    if (WalksInARow(std::prev(it)->second, it->second, wx, wz)) {
      longest = std::max(longest, ++inRow);
      rowWays[it->first] = {wx, wz};
    } else {
      inRow = 0;
    }
  }
  EXPECT_GE(longest, 4) << err;
  // A shot of the row seen along its way (within 30 degrees, from ahead
  // or behind) shows the five side by side.
  for (const auto& [frame, way] : rowWays) {
    const auto h = hunterAt.find(frame);
    if (h == hunterAt.end()) continue;
    const Seen& l = seen.at(frame).at(0);
    const float d = Away(l.x, l.z, h->second.first, h->second.second);
    const float along = ((l.x - h->second.first) * way.first + (l.z - h->second.second) * way.second) / d;
    if (std::fabs(along) >= 0.87f) {
      EXPECT_EQ(CreatureSilhouettes(Load("walk" + std::to_string(frame))), 5) << "frame " << frame;
    }
  }

  // The pictures of the watched leader and the herd: at the start, and at
  // the arrival.
  EXPECT_LT(start + 30, kStartShot);
  const vktest::Picture atStart = Load("start"), atArrival = Load("arrived");
  EXPECT_FALSE(atStart.rgba.empty());
  EXPECT_GE(CreatureSilhouettes(atStart), 1) << "the herd in the meadow";
  EXPECT_NE(atStart.rgba, atArrival.rgba);
  if (const char* keep = std::getenv("VKTEST_POPULATION_PICTURES")) {
    std::vector<std::string> names{"start", "arrived"};
    for (int frame = kFirstRowShot; frame < kArrival; frame += 90) names.push_back("walk" + std::to_string(frame));
    for (const std::string& name : names) {
      std::error_code ignored;
      std::filesystem::copy_file(vktest::Utf8(Shot(name)),
                                 vktest::Utf8(std::string(keep) + "/" + (fernmoor ? "fernmoor-" : "rimefall-") + name +
                                              ".bmp"),
                                 std::filesystem::copy_options::overwrite_existing, ignored);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Games, PopulationsProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
