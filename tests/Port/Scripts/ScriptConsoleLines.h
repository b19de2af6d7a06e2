#pragma once
// What the script tests share of the runtime's console: starting and
// stopping it quietly, running a line as a block (a statement shows no
// results) and reading back what the scripts printed and the error lines.

#include <lua.hpp>

#include <string>
#include <vector>

#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Support/TestSupport.h"

namespace scripttest {

inline void StartQuietly() {
  vktest::StderrCapture quiet;
  Scripts::Start();
}

inline void StopQuietly() {
  vktest::StderrCapture quiet;
  Scripts::Stop();
}

// Runs a line in the console's environment as a block; what it returned,
// or its error.
inline std::string RunBlock(const std::string& line) {
  vktest::StderrCapture quiet;
  return Scripts::RunConsoleLine("do " + line + " end");
}

// The console's lines that scripts printed ("[console] " taken off, the
// echoed lines left out), oldest first; with withErrors also the error
// lines, as they stand.
inline std::vector<std::string> PrintedLines(bool withErrors) {
  std::vector<std::string> out;
  const std::string prefix = "[console] ";
  for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
    if (line.error) {
      if (withErrors) out.push_back(line.text);
    } else if (line.text.rfind(prefix, 0) == 0 && line.text.find("> ", prefix.size()) != prefix.size()) {
      out.push_back(line.text.substr(prefix.size()));
    }
  }
  return out;
}

// Runs the code as a function in the environment of the mod with that
// index: its results as texts joined by tabs, or the error's first line
// (without the chunk's name), or "syntax: " and the compiler's message.
inline std::string RunInMod(const std::string& code, int mod) {
  lua_State* L = Scripts::state;
  const std::string chunk = "local t = table.pack((function() " + code +
                            "\nend)()) for i = 1, t.n do t[i] = tostring(t[i]) end return table.concat(t, '\\t')";
  if (luaL_loadbufferx(L, chunk.data(), chunk.size(), "=test", "t") != LUA_OK) {
    const std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return "syntax: " + text;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(mod).envRef);
  lua_setupvalue(L, -2, 1);
  bool ran = false;
  {
    vktest::StderrCapture quiet;
    ran = Scripts::ProtectedCall(L, 0, 1, mod, "the test");
  }
  if (!ran) {
    std::string text = Scripts::lastError.substr(0, Scripts::lastError.find('\n'));
    if (text.rfind("test:", 0) == 0) text = text.substr(text.find(' ') + 1);
    return text;
  }
  std::string shown = lua_tostring(L, -1);
  lua_pop(L, 1);
  return shown;
}

// How many error lines hold the text.
inline int ErrorLinesWith(const std::string& part) {
  int n = 0;
  for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
    if (line.error && line.text.find(part) != std::string::npos) ++n;
  }
  return n;
}

}  // namespace scripttest
