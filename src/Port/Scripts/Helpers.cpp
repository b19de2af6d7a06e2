// The script libraries' shared helpers. Lua errors leave these functions
// by longjmp, so no object with a destructor is alive where one can be
// raised: texts for messages are made in scopes that end before the raise.
#include "Port/Scripts/Helpers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Game/GUIControls.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Runtime/Runtime.h"

namespace Scripts {

// The text comes back by value in a plain character buffer, so a caller can build it inside
// luaL_error's arguments: the jump skips no destructor.
NumberText ShownNumber(double v) {
  NumberText t;
  Data::FormatNumberInto(t.s, sizeof t.s, v);
  return t;
}

// The reason is written into a local array, which luaL_error copies into its message before it
// jumps. On success the function simply returns, so callers may use v straight after it.
void CheckNumberOf(lua_State* L, double v, const char* label, Data::NumberKind kind, double min, double max) {
  char why[192];
  if (!Data::TakeNumber(v, kind, min, max, why, sizeof why)) luaL_error(L, "%s: %s", label, why);
}

double UsableNumber(lua_State* L, int arg, const char* label) {
  const lua_Number v = luaL_checknumber(L, arg);
  CheckNumberOf(L, v, label, Data::NumberKind::kFloat, Data::kNoBound, Data::kNoBound);
  return v;
}

double NumberIn(lua_State* L, int arg, const char* label, double min, double max) {
  const lua_Number v = luaL_checknumber(L, arg);
  CheckNumberOf(L, v, label, Data::NumberKind::kFloat, min, max);
  return v;
}

// Nil counts as absent. The fallback is returned as given, without a check against min and max.
double OptNumberIn(lua_State* L, int arg, const char* label, double fallback, double min, double max) {
  return lua_isnoneornil(L, arg) ? fallback : NumberIn(L, arg, label, min, max);
}

// The number is read as a double and checked before the cast, because converting a double outside
// the int32 range is undefined in C++.
std::int32_t IntegerIn(lua_State* L, int arg, const char* label, double min, double max) {
  const lua_Number v = luaL_checknumber(L, arg);
  CheckNumberOf(L, v, label, Data::NumberKind::kInt32, min, max);
  return static_cast<std::int32_t>(v);
}

std::int32_t OptIntegerIn(lua_State* L, int arg, const char* label, std::int32_t fallback, double min, double max) {
  return lua_isnoneornil(L, arg) ? fallback : IntegerIn(L, arg, label, min, max);
}

// A finite angle of whatever size is accepted and reduced by the turn; infinities and NaN are
// refused first, as they have no reduced value.
double AngleIn(lua_State* L, int arg, const char* label, double turn) {
  const lua_Number v = luaL_checknumber(L, arg);
  if (!std::isfinite(v)) luaL_error(L, "%s: %s is not a usable number", label, ShownNumber(v).s);
  return Data::ReduceAngle(v, turn);
}

// Unlike NumberIn this takes no numeric strings: "5" is refused by its type. The index can be a
// value just pushed, such as a table's field, so the error names the label and not an argument
// number.
double NumberAt(lua_State* L, int index, const char* label, double min, double max) {
  if (lua_type(L, index) != LUA_TNUMBER) {
    luaL_error(L, "%s takes a number, not %s", label, luaL_typename(L, index));
  }
  const lua_Number v = lua_tonumber(L, index);
  CheckNumberOf(L, v, label, Data::NumberKind::kFloat, min, max);
  return v;
}

namespace {

// The path's text grows in place: each level appends its key and takes it
// away again.
void CheckNumbersBelow(lua_State* L, int index, const char* label, char* path, std::size_t used, std::size_t size,
                       int depth) {
  // The index must be absolute: the key and value pushed during the walk would shift a relative
  // one.
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    std::size_t length = used;
    // The key is turned to text only when it is a string already. lua_tostring on a number key
    // would change it in place and confuse lua_next. Under "pos", the key 2 gives "pos[2]" and the
    // key "x" gives "pos.x".
    const int keyType = lua_type(L, -2);
    if (keyType == LUA_TNUMBER && lua_isinteger(L, -2)) {
      length += static_cast<std::size_t>(
          std::snprintf(path + used, size - used, "[%lld]", static_cast<long long>(lua_tointeger(L, -2))));
    } else if (keyType == LUA_TSTRING) {
      length += static_cast<std::size_t>(
          std::snprintf(path + used, size - used, "%s%s", used > 0 ? "." : "", lua_tostring(L, -2)));
    }
    // snprintf returns the length it wanted, not what it wrote. Capping it at size - 1 keeps the
    // next level's path + used inside the buffer and size - used at least 1.
    if (length >= size) length = size - 1;
    const int valueType = lua_type(L, -1);
    // Integers need no check: the largest, about 9.2e18, is far inside a float's range.
    if (valueType == LUA_TNUMBER && !lua_isinteger(L, -1)) {
      const double v = lua_tonumber(L, -1);
      if (!Data::FitsFloat(v)) {
        luaL_error(L, "%s: %s: %s is not a usable number", label, length > 0 ? path : "?", ShownNumber(v).s);
      }
    } else if (valueType == LUA_TTABLE && depth < 16) {
      // The value is on top, so lua_gettop is its absolute index. The depth limit ends the walk of
      // a table that contains itself.
      CheckNumbersBelow(L, lua_gettop(L), label, path, length, size, depth + 1);
    }
    // Cuts the path back to the parent's text, so the next key does not follow this one's.
    path[used] = 0;
    // Takes off the value only; lua_next needs the key to go on.
    lua_pop(L, 1);
  }
}

}  // namespace

