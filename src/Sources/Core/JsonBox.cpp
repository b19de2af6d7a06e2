/*
 * Reads, holds, compares and writes a JSON tree. A Value owns one heap payload chosen by its type
 * tag, and objects and arrays hold further Values, so copying, comparing and freeing recurse
 * through the tree. Reading starts in loadFromStream, which picks a reader by the first meaningful
 * byte; readObject and readArray call it again for their contents, and the stream's failbit stops
 * all levels together. Writing goes through operator<<, which makes the indented form; the compact
 * form and the escaped slash come from filters put between the stream and its buffer.
 */
#include "Core/JsonBox.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace JsonBox {

namespace {

const std::string& EmptyString() {
  static const std::string value;
  return value;
}
const Object& EmptyObject() {
  static const Object value;
  return value;
}
const Array& EmptyArray() {
  static const Array value;
  return value;
}

const std::string kTrue = "true";
const std::string kFalse = "false";
const std::string kNull = "null";
// The first ten are the decimal digits; the three runs the hexadecimal ones.
const std::string kDigits = "0123456789ABCDEFabcdef";

// One line of the reader's diagnostics: standard output, newline, flush.
void Report(const std::string& line) { std::cout << line << std::endl; }

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The nesting depth of the document being read on this thread.
thread_local int g_readDepth = 0;

struct DepthGuard {
  DepthGuard() { ++g_readDepth; }
  ~DepthGuard() { --g_readDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// Ends the reading of a document that nests too deeply: every enclosing
// level stops at its next read.
bool RefuseDeeperLevel(std::istream& input) {
  // The check comes before DepthGuard adds the new level: with 256 levels open the count is 256
  // and the 257th bracket is refused.
  if (g_readDepth < Value::kMaxNestingDepth) return false;
  Report("JSON nesting deeper than " + std::to_string(Value::kMaxNestingDepth) + " levels, not reading further.");
  input.setstate(std::ios::failbit);
  return true;
}

// Reads the letters of a literal after its first one; false when a letter
// differs or the input ends (ended tells which).
bool ReadLiteralRest(std::istream& input, const std::string& literal, bool& ended) {
  ended = false;
  for (std::size_t i = 1; i < literal.size(); ++i) {
    char c;
    if (!input.get(c)) {
      ended = true;
      return false;
    }
    if (c != literal[i]) return false;
  }
  return true;
}

std::streambuf::int_type Send(std::streambuf& destination, std::streambuf::int_type character) {
  return destination.sputc(std::streambuf::traits_type::to_char_type(character));
}

}  // namespace

// ---------------------------------------------------------------- Value

Value::Value() : type(NULL_VALUE) { data.raw = nullptr; }

// Delegating to Value() gives a null first, so input without a readable value leaves null.
Value::Value(std::istream& input) : Value() { loadFromStream(input); }

Value::Value(const std::string& value) : type(STRING) { data.stringValue = new std::string(value); }

Value::Value(const char* value) : type(STRING) { data.stringValue = new std::string(value ? value : ""); }

Value::Value(int value) : type(INTEGER) { data.intValue = new int(value); }

Value::Value(double value) : type(DOUBLE) { data.doubleValue = new double(value); }

Value::Value(const Object& value) : type(OBJECT) { data.objectValue = new Object(value); }

Value::Value(const Array& value) : type(ARRAY) { data.arrayValue = new Array(value); }

Value::Value(bool value) : type(BOOLEAN) { data.boolValue = new bool(value); }

Value::Value(const Value& src) : Value() { copyFrom(src); }

// Takes over the payload pointer and leaves src a plain null, so its destructor frees nothing. An
// UNSET mark is not carried over.
Value::Value(Value&& src) noexcept : type(src.type == UNSET ? NULL_VALUE : src.type), data(src.data) {
  src.type = NULL_VALUE;
  src.data.raw = nullptr;
}

Value::~Value() { clear(); }

Value& Value::operator=(const Value& src) {
  if (this != &src) {
    // Copy first: src may live inside this value's own tree.
    Value copy(src);
    clear();
    type = copy.type;
    data = copy.data;
    // The payload now belongs to this value; emptying the copy keeps its destructor from deleting
    // it a second time.
    copy.type = NULL_VALUE;
    copy.data.raw = nullptr;
  }
  return *this;
}

Value& Value::operator=(Value&& src) noexcept {
  if (this != &src) {
    // Moving src out first covers a src inside this value's own tree: clear() then deletes a node
    // that is already null, and the payload survives in taken.
    Value taken(std::move(src));
    clear();
    type = taken.type;
    data = taken.data;
    taken.type = NULL_VALUE;
    taken.data.raw = nullptr;
  }
  return *this;
}

// Frees the payload through the pointer type that made it, which for an object or array runs the
// destructors of the Values inside. The value ends as a null, ready for a new payload.
void Value::clear() {
  switch (type) {
    case STRING: delete data.stringValue; break;
    case INTEGER: delete data.intValue; break;
    case DOUBLE: delete data.doubleValue; break;
    case OBJECT: delete data.objectValue; break;
    case ARRAY: delete data.arrayValue; break;
    case BOOLEAN: delete data.boolValue; break;
    case NULL_VALUE:
    case UNSET: break;
  }
  type = NULL_VALUE;
  data.raw = nullptr;
}

// Only called on a null Value.
void Value::copyFrom(const Value& src) {
  switch (src.type) {
    case STRING: data.stringValue = new std::string(*src.data.stringValue); break;
    case INTEGER: data.intValue = new int(*src.data.intValue); break;
    case DOUBLE: data.doubleValue = new double(*src.data.doubleValue); break;
    case OBJECT: data.objectValue = new Object(*src.data.objectValue); break;
    case ARRAY: data.arrayValue = new Array(*src.data.arrayValue); break;
    case BOOLEAN: data.boolValue = new bool(*src.data.boolValue); break;
    case NULL_VALUE:
    case UNSET: type = NULL_VALUE; return;
  }
  // The tag changes only after the payload exists. Should new throw, this Value is still null and
  // its destructor has nothing to free.
  type = src.type;
}

// Deep comparison in which the type counts: integer 1 and double 1.0 are not equal. Doubles
// compare exactly, so NaNs in two Values differ, though a Value equals itself.
bool Value::operator==(const Value& rhs) const {
  if (this == &rhs) return true;
  if (type != rhs.type) return false;
  switch (type) {
    case STRING: return *data.stringValue == *rhs.data.stringValue;
    case INTEGER: return *data.intValue == *rhs.data.intValue;
    case DOUBLE: return *data.doubleValue == *rhs.data.doubleValue;
    case OBJECT: return *data.objectValue == *rhs.data.objectValue;
    case ARRAY: return *data.arrayValue == *rhs.data.arrayValue;
    case BOOLEAN: return *data.boolValue == *rhs.data.boolValue;
    case NULL_VALUE:
    case UNSET: return true;
  }
  return false;
}

bool Value::operator!=(const Value& rhs) const { return !(*this == rhs); }

// Orders only values of the same type. Between integer 1 and string "a" neither is less and they
// are not equal, so <, <=, > and >= all answer false.
bool Value::operator<(const Value& rhs) const {
  if (this == &rhs || type != rhs.type) return false;
  switch (type) {
    case STRING: return *data.stringValue < *rhs.data.stringValue;
    case INTEGER: return *data.intValue < *rhs.data.intValue;
    case DOUBLE: return *data.doubleValue < *rhs.data.doubleValue;
    case OBJECT: return *data.objectValue < *rhs.data.objectValue;
    case ARRAY: return *data.arrayValue < *rhs.data.arrayValue;
    case BOOLEAN: return !*data.boolValue && *rhs.data.boolValue;
    case NULL_VALUE:
    case UNSET: return false;
  }
  return false;
}

bool Value::operator<=(const Value& rhs) const { return *this < rhs || *this == rhs; }
bool Value::operator>(const Value& rhs) const { return rhs < *this; }
bool Value::operator>=(const Value& rhs) const { return rhs <= *this; }

Value& Value::operator[](const std::string& key) {
  if (type != OBJECT) {
    clear();
    data.objectValue = new Object();
    type = OBJECT;
  }
  return (*data.objectValue)[key];
}

Value& Value::operator[](const char* key) { return (*this)[std::string(key ? key : "")]; }

Value& Value::operator[](std::size_t index) {
  if (type != ARRAY) {
    clear();
    data.arrayValue = new Array(index + 1);
    type = ARRAY;
  }
  Array& array = *data.arrayValue;
  // Growing may move the elements, so a reference from an earlier call can dangle afterwards. On
  // an array of 2, index 4 resizes to 5 and leaves nulls at 2, 3 and 4.
  if (index >= array.size()) array.resize(index + 1);
  return array[index];
}

const std::string& Value::getString() const { return type == STRING ? *data.stringValue : EmptyString(); }
int Value::getInt() const { return type == INTEGER ? *data.intValue : 0; }
double Value::getDouble() const { return type == DOUBLE ? *data.doubleValue : 0.0; }
bool Value::getBoolean() const { return type == BOOLEAN ? *data.boolValue : false; }
const Object& Value::getObject() const { return type == OBJECT ? *data.objectValue : EmptyObject(); }
const Array& Value::getArray() const { return type == ARRAY ? *data.arrayValue : EmptyArray(); }

template <typename T>
void Value::assign(Type newType, T* ValueDataPointer::*slot, const T& newValue) {
  if (type == newType) {
    // The temporary T is complete before the old payload is overwritten, so setArray can be given
    // an array nested in this very value; passing the payload itself changes nothing.
    if (data.*slot != &newValue) *(data.*slot) = T(newValue);
    return;
  }
  T* payload = new T(newValue);
  clear();
  data.*slot = payload;
  type = newType;
}

void Value::setString(const std::string& newString) { assign(STRING, &ValueDataPointer::stringValue, newString); }
void Value::setInt(int newInt) { assign(INTEGER, &ValueDataPointer::intValue, newInt); }
void Value::setDouble(double newDouble) { assign(DOUBLE, &ValueDataPointer::doubleValue, newDouble); }
void Value::setObject(const Object& newObject) { assign(OBJECT, &ValueDataPointer::objectValue, newObject); }
void Value::setArray(const Array& newArray) { assign(ARRAY, &ValueDataPointer::arrayValue, newArray); }
void Value::setBoolean(bool newBoolean) { assign(BOOLEAN, &ValueDataPointer::boolValue, newBoolean); }

void Value::setNull() { clear(); }

// ---------------------------------------------------------------- reading

void Value::loadFromString(const std::string& json) {
  std::istringstream input(json);
  loadFromStream(input);
}

void Value::loadFromFile(const std::string& filePath) {
  std::ifstream file(filePath, std::ios::in | std::ios::binary);
  if (!file.is_open()) {
    Report("Failed to open file to load the json: " + filePath);
    return;
  }
  loadFromStream(file);
}

void Value::loadFromStream(std::istream& input) {
  // Text in UTF-16 or UTF-32 has a NUL among its first two bytes.
  char first;
  if (!input.get(first)) return;
  const std::istream::int_type second = input.peek();
  // Inside an object or array, a value that is not read leaves its bytes
  // where they were, and the enclosing level would meet them again without
  // end: there the whole reading ends instead.
  if (std::istream::traits_type::eq_int_type(second, std::istream::traits_type::eof())) {
    input.unget();  // fewer than two bytes: nothing is read
    if (g_readDepth > 0) input.setstate(std::ios::failbit);
    return;
  }
  // In little-endian UTF-16 '{' is 7B 00, so the second byte gives it away; in big-endian it is
  // the first.
  if (first == '\0' || std::istream::traits_type::to_char_type(second) == '\0') {
    Report("File is not in UTF-8, not parsing.");
    input.unget();
    if (g_readDepth > 0) input.setstate(std::ios::failbit);
    return;
  }
  input.unget();

  char c;
  // Bytes that start no value are passed over until one does, so leading junk does not stop the
  // reading. When the input ends first, the value keeps what it held.
  while (input.good() && input.get(c)) {
    if (c == '"') {
      // The value becomes an empty string up front, because readString stores nothing when the
      // closing quote is absent.
      setString(std::string());
      readString(input, *this);
      return;
    }
    if (c == '{' || c == '[') {
      if (RefuseDeeperLevel(input)) return;
      DepthGuard depth;
      if (c == '{') {
        // An empty object goes in first and readObject fills it in place, so members read before
        // the input breaks off are kept.
        setObject(Object());
        readObject(input, *data.objectValue);
      } else {
        setArray(Array());
        readArray(input, *data.arrayValue);
      }
      return;
    }
    if (c == kNull[0]) {
      bool ended = false;
      if (ReadLiteralRest(input, kNull, ended)) {
        setNull();
        return;
      }
      Report(ended ? "json input ends incorrectly" : "invalid characters found");
      continue;
    }
    if (c == kTrue[0] || c == kFalse[0]) {
      const std::string& literal = c == kTrue[0] ? kTrue : kFalse;
      bool ended = false;
      if (ReadLiteralRest(input, literal, ended)) {
        setBoolean(c == kTrue[0]);
        return;
      }
      continue;
    }
    if (c == '-' || IsDecimalDigit(c)) {
      input.unget();
      readNumber(input, *this);
      return;
    }
    if (isWhiteSpace(c)) continue;
    Report(std::string("Invalid character found: '") + c + "'");
  }
}

void Value::readString(std::istream& input, Value& result) {
  std::string collected;
  char c;
  while (input.get(c)) {
    if (c == '"') {
      result.setString(collected);
      return;
    }
    if (c != '\\') {
      collected += c;
      continue;
    }
    char escape;
    if (!input.get(escape)) break;
    switch (escape) {
      case '"':
      case '/':
      case '\\': collected += escape; break;
      case 'b': collected += '\b'; break;
      case 'f': collected += '\f'; break;
      case 'n': collected += '\n'; break;
      case 'r': collected += '\r'; break;
      case 't': collected += '\t'; break;
      case 'u': {
        std::string digits;
        bool spoiled = false;
        // Up to four bytes are taken whatever they are. One that is not a hex digit spoils the
        // escape, which then adds nothing, though the bytes stay consumed.
        for (int i = 0; i < 4; ++i) {
          char digit;
          if (!input.get(digit)) break;
          if (isHexDigit(digit)) {
            digits += digit;
          } else {
            Report("Invalid \\u character, skipping it.");
            spoiled = true;
          }
        }
        if (!spoiled && digits.size() == 4) {
          // The digits 00e9 give 0xE9, which encodeToUTF8 turns into the bytes C3 A9.
          const char32_t codePoint = static_cast<char32_t>(std::strtoul(digits.c_str(), nullptr, 16));
          collected += Convert::encodeToUTF8(std::u32string(1, codePoint));
        }
        break;
      }
      default: break;  // an unknown escape is dropped with its letter
    }
  }
  // No closing quote: the target keeps what it held.
}

// Gathers the characters of a number into text and converts at the end: plain digits make an
// INTEGER, a '.' or an exponent a DOUBLE. So 12 is an integer, while 1e3 becomes the double 1000.
void Value::readNumber(std::istream& input, Value& result) {
  char c;
  if (!input.get(c)) return;
  if (c == '0' && input.peek() == '0') {
    result.setInt(0);
    return;
  }
  // The peek after a lone 0 at the end of the input sets eofbit; it is cleared so that unget works
  // and the 0 is read again below.
  input.clear(input.rdstate() & ~std::ios::eofbit);
  input.unget();

  std::string text;
  bool fraction = false;
  bool exponent = false;
  while (input.get(c)) {
    if (c == '-') {
      if (text.empty()) {
        text += c;
      } else {
        Report(std::string("Expected a digit, '.', 'e' or 'E', got '") + c + "' instead, ignoring it.");
      }
    } else if (IsDecimalDigit(c)) {
      text += c;
    } else if (c == '.') {
      if (!fraction && !exponent) {
        text += c;
        fraction = true;
      }
    } else if (c == 'e' || c == 'E') {
      if (!exponent) {
        text += c;
        exponent = true;
        // A sign inside a number counts only right behind the e: 1e-3 is taken whole here, since
        // the '-' branch above would drop the sign.
        const std::istream::int_type next = input.peek();
        if (next == '+' || next == '-') {
          input.get(c);
          text += c;
        }
      }
    } else {
      // The comma, bracket or space behind the number goes back, because readObject and readArray
      // look for their separator after the value.
      input.unget();
      break;
    }
  }

  std::istringstream number(text);
  if (fraction || exponent) {
    double value = 0.0;
    number >> value;
    result.setDouble(value);
  } else {
    int value = 0;
    // An integer too large for int is stored as the nearest limit, 2147483647 for 3000000000:
    // stream extraction clamps, and only this local stream gets the failbit. Text without digits
    // gives 0.
    number >> value;
    result.setInt(value);
  }
}

// Runs from behind the '{' to its '}'. A full round takes a key, a colon and a value, then skips
// to the next comma or closing brace; when the input ends early, the members so far remain.
void Value::readObject(std::istream& input, Object& result) {
  char c;
  while (input.get(c)) {
    if (c == '}') return;
    if (isWhiteSpace(c)) continue;
    if (c != '"') {
      Report(std::string("Expected '\"', got '") + c + "', ignoring it.");
      continue;
    }
    Value key(std::string{});
    readString(input, key);
    char next;
    if (!readToNonWhiteSpace(input, next)) return;
    if (next != ':') continue;  // no colon: the key is dropped
    if (!readToNonWhiteSpace(input, next)) return;
    input.unget();
    // A repeated key reaches the same member, so {"a": 1, "a": 2} ends with 2.
    result[key.getString()].loadFromStream(input);
    // Pass over the rest of the value, starting with its first byte.
    char passed = next;
    // After a nested value the stream already stands behind its closing bracket, so a ',' or '}'
    // found here belongs to this object. For {"a": 7} next is '7', then the '}' is read and the
    // object ends.
    while (passed != ',' && passed != '}') {
      if (!input.get(passed)) return;
    }
    if (passed == '}') return;
  }
}

// Reads elements from behind the '[' much as readObject reads members, with the Value placed in
// the array first and filled there. A comma before the ']' adds no element: [1,] has one.
void Value::readArray(std::istream& input, Array& result) {
  char c;
  while (input.get(c)) {
    if (c == ']') return;
    if (isWhiteSpace(c)) continue;
    input.unget();
    result.push_back(Value());
    // UNSET tells an element for which nothing was stored from one that read the word null: the
    // first is taken out again below, the second stays.
    result.back().markUnset();
    result.back().loadFromStream(input);
    if (result.back().type == UNSET) result.pop_back();
    char passed = c;
    while (passed != ',' && passed != ']') {
      if (!input.get(passed)) return;
    }
    if (passed == ']') return;
  }
}

bool Value::readToNonWhiteSpace(std::istream& input, char& currentCharacter) {
  while (input.get(currentCharacter)) {
    if (!isWhiteSpace(currentCharacter)) return true;
  }
  return false;
}

bool Value::isHexDigit(char digit) { return kDigits.find(digit) != std::string::npos && digit != '\0'; }

bool Value::isWhiteSpace(char whiteSpace) {
  return whiteSpace == '\t' || whiteSpace == '\n' || whiteSpace == '\r' || whiteSpace == ' ';
}

// ---------------------------------------------------------------- writing

std::string Value::escapeMinimumCharacters(const std::string& str) {
  std::string result;
  result.reserve(str.size());
  for (char c : str) {
    switch (c) {
      case '"': result += "\\\""; break;
      case '\\': result += "\\\\"; break;
      case '\b': result += "\\b"; break;
      case '\f': result += "\\f"; break;
      case '\n': result += "\\n"; break;
      case '\r': result += "\\r"; break;
      case '\t': result += "\\t"; break;
      default:
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
        // pass as control characters.
        if (static_cast<unsigned char>(c) <= 0x1F) {
          result += escapeToUnicode(c);
        } else {
          result += c;
        }
    }
  }
  return result;
}

std::string Value::escapeAllCharacters(const std::string& str) {
  std::string result;
  for (char c : str) {
    if (c == '/') {
      result += "\\/";
    } else {
      result += escapeMinimumCharacters(std::string(1, c));
    }
  }
  return result;
}

std::string Value::escapeToUnicode(char charToEscape) {
  const unsigned char byte = static_cast<unsigned char>(charToEscape);
  // Only control characters have a result here; others give an empty string. Byte 0x1F ends in
  // "1f": high half 1, low half 15.
  if (byte > 0x1F) return std::string();
  static const char kHex[] = "0123456789abcdef";
  std::string result = "\\u00";
  result += kHex[byte >> 4];
  result += kHex[byte & 0x0F];
  return result;
}

// The stream's buffer is exchanged for the time of the call. The filters are locals, so the old
// buffer must be back in place before they go out of scope, or the stream would point at a dead
// object.
void Value::writeToStream(std::ostream& output, bool indent, bool escapeAll) const {
  if (indent) {
    if (escapeAll) {
      OutputFilter<SolidusEscaper> solidus(output.rdbuf());
      output.rdbuf(&solidus);
      output << *this;
      output.rdbuf(solidus.getDestination());
    } else {
      output << *this;
    }
    return;
  }
  OutputFilter<IndentCanceller> canceller(output.rdbuf());
  output.rdbuf(&canceller);
  if (escapeAll) {
    // SolidusEscaper sits in front here: characters pass it, then the canceller, then the real
    // buffer. Removal goes in the reverse order, each filter handing back the buffer it was put
    // over.
    OutputFilter<SolidusEscaper> solidus(output.rdbuf());
    output.rdbuf(&solidus);
    output << *this;
    output.rdbuf(solidus.getDestination());
  } else {
    output << *this;
  }
  output.rdbuf(canceller.getDestination());
}

void Value::writeToFile(const std::string& filePath, bool indent, bool escapeAll) const {
  std::ofstream file(filePath, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!file.is_open()) {
    Report("Failed to open file to write the json into: " + filePath);
    return;
  }
  // The exchange of buffers goes through std::ostream&, so the file's own filebuf is not replaced
  // and close() below still flushes and closes it.
  writeToStream(file, indent, escapeAll);
  file.close();
}

std::ostream& operator<<(std::ostream& output, const Value& v) {
  switch (v.type) {
    case Value::STRING: output << '"' << Value::escapeMinimumCharacters(*v.data.stringValue) << '"'; break;
    case Value::INTEGER: output << *v.data.intValue; break;
    case Value::DOUBLE: output << *v.data.doubleValue; break;
    case Value::OBJECT: output << *v.data.objectValue; break;
    case Value::ARRAY: output << *v.data.arrayValue; break;
    case Value::BOOLEAN: output << (*v.data.boolValue ? kTrue : kFalse); break;
    case Value::NULL_VALUE: output << kNull; break;
    case Value::UNSET: break;
  }
  return output;
}

namespace {

// A container in the indented form: `open`, one element a line indented one
// level deeper, `close`; an empty one as the two brackets alone.
template <typename Container, typename Print>
std::ostream& PrintIndented(std::ostream& output, const Container& items, char open, char close, Print print) {
  if (items.empty()) {
    output << open << close;
    return output;
  }
  output << open << std::endl;
  // Each open container adds one Indenter, so a line three levels deep passes three of them and
  // gets three TABs. [1,2] becomes four lines: the '[', TAB and 1 with a comma, TAB and 2, the
  // ']'.
  OutputFilter<Indenter> indent(output.rdbuf());
  output.rdbuf(&indent);
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it != items.begin()) output << ',' << std::endl;
    print(*it);
  }
  // The filter comes off before the last line end, so that the closing bracket stands one level
  // further out than the elements.
  output.rdbuf(indent.getDestination());
  output << std::endl << close;
  return output;
}

}  // namespace

