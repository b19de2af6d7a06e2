// The weather's sounds: the rain loop that follows the rain level and the
// near and far thunder claps, from a mod's "rain.wav" and "thunder.wav" or
// synthesised here (deterministically) as 16-bit mono WAV data in memory.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Core/FilesManager.h"
#include "Core/SoundManager.h"
#include "Game/Game.h"
#include "Port/Audio/Audio.h"
#include "Port/Weather/Weather.h"

namespace {

// Sounds are made or loaded on first use and kept in one shared WeatherSounds object until
// Weather_ReleaseSounds drops them. Weather_LoadSound tries the mod's file first; failing that, a
// synthesiser fills a float buffer, Weather_NormaliseSamples sets its loudness and
// Weather_EncodeWav turns it into bytes that FMOD opens from memory. Rain is one looping channel
// that Weather_UpdateRainSound steers call by call, while Weather_PlayThunder starts a one-shot
// channel and keeps no hold of it. Both start paused, so volume and mute are set before anything
// is heard.
constexpr int kRate = 22050;
using Math::kPi;

struct Generator {
  std::uint32_t s;
  float Next() { return Weather_RandomFloat(s); }
  float Noise() { return 2 * Next() - 1; }
};

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out[at + k] = static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF);
}

}  // namespace

WeatherSounds& Weather_Sounds() {
  static WeatherSounds sounds;
  return sounds;
}

// Scales the samples in place so that their RMS reaches the target. The hard way lowers the gain
// when the peak would pass 0.95: RMS 0.1, target 0.17 and peak 0.8 give a gain of 1.7, which is
// cut to 0.95 / 0.8 = 1.1875. The soft way keeps the full gain and bends the peaks with tanh, so
// the final RMS falls a little below the target.
void Weather_NormaliseSamples(std::vector<float>& samples, float target, bool soft) {
  if (samples.empty()) return;
  double sum = 0;
  float peak = 0;
  for (float v : samples) {
    sum += static_cast<double>(v) * v;
    peak = std::max(peak, std::fabs(v));
  }
  const float rms = static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
  // Pure silence has an RMS of 0 and gets a gain of 0, which avoids a division by zero.
  float g = rms == 0 ? 0.0f : target / rms;
  if (soft) {
    for (float& v : samples) v = 0.95f * std::tanh(v * g / 0.95f);
  } else {
    if (g * peak > 0.95f) g = 0.95f / peak;
    for (float& v : samples) v *= g;
  }
}

std::vector<float> Weather_SynthesiseRain() {
  // At 22050 Hz the loop lasts 4 s, and another 0.5 s is made for the cross-fade: 88200 + 11025 =
  // 99225 samples. The three must keep that sum.
  constexpr int kMade = 99225, kLoop = 88200, kFade = 11025;
  Generator r{0x051F15E5u};
  std::vector<float> buf(kMade);
  float a1 = 0, a2 = 0, a3 = 0, b1 = 0, b2 = 0, c1 = 0, c2 = 0, amplitude = 0, decay = 0;
  for (int i = 0; i < kMade; ++i) {
    float w = r.Noise();
    a1 += (w - a1) * 0.631137371f;
    a2 += (a1 - a2) * 0.759433508f;
    a3 += (1.4f * a2 - a3) * 0.081933558f;
    const float hiss = 1.4f * a2 - a3;
    const float t = static_cast<float>(i) / 88200.0f;
    // Over the 88200 samples of the loop the two sines run exactly 3 and 2 cycles, so the swell
    // also meets itself at the seam. It stays between 0.64 and 1.
    const float swell = 0.82f + 0.18f * std::sin(6 * kPi * t) * std::sin(4 * kPi * t + 1);
    // A new drop starts about 340 times a second (0.0154 * 22050) and replaces the one still
    // ringing. Its decay constant is 1.5 ms plus up to 5 ms.
    if (r.Next() < 0.0154195009f) {
      amplitude = 0.2f + 0.8f * r.Next();
      decay = std::exp(-1 / ((0.005f * r.Next() + 0.0015f) * 22050));
    }
    w = r.Noise();
    b1 += (w - b1) * 0.759433508f;
    b2 += (b1 - b2) * 0.226211369f;
    const float drop = (b1 - b2) * amplitude;
    amplitude *= decay;
    w = r.Noise();
    c1 += (w - c1) * 0.0714095235f;
    c2 += (c1 - c2) * 0.0714095235f;
    buf[i] = (0.88f * c2 + 0.6f * hiss) * swell + 0.55f * drop;
  }
  // The loop's start is cross-faded with what follows its end, so the end
  // runs on seamlessly into the start.
  std::vector<float> out(buf.begin(), buf.begin() + kLoop);
  // Sample 0 becomes buf[88200], the direct successor of the loop's last sample. The squares of
  // the two weights add up to 1, which holds the loudness of uncorrelated noise steady through the
  // fade, where linear weights would dip.
  for (int j = 0; j < kFade; ++j) {
    const float f = static_cast<float>(j) / kFade;
    out[j] = buf[j] * std::sqrt(f) + buf[kLoop + j] * std::sqrt(1 - f);
  }
  Weather_NormaliseSamples(out, 0.17f, false);
  return out;
}

