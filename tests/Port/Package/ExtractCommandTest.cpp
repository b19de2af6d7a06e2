#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <unistd.h>
#ifndef _WIN32
#include <sys/fsuid.h>
#endif

#include <filesystem>

#include "PackageFixtures.h"
#include "Port/App/GameTable.h"
#include "Port/Package/DataInstall.h"
#include "Port/Package/ExtractCommand.h"
#include "Port/System/Paths.h"
#include "SamplePack.h"
#include "Support/GameEnv.h"
#include "Support/SampleData.h"
#include "Support/TestPrograms.h"

using namespace pkgtest;
namespace fs = std::filesystem;

namespace {

struct ExtractOutcome {
  int exitCode = -1;
  std::string out, err;
};

// Runs the extract command in this process, argv[1] being "--extract-data".
ExtractOutcome Extract(std::vector<std::string> args, int expectedGame = -1) {
  std::vector<std::string> storage = {"veldrakken", "--extract-data"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  ExtractOutcome o;
  StdoutCapture out;
  vktest::StderrCapture err;
  o.exitCode = Port::RunExtractCommand(static_cast<int>(storage.size()), argv.data(), 1, expectedGame);
  o.err = err.Take();
  o.out = out.Take();
  return o;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// A disk that is full once `room` more bytes are written: every unpacked
// file is opened through this stream, which takes what fits and then fails
// as a file stream on a full disk does.
struct FullDisk {
  std::mutex lock;
  std::size_t room = 0;
  bool full = false;
  int opens = 0, opensOnceFull = 0;

  static FullDisk& Get() {
    static FullDisk disk;
    return disk;
  }
  static SDL_IOStream* Open(const char* path) {
    FullDisk& disk = Get();
    {
      std::lock_guard<std::mutex> guard(disk.lock);
      ++disk.opens;
      if (disk.full) ++disk.opensOnceFull;
    }
    SDL_IOStream* file = SDL_IOFromFile(path, "wb");
    if (file == nullptr) return nullptr;
    SDL_IOStreamInterface calls;
    SDL_INIT_INTERFACE(&calls);
    calls.write = [](void* file, const void* data, std::size_t size, SDL_IOStatus* status) -> std::size_t {
      FullDisk& disk = Get();
      std::size_t take = 0;
      {
        std::lock_guard<std::mutex> guard(disk.lock);
        take = std::min(size, disk.room);
        disk.room -= take;
        if (take == 0) disk.full = true;
      }
      if (take == 0) {
        *status = SDL_IO_STATUS_ERROR;
        SDL_SetError("Error writing to datastream: %s", std::strerror(ENOSPC));
        return 0;
      }
      return SDL_WriteIO(static_cast<SDL_IOStream*>(file), data, take);
    };
    calls.close = [](void* file) { return SDL_CloseIO(static_cast<SDL_IOStream*>(file)); };
    SDL_IOStream* stream = SDL_OpenIO(&calls, file);
    if (stream == nullptr) SDL_CloseIO(file);
    return stream;
  }
};

// Puts the full disk in place of the unpack's files while it lives.
struct FullDiskInPlace {
  explicit FullDiskInPlace(std::size_t room) {
    FullDisk& disk = FullDisk::Get();
    disk.room = room;
    disk.full = false;
    disk.opens = disk.opensOnceFull = 0;
    Port::SetOutputOpenerForTests(&FullDisk::Open);
  }
  ~FullDiskInPlace() { Port::SetOutputOpenerForTests(nullptr); }
};

#ifndef _WIN32
// This thread looks at files as the user "nobody" while it lives (its file
// system user and group; root's rights over files go with them).
class FileRightsOfNobody {
 public:
  FileRightsOfNobody() {
    setfsgid(kNobody);
    setfsuid(kNobody);
  }
  ~FileRightsOfNobody() {
    setfsuid(0);
    setfsgid(0);
  }
  // The call answers the id before it; asking again tells whether it took.
  bool Dropped() const { return setfsuid(kNobody) == static_cast<int>(kNobody); }

 private:
  static constexpr uid_t kNobody = 65534;
};

// The program of that name in a folder of $PATH; empty when there is none.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}
#endif

}  // namespace

class ExtractCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox.env().Set("TMPDIR", tmp.path());
    for (int game : vktest::kGames) {
      ASSERT_TRUE(vktest::WriteSampleApk(game, Apk(game)));
    }
  }
  std::string Apk(int game) const { return sandbox.dir() / (std::string(Port::GetGameInfo(game).id) + ".apk"); }
  vktest::GameEnv sandbox;
  vktest::TempDir tmp;
};

