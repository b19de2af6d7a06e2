// The weather's sounds: the synthesised rain loop and thunder (length,
// level, the same in every run and the same as their reference checksums),
// their WAV data, a mod's replacement files, and the rain loop following the
// rain level.
#include <SDL3/SDL.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Game/Game.h"
#include "Core/FilesManager.h"
#include "Core/Random.h"
#include "Core/SoundManager.h"
#include "Port/Audio/Audio.h"
#include "Port/Package/LooseFilesManager.h"
#include "SamplePack.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"
#include "Port/Weather/WeatherFixture.h"

namespace {

double Rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(s.size()));
}

float Peak(const std::vector<float>& s) {
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  return peak;
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A checksum of a sound as it is played, in 16-bit samples: for each
// sixteenth of it the sum of its samples, each with a sign from a fixed
// random sequence. Any other sound changes the sums by thousands; a sample
// rounded to the neighbouring step, as another system's mathematics library
// may round it, by one.
using Fingerprint = std::array<long long, 16>;
Fingerprint FingerprintOf(const std::vector<float>& samples) {
  const std::vector<std::uint8_t> wav = Weather_EncodeWav(samples);
  Fingerprint sums{};
  std::uint32_t sign = 0x2545F491u;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    sign ^= sign << 13;
    sign ^= sign >> 17;
    sign ^= sign << 5;
    const int v = static_cast<std::int16_t>(U16(wav, 44 + 2 * i));
    sums[i * sums.size() / samples.size()] += (sign & 1) ? v : -v;
  }
  return sums;
}

void ExpectSound(const std::vector<float>& samples, const Fingerprint& reference) {
  const Fingerprint sums = FingerprintOf(samples);
  for (std::size_t k = 0; k < sums.size(); ++k) EXPECT_NEAR(sums[k], reference[k], 16) << "sixteenth " << k;
}

TEST(WeatherSynthesis, LengthsLevelsAndTheSameSoundEveryRun) {
  const std::vector<float> rain = Weather_SynthesiseRain();
  Random_Seed(77);  // the game's random source plays no part
  Random_Next();
  EXPECT_EQ(Weather_SynthesiseRain(), rain);
  ASSERT_EQ(rain.size(), 88200u);  // 4 s at 22050 Hz
  ExpectSound(rain, {-946104, 557178, 275911, 52279, 454734, -21438, 363867, -582741, -4565, 125570, 465923, -86,
                     -23263, 58191, 620674, 629927});
  // Hard normalising: an rms of 0.17 unless the peak had to stay at 0.95.
  EXPECT_LE(Peak(rain), 0.95f + 1e-6f);
  if (Peak(rain) < 0.9499f) {
    EXPECT_NEAR(Rms(rain), 0.17, 1e-4);
  }

  const std::uint32_t seed = Weather_Sounds().thunderSeed;
  EXPECT_EQ(seed, 0x7F4A7C15u);
  const std::vector<float> nearClap = Weather_SynthesiseThunder(seed, true);
  const std::vector<float> farClap = Weather_SynthesiseThunder(seed, false);
  EXPECT_EQ(Weather_SynthesiseThunder(seed, true), nearClap);
  EXPECT_EQ(Weather_SynthesiseThunder(seed, false), farClap);
  ASSERT_EQ(nearClap.size(), 143325u);  // 6.5 s
  ASSERT_EQ(farClap.size(), 176400u);   // 8 s
  ExpectSound(nearClap, {-1234732, 289160, -1003909, -787478, 244626, -126482, 125123, -31889, 9887, -202633, -96373,
                         3652, -45661, -41594, -35883, 3562});
  ExpectSound(farClap, {-250796, -428711, -699952, 1840097, -94780, -322058, -341907, -22209, 327782, 482398, -102153,
                        -91876, 13940, -49763, 4912, -3025});
  // Soft normalising keeps every sample below 0.95; both claps are loud.
  for (const std::vector<float>* clap : {&nearClap, &farClap}) {
    EXPECT_LT(Peak(*clap), 0.95f);
    EXPECT_GT(Rms(*clap), 0.1);
    EXPECT_LT(Rms(*clap), 0.2 + 1e-3);
  }
  // The near clap starts at once, the far one swells in.
  const auto Energy = [](const std::vector<float>& s, int from, int to) {
    return Rms(std::vector<float>(s.begin() + from, s.begin() + to));
  };
  EXPECT_GT(Energy(nearClap, 0, 2205), 3 * Energy(farClap, 0, 2205));
  EXPECT_NE(Weather_SynthesiseThunder(seed * 1664525u + 1013904223u, true), nearClap);
}

