// Field descriptors and their tables: lookup, typed reads, the values and
// rows the scripts see, the write check with its messages, the typed store,
// and the number text of messages and of the journal.
//
// CheckValue raises Lua errors, which longjmp here (Lua is compiled as C):
// it formats its message into a buffer on the stack and keeps no C++ object
// with a destructor alive across any call that can raise.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

#include <lua.hpp>

#include "Port/App/GameTable.h"
#include "Port/Data/Data.h"
#include "Port/Data/Internal.h"

namespace Data {

namespace {

char* Address(void* const* bases, const Field& field) {
  return static_cast<char*>(bases[field.baseSlot]) + field.offset;
}

template <typename T>
T Load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void Store(char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

bool IsReadOnly(const Field& field) {
  return field.access == kReadOnly || field.type == kUInt64 || field.type == kText;
}

const char* TypeName(std::uint8_t type) {
  switch (type) {
    case kFloat: return "number";
    case kBool: return "boolean";
    case kText: return "string";
    default: return "integer";
  }
}

const char* AccessName(const Field& field) {
  if (field.type == kUInt64 || field.type == kText || field.access == kReadOnly) return "r";
  return field.access == kReadWrite ? "rw" : "rw!";
}

NumberKind KindOf(const Field& field) {
  if (field.type == kInt32) return NumberKind::kInt32;
  if (field.type == kByte) return NumberKind::kByte;
  return NumberKind::kFloat;
}

// The write check's steps; false with the message in out when refused.
// Nothing here raises.
bool Accepts(lua_State* L, int index, void* const* bases, const Field& field, const char* what, double& value,
             char* out, std::size_t size) {
  const char* shown = field.alias ? field.alias : field.name;
  if (IsReadOnly(field)) {
    if (field.note) {
      std::snprintf(out, size, "%s: %s is read-only (%s)", what, shown, field.note);
    } else {
      std::snprintf(out, size, "%s: %s is read-only", what, shown);
    }
    return false;
  }
  const int luaType = lua_type(L, index);
  double v = 0;
  char valueText[64];
  if (field.type == kBool) {
    if (luaType == LUA_TBOOLEAN) {
      v = lua_toboolean(L, index) ? 1 : 0;
    } else if (luaType == LUA_TNUMBER) {
      v = static_cast<double>(lua_tonumber(L, index));
      if (!std::isfinite(v)) {
        FormatNumberInto(valueText, sizeof valueText, v);
        std::snprintf(out, size, "%s: %s: %s is not a usable number", what, shown, valueText);
        return false;
      }
      v = v != 0 ? 1 : 0;
    } else {
      std::snprintf(out, size, "%s: %s takes true or false", what, shown);
      return false;
    }
  } else {
    if (luaType != LUA_TNUMBER) {
      std::snprintf(out, size, "%s: %s takes a number, not %s", what, shown, lua_typename(L, luaType));
      return false;
    }
    v = static_cast<double>(lua_tonumber(L, index));
    // An angle of any size is reduced before it is held to anything.
    if (field.turn > 0 && std::isfinite(v)) v = ReduceAngle(v, field.turn);
  }
  const NumberKind kind = field.type == kBool ? NumberKind::kFloat : KindOf(field);
  const Refusal refusal = CheckNumber(v, kind, field.min, field.max);
  if (refusal != Refusal::kNone) {
    // The value as given: an angle's message names what the script wrote.
    const double given = field.type == kBool ? v : static_cast<double>(lua_tonumber(L, index));
    FormatNumberInto(valueText, sizeof valueText, given);
    if (refusal == Refusal::kNotUsable) {
      std::snprintf(out, size, "%s: %s: %s is not a usable number", what, shown, valueText);
    } else if (refusal == Refusal::kNotWhole) {
      std::snprintf(out, size, "%s: %s takes a whole number, not %s", what, shown, valueText);
    } else {
      char why[192];
      RefusalText(why, sizeof why, refusal, given, KindOf(field), field.min, field.max);
      std::snprintf(out, size, "%s: %s = %s", what, shown, why);
    }
    return false;
  }
  if (field.check) {
    if (const char* why = field.check(bases[field.baseSlot], v)) {
      FormatNumberInto(valueText, sizeof valueText, v);
      std::snprintf(out, size, "%s: %s = %s: %s", what, shown, valueText, why);
      return false;
    }
  }
  value = v;
  return true;
}

}  // namespace

void FormatNumberInto(char* out, std::size_t size, double x) {
  // One text for every NaN, whatever its sign bit ("%g" may write "-nan").
  if (std::isnan(x)) {
    std::snprintf(out, size, "nan");
    return;
  }
  // The range comes first: a conversion of an infinity or a number beyond
  // the 64-bit range would be undefined.
  if (std::isfinite(x) && std::fabs(x) < 1e15 && std::trunc(x) == x) {
    std::snprintf(out, size, "%lld", static_cast<long long>(x));
  } else {
    std::snprintf(out, size, "%.6g", x);
  }
}

std::string FormatNumber(double x) {
  char text[64];
  FormatNumberInto(text, sizeof text, x);
  return text;
}

const char* GamesName(int games) {
  if (games == kBothGames) return "both";
  return games == kFernmoor ? "fernmoor" : "rimefall";
}

const char* Intern(const std::string& text) {
  // Only ever appended to, so earlier texts stay where they are; it lives
  // as long as the tables that point into it.
  static std::deque<std::string>* pool = new std::deque<std::string>();
  pool->push_back(text);
  return pool->back().c_str();
}

void FieldTable::Add(const Field& field) {
  const std::int32_t bit = Port::GetCurrentGame() == 1 ? kRimefall : kFernmoor;
  if (field.games & bit) fields.push_back(field);
}

void FieldTable::AddVector3(const char* name, const char* alias, std::uint64_t offset, std::uint8_t access,
                            const char* note, const char* recomputed, std::uint8_t baseSlot) {
  const std::string prefix = alias ? alias : "";
  const bool lower = prefix.empty() || prefix.back() == '.';
  const char* const components[3][2] = {{"x", "X"}, {"y", "Y"}, {"z", "Z"}};
  for (int k = 0; k < 3; ++k) {
    Field f;
    f.name = Intern(std::string(name) + "." + components[k][0]);
    f.alias = Intern(prefix + components[k][lower ? 0 : 1]);
    f.type = kFloat;
    f.baseSlot = baseSlot;
    f.offset = offset + 4 * static_cast<std::uint64_t>(k);
    f.access = access;
    f.note = note;
    f.recomputed = recomputed;
    fields.push_back(f);
  }
}

void FieldTable::AddColour(const char* name, const char* alias, std::uint64_t offset, int channels, std::uint8_t type,
                           std::uint8_t access, const char* note, const char* recomputed, AfterWriteHook afterWrite) {
  const char* const letters[4] = {"r", "g", "b", "a"};
  const int count = channels == 4 ? 4 : 3;
  for (int k = 0; k < count; ++k) {
    Field f;
    f.name = Intern(std::string(name) + "." + letters[k]);
    f.alias = alias ? Intern(std::string(alias) + "." + letters[k]) : nullptr;
    f.type = type;
    f.offset = offset + static_cast<std::uint64_t>(k) * (type == kByte ? 1 : 4);
    if (type == kFloat) {
      f.min = 0;
      f.max = 1;
    }
    f.access = access;
    f.note = note;
    f.recomputed = recomputed;
    f.afterWrite = afterWrite;
    Add(f);
  }
}

const Field* FieldTable::Find(const char* name) const {
  if (!name) return nullptr;
  for (const Field& f : fields) {
    if (std::strcmp(f.name, name) == 0 || (f.alias && std::strcmp(f.alias, name) == 0)) return &f;
  }
  return nullptr;
}

double ReadNumber(void* const* bases, const Field& field) { return ReadMember(bases, field); }

void PushValue(lua_State* L, void* const* bases, const Field& field) {
  const char* p = Address(bases, field);
  switch (field.type) {
    case kFloat:
      lua_pushnumber(L, Load<float>(p));
      return;
    case kBool:
      lua_pushboolean(L, *p != 0);
      return;
    case kText: {
      // Latin-1 up to the first 0 byte, as UTF-8: a byte from 0x80 on is
      // two bytes there. Lua's buffer, since a push may raise.
      luaL_Buffer b;
      luaL_buffinit(L, &b);
      for (std::size_t n = 0; n < field.size && p[n] != 0; ++n) {
        const unsigned char c = static_cast<unsigned char>(p[n]);
        if (c < 0x80) {
          luaL_addchar(&b, static_cast<char>(c));
        } else {
          luaL_addchar(&b, static_cast<char>(0xC0 | (c >> 6)));
          luaL_addchar(&b, static_cast<char>(0x80 | (c & 0x3F)));
        }
      }
      luaL_pushresult(&b);
      return;
    }
    default: {
      // A count of 2^63 or more is pushed as the largest integer.
      const double v = ReadNumber(bases, field);
      lua_pushinteger(L, v >= 9223372036854775807.0 ? LUA_MAXINTEGER : static_cast<lua_Integer>(v));
      return;
    }
  }
}

void PushFields(lua_State* L, const FieldTable& table, bool friendlyFirst) {
  const std::size_t count = table.fields.size();
  lua_createtable(L, static_cast<int>(count), 0);
  for (std::size_t i = 0; i < count; ++i) {
    const Field& f = table.fields[i];
    const bool swapped = friendlyFirst && f.alias;
    lua_createtable(L, 0, 10);
    lua_pushstring(L, swapped ? f.alias : f.name);
    lua_setfield(L, -2, "name");
    if (f.alias) {
      lua_pushstring(L, swapped ? f.name : f.alias);
      lua_setfield(L, -2, "alias");
    }
    lua_pushstring(L, TypeName(f.type));
    lua_setfield(L, -2, "type");
    lua_pushstring(L, AccessName(f));
    lua_setfield(L, -2, "access");
    lua_pushinteger(L, static_cast<lua_Integer>(f.offset));
    lua_setfield(L, -2, "offset");
    if (!std::isnan(f.min)) {
      lua_pushnumber(L, f.min);
      lua_setfield(L, -2, "min");
    }
    if (!std::isnan(f.max)) {
      lua_pushnumber(L, f.max);
      lua_setfield(L, -2, "max");
    }
    if (f.recomputed) {
      lua_pushstring(L, f.recomputed);
      lua_setfield(L, -2, "recomputed");
    }
    if (f.note) {
      lua_pushstring(L, f.note);
      lua_setfield(L, -2, "note");
    }
    lua_pushstring(L, GamesName(f.games));
    lua_setfield(L, -2, "games");
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
}

double CheckValue(lua_State* L, int index, void* const* bases, const Field& field, const char* what) {
  char message[1024];
  double value = 0;
  if (Accepts(L, index, bases, field, what, value, message, sizeof message)) return value;
  luaL_error(L, "%s", message);
  return 0;
}

bool Storable(const Field& field, double value, double* stored) {
  double v = value;
  switch (field.type) {
    case kFloat:
      if (field.turn > 0 && std::isfinite(v)) v = ReduceAngle(v, field.turn);
      if (!FitsFloat(v)) return false;
      break;
    case kInt32:
    case kByte: {
      // Truncated toward zero, tested before any conversion.
      if (!std::isfinite(v)) return false;
      v = std::trunc(v);
      const bool byte = field.type == kByte;
      if (v < (byte ? 0.0 : -2147483648.0) || v > (byte ? 255.0 : 2147483647.0)) return false;
      break;
    }
    case kBool:
      if (std::isnan(v)) return false;
      v = v != 0 ? 1 : 0;
      break;
    default:
      return false;
  }
  *stored = v;
  return true;
}

bool Write(void* const* bases, const Field& field, double value) {
  double v = 0;
  if (!Storable(field, value, &v)) return false;
  char* p = Address(bases, field);
  switch (field.type) {
    case kInt32:
      Store<std::int32_t>(p, static_cast<std::int32_t>(v));
      break;
    case kFloat:
      Store<float>(p, static_cast<float>(v));
      break;
    case kBool:
      *p = v != 0 ? 1 : 0;
      break;
    default:
      *p = static_cast<char>(static_cast<unsigned char>(v));
      break;
  }
  return true;
}

}  // namespace Data
