/*
 * Counts allocation requests by one of two routes chosen at build time: a replaced global operator
 * new, or hooks in the sanitizer's allocator. Both lead to CountAllocated, which adds to
 * process-wide atomics only while the flag is up. An AllocationCount holds no numbers of its own,
 * so a second one started during the first would reset the first one's totals.
 */
#include "Support/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VKTEST_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VKTEST_SANITIZED_ALLOCATOR 1
#endif

#ifdef VKTEST_SANITIZED_ALLOCATOR
// The sanitizers' common interface (not every compiler ships its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*, std::size_t),
                                                         void (*onRelease)(const volatile void*));
#endif

namespace {

std::atomic<bool> g_allocationsCounted{false};
std::atomic<std::size_t> g_allocatedBytes{0};
std::atomic<std::size_t> g_largestAllocation{0};

void CountAllocated(std::size_t size) {
  if (!g_allocationsCounted.load(std::memory_order_relaxed)) return;
  g_allocatedBytes.fetch_add(size, std::memory_order_relaxed);
  std::size_t largest = g_largestAllocation.load(std::memory_order_relaxed);
  // A failed exchange loads the current value into largest, so the test is made afresh. With size
  // 300 and largest 100, if another thread stores 500 first, the exchange fails, 300 > 500 is
  // false and 500 stays.
  while (size > largest && !g_largestAllocation.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
  }
}

#ifdef VKTEST_SANITIZED_ALLOCATOR
// The sanitizer's allocator serves operator new and malloc alike: its hook
// sees both.
void CountSanitizedAllocation(const volatile void*, std::size_t size) { CountAllocated(size); }
void CountSanitizedRelease(const volatile void*) {}

void InstallAllocationHooks() {
  // The function-local static installs the hooks once per process, however many counts are made.
  static const int installed = __sanitizer_install_malloc_and_free_hooks(CountSanitizedAllocation,
                                                                          CountSanitizedRelease);
  (void)installed;
}
#else
void InstallAllocationHooks() {}
#endif

}  // namespace

#ifndef VKTEST_SANITIZED_ALLOCATOR
// The library's operator new[] and nothrow forms ask this one; its delete
// gives the block back to free.
void* operator new(std::size_t size) {
  CountAllocated(size);
  // malloc(0) may return null, which would look like exhausted memory here, so an empty request
  // takes one byte.
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#endif

namespace vktest {

AllocationCount::AllocationCount() {
  InstallAllocationHooks();
  g_allocatedBytes = 0;
  g_largestAllocation = 0;
  // The flag goes up last, so that no request is added before both totals are zero.
  g_allocationsCounted = true;
}

AllocationCount::~AllocationCount() { g_allocationsCounted = false; }

std::size_t AllocationCount::Bytes() const { return g_allocatedBytes.load(); }
std::size_t AllocationCount::Largest() const { return g_largestAllocation.load(); }

}  // namespace vktest
