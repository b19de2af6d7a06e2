// The mods' network consent: net.request's questions and answers, the
// consent file's bytes and its reading, a damaged file kept aside, the safe
// write, and the network layer's permission.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Port/Mods/Mods.h"
#include "Port/Net/Net.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/NetConsent.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "Port/Scripts/ModMenuHarness.h"
#include "Support/TestSupport.h"

namespace {

// A mod that asks at its start and again whenever "ask" is raised, and
// prints the answers and the "net_consent" events it sees.
constexpr const char* kNcAsker =
    "print('asked: ' .. tostring(net.request(text)))\n"
    "events.on('ask', function() print('asked again: ' .. tostring(net.request('again'))) end)\n"
    "events.on('net_consent', function(e) print('net_consent ' .. e.mod .. ' ' .. tostring(e.allowed)) end)\n";

class ScriptConsent : public ::testing::Test {
 protected:
  void SetUp() override {
    Scripts::ClearConsole();
    Port::LoadedMods().clear();
    oldUserFolder_ = Port::GetUserDataPath();
    Port::SetUserDataPath(dir / "user");
    Scripts::ForgetNetConsent();
    Net::SetAllowed(false);
  }
  void TearDown() override {
    Stop();
    Port::SetUserDataPath(oldUserFolder_);
    Port::LoadedMods().clear();
    Scripts::ForgetNetConsent();
    Net::SetAllowed(false);
  }

  // A mod whose main script asks with the text (nil for none).
  void Install(const std::string& folder, const char* text, const std::string& name = "") {
    const std::string path = dir / ("mods/" + folder);
    const std::string quoted = text ? "'" + std::string(text) + "'" : "nil";
    vktest::WriteFile(path + "/main.lua", "local text = " + quoted + "\n" + kNcAsker);
    Port::ModRecord record;
    record.folder = folder;
    record.name = name;
    record.path = path;
    Port::LoadedMods().push_back(record);
  }
  std::string ConsentFile() const { return dir / "user/moddata/netconsent.json"; }
  static void Start() {
    vktest::StderrCapture quiet;
    Scripts::Start();
  }
  static void Stop() {
    vktest::StderrCapture quiet;
    Scripts::Stop();
  }
  static void Run(const std::string& line) {
    vktest::StderrCapture quiet;
    Scripts::RunConsoleLine(line);
  }
  static std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> found;
    for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
      if (line.text.rfind(prefix, 0) == 0) found.push_back(line.text.substr(prefix.size()));
    }
    return found;
  }
  static void Answer(bool allowed) {
    vktest::StderrCapture quiet;
    Scripts::EmitNetConsent(allowed);
  }

  vktest::TempDir dir;
  std::string oldUserFolder_;
};

TEST_F(ScriptConsent, OneQuestionAModInRequestOrderAndTheWindowsNames) {
  Install("A", "to meet friends", "Alpha");
  Install("B", nullptr);
  Start();
  Run("events.emit('ask')");
  EXPECT_EQ(Lines("[A] asked"), (std::vector<std::string>{": false", " again: false"}));
  EXPECT_EQ(Lines("[B] asked"), (std::vector<std::string>{": false", " again: false"}));
  ASSERT_EQ(Scripts::consentQueue.size(), 2u);
  EXPECT_TRUE(Scripts::ConsentPending());

  // The first question stays until it is answered; a mod without a
  // display name is named by its id, one that gave no text says nothing.
  Scripts::ConsentPrompt prompt;
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(Scripts::NextConsentPrompt(prompt));
    EXPECT_EQ(prompt.modId, "A");
    EXPECT_EQ(prompt.displayName, "Alpha");
    EXPECT_EQ(prompt.reason, "to meet friends");
  }
  Answer(true);
  ASSERT_TRUE(Scripts::NextConsentPrompt(prompt));
  EXPECT_EQ(prompt.modId, "B");
  EXPECT_EQ(prompt.displayName, "B");
  EXPECT_EQ(prompt.reason, "");
  Answer(false);
  EXPECT_FALSE(Scripts::NextConsentPrompt(prompt));
  EXPECT_FALSE(Scripts::ConsentPending());
  // A mod's wish for the mouse cursor is no question.
  Scripts::cursorRequests[0] = true;
  EXPECT_FALSE(Scripts::ConsentPending());
  EXPECT_TRUE(Scripts::CursorRequested());
  Scripts::cursorRequests.clear();
  EXPECT_EQ(Lines("[A] net_consent "), (std::vector<std::string>{"A true", "B false"}));
  EXPECT_EQ(Scripts::netConsent, (std::map<std::string, bool>{{"A", true}, {"B", false}}));
}

