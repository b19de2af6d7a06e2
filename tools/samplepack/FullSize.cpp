// The sample package grown to the size of a real one, for measuring the
// unpack of a package as large as a player's.
#include <cstdio>
#include <string>
#include <vector>

#include "SamplePack.h"

namespace samplepack {

namespace {

// A 64-bit linear congruential sequence: the same bytes on every run.
struct Sequence {
  std::uint64_t state;
  std::uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 32);
  }
};

// Lines of a settings-like text: keys, numbers and words of a small
// vocabulary, so that it deflates about as well as the games' text files.
Bytes TextLike(std::size_t size, Sequence& seq) {
  static const char* const kWords[] = {
      "ground", "water", "grass",  "stone", "tree",   "shadow", "light", "north", "south", "east",
      "west",   "speed", "height", "scale", "radius", "sound",  "model", "fog",   "sky",   "cloud",
      "wind",   "rain",  "snow",   "dawn",  "day",    "night",  "track", "trail", "hunt",  "river"};
  constexpr std::uint32_t kWordCount = sizeof kWords / sizeof kWords[0];
  std::string text;
  text.reserve(size + 96);
  while (text.size() < size) {
    char key[48];
    std::snprintf(key, sizeof key, "%s_%u = %u", kWords[seq.Next() % kWordCount], seq.Next() % 4096,
                  seq.Next() % 100000);
    text += key;
    for (std::uint32_t w = 0, n = 2 + seq.Next() % 6; w < n; ++w) {
      text += ' ';
      text += kWords[seq.Next() % kWordCount];
    }
    text += '\n';
  }
  text.resize(size);
  return Bytes(text.begin(), text.end());
}

Bytes Incompressible(std::size_t size, Sequence& seq) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; i += 4) {
    const std::uint32_t v = seq.Next();
    for (std::size_t k = 0; k < 4 && i + k < size; ++k) bytes[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
  }
  return bytes;
}

}  // namespace

Pack BuildFullSize(int game) {
  Pack pack = Build(game);
  std::vector<std::string> padding;
  std::size_t used = 0;
  for (const auto& [path, data] : pack.assets) {
    if (path.rfind("sample/padding/", 0) == 0) padding.push_back(path);
    else used += data.size();
  }
  if (padding.empty() || used >= kFullSizeBytes) return pack;
  for (const std::string& path : padding) pack.assets.erase(path);

  // Every other padding file is text, the rest incompressible; sizes vary
  // from a quarter to seven quarters of the mean.
  const std::size_t mean = (kFullSizeBytes - used) / padding.size();
  Sequence seq{0x5eed0000u + static_cast<std::uint64_t>(game)};
  for (std::size_t i = 0; i < padding.size(); ++i) {
    const std::size_t size = mean / 4 + static_cast<std::size_t>(seq.Next() % (3 * mean / 2 + 1));
    const std::string stem = padding[i].substr(0, padding[i].rfind('.'));
    if (i % 2 == 0) pack.Add(stem + ".txt", TextLike(size, seq));
    else pack.Add(stem + ".ogg", Incompressible(size, seq));
  }
  return pack;
}

}  // namespace samplepack
