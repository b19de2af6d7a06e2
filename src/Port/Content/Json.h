#pragma once
// The content rules' JSON: the value tree every definition reader works on,
// the parse (RapidJSON with comments and one trailing comma, iterative and
// at most 256 levels deep) and the writer, the typed member reads, the
// localized texts of definitions and the two conversions between the
// game's 8-bit Latin-1 texts and the definitions' UTF-8.

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace JsonText {
struct Outcome;
}

namespace Content {

enum class JsonKind : std::int32_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

struct Text;
struct JsonValue;
using JsonMember = std::pair<std::string, JsonValue>;

// A JSON value; it owns its text, items and members. Fields that do not
// belong to its kind stay empty.
struct JsonValue {
  JsonKind kind = JsonKind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;                 // a String's bytes, escapes resolved
  std::vector<JsonValue> items;     // an Array's elements
  std::vector<JsonMember> members;  // an Object's members in document order, repeats kept

  // Copies copy the whole tree; a move leaves the source's payload empty.
  // Defined where the member type is complete.
  JsonValue();
  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue();

  bool IsObject() const { return kind == JsonKind::Object; }
  bool IsArray() const { return kind == JsonKind::Array; }

  // The value of the first member of that name (bytes compared exactly),
  // null when there is none or this is no object. The names are views, so
  // a literal's length is known where it is written.
  const JsonValue* Find(std::string_view name) const;
  // Each read answers true when the member exists in the accepted form and
  // leaves the output alone otherwise.
  // A Number rounded half away from zero and held to the 32-bit range.
  bool GetInt(std::string_view name, int& out) const;
  bool GetFloat(std::string_view name, float& out) const;
  bool GetString(std::string_view name, std::string& out) const;
  // A Bool, or a Number (true when not 0).
  bool GetBool(std::string_view name, bool& out) const;
  // ReadText of the member.
  bool GetText(std::string_view name, Text& out) const;
  // Empties the list as soon as the member exists; a String gives a list of
  // one, an Array its String elements; another kind answers false.
  bool GetStringList(std::string_view name, std::vector<std::string>& out) const;
  // "iconColor" as an Array of at least 3 elements: red, green, blue,
  // alpha, each a Number held to 0..255 and truncated, else 255.
  bool GetIconColor(std::array<std::uint8_t, 4>& out) const;

  // Makes this an Object and sets its member `name`: the first member of
  // exactly that name takes a copy of `member`, else the member is appended.
  JsonValue& Set(const std::string& name, const JsonValue& member);
};

// The localized text of a definition: texts by lower-case language code
// ("" for every language), else a "STR_" key of the game's tables.
struct Text {
  std::map<std::string, std::string> byLanguage;
  std::string key;

  // The text to show, UTF-8: the interface language's, English, the one for
  // every language, else the first by code; without texts the game's text
  // of the key; else "".
  std::string Get() const;
};

// Parses the text up to its first NUL byte as one JSON document. On
// failure: a Null value, and *error (when given) holds SyntaxError's text.
JsonValue ParseJson(const std::string& text, std::string* error = nullptr);
// Where a parse of the text's first `length` bytes stopped and why:
// "JSON syntax error on line L, column C: REASON", a byte-order mark at
// the start named as such.
std::string SyntaxError(const std::string& text, std::size_t length, const JsonText::Outcome& outcome);
// Writes the value as JSON text, the lines of an object indented by
// `indent` spaces; no newline after it.
void WriteJson(std::ostream& out, const JsonValue& value, int indent);

// A String or an Object as a text (see Text); false and `text` unchanged
// for anything else, a null value included.
bool ReadText(const JsonValue* value, Text& text);
// The reads of JsonValue::GetInt, GetFloat, GetString, GetBool,
// GetStringList and GetIconColor on a member's value already found (null:
// no such member).
bool ReadInt(const JsonValue* value, int& out);
bool ReadFloat(const JsonValue* value, float& out);
bool ReadString(const JsonValue* value, std::string& out);
bool ReadBool(const JsonValue* value, bool& out);
bool ReadStringList(const JsonValue* value, std::vector<std::string>& out);
bool ReadIconColor(const JsonValue* value, std::array<std::uint8_t, 4>& out);

// A Number n as (n, n), an Array of one or two Numbers as (low, high);
// false and `range` unchanged otherwise.
bool ReadRange(const JsonValue* value, std::pair<float, float>& range);
// Latin-1 to UTF-8 (a null text gives "") and back; code points above 255
// become "?", as does a byte that cannot begin a sequence.
std::string Latin1ToUtf8(const char* text);
std::string Utf8ToLatin1(const std::string& text);
// Lower-cases the letters A to Z in place; returns the string.
std::string& LowerCase(std::string& text);
// Appends the label (null counts as "") unless it equals the last one.
void AddSource(std::vector<std::string>& sources, const char* source);

// The members a reader knows, looked up in one pass over an object's
// members instead of one JsonValue::Find for each name: Find(object, found)
// sets found[k] to what object.Find(names[k]) gives (the first member of
// that name; null when there is none or the value is no object).
class MemberTable {
 public:
  MemberTable(const std::string_view* names, std::size_t count);
  std::size_t size() const { return names_.size(); }
  void Find(const JsonValue& object, const JsonValue** found) const;

 private:
  std::vector<std::string_view> names_;
  // The names' positions by first byte: those of byte b are
  // byFirst_[start_[b]] up to byFirst_[start_[b + 1]].
  std::array<std::uint16_t, 257> start_{};
  std::vector<std::uint16_t> byFirst_;
};

}  // namespace Content
