// The script runtime: start order and its messages, protected calls and
// the time limit (on the runtime's clock seam, and once on the real
// clock), environments and the prelude, the log and the console, and the
// sandbox against hostile mods.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Port/Data/Data.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/NetConsent.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "Support/TestSupport.h"

namespace {

// The fake clock: every read moves it on by srClockStep milliseconds.
std::uint64_t srNow = 0;
// At 0 time stands still, which takes the time limit out of a test. At 250 the 3 s of a console
// line are used up after 12 reads.
std::uint64_t srClockStep = 0;
// A limit is reached by the number of reads and not by the machine's speed, so the limit tests
// give the same result on a slow machine. Code that loops without reading the clock would not be
// stopped at all.
std::uint64_t SrClock() { return srNow += srClockStep; }

// One mod to install. Its texts become files in a folder of its own, and the folder's name is also
// the name in its record.
struct SrMod {
  std::string folder;
  std::string main;  // main.lua's text; empty for none
  std::string json;  // mod.json's text; empty for none
  bool enabled = true;
};

// Keeps the runtime's globals from leaking between tests: it installs mods as folders with
// records, captures the error stream around calls, and puts the clock, the memory limit and the
// mod list back at the end. Tests look straight into the Scripts variables for what the runtime
// keeps.
class ScriptRuntime : public ::testing::Test {
 protected:
  // Outlives the runtime that SetUp starts and TearDown stops.
  vktest::UserDataFolder userData_;

  // Clears what an earlier test may have left in the global console and mod list, and puts in the
  // fake clock at 100 ms a read. Starting the runtime is left to the test, which installs its mods
  // first.
  void SetUp() override {
    Scripts::ClearConsole();
    Port::LoadedMods().clear();
    srNow = 0;
    srClockStep = 100;
    Scripts::SetClock(SrClock);
  }
  // Stop comes first because closing still runs finalizers, which are held to the clock and to the
  // memory limit. The real clock, the usual limit and an empty mod list follow. A test that has
  // already stopped the runtime loses nothing by the second Stop.
  void TearDown() override {
    {
      vktest::StderrCapture quiet;
      Scripts::Stop();
    }
    Scripts::SetClock(nullptr);
    Scripts::memoryLimit = Scripts::kMemoryLimit;
    Port::LoadedMods().clear();
  }

  // Fills LoadedMods directly, without a scan, so the order of the list is the order of the
  // records. It has to run before Start, and a test that wants a separate folder sets root before
  // it.
  void Install(const std::vector<SrMod>& list) {
    for (const SrMod& mod : list) {
      const std::string path = dir / (root + mod.folder);
      vktest::MakeDirs(path);
      // An empty text writes no file: that is how a test describes a mod without a script or
      // without a mod.json.
      if (!mod.main.empty()) vktest::WriteFile(path + "/main.lua", mod.main);
      if (!mod.json.empty()) vktest::WriteFile(path + "/mod.json", mod.json);
      Port::ModRecord record;
      record.folder = record.name = mod.folder;
      record.path = path;
      record.enabled = mod.enabled;
      Port::LoadedMods().push_back(record);
    }
  }
  // Starts the runtime; the error stream's text.
  std::string Start() {
    vktest::StderrCapture err;
    Scripts::Start();
    return err.Take();
  }
  // Gives the text that the console shows for the line: its values, its error, or nothing for a
  // plain statement. The copy on the error stream is swallowed.
  std::string Run(const std::string& line) {
    vktest::StderrCapture quiet;
    return Scripts::RunConsoleLine(line);
  }
  // The oldest line comes first. The error flag is dropped, so tests that need it read
  // ConsoleLines itself.
  static std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) texts.push_back(line.text);
    return texts;
  }
  // The pointer goes into the runtime's own list, so it holds until the runtime is stopped or
  // reloaded. A mod without a script record gives nullptr.
  static const Scripts::ModState* Find(const std::string& id) {
    for (const Scripts::ModState& mod : Scripts::mods) {
      if (mod.id == id) return &mod;
    }
    return nullptr;
  }

  vktest::TempDir dir;
  std::string root;  // below dir, where Install puts the mods
};

// Starts the runtime anew for each case and compares the whole console, so that a line too many
// fails as well as one too few.
TEST_F(ScriptRuntime, StartOrderAndItsMessages) {
  struct Case {
    const char* what;
    std::vector<SrMod> mods;
    std::vector<std::string> lines;  // the console's lines, in order
  };
  const std::string needsB = R"({"requires": ["B"]})";
  // A mod's own output comes before its "loaded" line, since that is written once the script has
  // returned. The closing count takes in each mod whose script was tried, so two that fail still
  // count as 2, while mods refused for a requirement or their API version do not; with a count of
  // zero the line is left out. C and D load in the API case: neither 4.5, nor the string "5", nor
  // D's second key with 9 is held against the version.
  const std::vector<Case> cases = {
      {"no mods", {}, {}},
      {"A requires a later B",
       {{"A", "print('a')", needsB}, {"B", "print('b')", ""}},
       {"[B] b", "[B] loaded B", "[A] a", "[A] loaded A", "[scripts] 2 script mod(s) started"}},
      {"a mutual pair",
       {{"A", "print('a')", needsB}, {"B", "print('b')", R"({"requires": ["A"]})"}},
       {"[A] needs the mod \"B\", which failed to load", "[B] needs the mod \"A\", which failed to load"}},
      {"optional both ways: the earlier first, both run",
       {{"A", "print('a')", R"({"optional": ["B"]})"}, {"B", "print('b')", R"({"optional": ["A"]})"}},
       {"[A] a", "[A] loaded A", "[B] b", "[B] loaded B", "[scripts] 2 script mod(s) started"}},
      {"a self-require",
       {{"A", "print('a')", R"({"requires": ["A"]})"}},
       {"[A] needs the mod \"A\", which failed to load"}},
      {"a switched-off requirement; one without a script satisfies",
       {{"A", "print('a')", needsB},
        {"B", "print('b')", "", false},
        {"C", "print('c')", R"({"requires": ["D"]})"},
        {"D", "", ""}},
       {"[A] needs the mod \"B\" (not installed or switched off)", "[C] c", "[C] loaded C",
        "[scripts] 1 script mod(s) started"}},
      {"api 4, 5, 4.5 and \"5\"",
       {{"A", "print('a')", R"({"api": 4})"},
        {"B", "print('b')", R"({"api": 5})"},
        {"C", "print('c')", R"({"api": 4.5})"},
        {"D", "print('d')", R"({"api": "5", /* a comment */ "api": 9,})"}},
       {"[A] a", "[A] loaded A", "[B] needs API version 5; this game has version 4: update the game", "[C] c",
        "[C] loaded C", "[D] d", "[D] loaded D", "[scripts] 3 script mod(s) started"}},
      {"main scripts outside the folder are no scripts",
       {{"A", "", R"({"main": "../x.lua"})"}, {"B", "", R"({"main": "/x.lua"})"}, {"C", "", R"({"main": "c:x.lua"})"}},
       {}},
      {"a compile error and a run-time error are counted",
       {{"A", "x = = 1", ""}, {"B", "error('no')", ""}, {"C", "", ""}},
       {"[A] A/main.lua:1: unexpected symbol near '='",
        "[B] error in main.lua: B/main.lua:1: no\nstack traceback:\n\t[C]: in function 'error'\n\tB/main.lua:1: in main "
        "chunk",
        "[scripts] 2 script mod(s) started"}},
  };
  int folder = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder of its own for each case, named so that any system takes it.
    root = "case" + std::to_string(++folder) + "/";
    Install(c.mods);
    Start();
    ASSERT_NE(Scripts::state, nullptr);
    const std::vector<std::string>& expected = c.lines;
    EXPECT_EQ(Texts(), expected);
    ASSERT_FALSE(Scripts::mods.empty());
    // The console has a mod record of its own behind all the others, also when no mod is
    // installed, and consoleMod is its index.
    EXPECT_EQ(Scripts::mods.back().id, "console");
    EXPECT_EQ(Scripts::consoleMod, static_cast<int>(Scripts::mods.size()) - 1);
    {
      vktest::StderrCapture quiet;
      Scripts::Stop();
    }
    EXPECT_EQ(Scripts::state, nullptr);
    // Everything the state allocated has to be given back and taken off the count, so memory left
    // over by any of the cases shows here.
    EXPECT_EQ(Scripts::memoryUsed, 0u);
    Scripts::ClearConsole();
    // Without this the next case would start with this case's mods in front of its own.
    Port::LoadedMods().clear();
  }
}

