// The file override table, built through a real loose file manager over a
// small data folder and a mods folder beside a test program folder: which
// mod's file the index serves, the per-mod counts and the lines printed,
// the files that are no replacements, and links in a mod's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Port/App/GameTable.h"
#include "Port/Mods/Mods.h"
#include "Port/Package/LooseFilesManager.h"
#include "Port/System/Paths.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"

namespace {

class ModOverridesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    Port::SetBasePathOverride(dir.path());
    for (const char* tag : {"common", "fernchase", "fernchase_android", "common_android"}) {
      vktest::WriteFile(data + "/" + tag + ".tag", tag);
    }
    vktest::WriteFile(data + "/textures/tree.png", "game tree");
    vktest::WriteFile(data + "/rock.png", "game rock");
  }
  void TearDown() override {
    Port::SetBasePathOverride("");
    Port::LoadedMods().clear();
  }

  void ModFile(const std::string& mod, const std::string& relative, const std::string& contents = "x") {
    vktest::WriteFile(mods + "/" + mod + "/" + relative, contents);
  }
  // Indexes the data folder (and with it the mods, found anew unless the
  // list is kept as a test changed it); the lines the indexing printed.
  std::string Index(bool scan = true) {
    if (scan) {
      vktest::StderrCapture quiet;
      Port::ScanMods();
    }
    vktest::StderrCapture err;
    files.Init(data.c_str());
    return err.Take();
  }
  // The mods' own lines of the last indexing.
  std::vector<std::string> ModLines(const std::string& text) {
    std::vector<std::string> lines = vktest::LinesWith(text, "mods: ");
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find("files") == std::string::npos; }),
                lines.end());
    return lines;
  }
  const Port::ModRecord& Mod(const std::string& folder) {
    for (const Port::ModRecord& m : Port::LoadedMods()) {
      if (m.folder == folder) return m;
    }
    ADD_FAILURE() << "no mod " << folder;
    static const Port::ModRecord none;
    return none;
  }
  // The index's text for a file of a mod: below the folder it is read from.
  std::string ModPath(const std::string& mod, const std::string& relative) {
    std::string path = Mod(mod).path;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + relative;
  }

  vktest::TempDir dir;
  std::string data = dir / "data";
  std::string mods = dir / "mods";
  Port::LooseFilesManager files;
};

TEST_F(ModOverridesTest, TheModLowestInTheListWinsAndTheOneAboveIsTold) {
  ModFile("A", "tree.png", "A's tree");
  ModFile("A", "textures/Tree.PNG", "A's other tree");
  ModFile("B", "deep/er/tree.png", "B's tree");
  const std::string err = Index();

  // A stands above B (byte order, no load-order lines).
  ASSERT_EQ(Port::LoadedMods().size(), 2u);
  EXPECT_EQ(Port::LoadedMods()[0].folder, "A");
  EXPECT_EQ(files.LookupPath("tree.png"), ModPath("B", "deep/er/tree.png"));
  // Another letter case is another name: added, not replacing.
  EXPECT_EQ(files.LookupPath("Tree.PNG"), ModPath("A", "textures/Tree.PNG"));
  EXPECT_EQ(files.LookupPath("rock.png"), data + "/rock.png");

  const Port::ModRecord& a = Mod("A");
  EXPECT_EQ(a.fileCount, 2);
  EXPECT_EQ(a.gameFileCount, 1);
  EXPECT_EQ(a.shadowedFiles, std::vector<std::string>{"tree.png"});
  const Port::ModRecord& b = Mod("B");
  EXPECT_EQ(b.fileCount, 1);
  EXPECT_EQ(b.gameFileCount, 1);
  EXPECT_TRUE(b.shadowedFiles.empty());
  // The game never asks for Tree.PNG: the mod is told.
  const std::string kCase =
      "textures/Tree.PNG: the game's file is tree.png, and names count their letter case (rename it)";
  EXPECT_EQ(a.fileProblems, std::vector<std::string>{kCase});
  EXPECT_NE(err.find("mods: A: " + kCase + "\n"), std::string::npos) << err;

  EXPECT_EQ(ModLines(err), (std::vector<std::string>{
                               "A (A): 2 files, 1 replace game files",
                               "B (B): 1 files, 1 replace game files",
                               "A: a mod lower in the list replaces 1 of its files: tree.png",
                           }))
      << err;
  // The file count of the data folder takes in the added name.
  EXPECT_NE(err.find(": 7 files\n"), std::string::npos) << err;
}

TEST_F(ModOverridesTest, ScriptsDescriptionsAndContentDefinitionsAreNoReplacements) {
  struct Case {
    const char* relative;
    bool used;
  };
  const Case cases[] = {
      {"mod.json", false},
      {"README.md", false},
      {"docs/README.txt", false},
      {"docs/readme.md", true},  // the names count letter case
      {".unpacked", false},
      {"content/rules.json", false},
      {"content/species/raptor.json", false},
      {"content/raptor.tga", true},  // only the content folder's .json files are definitions
#ifndef _WIN32
      // (Windows' file names ignore letter case: there it is the folder content.)
      {"Content/balance.json", true},
#endif
      {"maps/content/spawns.json", true},
      {"populations.json", true},
      {"main.lua", false},
      {"scripts/util.LUA", false},
      {"scripts/util.luac", true},
  };
  for (const Case& c : cases) ModFile("Pack", c.relative, std::string("{}"));
  const std::string err = Index();

  int used = 0;
  for (const Case& c : cases) {
    const std::string name = std::filesystem::path(c.relative).filename().string();
    EXPECT_EQ(files.LookupPath(name), c.used ? ModPath("Pack", c.relative) : "") << c.relative;
    used += c.used;
  }
  EXPECT_EQ(Mod("Pack").fileCount, used);
  EXPECT_EQ(Mod("Pack").gameFileCount, 0);
  EXPECT_EQ(ModLines(err), std::vector<std::string>{"Pack (Pack): " + std::to_string(used) +
                                                    " files, 0 replace game files"})
      << err;
}

