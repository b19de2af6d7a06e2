// A whole hunt in the program itself, both games, driven only by the test
// script from the first menu on, as a first player plays it: the hunt set
// up by clicks, a creature found on the map and through the binoculars,
// brought into range, aimed at and shot until it dies, its body lifted away
// by the drop ship, the evacuation, the results, the trophy room with the
// trophy on its stand; then a second start in the same home folder, whose
// trophy room still holds the trophy. The saved profile is read after each
// start. Every step's picture is kept beside the test program, in
// pictures/WholeHunt/<game>/, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/ProfileManager.h"
#include "Game/SaveGameManager.h"
#include "Support/ModdedProgram.h"
#include "Support/Screenshots.h"
#include "Support/TestPrograms.h"
#include "Support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A new profile's credits in both games.
constexpr int kWhStartCredits = 50;
// The first species of each game, the one the clicks choose.
int WhSpecies(int game) { return game == 1 ? 116 : 16; }
// The main menu's trophy button in the 16:10 window.
std::string WhTrophyButton(int game) { return game == 1 ? "click 0.639 0.515" : "click 0.36 0.647"; }

std::string WhAt(int frame, const std::string& command) { return std::to_string(frame) + " " + command + "\n"; }

// The sample creatures' pale yellow in the middle of the view (the HUD's
// yellow texts, darker and bluer-free, and the screen's edges left out).
int WhCreaturePixels(const vktest::Picture& p) {
  int n = 0;
  for (int y = p.height / 10; y < p.height * 7 / 10; ++y) {
    for (int x = p.width * 15 / 100; x < p.width * 85 / 100; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
      const int r = p.rgba[i], g = p.rgba[i + 1], b = p.rgba[i + 2];
      if (r > 200 && g > 180 && b > 90 && b < 190 && r - b > 60) ++n;
    }
  }
  return n;
}

// The creature's pale yellow at a pixel (as WhCreaturePixels counts it).
bool WhCreatureColour(const vktest::Picture& p, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
  const int r = p.rgba[i], g = p.rgba[i + 1], b = p.rgba[i + 2];
  return r > 200 && g > 180 && b > 90 && b < 190 && r - b > 60;
}

// A plain green, as the grass's blades are (the ground's green too; the
// sky's blue and white, the trees' dark green and the creature's yellow
// are not).
bool WhGreen(const vktest::Picture& p, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
  const int r = p.rgba[i], g = p.rgba[i + 1], b = p.rgba[i + 2];
  return g > r + 40 && g > b + 40;
}

// The grass's green in the sky: at the points of the hit map (200 x 112
// points of the view, '.' where a shot would hit nothing) that lie more
// than kWhBladeRows rows above anything hit in their column. The blades
// that stand on a skyline rise above it by up to a tenth of the view's
// height (a near one through the binoculars), and are left out. -1 when
// the map is missing.
constexpr int kWhBladeRows = 12;
int WhGrassInTheSky(const vktest::Picture& p, const std::string& hitmapFile) {
  const std::string text = vktest::ReadFile(hitmapFile);
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    rows.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (rows.size() < 112 || p.width == 0) return -1;
  int n = 0;
  for (int c = 0; c < 200; ++c) {
    int ground = 112;  // the first row from the top that hits something
    for (int r = 0; r < 112; ++r) {
      if (c < static_cast<int>(rows[r].size()) && rows[r][c] != '.') {
        ground = r;
        break;
      }
    }
    for (int r = 0; r < ground - kWhBladeRows; ++r) {
      const int x = (2 * c + 1) * p.width / 400, y = (2 * r + 1) * p.height / 224;
      if (WhGreen(p, x, y)) ++n;
    }
  }
  return n;
}

// The weapons' brown wood in the lower half of the view.
int WhWoodBelow(const vktest::Picture& p) {
  int n = 0;
  for (int y = p.height / 2; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
      const int r = p.rgba[i], g = p.rgba[i + 1], b = p.rgba[i + 2];
      if (r > 70 && r > g + 30 && g > b + 15) ++n;
    }
  }
  return n;
}

