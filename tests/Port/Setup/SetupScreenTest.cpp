// The setup screen end to end: the real program, copied into a folder of
// its own (the data goes next to it; on Windows with the SDL3.dll it
// loads), run without a user under the unattended variables, with its
// pictures looked at.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "Port/App/GameTable.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"
#include "SamplePack.h"
#include "Support/TestSupport.h"
#include "Support/TestPrograms.h"

namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::optional<std::string>>;

struct BmpSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

BmpSize ReadBmpSize(const std::string& path) {
  std::string data = vktest::ReadFile(path);
  BmpSize size;
  if (data.size() < 26 || data.compare(0, 2, "BM") != 0) return size;
  auto i32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint8_t>(data[at]) | static_cast<std::uint8_t>(data[at + 1]) << 8 |
                                     static_cast<std::uint8_t>(data[at + 2]) << 16 |
                                     static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[at + 3])) << 24);
  };
  size.width = i32(18);
  size.height = i32(22) < 0 ? -i32(22) : i32(22);
  return size;
}

class SetupScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(base());
    fs::copy_file(VK_PROGRAM, program());
#ifdef _WIN32
    fs::copy_file(fs::path(VK_PROGRAM).parent_path() / "SDL3.dll", base() + "/SDL3.dll");
#endif
    fs::create_directories(dir / "tmp");
    fs::create_directories(dir / "shots");
  }

  std::string base() const { return dir / "base"; }
#ifdef _WIN32
  std::string program() const { return dir / "base/veldrakken.exe"; }
#else
  std::string program() const { return dir / "base/veldrakken"; }
#endif
  std::string DataFolder(int game) const { return base() + "/" + Port::GetGameInfo(game).dataFolderName; }
  std::string Shot(const std::string& name) const { return dir / ("shots/" + name); }

  std::string Apk(int game, const std::string& version = "2.0.1") {
    const std::string path = dir / (std::string(Port::GetGameInfo(game).id) + "-" + version + ".apk");
    samplepack::Pack pack = samplepack::Build(game);
    if (version != "2.0.1") {
      pack.rootFiles["AndroidManifest.xml"] =
          samplepack::BinaryManifest(Port::GetGameInfo(game).packageId, version, 200);
    }
    EXPECT_TRUE(samplepack::WriteApk(pack, path, nullptr));
    return path;
  }

  vktest::ProgramResult Run(const Env& extra) {
    Env env = {{vktest::kAppDataVariable, dir / "xdg"}, {"HOME", dir / "home"}, {vktest::kTempVariable, dir / "tmp"},
               {"VELDRAKKEN_SETUP_SHOT", dir / "shots/shot"}};
    for (const char* v : {"VELDRAKKEN_DATA", "VELDRAKKEN_APK", "VELDRAKKEN_RF_DATA", "VELDRAKKEN_RF_APK",
                          "VELDRAKKEN_SETUP_APK", "VELDRAKKEN_SETUP_BACK", "VELDRAKKEN_SETUP_ACCEPT",
                          "VELDRAKKEN_SETUP_PLAY"}) {
      env[v] = std::nullopt;
    }
    // The screen's own code is leak-checked in process (the add-mode tests);
    // here SDL has unloaded the system libraries whose allocations remain,
    // which the suppressions can no longer name.
    env["LSAN_OPTIONS"] = "detect_leaks=0";
#ifndef _WIN32
    env["SDL_VIDEO_DRIVER"] = "x11";  // the tests run under Xvfb; no Wayland attempt and its message
#endif
    // The game that the setup starts ends in its first frame.
    vktest::WriteFile(dir / "quit.txt", "0 quit\n");
    env["VELDRAKKEN_SCRIPT"] = dir / "quit.txt";
    for (const auto& [name, value] : extra) env[name] = value;
    vktest::ProgramResult r = vktest::RunProgram(program(), {}, env);
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the temporary folder is left behind";
    return r;
  }

  vktest::TempDir dir;
};

