// The game library: the stage, the hunt test, the build's identity, the
// window, the pause flag and the frame time, the hunt's shots, on-screen
// messages, the projection of world points, the game's texts with the
// scripts' overrides of them, the language, the script time scale and the
// journal of script changes.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "Core/LocalizationManager.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Port/Data/Data.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Game/GameLibraries.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

std::vector<ScreenMessage> screenMessages;

// The test is written as "greater than half a second" so that NaN, which fails every comparison,
// falls to the 0.5 branch together with negative and tiny times. Both clock times stay unset here,
// and the message waits with started false.
void ShowMessage(const std::string& text, float seconds, std::uint32_t color) {
  const double shown = seconds > 0.5f ? static_cast<double>(seconds) : 0.5;
  ScreenMessage message;
  message.text = text;
  message.color = color;
  message.seconds = shown;
  screenMessages.push_back(std::move(message));
  // A call adds one message, so one erase is enough to hold the limit: the seventh pushes out the
  // front, which is the oldest.
  if (screenMessages.size() > kMaxScreenMessages) screenMessages.erase(screenMessages.begin());
}

std::string TextToLatin1(const char* text, std::size_t size) {
  std::string out;
  out.reserve(size);
  std::size_t i = 0;
  while (i < size) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    // A two-byte form needs its second byte inside the text and marked as a continuation byte; a
    // lead byte cut off at the end falls through to the "?" below instead of reading past the
    // size.
    if ((byte & 0xe0) == 0xc0 && i + 1 < size && (static_cast<unsigned char>(text[i + 1]) & 0xc0) == 0x80) {
      // Five bits of the first byte and six of the second: C3 A9 gives 3 * 64 + 41 = 233, the
      // single byte E9. C4 80 gives 256, which no longer fits and becomes "?".
      const unsigned code = (byte & 0x1fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3fu);
      out.push_back(code < 256 ? static_cast<char>(code) : '?');
      i += 2;
      continue;
    }
    // One "?" stands for the whole character: for the three bytes E2 82 AC the first writes it and
    // the loop after it steps over the other two.
    out.push_back('?');
    ++i;
    while (i < size && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) ++i;
  }
  return out;
}

namespace {

// Node-based: a kept text never moves.
std::set<std::string, std::less<>>& TextStore() {
  static std::set<std::string, std::less<>> store;
  return store;
}
// Counts each kept text with its terminating zero. Only KeepText raises it, after checking the
// room left, so it stays at or below kTextStoreLimit and the unsigned subtraction there cannot
// wrap.
std::size_t textStoreBytes = 0;

}  // namespace

// A text already kept costs nothing, so it is looked up before the limit is tested: repeating an
// old text still works when the store is full. Nothing is ever removed, which is what keeps the
// returned pointers good.
const char* KeepText(const std::string& text) {
  std::set<std::string, std::less<>>& store = TextStore();
  const auto found = store.find(text);
  if (found != store.end()) return found->c_str();
  if (text.size() + 1 > kTextStoreLimit - textStoreBytes) return nullptr;
  textStoreBytes += text.size() + 1;
  return store.insert(text).first->c_str();
}

std::size_t KeptTextBytes() { return textStoreBytes; }

