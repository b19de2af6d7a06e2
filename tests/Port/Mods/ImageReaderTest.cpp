// The PNG and TGA reader: files made by the sample writers in every colour
// type, depth, filter and storage order, read back into the pixels they
// were made from, and the damaged and refused files with their phrases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Port/Mods/Image.h"
#include "SamplePack.h"

namespace {

using ImgBytes = samplepack::Bytes;
using ImgPngSpec = samplepack::PngSpec;
using ImgTgaSpec = samplepack::TgaSpec;
using ImgPixels = std::vector<std::uint32_t>;  // 0xRRGGBBAA, the top row first

// ImgCheck compares each of these phrases with the reader's error for exact equality, so a changed
// wording in the reader has to be changed here too.
const std::string kImgNotAnImage = "not an image file (PNG or TGA)";
const std::string kImgTgaUnsupported =
    "an unsupported TGA (only 8-bit grey and 24 / 32-bit colour, uncompressed or RLE)";
const std::string kImgTgaTooShort = "a damaged TGA (too short)";
const std::string kImgTgaRleTooShort = "a damaged TGA (RLE data too short)";
const std::string kImgTgaRle = "a damaged TGA (RLE data)";
const std::string kImgPngUnsupported = "an unsupported PNG (size, bit depth or colour type)";
const std::string kImgPngChunkPastEnd = "a damaged PNG (chunk past the end)";
const std::string kImgPngInterlaced = "an interlaced PNG: save it without interlacing";
const std::string kImgPngNoPalette = "a palette PNG without a palette";
const std::string kImgPngImageData = "a damaged PNG (image data)";
const std::string kImgNoMemory = "not enough memory for the image";

// A case is one of two kinds, told apart by whether error is empty. ImgCheck compares size and
// pixels for a file that is read, and only the phrase for one that is refused, so ImgRefused
// leaves the other fields at zero.
struct ImgCase {
  std::string what;
  ImgBytes file;
  int width = 0, height = 0;
  ImgPixels pixels;   // what the file must read as, when it is read
  std::string error;  // the phrase; empty: the file is read
};

ImgCase ImgRead(std::string what, ImgBytes file, int width, int height, ImgPixels pixels) {
  return {std::move(what), std::move(file), width, height, std::move(pixels), ""};
}
ImgCase ImgRefused(std::string what, ImgBytes file, std::string error) {
  return {std::move(what), std::move(file), 0, 0, {}, std::move(error)};
}

// Deterministic noise: `count` values below 2^bits.
std::vector<std::uint16_t> ImgNoise(std::size_t count, int bits, std::uint32_t seed) {
  std::vector<std::uint16_t> values(count);
  for (auto& v : values) {
    // A linear congruential step; the unsigned arithmetic wraps at 2^32, so one seed gives the
    // same values on every platform.
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest 12 are dropped.
    // That leaves 20 bits, enough for the 16 a sample can need; with bits = 2 the mask is 3 and
    // the values are 0 to 3.
    v = static_cast<std::uint16_t>((seed >> 12) & ((1u << bits) - 1));
  }
  return values;
}

// Samples are raw values at the image's own depth, interleaved by channel, left to right from the
// top row. They are not scaled to 8 bits here; ImgDirect does that for the expected pixels.
ImgPngSpec ImgPng(int width, int height, int colourType, int depth, std::vector<std::uint16_t> samples,
                  std::vector<std::uint8_t> filters = {}) {
  ImgPngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colourType = colourType;
  spec.bitDepth = depth;
  spec.samples = std::move(samples);
  spec.filters = std::move(filters);
  return spec;
}

ImgPngSpec ImgNoisePng(int width, int height, int colourType, int depth, std::vector<std::uint8_t> filters,
                       std::uint32_t seed) {
  // One value per channel of each pixel: 4 x 4 RGBA takes 64. The noise is drawn with the image's
  // depth as its bit count, so each sample fits its field.
  const std::size_t count = static_cast<std::size_t>(width) * height * samplepack::PngChannels(colourType);
  return ImgPng(width, height, colourType, depth, ImgNoise(count, depth, seed), std::move(filters));
}

// What a grey, grey-and-alpha, RGB or RGBA image without keys reads as:
// small depths scaled to 0..255, 16 bits cut to their high byte.
ImgPixels ImgDirect(const ImgPngSpec& spec) {
  const int channels = samplepack::PngChannels(spec.colourType);
  auto eight = [&](std::uint32_t v) -> std::uint32_t {
    if (spec.bitDepth == 16) return v >> 8;
    if (spec.bitDepth == 8) return v;
    // The division is exact, because 1, 3 and 15 all divide 255. At 2 bits the sample 1 becomes
    // 255 / 3 = 85 = 0x55, at 4 bits 7 becomes 119 = 0x77.
    return v * 255 / ((1u << spec.bitDepth) - 1);
  };
  ImgPixels pixels;
  // Steps one pixel at a time and stops before an incomplete last one, so s never reaches past the
  // samples.
  for (std::size_t at = 0; at + channels <= spec.samples.size(); at += channels) {
    const std::uint16_t* s = &spec.samples[at];
    // Alpha stays 255 unless the colour type has its own alpha channel. Keys and palettes are not
    // applied, so cases that use them spell out their pixels by hand.
    std::uint32_t r, g, b, a = 255;
    if (channels <= 2) {
      r = g = b = eight(s[0]);
      if (channels == 2) a = eight(s[1]);
    } else {
      r = eight(s[0]);
      g = eight(s[1]);
      b = eight(s[2]);
      if (channels == 4) a = eight(s[3]);
    }
    pixels.push_back(r << 24 | g << 16 | b << 8 | a);
  }
  return pixels;
}

// Writes each value high byte first, as PNG stores its numbers: 0x1234 becomes 0x12, 0x34. Bits
// above the 16th are lost, which is why ImgHeaderChunk passes a 32-bit size as two halves.
ImgBytes ImgBig16(std::initializer_list<unsigned> values) {
  ImgBytes out;
  for (unsigned v : values) out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
  return out;
}

std::size_t ImgChunkLength(const ImgBytes& png, std::size_t at) {
  // The first byte is widened before its shift, since a byte promotes to int and a value of 0x80
  // or more shifted by 24 would not fit there. The caller must make sure that four bytes exist at
  // the offset.
  return static_cast<std::size_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
}

// The offset of a chunk's length field, or the file's size when it has none.
std::size_t ImgChunkAt(const ImgBytes& png, const std::string& type) {
  // Chunks start after the 8-byte signature. Each has 12 bytes around its data (length, type and
  // CRC of 4 each), so fewer than 12 bytes left cannot hold another chunk. The first chunk of the
  // type wins.
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::size_t length = ImgChunkLength(png, at);
    if (std::string(png.begin() + at + 4, png.begin() + at + 8) == type) return at;
    at += length + 12;
  }
  return png.size();
}

