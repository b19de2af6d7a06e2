// The content save file in a temporary documents folder: its text, a round
// trip, the trophy repair when types move or species go and come back, the
// trophies kept aside, the weapon of a trophy, and the failures: a file
// that cannot be written, a full disk, a truncated and a corrupt file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Game/ProfileManager.h"
#include "Port/Content/Content.h"
#include "Port/Content/ContentFixture.h"
#include "Port/System/Paths.h"
#include "Support/TestSupport.h"

namespace {

// Runs the save and load of the content registry through its file in a temporary folder, once per
// game. A test puts licences and trophies in memory, saves, imitates a new start with
// Content::Reset or cleared licences, loads again and compares memory, file text and stderr. The
// trophies live in the ProfileManager singleton and outlast Content::Reset, so the items of the
// file are matched against them. A Load has to come before the first Save of a run, since Save
// writes nothing until then. ContentSaveFaults begins from a saved state with a backup and then
// damages the files.
class ContentSaveFile : public vktest::ContentGame {
 protected:
  void SetUp() override {
    vktest::ContentGame::SetUp();
    // A skip in the base set-up returns from that function alone, so without this check the rest
    // would run for a skipped test.
    if (IsSkipped()) return;
    vktest::MakeDirs(dir_ / "docs");
    Port::SetUserDataPath(dir_ / "docs");
    // Profile and licences are shared by the whole process; trophies and licences of an earlier
    // test would otherwise change the counts and texts expected here.
    profile()->ResetProfile();
    Content::GetLicences() = Content::Licences{};
    // Each test is a run that has not read the file yet.
    Content::ForgetSaveFileRead();
  }
  void TearDown() override {
    vktest::ContentGame::TearDown();
    Port::SetUserDataPath("");
  }

