// The mods' settings: the declarations of mod.setting beside the mod's
// record, the values in its mod.settings table, the settings file, and the
// Settings tab of the mod menu.
//
// Lua's errors are longjmps here, so the C functions keep their C++ work
// (the declaration records, the file's bytes) in frames that nothing below
// can raise through: the Lua part of mod.setting runs first and the record
// is written last, the settings file is decoded under a pcall of its own,
// and the tab reads and writes mod.settings through small pcalls over plain
// records.
#include "Port/Scripts/Runtime/ModSettings.h"

#include <imgui.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Port/Mods/Mods.h"
#include "Port/Package/DataInstall.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Json.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"

namespace Scripts {

namespace {

constexpr const char* kDamaged = "its settings file is damaged and was reset: ";
constexpr const char* kSettingsFile = ".settings.json";
// How many options pass between two looks at the clock.
constexpr lua_Integer kOptionsPerTimeCheck = 4096;
// The text input's buffer, with its terminating zero.
constexpr std::size_t kTextBytes = 512;

enum Kind { kBool, kInt, kNumber, kString, kChoice };
constexpr const char* kKindNames[] = {"bool", "int", "number", "string", "choice"};

// mod.setting's stack: its arguments, then what it gathers.
constexpr int kName = 1, kDefault = 2, kDescription = 3, kLabel = 4, kHelp = 5, kOptions = 6, kSettings = 7,
              kValue = 8;

// 2^63: the first double above every 64-bit integer.
constexpr double kIntegerEnd = 9223372036854775808.0;

// Truncated toward zero; what lies beyond the integers is the nearest end.
lua_Integer SaturatedInteger(double value) {
  if (std::isnan(value)) return 0;
  if (value >= kIntegerEnd) return LUA_MAXINTEGER;
  if (value < -kIntegerEnd) return LUA_MININTEGER;
  return static_cast<lua_Integer>(value);
}

int SaturatedInt(lua_Integer value, int low = INT_MIN, int high = INT_MAX) {
  if (value < low) return low;
  if (value > high) return high;
  return static_cast<int>(value);
}

float SaturatedFloat(double value, float limit = FLT_MAX) {
  if (std::isnan(value)) return 0.0f;
  if (value > limit) return limit;
  if (value < -limit) return -limit;
  return static_cast<float>(value);
}

// A stored number that the kind can hold: any integer; for "int" a float
// inside the integers, for "number" one inside single precision (the tab
// shows it so).
bool Holds(Kind kind, lua_State* L, int index) {
  if (lua_isinteger(L, index)) return true;
  const lua_Number value = lua_tonumber(L, index);
  if (!std::isfinite(value)) return false;
  if (kind == kInt) return value >= -kIntegerEnd && value < kIntegerEnd;
  return std::fabs(value) <= FLT_MAX;
}

// The description's field, taken into the slot when it is a string or a
// number (its string form).
void TakeText(lua_State* L, const char* field, int slot) {
  const int type = lua_getfield(L, kDescription, field);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    lua_tostring(L, -1);
    lua_replace(L, slot);
  } else {
    lua_pop(L, 1);
  }
}

// The description's options, as strings, into the table in kOptions:
// elements 1, 2, ... while they are strings or numbers. Their count.
lua_Integer TakeOptions(lua_State* L) {
  lua_Integer count = 0;
  if (lua_getfield(L, kDescription, "options") == LUA_TTABLE) {
    for (lua_Integer i = 1;; ++i) {
      const int type = lua_geti(L, -1, i);
      if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        lua_pop(L, 1);
        break;
      }
      lua_tostring(L, -1);
      lua_rawseti(L, kOptions, ++count);
      if (count % kOptionsPerTimeCheck == 0) CheckTimeLimit(L);
    }
  }
  lua_pop(L, 1);
  return count;
}

std::size_t TextBytes(lua_State* L, int index) {
  std::size_t size = 0;
  lua_tolstring(L, index, &size);
  return size;
}

std::string StackText(lua_State* L, int index) {
  std::size_t size = 0;
  const char* text = lua_tolstring(L, index, &size);
  return std::string(text, size);
}

