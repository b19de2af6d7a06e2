// The content rules' JSON values, their parse and writer, typed reads,
// localized texts and the Latin-1 and UTF-8 conversions.
#include "Port/Content/Json.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include <rapidjson/error/en.h>

#include "Core/JsonText.h"
#include "Core/LocalizationManager.h"

namespace Content {

namespace {

// The length is compared first, so `wanted` needs no ending zero byte, and its first byte is read
// only when there is one.
bool SameName(const std::string& name, const char* wanted, std::size_t length) {
  // The first byte decides most of a definition's lookups.
  return name.size() == length && (length == 0 || name[0] == wanted[0]) &&
         std::memcmp(name.data(), wanted, length) == 0;
}

// Builds the tree while RapidJSON reads (JsonText::ParseInto: one pass,
// iterative, no deeper than its limit), refusing a number beyond the
// double's range, which RapidJSON reads as infinity when its digits are many
// ("1e400" it refuses itself).
struct TreeBuilder : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuilder> {
  // The values read so far whose containers are still open, each with its
  // key when its container is an object: a container's own entry stands
  // below its elements, and when it closes it takes them over in one move,
  // so every array and object is allocated once at its final size. The
  // stack is the thread's, kept from one parse to the next.
  std::vector<JsonMember>& stack;
  // The top entry holds a key and waits for its value.
  bool keyed = false;

  // The scratch stack must be empty here and outlive the builder: ParseJson takes the entry at its
  // front as the root.
  explicit TreeBuilder(std::vector<JsonMember>& scratch) : stack(scratch) {}

  // Gives the next value its place. After Key the top entry already exists and only its value is
  // filled; otherwise a new entry with an empty key is pushed. The returned reference holds only
  // until the next push, which may move the stack.
  JsonValue& Add(JsonKind kind) {
    if (!keyed) stack.emplace_back();  // the root, or an array's element
    keyed = false;
    JsonValue& added = stack.back().second;
    added.kind = kind;
    return added;
  }
  bool Number(double x) {
    // Returning false makes RapidJSON stop with kParseErrorTermination, which SyntaxError words as
    // a number that is too big.
    if (!std::isfinite(x)) return false;
    Add(JsonKind::Number).number = x;
    return true;
  }

  bool Null() {
    Add(JsonKind::Null);
    return true;
  }
  bool Bool(bool b) {
    Add(JsonKind::Bool).boolean = b;
    return true;
  }
  // Every kind of number ends as a double, so a whole number beyond 2^53 can lose its last digits.
  bool Int(int i) { return Number(i); }
  bool Uint(unsigned u) { return Number(u); }
  bool Int64(std::int64_t i) { return Number(static_cast<double>(i)); }
  bool Uint64(std::uint64_t u) { return Number(static_cast<double>(u)); }
  bool Double(double d) { return Number(d); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    // Assigned by length, so a zero byte written as an escape inside the string does not cut it
    // short.
    Add(JsonKind::String).text.assign(text, length);
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    // Builds the key in place beside a default value. Add must fill this same entry next, which is
    // what `keyed` tells it.
    stack.emplace_back(std::piecewise_construct, std::forward_as_tuple(text, length), std::forward_as_tuple());
    keyed = true;
    return true;
  }
  bool StartObject() {
    Add(JsonKind::Object);
    return true;
  }
  bool StartArray() {
    Add(JsonKind::Array);
    return true;
  }
  // RapidJSON gives the count of the closing container's members or
  // elements: the entries above the container's own.
  bool EndObject(rapidjson::SizeType count) {
    // For {"a":[1,2]} the stack grows to root, "a", 1, 2. EndArray(2) moves 1 and 2 into "a", then
    // EndObject(1) moves "a" into the root, which is left alone. With a count of 0 `first` is the
    // stack's end, and the entry before it is still the container.
    const auto first = stack.end() - static_cast<std::ptrdiff_t>(count);
    (first - 1)->second.members.assign(std::make_move_iterator(first), std::make_move_iterator(stack.end()));
    // What is erased has been moved from already; dropping it puts the container back on top,
    // where its own parent will count it as one entry.
    stack.erase(first, stack.end());
    return true;
  }
  bool EndArray(rapidjson::SizeType count) {
    const auto first = stack.end() - static_cast<std::ptrdiff_t>(count);
    std::vector<JsonValue>& items = (first - 1)->second.items;
    items.reserve(count);
    // Only the value is taken over, since an element's key is empty.
    for (auto e = first; e != stack.end(); ++e) items.push_back(std::move(e->second));
    stack.erase(first, stack.end());
    return true;
  }
};

// Writes a quoted JSON string. Bytes from 0x80 up pass through unchanged, so UTF-8 text stays as
// it is.
void WriteString(std::ostream& out, const std::string& text) {
  out.put('"');
  for (const char c : text) {
    switch (c) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\n': out << "\\n"; break;
      case '\t': out << "\\t"; break;
      case '\r': out << "\\r"; break;
      default:
        // The cast matters where char is signed: without it the bytes of a UTF-8 sequence would be
        // negative, count as below 0x20 and be escaped one by one.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out << escape;
        } else {
          out.put(c);
        }
    }
  }
  out.put('"');
}

