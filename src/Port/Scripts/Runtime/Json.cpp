// The scripts' JSON: RapidJSON reads the text iteratively, with the nesting
// bound of the player's files, into a document that is then turned into
// script values; script values are written through a RapidJSON writer whose
// buffer stops at what the scripts' memory cap has left. The document, the
// buffer and the writer live in the frame that makes a protected call of
// the conversion, so that a script error raised inside (a full stack, a
// refused value, memory, the time limit) is caught before it could skip
// their destructors, and raised again once they are gone.
#include "Port/Scripts/Runtime/Json.h"

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "Core/JsonText.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Package/DataInstall.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/System/System.h"

namespace Scripts {

namespace {

constexpr unsigned kParseFlags = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag |
                                 rapidjson::kParseNanAndInfFlag | rapidjson::kParseIterativeFlag;
constexpr const char* kTooDeepToRead = "json: nested too deeply";
constexpr const char* kTooDeepToWrite = "json: nested too deeply (a cycle?)";
constexpr const char* kTextTooLarge = "json: the text would not fit in the scripts' memory";
constexpr const char* kDocumentTooLarge = "json: the document would not fit in the scripts' memory";
// What a parsed value takes while it is read (the document's value and its
// place on the parser's stack), beside the bytes of the strings.
constexpr std::uint64_t kValueBytes = 32;
// How many values pass between two looks at the clock.
constexpr std::uint32_t kStepsPerTimeCheck = 1u << 16;

// The UTF-8 byte-order mark's bytes are skipped one by one by the encoded
// stream; its positions still count from the text's first byte.
using TextStream = rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream>;

// The first pass: the nesting, and what the document will take.
struct Measure : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Measure> {
  int depth = 0;
  std::uint64_t values = 0;
  std::uint64_t bytes = 0;
  bool Default() {
    ++values;
    return true;
  }
  bool String(const char*, rapidjson::SizeType size, bool) {
    bytes += size;
    return Default();
  }
  bool Key(const char* text, rapidjson::SizeType size, bool copy) { return String(text, size, copy); }
  bool Open() { return ++depth <= JsonText::kMaxJsonNesting && Default(); }
  bool StartObject() { return Open(); }
  bool StartArray() { return Open(); }
  bool EndObject(rapidjson::SizeType) {
    --depth;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth;
    return true;
  }
  std::uint64_t DocumentBytes() const { return values * kValueBytes + bytes; }
};

// Two passes: the first only reads, counting the nesting and the values,
// so that a text too deep is refused before any of it is kept, and one too
// large for the scripts' memory before its document is built; the second
// fills the document. Both are iterative, so no text can exhaust the C
// stack.
bool MeasureText(const char* text, std::size_t size, Measure& measure, std::size_t& errorOffset) {
  rapidjson::MemoryStream bytes(text, size);
  TextStream stream(bytes);
  rapidjson::Reader reader;
  if (reader.Parse<kParseFlags>(stream, measure)) return true;
  errorOffset = reader.GetErrorOffset();
  return false;
}

bool ParseText(rapidjson::Document& document, const char* text, std::size_t size, std::size_t& errorOffset) {
  rapidjson::MemoryStream bytes(text, size);
  TextStream stream(bytes);
  document.ParseStream<kParseFlags, rapidjson::UTF8<>>(stream);
  if (document.HasParseError()) {
    errorOffset = document.GetErrorOffset();
    return false;
  }
  return true;
}

void PushValue(lua_State* L, const rapidjson::Value& value, int depth, std::uint32_t& steps) {
  luaL_checkstack(L, 4, kTooDeepToRead);
  if (depth > JsonText::kMaxJsonNesting) luaL_error(L, "stack overflow (%s)", kTooDeepToRead);
  if (++steps % kStepsPerTimeCheck == 0) CheckTimeLimit(L);
  switch (value.GetType()) {
    case rapidjson::kNullType:
      lua_pushnil(L);
      break;
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
      lua_pushboolean(L, value.GetBool());
      break;
    case rapidjson::kNumberType:
      if (value.IsInt64()) {
        lua_pushinteger(L, static_cast<lua_Integer>(value.GetInt64()));
      } else {
        lua_pushnumber(L, static_cast<lua_Number>(value.GetDouble()));
      }
      break;
    case rapidjson::kStringType:
      lua_pushlstring(L, value.GetString(), value.GetStringLength());
      break;
    case rapidjson::kArrayType: {
      const rapidjson::SizeType size = value.Size();
      lua_createtable(L, size > INT_MAX ? INT_MAX : static_cast<int>(size), 0);
      for (rapidjson::SizeType i = 0; i < size; ++i) {
        PushValue(L, value[i], depth + 1, steps);
        lua_rawseti(L, -2, static_cast<lua_Integer>(i) + 1);
      }
      break;
    }
    case rapidjson::kObjectType: {
      const rapidjson::SizeType size = value.MemberCount();
      lua_createtable(L, 0, size > INT_MAX ? INT_MAX : static_cast<int>(size));
      for (const auto& member : value.GetObject()) {
        lua_pushlstring(L, member.name.GetString(), member.name.GetStringLength());
        PushValue(L, member.value, depth + 1, steps);
        // A null member sets nil: it adds no key, and takes away an earlier
        // member of its name.
        lua_rawset(L, -3);
      }
      break;
    }
  }
}

// Run under the protected call of PushJsonBytes: argument 1 is the
// document.
int PushDocument(lua_State* L) {
  const auto* document = static_cast<const rapidjson::Document*>(lua_touserdata(L, 1));
  PushJsonValue(L, *document);
  return 1;
}

std::size_t RoomLeft() {
  const std::uint64_t room = MemoryRoom(CurrentMod());
  return room > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(room);
}

// After every step of the writer: the text still fits, and the time limit
// has not struck.
// The text may grow to what the memory cap leaves, or to the writer's own
// limit when that is lower (then its message is the error).
template <typename Writer>
void SetBound(Writer& writer) {
  const std::size_t room = RoomLeft();
  writer.text.bound = writer.limit < room ? writer.limit + 1 : room;
}

template <typename Writer>
void RaiseTooLarge(lua_State* L, Writer& writer) {
  luaL_error(L, "%s", writer.limit < RoomLeft() && writer.tooLarge ? writer.tooLarge : kTextTooLarge);
}

template <typename Writer>
void CheckProgress(lua_State* L, Writer& writer) {
  SetBound(writer);
  if (writer.text.overflowed || writer.text.GetSize() > writer.text.bound || writer.text.GetSize() > writer.limit) {
    RaiseTooLarge(L, writer);
  }
  if (++writer.steps % kStepsPerTimeCheck == 0) CheckTimeLimit(L);
}

// A string's length as RapidJSON takes it (32 bits).
template <typename Writer>
rapidjson::SizeType StringLength(lua_State* L, Writer& writer, std::size_t size) {
  if (size >= writer.text.bound || size > static_cast<std::size_t>(UINT32_MAX)) RaiseTooLarge(L, writer);
  return static_cast<rapidjson::SizeType>(size);
}

template <typename Writer>
void WriteKey(lua_State* L, int key, Writer& writer) {
  std::size_t size = 0;
  switch (lua_type(L, key)) {
    case LUA_TSTRING: {
      const char* name = lua_tolstring(L, key, &size);
      writer.Key(name, StringLength(L, writer, size));
      break;
    }
    case LUA_TNUMBER: {
      // A copy: lua_tolstring turns the number it is given into a string,
      // which would lose the traversal's place.
      lua_pushvalue(L, key);
      const char* name = lua_tolstring(L, -1, &size);
      writer.Key(name, StringLength(L, writer, size));
      lua_pop(L, 1);
      break;
    }
    default:
      luaL_error(L, "json: a table key of type %s cannot be written", luaL_typename(L, key));
  }
  CheckProgress(L, writer);
}

template <typename Writer>
void WriteTable(lua_State* L, int index, Writer& writer, int depth) {
  // An array when the raw length counts every key; anything else, the
  // empty table too, is an object. Metatables are never asked.
  lua_Unsigned keys = 0;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    ++keys;
    lua_pop(L, 1);
    if (++writer.steps % kStepsPerTimeCheck == 0) CheckTimeLimit(L);
  }
  const lua_Unsigned length = lua_rawlen(L, index);
  if (length > 0 && length == keys) {
    writer.StartArray();
    for (lua_Unsigned i = 1; i <= length; ++i) {
      lua_rawgeti(L, index, static_cast<lua_Integer>(i));
      WriteJson(L, lua_gettop(L), writer, depth + 1);
      lua_pop(L, 1);
    }
    writer.EndArray();
    return;
  }
  writer.StartObject();
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    WriteKey(L, lua_gettop(L) - 1, writer);
    WriteJson(L, lua_gettop(L), writer, depth + 1);
    lua_pop(L, 1);
  }
  writer.EndObject();
}