// The profile of the save file; false when it cannot be read.
bool WhProfile(const std::string& file, PlayerProfile& profile) {
  const std::string bytes = vktest::ReadFile(file);
  return bytes.size() >= SaveFileLayout::kProfileOffset + sizeof profile &&
         ProfileManager::getPlayerProfileDecrypted(&profile, bytes.data() + SaveFileLayout::kProfileOffset,
                                                   sizeof profile);
}

// The numbers of the "status" line of a frame: shots made and hit, the aimed
// creature's health and height.
struct WhStatus {
  int made = -1, hit = -1, character = -1, type = -1;
  float health = -1, y = 0;
};
WhStatus WhStatusAt(const std::string& err, int frame) {
  WhStatus s;
  const std::vector<std::string> lines =
      vktest::LinesWith(err, "veldrakken: status frame " + std::to_string(frame) + ": ");
  if (lines.empty()) return s;
  float x = 0, z = 0;
  int phase = 0;
  std::sscanf(lines[0].c_str() + lines[0].find("shots made"),
              "shots made %d, hit %d; character %d (type %d) health %f phase %d pos %f %f %f", &s.made, &s.hit,
              &s.character, &s.type, &s.health, &phase, &x, &s.y, &z);
  return s;
}

class WholeHuntProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(GetParam())); }

  // A "shot" line whose picture is kept.
  std::string Picture(int frame, const std::string& name) {
    kept_.push_back(name);
    return WhAt(frame, "shot " + Shot(name));
  }
  // Keeps the pictures taken so far as PNG files beside the test program.
  void KeepPictures() {
    const std::string folder =
        vktest::TestProgramFolder() + "pictures/WholeHunt/" + (GetParam() == 1 ? "Rimefall" : "Fernmoor");
    std::error_code ec;
    fs::create_directories(vktest::Utf8(folder), ec);
    for (const std::string& name : kept_) {
      vktest::Picture p;
      if (!vktest::LoadBmp(Shot(name), p)) continue;
      vktest::Frame f;
      f.width = p.width;
      f.height = p.height;
      f.rgba.resize(p.rgba.size());
      const std::size_t row = static_cast<std::size_t>(p.width) * 4;
      for (int y = 0; y < p.height; ++y) {
        std::copy_n(p.rgba.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                    f.rgba.begin() + static_cast<std::ptrdiff_t>((p.height - 1 - y) * row));
      }
      vktest::SavePng(folder + "/" + name + ".png", f);
    }
    kept_.clear();
  }

  std::vector<std::string> kept_;
};

