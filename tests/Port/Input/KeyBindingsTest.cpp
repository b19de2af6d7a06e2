// The key bindings: the action table, the binding texts, keybindings.json
// (its exact form, the load cases and the safe replacement), and README's
// table of the default keys.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Port/Input/KeyBindings.h"
#include "Port/Overlay/OverlayKeys.h"
#include "Port/System/Paths.h"
#include "Support/ModdingGuide.h"
#include "Support/TestSupport.h"

using vktest::ReadFile;
using vktest::StderrCapture;
using vktest::TempDir;
using vktest::WriteFile;

namespace {

// ResetBindings' file, byte for byte.
std::string GoldenDefaults() {
  // The rows stand in the order of the action numbers, 0 for forward to 24 for trophydelete, since
  // the saved file must match in order too. The columns are the name in the file, the first
  // binding and the second, and an empty text marks an unbound slot.
  const char* rows[][3] = {
      {"forward", "W", "Up"},          {"back", "S", "Down"},
      {"left", "A", "Left"},           {"right", "D", "Right"},
      {"run", "Left Shift", "Right Shift"}, {"jump", "Space", ""},
      {"fire", "Mouse Left", ""},      {"zoom", "Mouse Right", ""},
      {"binoculars", "B", ""},         {"weapon", "R", ""},
      {"slot1", "1", ""},              {"slot2", "2", ""},
      {"slot3", "3", ""},              {"slot4", "4", ""},
      {"slot5", "5", ""},              {"slot6", "6", ""},
      {"slot7", "7", ""},              {"slot8", "8", ""},
      {"slot9", "9", ""},              {"map", "M", "Tab"},
      {"call", "C", ""},               {"resupply", "Q", ""},
      {"cameraroll", "G", ""},         {"trophylock", "L", ""},
      {"trophydelete", "Delete", "Backspace"},
  };
  std::string text = "{\n";
  const int count = sizeof rows / sizeof rows[0];
  for (int i = 0; i < count; ++i) {
    text += std::string("  \"") + rows[i][0] + "\": [\n";
    text += std::string("    \"") + rows[i][1] + "\",\n";
    text += std::string("    \"") + rows[i][2] + "\"\n";
    // JSON allows no comma after the last member: of the 25 rows, i = 24 closes without one.
    text += i + 1 < count ? "  ],\n" : "  ]\n";
  }
  return text + "}\n";
}

class KeyBindingsTest : public ::testing::Test {
 protected:
  // The folder is new for each test. Tests read the defaults without calling LoadBindings first,
  // so they rely on this call to leave nothing over from the folder of an earlier test.
  void SetUp() override { Port::SetUserDataPath(dir.path()); }
  std::string path() const { return dir / "keybindings.json"; }
  TempDir dir;
};

bool Exists(const std::string& path) { return Port::IsFile(path); }

TEST_F(KeyBindingsTest, DefaultsWithoutAFileAndNothingWrittenUntilAChange) {
  // A binding is one number: 1 to 511 is an SDL scancode (26 is W, 42 is Backspace), 1001 to 1005
  // is 1000 plus the SDL mouse button (1001 is left), and 0 is unbound.
  EXPECT_EQ(Port::GetBinding(Port::kActionForward, 0), 26);
  EXPECT_EQ(Port::GetBinding(Port::kActionTrophyDelete, 1), 42);
  EXPECT_TRUE(Port::IsBoundTo(Port::kActionFire, 1001));
  // This must come before ResetBindings, which saves: it shows that reading the bindings alone
  // creates no file.
  EXPECT_FALSE(Exists(path()));

  Port::ResetBindings();
  EXPECT_EQ(ReadFile(path()), GoldenDefaults());
  EXPECT_FALSE(Exists(path() + ".tmp"));
}

TEST_F(KeyBindingsTest, ChangesAreSavedAtOnceAndReadBack) {
  Port::SetBinding(Port::kActionJump, 1, 1005);
  Port::SetBinding(Port::kActionRun, 1, 0);
  Port::SetBinding(Port::kActionMap, 0, 500);  // a scancode SDL has no name for
  ASSERT_EQ(std::string(SDL_GetScancodeName(static_cast<SDL_Scancode>(500))), "");
  Port::SetBinding(Port::kActionCall, 0, 999);  // stored, but saved as unbound
  const std::string text = ReadFile(path());
  // Both slots are written for an action even when one is empty, so a cleared second slot is told
  // apart from one that was never named.
  EXPECT_NE(text.find("\"jump\": [\n    \"Space\",\n    \"Mouse 5\"\n  ]"), std::string::npos) << text;
  EXPECT_NE(text.find("\"run\": [\n    \"Left Shift\",\n    \"\"\n  ]"), std::string::npos);
  EXPECT_NE(text.find("\"Key 500\""), std::string::npos);

  // Without this reload the checks below would see only the values SetBinding holds in memory.
  // Binding 999 shows the difference: it has no text, is saved as an empty string and so comes
  // back as 0.
  Port::LoadBindings();
  EXPECT_EQ(Port::GetBinding(Port::kActionJump, 1), 1005);
  EXPECT_EQ(Port::GetBinding(Port::kActionRun, 1), 0);
  EXPECT_EQ(Port::GetBinding(Port::kActionMap, 0), 500);
  EXPECT_EQ(Port::GetBinding(Port::kActionCall, 0), 0);
  // Out-of-range sets do nothing.
  Port::SetBinding(25, 0, 7);
  // Actions end at 24 and slots at 1, so action 25 and slot 2 are each the first number past the
  // end. Reading them, or action -1, gives 0, the same answer as an unbound slot.
  Port::SetBinding(0, 2, 7);
  EXPECT_EQ(Port::GetBinding(25, 0), 0);
  EXPECT_EQ(Port::GetBinding(0, 2), 0);
  EXPECT_EQ(Port::GetBinding(-1, 0), 0);
}

TEST_F(KeyBindingsTest, EachSaveKeepsThePreviousFileAsBackup) {
  // Scancode 10 is G and 11 is H. The first save has no earlier file to keep, so it takes the
  // second to make a backup, and that backup holds G.
  Port::SetBinding(Port::kActionJump, 0, 10);
  const std::string first = ReadFile(path());
  Port::SetBinding(Port::kActionJump, 0, 11);
  EXPECT_EQ(ReadFile(path() + ".bak"), first);
  EXPECT_FALSE(Exists(path() + ".tmp"));

  // A file that cannot be opened is read from its backup.
  std::remove(path().c_str());
  Port::LoadBindings();
  // G can only have come from the backup: the value last set was H (11) and the default is Space
  // (44).
  EXPECT_EQ(Port::GetBinding(Port::kActionJump, 0), 10);
}

TEST_F(KeyBindingsTest, DamagedFileReadsTheGoodBackupAndTheNextChangeKeepsIt) {
  Port::SetBinding(Port::kActionJump, 0, 10);
  Port::SetBinding(Port::kActionJump, 0, 11);
  const std::string good = ReadFile(path() + ".bak");  // jump on G
  WriteFile(path(), "{ \"jump\": [\"H\"");
  {
    StderrCapture capture;
    Port::LoadBindings();
    // The damaged text is 14 characters long, so offset 14 is its very end, where the reader
    // wanted a comma or a closing bracket after "H".
    EXPECT_EQ(capture.Take(), "keys: " + Port::NativePath(path()) +
                                  " is damaged (missing a comma or ']' after an array element at offset 14), reading "
                                  "its backup " +
                                  Port::NativePath(path() + ".bak") + "\n");
  }
  EXPECT_EQ(Port::GetBinding(Port::kActionJump, 0), 10);
  // This save writes every binding now in memory, so G, read from the backup, goes into the new
  // file together with the changed run key. The reload below proves that both arrived.
  Port::SetBinding(Port::kActionRun, 0, 12);
  EXPECT_EQ(ReadFile(path() + ".bak"), good) << "the damaged file never replaces the good backup";
  EXPECT_EQ(ReadFile(path() + ".damaged"), "{ \"jump\": [\"H\"") << "it is kept aside before the save";
  Port::LoadBindings();
  EXPECT_EQ(Port::GetBinding(Port::kActionJump, 0), 10);
  EXPECT_EQ(Port::GetBinding(Port::kActionRun, 0), 12);

  // With no good backup: the defaults, and the damaged file is kept aside.
  WriteFile(path(), "{ \"jump\": [\"H\"");
  // A lone bracket is damaged as well, which leaves neither file to read from, and jump falls back
  // to Space (44).
  WriteFile(path() + ".bak", "[");
  {
    StderrCapture capture;
    Port::LoadBindings();
    EXPECT_EQ(capture.Take(), "keys: " + path() + " is not valid JSON, the default bindings are used\n");
  }
  EXPECT_EQ(Port::GetBinding(Port::kActionJump, 0), 44);
  EXPECT_EQ(ReadFile(path()), "{ \"jump\": [\"H\"");  // untouched until the next change
  Port::SetBinding(Port::kActionRun, 0, 12);
  EXPECT_EQ(ReadFile(path() + ".damaged"), "{ \"jump\": [\"H\"");
}

TEST_F(KeyBindingsTest, DeeplyNestedFilesAreDamaged) {
  // The three shapes are arrays never closed, arrays closed properly, and deep nesting inside a
  // known action. All go far past the limit of 256 levels, and a reader that recursed without a
  // limit could run out of stack on them.
  const std::string cases[] = {std::string(300000, '['), std::string(175000, '[') + std::string(175000, ']'),
                               "{\"jump\": " + std::string(300000, '[') + std::string(300000, ']') + "}"};
  for (const std::string& text : cases) {
    // The sizes differ (300000, 350000 and 600010), so the trace tells which case failed.
    SCOPED_TRACE(text.size());
    // The previous round left a good backup behind. It has to go, or this round would read G from
    // it and never reach the defaults.
    std::remove((path() + ".bak").c_str());
    WriteFile(path(), text);
    {
      StderrCapture capture;
      Port::LoadBindings();
      const std::string err = capture.Take();
      EXPECT_NE(err.find("keys: " + path() + ": JSON nesting deeper than 256 levels, not reading further.\n"),
                std::string::npos)
          << err;
      EXPECT_NE(err.find("the default bindings are used"), std::string::npos) << err;
    }
    EXPECT_EQ(Port::GetBinding(Port::kActionJump, 0), 44);

    // The second half of the round: the same deep file is still in place, but now a good backup
    // stands beside it and is used instead of the defaults.
    WriteFile(path() + ".bak", "{\"jump\": [\"G\"]}");
    Port::LoadBindings();
    EXPECT_EQ(Port::GetBinding(Port::kActionJump, 0), 10);
  }
}

TEST_F(KeyBindingsTest, AFolderInTheFilesPlaceIsSaidOnceAndAFailedWriteSaysWhy) {
  vktest::MakeDirs(path() + "/inside");
  StderrCapture capture;
  // Two changes mean two attempts to save, yet the message may appear only once.
  Port::SetBinding(Port::kActionJump, 0, 10);
  Port::SetBinding(Port::kActionJump, 0, 11);
  std::string err = capture.Take();
  EXPECT_EQ(
      vktest::CountOf(err, "'" + Port::NativePath(path()) + "' is not a file: nothing is read from it or saved there."),
      1)
      << err;
  // The standard library's check is used here because it finds an entry of any kind, a folder
  // included.
  EXPECT_FALSE(std::filesystem::exists(path() + ".tmp"));
  EXPECT_EQ(Port::GetBinding(Port::kActionJump, 0), 11) << "held for the run";

#ifndef _WIN32
  // A folder that even root cannot write into: a path under a file.
  WriteFile(dir / "plain", "a file");
  Port::SetUserDataPath(dir / "plain/saves");
  StderrCapture again;
  Port::SetBinding(Port::kActionJump, 0, 12);
  err = again.Take();
  // The message names the .tmp file because a save writes there first. The reason after it is the
  // system's own error text.
  EXPECT_NE(err.find("keys: cannot write " + dir / "plain/saves/keybindings.json.tmp" + ": Not a directory\n"),
            std::string::npos)
      << err;
#endif
}

TEST_F(KeyBindingsTest, LoadCases) {
  // slot0 and slot1 are the bindings expected after loading, and complaint tells whether the load
  // must report invalid JSON.
  struct Case {
    const char* name;
    const char* file;
    int action;
    int slot0;
    int slot1;
    bool complaint;
  };
  // A value of the wrong type leaves the action's defaults alone, as run keeps 225 and 229. Inside
  // an array, though, an element that is no known key name unbinds its slot: map gets 0 there, not
  // its default M (16). Broken JSON drops the whole file, so jump stays on Space even though G
  // came before the error.
  const Case cases[] = {
      {"one-element array", "{\"jump\": [\"Mouse 4\"]}", Port::kActionJump, 1004, 0, false},
      {"string instead of array", "{\"run\": \"Left Shift\"}", Port::kActionRun, 225, 229, false},
      {"unknown key name", "{\"map\": [\"NoSuchKey\", \"Tab\"]}", Port::kActionMap, 0, 43, false},
      {"element not a string", "{\"map\": [7, \"M\"]}", Port::kActionMap, 0, 16, false},
      {"invalid JSON", "{\"jump\": [\"G\",, ]}", Port::kActionJump, 44, 0, true},
      {"empty file", "", Port::kActionJump, 44, 0, true},
      {"root not an object", "[\"G\"]", Port::kActionJump, 44, 0, true},
      {"comments and unknown members", "/* mine */ {\"dance\": [\"X\"], // no\n \"jump\": [\"G\", \"Key 999\"]}",
       Port::kActionJump, 10, 999, false},
      {"first of two members wins", "{\"jump\": [\"G\"], \"jump\": [\"H\"]}", Port::kActionJump, 10, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path(), c.file);
    StderrCapture capture;
    // No case saves a binding, so there is never a backup here and a file that cannot be parsed
    // leads straight to the defaults.
    Port::LoadBindings();
    std::string err = capture.Take();
    EXPECT_EQ(Port::GetBinding(c.action, 0), c.slot0);
    EXPECT_EQ(Port::GetBinding(c.action, 1), c.slot1);
    // Checked both ways: a bad file must be reported, and an odd but valid one must load without
    // that message.
    EXPECT_EQ(err.find("is not valid JSON") != std::string::npos, c.complaint) << err;
    // Everything the file does not name keeps its defaults.
    EXPECT_EQ(Port::GetBinding(Port::kActionForward, 0), 26);
    EXPECT_EQ(Port::GetBinding(Port::kActionTrophyDelete, 1), 42);
  }
}

TEST(KeyBindingTexts, IdsAndNames) {
  struct Row {
    int id;
    const char* text;
  };
  // The rows with an empty text sit around the edges of the valid ranges: 512 is one past the last
  // scancode, and 1000 and 1006 lie on either side of the five mouse buttons.
  const Row rows[] = {{1001, "Mouse Left"}, {1002, "Mouse Middle"}, {1003, "Mouse Right"}, {1004, "Mouse 4"},
                      {1005, "Mouse 5"},    {44, "Space"},          {26, "W"},           {225, "Left Shift"},
                      {500, "Key 500"},     {0, ""},                {-3, ""},            {512, ""},
                      {1000, ""},           {1006, ""},             {999, ""},
                      // SDL names both Return keys "Return": the second keeps its number.
                      {SDL_SCANCODE_RETURN, "Return"}, {SDL_SCANCODE_RETURN2, "Key 158"}};
  for (const Row& r : rows) {
    EXPECT_EQ(Port::GetBindingText(r.id), r.text) << r.id;
    // Several ids share the empty text, which parses to 0, so only rows with a text can be turned
    // back into their id.
    if (*r.text) {
      EXPECT_EQ(Port::ParseBindingText(r.text), r.id) << r.text;
    }
  }
  // Every key's text reads back as that key.
  for (int id = 1; id <= 511; ++id) EXPECT_EQ(Port::ParseBindingText(Port::GetBindingText(id)), id) << id;
  EXPECT_EQ(Port::ParseBindingText(""), 0);
  EXPECT_EQ(Port::ParseBindingText("mouse left"), 0);  // the mouse names are exact
  // Parsing accepts a number beyond the scancodes, although GetBindingText gives 999 no text. The
  // two are inverse only for valid ids.
  EXPECT_EQ(Port::ParseBindingText("Key 999"), 999);
  EXPECT_EQ(Port::ParseBindingText("Nonsense"), 0);
}

TEST(KeyBindingTable, NamesDescriptionsAndTrophyRoomActions) {
  EXPECT_STREQ(Port::GetActionName(0), "forward");
  // Ten actions (0 to 9) come before slot1, so slot5 is 10 + 4 = 14.
  EXPECT_STREQ(Port::GetActionName(14), "slot5");
  EXPECT_STREQ(Port::GetActionDescription(14), "Weapon slot 5");
  EXPECT_STREQ(Port::GetActionDescription(20), "Call (hold: choose the species)");
  EXPECT_STREQ(Port::GetActionName(24), "trophydelete");
  // The trophy room's own actions are the last three, 22 to 24. An action added before them moves
  // this boundary and the numbers above.
  for (int a = 0; a < Port::kActionCount; ++a) EXPECT_EQ(Port::IsTrophyRoomAction(a), a >= 22) << a;
}

TEST_F(KeyBindingsTest, HeldStateAndUpperCaseHints) {
  std::uint8_t keys[512] = {};
  // Indexed by SDL's button number, which starts at 1, so five buttons need six entries and entry
  // 0 stays unused.
  std::uint8_t buttons[6] = {};
  EXPECT_EQ(Port::IsActionHeld(keys, buttons, Port::kActionForward), 0);
  keys[82] = 1;  // Up, the second slot
  EXPECT_EQ(Port::IsActionHeld(keys, buttons, Port::kActionForward), 1);
  buttons[3] = 1;
  EXPECT_EQ(Port::IsActionHeld(keys, buttons, Port::kActionZoom), 1);
  // 999 lies past the end of keys and below the mouse ids, so it must read as not held without
  // indexing either array. The right button is still down, so the 0 comes from the new binding.
  Port::SetBinding(Port::kActionZoom, 0, 999);
  EXPECT_EQ(Port::IsActionHeld(keys, buttons, Port::kActionZoom), 0);
  // Zoom's second slot is unbound and holds 0, but asking for id 0 must not count as a match.
  EXPECT_FALSE(Port::IsBoundTo(Port::kActionZoom, 0));
  EXPECT_FALSE(Port::IsBoundTo(30, 44));

  EXPECT_EQ(Port::GetBindingTextUpper(Port::kActionFire), "MOUSE LEFT");
  EXPECT_EQ(Port::GetBindingTextUpper(Port::kActionTrophyDelete), "DELETE");
  Port::SetBinding(Port::kActionMap, 0, 0);  // the second slot (Tab) stays
  // The hint looks at the first slot only and shows a dash when that is unbound.
  EXPECT_EQ(Port::GetBindingTextUpper(Port::kActionMap), "-");
}

}  // namespace

