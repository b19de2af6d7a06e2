// The standard library functions that can work long inside C, where the
// count hook never runs, in forms whose work the time limit bounds. What
// they answer and the errors they raise are the library's own.
//
// - string.rep builds its text here: an empty text repeated any number of
//   times is answered at once, and the copy is counted.
// - string.format and os.date take a long format in pieces, each given to
//   the library's own function, with the clock read between them.
// - string.byte is done here; string.packsize, string.unpack, tonumber
//   with a base and the utf8 functions count their input before the
//   library's own function runs (utf8.codes each step's skip).
// - The table functions are done here with every element read and written
//   and every comparison counted: __index, __newindex, __len and __lt may
//   be C functions, which never reach the hook either.
// - Where one of these meets an error of its arguments, the library's own
//   function is called with arguments that meet the same error at once, so
//   that the message is the library's, whatever its version.
// - Script text is loaded in pieces, with the time limit looked at between
//   them (LoadText).
//
// The library's own functions are called from here under a pcall, and an
// error they raise is raised again from this function's frame, so that it
// names the argument, the function and the script's line as a direct call
// would. Nothing here holds an object with a destructor while Lua may
// raise (its errors unwind by longjmp).
#include <climits>
#include <cstring>
#include <ctime>

#include "Port/Scripts/Runtime/Runtime.h"

