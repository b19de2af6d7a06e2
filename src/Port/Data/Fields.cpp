// Field descriptors and their tables: lookup, typed reads, the values and
// rows the scripts see, the write check with its messages, the typed store,
// and the number text of messages and of the journal.
//
// CheckValue raises Lua errors, which longjmp here (Lua is compiled as C):
// it formats its message into a buffer on the stack and keeps no C++ object
// with a destructor alive across any call that can raise.
#include <cfloat>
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

// Truncated toward zero, held to the 32-bit range; NaN gives 0. A double
// outside the range never reaches the conversion.
std::int32_t ToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(v);
}

// Rounded to float; beyond the float range the rounding gives an infinity.
float ToFloat(double v) {
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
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
  if (field.type == kBool) {
    if (luaType == LUA_TBOOLEAN) {
      v = lua_toboolean(L, index) ? 1 : 0;
    } else if (luaType == LUA_TNUMBER) {
      v = static_cast<double>(lua_tonumber(L, index));
      if (!std::isfinite(v)) {
        std::snprintf(out, size, "%s: %s: %f is not a usable number", what, shown, v);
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
    if (!std::isfinite(v)) {
      std::snprintf(out, size, "%s: %s: %f is not a usable number", what, shown, v);
      return false;
    }
    if ((field.type == kInt32 || field.type == kByte) && std::floor(v) != v) {
      std::snprintf(out, size, "%s: %s takes a whole number, not %f", what, shown, v);
      return false;
    }
    if (field.type == kByte && (v < 0 || v > 255)) {
      std::snprintf(out, size, "%s: %s takes 0-255", what, shown);
      return false;
    }
  }
  char valueText[64], low[64] = "", high[64] = "";
  const bool belowMin = !std::isnan(field.min) && v < field.min;
  const bool aboveMax = !std::isnan(field.max) && v > field.max;
  // A 32-bit member holds no more than its range, whatever its own bounds
  // say: a missing bound is the range's end.
  const bool outsideInt32 = field.type == kInt32 && (v < -2147483648.0 || v > 2147483647.0);
  if (belowMin || aboveMax || outsideInt32) {
    FormatNumberInto(valueText, sizeof valueText, v);
    if (!std::isnan(field.min)) {
      FormatNumberInto(low, sizeof low, field.min);
    } else if (outsideInt32 && !belowMin && !aboveMax) {
      FormatNumberInto(low, sizeof low, -2147483648.0);
    }
    if (!std::isnan(field.max)) {
      FormatNumberInto(high, sizeof high, field.max);
    } else if (outsideInt32 && !belowMin && !aboveMax) {
      FormatNumberInto(high, sizeof high, 2147483647.0);
    }
    std::snprintf(out, size, "%s: %s = %s is outside %s..%s", what, shown, valueText, low, high);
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
  // The range comes first: a conversion of NaN, an infinity or a number
  // beyond the 64-bit range would be undefined.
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

void PushFields(lua_State* L, const FieldTable& table) {
  const std::size_t count = table.fields.size();
  lua_createtable(L, static_cast<int>(count), 0);
  for (std::size_t i = 0; i < count; ++i) {
    const Field& f = table.fields[i];
    lua_createtable(L, 0, 10);
    lua_pushstring(L, f.name);
    lua_setfield(L, -2, "name");
    if (f.alias) {
      lua_pushstring(L, f.alias);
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

void Write(void* const* bases, const Field& field, double value) {
  char* p = Address(bases, field);
  switch (field.type) {
    case kInt32:
      Store<std::int32_t>(p, ToInt32(value));
      return;
    case kFloat:
      Store<float>(p, ToFloat(value));
      return;
    case kBool:
      *p = value != 0 ? 1 : 0;  // NaN gives 1
      return;
    case kByte:
      *p = static_cast<char>(static_cast<std::uint32_t>(ToInt32(value)) & 0xFFu);
      return;
    default:
      return;
  }
}

}  // namespace Data
