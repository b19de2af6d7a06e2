/*
 * Checks a player's profile from its fresh state through unlocking, trophy placement and the JSON
 * progress exchanged with the cloud, for each game. The tests write straight into the fixture's
 * shared profile manager, make one call and read the result back. Progress tests export with
 * getProgressJson, parse the text, change members of the parsed value and pass it to
 * checkIfProgressDataCanBeLoaded, which decides, or to trySetProgress, which decides and applies.
 * Two helpers watch side effects: requests that reach the cloud bridge and error lines on stderr.
 * Status words written directly need CountUnlockedItems before the item count is used.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Core/JsonBox.h"
#include "Port/Content/Content.h"
#include "Port/Bridge/BridgeServices.h"
#include "Port/System/MainThreadTasks.h"
#include "Utils/CloudManager.h"
#include "ProfileFixture.h"
#include "Support/OwnProcess.h"

using ProfileManagerTest = ProfileFixture;

namespace {

// Counts the snapshots that reach the cloud bridge; each answer frees the
// cloud manager for the next request.
class CloudUploads {
 public:
  // The order matters: the bridge has to exist, with the counter connected, before
  // CloudManager::GetInstance() can make the manager that connects to it. The lambda holds this
  // object's address, so the object must stay in place until its destructor destroys the bridge.
  CloudUploads() {
    com_brenk_fernchase_managers::GamesCloudManager::Create();
    com_brenk_fernchase_managers::GamesCloudManager::Get()->SignalSaveSnapshot.connect([this] { ++count_; });
    CloudManager::GetInstance();
  }
  ~CloudUploads() { com_brenk_fernchase_managers::GamesCloudManager::Destroy(); }
  // Runs the queued main-thread tasks first, so that requests still waiting there are counted. The
  // result is the total since construction, not since the last call; compare two calls to see what
  // one step added.
  int Count() {
    Port::RunMainThreadTasks();
    return count_;
  }

 private:
  int count_ = 0;
};

// The "NonFatal" lines written while it lives.
class NonFatalReports {
 public:
  // capture_ is a member, so it is already capturing when this body creates the bridge and still
  // is when the destructor destroys it.
  NonFatalReports() { CrashLogBridge::Create(); }
  ~NonFatalReports() { CrashLogBridge::Destroy(); }
  int Count() { return vktest::CountOf(capture_.Take(), "E/NonFatal: "); }

 private:
  vktest::StderrCapture capture_;
};

// Hands back no sign of a failed parse: broken text gives whatever value the parser left, and the
// profile code under test has to refuse it.
JsonBox::Value ParseJson(const std::string& text) {
  JsonBox::Value v;
  v.loadFromString(text);
  return v;
}

}  // namespace

TEST_P(ProfileManagerTest, FreshProfile) {
  const PlayerProfile& p = profile()->playerProfile;
  EXPECT_EQ(p.score, 50);
  EXPECT_EQ(p.relocates, 1);
  EXPECT_EQ(p.resupplies, 1);
  EXPECT_EQ(p.formatMark, 2);
  // A ctype of -1 marks an empty slot, which is what FindTrophySlot looks for first.
  for (const TrophyItem& slot : p.trophies) EXPECT_EQ(slot.ctype, -1);
  for (const TrophyRoomItem& item : profile()->trophyProfile.items) {
    EXPECT_EQ(item.ctype, -1);
    EXPECT_EQ(item.isLocked, 0);
  }
  // Per game, the words of the first area, first species and first weapon in the one status array.
  // In game 0 species start at word 7 and weapons at 25; in game 1 they start at 5 and 20.
  const int firstWords[2][3] = {{0, 7, 25}, {0, 5, 20}};
  for (int w = 0; w < 36; ++w) {
    const int* first = firstWords[game()];
    const bool unlocked = w == first[0] || w == first[1] || w == first[2];
    EXPECT_EQ(profile()->itemsStatus.words[w], unlocked ? 1 : 0) << "word " << w;
  }
  EXPECT_TRUE(profile()->IsAreaUnlocked(0));
  EXPECT_TRUE(profile()->IsDinoUnlocked(0));
  EXPECT_TRUE(profile()->IsWeaponUnlocked(0));
  EXPECT_FALSE(profile()->IsAreaUnlocked(1));
  profile()->CountUnlockedItems();
  // The three items unlocked from the start are left out of the count, so a fresh profile has 0
  // and the first purchase makes it 1.
  EXPECT_EQ(profile()->ItemsUnlocked(), 0);
  EXPECT_TRUE(profile()->profileValid);
}

// The cloud manager connects once, to the first cloud bridge of its
// process: the test's body runs in a process of its own.
TEST_P(ProfileManagerTest, UnlocksSaveAndAskTheCloud) {
  vktest::InAProcessOfItsOwn([&] {
    CloudUploads uploads;
    profile()->UnlockArea(3);
    EXPECT_TRUE(profile()->IsAreaUnlocked(3));
    EXPECT_EQ(profile()->itemsStatus.words[3], 1);
    EXPECT_EQ(profile()->ItemsUnlocked(), 1);
    EXPECT_TRUE(Port::IsFile(savePath()));
    EXPECT_EQ(uploads.Count(), 1);

    profile()->UnlockDino(2);
    EXPECT_EQ(profile()->itemsStatus.words[row().firstWord[kProfileSpecies] + 2], 1);
    profile()->UnlockWeapon(7);
    // Weapon 7 lies seven words after the game's first weapon: 25 + 7 = 32 or 20 + 7 = 27.
    EXPECT_EQ(profile()->itemsStatus.words[game() == 0 ? 32 : 27], 1);
    EXPECT_EQ(profile()->ItemsUnlocked(), 3);

    // Beyond the game's own items: the content rules' licence of the added
    // area on that button, saved in the content save file; no cloud request.
    std::string error;
    ASSERT_TRUE(Content::DefineFromText(Content::kMap, R"({"id": "far_lake", "terrain": "area2", "price": 90})", "test",
                                        &error))
        << error;
    // The added map gets the first menu index after the game's own areas, which is why itemCount
    // serves as its index below.
    ASSERT_EQ(Content::FindMap("far_lake")->menuIndex, row().itemCount[kProfileArea]);
    const std::string contentFile = dir_ / "veldrakken.content.json";
    // Removed first, so that the file read below can only come from the unlock that follows.
    std::remove(contentFile.c_str());
    // The species and weapon unlocks above may have sent requests too, so the added area is
    // measured against the total at this point.
    const int cloud = uploads.Count();
    EXPECT_FALSE(profile()->IsAreaUnlocked(row().itemCount[kProfileArea]));
    profile()->UnlockArea(row().itemCount[kProfileArea]);
    EXPECT_TRUE(profile()->IsAreaUnlocked(row().itemCount[kProfileArea]));
    const std::string saved = vktest::ReadFile(contentFile);
    EXPECT_NE(saved.find("\"maps\": [\"far_lake\"]"), std::string::npos) << saved;
    EXPECT_EQ(uploads.Count(), cloud);

    std::remove(contentFile.c_str());
    // An index below the range must do nothing at all: no content save file appears and the count
    // stays as it was.
    profile()->UnlockDino(-1);
    EXPECT_FALSE(Port::IsFile(contentFile));
    EXPECT_FALSE(profile()->IsDinoUnlocked(-1));
    EXPECT_FALSE(profile()->IsDinoUnlocked(row().itemCount[kProfileSpecies]));  // the content rules know none
    // Still area 3, species 2 and weapon 7: the licence of the added area is not part of this
    // count.
    EXPECT_EQ(profile()->ItemsUnlocked(), 3);
  });
}

// FindTrophySlot returns the slot a new trophy should go to, or -1 when it earns none. Trophies
// compare by the rank of their type first, then by score, then by scale; trophyRanks lists the
// types from lowest to highest.
TEST_P(ProfileManagerTest, TrophySlots) {
  const int lowest = row().trophyRanks[0];
  const int second = row().trophyRanks[1];
  const int highest = row().trophyRanks[row().trophyRankCount - 1];
  TrophyItem* slots = profile()->playerProfile.trophies;

  // Any empty slot: the lowest one, whatever the trophy.
  for (int i = 0; i < kTrophySlotCount; ++i) slots[i] = {highest, 0, 0, 500, 1.0f, 10.0f};
  slots[9].ctype = -1;
  slots[5].ctype = -1;
  // Slot 5 wins over slot 9 by its lower index, and a lowest-rank trophy with a score of 1 gets it
  // although the others hold 500.
  EXPECT_EQ(profile()->FindTrophySlot(lowest, 1, 1.0f), 5);
  EXPECT_EQ(profile()->FindTrophySlot(-1, 0, 0.0f), 5);

  // A full room: a new trophy must outrank the best unlocked one and takes its place.
  for (int i = 0; i < kTrophySlotCount; ++i) slots[i] = {lowest, 0, 0, 10, 1.0f, 10.0f};
  slots[10] = {highest, 0, 0, 40, 1.0f, 10.0f};
  // Rank comes before score: 999 points and twice the scale do not lift the second-lowest type
  // over slot 10, which holds the highest type with 40.
  EXPECT_EQ(profile()->FindTrophySlot(second, 999, 2.0f), -1);
  EXPECT_EQ(profile()->FindTrophySlot(highest, 41, 1.0f), 10);
  EXPECT_EQ(profile()->FindTrophySlot(highest, 40, 1.5f), 10);  // same score, larger scale
  EXPECT_EQ(profile()->FindTrophySlot(highest, 40, 1.0f), -1);  // equal scale does not outrank
  EXPECT_EQ(profile()->FindTrophySlot(9999, 1000, 9.0f), -1);   // a type no table knows ranks lowest

  // A locked best trophy is left alone; the best unlocked one is the candidate.
  profile()->trophyProfile.items[10].isLocked = 1;
  // With slot 10 locked, the rest tie at the lowest type with 10 points. The second-lowest type
  // outranks them even with 1 point, and the first of the equal slots is chosen.
  EXPECT_EQ(profile()->FindTrophySlot(second, 1, 1.0f), 0);
  for (TrophyRoomItem& item : profile()->trophyProfile.items) item.isLocked = 1;
  EXPECT_EQ(profile()->FindTrophySlot(highest, 99999, 9.0f), -1);
}

TEST_P(ProfileManagerTest, ProgressJsonRoundTrip) {
  FillProfile();
  // Copies, not references: ResetProfile below overwrites the live profile they are compared with.
  const PlayerProfile before = profile()->playerProfile;
  const PlayerProfileItemsStatus itemsBefore = profile()->itemsStatus;
  const std::string text = profile()->getProgressJson();
  EXPECT_GT(profile()->timestamp, 0);
  // rfind from position 0 can match only at the start, so this checks how the text begins.
  EXPECT_EQ(text.rfind("{\"progress\":{\"arcade_score\":77,", 0), 0u) << text;
  EXPECT_EQ(text.find_first_of(" \t\n"), std::string::npos);
  EXPECT_NE(text.find("\"time_played\":120,"), std::string::npos);
  // 0x80000003 is 2147483651, beyond a signed 32-bit integer; the flag words travel as quoted
  // text, not as JSON numbers. In the same way 0x5A5A becomes "23130".
  EXPECT_NE(text.find("\"dinos_flags\":\"2147483651\""), std::string::npos);
  EXPECT_NE(text.find("\"flags\":\"23130\""), std::string::npos);

  JsonBox::Value cloud = ParseJson(text);
  EXPECT_EQ(cloud["progress"]["areas_status"].getArray().size(), std::size_t(row().itemCount[0]));
  EXPECT_EQ(cloud["progress"]["dinos_status"].getArray().size(), std::size_t(row().itemCount[1]));
  EXPECT_EQ(cloud["progress"]["weapons_status"].getArray().size(), 8u);
  const std::int32_t exportedTimestamp = profile()->timestamp;

  profile()->ResetProfile();
  // An invalid profile takes any complete progress, so the import does not hinge on which side is
  // ahead. A successful import sets the mark again, as the last line checks.
  profile()->profileValid = false;
  ASSERT_TRUE(profile()->trySetProgress(cloud));
  const PlayerProfile& after = profile()->playerProfile;
  EXPECT_EQ(profile()->timestamp, exportedTimestamp);
  EXPECT_EQ(after.score, before.score);
  EXPECT_EQ(after.arcadeScore, before.arcadeScore);
  EXPECT_EQ(after.arcadeWaves, before.arcadeWaves);
  EXPECT_EQ(after.relocates, before.relocates);
  EXPECT_EQ(after.resupplies, before.resupplies);
  EXPECT_EQ(after.arcadeTime, before.arcadeTime);
  EXPECT_EQ(after.timePlayed, before.timePlayed);
  EXPECT_EQ(after.pathTraveled, before.pathTraveled);
  EXPECT_EQ(after.shotsMade, before.shotsMade);
  EXPECT_EQ(after.shotsSucceed, before.shotsSucceed);
  EXPECT_EQ(after.areasFlags, before.areasFlags);
  EXPECT_EQ(after.dinosFlags, before.dinosFlags);
  for (int i = 0; i < kTrophySlotCount; ++i) {
    EXPECT_EQ(after.trophies[i].ctype, before.trophies[i].ctype) << i;
    EXPECT_EQ(after.trophies[i].weapon, before.trophies[i].weapon) << i;
    EXPECT_EQ(after.trophies[i].phase, before.trophies[i].phase) << i;
    EXPECT_EQ(after.trophies[i].score, before.trophies[i].score) << i;
    EXPECT_EQ(after.trophies[i].scale, before.trophies[i].scale) << i;
    EXPECT_EQ(after.trophies[i].range, before.trophies[i].range) << i;
  }
  EXPECT_EQ(profile()->trophyProfile.items[1].isLocked, 1);
  EXPECT_EQ(0, std::memcmp(&profile()->itemsStatus, &itemsBefore, sizeof itemsBefore));
  EXPECT_TRUE(profile()->profileValid);
}

TEST_P(ProfileManagerTest, CloudWinsByItemsTimeOrScore) {
  // Local: 5 items, 100 s, 50 credits.
  for (int i = 1; i <= 5; ++i) profile()->ItemStatus(kProfileSpecies, i) = 1;
  // The loop wrote the status words directly, which leaves the count behind; without this call the
  // export would not say 5 items.
  profile()->CountUnlockedItems();
  profile()->playerProfile.timePlayed = 100.0f;
  const std::string local = profile()->getProgressJson();

  // One change to a cloud copy that otherwise equals the local progress. takenA is the answer
  // expected in game 0, takenB in game 1; the last row changes nothing, and a tie stays local.
  struct Case {
    const char* change;  // member of "progress" to set
    // Null unless the member is stored as text, as items_unlocked is; number and time are used for
    // the score and time_played rows alone.
    const char* text;
    int number;
    double time;
    bool takenA, takenB;
    const char* lineA;
  };
  const Case cases[] = {
      {"items_unlocked", "6", 0, 0, true, false, "cloud 6 vs 5 items - override from cloud"},
      {"score", nullptr, 60, 0, true, true, "cloud 60 vs 50 score - override from cloud"},
      {"time_played", nullptr, 0, 100.5, true, true, "cloud 100.500000 vs 100.000000 time played"},
      {"", nullptr, 0, 0, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    JsonBox::Value cloud = ParseJson(local);
    JsonBox::Value& progress = cloud["progress"];
    if (c.text) progress[c.change] = JsonBox::Value(std::string(c.text));
    if (std::string(c.change) == "score") progress["score"] = JsonBox::Value(c.number);
    if (std::string(c.change) == "time_played") progress["time_played"] = JsonBox::Value(c.time);
    const bool expected = game() == 0 ? c.takenA : c.takenB;
    vktest::StderrCapture log;
    EXPECT_EQ(profile()->checkIfProgressDataCanBeLoaded(cloud), expected);
    const std::string text = log.Take();
    // The wording of the reason is compared in game 0 only; for game 1 the decision itself is the
    // whole check.
    if (game() == 0 && expected) {
      EXPECT_NE(text.find(c.lineA), std::string::npos) << text;
    }
  }

  // Build B has no items rule: more items with fewer credits and less time stays local.
  JsonBox::Value cloud = ParseJson(local);
  // 9 items against 5, but 40 credits against 50 and 90 s against 100: only the items rule can
  // take this one.
  cloud["progress"]["items_unlocked"] = JsonBox::Value(std::string("9"));
  cloud["progress"]["score"] = JsonBox::Value(40);
  cloud["progress"]["time_played"] = JsonBox::Value(90.0);
  EXPECT_EQ(profile()->checkIfProgressDataCanBeLoaded(cloud), game() == 0);

  // Not taken: nothing changes.
  JsonBox::Value same = ParseJson(local);
  // The item count stays equal at 5, so with a lower score and less time no rule favours the cloud
  // in either game.
  same["progress"]["score"] = JsonBox::Value(1);
  same["progress"]["time_played"] = JsonBox::Value(1.0);
  EXPECT_FALSE(profile()->trySetProgress(same));
  EXPECT_EQ(profile()->playerProfile.score, 50);

  // An invalid local profile takes any complete progress.
  profile()->profileValid = false;
  JsonBox::Value poorer = ParseJson(local);
  poorer["progress"]["score"] = JsonBox::Value(1);
  vktest::StderrCapture log;
  EXPECT_TRUE(profile()->checkIfProgressDataCanBeLoaded(poorer));
  EXPECT_NE(log.Take().find("Local profile was not valid - override from cloud"), std::string::npos);
}

TEST_P(ProfileManagerTest, IncompleteCloudProgressIsNeverTaken) {
  FillProfile();
  const PlayerProfile before = profile()->playerProfile;
  const std::string complete = profile()->getProgressJson();
  struct Case {
    const char* what;
    std::string text;
  };
  std::vector<Case> cases = {
      {"empty object", "{}"},
      {"score alone", "{\"progress\":{\"score\":1}}"},
      {"not an object", "[1,2]"},
      {"300000 levels deep", std::string(300000, '[')},
  };
  // Returns the complete progress as text with one member missing. It edits a copy of the object
  // and puts it back, then writes it without indentation.
  auto without = [&](const char* key) {
    JsonBox::Value v = ParseJson(complete);
    JsonBox::Object progress = v["progress"].getObject();
    progress.erase(key);
    v["progress"] = JsonBox::Value(progress);
    std::ostringstream out;
    v.writeToStream(out, false, false);
    return out.str();
  };
  // Members of different kinds: numbers, arrays of trophies and of status words, and a flag word
  // kept as text.
  for (const char* key : {"timestamp", "time_played", "trophy_item", "weapons_status", "flags"}) {
    cases.push_back({key, without(key)});
  }
  JsonBox::Value shortTrophies = ParseJson(complete);
  // The array is present but one entry short, so checking that the key exists is not enough to
  // refuse it.
  JsonBox::Array trophies = shortTrophies["progress"]["trophy_item"].getArray();
  trophies.pop_back();
  shortTrophies["progress"]["trophy_item"] = JsonBox::Value(trophies);
  std::ostringstream shortText;
  shortTrophies.writeToStream(shortText, false, false);
  cases.push_back({"23 trophies", shortText.str()});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The invalid profile is the harder case: it would take any complete progress, so completeness
    // has to be checked before validity.
    for (bool valid : {true, false}) {
      profile()->profileValid = valid;
      JsonBox::Value cloud = ParseJson(c.text);
      vktest::StderrCapture log;
      EXPECT_FALSE(profile()->checkIfProgressDataCanBeLoaded(cloud));
      EXPECT_FALSE(profile()->trySetProgress(cloud));
      const std::string text = log.Take();
      // Some of these would lose on score or time anyway; the message shows that they were refused
      // for being incomplete.
      EXPECT_NE(text.find("Cloud progress is incomplete - not taken"), std::string::npos) << text;
      EXPECT_NE(text.find("Profile was NOT overridden from cloud"), std::string::npos) << text;
      EXPECT_EQ(std::memcmp(&profile()->playerProfile, &before, sizeof before), 0);
    }
  }
}

TEST_P(ProfileManagerTest, ProgressFloatsReadBackExactly) {
  FillProfile();
  // A reference into the live profile: after the import p reads the imported values, while before
  // keeps the originals.
  PlayerProfile& p = profile()->playerProfile;
  p.timePlayed = 123456.703f;
  p.pathTraveled = 0.1f;
  p.arcadeTime = 16777215.0f;
  p.trophies[0].scale = 1.0f / 3.0f;
  p.trophies[0].range = 98765.4321f;
  const PlayerProfile before = p;
  const std::string text = profile()->getProgressJson();
  // The nearest float to 123456.703 is 123456.703125. Nine significant digits are enough to read
  // any float back to the same bits, so the shorter text loses nothing.
  EXPECT_NE(text.find("\"time_played\":123456.703,"), std::string::npos) << text;
  // 16777215 is 2^24 - 1, a whole number a float holds exactly; six digits would round it to
  // 16777200.
  EXPECT_NE(text.find("\"arcade_time\":16777215,"), std::string::npos) << text;

  JsonBox::Value cloud = ParseJson(text);
  profile()->ResetProfile();
  profile()->profileValid = false;
  ASSERT_TRUE(profile()->trySetProgress(cloud));
  EXPECT_EQ(p.timePlayed, before.timePlayed);
  EXPECT_EQ(p.pathTraveled, before.pathTraveled);
  EXPECT_EQ(p.arcadeTime, before.arcadeTime);
  EXPECT_EQ(p.trophies[0].scale, before.trophies[0].scale);
  EXPECT_EQ(p.trophies[0].range, before.trophies[0].range);
}

TEST_P(ProfileManagerTest, CloudImportKeepsLocksAndReadsTextsSafely) {
  FillProfile();
  JsonBox::Value cloud = ParseJson(profile()->getProgressJson());
  JsonBox::Value& progress = cloud["progress"];
  // Another trophy in the locally locked slot 1; a status word of 2; letters as flags.
  progress["trophy_item"][std::size_t{1}]["ctype"] = JsonBox::Value(row().trophyRanks[5]);
  // The cloud calls slot 1 unlocked and holds another trophy there. The local lock wins on both
  // counts: the slot keeps its own trophy and stays locked.
  progress["trophy_item"][std::size_t{1}]["isLocked"] = JsonBox::Value(0);
  progress["trophy_item"][std::size_t{2}]["isLocked"] = JsonBox::Value(7);
  // Despite its name, "locked" carries the status word, where 1 means unlocked and 0 locked. A 2
  // is read as 0, so species 3, unlocked locally by FillProfile, ends up locked.
  progress["dinos_status"][std::size_t{3}]["locked"] = JsonBox::Value(2);
  progress["flags"] = JsonBox::Value(std::string("abc"));
  // Larger than the 4294967295 an unsigned 32-bit word can hold; it is read as 0.
  progress["areas_flags"] = JsonBox::Value(std::string("99999999999"));
  // The local profile is still valid, so the cloud has to be ahead to be taken: 5000 against 1234.
  progress["score"] = JsonBox::Value(5000);

  {
    NonFatalReports reports;
    ASSERT_TRUE(profile()->trySetProgress(cloud));
    // The one report comes from the letters in flags. The oversized areas_flags is still there in
    // the second import, which reports nothing.
    EXPECT_EQ(reports.Count(), 1);
  }
  EXPECT_EQ(profile()->ItemsFlags(), 0);
  EXPECT_EQ(profile()->playerProfile.areasFlags, 0u);
  EXPECT_EQ(profile()->playerProfile.trophies[1].ctype, row().trophyRanks[1]);
  EXPECT_EQ(profile()->trophyProfile.items[1].isLocked, 1);
  EXPECT_EQ(profile()->trophyProfile.items[2].isLocked, 0);
  EXPECT_EQ(profile()->ItemStatus(kProfileSpecies, 3), 0);
  EXPECT_EQ(profile()->playerProfile.score, 5000);

  progress["flags"] = JsonBox::Value(std::string("123"));
  // The first import raised the local score to the cloud's 5000, so the score no longer decides;
  // marking the profile invalid makes sure the second import happens.
  profile()->profileValid = false;
  {
    NonFatalReports reports;
    ASSERT_TRUE(profile()->trySetProgress(cloud));
    EXPECT_EQ(reports.Count(), 0);
  }
  EXPECT_EQ(profile()->ItemsFlags(), 123);

  // Cloud progress whose first map, species and weapon are locked: they
  // stay unlocked, so that a hunt can always start.
  for (const char* kind : {"areas_status", "dinos_status", "weapons_status"}) {
    progress[kind][std::size_t{0}]["locked"] = JsonBox::Value(0);
  }
  profile()->profileValid = false;
  ASSERT_TRUE(profile()->trySetProgress(cloud));
  EXPECT_TRUE(profile()->IsAreaUnlocked(0));
  EXPECT_TRUE(profile()->IsDinoUnlocked(0));
  EXPECT_TRUE(profile()->IsWeaponUnlocked(0));
}

// Runs every test above once per entry of kGames; the entry reaches the fixture as GetParam(),
// which picks the game and its table row.
INSTANTIATE_TEST_SUITE_P(BothGames, ProfileManagerTest, ::testing::ValuesIn(vktest::kGames), vktest::GameName());
