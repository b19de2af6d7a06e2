/*
 * Measures how long the main thread spends in each stage of a frame. One shared State holds the
 * switch, the frame being measured and the finished frames. FrameStages_Enter and
 * FrameStages_EndFrame charge the nanoseconds since the last mark to the stage that was running,
 * so the stages of a frame add up to the whole of it.
 */
#include "Core/FrameStages.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

struct State {
  bool on = false;
  bool inFrame = false;
  std::size_t room = 0;
  FrameStage stage = FrameStage::kRest;
  Clock::time_point since;
  FrameStageTimes frame;
  std::vector<FrameStageTimes> frames;
};

State& S() {
  static State state;
  return state;
}

// The time since the last switch goes to the current stage.
void Charge(State& s, Clock::time_point now) {
  s.frame.ns[static_cast<int>(s.stage)] +=
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - s.since).count());
  s.since = now;
}

}  // namespace

void FrameStages_Enable(std::size_t frames) {
  State& s = S();
  s.on = true;
  s.room = frames;
  s.frames.clear();
  s.frames.reserve(frames);
}

void FrameStages_Disable() { S().on = false; }

bool FrameStages_Enabled() { return S().on; }

void FrameStages_BeginFrame() {
  State& s = S();
  if (!s.on) return;
  s.inFrame = true;
  s.stage = FrameStage::kRest;
  s.frame = FrameStageTimes{};
  s.since = Clock::now();
}

void FrameStages_EndFrame() {
  State& s = S();
  if (!s.on || !s.inFrame) return;
  Charge(s, Clock::now());
  s.inFrame = false;
  // Enable reserved room for this many frames, so push_back does not allocate during measuring;
  // later frames are dropped.
  if (s.frames.size() < s.room) s.frames.push_back(s.frame);
}

void FrameStages_MarkHunt() {
  if (S().on) S().frame.hunt = true;
}

FrameStage FrameStages_Enter(FrameStage stage) {
  State& s = S();
  const FrameStage previous = s.stage;
  if (!s.on) return previous;
  // Outside a frame no time is charged, but the stage still changes, so callers can restore the
  // one returned.
  if (s.inFrame) Charge(s, Clock::now());
  s.stage = stage;
  return previous;
}

const std::vector<FrameStageTimes>& FrameStages_Frames() { return S().frames; }

bool FrameStages_Write(const char* path) {
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  bool ok = true;
  const std::vector<FrameStageTimes>& frames = S().frames;
  for (std::size_t k = 0; k < frames.size() && ok; ++k) {
    const FrameStageTimes& f = frames[k];
    ok = std::fprintf(out, "%zu %d", k, f.hunt ? 1 : 0) > 0;
    for (std::uint64_t ns : f.ns) ok = ok && std::fprintf(out, " %llu", static_cast<unsigned long long>(ns)) > 0;
    ok = ok && std::fputc('\n', out) != EOF;
  }
  // fclose runs even after a failed write, and its own failure counts too, as buffered text may
  // only reach the disk here.
  return std::fclose(out) == 0 && ok;
}