// The result depends on the seed, on near and on the order of the random draws, so moving or
// adding a draw changes the whole sound. Near thunder lasts 6.5 s and far thunder 8 s.
std::vector<float> Weather_SynthesiseThunder(std::uint32_t seed, bool near) {
  Generator r{seed ^ (near ? 0x01234567u : 0x07654321u)};
  const int length = near ? 143325 : 176400;
  const float k1 = near ? 0.0418421626f : 0.0336161852f;
  const float k2 = near ? 0.180832088f : 0.112795472f;
  const float gain = near ? 9.0f : 12.0f;
  float time[7], width[7], amplitude[7];
  float running = near ? 0.03f : 0.35f;
  // Lays out seven overlapping claps, each starting 0.3 s or more after the one before. The first
  // is at 0.03 s when near and 0.35 s when far, and the later ones are weakened by 0.85.
  for (int k = 0; k < 7; ++k) {
    time[k] = running;
    width[k] = 0.7f * r.Next() + 0.2f;
    amplitude[k] = 0.45f * r.Next() + 0.55f;
    if (k > 0) amplitude[k] *= 0.85f;
    running += 0.9f * r.Next() + 0.3f;
  }
  std::vector<float> out(static_cast<std::size_t>(length));
  float a1 = 0, a2 = 0, b1 = 0, b2 = 0, c1 = 0, c2 = 0;
  for (int j = 0; j < length; ++j) {
    const float t = static_cast<float>(j) / kRate;
    float w = r.Noise();
    a1 += (w - a1) * k1;
    a2 += (a1 - a2) * k1;
    const float rumble = gain * a2;
    w = r.Noise();
    b1 += (w - b1) * k2;
    b2 += (b1 - b2) * 0.0253195763f;
    const float crack = b1 - b2;
    float claps = 0;
    for (int k = 0; k < 7; ++k) {
      const float x = (t - time[k]) / width[k];
      claps += amplitude[k] * std::exp(-x * x);
    }
    const float env = 0.3f + 0.7f * claps;
    if (!near) {
      float e = env * std::exp(-t / 3);
      // Far thunder rises from silence over half a second, so it has no sharp onset.
      if (t < 0.5f) e *= 2 * t;
      out[j] = (1.5f * crack + rumble) * e;
      continue;
    }
    const float e = env * std::exp(-t / 2.4f);
    float base = (1.8f * crack + rumble) * e;
    if (t < 0.015f) base *= t / 0.015f;
    // The near crackle has a burst that dies away in about 50 ms and a second peak at 0.12 s. It
    // takes a third noise draw per sample, but only in this first half second.
    if (t < 0.5f) {
      w = r.Noise();
      c1 += (w - c1) * 0.84310621f;
      c2 += (c1 - c2) * 0.347815394f;
      out[j] = base + (c1 - c2) * (2.2f * std::exp(-t / 0.05f) + 0.8f * std::exp(-std::fabs(t - 0.12f) / 0.03f));
    } else {
      out[j] = base;
    }
  }
  Weather_NormaliseSamples(out, near ? 0.2f : 0.17f, true);
  return out;
}

