/*
 * Holds tasks in one mutex-guarded list, which the main loop empties in batches.
 */
#include "Port/System/MainThreadTasks.h"

#include <mutex>
#include <vector>

namespace Port {

namespace {
std::mutex g_taskMutex;
std::vector<std::function<void()>> g_tasks;
}  // namespace

void RunOnMainThread(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(g_taskMutex);
  g_tasks.push_back(std::move(task));
}

void RunMainThreadTasks() {
  std::vector<std::function<void()>> taken;
  {
    std::lock_guard<std::mutex> lock(g_taskMutex);
    // Swapping keeps the lock short and lets a running task queue another without deadlock.
    taken.swap(g_tasks);
  }
  for (auto& task : taken) task();
}

}  // namespace Port
