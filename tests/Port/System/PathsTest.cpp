/*
 * Exercises the path helpers on real files in temporary folders: the recursive folder listing with
 * its depth limit and its handling of links, the file and folder checks, the write check with its
 * reasons, and the choice of the saves folder. Listings are sorted before they are compared,
 * because the file system decides the order of entries. The saves folder tests run in a sandbox
 * whose environment they change, going from XDG_DATA_HOME to HOME to the folder of the program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "Port/App/GameTable.h"
#include "Port/System/Paths.h"
#include "Support/GameEnv.h"

using vktest::TempDir;
using vktest::WriteFile;

namespace {
// Where ok is given it receives the result of the scan, which tells a folder that cannot be listed
// from one that is empty.
std::vector<std::string> Scan(const std::string& root, bool* ok = nullptr) {
  std::vector<std::string> out;
  bool listed = Port::ScanFolder(root, out);
  if (ok) *ok = listed;
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

TEST(Paths, ScanFolderListsRelativePaths) {
  TempDir dir;
  WriteFile(dir / "a.txt", "1");
  WriteFile(dir / ".hidden", "1");
  WriteFile(dir / "Sub/B.txt", "1");
  WriteFile(dir / "Sub/deeper/c.bin", "1");
  std::filesystem::create_directories(dir / "empty");
  // Sorting goes by byte value: '.' comes before 'S', and 'S' before 'a'. The folder "empty" has
  // no line, since folders themselves are not listed.
  std::vector<std::string> expected = {".hidden", "Sub/B.txt", "Sub/deeper/c.bin", "a.txt"};
  EXPECT_EQ(Scan(dir.path()), expected);
  // A slash at the end of the root must not change the relative paths, for instance by leaving one
  // in front of them.
  EXPECT_EQ(Scan(dir.path() + "/"), expected);

  // A folder's own files come before its subfolders' trees.
  std::vector<std::string> raw;
  // Taken without Scan, whose sorting would hide the order checked here.
  Port::ScanFolder(dir.path(), raw);
  auto pos = [&](const std::string& s) { return std::find(raw.begin(), raw.end(), s) - raw.begin(); };
  EXPECT_LT(pos("Sub/B.txt"), pos("Sub/deeper/c.bin"));

  bool ok = true;
  EXPECT_TRUE(Scan(dir / "missing", &ok).empty());
  EXPECT_FALSE(ok);
}

TEST(Paths, ScanFolderStopsBelowThirtyTwoLevels) {
  TempDir dir;
  std::string rel;
  // File fN lies below N folders named d: f0 in the root, f1 in d/, f33 in the deepest folder. The
  // limit falls between f32, which is listed, and f33.
  for (int depth = 0; depth <= 33; ++depth) {
    WriteFile(dir.path() + "/" + rel + "f" + std::to_string(depth), "x");
    rel += "d/";
  }
  std::vector<std::string> files = Scan(dir.path());
  auto has = [&](int depth) {
    std::string path;
    for (int i = 0; i < depth; ++i) path += "d/";
    return std::count(files.begin(), files.end(), path + "f" + std::to_string(depth)) == 1;
  };
  EXPECT_TRUE(has(0));
  EXPECT_TRUE(has(32));
  EXPECT_FALSE(has(33));
}

TEST(Paths, ScanFolderEntersEveryFolderOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need the right to make them on Windows";
#endif
  TempDir dir;
  WriteFile(dir / "a/f", "1");
  WriteFile(dir / "b/g", "1");
  std::filesystem::create_directory_symlink(dir.path(), dir / "a/up");  // a loop back to the top
  std::filesystem::create_directory_symlink("../b", dir / "a/b-again");  // a second way into b
  std::vector<std::string> files = Scan(dir.path() + "/");
  // b is listed once, under whichever of its two names comes first.
  const bool bFirst = files == std::vector<std::string>{"a/f", "b/g"};
  const bool linkFirst = files == std::vector<std::string>{"a/b-again/g", "a/f"};
  EXPECT_TRUE(bFirst || linkFirst) << ::testing::PrintToString(files);
}

TEST(Paths, ScanFolderFollowsNoLinkOutOfTheFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need the right to make them on Windows";
#endif
  namespace fs = std::filesystem;
  TempDir dir;
  WriteFile(dir / "outside/secret", "1");
  WriteFile(dir / "outside/sub/deep", "1");
  WriteFile(dir / "data/common.tag", "1");
  WriteFile(dir / "data/sub/a", "1");
  fs::create_directory_symlink("/", dir / "data/machine");
  fs::create_directory_symlink(dir / "outside", dir / "data/absolute");
  fs::create_directory_symlink("../outside", dir / "data/sub/relative");
  fs::create_symlink(dir / "outside/secret", dir / "data/file-out");
  // The target is read from the link's own folder: chain leads to data/absolute, which leads to
  // outside. Looking at the first target alone would find it inside data.
  fs::create_symlink("absolute", dir / "data/chain");  // a link inside that leads out through another
  // Seen from data/sub, "../.." is the temporary folder that holds data, so following it would
  // list outside and data itself.
  fs::create_directory_symlink("../..", dir / "data/sub/up-and-out");
  // Links that stay inside are still followed, also when the folder is
  // reached through a link itself.
  fs::create_directory_symlink("sub", dir / "data/sub-again");
  fs::create_symlink("sub/a", dir / "data/file-in");
  fs::create_directory_symlink(dir / "data", dir / "data-link");
  // Folders are listed once, but a file may appear under two names: file-in is a link to sub/a and
  // both are expected. The link file-out is missing because its target lies outside.
  const std::vector<std::string> expected = {"common.tag", "file-in", "sub/a"};
  for (const std::string& root : {dir / "data", dir / "data-link", dir / "data-link/"}) {
    std::vector<std::string> files = Scan(root);
    // sub is listed once, under whichever of its two names comes first.
    std::replace(files.begin(), files.end(), std::string("sub-again/a"), std::string("sub/a"));
    EXPECT_EQ(files, expected) << root;
  }
}

TEST(Paths, FileTests) {
  TempDir dir;
  WriteFile(dir / "f", "x");
  EXPECT_TRUE(Port::IsFile(dir / "f"));
  EXPECT_FALSE(Port::IsDirectory(dir / "f"));
  EXPECT_TRUE(Port::IsDirectory(dir.path()));
  EXPECT_FALSE(Port::IsFile(dir.path()));
  EXPECT_FALSE(Port::IsFile(dir / "none"));
  EXPECT_TRUE(Port::EnsureDirectory(dir / "new"));
  // The folder exists by now, which still counts as success; a file in its place, as in the next
  // check, does not.
  EXPECT_TRUE(Port::EnsureDirectory(dir / "new"));
  EXPECT_FALSE(Port::EnsureDirectory(dir / "f"));
  EXPECT_FALSE(Port::EnsureDirectory(""));
  EXPECT_FALSE(Port::OpenUrl(nullptr));
}

// Whether the saves can be written, with the reason in plain words when not;
// the probe it writes leaves nothing behind.
TEST(Paths, AFolderThatCannotBeWrittenSaysWhy) {
  TempDir dir;
  WriteFile(dir / "f", "x");
  std::string why;
  // The folder does not exist yet: the check creates it, as the next line shows.
  EXPECT_TRUE(Port::CanWriteInFolder(dir / "saves", why)) << why;
  EXPECT_TRUE(Port::IsDirectory(dir / "saves"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "saves"));
  EXPECT_FALSE(Port::CanWriteInFolder(dir / "f", why));
  EXPECT_EQ(why, "it is a file, not a folder");
  // Here a file stands in the middle of the path, so the reason is the system's ENOTDIR text and
  // not the wording for a file at the path itself.
  EXPECT_FALSE(Port::CanWriteInFolder(dir / "f/saves", why));
  EXPECT_EQ(why, std::generic_category().message(ENOTDIR));
#ifndef _WIN32
  if (geteuid() != 0) {  // root writes anywhere
    const std::string locked = dir / "locked";
    Port::EnsureDirectory(locked);
    // Without the write right the folder can still be entered and listed, so only an attempt to
    // write in it shows the refusal.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(Port::CanWriteInFolder(locked, why));
    EXPECT_EQ(why, std::generic_category().message(EACCES));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  }
#endif
}

TEST(Paths, PrefPathIsTheSavesFolderOfTheBuild) {
  vktest::GameEnv sandbox;
#ifdef _WIN32
  sandbox.env().Unset("APPDATA");  // SDL asks the shell, which %APPDATA% names
#endif
  std::string pref = Port::GetPrefPath();
  EXPECT_EQ(pref, Port::GetSavesFolder(Port::GetCurrentGame()));
  // Callers put the '/' in themselves when they append a name.
  EXPECT_NE(pref.back(), '/');
  EXPECT_TRUE(Port::IsDirectory(pref));
  Port::SetUserDataPath(pref);
  EXPECT_EQ(Port::GetUserDataPath(), pref);
}

TEST(Paths, UserFoldersIgnoreAppDataValuesThatAreNotAbsolute) {
#ifdef _WIN32
  GTEST_SKIP() << "XDG_DATA_HOME and HOME are Linux's; Windows has %APPDATA%";
#endif
  vktest::GameEnv sandbox;
  const int game = Port::GetCurrentGame();
  const std::string name = Port::GetGameInfo(game).savesFolderName;
  // Each of these is empty or relative. "~/share" is among them because the tilde is expanded by a
  // shell and not by the system, so it would name a folder called "~".
  for (const char* xdg : {"", "share", "./share", "~/share"}) {
    sandbox.env().Set("XDG_DATA_HOME", xdg);
    const std::string expected = sandbox.dir() / "home/.local/share/" + name;
    EXPECT_EQ(Port::GetSavesFolder(game), expected) << '"' << xdg << '"';
    EXPECT_EQ(Port::GetPrefPath(), expected) << '"' << xdg << '"';
  }
  // A relative value used as it stands would have created folders here, since GetPrefPath makes
  // the folder it returns.
  EXPECT_TRUE(std::filesystem::is_empty(sandbox.cwd())) << "nothing below the current folder";

  // Neither value usable: the saves folder next to the program.
  sandbox.env().Set("HOME", "home");
  // XDG_DATA_HOME still has "~/share" from the last pass of the loop, so with HOME relative as
  // well neither can be used.
  const std::string nextToProgram = sandbox.base() + "/" + Port::GetGameInfo(game).fallbackSavesName;
  EXPECT_EQ(Port::GetSavesFolder(game), nextToProgram);
  EXPECT_EQ(Port::GetPrefPath(), nextToProgram);
}

TEST(Paths, TheSystemOpenerGetsSlashesOffWindows) {
  struct Case {
    const char* path;
    const char* windows;
  };
  const Case cases[] = {
      {"C:/Users/a/screenshots", "C:\\Users\\a\\screenshots"},
      {"//server/share/shots/", "\\\\server\\share\\shots\\"},
      {"C:\\Users/J\xc3\xa4ger\\saves/", "C:\\Users\\J\xc3\xa4ger\\saves\\"},  // UTF-8 and mixed separators
      {"screenshots", "screenshots"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // WindowsPath converts on every system, so its table is checked on Linux too; NativePath does
    // so on Windows alone.
    EXPECT_EQ(Port::WindowsPath(c.path), c.windows);
#ifdef _WIN32
    EXPECT_EQ(Port::NativePath(c.path), c.windows);
#else
    EXPECT_EQ(Port::NativePath(c.path), c.path);
#endif
  }
}
