// The mods' settings: mod.setting's kinds, ranges and choices over what the
// settings file holds, values across a stop and a start, damaged files,
// values that JSON cannot hold at the save, and the Settings tab of the mod
// menu driven through the overlay on the test machine's display.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/ModSettings.h"
#include "Port/Scripts/Runtime/NetConsent.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "Port/Scripts/ModMenuHarness.h"
#include "Support/TestSupport.h"

namespace {

class ScriptSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    Scripts::ClearConsole();
    Port::LoadedMods().clear();
    oldUserFolder_ = Port::GetUserDataPath();
    Port::SetUserDataPath(dir / "user");
    Scripts::ForgetNetConsent();
  }
  void TearDown() override {
    Stop();
    Port::SetUserDataPath(oldUserFolder_);
    Port::LoadedMods().clear();
    Scripts::ForgetNetConsent();
  }

  void Install(const std::string& folder, const std::string& main) {
    const std::string path = dir / ("mods/" + folder);
    vktest::WriteFile(path + "/main.lua", main);
    Port::ModRecord record;
    record.folder = record.name = folder;
    record.path = path;
    Port::LoadedMods().push_back(record);
  }
  std::string SettingsFile(const std::string& id) const { return dir / ("user/moddata/" + id + ".settings.json"); }
  static void Start() {
    vktest::StderrCapture quiet;
    Scripts::Start();
  }
  static void Stop() {
    vktest::StderrCapture quiet;
    Scripts::Stop();
  }
  // The console's lines that begin with the prefix, without it.
  static std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> found;
    for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
      if (line.text.rfind(prefix, 0) == 0) found.push_back(line.text.substr(prefix.size()));
    }
    return found;
  }

  vktest::TempDir dir;
  std::string oldUserFolder_;
};

