// The program end to end under the test display: options, a run over the
// sample data that the test driver quits, frame captures, pacing, the
// start-up breadcrumbs, a refused launch, the save file left alone, and the
// ends by a signal or by a display that goes away.
#include <gtest/gtest.h>

#include <algorithm>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <SDL3/SDL.h>

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Game/ProfileManager.h"
#include "Game/SaveGameManager.h"
#include "Port/App/GameMain.h"
#include "Port/App/GameTable.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"
#include "SamplePack.h"
#include "Zip.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"
#include "Support/TestPrograms.h"

using vktest::ProgramResult;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A sandbox with the sample data folder of a game and its own user folders.
class GameRun {
 public:
  explicit GameRun(int game = 0) : game_(game) {
    EXPECT_TRUE(vktest::LinkOrWriteSampleFolder(game, dataFolder()));
  }
  std::string dataFolder() const { return dir_ / "data"; }
  // As the program names it: the roaming folder and the game's folder in it.
  std::string savesFolder() const {
    return dir_ / "xdg" + Port::System::kAppDataSeparator + Port::GetGameInfo(game_).savesFolderName;
  }
  std::string path(const std::string& name) const { return dir_ / name; }

  ProgramResult Start(const std::string& script, std::vector<std::string> args = {},
                      std::map<std::string, std::optional<std::string>> env = {}) {
    std::vector<std::string> all = Prepare(script, std::move(args), env);
    return vktest::RunProgram(VK_PROGRAM, all, env);
  }
  // The same run in the background.
  vktest::RunningProgram Spawn(const std::string& script, std::map<std::string, std::optional<std::string>> env = {}) {
    std::vector<std::string> all = Prepare(script, {}, env);
    return vktest::StartProgram(VK_PROGRAM, all, env);
  }

 private:
  std::vector<std::string> Prepare(const std::string& script, std::vector<std::string> args,
                                   std::map<std::string, std::optional<std::string>>& env) {
    vktest::WriteFile(dir_ / "script.txt", script);
    env.emplace("VELDRAKKEN_SCRIPT", dir_ / "script.txt");
    env[vktest::kAppDataVariable] = dir_ / "xdg";
    env["HOME"] = dir_.path();
    env.emplace("VELDRAKKEN_LOG_LEVEL", std::nullopt);
    env.emplace("VELDRAKKEN_TEST_SWITCH", std::nullopt);
    env.emplace("VELDRAKKEN_RECORD", std::nullopt);
    vktest::UseStandInEncoder(env, dir_ / "encoder");
    vktest::UseLowestGraphicsPreset(savesFolder());
    std::vector<std::string> all = {"--game", game_ == 0 ? "fernmoor" : "rimefall", "--windowed", "--width", "320",
                                    "--height", "200"};
    all.insert(all.end(), args.begin(), args.end());
    if (std::find(args.begin(), args.end(), "NO-DATA") == args.end()) all.push_back(dataFolder());
    else all.erase(std::find(all.begin(), all.end(), "NO-DATA"));
    return all;
  }

  int game_;
  vktest::TempDir dir_;
};

// The paths in a run's messages written with both separators: each system's
// program shows its paths in that system's own form.
std::string MixedPaths(const std::string& text) {
  std::string mixed, token;
  for (char c : text + "\n") {
    if (std::strchr(" \n'\"()", c) == nullptr) {
      token += c;
      continue;
    }
    if (token.find('/') != std::string::npos && token.find('\\') != std::string::npos) mixed += token + "\n";
    token.clear();
  }
  return mixed;
}