std::size_t DeclarationBytes(const SettingInfo& info) {
  std::size_t bytes =
      sizeof(SettingInfo) + info.name.size() + info.label.size() + info.help.size() + info.kind.size();
  for (const std::string& option : info.options) bytes += sizeof(std::string) + option.size();
  return bytes;
}

// What the declaration on mod.setting's stack will hold, for the memory
// cap.
std::size_t StackDeclarationBytes(lua_State* L, Kind kind, lua_Integer options) {
  std::size_t bytes = sizeof(SettingInfo) + TextBytes(L, kName) + TextBytes(L, kLabel) + TextBytes(L, kHelp) +
                      std::strlen(kKindNames[kind]);
  for (lua_Integer i = 1; i <= options; ++i) {
    lua_rawgeti(L, kOptions, i);
    bytes += sizeof(std::string) + TextBytes(L, -1);
    lua_pop(L, 1);
  }
  return bytes;
}

SettingInfo* FindDeclaration(int mod, const char* name, std::size_t size) {
  for (SettingInfo& info : mods[mod].settings) {
    if (info.name.size() == size && std::memcmp(info.name.data(), name, size) == 0) return &info;
  }
  return nullptr;
}

// Writes the declaration on mod.setting's stack into the mod's list. Only
// C++ work: nothing here can raise.
void Declare(lua_State* L, int mod, Kind kind, bool hasRange, double min, double max, lua_Integer options) {
  SettingInfo info;
  info.name = StackText(L, kName);
  info.label = StackText(L, kLabel);
  info.help = StackText(L, kHelp);
  info.kind = kKindNames[kind];
  info.hasRange = hasRange;
  info.min = hasRange ? min : 0;
  info.max = hasRange ? max : 0;
  info.options.reserve(static_cast<std::size_t>(options));
  for (lua_Integer i = 1; i <= options; ++i) {
    lua_rawgeti(L, kOptions, i);
    info.options.push_back(StackText(L, -1));
    lua_pop(L, 1);
  }
  if (SettingInfo* existing = FindDeclaration(mod, info.name.data(), info.name.size())) {
    *existing = std::move(info);
  } else {
    mods[mod].settings.push_back(std::move(info));
  }
}

// Pushes the mod's mod.settings when it is a table (read raw: no script's
// metatable runs); nothing, and false, otherwise.
bool PushSettingsTable(lua_State* L, int mod) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ModAt(mod).modRef);
  if (lua_type(L, -1) != LUA_TTABLE) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushliteral(L, "settings");
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (lua_type(L, -1) == LUA_TTABLE) return true;
  lua_pop(L, 1);
  return false;
}

// The settings file's bytes, decoded under a pcall of their own.
struct SettingsText {
  const char* bytes;
  std::size_t size;
  std::size_t errorOffset;
  bool parsed;
};

int DecodeSettings(lua_State* L) {
  auto* text = static_cast<SettingsText*>(lua_touserdata(L, 1));
  text->parsed = PushJsonBytes(L, text->bytes, text->size, text->errorOffset);
  return text->parsed ? 1 : 0;
}

// The decoded value on the stack top came from a JSON object: a table
// whose keys are strings (an array's are integers; an empty one is as
// good as an empty object).
bool IsObject(lua_State* L) {
  if (lua_type(L, -1) != LUA_TTABLE) return false;
  lua_pushnil(L);
  if (lua_next(L, -2) == 0) return true;
  const bool named = lua_type(L, -2) == LUA_TSTRING;
  lua_pop(L, 2);
  return named;
}

// Under SaveModSettings' protected call: argument 1 the mod's index; the
// text of its mod.settings.
int EncodeSettings(lua_State* L) {
  const int mod = static_cast<int>(lua_tointeger(L, 1));
  if (!PushSettingsTable(L, mod)) return luaL_error(L, "mod.settings is not a table");
  // Held to the save file's bound: the file is read at every start.
  PushJsonText(L, -1, true, kMaxSettingsBytes, "mod.settings: at most 16 MB in the settings file");
  return 1;
}

