// PNG and TGA files into RGBA pixels (Image.h). Every size is worked out in
// 64 bits before anything is allocated or read, and a buffer that cannot
// be had ends the read with a phrase like any damaged file: the reader
// never throws.
#include "Port/Mods/Image.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

namespace Port {
namespace {

constexpr const char* kNotAnImage = "not an image file (PNG or TGA)";
constexpr const char* kTgaUnsupported =
    "an unsupported TGA (only 8-bit grey and 24 / 32-bit colour, uncompressed or RLE)";
constexpr const char* kTgaTooShort = "a damaged TGA (too short)";
constexpr const char* kTgaRleTooShort = "a damaged TGA (RLE data too short)";
constexpr const char* kTgaRleDamaged = "a damaged TGA (RLE data)";
constexpr const char* kPngUnsupported = "an unsupported PNG (size, bit depth or colour type)";
constexpr const char* kPngChunkPastEnd = "a damaged PNG (chunk past the end)";
constexpr const char* kPngInterlaced = "an interlaced PNG: save it without interlacing";
constexpr const char* kPngNoPalette = "a palette PNG without a palette";
constexpr const char* kZlibInit = "zlib";
constexpr const char* kPngImageData = "a damaged PNG (image data)";
constexpr const char* kNoMemory = "not enough memory for the image";

constexpr std::uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kPngMinSize = 20;
constexpr std::size_t kTgaHeaderSize = 18;

std::atomic<std::uint64_t> bufferLimit{std::numeric_limits<std::uint64_t>::max()};

using Bytes = std::span<const std::uint8_t>;

bool Fail(std::string& error, const char* phrase) {
  error = phrase;
  return false;
}

// Whether a buffer of `size` bytes may be asked for: within the limit and
// within what this machine's sizes can hold. Past either, the read goes the
// way of a failed allocation.
void CheckBufferSize(std::uint64_t size) {
  if (size > bufferLimit.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if constexpr (sizeof(std::size_t) < sizeof(std::uint64_t)) {
    if (size > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
  }
}

// A scratch buffer, left uninitialised: inflate and the run-length decoder
// write it before it is read, and a file that claims a large image but
// holds little data then costs no time filling it.
std::unique_ptr<std::uint8_t[]> NewBuffer(std::uint64_t size) {
  CheckBufferSize(size);
  return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[static_cast<std::size_t>(size)]);
}

// The result's size and its pixels, every byte 255.
void StartImage(Image& image, std::int32_t width, std::int32_t height) {
  const std::uint64_t size = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
  CheckBufferSize(size);
  image.pixels.assign(static_cast<std::size_t>(size), 255);
  image.width = width;
  image.height = height;
}

// Runs a read, turning a failed allocation into its phrase.
template <class Read>
bool Guarded(std::string& error, Read&& read) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    return Fail(error, kNoMemory);
  } catch (const std::length_error&) {
    return Fail(error, kNoMemory);
  }
}

std::uint32_t Big32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
unsigned Big16(const std::uint8_t* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }
unsigned Little16(const std::uint8_t* p) { return static_cast<unsigned>(p[1]) << 8 | p[0]; }

bool SideInRange(std::int64_t side) { return side >= 1 && side <= kImageMaxSide; }

// ---- TGA ----

bool ReadTga(Bytes file, Image& image, std::string& error) {
  const std::uint8_t* header = file.data();
  const unsigned idLength = header[0];
  const unsigned colourMapType = header[1];
  const unsigned imageType = header[2];
  const unsigned colourMapLength = Little16(header + 5);
  const unsigned colourMapEntryBits = header[7];
  const std::int32_t width = static_cast<std::int32_t>(Little16(header + 12));
  const std::int32_t height = static_cast<std::int32_t>(Little16(header + 14));
  const unsigned depth = header[16];
  const bool topDown = (header[17] & 0x20) != 0;

  // 2 and 3 (true colour, grey) and 10 and 11 (their run-length forms).
  if ((imageType & ~0x09u) != 2) return Fail(error, kTgaUnsupported);
  if (!SideInRange(width) || !SideInRange(height)) return Fail(error, kTgaUnsupported);
  const bool grey = (imageType & 1) != 0;
  if (grey ? (depth != 8) : (depth != 24 && depth != 32)) return Fail(error, kTgaUnsupported);
  const bool runLength = (imageType & 8) != 0;

  // The ID field and a colour map may claim more bytes than the file has:
  // the pixels then start past its end.
  std::uint64_t start = kTgaHeaderSize + idLength;
  if (colourMapType != 0) start += static_cast<std::uint64_t>((colourMapEntryBits + 7) / 8) * colourMapLength;
  const std::uint64_t fileSize = file.size();
  const unsigned pixelBytes = depth / 8;
  const std::uint64_t pixelCount = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  const std::uint64_t storedSize = pixelCount * pixelBytes;

  std::unique_ptr<std::uint8_t[]> decoded;
  const std::uint8_t* stored = nullptr;
  if (!runLength) {
    if (start > fileSize || fileSize - start < storedSize) return Fail(error, kTgaTooShort);
    stored = file.data() + start;
  } else {
    decoded = NewBuffer(storedSize);
    std::uint8_t* out = decoded.get();
    std::uint64_t at = start;
    std::uint64_t made = 0;
    while (made < pixelCount) {
      if (at >= fileSize) return Fail(error, kTgaRleTooShort);
      const unsigned packet = file[static_cast<std::size_t>(at++)];
      const std::uint64_t count = (packet & 0x7F) + 1;
      const bool repeat = (packet & 0x80) != 0;
      const std::uint64_t packetBytes = repeat ? pixelBytes : count * pixelBytes;
      if (packetBytes > fileSize - at || count > pixelCount - made) return Fail(error, kTgaRleDamaged);
      const std::uint8_t* in = file.data() + at;
      if (repeat) {
        for (std::uint64_t i = 0; i < count; ++i, out += pixelBytes) std::memcpy(out, in, pixelBytes);
      } else {
        std::memcpy(out, in, static_cast<std::size_t>(packetBytes));
        out += packetBytes;
      }
      at += packetBytes;
      made += count;
    }
    stored = decoded.get();
  }

  StartImage(image, width, height);
  const std::uint64_t storedRow = static_cast<std::uint64_t>(width) * pixelBytes;
  for (std::int32_t row = 0; row < height; ++row) {
    const std::int32_t storedIndex = topDown ? row : height - 1 - row;
    const std::uint8_t* in = stored + static_cast<std::uint64_t>(storedIndex) * storedRow;
    std::uint8_t* out = image.pixels.data() + static_cast<std::uint64_t>(row) * static_cast<std::uint64_t>(width) * 4;
    for (std::int32_t x = 0; x < width; ++x, in += pixelBytes, out += 4) {
      if (grey) {
        out[0] = out[1] = out[2] = in[0];
      } else {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        if (pixelBytes == 4) out[3] = in[3];  // whatever the descriptor's alpha bits say
      }
    }
  }
  return true;
}

// ---- PNG ----

int PngChannels(unsigned colourType) {
  switch (colourType) {
    case 0: return 1;  // grey
    case 2: return 3;  // RGB
    case 3: return 1;  // palette index
    case 4: return 2;  // grey and alpha
    case 6: return 4;  // RGBA
    default: return 0;
  }
}

bool PngDepthAccepted(unsigned depth, unsigned colourType) {
  if (depth == 8 || depth == 16) return PngChannels(colourType) > 0;
  if (depth == 1 || depth == 2 || depth == 4) return colourType == 0 || colourType == 3;
  return false;
}

struct PngHeader {
  bool present = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  unsigned depth = 0;
  unsigned colourType = 0;
  unsigned interlace = 0;
};

struct PngTransparency {
  Bytes alphas;  // palette images: one alpha an entry
  bool greyKey = false;
  unsigned grey = 0;
  bool rgbKey = false;
  unsigned red = 0, green = 0, blue = 0;
};

// Inflates the image data into exactly `size` bytes. Extra data after them
// is ignored; fewer bytes, corrupt data or none at all fail.
bool InflateRows(Bytes compressed, std::uint8_t* out, std::uint64_t size, std::string& error) {
  z_stream stream{};
  if (inflateInit_(&stream, ZLIB_VERSION, static_cast<int>(sizeof stream)) != Z_OK) return Fail(error, kZlibInit);
  const std::uint8_t* in = compressed.data();
  std::uint64_t inLeft = compressed.size();
  std::uint64_t outLeft = size;
  int result = Z_OK;
  // One call for any image and any file of under 4 GiB, which zlib's
  // 32-bit counts hold.
  for (;;) {
    const uInt inStep = static_cast<uInt>(std::min<std::uint64_t>(inLeft, UINT_MAX));
    const uInt outStep = static_cast<uInt>(std::min<std::uint64_t>(outLeft, UINT_MAX));
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = inStep;
    stream.next_out = out;
    stream.avail_out = outStep;
    result = inflate(&stream, inStep == inLeft ? Z_FINISH : Z_NO_FLUSH);
    const uInt read = inStep - stream.avail_in;
    const uInt written = outStep - stream.avail_out;
    in += read;
    inLeft -= read;
    out += written;
    outLeft -= written;
    if (result == Z_STREAM_END || outLeft == 0) break;
    if ((result != Z_OK && result != Z_BUF_ERROR) || (read == 0 && written == 0)) break;
  }
  inflateEnd(&stream);
  // Filled, at the stream's end or with image data left over.
  const bool filled = outLeft == 0 && (result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR);
  return filled || Fail(error, kPngImageData);
}

unsigned Paeth(unsigned a, unsigned b, unsigned c) {
  const int p = static_cast<int>(a + b) - static_cast<int>(c);
  const int pa = std::abs(p - static_cast<int>(a));
  const int pb = std::abs(p - static_cast<int>(b));
  const int pc = std::abs(p - static_cast<int>(c));
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// Undoes each row's filter in place, from the top: a row's filter byte is
// followed by rowBytes bytes, and the row above is already restored.
void Unfilter(std::uint8_t* rows, std::uint64_t rowBytes, std::int32_t height, std::uint64_t distance) {
  const std::uint64_t stride = rowBytes + 1;
  for (std::int32_t r = 0; r < height; ++r) {
    std::uint8_t* row = rows + static_cast<std::uint64_t>(r) * stride;
    const unsigned filter = row[0];
    std::uint8_t* x = row + 1;
    const std::uint8_t* up = r > 0 ? x - stride : nullptr;
    switch (filter) {
      case 1:  // Sub
        for (std::uint64_t i = distance; i < rowBytes; ++i) x[i] = static_cast<std::uint8_t>(x[i] + x[i - distance]);
        break;
      case 2:  // Up
        if (up) {
          for (std::uint64_t i = 0; i < rowBytes; ++i) x[i] = static_cast<std::uint8_t>(x[i] + up[i]);
        }
        break;
      case 3:  // Average
        for (std::uint64_t i = 0; i < rowBytes; ++i) {
          const unsigned a = i >= distance ? x[i - distance] : 0;
          const unsigned b = up ? up[i] : 0;
          x[i] = static_cast<std::uint8_t>(x[i] + (a + b) / 2);
        }
        break;
      case 4:  // Paeth
        for (std::uint64_t i = 0; i < rowBytes; ++i) {
          const unsigned a = i >= distance ? x[i - distance] : 0;
          const unsigned b = up ? up[i] : 0;
          const unsigned c = up && i >= distance ? up[i - distance] : 0;
          x[i] = static_cast<std::uint8_t>(x[i] + Paeth(a, b, c));
        }
        break;
      default:  // 0, and unknown filters are taken as none
        break;
    }
  }
}

// Sample i of a row at the given depth: 1, 2 and 4 bits packed from the
// high bits down, 16 bits big-endian.
unsigned Sample(const std::uint8_t* row, std::uint64_t i, unsigned depth) {
  switch (depth) {
    case 8: return row[i];
    case 16: return Big16(row + 2 * i);
    default: {
      const std::uint64_t bit = i * depth;
      return (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1);
    }
  }
}

void ConvertPngRow(const std::uint8_t* row, std::uint8_t* out, std::int32_t width, const PngHeader& header,
                   Bytes palette, const PngTransparency& transparency) {
  const unsigned depth = header.depth;
  // A sample at 8 bits: small depths scaled up, 16 bits cut to the high byte.
  auto eight = [depth](unsigned v) -> std::uint8_t {
    if (depth == 16) return static_cast<std::uint8_t>(v >> 8);
    if (depth == 8) return static_cast<std::uint8_t>(v);
    return static_cast<std::uint8_t>(v * 255 / ((1u << depth) - 1));
  };
  const std::uint64_t paletteEntries = palette.size() / 3;
  for (std::int32_t x = 0; x < width; ++x, out += 4) {
    const std::uint64_t at = static_cast<std::uint64_t>(x);
    switch (header.colourType) {
      case 0: {
        const unsigned v = Sample(row, at, depth);
        out[0] = out[1] = out[2] = eight(v);
        if (transparency.greyKey && v == transparency.grey) out[3] = 0;
        break;
      }
      case 2: {
        const unsigned r = Sample(row, at * 3, depth);
        const unsigned g = Sample(row, at * 3 + 1, depth);
        const unsigned b = Sample(row, at * 3 + 2, depth);
        out[0] = eight(r);
        out[1] = eight(g);
        out[2] = eight(b);
        if (transparency.rgbKey && r == transparency.red && g == transparency.green && b == transparency.blue) {
          out[3] = 0;
        }
        break;
      }
      case 3: {
        const unsigned i = Sample(row, at, depth);
        if (i < paletteEntries) {
          out[0] = palette[3 * i];
          out[1] = palette[3 * i + 1];
          out[2] = palette[3 * i + 2];
        }
        if (i < transparency.alphas.size()) out[3] = transparency.alphas[i];
        break;
      }
      case 4:
        out[0] = out[1] = out[2] = eight(Sample(row, at * 2, depth));
        out[3] = eight(Sample(row, at * 2 + 1, depth));
        break;
      case 6:
        for (int c = 0; c < 4; ++c) out[c] = eight(Sample(row, at * 4 + c, depth));
        break;
      default:
        break;
    }
  }
}

bool ReadPngFile(Bytes file, Image& image, std::string& error) {
  if (file.size() < kPngMinSize || std::memcmp(file.data(), kPngSignature, sizeof kPngSignature) != 0) {
    return Fail(error, kPngUnsupported);
  }
  PngHeader header;
  PngTransparency transparency;
  Bytes palette;
  std::vector<Bytes> imageData;
  std::uint64_t imageDataSize = 0;

  // The chunks in any order; their CRCs are not checked, and chunks of
  // other types, critical ones too, are skipped.
  const std::uint64_t fileSize = file.size();
  std::uint64_t at = sizeof kPngSignature;
  while (fileSize - at >= 12) {
    const std::uint8_t* chunk = file.data() + at;
    const std::uint64_t length = Big32(chunk);
    if (fileSize - at < length + 12) return Fail(error, kPngChunkPastEnd);
    const Bytes data(chunk + 8, static_cast<std::size_t>(length));
    const auto is = [chunk](const char* type) { return std::memcmp(chunk + 4, type, 4) == 0; };
    if (is("IHDR")) {
      if (length >= 13) {
        header.present = true;
        header.width = static_cast<std::int32_t>(Big32(data.data()));
        header.height = static_cast<std::int32_t>(Big32(data.data() + 4));
        header.depth = data[8];
        header.colourType = data[9];
        header.interlace = data[12];
      }
    } else if (is("PLTE")) {
      palette = data;
    } else if (is("tRNS")) {
      if (header.present) {
        if (header.colourType == 3) {
          transparency.alphas = data;
        } else if (header.colourType == 0 && length >= 2) {
          transparency.greyKey = true;
          transparency.grey = Big16(data.data());
        } else if (header.colourType == 2 && length >= 6) {
          transparency.rgbKey = true;
          transparency.red = Big16(data.data());
          transparency.green = Big16(data.data() + 2);
          transparency.blue = Big16(data.data() + 4);
        }
      }
    } else if (is("IDAT")) {
      imageData.push_back(data);
      imageDataSize += length;
    } else if (is("IEND")) {
      break;
    }
    at += length + 12;
  }

  if (!header.present || !PngDepthAccepted(header.depth, header.colourType) || !SideInRange(header.width) ||
      !SideInRange(header.height)) {
    return Fail(error, kPngUnsupported);
  }
  if (header.interlace != 0) return Fail(error, kPngInterlaced);
  if (header.colourType == 3 && palette.empty()) return Fail(error, kPngNoPalette);

  const std::uint64_t bitsPerPixel = static_cast<std::uint64_t>(header.depth) * PngChannels(header.colourType);
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(header.width) * bitsPerPixel + 7) / 8;
  const std::uint64_t rowsSize = static_cast<std::uint64_t>(header.height) * (rowBytes + 1);

  // The IDAT chunks' data as one stream; a single chunk is used in place.
  std::unique_ptr<std::uint8_t[]> joined;
  Bytes compressed;
  if (imageData.size() == 1) {
    compressed = imageData[0];
  } else if (imageData.size() > 1) {
    joined = NewBuffer(imageDataSize);
    std::uint8_t* to = joined.get();
    for (Bytes part : imageData) {
      std::memcpy(to, part.data(), part.size());
      to += part.size();
    }
    compressed = Bytes(joined.get(), static_cast<std::size_t>(imageDataSize));
  }

  std::unique_ptr<std::uint8_t[]> rows = NewBuffer(rowsSize);
  if (!InflateRows(compressed, rows.get(), rowsSize, error)) return false;
  joined.reset();
  Unfilter(rows.get(), rowBytes, header.height, std::max<std::uint64_t>(1, bitsPerPixel / 8));

  StartImage(image, header.width, header.height);
  const std::uint64_t outRow = static_cast<std::uint64_t>(header.width) * 4;
  for (std::int32_t r = 0; r < header.height; ++r) {
    ConvertPngRow(rows.get() + static_cast<std::uint64_t>(r) * (rowBytes + 1) + 1,
                  image.pixels.data() + static_cast<std::uint64_t>(r) * outRow, header.width, header, palette,
                  transparency);
  }
  return true;
}

}  // namespace

bool ReadPng(std::span<const std::uint8_t> file, Image& image, std::string& error) {
  return Guarded(error, [&] { return ReadPngFile(file, image, error); });
}

bool ReadImage(std::span<const std::uint8_t> file, Image& image, std::string& error) {
  if (file.size() >= sizeof kPngSignature && std::memcmp(file.data(), kPngSignature, sizeof kPngSignature) == 0) {
    return ReadPng(file, image, error);
  }
  // The other formats a glTF exporter writes are named: no TGA begins so
  // (its image type, the third byte, would be 0xFF or 'F').
  if (file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF)
    return Fail(error, "a JPEG image (only PNG and TGA are read)");
  if (file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0 && std::memcmp(file.data() + 8, "WEBP", 4) == 0)
    return Fail(error, "a WebP image (only PNG and TGA are read)");
  // Anything else of a header's size is taken as a TGA.
  if (file.size() >= kTgaHeaderSize) return Guarded(error, [&] { return ReadTga(file, image, error); });
  return Fail(error, kNotAnImage);
}

void SetImageBufferLimit(std::uint64_t bytes) { bufferLimit.store(bytes, std::memory_order_relaxed); }

}  // namespace Port
