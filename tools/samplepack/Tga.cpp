// TGA files of the kinds the image reader takes, and of those it refuses:
// grey and true colour, uncompressed or run-length encoded, bottom or top
// row first, with an ID field and a colour map before the pixels.
#include <algorithm>
#include <cstddef>

#include "SamplePack.h"

namespace samplepack {
namespace {

void PutLittle16(Bytes& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// The packets of a run-length image: a run of two or more equal pixels is
// one repeat packet, anything else goes into raw packets; packets hold at
// most 128 pixels and run on across the ends of rows.
Bytes RunLengthPixels(const Bytes& pixels, std::size_t pixelBytes) {
  Bytes out;
  const std::size_t count = pixelBytes ? pixels.size() / pixelBytes : 0;
  auto same = [&](std::size_t a, std::size_t b) {
    return std::equal(pixels.begin() + static_cast<std::ptrdiff_t>(a * pixelBytes),
                      pixels.begin() + static_cast<std::ptrdiff_t>((a + 1) * pixelBytes),
                      pixels.begin() + static_cast<std::ptrdiff_t>(b * pixelBytes));
  };
  auto append = [&](std::size_t first, std::size_t n) {
    out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(first * pixelBytes),
               pixels.begin() + static_cast<std::ptrdiff_t>((first + n) * pixelBytes));
  };
  std::size_t i = 0;
  while (i < count) {
    std::size_t run = 1;
    while (i + run < count && run < 128 && same(i, i + run)) ++run;
    if (run >= 2) {
      out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
      append(i, 1);
      i += run;
      continue;
    }
    std::size_t raw = 0;
    while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) ++raw;
    out.push_back(static_cast<std::uint8_t>(raw - 1));
    append(i, raw);
    i += raw;
  }
  return out;
}

}  // namespace

Bytes TgaFile(const TgaSpec& spec) {
  Bytes out;
  out.push_back(static_cast<std::uint8_t>(spec.id.size()));
  out.push_back(static_cast<std::uint8_t>(spec.colourMapType));
  out.push_back(static_cast<std::uint8_t>(spec.imageType));
  PutLittle16(out, 0);  // first colour-map entry
  PutLittle16(out, spec.colourMapLength);
  out.push_back(static_cast<std::uint8_t>(spec.colourMapBits));
  PutLittle16(out, 0);  // x origin
  PutLittle16(out, 0);  // y origin
  PutLittle16(out, spec.width);
  PutLittle16(out, spec.height);
  out.push_back(static_cast<std::uint8_t>(spec.depth));
  const int alphaBits = spec.alphaBits >= 0 ? spec.alphaBits : spec.depth == 32 ? 8 : 0;
  out.push_back(static_cast<std::uint8_t>((spec.topDown ? 0x20 : 0) | (alphaBits & 0x0F)));
  out.insert(out.end(), spec.id.begin(), spec.id.end());
  if (spec.colourMapType != 0) {
    out.insert(out.end(), static_cast<std::size_t>((spec.colourMapBits + 7) / 8) * spec.colourMapLength, 0);
  }
  if (spec.rawPixelData) {
    out.insert(out.end(), spec.pixelData.begin(), spec.pixelData.end());
    return out;
  }

  // The pixels in stored order: B, G, R and A as the depth has room, grey
  // as the red byte.
  const std::size_t pixelBytes = static_cast<std::size_t>(std::max(0, spec.depth) / 8);
  const bool grey = (spec.imageType & 1) != 0;
  Bytes pixels;
  for (int s = 0; s < spec.height; ++s) {
    const int row = spec.topDown ? s : spec.height - 1 - s;
    for (int x = 0; x < spec.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(row) * spec.width + x;
      const std::uint32_t c = i < spec.rgba.size() ? spec.rgba[i] : 0;
      const std::uint8_t bgra[4] = {static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16),
                                    static_cast<std::uint8_t>(c >> 24), static_cast<std::uint8_t>(c)};
      for (std::size_t b = 0; b < pixelBytes; ++b) {
        pixels.push_back(grey ? static_cast<std::uint8_t>(c >> 24) : b < 4 ? bgra[b] : std::uint8_t{0});
      }
    }
  }
  if (spec.imageType & 8) pixels = RunLengthPixels(pixels, pixelBytes);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

}  // namespace samplepack
