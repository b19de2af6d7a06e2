/*
 * Checks a JSON value type, its lenient reader, its writer and its UTF-8 conversion by comparing
 * small inputs with exact results. Parse, Compact and Indented turn texts into values and back, so
 * a test can state both sides as strings. The reader reports problems on std::cout, so tests that
 * compare diagnostics must have a StdoutCapture in place before the read starts. BoundedText and
 * BoundedRead put a limit on the reader's steps, which turns an endless loop into an ordinary test
 * failure.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/JsonBox.h"
#include "Support/TestSupport.h"

using JsonBox::Array;
using JsonBox::Object;
using JsonBox::Value;

namespace {

// Everything written to std::cout while it lives (the reader's diagnostics).
class StdoutCapture {
 public:
  // text_ is declared before saved_, so its buffer exists by the time it is handed to std::cout.
  // Reordering the members would break that.
  StdoutCapture() : saved_(std::cout.rdbuf(text_.rdbuf())) {}
  // Runs before text_ is destroyed, so std::cout is not left with a dead buffer. Nested captures
  // must end in reverse order, which scopes ensure.
  ~StdoutCapture() { std::cout.rdbuf(saved_); }
  std::string Text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* saved_;
};

std::string Compact(const Value& v) {
  std::ostringstream out;
  v.writeToStream(out, false, false);
  return out.str();
}

std::string Indented(const Value& v) {
  std::ostringstream out;
  v.writeToStream(out, true, false);
  return out.str();
}

// The value starts as null, so an input that yields nothing reads as null. Use a value of your own
// to show that a read left it unchanged. Diagnostics are swallowed even when the caller does not
// ask for them.
Value Parse(const std::string& text, std::string* diagnostics = nullptr) {
  StdoutCapture capture;
  Value v;
  v.loadFromString(text);
  if (diagnostics) *diagnostics = capture.Text();
  return v;
}

// A text handed to the reader one character at a time, each character
// taken, looked at or put back counted as a step: past its limit the text
// reads as ended, so a reader that would go round without end stops, and
// the buffer knows it ran out.
class BoundedText : public std::streambuf {
 public:
  // limit is the number of steps that succeed; the one after it marks the text as run out.
  BoundedText(const std::string& text, std::size_t limit) : text_(text), limit_(limit) {}
  bool RanOut() const { return ranOut_; }

 protected:
  // No get area is ever set, so the stream has to come here for every look at a character, which
  // is what makes the steps countable. Step comes first in the condition: a look at the end of the
  // text costs a step as well, so a reader that keeps polling there runs out too.
  int_type underflow() override {
    if (!Step() || at_ >= text_.size()) return traits_type::eof();
    return traits_type::to_int_type(text_[at_]);
  }
  // Takes a character as a look plus a move, for one step in total. At the end the position stays
  // put.
  int_type uflow() override {
    const int_type c = underflow();
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++at_;
    return c;
  }
  // The argument is ignored: the position goes back by one and the text itself does not change. At
  // the start there is nothing to put back.
  int_type pbackfail(int_type) override {
    if (!Step() || at_ == 0) return traits_type::eof();
    --at_;
    return traits_type::to_int_type(text_[at_]);
  }

 private:
  // Once the limit is met ranOut_ stays set, since steps_ no longer grows, and every later call
  // fails.
  bool Step() {
    if (steps_ == limit_) ranOut_ = true;
    else ++steps_;
    return !ranOut_;
  }
  std::string text_;
  std::size_t at_ = 0;
  std::size_t limit_;
  std::size_t steps_ = 0;
  bool ranOut_ = false;
};

// One read of a text, at most 64 steps for each of its characters.
struct BoundedRead {
  // The + 1 leaves room for meeting the end: a text of 3 characters gets 64 x 4 = 256 steps. The
  // capture ends with the constructor, so the object can be kept without holding on to std::cout.
  explicit BoundedRead(const std::string& text) : buffer(text, 64 * (text.size() + 1)) {
    std::istream in(&buffer);
    StdoutCapture capture;
    value.loadFromStream(in);
    diagnostics = capture.Text();
    ended = !buffer.RanOut();
  }
  BoundedText buffer;
  Value value;
  std::string diagnostics;
  bool ended = false;
};

// A text's bytes, the unprintable ones as \xNN.
std::string Shown(const std::string& text) {
  std::string out;
  // As unsigned char, a byte such as 0xC3 prints as \xC3; a negative char would be widened to more
  // digits.
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // An escape takes four characters and the terminator.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

TEST(JsonValue, GettersNeverConvert) {
  Value null;
  EXPECT_TRUE(null.isNull());
  EXPECT_EQ(null.getType(), Value::NULL_VALUE);
  EXPECT_EQ(null.getString(), "");
  EXPECT_TRUE(null.getObject().empty());
  EXPECT_TRUE(null.getArray().empty());

  // A getter for another type gives that type's empty value: the double of an integer 5 is 0.0,
  // not 5.0.
  EXPECT_EQ(Value(5).getDouble(), 0.0);
  EXPECT_EQ(Value(2.5).getInt(), 0);
  // Also shows that a literal becomes a string: had the pointer been converted to bool, this would
  // be true.
  EXPECT_FALSE(Value("true").getBoolean());
  EXPECT_TRUE(Value(true).getBoolean());
  EXPECT_EQ(Value(std::string("x")).getString(), "x");

  // A setter changes the type along with the content.
  Value v(1);
  v.setString("text");
  EXPECT_TRUE(v.isString());
  v.setDouble(1.5);
  EXPECT_TRUE(v.isDouble());
  EXPECT_EQ(v.getDouble(), 1.5);
  v.setNull();
  EXPECT_TRUE(v.isNull());
}

TEST(JsonValue, SubscriptsReshapeTheValue) {
  // A string subscript turns the integer into an object, which loses the 7, and adds the missing
  // key with a null. A bare v["b"] therefore grows the object even though nothing is assigned.
  Value v(7);
  Value& a = v["a"];
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(v.isObject());
  EXPECT_EQ(v.getObject().size(), 1u);
  v["b"];
  EXPECT_EQ(v.getObject().size(), 2u);

  Value n0;
  // The explicit std::size_t picks the array subscript; a plain 0 is also a null pointer constant
  // and could match the string one.
  EXPECT_TRUE(n0[std::size_t{0}].isNull());
  EXPECT_EQ(n0.getArray().size(), 1u);
  Value n3;
  // Index 3 of a null makes an array of four, with nulls in places 0 to 2.
  n3[std::size_t{3}] = Value(9);
  ASSERT_EQ(n3.getArray().size(), 4u);
  EXPECT_EQ(n3.getArray()[3].getInt(), 9);
  EXPECT_TRUE(n3.getArray()[0].isNull());

  Value two(Array(2, Value(1)));
  two[std::size_t{1}] = Value(5);
  // An index equal to the size appends one null and keeps the elements before it.
  two[std::size_t{2}];
  ASSERT_EQ(two.getArray().size(), 3u);
  EXPECT_EQ(two.getArray()[1].getInt(), 5);
  EXPECT_TRUE(two.getArray()[2].isNull());
}

TEST(JsonValue, ObjectKeysIterateInByteOrder) {
  Value v;
  for (const char* key : {"b", "a", "B", "ab"}) v[key] = Value(1);
  std::vector<std::string> keys;
  for (const auto& member : v.getObject()) keys.push_back(member.first);
  // B (0x42) sorts before a (0x61), and a key sorts before a longer one that it begins, whatever
  // the order of insertion.
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "ab", "b"}));
}

TEST(JsonValue, CopiesAreDeep) {
  Value source;
  source["list"][std::size_t{0}] = Value("x");
  Value copy(source);
  copy["list"][std::size_t{0}] = Value("changed");
  copy["extra"] = Value(1);
  EXPECT_EQ(source.getObject().size(), 1u);
  EXPECT_EQ(source["list"].getArray()[0].getString(), "x");

  Value& self = source;
  // Assignment to itself must not drop the content before it has been copied.
  source = self;
  EXPECT_EQ(source["list"].getArray()[0].getString(), "x");

  // Assigning a member of the value to the value itself.
  Value outer;
  outer["inner"]["n"] = Value(3);
  // The source lives inside the target, so its content has to be secured before the old object
  // goes. Afterwards outer is what inner was, and n is at the top.
  outer = outer["inner"];
  EXPECT_EQ(outer["n"].getInt(), 3);
}

TEST(JsonValue, ComparisonsStayWithinOneType) {
  Value one(1), oneDouble(1.0);
  // Between an integer and a double everything but != is false, so <= cannot be replaced here by
  // the negation of >.
  EXPECT_FALSE(one == oneDouble);
  EXPECT_TRUE(one != oneDouble);
  EXPECT_FALSE(one < oneDouble);
  EXPECT_FALSE(one > oneDouble);
  EXPECT_FALSE(one <= oneDouble);
  EXPECT_FALSE(one >= oneDouble);

  EXPECT_TRUE(Value("a") < Value("b"));
  EXPECT_FALSE(Value("a") < Value("a"));
  EXPECT_TRUE(Value("a") <= Value("a"));
  EXPECT_TRUE(Value(false) < Value(true));
  EXPECT_FALSE(Value() < Value());
  EXPECT_TRUE(Value() == Value());

  Array shortArray;
  shortArray.push_back(Value(1));
  shortArray.push_back(Value(2));
  Array longArray = shortArray;
  longArray.push_back(Value(0));
  // [1,2] comes before [1,2,0]: where one array begins the other, the shorter is less.
  EXPECT_TRUE(Value(shortArray) < Value(longArray));
  EXPECT_TRUE(Value(Array()) == Value(Array()));

  Object a, b;
  a["k"] = Value(1);
  b["k"] = Value(2);
  EXPECT_TRUE(Value(a) < Value(b));
  EXPECT_FALSE(Value(a) == Value(b));
}

TEST(JsonValue, ArrayAtChecksTheRange) {
  Array three(3, Value(4));
  // 3 is one past the last index. Unlike the subscript of a Value, at throws and the array keeps
  // its size.
  EXPECT_THROW(three.at(3), std::out_of_range);
  EXPECT_EQ(three.size(), 3u);
  EXPECT_EQ(three[2].getInt(), 4);
}

struct ReadCase {
  const char* text;
  const char* compact;      // the value read, written compact; "" for "unchanged" below
  const char* diagnostics;  // lines on the standard output
};

TEST(JsonReader, LenientReadingTable) {
  const ReadCase cases[] = {
      {" { \"a\" : 1 } ", "{\"a\":1}", ""},
      {"[1,,2]", "[1,2]", "Invalid character found: ','\n"},
      {"[x,1]", "[1]", "Invalid character found: 'x'\nInvalid character found: ','\n"},
      {"[x]", "[]", "Invalid character found: 'x'\nInvalid character found: ']'\n"},
      {"{\"a\" 1}", "{}", ""},
      {"[1,]", "[1]", ""},
      {"{\"a\":1,}", "{\"a\":1}", ""},
      {"{x\"a\":1}", "{\"a\":1}", "Expected '\"', got 'x', ignoring it.\n"},
      {"{\"a\":1,\"a\":2}", "{\"a\":2}", ""},
      {"12", "12", ""},
      {"-7", "-7", ""},
      {"1.2.3", "1.23", ""},
      {"1e5", "100000", ""},
      {"2E+3", "2000", ""},
      {"1-2", "12", "Expected a digit, '.', 'e' or 'E', got '-' instead, ignoring it.\n"},
      {"- ", "0", ""},
      {"3000000000", "2147483647", ""},
      {"-3000000000", "-2147483648", ""},
      {"1 2", "1", ""},
      {"true", "true", ""},
      {"false ", "false", ""},
      {"null", "null", ""},
      {"\"\\u00e9\"", "\"\xC3\xA9\"", ""},
      {"\"a\\u00g9b\"", "\"ab\"", "Invalid \\u character, skipping it.\n"},
      {"\"a\\xb\"", "\"ab\"", ""},
      {"\"open", "\"\"", ""},
      {"\"q\\\"\\/\\\\\\b\\f\\n\\r\\t\"", "\"q\\\"/\\\\\\b\\f\\n\\r\\t\"", ""},
      {"[\"\\ud83d\\ude00\"]", "[\"\xED\xA0\xBD\xED\xB8\x80\"]", ""},
      {"?1", "1", "Invalid character found: '?'\n"},
  };
  for (const ReadCase& c : cases) {
    std::string diagnostics;
    Value v = Parse(c.text, &diagnostics);
    EXPECT_EQ(Compact(v), c.compact) << "input: " << c.text;
    EXPECT_EQ(diagnostics, c.diagnostics) << "input: " << c.text;
  }
}

TEST(JsonReader, NumbersKeepTheirTypes) {
  EXPECT_TRUE(Parse("12").isInteger());
  EXPECT_TRUE(Parse("1.5").isDouble());
  EXPECT_TRUE(Parse("1e5").isDouble());
  EXPECT_EQ(Parse("1e5").getDouble(), 100000.0);

  // Two zeros: an integer, and the second zero stays in the stream.
  std::istringstream in("00");
  Value v;
  v.loadFromStream(in);
  EXPECT_TRUE(v.isInteger());
  // Had the reader taken the second zero, this would be the end of the stream.
  EXPECT_EQ(in.get(), '0');
}

TEST(JsonReader, BrokenLiteralsLeaveTheValueUnchanged) {
  const struct {
    const char* text;
    const char* diagnostics;
  } cases[] = {
      {"tru", ""},
      {"nul", "json input ends incorrectly\n"},
      {"nulx", "invalid characters found\n"},
  };
  for (const auto& c : cases) {
    StdoutCapture capture;
    // Starts at 42 rather than null, so an untouched value can be told from one that was set to
    // null.
    Value v(42);
    v.loadFromString(c.text);
    EXPECT_EQ(v.getInt(), 42) << c.text;
    EXPECT_EQ(capture.Text(), c.diagnostics) << c.text;
  }
}

TEST(JsonReader, RefusesUtf16AndUtf32Text) {
  // The lengths are given because the texts contain NUL bytes, at which a plain literal would be
  // cut. They are the starts of UTF-16 texts with the low byte first and with the high byte first.
  for (const std::string& text : {std::string("{\0\"\0", 4), std::string("\0{", 2)}) {
    StdoutCapture capture;
    Value v(1);
    v.loadFromString(text);
    EXPECT_EQ(v.getInt(), 1);
    EXPECT_EQ(capture.Text(), "File is not in UTF-8, not parsing.\n");
  }
}

TEST(JsonReader, DeepNestingEndsWithADiagnostic) {
  // Within the limit everything is read.
  const int fine = Value::kMaxNestingDepth;
  std::string ok = std::string(fine, '[') + "1" + std::string(fine, ']');
  std::string diagnostics;
  Value shallow = Parse(ok, &diagnostics);
  EXPECT_EQ(diagnostics, "");
  // Goes down one array per level; each has a single element, and the innermost holds the 1.
  const Value* inner = &shallow;
  for (int i = 0; i < fine; ++i) {
    ASSERT_TRUE(inner->isArray());
    ASSERT_EQ(inner->getArray().size(), 1u);
    inner = &inner->getArray()[0];
  }
  EXPECT_EQ(inner->getInt(), 1);

  // Far beyond it: one line, no stack overflow, and the text after the
  // document is not read.
  std::string deep = std::string(200000, '[') + std::string(200000, ']');
  std::istringstream in(deep);
  StdoutCapture capture;
  // The constructor reads at once, so the capture has to stand before it.
  Value v(in);
  EXPECT_EQ(capture.Text(), "JSON nesting deeper than " + std::to_string(Value::kMaxNestingDepth) +
                                " levels, not reading further.\n");
  EXPECT_TRUE(v.isArray());

  std::string objects;
  // The same limit for objects. They are left unclosed, so the check looks for the nesting message
  // within the output instead of comparing all of it.
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  std::string objectDiagnostics;
  Value o = Parse(objects, &objectDiagnostics);
  EXPECT_TRUE(o.isObject());
  EXPECT_NE(objectDiagnostics.find("nesting deeper"), std::string::npos);
}

// Each text gets a read of its own, bounded in steps, and its own verdict:
// the read ends before the bound.
TEST(JsonReader, EveryMalformedTextEndsTheRead) {
  // A NUL inside an array or object used to leave its ',' or ':' where it
  // was, to be met again without end.
  {
    // The explicit length keeps the NUL in the text.
    BoundedRead array(std::string("[,\0", 3));
    EXPECT_TRUE(array.ended);
    EXPECT_TRUE(array.value.isArray());
    EXPECT_EQ(array.diagnostics, "File is not in UTF-8, not parsing.\n");
    BoundedRead member(std::string("{\"a\":\0\0}", 8));
    EXPECT_TRUE(member.ended);
    EXPECT_TRUE(member.value.isObject());
  }
  // Every text of up to four bytes from the characters that steer the
  // reader comes to an end.
  const std::string alphabet("[]{},:\"\\\0 1n", 12);
  std::vector<std::string> unended;
  for (std::size_t length = 1; length <= 4; ++length) {
    // Counts through the texts like an odometer in base 12 whose first digit turns fastest: with
    // two digits, {11,0} is followed by {0,1}. When every digit has wrapped to 0, more stays false
    // and the length is done.
    std::vector<std::size_t> digits(length, 0);
    for (bool more = true; more;) {
      std::string text;
      for (std::size_t d : digits) text += alphabet[d];
      if (!BoundedRead(text).ended) unended.push_back(Shown(text));
      more = false;
      for (std::size_t i = 0; i < length && !more; ++i) {
        if (++digits[i] < alphabet.size()) more = true;
        else digits[i] = 0;
      }
    }
  }
  // Comparing the whole list makes a failure print every text that did not end, in readable form.
  EXPECT_EQ(unended, std::vector<std::string>{}) << "texts whose read did not end";
}

TEST(JsonWriter, IndentedFormUsesTabs) {
  Value v;
  v["b"][std::size_t{0}] = Value(true);
  v["b"][std::size_t{1}] = Value("x/y");
  v["a"] = Value(1);
  // a comes before b although b was set first, as keys are written in their sorted order.
  EXPECT_EQ(Indented(v), "{\n\t\"a\" : 1,\n\t\"b\" : [\n\t\ttrue,\n\t\t\"x/y\"\n\t]\n}");
  EXPECT_EQ(Compact(v), "{\"a\":1,\"b\":[true,\"x/y\"]}");

  std::ostringstream escaped;
  // The third argument decides whether a slash is escaped, in both the compact and the indented
  // form.
  v.writeToStream(escaped, false, true);
  EXPECT_EQ(escaped.str(), "{\"a\":1,\"b\":[true,\"x\\/y\"]}");
  std::ostringstream escapedIndented;
  v.writeToStream(escapedIndented, true, true);
  EXPECT_EQ(escapedIndented.str(), "{\n\t\"a\" : 1,\n\t\"b\" : [\n\t\ttrue,\n\t\t\"x\\/y\"\n\t]\n}");

  std::ostringstream stream;
  stream << v;
  EXPECT_EQ(stream.str(), Indented(v));
}

TEST(JsonWriter, EscapesAndEmptyContainers) {
  EXPECT_EQ(Compact(Value(Object())), "{}");
  EXPECT_EQ(Compact(Value(Array())), "[]");
  // An empty container stays on one line even when indented.
  EXPECT_EQ(Indented(Value(Object())), "{}");
  EXPECT_EQ(Compact(Value("")), "\"\"");
  EXPECT_EQ(Compact(Value(std::string("\x01"))), "\"\\u0001\"");
  // 0x1F is the last control code below the space and is escaped with lower-case digits; 0x7F goes
  // out as it is.
  EXPECT_EQ(Compact(Value(std::string("\x1F\x7F"))), "\"\\u001f\x7F\"");
  EXPECT_EQ(Compact(Value("a\tb c")), "\"a\\tb c\"");
  EXPECT_EQ(Indented(Value("a\tb")), "\"a\\tb\"");
  EXPECT_EQ(Compact(Value("say \"hi\" \\ now")), "\"say \\\"hi\\\" \\\\ now\"");

  Value withSlashKey;
  withSlashKey["k/1"] = Value("\\/");  // a backslash then a slash
  std::ostringstream out;
  withSlashKey.writeToStream(out, false, true);
  // The slash in the key is escaped; the one after the escaped backslash too
  // (that backslash is itself escaped), so nothing is left unescaped.
  EXPECT_EQ(out.str(), "{\"k\\/1\":\"\\\\\\/\"}");

  EXPECT_EQ(Value::escapeAllCharacters("a/b\n"), "a\\/b\\n");
  // A character that needs no escape gives an empty string, not the character itself.
  EXPECT_EQ(Value::escapeToUnicode('A'), "");
}

TEST(JsonWriter, WholeDoublesReadBackAsIntegers) {
  Value v;
  v["d"] = Value(3.0);
  v["e"] = Value(1234567.0);
  v["f"] = Value(0.1);
  // 3.0 is written without a point and so returns as an integer. 1234567.0 is cut to six
  // significant digits, but its point and exponent keep it a double.
  EXPECT_EQ(Compact(v), "{\"d\":3,\"e\":1.23457e+06,\"f\":0.1}");
  Value back = Parse(Compact(v));
  EXPECT_TRUE(back["d"].isInteger());
  EXPECT_EQ(back["d"].getInt(), 3);
  EXPECT_TRUE(back["e"].isDouble());
}

TEST(JsonWriter, RoundTripThroughFiles) {
  vktest::TempDir dir;
  Value v;
  v["name"] = Value("Fernmoor");
  // 2.5 has a fraction, so it comes back as a double. A whole double would return as an integer,
  // and the comparison below would fail across the types.
  v["list"][std::size_t{0}] = Value(2.5);
  v.writeToFile(dir / "v.json", true, false);
  Value back;
  back.loadFromFile(dir / "v.json");
  EXPECT_TRUE(back == v);

  // Neither failure throws: the value keeps its 5, the absent folder is not created for the write,
  // and each call reports one line, in the order of the calls.
  StdoutCapture capture;
  Value untouched(5);
  untouched.loadFromFile(dir / "missing.json");
  v.writeToFile(dir / "no/such/folder/x.json", true, false);
  EXPECT_EQ(untouched.getInt(), 5);
  EXPECT_EQ(capture.Text(), "Failed to open file to load the json: " + (dir / "missing.json") +
                                "\nFailed to open file to write the json into: " +
                                (dir / "no/such/folder/x.json") + "\n");
}

TEST(JsonConvert, Utf8EncodingByCodePoint) {
  // One character for each length from one to four bytes.
  EXPECT_EQ(JsonBox::Convert::encodeToUTF8(U"A\u00e9\u20ac\U0001F600"),
            "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // 0x200000 is the first number that does not fit the 21 bits of a four-byte sequence, so it
  // takes the five-byte form, although it lies beyond Unicode's range.
  EXPECT_EQ(JsonBox::Convert::encodeToUTF8(std::u32string(1, char32_t(0x200000))), "\xF8\x88\x80\x80\x80");
  EXPECT_EQ(JsonBox::Convert::decodeUTF8("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), U"A\u00e9\u20ac\U0001F600");
  // The third byte of the sequence is absent, so the character is dropped and what came before it
  // is kept.
  EXPECT_EQ(JsonBox::Convert::decodeUTF8("A\xE2\x82"), U"A");  // cut off
}