namespace Scripts {

namespace {

// The work of an element read, written or compared, in the units of
// CountWork (about a byte copied).
constexpr std::uint64_t kElementWork = 32;
// Formats longer than this go to the library in pieces of about this size.
constexpr std::size_t kFormatPiece = 4096;
// At most this many conversions go to string.format at a time.
constexpr int kFormatPieceConversions = 256;
// Script text is given to the parser in pieces of this size.
constexpr std::size_t kLoadPiece = 64 * 1024;
// The parser's work for a byte of text.
constexpr std::uint64_t kParseWork = 16;

// ---- calling the library's own functions ----

bool StartsWith(const char* text, std::size_t size, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  return size >= n && std::memcmp(text, prefix, n) == 0;
}

// The error of the library function (on the stack top) raised again as if
// it had come from the calling function's frame: an argument error is made
// anew for the argument's number there (`shift` more than in the call
// made); a message of the library's own C code gets the script's place in
// front. When the library function may have run script code (`runsScripts`),
// only the messages known to be its own get the place. Memory errors and
// values that are no text go on unchanged.
void RaiseAsOwn(lua_State* L, int status, int shift, bool runsScripts) {
  if (status != LUA_ERRRUN || lua_type(L, -1) != LUA_TSTRING) lua_error(L);
  std::size_t size = 0;
  const char* text = lua_tolstring(L, -1, &size);
  constexpr const char* kArgument = "bad argument #";
  if (StartsWith(text, size, kArgument)) {
    // "bad argument #N to 'NAME' (EXTRA)"
    const char* p = text + std::strlen(kArgument);
    long long number = 0;
    while (*p >= '0' && *p <= '9' && number < INT_MAX) number = number * 10 + (*p++ - '0');
    const char* open = std::strstr(p, "' (");
    if (open && size > 0 && text[size - 1] == ')') {
      const char* extra = open + 3;
      lua_pushlstring(L, extra, static_cast<std::size_t>(text + size - 1 - extra));
      luaL_argerror(L, static_cast<int>(number) + shift, lua_tostring(L, -1));
    }
    lua_error(L);
  }
  static const char* const kOwnMessages[] = {"invalid conversion", "invalid format", "'__tostring' must return"};
  bool own = !runsScripts;
  for (const char* message : kOwnMessages) own = own || StartsWith(text, size, message);
  if (own) {
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
  }
  lua_error(L);
}

// Calls the function below its nargs arguments with one result (or all,
// with LUA_MULTRET); raises its error as RaiseAsOwn says.
void CallLibrary(lua_State* L, int nargs, int nresults, int shift, bool runsScripts) {
  const int status = lua_pcall(L, nargs, nresults, 0);
  if (status != LUA_OK) RaiseAsOwn(L, status, shift, runsScripts);
}

// The library's function (upvalue 1) with the nargs values on the stack
// top: it raises the error they meet (RaiseAsOwn).
int RaiseLibraryError(lua_State* L, int nargs) {
  luaL_checkstack(L, 2, nullptr);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, -(nargs + 1));
  CallLibrary(L, nargs, 0, 0, false);
  return luaL_error(L, "%s", "the library's function did not raise");
}

// The library's function (upvalue 1) with this call's arguments, after the
// work has been counted; all its results.
int CallOriginal(lua_State* L, std::uint64_t work, bool runsScripts = false) {
  CountWork(L, work);
  const int n = lua_gettop(L);
  luaL_checkstack(L, 2, nullptr);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  CallLibrary(L, n, LUA_MULTRET, 0, runsScripts);
  return lua_gettop(L);
}

// The length of argument 1 when it is a string or a number (the work of the
// functions that read it), else 0.
std::uint64_t TextWork(lua_State* L, int arg) {
  if (lua_type(L, arg) == LUA_TNUMBER) return 32;
  if (lua_type(L, arg) != LUA_TSTRING) return 0;
  std::size_t size = 0;
  lua_tolstring(L, arg, &size);
  return size;
}

// ---- string ----

int Rep(lua_State* L) {
  std::size_t size = 0, sepSize = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  const lua_Integer n = luaL_checkinteger(L, 2);
  const char* sep = luaL_optlstring(L, 3, "", &sepSize);
  // Nothing to repeat gives nothing, however often.
  if (n <= 0 || size + sepSize == 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  const std::uint64_t unit = static_cast<std::uint64_t>(size) + sepSize;
  const std::uint64_t count = static_cast<std::uint64_t>(n);
  // The library's bound: a result below INT_MAX bytes.
  if (unit > static_cast<std::uint64_t>(INT_MAX) / count) return CallOriginal(L, 0);
  const std::size_t total = static_cast<std::size_t>(unit * count - sepSize);
  CountWork(L, total);
  luaL_Buffer buffer;
  char* out = luaL_buffinitsize(L, &buffer, total);
  // The text, then count - 1 periods of separator and text: one written,
  // the rest copied from the periods already there, doubling each time.
  std::memcpy(out, text, size);
  if (count > 1) {
    char* periods = out + size;
    const std::size_t whole = total - size;
    std::memcpy(periods, sep, sepSize);
    std::memcpy(periods + sepSize, text, size);
    std::size_t done = sepSize + size;
    while (done < whole) {
      const std::size_t copy = done < whole - done ? done : whole - done;
      std::memcpy(periods + done, periods, copy);
      done += copy;
    }
  }
  luaL_pushresultsize(&buffer, total);
  return 1;
}

// string.byte: the codes of the bytes from i (default 1) to j (default i).
int Byte(lua_State* L) {
  std::size_t size = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  const lua_Integer length = static_cast<lua_Integer>(size);
  // Positions below 0 count from the end; the first is at least 1, the
  // last at most the length.
  const lua_Integer given = luaL_optinteger(L, 2, 1);
  const lua_Integer i = given > 0 ? given : given == 0 || given < -length ? 1 : length + given + 1;
  lua_Integer j = luaL_optinteger(L, 3, given);
  j = j > length ? length : j >= 0 ? j : j < -length ? 0 : length + j + 1;
  if (i > j) return 0;
  // A slice too long for the stack: the library's own error.
  if (j - i >= INT_MAX || !lua_checkstack(L, static_cast<int>(j - i) + 1)) return CallOriginal(L, 0);
  const int n = static_cast<int>(j - i) + 1;
  CountWork(L, static_cast<std::uint64_t>(n) * 8);
  for (int k = 0; k < n; ++k) lua_pushinteger(L, static_cast<unsigned char>(text[i + k - 1]));
  return n;
}

// The end of the conversion that begins at p ('%' at p[0]): the flags,
// width and precision, then its letter.
const char* ConversionEnd(const char* p, const char* end) {
  ++p;
  if (p < end && *p == '%') return p + 1;
  while (p < end && *p != '\0' && std::strchr("-+ #0123456789.", *p)) ++p;
  return p < end ? p + 1 : p;
}

int Format(lua_State* L) {
  std::size_t size = 0;
  const char* format = luaL_checklstring(L, 1, &size);
  const int top = lua_gettop(L);
  if (size <= kFormatPiece) return CallOriginal(L, size * 16, true);
  luaL_Buffer out;
  luaL_buffinit(L, &out);
  const char* p = format;
  const char* end = format + size;
  int arg = 2;
  while (p < end) {
    const char* start = p;
    int conversions = 0;
    while (p < end && static_cast<std::size_t>(p - start) < kFormatPiece && conversions < kFormatPieceConversions) {
      if (*p != '%') {
        ++p;
        continue;
      }
      const bool literal = p + 1 < end && p[1] == '%';
      p = ConversionEnd(p, end);
      if (!literal) ++conversions;
    }
    CountWork(L, static_cast<std::uint64_t>(p - start) * 16);
    luaL_checkstack(L, conversions + 3, "too many arguments to 'format'");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushlstring(L, start, static_cast<std::size_t>(p - start));
    int given = 0;
    for (int i = 0; i < conversions && arg + i <= top; ++i, ++given) lua_pushvalue(L, arg + i);
    CallLibrary(L, 1 + given, 1, arg - 2, true);
    luaL_addvalue(&out);
    arg += conversions;
  }
  luaL_pushresult(&out);
  return 1;
}

// string.packsize and string.unpack read their format (and unpack its
// data) in one go.
int CountedUnpack(lua_State* L) { return CallOriginal(L, TextWork(L, 1) * 4 + TextWork(L, 2)); }
int CountedPackSize(lua_State* L) { return CallOriginal(L, TextWork(L, 1) * 4); }

// ---- base ----

// tonumber with a base reads its text one digit at a time.
int ToNumber(lua_State* L) { return CallOriginal(L, lua_isnoneornil(L, 2) ? 0 : TextWork(L, 1)); }

// ---- utf8 ----

int CountedUtf8(lua_State* L) { return CallOriginal(L, TextWork(L, 1)); }

// The step of utf8.codes: the library's own (upvalue 1), which first skips
// the continuation bytes at the position it is given.
int CodesStep(lua_State* L) {
  std::uint64_t work = 1;
  if (lua_type(L, 1) == LUA_TSTRING) {
    std::size_t size = 0;
    const char* text = lua_tolstring(L, 1, &size);
    const lua_Integer at = lua_tointeger(L, 2);
    if (at >= 0) {
      for (std::size_t i = static_cast<std::size_t>(at); i < size && (text[i] & 0xC0) == 0x80; ++i) ++work;
    }
  }
  return CallOriginal(L, work);
}

// utf8.codes as the library's, with its step counted.
int Codes(lua_State* L) {
  const int results = CallOriginal(L, 0);
  if (results >= 1 && lua_type(L, 1) == LUA_TFUNCTION) {
    lua_pushvalue(L, 1);
    lua_pushcclosure(L, CodesStep, 1);
    lua_replace(L, 1);
  }
  return results;
}

// ---- os ----

// os.date: a long format goes to the library's function in pieces, all for
// the same time.
int Date(lua_State* L) {
  std::size_t size = 0;
  const char* format = luaL_optlstring(L, 1, "%c", &size);
  if (size <= kFormatPiece) return CallOriginal(L, size * 16);
  const bool utc = format[0] == '!';
  if (lua_isnoneornil(L, 2)) {
    lua_settop(L, 1);
    lua_pushinteger(L, static_cast<lua_Integer>(std::time(nullptr)));
  }
  lua_settop(L, 2);
  luaL_Buffer out;
  luaL_buffinit(L, &out);
  const char* p = format + (utc ? 1 : 0);
  const char* end = format + size;
  while (p < end) {
    const char* start = p;
    while (p < end && static_cast<std::size_t>(p - start) < kFormatPiece) {
      if (*p != '%') {
        ++p;
        continue;
      }
      ++p;
      // A modifier (E, O) and its letter, or the letter alone.
      if (p < end && (*p == 'E' || *p == 'O')) ++p;
      if (p < end) ++p;
    }
    CountWork(L, static_cast<std::uint64_t>(p - start) * 64);
    luaL_checkstack(L, 4, nullptr);
    lua_pushvalue(L, lua_upvalueindex(1));
    if (utc) {
      lua_pushliteral(L, "!");
      lua_pushlstring(L, start, static_cast<std::size_t>(p - start));
      lua_concat(L, 2);
    } else {
      lua_pushlstring(L, start, static_cast<std::size_t>(p - start));
    }
    lua_pushvalue(L, 2);
    CallLibrary(L, 2, 1, 0, false);
    luaL_addvalue(&out);
  }
  luaL_pushresult(&out);
  return 1;
}

// ---- table ----

enum TableUse { kRead = 1, kWrite = 2, kLength = 4 };

// The value at arg serves as a table: a table, or a value whose metatable
// has the fields that the use needs; otherwise the standard argument error.
void CheckTable(lua_State* L, int arg, int use) {
  if (lua_type(L, arg) == LUA_TTABLE) return;
  const int top = lua_gettop(L);
  bool serves = lua_getmetatable(L, arg) != 0;
  const char* const kFields[3] = {"__index", "__newindex", "__len"};
  for (int i = 0; serves && i < 3; ++i) {
    if ((use & (1 << i)) == 0) continue;
    lua_pushstring(L, kFields[i]);
    serves = lua_rawget(L, top + 1) != LUA_TNIL;
    lua_pop(L, 1);
  }
  lua_settop(L, top);
  if (!serves) luaL_checktype(L, arg, LUA_TTABLE);
}

// The length of the value at arg (its __len, if any).
lua_Integer Length(lua_State* L, int arg, int use) {
  CheckTable(L, arg, use | kLength);
  CountWork(L, kElementWork);
  return luaL_len(L, arg);
}

void Get(lua_State* L, int table, lua_Integer i) {
  CountWork(L, kElementWork);
  lua_geti(L, table, i);
}

// t[i] = the value on the stack top, which goes.
void Set(lua_State* L, int table, lua_Integer i) {
  CountWork(L, kElementWork);
  lua_seti(L, table, i);
}

int Insert(lua_State* L) {
  const lua_Integer size = Length(L, 1, kRead | kWrite);
  // The first free place; the length's largest value wraps as Lua's does.
  const lua_Integer free = static_cast<lua_Integer>(static_cast<lua_Unsigned>(size) + 1u);
  lua_Integer at = free;
  switch (lua_gettop(L)) {
    case 2:
      break;
    case 3:
      at = luaL_checkinteger(L, 2);
      if (static_cast<lua_Unsigned>(at) - 1u >= static_cast<lua_Unsigned>(free)) {
        lua_newtable(L);
        lua_pushinteger(L, LUA_MAXINTEGER);
        lua_pushinteger(L, 0);
        return RaiseLibraryError(L, 3);  // a position out of bounds
      }
      for (lua_Integer i = free; i > at; --i) {
        Get(L, 1, i - 1);
        Set(L, 1, i);
      }
      break;
    default:
      lua_newtable(L);
      for (int i = 0; i < 3; ++i) lua_pushinteger(L, 1);
      return RaiseLibraryError(L, 4);  // the wrong number of arguments
  }
  Set(L, 1, at);
  return 0;
}

int Remove(lua_State* L) {
  const lua_Integer size = Length(L, 1, kRead | kWrite);
  lua_Integer at = luaL_optinteger(L, 2, size);
  // A position other than the last must lie from 1 to one past the end.
  if (at != size && static_cast<lua_Unsigned>(at) - 1u > static_cast<lua_Unsigned>(size)) {
    lua_newtable(L);
    lua_pushinteger(L, LUA_MAXINTEGER);
    return RaiseLibraryError(L, 2);
  }
  Get(L, 1, at);
  for (; at < size; ++at) {
    Get(L, 1, at + 1);
    Set(L, 1, at);
  }
  lua_pushnil(L);
  Set(L, 1, at);
  return 1;
}

int Move(lua_State* L) {
  const lua_Integer first = luaL_checkinteger(L, 2);
  const lua_Integer last = luaL_checkinteger(L, 3);
  const lua_Integer to = luaL_checkinteger(L, 4);
  const int target = lua_isnoneornil(L, 5) ? 1 : 5;
  CheckTable(L, 1, kRead);
  CheckTable(L, target, kWrite);
  if (last >= first) {
    const bool tooMany = !(first > 0 || last < LUA_MAXINTEGER + first);
    if (tooMany || to > LUA_MAXINTEGER - (last - first + 1) + 1) {
      lua_newtable(L);
      lua_pushinteger(L, first);
      lua_pushinteger(L, last);
      lua_pushinteger(L, to);
      return RaiseLibraryError(L, 4);
    }
    const lua_Integer count = last - first + 1;
    // Overlapping forwards in the same table: from the end.
    const bool backwards = to > first && to <= last && (target == 1 || lua_compare(L, 1, target, LUA_OPEQ));
    for (lua_Integer k = 0; k < count; ++k) {
      const lua_Integer i = backwards ? count - 1 - k : k;
      Get(L, 1, first + i);
      Set(L, target, to + i);
    }
  }
  lua_pushvalue(L, target);
  return 1;
}

int Concat(lua_State* L) {
  lua_Integer last = Length(L, 1, kRead);
  std::size_t sepSize = 0;
  const char* sep = luaL_optlstring(L, 2, "", &sepSize);
  lua_Integer i = luaL_optinteger(L, 3, 1);
  last = luaL_optinteger(L, 4, last);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (; i <= last; ++i) {
    Get(L, 1, i);
    if (!lua_isstring(L, -1)) {
      // The library's message for the value at that index.
      lua_newtable(L);
      lua_rotate(L, -2, 1);
      lua_rawseti(L, -2, i);
      lua_pushliteral(L, "");
      lua_pushinteger(L, i);
      lua_pushinteger(L, i);
      return RaiseLibraryError(L, 4);
    }
    std::size_t size = 0;
    lua_tolstring(L, -1, &size);
    CountWork(L, size);
    luaL_addvalue(&buffer);
    if (i == last) break;  // (last may be the largest integer)
    luaL_addlstring(&buffer, sep, sepSize);
  }
  luaL_pushresult(&buffer);
  return 1;
}

int Unpack(lua_State* L) {
  lua_Integer i = luaL_optinteger(L, 2, 1);
  const lua_Integer last = lua_isnoneornil(L, 3) ? luaL_len(L, 1) : luaL_checkinteger(L, 3);
  if (i > last) return 0;
  const lua_Unsigned span = static_cast<lua_Unsigned>(last) - static_cast<lua_Unsigned>(i);
  if (span >= static_cast<lua_Unsigned>(INT_MAX) || !lua_checkstack(L, static_cast<int>(span) + 1)) {
    lua_newtable(L);
    lua_pushinteger(L, i);
    lua_pushinteger(L, last);
    return RaiseLibraryError(L, 3);  // too many results
  }
  const int n = static_cast<int>(span) + 1;
  for (int k = 0; k < n; ++k) Get(L, 1, i + k);
  return n;
}

// ---- table.sort ----

// Whether the value at a is less than the one at b: the order function in
// argument 2, or the < operator.
bool Less(lua_State* L, int a, int b) {
  a = lua_absindex(L, a);
  b = lua_absindex(L, b);
  CountWork(L, kElementWork);
  if (lua_isnil(L, 2)) return lua_compare(L, a, b, LUA_OPLT) != 0;
  lua_pushvalue(L, 2);
  lua_pushvalue(L, a);
  lua_pushvalue(L, b);
  lua_call(L, 2, 1);
  const bool less = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return less;
}

void Swap(lua_State* L, lua_Integer i, lua_Integer j) {
  Get(L, 1, i);
  Get(L, 1, j);
  Set(L, 1, i);
  Set(L, 1, j);
}

// a[i] and a[j] in order (a[i] not above a[j]).
void Order(lua_State* L, lua_Integer i, lua_Integer j) {
  Get(L, 1, i);
  Get(L, 1, j);
  const bool swap = Less(L, -1, -2);
  lua_pop(L, 2);
  if (swap) Swap(L, i, j);
}

void InsertionSort(lua_State* L, lua_Integer lo, lua_Integer up) {
  for (lua_Integer k = lo + 1; k <= up; ++k) {
    Get(L, 1, k);
    const int value = lua_gettop(L);
    lua_Integer j = k - 1;
    for (; j >= lo; --j) {
      Get(L, 1, j);
      if (!Less(L, value, -1)) {
        lua_pop(L, 1);
        break;
      }
      Set(L, 1, j + 1);
    }
    Set(L, 1, j + 1);
  }
}

// Moves a[lo + root] down the heap of the count elements from lo.
void SiftDown(lua_State* L, lua_Integer lo, lua_Integer root, lua_Integer count) {
  Get(L, 1, lo + root);
  const int value = lua_gettop(L);
  for (;;) {
    lua_Integer child = 2 * root + 1;
    if (child >= count) break;
    Get(L, 1, lo + child);
    if (child + 1 < count) {
      Get(L, 1, lo + child + 1);
      if (Less(L, -2, -1)) {
        lua_remove(L, -2);
        ++child;
      } else {
        lua_pop(L, 1);
      }
    }
    if (!Less(L, value, -1)) {
      lua_pop(L, 1);
      break;
    }
    Set(L, 1, lo + root);
    root = child;
  }
  Set(L, 1, lo + root);
}

void HeapSort(lua_State* L, lua_Integer lo, lua_Integer up) {
  const lua_Integer count = up - lo + 1;
  for (lua_Integer root = count / 2 - 1; root >= 0; --root) SiftDown(L, lo, root, count);
  for (lua_Integer last = count - 1; last > 0; --last) {
    Swap(L, lo, lo + last);
    SiftDown(L, lo, 0, last);
  }
}

constexpr const char* kBadOrder = "invalid order function for sorting";

// Quicksort of a[lo..up] with the median of three as the pivot; the smaller
// part first, the larger in the loop, and a heap sort once the partitions
// have gone badly too often, so that no order costs more than n log n.
void QuickSort(lua_State* L, lua_Integer lo, lua_Integer up, int budget) {
  luaL_checkstack(L, 8, "table.sort");
  while (up - lo >= 16) {
    if (budget-- == 0) {
      HeapSort(L, lo, up);
      return;
    }
    const lua_Integer mid = lo + (up - lo) / 2;
    Order(L, lo, mid);
    Order(L, mid, up);
    Order(L, lo, mid);
    // The pivot beside the end: a[lo] and a[up] bound the scans.
    Swap(L, mid, up - 1);
    Get(L, 1, up - 1);
    const int pivot = lua_gettop(L);
    lua_Integer i = lo, j = up - 1;
    for (;;) {
      for (;;) {
        Get(L, 1, ++i);
        if (!Less(L, -1, pivot)) break;
        if (i == up - 1) luaL_error(L, "%s", kBadOrder);
        lua_pop(L, 1);
      }
      for (;;) {
        Get(L, 1, --j);
        if (!Less(L, pivot, -1)) break;
        if (j <= lo) luaL_error(L, "%s", kBadOrder);
        lua_pop(L, 1);
      }
      if (j < i) {
        lua_pop(L, 2);
        break;
      }
      // a[i] (below) and a[j] (on top) change places.
      Set(L, 1, i);
      Set(L, 1, j);
    }
    lua_pop(L, 1);
    Swap(L, up - 1, i);
    if (i - lo < up - i) {
      QuickSort(L, lo, i - 1, budget);
      lo = i + 1;
    } else {
      QuickSort(L, i + 1, up, budget);
      up = i - 1;
    }
  }
  if (up > lo) InsertionSort(L, lo, up);
}

// __len of the table that shows table.sort's own error for a length.
int LengthOfUpvalue(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  return 1;
}

int Sort(lua_State* L) {
  const lua_Integer n = Length(L, 1, kRead | kWrite);
  if (n > 1) {
    if (n >= INT_MAX) {
      lua_newtable(L);
      lua_createtable(L, 0, 1);
      lua_pushinteger(L, n);
      lua_pushcclosure(L, LengthOfUpvalue, 1);
      lua_setfield(L, -2, "__len");
      lua_setmetatable(L, -2);
      return RaiseLibraryError(L, 1);  // an array too big
    }
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    int budget = 2;
    for (lua_Integer m = n; m > 1; m /= 2) budget += 2;
    QuickSort(L, 1, n, budget);
  }
  return 0;
}

// ---- installing ----

// Replaces library[name] by fn with the library's own function as its
// upvalue.
void Wrap(lua_State* L, const char* library, const char* name, lua_CFunction fn) {
  lua_getglobal(L, library);
  lua_getfield(L, -1, name);
  lua_pushcclosure(L, fn, 1);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

// The pieces of a text for lua_load.
struct TextPieces {
  lua_State* L;
  const char* next;
  std::size_t left;
  bool first;
};

const char* ReadPiece(lua_State*, void* data, std::size_t* size) {
  auto* text = static_cast<TextPieces*>(data);
  // (Raising here is raising inside lua_load's protected parser.)
  if (!text->first) CountWork(text->L, kLoadPiece * kParseWork);
  text->first = false;
  if (text->left == 0) {
    *size = 0;
    return nullptr;
  }
  const std::size_t piece = text->left < kLoadPiece ? text->left : kLoadPiece;
  const char* at = text->next;
  text->next += piece;
  text->left -= piece;
  *size = piece;
  return at;
}

}  // namespace

int LoadText(lua_State* L, const char* text, std::size_t size, const char* chunkName) {
  TextPieces pieces{L, text, size, true};
  return lua_load(L, ReadPiece, &pieces, chunkName, "t");
}

void InstallBoundedFunctions(lua_State* L) {
  static const luaL_Reg kString[] = {{"rep", Rep},           {"byte", Byte},
                                     {"format", Format},     {"unpack", CountedUnpack},
                                     {"packsize", CountedPackSize}, {nullptr, nullptr}};
  for (const luaL_Reg* f = kString; f->name; ++f) Wrap(L, LUA_STRLIBNAME, f->name, f->func);
  static const luaL_Reg kTable[] = {{"insert", Insert}, {"remove", Remove}, {"move", Move},     {"concat", Concat},
                                    {"unpack", Unpack}, {"sort", Sort},     {nullptr, nullptr}};
  for (const luaL_Reg* f = kTable; f->name; ++f) Wrap(L, LUA_TABLIBNAME, f->name, f->func);
  for (const char* name : {"len", "offset", "codepoint"}) Wrap(L, LUA_UTF8LIBNAME, name, CountedUtf8);
  Wrap(L, LUA_UTF8LIBNAME, "codes", Codes);
  Wrap(L, LUA_OSLIBNAME, "date", Date);
  Wrap(L, LUA_GNAME, "tonumber", ToNumber);
}

}  // namespace Scripts