void WriteNumber(std::ostream& out, double x) {
  // JSON has no NaN or infinity.
  if (!std::isfinite(x)) {
    out << "null";
    return;
  }
  char buffer[40];
  constexpr double kExactWhole = 9007199254740992.0;  // 2^53
  if (x == std::trunc(x)) {
    // Below 2^53 a whole number is written as plain digits, 5.0 as "5". Larger ones take the
    // exponent form, because "%.0f" of 1e300 would need 301 digits and the buffer holds 40 bytes.
    std::snprintf(buffer, sizeof buffer, std::fabs(x) < kExactWhole ? "%.0f" : "%.17g", x);
  } else {
    // Nine significant digits bring any float back exactly: 0.1f, held as 0.10000000149..., is
    // written "0.100000001". A fraction that needs a double's full precision is shortened.
    std::snprintf(buffer, sizeof buffer, "%.9g", x);
  }
  out << buffer;
}

}  // namespace

JsonValue::JsonValue() = default;
JsonValue::JsonValue(const JsonValue& other) = default;
// Being noexcept lets a growing std::vector move its entries, whole subtrees included, instead of
// copying them; the parse stack relies on this for its speed.
JsonValue::JsonValue(JsonValue&& other) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue& other) = default;
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept = default;
JsonValue::~JsonValue() = default;

// A linear search in which the first of several equal names wins. Anything but an object answers
// null, so the Get methods treat it like a missing member. The pointer leads into `members` and
// holds until they change.
const JsonValue* JsonValue::Find(std::string_view name) const {
  if (kind != JsonKind::Object) return nullptr;
  for (const JsonMember& m : members) {
    if (SameName(m.first, name.data(), name.size())) return &m.second;
  }
  return nullptr;
}

// Rounds and then clamps: 2.5 gives 3, -2.5 gives -3 and 1e12 gives INT_MAX. `out` is kept when
// the value is missing or no Number.
bool ReadInt(const JsonValue* v, int& out) {
  if (v == nullptr || v->kind != JsonKind::Number) return false;
  const double r = std::round(v->number);  // halves away from zero
  if (std::isnan(r)) {
    out = 0;
  } else if (r >= 2147483647.0) {
    out = INT_MAX;
  } else if (r <= -2147483648.0) {
    out = INT_MIN;
  } else {
    out = static_cast<int>(r);
  }
  return true;
}

bool ReadFloat(const JsonValue* v, float& out) {
  if (v == nullptr || v->kind != JsonKind::Number) return false;
  out = static_cast<float>(v->number);
  return true;
}

bool ReadString(const JsonValue* v, std::string& out) {
  if (v == nullptr || v->kind != JsonKind::String) return false;
  out = v->text;
  return true;
}

// A Number counts as true unless it is 0. A string such as "true" is not accepted, and `out` is
// then kept.
bool ReadBool(const JsonValue* v, bool& out) {
  if (v == nullptr) return false;
  if (v->kind == JsonKind::Bool) {
    out = v->boolean;
    return true;
  }
  if (v->kind == JsonKind::Number) {
    out = v->number != 0;
    return true;
  }
  return false;
}

// A single string is read as a list of one, and items of another kind are skipped: ["a", 1, "b"]
// gives "a" and "b". Only a null `v` leaves `out` as it was; a value of the wrong kind empties it
// and answers false.
bool ReadStringList(const JsonValue* v, std::vector<std::string>& out) {
  if (v == nullptr) return false;
  out.clear();
  if (v->kind == JsonKind::String) {
    out.push_back(v->text);
    return true;
  }
  if (v->kind != JsonKind::Array) return false;
  for (const JsonValue& item : v->items) {
    if (item.kind == JsonKind::String) out.push_back(item.text);
  }
  return true;
}

