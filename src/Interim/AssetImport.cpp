// Stand-in for the recording until it is built: with VELDRAKKEN_RECORD set
// the run already goes on recorded time (its clock, the sound pulled 1/60 s
// a frame), so that scripted runs replay alike; no video or sound file is
// written yet.
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Port/Audio/Audio.h"
#include "Port/App/Recording.h"

namespace Port {
namespace {

constexpr int kSoundFrames = 800;  // 1/60 s at 48000 Hz
std::int32_t g_recordedFrames = 0;

const std::string* BaseName() {
  static std::once_flag once;
  static std::string name;
  static bool present = false;
  std::call_once(once, [] {
    const char* value = std::getenv("VELDRAKKEN_RECORD");
    present = value && *value;
    if (present) name = value;
  });
  return present ? &name : nullptr;
}

}  // namespace

bool IsRecording() { return BaseName() != nullptr; }
void RecordVideoFrame(int, int) {}

void RecordAudioFrame() {
  if (!IsRecording()) return;
  static std::vector<float> sound(kSoundFrames * 2);
  Audio_ReadMixedOutput(sound.data(), kSoundFrames);
  ++g_recordedFrames;
}

void StopRecording() {}

double RecordingClock() { return IsRecording() ? 1000.0 + static_cast<double>(g_recordedFrames) / 60.0 : -1.0; }

}  // namespace Port
