#pragma once
// Work handed to the main loop from other threads, or from code that must
// not act in the middle of a frame.

#include <functional>

namespace Port {

// Queues a task (it must have a target); any thread.
void RunOnMainThread(std::function<void()> task);
// Runs the tasks queued so far, in order, outside the lock; a task queued
// meanwhile runs on the next call. Main thread, once a frame.
void RunMainThreadTasks();

}  // namespace Port