// Run under the protected call of PushJsonText: argument 1 is the writer,
// argument 2 the value.
template <typename Writer>
int WriteProtected(lua_State* L) {
  auto& writer = *static_cast<Writer*>(lua_touserdata(L, 1));
  WriteJson(L, 2, writer, 0);
  lua_pushlstring(L, writer.text.GetString(), writer.text.GetSize());
  return 1;
}

template <typename Writer>
int CallWriter(lua_State* L, Writer& writer, int index, std::size_t limit, const char* tooLarge) {
  writer.limit = limit;
  writer.tooLarge = tooLarge;
  SetBound(writer);
  lua_pushcfunction(L, WriteProtected<Writer>);
  lua_pushlightuserdata(L, &writer);
  lua_pushvalue(L, index);
  return lua_pcall(L, 2, 1, 0);
}

int JsonDecode(lua_State* L) {
  std::size_t size = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  std::size_t offset = 0;
  if (PushJsonBytes(L, text, size, offset)) return 1;
  luaL_pushfail(L);
  lua_pushfstring(L, "%s%I", kInvalidJson, static_cast<lua_Integer>(offset));
  return 2;
}

int JsonEncode(lua_State* L) {
  luaL_checkany(L, 1);
  const bool pretty = lua_toboolean(L, 2) != 0;
  PushJsonText(L, 1, pretty);
  return 1;
}

}  // namespace