TEST(WeatherSynthesis, NormalisingHardSoftSilentAndEmpty) {
  std::vector<float> s = {0.1f, -0.1f, 0.1f, -0.1f};
  Weather_NormaliseSamples(s, 0.2f, false);
  EXPECT_FLOAT_EQ(s[0], 0.2f);
  EXPECT_FLOAT_EQ(s[1], -0.2f);
  // A high peak limits the gain to 0.95 / peak.
  s = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Weather_NormaliseSamples(s, 0.5f, false);
  EXPECT_FLOAT_EQ(s[0], 0.95f);
  s = {0.1f, -0.1f};
  Weather_NormaliseSamples(s, 0.5f, true);
  EXPECT_FLOAT_EQ(s[0], 0.95f * std::tanh(0.5f / 0.95f));
  EXPECT_FLOAT_EQ(s[1], -s[0]);
  s = {0, 0};
  Weather_NormaliseSamples(s, 0.5f, false);
  EXPECT_EQ(s, std::vector<float>(2, 0.0f));
  s.clear();
  Weather_NormaliseSamples(s, 0.5f, true);
  EXPECT_TRUE(s.empty());
}

TEST(WeatherSynthesis, WavHeaderAndSamples) {
  const std::vector<float> samples = {-1.5f, -1, 0, 0.5f, 1, 1.5f, 0.25f};
  const std::vector<std::uint8_t> wav = Weather_EncodeWav(samples);
  ASSERT_EQ(wav.size(), 44u + 14u);
  EXPECT_EQ(std::memcmp(&wav[0], "RIFF", 4), 0);
  EXPECT_EQ(U32(wav, 4), 14u + 36u);
  EXPECT_EQ(std::memcmp(&wav[8], "WAVEfmt ", 8), 0);
  EXPECT_EQ(U32(wav, 16), 16u);
  EXPECT_EQ(U16(wav, 20), 1);  // PCM
  EXPECT_EQ(U16(wav, 22), 1);  // mono
  EXPECT_EQ(U32(wav, 24), 22050u);
  EXPECT_EQ(U32(wav, 28), 44100u);
  EXPECT_EQ(U16(wav, 32), 2);
  EXPECT_EQ(U16(wav, 34), 16);
  EXPECT_EQ(std::memcmp(&wav[36], "data", 4), 0);
  EXPECT_EQ(U32(wav, 40), 14u);
  // Clamped to +-32767; 16383.5 rounds to the even 16384.
  const std::int16_t expected[] = {-32767, -32767, 0, 16384, 32767, 32767, 8192};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(static_cast<std::int16_t>(U16(wav, 44 + 2 * i)), expected[i]) << i;
}