std::vector<std::uint8_t> Weather_EncodeWav(const std::vector<float>& samples) {
  const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out(44 + data);
  std::memcpy(&out[0], "RIFF", 4);
  // The RIFF size leaves out its own 8 bytes of tag and length: 44 + data - 8. The rain loop has
  // 88200 samples, so data is 176400 and this field 176436.
  Put32(out, 4, data + 36);
  std::memcpy(&out[8], "WAVE", 4);
  std::memcpy(&out[12], "fmt ", 4);
  Put32(out, 16, 16);
  Put16(out, 20, 1);
  Put16(out, 22, 1);
  Put32(out, 24, kRate);
  Put32(out, 28, kRate * 2);
  Put16(out, 32, 2);
  Put16(out, 34, 16);
  std::memcpy(&out[36], "data", 4);
  Put32(out, 40, data);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float v = samples[i];
    // Values outside -1 to 1 are clamped, so loud input cannot wrap round to the opposite sign.
    // The cast to 16 bits keeps the two's complement pattern: -1 is stored as FF FF.
    const int s = v < -1 ? -32767 : v > 1 ? 32767 : static_cast<int>(std::nearbyint(v * 32767));
    Put16(out, 44 + 2 * i, static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
  }
  return out;
}

// Returns null on empty bytes, a missing FMOD system or data FMOD rejects. FMOD_OPENMEMORY makes
// FMOD take its own copy, so the caller's vector may go once this returns.
FMOD::Sound* Weather_CreateSoundFromWav(const std::vector<std::uint8_t>& bytes, bool loop) {
  if (bytes.empty()) return nullptr;
  FMOD::System* system = SoundManager::GetInstance()->getSystem();
  if (!system) return nullptr;
  FMOD_CREATESOUNDEXINFO info{};
  info.cbsize = 224;
  info.length = static_cast<unsigned int>(bytes.size());
  // FMOD_LOOP_OFF is 1 and FMOD_LOOP_NORMAL is 2, so adding 1 switches from one to the other.
  const FMOD_MODE mode = (FMOD_OPENMEMORY | FMOD_2D | FMOD_LOOP_OFF) + (loop ? 1u : 0u);
  FMOD::Sound* sound = nullptr;
  if (system->createSound(reinterpret_cast<const char*>(bytes.data()), mode, &info, &sound) != FMOD_OK) {
    return nullptr;
  }
  return sound;
}

// The loop flag, not the name, picks the synthesiser: looping means rain, otherwise thunder. With
// a mod's file near has no effect, so both thunder slots then hold the same recording.
FMOD::Sound* Weather_LoadSound(const char* name, bool loop, bool near) {
  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  if (files.OpenFileOfType(file, name, "wav", false)) {
    const std::int64_t size = files.GetFileSize(file);
    std::vector<std::uint8_t> bytes;
    bool read = false;
    // A WAV header alone takes 44 bytes, so a shorter file cannot hold any sample.
    if (size >= 45) {
      bytes.resize(static_cast<std::size_t>(size));
      read = files.ReadFile(file, bytes.data(), bytes.size());
    }
    files.CloseFile(file);
    if (read) {
      if (FMOD::Sound* sound = Weather_CreateSoundFromWav(bytes, loop)) {
        std::fprintf(stderr, "weather: %s.wav of the mods\n", name);
        return sound;
      }
      std::fprintf(stderr, "weather: %s.wav cannot be read (not a WAV file?): the game's own sound instead\n", name);
    }
  }
  const std::vector<float> samples =
      loop ? Weather_SynthesiseRain() : Weather_SynthesiseThunder(Weather_Sounds().thunderSeed, near);
  return Weather_CreateSoundFromWav(Weather_EncodeWav(samples), loop);
}

