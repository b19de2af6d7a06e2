// A mod's "rain.wav" or "thunder.wav" as the weather hands it to the audio
// engine: made into a looping or a one-shot sound, played once and freed.
#include <cstdlib>

#include "Core/SoundManager.h"
#include "Port/Audio/Audio.h"
#include "Port/System/System.h"
#include "Port/Weather/Weather.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(WeatherSound, 0)

namespace {

FMOD::System* AudioSystem() {
  static FMOD::System* system = [] {
    if (!std::getenv("SDL_AUDIO_DRIVER")) Port::System::SetEnvironmentValue("SDL_AUDIO_DRIVER", "dummy");
    SoundManager::GetInstance()->initialize();
    return SoundManager::GetInstance()->getSystem();
  }();
  return system;
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  FMOD::System* system = AudioSystem();
  if (!system || size == 0) return;
  // The first byte: the rain loop (odd) or a thunder clap; the rest is the file.
  const bool loop = data[0] & 1;
  vkfuzz::Reached();
  FMOD::Sound* sound = Weather_CreateSoundFromWav(std::vector<std::uint8_t>(data + 1, data + size), loop);
  if (!sound) return;
  vkfuzz::Check(!sound->samples.empty() || size > 1, "a sound was made of no bytes");
  FMOD::Channel* channel = nullptr;
  if (system->playSound(sound, nullptr, false, &channel) == FMOD_OK && channel) {
    channel->setVolume(0.5f);
    system->update();
    channel->stop();
  }
  sound->release();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  auto Add = [&](const std::string& name, bool loop, const std::vector<std::uint8_t>& wav) {
    vkfuzz::Bytes input{static_cast<std::uint8_t>(loop ? 1 : 0)};
    input.insert(input.end(), wav.begin(), wav.end());
    seeds.Add(name, input);
  };
  std::vector<float> samples(600);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 50) / 25.0f - 1.0f;
  Add("own-16bit", true, Weather_EncodeWav(samples));
  const samplepack::Bytes asFloat = samplepack::MakeWav({44100, 2, 32, true}, samples);
  Add("float-stereo", false, std::vector<std::uint8_t>(asFloat.begin(), asFloat.end()));
  const samplepack::Bytes as8 = samplepack::MakeWav({11025, 1, 8, false}, samples);
  Add("pcm8", false, std::vector<std::uint8_t>(as8.begin(), as8.end()));
}

}  // namespace
