#include "Port/App/Recording.h"

#include <epoxy/gl.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Port/App/GameWindow.h"
#include "Port/Audio/Audio.h"
#include "Port/System/System.h"

namespace Port {
namespace {

constexpr int kFrameRate = 60;
constexpr int kSoundFrames = Audio::kOutputRate / kFrameRate;  // 800 stereo frames a video frame

// Everything runs on the main thread, inside the frame loop; only the
// clock is read from other threads too (loading runs on recorded time).
struct Recorder {
  std::atomic<std::int32_t> frames{0};       // recorded frames, raised at the end of each
  std::unique_ptr<System::InputPipe> video;  // ffmpeg's standard input
  bool videoEnded = false;                   // ffmpeg stopped reading: no more frames, no new start
  int width = 0, height = 0;                 // the size the video was started with
  std::vector<std::uint8_t> pixels;
  std::FILE* sound = nullptr;
  std::vector<float> samples;
};
Recorder g_recorder;

// The encoder's whole argument list: raw RGBA frames of the given size on
// standard input, bottom row first (as GL reads them), hence the flip. The
// output file is one argument whatever the base name holds.
std::vector<std::string> VideoArguments(int width, int height, const std::string& base) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  return {"-y", "-loglevel", "error",
          // the input: raw frames on standard input
          "-f", "rawvideo", "-pix_fmt", "rgba", "-s", size, "-r", std::to_string(kFrameRate), "-i", "-",
          // the output
          "-vf", "vflip", "-c:v", "libx264", "-preset", "veryfast", "-crf", "12", "-pix_fmt", "yuv420p",
          base + ".mkv"};
}

// True when the encoder runs (started now or before).
bool EnsureEncoder(Recorder& r, int width, int height, const std::string& base) {
  if (r.video) return true;
  r.width = width;
  r.height = height;
  unsigned long error = 0;
  r.video = System::StartProcessWithInput("ffmpeg", VideoArguments(width, height, base), &error);
  if (!r.video) std::fprintf(stderr, "record: cannot start ffmpeg\n");
  std::fprintf(stderr, "record: %dx%d at %d fps to %s.mkv and .f32\n", width, height, kFrameRate, base.c_str());
  return r.video != nullptr;
}

}  // namespace

const std::string* RecordBaseName() {
  static std::once_flag once;
  static std::string name;
  static bool present = false;
  std::call_once(once, [] {
    const char* value = std::getenv("VELDRAKKEN_RECORD");
    present = value != nullptr && *value != '\0';
    if (present) name = value;
  });
  return present ? &name : nullptr;
}

bool IsRecording() { return RecordBaseName() != nullptr; }

void RecordVideoFrame(int width, int height) {
  const std::string* base = RecordBaseName();
  if (!base || width <= 0 || height <= 0) return;
  Recorder& r = g_recorder;
  if (r.videoEnded || !EnsureEncoder(r, width, height, *base)) return;
  if (width != r.width || height != r.height) return;

  r.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // An OpenGL ES 2.0 context has no glReadBuffer (libepoxy would abort):
  // there the read goes to the back buffer anyway.
  if (GetGlProfile() == kGlProfileDesktop) glReadBuffer(GL_BACK);
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, r.pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);

  unsigned long error = 0;
  if (!r.video->Write(r.pixels.data(), r.pixels.size(), &error)) {
    // The encoder is gone or no longer reads: the video ends here, the
    // game and its sound go on. Its exit status is told at the stop.
    std::fprintf(stderr, "record: ffmpeg stopped (%s); the video ends at frame %ld, the sound goes on\n",
                 System::ErrorText(error).c_str(), static_cast<long>(r.frames.load()));
    r.videoEnded = true;
  }
}

void RecordAudioFrame() {
  const std::string* base = RecordBaseName();
  if (!base) return;
  Recorder& r = g_recorder;
  // A file that cannot be opened is tried again next frame.
  if (!r.sound) r.sound = std::fopen((*base + ".f32").c_str(), "wb");
  r.samples.resize(kSoundFrames * 2);
  Audio_ReadMixedOutput(r.samples.data(), kSoundFrames);
  if (r.sound) std::fwrite(r.samples.data(), sizeof(float), r.samples.size(), r.sound);
  r.frames.fetch_add(1, std::memory_order_relaxed);
}

void StopRecording() {
  Recorder& r = g_recorder;
  if (r.video) {
    const int status = r.video->Close();  // ffmpeg finishes the file first
    r.video.reset();
    if (status < 0) {
      std::fprintf(stderr, "record: ffmpeg's end could not be waited for\n");
    } else if (status != 0) {
      std::fprintf(stderr, "record: ffmpeg exited with status %d\n", status);
    }
  }
  if (r.sound) {
    std::fclose(r.sound);
    r.sound = nullptr;
  }
  if (IsRecording()) {
    const std::int32_t frames = r.frames.load();
    std::fprintf(stderr, "record: %ld frames (%.1f s)\n", static_cast<long>(frames),
                 static_cast<double>(frames) / kFrameRate);
  }
}

double RecordingClock() {
  return IsRecording()
             ? 1000.0 + static_cast<double>(g_recorder.frames.load(std::memory_order_relaxed)) / kFrameRate
             : -1.0;
}

}  // namespace Port
