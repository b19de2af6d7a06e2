/*
 * Checks how a data folder on disk becomes an index of bare file names, and how files are then
 * found and read through it. The folder tests select game 0, write small files into a temporary
 * folder and call Init, which looks for that game's tag files and lists the folder. Lookups and
 * opens then go through the index, so a change on disk is not seen in it until Init runs again.
 * What Init and failed opens report is checked through captured standard error, so the wording of
 * the log lines is part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Core/Log.h"
#include "Port/App/GameTable.h"
#include "Port/Package/LooseFilesManager.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"

using vktest::TempDir;
using vktest::WriteFile;

namespace {
// A data folder with every tag file of Fernmoor Chase.
void WriteTags(const std::string& folder) {
  // The file counts below build on these four tags: one more file gives 5, four more distinct
  // names give 8.
  for (const char* tag : {"common", "fernchase", "fernchase_android", "common_android"}) {
    WriteFile(folder + "/" + tag + ".tag", tag);
  }
}

std::string ReadText(Port::LooseFilesManager& fm, const char* fullName) {
  FileHandler file;
  if (!fm.OpenFile(file, fullName)) return "<none>";
  std::string text(static_cast<std::size_t>(fm.GetFileSize(file)), '\0');
  EXPECT_TRUE(fm.ReadFile(file, text.data(), text.size()));
  fm.CloseFile(file);
  return text;
}
}  // namespace

TEST(LooseFilesManager, ComparePathsPutsSlashFirst) {
  // In plain byte order '-' and '.' come before '/', so "a-b/x.tga" would sort ahead of "a/b".
  // Ranking '/' lowest keeps a folder's content together, right after the folder's own name. The
  // byte 0xe9 must sort after 'z', which a signed char comparison would get wrong.
  std::vector<std::string> paths = {"a.tga", "a-b/x.tga", "a/b/x.tga", "a/b", "A.tga", "a/\xe9.tga", "a/z.tga", "a"};
  std::sort(paths.begin(), paths.end(), Port::ComparePaths);
  EXPECT_EQ(paths, (std::vector<std::string>{"A.tga", "a", "a/b", "a/b/x.tga", "a/z.tga", "a/\xe9.tga", "a-b/x.tga",
                                             "a.tga"}));
  // std::sort needs a strict order, so a path must not come before itself.
  EXPECT_FALSE(Port::ComparePaths("a", "a"));
}

TEST(LooseFilesManager, FirstFileInSortedOrderWinsWithAWarning) {
  VKTEST_USE_GAME(0);
  TempDir dir;
  std::string folder = dir / "data";
  WriteTags(folder);
  WriteFile(folder + "/b/x.tga", "from b");
  WriteFile(folder + "/a/x.tga", "from a");
  // This pair depends on the slash rule: by plain bytes "a-b/y.tga" would come first and win.
  WriteFile(folder + "/a-b/y.tga", "from a-b");
  WriteFile(folder + "/a/b/y.tga", "from a/b");
  // Names that differ only in case are separate entries. They lie in different folders, so they
  // can exist together even on a file system that ignores case.
  WriteFile(folder + "/sub/Case.txt", "upper");
  WriteFile(folder + "/case.txt", "lower");

  Port::LooseFilesManager fm;
  vktest::StderrCapture err;
  EXPECT_TRUE(fm.Init(folder.c_str()));
  std::string text = err.Take();
  EXPECT_NE(text.find("W/Files: 'x.tga' exists twice, using " + Port::NativePath(folder + "/a/x.tga") + "\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("W/Files: 'y.tga' exists twice, using " + Port::NativePath(folder + "/a/b/y.tga") + "\n"),
            std::string::npos)
      << text;
  // Two duplicate warnings and the summary make three lines. Ten files were written, but the two
  // losing duplicates are not counted, which leaves 8.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  EXPECT_NE(text.find("I/Files: data folder " + Port::NativePath(folder) + ": 8 files\n"), std::string::npos) << text;

  EXPECT_EQ(ReadText(fm, "x.tga"), "from a");
  EXPECT_EQ(ReadText(fm, "y.tga"), "from a/b");
  EXPECT_EQ(ReadText(fm, "Case.txt"), "upper");
  EXPECT_EQ(ReadText(fm, "case.txt"), "lower");
  EXPECT_EQ(fm.LookupPath("x.tga"), folder + "/a/x.tga");
  EXPECT_EQ(fm.LookupPath("X.tga"), "");
  EXPECT_EQ(fm.GetFolder(), folder);
}

TEST(LooseFilesManager, FolderTextWithATrailingSlash) {
  VKTEST_USE_GAME(0);
  TempDir dir;
  std::string folder = dir / "data/";
  WriteTags(folder);
  WriteFile(folder + "t/x.tga", "x");
  Port::LooseFilesManager fm;
  vktest::StderrCapture err;
  EXPECT_TRUE(fm.Init(folder.c_str()));
  EXPECT_NE(err.Take().find("data folder " + Port::NativePath(folder) + ": 5 files"), std::string::npos);
  EXPECT_EQ(fm.LookupPath("x.tga"), folder + "t/x.tga") << "no doubled separator";
}

TEST(LooseFilesManager, ReindexingForgetsRemovedFiles) {
  VKTEST_USE_GAME(0);
  TempDir dir;
  std::string folder = dir / "data";
  WriteTags(folder);
  WriteFile(folder + "/gone.txt", "1");
  Port::LooseFilesManager fm;
  ASSERT_TRUE(fm.Init(folder.c_str()));
  // The index still holds the name here, so the open itself has to fail and leave the handle null.
  std::remove((folder + "/gone.txt").c_str());
  FileHandler file;
  EXPECT_FALSE(fm.OpenFile(file, "gone.txt")) << "vanished after indexing";
  EXPECT_EQ(file.handle, nullptr);
  ASSERT_TRUE(fm.Init(fm.GetFolder().c_str()));
  EXPECT_EQ(fm.LookupPath("gone.txt"), "");
  // The second Init replaces the index: five entries become the four tags.
  EXPECT_EQ(fm.GetIndex().size(), 4u);
}

TEST(LooseFilesManager, UnreadableFolderAndMissingTag) {
  VKTEST_USE_GAME(0);
  TempDir dir;
  Port::LooseFilesManager fm;
  {
    vktest::StderrCapture err;
    std::string missing = dir / "missing";
    EXPECT_FALSE(fm.Init(missing.c_str()));
    std::string text = err.Take();
    // Only the start of the message is compared, as the reason after the colon comes from the
    // system.
    EXPECT_EQ(text.rfind("E/Files: cannot read the data folder '" + Port::NativePath(missing) + "': ", 0), 0u) << text;
    EXPECT_TRUE(fm.GetIndex().empty());
  }
  std::string folder = dir / "data";
  WriteTags(folder);
  // With common.tag and fernchase.tag still present the folder passes the early check, so it is
  // indexed before the missing tag makes Init fail.
  std::remove((folder + "/fernchase_android.tag").c_str());
  vktest::StderrCapture err;
  EXPECT_FALSE(fm.Init(folder.c_str()));
  EXPECT_NE(err.Take().find("Failed to find TAG file: 'fernchase_android.tag'"), std::string::npos);
  EXPECT_EQ(fm.GetIndex().size(), 3u) << "the files found stay indexed";
}

TEST(LooseFilesManager, AFolderWithoutTheTagsIsRefusedBeforeItIsIndexed) {
  VKTEST_USE_GAME(0);
  TempDir dir;
  struct Case {
    std::vector<std::string> files;
    const char* missing;
  } cases[] = {
      {{"notes.txt", "fernchase.tag", "sub/common.tag"}, "common.tag"},  // tags count at the top only
      {{"common.tag", "rimefall.tag", "rimefall_android.tag", "common_android.tag"}, "fernchase.tag"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string folder = dir / std::to_string(i);
    for (const std::string& name : cases[i].files) WriteFile(folder + "/" + name, "x");
    Port::LooseFilesManager fm;
    vktest::StderrCapture err;
    EXPECT_FALSE(fm.Init(folder.c_str()));
    // Comparing the whole output shows that one missing tag is named and that no summary line
    // follows.
    EXPECT_EQ(err.Take(),
              "E/Files: " + Port::NativePath(folder) + " is not game data: it holds no " + cases[i].missing + "\n");
    EXPECT_TRUE(fm.GetIndex().empty()) << "nothing was listed";
  }
}

TEST(LooseFilesManager, MissingNameLogsAtDebugPriority) {
  // The threshold is read once per process; each test runs in its own.
  Port::System::SetEnvironmentValue("VELDRAKKEN_LOG_LEVEL", "3");
  if (Log_GetLevel() != 3) GTEST_SKIP() << "the log threshold was read before this test";
  VKTEST_USE_GAME(0);
  TempDir dir;
  std::string folder = dir / "data";
  WriteTags(folder);
  Port::LooseFilesManager fm;
  // Init runs before the capture starts, so its own log lines stay out of the exact comparison
  // below.
  ASSERT_TRUE(fm.Init(folder.c_str()));
  vktest::StderrCapture err;
  FileHandler file;
  EXPECT_FALSE(fm.OpenFileOfType(file, "raptor", "3dn", true));
  EXPECT_EQ(err.Take(), "D/Files: not found: raptor.3dn\n");
  EXPECT_EQ(file.handle, nullptr);
  EXPECT_EQ(fm.GetFileSize(file), -1);
}