TEST_F(ScriptSettings, KindsRangesAndChoicesOverTheStoredValues) {
  struct Case {
    const char* key;
    const char* stored;  // the file's JSON value; null for none
    const char* args;    // mod.setting's arguments after the name
    const char* value;   // what it answers: its type and tostring
    const char* kind;
    bool hasRange;
  };
  const std::vector<Case> cases = {
      {"int", nullptr, "5", "integer 5", "int", false},
      {"whole float", nullptr, "5.0", "float 5.0", "number", false},
      {"float", nullptr, "2.5", "float 2.5", "number", false},
      // A float stored for an int is truncated toward zero.
      {"truncated", "3.7", "0", "integer 3", "int", false},
      {"truncated below 0", "-3.7", "0", "integer -3", "int", false},
      {"above max", "12", "5, {min = 0, max = 10}", "integer 10", "int", true},
      {"below min", "-1", "5, {min = 0, max = 10}", "integer 0", "int", true},
      {"min alone is no range", "12", "5, {min = 0}", "integer 12", "int", false},
      {"bounds as strings", "12", "5, {min = '0', max = '10'}", "integer 10", "int", true},
      {"min above max gives max", "3", "5, {min = 10, max = 0}", "integer 0", "int", true},
      {"a number with a range", "2.5", "0.5, {min = 0, max = 1}", "float 1.0", "number", true},
      {"an integer in a number range", "3", "0.5, {min = 0, max = 10}", "float 3.0", "number", true},
      {"an integer for a number", "3", "0.5", "integer 3", "number", false},
      // Another type gives way to the default.
      {"a string for a number", "\"x\"", "4", "integer 4", "int", false},
      {"a number for a boolean", "1", "true", "boolean true", "bool", false},
      {"a boolean with options", nullptr, "false, {options = {'a'}}", "boolean false", "bool", false},
      {"a string with a range", "\"s\"", "'d', {min = 0, max = 1}", "string s", "string", true},
      {"not among the options", "\"c\"", "'z', {options = {'a'}}", "string z", "choice", false},
      {"among the options", "\"2\"", "'z', {options = {'a', 2}}", "string 2", "choice", false},
      // What no widget can show gives the default; bounds beyond the
      // integers meet their ends.
      {"NaN for an int", "NaN", "7", "integer 7", "int", false},
      {"infinity for a number", "Infinity", "1.5", "float 1.5", "number", false},
      {"-infinity in a range", "-Infinity", "2, {min = 0, max = 5}", "integer 2", "int", true},
      {"1e300 for an int", "1e300", "7", "integer 7", "int", false},
      {"1e300 for a number", "1e300", "1.5", "float 1.5", "number", false},
      {"bounds above the integers", "5", "0, {min = 1e19, max = 1e20}", "integer 9223372036854775807", "int", true},
      {"bounds below the integers", "5", "0, {min = -1e300, max = -1e299}", "integer -9223372036854775808", "int",
       true},
  };
  std::string file = "{";
  std::string main = "local function show(key, v) print(key .. ': ' .. (math.type(v) or type(v)) .. ' ' .. "
                     "tostring(v)) end\n";
  for (const Case& c : cases) {
    if (c.stored) file += std::string(file.size() > 1 ? ", " : "") + "\"" + c.key + "\": " + c.stored;
    main += std::string("show('") + c.key + "', mod.setting('" + c.key + "', " + c.args + "))\n";
  }
  main += "print('bad default: ' .. select(2, pcall(mod.setting, 'bad', {})))\n";
  main += "print('stored: ' .. mod.settings['above max'] .. ' ' .. mod.settings.truncated .. ' ' .. "
          "mod.settings.int)\n";
  vktest::WriteFile(SettingsFile("A"), file + "}");
  Install("A", main);
  Start();

  ASSERT_EQ(Scripts::mods.size(), 2u);
  const std::vector<Scripts::SettingInfo>& declared = Scripts::mods[0].settings;
  ASSERT_EQ(declared.size(), cases.size()) << Scripts::mods[0].error;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(Lines("[A] " + std::string(c.key) + ": "), std::vector<std::string>{c.value}) << c.key;
    EXPECT_EQ(declared[i].name, c.key);
    EXPECT_EQ(declared[i].label, c.key);
    EXPECT_EQ(declared[i].kind, c.kind) << c.key;
    EXPECT_EQ(declared[i].hasRange, c.hasRange) << c.key;
  }
  EXPECT_EQ(declared[18].options, (std::vector<std::string>{"a", "2"}));
  EXPECT_EQ(Lines("[A] bad default: "),
            std::vector<std::string>{"mod.setting: the default must be a boolean, number or string"});
  // The answers were stored back, and so were the defaults.
  EXPECT_EQ(Lines("[A] stored: "), std::vector<std::string>{"10 3 5"});
}

