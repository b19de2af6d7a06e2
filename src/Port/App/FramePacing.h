#pragma once
// Frame pacing against an absolute schedule, so that the average rate
// matches the requested one.

#include <cstdint>

namespace Port {

// Nanoseconds per frame for a rate; 0 (no pacing) for a rate of 0 or less.
std::uint64_t FramePeriodNs(int rate);
// The swap interval for a rate: 1 (vertical sync) for 0 or more, else 0.
int SwapIntervalFor(int rate);

struct PacingStep {
  std::uint64_t sleepUntil;  // 0: no sleep
  std::uint64_t nextPacing;  // the new pacing time
};

// The deadline is pacing + period. Before it: sleep until it, and it
// becomes the pacing time. Past it by at most four periods: the pacing
// time becomes the deadline (the next frames catch up). Further behind:
// the backlog is dropped (the pacing time becomes now).
PacingStep PaceFrame(std::uint64_t pacing, std::uint64_t period, std::uint64_t now);

}  // namespace Port
