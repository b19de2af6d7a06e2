// The mods folder beside the program, as a player fills it: the sample
// mods next to a copy of the program, the Mods window opened by the main
// screen's MODS button, a mod switched off there and applied, another
// selected and removed, the mod menu's tabs, and the next start of the
// game without the mod switched off.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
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

// Where the clicks go in a 640 x 400 window: the main screen's MODS button,
// and in the Mods window the "On" box of Green Fern (the mods in byte
// order: first in the first game, after Frost Only in the second) and
// Apply.
constexpr const char* kModsButton = "0.6375 0.6175";
const char* GreenFernOnBox(int game) { return game == 0 ? "0.170 0.3925" : "0.170 0.4575"; }
constexpr const char* kApplyButton = "0.189 0.715";
// The name of Missing Script in its row; with a row selected the details
// show its Remove... button, which asks in a popup; the mod menu's first
// two tabs.
const char* MissingScriptRow(int game) { return game == 0 ? "0.28 0.4575" : "0.28 0.5225"; }
constexpr const char* kRemoveButton = "0.375 0.7075";
constexpr const char* kRemoveInPopup = "0.147 0.5825";
constexpr const char* kScriptsTab = "0.1125 0.2025";
constexpr const char* kInstalledTab = "0.219 0.2025";

class ModsProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(GetParam())); }

  // One start of the game on the script's lines, with the first game's
  // greeting closed first (the second game opens on its menu).
  vktest::ProgramResult Run(const std::string& lines, int width = 640, int height = 400) {
    return ModdedProgram::Run(GetParam(), (GetParam() == 0 ? "20 click 0.5 0.75\n" : "") + lines, width, height);
  }
};

// Pixels of the problem colour (an orange: 255, 191, 102), the text of a mod
// that may not work.
int ProblemPixels(const vktest::Picture& picture) {
  int count = 0;
  for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
    const int r = picture.rgba[i], g = picture.rgba[i + 1], b = picture.rgba[i + 2];
    if (r > 235 && g > 170 && g < 210 && b > 80 && b < 125) ++count;
  }
  return count;
}

// One pixel's colour, and the pixels of a rectangle, as R, G, B.
std::array<int, 3> PixelAt(const vktest::Picture& picture, int x, int y) {
  const std::size_t at = 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + x);
  return {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]};
}
std::vector<std::array<int, 3>> PixelsIn(const vktest::Picture& picture, int x0, int y0, int x1, int y1) {
  std::vector<std::array<int, 3>> pixels;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) pixels.push_back(PixelAt(picture, x, y));
  return pixels;
}
// A blue of Dear ImGui's selection: a selected row's or tab's background
// (61, 128, 207), never that of one that is not selected (43, 80, 131 a
// tab's, at most 52, 88, 136 hovered).
bool SelectionBlue(const std::array<int, 3>& c) { return c[2] > 180 && c[1] > 110 && c[0] < 80; }