void CheckTableNumbers(lua_State* L, int index, const char* label) {
  if (!lua_istable(L, index)) return;
  char path[256] = "";
  CheckNumbersBelow(L, lua_absindex(L, index), label, path, 0, sizeof path, 0);
}

void CheckOnMap(lua_State* L, const char* label, double x, double z) {
  if (Data::OnMap(x, z)) return;
  // With x in range, z must be the coordinate at fault. For x 300000 and z -5 the message shows
  // 300000; for x 5 and z 10 it shows 10.
  const bool xOk = x >= 0 && x <= Data::kMapSide;
  luaL_error(L, "%s: %s is outside the map (x 0 to 262144, z -262144 to 0)", label, ShownNumber(xOk ? z : x).s);
}

namespace {

// Lives in RunHeld's frame and is reached through a light userdata, so it is valid only until the
// protected call returns.
struct HeldRun {
  void (*run)(lua_State*, const void*);
  const void* data;
  int results;
};

int RunHeldCall(lua_State* L) {
  const auto* held = static_cast<const HeldRun*>(lua_touserdata(L, 1));
  // With the pointer removed, run finds its arguments from index 1, as in a direct call. It must
  // leave its results on top of the stack.
  lua_remove(L, 1);
  held->run(L, held->data);
  return held->results;
}

}  // namespace

// Calls run with the garbage collector stopped. The call is protected so that an error comes back
// here and the collector is restarted before the error goes on.
void RunHeld(lua_State* L, void (*run)(lua_State*, const void*), const void* data, int nargs, int nresults) {
  HeldRun held{run, data, nresults};
  lua_pushcfunction(L, RunHeldCall);
  lua_pushlightuserdata(L, &held);
  // Moves the function and its pointer below the arguments: with two of them, a b f p becomes f p
  // a b.
  lua_rotate(L, -(nargs + 2), 2);
  // Not running: held by an outer call, or inside a finalizer.
  const bool hold = lua_gc(L, LUA_GCISRUNNING) == 1;
  if (hold) lua_gc(L, LUA_GCSTOP);
  const int status = lua_pcall(L, nargs + 1, nresults, 0);
  // Must come before lua_error, which does not return.
  if (hold) lua_gc(L, LUA_GCRESTART);
  if (status != LUA_OK) lua_error(L);
}

std::vector<TouchButton> touchButtons;
// Indexes of controls parked by ReleaseControl, which MakeControl takes from the back.
std::vector<int> freeControls;
std::vector<UiPanel> panels;
std::map<int, bool> cursorRequests;
int uiDepth = 0;