ImgBytes ImgWithCrcsBroken(ImgBytes png) {
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::size_t length = ImgChunkLength(png, at);
    // The CRC follows the length, the type and the data, so this is its first byte. XOR with a
    // nonzero value is certain to change it. The loop checks only for 12 bytes, so the file passed
    // in must have whole chunks.
    png[at + 8 + length] ^= 0x5A;
    at += length + 12;
  }
  return png;
}

ImgBytes ImgJoin(std::initializer_list<ImgBytes> parts) {
  ImgBytes out;
  for (const ImgBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const ImgBytes kImgSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Builds an IHDR by hand, for sizes and lengths that need no real image behind them. The three
// trailing zeros are the compression, filter and interlace fields.
ImgBytes ImgHeaderChunk(int width, int height, int depth, int colourType, int length = 13) {
  const unsigned w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  ImgBytes data = ImgJoin({ImgBig16({w >> 16, w & 0xFFFF, h >> 16, h & 0xFFFF}),
                           {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colourType), 0, 0, 0}});
  // A length below 13 cuts fields off the end: 12 drops the interlace byte. The chunk is framed
  // after the cut, so the chunk is well formed and only its content is too short.
  data.resize(static_cast<std::size_t>(length));
  return samplepack::PngChunkBytes("IHDR", data);
}

// RGBA pixels as a TGA without alpha or a grey TGA reads them.
ImgPixels ImgOpaque(ImgPixels pixels) {
  for (auto& p : pixels) p |= 0xFF;
  return pixels;
}
ImgPixels ImgGrey(ImgPixels pixels) {
  // The top byte, red, is taken as the grey value, and the multiplication copies it into all three
  // colours: 0x11223344 gives 0x11 * 0x01010100 = 0x11111100, then 0x111111FF with the opaque
  // alpha.
  for (auto& p : pixels) p = (p >> 24) * 0x01010100u | 0xFF;
  return pixels;
}

// With colours at 0 each pixel is 32 bits of noise, put together from two 16-bit sequences. With 1
// to 3 the pixels come from that many fixed colours, so equal neighbours are common and run-length
// data gets both runs and single pixels. More than 3 would index past the table.
ImgPixels ImgNoisePixels(std::size_t count, std::uint32_t seed, int colours = 0) {
  const std::vector<std::uint16_t> a = ImgNoise(count, 16, seed), b = ImgNoise(count, 16, seed + 1);
  const ImgPixels few = {0x102030FFu, 0xC0B0A080u, 0x00000000u};
  ImgPixels pixels(count);
  for (std::size_t i = 0; i < count; ++i) {
    pixels[i] = colours ? few[a[i] % colours] : static_cast<std::uint32_t>(a[i]) << 16 | b[i];
  }
  return pixels;
}

// The pixels are given with the top row first whatever topDown says; it selects only the order in
// which the file stores the rows. The same list is therefore also the expected result.
ImgTgaSpec ImgTga(int width, int height, int imageType, int depth, ImgPixels rgba, bool topDown = false) {
  ImgTgaSpec spec;
  spec.width = width;
  spec.height = height;
  spec.imageType = imageType;
  spec.depth = depth;
  spec.rgba = std::move(rgba);
  spec.topDown = topDown;
  return spec;
}

// Takes the bytes after the header as they are, so a case can state exact packets or data that
// ends early. The rows default to top first here, so that the bytes stand in the same order as the
// expected pixels.
ImgTgaSpec ImgRawTga(int width, int height, int imageType, int depth, ImgBytes pixelData, bool topDown = true) {
  ImgTgaSpec spec = ImgTga(width, height, imageType, depth, {}, topDown);
  spec.rawPixelData = true;
  spec.pixelData = std::move(pixelData);
  return spec;
}

std::vector<ImgCase> ImgPngCases() {
  std::vector<ImgCase> cases;
  auto read = [&](std::string what, const ImgPngSpec& spec, ImgPixels pixels) {
    cases.push_back(ImgRead(std::move(what), samplepack::PngFile(spec), spec.width, spec.height, std::move(pixels)));
  };
  // Takes finished bytes, unlike read, because several refused files are cut, overwritten or
  // joined by hand and no spec describes them.
  auto refused = [&](std::string what, ImgBytes file, std::string error) {
    cases.push_back(ImgRefused(std::move(what), std::move(file), std::move(error)));
  };
  // Grey at every depth; small samples packed across bytes, rows starting on a byte.
  read("grey 1 bit, 5 wide", ImgPng(5, 2, 0, 1, {1, 0, 1, 1, 0, 0, 1, 0, 0, 1}, {0, 1}),
       {0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0x000000FF,
        0x000000FF, 0xFFFFFFFF, 0x000000FF, 0x000000FF, 0xFFFFFFFF});
  read("grey 2 bits", ImgPng(4, 1, 0, 2, {0, 1, 2, 3}), {0x000000FF, 0x555555FF, 0xAAAAAAFF, 0xFFFFFFFF});
  read("grey 4 bits", ImgPng(3, 2, 0, 4, {0, 1, 2, 7, 14, 15}, {4, 3}),
       {0x000000FF, 0x111111FF, 0x222222FF, 0x777777FF, 0xEEEEEEFF, 0xFFFFFFFF});
  {
    // Only the sample equal to the key loses its alpha, and its colour is kept: 0x40 reads as
    // 0x40404000. Neither its neighbour 0x41 nor a black pixel is affected.
    ImgPngSpec spec = ImgPng(3, 1, 0, 8, {0x40, 0x41, 0x00});
    spec.transparency = ImgBig16({0x0040});
    read("grey 8 bits with a key", spec, {0x40404000, 0x414141FF, 0x000000FF});
  }
  {
    // The key is 1 and the sample 1 scales to 255, so a comparison made after scaling would find
    // no match and leave the white pixel opaque.
    ImgPngSpec spec = ImgPng(2, 1, 0, 1, {0, 1});
    spec.transparency = ImgBig16({1});
    read("grey 1 bit, the key is the raw sample", spec, {0x000000FF, 0xFFFFFF00});
  }
  {
    // 0x12FF and 0x1234 both show as 0x12, but only the second is the key. Comparing the cut
    // values would clear both.
    ImgPngSpec spec = ImgPng(3, 1, 0, 16, {0x12FF, 0x1234, 0xFFFF});
    spec.transparency = ImgBig16({0x1234});
    read("grey 16 bits, the key on the whole sample", spec, {0x121212FF, 0x12121200, 0xFFFFFFFF});
    // A grey key takes two bytes; with one there is no key to compare, so 0x1234 is opaque this
    // time.
    spec.transparency = {0x12};
    read("grey 16 bits, a key of one byte is none", spec, {0x121212FF, 0x121212FF, 0xFFFFFFFF});
  }
  {
    // The four pixels are black, blue 1, red 1 and black. The middle two match the key in two
    // channels each, which is not enough: all three must match.
    ImgPngSpec spec = ImgPng(4, 1, 2, 8, {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0});
    spec.transparency = ImgBig16({0, 0, 0});
    read("RGB 8 bits, keys 0, 0, 0 clear pure black alone", spec, {0x00000000, 0x000001FF, 0x010000FF, 0x00000000});
  }
  {
    // The pixels differ only in the low byte of blue, 0x5601 against 0x5600, which the 8-bit
    // result no longer shows; just the first is cleared.
    ImgPngSpec spec = ImgPng(2, 1, 2, 16, {0x1200, 0x3400, 0x5601, 0x1200, 0x3400, 0x5600});
    spec.transparency = ImgBig16({0x1200, 0x3400, 0x5601});
    read("RGB 16 bits, the keys on the whole samples", spec, {0x12345600, 0x123456FF});
  }

  // Palettes at every depth; tRNS covers the first entries, an index past
  // the palette is white.
  const ImgBytes palette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  // The spec comes in by value, so each case gets its own copy with the shared palette of 4
  // entries.
  auto withPalette = [&](ImgPngSpec spec, ImgBytes transparency) {
    spec.palette = palette;
    spec.transparency = std::move(transparency);
    return spec;
  };
  read("palette 1 bit", withPalette(ImgPng(3, 1, 3, 1, {1, 0, 1}), {}), {0x28323CFF, 0x0A141EFF, 0x28323CFF});
  read("palette 2 bits, tRNS of 2 entries", withPalette(ImgPng(4, 1, 3, 2, {0, 1, 2, 3}), {0x00, 0x80}),
       {0x0A141E00, 0x28323C80, 0x46505AFF, 0x646E78FF});
  // Index 7 fits in 4 bits but has no palette entry. It reads as opaque white, not as an error.
  read("palette 4 bits, index 7 past 4 entries", withPalette(ImgPng(5, 1, 3, 4, {0, 1, 2, 3, 7}), {0x00, 0x80}),
       {0x0A141E00, 0x28323C80, 0x46505AFF, 0x646E78FF, 0xFFFFFFFF});
  read("palette 8 bits, indices past the palette: white, with the alpha table's alpha",
       withPalette(ImgPng(3, 2, 3, 8, {3, 200, 0, 200, 4, 1}, {0, 2}), {0x10, 0x20, 0x30, 0x40, 0x50}),
       {0x646E7840, 0xFFFFFFFF, 0x0A141E10, 0xFFFFFFFF, 0xFFFFFF50, 0x28323C20});
  // Index 0x0100 is 256, past the palette. Its high byte alone would select entry 1 and its low
  // byte alone entry 0, so the white pixel shows that both bytes count.
  read("palette 16 bits, indices of 16 bits", withPalette(ImgPng(3, 1, 3, 16, {2, 0x0100, 0x0001}), {}),
       {0x46505AFF, 0xFFFFFFFF, 0x28323CFF});

  read("grey and alpha 8 bits", ImgPng(2, 1, 4, 8, {0x10, 0x20, 0xF0, 0xFF}), {0x10101020, 0xF0F0F0FF});
  read("grey and alpha 16 bits", ImgPng(1, 1, 4, 16, {0x12FF, 0x34FF}), {0x12121234});
  read("RGBA 16 bits, 0x12FF is 0x12", ImgPng(1, 1, 6, 16, {0x12FF, 0x3400, 0x56AB, 0x78CD}), {0x12345678});

  // Every filter, with the distances of several pixel sizes; 7 is none.
  for (const ImgPngSpec& spec : {ImgNoisePng(5, 6, 6, 8, {0, 1, 2, 3, 4, 7}, 1),
                                 ImgNoisePng(4, 5, 2, 16, {1, 2, 3, 4, 0}, 2),
                                 ImgNoisePng(7, 5, 0, 2, {4, 3, 2, 1, 0}, 3),
                                 ImgNoisePng(3, 5, 4, 8, {3, 4, 1, 2, 4}, 4),
                                 ImgNoisePng(3, 4, 6, 16, {4, 4, 3, 3}, 5)}) {
    const std::string kind = std::to_string(spec.colourType) + " at " + std::to_string(spec.bitDepth) + " bits";
    read("filters, colour type " + kind, spec, ImgDirect(spec));
  }
  {
    // Paeth's ties: at (1, 1) b and c are as near as each other, at (2, 1) a and c.
    const ImgPngSpec spec = ImgPng(3, 2, 0, 8, {10, 20, 25, 5, 10, 99}, {0, 4});
    // At (1, 1) a = 5, b = 20 and c = 10, so the estimate is 15 with distances 10, 5 and 5, and b
    // must win. At (2, 1) a = 10, b = 25 and c = 20 give 5, 10 and 5, and a must win. A reader
    // that took c in either tie would add back the wrong value.
    read("Paeth ties, b before c and a before c", spec, ImgDirect(spec));
  }

  // Chunks: CRCs unchecked, image data in pieces with other chunks between.
  const ImgPngSpec rgba = ImgNoisePng(4, 4, 6, 8, {4, 1}, 6);
  const ImgBytes rgbaFile = samplepack::PngFile(rgba);
  cases.push_back(ImgRead("every CRC wrong", ImgWithCrcsBroken(rgbaFile), 4, 4, ImgDirect(rgba)));
  {
    ImgPngSpec spec = rgba;
    spec.idatChunks = 3;
    // The capital first letter of ABCD marks the chunk as critical in PNG's naming. The expected
    // result shows that the reader passes over it and still joins the IDAT pieces on either side.
    spec.extraChunks = {{"ABCD", {1, 2, 3}}, {"tEXt", {'a', 0, 'b'}}};
    read("image data in 3 IDAT chunks, an unknown critical chunk between", spec, ImgDirect(rgba));
    // Starting again from the plain image keeps the split and the extra chunks out of the next two
    // cases, so they vary the amount of image data alone.
    spec = rgba;
    spec.dataExtra = 40;
    read("image data past the image", spec, ImgDirect(rgba));
    spec.dataExtra = -1;
    refused("image data a byte short", samplepack::PngFile(spec), kImgPngImageData);
  }
  {
    ImgBytes file = rgbaFile;
    const std::size_t idat = ImgChunkAt(file, "IDAT");
    const std::size_t length = ImgChunkLength(file, idat);
    // The 8 bytes skipped are the chunk's length and type. The chunk still frames correctly and
    // only the compressed stream inside is ruined, so the image data phrase is due and not the one
    // for chunks.
    std::fill(file.begin() + static_cast<std::ptrdiff_t>(idat + 8),
              file.begin() + static_cast<std::ptrdiff_t>(idat + 8 + length), 0xFF);
    refused("corrupt image data", file, kImgPngImageData);
    file = rgbaFile;
    // Keeps the length, the type and 6 bytes of data. The length still promises the whole stream,
    // so the chunk runs past the end of the file.
    file.resize(idat + 14);
    refused("a file cut inside IDAT", file, kImgPngChunkPastEnd);
    file = rgbaFile;
    // IEND has no data and takes 12 bytes, so 11 are left, too few for a chunk. By then the image
    // data has been collected, and the image reads in full.
    file.pop_back();
    cases.push_back(ImgRead("a file cut inside IEND: the walk stops", file, 4, 4, ImgDirect(rgba)));
  }
  const ImgBytes iend = samplepack::PngChunkBytes("IEND", {});
  refused("no IDAT", ImgJoin({kImgSignature, ImgHeaderChunk(1, 1, 8, 0), iend}), kImgPngImageData);
  // Without a header there is no size or colour type to judge, and that is reported before the
  // lack of image data.
  refused("no IHDR", ImgJoin({kImgSignature, samplepack::PngChunkBytes("IDAT", {}), iend}), kImgPngUnsupported);
  refused("an IHDR of 12 bytes counts as none", ImgJoin({kImgSignature, ImgHeaderChunk(1, 1, 8, 0, 12), iend}),
          kImgPngUnsupported);
  {
    ImgPngSpec spec = ImgNoisePng(9, 9, 6, 8, {1, 4}, 7);
    spec.interlaced = true;
    refused("Adam7 interlaced", samplepack::PngFile(spec), kImgPngInterlaced);
  }
  refused("palette type without PLTE", samplepack::PngFile(ImgPng(2, 1, 3, 8, {0, 0})), kImgPngNoPalette);
  refused("colour type 5", samplepack::PngFile(ImgPng(1, 1, 5, 8, {0, 0})), kImgPngUnsupported);
  refused("RGB at 4 bits", samplepack::PngFile(ImgPng(1, 1, 2, 4, {0, 0, 0})), kImgPngUnsupported);
  refused("grey at 3 bits", samplepack::PngFile(ImgPng(1, 1, 0, 3, {0})), kImgPngUnsupported);
  refused("RGBA at 1 bit", samplepack::PngFile(ImgPng(1, 1, 6, 1, {0, 0, 0, 0})), kImgPngUnsupported);

  // Sizes: 1 to 8192 either way.
  {
    const ImgPngSpec wide = ImgNoisePng(8192, 1, 6, 16, {}, 8);
    read("8192 x 1, 16-bit RGBA", wide, ImgDirect(wide));
    const ImgPngSpec tall = ImgNoisePng(1, 8192, 0, 8, {2}, 9);
    read("1 x 8192", tall, ImgDirect(tall));
  }
  // One list of zero samples serves both refused sizes, each a single pixel past the 8192 limit
  // that the two cases above still meet.
  const std::vector<std::uint16_t> line(8193);
  refused("8193 wide", samplepack::PngFile(ImgPng(8193, 1, 0, 8, line)), kImgPngUnsupported);
  refused("8193 high", samplepack::PngFile(ImgPng(1, 8193, 0, 8, line)), kImgPngUnsupported);
  refused("0 wide", samplepack::PngFile(ImgPng(0, 1, 0, 8, {})), kImgPngUnsupported);
  const int negative = static_cast<int>(0x80000000u);  // 2^31 read as signed
  // ImgHeaderChunk casts the width back to unsigned, so the file holds 0x80, 0, 0, 0. A reader
  // that keeps sizes in a signed int sees a negative width, which a check against the upper limit
  // alone would let through. The header is joined by hand because such an image cannot have
  // samples.
  refused("2^31 wide", ImgJoin({kImgSignature, ImgHeaderChunk(negative, 1, 8, 0), iend}), kImgPngUnsupported);

  // Too little to be a PNG or anything.
  refused("the signature and 11 bytes", ImgJoin({kImgSignature, ImgBytes(11, 0)}), kImgPngUnsupported);
  refused("5 bytes", ImgBytes{0x89, 0x50, 0x4E, 0x47, 0x0D}, kImgNotAnImage);
  // One byte less than the 18 of a TGA header. TGA has no signature at its start, so the length is
  // what rules the file out here.
  refused("17 bytes", ImgBytes(17, 2), kImgNotAnImage);
  // This file and the WebP below are both longer than a TGA header, so their size does not set
  // them apart; the phrase has to come from their leading bytes.
  const ImgBytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                         0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xD9};
  refused("a JPEG", jpeg, "a JPEG image (only PNG and TGA are read)");
  const ImgBytes webp = {'R', 'I', 'F', 'F', 0x1A, 0x00, 0x00, 0x00, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L',
                         0x0D, 0x00, 0x00, 0x00, 0x2F, 0x00, 0x00, 0x00};
  refused("a WebP", webp, "a WebP image (only PNG and TGA are read)");
  return cases;
}

