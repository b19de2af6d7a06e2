/*
 * Checks the format, threshold and length limit of log lines through a probe program. Each check
 * runs the probe as a process with its own VELDRAKKEN_LOG_LEVEL and compares what it writes to
 * stderr, so no setting carries over from one check to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "Support/TestSupport.h"
#include "Support/TestPrograms.h"

using vktest::RunProgram;

namespace {
const char* kSig = "void FontManager::AddFont(const char*)";

// An absent level leaves the variable unset, which differs from an empty one: unset drops priority
// 3, while empty lets even 0 through.
std::string Log(int priority, const std::optional<std::string>& level, const std::string& source = "src/Sources/Core/Font",
                const std::string& message = "hello") {
  auto r = RunProgram(VK_PROBE, {"log", std::to_string(priority), source, "95", kSig, message},
                      {{"VELDRAKKEN_LOG_LEVEL", level}});
  // A dropped message is no failure, so the exit code is 0 either way.
  EXPECT_EQ(r.exitCode, 0);
  return r.err;
}
}  // namespace

TEST(Log, LineFormatAndDefaultThreshold) {
  EXPECT_EQ(Log(4, std::nullopt),
            "I/Font: Font:95: void FontManager::AddFont(const char*) : hello\n");
  EXPECT_EQ(Log(3, std::nullopt), "");
  EXPECT_EQ(Log(6, std::nullopt), "E/Font: Font:95: void FontManager::AddFont(const char*) : hello\n");
}

TEST(Log, ThresholdFromEnvironment) {
  // A message is written when its priority is at least the threshold, which is 4 by default. "3x"
  // is not read as 3: priority 3 stays dropped.
  struct Case {
    std::optional<std::string> level;
    int priority;
    bool written;
  } cases[] = {
      {std::nullopt, 3, false}, {std::nullopt, 4, true}, {"", 0, true}, {"", 2, true},
      {"2", 2, true},           {"2", 3, true},          {"7", 6, false}, {"7", 7, true},
      // Text that is no whole number is said and passed over: the default.
      {"abc", 1, false},        {"abc", 4, true},        {"3x", 3, false}, {"-5", 0, true},
  };
  for (const Case& c : cases) {
    std::string out = Log(c.priority, c.level);
    // Looks for the message instead of testing for empty output, because a bad level writes a
    // notice of its own.
    EXPECT_EQ(out.find(" : hello\n") != std::string::npos, c.written)
        << "level " << c.level.value_or("<unset>") << " priority " << c.priority;
  }
}

TEST(Log, AThresholdThatIsNoNumberIsSaidOnceAndIgnored) {
  // Priority 3 is below the default, so the notice is all that remains, and comparing the whole
  // output shows it came once.
  auto r = RunProgram(VK_PROBE, {"log", "3", "src/F", "95", kSig, "hello"}, {{"VELDRAKKEN_LOG_LEVEL", "abc"}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            "veldrakken: VELDRAKKEN_LOG_LEVEL=\"abc\" is not understood (a priority, 2 verbose to 7 fatal): it is "
            "ignored\n");
}

TEST(Log, PriorityLetters) {
  // Indexed by priority, from 2 for V to 8 for S.
  const char* letters = "??VDIWEFS";
  for (int p = 0; p <= 8; ++p) EXPECT_EQ(Log(p, "0")[0], letters[p]) << p;
  EXPECT_EQ(Log(9, "0")[0], '?');
  // A negative priority needs a threshold below it to be written at all.
  EXPECT_EQ(Log(-1, "-5")[0], '?');
}

TEST(Log, TagIsBaseNameAfterLastSlashOnly) {
  // A backslash does not separate folders, so "c\Font" stays whole.
  EXPECT_EQ(Log(4, std::nullopt, "a\\b/c\\Font"), "I/c\\Font: c\\Font:95: " + std::string(kSig) + " : hello\n");
  EXPECT_EQ(Log(4, std::nullopt, "Plain"), "I/Plain: Plain:95: " + std::string(kSig) + " : hello\n");
}

TEST(Log, LongMessageIsCutNotWrapped) {
  std::string longText(6000, 'x');
  std::string out = Log(4, std::nullopt, "src/F", longText);
  ASSERT_EQ(out.back(), '\n');
  EXPECT_EQ(out.find('\n'), out.size() - 1);
  // The whole formatted message is held to 4095 characters.
  std::string prefix = "I/F: ";
  // The limit covers source, line, signature and text but not the "I/F: " before them or the line
  // end: 5 + 4095 + 1 = 4101.
  EXPECT_EQ(out.size(), prefix.size() + 4095 + 1);
}

TEST(Log, AndroidPrintReturnsZeroWhenDropped) {
  auto dropped = RunProgram(VK_PROBE, {"print", "3", "Files", "x"}, {{"VELDRAKKEN_LOG_LEVEL", std::nullopt}});
  // The probe reports the outcome through its exit code: 3 for a dropped line, 0 for a written
  // one.
  EXPECT_EQ(dropped.exitCode, 3);
  EXPECT_EQ(dropped.err, "");
  auto shown = RunProgram(VK_PROBE, {"print", "5", "Files", "x"}, {{"VELDRAKKEN_LOG_LEVEL", std::nullopt}});
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_EQ(shown.err, "W/Files: x\n");
}

TEST(Log, MacroUsesSourceNameWithoutExtension) {
  auto r = RunProgram(VK_PROBE, {"macro"}, {{"VELDRAKKEN_LOG_LEVEL", std::nullopt}});
  // The line number is left out of the comparison, as it moves with each edit of the probe.
  EXPECT_EQ(r.err.rfind("I/Probe: Probe:", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(": int main(int, char**) : value 42\n"), std::string::npos) << r.err;
}
