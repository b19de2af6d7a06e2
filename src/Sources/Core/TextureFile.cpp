/*
 * Turns stored texture bytes into an Image through one of three layout readers, which ReadTexture
 * picks by file type. Each reader takes its header from the Source, works out the size of the
 * pixel data, asks Fits whether that many bytes can still be there, sizes the buffer with Allocate
 * and only then reads the pixels. A failure after that point empties the buffer, so half-read
 * pixels are not handed on. Sources move forward only, so fields have to be read or skipped in
 * their stored order.
 */
#include "Core/TextureFile.h"

#include <cstring>
#include <string>
#include <new>
#include <stdexcept>

namespace texturefile {

bool MemorySource::Read(void* destination, std::size_t count) {
  // position_ stays at or below size_, so the subtraction cannot wrap; adding count to position_
  // first could overflow.
  if (count > size_ - position_) return false;
  // An empty vector may give a null data pointer, which memcpy does not accept even for zero
  // bytes.
  if (count) std::memcpy(destination, data_ + position_, count);
  position_ += count;
  return true;
}

// Stops at the end instead of failing: skipping 10 with 4 left moves 4, and the next non-empty
// read fails.
void MemorySource::Skip(std::size_t count) { position_ += count > size_ - position_ ? size_ - position_ : count; }

namespace {

// Bytes 0x00 0x01 give 256 here and 1 in Be16.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Sizes the pixel buffer; false when the memory is not there.
bool Allocate(std::vector<std::uint8_t>& buffer, std::size_t size) {
  try {
    buffer.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// The pixel data cannot be there when fewer bytes remain: refused before
// anything is allocated for it.
bool Fits(const Source& source, std::size_t bytes) {
  std::int64_t remaining = source.Remaining();
  // An unknown length (-1) passes, and the read itself then decides.
  return remaining < 0 || static_cast<std::uint64_t>(remaining) >= bytes;
}

}  // namespace

Result ReadTga(Source& source, Image& image) {
  std::uint8_t header[18] = {};
  // A header that is not there whole is refused like a wrong one.
  if (!source.Read(header, sizeof header)) return kUnsupported;
  const int idLength = header[0];
  const int colourMapType = header[1];
  const int imageType = header[2];
  const int width = Le16(header + 12);
  const int height = Le16(header + 14);
  const int bits = header[16];
  const bool topFirst = (header[17] & 0x20) != 0;
  if (colourMapType != 0) return kUnsupported;
  if (imageType != 2 && imageType != 3) return kUnsupported;
  if (bits == 16) return kUnsupported;
  // The refusals above return before image is touched. The id field between header and pixels is 0
  // to 255 bytes long.
  source.Skip(static_cast<std::size_t>(idLength));

  image.width = width;
  image.height = height;
  image.kind = PixelKind::None;
  image.pixels.clear();
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  if (bits == 8) {
    // One-byte rows are kept in stored order; topFirst has no effect here.
    if (!Fits(source, w * h)) return kReadFailed;
    if (!Allocate(image.pixels, w * h)) return kNoMemory;
    if (!source.Read(image.pixels.data(), w * h)) {
      image.pixels.clear();
      return kReadFailed;
    }
    image.kind = PixelKind::Luminance;
    return kLoaded;
  }
  if (bits != 24 && bits != 32) return kLoaded;  // nothing to upload

  const std::size_t channels = bits / 8;
  const std::size_t rowBytes = w * channels;
  std::vector<std::uint8_t> row;
  if (!Fits(source, rowBytes * h)) return kReadFailed;
  if (!Allocate(image.pixels, rowBytes * h) || !Allocate(row, rowBytes)) {
    image.pixels.clear();
    return kNoMemory;
  }
  for (std::size_t i = 0; i < h; ++i) {
    if (!source.Read(row.data(), rowBytes)) {
      image.pixels.clear();
      return kReadFailed;
    }
    // Bottom-first files are flipped: with h = 4, the first stored row goes to output row 3 and
    // the last to row 0.
    std::uint8_t* out = image.pixels.data() + (topFirst ? i : h - 1 - i) * rowBytes;
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t* px = row.data() + x * channels;
      std::uint8_t* o = out + x * channels;
      // Stored as blue, green, red; GL_RGB and GL_RGBA want red first.
      o[0] = px[2];
      o[1] = px[1];
      o[2] = px[0];
      if (channels == 4) o[3] = px[3];
    }
  }
  // Set last, so an image that failed on the way keeps kind None.
  image.kind = channels == 4 ? PixelKind::Rgba : PixelKind::Rgb;
  return kLoaded;
}

Result ReadPkm(Source& source, Image& image) {
  std::uint8_t magic[4];
  if (!source.Read(magic, 4)) return kReadFailed;
  if (std::memcmp(magic, "PKM ", 4) != 0) return kUnsupported;
  source.Skip(4);  // version, data type
  std::uint8_t sizes[4];
  if (!source.Read(sizes, 4)) return kReadFailed;
  source.Skip(4);  // unpadded sizes
  const int width = Be16(sizes);
  const int height = Be16(sizes + 2);
  // An ETC1 block covers 4x4 pixels in 8 bytes: 64x32 gives 16 * 8 * 8 = 1024 bytes.
  const std::size_t bytes = static_cast<std::size_t>(width / 4) * static_cast<std::size_t>(height / 4) * 8;
  image.pixels.clear();
  if (!Fits(source, bytes)) return kReadFailed;
  if (!Allocate(image.pixels, bytes)) return kNoMemory;
  if (!source.Read(image.pixels.data(), bytes)) {
    image.pixels.clear();
    return kReadFailed;
  }
  image.width = width;
  image.height = height;
  image.kind = PixelKind::Compressed;
  image.internalFormat = kEtc1Rgb8;
  return kLoaded;
}

Result ReadVdt(Source& source, Image& image) {
  std::uint8_t header[5];
  if (!source.Read(header, 5)) return kReadFailed;
  const int width = Le16(header);
  const int height = Le16(header + 2);
  const int format = header[4];
  // The top bit marks compressed data, the low seven give the depth: 0x98 is compressed with 24
  // bits, 0x20 plain with 32.
  const int bits = format & 0x7F;
  image.width = width;
  image.height = height;
  image.kind = PixelKind::None;
  image.pixels.clear();
  std::size_t bytes = 0;
  if (format & 0x80) {
    std::uint8_t size[4];
    if (!source.Read(size, 4)) return kReadFailed;
    bytes = static_cast<std::size_t>(size[0]) | (static_cast<std::size_t>(size[1]) << 8) |
            (static_cast<std::size_t>(size[2]) << 16) | (static_cast<std::size_t>(size[3]) << 24);
    image.kind = PixelKind::Compressed;
    image.internalFormat = bits == 24 ? kPvrtcRgb4 : kPvrtcRgba4;
  } else {
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    switch (bits) {
      case 8: image.kind = PixelKind::Luminance; bytes = pixels; break;
      case 24: image.kind = PixelKind::Rgb; bytes = pixels * 3; break;
      case 32: image.kind = PixelKind::Rgba; bytes = pixels * 4; break;
      default: return kLoaded;  // nothing to upload
    }
  }
  if (!Fits(source, bytes)) {
    // kind was set before the pixels arrived, so each failure from here on puts it back to None.
    image.kind = PixelKind::None;
    return kReadFailed;
  }
  if (!Allocate(image.pixels, bytes)) {
    image.kind = PixelKind::None;
    return kNoMemory;
  }
  if (!source.Read(image.pixels.data(), bytes)) {
    image.kind = PixelKind::None;
    image.pixels.clear();
    return kReadFailed;
  }
  return kLoaded;
}

namespace {

// The file type in lower case (a mod's "icon.TGA" is a TGA file too).
std::string LowerType(const char* type) {
  std::string lower = type;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

Result ReadTexture(const char* type, Source& source, Image& image) {
  // Building a std::string from null is undefined, so null is turned away first.
  if (!type) return kUnsupported;
  const std::string lower = LowerType(type);
  if (lower == "tga") return ReadTga(source, image);
  if (lower == "pkm") return ReadPkm(source, image);
  if (lower == "vdt" || lower == "vdtlm" || lower == "vdthd") return ReadVdt(source, image);
  return kUnsupported;
}

}  // namespace texturefile
