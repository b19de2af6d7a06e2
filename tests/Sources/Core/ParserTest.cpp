/*
 * Checks the tokenizer behind the Parser_ functions, which hold the open file and the current
 * token as shared state between calls. The two file tests put sample files in place, open them by
 * bare name, walk the tokens in order and close the parser. Opening already makes the first token
 * current, and the number getters read that token without advancing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Parser.h"
#include "Support/GameChoice.h"
#include "Support/SampleData.h"

namespace {
std::vector<std::string> Tokens() {
  std::vector<std::string> out;
  // A file without tokens has a null current token, from which no std::string may be built.
  if (Parser_GetToken() == nullptr) return out;
  do out.push_back(Parser_GetToken());
  while (Parser_NextToken());
  return out;
}
}  // namespace

TEST(Parser, DefaultDelimitersAndConversions) {
  VKTEST_USE_GAME(0);
  vktest::SampleData data(0, {{"t/values.txt", "A = 1\nB=2\r\n\tspeed   0.75  count=-3x"},
                              {"t/blank.txt", " = \n\t\r\n  "}});
  ASSERT_TRUE(data.initialised());

  ASSERT_TRUE(Parser_OpenFile("values.txt"));
  EXPECT_TRUE(Parser_IsToken("A"));
  EXPECT_FALSE(Parser_IsToken("B"));
  const char* first = Parser_GetToken();
  EXPECT_TRUE(Parser_NextToken());
  EXPECT_EQ(Parser_GetInt(), 1);
  EXPECT_TRUE(Parser_NextToken());
  EXPECT_TRUE(Parser_NextToken());
  EXPECT_FLOAT_EQ(Parser_GetFloat(), 2.0f);
  EXPECT_TRUE(Parser_NextToken());
  EXPECT_TRUE(Parser_NextToken());
  EXPECT_FLOAT_EQ(Parser_GetReal(), 0.75f);
  EXPECT_TRUE(Parser_NextToken());
  EXPECT_TRUE(Parser_NextToken());
  // The token is "-3x": the conversion stops at the first character that is not a digit.
  EXPECT_EQ(Parser_GetInt(), -3);
  EXPECT_FALSE(Parser_NextToken());
  EXPECT_EQ(Parser_GetToken(), nullptr);
  EXPECT_FALSE(Parser_NextToken());
  EXPECT_EQ(Parser_GetInt(), 0);
  EXPECT_STREQ(first, "A") << "earlier tokens stay valid until the close";
  Parser_CloseFile();

  ASSERT_TRUE(Parser_OpenFile("values.txt"));
  EXPECT_EQ(Tokens(), (std::vector<std::string>{"A", "1", "B", "2", "speed", "0.75", "count", "-3x"}));
  // Opening again without a close is fine too.
  ASSERT_TRUE(Parser_OpenFile("blank.txt"));
  EXPECT_EQ(Parser_GetToken(), nullptr);
  // With no current token, not even an empty string matches.
  EXPECT_FALSE(Parser_IsToken(""));
  Parser_CloseFile();
  Parser_CloseFile();
}

TEST(Parser, OwnDelimitersAndMissingFile) {
  VKTEST_USE_GAME(1);
  vktest::SampleData data(1, {{"t/list.csv", "a b,c;;d\n"}});
  ASSERT_TRUE(Parser_OpenFile("list.csv", ",;\n"));
  // The space is not among the given delimiters, so "a b" stays whole, and the gap in ";;" yields
  // no empty token.
  EXPECT_EQ(Tokens(), (std::vector<std::string>{"a b", "c", "d"}));
  Parser_CloseFile();

  vktest::StderrCapture capture;
  EXPECT_FALSE(Parser_OpenFile("nothing.txt"));
  EXPECT_FALSE(Parser_OpenFile("nodot"));
  std::string log = capture.Take();
  EXPECT_NE(log.find("E/Parser: Parser:"), std::string::npos) << log;
  EXPECT_NE(log.find("file 'nothing.txt' not found!"), std::string::npos) << log;
  EXPECT_NE(log.find("file 'nodot' not found!"), std::string::npos) << log;
  EXPECT_EQ(Parser_GetToken(), nullptr);
  Parser_CloseFile();
}

TEST(Parser, TextIsBlank) {
  EXPECT_TRUE(Text_IsBlank(""));
  EXPECT_TRUE(Text_IsBlank(nullptr));
  EXPECT_TRUE(Text_IsBlank(" \t "));
  EXPECT_FALSE(Text_IsBlank(" x "));
  // A newline does not count as blank here, unlike a space or tab.
  EXPECT_FALSE(Text_IsBlank("\n"));
}