namespace {

// The rows of the tables in README.md's section of the keys, each as its
// cells.
std::vector<std::vector<std::string>> ReadmeKeyRows() {
  const std::string readme = ReadFile(vktest::GuideFolder() + "/../README.md");
  const std::size_t begin = readme.find("\n## Keys\n");
  EXPECT_NE(begin, std::string::npos) << "README.md has no section of the keys";
  if (begin == std::string::npos) return {};
  // The search starts one character on, since begin itself matches the pattern. If no section
  // follows, end is npos and the loop below runs to the end of the text.
  const std::size_t end = readme.find("\n## ", begin + 1);
  std::vector<std::vector<std::string>> rows;
  std::size_t at = begin;
  while (at < end) {
    // at stays on the newline before the line being read, which is why the line starts at at + 1.
    const std::size_t lineEnd = std::min(readme.find('\n', at + 1), end);
    const std::string line = readme.substr(at + 1, lineEnd - at - 1);
    at = lineEnd;
    if (line.size() < 2 || line[0] != '|') continue;
    std::vector<std::string> cells;
    std::size_t from = 1;
    // A cell ends at a space and a bar, and from starts at 1 to skip the leading bar. "| a | b |"
    // gives a (bar at 3, from moves to 5) and then b (bar at 7).
    for (std::size_t bar; (bar = line.find(" |", from)) != std::string::npos; from = bar + 2) {
      std::string cell = line.substr(from, bar - from);
      while (!cell.empty() && cell.front() == ' ') cell.erase(0, 1);
      cells.push_back(cell);
    }
    rows.push_back(cells);
  }
  return rows;
}

// The names a cell gives in backquotes: "`W` or `Up`" gives W and Up, and
// "`` ` ``" the backquote.
std::set<std::string> QuotedNames(const std::string& cell) {
  std::set<std::string> names;
  for (std::size_t at = 0; (at = cell.find('`', at)) != std::string::npos;) {
    // For "`` ` ``" at position 0 the name opens at 3 and closes at 4, giving the backquote, and
    // the scan goes on at 7. With single quotes, "`W`" opens at 1, closes at 2 and goes on at 3.
    const bool doubled = cell.compare(at, 3, "`` ") == 0;
    const std::size_t open = at + (doubled ? 3 : 1);
    const std::size_t close = cell.find(doubled ? " ``" : "`", open);
    // A quote that is never closed ends the scan, and the names found so far are kept.
    if (close == std::string::npos) break;
    names.insert(cell.substr(open, close - open));
    at = close + (doubled ? 3 : 1);
  }
  return names;
}

}  // namespace