// Keeps rainSound loaded, so the rain can start again without being read or synthesised anew.
void Weather_StopRainSound() {
  WeatherSounds& s = Weather_Sounds();
  if (s.rainChannel) s.rainChannel->stop();
  s.rainChannel = nullptr;
  s.rainLevel = 0;
}

void Weather_ReleaseSounds(bool release) {
  Weather_StopRainSound();
  if (!release) return;
  WeatherSounds& s = Weather_Sounds();
  // Clearing the pointers makes the next use load afresh, which also picks up a changed set of mod
  // files.
  for (FMOD::Sound** sound : {&s.rainSound, &s.thunderSounds[0], &s.thunderSounds[1]}) {
    if (*sound) (*sound)->release();
    *sound = nullptr;
  }
}

void Weather_UpdateRainSound(float target, float dt) {
  WeatherSounds& s = Weather_Sounds();
  // Closes a share of the gap per call: with dt 0.02 it is 3%, so from 0 towards 1 the level
  // becomes 0.03. The cap at 1 stops a long frame from overshooting the target.
  s.rainLevel += std::min(1.5f * dt, 1.0f) * (target - s.rainLevel);
  // The level only creeps towards zero, so a small threshold decides when the channel is stopped.
  if (target <= 0 && s.rainLevel < 0.004f) {
    Weather_StopRainSound();
    return;
  }
  SoundManager* manager = SoundManager::GetInstance();
  if (!s.rainChannel) {
    FMOD::System* system = manager->getSystem();
    if (!system) return;
    if (!s.rainSound) s.rainSound = Weather_LoadSound("rain", true, false);
    if (!s.rainSound) return;
    FMOD::Channel* channel = nullptr;
    if (system->playSound(s.rainSound, nullptr, true, &channel) != FMOD_OK || !channel) return;
    // In FMOD a lower number matters more, so rain at 16 keeps its voice ahead of thunder at 48.
    channel->setPriority(16);
    s.rainChannel = channel;
  }
  // An error here means the handle no longer refers to a playing channel. Dropping it lets the
  // next call start a new one.
  if (s.rainChannel->setVolume(0.85f * s.rainLevel) != FMOD_OK) {
    s.rainChannel = nullptr;
    return;
  }
  s.rainChannel->setMute(manager->isMuted());
  s.rainChannel->setPaused(false);
}

void Weather_PlayThunder(float volume, bool near) {
  SoundManager* manager = SoundManager::GetInstance();
  FMOD::System* system = manager->getSystem();
  if (!system) return;
  WeatherSounds& s = Weather_Sounds();
  FMOD::Sound*& sound = s.thunderSounds[near ? 1 : 0];
  if (!sound) {
    sound = Weather_LoadSound("thunder", false, near);
    // Stepping the seed after a load gives the near and far thunder different seeds, and different
    // ones again after a release. The unsigned product simply wraps.
    s.thunderSeed = s.thunderSeed * 1664525u + 1013904223u;
  }
  if (!sound) return;
  FMOD::Channel* channel = nullptr;
  if (system->playSound(sound, nullptr, true, &channel) != FMOD_OK || !channel) return;
  channel->setPriority(48);
  channel->setVolume(volume);
  channel->setMute(manager->isMuted());
  channel->setPaused(false);
}

void Weather_OnHuntStateChanged() {
  const Game* g = Game::GetInstance();
  if (g->currentStage != kGameStageGame || !g->player) Weather_StopRainSound();
}
