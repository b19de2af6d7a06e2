/*
 * Runs Port::ReadModJson on mod.json texts written to a temporary folder and compares three
 * results: the main script it returns, the fields it sets in the record and the lines it prints on
 * the error stream. The first test walks a table in which each row has a folder of its own and
 * names only what differs from a mod without mod.json. The second starts from a record that
 * already holds a problem.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Port/Mods/Mods.h"
#include "Support/TestSupport.h"

namespace {

// Rows fill the members by position, so a new member belongs at the end. The defaults are what a
// folder "Mod" without mod.json gives.
struct ModJsonCase {
  const char* what;
  std::optional<std::string> text;  // mod.json's bytes; none: no file
  std::string name = "Mod";
  std::vector<std::string> games = {"fernmoor"};
  std::string main = "main.lua";
  std::vector<std::string> problems = {};
  std::vector<std::string> lines = {};  // on the error stream
  std::string version = "";
};

std::string ModJsonInvalid(int line) {
  return "mod.json is not valid JSON (line " + std::to_string(line) + "): its name, games and settings are not read";
}
const std::string kModJsonNoGame =
    "mod.json \"games\" names no known game (fernmoor, rimefall): taken as Fernmoor Chase";
// Printed, not kept in the record's problems. The id is expected in small letters: "Frost" in the
// file is told as "frost".
std::string ModJsonUnknown(const std::string& id) {
  return "mods: Mod/mod.json: unknown game \"" + id + "\" in \"games\" (fernmoor, rimefall)";
}

// "a\nb\n" gives a and b, with no empty entry for the last line end; an empty text gives no lines.
std::vector<std::string> ModJsonLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    // Without this stop, npos + 1 would wrap to 0 and the loop would start over without end.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

TEST(ModJson, ReadsTheDescriptionAndTheGames) {
  // A text that is not valid gives the defaults even for values read before the error. The row
  // with a NUL byte passes its length, 29, because a plain literal would end at the NUL.
  const ModJsonCase cases[] = {
      {"no mod.json", std::nullopt},
      {"comments and trailing commas",
       "// a mod\n{\n  \"name\": \"Fern\", /* shown */\n  \"version\": \"2.1\",\n  \"games\": [\"rimefall\", \"fernmoor\",],\n}\n",
       "Fern", {"rimefall", "fernmoor"}, "main.lua", {}, {}, "2.1"},
      {"a byte-order mark", "\xEF\xBB\xBF{\"name\": \"Fern\", \"games\": \"rimefall\"}", "Mod", {"fernmoor"}, "main.lua",
       {ModJsonInvalid(1)}},
      {"games as a string in capitals", "{\"games\": \"Rimefall\"}", "Mod", {"rimefall"}},
      {"games with repeats, a number and another game's form",
       "{\"games\": [\"fernmoor\", \"FERNMOOR\", 3, \"fc\"]}", "Mod", {"fernmoor"}, "main.lua", {},
       {ModJsonUnknown("fc")}},
      {"games empty", "{\"games\": []}", "Mod", {"fernmoor"}, "main.lua", {kModJsonNoGame}},
      {"games an empty string", "{\"games\": \"\"}", "Mod", {"fernmoor"}, "main.lua", {kModJsonNoGame},
       {ModJsonUnknown("")}},
      {"games a number", "{\"games\": 5}"},
      {"games only unknown", "{\"games\": [\"Frost\", \"rimefall2\"]}", "Mod", {"fernmoor"}, "main.lua",
       {kModJsonNoGame}, {ModJsonUnknown("frost"), ModJsonUnknown("rimefall2")}},
      {"name empty", "{\"name\": \"\"}", ""},
      {"name a number", "{\"name\": 7}"},
      {"two names", "{\"name\": \"First\", \"name\": \"Second\"}", "First"},
      {"the first name is no string", "{\"name\": 7, \"name\": \"Second\"}"},
      {"a string up to its NUL", "{\"name\": \"Fern\\u0000Chase\"}", "Fern"},
      {"main", "{\"main\": \"start.lua\"}", "Mod", {"fernmoor"}, "start.lua"},
      {"main no string", "{\"main\": [\"start.lua\"]}"},
      {"an empty file", "", "Mod", {"fernmoor"}, "main.lua", {ModJsonInvalid(1)}},
      {"a NUL byte after the object", std::string("{\"name\": \"Fern\"}\n\0{\"games\": 3", 29), "Mod", {"fernmoor"},
       "main.lua", {ModJsonInvalid(2)}},
      {"an error on line 2", "{\n  \"name\": ,\n  \"games\": \"rimefall\"\n}\n", "Mod", {"fernmoor"}, "main.lua",
       {ModJsonInvalid(2)}},
      {"an error at the end of the text", "{\n\"name\": \"Fern\"\n\n", "Mod", {"fernmoor"}, "main.lua",
       {ModJsonInvalid(4)}},
      {"a raw control character in a string", "{\"name\": \"a\tb\"}", "Mod", {"fernmoor"}, "main.lua",
       {ModJsonInvalid(1)}},
      {"an array at the top", "[\"fernmoor\"]", "Mod", {"fernmoor"}, "main.lua", {ModJsonInvalid(1)}},
      {"nested too deeply", std::string(300000, '['), "Mod", {"fernmoor"}, "main.lua", {ModJsonInvalid(1)}},
      {"nested too deeply on line 3", "\n\n" + std::string(300000, '['), "Mod", {"fernmoor"}, "main.lua",
       {ModJsonInvalid(3)}},
  };
  vktest::TempDir dir;
  for (const ModJsonCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The row's title is its folder name, so titles must differ and be valid file names.
    const std::string folder = dir / c.what;
    std::filesystem::create_directories(vktest::Utf8(folder));
    // An empty text still writes a file, which is invalid JSON; only nullopt leaves the file out.
    if (c.text) vktest::WriteFile(folder + "/mod.json", *c.text);
    Port::ModRecord record;
    record.folder = "Mod";
    record.path = folder;
    vktest::StderrCapture err;
    const std::string main = Port::ReadModJson(record);
    EXPECT_EQ(ModJsonLines(err.Take()), c.lines);
    EXPECT_EQ(main, c.main);
    EXPECT_EQ(record.name, c.name);
    EXPECT_EQ(record.games, c.games);
    EXPECT_EQ(record.problems, c.problems);
    EXPECT_EQ(record.version, c.version);
  }
}

TEST(ModJson, TextsOfTheDescription) {
  vktest::TempDir dir;
  vktest::WriteFile(dir / "mod.json",
                    "{\"version\": \"1.0\", \"author\": \"Ann\", \"description\": \"Green \\\"fern\\\"\", \"author\": \"Bo\"}");
  Port::ModRecord record;
  record.folder = "Fern.zip";
  record.path = dir.path();
  // A problem noted before the reading must still be there after it.
  record.problems = {"found before"};
  EXPECT_EQ(Port::ReadModJson(record), "main.lua");
  EXPECT_EQ(record.name, "Fern.zip");
  EXPECT_EQ(record.version, "1.0");
  // Of two "author" entries the first counts, as with "name" in the table.
  EXPECT_EQ(record.author, "Ann");
  EXPECT_EQ(record.description, "Green \"fern\"");
  EXPECT_EQ(record.problems, std::vector<std::string>{"found before"});
}