// The list has the mods with a script, whether they run or failed. C, which has none, and the
// console are not in it.
TEST_F(ScriptRuntime, TheModList) {
  Install({{"A", "print('a')", ""}, {"B", "error('x')", ""}, {"C", "", ""}});
  Start();
  const std::vector<Scripts::ModStatus>& list = Scripts::NetworkModList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "A");
  EXPECT_TRUE(list[0].running);
  EXPECT_EQ(list[1].id, "B");
  EXPECT_FALSE(list[1].running);
  EXPECT_EQ(list[1].errorCount, 1);
  EXPECT_EQ(list[1].lastError.rfind("B/main.lua:1: x\nstack traceback:", 0), 0u) << list[1].lastError;
  // The fallback record, and a stopped runtime's list.
  EXPECT_EQ(Scripts::ModAt(-1).id, "scripts");
  // An index below or above the list gives the same record, so code that only wants a name for a
  // message needs no check of its own.
  EXPECT_EQ(Scripts::ModAt(99).id, "scripts");
  Scripts::Stop();
  EXPECT_TRUE(Scripts::NetworkModList().empty());
}

// Calls failing functions of one mod the way the game does. Each failure has to be counted and
// logged once and leave the Lua stack, the current mod, the call depth and the deadline as they
// were before.
TEST_F(ScriptRuntime, ProtectedCallReportsOnceAndRestores) {
  // The four ways to fail: a message from a nested function, an error object without a text, one
  // with a __tostring, and an error under fifty recursive calls.
  Install({{"A", "function boom() local function inner() error('boom') end inner() end\n"
                 "function tableError() error({}) end\n"
                 "function named() error(setmetatable({}, {__tostring = function() return 'x' end})) end\n"
                 "function deep(n) if n == 0 then error('deep') end deep(n - 1) end",
            ""}});
  Start();
  lua_State* L = Scripts::state;
  // A is the first record, so its index in Scripts::mods is 0.
  const int a = 0;
  struct Case {
    const char* function;
    const char* begins;  // the kept text begins so
    bool traceback;
  };
  const Case cases[] = {{"boom", "A/main.lua:1: boom\nstack traceback:", true},
                        {"tableError", "(error object is a table value)\nstack traceback:", true},
                        {"named", "x", false},
                        {"deep", "A/main.lua:4: deep\nstack traceback:", true}};
  int errors = Scripts::mods[a].errors;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    Scripts::ClearConsole();
    // Taken before the function and its argument are pushed, because ProtectedCall has to consume
    // both even when the call fails.
    const int top = lua_gettop(L);
    // The functions are globals of the mod's environment, which the registry holds by reference.
    // The environment is then removed from beneath the function, leaving the stack as lua_pcall
    // would expect it.
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::mods[a].envRef);
    lua_getfield(L, -1, c.function);
    lua_remove(L, -2);
    // The argument is the depth for deep; the other functions ignore it.
    lua_pushinteger(L, 50);
    vktest::StderrCapture err;
    EXPECT_FALSE(Scripts::ProtectedCall(L, 1, 0, a, "an event"));
    const std::string stream = err.Take();
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(Scripts::CurrentMod(), -1);
    EXPECT_EQ(Scripts::callDepth, 0);
    EXPECT_EQ(Scripts::deadline, 0u);
    // Moves the expected count on by one for each case, so an error counted twice fails at once.
    EXPECT_EQ(++errors, Scripts::mods[a].errors);
    ASSERT_EQ(Scripts::ConsoleLines().size(), 1u);
    const Scripts::ConsoleLine& line = Scripts::ConsoleLines()[0];
    EXPECT_TRUE(line.error);
    EXPECT_EQ(line.text, "[A] error in an event: " + Scripts::lastError);
    EXPECT_EQ(Scripts::lastError.rfind(c.begins, 0), 0u) << Scripts::lastError;
    // The frame that Lua prints as "[C]: in ?" belongs to the C++ side of the call and has to be
    // cut from the text.
    EXPECT_EQ(Scripts::lastError.find("[C]: in ?"), std::string::npos);
    // Line breaks plus one are the lines. deep fails below fifty calls of itself, so its traceback
    // has to be shortened to stay within nine.
    EXPECT_LE(vktest::CountOf(Scripts::lastError, "\n") + 1, 9);
    // An error object that supplies its own text is shown as that text alone, without a traceback.
    EXPECT_EQ(Scripts::lastError.find("\n") != std::string::npos, c.traceback);
    EXPECT_EQ(stream, "lua: " + line.text + "\n");
  }
  // Nested: the inner failure is the inner mod's, the outer call goes on
  // and the current mod is the outer one again.
  Scripts::ClearConsole();
  // 7 is not the index of a mod here; it is just a value that has to come back after the call.
  Scripts::currentMod = 7;
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::mods[a].envRef);
  lua_getfield(L, -1, "boom");
  lua_remove(L, -2);
  vktest::StderrCapture quiet;
  // With -1 the error belongs to the runtime itself: it is logged under [scripts], and A's count
  // stays the same although boom is A's function.
  EXPECT_FALSE(Scripts::ProtectedCall(L, 0, 0, -1, "a timer"));
  EXPECT_EQ(Scripts::CurrentMod(), 7);
  Scripts::currentMod = -1;
  ASSERT_EQ(Scripts::ConsoleLines().size(), 1u);
  EXPECT_EQ(Scripts::ConsoleLines()[0].text.rfind("[scripts] error in a timer: ", 0), 0u);
  EXPECT_EQ(Scripts::mods[a].errors, errors);
}

// A console line and the text that Run has to return for it. The text "function" is special: it
// accepts whatever function comes back.
struct Case {
  const char* line;
  const char* shown;
};