std::ostream& operator<<(std::ostream& output, const Array& a) {
  return PrintIndented(output, a, '[', ']', [&](const Value& v) { output << v; });
}

std::ostream& operator<<(std::ostream& output, const Object& o) {
  // std::map iterates in key order, so members come out sorted, not as they were inserted.
  return PrintIndented(output, o, '{', '}', [&](const Object::value_type& member) {
    output << '"' << Value::escapeMinimumCharacters(member.first) << "\" : " << member.second;
  });
}

// ---------------------------------------------------------------- containers

bool operator==(const Array& lhs, const Array& rhs) {
  return lhs.size() == rhs.size() && std::equal(lhs.begin(), lhs.end(), rhs.begin());
}

bool operator<(const Array& lhs, const Array& rhs) {
  return std::lexicographical_compare(lhs.begin(), lhs.end(), rhs.begin(), rhs.end());
}

bool operator==(const Object& lhs, const Object& rhs) {
  if (lhs.size() != rhs.size()) return false;
  // Both maps are sorted by key, so equal objects line up pair by pair and one pass is enough.
  for (auto l = lhs.begin(), r = rhs.begin(); l != lhs.end(); ++l, ++r) {
    if (l->first != r->first || l->second != r->second) return false;
  }
  return true;
}

bool operator<(const Object& lhs, const Object& rhs) {
  return std::lexicographical_compare(
      lhs.begin(), lhs.end(), rhs.begin(), rhs.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second < b.second;
      });
}