// The sound manager on SDL's dummy output and a files manager over a
// folder of a mod's files.
class WeatherSoundOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    env.Set("SDL_AUDIO_DRIVER", "dummy");
    env.Set("VELDRAKKEN_RECORD", "take");
  }
  void Start() {
    // The tag files that make the folder game data; no game sounds.
    const std::string tag = Port::CurrentGameInfo().tagFileName;
    for (const std::string& name : {std::string("common"), tag.substr(0, tag.size() - 4)}) {
      vktest::WriteFile(dir / (name + ".tag"), name + "\n");
      vktest::WriteFile(dir / (name + "_android.tag"), name + "_android\n");
    }
    FilesManager::SetInstance(std::make_unique<Port::LooseFilesManager>());
    ASSERT_TRUE(FilesManager::GetInstance().Init(dir.path().c_str()));
    SoundManager::GetInstance()->initialize();
    ASSERT_NE(system(), nullptr);
  }
  void TearDown() override {
    Weather_ReleaseSounds(true);
    SoundManager::GetInstance()->releaseAll();
  }
  static FMOD::System* system() { return SoundManager::GetInstance()->getSystem(); }
  // The engine's voice behind a channel handle while it plays.
  static const FMOD::System::Voice* Voice(const FMOD::Channel* c) {
    const std::uintptr_t h = reinterpret_cast<std::uintptr_t>(c);
    if ((h & 0xFFFF) == 0 || (h & 0xFFFF) > system()->voices.size()) return nullptr;
    const FMOD::System::Voice& v = system()->voices[(h & 0xFFFF) - 1];
    return v.sound && v.generation == static_cast<std::uint32_t>(h >> 16) ? &v : nullptr;
  }

  vktest::TempDir dir;
  vktest::EnvGuard env;
};

TEST_F(WeatherSoundOutput, ModThunderServesBothClapsAndAShortRainFileIsIgnored) {
  const samplepack::Bytes thunder = samplepack::MakeWav({16000, 1, 16, false}, std::vector<float>(1000, 0.25f));
  vktest::WriteFile(dir / "sounds/thunder.wav", std::string(thunder.begin(), thunder.end()));
  vktest::WriteFile(dir / "sounds/rain.wav", std::string(40, 'R'));
  Start();
  vktest::StderrCapture capture;
  Weather_PlayThunder(1, true);
  Weather_PlayThunder(0.5f, false);
  Weather_UpdateRainSound(1, 1 / 60.0f);
  const std::string log = capture.Take();

  const ::WeatherSounds& s = Weather_Sounds();
  for (FMOD::Sound* clap : s.thunderSounds) {
    ASSERT_NE(clap, nullptr);
    EXPECT_EQ(clap->samples.size(), 1000u);
    EXPECT_EQ(clap->sampleRate, 16000);
  }
  const char line[] = "weather: thunder.wav of the mods\n";
  const std::size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log.find(line, first + 1), std::string::npos);
  // Each sound made advances the seed of the next thunder synthesis.
  EXPECT_EQ(s.thunderSeed, (0x7F4A7C15u * 1664525u + 1013904223u) * 1664525u + 1013904223u);
  // The 40-byte rain file gives way, silently, to the synthesised loop.
  ASSERT_NE(s.rainSound, nullptr);
  EXPECT_EQ(s.rainSound->samples.size(), 88200u);
  EXPECT_EQ(s.rainSound->sampleRate, 22050);
  EXPECT_NE(s.rainSound->mode & FMOD_LOOP_NORMAL, 0u);
  EXPECT_EQ(log.find("rain"), std::string::npos);
}

TEST_F(WeatherSoundOutput, UndecodableModFileGivesWayToTheGamesOwnSound) {
  vktest::WriteFile(dir / "sounds/thunder.wav", std::string(100, 'x'));
  Start();
  vktest::StderrCapture capture;
  Weather_PlayThunder(1, true);
  EXPECT_NE(capture.Take().find(
                "weather: thunder.wav cannot be read (not a WAV file?): the game's own sound instead\n"),
            std::string::npos);
  ASSERT_NE(Weather_Sounds().thunderSounds[1], nullptr);
  EXPECT_EQ(Weather_Sounds().thunderSounds[1]->samples.size(), 143325u);
  EXPECT_EQ(Weather_Sounds().thunderSounds[0], nullptr);
}