TEST_P(ModsProgram, ScriptModsStartAndTheConsoleRunsALine) {
  std::string error;
  ASSERT_TRUE(samplepack::WriteModsFolder(mods(), &error)) << error;
  vktest::ProgramResult run = Run("40 key `\n50 text 1 + 2\n55 key Return\n80 shot " + Shot("console") + "\n81 quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("lua: [Script Sampler] loaded Script Sampler 1.0\n"), std::string::npos) << run.err;
  // Its handler of the event raised once every mod has started.
  EXPECT_NE(run.err.find("lua: [Script Sampler] all mods are loaded\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("lua: [console] > 1 + 2\nlua: [console] 3\n"), std::string::npos) << run.err;
  // The console's window over the menu.
  EXPECT_FALSE(Load("console").rgba.empty());
  // The scan's and the file table's lines come once a start.
  std::map<std::string, int> modsLines;
  for (std::size_t at = 0; (at = run.err.find("\nmods: ", at)) != std::string::npos; ++at) {
    ++modsLines[run.err.substr(at + 1, run.err.find('\n', at + 1) - at - 1)];
  }
  EXPECT_GE(modsLines.size(), 5u) << run.err;
  for (const auto& [line, count] : modsLines) EXPECT_EQ(count, 1) << line;
}

TEST_P(ModsProgram, TheWindowShowsTheModsAndASwitchedOffModIsGoneAfterARestart) {
  // The game's own main screen, before any mod is there.
  vktest::ProgramResult plain = Run("60 shot " + Shot("plain") + "\n61 quit\n");
  ASSERT_EQ(plain.exitCode, 0) << plain.err;

  std::string error;
  ASSERT_TRUE(samplepack::WriteModsFolder(mods(), &error)) << error;
  const std::string lines =
      "60 shot " + Shot("green") + "\n70 click " + kModsButton + "\n100 shot " + Shot("window") + "\n110 click " +
      GreenFernOnBox(GetParam()) + "\n130 click " + kApplyButton + "\n150 shot " + Shot("applied") + "\n160 click " +
      MissingScriptRow(GetParam()) + "\n180 shot " + Shot("selected") + "\n190 click " + kRemoveButton +
      "\n210 shot " + Shot("asked") + "\n220 click " + kRemoveInPopup + "\n250 shot " + Shot("removed") +
      "\n260 key Escape\n280 shot " + Shot("closed") + "\n290 key F1\n310 click " + kInstalledTab + "\n330 shot " +
      Shot("installed") + "\n340 click " + kScriptsTab + "\n360 shot " + Shot("scripts") + "\n361 quit\n";
  vktest::ProgramResult first = Run(lines);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // The scan's lines: the packing mistakes, the wrapped zip, the other game's mod.
  EXPECT_NE(first.err.find("mods: Packing Mistakes: Mod.json.txt: the game reads only a file named exactly mod.json"),
            std::string::npos)
      << first.err;
  EXPECT_NE(first.err.find("mods: Wrapped Pack.zip: the mod is in its folder Wrapped Pack, read from there"),
            std::string::npos);
  EXPECT_NE(first.err.find(GetParam() == 0 ? "mods: Frost Only (Frost Only) is made for Rimefall, not loaded in "
                                             "Fernmoor Chase"
                                           : "mods: Frost Only (Frost Only): 0 files"),
            std::string::npos)
      << first.err;
  EXPECT_NE(first.err.find("mods: Green Fern (Green Fern): 1 files, 1 replace game files"), std::string::npos);
  // The script mods of the game start: the sampler, the wrapped zip's, the
  // zone events', the population events' and the zone scripts' samples and
  // in the second game Frost Only's.
  EXPECT_NE(first.err.find("lua: [Script Sampler] hello from Script Sampler 1.0\n"
                           "lua: [Script Sampler] a module of Script Sampler\n"
                           "lua: [Script Sampler] loaded Script Sampler 1.0\n"),
            std::string::npos)
      << first.err;
  EXPECT_NE(first.err.find("lua: [Wrapped Pack.zip] loaded Wrapped Pack 1.0\n"), std::string::npos);
  EXPECT_NE(first.err.find(GetParam() == 0 ? "lua: [scripts] 5 script mod(s) started\n"
                                           : "lua: [scripts] 6 script mod(s) started\n"),
            std::string::npos);

  const vktest::Picture plainMenu = Load("plain"), greenMenu = Load("green"), window = Load("window");
  const vktest::Picture applied = Load("applied"), closed = Load("closed");
  // The mod's menu background is the game's menu changed.
  EXPECT_NE(greenMenu.rgba, plainMenu.rgba);
  // The window is over the menu, with the problem rows in orange.
  EXPECT_NE(window.rgba, greenMenu.rgba);
  EXPECT_GT(ProblemPixels(window), 20);
  EXPECT_EQ(ProblemPixels(greenMenu), 0);
  // Applied, and the scripts reloaded with a new scan: the Files counts of
  // the rows that are neither switched off nor under the pointer are as
  // before (Packing Mistakes' 2 in the first game).
  ASSERT_EQ(applied.width, 640);
  const int fileRows[2][2] = {{1, 2}, {0, 2}};  // rows 0 to 3 shown, 26 pixels apart
  for (int row : fileRows[GetParam()]) {
    SCOPED_TRACE(row);
    const int top = 145 + 26 * row;
    EXPECT_EQ(PixelsIn(applied, 433, top, 470, top + 24), PixelsIn(window, 433, top, 470, top + 24));
  }
  EXPECT_NE(PixelsIn(applied, 433, 145, 470, 248), PixelsIn(window, 433, 145, 470, 248)) << "Green Fern's count";
  // A click on a mod's name selects its row, whose Remove... asks before
  // the mod is removed; removed, the mods are applied again.
  const vktest::Picture selected = Load("selected"), asked = Load("asked"), removed = Load("removed");
  const int missingScript = 157 + 26 * (GetParam() == 0 ? 1 : 2);
  EXPECT_TRUE(SelectionBlue(PixelAt(selected, 280, missingScript)));
  EXPECT_FALSE(SelectionBlue(PixelAt(applied, 280, missingScript)));
  const std::array<int, 3> popupTitle = {41, 74, 122};
  EXPECT_EQ(PixelAt(asked, 300, 158), popupTitle);
  EXPECT_NE(PixelAt(removed, 300, 158), popupTitle);
  EXPECT_NE(first.err.find("mods: Missing Script removed\n"), std::string::npos) << first.err;
  EXPECT_FALSE(fs::exists(vktest::Utf8(mods() + "/Missing Script")));
  // Closed again: the menu as it was (what is loaded keeps its files).
  EXPECT_EQ(closed.rgba, greenMenu.rgba);
  // The mod menu's tabs, each taken by one click.
  const vktest::Picture installed = Load("installed"), scripts = Load("scripts");
  EXPECT_TRUE(SelectionBlue(PixelAt(installed, 140, 86)));
  EXPECT_FALSE(SelectionBlue(PixelAt(installed, 72, 86)));
  EXPECT_TRUE(SelectionBlue(PixelAt(scripts, 72, 86)));
  EXPECT_FALSE(SelectionBlue(PixelAt(scripts, 140, 86)));

  const std::string list = vktest::ReadFile(mods() + "/modlist.txt");
  EXPECT_NE(list.find("\n-Green Fern\n"), std::string::npos) << list;

  // The next start reads the list: the mod stays off and the menu is the game's.
  vktest::ProgramResult second = Run("60 shot " + Shot("again") + "\n61 quit\n");
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.err.find("mods: Green Fern (Green Fern):"), std::string::npos) << second.err;
  EXPECT_EQ(Load("again").rgba, plainMenu.rgba);
  EXPECT_EQ(vktest::ReadFile(mods() + "/modlist.txt"), list);
  if (const char* keep = std::getenv("VKTEST_MODS_PICTURES")) {
    for (const char* name : {"plain", "green", "window", "applied", "selected", "asked", "removed", "closed",
                             "installed", "scripts", "again"}) {
      std::error_code ignored;
      fs::copy_file(vktest::Utf8(Shot(name)),
                    vktest::Utf8(std::string(keep) + "/" + Port::GetGameInfo(GetParam()).id + "-" + name + ".bmp"),
                    fs::copy_options::overwrite_existing, ignored);
    }
  }
}

// Pixels of the sample glTF creature's dark stripes (48, 24, 8), which the
// hunt's light shows burnt orange (192, 96, 32), in a rectangle; the light
// shows the game's own creature (200, 120, 40 and 150, 70, 30) and the
// carving's light stripes pale yellow alike, and nothing of the ground or
// the sky is this colour.
int CarvingPixels(const vktest::Picture& picture, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::array<int, 3> c = PixelAt(picture, x, y);
      if (c[0] > 140 && c[1] > 55 && 10 * c[1] < 6 * c[0] && 10 * c[2] < 3 * c[0]) ++count;
    }
  return count;
}
// Pale yellow pixels (255, 255, 158 up close, 204, 206, 70 in the second
// game's light): a creature of the game's own, or the carving's light
// stripes.
int PaleYellowPixels(const vktest::Picture& picture, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::array<int, 3> c = PixelAt(picture, x, y);
      if (c[0] > 170 && c[1] > 170 && c[2] < 170 && std::abs(c[0] - c[1]) < 40) ++count;
    }
  return count;
}