// First shows that endless work is stopped whatever a script wraps round it, then that the library
// functions which watch the clock still give plain Lua's results. As time moves only with reads,
// the first part passes only if the work itself reads the clock as it goes.
TEST_F(ScriptRuntime, TheTimeLimitCannotBeCaught) {
  Install({{"Loop", "print('before') while true do end", ""}, {"Next", "print('next')", ""}});
  // At 250 ms a read, the 10 s of a main script are 40 reads.
  srClockStep = 250;
  Start();
  // The main script had 10 s, and the mod after it still starts.
  const Scripts::ModState* loop = Find("Loop");
  ASSERT_NE(loop, nullptr);
  EXPECT_FALSE(loop->loaded);
  EXPECT_EQ(loop->error.rfind("Loop/main.lua:1: the script ran for too long (an endless loop?) and was stopped", 0), 0u)
      << loop->error;
  EXPECT_TRUE(Find("Next")->loaded);
  // The clock started at 0, so srNow is the time of the whole start: at least the 10 s that Loop
  // used up, and the rest of the start within 4 s more.
  EXPECT_GE(srNow, 10000u);
  EXPECT_LT(srNow, 14000u);

  // Console lines have 3 s, whatever they do to catch the error.
  const char* escapes[] = {
      "while true do end",
      "for i = 1, 10 do pcall(function() while true do end end) end while true do end",
      "while true do pcall(function() while true do end end) end",
      "while true do xpcall(function() while true do end end, function(e) return e end) end",
      "while true do xpcall(function() while true do end end, function(e) while true do end end) end",
      "local co = coroutine.create(function() while true do end end) while true do coroutine.resume(co) end",
      "while true do local f = coroutine.wrap(function() while true do end end) pcall(f) end",
      "while true do pcall(string.gsub, 'aaaa', 'a', function() while true do end end) end",
      "while true do pcall(table.sort, {3, 2, 1}, function() while true do end end) end",
      "while true do pcall(tostring, setmetatable({}, {__tostring = function() while true do end end})) end",
      "while true do pcall(inspect, setmetatable({}, {__index = function() while true do end end, "
      "__len = function() return 1 end})) end",
      // Work inside C, where the hook never runs.
      "local s = string.rep('a', 3000) pcall(string.find, s, '.-.-.-.-b')",
      "local s = string.rep('a', 3000) for w in s:gmatch('a-a-a-a-b') do end",
      "local s = string.rep('(', 5000) s:gsub('%b()%b()%b()', '')",
      "local s = string.rep('a', 2^24) s:find(string.rep('a', 2^23) .. 'b', 1, true)",
      "local s = string.rep('ab', 2000) s:match('(.-)(.-)(.-)%1%2%3x')",
      // Library functions that loop in C, over metamethods that are C
      // functions too.
      "while true do string.rep('', 2^62) end",
      "table.move({}, 1, 2^53, 1)",
      "table.insert(setmetatable({}, {__len = function() return 2^53 end}), 1, 1)",
      "table.remove(setmetatable({}, {__len = function() return 2^53 end}), 1)",
      "table.sort(setmetatable({}, {__len = function() return 2^31 - 2 end, __index = rawlen, __newindex = rawlen}))",
      "table.concat(setmetatable({}, {__len = function() return 2^53 end, __index = rawlen}))",
      "local t = setmetatable({}, {__index = rawlen}) while true do table.unpack(t, 1, 1e5) end",
      // Long work inside single calls, and loops of them.
      "os.date(string.rep('%%', 2^24))",
      "string.format(string.rep('%%', 2^24))",
      "local t = {} for i = 1, 2^12 do t[i] = i end "
      "while true do string.format(string.rep('%099d', 2^12), table.unpack(t)) end",
      "while true do load(string.rep('x = 1 ', 2^20)) end",
      "local s = string.rep('a', 2^24) while true do utf8.len(s) end",
      "local s = string.rep('a', 1e5) while true do s:byte(1, -1) end",
      "local s, it = 'a' .. string.rep('\\x80', 2^24), utf8.codes('a') while true do pcall(it, s, 1) end",
      "local s = string.rep('1', 2^20) while true do tonumber(s, 2) end",
  };
  for (const char* line : escapes) {
    SCOPED_TRACE(line);
    Scripts::ClearConsole();
    // The clock runs on from line to line, so each line is measured as a difference.
    const std::uint64_t start = srNow;
    const std::string result = Run(line);
    EXPECT_NE(result.find("the script ran for too long (an endless loop?) and was stopped"), std::string::npos)
        << result;
    // At least the full 3 s, so nothing is stopped early. A line that won a fresh limit with every
    // caught error would run past the upper bound.
    EXPECT_GE(srNow - start, 3000u);
    EXPECT_LT(srNow - start, 8000u);
    // The deadline and the mark of being over time have to be gone when the line ends; otherwise
    // the next line, here 1 + 2, would be stopped before it began.
    EXPECT_EQ(Scripts::deadline, 0u);
    EXPECT_FALSE(Scripts::overTime);
    EXPECT_EQ(Run("1 + 2"), "3");
  }
  // The pattern functions give what Lua's own give, errors included.
  const char* patterns[] = {
      "('hello world'):find('o w')",
      "('hello world'):find('l+')",
      "('hello'):find('l', 1, true)",
      "('hello'):find('', 10)",
      "('hello'):find('', 6)",
      "('hello'):find('l', -2)",
      "('a.b'):find('.', 1, true)",
      "('a+b'):find('+', 1, true)",
      "('key = value'):match('^(%w+)%s*=%s*(%w+)$')",
      "('  x'):match('()x')",
      "('THE (quick) fox'):find('%f[%a]%a+%f[%A]', 5)",
      "('f(a(b)c)d'):match('%b()')",
      "('abab'):match('(ab)%1')",
      "('x = [[a]] y'):match('%[(%[?)(.-)%]%1%]')",
      "('2024-01-31'):match('(%d+)-(%d%d)-(%d%d)')",
      "('  trim  '):match('^%s*(.-)%s*$')",
      "('[a-c]'):find('[%]%-]')",
      "('abc'):match('[^%l]')",
      "('a1B2'):gsub('%u', '_')",
      "('hello world'):gsub('o', '0')",
      "('abc'):gsub('%w', '%0%0', 2)",
      "('abc'):gsub('(b)', '[%1%%]')",
      "('$name is $age'):gsub('%$(%w+)', {name = 'Ann', age = 7})",
      "('a,b'):gsub('(%w)', function(c) return c:upper() end)",
      "('a,b'):gsub('%w', function() return false end)",
      "('abc'):gsub('', '-')",
      "('abc'):gsub('^a', 'A')",
      "('abc'):gsub('x*', '-')",
      "('abc'):gsub('()', '%1')",
      "(function() local t = {} for k, v in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do t[#t + 1] = k .. v end "
      "return table.concat(t, ' ') end)()",
      "(function() local t = {} for w in ('one two'):gmatch('%a+', 2) do t[#t + 1] = w end "
      "return table.concat(t, ' ') end)()",
      "(function() local n = 0 for _ in ('abc'):gmatch('') do n = n + 1 end return n end)()",
      "pcall(string.find, 'a', '%')",
      "pcall(string.find, 'a', '[a')",
      "pcall(string.find, 'a', '(()')",
      "pcall(string.find, 'a', 'a)')",
      "pcall(string.find, 'a', '%1')",
      "pcall(string.find, 'a', '%b')",
      "pcall(string.find, 'a', '%fx')",
      "pcall(string.gsub, 'a', 'a', '%2')",
      "pcall(string.gsub, 'a', 'a', '%x')",
      "pcall(string.gsub, 'a', 'a', {a = {}})",
      "pcall(string.gsub, 'a', 'a', true)",
      "pcall(string.find, 'x', string.rep('(', 40))",
      "pcall(string.find, string.rep('x', 40), string.rep('(x)', 40))",
      "pcall(string.match, string.rep('a', 300), string.rep('a?', 300) .. string.rep('a', 300))",
  };
  // An empty text repeated at any count is answered at once (the library's
  // own loops for ever), and the functions that count their work give what
  // the library's give.
  EXPECT_EQ(Run("return string.rep('', 2^62), string.rep('', 2^62, '')"), "\"\", \"\"");
  // No expected values stand here, since plain Lua supplies them below. Error cases are listed
  // beside the normal ones because scripts can see the messages too, and the long inputs, such as
  // 3000 formats in one call, have to give the same as the short ones.
  const char* library[] = {
      "string.rep('ab', 3, ','), string.rep('ab', 0), string.rep('', 5, ''), string.rep('x', -1)",
      "#string.rep('abc', 1000, '--'), string.rep('a', 3, '')",
      "pcall(string.rep, 'x', 2^40)",
      "pcall(string.rep, 'x')",
      "pcall(string.rep, {}, 2)",
      "string.byte('hello', 2, 4)",
      "string.byte('hello', -2), string.byte('hello', 0), string.byte('hello', 10)",
      "string.byte('hello', -10, 2), string.byte(''), string.byte('hello', 2, -10)",
      "pcall(string.byte, 'x', 'a')",
      "string.format('%5.2f|%d|%s|%q|%10.3s|', 3.14159, 42, 'x', 'a\\nb', 'abcdef')",
      "pcall(string.format, '%d', 'x')",
      "pcall(string.format, '%d %d', 1)",
      "pcall(string.format, '%y', 1)",
      "pcall(string.format, '%s', setmetatable({}, {__tostring = function() return 5 end}))",
      "#string.format(string.rep('%d,', 3000), table.unpack((function() local t = {} for i = 1, 3000 do t[i] = i end "
      "return t end)()))",
      "pcall(string.format, string.rep('%d,', 3000), 1)",
      "pcall(string.format, string.rep('a', 5000) .. '%d', 'x')",
      "pcall(string.format, string.rep('a', 5000) .. '%', 'x')",
      "os.date('!%Y-%m-%d %H:%M:%S', 86400), os.date('!*t', 0).year, os.date('!%c', 0)",
      "pcall(os.date, '%Ez', 0)",
      "os.date('!' .. string.rep('%Y', 3000), 0) == string.rep('1970', 3000)",
      "pcall(os.date, '!' .. string.rep('%Y', 3000) .. '%Q', 0)",
      "tonumber('ff', 16), tonumber('zz', 36), tonumber('8', 8), tonumber('  10  '), tonumber('1e2')",
      "pcall(tonumber, 'x', 99)",
      "pcall(tonumber)",
      "utf8.len('a\\u{e4}\\u{20ac}\\u{1d11e}'), utf8.len('a\\xffb'), utf8.len('abc', 2)",
      "pcall(utf8.len, 'abc', 5)",
      "utf8.offset('a\\u{e4}\\u{20ac}', 3), utf8.offset('a\\u{e4}\\u{20ac}', -1)",
      "pcall(utf8.offset, 'a\\x80', 1, 2)",
      "utf8.codepoint('a\\u{e4}\\u{20ac}', 1, -1)",
      "pcall(utf8.codepoint, '\\xff')",
      "(function() local t = {} for p, c in utf8.codes('a\\u{e4}\\u{20ac}') do t[#t + 1] = p .. ':' .. c end "
      "return table.concat(t, ' ') end)()",
      "pcall(utf8.codes('a\\xffb'), 'a\\xffb', 1)",
      "table.concat({1, 2, 'a'}, '-'), table.concat({1, 2, 3}, ',', 2, 3), table.concat({}, 'x'), "
      "table.concat({'a', 'b'}, ', ', 3)",
      "pcall(table.concat, {1, {}, 3})",
      "pcall(table.concat, 5)",
      "table.concat(setmetatable({}, {__index = function(_, i) return i * 2 end, __len = function() return 3 end}), ' ')",
      "(function() local t = {1, 2, 3} table.insert(t, 2, 'x') table.insert(t, 'y') return table.concat(t, ',') end)()",
      "pcall(table.insert, {1, 2}, 5, 'x')",
      "pcall(table.insert, {1}, 1, 2, 3)",
      "pcall(table.insert, {})",
      "pcall(table.insert, 'x', 1)",
      "(function() local t = {1, 2, 3} local a = table.remove(t, 1) local b = table.remove(t) return a, b, #t, t[1] "
      "end)()",
      "table.remove({}), table.remove({1, 2, 3}, 4), (function() local t = {} return table.remove(t, 1), #t end)()",
      "pcall(table.remove, {1, 2}, 5)",
      "(function() local t = {1, 2, 3, 4, 5} table.move(t, 1, 3, 2) return table.concat(t, ',') end)()",
      "(function() local t = {1, 2, 3, 4, 5} table.move(t, 2, 5, 1) return table.concat(t, ',') end)()",
      "(function() local a, b = {1, 2}, {} table.move(a, 1, 2, 3, b) return b[3], b[4], #b end)()",
      "pcall(table.move, {}, 1, math.maxinteger, 2)",
      "pcall(table.move, {}, -1, math.maxinteger, 1)",
      "table.unpack({1, 2, 3}), table.unpack({1, 2, 3}, 2)",
      "table.unpack({1, 2, 3}, 2, 5)",
      "select('#', table.unpack({}, 1, 0))",
      "pcall(table.unpack, {}, 1, 1e8)",
      "pcall(table.unpack, {}, math.mininteger, math.maxinteger)",
      "(function() local t = {5, 3, 8, 1, 9, 2} table.sort(t) return table.concat(t, ',') end)()",
      "(function() local t = {} for i = 1, 200 do t[i] = (i * 7919) % 211 end table.sort(t, function(a, b) return a > b "
      "end) return table.concat(t, ',') end)()",
      "(function() local t = {} for i = 1, 1000 do t[i] = (i * 37) % 101 end table.sort(t) return table.concat(t, ',') "
      "end)()",
      "(function() local t = {'b', 'a', 'c'} table.sort(t) return table.concat(t) end)()",
      "pcall(table.sort, {3, 1, 2}, 5)",
  };
  // A plain Lua state with its standard libraries is the yardstick for both lists.
  lua_State* reference = luaL_newstate();
  luaL_openlibs(reference);
  // Joins all results of an expression into one text. select('#') counts nils as well, so a result
  // that ends in nil differs from one that is shorter, which the length of a table would not show
  // reliably.
  const std::string serialise =
      "local function ser(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
      "return table.concat(t, '|') end ";
  for (const std::vector<const char*>& list : {std::vector<const char*>(std::begin(patterns), std::end(patterns)),
                                                std::vector<const char*>(std::begin(library), std::end(library))}) {
    for (const char* expression : list) {
      // The console shows a string result in quotes, so the reference text is quoted with %q to
      // match what Run returns.
      const std::string chunk = serialise + "return string.format('%q', ser(" + expression + "))";
      ASSERT_EQ(luaL_dostring(reference, chunk.c_str()), LUA_OK) << lua_tostring(reference, -1);
      // Copied into a std::string before the stack is cleared, because the pointer is good only as
      // long as the value stays on the stack.
      const std::string expected = lua_tostring(reference, -1);
      lua_settop(reference, 0);
      EXPECT_EQ(Run(serialise + "return ser(" + expression + ")"), expected) << expression;
    }
  }
  lua_close(reference);
  // An error that is not the time limit is caught as always.
  EXPECT_EQ(Run("pcall(error, 'x')"), "false, \"x\"");
}

