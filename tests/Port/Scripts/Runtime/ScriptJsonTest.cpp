// The scripts' JSON: json.decode and json.encode by their tables of cases,
// the C++ services and the stack they leave, input nested past every bound
// (the parser's and the script stack's), text past the scripts' memory cap,
// and the safe file writer.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Json.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Support/TestSupport.h"

namespace {

class ScriptJson : public ::testing::Test {
 protected:
  // Outlives the runtime that SetUp starts and TearDown stops.
  vktest::UserDataFolder userData_;

  void SetUp() override {
    Scripts::ClearConsole();
    Port::LoadedMods().clear();
    Start();
  }
  void TearDown() override {
    {
      vktest::StderrCapture quiet;
      Scripts::Stop();
    }
    Scripts::memoryLimit = Scripts::kMemoryLimit;
    Port::LoadedMods().clear();
  }

  static void Start() {
    {
      vktest::StderrCapture quiet;
      Scripts::Start();
    }
    ASSERT_NE(Scripts::state, nullptr);
    Run("function sj_count(t) local n = 0 for _ in next, t do n = n + 1 end return n end");
  }
  static std::string Run(const std::string& line) {
    vktest::StderrCapture quiet;
    return Scripts::RunConsoleLine(line);
  }
  // The console's global `name` set to the bytes.
  static void SetText(const char* name, const std::string& bytes) {
    lua_State* L = Scripts::state;
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
  }
  // The expression's value in the console: a string's bytes, else its
  // type's name; the error when the line failed.
  static std::string Eval(const std::string& expression) {
    const std::string shown = Run("sj_out = " + expression);
    if (!shown.empty()) return "error: " + shown;
    lua_State* L = Scripts::state;
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
    lua_getfield(L, -1, "sj_out");
    std::string value = luaL_typename(L, -1);
    if (lua_type(L, -1) == LUA_TSTRING) {
      std::size_t size = 0;
      const char* text = lua_tolstring(L, -1, &size);
      value.assign(text, size);
    }
    lua_pop(L, 2);
    return value;
  }
  // The error of json.encode(expression).
  static std::string EncodeError(const std::string& expression) {
    return Eval("select(2, pcall(json.encode, " + expression + "))");
  }
};

TEST_F(ScriptJson, DecodeCases) {
  struct Case {
    std::string text;
    const char* check;  // Lua, over the results v and e
  };
  const std::string bom = "\xEF\xBB\xBF";
  const std::vector<Case> cases = {
      // Where a text that is not JSON stops, counted from its first byte.
      {"", "v == nil and e == 'invalid JSON at character 0'"},
      {"  ", "v == nil and e == 'invalid JSON at character 2'"},
      {bom, "v == nil and e == 'invalid JSON at character 3'"},
      {"\xEF\xBB", "v == nil and e == 'invalid JSON at character 2'"},
      {"/* only a comment */", "v == nil and e == 'invalid JSON at character 20'"},
      {"12 13", "v == nil and e == 'invalid JSON at character 3'"},
      {"[1,2", "v == nil and e == 'invalid JSON at character 4'"},
      {bom + "[1,2", "v == nil and e == 'invalid JSON at character 7'"},
      {"01", "v == nil and e == 'invalid JSON at character 1'"},
      {"+1", "v == nil and e == 'invalid JSON at character 0'"},
      {"1e400", "v == nil and e == 'invalid JSON at character 0'"},
      {"[1,,2]", "v == nil and e == 'invalid JSON at character 3'"},
      {"\"\\x\"", "v == nil and e == 'invalid JSON at character 1'"},
      {"\"a\nb\"", "v == nil and e == 'invalid JSON at character 2'"},
      {"\"abc", "v == nil and e == 'invalid JSON at character 4'"},
      {"\"\\uD83D\"", "v == nil and e == 'invalid JSON at character 1'"},
      {"\"\\uD83D\\u0041\"", "v == nil and e == 'invalid JSON at character 1'"},
      // Beyond strict JSON: a byte-order mark, comments, trailing commas.
      {bom + "[1]", "sj_count(v) == 1 and v[1] == 1"},
      {"[1,2,]", "sj_count(v) == 2 and v[1] == 1 and v[2] == 2"},
      {"{\"a\":1,}", "sj_count(v) == 1 and v.a == 1"},
      {"[1 // one\n, 2]", "sj_count(v) == 2 and v[1] == 1 and v[2] == 2"},
      {"/* a comment */ 5", "math.type(v) == 'integer' and v == 5"},
      {"5 // the end", "v == 5"},
      {std::string("1\0 what follows a zero byte", 27), "v == 1"},
      // Null holes, duplicate members, names that look like numbers.
      {"[1,null,3]", "sj_count(v) == 2 and v[1] == 1 and v[2] == nil and v[3] == 3"},
      {"{\"a\":null}", "type(v) == 'table' and next(v) == nil"},
      {"{\"a\":1,\"a\":2}", "sj_count(v) == 1 and v.a == 2"},
      {"{\"a\":1,\"a\":null}", "next(v) == nil"},
      {"{\"1\":true}", "sj_count(v) == 1 and v['1'] == true and v[1] == nil"},
      {"[]", "type(v) == 'table' and next(v) == nil"},
      {"{}", "type(v) == 'table' and next(v) == nil"},
      {"null", "v == nil and e == nil and select('#', json.decode(sj_text)) == 1"},
      {"[true,false,\"s\"]", "v[1] == true and v[2] == false and v[3] == 's'"},
      // Integers and floats.
      {"3", "math.type(v) == 'integer' and v == 3"},
      {"-0", "math.type(v) == 'integer' and v == 0"},
      {"3.0", "math.type(v) == 'float' and v == 3"},
      {"3e0", "math.type(v) == 'float' and v == 3"},
      {"-0.0", "math.type(v) == 'float' and v == 0 and 1 / v < 0"},
      {"9223372036854775807", "math.type(v) == 'integer' and v == math.maxinteger"},
      {"-9223372036854775808", "math.type(v) == 'integer' and v == math.mininteger"},
      {"9223372036854775808", "math.type(v) == 'float' and v == 2^63"},
      {"18446744073709551615", "math.type(v) == 'float' and v == 2^64"},
      {"-9223372036854775809", "math.type(v) == 'float' and v == -2^63"},
      {"-Infinity", "v == -math.huge"},
      {"Infinity", "v == math.huge"},
      {"NaN", "math.type(v) == 'float' and v ~= v"},
      {"-NaN", "v ~= v"},
      // Strings: escapes, surrogate pairs, bytes kept as they are.
      {"\"\\ud83d\\ude00\"", "v == '\\xF0\\x9F\\x98\\x80'"},
      {"\"\\u00e9\\u20AC\"", "v == '\\xC3\\xA9\\xE2\\x82\\xAC'"},
      {"\"a\\u0000b\"", "#v == 3 and v == 'a\\0b'"},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "v == '\"\\\\/\\b\\f\\n\\r\\t'"},
      {"\"\xFF\xFE\"", "v == '\\xFF\\xFE'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetText("sj_text", c.text);
    EXPECT_EQ(Run(std::string("local v, e = json.decode(sj_text) return ") + c.check), "true")
        << Run("return json.decode(sj_text)");
  }
  // The argument: a number is taken as its text; anything else is refused.
  EXPECT_EQ(Run("return math.type(json.decode(12))"), "\"integer\"");
  EXPECT_NE(Run("json.decode({})").find("bad argument #1 to 'decode' (string expected, got table)"),
            std::string::npos);
}

TEST_F(ScriptJson, EncodeCases) {
  struct Case {
    const char* value;  // Lua
    std::string json;
    bool pretty = false;
  };
  const std::vector<Case> cases = {
      {"{}", "{}"},
      {"{1, 2, 3}", "[1,2,3]"},
      {"{1, {}, 'x', true, false}", "[1,{},\"x\",true,false]"},
      {"nil", "null"},
      {"true", "true"},
      {"3", "3"},
      {"-5", "-5"},
      {"math.maxinteger", "9223372036854775807"},
      {"math.mininteger", "-9223372036854775808"},
      {"3.0", "3.0"},
      {"0.0", "0.0"},
      {"-0.0", "-0.0"},
      {"0.1", "0.1"},
      {"12.34", "12.34"},
      {"0.001234", "0.001234"},
      {"1.5e-7", "1.5e-7"},
      {"1e20", "100000000000000000000.0"},
      {"1e21", "1e21"},
      {"2^53", "9007199254740992.0"},
      // Escaping: the quote, the backslash and the bytes below 0x20; every
      // other byte as it is.
      {"'a\\0b'", "\"a\\u0000b\""},
      {"'\\xFF\\xC3\\xA9/'", "\"\xFF\xC3\xA9/\""},
      {"'q\"\\\\\\b\\t\\n\\f\\r\\1\\31'", "\"q\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001F\""},
      // Keys: strings whole, numbers as the runtime writes them.
      {"{['a\\0b'] = 1}", "{\"a\\u0000b\":1}"},
      {"{[1.5] = 'x'}", "{\"1.5\":\"x\"}"},
      {"{[5] = 'x'}", "{\"5\":\"x\"}"},
      // Metatables are never asked.
      {"setmetatable({}, {__len = function() return 2 end, __index = function() return 1 end})", "{}"},
      {"setmetatable({1, 2}, {__pairs = function() error('no') end, __tostring = function() return 'x' end})",
       "[1,2]"},
      // 64 tables inside the top one still write.
      {"(function() local t = {} for i = 1, 64 do t = {t} end return t end)()",
       std::string(64, '[') + "{}" + std::string(64, ']')},
      // The indented form.
      {"{a = {1, 2}}", "{\n  \"a\": [\n    1,\n    2\n  ]\n}", true},
      {"{}", "{}", true},
      {"{{}, 'x'}", "[\n  {},\n  \"x\"\n]", true},
      {"2.5", "2.5", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Eval(std::string("json.encode(") + c.value + (c.pretty ? ", true)" : ")")), c.json);
  }
  // The pretty flag is its truth value.
  EXPECT_EQ(Eval("json.encode({1}, nil)"), "[1]");
  EXPECT_EQ(Eval("json.encode({1}, false)"), "[1]");
  EXPECT_EQ(Eval("json.encode({1}, 0)"), "[\n  1\n]");

  // Arrays only when the raw length counts every key: the rest are objects,
  // in the traversal's order.
  for (const char* mixed : {"{1, 2, x = 3}", "{[1] = 1, [3] = 3}", "{[1] = 1, [2] = 2, [2.5] = 3}"}) {
    SCOPED_TRACE(mixed);
    EXPECT_EQ(Run(std::string("local text = json.encode(") + mixed +
                  ") local t = json.decode(text) local n = 0 for k, v in pairs(" + mixed +
                  ") do n = n + 1 if t[tostring(k)] ~= v then return k end end "
                  "return text:sub(1, 1) == '{' and n == sj_count(t)"),
              "true");
  }
  // Seventeen digits in the exponent form: the writer's shortest digits
  // need not be the ones nearest the double.
  EXPECT_EQ(Run("local x = 1234567890123456789012 local text = json.encode(x) "
                "return tonumber(text) == x and #text == 21 and text:find('^1%.%d+e21$') ~= nil"),
            "true");
  // Integers and floats keep apart through a round.
  EXPECT_EQ(Run("return math.type(json.decode(json.encode(3))), math.type(json.decode(json.encode(3.0)))"),
            "\"integer\", \"float\"");
}

TEST_F(ScriptJson, EncodeRefusals) {
  lua_State* L = Scripts::state;
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
  lua_newuserdatauv(L, 8, 0);
  lua_setfield(L, -2, "sj_userdata");
  lua_pushlightuserdata(L, L);
  lua_setfield(L, -2, "sj_light");
  lua_pop(L, 1);
  const struct {
    const char* value;
    std::string error;
  } cases[] = {
      // Every NaN is "nan", whatever its sign bit.
      {"0/0", "json: nan cannot be written"},
      {"-(0/0)", "json: nan cannot be written"},
      {"math.huge", "json: inf cannot be written"},
      {"{x = {-math.huge}}", "json: -inf cannot be written"},
      {"print", "json: a function cannot be written"},
      {"coroutine.create(print)", "json: a thread cannot be written"},
      {"sj_userdata", "json: a userdata cannot be written"},
      {"sj_light", "json: a userdata cannot be written"},
      {"{1, 2, print}", "json: a function cannot be written"},
      {"{[true] = 1}", "json: a table key of type boolean cannot be written"},
      {"{[{}] = 1}", "json: a table key of type table cannot be written"},
      {"(function() local t = {} t[1] = t return t end)()", "json: nested too deeply (a cycle?)"},
      {"(function() local t = {x = {}} t.x.y = t return t end)()", "json: nested too deeply (a cycle?)"},
      {"(function() local t = {} for i = 1, 65 do t = {t} end return t end)()", "json: nested too deeply (a cycle?)"},
      {"(function() local t = 1 for i = 1, 65 do t = {t} end return t end)()", "json: nested too deeply (a cycle?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(EncodeError(c.value), c.error);
  }
  EXPECT_NE(Run("json.encode()").find("bad argument #1 to 'encode' (value expected)"), std::string::npos);
  // A refusal inside a mod's code reads as that code's error.
  EXPECT_EQ(Run("json.encode({print}, true)").rfind("json: a function cannot be written\nstack traceback:\n", 0), 0u);
}

std::string sjText;
// json.encode's C++ form from a script function: ToJson(argument 1,
// pretty = argument 2), the text kept in sjText.
int SjToJson(lua_State* L) {
  const int top = lua_gettop(L);
  sjText = Scripts::ToJson(L, 1, lua_toboolean(L, 2) != 0);
  lua_pushboolean(L, lua_gettop(L) == top);
  return 1;
}

TEST_F(ScriptJson, ServicesLeaveTheStackAsTheySay) {
  lua_State* L = Scripts::state;
  const int top = lua_gettop(L);
  std::string error;
  ASSERT_TRUE(Scripts::PushJson(L, "{\"a\": [1, 2.5, \"x\", {}]}", error));
  EXPECT_EQ(lua_gettop(L), top + 1);
  EXPECT_EQ(Scripts::ToJson(L, -1, false), "{\"a\":[1,2.5,\"x\",{}]}");
  EXPECT_EQ(Scripts::ToJson(L, top + 1, true), "{\n  \"a\": [\n    1,\n    2.5,\n    \"x\",\n    {}\n  ]\n}");
  EXPECT_EQ(lua_gettop(L), top + 1);
  lua_pop(L, 1);
  ASSERT_TRUE(Scripts::PushJson(L, "null", error));
  EXPECT_EQ(lua_gettop(L), top + 1);
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);
  for (const std::string& text : {std::string("[1,2"), std::string("\xEF\xBB\xBF[1,2")}) {
    EXPECT_FALSE(Scripts::PushJson(L, text, error));
    EXPECT_EQ(lua_gettop(L), top);
  }
  EXPECT_EQ(error, "invalid JSON at character 7");

  // From a script function: the stack as it was, and refusals as errors.
  lua_pushcfunction(L, SjToJson);
  lua_newtable(L);
  lua_pushinteger(L, 2);
  lua_rawseti(L, -2, 1);
  lua_pushboolean(L, 1);
  ASSERT_EQ(lua_pcall(L, 2, 1, 0), LUA_OK);
  EXPECT_TRUE(lua_toboolean(L, -1));
  EXPECT_EQ(sjText, "[\n  2\n]");
  lua_pop(L, 1);
  lua_pushcfunction(L, SjToJson);
  lua_pushcfunction(L, SjToJson);
  ASSERT_NE(lua_pcall(L, 1, 1, 0), LUA_OK);
  EXPECT_STREQ(lua_tostring(L, -1), "json: a function cannot be written");
  lua_pop(L, 1);
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(ScriptJson, InputNestedPastTheBoundIsInvalidJson) {
  lua_State* L = Scripts::state;
  std::string objects;
  for (int i = 0; i < 300000; ++i) objects += "{\"a\":";
  const struct {
    std::string text;
    std::size_t offset;  // of the container one too deep
  } deep[] = {
      {std::string(300000, '['), 256},
      {objects, 256 * 5},
      {std::string(257, '[') + std::string(257, ']'), 256},
      {"\xEF\xBB\xBF" + std::string(300000, '['), 259},
  };
  for (const auto& d : deep) {
    const std::string expected = "invalid JSON at character " + std::to_string(d.offset);
    SetText("sj_text", d.text);
    EXPECT_EQ(Run("return select(2, json.decode(sj_text))"), "\"" + expected + "\"");
    std::string error;
    EXPECT_FALSE(Scripts::PushJson(L, d.text, error));
    EXPECT_EQ(error, expected);
    EXPECT_EQ(lua_gettop(L), 0);
  }
  // 256 levels are read; the writer stops at its own bound.
  SetText("sj_text", std::string(256, '[') + "7" + std::string(256, ']'));
  EXPECT_EQ(Run("local v = json.decode(sj_text) for i = 1, 256 do v = v[1] end return v"), "7");
  EXPECT_EQ(EncodeError("json.decode(sj_text)"), "json: nested too deeply (a cycle?)");
}

struct SjPush {
  const std::string* text;
  std::string* error;
};

// Takes up the script stack but for a few slots, then reads the text.
int SjPushOnAFullStack(lua_State* L) {
  const auto* push = static_cast<const SjPush*>(lua_touserdata(L, lua_upvalueindex(1)));
  while (lua_checkstack(L, 150)) lua_pushnil(L);
  Scripts::PushJson(L, *push->text, *push->error);
  return 0;
}

TEST_F(ScriptJson, AValueTooDeepForTheScriptStackIsAScriptError) {
  // The sanitizer build's leak check would see what the error skipped.
  lua_State* L = Scripts::state;
  // Objects take two slots a level (the member's name and its value):
  // more than the stack's spare room for errors, which some Lua versions
  // hand out once the stack is at its limit.
  std::string text;
  for (int i = 0; i < 255; ++i) text += "{\"a\":";
  text += "\"" + std::string(100, 'x') + "\"" + std::string(255, '}');
  std::string error;
  SjPush push{&text, &error};
  lua_pushlightuserdata(L, &push);
  lua_pushcclosure(L, SjPushOnAFullStack, 1);
  ASSERT_NE(lua_pcall(L, 0, 0, 0), LUA_OK);
  EXPECT_STREQ(lua_tostring(L, -1), "stack overflow (json: nested too deeply)");
  lua_pop(L, 1);
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_TRUE(error.empty());
  // The state goes on.
  EXPECT_EQ(Run("return #json.decode('[1, 2, 3]')"), "3");
}

TEST_F(ScriptJson, TextPastTheMemoryCapIsRefused) {
  const std::string refused = "json: the text would not fit in the scripts' memory";
  ASSERT_EQ(Run("sj_big = string.rep('x', 1 << 18) sj_zeros = string.rep('\\0', 1 << 18) sj_many, sj_keys = {}, {} "
                "for i = 1, 64 do sj_many[i] = sj_big end for i = 1, 32 do sj_keys[sj_big .. i] = i end"),
            "");
  Scripts::memoryLimit = Scripts::memoryUsed + (4u << 20);
  // A string used many times, compact and indented, as values and as keys.
  EXPECT_EQ(EncodeError("sj_many"), refused);
  EXPECT_EQ(EncodeError("sj_many, true"), refused);
  EXPECT_EQ(EncodeError("sj_keys"), refused);
  // Escapes make a text longer than its string.
  Scripts::memoryLimit = Scripts::memoryUsed + (1u << 20);
  EXPECT_EQ(EncodeError("sj_zeros"), refused);
  // One string larger than the room left.
  Scripts::memoryLimit = Scripts::memoryUsed + (128u << 10);
  EXPECT_EQ(EncodeError("sj_big"), refused);
  EXPECT_EQ(EncodeError("{a = sj_big}"), refused);
  // What fits is written.
  Scripts::memoryLimit = Scripts::memoryUsed + (2u << 20);
  EXPECT_EQ(Run("return #json.encode({sj_big, sj_big})"), "524295");
  EXPECT_LE(Scripts::memoryUsed, Scripts::memoryLimit);
  EXPECT_EQ(Run("1 + 2"), "3");
}

TEST_F(ScriptJson, EveryModHasACopy) {
  {
    vktest::StderrCapture quiet;
    Scripts::Stop();
  }
  vktest::TempDir dir;
  vktest::WriteFile(dir / "Saver/main.lua", "json.extra = 1 print(json.encode({json.decode('[1, 2]')[2]}))");
  Port::ModRecord record;
  record.folder = record.name = "Saver";
  record.path = dir / "Saver";
  Port::LoadedMods().push_back(record);
  Start();
  bool printed = false;
  for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) printed = printed || line.text == "[Saver] [2]";
  EXPECT_TRUE(printed);
  EXPECT_EQ(Run("return json.extra, type(json.encode)"), "nil, \"function\"");
}

TEST(ScriptJsonFile, TheSafeWriterReplacesOnlyWhatItWrote) {
  namespace fs = std::filesystem;
  vktest::TempDir dir;
  // Missing folders are made; the bytes go as they are.
  const std::string target = dir / "a/b/x.settings.json";
  const std::string bytes("{\r\n\0\xFF}", 6);
  EXPECT_TRUE(Scripts::WriteFileSafely(target, bytes));
  EXPECT_EQ(vktest::ReadFile(target), bytes);
  EXPECT_FALSE(fs::exists(vktest::Utf8(target + ".tmp")));
  EXPECT_TRUE(Scripts::WriteFileSafely(target, "2"));
  EXPECT_EQ(vktest::ReadFile(target), "2");

  // A folder where the file goes keeps its contents.
  const std::string folder = dir / "folder.json";
  vktest::WriteFile(folder + "/inside.txt", "kept");
  EXPECT_FALSE(Scripts::WriteFileSafely(folder, "x"));
  EXPECT_TRUE(fs::is_directory(vktest::Utf8(folder)));
  EXPECT_EQ(vktest::ReadFile(folder + "/inside.txt"), "kept");
  EXPECT_FALSE(fs::exists(vktest::Utf8(folder + ".tmp")));

  // A temporary file that cannot be made leaves the target as it was.
  vktest::MakeDirs(target + ".tmp");
  EXPECT_FALSE(Scripts::WriteFileSafely(target, "3"));
  EXPECT_EQ(vktest::ReadFile(target), "2");
  // So does a parent that is a file.
  EXPECT_FALSE(Scripts::WriteFileSafely(target + "/y.json", "4"));
  EXPECT_EQ(vktest::ReadFile(target), "2");
}

}  // namespace
