// What the file manager reads in the games' files: run-length blocks. The
// map layer file (".man") is written in its layout: six raw layers and
// seven run-length layers.
#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "SamplePack.h"

namespace samplepack {

namespace {

constexpr std::size_t kCells = 1024;
constexpr std::size_t kBlocks = 512;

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

// Rows of side cells whose value changes every band cells: (i / band + j / band) % 4.
std::vector<std::pair<std::uint8_t, std::size_t>> Checkers(std::size_t side, std::size_t band) {
  std::vector<std::pair<std::uint8_t, std::size_t>> runs;
  for (std::size_t i = 0; i < side; ++i) {
    for (std::size_t j = 0; j < side; j += band) {
      runs.emplace_back(static_cast<std::uint8_t>((i / band + j / band) % 4), band);
    }
  }
  return runs;
}

// The map layer file of the sample maps (the same for every map).
Bytes MapLayerFile() {
  Bytes file;
  file.reserve(5505024 + 32768);
  // Heights, the three shadow maps (dawn, day, night), cell flags: 1 MiB
  // each; the far rotation and ambient map: 256 KiB.
  file.resize(kCells * kCells * 5 + kBlocks * kBlocks, 0);
  for (std::size_t i = 0; i < kCells; ++i) {
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(i * kCells), kCells, static_cast<std::uint8_t>(16 + (i / 64) % 8));
  }
  for (std::size_t t = 0; t < 3; ++t) {
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>((1 + t) * kCells * kCells), kCells * kCells,
                static_cast<std::uint8_t>(160 + 32 * t));
  }

  // Tile map, far tile map, object map (254 marks a hunter start, 255 is
  // empty), object heights, water, fog and ambient layers.
  PutBlock(file, Checkers(kCells, 128));
  PutBlock(file, Checkers(kBlocks, 64));
  PutBlock(file, {{255, 512 * kCells + 500}, {254, 1}, {255, 11}, {254, 1}, {255, 11}, {254, 1},
                  {255, kCells * kCells - (512 * kCells + 525)}});
  PutBlock(file, {{0, kCells * kCells}});
  PutBlock(file, {{0, kCells * kCells}});
  PutBlock(file, {{0, kBlocks * kBlocks}});
  PutBlock(file, {{0, kBlocks * kBlocks}});
  return file;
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

void AddRunLengthFiles(Pack& pack) {
  // One whole map layer file, the first map's: 5.5 MB each, all of them
  // would make every sample package heavy. The other maps keep the key
  // files' minimal content.
  pack.Add("areas/area1.man", MapLayerFile());
}

}  // namespace samplepack