// One value of mod.settings as the tab shows it.
struct ShownValue {
  int type = LUA_TNIL;
  bool truth = false;
  bool integer = false;
  lua_Integer whole = 0;
  lua_Number number = 0;
  std::string text;  // of a string or a number
};

struct ReadRequest {
  int mod;
  const std::vector<SettingInfo>* list;
  std::vector<ShownValue>* values;
  bool table;
};

// Under a pcall: the values of the declared names, into plain records
// that belong to the caller.
int ReadValues(lua_State* L) {
  auto* request = static_cast<ReadRequest*>(lua_touserdata(L, 1));
  request->table = PushSettingsTable(L, request->mod);
  if (!request->table) return 0;
  const int settings = lua_gettop(L);
  for (std::size_t i = 0; i < request->list->size(); ++i) {
    const std::string& name = (*request->list)[i].name;
    ShownValue& value = (*request->values)[i];
    lua_pushlstring(L, name.data(), name.size());
    value.type = lua_rawget(L, settings);
    value.truth = lua_toboolean(L, -1) != 0;
    if (value.type == LUA_TNUMBER) {
      value.integer = lua_isinteger(L, -1) != 0;
      value.whole = lua_tointeger(L, -1);
      value.number = lua_tonumber(L, -1);
    }
    if (value.type == LUA_TSTRING || value.type == LUA_TNUMBER) {
      std::size_t size = 0;
      const char* text = lua_tolstring(L, -1, &size);
      value.text.assign(text, size);
    }
    lua_pop(L, 1);
  }
  return 0;
}

// A new value from the tab.
struct NewValue {
  int mod;
  const std::string* name;
  int type;
  bool truth;
  lua_Integer whole;
  lua_Number number;
  bool integer;
  const std::string* text;
};

// Under a pcall: mod.settings[name] = the value.
int StoreValue(lua_State* L) {
  auto* value = static_cast<NewValue*>(lua_touserdata(L, 1));
  if (!PushSettingsTable(L, value->mod)) return 0;
  lua_pushlstring(L, value->name->data(), value->name->size());
  switch (value->type) {
    case LUA_TBOOLEAN:
      lua_pushboolean(L, value->truth);
      break;
    case LUA_TNUMBER:
      if (value->integer) {
        lua_pushinteger(L, value->whole);
      } else {
        lua_pushnumber(L, value->number);
      }
      break;
    default:
      lua_pushlstring(L, value->text->data(), value->text->size());
  }
  lua_rawset(L, -3);
  return 0;
}

// Under a pcall: the "setting" event of the value that mod.settings now
// holds, left on the stack.
int MakeSettingEvent(lua_State* L) {
  auto* value = static_cast<NewValue*>(lua_touserdata(L, 1));
  const ModState& record = ModAt(value->mod);
  NewEvent(L, "setting");
  lua_pushlstring(L, record.id.data(), record.id.size());
  lua_setfield(L, -2, "mod");
  lua_pushlstring(L, value->name->data(), value->name->size());
  lua_setfield(L, -2, "key");
  if (PushSettingsTable(L, value->mod)) {
    lua_pushlstring(L, value->name->data(), value->name->size());
    lua_rawget(L, -2);
    lua_remove(L, -2);
    lua_setfield(L, -2, "value");
  }
  return 1;
}

// Runs the function over the record in a plain pcall: it reads or writes
// plain tables only, so only memory can fail it. The results stay.
bool CallOver(lua_CFunction fn, void* data, int results) {
  lua_State* L = state;
  if (!lua_checkstack(L, 8)) return false;
  lua_pushcfunction(L, fn);
  lua_pushlightuserdata(L, data);
  if (lua_pcall(L, 1, results, 0) == LUA_OK) return true;
  lua_pop(L, 1);
  return false;
}

// A change from the tab: stored, the file written, the event raised.
void ApplyChange(NewValue& value) {
  if (!CallOver(StoreValue, &value, 0)) return;
  SaveModSettings(value.mod);
  if (!HasHandlers("setting") || !CallOver(MakeSettingEvent, &value, 1)) return;
  Dispatch(state, "setting");
  lua_pop(state, 1);
}

