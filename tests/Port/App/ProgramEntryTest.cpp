/*
 * Checks what the program does with its command line before a game starts: which game it picks,
 * when the setup opens, which arguments travel on, and which exit code and error line a bad
 * command line gives. Most tests call ProgramMain in this process through Enter, whose fake build
 * and setup record what they were handed and answer with fixed values. The ProgramEntryProcess
 * tests start the real program instead and read its exit code and streams. Installed packages,
 * environment variables and last-game.txt decide the choice of game, so each test works in folders
 * of its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "Port/App/GameTable.h"
#include "Port/App/ProgramEntry.h"
#include "Port/System/Paths.h"
#include "SamplePack.h"
#include "Support/GameEnv.h"
#include "Support/SampleData.h"
#include "Support/TestPrograms.h"

using namespace Port;
using vktest::GameEnv;

namespace {

// What one call of the entry left behind. The -100 marks a call that never came; it has to differ
// from games 0 and 1 and also from -1, which the entry does pass to the build when no game was
// chosen.
struct EntryOutcome {
  int exitCode = -100;
  int buildGame = -100;  // the game RunGameBuild got, -100 when not called
  std::vector<std::string> buildArgs;
  bool setupOpened = false;
  SetupRequest setup;
  std::string err;
};

// Runs the entry with fake build and setup calls.
EntryOutcome Enter(std::vector<std::string> args, int setupAnswer = -1) {
  EntryOutcome o;
  // All strings are stored before the first pointer is taken: a vector that grows moves its
  // strings, and a short string's characters move with it, which would leave argv dangling.
  std::vector<std::string> storage = {"veldrakken"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  // The closing null of a real argv. It is not counted: argc comes from storage.size().
  argv.push_back(nullptr);
  EntryServices services;
  services.runGameBuild = [&](int game, int argc, char** av) {
    o.buildGame = game;
    // Copied into strings, because the characters belong to storage, which ends with Enter while
    // the outcome lives on.
    for (int i = 0; i < argc; ++i) o.buildArgs.push_back(av[i]);
    // The null must still close the list after the entry has taken --game and its value out:
    // "--game rf --windowed" arrives as two arguments, and av[2] is the null.
    EXPECT_EQ(av[argc], nullptr);
    // 7 is none of the entry's own codes 0, 1 and 2 that could be confused with it, so an exit
    // code of 7 shows that the build's result was passed on.
    return 7;
  };
  services.runSetup = [&](const SetupRequest& r) {
    o.setupOpened = true;
    o.setup = r;
    // -1 is a setup closed without a game, which ends the entry with code 1; 0 or 1 is the game to
    // start next.
    return setupAnswer;
  };
  vktest::StderrCapture capture;
  o.exitCode = ProgramMain(static_cast<int>(storage.size()), argv.data(), services);
  o.err = capture.Take();
  return o;
}

using Args = std::vector<std::string>;

}  // namespace

// Every test starts with a fresh sandbox in which no game is installed. The remembered game lies
// in the saves folder of game 0, whichever game it names.
class ProgramEntry : public ::testing::Test {
 protected:
  GameEnv sandbox;
  std::string LastGameFile() const { return sandbox.SavesFolder(0) + "/last-game.txt"; }
};

TEST_F(ProgramEntry, NoDataOpensSetupAndClosedSetupFails) {
  EntryOutcome o = Enter({});
  EXPECT_TRUE(o.setupOpened);
  EXPECT_EQ(o.setup.requestedGame, -1);
  EXPECT_EQ(o.setup.intro, "");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.buildGame, -100);
  EXPECT_EQ(o.err,
            "veldrakken: no game data (the setup was closed). Run again, or: veldrakken --extract-data <the 2.0.1 "
            "APK>\n");
}

TEST_F(ProgramEntry, RequestedGameMissingEverywhere) {
  EntryOutcome o = Enter({"--game", "rimefall"});
  EXPECT_TRUE(o.setupOpened);
  EXPECT_EQ(o.setup.requestedGame, 1);
  EXPECT_EQ(o.setup.intro, "Rimefall isn't installed yet: drop its 2.0.1 APK here");

  // "fc" is accepted as a short id of game 0. The setup answers 0 here, so the entry goes on to
  // the build and returns its 7.
  o = Enter({"--game", "fc"}, 0);
  EXPECT_EQ(o.setup.intro, "Fernmoor Chase isn't installed yet: drop its 2.0.1 APK here");
  EXPECT_EQ(o.buildGame, 0);
  EXPECT_EQ(o.exitCode, 7);
}

// Only a --game on the command line counts as a request. A remembered game that is not installed
// leaves the setup at -1 with no intro.
TEST_F(ProgramEntry, RememberedGameIsNotPassedToSetup) {
  vktest::WriteFile(LastGameFile(), "rimefall\n");
  EntryOutcome o = Enter({});
  EXPECT_TRUE(o.setupOpened);
  EXPECT_EQ(o.setup.requestedGame, -1);
  EXPECT_EQ(o.setup.intro, "");
}

TEST_F(ProgramEntry, FallbackToTheInstalledGame) {
  for (int installed : vktest::kGames) {
    GameEnv local;
    // A sandbox for each round: in a shared one the second round would find both games installed
    // and have nothing to fall back from.
    local.InstallNextToProgram(installed);
    int missing = OtherGame(installed);
    EntryOutcome o = Enter({"--game", GetGameInfo(missing).id});
    EXPECT_EQ(o.buildGame, installed);
    EXPECT_FALSE(o.setupOpened);
    EXPECT_EQ(o.err, std::string("veldrakken: ") + GetGameInfo(missing).fullTitle + " is not installed, starting " +
                         GetGameInfo(installed).fullTitle + "\n");
    // The request is taken out of the arguments, so the build does not see the id of the game that
    // is missing.
    EXPECT_EQ(o.buildArgs, Args{"veldrakken"});
    EXPECT_FALSE(std::filesystem::exists(local.SavesFolder(0) + "/last-game.txt")) << "only one game installed";
  }
}

// The steps build on each other: one game installed, then both, then a request that changes the
// remembered game, then a start that follows it.
TEST_F(ProgramEntry, ChoiceWithoutRequest) {
  sandbox.InstallInSaves(1);
  EntryOutcome o = Enter({});
  EXPECT_EQ(o.buildGame, 1);
  EXPECT_EQ(o.err, "") << "no message without a request";
  sandbox.InstallInSaves(0);
  // Getting game 0 also shows that the first start, with one game installed, was not remembered;
  // otherwise game 1 would come again.
  o = Enter({});
  EXPECT_EQ(o.buildGame, 0);
  EXPECT_EQ(vktest::ReadFile(LastGameFile()), "fernmoor\n") << "both installed: remembered";
  o = Enter({"--game", "rf", "--windowed"});
  EXPECT_EQ(o.buildGame, 1);
  EXPECT_EQ(o.buildArgs, (Args{"veldrakken", "--windowed"}));
  // The full id is written although the request used the short "rf".
  EXPECT_EQ(vktest::ReadFile(LastGameFile()), "rimefall\n");
  o = Enter({});
  EXPECT_EQ(o.buildGame, 1) << "the remembered game";
}

TEST_F(ProgramEntry, EnvironmentMakesAGameAvailableButIsNotRemembered) {
  sandbox.env().Set("VELDRAKKEN_RF_APK", "/x.apk");
  EntryOutcome o = Enter({});
  EXPECT_EQ(o.buildGame, 1);
  EXPECT_FALSE(std::filesystem::exists(LastGameFile()));
}

// Ids are compared with their case: FERNMOOR is not fernmoor.
TEST_F(ProgramEntry, UnknownGameIdExitsWithUsage) {
  EntryOutcome o = Enter({"--game", "FERNMOOR"});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "veldrakken: unknown game \"FERNMOOR\" (--game fernmoor | rimefall)\n");
  EXPECT_FALSE(o.setupOpened);
  EXPECT_EQ(o.buildGame, -100);
}

TEST_F(ProgramEntry, MistypedOptionIsAUsageErrorNotALocation) {
  // With a game installed, an option that slipped through would reach the build and show as game 0
  // instead of -100.
  sandbox.InstallNextToProgram(0);
  for (const char* arg : {"--windwed", "--Windowed", "--", "--game=rimefall"}) {
    EntryOutcome o = Enter({"--windowed", arg});
    EXPECT_EQ(o.exitCode, 2) << arg;
    EXPECT_EQ(o.err, std::string("veldrakken: unknown option \"") + arg + "\" (see veldrakken --help)\n");
    EXPECT_FALSE(o.setupOpened) << arg;
    EXPECT_EQ(o.buildGame, -100) << arg;
  }
  // A value is no option, whatever it looks like: it is judged as the
  // option's value.
  EntryOutcome o = Enter({"--fps", "--30"});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "veldrakken: --fps needs a whole number of frames a second from -1 to 1000, not \"--30\" (see "
                   "veldrakken --help)\n");
  EXPECT_EQ(o.buildGame, -100);
  // A valid value stays with its option, and both go on to the build.
  o = Enter({"--fps", "30"});
  EXPECT_EQ(o.buildGame, 0);
  EXPECT_EQ(o.buildArgs, (Args{"veldrakken", "--fps", "30"}));
}

// The scan runs from left to right and ends at --extract-data or a help option; from then on the
// list goes to the build whole, even a --game that was already read.
TEST_F(ProgramEntry, WholeListOptionsGoToTheBuildUnchanged) {
  EntryOutcome o = Enter({"--game", "rimefall", "--extract-data", "x.apk"});
  EXPECT_EQ(o.buildGame, 1);
  EXPECT_EQ(o.buildArgs, (Args{"veldrakken", "--game", "rimefall", "--extract-data", "x.apk"}));
  // Here --game comes after the scan has ended, so the build gets -1 and the id is still in its
  // arguments.
  o = Enter({"--extract-data", "x.apk", "--game", "rimefall"});
  EXPECT_EQ(o.buildGame, -1);
  EXPECT_EQ(o.buildArgs, (Args{"veldrakken", "--extract-data", "x.apk", "--game", "rimefall"}));
  o = Enter({"-h"});
  EXPECT_EQ(o.buildGame, -1);
  EXPECT_EQ(o.buildArgs, (Args{"veldrakken", "-h"}));
  o = Enter({"--help", "--game", "nonsense"});
  EXPECT_EQ(o.buildArgs.size(), 4u) << "the scan stops at --help";
  // -hx is no -h: an unknown option, before any game is chosen.
  o = Enter({"-hx"});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "veldrakken: unknown option \"-hx\" (see veldrakken --help)\n");
  EXPECT_FALSE(o.setupOpened);
  EXPECT_EQ(o.buildGame, -100);
}

// A location starts the build without any game installed and without the setup; this road does not
// look whether the folder exists. With no request and nothing remembered, game 0 is taken.
TEST_F(ProgramEntry, LocationArgumentSkipsTheChecks) {
  EntryOutcome o = Enter({"/some/folder"});
  EXPECT_FALSE(o.setupOpened);
  EXPECT_EQ(o.buildGame, 0);
  EXPECT_EQ(o.buildArgs, (Args{"veldrakken", "/some/folder"}));

  vktest::WriteFile(LastGameFile(), "rf\n");
  // A request after the location still counts and beats the remembered game 1.
  o = Enter({"--width", "800", "pack.apk", "--game", "fernmoor"});
  EXPECT_EQ(o.buildGame, 0);
  EXPECT_EQ(o.buildArgs, (Args{"veldrakken", "--width", "800", "pack.apk"}));
  o = Enter({"--fps", "30", "pack.apk"});
  EXPECT_EQ(o.buildGame, 1) << "the remembered game";
  // The file was filled with the short "rf" on purpose: a write by the entry would have turned it
  // into "rimefall".
  EXPECT_EQ(vktest::ReadFile(LastGameFile()), "rf\n") << "not written on this road";

  // --width 800 alone: 800 is the value, not a location.
  o = Enter({"--width", "800"});
  EXPECT_TRUE(o.setupOpened);
  // A --game at the very end lacks its value: a usage error, no setup.
  o = Enter({"--game"});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "veldrakken: --game needs a value (see veldrakken --help)\n");
  EXPECT_FALSE(o.setupOpened);
}

TEST(ProgramEntryProcess, ExitCodesOfThePrograms) {
  vktest::TempDir dir;
  // The data and package variables are removed, since one inherited from the caller could make a
  // game available and change how these runs end.
  std::map<std::string, std::optional<std::string>> env = {
      {vktest::kAppDataVariable, dir / "xdg"}, {"HOME", dir / "home"},
      {"VELDRAKKEN_DATA", std::nullopt}, {"VELDRAKKEN_APK", std::nullopt},
      {"VELDRAKKEN_RF_DATA", std::nullopt}, {"VELDRAKKEN_RF_APK", std::nullopt}};
  auto r = vktest::RunProgram(VK_PROGRAM, {"--game", "FERNMOOR"}, env);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "veldrakken: unknown game \"FERNMOOR\" (--game fernmoor | rimefall)\n");
  r = vktest::RunProgram(VK_PROGRAM, {"--windwed"}, env);
  EXPECT_EQ(r.exitCode, 2);
  // The hint names the program as it was started, here its full path, while the prefix stays
  // "veldrakken:".
  EXPECT_EQ(r.err, "veldrakken: unknown option \"--windwed\" (see " + VK_PROGRAM + " --help)\n");

  // The setup opens; with an empty unattended list it ends without a game.
  // (SDL unloads the system libraries it used, whose kept allocations the
  // leak suppressions then cannot name.)
  env["VELDRAKKEN_SETUP_APK"] = "";
  env["LSAN_OPTIONS"] = "detect_leaks=0";
#ifndef _WIN32
  // Makes SDL use X11 instead of picking a video driver itself.
  env["SDL_VIDEO_DRIVER"] = "x11";
#endif
  r = vktest::RunProgram(VK_PROGRAM, {}, env);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, std::string("veldrakken: no game data (the setup was closed). Run again, or: ") + VK_PROGRAM +
                       " --extract-data <the 2.0.1 APK>\n");
}

// Command lines the program does not understand, and a data location that
// is not there, end before any window opens, each with its exit code and
// one line on the error stream.
TEST(ProgramEntryProcess, EachCommandLineEndsWithItsCodeAndOneLine) {
  vktest::TempDir dir;
  const std::string apk = dir / "fernmoor.apk";
  // The cases that name this package need a readable one: the wrong-game message depends on
  // recognising whose APK it is.
  ASSERT_TRUE(vktest::WriteSampleApk(0, apk));
  const std::string see = " (see " + VK_PROGRAM + " --help)";
  const std::string unknownGame = "veldrakken: unknown game \"nonsense\" (--game fernmoor | rimefall)";
  auto fps = [&see](const std::string& value) {
    return "veldrakken: --fps needs a whole number of frames a second from -1 to 1000, not \"" + value + "\"" + see;
  };
  const std::string notAPackage = "That file cannot be opened as an APK (not a zip archive, or unreadable).";
  const std::string notes = dir / "notes.txt";
  vktest::WriteFile(notes, "some notes, not a package\n");
  // 1 GiB with no blocks written: a file system without holes keeps less.
  const std::string sparse = dir / "sparse.apk";
  {
    // resize_file needs an existing file, so an empty one is made first. A failed resize can be
    // ignored: an empty file is no zip archive either, and the expected line stays the same.
    std::ofstream(sparse, std::ios::binary).close();
    std::error_code ignored;
    std::filesystem::resize_file(sparse, std::uintmax_t{1} << 30, ignored);
  }
  // The arguments leave out the program's name, and an "argument 2" in a message counts without it
  // too. The line has no newline; the comparison adds it.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string line;
  };
  // Code 2 is for a command line or file the program cannot use, code 1 for one it understands but
  // cannot carry out: a location that is missing, or the other game's package. The numbers 1001
  // and -2 lie just outside the range of --fps.
  const std::vector<Case> cases = {
      {{"-windowed"}, 2, "veldrakken: unknown option \"-windowed\"" + see},
      {{"--windowed", "-hx"}, 2, "veldrakken: unknown option \"-hx\"" + see},
      {{"-"}, 2, "veldrakken: unknown option \"-\"" + see},
      {{"--windowed", "--game"}, 2, "veldrakken: --game needs a value" + see},
      {{"--width"}, 2, "veldrakken: --width needs a value" + see},
      {{"--windowed", "--fps"}, 2, "veldrakken: --fps needs a value" + see},
      {{"--windowed", ""}, 2, "veldrakken: argument 2 is empty" + see},
#ifndef _WIN32
      {{"--windowed", "/dev/null"}, 2, "veldrakken: /dev/null is neither a data folder nor a package file" + see},
#endif
      {{"--windowed", "--fps", "abc"}, 2, fps("abc")},
      {{"--windowed", "--fps", "99999999999"}, 2, fps("99999999999")},
      {{"--fps", "1001", "--windowed"}, 2, fps("1001")},
      {{"--fps", "-2"}, 2, fps("-2")},
      {{"--fps", "30.5"}, 2, fps("30.5")},
      {{"--fps", ""}, 2, fps("")},
      // A file that is no package, small or large, is refused before any
      // window opens, in the extract command's words.
      {{"--windowed", notes}, 2, "veldrakken: " + Port::NativePath(notes) + ": " + notAPackage},
      {{"--game", "rimefall", "--windowed", sparse}, 2, "veldrakken: " + Port::NativePath(sparse) + ": " + notAPackage},
      {{"--game", "rimefall", dir / "nothing"},
       1,
       "veldrakken: the data location " + Port::NativePath(dir / "nothing") + " does not exist"},
      // After --extract-data: the game id is checked, and "--game" is never
      // the package or the destination.
      {{"--extract-data", apk, dir / "out", "--game", "nonsense"}, 2, unknownGame},
      {{"--extract-data", "--game", "nonsense", apk}, 2, unknownGame},
      {{"--extract-data", "--game", "rimefall", apk, dir / "out"},
       1,
       "veldrakken: " + Port::NativePath(apk) +
           " is the APK of Veldrakken: Fernmoor Chase HD, not of Veldrakken: Rimefall (" + VK_PROGRAM +
           " --game fernmoor --extract-data ...)"},
      {{"--extract-data", apk, dir / "out", "--game"}, 2, "veldrakken: --game needs a value" + see},
      {{"--extract-data", apk, dir / "out", "more"}, 2, "veldrakken: unexpected argument \"more\"" + see},
      {{"--extract-data", "-x.apk", apk, dir / "out"}, 2, "veldrakken: unknown option \"-x.apk\"" + see},
      {{"--extract-data", "", dir / "out"}, 2, "veldrakken: argument 2 is empty" + see},
  };
  // The unattended setup ends at once should a case ever reach it.
  const std::map<std::string, std::optional<std::string>> env = {
      {vktest::kAppDataVariable, dir / "xdg"}, {"HOME", dir / "home"},       {vktest::kTempVariable, dir.path()},
      {"VELDRAKKEN_DATA", std::nullopt},   {"VELDRAKKEN_APK", std::nullopt}, {"VELDRAKKEN_RF_DATA", std::nullopt},
      {"VELDRAKKEN_RF_APK", std::nullopt}, {"VELDRAKKEN_SETUP_APK", ""}};
  for (const Case& c : cases) {
    std::string shown;
    // The quotes make an empty argument visible in a failure message.
    for (const std::string& a : c.args) shown += " '" + a + "'";
    vktest::RunningProgram running = vktest::StartProgram(VK_PROGRAM, c.args, env);
    vktest::ProgramResult r = vktest::WaitForProgram(running, 120);
    EXPECT_EQ(r.exitCode, c.exitCode) << shown;
    // The whole error stream is compared, so a second line of output fails the case too.
    EXPECT_EQ(r.err, c.line + "\n") << shown;
    EXPECT_EQ(r.out, "") << shown;
  }
  // Checked once for all cases, which share the folder: several name "out" beside a good package,
  // and none may have begun to extract before its arguments were refused.
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
  EXPECT_FALSE(std::filesystem::exists(dir / "xdg")) << "no game started";
}