// README's key table is the program's: every action stands in a row with
// each of its default keys, and every key the overlay takes has its row.
TEST(KeyBindingsReadme, TheKeyTableNamesEveryDefaultBindingAndTheOverlaysKeys) {
  const std::vector<std::vector<std::string>> rows = ReadmeKeyRows();
  for (int action = 0; action < Port::kActionCount; ++action) {
    const std::string name = Port::GetActionName(action);
    SCOPED_TRACE(name);
    const std::vector<std::string>* row = nullptr;
    for (const auto& r : rows) {
      // Rows of three cells describe actions, with the name quoted in the first cell and the keys
      // in the third. Rows of two cells are left for the overlay's keys below.
      if (r.size() == 3 && QuotedNames(r[0]).count(name)) row = &r;
    }
    // This has to stop the test, because row is dereferenced below.
    ASSERT_NE(row, nullptr) << "no row of the action";
    for (int slot = 0; slot < 2; ++slot) {
      const int id = Port::GetDefaultBinding(action, slot);
      if (id == 0) continue;
      // The README must spell a key just as keybindings.json does, since both are compared through
      // GetBindingText.
      EXPECT_TRUE(QuotedNames((*row)[2]).count(Port::GetBindingText(id))) << Port::GetBindingText(id);
    }
  }
  for (const Port::OverlayKey& key : Port::kOverlayKeys) {
    const std::string name = SDL_GetScancodeName(key.scancode);
    bool found = false;
    for (const auto& r : rows) found = found || (r.size() == 2 && QuotedNames(r[0]).count(name));
    EXPECT_TRUE(found) << "the overlay's key " << name << " (" << key.use << ")";
  }
}
