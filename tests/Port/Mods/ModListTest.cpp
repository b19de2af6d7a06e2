#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Port/App/GameTable.h"
#include "Port/Mods/ModFixtures.h"
#include "Port/Mods/Mods.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"

namespace {

namespace fs = std::filesystem;


std::string ModListFile(const std::vector<std::string>& lines) {
  std::string text = Port::kModListHeader;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> ModListLoaded() { return vktest::ModOrderLines(Port::LoadedMods()); }

// No temporary file of the list is left in the folder.
bool NoListTemporary(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(vktest::Utf8(folder), ec))
    if (entry.path().filename().string().rfind("modlist.txt.tmp", 0) == 0) return false;
  return true;
}

}  // namespace

// A program folder of its own with a mods folder, for the running game
// Fernmoor Chase.
class ModListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    Port::SetBasePathOverride(dir_.path());
    mods_ = dir_ / "mods";
  }
  void TearDown() override {
    Port::SetBasePathOverride("");
    Port::LoadedMods().clear();
    Port::OtherGameMods().clear();
    Port::OtherGameLines().clear();
  }
  // A mod folder with a main script; games as mod.json's "games" ("" none).
  void AddMod(const std::string& folder, const std::string& games = "") {
    vktest::WriteFile(mods_ + "/" + folder + "/main.lua", "-- " + folder + "\n");
    if (!games.empty()) vktest::WriteFile(mods_ + "/" + folder + "/mod.json", "{\"games\": " + games + "}");
  }
  std::string ScanQuietly() {
    vktest::StderrCapture err;
    Port::ScanMods();
    return err.Take();
  }
  std::string ModList() { return vktest::ReadFile(mods_ + "/modlist.txt"); }

  vktest::TempDir dir_;
  std::string mods_;
};

