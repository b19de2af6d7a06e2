/*
 * Turns a frame rate into a period and a swap interval, and picks each frame's sleep from an
 * absolute schedule.
 */
#include "Port/App/FramePacing.h"

namespace Port {

std::uint64_t FramePeriodNs(int rate) { return rate > 0 ? 1000000000ull / static_cast<std::uint64_t>(rate) : 0; }

int SwapIntervalFor(int rate) { return rate >= 0 ? 1 : 0; }

PacingStep PaceFrame(std::uint64_t pacing, std::uint64_t period, std::uint64_t now) {
  const std::uint64_t deadline = pacing + period;
  if (now < deadline) return {deadline, deadline};
  // With pacing 100 and period 10, a now of 150 gives 110, but 151 gives 151.
  if (now - deadline <= 4 * period) return {0, deadline};
  return {0, now};
}

}  // namespace Port