TEST_F(ModOverridesTest, ASwitchedOffModAddsNothingAndPrintsNothing) {
  ModFile("A", "tree.png");
  ModFile("B", "tree.png");
  Index();
  ASSERT_EQ(Mod("B").fileCount, 1);
  ASSERT_EQ(Mod("A").shadowedFiles.size(), 1u);

  Port::LoadedMods()[1].enabled = false;  // B, as the Mods window switches it
  const std::string err = Index(false);
  EXPECT_EQ(Mod("B").fileCount, 0);
  EXPECT_EQ(Mod("B").gameFileCount, 0);
  EXPECT_TRUE(Mod("A").shadowedFiles.empty());
  EXPECT_EQ(files.LookupPath("tree.png"), ModPath("A", "tree.png"));
  EXPECT_EQ(ModLines(err), std::vector<std::string>{"A (A): 1 files, 1 replace game files"}) << err;
}

// The script runtime's reload scans the mods again without indexing: the
// records of that scan keep what the table holds for them, until a mod is
// switched on or off.
TEST_F(ModOverridesTest, WhatTheTableFoundOutlivesTheNextScan) {
  ModFile("A", "tree.png");
  ModFile("A", "models/PAR2.GLB");
  ModFile("B", "tree.png");
  ModFile("B", "new.png");
  Index();
  const std::string kModel =
      "models/PAR2.GLB: a glTF model is read only with the extension .glb in small letters (rename it PAR2.glb)";
  auto join = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
  };
  auto findings = [&] {
    std::vector<std::string> lines;
    for (const Port::ModRecord& m : Port::LoadedMods()) {
      lines.push_back(m.folder + " " + std::to_string(m.fileCount) + " " + std::to_string(m.gameFileCount) + " [" +
                      join(m.shadowedFiles) + "] [" + join(m.fileProblems) + "]");
    }
    return lines;
  };
  const std::vector<std::string> built = {"A 2 1 [tree.png] [" + kModel + "]", "B 2 1 [] []"};
  ASSERT_EQ(findings(), built);
  {
    vktest::StderrCapture quiet;
    Port::ScanMods();
  }
  EXPECT_EQ(findings(), built);

  // Switched off in the list, and scanned: the table is not built again,
  // and a switched-off mod shows nothing.
  vktest::WriteFile(mods + "/modlist.txt", "-A\nB\n");
  {
    vktest::StderrCapture quiet;
    Port::ScanMods();
  }
  EXPECT_EQ(findings(), (std::vector<std::string>{"A 0 0 [] []", "B 2 1 [] []"}));
}

TEST_F(ModOverridesTest, ElevenNamesTakenOverShowEightAndAnEllipsis) {
  std::vector<std::string> names;
  for (int i = 0; i < 11; ++i) {
    names.push_back("n" + std::to_string(10 + i) + ".tga");
    ModFile("A", names.back());
    ModFile("B", names.back());
  }
  const std::string err = Index();
  ASSERT_EQ(Mod("A").shadowedFiles.size(), 11u);

  const std::string prefix = "A: a mod lower in the list replaces 11 of its files: ";
  std::vector<std::string> lines = vktest::LinesWith(err, "mods: " + prefix);
  ASSERT_EQ(lines.size(), 1u) << err;
  std::string listed = lines[0];
  ASSERT_GE(listed.size(), 4u);
  EXPECT_EQ(listed.substr(listed.size() - 4), " ...");
  listed.resize(listed.size() - 4);
  // The first eight of the names, in the order they were found.
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += (i ? ", " : "") + Mod("A").shadowedFiles[static_cast<size_t>(i)];
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(vktest::CountOf(listed, ", "), 7);
}

TEST_F(ModOverridesTest, LinksAreFollowedOnlyInsideTheModAndNoFolderTwice) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need rights Windows does not give every user";
#else
  ModFile("A", "a.png");
  ModFile("A", "sub/b.png");
  ModFile("B", "c.png");
  vktest::WriteFile(dir / "outside/d.png", "x");
  namespace fs = std::filesystem;
  fs::create_directory_symlink("..", mods + "/A/mods");           // the mods folder: out of the mod
  fs::create_directory_symlink("..", mods + "/A/sub/up");         // the mod itself: a loop
  fs::create_directory_symlink("/", mods + "/A/root");            // the whole disk
  fs::create_directory_symlink("sub", mods + "/A/again");         // inside: entered once
  fs::create_symlink("a.png", mods + "/A/alias.png");             // a file inside: followed
  fs::create_symlink(dir / "outside/d.png", mods + "/A/d.png");  // a file outside: not
  const std::string err = Index();

  EXPECT_EQ(Mod("A").fileCount, 3) << err;  // a.png, alias.png and b.png once
  EXPECT_EQ(files.LookupPath("alias.png"), ModPath("A", "alias.png"));
  const std::string b = files.LookupPath("b.png");
  EXPECT_TRUE(b == ModPath("A", "sub/b.png") || b == ModPath("A", "again/b.png")) << b;
  EXPECT_EQ(files.LookupPath("c.png"), ModPath("B", "c.png"));
  EXPECT_EQ(files.LookupPath("d.png"), "");
  EXPECT_EQ(Mod("A").shadowedFiles, std::vector<std::string>{}) << "A's walk strayed into B";
#endif
}

}  // namespace
