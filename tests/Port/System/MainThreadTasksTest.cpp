/*
 * Checks the order of queued tasks, and that a task queued by a running task is left for the next
 * drain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Port/System/MainThreadTasks.h"

TEST(MainThreadTasks, RunInOrderAndQueuedTasksWaitForTheNextCall) {
  std::vector<int> ran;
  Port::RunOnMainThread([&] { ran.push_back(1); });
  Port::RunOnMainThread([&] {
    ran.push_back(2);
    Port::RunOnMainThread([&] { ran.push_back(4); });
  });
  Port::RunOnMainThread([&] { ran.push_back(3); });
  Port::RunMainThreadTasks();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  Port::RunMainThreadTasks();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
  // With the queue empty a drain does nothing; finished tasks are not run again.
  Port::RunMainThreadTasks();
  EXPECT_EQ(ran.size(), 4u);
}