class ModsGltfProgram : public ModsProgram {};

// A hunt on the first area (started by clicks in a 320 x 200 window, as
// the game's own hunt tests do) in which the first species stands still in
// front of the hunter, who looks at it. With the sample mods the tree and
// the creature are the mod's glTF models, converted once each with their
// summary lines; with the mod switched off the same frame shows the game's
// own creature in the same place, and nothing of the carving.
TEST_P(ModsGltfProgram, AModsGltfCreatureStandsWhereTheGamesOwnStood) {
  const bool first = GetParam() == 0;
  std::string error;
  ASSERT_TRUE(samplepack::WriteModsFolder(mods(), &error)) << error;
  vktest::WriteGraphicsPreset(saves(GetParam()), 2);  // the trees as models
  const std::string species = first ? "16" : "116";  // par2, bronto: the hunt's first species
  auto script = [&](const char* shot) {
    return HuntByClicks(GetParam()) + "330 removeall\n331 frozen on\n340 spawn " + species +
           " 1200\n342 lookat last\n370 shot " + Shot(shot) + "\n371 quit\n";
  };
  vktest::ProgramResult with = ModdedProgram::Run(GetParam(), script("carved"));
  ASSERT_EQ(with.exitCode, 0) << with.err;
  const std::string tree = "veldrakken: glTF: map_tree.glb: 16 points, 24 faces, 0 animations (none), texture 64x64\n";
  const std::string creature =
      first ? "veldrakken: glTF: par2.glb: 16 points, 24 faces, 6 animations (a0, a1, a2, a3, a4, a5), texture 64x64\n"
            : "veldrakken: glTF: bronto.glb: 16 points, 24 faces, 10 animations (a0, a1, a2, a3, a4, a5, a6, a7, a8, "
              "a9), texture 64x64\n";
  for (const std::string& line : {tree, creature}) {
    const std::size_t at = with.err.find(line);
    EXPECT_NE(at, std::string::npos) << line << with.err;
    EXPECT_EQ(with.err.find(line, at + 1), std::string::npos) << "converted once: " << line;
  }
  EXPECT_EQ(with.err.find("glTF: error"), std::string::npos) << with.err;
  EXPECT_EQ(with.err.find("has no animation"), std::string::npos) << with.err;
  const vktest::Picture carved = Load("carved");

  // The same hunt with the mod switched off in the load order.
  std::string list = vktest::ReadFile(mods() + "/modlist.txt");
  const std::size_t line = list.find("\nZoo Carvings\n");
  ASSERT_NE(line, std::string::npos) << list;
  list.insert(line + 1, "-");
  vktest::WriteFile(mods() + "/modlist.txt", list);
  vktest::ProgramResult without = ModdedProgram::Run(GetParam(), script("own"));
  ASSERT_EQ(without.exitCode, 0) << without.err;
  EXPECT_EQ(without.err.find("veldrakken: glTF:"), std::string::npos) << without.err;
  const vktest::Picture own = Load("own");

  // The creature stands in the middle of the view, which the look turned
  // onto it (in a box of 48 x 42 pixels there): the carving's stripes in
  // the first picture; in the second a creature there, and nothing of the
  // carving anywhere.
  ASSERT_EQ(carved.width, 320);
  ASSERT_EQ(own.width, 320);
  const int x0 = 136, y0 = 74, x1 = 184, y1 = 116;
  EXPECT_GT(CarvingPixels(carved, x0, y0, x1, y1), 200);
  EXPECT_EQ(CarvingPixels(own, 0, 0, 320, 200), 0);
  EXPECT_GT(PaleYellowPixels(own, x0, y0, x1, y1), 150);
  if (const char* keep = std::getenv("VKTEST_MODS_PICTURES")) {
    for (const char* name : {"carved", "own"}) {
      std::error_code ignored;
      fs::copy_file(vktest::Utf8(Shot(name)),
                    vktest::Utf8(std::string(keep) + "/" + Port::GetGameInfo(GetParam()).id + "-gltf-" + name + ".bmp"),
                    fs::copy_options::overwrite_existing, ignored);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Games, ModsProgram, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "Fernmoor" : "Rimefall");
                         });
INSTANTIATE_TEST_SUITE_P(Games, ModsGltfProgram, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "Fernmoor" : "Rimefall");
                         });

}  // namespace
