// The PNG and TGA reader of the glTF importer's textures and the scripts'
// drawing library, handed the file's bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "Port/Mods/Image.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"

// Hands the input to ReadImage from memory and checks both outcomes: a read image has sides in
// range and exactly 4 bytes a pixel, a refused one has a known error phrase. The seeds are small
// PNG and TGA files that cover the colour types, depths, row filters, packings and optional parts,
// filled with repeatable noise from SeedSamples.
VK_FUZZ_TARGET(ImageReader, 0)

namespace {

// Whole strings are compared, so a phrase that is reworded or added in the reader has to be
// changed here too, or the failed read that gives it fails the check in FuzzOne.
bool KnownPhrase(const std::string& error) {
  static const char* const kPhrases[] = {
      "not an image file (PNG or TGA)",
      "a JPEG image (only PNG and TGA are read)",
      "a WebP image (only PNG and TGA are read)",
      "an unsupported TGA (only 8-bit grey and 24 / 32-bit colour, uncompressed or RLE)",
      "a damaged TGA (too short)",
      "a damaged TGA (RLE data too short)",
      "a damaged TGA (RLE data)",
      "an unsupported PNG (size, bit depth or colour type)",
      "a damaged PNG (chunk past the end)",
      "an interlaced PNG: save it without interlacing",
      "a palette PNG without a palette",
      "zlib",
      "a damaged PNG (image data)",
      "not enough memory for the image",
  };
  for (const char* phrase : kPhrases) {
    if (error == phrase) return true;
  }
  return false;
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  vkfuzz::Reached();
  Port::Image image;
  // The mark "-" is not among the known phrases, so it serves both ways: a success that touches
  // the error is noticed, and so is a failure that leaves it unset.
  std::string error = "-";
  const bool read = Port::ReadImage({data, size}, image, error);
  if (read) {
    vkfuzz::Check(error == "-", "a read image leaves the error as it was");
    vkfuzz::Check(image.width >= 1 && image.width <= Port::kImageMaxSide && image.height >= 1 &&
                      image.height <= Port::kImageMaxSide,
                  "an image is 1 to 8192 pixels each way");
    vkfuzz::Check(image.pixels.size() ==
                      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4,
                  "an image has 4 bytes a pixel");
  } else {
    vkfuzz::Check(KnownPhrase(error), "a failed read leaves one of the reader's phrases");
  }
}

// Starts from a fixed state, so the seeds are the same on every run. bits sets the range: 2 gives
// samples from 0 to 3.
std::vector<std::uint16_t> SeedSamples(std::size_t count, int bits) {
  std::vector<std::uint16_t> samples(count);
  std::uint32_t state = 7;
  for (auto& s : samples) {
    // Unsigned arithmetic wraps, which the generator relies on. The first state is 1025555898; its
    // bits 20 and 21 hold 2, not 0, so with 8 bits the first sample is its second byte, 189.
    state = state * 1664525u + 1013904223u;
    // Runs of equal samples among the noise, as pictures have.
    s = static_cast<std::uint16_t>(((state >> 20) & 3) ? (state >> 8) & ((1u << bits) - 1) : 0);
  }
  return samples;
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  struct PngKind {
    const char* name;
    int colourType, depth;
  };
  const PngKind kinds[] = {{"grey1", 0, 1},  {"grey4", 0, 4},   {"grey16", 0, 16}, {"rgb8", 2, 8},
                           {"rgb16", 2, 16}, {"palette2", 3, 2}, {"palette8", 3, 8}, {"greyalpha8", 4, 8},
                           {"rgba8", 6, 8},  {"rgba16", 6, 16}};
  for (const PngKind& kind : kinds) {
    samplepack::PngSpec spec;
    spec.width = 7;
    spec.height = 5;
    spec.colourType = kind.colourType;
    spec.bitDepth = kind.depth;
    // Palette images get 2-bit samples even at depth 8, which keeps each index within the four
    // palette colours set below.
    spec.samples = SeedSamples(7 * 5 * samplepack::PngChannels(kind.colourType), kind.colourType == 3 ? 2 : kind.depth);
    // One filter type for each of the five rows, so a single image passes through all five PNG
    // filters.
    spec.filters = {0, 1, 2, 3, 4};
    if (kind.colourType == 3) {
      spec.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
      // Two alpha values for four colours; PNG takes the colours left over as opaque. Grey and RGB
      // name one transparent colour instead, in 16 bits a channel, and the zeros match the zero
      // samples that SeedSamples mixes in.
      spec.transparency = {0, 128};
    } else if (kind.colourType == 0) {
      spec.transparency = {0, 0};
    } else if (kind.colourType == 2) {
      spec.transparency = {0, 0, 0, 0, 0, 0};
    }
    seeds.Add(std::string("png-") + kind.name, samplepack::PngFile(spec));
  }
  samplepack::PngSpec split;
  split.width = 4;
  split.height = 4;
  split.samples = SeedSamples(4 * 4 * 4, 8);
  split.idatChunks = 3;
  split.extraChunks = {{"tEXt", {'k', 0, 'v'}}};
  seeds.Add("png-split", samplepack::PngFile(split));
  // The same spec is reused, so the interlaced file keeps the split image data and the text chunk.
  split.interlaced = true;
  seeds.Add("png-interlaced", samplepack::PngFile(split));

  struct TgaKind {
    const char* name;
    int imageType, depth;
    bool topDown;
  };
  const TgaKind tgas[] = {{"grey", 3, 8, false},     {"rgb", 2, 24, false},     {"rgba-top", 2, 32, true},
                          {"grey-rle", 11, 8, true}, {"rgb-rle", 10, 24, false}, {"rgba-rle", 10, 32, true}};
  for (const TgaKind& kind : tgas) {
    samplepack::TgaSpec spec;
    spec.width = 6;
    spec.height = 4;
    spec.imageType = kind.imageType;
    spec.depth = kind.depth;
    spec.topDown = kind.topDown;
    const std::vector<std::uint16_t> noise = SeedSamples(6 * 4, 16);
    // Repeats the 16-bit sample in both halves of the pixel: 0x1234 becomes 0x12341234.
    for (std::uint16_t n : noise) spec.rgba.push_back(n * 0x00010001u);
    // Only the "rgb" kind gets an id and a colour map. Both lie between the header and the pixels,
    // here 2 + 2 * 3 = 8 bytes that a reader has to step over.
    if (kind.imageType == 2 && kind.depth == 24) {
      spec.id = {'i', 'd'};
      spec.colourMapType = 1;
      spec.colourMapLength = 2;
      spec.colourMapBits = 24;
    }
    seeds.Add(std::string("tga-") + kind.name, samplepack::TgaFile(spec));
  }
  vkfuzz::AddSampleFiles(seeds, ".tga", 8 * 1024);
}

}  // namespace