// Needs at least three items; a missing fourth, or an item that is no Number, becomes 255. So
// [300, -5, 12.9] gives 255, 0, 12, 255. Items after the fourth are ignored.
bool ReadIconColor(const JsonValue* v, std::array<std::uint8_t, 4>& out) {
  if (v == nullptr || v->kind != JsonKind::Array || v->items.size() < 3) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    out[i] = 255;
    if (i < v->items.size() && v->items[i].kind == JsonKind::Number) {
      const double x = v->items[i].number;
      out[i] = static_cast<std::uint8_t>(x >= 255 ? 255 : x > 0 ? x : 0);
    }
  }
  return true;
}

// Sorts the names' indices by first byte, so that Find compares a member only with names that
// begin alike. For "cost", "id", "calls" `byFirst_` becomes 0, 2, 1, and the indices for byte b
// lie from start_[b] up to, not including, start_[b + 1]. An empty name is filed under byte 0.
MemberTable::MemberTable(const std::string_view* names, std::size_t count) : names_(names, names + count) {
  for (const std::string_view name : names_) {
    const std::size_t first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    // Counted one place higher, so that the running sum below turns the counts into the start of
    // each byte's group.
    ++start_[first + 1];
  }
  for (std::size_t b = 1; b < start_.size(); ++b) start_[b] = static_cast<std::uint16_t>(start_[b] + start_[b - 1]);
  byFirst_.resize(names_.size());
  // A moving copy of the starts: `next` advances as the groups fill, while `start_` must stay
  // intact for Find.
  std::array<std::uint16_t, 256> next{};
  for (std::size_t b = 0; b < next.size(); ++b) next[b] = start_[b];
  for (std::size_t k = 0; k < names_.size(); ++k) {
    const std::size_t first = names_[k].empty() ? 0 : static_cast<unsigned char>(names_[k][0]);
    byFirst_[next[first]++] = static_cast<std::uint16_t>(k);
  }
}

// Looks up all the table's names in one pass over the object. `found` needs room for one pointer
// per name, in the order given to the constructor; each is null when its member is absent, and all
// are when `object` is no object. The pointers lead into `object`.
void MemberTable::Find(const JsonValue& object, const JsonValue** found) const {
  for (std::size_t k = 0; k < names_.size(); ++k) found[k] = nullptr;
  if (object.kind != JsonKind::Object) return;
  for (const JsonMember& m : object.members) {
    const std::string& name = m.first;
    const std::size_t first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    for (std::size_t i = start_[first]; i < start_[first + 1]; ++i) {
      const std::size_t k = byFirst_[i];
      if (names_[k].size() != name.size() || std::memcmp(names_[k].data(), name.data(), name.size()) != 0) continue;
      // The first of duplicate members is kept, the same choice JsonValue::Find makes.
      if (found[k] == nullptr) found[k] = &m.second;
      break;
    }
  }
}

bool JsonValue::GetInt(std::string_view name, int& out) const { return ReadInt(Find(name), out); }

bool JsonValue::GetFloat(std::string_view name, float& out) const { return ReadFloat(Find(name), out); }

bool JsonValue::GetString(std::string_view name, std::string& out) const { return ReadString(Find(name), out); }

bool JsonValue::GetBool(std::string_view name, bool& out) const { return ReadBool(Find(name), out); }

bool JsonValue::GetText(std::string_view name, Text& out) const {
  const JsonValue* v = Find(name);
  return v != nullptr && ReadText(v, out);
}

bool JsonValue::GetStringList(std::string_view name, std::vector<std::string>& out) const {
  return ReadStringList(Find(name), out);
}

bool JsonValue::GetIconColor(std::array<std::uint8_t, 4>& out) const { return ReadIconColor(Find("iconColor"), out); }

// Replaces the first member of that name or appends a new one, so members keep the order in which
// WriteJson puts them out. A value that was no object loses its old content. The returned
// reference holds until another member is added.
JsonValue& JsonValue::Set(const std::string& name, const JsonValue& member) {
  if (kind != JsonKind::Object) {
    *this = JsonValue{};
    kind = JsonKind::Object;
  }
  for (JsonMember& m : members) {
    if (m.first == name) {
      m.second = member;
      return m.second;
    }
  }
  members.emplace_back(name, member);
  return members.back().second;
}

