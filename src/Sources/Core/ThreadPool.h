#pragma once
// A fixed set of worker threads, each with its own task queue. Submit hands
// a task to the queues in rotation, taking the first one whose lock is free;
// an idle worker takes tasks from the other queues before it sleeps on its
// own. Destroying the pool runs every task queued so far, then joins the
// workers.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace thread_pool {

// The processors this process may run on (its affinity mask), at least 1.
unsigned int UsableProcessorCount();
// The worker count of the program's pool: the usable processors, at least 4.
unsigned int DefaultWorkerCount();

class ThreadPool {
 public:
  // Starts `workers` threads (a request for none starts one).
  explicit ThreadPool(unsigned int workers);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues the callable and answers the future of its result; an exception
  // it throws is raised when the future is read.
  template <class F>
  auto Submit(F&& callable) -> std::future<std::invoke_result_t<std::decay_t<F>&>> {
    using R = std::invoke_result_t<std::decay_t<F>&>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(callable));
    std::future<R> result = task->get_future();
    Enqueue([task] { (*task)(); });
    return result;
  }

  unsigned int WorkerCount() const { return static_cast<unsigned int>(threads_.size()); }

 private:
  struct TaskQueue {
    std::deque<std::function<void()>> tasks;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
  };

  void Enqueue(std::function<void()> task);
  void WorkerLoop(unsigned int index);
  void StopAndJoin();

  std::vector<std::thread> threads_;
  std::vector<TaskQueue> queues_;
  std::atomic<std::uint64_t> ticket_{0};
};

}  // namespace thread_pool
