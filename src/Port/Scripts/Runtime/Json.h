#pragma once
// JSON for the scripts: the one mapping between script values and JSON text
// that the whole runtime uses (the json library, the mods' save, data and
// settings files, network messages, zone shapes), and the safe writer that
// puts the mods' files on disk.
//
// A Lua error is a longjmp here (the system's Lua is C), so no function
// below holds an object with a destructor while it can raise: RapidJSON's
// documents, buffers and writers live in frames that a protected call of
// their own keeps out of the error's way. Callers that hold such objects
// themselves call these functions under a protected call, or use the forms
// that take and give Lua's own strings (PushJsonBytes, PushJsonText).
// Main thread only, with the runtime's state.

#include <cstddef>
#include <cstdint>
#include <string>

#include <lua.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Scripts {

// The start of the message for text that is not JSON; the error's offset
// in decimal follows it.
inline constexpr const char* kInvalidJson = "invalid JSON at character ";
// Deepest a value may lie below the one written (which is at depth 0).
inline constexpr int kMaxJsonWriteDepth = 64;

// Parses the text (comments, trailing commas, NaN and Infinity allowed; a
// UTF-8 byte-order mark passed over; at most JsonText::kMaxJsonNesting
// levels) and pushes the value it holds. False with the message (kInvalidJson
// and the offset) in `error` and nothing pushed when it is not JSON. The
// conversion can raise "stack overflow (json: nested too deeply)" or a
// memory error.
bool PushJson(lua_State* L, const std::string& text, std::string& error);
// The same for bytes anywhere (a Lua string's, say): false with the byte
// offset where the parser stopped, counted from the first byte.
bool PushJsonBytes(lua_State* L, const char* text, std::size_t size, std::size_t& errorOffset);
// Pushes one value of a parsed document as a script value (null nil,
// integers that fit 64 bits integers, other numbers floats, arrays and
// objects new tables set raw). Raises "stack overflow (json: nested too
// deeply)" when the script stack cannot take 4 more slots, or the value
// lies deeper than JsonText::kMaxJsonNesting levels.
void PushJsonValue(lua_State* L, const rapidjson::Value& value);

// The JSON text of the value at the index, compact or indented by two
// spaces; the stack is left as it was. Values that JSON cannot hold (NaN,
// infinities, functions, userdata, threads, keys other than strings and
// numbers, tables nested deeper than kMaxJsonWriteDepth, cycles) and text
// that would not fit in what the scripts' memory cap has left raise script
// errors, so it is called from script functions only.
std::string ToJson(lua_State* L, int index, bool pretty);
// The same, pushed as a Lua string; a text longer than `limit` bytes is
// refused with the script error `tooLarge`.
void PushJsonText(lua_State* L, int index, bool pretty, std::size_t limit = SIZE_MAX, const char* tooLarge = nullptr);

// The buffer of a text being written: it grows only up to `bound` bytes
// and notes when the text went past that. (RapidJSON's own string buffer
// reserves six bytes for every byte of a string before it writes one.)
class JsonTextBuffer : public rapidjson::StringBuffer {
 public:
  void Put(Ch c) {
    if (GetSize() < bound) {
      rapidjson::StringBuffer::Put(c);
    } else {
      overflowed = true;
    }
  }
  void PutUnsafe(Ch c) { Put(c); }

  std::size_t bound = 0;
  bool overflowed = false;
};

// A RapidJSON writer that keeps its buffer at hand, so that the text's size
// is checked as it grows.
template <typename Base>
class JsonWriter : public Base {
 public:
  explicit JsonWriter(JsonTextBuffer& buffer) : Base(buffer), text(buffer) {}
  JsonTextBuffer& text;
  std::uint32_t steps = 0;  // values and keys seen, for the time limit
  std::size_t limit = SIZE_MAX;     // the longest text allowed
  const char* tooLarge = nullptr;   // the error past it
};
using CompactJsonWriter = JsonWriter<rapidjson::Writer<JsonTextBuffer>>;
using PrettyJsonWriter = JsonWriter<rapidjson::PrettyWriter<JsonTextBuffer>>;

// Writes the value at the index, which lies at `depth`, with the writer;
// raises as ToJson says. One for each writer kind.
template <typename Writer>
void WriteJson(lua_State* L, int index, Writer& writer, int depth);
extern template void WriteJson<CompactJsonWriter>(lua_State*, int, CompactJsonWriter&, int);
extern template void WriteJson<PrettyJsonWriter>(lua_State*, int, PrettyJsonWriter&, int);

// Writes the bytes to the file through a temporary file beside it (its
// name with ".tmp" appended), making the missing folders on the way; true
// only when the temporary file replaced the target. Never throws.
bool WriteFileSafely(const std::string& path, const std::string& bytes);

// Builds the json library (decode, encode) and stores it as "json".
void RegisterJson(lua_State* L);

}  // namespace Scripts