TEST_F(ScriptSettings, TheDescriptionAndADeclarationMadeAgain) {
  Install("A",
          "mod.setting('a', 1, {label = 'First', help = 'Its help'})\n"
          "mod.setting('b', 'x', {label = 12, help = {}, options = {'x', 'y', true, 'z'}})\n"
          "mod.setting('a', 1, {label = 'Second'})\n");
  Start();
  const std::vector<Scripts::SettingInfo>& declared = Scripts::mods[0].settings;
  ASSERT_EQ(declared.size(), 2u);
  // The second declaration of a keeps the first one's place.
  EXPECT_EQ(declared[0].name, "a");
  EXPECT_EQ(declared[0].label, "Second");
  EXPECT_EQ(declared[0].help, "");
  EXPECT_EQ(declared[1].label, "12");
  EXPECT_EQ(declared[1].help, "");
  // The options stop at the first that is no string or number.
  EXPECT_EQ(declared[1].options, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(declared[1].kind, "choice");

  // The records count against the scripts' memory; declaring again, as a
  // mod that reads its value every frame does, costs nothing more.
  const std::string again = "for i = 1, 20000 do mod.setting('c', 1, {label = 'Again', options = {'a'}}) end "
                            "collectgarbage('collect')";
  {
    vktest::StderrCapture quiet;
    Scripts::RunConsoleLine(again);
    const std::uint64_t before = Scripts::memoryUsed;
    Scripts::RunConsoleLine(again);
    EXPECT_LT(Scripts::memoryUsed, before + 4096);
  }
  EXPECT_EQ(Scripts::ModAt(Scripts::consoleMod).settings.size(), 1u);
}

TEST_F(ScriptSettings, AValueSurvivesAStopAndAStartAndUndeclaredKeysGoAlong) {
  Install("A",
          "local n = mod.setting('count', 1)\n"
          "print('count ' .. n .. ' ' .. tostring(mod.settings.extra))\n"
          "mod.settings.count = n + 1\n"
          "if n == 2 then mod.settings.extra = 'kept' end\n");
  // B never declares a setting: its file stays as it was.
  Install("B", "mod.settings.x = 1\n");
  vktest::WriteFile(SettingsFile("B"), "{\"x\": 5}");
  for (const char* expected : {"count 1 nil", "count 2 nil", "count 3 kept"}) {
    Scripts::ClearConsole();
    Start();
    EXPECT_EQ(Lines("[A] count "), std::vector<std::string>{expected + 6});
    Stop();
    if (std::string(expected) == "count 1 nil") EXPECT_EQ(vktest::ReadFile(SettingsFile("A")), "{\n  \"count\": 2\n}");
  }
  EXPECT_EQ(vktest::ReadFile(SettingsFile("B")), "{\"x\": 5}");
  EXPECT_FALSE(Port::IsFile(SettingsFile("A") + ".tmp"));
}

TEST_F(ScriptSettings, ADamagedFileIsResetWithALineAndOverwrittenAtTheSave) {
  struct Case {
    std::string text;
    const char* line;  // the error line's reason; null for none
  };
  const std::vector<Case> cases = {
      {"{\"a\": [1, 2}", "invalid JSON at character 11"},
      {"", "invalid JSON at character 0"},
      {std::string(300, '[') + std::string(300, ']'), "invalid JSON at character 256"},
      {"[1, 2]", nullptr},
      {"\"text\"", nullptr},
      {"null", nullptr},
  };
  for (const Case& c : cases) {
    Scripts::ClearConsole();
    vktest::WriteFile(SettingsFile("A"), c.text);
    Install("A", "print('keys: ' .. tostring(next(mod.settings)) .. ', a = ' .. mod.setting('a', 1))\n");
    Start();
    EXPECT_EQ(Lines("[A] keys: "), std::vector<std::string>{"nil, a = 1"});
    EXPECT_EQ(Lines("[A] its settings file is damaged and was reset: "),
              c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{})
        << c.text.substr(0, 20);
    // Reading leaves the file alone; the stop writes the defaults.
    EXPECT_EQ(vktest::ReadFile(SettingsFile("A")), c.text);
    Stop();
    EXPECT_EQ(vktest::ReadFile(SettingsFile("A")), "{\n  \"a\": 1\n}");
    Port::LoadedMods().clear();
  }
}

TEST_F(ScriptSettings, WhatJsonCannotHoldIsLoggedAtTheSaveAndTheOldFileStays) {
  struct Case {
    const char* what;
    const char* script;  // run after mod.setting('a', 2)
    const char* error;   // the end of the logged line
  };
  const std::vector<Case> cases = {
      {"a function", "mod.settings.f = print", "json: a function cannot be written"},
      {"a cycle", "local t = {} t.t = t mod.settings.t = t", "json: nested too deeply (a cycle?)"},
      {"NaN", "mod.settings.n = 0/0", "cannot be written"},
      {"no table", "mod.settings = 5", "mod.settings is not a table"},
  };
  for (const Case& c : cases) {
    Scripts::ClearConsole();
    vktest::WriteFile(SettingsFile("A"), "{\"a\": 2}");
    Install("A", std::string("mod.setting('a', 2)\n") + c.script + "\n");
    Start();
    ASSERT_TRUE(Scripts::mods[0].loaded) << c.what;
    Stop();
    const std::vector<std::string> lines = Lines("[A] error in saving its settings: ");
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_NE(lines[0].find(c.error), std::string::npos) << c.what << ": " << lines[0];
    EXPECT_EQ(vktest::ReadFile(SettingsFile("A")), "{\"a\": 2}") << c.what;
    Port::LoadedMods().clear();
  }
}

// The tab in the overlay: a slider stores, saves and announces at every
// step, a text field only when it is left; bounds that no widget takes and
// a mod.settings that is no table leave the frame whole.
TEST_F(ScriptSettings, TheTabStoresSavesAndAnnouncesAChange) {
  vktest::ModMenuHarness menu;
  std::string why;
  if (!menu.Open(why)) GTEST_SKIP() << why;
  Install("A",
          "mod.setting('volume', 0.5, {label = 'Volume', min = 0, max = 1, help = 'How loud'})\n"
          "mod.setting('name', 'Fern', {label = 'Name'})\n"
          "mod.setting('odd', 1.5, {label = 'Odd', min = 0/0, max = math.huge})\n"
          "mod.setting('wide', 5, {label = 'Wide', min = -1e300, max = 1e300})\n"
          "mod.setting('loud', false, {label = 'Loud'})\n"
          "mod.setting('pick', 'a', {label = 'Pick', options = {'a', 'b'}})\n"
          "events.on('setting', function(e) print('setting ' .. e.mod .. ' ' .. e.key .. ' ' .. tostring(e.value)) "
          "end)\n");
  Install("B", "mod.setting('x', true, {label = 'Gone'})\nmod.settings = 5\n");
  Start();
  menu.Frame(3);
  menu.Click("tab Settings");
  ASSERT_TRUE(menu.Drawn("setting A/volume"));
  EXPECT_TRUE(menu.Drawn("setting A/odd"));
  EXPECT_TRUE(menu.Drawn("setting A/wide"));
  EXPECT_FALSE(menu.Drawn("setting B/x"));
  EXPECT_FALSE(Port::IsFile(SettingsFile("A")));
  menu.SaveShot("settings");

  // A click on the slider takes the value under the pointer (the item
  // holds the label too: the slider is its first four fifths).
  menu.Click("setting A/volume", 0.6f);
  std::vector<std::string> events = Lines("[A] setting A volume ");
  ASSERT_EQ(events.size(), 1u);
  const double clicked = std::stod(events[0]);
  EXPECT_GT(clicked, 0.6);
  EXPECT_LT(clicked, 0.9);
  EXPECT_NE(vktest::ReadFile(SettingsFile("A")).find("\"volume\": " + events[0].substr(0, 5)), std::string::npos)
      << vktest::ReadFile(SettingsFile("A"));
  // A drag: a stored value and a written file at every step.
  menu.Move("setting A/volume", 0.1f);
  menu.Press(true);
  const std::string before = vktest::ReadFile(SettingsFile("A"));
  menu.Move("setting A/volume", 0.25f);
  const std::string during = vktest::ReadFile(SettingsFile("A"));
  menu.Move("setting A/volume", 0.4f);
  menu.Press(false);
  EXPECT_NE(during, before);
  EXPECT_NE(vktest::ReadFile(SettingsFile("A")), during);
  EXPECT_GE(Lines("[A] setting A volume ").size(), 4u);

  // Typing stores nothing until the field is left.
  menu.Click("setting A/name", 0.3f);
  menu.Type("X");
  menu.Type("Y");
  EXPECT_TRUE(Lines("[A] setting A name ").empty());
  EXPECT_NE(vktest::ReadFile(SettingsFile("A")).find("\"Fern\""), std::string::npos);
  menu.Click("setting A/pick", 0.5f, 60);
  EXPECT_EQ(Lines("[A] setting A name "), std::vector<std::string>{"FernXY"});
  EXPECT_NE(vktest::ReadFile(SettingsFile("A")).find("\"FernXY\""), std::string::npos);

  menu.Click("setting A/loud", 0.1f);
  EXPECT_EQ(Lines("[A] setting A loud "), std::vector<std::string>{"true"});
  menu.SaveShot("settings-changed");
}

}  // namespace
