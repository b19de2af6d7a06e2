#pragma once
// Reading the JSON files of the player's folder with RapidJSON: the text is
// parsed iteratively (no recursion, so no file can exhaust the stack) and a
// text that nests deeper than kMaxJsonNesting levels is refused as damaged.

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace JsonText {

inline constexpr int kMaxJsonNesting = 256;

// The line written when a text nests too deeply.
inline constexpr const char* kTooDeepLine = "JSON nesting deeper than 256 levels, not reading further.";

struct Outcome {
  bool ok = false;        // parsed, and no deeper than the limit
  bool tooDeep = false;   // refused for its nesting
  int errorCode = 0;      // RapidJSON's error code when not ok
  std::size_t errorOffset = 0;
};

namespace detail {

// Counts the nesting while RapidJSON reads and stops it past the limit.
struct DepthCounter : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DepthCounter> {
  int depth = 0;
  bool tooDeep = false;
  bool Default() { return true; }
  bool Open() {
    if (++depth <= kMaxJsonNesting) return true;
    tooDeep = true;
    return false;
  }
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
};

// Passes RapidJSON's events on to a handler and stops the read past the
// limit.
template <typename Handler>
struct DepthLimited {
  Handler& handler;
  int depth = 0;
  bool tooDeep = false;
  bool Open() {
    if (++depth <= kMaxJsonNesting) return true;
    tooDeep = true;
    return false;
  }
  bool Null() { return handler.Null(); }
  bool Bool(bool b) { return handler.Bool(b); }
  bool Int(int i) { return handler.Int(i); }
  bool Uint(unsigned u) { return handler.Uint(u); }
  bool Int64(std::int64_t i) { return handler.Int64(i); }
  bool Uint64(std::uint64_t u) { return handler.Uint64(u); }
  bool Double(double d) { return handler.Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return handler.RawNumber(s, n, copy); }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return handler.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return handler.Key(s, n, copy); }
  bool StartObject() { return Open() && handler.StartObject(); }
  bool EndObject(rapidjson::SizeType n) {
    --depth;
    return handler.EndObject(n);
  }
  bool StartArray() { return Open() && handler.StartArray(); }
  bool EndArray(rapidjson::SizeType n) {
    --depth;
    return handler.EndArray(n);
  }
};

}  // namespace detail

// Parses size bytes of text into document. ParseFlags are RapidJSON's
// (for example rapidjson::kParseCommentsFlag); the iterative flag is added.
template <unsigned ParseFlags = rapidjson::kParseDefaultFlags>
Outcome Parse(rapidjson::Document& document, const char* text, std::size_t size) {
  constexpr unsigned kFlags = ParseFlags | rapidjson::kParseIterativeFlag;
  Outcome outcome;
  {
    rapidjson::Reader reader;
    rapidjson::MemoryStream bytes(text, size);
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(bytes);
    detail::DepthCounter counter;
    reader.Parse<kFlags>(stream, counter);
    if (counter.tooDeep) {
      outcome.tooDeep = true;
      outcome.errorCode = static_cast<int>(reader.GetParseErrorCode());
      outcome.errorOffset = reader.GetErrorOffset();
      return outcome;
    }
  }
  document.Parse<kFlags>(text, size);
  outcome.ok = !document.HasParseError();
  if (!outcome.ok) {
    outcome.errorCode = static_cast<int>(document.GetParseError());
    outcome.errorOffset = document.GetErrorOffset();
  }
  return outcome;
}

// Reads size bytes of text in one pass into handler, a RapidJSON SAX
// handler, with the same flags, iteration and limit as Parse.
template <unsigned ParseFlags, typename Handler>
Outcome ParseInto(Handler& handler, const char* text, std::size_t size) {
  rapidjson::Reader reader;
  rapidjson::MemoryStream bytes(text, size);
  detail::DepthLimited<Handler> limited{handler};
  Outcome outcome;
  outcome.ok = !reader.Parse<ParseFlags | rapidjson::kParseIterativeFlag>(bytes, limited).IsError();
  if (!outcome.ok) {
    outcome.tooDeep = limited.tooDeep;
    outcome.errorCode = static_cast<int>(reader.GetParseErrorCode());
    outcome.errorOffset = reader.GetErrorOffset();
  }
  return outcome;
}

// The whole rest of an open file; false on a read error.
inline bool ReadAll(FILE* file, std::string& out) {
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
  return !std::ferror(file);
}

// Why a text that did not parse was refused, in words, with the offset:
// "nested deeper than 256 levels at offset 256", "missing a comma or '}'
// after an object member at offset 12".
inline std::string Reason(const Outcome& outcome) {
  std::string words;
  if (outcome.tooDeep) {
    words = "nested deeper than 256 levels";
  } else {
    words = rapidjson::GetParseError_En(static_cast<rapidjson::ParseErrorCode>(outcome.errorCode));
    while (!words.empty() && words.back() == '.') words.pop_back();
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] = static_cast<char>(words[0] - 'A' + 'a');
  }
  return words + " at offset " + std::to_string(outcome.errorOffset);
}

// The check of a player's file that must hold one JSON object: false, with
// why in words, for a file that cannot be read, does not parse or holds
// something else.
template <unsigned ParseFlags = rapidjson::kParseDefaultFlags>
bool IsSoundObject(FILE* file, std::string& why) {
  std::string text;
  if (!ReadAll(file, text)) {
    why = "it cannot be read";
    return false;
  }
  rapidjson::Document document;
  const Outcome outcome = Parse<ParseFlags>(document, text.data(), text.size());
  if (!outcome.ok) {
    why = Reason(outcome);
    return false;
  }
  if (!document.IsObject()) {
    why = "it holds no JSON object";
    return false;
  }
  return true;
}

}  // namespace JsonText
