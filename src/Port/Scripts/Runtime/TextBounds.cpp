// The bounds of the texts that the scripts have drawn, laid out and kept
// (messages, labels, ids), and the names that errors show.
#include <cstdio>
#include <string>
#include <vector>

#include "Port/Scripts/Runtime/Runtime.h"

namespace Scripts {

namespace {

// The mods' ids and the functions that have had their line since the
// scripts started (one a mod and function).
std::vector<std::string> g_cutsLogged;

}  // namespace

std::size_t CutText(const char* text, std::size_t size, std::size_t limit, const char* what) {
  if (size <= limit) return size;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  const int mod = CurrentMod();
  const std::string key = ModAt(mod).id + '|' + what;
  bool logged = false;
  for (const std::string& each : g_cutsLogged) logged = logged || each == key;
  if (!logged && g_cutsLogged.size() < 256) {
    g_cutsLogged.push_back(key);
    char line[192];
    std::snprintf(line, sizeof line, "%s: a text of %zu bytes was cut to %zu (at most %zu)", what, size, cut, limit);
    Log(mod, line, false);
  }
  return cut;
}

void ForgetCuts() { g_cutsLogged.clear(); }

const char* CheckCutText(lua_State* L, int arg, std::size_t limit, const char* what, std::size_t* size) {
  arg = lua_absindex(L, arg);
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, arg, &length);
  const std::size_t kept = CutText(text, length, limit, what);
  if (kept != length) {
    lua_pushlstring(L, text, kept);
    lua_replace(L, arg);
    text = lua_tostring(L, arg);
  }
  if (size) *size = kept;
  return text;
}

const char* PushShownName(lua_State* L, const char* text, std::size_t size) {
  constexpr std::size_t kLongest = 200;
  luaL_Buffer shown;
  luaL_buffinit(L, &shown);
  std::size_t i = 0;
  for (; i < size && i < kLongest; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != 0x7F) {
      luaL_addchar(&shown, static_cast<char>(byte));
    } else if (byte == 0) {
      luaL_addstring(&shown, "\\0");
    } else if (byte == '\n') {
      luaL_addstring(&shown, "\\n");
    } else if (byte == '\t') {
      luaL_addstring(&shown, "\\t");
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      luaL_addstring(&shown, escape);
    }
  }
  if (i < size) luaL_addstring(&shown, "...");
  luaL_pushresult(&shown);
  return lua_tostring(L, -1);
}

}  // namespace Scripts
