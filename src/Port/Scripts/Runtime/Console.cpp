// The script log and the console: every line the runtime and the mods
// report goes to the error stream and into the console buffer, and the
// console runs one line of Lua at a time in its own record's environment.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Port/Scripts/Runtime/Runtime.h"

namespace Scripts {

namespace {

// RunConsoleLine compiles and runs its text, then hands the values it returned to ShowResults in a
// second protected call, where ConsoleInspect turns each into text. The typed line, syntax errors
// and shown results pass through Log, so g_lines holds them in the order they happened. Once a
// line is compiled or refused, each way out leaves the Lua stack at the height it had on entry.
constexpr std::size_t kMaxConsoleLines = 1500;
// Lines go in blocks: the 1501st erases the oldest 500 and leaves 1001, so the costly erase at the
// front comes once in 500 lines.
constexpr std::size_t kDroppedLines = 500;

std::vector<ConsoleLine> g_lines;

// The results of a console line (its arguments) joined as the console
// shows them. Runs protected: showing a value may call its metamethods.
int ShowResults(lua_State* L) {
  // Counted before luaL_buffinit, since the buffer may take stack slots of its own.
  const int n = lua_gettop(L);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (int i = 1; i <= n; ++i) {
    const std::string text = ConsoleInspect(L, i);
    if (i > 1) luaL_addstring(&buffer, ", ");
    luaL_addlstring(&buffer, text.data(), text.size());
  }
  luaL_pushresult(&buffer);
  return 1;
}

}  // namespace

void Log(int mod, const std::string& text, bool error) {
  std::string line = "[" + ModAt(mod).id + "] ";
  line.append(text, 0, std::min(text.size(), kMaxLineBytes));
  std::fputs("lua: ", stderr);
  // Written by size, because the text may hold zero bytes.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  g_lines.push_back({std::move(line), error});
  if (g_lines.size() > kMaxConsoleLines) {
    g_lines.erase(g_lines.begin(), g_lines.begin() + static_cast<std::ptrdiff_t>(kDroppedLines));
  }
}

std::vector<ConsoleLine>& ConsoleLines() { return g_lines; }

void ClearConsole() { g_lines.clear(); }

std::string ConsoleInspect(lua_State* L, int index) {
  // Made absolute, as the pushes below would shift a negative index.
  index = lua_absindex(L, index);
  const int top = lua_gettop(L);
  lua_getglobal(L, "inspect");
  lua_pushvalue(L, index);
  if (lua_type(L, -2) == LUA_TFUNCTION) {
    const int status = lua_pcallk(L, 1, 1, 0, 0, nullptr);
    // Running over time is raised again to end the enclosing protected call too; another failure
    // of inspect falls back to luaL_tolstring.
    if (status != LUA_OK && overTime) lua_error(L);
    if (status == LUA_OK && (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)) {
      std::size_t size = 0;
      const char* text = lua_tolstring(L, -1, &size);
      std::string shown(text, size);
      lua_settop(L, top);
      return shown;
    }
  }
  lua_settop(L, top);
  std::size_t size = 0;
  const char* text = luaL_tolstring(L, index, &size);
  // Copied before lua_settop drops the Lua string that owns these bytes.
  std::string shown(text, size);
  lua_settop(L, top);
  return shown;
}

std::string RunConsoleLine(const std::string& line) {
  lua_State* L = state;
  if (!L) return "the script runtime is not running";
  const int console = consoleMod;
  Log(console, "> " + line, false);
  const int top = lua_gettop(L);
  // Tried as an expression first: "1 + 2" shows 3, while "x = 5" does not parse after "return" and
  // is compiled as typed.
  const std::string withReturn = "return " + line;
  int status = luaL_loadbufferx(L, withReturn.data(), withReturn.size(), "=console", "t");
  if (status != LUA_OK) {
    lua_settop(L, top);
    status = luaL_loadbufferx(L, line.data(), line.size(), "=console", "t");
  }
  if (status != LUA_OK) {
    const std::string text = lua_type(L, -1) == LUA_TSTRING ? KeptErrorText(lua_tostring(L, -1)) : "syntax error";
    lua_settop(L, top);
    Log(console, text, true);
    return text;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, ModAt(console).envRef);
  // The first upvalue of a loaded chunk is its _ENV; when it cannot be set, the value stays pushed
  // and is popped here.
  if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
  if (!ProtectedCall(L, 0, LUA_MULTRET, console, "the console")) {
    lua_settop(L, top);
    return lastError;
  }
  const int results = lua_gettop(L) - top;
  if (results == 0) return "";
  if (!lua_checkstack(L, 2)) {
    lua_settop(L, top);
    return "";
  }
  lua_pushcfunction(L, ShowResults);
  // Moves the function below the results, which become its arguments.
  lua_insert(L, top + 1);
  if (!ProtectedCall(L, results, 1, console, "the console")) {
    lua_settop(L, top);
    return lastError;
  }
  std::size_t size = 0;
  const char* text = lua_tolstring(L, -1, &size);
  std::string shown(text ? text : "", text ? size : 0);
  lua_settop(L, top);
  if (!shown.empty()) Log(console, shown, false);
  return shown;
}

}  // namespace Scripts