TEST_F(ScriptRuntime, FinalizersRunWithinTheLimit) {
  // Lua marks an object for finalization when its metatable is set, provided that __gc is already
  // there. The table t gets its __gc one step too late, so "never" must not be printed. keep stays
  // reachable through a global and is finalized only at the close.
  Install({{"Gc", "setmetatable({}, {__gc = function() print('collected') end})\n"
                  "keep = setmetatable({}, {__gc = function() print('closing') end})\n"
                  "local t = {}\n"
                  "local mt = {}\n"
                  "setmetatable(t, mt) mt.__gc = function() print('never') end",
           ""},
           {"Hang", "hang = setmetatable({}, {__gc = function() while true do end end})\n"
                    "swapped = setmetatable({}, {__gc = function() end})\n"
                    "getmetatable(swapped).__gc = function() while true do end end",
            ""}});
  // At 50 ms a read, the 3 s of a console line are 60 reads.
  srClockStep = 50;
  Start();
  // The first object of Gc has had no reference since its script ran, so a full collection finds
  // it and runs its finalizer.
  EXPECT_EQ(Run("collectgarbage('collect')"), "0");
  EXPECT_NE(std::find(Texts().begin(), Texts().end(), "[Gc] collected"), Texts().end());
  // An endless finalizer during a collection ends with the line's limit,
  // and so does the line whose own finalizer it was.
  Scripts::ClearConsole();
  Run("local x = setmetatable({}, {__gc = function() while true do end end}) x = nil collectgarbage('collect')");
  // The three lines are the echo of the input, the error of the finalizer and the time-out of the
  // line itself.
  ASSERT_EQ(Texts().size(), 3u) << ::testing::PrintToString(Texts());
  EXPECT_EQ(Texts()[1].rfind("[console] error in a __gc finalizer: ", 0), 0u) << Texts()[1];
  EXPECT_NE(Texts()[1].find("too long"), std::string::npos) << Texts()[1];
  EXPECT_EQ(Texts()[2].rfind("[console] error in the console: console:1: the script ran for too long", 0), 0u)
      << Texts()[2];
  // At the close the finalizers share a second: the endless one is its
  // mod's, and the others still run.
  Scripts::ClearConsole();
  vktest::StderrCapture quiet;
  Scripts::Stop();
  quiet.Take();
  EXPECT_EQ(Scripts::state, nullptr);
  const std::vector<std::string> texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "[Gc] closing"), texts.end()) << ::testing::PrintToString(texts);
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "[Gc] never"), texts.end());
  // Hang has more than one finalizer but gets exactly one error line: after the first is stopped,
  // no second one is reported.
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.rfind("[Hang] error in a __gc finalizer: ", 0) == 0; }),
            1);
}

// Reads each name from the console's environment. os and debug are there with some of their
// functions, so a function that was taken out reads as nil and does not raise.
TEST_F(ScriptRuntime, NothingReachesFilesTheProcessOrTheRealGlobals) {
  Install({{"Probe", "x = 1", ""}});
  Start();
  // require is the mod's own (its modules' tests show it), not Lua's.
  const char* absent[] = {"io",           "package",        "dofile",         "loadfile",
                          "os.exit",      "os.getenv",      "os.execute",     "os.remove",     "os.rename",
                          "os.tmpname",   "os.setlocale",   "debug.getinfo",  "debug.getregistry",
                          "debug.sethook", "debug.getupvalue", "debug.setmetatable", "string.dump", "('').dump",
                          "rawget(_G, 'io')"};
  for (const char* name : absent) EXPECT_EQ(Run("return " + std::string(name)), "nil") << name;
  const char* present[] = {"os.clock", "os.time", "os.date", "os.difftime", "debug.traceback"};
  for (const char* name : present) EXPECT_EQ(Run("return type(" + std::string(name) + ")"), "\"function\"") << name;
  // The strings' metatable, and through it the state's string table.
  EXPECT_EQ(Run("return getmetatable('')"), "false");
  // getmetatable gave false, so setmetatable is handed something that is no table and raises.
  EXPECT_NE(Run("setmetatable(getmetatable(''), {})").find("bad argument #1 to 'setmetatable'"), std::string::npos);
  // split comes from the prelude and is reached as a method, so strings find the added functions
  // too.
  EXPECT_EQ(Run("return ('a,b'):split()[2]"), "\"b\"");
  // A mod's changes stay in its copies.
  Run("string.split = nil math.floor = nil");
  // A method call looks in the table behind the strings' metatable, while the line before it
  // removed split from the console's own copy of string.
  EXPECT_EQ(Run("return ('a,b'):split()[2]"), "\"b\"");
  // math.round still works after math.floor was set to nil, so it does not look floor up in the
  // copy that a script can change.
  EXPECT_EQ(Run("return math.round(2.4)"), "2");
  // A value in the state's real globals is out of reach by every path: the
  // mod's globals, _G, _ENV and what load runs.
  lua_pushliteral(Scripts::state, "real");
  // lua_setglobal writes to the state's own global table, which the environments must not fall
  // back on.
  lua_setglobal(Scripts::state, "realGlobalsProbe");
  for (const char* path : {"realGlobalsProbe", "_G.realGlobalsProbe", "_ENV.realGlobalsProbe",
                           "rawget(_G, 'realGlobalsProbe')", "load('return realGlobalsProbe')()"}) {
    EXPECT_EQ(Run(std::string("return ") + path), "nil") << path;
  }
  lua_pushnil(Scripts::state);
  lua_setglobal(Scripts::state, "realGlobalsProbe");
}

TEST_F(ScriptRuntime, BytecodeNeverLoads) {
  // Bytecode made by a state of the test's own.
  lua_State* other = luaL_newstate();
  ASSERT_EQ(luaL_loadstring(other, "return 42"), LUA_OK);
  std::string bytes;
  lua_dump(
      other,
      [](lua_State*, const void* p, size_t size, void* ud) {
        // The chunk may arrive in several pieces, so each is appended to the string that ud points
        // to.
        static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
        return 0;
      },
      &bytes, 0);
  lua_close(other);
  // Precompiled Lua chunks begin with the escape byte. This makes sure that the test really holds
  // bytecode and not an empty or textual chunk.
  ASSERT_EQ(bytes[0], '\x1b');

  Install({{"Binary", bytes, ""}, {"Text", "print('text')", ""}});
  Start();
  // The binary script is refused with an error of its own, and the mod after it still loads.
  EXPECT_EQ(Find("Binary")->error, "attempt to load a binary chunk (mode is 't')");
  EXPECT_TRUE(Find("Text")->loaded);
  lua_State* L = Scripts::state;
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
  // Pushed with its length, since bytecode contains zero bytes and could not be typed into a
  // console line. It becomes the console's global "bytes".
  lua_pushlstring(L, bytes.data(), bytes.size());
  lua_setfield(L, -2, "bytes");
  // lua_setfield has taken the string off already; what is left to pop is the environment table.
  lua_pop(L, 1);
  // The mode a script asks for must not matter: even with 'b' the message names mode 't'.
  for (const char* mode : {"nil", "'b'", "'bt'"}) {
    EXPECT_EQ(Run(std::string("load(bytes, 'x', ") + mode + ")"), "nil, \"attempt to load a binary chunk (mode is 't')\"")
        << mode;
  }
}

