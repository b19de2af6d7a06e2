/*
 * Checks how the settings manager reads, converts, validates and saves its JSON file, using real
 * files in a temporary folder. The usual path through a test is to place files or set values, call
 * Load or TrySave through the fixture's logging helpers, and then compare the captured stderr
 * text, the values read back and the files left on disk. The manager is a single object for the
 * whole process, so the fixture resets it around each test. An unforced save writes only once
 * saving is enabled and a change is pending, which is why tests either call SetSaveEnabled(true)
 * first or force the save.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "Core/FilesManager.h"
#include "Core/JsonText.h"
#include "Core/SettingsManager.h"
#include "Port/System/Paths.h"
#include "Support/TestSupport.h"

namespace {
// A user data folder of the test's own.
class Settings : public ::testing::Test {
 protected:
  // The manager finds its file through the user data path, while the helpers below build their
  // paths from dir_. Both have to name the same folder, or the checks would look at files the
  // manager never touches.
  void SetUp() override {
    SettingsManager::GetInstance().ResetForTest();
    Port::SetUserDataPath(dir_.path());
  }
  // Runs while dir_ still exists, since fixture members are destroyed only after TearDown, and
  // leaves no values behind for whichever test comes next in the process.
  void TearDown() override { SettingsManager::GetInstance().ResetForTest(); }
  std::string Main() const { return dir_ / "config_settings.json"; }
  std::string Backup() const { return Main() + ".bak"; }
  std::string Temporary() const { return Main() + ".tmp"; }
  bool Exists(const std::string& path) const { return FilesManager::PathExists(path.c_str(), false); }

  // The capture lives only around the one call, so the text holds what Load itself said. An empty
  // result means it had nothing to report, which several tests use as their check for a quiet
  // load.
  std::string LoadLogged() {
    vktest::StderrCapture capture;
    SettingsManager::GetInstance().Load();
    return capture.Take();
  }
  // With force set, the save goes ahead even though saving was never enabled. Without it, a save
  // that is not allowed or has no change to write stays silent and returns an empty string.
  std::string SaveLogged(bool force) {
    vktest::StderrCapture capture;
    SettingsManager::GetInstance().TrySave(force);
    return capture.Take();
  }

  vktest::TempDir dir_;
};

// Puts comma-separated setting objects into the outer object a settings file has. The result is
// compact, unlike the indented text the manager writes, so an exact comparison can tell a file
// placed by a test from one that was saved.
std::string File(const std::string& settingsJson) { return "{\"version\": 1, \"settings\": [" + settingsJson + "]}"; }
}  // namespace

TEST_F(Settings, NoFileNoBackup) {
  // A first start is not a failure: one line at information level.
  std::string log = LoadLogged();
  EXPECT_NE(log.find("I/SettingsManager: SettingsManager:"), std::string::npos) << log;
  EXPECT_NE(log.find("No settings file '" + Port::NativePath(Main()) + "' yet: the default settings are used."),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("W/SettingsManager"), std::string::npos) << log;
  EXPECT_FALSE(SettingsManager::GetInstance().GetBool("lefty_mode", false));
  EXPECT_FLOAT_EQ(SettingsManager::GetInstance().GetFloat("sound_volume", 0.8f), 0.8f);
}

// A damaged file must not pass for a first start. The text stops inside the array, so an error
// line is expected and the 'No settings file' line must be absent, while the getters still hand
// back the caller's default.
TEST_F(Settings, DamagedFileWithoutBackupWarns) {
  vktest::WriteFile(Main(), "{\"version\": 1, \"settings\": [");
  std::string log = LoadLogged();
  EXPECT_NE(log.find("E/SettingsManager: SettingsManager:"), std::string::npos) << log;
  EXPECT_NE(log.find("Failed to parse settings file '" + Port::NativePath(Main()) + "'"), std::string::npos) << log;
  EXPECT_EQ(log.find("No settings file"), std::string::npos) << log;
  EXPECT_FLOAT_EQ(SettingsManager::GetInstance().GetFloat("sound_volume", 0.8f), 0.8f);
}

TEST_F(Settings, WrittenFormIsExact) {
  SettingsManager& s = SettingsManager::GetInstance();
  s.SetFloat("sound_volume", 0.8f);
  EXPECT_EQ(SaveLogged(false), "") << "nothing is written before saving is allowed";
  EXPECT_FALSE(Exists(Main()));
  // The refused save above did not drop the change: it is still pending, so enabling saving is
  // enough for the next unforced call to write it.
  s.SetSaveEnabled(true);
  std::string log = SaveLogged(false);
  EXPECT_NE(log.find("I/SettingsManager: SettingsManager:"), std::string::npos) << log;
  EXPECT_NE(log.find("Game settings stored to file: '" + Port::NativePath(Main()) + "' (with a backup)."),
            std::string::npos)
      << log;
  // The whole text is compared, including the indent of four spaces and the missing newline at the
  // end. 0.8f has no exact binary form; widened to a double, its shortest decimal text is
  // 0.800000011920929, so that is what the file shows for 0.8.
  EXPECT_EQ(vktest::ReadFile(Main()),
            "{\n"
            "    \"version\": 1,\n"
            "    \"settings\": [\n"
            "        {\n"
            "            \"name\": \"sound_volume\",\n"
            "            \"type\": \"float\",\n"
            "            \"value\": 0.800000011920929\n"
            "        }\n"
            "    ]\n"
            "}");
  EXPECT_FALSE(Exists(Temporary()));
  // There was no earlier file to keep, so no backup appears after the first save.
  EXPECT_FALSE(Exists(Backup()));
  EXPECT_FALSE(s.IsChanged());

  // The same value again changes nothing and writes nothing.
  s.SetFloat("sound_volume", 0.8f);
  EXPECT_FALSE(s.IsChanged());
  EXPECT_EQ(SaveLogged(false), "");
  // A second write would have turned the first file into the backup, so the missing .bak confirms
  // that the file was not rewritten with the same content.
  EXPECT_FALSE(Exists(Backup()));
}

TEST_F(Settings, EveryTypeIsWritten) {
  SettingsManager& s = SettingsManager::GetInstance();
  s.SetBool("camera_invert_x", true);
  s.SetInt("firing_method", -2);
  // Above the signed 32-bit limit of 2147483647, so it would come out as -294967296 if it went
  // through a signed integer on its way to the file.
  s.SetUInt("big", 4000000000u);
  s.SetFloat("camera_sensitivity", 2.0f);
  s.SetString("name", "a \"quoted\" \\ text");
  SaveLogged(true);
  std::string text = vktest::ReadFile(Main());
  // Each part spans the line breaks between members, so it checks their order as well as the
  // values: the type directly before the value, and no comma after the value because it is the
  // last member. The float 2 has to keep its decimal point, and quotes and backslashes have to be
  // escaped.
  for (const char* part : {"            \"name\": \"camera_invert_x\",\n            \"type\": \"boolean\",\n"
                           "            \"value\": true\n",
                           "\"type\": \"int32\",\n            \"value\": -2\n",
                           "\"type\": \"uint32\",\n            \"value\": 4000000000\n",
                           "\"type\": \"float\",\n            \"value\": 2.0\n",
                           "\"type\": \"string\",\n            \"value\": \"a \\\"quoted\\\" \\\\ text\"\n"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
  }
}

TEST_F(Settings, EmptyManagerForcedWritesAnEmptyObject) {
  SaveLogged(true);
  EXPECT_EQ(vktest::ReadFile(Main()), "{}");
}

// Reading converts between types without a warning. 4294967297 is 2^32 + 1, so its low 32 bits
// give 1, and 4000000000 read as a signed integer gives -294967296. A float setting may be written
// as the whole number 2.
TEST_F(Settings, ReadsEveryTypeAndTheFirstOfTwoNames) {
  vktest::WriteFile(Main(), File(R"({"name": "b", "type": "boolean", "value": true},
      {"name": "i", "type": "int32", "value": -7},
      {"name": "wide", "type": "int32", "value": 4294967297},
      {"name": "u", "type": "uint32", "value": 4000000000},
      {"name": "f", "type": "float", "value": 2},
      {"name": "f", "type": "float", "value": 9.5},
      {"name": "s", "type": "string", "value": "true"},
      {"name": "neg", "type": "float", "value": -2.7})"));
  EXPECT_EQ(LoadLogged(), "");
  const SettingsManager& s = SettingsManager::GetInstance();
  EXPECT_TRUE(s.GetBool("b", false));
  EXPECT_EQ(s.GetInt("i", 0), -7);
  EXPECT_EQ(s.GetInt("wide", 0), 1) << "the low 32 bits";
  EXPECT_EQ(s.GetInt("u", 0), static_cast<std::int32_t>(4000000000u));
  EXPECT_TRUE(s.GetBool("u", false));
  EXPECT_FLOAT_EQ(s.GetFloat("f", 0), 2.0f) << "the first entry of a name counts";
  EXPECT_TRUE(s.GetBool("s", false));
  // The setting exists, so text that is not a number reads as 0 and not as the caller's default of
  // 5. The default is for names that are absent.
  EXPECT_EQ(s.GetInt("s", 5), 0);
  EXPECT_EQ(s.GetFloat("s", 5), 0.0f);
  // Conversion cuts towards zero, so -2.7 gives -2 and not -3. As a boolean the same negative
  // value is false, although it is not zero.
  EXPECT_EQ(s.GetInt("neg", 0), -2);
  EXPECT_FALSE(s.GetBool("neg", true));
  // Values taken from the file do not count as changes; otherwise each start would be followed by
  // a needless save.
  EXPECT_FALSE(s.IsChanged());
}

// Each bad element is skipped on its own and the loop goes on, so the good entry at the end still
// loads. A missing field is reported like one of the wrong type: the object without a name joins
// the one named 5, and v5 without a value joins v1 to v4.
TEST_F(Settings, WrongTypedElementsAreSkippedWithTheirWarning) {
  vktest::WriteFile(Main(), File(R"(1, "text", null,
      {"name": 5, "type": "boolean", "value": true},
      {"type": "boolean", "value": true},
      {"name": "", "type": "boolean", "value": true},
      {"name": "t1", "type": 3, "value": true},
      {"name": "t2", "type": "", "value": true},
      {"name": "t3", "type": "double", "value": 1.5},
      {"name": "v1", "type": "int32", "value": true},
      {"name": "v2", "type": "uint32", "value": 1.5},
      {"name": "v3", "type": "boolean", "value": 1},
      {"name": "v4", "type": "string", "value": 4},
      {"name": "v5", "type": "float"},
      {"name": "good", "type": "int32", "value": 3})"));
  std::string log = LoadLogged();
  auto count = [&](const std::string& text) {
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Found setting object with wrong type of 'name' field."), 2) << log;
  EXPECT_EQ(count("Found setting object with empty 'name' field."), 1) << log;
  EXPECT_EQ(count("Found setting object with wrong type of 'type' field."), 1) << log;
  EXPECT_EQ(count("Found setting object with empty 'type' field."), 1) << log;
  EXPECT_EQ(count("Found setting object with unknown 'type' field value: 'double'."), 1) << log;
  EXPECT_EQ(count("Found setting object with wrong type of 'value' field (must be number, boolean or string), or "
                  "parsed JSON type is incompatible with type declared in 'type' field."),
            5)
      << log;
  // The counts above add up to 2 + 1 + 1 + 1 + 1 + 5 = 11, so the three elements that are not
  // objects at all (1, "text" and null) are passed over without a warning.
  EXPECT_EQ(count("W/SettingsManager"), 11) << log;
  const SettingsManager& s = SettingsManager::GetInstance();
  for (const char* name : {"t1", "t2", "t3", "v1", "v2", "v3", "v4", "v5"}) EXPECT_FALSE(s.HasSetting(name)) << name;
  EXPECT_EQ(s.GetInt("good", 0), 3);
}

// An array is valid JSON, so the parser has no error to give. The failure is still reported, with
// code and position both 0 and words that name the real reason.
TEST_F(Settings, FileThatIsNotAnObject) {
  vktest::WriteFile(Main(), "[1, 2]");
  std::string log = LoadLogged();
  EXPECT_NE(log.find("E/SettingsManager: SettingsManager:"), std::string::npos) << log;
  EXPECT_NE(log.find("Failed to parse settings file '" + Port::NativePath(Main()) +
                     "' (or its backup .bak file): no JSON object. Error code: 0, position: 0."),
            std::string::npos)
      << log;
}

TEST_F(Settings, DamagedFileWithoutBackup) {
  // The text is 14 characters long, so offset 14 is its very end, where the parser still expected
  // an element or a closing bracket.
  vktest::WriteFile(Main(), "{\"settings\": [");
  std::string log = LoadLogged();
  // The parse error in words, with its offset, and RapidJSON's code.
  EXPECT_NE(log.find("Failed to parse settings file '" + Port::NativePath(Main()) +
                     "' (or its backup .bak file): invalid value at offset 14. Error code: 3, position: 14."),
            std::string::npos)
      << log;
  EXPECT_FALSE(SettingsManager::GetInstance().HasSetting("lefty_mode"));
}

// With a readable backup the missing main file is not worth a line: the load is silent, unlike the
// first start with neither file.
TEST_F(Settings, MissingFileReadsTheBackup) {
  vktest::WriteFile(Backup(), File(R"({"name": "lefty_mode", "type": "boolean", "value": true})"));
  EXPECT_EQ(LoadLogged(), "");
  EXPECT_TRUE(SettingsManager::GetInstance().GetBool("lefty_mode", false));
}

TEST_F(Settings, SaveKeepsThePreviousFileAsBackup) {
  const std::string old = File(R"({"name": "camera_invert_x", "type": "boolean", "value": false})");
  vktest::WriteFile(Main(), old);
  // Not JSON at all, yet harmless here: the main file parses, so the backup is not needed for the
  // load, and the save then replaces it with the previous main file.
  vktest::WriteFile(Backup(), "older");
  SettingsManager& s = SettingsManager::GetInstance();
  s.Load();
  s.SetSaveEnabled(true);
  s.SetBool("camera_invert_x", true);
  std::string log = SaveLogged(false);
  EXPECT_NE(log.find("Game settings stored to file: '" + Port::NativePath(Main()) + "' (with a backup)."),
            std::string::npos)
      << log;
  EXPECT_EQ(vktest::ReadFile(Backup()), old);
  EXPECT_NE(vktest::ReadFile(Main()).find("\"value\": true"), std::string::npos);
  EXPECT_FALSE(Exists(Temporary()));
}

TEST_F(Settings, DamagedFileReadsTheBackupAndKeepsItGood) {
  const std::string good = File(R"({"name": "measurement", "type": "int32", "value": 1},
      {"name": "sound_volume", "type": "float", "value": 0.5})");
  vktest::WriteFile(Main(), "{ damaged");
  vktest::WriteFile(Backup(), good);
  SettingsManager& s = SettingsManager::GetInstance();
  std::string log = LoadLogged();
  // In "{ damaged" the brace is at offset 0 and the space at 1, so the parser stops at the letter
  // at offset 2, where a quoted member name should begin.
  EXPECT_NE(log.find("'" + Port::NativePath(Main()) + "' is damaged (missing a name for object member at offset 2)"),
            std::string::npos)
      << log;
  EXPECT_EQ(s.GetInt("measurement", 0), 1);
  EXPECT_FLOAT_EQ(s.GetFloat("sound_volume", 0.8f), 0.5f);

  // The first save after a load from the backup must not rotate as usual, because that would
  // overwrite the only good copy with the damaged text.
  s.SetSaveEnabled(true);
  s.SetBool("show_fps", true);
  SaveLogged(false);
  EXPECT_EQ(vktest::ReadFile(Backup()), good) << "the damaged file never becomes the backup";
  EXPECT_EQ(vktest::ReadFile(Main() + ".damaged"), "{ damaged") << "it is kept aside";
  std::string main = vktest::ReadFile(Main());
  EXPECT_NE(main.find("\"show_fps\""), std::string::npos);
  // The values that came from the backup are written along with the new one, so the main file is
  // complete again and not just the last change.
  EXPECT_NE(main.find("\"measurement\""), std::string::npos);

  // From then on the saves rotate as usual.
  s.SetBool("show_fps", false);
  SaveLogged(false);
  EXPECT_EQ(vktest::ReadFile(Backup()), main);
}

TEST_F(Settings, SettersAndConversions) {
  SettingsManager& s = SettingsManager::GetInstance();
  s.SetFloat("f", 2.7f);
  EXPECT_EQ(s.GetInt("f", 0), 2);
  EXPECT_TRUE(s.GetBool("f", false));
  s.SetFloat("f", -2.7f);
  EXPECT_EQ(s.GetInt("f", 0), -2);
  EXPECT_FALSE(s.GetBool("f", true));
  // The value lies far outside 64 bits, where a plain C++ cast is undefined. The expected -1 is
  // the low half of the largest signed 64-bit number, 0x7FFFFFFFFFFFFFFF, whose low 32 bits are
  // all ones.
  s.SetFloat("huge", 1e30f);
  EXPECT_EQ(s.GetInt("huge", 0), -1) << "whole part through 64 bits, low 32 bits kept";

  s.TrySave(true);
  EXPECT_FALSE(s.IsChanged());
  s.SetFloat("two", 2.0f);
  // Saved first so that the changed flag is clear, and the checks below see only what the
  // following SetInt calls do.
  s.TrySave(true);
  s.SetInt("two", 2);  // equal once converted: nothing happens
  EXPECT_FALSE(s.IsChanged());
  s.SetInt("two", 3);
  EXPECT_TRUE(s.IsChanged());
  EXPECT_EQ(s.GetFloat("two", 0), 3.0f);

  s.SetString("two", "text");  // not a string setting: left alone
  EXPECT_EQ(s.GetInt("two", 0), 3);
  s.SetString("str", std::string("12"));
  EXPECT_EQ(s.GetInt("str", 0), 12);
  EXPECT_FLOAT_EQ(s.GetFloat("str", 0), 12.0f);
  // Null text and null names have to be survived without a crash. Reading under a null name gives
  // the caller's default, just as for an absent name.
  s.SetString("str", nullptr);
  s.SetString(nullptr, "x");
  s.SetBool(nullptr, true);
  EXPECT_EQ(s.GetInt(nullptr, 9), 9);
  EXPECT_EQ(s.GetInt("absent", 9), 9);

  s.SetBool("b", true);
  EXPECT_EQ(s.GetInt("b", 0), 1);
  EXPECT_EQ(s.GetFloat("b", 0), 1.0f);
  s.SetUInt("u", 0);
  EXPECT_FALSE(s.GetBool("u", true));

  SettingType type;
  EXPECT_TRUE(SettingsManager::TypeFromName("uint32", &type));
  EXPECT_EQ(type, SETTING_UINT32);
  // On failure only the return value is checked, so callers should not rely on the output argument
  // then.
  EXPECT_FALSE(SettingsManager::TypeFromName("double", &type));
  EXPECT_STREQ(SettingsManager::TypeName(4), "string");
  // The index 4 is the last one with a name; one past it and one below zero both give null and are
  // not used to index a table.
  EXPECT_EQ(SettingsManager::TypeName(5), nullptr);
  EXPECT_EQ(SettingsManager::TypeName(-1), nullptr);
}

TEST_F(Settings, FailedSavesLeaveTheFilesAlone) {
  SettingsManager& s = SettingsManager::GetInstance();
  s.SetBool("lefty_mode", true);
  s.TrySave(true);
  const std::string saved = vktest::ReadFile(Main());

#ifndef _WIN32  // Windows has no device that refuses writes (/dev/full)
  // A temporary file that cannot take the text: it goes, the file stays.
  std::filesystem::create_symlink("/dev/full", Temporary());
  s.SetFloat("sound_volume", 0.25f);
  EXPECT_EQ(SaveLogged(false), "") << "saving is not allowed yet";
  const std::string log = SaveLogged(true);
  EXPECT_NE(log.find("Failed to output temporary settings file '" + Temporary() +
                     "' for writing. (No space left on device)"),
            std::string::npos)
      << log;
  EXPECT_FALSE(Exists(Temporary()));
  EXPECT_EQ(vktest::ReadFile(Main()), saved);
  EXPECT_FALSE(Exists(Backup()));
  // Even a failed save clears the flag. Otherwise each later unforced save would try again and
  // repeat the same error line.
  EXPECT_FALSE(s.IsChanged()) << "tried again only after the next change";
#endif

  // A folder that cannot take the temporary file.
  Port::SetUserDataPath(dir_ / "missing");
  s.SetFloat("sound_volume", 0.5f);
  const std::string missing = SaveLogged(true);
  EXPECT_NE(missing.find("Failed to open temporary settings file '" +
                         Port::NativePath(dir_ / "missing/config_settings.json.tmp") +
                         "' for writing. (No such file or directory)"),
            std::string::npos)
      << missing;
#ifndef _WIN32
  // One that even root cannot write into: a path under a file. The line says why.
  vktest::WriteFile(dir_ / "plain", "a file");
  Port::SetUserDataPath(dir_ / "plain/saves");
  s.SetFloat("sound_volume", 0.75f);
  const std::string underAFile = SaveLogged(true);
  EXPECT_NE(underAFile.find("config_settings.json.tmp' for writing. (Not a directory)"), std::string::npos)
      << underAFile;
#endif
}

// In the first pass a folder has the settings file's name; in the second only the backup's place
// is taken, and saving is refused all the same. The manager is not reset between the passes, only
// pointed to another folder.
TEST_F(Settings, AFolderInTheFilesPlaceIsSaidOnceAndNothingIsWritten) {
  for (bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "the backup's place" : "the file's place");
    const std::string folder = dir_ / (backup ? "b" : "a");
    Port::SetUserDataPath(folder);
    const std::string taken = folder + "/config_settings.json" + (backup ? ".bak" : "");
    vktest::MakeDirs(taken + "/inside");
    SettingsManager& s = SettingsManager::GetInstance();
    std::string log = LoadLogged();
    s.SetSaveEnabled(true);
    // Three different values give three pending changes and so three refused saves. Their text is
    // added to that of the load, and the explanation may appear only once in all of it.
    for (int change = 0; change < 3; ++change) {
      s.SetInt("firing_method", change);
      log += SaveLogged(false);
    }
    EXPECT_EQ(vktest::CountOf(
                  log, "'" + Port::NativePath(taken) + "' is not a file: nothing is read from it or saved there."),
              1)
        << log;
    EXPECT_EQ(log.find("Failed to save settings file"), std::string::npos) << log;
    EXPECT_EQ(log.find("No settings file"), std::string::npos) << "something is there: " << log;
    EXPECT_FALSE(std::filesystem::exists(folder + "/config_settings.json.tmp"));
    // The folder in the way and its content must survive: the manager neither deletes nor renames
    // what it did not write.
    EXPECT_TRUE(std::filesystem::is_directory(taken + "/inside"));

    // With the folder gone the next change is saved.
    std::filesystem::remove_all(taken);
    // 7 differs from the last value of the loop, 2, so a change is pending and the refusal is
    // shown to end without a restart or a new load.
    s.SetInt("firing_method", 7);
    log = SaveLogged(false);
    EXPECT_NE(log.find("Game settings stored to file"), std::string::npos) << log;
  }
}

// 1e39 is a fine JSON number and fits a double, but it exceeds the largest float, about 3.4e38,
// and would become infinite. JSON has no form for infinity or NaN, so a single such value could
// spoil the writing of the whole file.
TEST_F(Settings, NonFiniteFloatsAreRefusedSoSavingKeepsWorking) {
  vktest::WriteFile(Main(), File(R"({"name": "camera_sensitivity", "type": "float", "value": 1e39},
      {"name": "camera_acceleration", "type": "float", "value": -1e39},
      {"name": "sound_volume", "type": "float", "value": 0.5})"));
  SettingsManager& s = SettingsManager::GetInstance();
  std::string log = LoadLogged();
  EXPECT_NE(log.find("Setting 'camera_sensitivity' in the settings file is not a finite float, its default is kept."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Setting 'camera_acceleration' in the settings file"), std::string::npos) << log;
  EXPECT_FALSE(s.HasSetting("camera_sensitivity"));
  EXPECT_FLOAT_EQ(s.GetFloat("camera_sensitivity", 2.0f), 2.0f);
  EXPECT_FLOAT_EQ(s.GetFloat("sound_volume", 0.8f), 0.5f);

  // Tried on a setting that exists and on one that does not: the first keeps its 0.5 and the
  // second is not created. The check after the loop shows that a refused value does not mark the
  // settings as changed either.
  for (float bad : {INFINITY, -INFINITY, std::nanf("")}) {
    vktest::StderrCapture capture;
    s.SetFloat("sound_volume", bad);
    s.SetFloat("grass_scale", bad);
    EXPECT_NE(capture.Take().find("Setting 'sound_volume' refused: "), std::string::npos);
    EXPECT_FLOAT_EQ(s.GetFloat("sound_volume", 0.8f), 0.5f);
    EXPECT_FALSE(s.HasSetting("grass_scale"));
  }
  EXPECT_FALSE(s.IsChanged());

  s.SetSaveEnabled(true);
  s.SetBool("lefty_mode", true);
  log = SaveLogged(false);
  EXPECT_NE(log.find("Game settings stored to file: '" + Port::NativePath(Main()) + "' (with a backup)."),
            std::string::npos)
      << log;
  EXPECT_NE(vktest::ReadFile(Main()).find("\"lefty_mode\""), std::string::npos);
}

// A parser that calls itself for each level could exhaust the stack on such files, so depth has to
// be limited and reported as damage. The cases cover unclosed arrays, arrays that are closed and
// thus valid JSON, depth inside a normal member, and nested objects.
TEST_F(Settings, DeeplyNestedFilesAreDamagedAndTheBackupIsRead) {
  std::string objects;
  for (int i = 0; i < 200000; ++i) objects += "{\"a\":";
  const std::string cases[] = {
      std::string(300000, '['),
      std::string(175000, '[') + std::string(175000, ']'),
      "{\"settings\": " + std::string(300000, '[') + std::string(300000, ']') + "}",
      objects,
  };
  int n = 0;
  for (const std::string& text : cases) {
    SCOPED_TRACE(n);
    // The manager is not reset between cases, so each has a setting name of its own. A 7 read
    // under that name can only come from this case's backup, not from a value left by an earlier
    // one.
    const std::string probe = "probe" + std::to_string(n);
    for (bool withBackup : {false, true}) {
      const std::string folder = dir_ / (probe + (withBackup ? "b" : "a"));
      const std::string main = folder + "/config_settings.json";
      Port::SetUserDataPath(folder);
      vktest::WriteFile(main, text);
      if (withBackup) {
        vktest::WriteFile(main + ".bak", File(R"({"name": ")" + probe + R"(", "type": "int32", "value": 7})"));
      }
      std::string log = LoadLogged();
      EXPECT_EQ(SettingsManager::GetInstance().GetInt(probe.c_str(), 0), withBackup ? 7 : 0);
      if (withBackup) {
        // The reason is said, and the next save keeps the damaged file
        // aside before the new file takes its place.
        EXPECT_NE(log.find("'" + Port::NativePath(main) + "' is damaged (nested deeper than 256 levels at offset "),
                  std::string::npos)
            << log;
        SettingsManager::GetInstance().SetSaveEnabled(true);
        // Alternates between true and false from case to case, so the value differs from the one
        // set before and the unforced save has a change to write.
        SettingsManager::GetInstance().SetBool("show_fps", n % 2 == 0);
        SaveLogged(false);
        EXPECT_EQ(vktest::ReadFile(main + ".damaged"), text);
        EXPECT_NE(vktest::ReadFile(main).find("\"" + probe + "\""), std::string::npos);
        // The backup still holds the probe after the save, so the damaged text did not replace it.
        EXPECT_NE(vktest::ReadFile(main + ".bak").find("\"" + probe + "\""), std::string::npos);
      } else {
        EXPECT_NE(log.find("Settings file '" + Port::NativePath(main) + "': " + JsonText::kTooDeepLine),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Failed to parse settings file '" + Port::NativePath(main) +
                           "' (or its backup .bak file): nested deeper than 256 levels at offset "),
                  std::string::npos)
            << log;
      }
    }
    ++n;
  }
}

// A value outside its setting's range is not taken, with one line naming
// the setting and the value as the file gives it; the ends of each range
// are taken, and a setting without a range takes any value.
TEST_F(Settings, ValuesOutOfTheirRangeTakeTheirDefaultWithALine) {
  struct Row {
    const char* name;
    const char* type;
    const char* value;  // as written in the file
    const char* range;  // the line's words, empty when the value is taken
  };
  // Shared by the rows below. 4294967297 is refused although its low 32 bits are 1, so the range
  // applies to the number in the file before it is narrowed. 2.5 lies between 0 and 3 but is not
  // whole, and the text "9" is judged as the number 9.
  const char* presets = "a whole number from 0 to 3";
  const Row rows[] = {
      {"graphics_preset", "int32", "-7", presets},
      {"graphics_preset", "int32", "4", presets},
      {"graphics_preset", "int32", "4294967297", presets},
      {"graphics_preset", "float", "2.5", presets},
      {"graphics_preset", "string", "\"9\"", presets},
      {"graphics_preset", "int32", "0", ""},
      {"graphics_preset", "int32", "3", ""},
      {"grass_preset", "int32", "99999", presets},
      {"grass_preset", "int32", "-1", presets},
      {"grass_preset", "int32", "0", ""},
      {"grass_preset", "int32", "3", ""},
      {"firing_method", "int32", "3", "a whole number from 0 to 2"},
      {"firing_method", "int32", "2", ""},
      {"sound_volume", "float", "-50", "a number from 0 to 1"},
      {"sound_volume", "float", "1.5", "a number from 0 to 1"},
      {"sound_volume", "float", "0", ""},
      {"sound_volume", "float", "1", ""},
      {"camera_sensitivity", "float", "0.05", "a number from 0.1 to 8"},
      {"camera_sensitivity", "float", "1e30", "a number from 0.1 to 8"},
      {"camera_sensitivity", "float", "0.1", ""},
      {"camera_sensitivity", "float", "8", ""},
      {"measurement", "int32", "99999", ""},
  };
  // The log line prints a number with six significant digits, in the manner of printf's %g, and a
  // text without its quotes. Only the values whose printed form differs from the file's spelling
  // need an entry here.
  const std::map<std::string, std::string> shown = {{"4294967297", "4.29497e+09"}, {"\"9\"", "9"}, {"1e30", "1e+30"}};
  int n = 0;
  for (const Row& row : rows) {
    const std::string what = std::string(row.name) + " " + row.type + " " + row.value;
    SCOPED_TRACE(what);
    const std::string folder = dir_ / ("range" + std::to_string(n++));
    Port::SetUserDataPath(folder);
    vktest::WriteFile(folder + "/config_settings.json",
                      File(std::string(R"({"name": ")") + row.name + R"(", "type": ")" + row.type +
                           R"(", "value": )" + row.value + "}"));
    const std::string log = LoadLogged();
    const auto alias = shown.find(row.value);
    const std::string line = std::string("Setting '") + row.name + "' in the settings file is " +
                             (alias != shown.end() ? alias->second : row.value) + ", not " + row.range +
                             ": its default is used.";
    // An empty range text marks a row whose value must be taken without a warning. The expected
    // line built above is meaningless for such a row and is not used.
    if (*row.range) {
      EXPECT_EQ(vktest::CountOf(log, line), 1) << log;
      EXPECT_EQ(vktest::CountOf(log, "W/SettingsManager"), 1) << log;
      if (std::string(row.type) == "float") {
        // The fallback 0.5 is none of the refused float values, so a match could only mean that
        // the bad value was taken.
        EXPECT_NE(SettingsManager::GetInstance().GetFloat(row.name, 0.5f), std::stof(row.value));
      } else if (std::string(row.type) == "int32") {
        EXPECT_NE(SettingsManager::GetInstance().GetInt(row.name, 1), std::stoll(row.value));
      }
    } else {
      EXPECT_EQ(log.find("W/SettingsManager"), std::string::npos) << log;
      EXPECT_TRUE(SettingsManager::GetInstance().HasSetting(row.name));
    }
  }
}
