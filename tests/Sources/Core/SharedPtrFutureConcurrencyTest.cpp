/*
 * Checks a holder that keeps one current shared_ptr result and at most one pending future, and
 * that answers only to its owner's thread. Set first claims what is still pending and then stores
 * the new future; Claim moves a pending result into the current place; Get does the same and
 * returns the current pointer. The tests feed it futures that are ready, failed or not yet
 * fulfilled, and tasks from a thread pool.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "Core/SharedPtrFuture.h"
#include "Core/ThreadPool.h"

namespace {

using namespace std::chrono_literals;
using IntFuture = SharedPtrFuture<int>;

// The promise dies on return, but its value is already set, so the shared state lives on in the
// future and reading it neither blocks nor reports a broken promise.
std::future<std::shared_ptr<int>> Ready(int value) {
  std::promise<std::shared_ptr<int>> p;
  p.set_value(std::make_shared<int>(value));
  return p.get_future();
}

std::future<std::shared_ptr<int>> Failed(const char* what) {
  std::promise<std::shared_ptr<int>> p;
  p.set_exception(std::make_exception_ptr(std::runtime_error(what)));
  return p.get_future();
}

// What `op` throws when run on a thread of its own.
std::string ThrownOnOtherThread(const std::function<void()>& op) {
  std::string what = "nothing thrown";
  // The exception has to be caught inside the thread, since one that escapes ends the process. The
  // join comes before `what` is read, so the two threads never touch it at once.
  std::thread([&] {
    try {
      op();
    } catch (const SharedPtrFutureInvalidThreadAccessException& e) {
      what = e.what();
    } catch (...) {
      what = "another exception";
    }
  }).join();
  return what;
}

TEST(SharedPtrFuture, NewObjectAnswersNullAtOnce) {
  IntFuture f;
  EXPECT_EQ(f.Get(), nullptr);
  EXPECT_TRUE(f.Claim());
}

TEST(SharedPtrFuture, ClaimTakesTheResultOnce) {
  IntFuture f;
  f.Set(Ready(5));
  // False means that this call took a pending result, true that nothing was pending.
  EXPECT_FALSE(f.Claim());
  EXPECT_TRUE(f.Claim());
  ASSERT_NE(f.Get(), nullptr);
  EXPECT_EQ(*f.Get(), 5);
}

TEST(SharedPtrFuture, SetClaimsThePendingResultAndGetReleasesThePreviousOne) {
  IntFuture f;
  std::weak_ptr<int> firstValue;
  {
    auto p = std::make_shared<int>(1);
    firstValue = p;
    std::promise<std::shared_ptr<int>> promise;
    promise.set_value(std::move(p));
    f.Set(promise.get_future());
  }
  std::promise<std::shared_ptr<int>> second;
  f.Set(second.get_future());  // takes the first result without waiting for the second
  // The first value is now the current result. It is released only when Get below puts the second
  // in its place.
  EXPECT_FALSE(firstValue.expired());
  second.set_value(std::make_shared<int>(2));
  EXPECT_EQ(*f.Get(), 2);
  EXPECT_TRUE(firstValue.expired());
}

TEST(SharedPtrFuture, EmptyResultIsNull) {
  IntFuture f;
  f.Set(Ready(3));
  f.Claim();
  std::promise<std::shared_ptr<int>> p;
  p.set_value(nullptr);
  f.Set(p.get_future());
  // A null result replaces the earlier 3, unlike a failed one, which leaves the previous value in
  // place.
  EXPECT_EQ(f.Get(), nullptr);
}

TEST(SharedPtrFuture, OtherThreadGetsTheExactMessageAndChangesNothing) {
  IntFuture f;
  const std::string message = "API must be invoked only from owner's thread!";
  EXPECT_EQ(ThrownOnOtherThread([&] { f.Get(); }), message);  // nothing pending
  f.Set(Ready(9));
  EXPECT_EQ(ThrownOnOtherThread([&] { f.Get(); }), message);
  EXPECT_EQ(ThrownOnOtherThread([&] { f.Claim(); }), message);
  EXPECT_EQ(ThrownOnOtherThread([&] { f.Set(Ready(10)); }), message);
  EXPECT_FALSE(f.Claim());  // the owner still finds its result pending
  EXPECT_EQ(*f.Get(), 9);
  static_assert(std::is_base_of_v<std::logic_error, SharedPtrFutureInvalidThreadAccessException>);
}

TEST(SharedPtrFuture, ThrowingTaskRaisesAtTheReadThenTheResultIsGone) {
  IntFuture f;
  f.Set(Ready(1));
  f.Claim();
  f.Set(Failed("no grass"));
  try {
    f.Get();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no grass");
  }
  EXPECT_TRUE(f.Claim());  // consumed: it does not throw again
  ASSERT_NE(f.Get(), nullptr);
  EXPECT_EQ(*f.Get(), 1);  // the previous result stays
}

TEST(SharedPtrFuture, SetOverAFailedResultLeavesTheNewFutureWithTheCaller) {
  IntFuture f;
  f.Set(Failed("late"));
  auto next = Ready(4);
  // Set claims the failed result before it touches its argument, so the exception leaves `next`
  // valid. The failure is used up by then, and the same future can be passed again.
  EXPECT_THROW(f.Set(std::move(next)), std::runtime_error);
  ASSERT_TRUE(next.valid());
  f.Set(std::move(next));
  EXPECT_EQ(*f.Get(), 4);
}

TEST(SharedPtrFuture, PoolTaskResultIsClaimedOnTheOwner) {
  thread_pool::ThreadPool pool(4);
  IntFuture f;
  for (int frame = 0; frame < 50; ++frame) {
    f.Set(pool.Submit([frame] { return std::make_shared<int>(frame); }));
    ASSERT_EQ(*f.Get(), frame);
  }
}

TEST(SharedPtrFuture, DestroyingTheOwnerDoesNotWaitForItsTask) {
  std::mutex mutex;
  std::condition_variable cv;
  bool released = false, finished = false;
  auto waitFor = [&](bool& flag) {
    std::unique_lock<std::mutex> lock(mutex);
    // The time limit turns a lost signal into a failed check instead of a hang; the return value
    // is the flag's state at the end of the wait.
    return cv.wait_for(lock, 30s, [&] { return flag; });
  };
  auto raise = [&](bool& flag) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      flag = true;
    }
    cv.notify_all();
  };
  {
    thread_pool::ThreadPool pool(4);
    auto f = std::make_unique<IntFuture>();
    f->Set(pool.Submit([&] {
      const bool ok = waitFor(released);
      raise(finished);
      return ok ? std::make_shared<int>(1) : nullptr;
    }));
    // Destroyed on another thread while the task still waits.
    std::thread([&] { f.reset(); }).join();
    {
      std::lock_guard<std::mutex> lock(mutex);
      // The task cannot finish before `released` is raised. Had the destructor waited for it, the
      // join would have lasted until the task's 30 seconds ran out, and `finished` would be true
      // here.
      EXPECT_FALSE(finished);
    }
    raise(released);
    EXPECT_TRUE(waitFor(finished));  // the task completes into a state nobody reads
  }
}

}  // namespace
