#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Core/ThreadPool.h"

namespace {

using namespace std::chrono_literals;

// A gate the test opens; tasks wait on it (never longer than a minute, so a
// fault shows as a failure, not a hang).
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, 60s, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

TEST(ThreadPoolConcurrency, EveryTaskRunsExactlyOnceWithSeveralSubmitters) {
  constexpr int kSubmitters = 4, kPerSubmitter = 3000, kTasks = kSubmitters * kPerSubmitter;
  std::vector<std::atomic<int>> runs(kTasks);
  std::vector<std::future<int>> results(kTasks);
  {
    thread_pool::ThreadPool pool(4);
    std::atomic<bool> go{false};
    std::vector<std::thread> submitters;
    for (int s = 0; s < kSubmitters; ++s) {
      submitters.emplace_back([&, s] {
        while (!go.load()) std::this_thread::yield();
        for (int i = s * kPerSubmitter; i < (s + 1) * kPerSubmitter; ++i) {
          results[i] = pool.Submit([&runs, i] {
            runs[i].fetch_add(1);
            return i;
          });
        }
      });
    }
    go = true;
    for (auto& t : submitters) t.join();
    for (int i = 0; i < kTasks; ++i) ASSERT_EQ(results[i].get(), i);
  }
  for (int i = 0; i < kTasks; ++i) ASSERT_EQ(runs[i].load(), 1) << "task " << i;
}

TEST(ThreadPoolConcurrency, DestroyingThePoolRunsItsWholeBacklog) {
  constexpr int kWorkers = 4, kBacklog = 200;
  std::atomic<int> ran{0};
  Gate gate;
  auto pool = std::make_unique<thread_pool::ThreadPool>(kWorkers);
  // Tasks that hold workers until the destructor has begun, so the backlog
  // is still queued when the pool is told to stop.
  for (int i = 0; i < kWorkers; ++i) (void)pool->Submit([&] { gate.Wait(); });
  for (int i = 0; i < kBacklog; ++i) (void)pool->Submit([&] { ran.fetch_add(1); });
  // The gate opens only while the destructor is already stopping the pool.
  std::thread opener([&] {
    std::this_thread::sleep_for(100ms);
    gate.Open();
  });
  pool.reset();
  opener.join();
  EXPECT_EQ(ran.load(), kBacklog);
}

TEST(ThreadPoolConcurrency, ThrowingTaskReachesTheReaderAndThePoolGoesOn) {
  std::exception_ptr error;
  {
    thread_pool::ThreadPool pool(4);
    auto failed = pool.Submit([]() -> int { throw std::runtime_error("task failed"); });
    try {
      failed.get();
    } catch (...) {
      error = std::current_exception();
    }
    std::vector<std::future<int>> later;
    for (int i = 0; i < 64; ++i) later.push_back(pool.Submit([i] { return i * 2; }));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(later[i].get(), i * 2);
  }
  // Looked at once the workers are gone: the exception's reference count
  // lives in the uninstrumented runtime, so ThreadSanitizer cannot see that
  // a worker dropping the task's state is ordered after this thread's read.
  ASSERT_TRUE(error);
  try {
    std::rethrow_exception(error);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "task failed");
  }
}

TEST(ThreadPoolConcurrency, RequestForNoWorkersStillRunsTasks) {
  thread_pool::ThreadPool pool(0);
  EXPECT_EQ(pool.WorkerCount(), 1u);
  EXPECT_EQ(pool.Submit([] { return 7; }).get(), 7);
}

TEST(ThreadPoolConcurrency, DestroyingAnIdlePoolEndsEveryWorker) {
  for (unsigned int n : {1u, 4u, 9u}) {
    thread_pool::ThreadPool pool(n);
    EXPECT_EQ(pool.WorkerCount(), n);
  }  // a worker left waiting would hang here
}

}  // namespace