TEST_F(ScriptRuntime, MemoryBombsEndInTheMemoryError) {
  Install({{"Bomb", "x = 1", ""}});
  srClockStep = 0;  // no time limit
  Start();
  Scripts::memoryLimit = Scripts::memoryUsed + (32u << 20);
  // 2^40 bytes are turned down by the size check of string.rep itself. The 2^28 bytes of the next
  // line, 256 MB, pass that check and fail at the 32 MB that the limit leaves.
  EXPECT_NE(Run("string.rep('x', 2^40)").find("console:1: resulting string too large"), std::string::npos);
  EXPECT_NE(Run("string.rep('x', 2^28)").find("not enough memory"), std::string::npos);
  // Here a single table grows until its next enlargement does not fit. The line after it fills the
  // memory with many small strings as well.
  EXPECT_NE(Run("local t = {} for i = 1, 2^40 do t[i] = i end").find("not enough memory"), std::string::npos);
  EXPECT_NE(Run("local t = {} for i = 1, 2^40 do t[i] = tostring(i) .. 'abcdefgh' end").find("not enough memory"),
            std::string::npos);
  // A refused allocation must not stay on the count, and the simple sum after it shows that the
  // runtime still works once the garbage can go.
  EXPECT_LE(Scripts::memoryUsed, Scripts::memoryLimit);
  EXPECT_EQ(Run("1 + 2"), "3");
  // Lines that leave the state are cut.
  Scripts::memoryLimit = Scripts::kMemoryLimit;
  Scripts::ClearConsole();
  Run("print(string.rep('y', 100000))");
  Run("error(string.rep('z', 100000))");
  for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
    // The 64 bytes above the bound leave room for the prefix, such as "[console] ".
    EXPECT_LE(line.text.size(), Scripts::kMaxLineBytes + 64);
  }
  // The kept error has no such prefix and is held to the bound itself.
  EXPECT_LE(Scripts::lastError.size(), Scripts::kMaxLineBytes);
}

// A memory error outside a protected call ends in Lua's panic function and then in an abort. The
// results are therefore not compared: the test passes if the process is still there after
// starting, running lines and stopping at each limit.
TEST_F(ScriptRuntime, NoMemoryShortageReachesThePanic) {
  // Every limit a start may meet on its way: the state, its libraries, the
  // prelude, the environments, a mod's script, a console line.
  Install({{"A", "t = {} for i = 1, 1000 do t[i] = {} end print('a')", ""}});
  // Grows by half each time, 4096, 6144, 9216 and so on below 1 MB, so that the shortage strikes
  // at a different step of the start.
  for (std::uint64_t limit = 4096; limit < (1u << 20); limit = limit * 3 / 2) {
    SCOPED_TRACE(limit);
    // Set before Start, since creating the state is one of the steps that may fail.
    Scripts::memoryLimit = limit;
    Start();
    Run("return inspect({1, 2, {3}})");
    Run("x = string.rep('x', 10000)");
    vktest::StderrCapture quiet;
    Scripts::Stop();
  }
}

TEST_F(ScriptRuntime, PreludeAndEnvironments) {
  Install({{"A", "count = 1", ""}, {"B", "count = 2", ""}});
  Start();
  // The shown texts follow the console's format: strings in quotes, floats with their .0, several
  // results joined by commas. math.angleDiff(350, 10) is 20 because it takes the short way through
  // 0. ('a.b'):split('.', false) treats the dot as a pattern that matches any character, so all
  // three characters are separators and four empty pieces remain; without the false the dot is
  // plain text and gives a and b.
  const Case cases[] = {
      {"math.yaw(0, 0, 0, -10)", "0.0"},
      {"math.yaw(0, 0, 10, 0)", "90.0"},
      {"math.yaw(0, 0, -10, 0)", "270.0"},
      {"math.angleDiff(350, 10)", "20"},
      {"math.angleDiff(10, 350)", "-20"},
      {"math.clamp(5, 0, 3), math.lerp(0, 10, 0.25), math.round(7, 5), math.sign(-2)", "3, 2.5, 5, -1"},
      {"math.dist(0, 0, 3, 4), math.dist3(0, 0, 0, 1, 2, 2)", "5.0, 3.0"},
      {"('a,,b'):split()", "{ \"a\", \"\", \"b\" }"},
      {"('a.b'):split('.', false)", "{ \"\", \"\", \"\", \"\" }"},
      {"('a.b'):split('.')", "{ \"a\", \"b\" }"},
      {"('abc'):split('')", "{ \"a\", \"b\", \"c\" }"},
      {"('ab'):split('x*', false)", "{ \"a\", \"b\", \"\" }"},
      {"('  a b \\n'):trim(), (''):trim()", "\"a b\", \"\""},
      {"('abc'):startsWith('ab'), ('abc'):endsWith(''), ('abc'):endsWith('bc'), ('c'):endsWith('bc')",
       "true, true, true, false"},
      {"table.count({1, 2, x = 3}), table.find({5, 6}, 6), table.contains({5}, 6)", "3, 2, false"},
      {"table.map({1, 2}, function(v, i) return v * 10 + i end)", "{ 11, 22 }"},
      {"table.filter({1, 2, 3, 4}, function(v) return v % 2 == 0 end)", "{ 2, 4 }"},
      {"#table.shuffle({1, 2, 3, 4, 5})", "5"},
      {"unpack == table.unpack", "true"},
      {"(function() local t = {} t.self = t t.list = {t} local c = table.deepcopy(t) "
       "return c ~= t and c.self == c and c.list[1] == c end)()",
       "true"},
      {"(function() local mt = {} local c = table.deepcopy(setmetatable({{}}, mt)) "
       "return getmetatable(c) == mt end)()",
       "true"},
      {"(function() local A = class() function A:init(x) self.x = x end function A:get() return self.x end "
       "local B = class(A) local b = B(7) return b:get(), B.super == A, getmetatable(b) == B end)()",
       "7, true, true"},
      {"{1, 2, a = 1, [true] = 2, [10] = 3}", "{ 1, 2, [10] = 3, a = 1, [true] = 2 }"},
      {"(function() local t = {} t.t = t return t end)()", "{ t = <cycle> }"},
      {"{{{{1}}}}", "{ { { {...} } } }"},
      {"{['a b'] = 1, [{}] = 2}", "{ [\"a b\"] = 1, [{}] = 2 }"},
      {"print(1, nil, true)", ""},
      {"collectgarbage('collect'), math.type(collectgarbage()), math.type(collectgarbage('count'))",
       "0, \"float\", \"float\""},
      {"(function() load('y = 3')() return y end)()", "3"},
      {"(function() local t = {} load('z = 4', 'n', 't', t)() return t.z, z end)()", "4, nil"},
      {"load('error(\"e\")', 'chunk')", "function"},
      {"select(2, pcall(load('error(\"e\")', '=chunk')))", "\"chunk:1: e\""},
      {"load('x = = 1')", "nil, \"load:1: unexpected symbol near '='\""},
  };
  for (const Case& c : cases) {
    const std::string shown = Run(c.line);
    // The text of a function contains an address that changes from run to run, so just its
    // beginning can be compared.
    if (std::string(c.shown) == "function") {
      EXPECT_EQ(shown.rfind("function: ", 0), 0u) << c.line;
    } else {
      EXPECT_EQ(shown, c.shown) << c.line;
    }
  }
  // Long tables go over several lines.
  EXPECT_EQ(Run("{string.rep('a', 60), {string.rep('b', 60)}}"),
            "{\n  \"" + std::string(60, 'a') + "\",\n  { \"" + std::string(60, 'b') + "\" }\n}");
  // All mods share one state, so a script that stopped the collector would stop it for the others
  // as well.
  EXPECT_NE(Run("collectgarbage('stop')")
                .find("collectgarbage: only \"count\", \"step\" and \"collect\" in mods"),
            std::string::npos);

  Scripts::ClearConsole();
  Run("print(1, nil, true) print()");
  EXPECT_EQ(Texts()[1], "[console] 1    nil    true");
  EXPECT_EQ(Texts()[2], "[console] ");
  // Two mods' globals stay apart, also through _G.
  lua_State* L = Scripts::state;
  for (const char* id : {"A", "B"}) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, Find(id)->envRef);
    // Goes through _G inside the environment: it has to lead back to the mod's own globals and not
    // to the state's.
    lua_getfield(L, -1, "_G");
    lua_getfield(L, -1, "count");
    EXPECT_EQ(lua_tointeger(L, -1), id[0] == 'A' ? 1 : 2);
    // Three values are on the stack by now: the environment, its _G and count.
    lua_pop(L, 3);
  }
  // The console has an environment of its own too and sees neither mod's count.
  EXPECT_EQ(Run("count"), "nil");
}

