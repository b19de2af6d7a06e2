/*
 * Reads environment variables as whole numbers, numbers, choices and language codes, and checks
 * both the result and the text on stderr. Tables of values go through one helper, which sets the
 * variable, reads it twice and hands back what was written meanwhile. That text is compared whole
 * with the expected message, so a complaint repeated on the second read fails the test just as a
 * missing one does.
 */
#include "Port/System/Environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Support/TestSupport.h"

namespace {

// The phrase in takes has to match the reader's own wording to the letter, as the whole line is
// compared.
std::string Line(const std::string& name, const std::string& value, const std::string& takes) {
  return "veldrakken: " + name + "=\"" + value + "\" is not understood (" + takes + "): it is ignored\n";
}

// Each value is read twice: a value not understood is said once.
template <typename Read>
std::string ReadTwice(const char* name, const std::optional<std::string>& value, Read read, bool& same) {
  vktest::EnvGuard env;
  if (value) env.Set(name, *value);
  else env.Unset(name);
  vktest::StderrCapture err;
  const auto first = read();
  const auto second = read();
  // The second read may be silent, but it must not give another result than the first.
  same = first == second;
  return err.Take();
}

}  // namespace

TEST(Environment, WholeNumbersAndNumbers) {
  const char* kName = "VKTEST_TEST_ENVIRONMENT_VALUE";
  const std::string whole = "a whole number from 0 to 100";
  struct Case {
    std::optional<std::string> value;
    std::optional<long> number;
    bool said;
  } cases[] = {
      {std::nullopt, std::nullopt, false}, {"", std::nullopt, false},  {"0", 0, false},
      {"100", 100, false},                 {"42", 42, false},          {"101", std::nullopt, true},
      {"-1", std::nullopt, true},          {"abc", std::nullopt, true}, {"3x", std::nullopt, true},
      {" 3", std::nullopt, true},          {"99999999999999999999", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    std::optional<long> got;
    bool same = false;
    // The lambda returns a copy of got, so both reads can be compared afterwards; got itself keeps
    // the second result.
    const std::string err = ReadTwice(kName, c.value, [&] { return got = Port::EnvironmentWholeNumber(kName, 0, 100); }, same);
    EXPECT_EQ(got, c.number);
    EXPECT_TRUE(same);
    // The unset row has said false, so the empty optional is not dereferenced. An empty value is
    // treated like an unset one: no number and no message.
    EXPECT_EQ(err, c.said ? Line(kName, *c.value, whole) : "");
  }

  struct Real {
    std::string value;
    std::optional<double> number;
  } reals[] = {{"2", 2.0}, {"0.25", 0.25}, {"100", 100.0}, {"0", std::nullopt}, {"-1", std::nullopt},
               {"101", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"fast", std::nullopt},
               {"1e999", std::nullopt}};
  // The lower bound is excluded here, unlike with the whole numbers: 0 is refused while 100 is
  // accepted. 1e999 is too large for a double and is refused too.
  for (const Real& r : reals) {
    SCOPED_TRACE(r.value);
    std::optional<double> got;
    bool same = false;
    const std::string err =
        ReadTwice(kName, r.value, [&] { return got = Port::EnvironmentNumber(kName, 0.0, 100.0); }, same);
    EXPECT_EQ(got, r.number);
    EXPECT_EQ(err, r.number ? "" : Line(kName, r.value, "a number above 0 and at most 100"));
  }
}

TEST(Environment, ChoicesAndLanguages) {
  const char* kName = "VKTEST_TEST_ENVIRONMENT_VALUE";
  struct Case {
    std::string value;
    bool choice;  // "desktop" or "es"
    bool language;
  } cases[] = {{"desktop", true, false}, {"es", true, true},     {"ES", false, true},   {"gles", false, false},
               {"fr", false, true},      {"es_MX", false, true}, {"pt-BR", false, true}, {"de_DE.UTF-8", false, true},
               {"f", false, false},      {"123", false, false},  {"french", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    bool same = false;
    std::optional<std::string> got;
    // The choice is compared with its case: "es" is taken and "ES" is not, though "ES" passes as a
    // language below.
    std::string err = ReadTwice(kName, c.value, [&] { return got = Port::EnvironmentChoice(kName, {"desktop", "es"}); }, same);
    EXPECT_EQ(got.has_value(), c.choice);
    if (got) EXPECT_EQ(*got, c.value);
    EXPECT_EQ(err, c.choice ? "" : Line(kName, c.value, "desktop or es"));
    // Another reader complains anew about the same name and value: "gles" is expected to give one
    // line as a choice and one more as a language.
    err = ReadTwice(kName, c.value, [&] { return got = Port::EnvironmentLanguage(kName); }, same);
    EXPECT_EQ(got.has_value(), c.language);
    EXPECT_EQ(err, c.language ? "" : Line(kName, c.value, "a language code such as fr or es_MX"));
  }
}
