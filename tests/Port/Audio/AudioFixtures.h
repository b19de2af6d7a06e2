#pragma once
// Sounds for the audio engine's tests: mono 32-bit float WAV bytes, so the
// samples arrive in the mixer unchanged.
#include <gtest/gtest.h>

#include <vector>

#include "Port/Audio/Audio.h"
#include "SamplePack.h"

namespace audiotest {

inline FMOD::Sound* MakeFloatSound(FMOD::System* system, const std::vector<float>& samples, int rate,
                                   FMOD_MODE mode) {
  samplepack::Bytes wav = samplepack::MakeWav({rate, 1, 32, true}, samples);
  FMOD_CREATESOUNDEXINFO info{};
  info.cbsize = sizeof info;
  info.length = static_cast<unsigned>(wav.size());
  FMOD::Sound* sound = nullptr;
  EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(wav.data()), mode | FMOD_OPENMEMORY, &info, &sound),
            FMOD_OK);
  return sound;
}

}  // namespace audiotest