TEST_P(WholeHuntProgram, AHuntEndsInAKillWhoseTrophyAndCreditsAreKept) {
  const int game = GetParam();
  const std::string save = saves(game) + "/veldrakken.st";

  // The first start: the hunt, its results and the trophy room.
  std::string s = HuntByClicks(game) + Picture(330, "01-hunt");
  s += WhAt(335, "key M") + Picture(350, "02-map") + WhAt(352, "key M");
  // The nearest creature through the binoculars, then brought 2500 in
  // front of the hunter and held there, so that the run is the same on
  // every machine.
  s += WhAt(360, "aim") + WhAt(365, "key B") + Picture(380, "03-binoculars") + WhAt(385, "key B");
  s += WhAt(390, "summon 2500") + WhAt(392, "freeze") + WhAt(394, "aim") + WhAt(396, "status") + WhAt(400, "key R");
  s += Picture(430, "04-aimed");
  for (int f = 440; f < 840; f += 40) s += WhAt(f, "click 0.5 0.5") + WhAt(f + 20, "status");
  s += Picture(860, "05-body") + WhAt(861, "status");
  // The drop ship comes from afar, lifts the body from about frame 2300 on
  // and carries it off.
  s += Picture(game == 1 ? 2550 : 2400, "06-lifted") + WhAt(3000, "status");
  s += WhAt(3100, "key Escape") + Picture(3130, "07-game-menu") + WhAt(3140, "click 0.5 0.147");
  s += Picture(3400, "08-results") + WhAt(3410, "click 0.366 0.743");
  s += Picture(3480, "09-hunt-setup") + WhAt(3500, "click 0.1602 0.9656") + Picture(3560, "10-main-menu");
  s += WhAt(3580, WhTrophyButton(game)) + Picture(3800, "11-trophy-room") + WhAt(3805, "character 0");
  s += WhAt(3806, "watch 0 900") + Picture(3830, "12-trophy") + WhAt(3840, "quit");
  const vktest::ProgramResult first = ModdedProgram::Run(game, s);
  KeepPictures();
  ASSERT_EQ(first.exitCode, 0) << first.err;

  // The creature found and aimed at in range, on screen.
  const WhStatus aimed = WhStatusAt(first.err, 396);
  ASSERT_GE(aimed.character, 0) << first.err;
  EXPECT_EQ(aimed.type, WhSpecies(game));
  const std::string aimLine = "veldrakken: aimed at character " + std::to_string(aimed.character) + " (type " +
                              std::to_string(WhSpecies(game)) + ") dist 25";
  EXPECT_NE(first.err.find(aimLine), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("(trace 4, character " + std::to_string(aimed.character) + ")"), std::string::npos);
  EXPECT_GT(WhCreaturePixels(Load("04-aimed")), 100);
  // Shot until it died, by a few hits of the pistol.
  int killedAt = -1;
  WhStatus last;
  for (int f = 460; f < 860; f += 40) {
    last = WhStatusAt(first.err, f);
    if (killedAt < 0 && last.health == 0) killedAt = f;
  }
  ASSERT_GT(killedAt, 0) << first.err;
  EXPECT_EQ(last.made, 10);
  EXPECT_GE(last.hit, 3);
  EXPECT_LE(last.hit, 10);
  // Its body lies in view, then the drop ship lifts it and carries it off.
  const WhStatus body = WhStatusAt(first.err, 861), away = WhStatusAt(first.err, 3000);
  EXPECT_GT(WhCreaturePixels(Load("05-body")), 100);
  EXPECT_EQ(body.health, 0);
  EXPECT_GT(away.y, body.y + 1000) << first.err;
  // The trophy room shows the trophy on its first stand.
  const std::string onStand = "veldrakken: frame 3805: character 0 ";
  const std::vector<std::string> stand = vktest::LinesWith(first.err, onStand);
  ASSERT_EQ(stand.size(), 1u) << first.err;
  EXPECT_NE(stand[0].find("(type " + std::to_string(WhSpecies(game)) + ")"), std::string::npos) << stand[0];
  EXPECT_NE(stand[0].find(" pos 35584 "), std::string::npos) << stand[0];
  EXPECT_GT(WhCreaturePixels(Load("12-trophy")), 2000);

  // The saved profile: the hunt's shots, one trophy of the species and the
  // credits it earned on top of the start (the launch charged nothing: the
  // first game's pistol rounds cost nothing, the second game's prices are a
  // budget).
  PlayerProfile profile{};
  ASSERT_TRUE(WhProfile(save, profile)) << save;
  EXPECT_EQ(profile.shotsMade, last.made);
  EXPECT_EQ(profile.shotsSucceed, last.hit);
  int trophies = 0, points = 0;
  for (const TrophyItem& t : profile.trophies) {
    if (t.ctype < 0) continue;
    ++trophies;
    EXPECT_EQ(t.ctype, WhSpecies(game));
    points = t.score;
  }
  EXPECT_EQ(trophies, 1);
  EXPECT_GT(points, 0);
  EXPECT_EQ(profile.score, kWhStartCredits + points);

  // The second start in the same home folder: the trophy room holds the
  // trophy, and its statistics the hunt's shots; the profile is as it was.
  std::string again = (game == 0 ? WhAt(20, "click 0.5 0.75") : "") + WhAt(60, WhTrophyButton(game));
  again += WhAt(300, "character 0") + WhAt(302, "watch 0 900") + Picture(320, "21-trophy-kept");
  again += WhAt(330, "key Escape") + WhAt(360, "click 0.393 0.05") + Picture(390, "22-lifetime-statistics");
  again += WhAt(400, "quit");
  const vktest::ProgramResult second = ModdedProgram::Run(game, again);
  KeepPictures();
  ASSERT_EQ(second.exitCode, 0) << second.err;
  const std::vector<std::string> kept = vktest::LinesWith(second.err, "veldrakken: frame 300: character 0 ");
  ASSERT_EQ(kept.size(), 1u) << second.err;
  EXPECT_NE(kept[0].find("(type " + std::to_string(WhSpecies(game)) + ")"), std::string::npos) << kept[0];
  EXPECT_GT(WhCreaturePixels(Load("21-trophy-kept")), 2000);
  PlayerProfile keptProfile{};
  ASSERT_TRUE(WhProfile(save, keptProfile)) << save;
  EXPECT_EQ(keptProfile.score, profile.score);
  EXPECT_EQ(keptProfile.shotsMade, profile.shotsMade);
  for (int i = 0; i < kTrophySlotCount; ++i) EXPECT_EQ(keptProfile.trophies[i].ctype, profile.trophies[i].ctype) << i;
}

