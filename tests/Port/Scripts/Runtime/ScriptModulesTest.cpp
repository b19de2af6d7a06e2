// Modules and the other mods: what require finds and caches, its messages,
// modules of another mod run in the caller's environment, a cycle of
// modules, and mods.get, mods.has and mods.list.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptModFixture.h"
#include "Support/TestSupport.h"

namespace {

// Installs small mods whose files record in globals or return values how they were run, and asks
// for them with require and the mods functions from several environments. What a module sees
// depends on the caller: it runs in the environment of the mod that requires it, so the same file
// is asked for from me, lib and the console. Records are filled in before Start, and files written
// after it show that a failed search is repeated. Messages are compared in full where the runtime
// words them, and by a part where Lua does.
class MmModules : public vktest::ScriptModFixture {};

// Lua's bytecode of a chunk, made by a state of the test's own.
std::string MmBytecode(const char* code) {
  // A bare state without libraries is enough, because the chunk is compiled and dumped but not
  // run.
  lua_State* L = luaL_newstate();
  std::string bytes;
  // lua_dump takes the function that a successful load leaves on the stack. Code that does not
  // compile gives an empty string.
  if (luaL_loadstring(L, code) == LUA_OK) {
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t n, void* ud) {
          // lua_dump may deliver the chunk in several pieces, so each is appended; the 0 tells it
          // to go on.
          static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
          return 0;
        },
        &bytes, 0);
  }
  lua_close(L);
  return bytes;
}

TEST_F(MmModules, RequireFindsAndCachesModules) {
  // util.lua counts its runs in a global and returns the count, so the value shows whether a
  // result is new or cached. nothing.lua counts too but returns nothing.
  Install("me", {{"util.lua", "runs = (runs or 0) + 1 return runs"},
                 {"a/b.lua", "return 'a/b.lua ' .. ..."},
                 {"c/init.lua", "return 'c/init.lua'"},
                 {"d.lua", "return 'd.lua'"},
                 {"d/init.lua", "return 'd/init.lua'"},
                 {"nothing.lua", "ran = (ran or 0) + 1"}});
  Install("lib", {{"x.lua", "seen = mod.id return mod.id"},
                  {"err.lua", "error('boom')"},
                  {"bad.lua", "local a = 1\nlocal b = 2\nlocal = 3\n"}});
  Start();
  // util, util.lua and @me/util are three names: the file runs three times.
  EXPECT_EQ(In("me", "return table.concat({require('util'), require('util.lua'), require('@me/util'), "
                     "require('util'), runs}, ',')"),
            "1,2,3,1,3");
  // A dot in the name is a folder separator. The module receives the name as it was asked for, not
  // its path, which is why the next check ends in a/b.lua.
  EXPECT_EQ(In("me", "return require('a.b')"), "a/b.lua a.b");
  EXPECT_EQ(In("me", "return require('a/b.lua')"), "a/b.lua a/b.lua");
  EXPECT_EQ(In("me", "return require('c')"), "c/init.lua");
  // With both d.lua and d/init.lua there, the plain file wins.
  EXPECT_EQ(In("me", "return require('d')"), "d.lua");
  // A module without a return value is cached as true, so the second require does not run it and
  // ran stays 1.
  EXPECT_EQ(In("me", "return tostring(require('nothing')) .. tostring(require('nothing')) .. ran"), "truetrue1");

  // Another mod's module runs in the caller's sandbox and cache.
  EXPECT_EQ(In("me", "return require('@lib/x') .. ' ' .. seen"), "me me");
  // x.lua set its global in me's environment. lib sees nothing of it until it requires the module
  // itself.
  EXPECT_EQ(In("lib", "return tostring(seen)"), "nil");
  EXPECT_EQ(In("lib", "return require('x') .. ' ' .. seen"), "lib lib");
  EXPECT_EQ(In("console", "return require('@lib/x')"), "console");
  // The console has no folder, so a name without @ cannot be a module there, while a module of lib
  // just worked.
  EXPECT_EQ(In("console", "return select(2, pcall(require, 'x'))"), "require \"x\": not a module name of this mod");

  // Errors carry the module's place.
  EXPECT_EQ(In("me", "return select(2, pcall(require, '@lib/err'))"), "lib/err.lua:1: boom");
  // The syntax error is on the third line of bad.lua; the rest of the message is Lua's and is not
  // compared.
  EXPECT_EQ(In("me", "return select(2, pcall(require, '@lib/bad'))").rfind("lib/bad.lua:3:", 0), 0u);
}