namespace {

struct NamedColor {
  const char* name;
  std::size_t size;
  std::uint32_t color;
};

// Names match in exact case. "Red" is not found here, and as hex digits it fails at the R.
constexpr NamedColor kColorNames[] = {
    {"white", 5, PackColor(0xff, 0xff, 0xff, 0xff)},   {"black", 5, PackColor(0x00, 0x00, 0x00, 0xff)},
    {"red", 3, PackColor(0xff, 0x40, 0x40, 0xff)},     {"green", 5, PackColor(0x40, 0xe0, 0x40, 0xff)},
    {"blue", 4, PackColor(0x40, 0x80, 0xff, 0xff)},    {"yellow", 6, PackColor(0xff, 0xe0, 0x40, 0xff)},
    {"magenta", 7, PackColor(0xe0, 0x40, 0xe0, 0xff)}, {"orange", 6, PackColor(0xff, 0xa0, 0x30, 0xff)},
    {"gray", 4, PackColor(0x90, 0x90, 0x90, 0xff)},    {"grey", 4, PackColor(0x90, 0x90, 0x90, 0xff)},
    {"cyan", 4, PackColor(0x40, 0xe0, 0xe0, 0xff)},    {"transparent", 11, PackColor(0x00, 0x00, 0x00, 0x00)},
};
// The sizes are typed by hand, and CheckColor compares them before the bytes, so a wrong one would
// make its name unmatchable. The build stops instead.
constexpr bool NamedSizesHold() {
  for (const NamedColor& named : kColorNames) {
    if (std::char_traits<char>::length(named.name) != named.size) return false;
  }
  return true;
}
static_assert(NamedSizesHold(), "a colour name's size is its length");

// The early returns keep the cast within 0 to 255. Between them the value is rounded: 0.5 gives
// 127.5 + 0.5, so 128.
std::uint8_t ChannelByte(float v) {
  if (!(v > 0)) return 0;  // NaN too
  if (v >= 1) return 255;
  return static_cast<std::uint8_t>(v * 255 + 0.5f);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each channel is looked up by name, then by position. One that is missing or not a number stays
// 1, so {1, 0, 0} is opaque red and an empty table is opaque white.
std::uint32_t TableColor(lua_State* L, int index) {
  static const char* const kChannels[] = {"r", "g", "b", "a"};
  std::uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) {
    float v = 1;
    if (lua_getfield(L, index, kChannels[i]) == LUA_TNIL) {
      lua_pop(L, 1);
      lua_geti(L, index, i + 1);
    }
    if (lua_isnumber(L, -1)) v = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    bytes[i] = ChannelByte(v);
  }
  return PackColor(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// "#rgb", "#rrggbb" or "#rrggbbaa" (the "#" optional) into out; false for
// any other text.
bool HexColor(const char* text, std::size_t size, std::uint32_t& out) {
  if (size > 0 && text[0] == '#') {
    ++text;
    --size;
  }
  char digits[8];
  if (size == 3) {
    // Doubles each digit: "f80" becomes ff8800, and the alpha digits make it ff8800ff.
    for (int i = 0; i < 3; ++i) digits[2 * i] = digits[2 * i + 1] = text[i];
    digits[6] = digits[7] = 'f';
  } else if (size == 6 || size == 8) {
    std::memcpy(digits, text, size);
    if (size == 6) digits[6] = digits[7] = 'f';
  } else {
    return false;
  }
  std::uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) {
    const int high = HexDigit(digits[2 * i]), low = HexDigit(digits[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  // Written only once all eight digits have passed, so out is untouched when the result is false.
  out = PackColor(bytes[0], bytes[1], bytes[2], bytes[3]);
  return true;
}

}  // namespace

std::uint32_t CheckColor(lua_State* L, int index, std::uint32_t fallback) {
  // One type test for the common kinds: the draw functions read a colour
  // in every call.
  const int type = lua_type(L, index);
  // LUA_TNONE is -1 and LUA_TNIL is 0, so one comparison covers an absent argument and nil.
  if (type <= LUA_TNIL) return fallback;
  if (index < 0) index = lua_absindex(L, index);
  if (type == LUA_TTABLE) return TableColor(L, index);
  std::size_t size = 0;
  // A number is accepted through its text: the integer 112233 reads as "112233", which is a valid
  // hex colour. Other types raise an argument error.
  const char* text = type == LUA_TSTRING ? lua_tolstring(L, index, &size) : luaL_checklstring(L, index, &size);
  for (const NamedColor& named : kColorNames) {
    if (size == named.size && std::memcmp(text, named.name, size) == 0) return named.color;
  }
  std::uint32_t color = 0;
  if (!HexColor(text, size, color)) {
    luaL_error(L, "\"%s\" is not a colour (\"#rrggbb\", \"#rrggbbaa\", a name, or {r, g, b, a} from 0 to 1)", text);
  }
  return color;
}

// Methods go into a "methods" table inside the metatable, because __index is a function here; that
// function finds them through FindMethod. A null list leaves the table empty.
void DefineHandleType(lua_State* L, const char* name, lua_CFunction index, lua_CFunction newindex,
                      lua_CFunction tostring, lua_CFunction eq, const luaL_Reg* methods) {
  // Registers the metatable under the name that luaL_checkudata later tests, and that
  // RegisterHandleTypes looks for to see whether the types exist.
  luaL_newmetatable(L, name);
  lua_pushcfunction(L, index);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, newindex);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, tostring);
  lua_setfield(L, -2, "__tostring");
  lua_pushcfunction(L, eq);
  lua_setfield(L, -2, "__eq");
  lua_newtable(L);
  for (const luaL_Reg* method = methods; method && method->name; ++method) {
    lua_pushcfunction(L, method->func);
    lua_setfield(L, -2, method->name);
  }
  lua_setfield(L, -2, "methods");
  // With __metatable set to false, a script's getmetatable returns false and its setmetatable
  // raises an error.
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
}

// Compares identity, not content: two handles pushed separately are unequal.
int RawEqual(lua_State* L) {
  lua_pushboolean(L, lua_rawequal(L, 1, 2));
  return 1;
}

// No argument leaves the value alone, nil journals the reset value, and a number is checked
// against the range first. The key doubles as the label in errors.
void SetJournalledFloat(lua_State* L, float* p, float reset, const char* key, float minimum, float maximum) {
  if (lua_isnone(L, 1)) return;
  float value = reset;
  if (!lua_isnil(L, 1)) value = static_cast<float>(NumberIn(L, 1, key, minimum, maximum));
  Data::JournalValue<float>(key, p, value, false);
}

const char* ShaderGroupName(int group) {
  static const char* const kNames[kShaderGroupCount] = {"shader.world", "shader.screen", "shader.targets"};
  return group >= 0 && group < kShaderGroupCount ? kNames[group] : "shader";
}

// A closure whose first upvalue is the group number. Fields are handed on one by one in table
// order, which Lua leaves unspecified, so those met before a bad key have already been passed to
// SetShaderParam.
int ShaderGroupSet(lua_State* L) {
  const int group = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
  const char* groupName = ShaderGroupName(group);
  luaL_checktype(L, 2, LUA_TTABLE);
  const std::vector<ParamDef>& params = ShaderGroupParams(group);
  lua_pushnil(L);
  while (lua_next(L, 2) != 0) {
    // Tested before lua_tolstring, which would turn a number key into a string in place and upset
    // lua_next.
    if (lua_type(L, -2) != LUA_TSTRING) luaL_error(L, "%s:set: the keys are field names", groupName);
    std::size_t size = 0;
    const char* name = lua_tolstring(L, -2, &size);
    const ParamDef* def = nullptr;
    for (const ParamDef& param : params) {
      if (param.name.size() == size && std::memcmp(param.name.data(), name, size) == 0) {
        def = &param;
        break;
      }
    }
    if (!def) luaL_error(L, "%s: no field \"%s\"", groupName, name);
    SetShaderParam(L, group, *def, lua_gettop(L));
    lua_pop(L, 1);
  }
  return 0;
}

// TouchRemove gives back the same measure; between the two, TouchLabel accounts for each change in
// the label's length.
void ChargeTouchButton(lua_State* L, const TouchButton& button) {
  ChargeMemory(L, TouchButtonBytes(button), button.mod);
}

int TouchLabel(lua_State* L) {
  const lua_Integer id = luaL_checkinteger(L, 1);
  const char* text = luaL_checklstring(L, 2, nullptr);
  const std::size_t size = CutText(text, std::strlen(text), kMaxLabelBytes, "touch.label");
  for (std::size_t i = 0; i < touchButtons.size(); ++i) {
    // There is no break, so each button with this id is relabelled; an unknown id changes nothing.
    TouchButton& button = touchButtons[i];
    if (button.id != id) continue;
    const std::size_t old = button.label.size();
    // Growth is charged before the label changes, and shrinkage released after. Going from 5 bytes
    // to 8 charges 3; going back releases 3.
    if (size > old) ChargeMemory(L, size - old, button.mod);
    button.label.assign(text, size);
    if (size < old) ReleaseMemory(old - size, button.mod);
  }
  return 0;
}

int TouchRemove(lua_State* L) {
  const lua_Integer id = luaL_checkinteger(L, 1);
  for (std::size_t i = 0; i < touchButtons.size(); ++i) {
    if (touchButtons[i].id != id) continue;
    // The reference and the byte count are read from the entry, so both are given back before the
    // erase. Only the first match goes, and the loop ends there.
    luaL_unref(L, LUA_REGISTRYINDEX, touchButtons[i].onTap);
    ReleaseMemory(TouchButtonBytes(touchButtons[i]), touchButtons[i].mod);
    touchButtons.erase(touchButtons.begin() + static_cast<std::ptrdiff_t>(i));
    lua_pushboolean(L, 1);
    return 1;
  }
  lua_pushboolean(L, 0);
  return 1;
}

int TouchAvailable(lua_State* L) {
  lua_pushboolean(L, 0);
  return 1;
}

void RegisterTouch(lua_State* L) {
  static const luaL_Reg kTouch[] = {
      {"label", TouchLabel}, {"remove", TouchRemove}, {"available", TouchAvailable}, {nullptr, nullptr}};
  luaL_newlib(L, kTouch);
  RegisterLibrary(L, "touch");
}

// The control stays in the manager's list, since removing it would shift the indexes others hold.
// Setting the caller's index to -1 makes a second release do nothing, so a control is not queued
// twice.
void ReleaseControl(int& index) {
  if (index < 0) return;
  GUIControlManager* manager = GUIControlManager::GetInstance();
  manager->SetEnabled(index, false);
  manager->SetVisible(index, false);
  manager->SetPosition(index, -10000, -10000);
  freeControls.push_back(index);
  index = -1;
}

int MakeControl(int group, int mask, int kind, const Math::Vector2* position, const Math::Vector2* size,
                int alignment, const char* spriteName, const char* altSpriteName, const char* text,
                const char* fontName, const Math::Vector2* textOffset, int drawOrder) {
  GUIControlManager* manager = GUIControlManager::GetInstance();
  int index = -1;
  manager->AddControl(index, group, mask, kind, position, size, alignment, spriteName, altSpriteName, text, fontName,
                      textOffset, drawOrder);
  // The new control is the list's last; a given-back one takes its settings
  // and its place. Indexes the list no longer reaches are passed over.
  while (!freeControls.empty()) {
    const int reused = freeControls.back();
    freeControls.pop_back();
    if (reused < 0 || reused >= index) continue;
    // With 40 controls and index 12 free, the new one arrives at 40, is copied over 12, and the
    // list shrinks back to 40.
    manager->controls[reused] = manager->controls[index];
    manager->controls.pop_back();
    index = reused;
    break;
  }
  // The control starts disabled, whether new or reused; the caller enables it.
  manager->SetEnabled(index, false);
  return index;
}

void PushTypeName(lua_State* L, int type) { PushSpeciesId(L, type); }

void ClearPanels() {
  // Registry references can only be dropped while there is a Lua state; the memory accounts below
  // are settled either way.
  if (state) {
    for (const UiPanel& panel : panels) luaL_unref(state, LUA_REGISTRYINDEX, panel.functionRef);
  }
  for (const UiPanel& panel : panels) ReleaseMemory(UiPanelBytes(panel), panel.mod);
  panels.clear();
  cursorRequests.clear();
  uiDepth = 0;
}

}  // namespace Scripts
