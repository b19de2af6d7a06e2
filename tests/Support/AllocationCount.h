#pragma once
// The bytes the program asks its allocator for while an AllocationCount
// lives, in every thread: operator new's requests, and in the sanitizer
// builds every allocation the sanitizer's allocator makes (malloc's too).
// A test holds what some work allocates before it is refused with it; one
// count at a time.

#include <cstddef>

namespace vktest {

class AllocationCount {
 public:
  AllocationCount();
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;

  // What was asked for in all, and the largest single request.
  std::size_t Bytes() const;
  std::size_t Largest() const;
};

}  // namespace vktest