// The text setting being edited: the field stores only when it is left, so
// its text lives here between the frames.
// A field left while the tab was not drawn (another tab, the menu closed)
// is forgotten with what was typed.
struct Editing {
  int mod = -1;
  std::string name;
  int frame = -1;  // the last frame it was drawn in
  char text[kTextBytes] = {};
};
Editing g_editing;

void CopyCut(char* buffer, std::size_t size, const std::string& text) {
  const std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

void Tooltip(const SettingInfo& info) {
  if (!info.help.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", info.help.c_str());
}

// One declared setting's widget; true with `out` filled when it changed.
bool DrawSetting(int mod, const SettingInfo& info, const ShownValue& shown, NewValue& out, std::string& text) {
  const char* label = info.label.c_str();
  out.type = LUA_TNUMBER;
  out.integer = false;
  bool changed = false;
  const lua_Integer whole =
      shown.type != LUA_TNUMBER ? 0 : shown.integer ? shown.whole : SaturatedInteger(shown.number);
  const float single = shown.type != LUA_TNUMBER ? 0.0f : SaturatedFloat(shown.number);
  if (info.kind == "bool") {
    bool on = shown.truth;
    changed = ImGui::Checkbox(label, &on);
    out.type = LUA_TBOOLEAN;
    out.truth = on;
  } else if (info.kind == "int") {
    int number = SaturatedInt(whole);
    if (info.hasRange) {
      // Dear ImGui's integer sliders take half the int range.
      const int low = SaturatedInt(SaturatedInteger(info.min), INT_MIN / 2, INT_MAX / 2);
      const int high = SaturatedInt(SaturatedInteger(info.max), INT_MIN / 2, INT_MAX / 2);
      changed = ImGui::SliderInt(label, &number, low, high, "%d");
    } else {
      changed = ImGui::InputInt(label, &number, 1, 100);
    }
    out.integer = true;
    out.whole = number;
  } else if (info.kind == "number") {
    float number = single;
    if (info.hasRange) {
      changed = ImGui::SliderFloat(label, &number, SaturatedFloat(info.min, FLT_MAX / 2),
                                   SaturatedFloat(info.max, FLT_MAX / 2), "%.3f");
    } else {
      changed = ImGui::InputFloat(label, &number, 0.1f, 1.0f, "%.3f");
    }
    out.number = number;
  } else if (info.kind == "choice") {
    const bool isString = shown.type == LUA_TSTRING;
    if (ImGui::BeginCombo(label, isString ? shown.text.c_str() : "")) {
      for (std::size_t i = 0; i < info.options.size(); ++i) {
        const bool current = isString && shown.text == info.options[i];
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(info.options[i].c_str(), current) && !current) {
          changed = true;
          text = info.options[i];
        }
        if (current) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    out.type = LUA_TSTRING;
  } else {
    const int frame = ImGui::GetFrameCount();
    const bool mine = g_editing.mod == mod && g_editing.name == info.name && g_editing.frame + 1 >= frame;
    char local[kTextBytes];
    CopyCut(local, sizeof local, shown.text);
    ImGui::InputText(label, mine ? g_editing.text : local, kTextBytes);
    if (mine) g_editing.frame = frame;
    if (ImGui::IsItemActivated()) {
      g_editing.mod = mod;
      g_editing.name = info.name;
      g_editing.frame = frame;
      std::memcpy(g_editing.text, local, sizeof local);
    }
    if (ImGui::IsItemDeactivated() && g_editing.mod == mod && g_editing.name == info.name) {
      if (ImGui::IsItemDeactivatedAfterEdit()) {
        changed = true;
        text = g_editing.text;
      }
      g_editing = Editing{};
    }
    out.type = LUA_TSTRING;
  }
  Tooltip(info);
  return changed;
}

}  // namespace

int ModSetting(lua_State* L) {
  const int mod = UpvalueMod(L);
  luaL_checklstring(L, kName, nullptr);
  luaL_checkany(L, kDefault);
  Kind kind = kString;
  switch (lua_type(L, kDefault)) {
    case LUA_TBOOLEAN:
      kind = kBool;
      break;
    case LUA_TNUMBER:
      kind = lua_isinteger(L, kDefault) ? kInt : kNumber;
      break;
    case LUA_TSTRING:
      break;
    default:
      return luaL_error(L, "mod.setting: the default must be a boolean, number or string");
  }
  lua_settop(L, kDescription);
  luaL_checkstack(L, 8, nullptr);
  lua_pushvalue(L, kName);
  lua_pushliteral(L, "");
  lua_newtable(L);

  bool hasRange = false;
  double min = 0, max = 0;
  lua_Integer options = 0;
  if (lua_type(L, kDescription) == LUA_TTABLE) {
    TakeText(L, "label", kLabel);
    TakeText(L, "help", kHelp);
    lua_getfield(L, kDescription, "min");
    lua_getfield(L, kDescription, "max");
    int minIsNumber = 0, maxIsNumber = 0;
    min = lua_tonumberx(L, -2, &minIsNumber);
    max = lua_tonumberx(L, -1, &maxIsNumber);
    lua_pop(L, 2);
    hasRange = minIsNumber && maxIsNumber;
    options = TakeOptions(L);
    if (options > 0 && kind == kString) kind = kChoice;
  }

  if (!PushSettingsTable(L, mod)) return luaL_error(L, "mod.setting: mod.settings is not a table");
  lua_pushvalue(L, kName);
  lua_rawget(L, kSettings);
  // A value of another type, or a number the kind cannot hold, gives way
  // to the default.
  if (lua_type(L, kValue) != lua_type(L, kDefault) ||
      (lua_type(L, kValue) == LUA_TNUMBER && !Holds(kind, L, kValue))) {
    lua_pushvalue(L, kDefault);
    lua_replace(L, kValue);
  }
  if (kind == kInt && !lua_isinteger(L, kValue)) {
    lua_pushinteger(L, SaturatedInteger(lua_tonumber(L, kValue)));
    lua_replace(L, kValue);
  }
  if (hasRange && lua_type(L, kValue) == LUA_TNUMBER) {
    if (kind == kInt) {
      // Bounds beyond the integers meet the nearest end of them.
      const lua_Integer whole = lua_tointeger(L, kValue);
      double clamped = static_cast<double>(whole);
      bool moved = false;
      if (clamped < min) {
        clamped = min;
        moved = true;
      }
      if (clamped > max) {
        clamped = max;
        moved = true;
      }
      lua_pushinteger(L, moved ? SaturatedInteger(clamped) : whole);
    } else {
      lua_Number number = lua_tonumber(L, kValue);
      if (number < min) number = min;
      if (number > max) number = max;
      lua_pushnumber(L, number);
    }
    lua_replace(L, kValue);
  }
  if (kind == kChoice) {
    bool found = false;
    for (lua_Integer i = 1; i <= options && !found; ++i) {
      lua_rawgeti(L, kOptions, i);
      found = lua_rawequal(L, -1, kValue) != 0;
      lua_pop(L, 1);
      if (i % kOptionsPerTimeCheck == 0) CheckTimeLimit(L);
    }
    if (!found) {
      lua_pushvalue(L, kDefault);
      lua_replace(L, kValue);
    }
  }
  lua_pushvalue(L, kName);
  lua_pushvalue(L, kValue);
  lua_rawset(L, kSettings);

  if (mod >= 0 && mod < static_cast<int>(mods.size())) {
    // The record's strings count against the scripts' memory, so a mod
    // that declares without end meets the cap, not the machine's limit.
    const std::size_t bytes = StackDeclarationBytes(L, kind, options);
    std::size_t size = 0;
    const char* name = lua_tolstring(L, kName, &size);
    const SettingInfo* existing = FindDeclaration(mod, name, size);
    const std::size_t before = existing ? DeclarationBytes(*existing) : 0;
    if (bytes > before) {
      ChargeMemory(L, bytes - before, mod);
    } else {
      ReleaseMemory(before - bytes, mod);
    }
    Declare(L, mod, kind, hasRange, min, max, options);
  }
  lua_settop(L, kValue);
  return 1;
}

void PushModSettings(lua_State* L, int mod) {
  luaL_checkstack(L, 4, nullptr);
  bool read = false;
  int status = LUA_OK;
  SettingsText text{nullptr, 0, 0, false};
  bool tooLarge = false;
  {
    const std::string path = ModDataFile(mod, kSettingsFile);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(Port::Utf8Path(path), error);
    tooLarge = !error && size > kMaxSettingsBytes;
    std::string bytes;
    read = !tooLarge && ReadFile(path, bytes);
    if (read) {
      text.bytes = bytes.data();
      text.size = bytes.size();
      lua_pushcfunction(L, DecodeSettings);
      lua_pushlightuserdata(L, &text);
      status = lua_pcall(L, 1, 1, 0);
    }
  }
  if (!read) {
    // (Only an older version wrote one so large; the next save replaces it.)
    if (tooLarge) Log(mod, "its settings file is larger than 16 MB and was not read: the settings start empty", true);
    lua_newtable(L);
    return;
  }
  if (status == LUA_OK && text.parsed && IsObject(L)) return;
  if (status != LUA_OK && overTime) lua_error(L);
  if (status != LUA_OK) {
    // Decoded, but not into script values (nested too deeply, memory).
    const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(no message)";
    Log(mod, std::string(kDamaged) + message, true);
  } else if (!text.parsed) {
    Log(mod, std::string(kDamaged) + kInvalidJson + std::to_string(text.errorOffset), true);
  }
  lua_pop(L, 1);
  lua_newtable(L);
}

bool SaveModSettings(int mod) {
  lua_State* L = state;
  if (!L || mod < 0 || mod >= static_cast<int>(mods.size()) || !lua_checkstack(L, 4)) return false;
  lua_pushcfunction(L, EncodeSettings);
  lua_pushinteger(L, mod);
  if (!ProtectedCall(L, 1, 1, mod, "saving its settings")) return false;
  std::size_t size = 0;
  const char* json = lua_tolstring(L, -1, &size);
  const bool written = WriteFileSafely(ModDataFile(mod, kSettingsFile), std::string(json, size));
  lua_pop(L, 1);
  return written;
}

bool SettingsDeclared() {
  if (!state) return false;
  for (const ModState& mod : mods) {
    if (!mod.settings.empty()) return true;
  }
  return false;
}

void DrawSettingsTab() {
  if (!state) return;
  for (int mod = 0; mod < static_cast<int>(mods.size()); ++mod) {
    if (mods[mod].settings.empty()) continue;
    // The handlers of a change may declare again: the list drawn is a copy.
    const std::vector<SettingInfo> list = mods[mod].settings;
    const std::string title = mods[mod].name.empty() ? mods[mod].id : mods[mod].name;
    const std::string id = mods[mod].id;
    std::vector<ShownValue> values(list.size());
    ReadRequest request{mod, &list, &values, false};
    // A script that put something else in mod.settings' place has no
    // values to show.
    if (!CallOver(ReadValues, &request, 0) || !request.table) continue;
    ImGui::PushID(mod);
    const bool open = ImGui::TreeNodeEx(
        "##settings", ImGuiTreeNodeFlags_CollapsingHeader | ImGuiTreeNodeFlags_DefaultOpen, "%s", title.c_str());
    if (open) {
      for (std::size_t i = 0; i < list.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        NewValue value{mod, &list[i].name, LUA_TNIL, false, 0, 0, false, nullptr};
        std::string text;
        const bool changed = DrawSetting(mod, list[i], values[i], value, text);
        Port::NoteModMenuItem("setting " + id + "/" + list[i].name);
        ImGui::PopID();
        if (changed) {
          value.text = &text;
          ApplyChange(value);
        }
      }
    }
    ImGui::PopID();
  }
}

}  // namespace Scripts