namespace {

int Stage(lua_State* L) {
  lua_pushstring(L, StageName(Game::GetInstance()->currentStage));
  return 1;
}

// The same test that RequireHunt makes, so a script that asks here first does not run into that
// error.
int InHuntFunction(lua_State* L) {
  lua_pushboolean(L, InHunt());
  return 1;
}

int Area(lua_State* L) {
  lua_pushinteger(L, g_selectedArea);
  return 1;
}

int Version(lua_State* L) {
  lua_pushstring(L, "2.0.1-pc");
  return 1;
}

int Id(lua_State* L) {
  lua_pushstring(L, Port::CurrentGameId());
  return 1;
}

int ApiVersion(lua_State* L) {
  lua_pushinteger(L, kApiVersion);
  return 1;
}

int Platform(lua_State* L) {
  lua_pushstring(L, "windows");
  return 1;
}

int Screen(lua_State* L) {
  float width = 0, height = 0;
  OverlayScreenSize(&width, &height);
  lua_pushnumber(L, width);
  lua_pushnumber(L, height);
  return 2;
}

int Paused(lua_State* L) {
  lua_pushboolean(L, g_gamePaused);
  return 1;
}

int Dt(lua_State* L) {
  lua_pushnumber(L, g_gameTimeStep);
  return 1;
}

// Two results, the shots made and then the shots that hit. There is no hunt test: the counters are
// read from the Game object at any stage.
int Shots(lua_State* L) {
  const Game* game = Game::GetInstance();
  lua_pushinteger(L, game->m_shotsMade);
  lua_pushinteger(L, game->m_shotsHit);
  return 2;
}

int Message(lua_State* L) {
  const std::uint32_t color = CheckColor(L, 3, PackColor(255, 255, 255, 255));
  const auto seconds = static_cast<float>(OptNumberIn(L, 2, "game.message", 4, Data::kNoBound, Data::kNoBound));
  std::size_t size = 0;
  const char* text = CheckCutText(L, 1, kMaxShownTextBytes, "game.message", &size);
  // The std::string is made only now, when all three arguments have passed their checks, so an
  // error raised by one of them has no destructor to skip.
  ShowMessage(std::string(text, size), seconds, color);
  return 0;
}

int Project(lua_State* L) {
  const auto z = static_cast<float>(UsableNumber(L, 3, "game.project"));
  const auto y = static_cast<float>(UsableNumber(L, 2, "game.project"));
  const auto x = static_cast<float>(UsableNumber(L, 1, "game.project"));
  float sx = 0, sy = 0;
  // A point that cannot be projected gives no results at all, so the script's first variable reads
  // nil.
  if (!WorldToScreen(x, y, z, &sx, &sy)) return 0;
  lua_pushnumber(L, sx);
  lua_pushnumber(L, sy);
  return 2;
}

int Text(lua_State* L) {
  const char* key = luaL_checkstring(L, 1);
  const LocalizationManager& texts = LocalizationManager::GetInstance();
  const char* text = lua_isnoneornil(L, 2) ? texts.get(key) : texts.get(key, luaL_checkstring(L, 2));
  // A lookup without a text shows itself as null or as the key handed back, by pointer or by
  // content; all of these become nil. A text that is spelled exactly like its key therefore reads
  // as nil too.
  if (!text || text == key || std::strcmp(text, key) == 0) {
    lua_pushnil(L);
    return 1;
  }
  // Built in Lua's buffer: nothing with a destructor lives across a
  // memory error.
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (const char* p = text; *p; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x80) {
      luaL_addchar(&buffer, static_cast<char>(byte));
    } else {
      // The reverse of TextToLatin1: a byte from 80 up becomes two, its top two bits in the first
      // and its low six in the second. E9 gives C3 A9.
      luaL_addchar(&buffer, static_cast<char>(0xc0 | byte >> 6));
      luaL_addchar(&buffer, static_cast<char>(0x80 | (byte & 0x3f)));
    }
  }
  luaL_pushresult(&buffer);
  return 1;
}

int Language(lua_State* L) {
  const std::string& language = LocalizationManager::GetInstance().language;
  lua_pushlstring(L, language.data(), language.size());
  return 1;
}

int SetText(lua_State* L) {
  std::size_t keySize = 0;
  const char* key = luaL_checklstring(L, 1, &keySize);
  const std::string_view name(key, keySize);
  if (lua_isnoneornil(L, 2)) {
    const auto found = textOverrides.find(name);
    // Only the override goes. Its text stays in the store, since the game may still hold the
    // pointer, so removing overrides frees none of the limit.
    if (found != textOverrides.end()) textOverrides.erase(found);
    return 0;
  }
  std::size_t size = 0;
  const char* text = luaL_checklstring(L, 2, &size);
  // The converted string is a temporary that ends with this statement, before the error below can
  // leave the function.
  const char* kept = KeepText(TextToLatin1(text, size));
  // The pair's key is made after the last possible raise.
  if (!kept) return luaL_error(L, "game.setText: the scripts' texts are full (%d bytes in all)", static_cast<int>(kTextStoreLimit));
  textOverrides.insert_or_assign(std::string(name), kept);
  return 0;
}

int TimeScaleFunction(lua_State* L) {
  if (!lua_isnone(L, 1)) {
    // NaN is refused; above 4 is 4.
    const lua_Number v = UsableNumber(L, 1, "game.timeScale");
    // Compared as a double before narrowing, so a huge number never reaches the float conversion.
    // 10 becomes 4, 0.5 stays, and 0 or a negative number becomes 0.05: a script can slow time but
    // not stop it.
    if (!(v < 4)) {
      timeScale = 4.0f;
    } else {
      const auto scale = static_cast<float>(v);
      timeScale = scale > 0.05f ? scale : 0.05f;
    }
  }
  // Pushed after any write, so the caller sees the scale as limited, not the one it asked for.
  lua_pushnumber(L, timeScale);
  return 1;
}

int Changes(lua_State* L) {
  Data::PushJournal(L);
  return 1;
}

}  // namespace

void RegisterGame(lua_State* L) {
  luaL_checkversion(L);
  static const luaL_Reg kFunctions[] = {
      {"stage", Stage},       {"inHunt", InHuntFunction}, {"area", Area},         {"version", Version},
      {"id", Id},             {"apiVersion", ApiVersion}, {"platform", Platform}, {"screen", Screen},
      {"paused", Paused},     {"dt", Dt},                 {"shots", Shots},       {"message", Message},
      {"project", Project},   {"text", Text},             {"language", Language}, {"setText", SetText},
      {"timeScale", TimeScaleFunction}, {nullptr, nullptr},
  };
  lua_createtable(L, 0, 17);
  // Fills the table on top of the stack and leaves it there; the "changes" field below is set on
  // that same table, so the calls in between must leave the stack as they found it.
  luaL_setfuncs(L, kFunctions, 0);
  RegisterHandleTypes(L);
  lua_pushcfunction(L, Changes);
  lua_setfield(L, -2, "changes");
  RegisterLibrary(L, "game");
}

}  // namespace Scripts
