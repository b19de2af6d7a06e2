/*
 * Checks how a player's profile is saved and loaded by writing real files, patching bytes at fixed
 * offsets, and comparing the file, the state in memory and the lines logged to stderr. The file is
 * a 52-byte header, a profile record, a trophy record at 684, a tag at 1360, an items record at
 * 1364, a time stamp and a block of zeros. A save moves the previous file to .bak, and a file
 * found damaged is kept under .damaged. The tests share one profile and one settings store, so
 * most reset the profile before a load to prove that the values came from disk.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Core/ProfileCipher.h"
#include "Core/SettingsManager.h"
#include "Port/Content/Content.h"
#include "Port/System/Paths.h"
#include "ProfileFixture.h"

using SaveGameTest = ProfileFixture;

namespace {

// The type of the argument decides how many bytes are overwritten: 0.3f, 0u and a plain 2 each
// replace four. The string is not grown, so offset plus size must lie within it.
template <typename T>
void Put(std::string& bytes, std::size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Copies the bytes out instead of casting a pointer, so an offset needs no alignment. The range is
// not checked; callers make sure of the file size first.
template <typename T>
T Get(const std::string& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The records compared without their check fields.
bool SameProfile(const PlayerProfile& a, const PlayerProfile& b) { return std::memcmp(&a, &b, 628) == 0; }
// The trophy record takes 676 bytes in the file, from 684 to 1360, so 672 stops just before its
// last four.
bool SameTrophies(const PlayerTrophyProfile& a, const PlayerTrophyProfile& b) {
  return std::memcmp(&a, &b, 672) == 0;
}

}  // namespace

TEST_P(SaveGameTest, RoundTripThroughTheSaveFile) {
  // The records are filled and copied before the save, so that the copies can serve as the
  // reference after everything in memory has been cleared.
  FillProfile();
  firstLaunch = true;
  const PlayerProfile profileBefore = profile()->playerProfile;
  const PlayerTrophyProfile trophiesBefore = profile()->trophyProfile;
  const PlayerProfileItemsStatus itemsBefore = profile()->itemsStatus;
  // The content file is removed first, so finding it afterwards proves that this save wrote it.
  std::remove(Content::SaveFilePath().c_str());
  saves()->SaveGame();
  EXPECT_TRUE(Port::IsFile(Content::SaveFilePath()));  // written after the save file
  const std::int32_t savedTimestamp = profile()->timestamp;
  EXPECT_GT(savedTimestamp, 0);

  const std::string file = vktest::ReadFile(savePath());
  // The two sizes differ by 20 bytes, all of them in the items record: 144 bytes with game 0 and
  // 124 with the other. What follows it shifts by the same 20, so the time stamp is at 1508 or
  // 1488.
  ASSERT_EQ(file.size(), game() == 0 ? 47672u : 47652u);
  EXPECT_EQ(Get<std::uint32_t>(file, 0), 2u);
  EXPECT_EQ(Get<float>(file, 4), 0.8f);
  EXPECT_EQ(Get<float>(file, 8), 2.0f);
  // This and the next two are four-byte integers in the header, which is plain; the enciphered
  // part starts with the profile record at 52.
  EXPECT_EQ(Get<std::int32_t>(file, 32), 1);  // firing method
  EXPECT_EQ(Get<std::int32_t>(file, 44), 1);
  EXPECT_EQ(Get<std::int32_t>(file, 48), 1);
  EXPECT_EQ(Get<std::uint32_t>(file, 1360), 0xAB5DCF87u);
  EXPECT_EQ(Get<std::int32_t>(file, game() == 0 ? 1508 : 1488), savedTimestamp);
  EXPECT_NE(Get<std::int32_t>(file, 52), profileBefore.score);  // enciphered
  // The mark at byte 624 of the profile record can be read without deciphering the record.
  EXPECT_EQ(Get<std::uint8_t>(file, 52 + 624), 2);               // the plain format mark
  // The search starts just after the time stamp, so everything from there to the end of the file
  // has to be zero.
  EXPECT_EQ(file.find_first_not_of('\0', game() == 0 ? 1512 : 1492), std::string::npos);
  if (game() == 0) {
    EXPECT_EQ(Get<std::int32_t>(file, 1364 + 136), 0x5A5A);  // the plain flags word
  }

  // Everything the load should restore is cleared first. Without this the checks below would pass
  // on values left over from before the save.
  profile()->ResetProfile();
  profile()->timestamp = 0;
  firstLaunch = false;
  profile()->profileValid = false;
  {
    vktest::StderrCapture log;
    EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
    EXPECT_EQ(vktest::LinesWith(log.Take(), "content: save: ").size(), 1u);  // read after the save file
  }
  EXPECT_TRUE(SameProfile(profile()->playerProfile, profileBefore));
  // After a load the check field in memory holds all ones, whatever the file carried.
  EXPECT_EQ(profile()->playerProfile.check, 0xFFFFFFFFu);
  EXPECT_TRUE(SameTrophies(profile()->trophyProfile, trophiesBefore));
  EXPECT_EQ(profile()->trophyProfile.items[1].isLocked, 1);
  // The items record differs in size between the games, so the length comes from the game's row,
  // less the four bytes of its check.
  EXPECT_EQ(std::memcmp(&profile()->itemsStatus, &itemsBefore, row().itemsRecordSize - 4), 0);
  EXPECT_EQ(profile()->timestamp, savedTimestamp);
  EXPECT_TRUE(profile()->profileValid);
  EXPECT_TRUE(firstLaunch);
}

// A save an earlier build wrote with counts that had wrapped, or passed
// their bound: read back as 0 (or the bound), each with a line, and saved
// so from then on.
TEST_P(SaveGameTest, CountsOutsideTheirBoundsAreReadWithin) {
  // A reference into the live profile, so it shows the values after each reset and load without
  // being fetched again.
  PlayerProfile& p = profile()->playerProfile;
  const struct {
    std::int32_t credits, relocations, resupplies;
    std::int32_t heldCredits, heldRelocations, heldResupplies;
    int lines;
  } cases[] = {
      {-2147483647 - 1, -5, 2000000, 0, 0, 999999, 3},
      {2147483647, 999999, 0, 999999999, 999999, 0, 1},
      {999999999, 0, 999999, 999999999, 0, 999999, 0},
  };
  // In the first case -2147483648 and -5 become 0 and 2000000 becomes 999999, which makes three
  // lines. In the second only 2147483647 is out of range and is cut to 999999999. The third sits
  // exactly on the bounds and must pass silently.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.credits);
    p.score = c.credits;
    p.relocates = c.relocations;
    p.resupplies = c.resupplies;
    saves()->SaveGame();
    profile()->ResetProfile();
    // The capture starts after the save, so the count covers only lines written by the load.
    vktest::StderrCapture capture;
    ASSERT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
    const std::string log = capture.Take();
    EXPECT_EQ(p.score, c.heldCredits);
    EXPECT_EQ(p.relocates, c.heldRelocations);
    EXPECT_EQ(p.resupplies, c.heldResupplies);
    EXPECT_EQ(vktest::CountOf(log, "profile: the saved "), c.lines) << log;
    if (c.credits < 0) EXPECT_EQ(vktest::CountOf(log, "profile: the saved credits -2147483648 are read as 0"), 1) << log;
  }
}

// Two saves leave 222 in the main file and 111 in the backup, so the score tells which of the two
// a load has read.
TEST_P(SaveGameTest, BackupRoad) {
  profile()->playerProfile.score = 111;
  saves()->SaveGame();
  profile()->playerProfile.score = 222;
  saves()->SaveGame();
  ASSERT_TRUE(Port::IsFile(savePath() + ".bak"));

  // No main file: the backup is read.
  std::string main = vktest::ReadFile(savePath());
  // The main file's bytes are kept in memory before it is removed, because the next step writes
  // them back with one bit changed.
  std::remove(savePath().c_str());
  EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
  EXPECT_EQ(profile()->playerProfile.score, 111);

  // A damaged main file next to a good backup: the backup is read, and the
  // next save keeps it as the backup instead of the damaged file.
  main[52 + 100] ^= 0x40;
  vktest::WriteFile(savePath(), main);
  profile()->ResetProfile();
  {
    vktest::StderrCapture log;
    EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
    EXPECT_NE(log.Take().find("Save game file '" + Port::NativePath(savePath()) +
                              "' is damaged (a record fails its check), reading its backup .bak file."),
              std::string::npos);
  }
  EXPECT_EQ(profile()->playerProfile.score, 111);
  // 111 + 5 gives 116, a value neither file holds yet, so the later loads can tell the new main
  // file from the backup.
  profile()->playerProfile.score += 5;
  saves()->SaveGame();
  EXPECT_EQ(vktest::ReadFile(savePath() + ".damaged"), main) << "the damaged file is kept before the save";
  profile()->ResetProfile();
  EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
  EXPECT_EQ(profile()->playerProfile.score, 116);
  // With the new main file gone, the load has to take the backup. It would find 222 or fail if the
  // save had moved the damaged file over the good backup.
  std::remove(savePath().c_str());
  profile()->ResetProfile();
  EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
  EXPECT_EQ(profile()->playerProfile.score, 111);  // the good backup survived
}

TEST_P(SaveGameTest, DamagedFilesGiveAFreshProfile) {
  profile()->playerProfile.score = 700;
  saves()->SaveGame();
  const std::string good = vktest::ReadFile(savePath());
  // No backup may be left, or the load would recover from it and report Loaded.
  std::remove((savePath() + ".bak").c_str());

  struct Case {
    const char* what;
    std::string bytes;
  };
  // A single missing byte at the very end, in the zero block, is enough for the file to be
  // refused: the length has to match exactly, even though every record is whole.
  std::string noReserved = good.substr(0, good.size() - 1);
  const Case cases[] = {
      {"1000 bytes", good.substr(0, 1000)},
      {"reserved block cut", noReserved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vktest::WriteFile(savePath(), c.bytes);
    // 1 is neither the saved 700 nor the fresh 50, so reading 50 afterwards shows that the failed
    // load itself reset the profile.
    profile()->playerProfile.score = 1;
    vktest::StderrCapture log;
    EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Corrupted);
    EXPECT_NE(log.Take().find("Save game file '" + Port::NativePath(savePath()) + "' (or its backup) is corrupted!"),
              std::string::npos);
    EXPECT_EQ(profile()->playerProfile.score, 50);
  }

  // Nothing at all.
  std::remove(savePath().c_str());
  vktest::StderrCapture log;
  // A missing file is reported apart from a damaged one: NotExists here, Corrupted above.
  EXPECT_EQ(saves()->LoadGame(), SaveGameManager::NotExists);
  EXPECT_NE(log.Take().find("(or its backup) not exists."), std::string::npos);
}

TEST_P(SaveGameTest, EarlierFormatAndBrokenRecords) {
  FillProfile();
  saves()->SaveGame();
  std::remove((savePath() + ".bak").c_str());
  const std::string good = vktest::ReadFile(savePath());
  // The first byte after the time stamp, which is four bytes past 1508 or 1488.
  const std::size_t end = game() == 0 ? 1512 : 1492;

  // The earlier format ends after the time stamp.
  std::string earlier = good.substr(0, end);
  // The first word has to change together with the length. A file cut here that keeps the current
  // word is not what this case is about.
  Put(earlier, 0, 0x3E4BC6A8u);
  vktest::WriteFile(savePath(), earlier);
  profile()->ResetProfile();
  EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
  EXPECT_EQ(profile()->playerProfile.score, 1234);

  // A wrong items tag: profile and trophies load, the item states stay fresh.
  std::string noTag = good;
  Put(noTag, 1360, 0u);
  vktest::WriteFile(savePath(), noTag);
  profile()->ResetProfile();
  {
    vktest::StderrCapture log;
    EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
    EXPECT_NE(log.Take().find("Items data not found in save game file"), std::string::npos);
  }
  EXPECT_EQ(profile()->playerProfile.score, 1234);
  EXPECT_EQ(profile()->trophyProfile.items[1].isLocked, 1);
  // The profile and trophy records are still taken from the file; only the items fall back, so
  // area 2 is locked as in a fresh profile.
  EXPECT_FALSE(profile()->IsAreaUnlocked(2));

  // Broken records with no backup: each reader's fallback, and the load still succeeds.
  std::string broken = good;
  // One flipped bit in byte 8 of each record makes that record fail its check, while the length,
  // the header and the tag stay right.
  broken[52 + 8] ^= 1;      // profile
  broken[684 + 8] ^= 1;     // trophy room
  broken[1364 + 8] ^= 1;    // items
  vktest::WriteFile(savePath(), broken);
  profile()->ResetProfile();
  // Set after the reset, so the trophy reader's fallback has something to clear; a reader that
  // merely left the room alone would fail the check for 0 below.
  profile()->trophyProfile.items[3].isLocked = 1;
  {
    vktest::StderrCapture log;
    EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
    EXPECT_NE(log.Take().find("not valid profile !"), std::string::npos);
  }
  // The result is Loaded although the score is back at 50. Callers cannot take Loaded to mean that
  // the records were sound.
  EXPECT_EQ(profile()->playerProfile.score, 50);
  EXPECT_EQ(profile()->trophyProfile.items[3].isLocked, 0);
  EXPECT_FALSE(profile()->IsAreaUnlocked(2));
  EXPECT_TRUE(profile()->IsAreaUnlocked(0));
}

TEST_P(SaveGameTest, HeaderWordsOutOfRangeNeverCostTheProfile) {
  profile()->playerProfile.score = 700;
  saves()->SaveGame();
  const std::string good = vktest::ReadFile(savePath());
  std::remove((savePath() + ".bak").c_str());
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint32_t bits;
  };
  // The sensitivity cases come before the version cases for a reason: settings last through the
  // loop, and a load that finds the file's good 2.0 may store it, after which HasSetting would be
  // true for any sensitivity case that followed.
  const Case cases[] = {
      {"camera sensitivity 0", 8, 0x00000000u},
      {"camera sensitivity -1", 8, 0xBF800000u},
      {"camera sensitivity NaN", 8, 0x7FC00000u},
      {"version word 0", 0, 0u},
      {"version word negative as a float", 0, 0xFFFFFFFFu},
  };
  SettingsManager& settings = SettingsManager::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case patches a new copy of the good file, so only one word is wrong at a time.
    std::string bytes = good;
    Put(bytes, c.offset, c.bits);
    vktest::WriteFile(savePath(), bytes);
    profile()->ResetProfile();
    EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
    EXPECT_EQ(profile()->playerProfile.score, 700);
    if (c.offset == 8) EXPECT_FALSE(settings.HasSetting("camera_sensitivity")) << "an implausible one is not taken";
  }
}

TEST_P(SaveGameTest, SensitivityOfZeroOrBelowIsSavedAsTheDefault) {
  SettingsManager& settings = SettingsManager::GetInstance();
  for (float typed : {0.0f, -3.0f}) {
    SCOPED_TRACE(typed);
    // The setting is present before the save, so two rules meet here: the header gets the default
    // in place of the typed value, and the load must not copy that default back over the setting.
    settings.SetFloat("camera_sensitivity", typed);
    profile()->playerProfile.score = 800;
    // The pause save and the final save of a run, then the next run.
    saves()->SaveGame();
    // The second save turns the first into the backup, so a bad header would by now be in both
    // files.
    saves()->SaveGame();
    EXPECT_EQ(Get<float>(vktest::ReadFile(savePath()), 8), 2.0f);
    profile()->ResetProfile();
    EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
    EXPECT_EQ(profile()->playerProfile.score, 800);
    EXPECT_EQ(settings.GetFloat("camera_sensitivity", 1.0f), typed) << "the setting itself stays as typed";
  }
}

TEST_P(SaveGameTest, DamagedSaveWithoutAGoodBackupIsKeptAside) {
  // The first is a sound save and the second the same kind of file with records that fail their
  // checks; both are kept as bytes so that the cases can restore them.
  const auto [good, badRecords] = SavedAndDamaged();
  struct Case {
    const char* what;
    std::string main;
    const char* backup;  // nullptr: none
    SaveGameManager::LoadGameResult result;
  };
  // Failing records and a wrong length end differently: the first gives Loaded with a fresh
  // profile, the second Corrupted. Both have to mark the file as damaged, or the next save would
  // replace the player's only copy.
  const Case cases[] = {
      {"records fail their checks, no backup", badRecords, nullptr, SaveGameManager::Loaded},
      {"cut short, no backup", good.substr(0, 1000), nullptr, SaveGameManager::Corrupted},
      {"cut short, damaged backup", good.substr(0, 2000), "not a save", SaveGameManager::Corrupted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files left by the previous case are cleared, so the .damaged file checked below has to come
    // from this one.
    std::remove((savePath() + ".damaged").c_str());
    std::remove((savePath() + ".bak").c_str());
    vktest::WriteFile(savePath(), c.main);
    if (c.backup) vktest::WriteFile(savePath() + ".bak", c.backup);
    profile()->ResetProfile();
    EXPECT_EQ(saves()->LoadGame(), c.result);
    EXPECT_EQ(profile()->playerProfile.score, 50);
    {
      vktest::StderrCapture log;
      saves()->SaveGame();
      EXPECT_NE(log.Take().find("The damaged file '" + Port::NativePath(savePath()) + "' is kept as '" +
                                Port::NativePath(savePath() + ".damaged") + "'."),
                std::string::npos);
    }
    // The main file is good by now. This second save must rotate it as usual and leave .damaged
    // with the bytes of the case.
    saves()->SaveGame();
    EXPECT_EQ(vktest::ReadFile(savePath() + ".damaged"), c.main);
    EXPECT_EQ(vktest::ReadFile(savePath()).size(), good.size());
  }
}

TEST_P(SaveGameTest, DamagedBackupOfAMissingSaveIsKeptAside) {
  const auto [good, badRecords] = SavedAndDamaged();
  struct Case {
    const char* what;
    std::string backup;
    SaveGameManager::LoadGameResult result;
  };
  // Here the only file is the backup, so its damage decides the result: Corrupted for the short
  // one, Loaded with a fresh profile for the failing records.
  const Case cases[] = {
      {"cut short", good.substr(0, 1000), SaveGameManager::Corrupted},
      {"records fail their checks", badRecords, SaveGameManager::Loaded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string backup = savePath() + ".bak";
    std::remove(savePath().c_str());
    // The backup has a .damaged name of its own, separate from the one the main file uses.
    std::remove((backup + ".damaged").c_str());
    vktest::WriteFile(backup, c.backup);
    profile()->ResetProfile();
    EXPECT_EQ(saves()->LoadGame(), c.result);
    EXPECT_EQ(profile()->playerProfile.score, 50);
    {
      vktest::StderrCapture log;
      saves()->SaveGame();
      const std::string text = log.Take();
      EXPECT_NE(text.find("The damaged file '" + Port::NativePath(backup) + "' is kept as '" +
                          Port::NativePath(backup + ".damaged") + "'."),
                std::string::npos)
          << text;
    }
    // The next save's rotation finds no damaged backup to remove.
    saves()->SaveGame();
    EXPECT_EQ(vktest::ReadFile(backup + ".damaged"), c.backup);
    // Two saves after the damage, both names hold a full file again: the first save wrote the main
    // file and the second moved it to .bak.
    EXPECT_EQ(vktest::ReadFile(savePath()).size(), good.size());
    EXPECT_EQ(vktest::ReadFile(backup).size(), good.size());
  }
}

TEST_P(SaveGameTest, AFolderInTheSavesPlaceIsSaidOnceAndNothingIsWritten) {
  // The second round takes only the backup's place. The main file written at the end of the first
  // round is then an ordinary file, and saving must still be refused.
  for (const std::string taken : {savePath(), savePath() + ".bak"}) {
    SCOPED_TRACE(taken);
    // The inner folder keeps the outer one from being empty, so a plain remove cannot clear it out
    // of the way.
    vktest::MakeDirs(taken + "/inside");
    vktest::StderrCapture log;
    saves()->LoadGame();
    std::remove(Content::SaveFilePath().c_str());
    // One load and three saves meet the same obstacle, yet the line is expected once in all.
    for (int save = 0; save < 3; ++save) saves()->SaveGame();
    const std::string text = log.Take();
    EXPECT_EQ(vktest::CountOf(
                  text, "'" + Port::NativePath(taken) + "' is not a file: nothing is read from it or saved there."),
              1)
        << text;
    EXPECT_EQ(text.find("Failed to save save game"), std::string::npos) << text;
    EXPECT_FALSE(Port::IsFile(savePath() + ".tmp"));
    EXPECT_FALSE(Port::IsFile(Content::SaveFilePath()));

    std::filesystem::remove_all(taken);
    // No new load is needed once the folder is gone: the refusal is checked again at each save and
    // does not last.
    saves()->SaveGame();
    EXPECT_EQ(vktest::ReadFile(savePath()).size(), SaveFileLayout::CurrentFileSize(game()));
  }
}

TEST_P(SaveGameTest, HeaderSettingsFillOnlyMissingOnes) {
  saves()->SaveGame();
  std::string file = vktest::ReadFile(savePath());
  // The volume and the lefty mode test opposite sides of the rule: the first is already set to 0.5
  // and must win over the file's 0.3, the second is absent and must be taken from the file.
  Put(file, 4, 0.3f);         // sound volume
  Put(file, 16, 2);           // graphics preset
  Put(file, 40, 1);           // lefty mode
  vktest::WriteFile(savePath(), file);
  SettingsManager& settings = SettingsManager::GetInstance();
  settings.SetFloat("sound_volume", 0.5f);
  // If the setting were already there, finding it true after the load would prove nothing.
  ASSERT_FALSE(settings.HasSetting("lefty_mode"));
  EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
  EXPECT_EQ(settings.GetFloat("sound_volume", 0.0f), 0.5f);
  EXPECT_TRUE(settings.GetBool("lefty_mode", false));
  // The fallbacks given to the getters differ from the expected values, so a setting that was not
  // stored fails the check.
  EXPECT_EQ(settings.GetInt("graphics_preset", -1), 2);
  EXPECT_EQ(settings.GetFloat("camera_sensitivity", 0.0f), 2.0f);
}

TEST_P(SaveGameTest, TemporaryFileThatCannotBeMadeChangesNothing) {
  profile()->playerProfile.score = 300;
  saves()->SaveGame();
  // The second save is what creates a backup, so that both files can be compared below.
  saves()->SaveGame();
  const std::string main = vktest::ReadFile(savePath());
  const std::string backup = vktest::ReadFile(savePath() + ".bak");
  vktest::MakeDirs(savePath() + ".tmp");  // a folder in the way
  std::remove(Content::SaveFilePath().c_str());
  profile()->playerProfile.score = 999;
  vktest::StderrCapture log;
  saves()->SaveGame();
  std::string text = log.Take();
  EXPECT_NE(text.find("Cannot save game to temporary file '" + Port::NativePath(savePath()) + ".tmp'!"),
            std::string::npos)
      << text;
  EXPECT_EQ(vktest::ReadFile(savePath()), main);
  EXPECT_EQ(vktest::ReadFile(savePath() + ".bak"), backup);
  // The content file is written after the save file, so a save that stops at the temporary file
  // must not leave one.
  EXPECT_FALSE(Port::IsFile(Content::SaveFilePath()));
#ifndef _WIN32
  // The line says why: here and in a folder that even root cannot write into.
  EXPECT_NE(text.find(".tmp'! (Is a directory)"), std::string::npos) << text;
  // A path that leads through an ordinary file fails for every user, whereas write permissions
  // would not stop root.
  vktest::WriteFile(savePath() + ".plain", "a file");
  Port::SetUserDataPath(savePath() + ".plain/saves");
  vktest::StderrCapture again;
  saves()->SaveGame();
  text = again.Take();
  EXPECT_NE(text.find("Cannot save game to temporary file '" +
                      Port::NativePath(savePath() + ".plain/saves/veldrakken.st.tmp") +
                      "'! "
                      "(Not a directory)"),
            std::string::npos)
      << text;
#endif
}

TEST_P(SaveGameTest, KeyTemplateComesFromTheSettings) {
  SettingsManager& settings = SettingsManager::GetInstance();
  // The save and the load both take the template from the settings, so a file can be read back
  // only while the same template is set.
  settings.SetString(kProfileKeyTemplateSetting, "MyOwnSaveKey(%lu)-1234");
  profile()->playerProfile.score = 4321;
  saves()->SaveGame();
  profile()->ResetProfile();
  EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
  EXPECT_EQ(profile()->playerProfile.score, 4321);

  // The default template cannot read that file.
  settings.SetString(kProfileKeyTemplateSetting, ProfileCipher_DefaultKeyTemplate());
  profile()->ResetProfile();
  // With the other template the profile record fails its check. The load treats it as any broken
  // record: Loaded, with the fresh score of 50.
  EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
  EXPECT_EQ(profile()->playerProfile.score, 50);
}

namespace {

// The old mobile file: a 56-byte header and the enciphered old record,
// changed by the caller before it is enciphered.
std::string OldSaveFile(void (*change)(OldPlayerProfile&) = nullptr) {
  // 680 bytes are the 56-byte header plus a record of 624.
  std::string bytes(680, '\0');
  Put(bytes, 4, 0.25f);  // sound volume
  Put(bytes, 8, 3.0f);   // camera sensitivity
  Put(bytes, 16, 2);     // graphics preset: not taken
  Put(bytes, 28, 1);     // invert y
  Put(bytes, 44, 1);     // profile valid
  Put(bytes, 48, 1);     // first launch
  // The braces zero the whole record, so fields that are not set below have a known value when it
  // is enciphered.
  OldPlayerProfile old{};
  old.score = 640;
  old.arcadeScore = 3;
  old.timePlayed = 3600.0f;
  old.pathTraveled = 42.5f;
  old.shotsMade = 12;
  old.shotsSucceed = 9;
  old.areasFlags = 3;
  old.dinosFlags = 0x7FFF;
  for (int i = 0; i < kTrophySlotCount; ++i) {
    // Slots 0 to 14 get types 16 to 30 and the rest -1 for empty. The score is 30 + i, which is
    // how slot 4 comes to hold 34.
    old.trophies[i] = {i < 15 ? 16 + i : -1, 1, 2, 30 + i, 1.0f, 20.0f};
  }
  if (change) change(old);
  // The check is computed here, so every change to the record has to be made before this call; a
  // later one would make the file count as damaged.
  EncryptProfileRecord(&old, 624, 77, 620);
  // Copies the size of the struct, so the struct has to be exactly 624 bytes or the copy no longer
  // ends with the file.
  std::memcpy(bytes.data() + 56, &old, sizeof old);
  return bytes;
}

}  // namespace

TEST_P(SaveGameTest, OldMobileFileIsImportedOnce) {
  vktest::WriteFile(dir_ / "VeldrakkenData.dt", OldSaveFile());
  if (game() == 0) {
    // With game 0 the old file is not looked at, so a load without a save file reports that none
    // exists.
    EXPECT_EQ(saves()->LoadGame(), SaveGameManager::NotExists);
    return;
  }
  {
    vktest::StderrCapture log;
    EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
    EXPECT_NE(log.Take().find("Very old file data in file '" + Port::NativePath(dir_ / "VeldrakkenData.dt") + "'."),
              std::string::npos);
  }
  const PlayerProfile& p = profile()->playerProfile;
  EXPECT_EQ(p.score, 640);
  EXPECT_EQ(p.arcadeScore, 3);
  EXPECT_EQ(p.timePlayed, 3600.0f);
  EXPECT_EQ(p.pathTraveled, 42.5f);
  EXPECT_EQ(p.shotsSucceed, 9);
  EXPECT_EQ(p.dinosFlags, 0x7FFFu);
  // The old record is built without these two counts, and the import starts each at 1.
  EXPECT_EQ(p.relocates, 1);
  EXPECT_EQ(p.resupplies, 1);
  // The import adds 100 to each type, so 16 becomes 116 and 30 becomes 130, while the -1 of an
  // empty slot stays as it is.
  for (int i = 0; i < kTrophySlotCount; ++i) EXPECT_EQ(p.trophies[i].ctype, i < 15 ? 116 + i : -1) << i;
  EXPECT_EQ(p.trophies[4].score, 34);
  EXPECT_EQ(p.formatMark, 2);
  SettingsManager& settings = SettingsManager::GetInstance();
  EXPECT_EQ(settings.GetFloat("sound_volume", 0.0f), 0.25f);
  EXPECT_EQ(settings.GetFloat("camera_sensitivity", 0.0f), 3.0f);
  EXPECT_TRUE(settings.GetBool("camera_invert_y", false));
  EXPECT_FALSE(settings.HasSetting("graphics_preset"));
  EXPECT_TRUE(firstLaunch);

  // Once saved, the save file is what later runs read.
  profile()->playerProfile.score += 10;
  saves()->SaveGame();
  profile()->ResetProfile();
  vktest::StderrCapture log;
  EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
  EXPECT_EQ(log.Take().find("Very old file data"), std::string::npos);
  EXPECT_EQ(profile()->playerProfile.score, 650);
  // A second import on top of the first would have shifted the type again, to 216.
  EXPECT_EQ(profile()->playerProfile.trophies[0].ctype, 116);

  // A damaged old file is not imported.
  std::remove(savePath().c_str());
  // Both the save file and its backup have to go before the old file is considered.
  std::remove((savePath() + ".bak").c_str());
  std::string damaged = OldSaveFile();
  damaged[56 + 10] ^= 1;
  vktest::WriteFile(dir_ / "VeldrakkenData.dt", damaged);
  // Unlike a save file with a broken record, which still gives Loaded, an old file that fails its
  // check gives Corrupted.
  EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Corrupted);
  EXPECT_EQ(profile()->playerProfile.score, 50);
}

TEST_P(SaveGameTest, OldTrophyTypesBeyondTheRangeLeaveTheirSlotEmpty) {
  if (game() == 0) GTEST_SKIP() << "only the second game had the old mobile file";
  vktest::WriteFile(dir_ / "VeldrakkenData.dt", OldSaveFile([](OldPlayerProfile& old) {
                      // The three values surround the overflow of adding 100: INT32_MAX - 100
                      // still fits and gives exactly INT32_MAX, while INT32_MAX - 99 and above
                      // would pass the range and leave the slot empty with -1.
                      old.trophies[20].ctype = INT32_MAX;
                      old.trophies[21].ctype = INT32_MAX - 99;
                      old.trophies[22].ctype = INT32_MAX - 100;
                    }));
  EXPECT_EQ(saves()->LoadGame(), SaveGameManager::Loaded);
  const PlayerProfile& p = profile()->playerProfile;
  EXPECT_EQ(p.trophies[20].ctype, -1);
  EXPECT_EQ(p.trophies[21].ctype, -1);
  EXPECT_EQ(p.trophies[22].ctype, INT32_MAX);
  // An ordinary neighbour, 30 + 100, shows that the refused slots do not disturb the others.
  EXPECT_EQ(p.trophies[14].ctype, 130);
}

// A run whose first save comes before the save file was read.
class SaveBeforeLoad : public ProfileFixture {
 protected:
  bool ReadsTheSaveFirst() const override { return false; }
};

TEST_P(SaveBeforeLoad, WritesNothingUntilTheSaveFileWasRead) {
  // The content is no valid save, so the load further down fails on it and the following save has
  // to set it aside.
  const std::string players = "the player's own save, " + std::string(800, '\x33');
  vktest::WriteFile(savePath(), players);
  {
    vktest::StderrCapture log;
    saves()->SaveGame();
    EXPECT_NE(log.Take().find("The save file has not been read yet, the game is not saved."), std::string::npos);
  }
  profile()->UnlockArea(1);
  // The unlock takes effect in memory even though nothing may be written to disk yet.
  EXPECT_TRUE(profile()->IsAreaUnlocked(1));
  EXPECT_EQ(vktest::ReadFile(savePath()), players);
  EXPECT_FALSE(Port::IsFile(savePath() + ".bak"));
  EXPECT_FALSE(Port::IsFile(savePath() + ".tmp"));

  // What allows saving is that a load was tried, not that it succeeded: this one meets an
  // unreadable file.
  saves()->LoadGame();
  saves()->SaveGame();
  EXPECT_EQ(vktest::ReadFile(savePath()).size(), SaveFileLayout::CurrentFileSize(game()));
  EXPECT_EQ(vktest::ReadFile(savePath() + ".damaged"), players) << "and the unreadable one is kept";
}

// Without these two lines the parameterised tests have no games to run with. Each body runs once
// for every entry in kGames, and game() tells it which one is current.
INSTANTIATE_TEST_SUITE_P(BothGames, SaveGameTest, ::testing::ValuesIn(vktest::kGames), vktest::GameName());
INSTANTIATE_TEST_SUITE_P(BothGames, SaveBeforeLoad, ::testing::ValuesIn(vktest::kGames), vktest::GameName());