// ---------------------------------------------------------------- filters

std::streambuf::int_type Indenter::operator()(std::streambuf& destination, std::streambuf::int_type character) {
  const char c = std::streambuf::traits_type::to_char_type(character);
  if (atStartOfLine && c != '\n') destination.sputc('\t');
  atStartOfLine = c == '\n';
  return Send(destination, character);
}

std::streambuf::int_type IndentCanceller::operator()(std::streambuf& destination,
                                                     std::streambuf::int_type character) {
  const char c = std::streambuf::traits_type::to_char_type(character);
  if (c == '"') {
    // Outside a string a quote opens one. Inside, it closes the string unless an escaping
    // backslash came right before: in "a\"b" the middle quote leaves inString true.
    inString = !inString || afterBackSlash;
    afterBackSlash = false;
    return Send(destination, character);
  }
  if (inString) {
    // The second of two backslashes is itself escaped, so it does not escape the quote after it.
    afterBackSlash = c == '\\' && !afterBackSlash;
    // 0 is not end-of-file, so the stream takes the character as written although nothing was
    // sent. Dropping these inside a string loses no text, as the writer has already turned them
    // into \t, \n and \r.
    if (c == '\t' || c == '\n' || c == '\r') return 0;
    return Send(destination, character);
  }
  afterBackSlash = false;
  if (c == '\t' || c == '\n' || c == '\r' || c == ' ') return 0;
  return Send(destination, character);
}

