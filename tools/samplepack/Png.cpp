// PNG files of every colour type and bit depth, for the image reader's
// tests and fuzz seeds: rows filtered as chosen, optionally Adam7
// interlaced, deflated with zlib.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>

#include "SamplePack.h"

namespace samplepack {
namespace {

void PutBig32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// One row's samples packed at the depth: 1, 2 and 4 bits from the high
// bits down (the last byte padded with zero bits), 16 bits big-endian.
Bytes PackSamples(const std::vector<std::uint16_t>& samples, int depth) {
  Bytes out;
  // Depth 8 keeps the low byte of a sample; only depth 16 writes the high byte before it.
  if (depth >= 8) {
    for (std::uint16_t s : samples) {
      if (depth == 16) out.push_back(static_cast<std::uint8_t>(s >> 8));
      out.push_back(static_cast<std::uint8_t>(s));
    }
    return out;
  }
  const unsigned mask = (1u << depth) - 1;
  // Starting at 8, a full byte, makes the first sample open a new one. At depth 2 the samples 1,
  // 2, 3 become 0x40, 0x20 and 0x0C, together the byte 0x6C.
  int used = 8;
  for (std::uint16_t s : samples) {
    if (used + depth > 8) {
      out.push_back(0);
      used = 0;
    }
    out.back() = static_cast<std::uint8_t>(out.back() | (s & mask) << (8 - depth - used));
    used += depth;
  }
  return out;
}

// Picks whichever of left, above and above-left lies nearest to a + b - c. The order of the tests
// settles ties, a before b before c, and must be the reader's order too. For a = 10, b = 20, c =
// 15 the estimate is 15, so c is chosen.
int PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The row as the filter stores it, given the row above (zeros above the
// first row) and the filter's distance in bytes.
void AppendFiltered(Bytes& out, const Bytes& row, const Bytes& above, int filter, std::size_t distance) {
  // The filter's number goes in front of the row as given, even when it is an unknown one and the
  // bytes after it stay unfiltered.
  out.push_back(static_cast<std::uint8_t>(filter));
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int a = i >= distance ? row[i - distance] : 0;
    // The row above must be at least as long as this one. Both hold unfiltered bytes, which is
    // what a reader has restored by the time it undoes the filter.
    const int b = above[i];
    const int c = i >= distance ? above[i - distance] : 0;
    int predicted = 0;
    switch (filter) {
      case 1: predicted = a; break;
      case 2: predicted = b; break;
      case 3: predicted = (a + b) / 2; break;
      case 4: predicted = PaethPredictor(a, b, c); break;
      default: break;  // 0, and the unknown filters: the row as it is
    }
    // The difference wraps modulo 256: 5 less a prediction of 10 is stored as 251, and adding 10
    // gives 5 again.
    out.push_back(static_cast<std::uint8_t>(row[i] - predicted));
  }
}

Bytes Compress(const Bytes& data) {
  // compressBound gives room for the worst case; compress2 then sets size to the bytes really
  // used, and the buffer is cut to that.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("compress2");
  }
  out.resize(size);
  return out;
}

}  // namespace

int PngChannels(int colourType) {
  switch (colourType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
  }
}

Bytes PngChunkBytes(const std::string& type, const Bytes& data) {
  Bytes out;
  // The length counts the data alone, without the type and the checksum.
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  PutBig32(out, static_cast<std::uint32_t>(crc));
  return out;
}