  static ProfileManager* profile() { return ProfileManager::GetInstance(); }
  // The reference leads into the singleton, so a later Load changes what it shows. A test that
  // needs the earlier value takes a copy.
  static TrophyItem& Trophy(int slot) { return profile()->playerProfile.trophies[slot]; }
  static std::string Path() { return Content::SaveFilePath(); }
  // A trophy in a slot, its trophy-room entry kept equal.
  static void PutTrophy(int slot, const TrophyItem& trophy, int locked = 0) {
    Trophy(slot) = trophy;
    // The lock is set on the room entry and not on the trophy, yet the file stores it with the
    // trophy as "locked".
    profile()->trophyProfile.items[slot].ctype = trophy.ctype;
    profile()->trophyProfile.items[slot].isLocked = locked;
  }
  // The species "swift", added; the types below it taken by fillers first.
  int AddSwift(int fillers = 0) {
    // The two games have different species tables, so the species to copy depends on the running
    // game.
    const std::string copy = Fernmoor() ? "velociraptor" : "wolf";
    // Types are given out in order of definition, so each filler pushes swift one type higher.
    // With one filler it gets the old type + 1.
    for (int i = 0; i < fillers; ++i) {
      EXPECT_TRUE(Define(Content::kSpecies, "{\"id\": \"filler" + std::to_string(i) + "\", \"copy\": \"" + copy + "\"}"));
    }
    EXPECT_TRUE(Define(Content::kSpecies, "{\"id\": \"swift\", \"copy\": \"" + copy + "\", \"price\": 30}"));
    // The type is good until the next Content::Reset; after that the species must be added again
    // and may get another number.
    return Content::FindSpecies("swift")->type;
  }
  // A species of the game itself. Its trophies stay out of the file's trophy list and need no
  // repair when added species go.
  int OwnType() const { return Fernmoor() ? 16 : 116; }
  static std::string LoadLog() {
    // The capture starts before the call, so the result holds what this Load printed and no
    // earlier output.
    vktest::StderrCapture capture;
    Content::Load();
    return capture.Take();
  }
  static std::string SaveLog() {
    vktest::StderrCapture capture;
    Content::Save();
    return capture.Take();
  }
  static std::string Summary(const std::string& log) {
    const std::vector<std::string> lines = vktest::LinesWith(log, "content: save: ");
    // A run without a summary line gives an empty text, which fails the comparison in the test;
    // back() on an empty vector would be undefined.
    return lines.empty() ? std::string() : lines.back();
  }
};

// Compared byte for byte, so key order, indentation, the one-line empty lists and the final line
// break all count. A change to the writer needs the same change here.
constexpr const char* kCsFresh =
    "{\n"
    "  \"version\": 1,\n"
    "  \"note\": \"Content registry part of the save (licences and trophies of mod content). Keep it next to "
    "veldrakken.st.\",\n"
    "  \"licences\": {\n"
    "    \"species\": [],\n"
    "    \"weapons\": [],\n"
    "    \"maps\": []\n"
    "  },\n"
    "  \"trophies\": [],\n"
    "  \"trophyWeapons\": [],\n"
    "  \"orphans\": []\n"
    "}\n";

// The first Save comes before any Load and must leave no file, because writing then would replace
// a stored registry with the empty lists in memory.
TEST_P(ContentSaveFile, NothingIsWrittenBeforeTheFirstReadThenAFreshPlayersText) {
  Content::Save();
  EXPECT_FALSE(Port::IsFile(Path()));
  EXPECT_EQ(Summary(LoadLog()), "0/0/0 licences of added species/weapons/maps, 0 trophies of added species, 0 hidden, "
                                "0 restored, 0 kept aside");
  // A save that succeeds prints nothing.
  EXPECT_EQ(SaveLog(), "");
  EXPECT_EQ(vktest::ReadFile(Path()), kCsFresh);
  EXPECT_EQ(Path(), (dir_ / "docs") + "/veldrakken.content.json");
  // The next save keeps the previous file as the backup.
  Content::Save();
  EXPECT_EQ(vktest::ReadFile(Path() + ".bak"), kCsFresh);
  // A copy and not a reference, or the trophy would be compared with itself after the load.
  const TrophyItem before = Trophy(0);
  LoadLog();
  EXPECT_EQ(Trophy(0).ctype, before.ctype);
}

TEST_P(ContentSaveFile, ARoundTripKeepsLicencesTrophiesAndTheirOrder) {
  const int swift = AddSwift();
  LoadLog();
  // "old_species" is not defined in this run: a licence stays even when its species is not
  // installed. The set sorts its names, so the file lists it before "swift" although it is given
  // second here.
  Content::GetLicences().species = {"swift", "old_species"};
  Content::GetLicences().maps = {"lake"};
  // The trophy of the game's own species must not show in the file: the list expected below opens
  // and closes around the trophy of slot 3.
  PutTrophy(0, {OwnType(), 1, 2, 40, 1.0f, 10.0f});
  PutTrophy(3, {swift, 2, 1, 55, 1.1f, 22.5f}, 1);
  Content::Save();
  const std::string text = vktest::ReadFile(Path());
  EXPECT_NE(text.find("  \"licences\": {\n    \"species\": [\"old_species\", \"swift\"],\n    \"weapons\": [],\n"
                      "    \"maps\": [\"lake\"]\n  },\n"),
            std::string::npos)
      << text;
  // The scale is written with nine significant digits, 1.1f as 1.10000002, enough to read the
  // identical float back; the exact comparison after the load depends on it.
  EXPECT_NE(text.find("  \"trophies\": [{\n      \"species\": \"swift\",\n      \"type\": " + std::to_string(swift) +
                      ",\n      \"weapon\": 2,\n      \"phase\": 1,\n      \"score\": 55,\n"
                      "      \"scale\": 1.10000002,\n      \"range\": 22.5,\n      \"locked\": 1,\n"
                      "      \"slot\": 3\n    }],\n"),
            std::string::npos)
      << text;

  Content::GetLicences() = Content::Licences{};
  // 2/0/1 counts the two species licences, the uninstalled one included, no weapons and one map.
  EXPECT_EQ(Summary(LoadLog()), "2/0/1 licences of added species/weapons/maps, 1 trophies of added species, 0 hidden, "
                                "0 restored, 0 kept aside");
  EXPECT_EQ(Content::GetLicences().species, (std::set<std::string>{"old_species", "swift"}));
  EXPECT_EQ(Trophy(3).scale, 1.1f);
  Content::Save();
  // Saving what was just loaded gives the same bytes, so repeated starts do not alter the file.
  EXPECT_EQ(vktest::ReadFile(Path()), text);
}

TEST_P(ContentSaveFile, ATrophyFollowsItsSpeciesToANewType) {
  LoadLog();
  const int old = AddSwift();
  PutTrophy(5, {old, 0, 0, 70, 1.0f, 3.0f});
  Content::Save();
  // The registry is emptied but the trophy in slot 5 keeps its old type, which the filler takes
  // next. Without the repair the trophy would turn into a filler0.
  Content::Reset();
  const int now = AddSwift(1);  // another species took its type first
  ASSERT_EQ(now, old + 1);
  const std::string log = LoadLog();
  EXPECT_EQ(vktest::CountOf(log, "content: trophy 5 (swift): type " + std::to_string(old) + " -> " +
                                     std::to_string(now) + "\n"),
            1)
      << log;
  EXPECT_EQ(Trophy(5).ctype, now);
  // The type is held twice, in the profile and in the trophy room, and the repair has to change
  // both.
  EXPECT_EQ(profile()->trophyProfile.items[5].ctype, now);
}

TEST_P(ContentSaveFile, AMissingSpeciesHidesItsTrophyUntilItComesBack) {
  LoadLog();
  const int swift = AddSwift();
  // With slots 0 and 1 taken, slot 2 is both the trophy's former place and the lowest free one
  // when it comes back.
  PutTrophy(0, {OwnType(), 0, 0, 10, 1.0f, 1.0f});
  PutTrophy(1, {OwnType(), 0, 0, 11, 1.0f, 1.0f});
  PutTrophy(2, {swift, 3, 2, 99, 1.25f, 40.0f}, 1);
  Content::Save();

  Content::Reset();  // the mod is off
  std::string log = LoadLog();
  EXPECT_EQ(vktest::CountOf(log, "content: trophy 2 (swift, type " + std::to_string(swift) +
                                     ") hidden: its species is not installed\n"),
            1)
      << log;
  // A type of -1 marks the slot as empty. The lock of the room entry is cleared with it, so
  // nothing of the hidden trophy holds the place.
  EXPECT_EQ(Trophy(2).ctype, -1);
  EXPECT_EQ(profile()->trophyProfile.items[2].isLocked, 0);
  EXPECT_EQ(Content::Orphans().size(), 1u);
  // This save is made with the species gone, so the trophy has to move from the trophies list to
  // the orphans, or it would be lost here.
  Content::Save();
  EXPECT_NE(vktest::ReadFile(Path()).find("\"orphans\": [{\n      \"species\": \"swift\""), std::string::npos);

  ASSERT_EQ(AddSwift(), swift);  // and on again
  log = LoadLog();
  EXPECT_EQ(vktest::CountOf(log, "content: trophy of swift back in place 2\n"), 1) << log;
  // A trophy that returns from the orphans counts as restored, not among the trophies of added
  // species, so that number is 0.
  EXPECT_EQ(Summary(log), "0/0/0 licences of added species/weapons/maps, 0 trophies of added species, 0 hidden, "
                          "1 restored, 0 kept aside");
  const TrophyItem& back = Trophy(2);
  EXPECT_EQ(back.ctype, swift);
  EXPECT_EQ(back.weapon, 3);
  EXPECT_EQ(back.phase, 2);
  EXPECT_EQ(back.score, 99);
  EXPECT_EQ(back.scale, 1.25f);
  EXPECT_EQ(back.range, 40.0f);
  // The lock was cleared when the trophy was hidden, so the 1 can come only from the entry kept
  // aside.
  EXPECT_EQ(profile()->trophyProfile.items[2].isLocked, 1);
  EXPECT_TRUE(Content::Orphans().empty());
}

TEST_P(ContentSaveFile, FullSlotsKeepATrophyAside) {
  LoadLog();
  const int swift = AddSwift();
  PutTrophy(7, {swift, 0, 0, 50, 1.0f, 1.0f});
  Content::Save();
  Content::Reset();
  LoadLog();  // hidden
  // Fills all 24 slots, slot 7 included, so the hidden trophy finds no place when its species
  // returns.
  for (int i = 0; i < 24; ++i) PutTrophy(i, {OwnType(), 0, 0, i, 1.0f, 1.0f});
  Content::Save();
  ASSERT_EQ(AddSwift(), swift);
  const std::string log = LoadLog();
  // The species is installed but no slot is free: the trophy is neither restored nor dropped and
  // stays an orphan, which the next save writes again.
  EXPECT_EQ(Summary(log), "0/0/0 licences of added species/weapons/maps, 0 trophies of added species, 0 hidden, "
                          "0 restored, 1 kept aside");
  Content::Save();
  EXPECT_NE(vktest::ReadFile(Path()).find("\"orphans\": [{\n      \"species\": \"swift\""), std::string::npos);
}

TEST_P(ContentSaveFile, AnAddedWeaponIsTakenWhenTheTrophyIsMade) {
  LoadLog();
  ASSERT_TRUE(Define(Content::kWeapon, R"({"id": "long_rifle", "base": "rifle"})"));
  Content::Registry& r = Content::GetRegistry();
  const std::int32_t rifleSlot = r.weaponSlots[4];
  // Weapon number 4 now leads to the added rifle. The trophy stores just the number 4, so the
  // rifle's id has to be noted separately.
  r.weaponSlots[4] = Content::FindWeapon("long_rifle")->type;
  const TrophyItem made{OwnType(), 4, 1, 77, 1.5f, 12.0f};
  // Has to run while slot 4 still leads to long_rifle; once the slot is put back, the number 4
  // means the game's own weapon again.
  Content::NoteTrophyWeapon(made);
  r.weaponSlots[4] = rifleSlot;  // the next hunt's weapons
  // The trophy gets its slot after the note was taken; the note is then matched with it and
  // appears under slot 6.
  PutTrophy(6, made);
  Content::Save();
  const std::string text = vktest::ReadFile(Path());
  EXPECT_NE(text.find("\"trophyWeapons\": [{\n      \"slot\": 6,\n      \"weapon\": \"long_rifle\""), std::string::npos)
      << text;
  EXPECT_EQ(Content::TrophyWeapons()[6].weapon, "long_rifle");
  // Read back while the trophy matches; a new trophy in the slot drops it.
  LoadLog();
  EXPECT_EQ(Content::TrophyWeapons()[6].weapon, "long_rifle");
  // The score, 78 instead of 77, is the one difference from the noted trophy, and it is enough to
  // drop the weapon's name.
  PutTrophy(6, {OwnType(), 4, 1, 78, 1.5f, 12.0f});
  Content::Save();
  EXPECT_EQ(vktest::ReadFile(Path()).find("long_rifle"), std::string::npos);
}

TEST_P(ContentSaveFile, ATrophyKeptAsideBringsItsAddedWeaponBack) {
  // A mod's species taken with the mod's rifle, over two starts with the
  // mod off and one with it on again.
  auto install = [this] {
    const int swift = AddSwift();
    EXPECT_TRUE(Define(Content::kWeapon, R"({"id": "long_rifle", "base": "rifle", "name": "Long Rifle"})"));
    return swift;
  };
  LoadLog();
  const int swift = install();
  Content::Registry& r = Content::GetRegistry();
  const std::int32_t rifleSlot = r.weaponSlots[4];
  r.weaponSlots[4] = Content::FindWeapon("long_rifle")->type;
  const TrophyItem made{swift, 4, 1, 77, 1.5f, 12.0f};
  Content::NoteTrophyWeapon(made);
  r.weaponSlots[4] = rifleSlot;
  PutTrophy(0, made);
  Content::Save();
  ASSERT_STREQ(Content::TrophyLabel(0), "Long Rifle");

  // The second start reads a file that was itself written with the mod off, so the weapon's id
  // must pass through the orphan entry on load and on save.
  for (int start = 0; start < 2; ++start) {
    Content::Reset();  // the mod is off
    LoadLog();
    EXPECT_EQ(Content::TrophyLabel(0), nullptr);
    Content::Save();
  }
  ASSERT_EQ(install(), swift);
  const std::string log = LoadLog();
  EXPECT_EQ(vktest::CountOf(log, "content: trophy of swift back in place 0\n"), 1) << log;
  EXPECT_EQ(Content::TrophyWeapons()[0].weapon, "long_rifle");
  EXPECT_STREQ(Content::TrophyLabel(0), "Long Rifle");
  Content::Save();
  EXPECT_NE(vktest::ReadFile(Path()).find("\"slot\": 0,\n      \"weapon\": \"long_rifle\""), std::string::npos)
      << vktest::ReadFile(Path());
}

TEST_P(ContentSaveFile, ItemsOfTheWrongShapeAreSkipped) {
  const int swift = AddSwift();
  PutTrophy(0, {swift, 0, 0, 1, 1.0f, 1.0f});
  // Each wrong item fails in its own way: 5 is no text, "lake" is no list, slot 24 lies one past
  // the last slot, swift + 1 is not the type held in slot 0, and 7 is no object. The sound licence
  // beside them must still be read.
  vktest::WriteFile(Path(), "{\"licences\": {\"species\": [5, \"swift\"], \"maps\": \"lake\"},\n"
                            " // a comment, and a trailing comma\n"
                            " \"trophies\": [{\"slot\": 24, \"species\": \"swift\", \"type\": " +
                                std::to_string(swift) + "}, {\"slot\": 0, \"species\": \"swift\", \"type\": " +
                                std::to_string(swift + 1) + "}, 7],}");
  const std::string log = LoadLog();
  EXPECT_EQ(Content::GetLicences().species, std::set<std::string>{"swift"});
  EXPECT_TRUE(Content::GetLicences().maps.empty());
  // No item named slot 0's species, so it is kept aside.
  EXPECT_EQ(vktest::CountOf(log, "content: trophy 0 (unknown, type " + std::to_string(swift) + ") hidden"), 1) << log;
}

// A player's licence and trophy of an added species, saved twice (so that
// a backup exists), and what survives a failure.
class ContentSaveFaults : public ContentSaveFile {
 protected:
  // The load comes first because Save writes nothing before it. The second save turns the first
  // file into the backup, so main file and backup both hold the text in good_.
  void SetUp() override {
    ContentSaveFile::SetUp();
    if (IsSkipped()) return;
    LoadLog();
    swift_ = AddSwift();
    Content::GetLicences().species = {"swift"};
    PutTrophy(4, {swift_, 0, 0, 60, 1.0f, 2.0f});
    Content::Save();
    Content::Save();
    good_ = vktest::ReadFile(Path());
  }
  // A new run: nothing in memory; the file read again.
  std::string Restart() {
    // The licences are cleared so that those found later come from a file. The trophies stay, as
    // they belong to the profile.
    Content::GetLicences() = Content::Licences{};
    return LoadLog();
  }
  void ExpectSurvived(const std::string& log) {
    EXPECT_EQ(Content::GetLicences().species, std::set<std::string>{"swift"}) << log;
    EXPECT_EQ(Trophy(4).ctype, swift_) << log;
    // No line about a trophy means that none was moved, hidden or restored.
    EXPECT_EQ(vktest::LinesWith(log, "content: trophy").size(), 0u) << log;
  }
  int swift_ = -1;
  std::string good_;
};

TEST_P(ContentSaveFaults, AFileThatCannotBeWrittenLeavesTheOldOne) {
  // Marks the new state: had a failed save reached the main file, "later" would make it differ
  // from good_.
  Content::GetLicences().species.insert("later");
  // A folder in the place of the temporary file makes opening it fail.
  vktest::MakeDirs(Path() + ".tmp");
  std::string log = SaveLog();
  EXPECT_EQ(vktest::CountOf(log, "content: cannot write " + Port::NativePath(Path() + ".tmp") + ": "), 1) << log;
  std::filesystem::remove_all(Path() + ".tmp");
#ifndef _WIN32  // Windows has no device that refuses writes (/dev/full)
  // Opening this device works and writing to it fails, which tests an error that comes after the
  // open.
  std::filesystem::create_symlink("/dev/full", Path() + ".tmp");
  log = SaveLog();
  EXPECT_EQ(log, "content: cannot write " + Port::NativePath(Path() + ".tmp") + ": No space left on device\n");
  // symlink_status looks at the link itself; following it would find /dev/full, which exists
  // either way. The failed save has to remove its temporary file.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Path() + ".tmp")));
  // A folder under a file, which even root cannot write into.
  vktest::WriteFile(dir_ / "plain", "a file");
  Port::SetUserDataPath(dir_ / "plain/docs");
  log = SaveLog();
  EXPECT_NE(log.find("veldrakken.content.json.tmp: Not a directory"), std::string::npos) << log;
  // Path() follows the user data path, so it must lead back to the real folder before the old file
  // is compared.
  Port::SetUserDataPath(dir_ / "docs");
#endif
  EXPECT_EQ(vktest::ReadFile(Path()), good_);
  ExpectSurvived(Restart());
}

TEST_P(ContentSaveFaults, AFolderInTheFilesPlaceIsSaidOnceAndTheNextGoodWriteKeepsTheRun) {
  std::filesystem::remove(Path());
  vktest::MakeDirs(Path());
  std::string log = Restart();  // the backup is read
  ExpectSurvived(log);
  Content::GetLicences().species.insert("bought");
  log += SaveLog();
  log += SaveLog();
  // The log spans the restart and two failing saves, yet the message may appear once, so a lasting
  // fault does not repeat at every save.
  EXPECT_EQ(vktest::LinesWith(log, "content: cannot write " + Port::NativePath(Path()) + ": ").size(), 1u) << log;
  EXPECT_NE(log.find("is a folder"), std::string::npos) << log;
  // The folder taken away: the next save holds what was bought in the run.
  std::filesystem::remove_all(Path());
  EXPECT_EQ(SaveLog(), "");
  EXPECT_NE(vktest::ReadFile(Path()).find("\"bought\""), std::string::npos);
  // The restart clears the licences in memory, so "bought" must now come from the file.
  log = Restart();
  EXPECT_EQ(Content::GetLicences().species, (std::set<std::string>{"bought", "swift"})) << log;
  EXPECT_EQ(Trophy(4).ctype, swift_);
}

TEST_P(ContentSaveFaults, ATruncatedCorruptOrMissingFileGivesWayToItsBackup) {
  // The main file cut short, made of garbage, or missing.
  for (const std::string& damaged : {good_.substr(0, good_.size() / 2), std::string("\x01\x02garbage{{"), std::string()}) {
    SCOPED_TRACE(damaged);
    // A leftover from the round before could otherwise pass for the file this round should set
    // aside.
    std::filesystem::remove(Path() + ".damaged");
    if (damaged.empty()) {
      std::filesystem::remove(Path());
    } else {
      vktest::WriteFile(Path(), damaged);
    }
    // Each round starts with a sound backup, whatever the last save of the round before did to it.
    vktest::WriteFile(Path() + ".bak", good_);
    const std::string log = Restart();
    const std::string said = damaged.empty() ? " is missing, its backup is read"
                                             : " is damaged (JSON syntax error on line ";
    EXPECT_EQ(vktest::CountOf(log, "content: " + Port::NativePath(Path()) + said), 1) << log;
    ExpectSurvived(log);
    // The next save writes the file again; a damaged one is kept aside
    // first, and the sound backup stays.
    Content::Save();
    // Memory was filled from the backup, so the rewritten file equals the text before the damage.
    EXPECT_EQ(vktest::ReadFile(Path()), good_);
    if (!damaged.empty()) {
      EXPECT_EQ(vktest::ReadFile(Path() + ".bak"), good_);
      EXPECT_EQ(vktest::ReadFile(Path() + ".damaged"), damaged);
    }
  }
}

TEST_P(ContentSaveFaults, WithNeitherFileReadableTrophiesStayAndTheFileIsKeptAside) {
  vktest::WriteFile(Path(), "{\"licences\": ");
  std::filesystem::remove(Path() + ".bak");
  const std::string log = Restart();
  EXPECT_EQ(vktest::CountOf(log, "content: " + Port::NativePath(Path()) + ": JSON syntax error on line 1"), 1) << log;
  EXPECT_NE(log.find("(licences of mod content are lost)"), std::string::npos) << log;
  // An unreadable file says nothing about the trophies, so they stay where they are. A readable
  // file that does not name a trophy hides it instead.
  EXPECT_EQ(Trophy(4).ctype, swift_);
  EXPECT_TRUE(Content::Orphans().empty());
  vktest::StderrCapture capture;
  Content::Save();
  // The messages of this save are not checked, merely kept out of the test output.
  capture.Take();
  EXPECT_EQ(vktest::ReadFile(Path() + ".damaged"), "{\"licences\": ");
}

INSTANTIATE_TEST_SUITE_P(Games, ContentSaveFile, ::testing::ValuesIn(vktest::kGames), vktest::GameName());
// The derived fixture is a suite of its own and does not repeat the tests of its base, so it needs
// its own instantiation.
INSTANTIATE_TEST_SUITE_P(Games, ContentSaveFaults, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
