// Thirty-two playing voices mixed for one second of output through the
// engine's mixer (in device-callback sized blocks, as the stream callback
// and the recorder pull them), beside a plain loop that only adds the same
// voices' samples into the two channels. The goal is about the share of one
// core the mix takes: its time over the second of audio it makes, under 1%.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "AudioFixtures.h"
#include "Port/Audio/Audio.h"
#include "SamplePack.h"
#include "Support/BenchmarkGoal.h"

namespace {

constexpr int kVoices = 32;
constexpr int kBlockFrames = 512;
constexpr int kSecond = Port::Audio::kOutputRate;

// 16-bit sounds of the rates and lengths the games' files have.
FMOD::Sound* MakeSound(FMOD::System* system, int rate, int frames, int period, FMOD_MODE mode) {
  std::vector<float> samples(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    samples[static_cast<std::size_t>(i)] = 0.4f * std::sin(6.2831853f * static_cast<float>(i) / period);
  }
  samplepack::Bytes wav = samplepack::MakeWav({rate, 1, 16, false}, samples);
  FMOD_CREATESOUNDEXINFO info{};
  info.cbsize = sizeof info;
  info.length = static_cast<unsigned>(wav.size());
  FMOD::Sound* sound = nullptr;
  system->createSound(reinterpret_cast<const char*>(wav.data()), mode | FMOD_OPENMEMORY, &info, &sound);
  return sound;
}

struct Mixer {
  FMOD::System* system = nullptr;
  std::vector<FMOD::Sound*> sounds;
  std::vector<float> out = std::vector<float>(2 * kBlockFrames);
  bool ok = false;

  Mixer() {
    // No device: the blocks are pulled here, as the recorder pulls them.
    setenv("SDL_AUDIO_DRIVER", "dummy", 1);
    setenv("VELDRAKKEN_RECORD", "benchmark", 1);
    unsetenv("VELDRAKKEN_AUDIO_DEBUG");
    if (FMOD::System_Create(&system, FMOD_VERSION) != FMOD_OK) return;
    if (system->init(kVoices, FMOD_INIT_NORMAL, nullptr) != FMOD_OK) return;
    unsetenv("VELDRAKKEN_RECORD");
    const FMOD_VECTOR listener{1000, 50, -1000}, forward{0, 0, -1}, up{0, 1, 0};
    system->set3DListenerAttributes(0, &listener, nullptr, &forward, &up);
    // Eight looping ambients heard as they are, twenty-four creatures,
    // shots and steps around the hunter; every voice lasts the second.
    for (int v = 0; v < kVoices; ++v) {
      const bool ambient = v < 8;
      const int rate = v % 3 == 0 ? 44100 : (v % 3 == 1 ? 22050 : 11025);
      const FMOD_MODE mode = FMOD_LOOP_NORMAL | (ambient ? FMOD_2D : FMOD_3D);
      FMOD::Sound* sound = MakeSound(system, rate, rate / 2 + 997 * v, 40 + 7 * v, mode);
      if (!sound) return;
      sound->set3DMinMaxDistance(256, 16384);
      sounds.push_back(sound);
      FMOD::Channel* channel = nullptr;
      if (system->playSound(sound, nullptr, false, &channel) != FMOD_OK) return;
      channel->setVolume(ambient ? 0.3f : 0.8f);
      if (!ambient) {
        const float a = 0.7f * static_cast<float>(v);
        const FMOD_VECTOR at{listener.x + std::cos(a) * 120.0f * v, listener.y, listener.z + std::sin(a) * 120.0f * v};
        channel->set3DAttributes(&at, nullptr);
      }
    }
    ok = true;
  }
  ~Mixer() {
    for (FMOD::Sound* s : sounds) s->release();
    if (system) system->release();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

Mixer& GetMixer() {
  static Mixer mixer;
  return mixer;
}

void BM_Mix32VoicesForOneSecond(benchmark::State& state) {
  Mixer& m = GetMixer();
  if (!m.ok) {
    state.SkipWithError("the audio engine did not start");
    return;
  }
  // The baseline's own read positions in the same sounds.
  std::vector<std::size_t> cursors(m.sounds.size(), 0);
  std::vector<float> copy(2 * kBlockFrames);
  auto mix = [&] {
    for (int done = 0; done < kSecond; done += kBlockFrames) {
      Audio_ReadMixedOutput(m.out.data(), std::min(kBlockFrames, kSecond - done));
      benchmark::DoNotOptimize(m.out.data());
    }
  };
  auto plainCopy = [&] {
    for (int done = 0; done < kSecond; done += kBlockFrames) {
      const int n = std::min(kBlockFrames, kSecond - done);
      std::fill(copy.begin(), copy.begin() + 2 * n, 0.0f);
      for (std::size_t v = 0; v < m.sounds.size(); ++v) {
        const std::vector<float>& samples = m.sounds[v]->samples;
        std::size_t c = cursors[v];
        for (int k = 0; k < n; ++k) {
          copy[2 * k] += samples[c];
          copy[2 * k + 1] += samples[c];
          if (++c == samples.size()) c = 0;
        }
        cursors[v] = c;
      }
      benchmark::DoNotOptimize(copy.data());
    }
  };
  const vktest::PairedTimes t = vktest::RunPaired(state, mix, plainCopy);
  int playing = 0;
  for (const FMOD::System::Voice& voice : m.system->voices) playing += voice.sound && !voice.paused ? 1 : 0;
  state.counters["voices"] = playing;
  state.counters["vs_copy"] = t.baseline > 0 ? t.measured / t.baseline : 0;
  vktest::ReportGoal(state, t, "mix time / 1 s of audio (share of a core)", t.MeanMeasured(), vktest::Goal::kAtMost,
                     0.01);
}
BENCHMARK(BM_Mix32VoicesForOneSecond)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