std::vector<ImgCase> ImgTgaCases() {
  std::vector<ImgCase> cases;
  auto read = [&](std::string what, const ImgTgaSpec& spec, ImgPixels pixels) {
    cases.push_back(ImgRead(std::move(what), samplepack::TgaFile(spec), spec.width, spec.height, std::move(pixels)));
  };
  auto refused = [&](std::string what, const ImgTgaSpec& spec, std::string error) {
    cases.push_back(ImgRefused(std::move(what), samplepack::TgaFile(spec), std::move(error)));
  };

  // Every pixel differs from the others in every channel, so swapped rows, columns or colours all
  // show up as a difference.
  const ImgPixels six = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00, 0x01020304, 0xF0E0D0C0};
  // The last stored row is the top one unless the descriptor says otherwise.
  cases.push_back(ImgRead("24 bits as stored, bottom row first",
                          samplepack::TgaFile(ImgRawTga(1, 2, 2, 24, {1, 2, 3, 4, 5, 6}, false)), 1, 2,
                          {0x060504FF, 0x030201FF}));
  read("24 bits, bottom row first", ImgTga(2, 3, 2, 24, six), ImgOpaque(six));
  read("24 bits, top row first", ImgTga(3, 2, 2, 24, six, true), ImgOpaque(six));
  {
    // The descriptor declares no alpha bits while the pixels carry varied alpha, even 0x00; the
    // stored bytes are expected back unchanged, not forced to 255.
    ImgTgaSpec spec = ImgTga(3, 2, 2, 32, six, true);
    spec.alphaBits = 0;
    read("32 bits keep their alpha with 0 alpha bits declared", spec, six);
  }
  read("8-bit grey", ImgTga(3, 2, 3, 8, six), ImgGrey(six));
  {
    // Three colours over 30 pixels make equal neighbours likely but not constant, so the packets
    // are of both kinds.
    const ImgPixels pixels = ImgNoisePixels(6 * 5, 10, 3);
    read("RLE 32 bits, runs and raw packets", ImgTga(6, 5, 10, 32, pixels), pixels);
    read("RLE 24 bits, top row first", ImgTga(6, 5, 10, 24, pixels, true), ImgOpaque(pixels));
    read("RLE grey", ImgTga(6, 5, 11, 8, pixels), ImgGrey(pixels));
    // One packet covers at most 128 pixels, so 300 equal ones need at least three, and the reader
    // must carry on the same colour from packet to packet.
    const ImgPixels run(300, 0x405060FF);
    read("RLE runs of 128 pixels and more", ImgTga(20, 15, 10, 24, run), run);
  }
  // A repeat packet of 4 pixels over a row end, then a raw packet of 2.
  read("an RLE packet across a row end",
       ImgRawTga(3, 2, 10, 24, {0x83, 0x30, 0x20, 0x10, 0x01, 0x03, 0x02, 0x01, 0x06, 0x05, 0x04}),
       {0x102030FF, 0x102030FF, 0x102030FF, 0x102030FF, 0x010203FF, 0x040506FF});
  {
    ImgTgaSpec spec = ImgTga(3, 2, 2, 24, six);
    spec.id = ImgBytes(7, 'i');
    spec.colourMapType = 1;
    spec.colourMapLength = 5;
    spec.colourMapBits = 15;  // 2 bytes an entry
    // Checks the sample writer before the reader is tried: 18 header bytes, 7 of ID, 10 of colour
    // map and 18 of pixels make 53. Were the map left out, the case would pass without testing the
    // skip.
    EXPECT_EQ(samplepack::TgaFile(spec).size(), 18u + 7 + 5 * 2 + 6 * 3);
    read("an ID field and a colour map of 15-bit entries skipped", spec, ImgOpaque(six));
    // The length of 5 stays in the header. A reader that went by it without looking at the type
    // would skip 15 bytes and start inside the pixels.
    spec.colourMapType = 0;
    spec.colourMapBits = 24;
    read("a colour-map length without a colour map skips nothing", spec, ImgOpaque(six));
  }

  // Run-length data that does not fit.
  refused("the last RLE packet claims more pixels than remain",
          ImgRawTga(2, 2, 10, 24, {0x81, 1, 2, 3, 0x82, 4, 5, 6}), kImgTgaRle);
  // The packet byte 0x03 announces 4 raw pixels, 12 bytes in all, and only 6 follow.
  refused("a raw RLE packet past the end", ImgRawTga(2, 2, 10, 24, {0x03, 1, 2, 3, 4, 5, 6}), kImgTgaRle);
  // 0x81 repeats one pixel twice, which fills 2 of the 4 and uses up the data. A missing packet
  // byte has its own phrase, apart from a packet whose content does not fit.
  refused("the file ends where an RLE packet is due", ImgRawTga(2, 2, 10, 24, {0x81, 1, 2, 3}), kImgTgaRleTooShort);
  // 2 x 2 pixels of 3 bytes need 12 bytes, and 11 are given.
  refused("uncompressed, a byte short", ImgRawTga(2, 2, 2, 24, ImgBytes(11, 7)), kImgTgaTooShort);

  // Kinds and sizes not read.
  refused("colour-mapped (type 1)", ImgTga(2, 2, 1, 8, six), kImgTgaUnsupported);
  refused("colour-mapped RLE (type 9)", ImgTga(2, 2, 9, 8, six), kImgTgaUnsupported);
  refused("16-bit colour", ImgTga(2, 2, 2, 16, six), kImgTgaUnsupported);
  refused("16-bit grey", ImgTga(2, 2, 3, 16, six), kImgTgaUnsupported);
  refused("24-bit grey", ImgTga(2, 2, 11, 24, six), kImgTgaUnsupported);
  refused("8193 wide", ImgTga(8193, 1, 3, 8, {}), kImgTgaUnsupported);
  refused("0 high", ImgTga(1, 0, 2, 24, {}), kImgTgaUnsupported);
  {
    // The largest size allowed is tried along each axis, once as plain grey and once run-length
    // coded, to match the refusal of 8193.
    const ImgPixels wide = ImgNoisePixels(8192, 11);
    read("8192 x 1 grey", ImgTga(8192, 1, 3, 8, wide), ImgGrey(wide));
    const ImgPixels tall = ImgNoisePixels(8192, 12, 3);
    read("1 x 8192 RLE 32 bits", ImgTga(1, 8192, 10, 32, tall), tall);
  }
  return cases;
}