Bytes PngFile(const PngSpec& spec) {
  // An unknown colour type is written with one channel, so that a file still comes out.
  const int channels = std::max(1, PngChannels(spec.colourType));
  // The filters look back one whole pixel, but at least one byte: 1 for 1-bit grey, 8 for 16-bit
  // RGBA.
  const std::size_t distance = std::max(1, spec.bitDepth * channels / 8);
  // Negative sizes give no rows here, while the header below still gets the value as asked for.
  const int width = std::max(0, spec.width);
  const int height = std::max(0, spec.height);
  auto sample = [&](int x, int y, int c) -> std::uint16_t {
    // Samples lie row by row with the channels together: at width 4 with 3 channels, x = 1, y = 2,
    // c = 1 is sample 28. Samples past the end of the list read as 0.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * channels + c;
    return i < spec.samples.size() ? spec.samples[i] : 0;
  };

  // The filtered rows: of the whole image, or of each interlace pass in
  // turn (a pass without pixels has no rows).
  Bytes rows;
  std::size_t rowCount = 0;
  auto addImage = [&](int x0, int y0, int dx, int dy) {
    // Pixels of the pass, rounded up: with a start of 4 and a step of 8, a width of 5 gives (5 - 4
    // + 7) / 8 = 1 column and a width of 4 gives none.
    const int passWidth = width > x0 ? (width - x0 + dx - 1) / dx : 0;
    const int passHeight = height > y0 ? (height - y0 + dy - 1) / dy : 0;
    if (passWidth == 0 || passHeight == 0) return;
    Bytes above;
    for (int py = 0; py < passHeight; ++py) {
      std::vector<std::uint16_t> samples;
      for (int px = 0; px < passWidth; ++px) {
        for (int c = 0; c < channels; ++c) samples.push_back(sample(x0 + px * dx, y0 + py * dy, c));
      }
      Bytes row = PackSamples(samples, spec.bitDepth);
      // Each pass starts again with zeros above it; its first row is not predicted from the last
      // row of the pass before.
      if (above.empty()) above.assign(row.size(), 0);
      int filter = 0;
      // Rows are counted on through the passes, and the last filter serves all rows beyond the
      // list: with {1, 4} the first row gets 1 and the others 4.
      if (!spec.filters.empty()) filter = spec.filters[std::min(rowCount, spec.filters.size() - 1)];
      AppendFiltered(rows, row, above, filter, distance);
      above = std::move(row);
      ++rowCount;
    }
  };
  if (spec.interlaced) {
    // Start x, start y, step x and step y of each pass. In an 8 x 8 block they take 1, 1, 2, 4, 8,
    // 16 and 32 pixels, together all 64.
    static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : kPasses) addImage(p[0], p[1], p[2], p[3]);
  } else {
    addImage(0, 0, 1, 1);
  }
  // Rows are lengthened or cut before deflating, so the zlib stream stays whole and only its
  // content has the wrong length. The cut is limited to what is there.
  if (spec.dataExtra > 0) {
    rows.insert(rows.end(), static_cast<std::size_t>(spec.dataExtra), 0);
  } else if (spec.dataExtra < 0) {
    rows.resize(rows.size() - std::min(rows.size(), static_cast<std::size_t>(-spec.dataExtra)));
  }
  const Bytes stream = Compress(rows);

  Bytes out = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  auto add = [&out](const std::string& type, const Bytes& data) {
    const Bytes chunk = PngChunkBytes(type, data);
    out.insert(out.end(), chunk.begin(), chunk.end());
  };
  Bytes header;
  PutBig32(header, static_cast<std::uint32_t>(spec.width));
  PutBig32(header, static_cast<std::uint32_t>(spec.height));
  header.push_back(static_cast<std::uint8_t>(spec.bitDepth));
  header.push_back(static_cast<std::uint8_t>(spec.colourType));
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering
  header.push_back(spec.interlaced ? 1 : 0);
  add("IHDR", header);
  // The palette goes before the transparency, and both before the image data, as PNG readers
  // expect.
  if (!spec.palette.empty()) add("PLTE", spec.palette);
  if (!spec.transparency.empty()) add("tRNS", spec.transparency);
  const std::size_t parts = static_cast<std::size_t>(std::max(1, spec.idatChunks));
  const std::size_t partSize = stream.size() / parts;
  for (std::size_t i = 0; i < parts; ++i) {
    const std::size_t begin = i * partSize;
    // The last part takes the remainder: 10 bytes in 3 parts become 3, 3 and 4. With more parts
    // than bytes all but the last are empty.
    const std::size_t end = i + 1 == parts ? stream.size() : begin + partSize;
    add("IDAT", Bytes(stream.begin() + static_cast<std::ptrdiff_t>(begin),
                      stream.begin() + static_cast<std::ptrdiff_t>(end)));
    if (i == 0) {
      // The extra chunks follow the first IDAT. With several parts they interrupt the run of IDAT
      // chunks; with one they stand between it and IEND.
      for (const PngChunk& chunk : spec.extraChunks) add(chunk.type, chunk.data);
    }
  }
  add("IEND", {});
  return out;
}

}  // namespace samplepack