TEST_F(ExtractCommand, UsageAndUnusablePackages) {
  ExtractOutcome o = Extract({});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "usage: veldrakken --extract-data <the game's 2.0.1 APK> [destination folder]\n");

  vktest::WriteFile(sandbox.dir() / "notes.txt", "text");
  o = Extract({sandbox.dir() / "notes.txt", sandbox.dir() / "out"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, "veldrakken: " + Port::NativePath(sandbox.dir() / "notes.txt") +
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
    EXPECT_FALSE(fs::exists(cwdFolder));
    EXPECT_FALSE(fs::exists(sandbox.dir() / "out"));
  }
}

TEST_F(ExtractCommand, DefaultDestinationIsTheGamesFolderNextToTheProgram) {
  for (int game : vktest::kGames) {
    const Port::GameInfo& info = Port::GetGameInfo(game);
    ExtractOutcome o = Extract({Apk(game)});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    const std::string dest = Port::GetBaseDataFolder(game);
    EXPECT_EQ(dest, sandbox.base() + "/" + info.dataFolderName);
    EXPECT_EQ(o.err, std::string("veldrakken: ") + info.fullTitle + " 2.0.1 -> " + Port::NativePath(dest) +
                         "\nveldrakken: " + info.fullTitle + " data installed in " + Port::NativePath(dest) + "\n");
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
  const std::string mismatch = "veldrakken: " + Port::NativePath(bundle) +
                               " is the APK of Veldrakken: Rimefall, not of Veldrakken: Fernmoor Chase HD "
                               "(veldrakken --game rimefall --extract-data ...)\n";

  ExtractOutcome o = Extract({bundle, sandbox.dir() / "out"}, 0);  // --game fernmoor before --extract-data
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, mismatch);
  EXPECT_TRUE(Entries(tmp.path()).empty()) << "the temporary folder is gone";
  EXPECT_FALSE(fs::exists(sandbox.dir() / "out"));

  // A --game after the package, with or without a destination before it,
  // or before the package.
  EXPECT_EQ(Extract({bundle, "--game", "fc"}).err, mismatch);
  EXPECT_EQ(Extract({bundle, sandbox.dir() / "out", "--game", "fernmoor"}).err, mismatch);
  EXPECT_EQ(Extract({"--game", "fernmoor", bundle, sandbox.dir() / "out"}).err, mismatch);
  EXPECT_FALSE(fs::exists(sandbox.dir() / "out"));
  EXPECT_FALSE(fs::exists(sandbox.base() + "/data-rimefall"));

  // An unknown id is refused as it is before the command.
  o = Extract({bundle, sandbox.dir() / "out", "--game", "nope"});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "veldrakken: unknown game \"nope\" (--game fernmoor | rimefall)\n");
  EXPECT_FALSE(fs::exists(sandbox.dir() / "out"));

  // The later --game wins.
  o = Extract({bundle, sandbox.dir() / "out", "--game", "fc", "--game", "rf"}, 0);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_TRUE(Port::IsValidDataFolder(sandbox.dir() / "out", 1));
  EXPECT_TRUE(Entries(tmp.path()).empty());
}