TEST_F(MmModules, RequireMessages) {
  Install("me", {{"bin.lua", MmBytecode("return 42")}});
  Install("lib", {{"y/z.lua", "return 1"}});
  // The false switches the mod off, which require reports in the same words as a mod that is not
  // installed.
  Install("off", {{"x.lua", "return 1"}}, false);
  Start();
  const std::string notHere = "\": not a module name of this mod";
  const struct {
    const char* name;
    // What select(2, pcall(...)) gives: the error's text or, in the last row, the module's own
    // value 1.
    std::string message;
  } cases[] = {
      {"@lib", "require \"@lib\": expected \"@modid/module\""},
      {"@nosuch/x", "require \"@nosuch/x\": no enabled mod \"nosuch\""},
      {"@off/x", "require \"@off/x\": no enabled mod \"off\""},
      {"@../x", "require \"@../x\": no enabled mod \"..\""},
      {"@lib/", "require \"@lib/" + notHere},
      {"../x", "require \"../x" + notHere},
      {"..x", "require \"..x" + notHere},
      {"/x", "require \"/x" + notHere},
      // Its dots are separators, so no ".." is left to step up with.
      {"a\\..\\b", "require \"a\\..\\b\": no a\\//\\b.lua in mod \"me\""},
      {"@lib/../../x", "require \"@lib/../../x" + notHere},
      {"CON", "require \"CON" + notHere},
      {"@lib/y.nul", "require \"@lib/y.nul" + notHere},
      {"missing", "require \"missing\": no missing.lua in mod \"me\""},
      {"a.missing", "require \"a.missing\": no a/missing.lua in mod \"me\""},
      {"@lib/y.w", "require \"@lib/y.w\": no y/w.lua in mod \"lib\""},
      {"@lib/y.z.lua", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetGlobal("me", "mm_name", c.name);
    EXPECT_EQ(In("me", "return select(2, pcall(require, mm_name))"), c.message);
  }
  // Text only: a precompiled module is refused.
  EXPECT_NE(In("me", "return select(2, pcall(require, 'bin'))").find("attempt to load a binary chunk"),
            std::string::npos);
  // A failure is not kept: the next require looks again.
  vktest::WriteFile(ModFolder("me") + "/later.lua", "return 'now'");
  // The dot asks for later/x.lua, so the file later.lua just written does not answer. Once the
  // right file exists, the same name succeeds.
  EXPECT_EQ(In("me", "return select(2, pcall(require, 'later.x'))"),
            "require \"later.x\": no later/x.lua in mod \"me\"");
  vktest::WriteFile(ModFolder("me") + "/later/x.lua", "return 'now'");
  EXPECT_EQ(In("me", "return require('later.x')"), "now");
}

// The modules ask for each other before either has returned, so there is no cached result to end
// the chain and each starts the other anew until the stack is used up. That has to arrive as an
// error pcall can catch.
TEST_F(MmModules, ACycleOfModulesEndsInAnError) {
  Install("me", {{"a.lua", "return require('b')"}, {"b.lua", "return require('a')"}, {"ok.lua", "return 'ok'"}});
  Start();
  const std::string result = In("me", "local ok, e = pcall(require, 'a') return tostring(ok) .. ' ' .. e");
  EXPECT_EQ(result.rfind("false ", 0), 0u) << result;
  EXPECT_NE(result.find("stack overflow"), std::string::npos) << result;
  EXPECT_EQ(In("me", "return require('ok')"), "ok");
}

TEST_F(MmModules, TheOtherMods) {
  Install("Early", {{"main.lua", "early = mods.get('A')"}});
  Port::ModRecord& a = Install("A", {{"main.lua", "mod.exports.answer = 42"}});
  a.name = "Mod A";
  a.version = "1.2";
  a.author = "Ann";
  a.description = "Does A.";
  a.games = {"fernmoor", "rimefall"};
  a.fileCount = 3;
  Install("B", {{"notes.txt", "no script"}}).problems = {"one", "two"};
  Install("C", {{"main.lua", "mod.exports.c = true"}}, false);
  Install("R", {{"main.lua", "mod.exports = {replaced = true}"}});
  Install("E", {{"main.lua", "error('no')"}});
  Start();
  // Early ran first and holds A's table, which A filled afterwards.
  EXPECT_EQ(In("Early", "return early.answer"), "42");
  EXPECT_EQ(In("console", "return tostring(mods.get('A') == mods.get('A')) .. mods.get('A').answer"), "true42");
  EXPECT_EQ(In("console", "return tostring(mods.get('R').replaced)"), "true");
  // B has no script, C is switched off and x does not exist: none of them has a table of exports
  // to give.
  EXPECT_EQ(In("console", "return tostring(mods.get('B')) .. tostring(mods.get('C')) .. tostring(mods.get('x'))"),
            "nilnilnil");
  // has asks whether a mod is enabled. B counts without a script, and so does E, whose script
  // raised.
  EXPECT_EQ(In("console", "return tostring(mods.has('B')) .. tostring(mods.has('C')) .. tostring(mods.has('x')) .. "
                          "tostring(mods.has('E'))"),
            "truefalsefalsetrue");
  EXPECT_NE(In("console", "return select(2, pcall(mods.get))").find("bad argument #1 "), std::string::npos);

  // Turns each entry into one line of fields joined by |. The last field is the number of keys in
  // the entry, so a key added to mods.list fails here until the test covers it.
  const std::string list = In("console", R"(
    local lines = {}
    for _, m in ipairs(mods.list()) do
      local n = 0
      for _ in pairs(m) do n = n + 1 end
      lines[#lines + 1] = table.concat({m.id, m.name, m.version, m.author, m.description, tostring(m.enabled),
        tostring(m.scripted), tostring(m.loaded), math.type(m.files) .. m.files, table.concat(m.games, '+'),
        table.concat(m.problems, '+'), n}, '|')
    end
    return table.concat(lines, '\n'))");
  // Mods without a name of their own show their id as the name. E has a script but is not loaded
  // because it raised, and B has neither.
  EXPECT_EQ(list,
            "Early|Early||||true|true|true|integer0|||11\n"
            "A|Mod A|1.2|Ann|Does A.|true|true|true|integer3|fernmoor+rimefall||11\n"
            "B|B||||true|false|false|integer0||one+two|11\n"
            "C|C||||false|false|false|integer0|||11\n"
            "R|R||||true|true|true|integer0|||11\n"
            "E|E||||true|true|false|integer0|||11");
}

}  // namespace
