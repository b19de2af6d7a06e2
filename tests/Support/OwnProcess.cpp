#include "Support/OwnProcess.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VKTEST_OWN_PROCESS_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VKTEST_OWN_PROCESS_LEAK_CHECK)
#define VKTEST_OWN_PROCESS_LEAK_CHECK 1
#endif
#ifdef VKTEST_OWN_PROCESS_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace vktest {

namespace {
// The child: GoogleTest prints nothing of a death test's child, so the
// body's results are taken here and its failures written to the error
// stream, which the parent shows. Then the leak check as the end of a test
// program makes it (the program's singletons are still reachable) and the
// exit code, without the static objects' destructors of a process whose
// game threads may still run.
[[noreturn]] void RunTheChild(const std::function<void()>& body) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    body();
  }
  bool failed = false;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& result = results.GetTestPartResult(i);
    if (!result.failed()) continue;
    failed = true;
    std::fprintf(stderr, "%s:%d: Failure\n%s\n", result.file_name() ? result.file_name() : "?",
                 result.line_number(), result.message());
  }
  std::fflush(stdout);
  std::fflush(stderr);
#ifdef VKTEST_OWN_PROCESS_LEAK_CHECK
  __lsan_do_leak_check();
#endif
  std::_Exit(failed ? 1 : 0);
}
}  // namespace

void InAProcessOfItsOwn(const std::function<void()>& body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunTheChild(body), ::testing::ExitedWithCode(0), "")
      << "the test's body, run in a process of its own, failed or leaked (its lines above)";
}

}  // namespace vktest