TEST_F(ExtractCommand, WarningsUnpackAnyway) {
  samplepack::Pack pack = samplepack::Build(0);
  pack.rootFiles["AndroidManifest.xml"] = samplepack::BinaryManifest("com.brenk.fernchasehd", "2.0.0", 200);
  ASSERT_TRUE(samplepack::WriteApk(pack, sandbox.dir() / "old.apk", nullptr));
  const std::string dest = sandbox.dir() / "out";
  ExtractOutcome o = Extract({sandbox.dir() / "old.apk", dest, "--game", "fernmoor"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.err,
            "veldrakken: warning: This is version 2.0.0, the port is made for 2.0.1. (unpacking it anyway)\n"
            "veldrakken: Veldrakken: Fernmoor Chase HD 2.0.0 -> " +
                Port::NativePath(dest) + "\nveldrakken: Veldrakken: Fernmoor Chase HD data installed in " +
                Port::NativePath(dest) + "\n");
  EXPECT_TRUE(Port::IsValidDataFolder(dest, 0));
}

TEST_F(ExtractCommand, TrailingSeparatorsAreNormalised) {
  const std::string dest = sandbox.dir() / "out";
  // The first install finds no folder, the later ones the data of the one before.
  for (const std::string& suffix : {"/", "//", "/.", "/./"}) {
    ExtractOutcome o = Extract({Apk(0), dest + suffix});
    EXPECT_EQ(o.exitCode, 0) << suffix << "\n" << o.err;
    EXPECT_EQ(o.err, "veldrakken: Veldrakken: Fernmoor Chase HD 2.0.1 -> " + Port::NativePath(dest) +
                         "\nveldrakken: Veldrakken: Fernmoor Chase HD data installed in " + Port::NativePath(dest) +
                         "\n");
    EXPECT_TRUE(Port::IsValidDataFolder(dest, 0));
    EXPECT_FALSE(fs::exists(dest + "/.partial")) << suffix;
    EXPECT_FALSE(fs::exists(dest + "/.old")) << suffix;
    for (const std::string& name : Entries(sandbox.dir().path())) {
      EXPECT_EQ(name.rfind("out.", 0), std::string::npos) << name << " left beside the data";
    }
  }
}

TEST_F(ExtractCommand, ADestinationThatCannotBeMadeSaysWhy) {
  vktest::WriteFile(sandbox.dir() / "file", "x");
  const std::string dest = sandbox.dir() / "file/data";
  ExtractOutcome o = Extract({Apk(1), dest});
  EXPECT_EQ(o.exitCode, 1);
  // The file in the way is the reason ("Not a directory"), not the folder
  // of its name that exists, nor the later look at a folder that is not there.
  EXPECT_NE(o.err.find("veldrakken: cannot create " + Port::NativePath(dest + ".partial") + ": " +
                       std::generic_category().message(ENOTDIR) + "\n"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find("exists"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("Can't stat"), std::string::npos) << o.err;

#ifdef _WIN32
  return;  // a folder's read-only attribute keeps nothing out of it on Windows
#else
  // A folder the user may read but not write. Root writes anywhere, so as
  // root the command runs with the file rights of a user who has none (they
  // are this thread's own), and that user must reach the package.
  const std::string locked = sandbox.dir() / "locked";
  vktest::MakeDirs(locked);
  const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(locked, readable & ~fs::perms::owner_write);
  std::optional<FileRightsOfNobody> nobody;
  if (geteuid() == 0) {
    fs::permissions(sandbox.dir().path(), readable);
    fs::permissions(tmp.path(), fs::perms::all);  // the captured output goes there
    nobody.emplace();
    ASSERT_TRUE(nobody->Dropped());
  }
  o = Extract({Apk(1), locked + "/data"});
  nobody.reset();
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("veldrakken: cannot create " + locked + "/data.partial: "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(std::strerror(EACCES)), std::string::npos) << o.err;
  EXPECT_TRUE(Entries(locked).empty());
#endif
}

TEST_F(ExtractCommand, ADestinationThatHoldsOtherThingsIsRefused) {
  const std::string dest = sandbox.dir() / "Documents";
  vktest::WriteFile(dest + "/taxes.txt", "important");
  ExtractOutcome o = Extract({Apk(1), dest});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("veldrakken: " + Port::NativePath(dest) + " already exists and is not a game data folder"),
            std::string::npos)
      << o.err;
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
    for (const auto& [name, data] : samplepack::Build(game).assets) bytes += static_cast<double>(data.size());
    char megabytes[32];
    std::snprintf(megabytes, sizeof megabytes, "%.1f", bytes / (1024.0 * 1024.0));
    EXPECT_EQ(r.out, "veldrakken: extracted " + std::to_string(info.expectedFileCount) + " files (" + megabytes +
                         " MB) from " + Port::NativePath(Apk(game)) + " into " + Port::NativePath(dest + ".partial") +
                         "\n");
    EXPECT_NE(r.err.find(std::string(info.fullTitle) + " data installed in " + Port::NativePath(dest)),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(Port::IsValidDataFolder(dest, game));
  }

  vktest::ProgramResult r =
      vktest::RunProgram(VK_PROGRAM, {"--game", "fernmoor", "--extract-data", Apk(1), sandbox.dir() / "x"}, env);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "veldrakken: " + Port::NativePath(Apk(1)) +
                       " is the APK of Veldrakken: Rimefall, not of Veldrakken: Fernmoor Chase HD (" + VK_PROGRAM +
                       " --game rimefall --extract-data ...)\n");
  EXPECT_FALSE(fs::exists(sandbox.dir() / "x"));

  r = vktest::RunProgram(VK_PROGRAM, {"--extract-data"}, env);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "usage: " + VK_PROGRAM + " --extract-data <the game's 2.0.1 APK> [destination folder]\n");
  EXPECT_TRUE(Entries(tmp.path()).empty());
}

