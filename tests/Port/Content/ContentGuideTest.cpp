// The modding guide against the readers of mods' JSON files: every key the
// content definitions', the population files' and mod.json's readers take
// is in its kind's table on the guide's pages, and every key those tables
// list is one the reader takes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Port/Content/Content.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/World/Populations.h"
#include "Support/ModdingGuide.h"

namespace {

TEST(ContentGuide, EveryKeyTheReadersTakeIsInItsTableAndEveryKeyThereIsRead) {
  std::map<std::string, std::set<std::string>> read;
  for (const auto& tables : {Content::ReaderKeys(), world3::ReaderKeys()}) {
    for (const Content::ReaderKeyTable& table : tables) {
      for (std::string_view key : table.keys) read[table.kind].insert(std::string(key));
    }
  }
  // mod.json: the mod scan's keys and the script runtime's.
  for (const auto keys : {Port::ModJsonKeys(), Scripts::ModJsonScriptKeys()}) {
    for (std::string_view key : keys) read["mod.json"].insert(std::string(key));
  }
  ASSERT_TRUE(read["species"].count("copy") && read["rules"].count("priceScale") && read["zone"].count("circle") &&
              read["mod.json"].count("games") && read["mod.json"].count("api"));

  std::map<std::string, std::set<std::string>> listed;
  std::vector<std::string> problems;
  for (const vktest::GuidePage& page : vktest::GuidePages()) {
    for (const vktest::MarkedTable& table : vktest::MarkedTables(page.html, "data-keys")) {
      const auto kind = read.find(table.value);
      if (kind == read.end()) {
        problems.push_back(page.name + " lists the keys of \"" + table.value + "\", which no reader reads");
        continue;
      }
      for (const auto& cell : table.firstCells) {
        for (const std::string& code : cell) {
          // A key is written as the file writes it: "name".
          if (code.size() < 3 || code.front() != '"' || code.back() != '"') continue;
          const std::string key = code.substr(1, code.size() - 2);
          listed[table.value].insert(key);
          if (!kind->second.count(key)) {
            problems.push_back(page.name + " lists " + table.value + " \"" + key + "\", which the reader does not take");
          }
        }
      }
    }
  }
  for (const auto& [kind, keys] : read) {
    for (const std::string& key : keys) {
      if (!listed[kind].count(key)) problems.push_back(kind + " \"" + key + "\" is in no table of the guide");
    }
  }
  std::string text;
  for (const std::string& problem : problems) text += "\n  " + problem;
  EXPECT_TRUE(problems.empty()) << text;
}

// The check that says a definition's unknown keys knows exactly the keys
// its reader takes: a key added to a reader and not to the check would be
// said as unknown, and one left in the check would pass unsaid.
TEST(ContentGuide, TheKeyCheckKnowsTheKeysTheReadersTake) {
  for (const Content::ReaderKeyTable& table : Content::ReaderKeys()) {
    const std::string kind = table.kind;
    const std::vector<std::string_view> checked = Content::CheckedKeys(kind);
    const std::set<std::string_view> read(table.keys.begin(), table.keys.end());
    EXPECT_EQ(std::set<std::string_view>(checked.begin(), checked.end()), read) << kind;
  }
  // The population and zone files' check: a kind may come in several tables.
  std::map<std::string, std::set<std::string_view>> read;
  for (const Content::ReaderKeyTable& table : world3::ReaderKeys()) {
    read[table.kind].insert(table.keys.begin(), table.keys.end());
  }
  for (const auto& [kind, keys] : read) {
    const std::vector<std::string_view> checked = world3::CheckedKeys(kind);
    EXPECT_EQ(std::set<std::string_view>(checked.begin(), checked.end()), keys) << kind;
  }
}

}  // namespace