TEST_F(ScriptRuntime, ConsoleLines) {
  Start();
  EXPECT_EQ(Run("1 + 2"), "3");
  // The input is echoed behind a > and the value follows as a line of its own. A statement without
  // a value, as in the next step, leaves just the echo.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"[console] > 1 + 2", "[console] 3"}));
  Scripts::ClearConsole();
  EXPECT_EQ(Run("x = 5"), "");
  EXPECT_EQ(Texts(), std::vector<std::string>{"[console] > x = 5"});
  // A nil at the end is still shown, so the number of results is kept and not guessed from the
  // last value.
  EXPECT_EQ(Run("return 1, \"a\", nil"), "1, \"a\", nil");
  EXPECT_EQ(Run("return"), "");
  Scripts::ClearConsole();
  EXPECT_EQ(Run("x = = 1"), "console:1: unexpected symbol near '='");
  ASSERT_EQ(Scripts::ConsoleLines().size(), 2u);
  // The echo of a faulty line is an ordinary line; only the message after it carries the error
  // flag.
  EXPECT_FALSE(Scripts::ConsoleLines()[0].error);
  EXPECT_TRUE(Scripts::ConsoleLines()[1].error);
  // A value whose text cannot be made is an error of the console, no more.
  EXPECT_EQ(Run("setmetatable({}, {__tostring = function() error('no text') end, __name = 'thing'})")
                .rfind("console:1: no text", 0),
            0u);
  EXPECT_EQ(Run("setmetatable({}, {__tostring = function() return 'shown' end})"), "shown");
  EXPECT_EQ(Scripts::ModAt(Scripts::consoleMod).errors, 1);
  // The global reload asks for a reload.
  Scripts::reloadRequested = false;
  Run("reload()");
  EXPECT_TRUE(Scripts::reloadRequested);
  // Lowered by hand, as this test has no frame that would act on the request.
  Scripts::reloadRequested = false;

  // 1501 lines leave 1001, the newest last.
  Scripts::ClearConsole();
  {
    vktest::StderrCapture quiet;
    for (int i = 0; i < 1501; ++i) Scripts::Log(-1, std::to_string(i), false);
  }
  ASSERT_EQ(Scripts::ConsoleLines().size(), 1001u);
  // The lines from 500 to 1500 are 1001, so the oldest 500 were dropped.
  EXPECT_EQ(Scripts::ConsoleLines().front().text, "[scripts] 500");
  EXPECT_EQ(Scripts::ConsoleLines().back().text, "[scripts] 1500");

  // Stopped: nothing runs and nothing is logged.
  {
    vktest::StderrCapture quiet;
    Scripts::Stop();
  }
  Scripts::ClearConsole();
  // The message goes to the caller alone. With the runtime stopped, not even the echo reaches the
  // console, as the next check shows.
  EXPECT_EQ(Run("1 + 2"), "the script runtime is not running");
  EXPECT_TRUE(Scripts::ConsoleLines().empty());
}

// A script can only ask for a reload. Carrying it out inside the call would close the state whose
// stack is still running, so ReloadIfRequested does it from outside, and until then the state has
// to be the same one.
TEST_F(ScriptRuntime, ReloadBetweenFrames) {
  Install({{"A", "print('a')", ""}});
  vktest::EnvGuard env;
  Start();
  lua_State* first = Scripts::state;
  Run("mods.reload()");
  EXPECT_TRUE(Scripts::reloadRequested);
  EXPECT_EQ(Scripts::state, first);  // nothing happens inside a call
  // The reload scans the mods folder anew: the program's folder has none.
  Port::SetBasePathOverride(dir / "program");
  Scripts::ClearConsole();
  {
    vktest::StderrCapture quiet;
    Scripts::ReloadIfRequested();
  }
  // Set back before the checks, because a failing ASSERT leaves the test at once and would leave
  // the override behind for the tests after it.
  Port::SetBasePathOverride("");
  EXPECT_FALSE(Scripts::reloadRequested);
  ASSERT_NE(Scripts::state, nullptr);
  ASSERT_FALSE(Texts().empty());
  EXPECT_EQ(Texts()[0], "[scripts] reloading the script mods");
  // A was entered by Install as a record and does not lie in the folder that the reload scans, so
  // the scan replaces the list without it.
  EXPECT_EQ(Find("A"), nullptr);
  EXPECT_EQ(Run("x"), "nil");
  // Start while running and Stop while stopped change nothing.
  lua_State* running = Scripts::state;
  Scripts::Start();
  EXPECT_EQ(Scripts::state, running);
  {
    vktest::StderrCapture quiet;
    Scripts::Stop();
    // The second call meets a runtime that is already stopped and has to do nothing.
    Scripts::Stop();
  }
  EXPECT_EQ(Scripts::state, nullptr);
  EXPECT_EQ(Scripts::consoleMod, -1);
}

TEST_F(ScriptRuntime, StopGivesBackWhatTheScriptsChanged) {
  // Drops answers remembered from before, so that the mod's request has to raise a question.
  Scripts::ForgetNetConsent();
  // The mod asks for the network at its start: the question waits.
  Install({{"A", "print('a') asked = net.request('to play')", ""}});
  Start();
  // The journal's changes are undone, the consent questions dropped.
  int undone = 0;
  // Registers a change together with the function that undoes it. The counter shows that Stop runs
  // it, and runs it once.
  Data::Journal("srTestKey", "1", [&undone] { ++undone; });
  EXPECT_TRUE(Scripts::ConsentPending());
  Scripts::ConsentPrompt prompt;
  ASSERT_TRUE(Scripts::NextConsentPrompt(prompt));
  EXPECT_EQ(prompt.modId, "A");
  // The mod has no other name, so the prompt shows its folder's name.
  EXPECT_EQ(prompt.displayName, "A");
  EXPECT_EQ(prompt.reason, "to play");
  {
    vktest::StderrCapture quiet;
    Scripts::Stop();
  }
  EXPECT_EQ(undone, 1);
  EXPECT_FALSE(Data::IsJournalled("srTestKey"));
  EXPECT_TRUE(Scripts::consentQueue.empty());
  EXPECT_FALSE(Scripts::ConsentPending());
  EXPECT_TRUE(Scripts::mods.empty());
}

// The one test that waits in real time: about 10 s for the main script and the limit of a call for
// each endless line after it. The fake clock could not show that the real one is read often
// enough.
TEST_F(ScriptRuntime, RealClockEndsEndlessLoops) {
  // A null function puts the real clock back in place of the one from SetUp.
  Scripts::SetClock(nullptr);
  Install({{"Loop", "while true do end", ""}});
  Start();
  EXPECT_FALSE(Find("Loop")->loaded);
  EXPECT_NE(Find("Loop")->error.find("too long"), std::string::npos);
  EXPECT_NE(Run("while true do pcall(function() while true do end end) end").find("too long"), std::string::npos);
  // A handler that the game calls, and then none of it is left.
  Run("events.on('srLoop', function() while true do end end)");
  Scripts::ClearConsole();
  {
    vktest::StderrCapture quiet;
    // The event's argument table. The test pushes it for DispatchTo and pops it afterwards, so the
    // stack ends as it began.
    lua_newtable(Scripts::state);
    Scripts::DispatchTo(Scripts::state, "srLoop", nullptr);
    lua_pop(Scripts::state, 1);
  }
  const std::vector<std::string> lines = Texts();
  // One line for the error, and a second for the removal that follows a time-out.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("error in srLoop: "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("too long"), std::string::npos) << lines[0];
  // A handler that ran too long is taken away, so the next event of this name does not cost the
  // limit again.
  EXPECT_FALSE(Scripts::HasHandlers("srLoop"));

  // Long work inside the library's C ends within the limit and a second.
  const char* longWork[] = {
      "os.date(string.rep('%%', 2^26))",
      "local t = {} for i = 1, 2^16 do t[i] = i * 1e300 end "
      "while true do string.format(string.rep('%99.99f', 2^16), table.unpack(t)) end",
      "load(string.rep('x = 1 ', 2^24))",
      "local t = {} for i = 1, 2^22 do t[i] = (i * 7919) % 1000003 end while true do table.sort(t) end",
  };
  for (const char* line : longWork) {
    SCOPED_TRACE(line);
    // Measured with a clock of the test's own, independent of the one the runtime reads.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(Run(line).find("too long"), std::string::npos);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The call's limit plus the grace period, turned from milliseconds into seconds. A single C
    // call that read the clock too rarely would overshoot this.
    EXPECT_LT(seconds, (Scripts::kCallLimitMs + Scripts::kGraceMs) / 1000.0);
  }
}

// The hostile mods' ways round the time limit, the memory cap and the
// mods' own files, each against the mod it would harm.

