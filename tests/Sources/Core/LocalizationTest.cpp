/*
 * Checks how a language is found in the environment, how UTF-8 becomes Latin-1, and how a key is
 * turned into text. The environment gives a language code, SetLanguage maps it to one of four
 * languages and to a column of the text table, and get answers from the port's own strings first
 * and then from that column. Language, column and table outlive a test, so the fixture clears them
 * before and after each one. Where a test needs sample tables, they are set up before SetLanguage,
 * because that call reads them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Core/CSV.h"
#include "Core/LocalizationManager.h"
#include "Port/System/PortStrings.h"
#include "Support/GameChoice.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {
const char* kLanguageVars[] = {"VELDRAKKEN_LANG", "LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};

// Only the language variables of the case are set.
void SetLanguageEnv(vktest::EnvGuard& env, const std::map<std::string, std::string>& values) {
  // All five go first, since a locale of the machine running the test could otherwise win over the
  // value under test.
  for (const char* v : kLanguageVars) env.Unset(v);
  for (const auto& [name, value] : values) env.Set(name, value);
}

// A null answer becomes a visible word, because building a std::string from a null pointer is
// undefined.
std::string Text(const char* key) {
  const char* t = LocalizationManager::GetInstance().get(key);
  return t ? t : "<null>";
}

// The tables' texts come back in Latin-1 while this source is UTF-8, so expected texts with
// accents pass through here before they are compared.
std::string Latin1(const std::string& utf8) { return Port::Utf8ToLatin1(utf8); }

// Each test starts as the program does, with no language selected and no
// text table read, and leaves the same for the next: a table that a test
// read stays until the next load replaces it, and a load that finds no
// file keeps it.
class Localization : public ::testing::Test {
 protected:
  void SetUp() override { Forget(); }
  void TearDown() override { Forget(); }
  static void Forget() {
    LocalizationManager& lm = LocalizationManager::GetInstance();
    lm.language.clear();
    // The same value SetLanguage returns when it finds no column for the language.
    lm.column = -1;
    CSV_InitWithData(nullptr, 0);
  }
};
}  // namespace

TEST_F(Localization, LanguageFromTheEnvironment) {
  // The cases fix the order VELDRAKKEN_LANG, LC_ALL, LC_MESSAGES, LANG. "C", "POSIX" and an empty
  // value choose nothing and pass the question on: with LC_ALL=POSIX and LC_MESSAGES empty,
  // LANG=fr_FR gives "fr". Region, encoding and modifier are cut off, except that es_MX is kept as
  // "es-MX".
  struct Case {
    std::map<std::string, std::string> env;
    std::string language;
  } cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, "de"},
      {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "de"},
      {{{"LC_ALL", "POSIX"}, {"LC_MESSAGES", ""}, {"LANG", "fr_FR"}}, "fr"},
      {{{"VELDRAKKEN_LANG", "es_MX"}, {"LANG", "de_DE"}}, "es-MX"},
      {{{"VELDRAKKEN_LANG", "es_ES.UTF-8"}}, "es"},
      {{{"VELDRAKKEN_LANG", "fr"}, {"LC_ALL", "de_DE"}}, "fr"},
      {{{"LC_ALL", "it_IT@euro"}, {"LC_MESSAGES", "de_DE"}}, "it"},
      {{{"LC_MESSAGES", "pt-BR"}, {"LANG", "de_DE"}}, "pt"},
      {{{"LANG", "en_GB.UTF-8"}}, "en"},
      {{}, "en"},
  };
  for (const Case& c : cases) {
    vktest::EnvGuard env;
    SetLanguageEnv(env, c.env);
    // Only a label for failures. The map is sorted by name, so it shows the alphabetically first
    // variable, not the one that decides: LANG is shown where LC_ALL=C is set beside it.
    std::string first = c.env.empty() ? "(none)" : c.env.begin()->first + "=" + c.env.begin()->second;
    EXPECT_EQ(Port::DetectLanguage(), c.language) << first;
    EXPECT_EQ(LocalizationManager::GetInstance().getCurrentDeviceLanguage(), c.language) << first;
  }
}

TEST_F(Localization, Utf8ToLatin1) {
  // A two-byte sequence gives the low 8 bits of its code point. C3 A9 is 3 * 64 + 0x29 = 0xE9,
  // while C5 93 is 0x153 and leaves 0x53. A result of 0 is dropped, and a 0 byte in the input ends
  // the text.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xE9"},                         // é
      {"\xE2\x82\xAC", ""},                         // € (three bytes) vanishes
      {"a\xF0\x9F\x98\x80z", "az"},                 // four bytes vanish
      {"\xC5\x93", "\x53"},                         // œ keeps its low 8 bits
      {"A\xC4\x80" "B", "AB"},                      // U+0100 would be a 0 byte
      {"x\xC0\x80y", "xy"},                         // an over-long 0 too
      {"\xC3", ""},                                 // cut sequence
      {std::string("\xC3\0\xA9", 3), ""},           // ends at the 0
      {std::string("ab\0cd", 5), "ab"},
      {"\x80\xBF" "ok", "ok"},                      // stray continuation bytes
  };
  for (const Case& c : cases) {
    std::string out = Port::Utf8ToLatin1(c.in);
    EXPECT_EQ(out, c.out);
    // Texts are handed out as C strings, which a 0 inside would cut short.
    EXPECT_EQ(out.find('\0'), std::string::npos);
  }
}

TEST_F(Localization, PortStringsAndKilledByText) {
  LocalizationManager& lm = LocalizationManager::GetInstance();
  EXPECT_EQ(std::string(Port::GetPortString("STR_PORT_QUIT")), "quit") << "no language selected yet: English";
  // The language is set by hand and no table is loaded, so these answers can come only from the
  // port's own strings.
  lm.language = "fr";
  EXPECT_EQ(std::string(Port::GetPortString("STR_PORT_QUIT")), "QUITTER");
  EXPECT_EQ(std::string(Port::GetPortString("STR_PORT_SWITCH_TO")), "PASSER \xC0");
  EXPECT_EQ(std::string(Port::GetPortString("STR_SHOP_RELOCATES_DESCRIPTION_1")),
            "Un d\xE9placement vous emm\xE8ne\nailleurs sur l'\xEEle.");
  const char* cached = Port::GetPortString("STR_PORT_QUIT");
  // Compares the two pointers, not the letters.
  EXPECT_EQ(Port::GetPortString("STR_PORT_QUIT"), cached) << "converted once and kept";
  // Unknown keys, keys of the game's table and a null key all answer null, which tells a caller
  // that the port has no text of its own here.
  EXPECT_EQ(Port::GetPortString("PORT_QUIT"), nullptr);
  EXPECT_EQ(Port::GetPortString("STR_HUNT"), nullptr);
  EXPECT_EQ(Port::GetPortString(nullptr), nullptr);
  EXPECT_EQ(Port::KilledByText("loup"), "TU AS \xC9T\xC9 TU\xC9 PAR UN LOUP!");

  // The port has no Italian strings, so the answer is English.
  lm.language = "it";
  EXPECT_EQ(std::string(Port::GetPortString("STR_PORT_QUIT")), "quit");
  // The pointer was taken while French was selected. Callers may hold such pointers, so a change
  // of language must not free or overwrite the converted texts.
  EXPECT_STREQ(cached, "QUITTER") << "texts handed out stay valid";
  lm.language = "es";
  // The literal is split because the letters A and D after \xD1 would be read as more hex digits.
  EXPECT_EQ(std::string(Port::GetPortString("STR_PORT_ADD_TO")), "A\xD1" "ADIR A");

  lm.language = "en";
  EXPECT_EQ(Port::KilledByText("tyrannosaurus"), "YOU'VE BEEN KILLED BY TYRANNOSAURUS!");
  // Latin-1 small letters lose 32, except the division sign, sharp s and y with diaeresis.
  EXPECT_EQ(Port::KilledByText("\xC3\xA9l\xC3\xA0n \xC3\xB7 \xC3\x9F\xC3\xBF"),
            "YOU'VE BEEN KILLED BY \xC9L\xC0N \xF7 \xDF\xFF!");
  lm.language = "de";
  EXPECT_EQ(Port::KilledByText("b\xC3\xA4r"), "IHR WURDET VON EINEM B\xC4R GET\xD6TET!");
}

TEST_F(Localization, SetLanguageChoosesOneOfFour) {
  VKTEST_USE_GAME(0);
  vktest::SampleData data(0);
  LocalizationManager& lm = LocalizationManager::GetInstance();
  // Column 0 holds the keys, so the languages start at 1. The match is exact: "es-MX" shares the
  // Spanish column, but "es_MX" and "DE" are unknown and fall back to English, as does an empty
  // code.
  struct Case {
    std::string device, language;
    int column;
  } cases[] = {
      {"de", "de", 2}, {"fr", "fr", 3}, {"es", "es", 4}, {"es-MX", "es", 4}, {"pt", "en", 1},
      {"en", "en", 1}, {"english", "en", 1}, {"", "en", 1}, {"es_MX", "en", 1}, {"DE", "en", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lm.SetLanguage(c.device), c.column) << c.device;
    EXPECT_EQ(lm.language, c.language) << c.device;
    EXPECT_EQ(lm.column, c.column) << c.device;
  }
}

TEST_F(Localization, FrenchTextsOfFernmoor) {
  VKTEST_USE_GAME(0);
  vktest::EnvGuard env;
  // LANG names another language on purpose: a German text below would show that the wrong variable
  // won.
  SetLanguageEnv(env, {{"VELDRAKKEN_LANG", "fr"}, {"LANG", "de_DE.UTF-8"}});
  vktest::SampleData data(0);
  LocalizationManager& lm = LocalizationManager::GetInstance();
  // Capturing starts before SetLanguage because the load writes its log during that call.
  vktest::StderrCapture load;
  EXPECT_EQ(lm.SetLanguage(lm.getCurrentDeviceLanguage()), 3);
  std::string loadLog = load.Take();
  EXPECT_NE(loadLog.find("LoadLocalizations() : begin"), std::string::npos) << loadLog;
  EXPECT_NE(loadLog.find("LoadLocalizations() : end"), std::string::npos) << loadLog;
  EXPECT_EQ(loadLog.find("Error in line"), std::string::npos) << loadLog;

  EXPECT_EQ(Text("STR_PORT_QUIT"), "QUITTER") << "a port key";
  EXPECT_EQ(Text("STR_HUNT"), "CHASSER") << "a game key";
  EXPECT_EQ(Text("STR_ABOUT"), Latin1("À PROPOS"));
  EXPECT_EQ(Text("STR_FEW_PTS_POPUP_SKIP"), "OK") << "the port's text goes before the game's";
  EXPECT_EQ(Text("STR_UNLOCK_ITEM_DESCRIPTION"), Latin1("Débloquer %s\npour %d crédits ?"));
  EXPECT_EQ(Text("STR_SPECIFY_DESTINATION_POSITION"), Latin1("Touchez la carte là où vous voulez aller."));
  EXPECT_EQ(Text("STR_OBSERVER_MODE_INFO"), Latin1("Observez les animaux ;\npersonne ne vous\nremarque."));
  // Split so that the final e is not taken as a third hex digit of \xE9.
  EXPECT_EQ(Text("STR_T_REX_INFO"), "T-REX : %d points par\ntroph\xE9" "e.");

  vktest::StderrCapture capture;
  const char* key = "STR_NOT_THERE";
  // Both sides are pointers, so this asks for the very key passed in, not a copy.
  EXPECT_EQ(lm.get(key), key) << "a missing key answers itself";
  // A locale given in the call overrides the selected French for this one lookup and reads only
  // the game's table. A locale without a column answers the key, with a log line different from
  // that of a missing key.
  EXPECT_EQ(std::string(lm.get("STR_HUNT", "de")), "JAGEN");
  EXPECT_EQ(std::string(lm.get("STR_PORT_QUIT", "de")), "STR_PORT_QUIT") << "port texts are not in the game's table";
  EXPECT_EQ(lm.get("STR_HUNT", "it"), std::string("STR_HUNT"));
  std::string log = capture.Take();
  EXPECT_NE(log.find("E/LocalizationManager: LocalizationManager:"), std::string::npos) << log;
  EXPECT_NE(log.find("Localization line for key 'STR_NOT_THERE' not found!"), std::string::npos) << log;
  EXPECT_NE(log.find("Localization line for key 'STR_PORT_QUIT' not found!"), std::string::npos) << log;
  EXPECT_NE(log.find("Cannot localize string for key 'STR_HUNT' and locale 'it', locale not found!"),
            std::string::npos)
      << log;

  // This lookup knows the game's table but not the port's strings, so a port key gets the
  // fallback.
  EXPECT_EQ(std::string(Localize_TextOr("STR_HUNT", "fallback")), "CHASSER");
  EXPECT_EQ(std::string(Localize_TextOr("STR_PORT_QUIT", "fallback")), "fallback");
}

TEST_F(Localization, RimefallJoinsItsTwoTables) {
  VKTEST_USE_GAME(1);
  vktest::EnvGuard env;
  SetLanguageEnv(env, {{"VELDRAKKEN_LANG", "fr_CA"}});
  vktest::SampleData data(1);
  LocalizationManager& lm = LocalizationManager::GetInstance();
  vktest::StderrCapture load;
  EXPECT_EQ(lm.SetLanguage(lm.getCurrentDeviceLanguage()), 3);
  std::string loadLog = load.Take();
  EXPECT_EQ(loadLog.find("Error in line"), std::string::npos) << "both tables line up: " << loadLog;

  EXPECT_EQ(Text("STR_ANIMAL3"), "LOUP") << "a key of strings_rf.csv";
  EXPECT_EQ(Text("STR_HUNT"), "CHASSER") << "a key of strings.csv";
  EXPECT_EQ(Text("STR_AREA1"), Latin1("RIVIÈRE GELÉE")) << "strings_rf.csv comes first";
  EXPECT_EQ(Text("STR_DINOSAURS_HUNTED"), Latin1("Animaux chassés : "));
  // The last row of strings_rf.csv has no line end; it stays a row of its own
  // and the header of strings.csv stays one too.
  EXPECT_EQ(Text("STR_KILLED_TITANIS"), Latin1("TUÉ PAR UN TITANIS !"));
  // The search stops at the first match, which is the header of strings_rf.csv in row 0.
  int header = CSV_FindRow("STRING_ID");
  EXPECT_EQ(header, 0);
  int commonHeader = -1;
  // Starts after the first header to find the second one. Cells are addressed as column, then row,
  // and a null cell marks the end of the table.
  for (int row = 1; CSV_GetCell(0, row); ++row) {
    if (std::string(CSV_GetCell(0, row)) == "STRING_ID") commonHeader = row;
  }
  // Must stop the test here, as the lines below use the row and the one before it.
  ASSERT_GT(commonHeader, 0);
  // French has the same column in both tables, so one column number serves the joined rows.
  EXPECT_STREQ(CSV_GetCell(3, commonHeader), "fr");
  EXPECT_STREQ(CSV_GetCell(0, commonHeader - 1), "STR_KILLED_TITANIS");
}

TEST_F(Localization, MissingTablesAndNoLanguage) {
  VKTEST_USE_GAME(0);
  vktest::SampleData data(0, {{"localizations/strings.csv", ""}});
  LocalizationManager& lm = LocalizationManager::GetInstance();
  vktest::StderrCapture capture;
  // Without a language the key itself comes back and the log says why.
  EXPECT_EQ(std::string(lm.get("STR_HUNT")), "STR_HUNT");
  EXPECT_EQ(lm.SetLanguage("de"), -1);
  EXPECT_EQ(std::string(lm.get("STR_HUNT")), "STR_HUNT");
  // The failed load gives column -1 but German stays selected, so the port's strings still answer
  // in German.
  EXPECT_EQ(std::string(lm.get("STR_PORT_QUIT")), "BEENDEN");
  std::string log = capture.Take();
  EXPECT_NE(log.find("Cannot localize string for key 'STR_HUNT', language not selected!"), std::string::npos) << log;
  EXPECT_NE(log.find("LocalizationManager: file 'strings.csv' not found!"), std::string::npos) << log;
  EXPECT_NE(log.find("Localization line for key 'STR_HUNT' not found!"), std::string::npos) << log;
}

TEST_F(Localization, TableWithoutTheLanguageReadsColumnOne) {
  VKTEST_USE_GAME(0);
  // The header has no "fr" column, so SetLanguage gives -1. The lookup still answers from column 1
  // and logs a warning.
  vktest::SampleData data(0, {{"localizations/strings.csv", "KEY,en\nSTR_HUNT,HUNT\nSTR_SHORT\n"}});
  LocalizationManager& lm = LocalizationManager::GetInstance();
  vktest::StderrCapture capture;
  EXPECT_EQ(lm.SetLanguage("fr"), -1);
  EXPECT_EQ(std::string(lm.get("STR_HUNT")), "HUNT");
  std::string log = capture.Take();
  EXPECT_NE(log.find("W/LocalizationManager: LocalizationManager:"), std::string::npos) << log;
  EXPECT_NE(log.find("language not selected!"), std::string::npos) << log;
}

TEST_F(Localization, RimefallWithoutItsOwnTable) {
  VKTEST_USE_GAME(1);
  vktest::SampleData data(1, {{"localizations/strings_rf.csv", ""}});
  vktest::StderrCapture capture;
  LocalizationManager::GetInstance().SetLanguage("en");
  std::string log = capture.Take();
  EXPECT_NE(log.find(": file 'strings_rf.csv' not found!"), std::string::npos) << log;
  // The message about strings.csv has this wording, so its absence shows that only the game's own
  // table was missed.
  EXPECT_EQ(log.find("LocalizationManager: file"), std::string::npos) << log;
}
