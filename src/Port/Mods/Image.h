#pragma once
// PNG and TGA files read into RGBA pixels: for the glTF importer's textures
// and the scripts' drawing library. The reader gets the whole file in
// memory, opens no file and writes no log line; on failure it leaves one
// short lower-case phrase for the caller's own message.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Port {

constexpr std::int32_t kImageMaxSide = 8192;

struct Image {
  std::int32_t width = 0;   // 1 to kImageMaxSide
  std::int32_t height = 0;  // 1 to kImageMaxSide
  // width × height × 4 bytes: R, G, B, A a pixel, row 0 the top row, pixels
  // left to right. A channel the file leaves out is 255 (the alpha of
  // 24-bit TGA and of PNG without alpha, the colour of a palette index past
  // the palette).
  std::vector<std::uint8_t> pixels;
};

// Reads a PNG (by its signature) or else a TGA (8-bit grey or 24 / 32-bit
// colour, uncompressed or run-length encoded). False, with the reason in
// error, when the file is not one of these or is damaged, or when its
// buffers cannot be allocated; the image is then partly filled and not to
// be used. On success error is left as it was. Never throws.
bool ReadImage(std::span<const std::uint8_t> file, Image& image, std::string& error);

// The PNG half of ReadImage, for a file that has the PNG signature.
bool ReadPng(std::span<const std::uint8_t> file, Image& image, std::string& error);

// The most bytes one buffer of a read may take (the pixels, the PNG's
// inflated rows, the TGA's decoded pixels): a read that needs a larger one
// fails as when memory runs out. No limit but the machine's unless a test
// lowers it to see that path.
void SetImageBufferLimit(std::uint64_t bytes);

}  // namespace Port