TEST_F(ScriptConsent, AnAnswerIsKeptAndADeniedModIsNotAskedAgain) {
  Install("A", "hi");
  Install("B", "hi");
  Start();
  EXPECT_FALSE(Net::IsAllowed());
  Answer(false);  // A
  EXPECT_FALSE(Net::IsAllowed());
  Answer(true);  // B
  EXPECT_TRUE(Net::IsAllowed());
  Scripts::ClearConsole();
  Run("events.emit('ask')");
  EXPECT_EQ(Lines("[A] asked again: "), std::vector<std::string>{"false"});
  EXPECT_EQ(Lines("[B] asked again: "), std::vector<std::string>{"true"});
  EXPECT_TRUE(Scripts::consentQueue.empty());
  EXPECT_EQ(vktest::ReadFile(ConsentFile()),
            "{\n  \"name\": \"Hunter\",\n  \"mods\": {\n    \"A\": false,\n    \"B\": true\n  }\n}\n");

  // The records outlive a reload; only a mod of the runtime gives the
  // permission.
  Stop();
  Port::LoadedMods().erase(Port::LoadedMods().begin() + 1);
  Start();
  EXPECT_FALSE(Net::IsAllowed());
  EXPECT_EQ(Lines("[A] asked: "), std::vector<std::string>{"false"});
  EXPECT_TRUE(Scripts::consentQueue.empty());
}

TEST_F(ScriptConsent, TheFilesBytes) {
  struct Case {
    const char* what;
    std::string name;
    std::map<std::string, bool> records;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"two records", "Hunter", {{"beta", false}, {"alpha", true}},
       "{\n  \"name\": \"Hunter\",\n  \"mods\": {\n    \"alpha\": true,\n    \"beta\": false\n  }\n}\n"},
      {"none", "Hunter", {}, "{\n  \"name\": \"Hunter\",\n  \"mods\": {}\n}\n"},
      {"escapes", "a\"b\\c\x01\n\xC3\xA9", {{"Z\xE2\x82\xAC", true}},
       "{\n  \"name\": \"a\\\"b\\\\c\\u0001\\n\xC3\xA9\",\n  \"mods\": {\n    \"Z\xE2\x82\xAC\": true\n  }\n}\n"},
  };
  for (const Case& c : cases) {
    Scripts::netConsentLoaded = true;
    Scripts::playerName = c.name;
    Scripts::netConsent = c.records;
    EXPECT_TRUE(Scripts::SaveNetConsent()) << c.what;
    EXPECT_EQ(vktest::ReadFile(ConsentFile()), c.file) << c.what;
    // And it reads back.
    Scripts::ForgetNetConsent();
    Scripts::LoadNetConsent();
    EXPECT_EQ(Scripts::playerName, c.name) << c.what;
    EXPECT_EQ(Scripts::netConsent, c.records) << c.what;
  }
  EXPECT_FALSE(Port::IsFile(ConsentFile() + ".tmp"));
}