// A hunt at the default graphics preset, whose GRASS setting follows it
// (the densest grass), half a minute into the hunt, when the wind has
// risen and swayed the blades: the view at the nearest creature, the
// creature brought nearer (and left to move) and seen through the
// binoculars, and the pistol drawn. Each view's hit map tells its sky from
// the ground.
TEST_P(WholeHuntProgram, AtTheDefaultPresetTheBladesStandAndTheSightAndTheWeaponShow) {
  const int game = GetParam();
  vktest::WriteGraphicsPreset(saves(game), 1);
  std::string s = HuntByClicks(game) + WhAt(2150, "aim");
  const std::vector<std::string> views = {"31-wind", "32-binoculars", "33-weapon"};
  auto view = [&](int frame, const std::string& name) {
    return WhAt(frame - 1, "hitmap " + (dir_ / (name + ".txt")) + " 19456") + Picture(frame, name);
  };
  s += view(2160, views[0]) + WhAt(2170, "summon 2000") + WhAt(2172, "aim") + WhAt(2174, "key B");
  s += WhAt(2200, "aim") + view(2205, views[1]) + WhAt(2210, "key B");
  s += WhAt(2220, "key R") + WhAt(2270, "aim") + view(2280, views[2]) + WhAt(2290, "quit");
  const vktest::ProgramResult run = ModdedProgram::Run(game, s);
  KeepPictures();
  ASSERT_EQ(run.exitCode, 0) << run.err;

  // The blades lean with the wind and stand on the ground: none reaches
  // into the sky, in any of the views.
  for (const std::string& name : views) {
    const vktest::Picture p = Load(name);
    EXPECT_EQ(WhGrassInTheSky(p, dir_ / (name + ".txt")), 0) << name;
  }
  // Through the binoculars: the sight's dark mask round the two clear
  // fields (centred 0.19 of the view's width either side of the middle,
  // their radius 0.45 of its height), and the creature in them.
  const vktest::Picture sight = Load(views[1]);
  ASSERT_GT(sight.width, 0);
  const float h = static_cast<float>(sight.height);
  // The distance to the nearer field's centre, in heights of the view.
  auto fromField = [&](int x, int y) {
    const float dx = std::abs(x + 0.5f - 0.5f * sight.width) - 0.19f * 1.6f * h, dy = y + 0.5f - 0.5f * h;
    return std::sqrt(dx * dx + dy * dy) / h;
  };
  int inside = 0, dark = 0, outside = 0;
  for (int y = sight.height / 12; y < sight.height; ++y) {
    for (int x = 0; x < sight.width; ++x) {
      const float d = fromField(x, y);
      if (d < 0.42f) {
        if (WhCreatureColour(sight, x, y)) ++inside;
      } else if (d > 0.47f) {
        ++outside;
        const std::size_t i = (static_cast<std::size_t>(y) * sight.width + x) * 4;
        if (std::max({sight.rgba[i], sight.rgba[i + 1], sight.rgba[i + 2]}) < 48) ++dark;
      }
    }
  }
  EXPECT_GT(inside, 100);
  EXPECT_GT(outside, 1000);
  EXPECT_GT(dark, outside * 9 / 10);
  // The pistol in the hunter's hand: its wooden grip in the lower half of
  // the view, which holds no such brown before it is drawn.
  EXPECT_GT(WhWoodBelow(Load(views[2])), 150);
  EXPECT_LT(WhWoodBelow(Load(views[0])), 20);
}

INSTANTIATE_TEST_SUITE_P(Games, WholeHuntProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