TEST_F(ScriptRuntime, LibraryLoopsEndAtTheLimitAndTheNextModStarts) {
  // Rep, Move and Sort loop in their main scripts, and each uses up a limit of its own before the
  // next mod has its turn. Timer loads, since its loop waits in a timer. rawlen as a metamethod is
  // a C function, so sorting that table runs no Lua instruction in between and an instruction hook
  // alone would get no chance to stop it. "at once" is printed because an empty text needs no
  // loop, whatever the count.
  Install({{"Rep", "pcall(string.rep, '', 2^62) print('at once') while true do string.rep('', 2^62) end", ""},
           {"Move", "table.move({}, 1, 2^53, 1)", ""},
           {"Sort", "table.sort(setmetatable({}, {__len = function() return 2^31 - 2 end, __index = rawlen, "
                    "__newindex = rawlen}))",
            ""},
           {"Timer", "timer.every(0.1, function() table.move({}, 1, 2^53, 1) end)", ""},
           {"Next", "print('next')", ""}});
  srClockStep = 250;
  Start();
  for (const char* id : {"Rep", "Move", "Sort"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(Find(id)->loaded);
    EXPECT_NE(Find(id)->error.find("the script ran for too long"), std::string::npos) << Find(id)->error;
  }
  EXPECT_NE(std::find(Texts().begin(), Texts().end(), "[Rep] at once"), Texts().end());
  EXPECT_TRUE(Find("Next")->loaded);
  // A timer in a running hunt: stopped at the limit, and its mod keeps no
  // other.
  Scripts::ClearConsole();
  const std::uint64_t start = srNow;
  {
    vktest::StderrCapture quiet;
    // 0.2 s is beyond the timer's 0.1 s, so the first tick runs it into the limit. By the second
    // tick the timer is gone, which is why just two lines are expected.
    Scripts::Tick(0.2f);
    Scripts::Tick(0.2f);
  }
  // Room for one limit of 3 s but not for two, so the second tick cannot have run the timer again.
  EXPECT_LT(srNow - start, 5000u);
  const std::vector<std::string> lines = Texts();
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("[Timer] error in a timer: Timer/main.lua:1: the script ran for too long", 0), 0u)
      << lines[0];
  EXPECT_EQ(lines[1], "[Timer] it ran for too long: its event handlers, timers and brains were removed");
}

// When the time runs out both mods are in the middle of a call, B's handler having emitted the
// event that A's handler loops in. The error and the removal have to go to A, and B's handler
// continues behind its emit.
TEST_F(ScriptRuntime, ANestedTimeOutDropsTheModWhoseCodeLooped) {
  Install({{"A", "events.on('ping', function() while true do end end)", ""},
           {"B", "events.on('hunt_start', function() events.emit('ping') print('B goes on') end)", ""}});
  Start();
  Scripts::ClearConsole();
  std::uint64_t start = srNow;
  {
    vktest::StderrCapture quiet;
    Scripts::Emit("hunt_start");
  }
  EXPECT_LT(srNow - start, 5000u);
  const std::vector<std::string> lines = Texts();
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("[A] error in ping: A/main.lua:1: the script ran for too long", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "[A] it ran for too long: its event handlers, timers and brains were removed");
  EXPECT_EQ(lines[2], "[B] B goes on");
  // A's handler is gone and B's is still there: the time-out costs the mod that looped, not the
  // one that called it.
  EXPECT_FALSE(Scripts::HasHandlers("ping"));
  EXPECT_TRUE(Scripts::HasHandlers("hunt_start"));
  // The next emit costs nothing.
  start = srNow;
  {
    vktest::StderrCapture quiet;
    Scripts::Emit("hunt_start");
  }
  EXPECT_LT(srNow - start, 1000u);
}

TEST_F(ScriptRuntime, EndlessFinalizersCostTheLimitOnceAndDropTheirMod) {
  // Ten objects that are garbage as soon as they are made, each with an endless finalizer. The
  // handler for hunt_end does nothing; it is there to show that the mod also loses handlers that
  // had no part in the loop.
  const char* tenEndless =
      "function makeGarbage() for i = 1, 10 do setmetatable({}, {__gc = function() while true do end end}) end end\n"
      "events.on('hunt_start', makeGarbage)\n"
      "events.on('hunt_end', function() end)";
  Install({{"F", tenEndless, ""}});
  srClockStep = 50;
  Start();
  lua_State* L = Scripts::state;
  // Counts the console's lines that begin with a text, since the ends carry tracebacks and differ.
  auto countLines = [](const std::string& begins) {
    const std::vector<std::string> texts = Texts();
    return std::count_if(texts.begin(), texts.end(), [&begins](const std::string& t) { return t.rfind(begins, 0) == 0; });
  };
  // Collected inside the console's call: the first of F's finalizers takes
  // the call's time, F loses its handlers and the rest of its finalizers,
  // and the console's line goes on with a grace second.
  lua_gc(L, LUA_GCSTOP);
  {
    vktest::StderrCapture quiet;
    Scripts::Emit("hunt_start");
  }
  // The collector stood still while the objects were made, so none was finalized early and all ten
  // wait for the collection that the console's line asks for.
  lua_gc(L, LUA_GCRESTART);
  Scripts::ClearConsole();
  std::uint64_t start = srNow;
  // 0 is the ordinary result of a full collection, so the line was completed although a finalizer
  // had used up its time.
  EXPECT_EQ(Run("collectgarbage('collect')"), "0");
  // Ten endless finalizers at a full limit each would take ten times as long. The bound allows one
  // limit, one grace period and 500 ms, which are ten reads at 50 ms.
  EXPECT_LT(srNow - start, Scripts::kCallLimitMs + Scripts::kGraceMs + 500);
  EXPECT_EQ(countLines("[F] error in a __gc finalizer: "), 1);
  EXPECT_EQ(countLines("[F] it ran for too long: "), 1);
  EXPECT_EQ(countLines("[console] error"), 0);
  EXPECT_FALSE(Scripts::HasHandlers("hunt_end"));
}

// The same kind of garbage, but collected from C++ with no script call under way. There is no
// call's deadline to hold the finalizers, so they share a budget instead.
TEST_F(ScriptRuntime, EndlessFinalizersOutsideCallsShareTheFramesBudget) {
  Install({{"F", "events.on('hunt_start', function() for i = 1, 10 do "
                 "setmetatable({}, {__gc = function() while true do end end}) end end)",
            ""}});
  // Small steps, because the budget's bound below has just 200 ms to spare, or twenty reads.
  srClockStep = 10;
  Start();
  lua_State* L = Scripts::state;
  lua_gc(L, LUA_GCSTOP);
  {
    vktest::StderrCapture quiet;
    Scripts::Emit("hunt_start");
  }
  lua_gc(L, LUA_GCRESTART);
  Scripts::ClearConsole();
  // Starts a full budget, so that finalizer time used earlier in the test does not count against
  // this collection.
  Scripts::NewFinalizerBudget();
  const std::uint64_t start = srNow;
  {
    vktest::StderrCapture quiet;
    lua_gc(L, LUA_GCCOLLECT);
  }
  EXPECT_LT(srNow - start, Scripts::kFinalizerBudgetMs + 200);
  const std::vector<std::string> lines = Texts();
  // Ten objects, but one error and one removal: the first finalizer uses the time, and the mod's
  // others are dropped with it.
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("[F] error in a __gc finalizer: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "[F] it ran for too long: its event handlers, timers and brains were removed");
}

TEST_F(ScriptRuntime, AModAtItsShareOfTheCapLeavesTheOthersTheirMemory) {
  // Hog keeps adding texts of a little over 1 MB to a table it holds on to, until pcall reports
  // the failure, and stores the message. Victim makes 200 short strings a frame and counts a frame
  // only at the handler's end, after the allocations went through.
  Install({{"Hog", "hog = {} local ok, e repeat ok, e = pcall(function() hog[#hog + 1] = string.rep('x', 2^20) .. #hog "
                   "end) until not ok failed = e",
            ""},
           {"Victim", "frames = 0 events.on('frame', function() local t = {} for i = 1, 200 do t[i] = tostring(i) .. "
                      "'abc' end frames = frames + 1 end)",
            ""}});
  srClockStep = 0;  // no time limit
  // Lowered before Start, because Hog fills its share while its main script runs. The checks below
  // put that share at half of the limit.
  Scripts::memoryLimit = 64u << 20;
  Start();
  lua_State* L = Scripts::state;
  // Reads a mod's global as text. The three values popped are the environment, the value and the
  // text that luaL_tolstring pushes; the text is copied before it goes.
  auto global = [L](const char* id, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, Find(id)->envRef);
    lua_getfield(L, -1, name);
    std::string value = luaL_tolstring(L, -1, nullptr);
    lua_pop(L, 3);
    return value;
  };
  EXPECT_NE(global("Hog", "failed").find("not enough memory"), std::string::npos) << global("Hog", "failed");
  // The distance from the start of the list is the mod's index, which is what ModMemory takes.
  const int hog = static_cast<int>(Find("Hog") - Scripts::mods.data());
  EXPECT_LE(Scripts::ModMemory(hog), Scripts::memoryLimit / 2);
  // The lower bound shows that Hog really came up against its share: it stopped when one more text
  // of about 1 MB did not fit, so it has to end within 2 MB of the half.
  EXPECT_GT(Scripts::ModMemory(hog), Scripts::memoryLimit / 2 - (2u << 20));
  {
    vktest::StderrCapture quiet;
    for (int i = 0; i < 600; ++i) Scripts::Tick(1.0f / 60);
  }
  // 600 ticks are ten seconds of frames. A handler that failed for want of memory would not have
  // reached its count.
  EXPECT_EQ(global("Victim", "frames"), "600");
  for (const std::string& line : Texts()) EXPECT_EQ(line.rfind("[Victim] error", 0), std::string::npos) << line;
}