// Waits up to `seconds` for `text` in the program's error stream.
bool WaitForOutput(const vktest::RunningProgram& program, const std::string& text, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (Contains(vktest::ErrorOutputSoFar(program), text)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

#ifndef _WIN32
// An X server of the test's own, to be taken away under the program.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c;
    while (pid_ > 0 && poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~PrivateDisplay() { Close(); }
  const std::string& name() const { return name_; }
  void Close() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
};
#endif

}  // namespace

TEST(GameMain, HelpPrintsTheUsage) {
  for (const char* option : {"--help", "-h"}) {
    ProgramResult r = vktest::RunProgram(VK_PROGRAM, {option});
    EXPECT_EQ(r.exitCode, 0) << option;
    EXPECT_TRUE(Contains(r.out, "usage: ")) << r.out;
    EXPECT_TRUE(Contains(r.out, " [--phone] [--fps N] [DATA]\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "--extract-data <the 2.0.1 APK of either game>")) << r.out;
  }
}

TEST(GameMain, NonsenseWindowSizeIsAUsageError) {
  vktest::TempDir dir;
  for (const char* option : {"--width", "--height"}) {
    for (const char* value : {"abc", "0", "-640", "12x", "99999", "", "1e3"}) {
      ProgramResult r = vktest::RunProgram(VK_PROGRAM, {"--windowed", option, value, dir / "nothing"},
                                           {{vktest::kAppDataVariable, dir / "xdg"}, {"HOME", dir.path()}});
      EXPECT_EQ(r.exitCode, 2) << option << " " << value;
      EXPECT_TRUE(Contains(r.err, std::string("veldrakken: ") + option + " needs a whole number of pixels from 1 to "))
          << r.err;
    }
  }
}

TEST(GameMain, ScriptQuitEndsANormalRunOfEachGame) {
  for (int game : vktest::kGames) {
    GameRun run(game);
    ProgramResult r = run.Start("120 quit\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "veldrakken: game data folder " + Port::NativePath(run.dataFolder()) +
                                    " (command line), saves " + Port::NativePath(run.savesFolder()) + "\n"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "veldrakken: GL ")) << r.err;
    EXPECT_TRUE(Contains(r.err, ", renderer ")) << r.err;
    // On real time the sound goes to SDL's audio device.
    EXPECT_TRUE(Contains(r.err, "void SoundManager::initialize() : FMOD_System::Init: OK")) << r.err;
    EXPECT_TRUE(Contains(r.err, "SDL audio: dummy")) << r.err;
    // A first start has no files yet, which is no error (no error line: the
    // temporary folder's name, printed in the paths, may end in an "E").
    EXPECT_TRUE(vktest::LinesWith(r.err, "E/").empty()) << r.err;
    EXPECT_EQ(MixedPaths(r.err), "") << r.err;
  }
}

TEST(GameMain, ShotSavesThePictureOfTheFrame) {
  GameRun run;
  const std::string shot = run.path("frame 60.bmp");
  // A picture that cannot be written is said so, not reported as saved.
  const std::string lost = run.path("no such folder/frame 50.bmp");
  ProgramResult r = run.Start("50 shot " + lost + "\n60 shot " + shot + "\n61 quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.err, "veldrakken: frame 50: cannot save " + Port::NativePath(lost) + ": ")) << r.err;
  EXPECT_FALSE(Contains(r.err, "veldrakken: frame 50 -> ")) << r.err;
  EXPECT_TRUE(Contains(r.err, "veldrakken: frame 60 -> " + Port::NativePath(shot) + "\n")) << r.err;
  ASSERT_TRUE(std::filesystem::exists(shot));
  const std::string bytes = vktest::ReadFile(shot);
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  // 320 x 200 pixels of four bytes, at least (the window may be larger on a
  // high-density display).
  EXPECT_GE(bytes.size(), 320u * 200u * 4u);
}

TEST(GameMain, QuitAndShotInOneFrameEndBeforeTheFrameIsDrawn) {
  GameRun run;
  const std::string shot = run.path("never.bmp");
  ProgramResult r = run.Start("5 shot " + shot + "\n5 quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(shot));
}

TEST(GameMain, ScriptKeyReachesTheOverlayInTheFrameItIsPressed) {
  GameRun run;
  const std::string before = run.path("before.bmp"), after = run.path("after.bmp");
  ProgramResult r = run.Start("40 shot " + before + "\n41 key F1\n41 shot " + after + "\n42 quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(std::filesystem::exists(before) && std::filesystem::exists(after)) << r.err;
  // The mod menu (F1) is open in the very frame whose events held the key.
  EXPECT_NE(vktest::ReadFile(before), vktest::ReadFile(after));
}

TEST(GameMain, ScriptReplaysOnRecordedTimeDrawTheSamePicturesAtAnySpeed) {
  // The console open with its text field focused: its cursor blinks on the
  // overlay's clock, so the pictures change from frame to frame of a run.
  // One take runs its frames unpaced, as fast as the machine draws them,
  // the other at 30 a second: on recorded time both show the same frames.
  std::vector<int> frames;
  for (int frame = 12; frame <= 132; frame += 4) frames.push_back(frame);
  std::vector<std::vector<std::string>> pictures;
  for (const char* rate : {"-1", "30"}) {
    GameRun run;
    std::string script = std::string("0 fps ") + rate + "\n5 key `\n10 text hello\n";
    for (int frame : frames) script += std::to_string(frame) + " shot " + run.path(std::to_string(frame) + ".bmp") + "\n";
    script += "133 quit\n";
    ProgramResult r = run.Start(script, {}, {{"VELDRAKKEN_RECORD", run.path("take")}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    pictures.emplace_back();
    for (int frame : frames) pictures.back().push_back(vktest::ReadFile(run.path(std::to_string(frame) + ".bmp")));
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_FALSE(pictures[0][i].empty()) << frames[i];
    EXPECT_TRUE(pictures[0][i] == pictures[1][i]) << "frame " << frames[i] << " differs between the runs";
  }
  std::vector<std::string> distinct = pictures[0];
  std::sort(distinct.begin(), distinct.end());
  EXPECT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 1) << "the cursor never blinked";
}

TEST(GameMain, StageBreadcrumbsInTheirOrder) {
  GameRun run;
  ProgramResult r = run.Start("3 quit\n", {}, {{"VELDRAKKEN_LOG_LEVEL", "3"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(vktest::LinesWith(r.err, "D/LifeCycle: "),
            (std::vector<std::string>{"AppCore::InitializeBaseGame", "AppCore::InitializeBaseGame (End)",
                                      "AppCore::InitializeCore", "AppCore::InitializeCore (End)", "Game::Init",
                                      "AppCore::LateInitialize", "AppCore::LateInitialize (End)",
                                      "AppCore::VeryLateInitialize (End)", "Game::Init (End)"}))
      << r.err;
  // The final save of the shutdown comes after them.
  EXPECT_LT(r.err.find("AppCore::VeryLateInitialize (End)"), r.err.find("void AppCore::Destroy() : begin"));
}

TEST(GameMain, DefaultThresholdHidesTheBreadcrumbs) {
  GameRun run;
  ProgramResult r = run.Start("1 quit\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(Contains(r.err, "LifeCycle")) << r.err;
}

TEST(GameMain, ThreeHundredFramesAtThirtyTakeAboutTenSeconds) {
  // A timing check only: the leak check at exit, which the other runs make,
  // is left out here (on a loaded machine its thread-stopping tracer has
  // been seen to fail after a run this long).
  const auto timed = [](const char* fps) {
    GameRun run;
    const auto start = std::chrono::steady_clock::now();
    ProgramResult r = run.Start("300 quit\n", {"--fps", fps}, {{"ASAN_OPTIONS", "detect_leaks=0"}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // The same frames unpaced: what the machine needs for them now. Both runs
  // go at once, so that a load that comes and goes meets both alike.
  double unpaced = 0, paced = 0;
  std::thread unpacedRun([&] { unpaced = timed("0"); });
  std::thread pacedRun([&] { paced = timed("30"); });
  unpacedRun.join();
  pacedRun.join();
  // 300 periods of 1/30 s, and no more waiting than that on top of what
  // the frames themselves take.
  EXPECT_GT(paced, 9.5);
  EXPECT_LT(paced, std::max(unpaced, 10.0) + 10.0) << "unpaced " << unpaced << " s";
}

TEST(GameMain, ScriptFpsCapReplacesTheRate) {
  GameRun run;
  const auto start = std::chrono::steady_clock::now();
  ProgramResult r = run.Start("0 fps 20\n40 quit\n");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.err, "veldrakken: frame 0: fps cap 20\n")) << r.err;
  EXPECT_GT(seconds, 1.9);
}

// A zip that holds none of the game's files opens a window, and the game
// refuses its data. (A file that is no zip is refused before any window,
// ProgramEntryTest.)
TEST(GameMain, UnreadableDataPackageFailsTheLaunch) {
  GameRun run;
  const std::string bogus = run.path("game.apk");
  std::vector<samplepack::ZipEntry> entries;
  const samplepack::Bytes text = {'n', 'o', 't', 'e'};
  entries.push_back({"notes.txt", &text, true, 0100644});
  const samplepack::Bytes zip = samplepack::MakeZip(entries);
  vktest::WriteFile(bogus, std::string(zip.begin(), zip.end()));
  ProgramResult r = run.Start("1 quit\n", {"NO-DATA", bogus});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(Contains(r.err, "veldrakken: the game could not open its data in " + Port::NativePath(bogus) + "\n"))
      << r.err;
}

TEST(GameMain, UnreadableScriptIsReportedAndATestSwitchInFrameZeroStartsTheOtherGame) {
  GameRun run;
  vktest::TempDir other;
  ASSERT_TRUE(vktest::WriteSampleFolder(1, other / "data"));
  // The other game's process runs a script of its own: a frame capture
  // that tells the test it ran, then the end.
  const std::string marker = other / "rimefall frame 1.bmp";
  vktest::WriteFile(other / "after.txt", "1 shot " + marker + "\n2 quit\n");
  ProgramResult r = run.Start("", {},
                              {{"VELDRAKKEN_SCRIPT", run.path("missing.txt")},
                               {"VELDRAKKEN_TEST_SWITCH", "0"},
                               {"VELDRAKKEN_SWITCH_SCRIPT", other / "after.txt"},
                               {"VELDRAKKEN_RF_DATA", other / "data"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.err, "veldrakken: cannot read the script '" + Port::NativePath(run.path("missing.txt")) +
                                       "': No such file or directory\n"))
      << r.err;
  EXPECT_TRUE(Contains(r.err, "veldrakken: starting --game rimefall --windowed --width 320 --height 200\n")) << r.err;
  for (int i = 0; i < 600 && !std::filesystem::exists(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(std::filesystem::exists(marker));
  std::this_thread::sleep_for(std::chrono::seconds(3));  // its end, before the folders go
}

TEST(GameMain, QuittingInFrameZeroLeavesTheSaveAlone) {
  GameRun run;
  const std::string save = run.savesFolder() + "/veldrakken.st";
  const std::string before = std::string("an existing save of the player's own, ") + std::string(600, '\x5a');
  vktest::WriteFile(save, before);
  ProgramResult r = run.Start("0 quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(vktest::ReadFile(save), before);
  EXPECT_FALSE(std::filesystem::exists(save + ".bak"));
}

// The save file is gone and its backup is damaged: the next run reads the
// backup, finds it damaged and starts afresh, and its saves keep the damaged
// backup aside, byte for byte, rather than rotating it away.
TEST(GameMain, ADamagedBackupOfAMissingSaveIsKeptAsideOverTheNextRun) {
  GameRun run;
  const std::string save = run.savesFolder() + "/veldrakken.st";
  ProgramResult first = run.Start("30 quit\n");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string written = vktest::ReadFile(save);
  ASSERT_EQ(written.size(), 47672u);

  std::string damaged = written.substr(0, 30000);
  damaged[52 + 8] ^= 0x5a;
  std::filesystem::remove(save);
  vktest::WriteFile(save + ".bak", damaged);
  ProgramResult second = run.Start("30 quit\n");
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_TRUE(Contains(second.err, "The damaged file '" + Port::NativePath(save + ".bak") + "' is kept as '" +
                                       Port::NativePath(save + ".bak.damaged") + "'."))
      << second.err;
  // The first start's save and the one at the end: the second rotates.
  EXPECT_GE(vktest::CountOf(second.err, "Save Game (Player Profile) stored to file: '" + Port::NativePath(save) + "'"),
            2)
      << second.err;
  EXPECT_EQ(MixedPaths(second.err), "") << second.err;
  EXPECT_EQ(vktest::ReadFile(save + ".bak.damaged"), damaged);
  EXPECT_EQ(vktest::ReadFile(save).size(), 47672u);
  EXPECT_EQ(vktest::ReadFile(save + ".bak").size(), 47672u);
}

// X displays of their own are the Linux program's.
#ifndef _WIN32
TEST(GameMain, LosingTheDisplayNeverSavesOnAHalfDestroyedProcess) {
  GameRun run;
  const std::string save = run.savesFolder() + "/veldrakken.st";
  ProgramResult first = run.Start("30 quit\n");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string before = vktest::ReadFile(save);
  ASSERT_EQ(before.size(), 47672u);

  PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  vktest::RunningProgram program =
      run.Spawn("", {{"VELDRAKKEN_LOG_LEVEL", "3"}, {"DISPLAY", display.name()}, {"SDL_VIDEO_DRIVER", "x11"},
                     {"WAYLAND_DISPLAY", std::nullopt}});
  ASSERT_GT(program.pid, 0);
  const bool ready = WaitForOutput(program, "AppCore::VeryLateInitialize (End)", 120);
  if (!ready) kill(program.pid, SIGKILL);
  display.Close();  // Xlib ends the program with exit() from inside a frame
  ProgramResult r = vktest::WaitForProgram(program, 120);
  ASSERT_TRUE(ready) << r.err;
  EXPECT_NE(r.exitCode, 0) << r.err;
  EXPECT_NE(r.exitCode, 128 + SIGKILL) << r.err;
  EXPECT_FALSE(Contains(r.err, "AddressSanitizer")) << r.err;
  EXPECT_FALSE(Contains(r.err, "runtime error")) << r.err;
  EXPECT_EQ(vktest::ReadFile(save), before) << "no save at all rather than one on freed memory";
}
#endif

namespace {

// The mean colour of rows [from, to) of a 32-bit BMP (rows bottom first),
// and how many distinct colours the picture has, roughly.
struct BmpPicture {
  int width = 0, height = 0;
  std::string bytes;
  std::size_t offset = 0;
  bool Read(const std::string& file) {
    bytes = vktest::ReadFile(file);
    if (bytes.size() < 54 || bytes.substr(0, 2) != "BM") return false;
    auto u32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
             static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    offset = u32(10);
    width = static_cast<int>(u32(18));
    height = std::abs(static_cast<int>(u32(22)));
    return bytes[28] == 32 && bytes.size() >= offset + std::size_t(width) * height * 4;
  }
  // Mean b, g, r of the rows counted from the top of the picture.
  std::array<double, 3> Mean(int topFrom, int topTo) const {
    std::array<double, 3> sum{};
    int n = 0;
    for (int row = topFrom; row < topTo; ++row) {
      const std::size_t line = offset + std::size_t(height - 1 - row) * width * 4;
      for (int x = 0; x < width; ++x, ++n)
        for (int c = 0; c < 3; ++c) sum[c] += static_cast<unsigned char>(bytes[line + std::size_t(x) * 4 + c]);
    }
    for (double& v : sum) v /= n;
    return sum;
  }
};

}  // namespace

namespace {

// A picture's mean brightness over a rectangle given in fractions of its
// width and height, from the top left.
double Brightness(const BmpPicture& p, double x0, double x1, double y0, double y1) {
  double sum = 0;
  int n = 0;
  for (int row = static_cast<int>(y0 * p.height); row < static_cast<int>(y1 * p.height); ++row) {
    const std::size_t line = p.offset + std::size_t(p.height - 1 - row) * p.width * 4;
    for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x, ++n)
      for (int c = 0; c < 3; ++c) sum += static_cast<unsigned char>(p.bytes[line + std::size_t(x) * 4 + c]);
  }
  return n == 0 ? 0 : sum / n / 3;
}

// The colour pixels of two pictures of one size are the same.
bool SamePicture(const BmpPicture& a, const BmpPicture& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int row = 0; row < a.height; ++row)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const std::size_t at = std::size_t(row) * a.width * 4 + std::size_t(x) * 4 + c;
        if (a.bytes[a.offset + at] != b.bytes[b.offset + at]) return false;
      }
  return true;
}

// Where the menus' buttons are in the 320 x 200 window, as fractions of it.
struct Spot {
  double x, y;
};
constexpr Spot kMainLeft[3] = {{0.36, 0.515}, {0.36, 0.65}, {0.36, 0.78}};
constexpr Spot kMainRight[3] = {{0.64, 0.515}, {0.64, 0.65}, {0.64, 0.78}};
constexpr Spot kMainBelowCentre{0.5, 0.78};
// The outer ends of the third row: the first game's two buttons reach
// them, the second game's one centred button does not.
constexpr Spot kMainThirdRowEnds[2] = {{0.26, 0.78}, {0.74, 0.78}};
constexpr Spot kDailyRewardOk{0.5, 0.75};
constexpr Spot kMoreSwitch{0.41, 0.32};
constexpr Spot kMoreBack{0.41, 0.91};

std::string Click(int frame, Spot at) {
  return std::to_string(frame) + " click " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
}
std::string Shot(int frame, const std::string& file) { return std::to_string(frame) + " shot " + file + "\n"; }

// A button's face is lit: brighter than the menu's dark background, which
// the same rows show at the window's left edge, where no button stands.
bool Lit(const BmpPicture& p, Spot at) {
  const double background = Brightness(p, 0.03, 0.06, at.y, at.y + 0.03);
  return Brightness(p, at.x - 0.03, at.x + 0.03, at.y, at.y + 0.03) > background + 20;
}

// The first game greets its first start with the daily reward: its OK
// button closes it.
std::string CloseGreeting(int game, int frame) { return game == 0 ? Click(frame, kDailyRewardOk) : ""; }

}  // namespace

// From the main screen by clicks, as a player starts a hunt: the first
// game's greeting closed, the hunt button, the area step's next button,
// species 0, the species step's next button and the hunt button start a
// hunt on "area1" by day (the first area is chosen on a first visit). The
// window is 320 x 200, so the interface is 512 x 320 units.
static std::string HuntByClicks(int game) {
  const Spot next{0.8398, 0.9656};  // (430, 11), the same place on every step
  // Species 0 on the species step: (45.5, 237.9), in the second game (85.2, 252.8).
  const Spot species = game == 0 ? Spot{0.0889, 0.2566} : Spot{0.1664, 0.2100};
  return CloseGreeting(game, 20) + Click(40, kMainLeft[0]) + Click(80, next) + Click(120, species) +
         Click(160, next) + Click(200, next);
}

class GameMainHunt : public ::testing::TestWithParam<int> {};

// A hunt on "area1" by day loads and shows the sky above the ground, with
// the sound manager up.
TEST_P(GameMainHunt, ClicksThroughTheHuntSetUpStartAHuntOnAreaOne) {
  GameRun run(GetParam());
  const std::string shot = run.path("hunt.bmp");
  // On recorded time: on a busy machine's real time the clicks have been
  // seen to miss the menus.
  ProgramResult r = run.Start(HuntByClicks(GetParam()) + Shot(330, shot) + "331 quit\n", {},
                              {{"VELDRAKKEN_LOG_LEVEL", "3"}, {"VELDRAKKEN_RECORD", run.path("take")}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.err, "void SoundManager::initialize() : FMOD_System::Init: OK")) << r.err;
  EXPECT_TRUE(Contains(r.err, "void SoundManager::initialize() : end")) << r.err;
  EXPECT_TRUE(Contains(r.err, "Game::NewGame (End)")) << r.err;
  EXPECT_TRUE(Contains(r.err, "area1_day_")) << r.err;  // the map's day files are looked for
  BmpPicture picture;
  ASSERT_TRUE(picture.Read(shot));
  const std::array<double, 3> top = picture.Mean(0, picture.height / 6);
  const std::array<double, 3> bottom = picture.Mean(picture.height * 5 / 6, picture.height);
  double distance = 0;
  for (int c = 0; c < 3; ++c) distance += std::abs(top[c] - bottom[c]);
  EXPECT_GT(distance, 60) << "top " << top[2] << "," << top[1] << "," << top[0] << " bottom " << bottom[2] << ","
                          << bottom[1] << "," << bottom[0];
  EXPECT_GT(top[0], top[2]) << "a blue sky above";
}

// Two runs of one hunt script on recorded time draw the same hunt: the
// creatures, the weather and the hunter's start come from a random source
// that a scripted run starts from a fixed number, not from the clock, and
// the only input is the script's (on a busy machine the display is shared
// with other programs, whose windows take the focus and move the pointer).
TEST_P(GameMainHunt, TwoRunsOfAHuntScriptDrawTheSamePictures) {
  BmpPicture first;
  for (int take = 0; take < 2; ++take) {
    GameRun run(GetParam());
    const std::string shot = run.path("hunt.bmp");
    ProgramResult r = run.Start(HuntByClicks(GetParam()) + Shot(330, shot) + "331 quit\n", {},
                                {{"VELDRAKKEN_RECORD", run.path("take")}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    BmpPicture picture;
    ASSERT_TRUE(picture.Read(shot)) << r.err;
    if (take == 0) first = picture;
    else EXPECT_TRUE(SamePicture(first, picture)) << "frame 330 of the second run";
  }
}

// Where the in-hunt game menu has its options entry, (W/2 + 55, H - 16) in
// the interface's 512 x 320 units, and the options screen its back button,
// centred over (82, 2).
constexpr Spot kGameMenuOptions{0.607, 0.06};
constexpr Spot kOptionsBack{0.16, 0.97};

// The open game menu shows its options caption, yellow over the hunt, at
// (W/2 + 55, H - 24): counted are its pixels, yellow after the blend.
bool GameMenuOpen(const BmpPicture& p) {
  int yellow = 0;
  for (int row = static_cast<int>(0.03 * p.height); row < static_cast<int>(0.12 * p.height); ++row) {
    const std::size_t line = p.offset + std::size_t(p.height - 1 - row) * p.width * 4;
    for (int x = static_cast<int>(0.52 * p.width); x < static_cast<int>(0.70 * p.width); ++x) {
      const std::size_t at = line + std::size_t(x) * 4;
      const int b = static_cast<unsigned char>(p.bytes[at]), g = static_cast<unsigned char>(p.bytes[at + 1]),
                r = static_cast<unsigned char>(p.bytes[at + 2]);
      yellow += r > 150 && g > 130 && (r + g) / 2 - b > 50;
    }
  }
  return yellow > 15;
}

// In a hunt started by clicks, Escape opens the game menu, its options
// entry the options screen, whose back button comes back to the hunt as it
// was left, its menu open over the paused world. The hunt then answers the
// keys again: Escape closes the menu and opens it once more.
TEST_P(GameMainHunt, OptionsFromTheGameMenuComeBackToTheHunt) {
  GameRun run(GetParam());
  const std::string hunt = run.path("hunt.bmp"), menu = run.path("menu.bmp"), options = run.path("options.bmp"),
                    back = run.path("back.bmp"), resumed = run.path("resumed.bmp"), again = run.path("again.bmp");
  // On a busy machine the hunt has been seen not to be open yet at frame
  // 335: the keys come well after it.
  const std::string script = HuntByClicks(GetParam()) + Shot(630, hunt) + "635 key Escape\n" + Shot(670, menu) +
                             Click(671, kGameMenuOptions) + Shot(710, options) + Click(711, kOptionsBack) +
                             Shot(750, back) + "751 key Escape\n" + Shot(780, resumed) + "781 key Escape\n" +
                             Shot(810, again) + "811 quit\n";
  // On recorded time, so that the paused world draws the same picture.
  ProgramResult r = run.Start(script, {}, {{"VELDRAKKEN_RECORD", run.path("take")}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  BmpPicture huntPicture, menuPicture, optionsPicture, backPicture, resumedPicture, againPicture;
  ASSERT_TRUE(huntPicture.Read(hunt)) << r.err;
  ASSERT_TRUE(menuPicture.Read(menu));
  ASSERT_TRUE(optionsPicture.Read(options));
  ASSERT_TRUE(backPicture.Read(back));
  ASSERT_TRUE(resumedPicture.Read(resumed));
  ASSERT_TRUE(againPicture.Read(again));
  EXPECT_FALSE(GameMenuOpen(huntPicture));
  ASSERT_TRUE(GameMenuOpen(menuPicture));
  EXPECT_FALSE(GameMenuOpen(optionsPicture));
  EXPECT_TRUE(Lit(optionsPicture, kOptionsBack)) << "the options screen with its back button";
  EXPECT_TRUE(SamePicture(menuPicture, backPicture)) << "the hunt with its menu, as it was left";
  EXPECT_FALSE(GameMenuOpen(resumedPicture)) << "Escape closes the game menu";
  EXPECT_FALSE(SamePicture(menuPicture, resumedPicture));
  EXPECT_TRUE(GameMenuOpen(againPicture)) << "Escape opens it again";
}

namespace {

// How many pixels of a rectangle, given in fractions of the picture's width
// and height from the top left, pass a test of their r, g, b.
template <class Test>
int CountPixels(const BmpPicture& p, double x0, double x1, double y0, double y1, Test test) {
  int n = 0;
  for (int row = static_cast<int>(y0 * p.height); row < static_cast<int>(y1 * p.height); ++row) {
    const std::size_t line = p.offset + std::size_t(p.height - 1 - row) * p.width * 4;
    for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) {
      const std::size_t at = line + std::size_t(x) * 4;
      auto c = [&](int k) { return static_cast<int>(static_cast<unsigned char>(p.bytes[at + k])); };
      n += test(c(2), c(1), c(0)) ? 1 : 0;
    }
  }
  return n;
}

// The compass in the bottom-left corner (light grey under the screen's
// darkened edge): the hunt's interface of a living hunter.
bool CompassShown(const BmpPicture& p) {
  return CountPixels(p, 0.01, 0.09, 0.88, 0.98, [](int r, int g, int b) { return r > 150 && g > 150 && b > 150; }) >
         20;
}

// The results window in the middle of the screen, its fate line in red.
bool ResultsShown(const BmpPicture& p) {
  return CountPixels(p, 0.36, 0.44, 0.36, 0.44, [](int r, int g, int b) { return r > g + 20 && b > g + 20; }) > 100;
}
int RedPixels(const BmpPicture& p) {
  return CountPixels(p, 0.31, 0.69, 0.3, 0.7, [](int r, int g, int b) { return r > 180 && g < 90 && b < 90; });
}
// The hunter's pale body in the middle of the view: red above 200, where
// the water, the sky and the ground seen through the water all stay below
// 170 (the compass in the corner lies outside).
int BodyPixels(const BmpPicture& p) {
  return CountPixels(p, 0.15, 0.85, 0.15, 0.85, [](int r, int, int) { return r > 200; });
}

}  // namespace

// A hunt started by clicks; at 3 frames a second every frame is the longest
// game step, a quarter of a second. The map (M) is opened, a touch on it
// picks the middle of the area's lake, the relocate button moves the hunter
// there: he sinks under the water, dives a little and drowns after 16 s.
// His body lies where he drowned, in the middle of the death camera's view
// while it circles it for 5 s (the body's fall itself, its animation, is
// the unit tests'), and the death's revive offer ends the hunt on the
// results with his fate.
TEST_P(GameMainHunt, AHunterRelocatedIntoTheLakeDrownsAndTheHuntEndsOnHisDeath) {
  const int game = GetParam();
  GameRun run(game);
  // The lake of "area1" lies at cell (440, 560) in the first game, (440, 496)
  // in the second; a map point (u, v) is cell (1024 - 4 v, 4 u), the map's
  // square's lower left corner at (128, 36) of the 512 x 320 units.
  const Spot lake = game == 0 ? Spot{268.0 / 512, 1 - 182.0 / 320} : Spot{252.0 / 512, 1 - 182.0 / 320};
  const Spot relocate{196.5 / 512, 1 - 12.5 / 320};
  std::string script = HuntByClicks(game) + "240 fps 3\n250 key M\n" + "254 tap " + std::to_string(lake.x) + " " +
                       std::to_string(lake.y) + "\n" + "258 tap " + std::to_string(relocate.x) + " " +
                       std::to_string(relocate.y) + "\n" + "280 keydown W\n280 rel 0 200\n283 keyup W\n";
  std::vector<int> frames = {300};
  for (int f = 310; f <= 440; f += 2) frames.push_back(f);
  for (int f : frames) script += Shot(f, run.path(std::to_string(f) + ".bmp"));
  ProgramResult r = run.Start(script + "441 quit\n", {}, {{"VELDRAKKEN_LOG_LEVEL", "3"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(Contains(r.err, "Game::NewGame (End)")) << r.err;

  auto read = [&](int frame) {
    BmpPicture p;
    EXPECT_TRUE(p.Read(run.path(std::to_string(frame) + ".bmp"))) << frame;
    return p;
  };
  // Under water, alive: the whole view is blue, and no body in it.
  const BmpPicture under = read(300);
  ASSERT_TRUE(CompassShown(under));
  EXPECT_EQ(BodyPixels(under), 0);
  const std::array<double, 3> low = under.Mean(under.height / 2, under.height);  // b, g, r
  EXPECT_GT(low[0], low[1]) << "under water, not on the green ground";
  EXPECT_GT(low[0], low[2] + 60);

  // He drowns: the hunt's interface goes; later the results come.
  int death = -1, results = -1;
  for (int f : frames) {
    if (f < 310) continue;
    const BmpPicture p = read(f);
    if (death < 0 && !CompassShown(p)) death = f;
    if (results < 0 && ResultsShown(p)) results = f;
  }
  ASSERT_GT(death, 310) << "he lived through the drowning";
  EXPECT_GT(death, 330) << "16 s of breath, 4 frames a second";
  ASSERT_GT(results, death) << "no results after his death";
  EXPECT_GE(results - death, 16) << "the death camera runs for 5 s first";
  // From the death camera's first step to the results: his body in the
  // middle of every picture, the view around it changing as the camera
  // circles it.
  ASSERT_LT(death + 6, results);
  for (int f = death + 2; f < results; f += 2) EXPECT_GT(BodyPixels(read(f)), 10) << "no body in view at " << f;
  EXPECT_FALSE(SamePicture(read(death + 2), read(results - 2)));
  EXPECT_GT(RedPixels(read(results)), 20) << "the fate line tells his death";
}

INSTANTIATE_TEST_SUITE_P(Games, GameMainHunt, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? "Fernmoor" : "Rimefall";
                         });

// Signals are the Linux program's.
#ifndef _WIN32
namespace {

// The time played the save file's profile holds.
float TimePlayedInSave(const std::string& file) {
  const std::string bytes = vktest::ReadFile(file);
  PlayerProfile profile{};
  if (bytes.size() < SaveFileLayout::kProfileOffset + sizeof profile ||
      !ProfileManager::getPlayerProfileDecrypted(&profile, bytes.data() + SaveFileLayout::kProfileOffset,
                                                 sizeof profile)) {
    return -1;
  }
  return profile.timePlayed;
}

// Sends the signal every 5 ms until the program has ended (a zombie until
// it is waited for), for at most two minutes.
void SignalUntilEnded(int pid, int signal) {
  const std::string statFile = "/proc/" + std::to_string(pid) + "/stat";
  for (int i = 0; i < 24000; ++i) {
    std::ifstream in(statFile);
    std::string stat;
    std::getline(in, stat);
    const std::size_t name = stat.rfind(')');  // "pid (name) state ..."
    if (name == std::string::npos || name + 2 >= stat.size() || stat[name + 2] == 'Z') return;
    kill(pid, signal);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

// A hang-up ends the run as SIGTERM does: through the shutdown and its
// saves, the hunt under way paid into the save file (its time played,
// which only the shutdown's save holds). Once it has said that it ends,
// the same signal again and again until it has ended changes nothing.
TEST(GameMain, HangUpEndsTheRunAsTerminateDoesWithItsSaves) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    GameRun run;
    const std::string save = run.savesFolder() + "/veldrakken.st";
    // A capture every 60 frames: one after the hunt has begun tells the test
    // that the hunt runs. On recorded time, so that the clicks meet the menus
    // however busy the machine is.
    std::string script = HuntByClicks(0);
    for (int frame = 240; frame <= 6000; frame += 60) script += Shot(frame, run.path("hunt.bmp"));
    vktest::RunningProgram program =
        run.Spawn(script, {{"VELDRAKKEN_LOG_LEVEL", "3"}, {"VELDRAKKEN_RECORD", run.path("take")}});
    ASSERT_GT(program.pid, 0);
    bool ready = WaitForOutput(program, "Game::NewGame (End)", 240);
    if (ready) {
      const std::size_t begun = vktest::ErrorOutputSoFar(program).find("Game::NewGame (End)");
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      ready = false;
      while (!ready && std::chrono::steady_clock::now() < end) {
        ready = vktest::ErrorOutputSoFar(program).find(" -> " + run.path("hunt.bmp"), begun) != std::string::npos;
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    kill(program.pid, ready ? signal : SIGKILL);
    const bool ending = ready && WaitForOutput(program, "void AppCore::Destroy() : begin", 120);
    if (ending) SignalUntilEnded(program.pid, signal);
    ProgramResult r = vktest::WaitForProgram(program, 120);
    ASSERT_TRUE(ready) << r.err;
    EXPECT_TRUE(ending) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "void AppCore::SaveGameData() : end")) << r.err;
    EXPECT_EQ(vktest::ReadFile(save).size(), 47672u);
    EXPECT_GT(TimePlayedInSave(save), 0.0f) << "the hunt is in the save";
  }
}

// Once the program ends, SIGTERM, SIGINT and SIGHUP change nothing, also
// after SDL_Quit, which gives its own handlers' signals their default
// action back. (In a process of its own: without the handlers the signal
// ends it.)
TEST(GameMainDeathTest, RequestsToEndWhileEndingAreIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!SDL_Init(SDL_INIT_EVENTS)) std::_Exit(3);  // SDL's handlers of SIGINT and SIGTERM
        Port::IgnoreEndRequests();
        SDL_Quit();
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::raise(signal);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

#endif

class GameMainMenu : public ::testing::TestWithParam<int> {};

// The first frames fade in from black to the main screen with the buttons
// of the game: two rows of two and, in the first game, more and quit side
// by side; in the second, quit alone in the middle of the third row.
TEST_P(GameMainMenu, OpensFadingInOnTheMainScreenWithTheGamesButtons) {
  const int game = GetParam();
  GameRun run(game);
  const std::string first = run.path("1.bmp"), main = run.path("60.bmp");
  ProgramResult r = run.Start(Shot(1, first) + CloseGreeting(game, 20) + Shot(60, main) + "61 quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(Contains(r.err, "Sprite with idx")) << r.err;
  BmpPicture start, shown;
  ASSERT_TRUE(start.Read(first));
  ASSERT_TRUE(shown.Read(main));
  // The logo at the upper left comes out of the black.
  const double logoStart = Brightness(start, 0.02, 0.25, 0.2, 0.35), logo = Brightness(shown, 0.02, 0.25, 0.2, 0.35);
  EXPECT_GT(logo, 40);
  EXPECT_LT(logoStart, logo / 3) << logoStart << " " << logo;
  for (int row = 0; row < 2; ++row) {
    EXPECT_TRUE(Lit(shown, kMainLeft[row])) << row;
    EXPECT_TRUE(Lit(shown, kMainRight[row])) << row;
  }
  EXPECT_EQ(Lit(shown, kMainThirdRowEnds[0]), game == 0);
  EXPECT_EQ(Lit(shown, kMainThirdRowEnds[1]), game == 0);
  EXPECT_TRUE(Lit(shown, game == 0 ? kMainRight[2] : kMainBelowCentre));
}

// A saves folder that cannot be written (a file in its place) is said once
// at start in plain words, and the menus show it once on the notification
// bar, which hangs from the top edge for 4.8 s: two seconds after the start
// the top of the main screen is brighter than once the bar has gone up
// again. A run whose saves can be written shows no bar.
TEST_P(GameMainMenu, ASavesFolderThatCannotBeWrittenIsSaidAtStartAndInTheMenus) {
  const int game = GetParam();
  const Port::GameInfo& info = Port::GetGameInfo(game);
  for (bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "writable" : "a file in the folder's place");
    vktest::TempDir dir;
    ASSERT_TRUE(vktest::LinkOrWriteSampleFolder(game, dir / "data"));
    const std::string saves = dir / "xdg" + Port::System::kAppDataSeparator + info.savesFolderName;
    if (writable) vktest::UseLowestGraphicsPreset(saves);
    else vktest::WriteFile(saves, "not a folder\n");
    const std::string shown = dir / "shown.bmp", gone = dir / "gone.bmp";
    vktest::WriteFile(dir / "script.txt", Shot(120, shown) + Shot(400, gone) + "401 quit\n");
    std::map<std::string, std::optional<std::string>> env = {
        {vktest::kAppDataVariable, dir / "xdg"},      {"HOME", dir.path()},
        {"VELDRAKKEN_SCRIPT", dir / "script.txt"},    {"VELDRAKKEN_RECORD", dir / "take"},
        {"VELDRAKKEN_LOG_LEVEL", "6"},                {"VELDRAKKEN_TEST_SWITCH", std::nullopt},
        {"ASAN_OPTIONS", "detect_leaks=0"}};
    vktest::UseStandInEncoder(env, dir / "encoder");
    ProgramResult r = vktest::RunProgram(
        VK_PROGRAM, {"--game", game == 0 ? "fernmoor" : "rimefall", "--windowed", "--width", "320", "--height", "200",
                     dir / "data"},
        env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string line = "veldrakken: saves cannot be written in " + Port::NativePath(saves) +
                             ": it is a file, not a folder; nothing of this session will be kept\n";
    EXPECT_EQ(vktest::CountOf(r.err, line), writable ? 0 : 1) << r.err;
    EXPECT_EQ(vktest::CountOf(r.err, "saves cannot be written"), writable ? 0 : 1) << r.err;
    BmpPicture withBar, afterBar;
    ASSERT_TRUE(withBar.Read(shown));
    ASSERT_TRUE(afterBar.Read(gone));
    const double top = Brightness(withBar, 0.3, 0.7, 0.0, 0.1), later = Brightness(afterBar, 0.3, 0.7, 0.0, 0.1);
    if (writable) {
      EXPECT_NEAR(top, later, 3);
    } else {
      EXPECT_GT(top, later + 15) << top << " " << later;
    }
  }
}

// More opens the More screen; its back button brings the main screen back
// as it was. Opening and closing the tool overlay over it leaves the same
// picture too. On recorded time: on a busy machine's real time a click has
// been seen to miss the screen it was meant for.
TEST_P(GameMainMenu, MoreAndBackAndTheOverlayLeaveTheMainScreenAsItWas) {
  const int game = GetParam();
  GameRun run(game);
  const Spot more = game == 0 ? kMainLeft[2] : kMainLeft[1];
  const std::string main = run.path("main.bmp"), moreShot = run.path("more.bmp"), back = run.path("back.bmp"),
                    overlay = run.path("overlay.bmp"), closed = run.path("closed.bmp");
  ProgramResult r = run.Start(CloseGreeting(game, 20) + Shot(50, main) + Click(51, more) + Shot(80, moreShot) +
                              Click(81, kMoreBack) + Shot(110, back) + "111 key F1\n" + Shot(115, overlay) +
                              "116 key F1\n" + Shot(125, closed) + "126 quit\n",
                              {}, {{"VELDRAKKEN_RECORD", run.path("take")}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  BmpPicture mainPicture, morePicture, backPicture, overlayPicture, closedPicture;
  ASSERT_TRUE(mainPicture.Read(main));
  ASSERT_TRUE(morePicture.Read(moreShot));
  ASSERT_TRUE(backPicture.Read(back));
  ASSERT_TRUE(overlayPicture.Read(overlay));
  ASSERT_TRUE(closedPicture.Read(closed));
  EXPECT_FALSE(SamePicture(mainPicture, morePicture));
  EXPECT_TRUE(Lit(morePicture, kMoreBack));
  EXPECT_FALSE(Lit(morePicture, game == 0 ? kMainRight[2] : kMainBelowCentre)) << "the quit button is gone";
  EXPECT_TRUE(SamePicture(mainPicture, backPicture));
  EXPECT_FALSE(SamePicture(mainPicture, overlayPicture)) << "the overlay shows";
  EXPECT_TRUE(SamePicture(mainPicture, closedPicture));
}

// Quit fades to black, and the program then ends by itself with 0, long
// before the script would end it.
TEST_P(GameMainMenu, QuitFadesToBlackAndEnds) {
  const int game = GetParam();
  GameRun run(game);
  const Spot quit = game == 0 ? kMainRight[2] : kMainBelowCentre;
  const std::string main = run.path("main.bmp"), late = run.path("late.bmp");
  std::string script = CloseGreeting(game, 20) + Shot(50, main) + Click(51, quit);
  for (int frame = 52; frame < 80; ++frame) script += Shot(frame, run.path(std::to_string(frame) + ".bmp"));
  // On recorded time, so that the fade has its frames however busy the
  // machine is.
  ProgramResult r = run.Start(script + Shot(400, late) + "401 quit\n", {}, {{"VELDRAKKEN_RECORD", run.path("take")}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(late)) << r.err;
  BmpPicture picture;
  ASSERT_TRUE(picture.Read(main));
  const double before = Brightness(picture, 0, 1, 0, 1);
  // The frames drawn after the click darken one after the other down to
  // black, and the program ends a few frames after the darkest.
  std::vector<double> fade;
  for (int frame = 52; frame < 80 && picture.Read(run.path(std::to_string(frame) + ".bmp")); ++frame)
    fade.push_back(Brightness(picture, 0, 1, 0, 1));
  ASSERT_GE(fade.size(), 4u) << r.err;
  const std::size_t darkest = std::min_element(fade.begin(), fade.end()) - fade.begin();
  EXPECT_LT(fade[darkest], before * 0.1) << before << " " << fade[darkest];
  EXPECT_GE(darkest, 4u);
  for (std::size_t i = 3; i <= darkest; ++i) EXPECT_LT(fade[i], fade[i - 1]) << i;
  EXPECT_LE(fade.size() - darkest, 4u) << "the program went on after the fade";
}

INSTANTIATE_TEST_SUITE_P(Games, GameMainMenu, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? "Fernmoor" : "Rimefall";
                         });

// Two presses of the More screen's switch button queue one switch: the
// program ends and starts the other game once.
TEST(GameMain, TwoClicksOnSwitchStartTheOtherGameOnce) {
  GameRun run(1);
  vktest::TempDir other;
  ASSERT_TRUE(vktest::WriteSampleFolder(0, other / "data"));
  const std::string marker = other / "fernmoor frame 1.bmp";
  vktest::WriteFile(other / "after.txt", "1 shot " + marker + "\n2 quit\n");
  ProgramResult r = run.Start(Click(30, kMainLeft[1]) + Click(60, kMoreSwitch) + Click(62, kMoreSwitch) +
                                  Click(64, kMoreSwitch) + "400 quit\n",
                              {},
                              {{"VELDRAKKEN_SWITCH_SCRIPT", other / "after.txt"},
                               {"VELDRAKKEN_DATA", other / "data"},
                               {"VELDRAKKEN_RECORD", run.path("take")}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string starting = "veldrakken: starting --game fernmoor";
  const std::size_t at = r.err.find(starting);
  EXPECT_NE(at, std::string::npos) << r.err;
  if (at != std::string::npos) EXPECT_EQ(r.err.find(starting, at + 1), std::string::npos) << r.err;
  const std::string switching = "veldrakken: switching to ";
  const std::size_t once = r.err.find(switching);
  EXPECT_NE(once, std::string::npos) << r.err;
  if (once != std::string::npos) EXPECT_EQ(r.err.find(switching, once + 1), std::string::npos) << r.err;
  for (int i = 0; i < 600 && !std::filesystem::exists(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(std::filesystem::exists(marker));
  std::this_thread::sleep_for(std::chrono::seconds(3));  // its end, before the folders go
}

// After the first start the privacy file holds the first decisions, and
// the late start-up stage ran once.
TEST(GameMain, FirstStartWritesThePrivacyDecisionsAndRunsTheLateStageOnce) {
  GameRun run(1);
  ProgramResult r = run.Start("30 quit\n", {}, {{"VELDRAKKEN_LOG_LEVEL", "3"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string file = run.savesFolder() + "/user_privacy_settings.json";
  ASSERT_TRUE(std::filesystem::exists(file)) << r.err;
  const std::string text = vktest::ReadFile(file);
  for (const char* expected : {"\"name\": \"DataUsage\",\n            \"states\": {\n                \"1.0\": -1",
                               "\"name\": \"TermsOfUseAndPrivacy\",\n            \"states\": {\n                \"1.0\": 1",
                               "\"name\": \"UnderageStatus\",\n            \"states\": {\n                \"1.0\": -1"})
    EXPECT_TRUE(Contains(text, expected)) << text;
  const std::string late = "AppCore::LateInitialize (End)";
  const std::size_t at = r.err.find(late);
  EXPECT_NE(at, std::string::npos) << r.err;
  if (at != std::string::npos) EXPECT_EQ(r.err.find(late, at + 1), std::string::npos) << r.err;
}
