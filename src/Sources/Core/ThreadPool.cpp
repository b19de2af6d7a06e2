/*
 * Runs queued callables on a fixed set of threads. Each queue has its own mutex, condition
 * variable and stop flag; Enqueue spreads tasks over the queues, and WorkerLoop takes them from
 * any queue but sleeps only on its own. StopAndJoin ends the workers and has to finish before the
 * queues are destroyed, as the workers use them until they return.
 */
#include "Core/ThreadPool.h"

#include <algorithm>
#include <bit>
#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace thread_pool {

unsigned int UsableProcessorCount() {
  // std::thread::hardware_concurrency counts every processor of the machine,
  // also those the affinity mask keeps this process off.
#ifdef _WIN32
  DWORD_PTR processMask = 0, systemMask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) && processMask != 0) {
    return static_cast<unsigned int>(std::popcount(static_cast<unsigned long long>(processMask)));
  }
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned int>(count);
  }
#endif
  // hardware_concurrency may return 0 when the count is unknown.
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned int DefaultWorkerCount() { return std::max(UsableProcessorCount(), 4u); }

ThreadPool::ThreadPool(unsigned int workers) : queues_(std::max(workers, 1u)) {
  const unsigned int n = static_cast<unsigned int>(queues_.size());
  threads_.reserve(n);
  try {
    for (unsigned int i = 0; i < n; ++i) threads_.emplace_back([this, i] { WorkerLoop(i); });
  } catch (...) {
    StopAndJoin();  // the workers already started must not outlive the queues
    throw;
  }
}

ThreadPool::~ThreadPool() { StopAndJoin(); }

void ThreadPool::StopAndJoin() {
  for (TaskQueue& q : queues_) {
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      // Set under the lock: a worker between its stop test and its wait would otherwise miss the
      // wake-up and sleep on.
      q.stop = true;
    }
    q.wake.notify_all();
  }
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
}

void ThreadPool::Enqueue(std::function<void()> task) {
  const std::uint64_t t = ticket_.fetch_add(1);
  const std::size_t n = queues_.size();
  for (std::size_t k = 0; k < n; ++k) {
    // With 4 queues, ticket 5 tries 1, 2, 3, 0. The task is moved only once a lock is held, so a
    // failed try leaves it whole.
    TaskQueue& q = queues_[(t + k) % n];
    std::unique_lock<std::mutex> lock(q.mutex, std::try_to_lock);
    if (!lock.owns_lock()) continue;
    q.tasks.push_back(std::move(task));
    lock.unlock();
    q.wake.notify_one();
    return;
  }
  // Every queue was busy at that moment: wait for the ticket's own one.
  TaskQueue& q = queues_[t % n];
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    q.tasks.push_back(std::move(task));
  }
  q.wake.notify_one();
}

void ThreadPool::WorkerLoop(unsigned int index) {
  const std::size_t n = queues_.size();
  TaskQueue& own = queues_[index];
  for (;;) {
    std::function<void()> task;
    // Own queue first, then the others, never waiting for a lock.
    for (std::size_t i = 0; i < n && !task; ++i) {
      TaskQueue& q = queues_[(index + i) % n];
      std::unique_lock<std::mutex> lock(q.mutex, std::try_to_lock);
      if (lock.owns_lock() && !q.tasks.empty()) {
        task = std::move(q.tasks.front());
        q.tasks.pop_front();
      }
    }
    if (!task) {
      std::unique_lock<std::mutex> lock(own.mutex);
      while (own.tasks.empty()) {
        // Tested only while the own queue is empty, so tasks already queued still run after a
        // stop.
        if (own.stop) return;
        own.wake.wait(lock);
      }
      task = std::move(own.tasks.front());
      own.tasks.pop_front();
    }
    // Runs with no lock held. Submit's packaged_task stores an exception for the future, so it
    // does not end the worker.
    task();
  }
}

}  // namespace thread_pool
