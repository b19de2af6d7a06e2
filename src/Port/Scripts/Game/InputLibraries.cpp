// The camera, sound, keys and touch libraries: the watch camera of the
// developer tools steered by scripts, sounds played once (flat or at a
// point), the keyboard and mouse read directly, the key bindings' texts,
// and each mod's key bindings and touch buttons.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <SDL3/SDL.h>

#include "Core/SoundManager.h"
#include "Port/Content/Content.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Input/KeyBindings.h"
#include "Port/Overlay/OverlayKeys.h"
#include "Port/Scripts/Game/GameLibraries.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

namespace {

// A float of a finite double, held to the float range.
float ToFloat(double v) {
  // Converting a double beyond the float range is undefined in C++, and this bound lies just under
  // the float maximum of about 3.4e38. 1e300 becomes 3.0e38; a NaN fails both comparisons and
  // stays NaN.
  constexpr double kMost = 3.0e38;
  return static_cast<float>(v > kMost ? kMost : v < -kMost ? -kMost : v);
}

// ---- camera ----

void SetDistance(lua_State* L, int arg) {
  const lua_Number d = UsableNumber(L, arg, "camera.distance");
  // Not above 100 is 100; the watch camera holds the far end.
  devworld::SetWatchDistance(!(d > 100) ? 100.0f : static_cast<float>(d));
}

int CameraFollow(lua_State* L) {
  // -1 is handed on when no creature is given. The creature is checked before the distance is
  // applied, so a bad first argument changes neither.
  int creature = -1;
  if (!lua_isnoneornil(L, 1)) creature = CheckCreature(L, 1);
  if (!lua_isnoneornil(L, 2)) SetDistance(L, 2);
  devworld::SetWatchedCharacter(creature);
  return 0;
}

int CameraDistance(lua_State* L) {
  if (!lua_isnone(L, 1)) SetDistance(L, 1);
  // Read back from the watch camera, so the script sees the distance in effect, which can differ
  // from the one it passed: 40 is raised to 100.
  lua_pushnumber(L, devworld::GetWatchDistance());
  return 1;
}

int CameraFollowing(lua_State* L) {
  if (devworld::IsWatching()) {
    PushCreature(L, devworld::GetWatchedCharacter());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int CameraOrbit(lua_State* L) {
  devworld::SetWatchOrbitRate(static_cast<float>(UsableNumber(L, 1, "camera.orbit")));
  return 0;
}

// ---- sound ----

struct SoundCache {
  // A failed load is remembered as well, so a missing sound is not looked for again on each play.
  std::map<std::string, int> slots;  // name + "|2d" or "|3d" -> slot, -1 kept too
  // Counts successful loads only, while the map also holds failures. That is why LoadScriptSound
  // has two separate limits.
  int loaded = 0;                    // slots taken of the sound manager
  // -1 marks a source not created yet. The list must have as many entries as kScriptSoundSources:
  // elements without an initialiser would be 0, which NextSoundSource takes for an existing
  // source.
  int sources[kScriptSoundSources] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int next = 0;
  bool toldSounds = false, toldNames = false;
};
SoundCache& Sounds() {
  static SoundCache cache;
  return cache;
}

double Volume(lua_State* L, int arg, const char* label) {
  // A missing volume is full volume. Given ones are held to 0..1, so 1.5 plays as 1 and -2 as 0.
  if (lua_isnoneornil(L, arg)) return 1;
  const double v = UsableNumber(L, arg, label);
  return v < 0 ? 0 : v > 1 ? 1 : v;
}

int Play(const char* name, bool positional, float distance, const Math::Vector3* at, double volume) {
  // A sound that cannot be loaded gives 0 and raises nothing, and the script sees false. The slot
  // is settled before a source is asked for, so a failed load does not use up a turn of the
  // sources.
  const int slot = LoadScriptSound(name, positional, distance);
  if (slot < 0) return 0;
  const int source = NextSoundSource();
  if (source < 0) return 0;
  SoundManager::GetInstance()->playSound(slot, source, at, positional ? 0 : 1, static_cast<float>(volume));
  return 1;
}

int SoundPlay(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  const double volume = Volume(L, 2, "sound.play");
  lua_pushboolean(L, Play(name, false, 0, nullptr, volume));
  return 1;
}

int SoundPlayAt(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  const double z = UsableNumber(L, 4, "sound.playAt");
  const double y = UsableNumber(L, 3, "sound.playAt");
  const double x = UsableNumber(L, 2, "sound.playAt");
  const double volume = Volume(L, 5, "sound.playAt");
  double distance = 8000;
  if (!lua_isnoneornil(L, 6)) distance = UsableNumber(L, 6, "sound.playAt");
  // Written as a negated comparison so that a NaN would be refused too. The distance must be
  // positive because LoadScriptSound derives both of a 3d sound's distances from it.
  if (!(distance > 0)) luaL_error(L, "sound.playAt: the distance %s is not above 0", ShownNumber(distance).s);
  const Math::Vector3 at{ToFloat(x), ToFloat(y), ToFloat(z)};
  lua_pushboolean(L, Play(name, true, ToFloat(distance), &at, volume));
  return 1;
}

// ---- keys ----

int KeysDown(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  const int scancode = ScancodeOfName(name);
  if (scancode == SDL_SCANCODE_UNKNOWN) luaL_error(L, "keys.down: unknown key \"%s\"", name);
  int count = 0;
  // The array belongs to SDL and is indexed by scancode. The test against count keeps the lookup
  // inside it.
  const bool* state = SDL_GetKeyboardState(&count);
  lua_pushboolean(L, state && scancode < count && state[scancode]);
  return 1;
}

int KeysMouse(lua_State* L) {
  float x = 0, y = 0;
  const SDL_MouseButtonFlags buttons = SDL_GetMouseState(&x, &y);
  lua_pushnumber(L, x);
  lua_pushnumber(L, y);
  lua_pushboolean(L, (buttons & SDL_BUTTON_LMASK) != 0);
  lua_pushboolean(L, (buttons & SDL_BUTTON_RMASK) != 0);
  lua_pushboolean(L, (buttons & SDL_BUTTON_MMASK) != 0);
  return 5;
}

int KeysBinding(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  int action = -1;
  // The loop stops at the first match, as action is then no longer negative. Names are compared
  // exactly, upper and lower case included.
  for (int i = 0; i < Port::kActionCount && action < 0; ++i) {
    if (std::strcmp(Port::GetActionName(i), name) == 0) action = i;
  }
  if (action < 0) luaL_error(L, "keys.binding: \"%s\" is not an action (see the keys page)", name);
  int results = 0;
  for (int slot = 0; slot < 2; ++slot) {
    char text[64];
    // Copied into a plain buffer so that the text's string object is gone before lua_pushstring,
    // which can raise and would jump past its destructor.
    std::snprintf(text, sizeof text, "%s", Port::GetBindingText(Port::GetBinding(action, slot)).c_str());
    // An empty slot is skipped, so the script gets none, one or two texts. A binding held only in
    // the second slot arrives as the first result.
    if (text[0] == '\0') continue;
    lua_pushstring(L, text);
    ++results;
  }
  return results;
}

// keys.bind of the mod in upvalue 1.
int KeysBind(lua_State* L) {
  const int mod = UpvalueMod(L);
  const char* name = luaL_checkstring(L, 1);
  const int scancode = ScancodeOfName(name);
  if (scancode == SDL_SCANCODE_UNKNOWN) luaL_error(L, "keys.bind: unknown key \"%s\" (key names: see the reference)", name);
  // Its handler would never run: the overlay takes the key first.
  if (const char* use = Port::OverlayKeyUse(scancode)) {
    luaL_error(L, "keys.bind: the key \"%s\" is the tool overlay's (it %s): choose another", name, use);
  }
  luaL_checktype(L, 2, LUA_TFUNCTION);
  int priority = 0;
  int touch = 0;
  // The third argument is either an options table or a bare integer priority. In a table, touch
  // keeps the stack index of the inner table; 0 is no valid index and stands for none.
  if (lua_istable(L, 3)) {
    lua_getfield(L, 3, "priority");
    // Fractions are cut toward zero and large values held to the int range: 2.9 gives 2, -2.9
    // gives -2 and 1e12 gives INT_MAX.
    if (lua_isnumber(L, -1)) priority = NumberToInt(std::trunc(ToFloat(lua_tonumber(L, -1))));
    lua_pop(L, 1);
    if (lua_getfield(L, 3, "touch") == LUA_TTABLE) {
      // The inner table is left on the stack on purpose, since AddTouchButton reads it through
      // this index further down.
      touch = lua_gettop(L);
    } else {
      lua_pop(L, 1);
    }
  } else if (!lua_isnoneornil(L, 3)) {
    priority = NumberToInt(static_cast<double>(luaL_checkinteger(L, 3)));
  }
  // The touch options are read (and may raise) before the handler is
  // bound: a call that raises leaves no handler the script has no id of.
  if (touch != 0) AddTouchButton(L, touch, mod, scancode, name, "keys.bind");
  // The script gets the handler's id; the id of a touch button made along with it is not returned.
  const int id = AddHandler(L, "key", 2, mod, priority, false, scancode);
  lua_pushinteger(L, id);
  return 1;
}

// touch.button of the mod in upvalue 1.
int TouchButtonFunction(lua_State* L) {
  // With no default key or label, the options themselves must supply a key or an onTap function.
  lua_pushinteger(L, AddTouchButton(L, 1, UpvalueMod(L), -1, nullptr, "touch.button"));
  return 1;
}

// A size or place of a button: a number, held to the int range (NaN 0).
bool OptionNumber(lua_State* L, int options, const char* field, float& out) {
  // Only real numbers count, not numeric strings. For anything else out keeps its value, so
  // callers set the default beforehand and use the result to learn whether the field was given.
  const bool number = lua_getfield(L, options, field) == LUA_TNUMBER;
  if (number) {
    const lua_Number v = lua_tonumber(L, -1);
    out = std::isnan(v) ? 0.0f : static_cast<float>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
  }
  lua_pop(L, 1);
  return number;
}

}  // namespace

int NumberToInt(double value) {
  // NaN and out-of-range values are dealt with before the cast, which would be undefined for them.
  // Within the range the fraction is dropped, so 3.9 gives 3.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

int ScancodeOfName(const char* name) { return static_cast<int>(SDL_GetScancodeFromName(name)); }

int LoadScriptSound(const char* name, bool positional, float distance) {
  SoundCache& cache = Sounds();
  // The distance is not part of the key. A 3d sound keeps the distances of its first load, and
  // later calls with another distance get the same slot.
  const std::string key = std::string(name) + (positional ? "|3d" : "|2d");
  const auto found = cache.slots.find(key);
  // Looked up before the limits, so sounds already loaded stay playable once a limit is reached.
  if (found != cache.slots.end()) return found->second;
  if (!Content::IsPlainFileName(name)) return -1;
  SoundManager* sounds = SoundManager::GetInstance();
  // Returned without being cached, so the same name is tried again once the sound system exists.
  if (!sounds->getSystem()) return -1;
  if (cache.slots.size() >= kMaxSoundNames) {
    if (!cache.toldNames) Log(CurrentMod(), "sound: more than 256 sound names; no more are loaded", true);
    cache.toldNames = true;
    return -1;
  }
  if (cache.loaded >= kMaxScriptSounds) {
    if (!cache.toldSounds) Log(CurrentMod(), "sound: the scripts have loaded 64 sounds; no more are loaded", true);
    cache.toldSounds = true;
    return -1;
  }
  // A 3d sound is added with a fifth of its distance and the distance itself: the default of 8000
  // passes 1600 and 8000.
  const int slot = positional ? sounds->addSound(name, SoundManager::kFlag3D, 0.2f * distance, distance)
                              : sounds->addSound(name, 0, 0, 0);
  if (slot >= 0) ++cache.loaded;
  cache.slots.emplace(key, slot);
  return slot;
}

int NextSoundSource() {
  SoundCache& cache = Sounds();
  // The sources are used in turn, so a sound played after a full round takes the first source
  // again. The reference is bound before next moves on, and a source whose creation failed stays
  // negative and is tried again on its next turn.
  int& source = cache.sources[cache.next];
  cache.next = (cache.next + 1) % kScriptSoundSources;
  if (source < 0) source = SoundManager::GetInstance()->createSource();
  return source;
}

// Slots, counts, sources and the once-only messages go together, so the next sound starts from an
// empty cache with its limits counted anew.
void ResetScriptSounds() { Sounds() = SoundCache{}; }

int AddTouchButton(lua_State* L, int options, int mod, int defaultKey, const char* defaultLabel, const char* what) {
  // Made absolute because values are pushed below, which would shift a relative index.
  options = lua_absindex(L, options);
  luaL_checktype(L, options, LUA_TTABLE);
  const std::int32_t id = TakeId();
  // Everything is read before the record is made: an error raised below
  // jumps past C++ destructors.
  const char* label = defaultLabel ? defaultLabel : "";
  std::size_t labelSize = std::strlen(label);
  const int type = lua_getfield(L, options, "label");
  if (type == LUA_TSTRING || type == LUA_TNUMBER) label = lua_tolstring(L, -1, &labelSize);
  // The label stays on the stack while it is used.
  int key = defaultKey;
  const int keyType = lua_getfield(L, options, "key");
  if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
    const char* name = lua_tostring(L, -1);
    key = ScancodeOfName(name);
    if (key == SDL_SCANCODE_UNKNOWN) luaL_error(L, "%s: unknown key \"%s\" (key names: see the reference)", what, name);
    // Without a label, or with an empty one, the button shows the key's name as the script wrote
    // it.
    if (labelSize == 0) label = lua_tolstring(L, -1, &labelSize);
  }
  labelSize = CutText(label, labelSize, kMaxLabelBytes, what);
  lua_getfield(L, options, "onTap");
  const bool tap = lua_isfunction(L, -1);
  if (key < 0 && !tap) luaL_error(L, "%s: give the button a key or an onTap function", what);
  float size = 72;
  // Read before w and h because it is the default of both: size 100 with w 60 gives a button 60
  // wide and 100 high.
  OptionNumber(L, options, "size", size);
  float w = size, h = size, x = 0, y = 0;
  OptionNumber(L, options, "w", w);
  OptionNumber(L, options, "h", h);
  lua_getfield(L, options, "x");
  lua_getfield(L, options, "y");
  // True only when both x and y are absent; giving either one makes the place the script's own.
  const bool defaultPos = lua_isnil(L, -1) && lua_isnil(L, -2);
  lua_pop(L, 2);
  // The default depends on the final width: 72 gives -96.
  if (!OptionNumber(L, options, "x", x)) x = -(w + 24);
  if (!OptionNumber(L, options, "y", y)) y = 230;
  int when = 0;
  if (lua_getfield(L, options, "when") == LUA_TSTRING) {
    const char* text = lua_tostring(L, -1);
    // "always" is 2 and "menus" is 1; a missing field or any other text is 0.
    when = std::strcmp(text, "always") == 0 ? 2 : std::strcmp(text, "menus") == 0 ? 1 : 0;
  }
  lua_pop(L, 1);
  // Charged before the registry reference and the record are made, so an error raised here leaves
  // neither behind.
  ChargeMemory(L, sizeof(TouchButton) + labelSize, mod);
  // The onTap value is on the stack top now.
  int ref = -2;
  // -2 is LUA_NOREF, so a button without onTap holds no registry slot. luaL_ref pops only the
  // copy, which leaves label, key and onTap for the final pop of three.
  if (tap) {
    lua_pushvalue(L, -1);
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  // From here until the record is in the list nothing may raise a Lua error, since it would skip
  // the destructor of the button's label.
  TouchButton button;
  button.id = id;
  button.mod = mod;
  button.label.assign(label, labelSize);
  button.x = x;
  button.y = y;
  button.w = w;
  button.h = h;
  button.key = key;
  button.onTap = ref;
  button.when = when;
  button.placed = defaultPos;
  touchButtons.push_back(std::move(button));
  lua_pop(L, 3);
  return id;
}

// Both functions carry the mod's number as an upvalue, so they are set per environment. The keys
// and touch tables must be the mod's own: in a shared table the last mod's functions would replace
// the others'.
void AddModInputFunctions(lua_State* L, int env, int mod) {
  if (lua_getfield(L, env, "keys") == LUA_TTABLE) {
    PushModClosure(L, KeysBind, mod);
    lua_setfield(L, -2, "bind");
  }
  lua_pop(L, 1);
  if (lua_getfield(L, env, "touch") == LUA_TTABLE) {
    PushModClosure(L, TouchButtonFunction, mod);
    lua_setfield(L, -2, "button");
  }
  lua_pop(L, 1);
}

void RegisterCamera(lua_State* L) {
  static const luaL_Reg kFunctions[] = {{"follow", CameraFollow},
                                        {"distance", CameraDistance},
                                        {"following", CameraFollowing},
                                        {"orbit", CameraOrbit},
                                        {nullptr, nullptr}};
  luaL_newlib(L, kFunctions);
  RegisterLibrary(L, "camera");
}

void RegisterSound(lua_State* L) {
  static const luaL_Reg kFunctions[] = {{"play", SoundPlay}, {"playAt", SoundPlayAt}, {nullptr, nullptr}};
  luaL_newlib(L, kFunctions);
  RegisterLibrary(L, "sound");
}

// bind is not listed here because it needs to know its mod; AddModInputFunctions adds it.
void RegisterKeys(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"down", KeysDown}, {"mouse", KeysMouse}, {"binding", KeysBinding}, {nullptr, nullptr}};
  luaL_newlib(L, kFunctions);
  RegisterLibrary(L, "keys");
}

}  // namespace Scripts
