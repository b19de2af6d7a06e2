/*
 * Eight threads queue tasks while this thread runs them, and the counts at the end show whether a
 * task was lost or run twice.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Port/System/MainThreadTasks.h"

TEST(MainThreadTasksConcurrency, ManyThreadsQueueingLoseNothing) {
  constexpr int kThreads = 8, kPerThread = 2000;
  std::atomic<bool> go{false};
  std::atomic<int> done{0};
  std::vector<int> perThread(kThreads, 0);  // touched by tasks only, on this thread
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) Port::RunOnMainThread([&perThread, t] { ++perThread[t]; });
      done.fetch_add(1);
    });
  }
  go = true;
  while (done.load() < kThreads) Port::RunMainThreadTasks();  // draining while others queue
  for (auto& th : threads) th.join();
  // A thread may queue its last task and report itself done after the loop's last drain has
  // passed, so one more drain follows the joins.
  Port::RunMainThreadTasks();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(perThread[t], kPerThread) << t;
}