TEST_F(ScriptConsent, ReadingTakesWhatFitsAndHappensOncePerRun) {
  struct Case {
    const char* text;
    const char* name;
    std::map<std::string, bool> records;
  };
  const std::vector<Case> cases = {
      {R"({"name": "Fern", "mods": {"a": true, "b": 1, "c": "yes", "d": false, "e": null}})", "Fern",
       {{"a", true}, {"d", false}}},
      {R"({"name": 5, "mods": [true]})", "Hunter", {}},
      {R"({"mods": {"a": true,}, /* by hand */ "extra": 1})", "Hunter", {{"a", true}}},
  };
  for (const Case& c : cases) {
    Scripts::ForgetNetConsent();
    vktest::WriteFile(ConsentFile(), c.text);
    Scripts::LoadNetConsent();
    EXPECT_EQ(Scripts::playerName, c.name) << c.text;
    EXPECT_EQ(Scripts::netConsent, c.records) << c.text;
  }

  // Missing at the start: the file written later is not read in this run.
  Scripts::ForgetNetConsent();
  std::filesystem::remove(vktest::Utf8(ConsentFile()));
  Install("A", nullptr);
  Start();
  EXPECT_TRUE(Scripts::netConsentLoaded);
  EXPECT_FALSE(Scripts::NetworkWanted());
  vktest::WriteFile(ConsentFile(), R"({"mods": {"A": true}})");
  Run("events.emit('ask')");
  EXPECT_EQ(Lines("[A] asked again: "), std::vector<std::string>{"false"});
  EXPECT_FALSE(Scripts::NetworkWanted());
  Answer(true);
  EXPECT_TRUE(Scripts::NetworkWanted());
  EXPECT_TRUE(Net::IsAllowed());
}

TEST_F(ScriptConsent, AFileThatCannotBeReadIsKeptAsideAndTheModsAskAgain) {
  struct Case {
    const char* what;
    std::string text;  // empty: a folder in the file's place, which cannot be read
    const char* why;
  };
  const std::vector<Case> cases = {
      {"broken JSON", R"({"name": "Fern", "mods": {"A": true)", "is not JSON"},
      {"no object", "[true]", "holds no JSON object"},
      {"unreadable", "", "cannot be read"},
  };
  for (const Case& c : cases) {
    Scripts::ClearConsole();
    Scripts::ForgetNetConsent();
    std::filesystem::remove_all(vktest::Utf8(dir / "user"));
    if (c.text.empty()) {
      vktest::WriteFile(ConsentFile() + "/inside", "x");
    } else {
      vktest::WriteFile(ConsentFile(), c.text);
    }
    Install("A", "hi");
    Start();
    EXPECT_EQ(Lines("[scripts] netconsent.json "),
              std::vector<std::string>{std::string(c.why) +
                                       ": kept as netconsent.json.damaged; the mods that use the network ask again"})
        << c.what;
    EXPECT_EQ(Scripts::consentQueue.size(), 1u) << c.what;
    Answer(true);
    EXPECT_EQ(vktest::ReadFile(ConsentFile()),
              "{\n  \"name\": \"Hunter\",\n  \"mods\": {\n    \"A\": true\n  }\n}\n")
        << c.what;
    if (c.text.empty()) {
      EXPECT_EQ(vktest::ReadFile(ConsentFile() + ".damaged/inside"), "x");
    } else {
      EXPECT_EQ(vktest::ReadFile(ConsentFile() + ".damaged"), c.text) << c.what;
    }
    Stop();
    Port::LoadedMods().clear();
  }

  // Where it cannot be moved aside either, it is left alone and nothing
  // is saved over it.
  Scripts::ClearConsole();
  Scripts::ForgetNetConsent();
  vktest::WriteFile(ConsentFile(), "{broken");
  std::filesystem::remove_all(vktest::Utf8(ConsentFile() + ".damaged"));
  vktest::WriteFile(ConsentFile() + ".damaged/inside", "x");
  Install("A", "hi");
  Start();
  ASSERT_EQ(Lines("[scripts] netconsent.json is not JSON and cannot be moved aside").size(), 1u);
  Answer(true);
  EXPECT_EQ(vktest::ReadFile(ConsentFile()), "{broken");
  EXPECT_TRUE(Scripts::netConsent.at("A"));
}

