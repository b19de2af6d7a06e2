// What the file manager reads in the games' files: run-length blocks, as
// the map layer files (Maps.cpp) hold them.
#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "SamplePack.h"

namespace samplepack {

namespace {

// Appends the pairs of one run of count copies of value.
void PutRun(Bytes& pairs, std::uint8_t value, std::size_t count) {
  for (; count > 0; count -= std::min<std::size_t>(count, 255)) {
    pairs.push_back(value);
    pairs.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(count, 255)));
  }
}

// Appends a run-length block made of (value, count) runs.
void PutBlock(Bytes& out, const std::vector<std::pair<std::uint8_t, std::size_t>>& runs) {
  Bytes pairs;
  for (const auto& [value, count] : runs) PutRun(pairs, value, count);
  std::size_t at = out.size();
  out.resize(at + 4 + pairs.size());
  std::uint32_t length = static_cast<std::uint32_t>(pairs.size());
  for (std::size_t k = 0; k < 4; ++k) out[at + k] = static_cast<std::uint8_t>(length >> (8 * k));
  std::copy(pairs.begin(), pairs.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

}  // namespace

Bytes RunLengthBlock(const Bytes& decoded) {
  std::vector<std::pair<std::uint8_t, std::size_t>> runs;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    if (!runs.empty() && runs.back().first == decoded[i]) {
      ++runs.back().second;
    } else {
      runs.emplace_back(decoded[i], 1);
    }
  }
  Bytes block;
  PutBlock(block, runs);
  return block;
}

}  // namespace samplepack
