// Sounds: small RIFF/WAVE files in the encodings the audio engine reads
// (8-bit and 16-bit PCM, 32-bit float; mono and stereo; several rates),
// under the names the game loads them by. The contents are made with
// integer arithmetic only, so the bytes are the same on every machine.
#include <cstdint>
#include <cstring>
#include <string>

#include "SamplePack.h"

namespace samplepack {

namespace {

void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

void PutTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A triangle wave of the given period in frames, -amp..amp (amp in 1/32768).
int Triangle(int frame, int period, int amp) {
  int p = frame % period;
  int half = period / 2;
  int v = p < half ? (p * 4 * amp) / period - amp : amp - ((p - half) * 4 * amp) / period;
  return v;
}

// Deterministic noise, -amp..amp.
int Noise(std::uint32_t& state, int amp) {
  state = state * 1664525u + 1013904223u;
  int v = static_cast<int>((state >> 16) & 0xFFFF) - 32768;
  return v * amp / 32768;
}

// A short click for the scripts' menu buttons ("sound" of an item): 40 ms
// of a falling high tone.
void AddScriptMenuClick(Pack& pack) {
  const WavFormat pcm16Mono{22050, 1, 16, false};
  std::vector<float> s(882);
  const int n = static_cast<int>(s.size());
  for (int i = 0; i < n; ++i) s[i] = Triangle(i, 12, 12000 - (12000 * i) / n) / 32768.0f;
  pack.Add("sounds/menu_click.wav", MakeWav(pcm16Mono, s));
}

}  // namespace

Bytes MakeWav(const WavFormat& format, const std::vector<float>& samples) {
  const int bytesPerSample = format.bits / 8;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * bytesPerSample);
  Bytes b;
  PutTag(b, "RIFF");
  Put32(b, 36 + dataSize);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, format.floatSamples ? 3 : 1);
  Put16(b, static_cast<unsigned>(format.channels));
  Put32(b, static_cast<std::uint32_t>(format.rate));
  Put32(b, static_cast<std::uint32_t>(format.rate * format.channels * bytesPerSample));
  Put16(b, static_cast<unsigned>(format.channels * bytesPerSample));
  Put16(b, static_cast<unsigned>(format.bits));
  PutTag(b, "data");
  Put32(b, dataSize);
  for (float s : samples) {
    if (format.floatSamples) {
      std::uint32_t u;
      std::memcpy(&u, &s, 4);
      Put32(b, u);
      continue;
    }
    float c = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
    if (format.bits == 8) {
      int v = static_cast<int>(c * 127.0f) + 128;
      b.push_back(static_cast<std::uint8_t>(v));
    } else {
      int v = static_cast<int>(c * 32767.0f);
      Put16(b, static_cast<unsigned>(v) & 0xFFFF);
    }
  }
  return b;
}

void AddSounds(Pack& pack) {
  const WavFormat pcm16Mono{22050, 1, 16, false};
  const WavFormat pcm16Stereo{44100, 2, 16, false};
  const WavFormat pcm8Mono{11025, 1, 8, false};
  const WavFormat floatMono{48000, 1, 32, true};

  // Footsteps: three short 16-bit tones of different pitch.
  const char* steps[] = {"sounds/hwalk1.wav", "sounds/hwalk2.wav", "sounds/hwalk3.wav"};
  for (int k = 0; k < 3; ++k) {
    std::vector<float> s(2205);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) s[i] = Triangle(i, 50 + 10 * k, 8000) / 32768.0f;
    pack.Add(steps[k], MakeWav(pcm16Mono, s));
  }

  // The hunter's other sounds: water steps, bush rustles and death cries,
  // short tones of their own pitch each.
  const char* hunter[] = {"sounds/footw1.wav", "sounds/footw2.wav", "sounds/footw3.wav",   "sounds/bush1.wav",
                          "sounds/bush2.wav",  "sounds/bush3.wav",  "sounds/hum_die1.wav", "sounds/hum_die2.wav",
                          "sounds/hum_die3.wav", "sounds/hum_die4.wav"};
  for (int k = 0; k < 10; ++k) {
    std::vector<float> s(2205);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) s[i] = Triangle(i, 80 + 12 * k, 6000) / 32768.0f;
    pack.Add(hunter[k], MakeWav(pcm16Mono, s));
  }

  // The photo camera: the shutter's start and end and the zoom.
  const char* camera[] = {"sounds/cam_shot_start.wav", "sounds/cam_shot_fin.wav", "sounds/cam_zoom.wav"};
  for (int k = 0; k < 3; ++k) {
    std::vector<float> s(1102);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) s[i] = Triangle(i, 30 + 20 * k, 7000) / 32768.0f;
    pack.Add(camera[k], MakeWav(pcm16Mono, s));
  }

  // The animal calls: three variants of every huntable species, a short
  // falling tone each.
  for (int species = 1; species <= 18; ++species)
    for (int v = 0; v < 3; ++v) {
      std::vector<float> s(1102);
      for (int i = 0; i < static_cast<int>(s.size()); ++i)
        s[i] = Triangle(i, 40 + 3 * species + v + i / 200, 6000) / 32768.0f;
      const std::string name = "sounds/call" + std::to_string(species) + "_" + static_cast<char>('a' + v) + ".wav";
      pack.Add(name, MakeWav(pcm16Mono, s));
    }

  // Menu music: one second of stereo, a chord of two triangles.
  {
    std::vector<float> s(44100 * 2);
    for (int i = 0; i < 44100; ++i) {
      s[2 * i] = Triangle(i, 100, 6000) / 32768.0f;
      s[2 * i + 1] = Triangle(i, 150, 6000) / 32768.0f;
    }
    pack.Add("sounds/menumusic_cmpr.wav", MakeWav(pcm16Stereo, s));
  }

  // Rain: 8-bit noise; thunder: float noise that fades out.
  {
    std::uint32_t state = 12345;
    std::vector<float> s(11025);
    for (float& v : s) v = Noise(state, 4000) / 32768.0f;
    pack.Add("sounds/rain.wav", MakeWav(pcm8Mono, s));
  }
  {
    std::uint32_t state = 777;
    std::vector<float> s(24000);
    for (int i = 0; i < 24000; ++i) s[i] = Noise(state, 16000 - (16000 * i) / 24000) / 32768.0f;
    pack.Add("sounds/thunder.wav", MakeWav(floatMono, s));
  }
  AddScriptMenuClick(pack);
}

}  // namespace samplepack