std::string Text::Get() const {
  if (!byLanguage.empty()) {
    const std::string& language = LocalizationManager::GetInstance().language;
    // With texts for "en" and "de" and the language "fr", the English one is taken. The empty code
    // is where ReadText puts a plain string; if none of the three is there, the first entry
    // serves.
    for (const std::string& code : {language, std::string("en"), std::string()}) {
      auto found = byLanguage.find(code);
      if (found != byLanguage.end()) return found->second;
    }
    return byLanguage.begin()->second;
  }
  // The key counts only when no text is given directly. The game's string is Latin-1, while
  // callers of Get receive UTF-8 either way.
  if (!key.empty()) return Latin1ToUtf8(LocalizationManager::GetInstance().get(key.c_str()));
  return {};
}

// Where the parser stopped, as an editor counts it (lines from 1, columns
// in characters from 1), and why.
std::string SyntaxError(const std::string& text, std::size_t length, const JsonText::Outcome& outcome) {
  const std::size_t end = std::min(outcome.errorOffset, length);
  long line = 1, column = 1;
  for (std::size_t i = 0; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++line;
      column = 1;
    } else if ((byte & 0xC0) != 0x80) {
      ++column;  // a UTF-8 sequence counts once
    }
  }
  std::string reason;
  // Tested before the parser's own codes, which would only speak of an invalid value at the start.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0 && end == 0) {
    reason = "the file begins with a byte-order mark; save it as UTF-8 without one";
  } else if (outcome.tooDeep) {
    reason = "nested deeper than 256 levels";
  } else if (outcome.errorCode == rapidjson::kParseErrorTermination) {
    reason = "number too big to be stored in double";  // the tree takes finite numbers only
  } else if (outcome.errorCode == rapidjson::kParseErrorUnspecificSyntaxError) {
    // RapidJSON gives this code when a "/" starts no proper comment or a block comment runs to the
    // end of the text.
    reason = "a comment that is not closed, or not a comment";
  } else if (outcome.errorCode == rapidjson::kParseErrorStringEscapeInvalid && end < length &&
             static_cast<unsigned char>(text[end]) < 0x20) {
    reason = "a control character in a string (write it as an escape such as \\t)";
  } else {
    // RapidJSON's message is a sentence of its own; without its full stop and capital it can
    // follow the colon of the line built below.
    reason = rapidjson::GetParseError_En(static_cast<rapidjson::ParseErrorCode>(outcome.errorCode));
    while (!reason.empty() && reason.back() == '.') reason.pop_back();
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  }
  return "JSON syntax error on line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
}

// Reads the text up to its first zero byte. A failure returns a Null value, as the document "null"
// does, so only `error` tells them apart; it is written on failure alone and may be null.
JsonValue ParseJson(const std::string& text, std::string* error) {
  const std::size_t length = std::min(text.size(), std::strlen(text.c_str()));
  // Shared by all parses on this thread, so nothing called during a parse may start another one
  // here.
  thread_local std::vector<JsonMember> scratch;
  // A long document's stack is not kept for the next.
  struct Tidy {
    std::vector<JsonMember>& stack;
    ~Tidy() {
      // Runs on every way out, and after a failed parse it frees the half-built tree. Clearing
      // keeps the capacity for the next parse; above 1024 entries the swap gives the memory back.
      stack.clear();
      if (stack.capacity() > 1024) std::vector<JsonMember>().swap(stack);
    }
  } tidy{scratch};
  scratch.clear();
  TreeBuilder builder(scratch);
  const JsonText::Outcome outcome =
      JsonText::ParseInto<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(builder, text.data(),
                                                                                               length);
  if (!outcome.ok) {
    if (error != nullptr) *error = SyntaxError(text, length, outcome);
    return {};
  }
  // After a successful parse one entry is left, the root. It is moved into the return value before
  // Tidy's destructor clears the stack.
  return std::move(scratch.front().second);
}

// The opening brace goes where the stream stands, so `indent` counts only for the lines after it.
// Arrays stay on one line unless they hold objects. No line break follows the value; that is left
// to the caller.
void WriteJson(std::ostream& out, const JsonValue& value, int indent) {
  switch (value.kind) {
    case JsonKind::Null:
      out << "null";
      break;
    case JsonKind::Bool:
      out << (value.boolean ? "true" : "false");
      break;
    case JsonKind::Number:
      WriteNumber(out, value.number);
      break;
    case JsonKind::String:
      WriteString(out, value.text);
      break;
    case JsonKind::Array:
      out.put('[');
      for (std::size_t i = 0; i < value.items.size(); ++i) {
        if (i > 0) out << ", ";
        WriteJson(out, value.items[i], indent + 2);
      }
      out.put(']');
      break;
    case JsonKind::Object: {
      // A negative indent is held to 0, since as a size_t it would ask for an enormous string.
      const std::string pad(static_cast<std::size_t>(std::max(indent, 0)), ' ');
      out << "{\n";
      for (std::size_t i = 0; i < value.members.size(); ++i) {
        out << pad << "  ";
        WriteString(out, value.members[i].first);
        out << ": ";
        WriteJson(out, value.members[i].second, indent + 2);
        out << (i + 1 < value.members.size() ? ",\n" : "\n");
      }
      out << pad << '}';
      break;
    }
  }
}

