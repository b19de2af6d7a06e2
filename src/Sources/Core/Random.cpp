/*
 * Linear congruential generator with one atomic state that all callers share, so Random_Unit
 * advances the same sequence.
 */
#include "Core/Random.h"

#include <atomic>

namespace {
std::atomic<std::uint32_t> g_state{1};

constexpr std::uint32_t Step(std::uint32_t s) { return s * 214013u + 2531011u; }
}  // namespace

int Random_Next() {
  std::uint32_t old = g_state.load(std::memory_order_relaxed);
  // A failed exchange reloads old, and the step is redone from it. State 1 becomes 2745024, which
  // returns 41.
  std::uint32_t next = Step(old);
  while (!g_state.compare_exchange_weak(old, next, std::memory_order_relaxed)) next = Step(old);
  return static_cast<int>((next >> 16) & 0x7fffu);
}

void Random_Seed(std::uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }

float Random_Unit() { return static_cast<float>(Random_Next()) / static_cast<float>(RANDOM_MAX); }