// A package and a destination below a folder whose name holds letters
// outside ASCII, handed to the program on its command line.
TEST_F(ExtractCommand, ProgramRunsInAFolderWithNonAsciiLetters) {
  const std::string hunter = sandbox.dir() / "J\xc3\xa4ger";
  const std::string apk = hunter + "/Fernmoor \xc3\x9c.apk", dest = hunter + "/Spiele/data";
  vktest::MakeDirs(hunter);
  ASSERT_TRUE(vktest::WriteSampleApk(0, apk));
  vktest::ProgramResult r = vktest::RunProgram(VK_PROGRAM, {"--extract-data", apk, dest}, {{"TMPDIR", tmp.path()}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(" from " + Port::NativePath(apk) + " into " + Port::NativePath(dest + ".partial") + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(Port::IsValidDataFolder(dest, 0));
}

// A disk that fills during the unpack: the first file that does not fit
// ends it with one line that says why, the old data stays and nothing of the
// unpack is left on the disk.
TEST_F(ExtractCommand, AFullDiskEndsTheUnpackInOneLineAndLeavesNoStagingFolder) {
  for (int game : vktest::kGames) {
    const Port::GameInfo& info = Port::GetGameInfo(game);
    const std::string dest = sandbox.dir() / (std::string("full-") + info.id);
    vktest::GameEnv::MakeDataFolder(dest, game);
    ExtractOutcome o;
    int opensOnceFull = 0;
    {
      FullDiskInPlace disk(256 * 1024);
      o = Extract({Apk(game), dest});
      opensOnceFull = FullDisk::Get().opensOnceFull;
    }
    EXPECT_EQ(o.exitCode, 1);
    const std::vector<std::string> failed = vktest::LinesWith(o.err, "veldrakken: failed to extract ");
    ASSERT_EQ(failed.size(), 1u) << o.err;
    EXPECT_EQ(failed[0].rfind("assets/", 0), 0u) << failed[0];
    EXPECT_NE(failed[0].find(": Error writing to datastream: No space left on device"), std::string::npos)
        << failed[0];
    EXPECT_EQ(o.err, std::string("veldrakken: ") + info.fullTitle + " 2.0.1 -> " + Port::NativePath(dest) +
                         "\nveldrakken: failed to extract " + failed[0] + "\n");
    EXPECT_EQ(o.out, "");
    // Each worker of the unpack finishes the file it holds, no more.
    EXPECT_LE(opensOnceFull, 8);
    EXPECT_FALSE(fs::exists(dest + ".partial"));
    EXPECT_TRUE(Port::IsValidDataFolder(dest, game)) << "the old data stays";
    EXPECT_TRUE(Entries(tmp.path()).empty());
  }
}

// The same with the real program on a small file system of its own, where
// this machine lets a test mount one (root, or a user namespace).
TEST_F(ExtractCommand, ProgramOnAFullFileSystem) {
#ifdef _WIN32
  GTEST_SKIP() << "no tmpfs to mount on Windows";
#else
  const std::string unshare = FindOnPath("unshare");
  if (unshare.empty()) GTEST_SKIP() << "no unshare program to make a mount namespace with";
  const std::string mountPoint = sandbox.dir() / "small", listing = sandbox.dir() / "left-on-the-disk";
  vktest::MakeDirs(mountPoint);
  // The mount lives in a namespace of its own and goes with it; what the
  // program left on the small file system is listed before it goes.
  const std::string script =
      "mount -t tmpfs -o size=1m tmpfs \"$1\" || exit 77\n"
      "\"$2\" --extract-data \"$3\" \"$1/data\"; rc=$?\n"
      "ls -A \"$1\" > \"$4\"\n"
      "exit $rc\n";
  std::vector<std::string> args = {geteuid() == 0 ? "--mount" : "--map-root-user", "--mount", "/bin/sh", "-c",
                                   script, "sh", mountPoint, VK_PROGRAM, Apk(0), listing};
  if (geteuid() == 0) args.erase(args.begin());
  vktest::ProgramResult r = vktest::RunProgram(unshare, args, {{"TMPDIR", tmp.path()}});
  if (r.exitCode == 77) GTEST_SKIP() << "cannot mount a tmpfs here: " << r.err;
  if (!fs::exists(listing)) GTEST_SKIP() << "cannot make a mount namespace here: " << r.err;

  EXPECT_EQ(r.exitCode, 1) << r.err;
  const std::vector<std::string> failed = vktest::LinesWith(r.err, "veldrakken: failed to extract ");
  ASSERT_EQ(failed.size(), 1u) << r.err;
  EXPECT_NE(failed[0].find(std::strerror(ENOSPC)), std::string::npos) << failed[0];
  EXPECT_EQ(r.err, "veldrakken: Veldrakken: Fernmoor Chase HD 2.0.1 -> " + mountPoint +
                       "/data\nveldrakken: failed to extract " + failed[0] + "\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(vktest::ReadFile(listing), "") << "the staging folder is removed";
  EXPECT_TRUE(Entries(tmp.path()).empty());
#endif
}
