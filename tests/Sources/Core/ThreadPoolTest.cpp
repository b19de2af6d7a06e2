/*
 * Checks how many threads a pool of the default size starts when the process may use only some
 * processors. The test runs its own binary again under taskset, with an environment variable that
 * makes the child a reporter. The child builds a pool, counts its threads and prints one line,
 * which the parent cuts out of the output and compares whole.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sched.h>
#include <unistd.h>
#endif

#include "Core/ThreadPool.h"
#include "Support/TestSupport.h"

namespace {

#ifdef _WIN32
TEST(ThreadPoolWorkers, AtLeastFourAndOnePerUsableProcessor) {
  GTEST_SKIP() << "confines a child process to some processors with Linux's taskset and counts threads in /proc";
}
#else
constexpr const char* kProbeVariable = "VKTEST_POOL_PROBE";

// The threads of this process.
int ThreadCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

std::string SelfPath() {
  char buffer[4096];
  // readlink writes no terminator, so the string is built from the returned length.
  const ssize_t len = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  return len > 0 ? std::string(buffer, static_cast<std::size_t>(len)) : std::string();
}

// The first `count` processors of this process's affinity mask, as a
// taskset list.
std::string FirstProcessors(int count) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return {};
  std::string list;
  // Taken from the process's own mask, as processor 0 may not be in it: with 2, 3 and 5 allowed, a
  // count of 2 gives "2,3".
  for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    list += (list.empty() ? "" : ",") + std::to_string(cpu);
    --count;
  }
  return list;
}

// Runs this very test in a child process confined to `cpus`; the child
// prints what its pool looked like.
std::string ProbeUnder(const std::string& cpus) {
  const vktest::ProgramResult r =
      vktest::RunProgram("/usr/bin/taskset", {"-c", cpus, SelfPath(), "--gtest_filter=ThreadPoolWorkers.*"},
                         {{kProbeVariable, "1"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::size_t at = r.out.find("pool:");
  if (at == std::string::npos) return "no report in: " + r.out;
  return r.out.substr(at, r.out.find('\n', at) - at);
}

TEST(ThreadPoolWorkers, AtLeastFourAndOnePerUsableProcessor) {
  if (std::getenv(kProbeVariable)) {  // the child of the cases below
    // Only the difference counts, so threads that ran before the pool are left out.
    const int before = ThreadCount();
    thread_pool::ThreadPool pool(thread_pool::DefaultWorkerCount());
    const int started = ThreadCount() - before;
    // And the pool works under the narrow mask.
    std::vector<std::future<int>> done;
    for (int i = 0; i < 100; ++i) done.push_back(pool.Submit([i] { return i; }));
    int sum = 0;
    for (auto& f : done) sum += f.get();
    std::printf("pool: processors=%u workers=%u threads=%d sum=%d\n", thread_pool::UsableProcessorCount(),
                pool.WorkerCount(), started, sum);
    // The child stops here; going on would start children of its own.
    return;
  }
  ASSERT_EQ(access("/usr/bin/taskset", X_OK), 0) << "taskset (util-linux) is missing";
  // One processor still gets four workers; the sum 4950 is 0 to 99, each result read once.
  EXPECT_EQ(ProbeUnder(FirstProcessors(1)), "pool: processors=1 workers=4 threads=4 sum=4950");
  // A child's mask is picked from this process's processors, so six must be usable here.
  if (thread_pool::UsableProcessorCount() >= 6) {
    EXPECT_EQ(ProbeUnder(FirstProcessors(6)), "pool: processors=6 workers=6 threads=6 sum=4950");
  }
}
#endif

}  // namespace