bool PushJsonBytes(lua_State* L, const char* text, std::size_t size, std::size_t& errorOffset) {
  luaL_checkstack(L, 3, kTooDeepToRead);
  int status = LUA_OK;
  // The document counts against the running mod's memory while it lives.
  const int mod = CurrentMod();
  std::uint64_t charged = 0;
  bool parsed = false, refused = false;
  {
    Measure measure;
    if (!MeasureText(text, size, measure, errorOffset)) return false;
    const bool scriptsRun = callDepth > 0 || deadline != 0;
    refused = scriptsRun && !MemoryFits(mod, measure.DocumentBytes());
    if (!refused) {
      charged = measure.DocumentBytes();
      AddMemory(charged, mod);
      rapidjson::Document document;
      parsed = ParseText(document, text, size, errorOffset);
      if (parsed) {
        lua_pushcfunction(L, PushDocument);
        lua_pushlightuserdata(L, &document);
        status = lua_pcall(L, 1, 1, 0);
      }
    }
  }
  ReleaseMemory(charged, mod);
  if (refused) luaL_error(L, "%s", kDocumentTooLarge);
  if (!parsed) return false;
  if (status != LUA_OK) lua_error(L);
  return true;
}

bool PushJson(lua_State* L, const std::string& text, std::string& error) {
  std::size_t offset = 0;
  if (PushJsonBytes(L, text.data(), text.size(), offset)) return true;
  error = kInvalidJson + std::to_string(offset);
  return false;
}

void PushJsonValue(lua_State* L, const rapidjson::Value& value) {
  std::uint32_t steps = 0;
  PushValue(L, value, 0, steps);
}

template <typename Writer>
void WriteJson(lua_State* L, int index, Writer& writer, int depth) {
  if (depth > kMaxJsonWriteDepth) luaL_error(L, "%s", kTooDeepToWrite);
  index = lua_absindex(L, index);
  luaL_checkstack(L, 4, kTooDeepToWrite);
  switch (lua_type(L, index)) {
    case LUA_TNIL:
      writer.Null();
      break;
    case LUA_TBOOLEAN:
      writer.Bool(lua_toboolean(L, index) != 0);
      break;
    case LUA_TNUMBER:
      if (lua_isinteger(L, index)) {
        writer.Int64(static_cast<std::int64_t>(lua_tointeger(L, index)));
      } else {
        const lua_Number number = lua_tonumber(L, index);
        if (!std::isfinite(number)) luaL_error(L, "json: %s cannot be written", ShownNumber(number).s);
        writer.Double(static_cast<double>(number));
      }
      break;
    case LUA_TSTRING: {
      std::size_t size = 0;
      const char* text = lua_tolstring(L, index, &size);
      writer.String(text, StringLength(L, writer, size));
      break;
    }
    case LUA_TTABLE:
      WriteTable(L, index, writer, depth);
      break;
    default:
      luaL_error(L, "json: a %s cannot be written", luaL_typename(L, index));
  }
  CheckProgress(L, writer);
}

template void WriteJson<CompactJsonWriter>(lua_State*, int, CompactJsonWriter&, int);
template void WriteJson<PrettyJsonWriter>(lua_State*, int, PrettyJsonWriter&, int);

void PushJsonText(lua_State* L, int index, bool pretty, std::size_t limit, const char* tooLarge) {
  index = lua_absindex(L, index);
  luaL_checkstack(L, 4, kTooDeepToWrite);
  int status = LUA_OK;
  {
    JsonTextBuffer buffer;
    if (pretty) {
      PrettyJsonWriter writer(buffer);
      writer.SetIndent(' ', 2);
      status = CallWriter(L, writer, index, limit, tooLarge);
    } else {
      CompactJsonWriter writer(buffer);
      status = CallWriter(L, writer, index, limit, tooLarge);
    }
  }
  if (status != LUA_OK) lua_error(L);
}

std::string ToJson(lua_State* L, int index, bool pretty) {
  PushJsonText(L, index, pretty);
  std::size_t size = 0;
  const char* text = lua_tolstring(L, -1, &size);
  std::string json(text, size);
  lua_pop(L, 1);
  return json;
}

bool WriteFileSafely(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  const fs::path target = Port::Utf8Path(path);
  // A folder that cannot be made shows as the open's failure.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ignored);
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(Port::Utf8Path(temporary), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return false;
  }
  std::error_code error;
  if (Port::System::MoveReplacing(temporary, path, error)) return true;
  // The target stays as it was (a folder, a locked file); the temporary
  // file goes.
  fs::remove(Port::Utf8Path(temporary), ignored);
  return false;
}

void RegisterJson(lua_State* L) {
  static const luaL_Reg kJson[] = {{"decode", JsonDecode}, {"encode", JsonEncode}, {nullptr, nullptr}};
  luaL_newlib(L, kJson);
  RegisterLibrary(L, "json");
}

}  // namespace Scripts