// The program's lines with '/' between names: on Windows the folder next to
// the program is named from the system's path of the program, in which
// backslashes stand between the names.
std::string Slashed(std::string text) {
#ifdef _WIN32
  for (char& c : text) c = c == '\\' ? '/' : c;
#endif
  return text;
}

const std::string kNoData = "veldrakken: no game data (the setup was closed). Run again, or: ";

TEST_F(SetupScreen, InstallsThePackageAndStartsTheGame) {
  const std::string apk = Apk(0);
  vktest::ProgramResult r = Run({{"VELDRAKKEN_SETUP_APK", apk}, {"VELDRAKKEN_SETUP_PLAY", "fernmoor"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(
      r.err.find("veldrakken: Veldrakken: Fernmoor Chase HD data installed in " + Port::NativePath(DataFolder(0))),
      std::string::npos)
      << r.err;
  EXPECT_NE(Slashed(r.err).find("veldrakken: game data folder " + DataFolder(0) + " (next to the executable)"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(Port::IsValidDataFolder(DataFolder(0), 0));
  // A good package goes from the check straight to the unpack: no picture of step 2.
  for (int step : {0, 3, 5}) {
    const std::string shot = Shot("shot_" + std::to_string(step) + ".bmp");
    ASSERT_TRUE(fs::exists(shot)) << shot;
    BmpSize size = ReadBmpSize(shot);
    EXPECT_EQ(size.width, 900) << shot;
    EXPECT_EQ(size.height, 640) << shot;
  }
  EXPECT_FALSE(fs::exists(Shot("shot_2.bmp")));
}

TEST_F(SetupScreen, AWarningNeedsTheAccept) {
  const std::string apk = Apk(1, "2.0.0");
  vktest::ProgramResult r = Run({{"VELDRAKKEN_SETUP_APK", apk}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, kNoData + program() + " --extract-data <the 2.0.1 APK>\n");
  EXPECT_TRUE(fs::exists(Shot("shot_2.bmp")));
  EXPECT_FALSE(fs::exists(DataFolder(1)));

  r = Run({{"VELDRAKKEN_SETUP_APK", apk}, {"VELDRAKKEN_SETUP_ACCEPT", ""}, {"VELDRAKKEN_SETUP_PLAY", "rf"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Port::IsValidDataFolder(DataFolder(1), 1));
  EXPECT_TRUE(fs::exists(Shot("shot_5.bmp")));
}

TEST_F(SetupScreen, BadFilesAndTwoGames) {
  const std::string junk = dir / "holiday.jpg";
  vktest::WriteFile(junk, "not a package");
  vktest::ProgramResult r = Run({{"VELDRAKKEN_SETUP_APK", junk}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, kNoData + program() + " --extract-data <the 2.0.1 APK>\n");
  EXPECT_TRUE(fs::exists(Shot("shot_2.bmp")));

  // An empty list is checked too, and ends the same way.
  r = Run({{"VELDRAKKEN_SETUP_APK", "|"}});
  EXPECT_EQ(r.exitCode, 1);

  // One of each game, installed in the order given; the named game starts.
  r = Run({{"VELDRAKKEN_SETUP_APK", Apk(1) + "|" + Apk(0)}, {"VELDRAKKEN_SETUP_PLAY", "rimefall"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::size_t rf = r.err.find("Veldrakken: Rimefall data installed");
  const std::size_t fc = r.err.find("Veldrakken: Fernmoor Chase HD data installed");
  ASSERT_NE(rf, std::string::npos) << r.err;
  ASSERT_NE(fc, std::string::npos) << r.err;
  EXPECT_LT(rf, fc);
  EXPECT_NE(Slashed(r.err).find("veldrakken: game data folder " + DataFolder(1) + " (next to the executable)"),
            std::string::npos)
      << r.err;
  for (int game : {0, 1}) EXPECT_TRUE(Port::IsValidDataFolder(DataFolder(game), game));
  EXPECT_EQ(vktest::ReadFile(dir / "xdg" + Port::System::kAppDataSeparator + "veldrakken/last-game.txt").substr(0, 8),
            "rimefall")
      << "both installed: the choice is remembered";
}

}  // namespace