TEST_F(WeatherSoundOutput, RainLoopFollowsTheLevelAndStopsWhenFaded) {
  Start();
  ::WeatherSounds& s = Weather_Sounds();
  for (int frame = 1; frame <= 28; ++frame) {
    Weather_UpdateRainSound(1, 1 / 60.0f);
    if (frame == 27) {
      EXPECT_LT(s.rainLevel, 0.5f);
    }
  }
  EXPECT_GT(s.rainLevel, 0.5f);
  const FMOD::System::Voice* voice = Voice(s.rainChannel);
  ASSERT_NE(voice, nullptr);
  EXPECT_FLOAT_EQ(voice->volume, 0.85f * s.rainLevel);
  EXPECT_FALSE(voice->paused);
  EXPECT_EQ(voice->priority, 16);
  SoundManager::GetInstance()->setMuted(true);
  Weather_UpdateRainSound(1, 1 / 60.0f);
  EXPECT_TRUE(Voice(s.rainChannel)->muted);
  SoundManager::GetInstance()->setMuted(false);

  FMOD::Sound* loop = s.rainSound;
  int frames = 0;
  while (s.rainChannel && frames < 1000) {
    Weather_UpdateRainSound(0, 1 / 60.0f);
    ++frames;
  }
  EXPECT_EQ(s.rainChannel, nullptr);
  EXPECT_EQ(s.rainLevel, 0);
  EXPECT_GT(frames, 100);
  // The loop stays loaded for the next rain; the release frees it.
  EXPECT_EQ(s.rainSound, loop);
  Weather_ReleaseSounds(true);
  EXPECT_EQ(s.rainSound, nullptr);
}

TEST_F(WeatherSoundOutput, TheLoopEndsWithTheHunt) {
  Start();
  Player hunter;
  Game* g = Game::GetInstance();
  g->player = &hunter;
  g->currentStage = kGameStageGame;
  Weather_UpdateRainSound(1, 0.5f);
  ASSERT_NE(Weather_Sounds().rainChannel, nullptr);
  Weather_OnHuntStateChanged();
  EXPECT_NE(Weather_Sounds().rainChannel, nullptr);
  g->currentStage = kGameStageMenuHunt;
  Weather_OnHuntStateChanged();
  EXPECT_EQ(Weather_Sounds().rainChannel, nullptr);
  g->player = nullptr;
  g->currentStage = kGameStageMenuMain;
}

}  // namespace

namespace {

TEST_F(WeatherSoundOutput, PausedOrUnderwaterHuntTurnsTheLoopDown) {
  Start();
  Player hunter;
  Game* g = Game::GetInstance();
  g->player = &hunter;
  g->currentStage = kGameStageGame;
  Weather::Begin();
  float values[kWeatherChannels] = {};
  bool mask[kWeatherChannels] = {};
  values[kWeatherRain] = 1;
  mask[kWeatherRain] = true;
  Weather_SetChannels(values, mask, 0, nullptr);
  g_gamePaused = false;
  g_gameTimeStep = g_frameTime = 1 / 60.0f;
  const ::WeatherSounds& s = Weather_Sounds();
  for (int frame = 0; frame < 90; ++frame) Weather_Update();
  EXPECT_GT(s.rainLevel, 0.85f);
  ASSERT_NE(s.rainChannel, nullptr);
  // Under water the loop plays at 0.3 of the rain.
  hunter.underwater = 1;
  for (int frame = 0; frame < 240; ++frame) Weather_Update();
  EXPECT_NEAR(s.rainLevel, 0.3f, 0.02f);
  hunter.underwater = 0;
  // Paused: the game clock stands, the loop fades out on the frame time.
  g_gamePaused = true;
  g_gameTimeStep = 0;
  const float clock = Weather_State().clock;
  int frames = 0;
  while (s.rainChannel && frames < 1000) {
    Weather_Update();
    ++frames;
  }
  EXPECT_EQ(s.rainChannel, nullptr);
  EXPECT_EQ(Weather_State().clock, clock);
  g_gamePaused = false;
  Data::UndoAll();
  g->player = nullptr;
  g->currentStage = kGameStageMenuMain;
}

}  // namespace