std::string ImgHex(std::uint32_t v) {
  // The text takes 10 characters and its end mark, 11 of the 16.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// Empty when the image holds exactly the pixels, else where it differs first.
std::string ImgDifference(const Port::Image& image, int width, int height, const ImgPixels& pixels) {
  if (image.width != width || image.height != height) {
    return "size " + std::to_string(image.width) + " x " + std::to_string(image.height);
  }
  // Checked before the loop, which then cannot read past the image's bytes. Each expected pixel
  // stands for 4 of them, in the order red, green, blue, alpha.
  if (image.pixels.size() != pixels.size() * 4) return "pixel bytes " + std::to_string(image.pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t* p = &image.pixels[i * 4];
    const std::uint32_t got = static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    if (got != pixels[i]) {
      return "pixel (" + std::to_string(i % width) + ", " + std::to_string(i / width) + ") " + ImgHex(got) +
             ", not " + ImgHex(pixels[i]);
    }
  }
  return "";
}

void ImgCheck(const ImgCase& c) {
  SCOPED_TRACE(c.what);
  Port::Image image;
  // A marker the reader would not produce: finding it unchanged after a successful read proves
  // that the error is written only on failure.
  std::string error = "untouched";
  const bool read = Port::ReadImage(c.file, image, error);
  if (c.error.empty()) {
    // A failed ASSERT leaves only this function, so the image of a failed read is not compared,
    // while the caller's loop goes on to the next case.
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(ImgDifference(image, c.width, c.height, c.pixels), "");
  } else {
    EXPECT_FALSE(read);
    EXPECT_EQ(error, c.error);
  }
}

// Lowers the reader's buffer limit while it lives.
struct ImgBufferLimit {
  explicit ImgBufferLimit(std::uint64_t bytes) { Port::SetImageBufferLimit(bytes); }
  // Lifts the limit altogether instead of restoring an earlier one, so these objects must not be
  // nested: the end of the inner one would also end the outer one's limit. The setting lives in
  // the reader and would otherwise carry over into later reads.
  ~ImgBufferLimit() { Port::SetImageBufferLimit(UINT64_MAX); }
};

}  // namespace