// Replaces the whole text when the value is a string or an object, and otherwise keeps it. An
// object without any string members still answers true and leaves the text empty.
bool ReadText(const JsonValue* value, Text& text) {
  if (value == nullptr || (value->kind != JsonKind::String && value->kind != JsonKind::Object)) return false;
  text = Text{};
  if (value->kind == JsonKind::String) {
    // "STR_NAME" is taken as a key of the game's strings, while "STR_ NAME" has a space and is
    // shown literally.
    if (value->text.compare(0, 4, "STR_") == 0 && value->text.find(' ') == std::string::npos) {
      text.key = value->text;
    } else {
      text.byLanguage[""] = value->text;
    }
    return true;
  }
  for (const JsonMember& m : value->members) {
    if (m.second.kind != JsonKind::String) continue;
    if (m.first == "key") {
      text.key = m.second.text;
    } else {
      std::string code = m.first;
      // Codes are lower-cased, so "DE" and "de" are one language, and here the later member wins,
      // unlike in JsonValue::Find.
      text.byLanguage.insert_or_assign(std::move(LowerCase(code)), m.second.text);
    }
  }
  return true;
}

// Yields a range whose first number is not above its second: 5 gives 5 to 5, [8, 3] gives 3 to 8,
// and [4] or [4, "x"] gives 4 to 4. `range` is kept when false is returned.
bool ReadRange(const JsonValue* value, std::pair<float, float>& range) {
  if (value == nullptr) return false;
  if (value->kind == JsonKind::Number) {
    const float x = static_cast<float>(value->number);
    range = {x, x};
    return true;
  }
  if (value->kind != JsonKind::Array || value->items.empty() || value->items[0].kind != JsonKind::Number) return false;
  const float a = static_cast<float>(value->items[0].number);
  if (value->items.size() > 1 && value->items[1].kind == JsonKind::Number) {
    const float b = static_cast<float>(value->items[1].number);
    range = a > b ? std::make_pair(b, a) : std::make_pair(a, b);
  } else {
    range = {a, a};
  }
  return true;
}

std::string Latin1ToUtf8(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const char* p = text; *p != 0; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      // Latin-1 codes equal the first 256 Unicode ones, so two bytes are enough: 0xE9 becomes 0xC3
      // 0xA9.
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

// The lead byte tells how many bytes follow and gives the code's top bits. A character that
// Latin-1 lacks becomes a single "?", however many bytes it took.
std::string Utf8ToLatin1(const std::string& text) {
  std::string out;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    std::size_t follow;
    std::uint32_t code;
    if ((lead & 0xE0) == 0xC0) {
      follow = 1;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      follow = 2;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      follow = 3;
      code = lead & 0x07;
    } else {
      // A continuation byte or 0xF8 to 0xFF begins no sequence: one "?",
      // and the next byte is read afresh.
      out.push_back('?');
      ++i;
      continue;
    }
    if (n - i - 1 < follow) break;  // a cut sequence at the end is dropped
    // Each following byte adds six bits: 0xC3 0xA9 gives 3 * 64 + 0x29 = 0xE9, which fits, while
    // 0xE2 0x82 0xAC gives 0x20AC and ends as "?".
    for (std::size_t k = 1; k <= follow; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(code < 256 ? static_cast<char>(code) : '?');
    i += follow + 1;
  }
  return out;
}

// Changes ASCII letters only, whatever the locale, so UTF-8 sequences survive. The same string is
// returned, which lets ReadText move it on at once.
std::string& LowerCase(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Skips a source only when it equals the last one: a, a, b, a is kept as a, b, a. A null source
// counts as the empty label.
void AddSource(std::vector<std::string>& sources, const char* source) {
  const char* label = source != nullptr ? source : "";
  if (!sources.empty() && sources.back() == label) return;
  sources.emplace_back(label);
}

}  // namespace Content
