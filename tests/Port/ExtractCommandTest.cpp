/*
 * Runs the data extraction command on small sample packages and checks three things each time: the
 * exit code, the text on the two output streams, and what is left on disk. Most tests call the
 * command inside the test process through Extract, which captures both streams; the last two start
 * the built program. A finished install ends with 0 even after a warning, a package or destination
 * that cannot be used with 1, and a wrong command line with 2. Refused runs must leave neither a
 * destination nor temporary files, so the tests look for folders that should not exist as well as
 * for those that should.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "SamplePack.h"

#include <filesystem>

#include "Port/Package/ExtractCommand.h"
#include "Port/App/GameTable.h"
#include "PackageFixtures.h"
#include "Support/GameEnv.h"
#include "TestPrograms.h"

using namespace pkgtest;
namespace fs = std::filesystem;

namespace {

// The starting -1 is none of the codes the tests expect, so an outcome that was never filled in
// cannot pass for a result.
struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

// Runs the extract command in this process, argv[1] being "--extract-data".
Outcome Extract(std::vector<std::string> args, int expectedGame = -1) {
  std::vector<std::string> storage = {"veldrakken", "--extract-data"};
  storage.insert(storage.end(), args.begin(), args.end());
  // The pointers are taken only once storage is complete: a later insert could move the strings
  // and leave argv dangling. The closing null follows the convention for main and is not counted,
  // so argc is storage.size().
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  Outcome o;
  StdoutCapture out;
  vktest::StderrCapture err;
  // The 1 is the index of "--extract-data" in argv. expectedGame stands for a --game given before
  // the command, -1 for none.
  o.exitCode = Port::RunExtractCommand(static_cast<int>(storage.size()), argv.data(), 1, expectedGame);
  o.err = err.Take();
  o.out = out.Take();
  return o;
}

// The order of a directory iterator is unspecified, so callers test only for an empty list, a
// single name or a prefix. A folder that does not exist makes the iterator throw, which fails the
// test.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace

// Gives each test a fresh sandbox with one sample APK per game. The temporary folder is kept apart
// from the sandbox, so an empty tmp shows that the command removed its own working files, with no
// fixture files to sort out.
class ExtractCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // This reaches only the calls made in this process; the tests that start the program pass
    // TMPDIR in its environment themselves.
    sandbox.env().Set("TMPDIR", tmp.path());
    for (int game : vktest::kGames) {
      ASSERT_TRUE(samplepack::WriteApk(samplepack::Build(game), Apk(game), nullptr));
    }
  }
  std::string Apk(int game) const { return sandbox.dir() / (std::string(Port::GetGameInfo(game).id) + ".apk"); }
  vktest::GameEnv sandbox;
  vktest::TempDir tmp;
};

TEST_F(ExtractCommand, UsageAndUnusablePackages) {
  Outcome o = Extract({});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "usage: veldrakken --extract-data <the game's 2.0.1 APK> [destination folder]\n");

  // The file exists and can be read, so it is the opening as an archive that fails. That must
  // happen before the destination is made.
  vktest::WriteFile(sandbox.dir() / "notes.txt", "text");
  o = Extract({sandbox.dir() / "notes.txt", sandbox.dir() / "out"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, "veldrakken: " + (sandbox.dir() / "notes.txt") +
                       ": That file cannot be opened as an APK (not a zip archive, or unreadable).\n");
  EXPECT_FALSE(fs::exists(sandbox.dir() / "out"));
  EXPECT_TRUE(Entries(tmp.path()).empty());

  // A mistyped option after the package, in the destination's place or
  // after it, is a usage error: no folder of that name is made.
  const fs::path cwdFolder = fs::current_path() / "--gmae";
  const std::vector<std::pair<std::vector<std::string>, std::string>> mistyped{
      {{Apk(1), "--gmae", "rimefall"}, "--gmae"}, {{Apk(1), sandbox.dir() / "out", "--windowd"}, "--windowd"}};
  for (const auto& [args, option] : mistyped) {
    o = Extract(args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(o.err, "veldrakken: unknown option \"" + option + "\" (see veldrakken --help)\n");
    // A relative destination would be made in the current directory, outside the sandbox, so the
    // first case needs this look of its own.
    EXPECT_FALSE(fs::exists(cwdFolder));
    EXPECT_FALSE(fs::exists(sandbox.dir() / "out"));
  }
}

// Without a --game the package itself decides the game, and with it the default folder. Both
// installs stay in the same sandbox, so the last check finds the two side by side.
TEST_F(ExtractCommand, DefaultDestinationIsTheGamesFolderNextToTheProgram) {
  for (int game : vktest::kGames) {
    const Port::GameInfo& info = Port::GetGameInfo(game);
    Outcome o = Extract({Apk(game)});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    const std::string dest = Port::GetBaseDataFolder(game);
    EXPECT_EQ(dest, sandbox.base() + "/" + info.dataFolderName);
    EXPECT_EQ(o.err, std::string("veldrakken: ") + info.fullTitle + " 2.0.1 -> " + dest + "\nveldrakken: " +
                         info.fullTitle + " data installed in " + dest + "\n");
    // rfind with position 0 compares the start of the text only. The size after the bracket
    // depends on the sample package and is left open.
    EXPECT_EQ(o.out.rfind("veldrakken: extracted " + std::to_string(info.expectedFileCount) + " files (", 0), 0u);
    EXPECT_TRUE(Port::IsValidDataFolder(dest, game));
  }
  EXPECT_TRUE(Port::HasGameData(0) && Port::HasGameData(1));
}

TEST_F(ExtractCommand, ExpectedGameMustMatchAndTheTemporaryCopyGoes) {
  // A bundle, so that the check makes a temporary copy.
  Bytes apk = samplepack::ApkBytes(samplepack::Build(1));
  WriteZip(sandbox.dir() / "rf.xapk", {{"com.brenkgames.rimefall.apk", apk, false}});
  const std::string bundle = sandbox.dir() / "rf.xapk";
  const std::string mismatch = "veldrakken: " + bundle +
                               " is the APK of Veldrakken: Rimefall, not of Veldrakken: Fernmoor Chase HD "
                               "(veldrakken --game rimefall --extract-data ...)\n";

  Outcome o = Extract({bundle, sandbox.dir() / "out"}, 0);  // --game fernmoor before --extract-data
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, mismatch);
  // The bundle is refused only after its inner APK has been looked at, so this early exit has to
  // clean up too.
  EXPECT_TRUE(Entries(tmp.path()).empty()) << "the temporary folder is gone";
  EXPECT_FALSE(fs::exists(sandbox.dir() / "out"));

  // A --game after the package, with or without a destination before it,
  // or before the package.
  EXPECT_EQ(Extract({bundle, "--game", "fc"}).err, mismatch);
  EXPECT_EQ(Extract({bundle, sandbox.dir() / "out", "--game", "fernmoor"}).err, mismatch);
  EXPECT_EQ(Extract({"--game", "fernmoor", bundle, sandbox.dir() / "out"}).err, mismatch);
  EXPECT_FALSE(fs::exists(sandbox.dir() / "out"));
  // The run above without a destination would have installed here, in the default folder of the
  // package's own game.
  EXPECT_FALSE(fs::exists(sandbox.base() + "/data-rimefall"));

  // An unknown id is refused as it is before the command.
  o = Extract({bundle, sandbox.dir() / "out", "--game", "nope"});
  // An unknown id is a mistake on the command line and gives 2, where a known game that does not
  // match the package gives 1.
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "veldrakken: unknown game \"nope\" (--game fernmoor | rimefall)\n");
  EXPECT_FALSE(fs::exists(sandbox.dir() / "out"));

  // The later --game wins.
  o = Extract({bundle, sandbox.dir() / "out", "--game", "fc", "--game", "rf"}, 0);
  // Three choices compete here: 0 from before the command, then fc, then rf. The last one names
  // the bundle's game, so the install goes through.
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_TRUE(Port::IsValidDataFolder(sandbox.dir() / "out", 1));
  EXPECT_TRUE(Entries(tmp.path()).empty());
}

TEST_F(ExtractCommand, WarningsUnpackAnyway) {
  samplepack::Pack pack = samplepack::Build(0);
  // Only the manifest is replaced. The files stay those of the sample, which is why the folder
  // still counts as valid at the end.
  pack.rootFiles["AndroidManifest.xml"] = samplepack::BinaryManifest("com.brenk.fernchasehd", "2.0.0", 200);
  ASSERT_TRUE(samplepack::WriteApk(pack, sandbox.dir() / "old.apk", nullptr));
  const std::string dest = sandbox.dir() / "out";
  Outcome o = Extract({sandbox.dir() / "old.apk", dest, "--game", "fernmoor"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // The line with the arrow shows the version read from the package, 2.0.0, not the one the port
  // is made for.
  EXPECT_EQ(o.err,
            "veldrakken: warning: This is version 2.0.0, the port is made for 2.0.1. (unpacking it anyway)\n"
            "veldrakken: Veldrakken: Fernmoor Chase HD 2.0.0 -> " + dest +
                "\nveldrakken: Veldrakken: Fernmoor Chase HD data installed in " + dest + "\n");
  EXPECT_TRUE(Port::IsValidDataFolder(dest, 0));
}

TEST_F(ExtractCommand, TrailingSeparatorsAreNormalised) {
  const std::string dest = sandbox.dir() / "out";
  // The first install finds no folder, the later ones the data of the one before.
  for (const std::string& suffix : {"/", "//", "/.", "/./"}) {
    Outcome o = Extract({Apk(0), dest + suffix});
    EXPECT_EQ(o.exitCode, 0) << suffix << "\n" << o.err;
    EXPECT_EQ(o.err, "veldrakken: Veldrakken: Fernmoor Chase HD 2.0.1 -> " + dest +
                         "\nveldrakken: Veldrakken: Fernmoor Chase HD data installed in " + dest + "\n");
    EXPECT_TRUE(Port::IsValidDataFolder(dest, 0));
    // If ".partial" were simply added to "out/", the result would be out/.partial, inside the
    // data, instead of out.partial beside it.
    EXPECT_FALSE(fs::exists(dest + "/.partial")) << suffix;
    EXPECT_FALSE(fs::exists(dest + "/.old")) << suffix;
    for (const std::string& name : Entries(sandbox.dir().path())) {
      EXPECT_EQ(name.rfind("out.", 0), std::string::npos) << name << " left beside the data";
    }
  }
}

TEST_F(ExtractCommand, ADestinationThatCannotBeMadeSaysWhy) {
  // A plain file takes the place of the parent folder, so no folder can be made below it, whoever
  // runs the test.
  vktest::WriteFile(sandbox.dir() / "file", "x");
  const std::string dest = sandbox.dir() / "file/data";
  Outcome o = Extract({Apk(1), dest});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("veldrakken: cannot create " + dest + ".partial: "), std::string::npos) << o.err;
  // The file in the way is the reason, not the later look at a folder that is not there.
  EXPECT_TRUE(o.err.find(std::strerror(EEXIST)) != std::string::npos ||
              o.err.find(std::strerror(ENOTDIR)) != std::string::npos ||
              o.err.find("File already exists") != std::string::npos)  // Windows' own text
      << o.err;
  EXPECT_EQ(o.err.find("Can't stat"), std::string::npos) << o.err;

#ifdef _WIN32
  return;  // a folder's read-only attribute keeps nothing out of it on Windows
#else
  if (geteuid() == 0) return;  // root writes anywhere
#endif
  vktest::MakeDirs(sandbox.dir() / "locked");
  // Read and execute without write: the folder can be entered and listed, but nothing can be
  // created in it.
  fs::permissions(sandbox.dir() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  o = Extract({Apk(1), sandbox.dir() / "locked/data"});
  fs::permissions(sandbox.dir() / "locked", fs::perms::owner_all);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find(std::strerror(EACCES)), std::string::npos) << o.err;
}

TEST_F(ExtractCommand, ADestinationThatHoldsOtherThingsIsRefused) {
  const std::string dest = sandbox.dir() / "Documents";
  vktest::WriteFile(dest + "/taxes.txt", "important");
  Outcome o = Extract({Apk(1), dest});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("veldrakken: " + dest + " already exists and is not a game data folder"), std::string::npos)
      << o.err;
  // The user's file must be the only entry and, below, keep its content: a refusal may neither add
  // to the folder nor replace it.
  EXPECT_EQ(Entries(dest), std::vector<std::string>{"taxes.txt"});
  EXPECT_EQ(vktest::ReadFile(dest + "/taxes.txt"), "important");
  EXPECT_FALSE(fs::exists(dest + ".partial"));
  EXPECT_FALSE(fs::exists(dest + ".old"));
}

// The real program, end to end.
TEST_F(ExtractCommand, ProgramRuns) {
  const std::map<std::string, std::optional<std::string>> env = {{"TMPDIR", tmp.path()}};
  for (int game : vktest::kGames) {
    const Port::GameInfo& info = Port::GetGameInfo(game);
    const std::string dest = sandbox.dir() / (std::string("installed-") + info.id);
    vktest::ProgramResult r = vktest::RunProgram(VK_PROGRAM, {"--extract-data", Apk(game), dest}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The size is that of the files written, so it grows with the sample package.
    double bytes = 0;
    // The expected size is the sum of the asset sizes in units of 1024 x 1024 bytes with one
    // decimal, so 3145728 bytes would read "3.0".
    for (const auto& [name, data] : samplepack::Build(game).assets) bytes += static_cast<double>(data.size());
    char megabytes[32];
    std::snprintf(megabytes, sizeof megabytes, "%.1f", bytes / (1024.0 * 1024.0));
    // The standard output names the .partial folder, where the files are first written; the error
    // stream names the final one.
    EXPECT_EQ(r.out, "veldrakken: extracted " + std::to_string(info.expectedFileCount) + " files (" + megabytes +
                         " MB) from " + Apk(game) + " into " + dest + ".partial\n");
    EXPECT_NE(r.err.find(std::string(info.fullTitle) + " data installed in " + dest), std::string::npos) << r.err;
    EXPECT_TRUE(Port::IsValidDataFolder(dest, game));
  }

  vktest::ProgramResult r =
      vktest::RunProgram(VK_PROGRAM, {"--game", "fernmoor", "--extract-data", Apk(1), sandbox.dir() / "x"}, env);
  EXPECT_EQ(r.exitCode, 1);
  // The hint repeats the name the program was started by, here the whole path, while the prefix
  // stays "veldrakken: ". VK_PROGRAM has to be a string literal, as it is joined to its neighbours
  // at compile time.
  EXPECT_EQ(r.err, "veldrakken: " + Apk(1) +
                       " is the APK of Veldrakken: Rimefall, not of Veldrakken: Fernmoor Chase HD (" VK_PROGRAM
                       " --game rimefall --extract-data ...)\n");
  EXPECT_FALSE(fs::exists(sandbox.dir() / "x"));

  r = vktest::RunProgram(VK_PROGRAM, {"--extract-data"}, env);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "usage: " VK_PROGRAM " --extract-data <the game's 2.0.1 APK> [destination folder]\n");
  EXPECT_TRUE(Entries(tmp.path()).empty());
}

// A package and a destination below a folder whose name holds letters
// outside ASCII, handed to the program on its command line.
TEST_F(ExtractCommand, ProgramRunsInAFolderWithNonAsciiLetters) {
  // The letters are written as UTF-8 bytes. A hex escape runs on as long as hex digits follow, so
  // a digit or a letter from a to f directly after one would have to go into a separate literal.
  const std::string hunter = sandbox.dir() / "J\xc3\xa4ger";
  const std::string apk = hunter + "/Fernmoor \xc3\x9c.apk", dest = hunter + "/Spiele/data";
  // Only the outer folder is made. "Spiele" is missing, so the program has to create the
  // destination's parent as well.
  vktest::MakeDirs(hunter);
  ASSERT_TRUE(samplepack::WriteApk(samplepack::Build(0), apk, nullptr));
  vktest::ProgramResult r = vktest::RunProgram(VK_PROGRAM, {"--extract-data", apk, dest}, {{"TMPDIR", tmp.path()}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(" from " + apk + " into " + dest + ".partial\n"), std::string::npos) << r.out;
  EXPECT_TRUE(Port::IsValidDataFolder(dest, 0));
}