TEST(ImageReader, ReadsWhatTheWritersEncodedAndRefusesTheRestWithItsPhrase) {
  for (const ImgCase& c : ImgPngCases()) ImgCheck(c);
  for (const ImgCase& c : ImgTgaCases()) ImgCheck(c);
}

// The ID field and the colour map may claim more bytes than the file holds:
// the pixels then start past its end, which is a short file, not a start
// from which an unsigned count of the bytes left wraps round.
TEST(ImageReaderTga, AnIdFieldAndColourMapPastTheEndAreAShortFile) {
  struct {
    const char* what;
    int imageType;
    std::string error;
  } const cases[] = {
      {"uncompressed", 2, kImgTgaTooShort},
      {"RLE", 10, kImgTgaRleTooShort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImgTgaSpec spec = ImgTga(1, 1, c.imageType, 32, {0x11223344});
    spec.id = ImgBytes(255, 'i');
    spec.colourMapType = 1;
    // With 4 bytes an entry the map claims 4000 bytes, so the pixels would start at 18 + 255 +
    // 4000 = 4273. The file is cut to 22 bytes below.
    spec.colourMapLength = 1000;
    spec.colourMapBits = 32;
    const ImgBytes whole = samplepack::TgaFile(spec);
    const ImgBytes file(whole.begin(), whole.begin() + 18 + 4);  // the header and one pixel's bytes
    ImgCheck(ImgRefused(c.what, file, c.error));
  }
}

// A buffer that cannot be had (here: past a lowered limit) fails the read
// with a phrase, for the pixels and for each format's own buffers; the
// same files read once it can be had.
TEST(ImageReader, ABufferThatCannotBeAllocatedFailsTheRead) {
  const ImgPixels pixels = ImgNoisePixels(64 * 64, 13, 3);
  const ImgPngSpec png = ImgNoisePng(64, 64, 6, 8, {1}, 14);  // rows of 1 + 256 bytes
  const ImgPngSpec smallRows = ImgNoisePng(64, 64, 0, 1, {1}, 15);  // rows of 1 + 8 bytes
  // Splitting the stream changes the file but not the image, so the expected pixels are still
  // those of png.
  ImgPngSpec splitPng = png;
  splitPng.idatChunks = 4;
  // Each limit is below a buffer the file needs. The one for the PNG rows, 64 * 257 - 1 = 16447,
  // still admits the 16384 bytes of pixels, so the rows are what fails. The 1-bit image is the
  // other way round: its rows take 64 * 9 = 576 bytes and fit, while its pixels are one byte over
  // the limit.
  struct {
    const char* what;
    ImgBytes file;
    std::uint64_t limit;
    ImgPixels pixels;
  } const cases[] = {
      {"PNG, the pixels", samplepack::PngFile(smallRows), 64 * 64 * 4 - 1, ImgDirect(smallRows)},
      {"PNG, the rows", samplepack::PngFile(png), 64 * 257 - 1, ImgDirect(png)},
      {"PNG, the joined IDAT chunks", samplepack::PngFile(splitPng), 64, ImgDirect(png)},
      {"TGA, the pixels", samplepack::TgaFile(ImgTga(64, 64, 2, 32, pixels)), 64 * 64 * 4 - 1, pixels},
      {"RLE TGA, the decoded pixels", samplepack::TgaFile(ImgTga(64, 64, 10, 24, pixels)), 64 * 64 * 3 - 1,
       ImgOpaque(pixels)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The inner block ends this object's life before the second read, which has to run without
      // the limit to show that the file itself is good.
      ImgBufferLimit limit(c.limit);
      ImgCheck(ImgRefused(c.what, c.file, kImgNoMemory));
    }
    ImgCheck(ImgRead(c.what, c.file, 64, 64, c.pixels));
  }
}

namespace {

// Every file of the folder's list as bytes; empty when it cannot be read.
ImgBytes ImgDecodingFile(const std::string& name) {
  // Binary mode keeps line-end translation from altering image bytes on Windows. A file that does
  // not open gives an iterator already at its end, hence the empty result that the callers check
  // for.
  std::ifstream in(std::string(VKTEST_IMAGE_DECODINGS_DIR) + "/" + name, std::ios::binary);
  return ImgBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Files made and decoded by another PNG library (tools/make-image-decodings.py,
// pypng): every colour type at every depth the reader takes, with keys,
// alpha tables, every row filter and split image data, read as that
// library reads them.
TEST(ImageReader, ReadsFilesOfAnotherWriterAsAnotherDecoderDoes) {
  std::map<std::string, std::pair<int, int>> sizes;
  {
    const ImgBytes text = ImgDecodingFile("cases.txt");
    ASSERT_FALSE(text.empty()) << VKTEST_IMAGE_DECODINGS_DIR;
    std::istringstream list(std::string(text.begin(), text.end()));
    std::string line;
    while (std::getline(list, line)) {
      // The test for an empty line comes first, since line[0] of an empty line is no character to
      // compare.
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string name;
      int width = 0, height = 0;
      fields >> name >> width >> height;
      // A name listed twice keeps only its last size, so the map ends up smaller than the list and
      // the count check below fails.
      sizes[name] = {width, height};
    }
  }
  // The names are built here and not taken from the list, so a case missing from the folder is a
  // failure and not a silent gap. The loops give 5 + 3 + 8 + 8 = 24 names, and the filtered
  // variants double them to 48.
  std::vector<std::string> names;
  for (int depth : {1, 2, 4, 8, 16}) names.push_back("grey" + std::to_string(depth));
  for (int depth : {2, 8, 16}) names.push_back("grey" + std::to_string(depth) + "-key");
  for (int depth : {8, 16}) {
    names.push_back("rgb" + std::to_string(depth));
    names.push_back("rgb" + std::to_string(depth) + "-key");
    names.push_back("greyalpha" + std::to_string(depth));
    names.push_back("rgba" + std::to_string(depth));
  }
  for (int depth : {1, 2, 4, 8}) {
    names.push_back("palette" + std::to_string(depth));
    names.push_back("palette" + std::to_string(depth) + "-alpha");
  }
  // Fixed before the loop, because names grows inside it; a bound of names.size() would never be
  // reached.
  const std::size_t written = names.size();
  for (std::size_t i = 0; i < written; ++i) names.push_back(names[i] + "-filtered");
  EXPECT_EQ(sizes.size(), names.size()) << "the list holds the cases of the table";

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Must come before sizes[name], which would insert a 0 x 0 entry for an unknown name. Together
    // with the equal counts above it shows that the list and the table hold the same names.
    ASSERT_EQ(sizes.count(name), 1u);
    const auto [width, height] = sizes[name];
    const ImgBytes file = ImgDecodingFile(name + ".png");
    const ImgBytes expected = ImgDecodingFile(name + ".rgba");
    ASSERT_FALSE(file.empty());
    // The .rgba file holds bare pixels without a header, so its length must be exactly 4 bytes for
    // each pixel of the listed size. This guards the reference data before the reader is judged by
    // it.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(width) * height * 4);
    Port::Image image;
    std::string error;
    ASSERT_TRUE(Port::ReadImage(file, image, error)) << error;
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    // The loop below indexes both buffers by the same offset, so a different size has to end the
    // test here.
    ASSERT_EQ(image.pixels.size(), expected.size());
    // The size stands for no difference found, being larger than any valid offset; std::min then
    // replaces it with the first wrong one.
    std::size_t wrong = 0, first = expected.size();
    for (std::size_t b = 0; b < expected.size(); ++b) {
      if (image.pixels[b] == expected[b]) continue;
      ++wrong;
      first = std::min(first, b);
    }
    // One failure sums up the whole file instead of reporting each byte. A first wrong offset of
    // 10 is pixel 2, channel 2, its blue. The fallback to index 0 keeps both lookups in range when
    // first still holds the size.
    EXPECT_EQ(wrong, 0u) << "first at pixel " << first / 4 << " channel " << first % 4 << ": "
                         << int(image.pixels[first < expected.size() ? first : 0]) << " for "
                         << int(expected[first < expected.size() ? first : 0]);
  }
}