TEST_F(ScriptRuntime, ADocumentIsRefusedBeforeItIsBuiltWhenItWouldNotFit) {
  srClockStep = 0;
  Start();
  // Two million values in 4 MB of text, with 32 MB left: the text fits, its
  // document would not.
  Scripts::memoryLimit = Scripts::memoryUsed + (32u << 20);
  // 2^21 pairs of "1," are 4 MB of text and 2,097,153 numbers. At 16 bytes for a value in a Lua
  // array the table alone would take about 32 MB, which is all that is left, so the refusal has to
  // come from an estimate before the table is built.
  EXPECT_EQ(Run("local text = '[' .. string.rep('1,', 2^21) .. '1]' return pcall(json.decode, text)"),
            "false, \"json: the document would not fit in the scripts' memory\"");
  // A short document of the same form still decodes: 999 repeated entries and the last one make
  // 1000.
  EXPECT_EQ(Run("return #json.decode('[' .. string.rep('1,', 999) .. '1]')"), "1000");
}

TEST_F(ScriptRuntime, NoTableIsSharedBetweenTwoModsEnvironments) {
  // A's attacks on what every mod's libraries hold; B calls them after.
  Install({{"A", "pcall(function() shader.world.set = 5 end)\n"
                 "rawset(shader.world, 'set', function() error('hijacked') end)\n"
                 "item = menu.text('main', 'a') page = menu.page('a.page')\n"
                 "itemMeta, pageMeta = getmetatable(item), getmetatable(page)\n"
                 "pcall(function() getmetatable(item).__index.text = function() return 'hijacked' end end)\n"
                 "swapped = pcall(setmetatable, item, {})",
            ""},
           {"B", "local it = menu.text('main', 'b')\n"
                 "events.on('hunt_end', function() "
                 "shaderCall = tostring(pcall(function() shader.world:set({}) end)) text = it:text() end)",
            ""}});
  Start();
  ASSERT_TRUE(Find("A")->loaded) << Find("A")->error;
  ASSERT_TRUE(Find("B")->loaded) << Find("B")->error;
  {
    vktest::StderrCapture quiet;
    // B's handler runs after A has made its changes, and uses the same library names and a menu
    // object of its own.
    Scripts::Emit("hunt_end");
  }
  lua_State* L = Scripts::state;
  // Reads a global of a mod as text and leaves the stack as it was.
  auto global = [L](const char* id, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, Find(id)->envRef);
    lua_getfield(L, -1, name);
    std::string value = luaL_tolstring(L, -1, nullptr);
    lua_pop(L, 3);
    return value;
  };
  // B's call succeeds because it reaches B's own set; the one A put into its table raises.
  EXPECT_EQ(global("B", "shaderCall"), "true");
  EXPECT_EQ(global("B", "text"), "b");
  // The menu's objects answer getmetatable with false, so A gets no table to change, and
  // setmetatable on them fails as well.
  EXPECT_EQ(global("A", "itemMeta"), "false");
  EXPECT_EQ(global("A", "pageMeta"), "false");
  EXPECT_EQ(global("A", "swapped"), "false");

  // Every table a script can reach from its environment (by keys, values
  // and the metatables getmetatable gives) is its environment's own.
  struct Walk {
    lua_State* L;
    // Maps the address of each table found to the first path that led to it, which names the spot
    // when a check fails.
    std::map<const void*, std::string> seen;
    // Records the table at the index and goes on into its metatable, keys and values. A table
    // already seen ends the walk there, which is what stops it at cycles such as _G; other kinds
    // of values and paths deeper than 8 are skipped.
    void Visit(int index, const std::string& path, int depth) {
      // Made absolute, since the values pushed below would shift what a relative index means.
      index = lua_absindex(L, index);
      if (lua_type(L, index) != LUA_TTABLE || depth > 8) return;
      if (!seen.emplace(lua_topointer(L, index), path).second) return;
      const int top = lua_gettop(L);
      // Follows what a script would get: the __metatable field where there is one, otherwise the
      // metatable itself.
      if (luaL_getmetafield(L, index, "__metatable") != LUA_TNIL) {
        Visit(-1, path + "<__metatable>", depth + 1);
      } else if (lua_getmetatable(L, index)) {
        Visit(-1, path + "<metatable>", depth + 1);
      }
      // Removes whatever the branches left, which may be nothing, so that lua_next starts on a
      // clean stack.
      lua_settop(L, top);
      lua_pushnil(L);
      while (lua_next(L, index) != 0) {
        // lua_tostring turns a number into a string in place, and lua_next would then lose its
        // position. It is therefore called only on keys that are strings already.
        const std::string key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "[?]";
        Visit(-2, path + "[key]", depth + 1);
        Visit(-1, path + "." + key, depth + 1);
        // Takes off the value and leaves the key, from which lua_next finds the following entry.
        lua_pop(L, 1);
      }
    }
  };
  Walk a{L, {}}, b{L, {}};
  for (auto [walk, id] : {std::pair<Walk*, const char*>{&a, "A"}, {&b, "B"}}) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, Find(id)->envRef);
    walk->Visit(-1, id, 0);
    lua_pop(L, 1);
  }
  // Two walks that found nothing would have nothing in common and pass; this makes sure that A's
  // walk really got somewhere.
  EXPECT_GT(a.seen.size(), 25u);
  for (const auto& [table, path] : a.seen) {
    // An address in both walks means that one mod could change a table the other one uses. The
    // message gives the path from each side.
    const auto shared = b.seen.find(table);
    EXPECT_EQ(shared, b.seen.end()) << path << " is " << (shared == b.seen.end() ? "" : shared->second);
  }
}

// The settings are written when the runtime stops. The script has made them about 200 MB by then,
// so writing them has to be refused, and the small file from before has to stay as it was.
TEST_F(ScriptRuntime, ASettingsFileIsHeldToTheSaveFilesBound) {
  const std::string file = Scripts::ModDataFolder() + "/S.settings.json";
  vktest::WriteFile(file, "{\"volume\": 3}");
  Install({{"S", "mod.setting('volume', 5) mod.settings.blob = string.rep('x', 200 * 2^20)", ""}});
  // The clock stands still, so building the long text cannot run into the time limit first.
  srClockStep = 0;
  Start();
  Scripts::ClearConsole();
  {
    vktest::StderrCapture quiet;
    Scripts::Stop();
  }
  EXPECT_EQ(vktest::ReadFile(file), "{\"volume\": 3}");
  ASSERT_FALSE(Texts().empty());
  EXPECT_EQ(Texts().back().rfind("[S] error in saving its settings: mod.settings: at most 16 MB in the settings file", 0),
            0u)
      << Texts().back();
}

// The mod's main script asks for a reload each time it runs, so each reload brings the next
// request with it.
TEST_F(ScriptRuntime, AReloadLoopReloadsAtMostOnceASecond) {
  vktest::EnvGuard env;
  const std::string program = dir / "program";
  vktest::WriteFile(program + "/mods/R/main.lua", "mods.reload()");
  vktest::WriteFile(program + "/mods/R/mod.json", R"({"games": ["fernmoor", "rimefall"]})");
  Port::SetBasePathOverride(program);
  // Reads do not move the clock in this test; the loop moves it by one frame at a time.
  srClockStep = 0;
  {
    vktest::StderrCapture quiet;
    // Found by a real scan and not by Install, since a reload scans the folder again and the mod
    // has to be there each time.
    Port::ScanMods();
    Scripts::Start();
    // Two seconds of frames.
    for (int frame = 0; frame < 120; ++frame) {
      // Integer division gives 16 ms, so the 120 frames come to 1920 ms.
      srNow += 1000 / 60;
      Scripts::Tick(1.0f / 60);
    }
  }
  Port::SetBasePathOverride("");
  const std::vector<std::string> texts = Texts();
  const auto count = [&texts](const std::string& line) { return std::count(texts.begin(), texts.end(), line); };
  // The first request is carried out at once and the second a full second later; a third would
  // fall beyond the 1920 ms. Each of the two is followed by a request that has to wait, which is
  // logged once and not in every frame. With the first start, the mod has then been loaded three
  // times.
  EXPECT_EQ(count("[scripts] reloading the script mods"), 2);
  EXPECT_EQ(count("[scripts] the scripts were reloaded less than a second ago: the reload asked for waits"), 2);
  EXPECT_EQ(count("[R] loaded R"), 3);
}

}  // namespace
