// The content rules' JSON: what parses and the line of what does not (deep
// nesting too), the typed member reads, localized texts, the Latin-1 and
// UTF-8 conversions, ranges and the writer's exact text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Core/LocalizationManager.h"
#include "Port/Content/Content.h"

namespace {

using Content::JsonKind;
using Content::JsonValue;

// The error pointer may be left out when only the value matters.
JsonValue CjParse(const std::string& text, std::string* error = nullptr) { return Content::ParseJson(text, error); }

// The indent is that of the line the value stands on. The opening brace is written without it, as
// the writer expects that line to be begun already.
std::string CjWrite(const JsonValue& value, int indent = 0) {
  std::ostringstream out;
  Content::WriteJson(out, value, indent);
  return out.str();
}

// Builds the value without the parser, which makes numbers possible that no JSON text can hold,
// such as NaN.
JsonValue CjNumber(double x) {
  JsonValue v;
  v.kind = JsonKind::Number;
  v.number = x;
  return v;
}

// Takes the bytes as they are, so control characters reach the writer without being escaped first.
JsonValue CjString(const std::string& text) {
  JsonValue v;
  v.kind = JsonKind::String;
  v.text = text;
  return v;
}

struct ParseCase {
  const char* name;
  // A std::string and not a char pointer, because one case has a NUL in the middle.
  std::string text;
  const char* error;  // "" when it parses
};

TEST(ContentJson, WhatParsesAndTheLineOfWhatDoesNot) {
  // Lines and columns count from 1, and an unclosed comment is reported one past the last
  // character. In the case with accents the 2 is character 8 but byte 10. The 300,000 brackets
  // must stop at column 257, so the depth limit has to act while reading, not after the whole text
  // was followed down.
  const std::vector<ParseCase> cases = {
      {"trailing comma in an object", "{\"a\": 1,}", ""},
      {"trailing comma in an array", "[1, 2,]", ""},
      {"line comment first", "// made by hand\n{\"a\": 1}", ""},
      {"block comment between members", "{\"a\": 1, /* the second */ \"b\": 2}", ""},
      {"the text ends at its NUL", std::string("{}\0{{{", 6), ""},
      {"two values", "{} {}", "JSON syntax error on line 1, column 4: the document root must not be followed by other values"},
      {"empty text", "", "JSON syntax error on line 1, column 1: the document is empty"},
      {"only a comment", "  // nothing\n", "JSON syntax error on line 2, column 1: the document is empty"},
      {"missing comma on the third line", "{\n  \"a\": 1,\n  \"b\": 2 \"c\": 3\n}", "JSON syntax error on line 3, column 10: missing a comma or '}' after an object member"},
      {"block comment never closed", "{\"a\": 1 /* open",
       "JSON syntax error on line 1, column 16: a comment that is not closed, or not a comment"},
      {"NaN is no number", "{\"a\": NaN}", "JSON syntax error on line 1, column 7: invalid value"},
      {"a number beyond the double's range", "{\"a\":\n 1e400}",
       "JSON syntax error on line 2, column 2: number too big to be stored in double"},
      {"the same in many digits", "{\"a\":\n " + std::string(200, '9') + "e300}",
       "JSON syntax error on line 2, column 2: number too big to be stored in double"},
      {"raw control byte in a string", "[\"a\tb\"]",
       "JSON syntax error on line 1, column 4: a control character in a string (write it as an escape such as \\t)"},
      {"256 levels", std::string(256, '[') + std::string(256, ']'), ""},
      {"257 levels", std::string(257, '[') + std::string(257, ']'),
       "JSON syntax error on line 1, column 257: nested deeper than 256 levels"},
      {"300,000 levels", std::string(300000, '['), "JSON syntax error on line 1, column 257: nested deeper than 256 levels"},
      {"too deep on its fourth line", "\n\n\n" + std::string(300000, '{'),
       "JSON syntax error on line 4, column 2: missing a name for object member"},
      {"a column counts characters", "{\"n\u00e9\": 1,\n \"\xC3\xA9t\xC3\xA9\" 2}",
       "JSON syntax error on line 2, column 8: missing a colon after a name of object member"},
      {"a byte-order mark", "\xEF\xBB\xBF{}",
       "JSON syntax error on line 1, column 1: the file begins with a byte-order mark; save it as UTF-8 without one"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker: a parse that succeeds must not write to the error at all, not even to clear it.
    std::string error = "unchanged";
    const JsonValue v = CjParse(c.text, &error);
    if (*c.error == 0) {
      EXPECT_EQ(error, "unchanged");
      EXPECT_NE(v.kind, JsonKind::Null);
    } else {
      EXPECT_EQ(error, c.error);
      // A failed parse gives a null value without children, so a caller cannot pick up half a
      // tree.
      EXPECT_EQ(v.kind, JsonKind::Null);
      EXPECT_TRUE(v.items.empty() && v.members.empty());
    }
  }
}

TEST(ContentJson, TheTreeKeepsOrderRepeatsAndBytes) {
  // The repeated "id" and the escaped NUL are legal JSON, and the tree has to carry both.
  const JsonValue v = CjParse("{\"id\": \"first\", \"n\": [1, 2.5, true, null], \"id\": \"second\", \"s\": \"a\\u0000b\\u00e9\"}");
  ASSERT_EQ(v.kind, JsonKind::Object);
  ASSERT_EQ(v.members.size(), 4u);
  // The second "id" is still there at its place in the order, while Find returns the first one.
  EXPECT_EQ(v.members[2].first, "id");
  ASSERT_NE(v.Find("id"), nullptr);
  EXPECT_EQ(v.Find("id")->text, "first");
  const JsonValue& n = *v.Find("n");
  ASSERT_EQ(n.items.size(), 4u);
  EXPECT_EQ(n.items[1].number, 2.5);
  EXPECT_EQ(n.items[2].kind, JsonKind::Bool);
  EXPECT_EQ(n.items[3].kind, JsonKind::Null);
  // The length is given because the literal would end at its NUL: a, NUL, b and the two bytes of é
  // make 5.
  EXPECT_EQ(v.Find("s")->text, std::string("a\0b\xC3\xA9", 5));
  EXPECT_EQ(v.Find("missing"), nullptr);
  EXPECT_EQ(n.Find("id"), nullptr);  // no object

  // A copy is a tree of its own; a move leaves the source's payload empty.
  JsonValue copy = v;
  // Changes the copy only; had the two shared their members, the original would now read
  // "changed".
  copy.members[0].second.text = "changed";
  EXPECT_EQ(v.Find("id")->text, "first");
  JsonValue moved = std::move(copy);
  EXPECT_TRUE(copy.members.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(moved.Find("id")->text, "changed");
}

// Containers inside containers each get exactly their own members and
// elements, and a parse that fails half-way leaves nothing for the next.
TEST(ContentJson, NestedContainersKeepTheirShape) {
  const std::string text = "{\"a\": [{\"b\": [1, {}], \"c\": []}, [[], [2]], \"s\"], \"d\": {\"e\": {\"f\": \"g\"}}}";
  // The second pass first breaks off a parse with four containers open. The same tree must come
  // out in both passes, so nothing of the failed one may be carried over.
  for (const char* before : {"", "{\"x\": [1, {\"y\": [2, "}) {
    SCOPED_TRACE(before);
    std::string error;
    if (*before != 0) {
      EXPECT_EQ(CjParse(before, &error).kind, JsonKind::Null);
      EXPECT_FALSE(error.empty());
    }
    const JsonValue v = CjParse(text);
    ASSERT_EQ(v.members.size(), 2u);
    const JsonValue& a = *v.Find("a");
    ASSERT_EQ(a.items.size(), 3u);
    ASSERT_EQ(a.items[0].members.size(), 2u);
    const JsonValue& b = *a.items[0].Find("b");
    ASSERT_EQ(b.items.size(), 2u);
    EXPECT_EQ(b.items[0].number, 1);
    // An empty object is still an object, not a null; the empty array below is held to the same.
    EXPECT_TRUE(b.items[1].IsObject() && b.items[1].members.empty());
    EXPECT_TRUE(a.items[0].Find("c")->IsArray() && a.items[0].Find("c")->items.empty());
    ASSERT_EQ(a.items[1].items.size(), 2u);
    EXPECT_TRUE(a.items[1].items[0].items.empty());
    ASSERT_EQ(a.items[1].items[1].items.size(), 1u);
    EXPECT_EQ(a.items[1].items[1].items[0].number, 2);
    EXPECT_EQ(a.items[2].text, "s");
    ASSERT_NE(v.Find("d")->Find("e"), nullptr);
    EXPECT_EQ(v.Find("d")->Find("e")->Find("f")->text, "g");
  }
}

// A read of the wrong kind returns false. For single values the caller's variable then keeps what
// it had, which lets defaults be set before reading.
TEST(ContentJson, TypedReadsTakeOnlyTheirKind) {
  const JsonValue v = CjParse(R"({"health": "10", "hidden": 1, "shown": 0, "flag": true, "half": 2.5, "minusHalf": -2.5,
      "big": 1e12, "small": -1e12, "name": "raptor", "num": 3,
      "one": "roar", "mixed": ["a", 2, "b"], "none": 7})");
  float f = 42;
  // "10" is a string: texts are not turned into numbers, and f stays 42.
  EXPECT_FALSE(v.GetFloat("health", f));
  EXPECT_EQ(f, 42);
  EXPECT_TRUE(v.GetFloat("half", f));
  EXPECT_EQ(f, 2.5f);
  bool b = false;
  // Numbers are taken as booleans, 0 as false and 1 as true, but a string is not.
  EXPECT_TRUE(v.GetBool("hidden", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(v.GetBool("shown", b));
  EXPECT_FALSE(b);
  EXPECT_TRUE(v.GetBool("flag", b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(v.GetBool("name", b));
  int i = 0;
  // Halves are rounded away from zero: 2.5 gives 3 and -2.5 gives -3, where cutting off would give
  // 2 and -2.
  EXPECT_TRUE(v.GetInt("half", i));
  EXPECT_EQ(i, 3);
  EXPECT_TRUE(v.GetInt("minusHalf", i));
  EXPECT_EQ(i, -3);
  // Beyond the 32-bit range the reads hold to it.
  EXPECT_TRUE(v.GetInt("big", i));
  // 1e12 does not fit an int, and converting it directly would be undefined behaviour in C++, so
  // the read has to limit the value first.
  EXPECT_EQ(i, std::numeric_limits<int>::max());
  EXPECT_TRUE(v.GetInt("small", i));
  EXPECT_EQ(i, std::numeric_limits<int>::min());
  EXPECT_FALSE(v.GetInt("health", i));
  std::string s = "kept";
  EXPECT_FALSE(v.GetString("num", s));
  EXPECT_EQ(s, "kept");
  EXPECT_TRUE(v.GetString("name", s));
  EXPECT_EQ(s, "raptor");

  std::vector<std::string> list = {"old"};
  // An absent member leaves the list alone, but one of the wrong kind empties it, as the next read
  // shows. Both return false, so a caller has to tell them apart by the list.
  EXPECT_FALSE(v.GetStringList("absent", list));
  EXPECT_EQ(list, std::vector<std::string>{"old"});
  EXPECT_FALSE(v.GetStringList("none", list));
  EXPECT_TRUE(list.empty());
  // A single string counts as a list of one.
  EXPECT_TRUE(v.GetStringList("one", list));
  EXPECT_EQ(list, std::vector<std::string>{"roar"});
  // Elements that are not strings are passed over, and the read still succeeds.
  EXPECT_TRUE(v.GetStringList("mixed", list));
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));

  // No read of a value that is no object.
  const JsonValue number = CjNumber(1);
  EXPECT_FALSE(number.GetInt("x", i));
}

TEST(ContentJson, IconColours) {
  // Channels are held to 0 to 255 and cut, not rounded: 300 becomes 255, -5 becomes 0 and 10.9
  // becomes 10. A missing alpha or an element that is no number becomes 255. Fewer than three
  // elements, or no array, is refused.
  struct Case {
    const char* json;
    bool read;
    Content::IconColor colour;
  } cases[] = {
      {R"({"iconColor": [255, 0, 0]})", true, {255, 0, 0, 255}},
      {R"({"iconColor": [300, -5, 10.9, 128]})", true, {255, 0, 10, 128}},
      {R"({"iconColor": [1, "x", 3, null]})", true, {1, 255, 3, 255}},
      {R"({"iconColor": [1, 2]})", false, {9, 9, 9, 9}},
      {R"({"iconColor": "red"})", false, {9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The nines show that a refused colour leaves the caller's value as it was.
    Content::IconColor colour{9, 9, 9, 9};
    EXPECT_EQ(CjParse(c.json).GetIconColor(colour), c.read);
    EXPECT_EQ(colour, c.colour);
  }
}

// ReadText takes a pointer so that an absent member can be passed as null; this spares the cases
// with a value at hand from taking its address.
bool CjReadText(const JsonValue& value, Content::Text& text) { return Content::ReadText(&value, text); }

TEST(ContentJson, TextsAndTheOneShown) {
  Content::Text t;
  EXPECT_TRUE(CjReadText(CjString("STR_ANIMAL1"), t));
  EXPECT_EQ(t.key, "STR_ANIMAL1");
  EXPECT_TRUE(t.byLanguage.empty());
  // A space or a small letter keeps a string from being a key. It is then a plain text, stored
  // under the empty language name.
  for (const char* plain : {"STR_NOT A KEY", "Raptor", "str_lower"}) {
    EXPECT_TRUE(CjReadText(CjString(plain), t));
    // The same Text is read into again and again, so each read has to clear the key of the one
    // before.
    EXPECT_EQ(t.key, "");
    EXPECT_EQ(t.byLanguage, (std::map<std::string, std::string>{{"", plain}}));
  }
  // Language names are stored in small letters, "key" fills the key and not a language, and the 5
  // under "fr" is passed over without failing the rest.
  const JsonValue object = CjParse(R"({"EN": "Raptor", "de": "Räuber", "key": "STR_X", "fr": 5})");
  EXPECT_TRUE(Content::ReadText(&object, t));
  EXPECT_EQ(t.key, "STR_X");
  EXPECT_EQ(t.byLanguage, (std::map<std::string, std::string>{{"de", "Räuber"}, {"en", "Raptor"}}));
  Content::Text kept = t;
  // Null and a number are both refused, and the text read earlier stays.
  EXPECT_FALSE(Content::ReadText(nullptr, kept));
  EXPECT_FALSE(CjReadText(CjNumber(3), kept));
  EXPECT_EQ(kept.key, "STR_X");

  LocalizationManager::GetInstance().language = "de";
  // The key is set in each of these to show that any text given by language goes before it.
  auto shown = [](const std::map<std::string, std::string>& texts) {
    Content::Text text;
    text.byLanguage = texts;
    text.key = "STR_IGNORED";
    return text.Get();
  };
  // With "de" selected, a German text is shown if there is one, then the English one, then the
  // first of the map: "fr" sorts before "it", and the empty name before both.
  EXPECT_EQ(shown({{"en", "English"}, {"fr", "French"}}), "English");
  EXPECT_EQ(shown({{"fr", "French"}, {"it", "Italian"}}), "French");
  EXPECT_EQ(shown({{"", "Every"}, {"fr", "French"}}), "Every");
  EXPECT_EQ(shown({{"de", "Deutsch"}, {"en", "English"}}), "Deutsch");
  Content::Text onlyKey;
  onlyKey.key = "STR_NO_SUCH_KEY_IN_ANY_TABLE";
  // A key found in no table is shown as it is, so a mistyped one can be seen on the screen.
  EXPECT_EQ(onlyKey.Get(), "STR_NO_SUCH_KEY_IN_ANY_TABLE");
  EXPECT_EQ(Content::Text{}.Get(), "");
}

TEST(ContentJson, Latin1AndUtf8) {
  // One "?" stands for each whole character that does not fit, so the four-byte one gives a single
  // mark. The strings keep their length, which lets the NUL case pass through both sides.
  struct Case {
    std::string utf8;
    std::string latin1;
  } cases[] = {
      {"\xC3\xA9", "\xE9"},
      {"\xE2\x82\xAC", "?"},                   // above 255
      {"ab\xC3", "ab"},                        // a cut sequence at the end goes
      {"\xF0\x9F\x98\x80!", "?!"},             // four bytes
      {"\x80" "a", "?a"},                      // a continuation byte begins nothing
      {"\xFF\xC3\xA9", "?\xE9"},               // nor does 0xFF: the next byte is read afresh
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Content::Utf8ToLatin1(c.utf8), c.latin1);
  }
  // Every Latin-1 byte from 0x80 up takes two bytes in UTF-8: 0xE9 becomes 0xC3 0xA9.
  EXPECT_EQ(Content::Latin1ToUtf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(Content::Latin1ToUtf8(nullptr), "");
  std::string word = "T-Rex Ä";
  // Only A to Z change; the bytes of a multi-byte letter such as Ä are left alone, as altering
  // them singly would break the character.
  EXPECT_EQ(Content::LowerCase(word), "t-rex Ä");
}

TEST(ContentJson, Ranges) {
  // The ends may come in either order, so [5, 2] reads as 2 to 5. A lone number is both ends, a
  // second element that is no number is ignored, and so is a third one. The first element must be
  // a number or the range is refused.
  struct Case {
    const char* json;
    bool read;
    float low, high;
  } cases[] = {
      {"[5, 2]", true, 2, 5}, {"[3]", true, 3, 3},         {"[3, \"x\"]", true, 3, 3}, {"[1, 2, 0]", true, 1, 2},
      {"4", true, 4, 4},      {"[]", false, -1, -1},       {"\"5\"", false, -1, -1},   {"[\"5\", 1]", false, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // No case expects -1 from a successful read, so it shows that a refused range was not touched.
    std::pair<float, float> range{-1, -1};
    const JsonValue v = CjParse(c.json);
    EXPECT_EQ(Content::ReadRange(&v, range), c.read);
    EXPECT_EQ(range, std::make_pair(c.low, c.high));
  }
  std::pair<float, float> range{-1, -1};
  EXPECT_FALSE(Content::ReadRange(nullptr, range));
}

TEST(ContentJson, TheWriterSText) {
  // The expected text is compared to the byte: members keep their order, an array stays on one
  // line, and an empty object still takes two.
  const JsonValue v = CjParse(R"({"text": "a\"b", "list": [1, 2.5], "empty": {}})");
  EXPECT_EQ(CjWrite(v),
            "{\n"
            "  \"text\": \"a\\\"b\",\n"
            "  \"list\": [1, 2.5],\n"
            "  \"empty\": {\n"
            "  }\n"
            "}");
  // Nested objects are indented by their level, and arrays stay on a line.
  EXPECT_EQ(CjWrite(CjParse(R"({"a": {"b": [{"c": 1}]}})"), 2),
            "{\n"
            "    \"a\": {\n"
            "      \"b\": [{\n"
            "          \"c\": 1\n"
            "        }]\n"
            "    }\n"
            "  }");

  // Names are escaped like texts; control bytes keep their meaning.
  JsonValue named;
  // Built by hand, so that the quotes, backslash and control bytes reach the writer raw, in a name
  // as well as in a text.
  named.kind = JsonKind::Object;
  named.members.emplace_back("say \"hi\"\\", CjString("tab\there\r\nbell\x07"));
  EXPECT_EQ(CjWrite(named), "{\n  \"say \\\"hi\\\"\\\\\": \"tab\\there\\r\\nbell\\u0007\"\n}");
  // Reads the text back: the escapes have to give the same bytes again.
  const JsonValue again = CjParse(CjWrite(named));
  ASSERT_EQ(again.members.size(), 1u);
  EXPECT_EQ(again.members[0].first, named.members[0].first);
  EXPECT_EQ(again.members[0].second.text, named.members[0].second.text);

  // Whole numbers exactly; no NaN or infinity in JSON.
  struct Case {
    // Whole numbers are written in full, since nine digits would spoil 2147483647, which has ten.
    // Others show nine digits: 0.1f widened to double gives 0.100000001.
    double x;
    const char* text;
  } numbers[] = {{1, "1"},
                 {2.5, "2.5"},
                 {0.1f, "0.100000001"},
                 {2147483647, "2147483647"},
                 {-2147483648.0, "-2147483648"},
                 {1e15, "1000000000000000"},
                 {std::nan(""), "null"},
                 {std::numeric_limits<double>::infinity(), "null"},
                 {-std::numeric_limits<double>::infinity(), "null"}};
  for (const Case& c : numbers) EXPECT_EQ(CjWrite(CjNumber(c.x)), c.text) << c.x;
  // A default value is of kind Null and is written as such, the same word that stands for NaN and
  // the infinities.
  EXPECT_EQ(CjWrite(JsonValue{}), "null");
}

}  // namespace