TEST_F(ScriptConsent, TheFileIsReplacedNotWrittenInPlace) {
  // The file is a second name of another: a write in place would change
  // that one too.
  const std::string other = dir / "other.json";
  vktest::WriteFile(other, R"({"name": "Fern"})");
  vktest::MakeDirs(dir / "user/moddata");
  std::filesystem::create_hard_link(vktest::Utf8(other), vktest::Utf8(ConsentFile()));
  Scripts::LoadNetConsent();
  ASSERT_EQ(Scripts::playerName, "Fern");
  Scripts::SetNetConsent("A", true);
  EXPECT_EQ(vktest::ReadFile(other), R"({"name": "Fern"})");
  EXPECT_EQ(vktest::ReadFile(ConsentFile()), "{\n  \"name\": \"Fern\",\n  \"mods\": {\n    \"A\": true\n  }\n}\n");
}

// A mod named as the consent file's temporary copy never runs: its data
// folder would stand where that copy is written, and no answer could be
// saved.
TEST_F(ScriptConsent, AModCannotBlockTheConsentFile) {
  const std::string blocker = dir / "mods/netconsent.json.tmp";
  vktest::WriteFile(blocker + "/main.lua", "print(tostring(mod.writeData('x', 'y')))");
  Port::ModRecord record;
  record.folder = record.name = "netconsent.json.tmp";
  record.path = blocker;
  Port::LoadedMods().push_back(record);
  Install("A", "to play");
  Start();
  EXPECT_TRUE(Lines("[netconsent.json.tmp] ").empty());
  Answer(true);
  EXPECT_EQ(vktest::ReadFile(ConsentFile()), "{\n  \"name\": \"Hunter\",\n  \"mods\": {\n    \"A\": true\n  }\n}\n");
}

// The tab in the overlay: there once a record exists; its check box is an
// answer; the name is stored at every edit, never empty.
TEST_F(ScriptConsent, TheNetworkTabChangesTheRecordsAndTheName) {
  vktest::ModMenuHarness menu;
  std::string why;
  if (!menu.Open(why)) GTEST_SKIP() << why;
  Install("A", "to meet friends", "Alpha");
  Start();
  // The question is a window of its own: drawn with no other one open.
  Port::GetOverlayState().modMenuOpen = false;
  menu.Frame(2);
  EXPECT_GT(menu.LitPixels(), 10000);
  Port::GetOverlayState().modMenuOpen = true;
  menu.Frame(3);
  menu.SaveShot("question");
  EXPECT_FALSE(menu.Drawn("tab Network"));
  Answer(false);
  menu.Frame(2);
  menu.Click("tab Network");
  ASSERT_TRUE(menu.Drawn("allow A"));
  menu.SaveShot("network");

  menu.Click("allow A", 0.1f);
  EXPECT_TRUE(Scripts::netConsent.at("A"));
  EXPECT_TRUE(Net::IsAllowed());
  EXPECT_EQ(Lines("[A] net_consent "), (std::vector<std::string>{"A false", "A true"}));
  EXPECT_NE(vktest::ReadFile(ConsentFile()).find("\"A\": true"), std::string::npos);

  menu.Click("Your name", 0.3f);
  menu.Type("s");
  EXPECT_EQ(Scripts::playerName, "Hunters");
  EXPECT_NE(vktest::ReadFile(ConsentFile()).find("\"name\": \"Hunters\""), std::string::npos);
  // Every edit is stored, but for the empty text.
  for (int i = 0; i < 7; ++i) menu.Tap(SDL_SCANCODE_BACKSPACE);
  menu.Click("allow A", 0.5f, 40);
  EXPECT_EQ(Scripts::playerName, "H");
  EXPECT_NE(vktest::ReadFile(ConsentFile()).find("\"name\": \"H\""), std::string::npos);
  EXPECT_TRUE(Scripts::netConsent.at("A"));
  menu.SaveShot("network-changed");
}

}  // namespace
