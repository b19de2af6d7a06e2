/*
 * Checks how UserPrivacyManager takes its policies from a JSON config in the game data, keeps the
 * player's decisions in a JSON file in the user data folder, and copes when either file is missing
 * or damaged. The fixture owns a temporary folder for each of the two. A test first calls Data()
 * to place the config, then Open() to construct a manager, which reads both files in its
 * constructor. Messages go to stderr, so many expectations search captured text. Opening another
 * manager over the same folder plays the part of the next run and shows what reached the disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Core/AppCore.h"
#include "Core/FilesManager.h"
#include "Core/JsonText.h"
#include "Core/Privacy/UserPrivacyManager.h"
#include "Port/App/GameTable.h"
#include "Port/Package/LooseFilesManager.h"
#include "Port/System/Paths.h"
#include "Support/GameChoice.h"
#include "Support/GameEnv.h"
#include "Support/TestSupport.h"

namespace {

using Decision = IUserPrivacyManager::UserDecision;

// The version of a policy is the key under which its decision is stored: accepting the first one
// writes "1.2": 1 into its "states".
constexpr const char* kConfig = R"({"policies": [
  {"name": "TermsOfUseAndPrivacy", "version": "1.2",
   "documents": [{"name": "TermsOfUse", "resource": "terms.txt"}, {"name": "PrivacyPolicy", "resource": "privacy.txt"}]},
  {"name": "DataUsage", "version": "1.0"},
  {"name": "UnderageStatus", "version": "1.0"}
]})";

// Keeps the calls in the order they arrive. The policy name is copied into a string, so the record
// does not depend on the pointer staying valid, and the decision is held as an int so that values
// outside the enum can be compared as well.
struct Recorder : IUserPrivacyDelegate {
  void OnPolicyUserDecisionChanged(const char* policy, Decision decision) override {
    calls.emplace_back(policy, decision);
  }
  std::vector<std::pair<std::string, int>> calls;
};

// Game data with the privacy config and a user data folder, both the test's own.
class Privacy : public ::testing::Test {
 protected:
  // The tag files are written here, before Data() initialises the files manager over the same
  // folder. Their names are the game's tag file name cut at its last dot plus "_android", and
  // "common_android". The data path set at the end decides where the settings file goes, so Main()
  // must point into the same folder.
  void SetUp() override {
    VKTEST_USE_GAME(0);
    vktest::GameEnv::MakeDataFolder(data_.path(), 0);
    const std::string tag = Port::CurrentGameInfo().tagFileName;
    const std::string base = tag.substr(0, tag.rfind('.'));
    for (const std::string& name : {base + "_android", std::string("common_android")})
      vktest::WriteFile(data_ / (name + ".tag"), "tag\n");
    AppCore::GetInstance()->SetDataPath(user_.path());
  }
  // The files manager is global and still refers to this test's folder, so a fresh one replaces
  // it.
  void TearDown() override { FilesManager::SetInstance(std::make_unique<Port::LooseFilesManager>()); }

  // The files are written first and the files manager is then replaced and initialised over them,
  // so a test may call this again with another config. A failed ASSERT here leaves only this
  // function, not the calling test.
  void Data(const std::string& config, const std::vector<std::pair<std::string, std::string>>& files = {}) {
    vktest::WriteFile(data_ / "user_privacy_config.json", config);
    for (const auto& [name, text] : files) vktest::WriteFile(data_ / name, text);
    FilesManager::SetInstance(std::make_unique<Port::LooseFilesManager>());
    ASSERT_TRUE(FilesManager::GetInstance().Init(data_.path().c_str()));
  }
  // The capture starts before construction because the constructor is what reads the files and
  // reports on them. The log is replaced, not appended to, so a string used for two calls holds
  // only the second output.
  std::unique_ptr<UserPrivacyManager> Open(std::string* log = nullptr) {
    vktest::StderrCapture capture;
    auto manager = std::make_unique<UserPrivacyManager>();
    if (log) *log = capture.Take();
    return manager;
  }
  std::string Main() const { return user_ / "user_privacy_settings.json"; }
  bool Exists(const std::string& path) const { return FilesManager::PathExists(path.c_str(), false); }

  vktest::TempDir data_;
  vktest::TempDir user_;
};

// The menu's answer to the consent popup on the desktop.
void RecordDesktopConsent(IUserPrivacyManager& privacy) {
  privacy.SetPolicyUserDecisionState("TermsOfUseAndPrivacy", IUserPrivacyManager::Accepted);
  privacy.SetPolicyUserDecisionState("DataUsage", IUserPrivacyManager::Declined);
  privacy.SetPolicyUserDecisionState("UnderageStatus", IUserPrivacyManager::Declined);
}

}  // namespace

TEST_F(Privacy, FirstDecisionsWriteTheFileOnceEachAndARepeatWritesNothing) {
  Data(kConfig);
  std::string log;
  auto privacy = Open(&log);
  // A first start is not a failure: one line at information level.
  EXPECT_NE(log.find("I/UserPrivacyManager"), std::string::npos) << log;
  EXPECT_NE(log.find("No User Privacy settings file '" + Port::NativePath(Main()) + "' yet: no decision is recorded."),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("E/UserPrivacyManager"), std::string::npos) << log;
  // A listed policy with no recorded state reports Undecided.
  EXPECT_EQ(privacy->GetPolicyUserDecisionState("TermsOfUseAndPrivacy"), IUserPrivacyManager::Undecided);

  Recorder recorder;
  privacy->AddDelegate(&recorder);
  vktest::StderrCapture capture;
  privacy->SetPolicyUserDecisionState("TermsOfUseAndPrivacy", IUserPrivacyManager::Accepted);
  EXPECT_TRUE(Exists(Main()));
  EXPECT_FALSE(Exists(Main() + ".bak"));  // the first write has nothing to keep
  privacy->SetPolicyUserDecisionState("DataUsage", IUserPrivacyManager::Declined);
  privacy->SetPolicyUserDecisionState("UnderageStatus", IUserPrivacyManager::Declined);
  log = capture.Take();
  // Each of the three changed decisions is saved at once, hence three lines for three calls.
  EXPECT_EQ(
      vktest::CountOf(log, "User Privacy settings stored to file: '" + Port::NativePath(Main()) + "' (with a backup)."),
      3)
      << log;
  // The text goes into a .tmp file first, which then takes the place of the main file, so a
  // finished write leaves none behind.
  EXPECT_FALSE(Exists(Main() + ".tmp"));
  // The policies come out sorted by name, not in config order, under the version the config gives
  // them. Accepted is stored as 1 and Declined as -1, and the text ends without a line break.
  EXPECT_EQ(vktest::ReadFile(Main()),
            "{\n"
            "    \"policies\": [\n"
            "        {\n"
            "            \"name\": \"DataUsage\",\n"
            "            \"states\": {\n"
            "                \"1.0\": -1\n"
            "            }\n"
            "        },\n"
            "        {\n"
            "            \"name\": \"TermsOfUseAndPrivacy\",\n"
            "            \"states\": {\n"
            "                \"1.2\": 1\n"
            "            }\n"
            "        },\n"
            "        {\n"
            "            \"name\": \"UnderageStatus\",\n"
            "            \"states\": {\n"
            "                \"1.0\": -1\n"
            "            }\n"
            "        }\n"
            "    ]\n"
            "}");
  const std::vector<std::pair<std::string, int>> told = {
      {"TermsOfUseAndPrivacy", 1}, {"DataUsage", -1}, {"UnderageStatus", -1}};
  EXPECT_EQ(recorder.calls, told);

  // The same decisions again (another start, another consent request):
  // nothing is written, nobody is told.
  std::remove(Main().c_str());
  // The main file has just been deleted, so a write for these unchanged decisions would bring it
  // back. Its absence afterwards shows that setting an equal value stops before both the save and
  // the delegates.
  RecordDesktopConsent(*privacy);
  EXPECT_FALSE(Exists(Main()));
  EXPECT_EQ(recorder.calls, told);

  // Without the main file the next run reads the backup, the file before the last write.
  auto again = Open();
  // The third write added UnderageStatus, so the backup holds just the two decisions made before
  // it, and only those are expected here.
  EXPECT_EQ(again->GetPolicyUserDecisionState("TermsOfUseAndPrivacy"), IUserPrivacyManager::Accepted);
  EXPECT_EQ(again->GetPolicyUserDecisionState("DataUsage"), IUserPrivacyManager::Declined);
}

TEST_F(Privacy, ANewPolicyVersionNeedsANewDecisionAndKeepsTheOldOne) {
  Data(R"({"policies": [{"name": "TermsOfUseAndPrivacy", "version": "2"}, {"name": "DataUsage", "version": "2"}]})");
  vktest::WriteFile(Main(), R"({"policies": [{"name": "TermsOfUseAndPrivacy", "states": {"1": 1, "0.9": -1}},
                                             {"name": "DataUsage", "states": {"1": -1}}]})");
  auto privacy = Open();
  // Nothing is stored for version "2", but "1" was accepted, and that earlier yes is reported as a
  // state of its own. An earlier no counts for nothing: DataUsage, declined under "1", is open
  // again.
  EXPECT_EQ(privacy->GetPolicyUserDecisionState("TermsOfUseAndPrivacy"), IUserPrivacyManager::AcceptedEarlierVersion);
  EXPECT_EQ(privacy->GetPolicyUserDecisionState("DataUsage"), IUserPrivacyManager::Undecided);

  privacy->SetPolicyUserDecisionState("TermsOfUseAndPrivacy", IUserPrivacyManager::AcceptedEarlierVersion);  // ignored
  EXPECT_EQ(privacy->GetPolicyUserDecisionState("TermsOfUseAndPrivacy"), IUserPrivacyManager::AcceptedEarlierVersion);
  privacy->SetPolicyUserDecisionState("TermsOfUseAndPrivacy", IUserPrivacyManager::Declined);
  EXPECT_EQ(privacy->GetPolicyUserDecisionState("TermsOfUseAndPrivacy"), IUserPrivacyManager::Declined);
  const std::string file = vktest::ReadFile(Main());
  // The new decision is added beside the old ones instead of replacing them, with the version keys
  // in text order: "0.9", "1", "2".
  EXPECT_NE(file.find("\"0.9\": -1,\n                \"1\": 1,\n                \"2\": -1\n"), std::string::npos) << file;
  EXPECT_NE(vktest::ReadFile(Main() + ".bak").find("\"0.9\": -1"), std::string::npos);  // the file before
}

TEST_F(Privacy, ADamagedFileGivesWayToItsBackupAndTheBackupIsKept) {
  Data(kConfig);
  const std::string good =
      R"({"policies": [{"name": "TermsOfUseAndPrivacy", "states": {"1.2": 1}}, {"name": "DataUsage", "states": {"1.0": 1}}]})";
  // The text breaks off inside a string. It is 30 characters long, so the missing quotation mark
  // is reported at offset 30, the end of the text.
  vktest::WriteFile(Main(), "{\"policies\": [{\"name\": \"DataUs");
  vktest::WriteFile(Main() + ".bak", good);
  std::string log;
  auto privacy = Open(&log);
  EXPECT_NE(log.find("is damaged (missing a closing quotation mark in string at offset 30), reading its backup .bak file."),
            std::string::npos)
      << log;
  EXPECT_EQ(privacy->GetPolicyUserDecisionState("TermsOfUseAndPrivacy"), IUserPrivacyManager::Accepted);
  EXPECT_EQ(privacy->GetPolicyUserDecisionState("DataUsage"), IUserPrivacyManager::Accepted);

  // The next write keeps the damaged file aside, puts the new one in its
  // place and leaves the good backup alone.
  privacy->SetPolicyUserDecisionState("UnderageStatus", IUserPrivacyManager::Declined);
  EXPECT_EQ(vktest::ReadFile(Main() + ".bak"), good);
  EXPECT_EQ(vktest::ReadFile(Main() + ".damaged"), "{\"policies\": [{\"name\": \"DataUs");
  auto again = Open();
  // DataUsage came from the backup and was never set in this test. Finding it here shows that the
  // write stored all decisions held in memory, not only the changed one.
  EXPECT_EQ(again->GetPolicyUserDecisionState("DataUsage"), IUserPrivacyManager::Accepted);
  EXPECT_EQ(again->GetPolicyUserDecisionState("UnderageStatus"), IUserPrivacyManager::Declined);

  // Both damaged: the parse error names the main file, and nothing is read.
  vktest::WriteFile(Main(), "[1]");
  // "[1]" in the main file is valid JSON but not an object, hence the reason "no JSON object" with
  // code 0 at position 0. The empty backup cannot stand in for it.
  vktest::WriteFile(Main() + ".bak", "");
  auto broken = Open(&log);
  EXPECT_NE(log.find("Failed to parse User Privacy settings file '" + Port::NativePath(Main()) +
                     "': no JSON object. Error code: 0, position: 0."),
            std::string::npos)
      << log;
  EXPECT_EQ(broken->GetPolicyUserDecisionState("DataUsage"), IUserPrivacyManager::Undecided);
}

TEST_F(Privacy, OnlyTheBackupLeftIsReadAndRotatedOut) {
  Data(kConfig);
  vktest::WriteFile(Main() + ".bak", R"({"policies": [{"name": "DataUsage", "states": {"1.0": 1}}]})");
  auto privacy = Open();
  // A missing main file is treated like a damaged one when reading: the backup supplies the
  // decisions.
  EXPECT_EQ(privacy->GetPolicyUserDecisionState("DataUsage"), IUserPrivacyManager::Accepted);
  privacy->SetPolicyUserDecisionState("DataUsage", IUserPrivacyManager::Declined);
  // There was no main file to become the new backup, and the old backup does not stay beside the
  // new file, which is now the only copy.
  EXPECT_FALSE(Exists(Main() + ".bak"));
  EXPECT_NE(vktest::ReadFile(Main()).find("\"1.0\": -1"), std::string::npos);
}

TEST_F(Privacy, DeeplyNestedFilesAreDamagedAndTheBackupIsRead) {
  Data(kConfig);
  std::string objects;
  for (int i = 0; i < 200000; ++i) objects += "{\"a\":";
  // The cases cover arrays that are never closed, arrays that are properly closed, arrays inside a
  // "policies" member, and objects. The second is well-formed JSON, so only its depth can make it
  // fail. A reader that calls itself once per level could run out of stack at such depths, which
  // is why nesting stops at 256 levels.
  const std::string cases[] = {
      std::string(300000, '['),
      std::string(175000, '[') + std::string(175000, ']'),
      "{\"policies\": " + std::string(300000, '[') + std::string(300000, ']') + "}",
      objects,
  };
  const std::string good = R"({"policies": [{"name": "DataUsage", "states": {"1.0": 1}}]})";
  int n = 0;
  for (const std::string& text : cases) {
    // Failure messages then carry the index of the case.
    SCOPED_TRACE(n++);
    for (bool withBackup : {false, true}) {
      // All passes share one folder. A backup left by the pass before would supply decisions where
      // none are expected, and an old .damaged file could satisfy the check on the new one.
      std::remove((Main() + ".bak").c_str());
      std::remove((Main() + ".damaged").c_str());
      vktest::WriteFile(Main(), text);
      if (withBackup) vktest::WriteFile(Main() + ".bak", good);
      std::string log;
      auto privacy = Open(&log);
      EXPECT_EQ(privacy->GetPolicyUserDecisionState("DataUsage"),
                withBackup ? IUserPrivacyManager::Accepted : IUserPrivacyManager::Undecided);
      if (withBackup) {
        // The reason is said, and the damaged file is kept before the next
        // write takes its place: the decision it held is not lost.
        EXPECT_NE(log.find("'" + Port::NativePath(Main()) + "' is damaged (nested deeper than 256 levels at offset "),
                  std::string::npos)
            << log;
        privacy->SetPolicyUserDecisionState("UnderageStatus", IUserPrivacyManager::Declined);
        EXPECT_EQ(vktest::ReadFile(Main() + ".damaged"), text);
        EXPECT_EQ(vktest::ReadFile(Main() + ".bak"), good);
        // Read by a new manager, so the decision has to come from the file just written and not
        // from memory.
        EXPECT_EQ(Open()->GetPolicyUserDecisionState("UnderageStatus"), IUserPrivacyManager::Declined);
        continue;
      }
      // With no backup to turn to, two messages are expected: the shared line about depth, and the
      // parse failure that names the file and the offset.
      EXPECT_NE(log.find("User Privacy settings file '" + Port::NativePath(Main()) + "': " + JsonText::kTooDeepLine),
                std::string::npos)
          << log;
      EXPECT_NE(log.find("Failed to parse User Privacy settings file '" + Port::NativePath(Main()) +
                         "': nested deeper than 256 levels at offset "),
                std::string::npos)
          << log;
      // The next write keeps the damaged file aside, as it was.
      privacy->SetPolicyUserDecisionState("DataUsage", IUserPrivacyManager::Declined);
      EXPECT_EQ(vktest::ReadFile(Main() + ".damaged"), text);
    }
  }
}

TEST_F(Privacy, AFolderInTheFilesPlaceIsSaidOnceAndNothingIsWritten) {
  Data(kConfig);
  // This makes a folder with the settings file's own name. The entry inside keeps it from being
  // empty, so a plain remove cannot clear it away.
  vktest::MakeDirs(Main() + "/inside");
  std::string log;
  auto privacy = Open(&log);
  vktest::StderrCapture capture;
  RecordDesktopConsent(*privacy);
  log += capture.Take();
  // The log covers the opening and three changed decisions. The message may appear once in all of
  // that, not once for each attempt to save.
  EXPECT_EQ(
      vktest::CountOf(log, "'" + Port::NativePath(Main()) + "' is not a file: nothing is read from it or saved there."),
      1)
      << log;
  EXPECT_EQ(log.find("Failed to save User Privacy settings file"), std::string::npos) << log;
  EXPECT_EQ(log.find("No User Privacy settings file"), std::string::npos) << "something is there: " << log;
  // Saving stops before the temporary file is created, so nothing is left beside the folder.
  EXPECT_FALSE(std::filesystem::exists(Main() + ".tmp"));
  EXPECT_EQ(privacy->GetPolicyUserDecisionState("DataUsage"), IUserPrivacyManager::Declined) << "held in memory";

  std::filesystem::remove_all(Main());
  // The same manager saves again once the folder is gone, so the obstacle is not remembered. The
  // value must differ from the Declined held in memory, since an equal one would cause no write.
  privacy->SetPolicyUserDecisionState("DataUsage", IUserPrivacyManager::Accepted);
  EXPECT_NE(vktest::ReadFile(Main()).find("\"1.0\": 1"), std::string::npos);
}

#ifndef _WIN32
TEST_F(Privacy, AFailedWriteSaysWhy) {
  Data(kConfig);
  auto privacy = Open();
  // A folder that even root cannot write into: a path under a file.
  vktest::WriteFile(user_ / "plain", "a file");
  // The path changes after the manager was built, and the write below follows it: the location is
  // worked out when saving, not kept from the constructor.
  AppCore::GetInstance()->SetDataPath(user_ / "plain/saves");
  vktest::StderrCapture capture;
  privacy->SetPolicyUserDecisionState("DataUsage", IUserPrivacyManager::Declined);
  std::string log = capture.Take();
  EXPECT_NE(log.find("Failed to open User Privacy settings temporary file '" + user_ / "plain/saves" +
                     "/user_privacy_settings.json.tmp' for writing. (Not a directory)"),
            std::string::npos)
      << log;

  // A temporary file that cannot take the text.
  AppCore::GetInstance()->SetDataPath(user_.path());
  // /dev/full can be opened, but writing to it fails for lack of space. With the link in place of
  // the temporary file, opening succeeds and the output step fails, which is the second of the two
  // errors.
  std::filesystem::create_symlink("/dev/full", Main() + ".tmp");
  vktest::StderrCapture again;
  privacy->SetPolicyUserDecisionState("DataUsage", IUserPrivacyManager::Accepted);
  log = again.Take();
  EXPECT_NE(log.find("Failed to output User Privacy settings file '" + Port::NativePath(Main()) +
                     ".tmp' for writing. (No space left on device)"),
            std::string::npos)
      << log;
  // The main file is only replaced after the temporary one was written in full, so a failed write
  // does not create it.
  EXPECT_FALSE(Exists(Main()));
}
#endif

TEST_F(Privacy, SettingsFileMembersOfTheWrongKindAreSkipped) {
  Data(kConfig);
  // Each wrong value would show if it were let through. The string "1" under "1.2" would give
  // Accepted, and 4294967297 is 2^32 + 1, which becomes 1 when cut to 32 bits. The last entry
  // would turn the policy to Declined if reading went on past the numeric name.
  vktest::WriteFile(Main(), R"({"policies": [
      7,
      {"states": {"1.2": 1}},
      {"name": "TermsOfUseAndPrivacy", "states": {"1.2": "1", "1.1": 1.0, "1.0": 1e0, "0.9": 4294967297, "0.8": 1}},
      {"name": "DataUsage", "states": {"1.0": 0}},
      {"name": "UnderageStatus", "states": {"1.0": -1}},
      {"name": "Old", "states": {"1": 1}},
      {"name": 5},
      {"name": "TermsOfUseAndPrivacy", "states": {"1.2": -1}}]})");
  auto privacy = Open();
  // Only "0.8" of the first entry is an integer; the entry after the
  // numeric name is never read.
  EXPECT_EQ(privacy->GetPolicyUserDecisionState("TermsOfUseAndPrivacy"), IUserPrivacyManager::AcceptedEarlierVersion);
  EXPECT_EQ(privacy->GetPolicyUserDecisionState("DataUsage"), IUserPrivacyManager::Undecided);
  EXPECT_EQ(privacy->GetPolicyUserDecisionState("UnderageStatus"), IUserPrivacyManager::Declined);
  // The file holds a state for "Old", but the config does not list it, so it has no decision to
  // report.
  EXPECT_EQ(privacy->GetPolicyUserDecisionState("Old"), IUserPrivacyManager::Undecided);

  // A policy the config does not list: refused, and dropped at the next write.
  std::string log;
  {
    vktest::StderrCapture capture;
    privacy->SetPolicyUserDecisionState("Old", IUserPrivacyManager::Declined);
    privacy->SetPolicyUserDecisionState("", IUserPrivacyManager::Declined);
    privacy->SetPolicyUserDecisionState(nullptr, IUserPrivacyManager::Declined);
    log = capture.Take();
  }
  EXPECT_EQ(vktest::CountOf(log, "Unrecognized policy name 'Old'."), 1) << log;
  // Three calls give one error line: the empty and the null name are refused without a message.
  EXPECT_EQ(vktest::LinesWith(log, "E/").size(), 1u) << log;
  EXPECT_EQ(privacy->GetPolicyUserDecisionState(nullptr), IUserPrivacyManager::Undecided);
  privacy->SetPolicyUserDecisionState("DataUsage", IUserPrivacyManager::Accepted);
  const std::string file = vktest::ReadFile(Main());
  EXPECT_EQ(file.find("Old"), std::string::npos) << file;
  EXPECT_NE(file.find("\"1.0\": 1"), std::string::npos) << file;
}

TEST_F(Privacy, ConfigEntriesAndDocuments) {
  // One config holds several irregular entries: a string among the policies, a number among the
  // documents, a policy listed twice with different versions, and a version that is a number.
  Data(R"({"policies": [
      "not an object",
      {"name": "TermsOfUseAndPrivacy", "version": "1",
       "documents": [{"name": "TermsOfUse", "resource": "terms.txt"}, 3, {"name": "Empty", "resource": "empty.txt"},
                     {"name": "Missing", "resource": "missing.txt"}, {"name": "NoDot", "resource": "terms"}]},
      {"name": "TermsOfUseAndPrivacy", "version": "2",
       "documents": [{"name": "TermsOfUse", "resource": "other.txt"}, {"name": "PrivacyPolicy", "resource": "privacy.txt"}]},
      {"name": "DataUsage", "version": 1},
      {"name": "UnderageStatus", "version": "1"}]})",
       {{"terms.txt", "Terms\r\nof use"}, {"other.txt", "other"}, {"privacy.txt", "Privacy"}, {"empty.txt", ""}});
  std::string log;
  auto privacy = Open(&log);
  EXPECT_EQ(vktest::CountOf(log, "Value in 'policies' section in User Privacy config file 'user_privacy_config.json' "
                                 "is not an object."),
            1)
      << log;
  // The numeric version ends the reading: neither it nor the next policy is listed.
  privacy->SetPolicyUserDecisionState("TermsOfUseAndPrivacy", IUserPrivacyManager::Accepted);
  EXPECT_EQ(privacy->GetPolicyUserDecisionState("TermsOfUseAndPrivacy"), IUserPrivacyManager::Accepted);
  EXPECT_NE(vktest::ReadFile(Main()).find("\"1\": 1"), std::string::npos);  // the first entry's version
  vktest::StderrCapture capture;
  privacy->SetPolicyUserDecisionState("UnderageStatus", IUserPrivacyManager::Accepted);
  // This entry is well formed itself, but it stands after DataUsage, where the reading ended.
  EXPECT_NE(capture.Take().find("Unrecognized policy name 'UnderageStatus'."), std::string::npos);

  struct Case {
    const char* policy;
    const char* document;
    bool found;
    const char* text;
  };
  // When nothing is found the caller's text must stay as it was, here "before". An existing empty
  // file counts as found and clears the text, so the return value is what tells the two apart.
  // Line breaks come back as they are in the file.
  const Case cases[] = {
      {"TermsOfUseAndPrivacy", "TermsOfUse", true, "Terms\r\nof use"},  // the first resource wins
      {"TermsOfUseAndPrivacy", "PrivacyPolicy", true, "Privacy"},      // merged from the second entry
      {"TermsOfUseAndPrivacy", "Empty", true, ""},
      {"TermsOfUseAndPrivacy", "Missing", false, "before"},
      {"TermsOfUseAndPrivacy", "NoDot", false, "before"},
      {"TermsOfUseAndPrivacy", "Unlisted", false, "before"},
      {"DataUsage", "TermsOfUse", false, "before"},
      {"", "TermsOfUse", false, "before"},
      {nullptr, "TermsOfUse", false, "before"},
  };
  for (const Case& c : cases) {
    std::string text = "before";
    EXPECT_EQ(privacy->GetPolicyDocument(c.policy, c.document, text), c.found) << c.document;
    EXPECT_EQ(text, c.text) << c.document;
  }
}

TEST_F(Privacy, AConfigThatCannotBeReadListsNoPolicy) {
  for (const char* config : {"", "[]", "{\"policies\": {}}"}) {
    Data(config);
    std::string log;
    auto privacy = Open(&log);
    // The empty text and the array fail as a whole document. The third config is a valid object
    // whose "policies" is not an array, so it gets past the first check and is reported for that
    // section instead.
    const bool unparsed = *config == '\0' || *config == '[';
    EXPECT_EQ(vktest::CountOf(log, unparsed ? "Failed to parse User Privacy config file 'user_privacy_config.json'. "
                                            : "Failed to parse 'policies' section in User Privacy config file"),
              1)
        << log;
    if (*config == '\0') {
      EXPECT_NE(log.find("Error code: 1, position: 0."), std::string::npos) << log;
    }
    privacy->SetPolicyUserDecisionState("DataUsage", IUserPrivacyManager::Accepted);
    // Without a listed policy the decision is refused, so no settings file appears.
    EXPECT_FALSE(Exists(Main()));
  }
}

TEST_F(Privacy, DelegatesAreToldOncePerRegistrationUntilRemoved) {
  Data(kConfig);
  auto privacy = Open();
  Recorder twice, once;
  privacy->AddDelegate(&twice);
  privacy->AddDelegate(&once);
  privacy->AddDelegate(&twice);
  privacy->SetPolicyUserDecisionState("DataUsage", IUserPrivacyManager::Accepted);
  // The delegate was added twice and is told twice for one change; registrations are not merged.
  EXPECT_EQ(twice.calls.size(), 2u);
  EXPECT_EQ(once.calls.size(), 1u);
  // One call removes both registrations: the count below stays at 2 after another change.
  privacy->RemoveDelegate(&twice);
  privacy->SetPolicyUserDecisionState("DataUsage", static_cast<Decision>(7));  // stored as given
  EXPECT_EQ(twice.calls.size(), 2u);
  // An ASSERT, because back() on the next line needs an element to be there.
  ASSERT_EQ(once.calls.size(), 2u);
  EXPECT_EQ(once.calls.back().second, 7);
  // The value 7 also survives being written and read back by a new manager.
  EXPECT_EQ(Open()->GetPolicyUserDecisionState("DataUsage"), 7);
}
