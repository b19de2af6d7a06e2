// The console form of the Windows program (veldrakken.com): it runs the
// windowed program beside it with its own arguments and streams, waits for
// it and gives back its exit code, so a command prompt waits too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Port/App/GameTable.h"
#include "Port/System/ConsoleLauncher.h"
#include "Port/System/System.h"
#include "SamplePack.h"
#include "Support/SampleData.h"
#include "Support/GameEnv.h"
#include "Support/TestSupport.h"
#include "Support/TestPrograms.h"

TEST(ConsoleLauncher, TheWindowedProgramIsTheOneBesideIt) {
  struct Case {
    const char* launcher;
    const char* program;
  };
  for (const Case& c : {Case{"C:\\Games\\J\xC3\xA4ger\\veldrakken.com", "C:\\Games\\J\xC3\xA4ger\\veldrakken.exe"},
                        Case{"Z:/opt/v2.0.1/veldrakken.COM", "Z:/opt/v2.0.1/veldrakken.exe"},
                        Case{"Z:/opt/v2.0.1/veldrakken", "Z:/opt/v2.0.1/veldrakken.exe"},
                        Case{"C:\\dir\\.veldrakken", "C:\\dir\\.veldrakken.exe"}}) {
    EXPECT_EQ(Port::WindowedProgramBeside(c.launcher), c.program) << c.launcher;
  }
}

// Arguments with spaces, quotes, trailing backslashes, letters outside
// ASCII and nothing at all arrive as they were given; the exit code is the
// program's.
TEST(ConsoleLauncher, AWaitedProgramGetsItsArgumentsAndGivesItsExitCode) {
  vktest::TempDir dir;
  vktest::EnvGuard env;
  const std::string record = dir / "record.txt";
  env.Set("VKTEST_PROBE_RECORD", record);
  const std::vector<std::string> args = {"a b", "say \"hi\"", "C:\\path with space\\", "J\xC3\xA4ger", ""};
  int exitCode = -1;
  unsigned long error = 1;
  std::vector<std::string> argv = {"probe"};
  argv.insert(argv.end(), args.begin(), args.end());
  ASSERT_TRUE(Port::System::RunProcessAndWait(VK_PROBE, argv, &exitCode, &error));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(error, 0u);
  // The file is there as soon as the wait is over.
  std::string expected;
  for (const std::string& arg : args) expected += arg + "\n";
  expected += "VELDRAKKEN_SCRIPT unset\nVELDRAKKEN_TEST_SWITCH unset\nVELDRAKKEN_SWITCH_SCRIPT unset\n";
  EXPECT_EQ(vktest::ReadFile(record), expected);

  env.Unset("VKTEST_PROBE_RECORD");
  ASSERT_TRUE(Port::System::RunProcessAndWait(VK_PROBE, {"probe", "no such request"}, &exitCode, &error));
  EXPECT_EQ(exitCode, 2);

  EXPECT_FALSE(Port::System::RunProcessAndWait(dir / "missing.exe", {"missing"}, &exitCode, &error));
  EXPECT_NE(error, 0u);
  EXPECT_FALSE(Port::System::ErrorText(error).empty());
}

#ifdef VK_CONSOLE_PROGRAM
// The console form end to end: the windowed program's messages, on the
// launcher's own streams, its exit codes, and an unpack that is over when
// the launcher returns.
TEST(ConsoleLauncher, TheConsoleFormRunsTheProgramAndWaitsForIt) {
  vktest::GameEnv sandbox;
  // The program's messages name it as it was called.
  const auto asWindowed = [](std::string text) {
    const std::string console = VK_CONSOLE_PROGRAM, windowed = VK_PROGRAM;
    for (std::size_t at = text.find(console); at != std::string::npos; at = text.find(console, at)) {
      text.replace(at, console.size(), windowed);
    }
    return text;
  };
  for (const char* arg : {"--help", "--bogus", "--extract-data"}) {
    const vktest::ProgramResult windowed = vktest::RunProgram(VK_PROGRAM, {arg});
    const vktest::ProgramResult console = vktest::RunProgram(VK_CONSOLE_PROGRAM, {arg});
    EXPECT_EQ(console.exitCode, windowed.exitCode) << arg;
    EXPECT_EQ(asWindowed(console.out), windowed.out) << arg;
    EXPECT_EQ(asWindowed(console.err), windowed.err) << arg;
    EXPECT_FALSE(windowed.out.empty() && windowed.err.empty()) << arg;
  }
  EXPECT_EQ(vktest::RunProgram(VK_CONSOLE_PROGRAM, {"--bogus"}).exitCode, 2);

  const std::string apk = sandbox.dir() / "J\xC3\xA4ger game.apk";
  ASSERT_TRUE(vktest::WriteSampleApk(0, apk));
  const std::string dest = sandbox.dir() / "installed data";
  const vktest::ProgramResult r = vktest::RunProgram(VK_CONSOLE_PROGRAM, {"--extract-data", apk, dest});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("veldrakken: extracted "), std::string::npos) << r.out;
  EXPECT_TRUE(Port::IsValidDataFolder(dest, 0));
}
#endif