std::streambuf::int_type SolidusEscaper::operator()(std::streambuf& destination,
                                                    std::streambuf::int_type character) {
  const char c = std::streambuf::traits_type::to_char_type(character);
  if (c == '"') {
    inString = !inString || afterBackSlash;
    afterBackSlash = false;
    return Send(destination, character);
  }
  if (inString) {
    // A slash already behind an escaping backslash passes unchanged, so it is not escaped twice.
    if (c == '/' && !afterBackSlash) {
      destination.sputn("\\/", 2);
      afterBackSlash = false;
      return 0;
    }
    afterBackSlash = c == '\\' && !afterBackSlash;
    return Send(destination, character);
  }
  afterBackSlash = false;
  return Send(destination, character);
}

// ---------------------------------------------------------------- UTF-8

namespace Convert {

// The lead byte carries the length and the top bits, each further byte six more bits. 0x20AC gives
// E2 82 AC. Values up to 0x7FFFFFFF are encoded, the largest in six bytes.
std::string encodeToUTF8(const std::u32string& utf32String) {
  std::string result;
  for (char32_t c : utf32String) {
    auto continuation = [&](int shift) { result += static_cast<char>(0x80 | ((c >> shift) & 0x3F)); };
    if (c < 0x80) {
      result += static_cast<char>(c);
    } else if (c < 0x800) {
      result += static_cast<char>(0xC0 | (c >> 6));
      continuation(0);
    } else if (c < 0x10000) {
      result += static_cast<char>(0xE0 | (c >> 12));
      continuation(6);
      continuation(0);
    } else if (c < 0x200000) {
      result += static_cast<char>(0xF0 | (c >> 18));
      continuation(12);
      continuation(6);
      continuation(0);
    } else if (c < 0x4000000) {
      result += static_cast<char>(0xF8 | (c >> 24));
      continuation(18);
      continuation(12);
      continuation(6);
      continuation(0);
    } else if (c < 0x80000000u) {
      result += static_cast<char>(0xFC | (c >> 30));
      continuation(24);
      continuation(18);
      continuation(12);
      continuation(6);
      continuation(0);
    }
    // Larger values have no encoding and are left out.
  }
  return result;
}

// Reverses encodeToUTF8: the lead byte tells the length, its low bits start the value and each
// further byte shifts in six. C3 A9 gives 3, then 3 * 64 + 41 = 233, which is 0xE9. A byte below
// 0xC0 stands for itself.
std::u32string decodeUTF8(const std::string& utf8String) {
  std::u32string result;
  std::size_t i = 0;
  while (i < utf8String.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8String[i]);
    std::size_t length = 1;
    char32_t value = lead;
    if (lead >= 0xFC) {
      length = 6;
      value = lead & 0x01;
    } else if (lead >= 0xF8) {
      length = 5;
      value = lead & 0x03;
    } else if (lead >= 0xF0) {
      length = 4;
      value = lead & 0x07;
    } else if (lead >= 0xE0) {
      length = 3;
      value = lead & 0x0F;
    } else if (lead >= 0xC0) {
      length = 2;
      value = lead & 0x1F;
    }
    if (i + length > utf8String.size()) break;  // a cut-off sequence ends the text
    for (std::size_t k = 1; k < length; ++k) {
      value = (value << 6) | (static_cast<unsigned char>(utf8String[i + k]) & 0x3F);
    }
    result += value;
    i += length;
  }
  return result;
}

}  // namespace Convert

}  // namespace JsonBox