TEST(ModList, ParseKeepsOnlyTheNamingLines) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, bool>> entries;
  };
  const Case cases[] = {
      {"#x\n\n-B \r\nA", {{"B", false}, {"A", true}}},
      {"  A\n", {{"  A", true}}},                             // spaces at the start stay
      {"\tA\t \r \r\n", {{"\tA\t", true}}},                   // trailing spaces and returns go, tabs stay
      {"A\r\n-A\r\n", {{"A", true}, {"A", false}}},           // repeats are the caller's
      {"#-A\n   \r\n-\n", {{"", false}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, bool>> got;
    for (const Port::ModListEntry& e : Port::ParseModList(c.text)) got.emplace_back(e.folder, e.enabled);
    EXPECT_EQ(got, c.entries) << c.text;
  }
  EXPECT_EQ(std::strlen(Port::kModListHeader), 184u);
  EXPECT_EQ(vktest::CountOf(Port::kModListHeader, "\n# "), 1);
}

TEST_F(ModListTest, LoadOrderReadAndWrittenBack) {
  struct Case {
    const char* what;
    std::vector<std::string> folders;
    const char* file;  // null: no modlist.txt
    std::vector<std::string> order;  // the loaded mods, "-" before one switched off; also the lines written
    std::optional<std::vector<std::string>> again = std::nullopt;  // after one more scan, when not order
  };
  const Case cases[] = {
      {"comments, blank lines, trailing space and return", {"A", "B", "c"}, "#x\n\n-B \r\nA\n", {"-B", "A", "c"}},
      {"two spaces name no mod", {"A", "B"}, "  A\nB\n", {"B", "A"}},
      {"a folder named like a comment", {"#hash", "A", "Z"}, "#hash\nZ\n", {"Z", "#hash", "A"}, {{"Z", "A", "#hash"}}},
      {"the first of two lines counts", {"A"}, "A\n-A\n", {"A"}},
      {"names without a mod disappear", {"A"}, "Gone\n-A\nGone\n", {"-A"}},
      {"unnamed mods in byte order", {"alpha", "Zeta"}, nullptr, {"Zeta", "alpha"}},
      {"no mods", {}, "A\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(vktest::Utf8(mods_), ec);
    for (const std::string& folder : c.folders) AddMod(folder);
    if (c.file) vktest::WriteFile(mods_ + "/modlist.txt", c.file);
    ScanQuietly();
    EXPECT_EQ(ModListLoaded(), c.order);
    EXPECT_EQ(ModList(), ModListFile(c.order));
    // What was written reads back as the same order (a line that reads as
    // a comment leaves its mod among those not named).
    ScanQuietly();
    EXPECT_EQ(ModListLoaded(), c.again.value_or(c.order));
    EXPECT_EQ(ModList(), ModListFile(c.again.value_or(c.order)));
  }
}

TEST_F(ModListTest, OtherGamesLinesStayWhereTheyStood) {
  AddMod("A");
  AddMod("B");
  AddMod("C");
  AddMod("X", "\"rimefall\"");
  AddMod("Y", "[\"rimefall\"]");
  vktest::WriteFile(mods_ + "/modlist.txt", "A\nX\nB\n-Y\nC\n");
  ScanQuietly();
  ASSERT_EQ(ModListLoaded(), (std::vector<std::string>{"A", "B", "C"}));
  ASSERT_EQ(Port::OtherGameMods().size(), 2u);
  EXPECT_FALSE(Port::OtherGameMods()[1].enabled);

  // The Mods window puts C first.
  std::vector<Port::ModRecord>& loaded = Port::LoadedMods();
  std::rotate(loaded.begin(), loaded.begin() + 2, loaded.end());
  std::string error;
  ASSERT_TRUE(Port::WriteModList(&error)) << error;
  EXPECT_EQ(ModList(), ModListFile({"C", "A", "X", "B", "-Y"}));
  EXPECT_TRUE(NoListTemporary(mods_));
}

// Both games' programs write the one list at every start, and may start
// together: a list that holds the text already is not written again, and a
// temporary file of another program's in the way stops nothing.
TEST_F(ModListTest, AnUnchangedListIsLeftAloneAndAnotherProgramsTemporaryStopsNothing) {
  AddMod("A");
  ScanQuietly();
  ASSERT_EQ(ModList(), ModListFile({"A"}));
  Port::System::FileIdentity before, after;
  ASSERT_TRUE(Port::System::IdentifyFile(mods_ + "/modlist.txt", &before));
  std::string error;
  ASSERT_TRUE(Port::WriteModList(&error)) << error;
  ASSERT_TRUE(Port::System::IdentifyFile(mods_ + "/modlist.txt", &after));
  EXPECT_EQ(before, after) << "the list was written again";

  vktest::MakeDirs(mods_ + "/modlist.txt.tmp/another program's");
  Port::LoadedMods()[0].enabled = false;
  ASSERT_TRUE(Port::WriteModList(&error)) << error;
  EXPECT_EQ(ModList(), ModListFile({"-A"}));
}

TEST(ModList, LinesMergeTheOtherGamesAfterTheFolderBefore) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, bool>> loaded;
    std::vector<Port::OtherGameLine> other;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"first stays first", {{"B", true}, {"A", true}}, {{"X", ""}}, {"X", "B", "A"}},
      {"after a switched-off mod", {{"A", false}, {"B", true}}, {{"X", "A"}}, {"-A", "X", "B"}},
      {"a run keeps its order", {{"B", true}, {"A", true}}, {{"X", "A"}, {"-Y", "X"}}, {"B", "A", "X", "-Y"}},
      {"the mod before is gone", {{"A", true}}, {{"X", "Gone"}}, {"X", "A"}},
      {"only the other game's", {}, {{"X", ""}, {"Y", "X"}}, {"X", "Y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Port::LoadedMods().clear();
    for (const auto& [folder, enabled] : c.loaded) {
      Port::ModRecord record;
      record.folder = folder;
      record.enabled = enabled;
      Port::LoadedMods().push_back(record);
    }
    Port::OtherGameLines() = c.other;
    EXPECT_EQ(Port::ModListLines(), c.lines);
  }
  Port::LoadedMods().clear();
  Port::OtherGameLines().clear();
}

TEST_F(ModListTest, FailedWriteIsReportedAndLeavesTheOldList) {
  AddMod("A");
  // modlist.txt is a folder: the new list cannot be moved over it.
  vktest::MakeDirs(mods_ + "/modlist.txt/kept");
  vktest::StderrCapture err;
  Port::ScanMods();
  const std::string text = err.Take();
  EXPECT_EQ(vktest::LinesWith(text, "mods: cannot replace ").size(), 1u) << text;
  std::string error;
  EXPECT_FALSE(Port::WriteModList(&error));
  EXPECT_NE(error.find("modlist.txt"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(vktest::Utf8(mods_ + "/modlist.txt/kept")));
  EXPECT_TRUE(NoListTemporary(mods_));

  // The program folder is a regular file: no mods folder can be made.
  vktest::WriteFile(dir_ / "file", "not a folder");
  Port::SetBasePathOverride(dir_ / "file");
  error.clear();
  EXPECT_FALSE(Port::WriteModList(&error));
  EXPECT_NE(error.find("modlist.txt.tmp"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(vktest::Utf8(dir_ / "file/mods")));
  EXPECT_EQ(vktest::ReadFile(dir_ / "file"), "not a folder");
}
