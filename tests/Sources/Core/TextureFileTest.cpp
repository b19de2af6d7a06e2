// The texture file layouts read from memory: what each accepts, how rows
// and channels come out, and that a short file is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Core/TextureFile.h"

using namespace texturefile;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A TGA with the given header fields; pixel (x, y) of the picture (y = 0
// the top row) is r = 10 x + y, g = 100 + y, b = 200 + x, a = 50 + x + y,
// stored as B, G, R(, A) in the row order of topFirst.
Bytes Tga(int width, int height, int bits, bool topFirst, int idLength = 0, int imageType = 2, int colourMap = 0) {
  // The header is 18 bytes, sizes low byte first: width at 12 and 13, height at 14 and 15, depth
  // at 16, and at 17 the row order, where 0x20 means top row first. Tests below patch or cut it by
  // these offsets.
  Bytes b = {static_cast<std::uint8_t>(idLength), static_cast<std::uint8_t>(colourMap),
             static_cast<std::uint8_t>(imageType), 0, 0, 0, 0, 0, 0, 0, 0, 0,
             static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
             static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8),
             static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(topFirst ? 0x20 : 0)};
  // Filler between header and pixels; a reader that did not skip idLength bytes would return 0xEE
  // as pixel values.
  for (int i = 0; i < idLength; ++i) b.push_back(0xEE);
  for (int i = 0; i < height; ++i) {
    int y = topFirst ? i : height - 1 - i;
    for (int x = 0; x < width; ++x) {
      // Grey values follow the stored row i, not y, so both row orders give the same bytes and a
      // flipped result would show.
      if (bits == 8) {
        b.push_back(static_cast<std::uint8_t>(i * 16 + x));  // stored order
        continue;
      }
      b.push_back(static_cast<std::uint8_t>(200 + x));
      b.push_back(static_cast<std::uint8_t>(100 + y));
      b.push_back(static_cast<std::uint8_t>(10 * x + y));
      if (bits == 32) b.push_back(static_cast<std::uint8_t>(50 + x + y));
    }
  }
  return b;
}

Result Read(const char* type, const Bytes& bytes, Image& image) {
  MemorySource source(bytes.data(), bytes.size());
  return ReadTexture(type, source, image);
}

TEST(TextureFileTest, TrueColourTgaComesOutTopRowFirstInRgbOrder) {
  for (int bits : {24, 32}) {
    for (bool topFirst : {false, true}) {
      Image image;
      ASSERT_EQ(Read("tga", Tga(3, 2, bits, topFirst), image), kLoaded);
      EXPECT_EQ(image.kind, bits == 24 ? PixelKind::Rgb : PixelKind::Rgba);
      EXPECT_EQ(image.width, 3);
      EXPECT_EQ(image.height, 2);
      const int c = bits / 8;
      // Asserted, since the loops below index into pixels: 18 bytes at 24 bits, 24 at 32 bits.
      ASSERT_EQ(image.pixels.size(), 3u * 2u * c);
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
          // Rows are packed without padding: pixel (2, 1) at 24 bits starts at (1 * 3 + 2) * 3 =
          // 15 and must read 21, 101, 202.
          const std::uint8_t* p = &image.pixels[(y * 3 + x) * c];
          EXPECT_EQ(p[0], 10 * x + y) << bits << topFirst << x << y;
          EXPECT_EQ(p[1], 100 + y);
          EXPECT_EQ(p[2], 200 + x);
          if (c == 4) {
            EXPECT_EQ(p[3], 50 + x + y);
          }
        }
      }
    }
  }
}

TEST(TextureFileTest, GreyTgaKeepsStoredRowOrderAndIdFieldIsSkipped) {
  for (bool topFirst : {false, true}) {
    Image image;
    // Image type 3 is the grey one, here with five id bytes to skip. Unlike true colour, its rows
    // are not turned over for bottom-up files.
    ASSERT_EQ(Read("tga", Tga(3, 2, 8, topFirst, 5, 3), image), kLoaded);
    EXPECT_EQ(image.kind, PixelKind::Luminance);
    EXPECT_EQ(image.pixels, (Bytes{0, 1, 2, 16, 17, 18}));
  }
}

TEST(TextureFileTest, UnsupportedTgaHeadersAreRefused) {
  Image image;
  EXPECT_EQ(Read("tga", Tga(2, 2, 24, false, 0, 2, 1), image), kUnsupported);  // colour map
  EXPECT_EQ(Read("tga", Tga(2, 2, 24, false, 0, 10), image), kUnsupported);    // RLE
  EXPECT_EQ(Read("tga", Tga(2, 2, 16, false), image), kUnsupported);
  Bytes header = Tga(2, 2, 24, false);
  // Ten of the 18 header bytes, so the size fields are gone. This counts as unsupported, while
  // missing pixel data gives kReadFailed.
  header.resize(10);
  EXPECT_EQ(Read("tga", header, image), kUnsupported);  // header cut short
  EXPECT_EQ(Read("png", Tga(2, 2, 24, false), image), kUnsupported);
  // A depth the layout does not define loads without pixels.
  Bytes odd = Tga(4, 2, 24, false);
  // Byte 16 is the depth. 15 loads with the size filled in and kind None, whereas 16 above is
  // refused, so a caller must look at kind as well as the result.
  odd[16] = 15;
  ASSERT_EQ(Read("tga", odd, image), kLoaded);
  EXPECT_EQ(image.kind, PixelKind::None);
  EXPECT_EQ(image.width, 4);
}

// Builds a PKM: a 16-byte header with sizes high byte first, unlike the other two layouts, then
// blocks of 8 bytes. The block count is separate from the size, so the caller must make them
// agree.
Bytes Pkm(int width, int height, int blocks) {
  Bytes b = {'P', 'K', 'M', ' ', '1', '0', 0, 0, static_cast<std::uint8_t>(width >> 8),
             static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height >> 8),
             static_cast<std::uint8_t>(height), 0, 0, 0, 0};
  for (int i = 0; i < blocks * 8; ++i) b.push_back(static_cast<std::uint8_t>(i));
  return b;
}

TEST(TextureFileTest, PkmGivesEtc1BlocksOfThePaddedSize) {
  Image image;
  ASSERT_EQ(Read("pkm", Pkm(8, 4, 2), image), kLoaded);
  EXPECT_EQ(image.kind, PixelKind::Compressed);
  EXPECT_EQ(image.internalFormat, kEtc1Rgb8);
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(image.height, 4);
  // 8 x 4 pixels are two 4 x 4 blocks of 8 bytes each.
  EXPECT_EQ(image.pixels.size(), 16u);
  Bytes wrong = Pkm(8, 4, 2);
  wrong[3] = 'X';
  EXPECT_EQ(Read("pkm", wrong, image), kUnsupported);
}

// Builds a VDT: five header bytes and, for formats with bit 0x80, a four-byte data size, low byte
// first. A declared size of 0 means the true size; another value lets a file claim more than it
// holds.
Bytes Vdt(int width, int height, int format, const Bytes& data, std::uint32_t declared = 0) {
  Bytes b = {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
             static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8),
             static_cast<std::uint8_t>(format)};
  if (format & 0x80) {
    std::uint32_t size = declared ? declared : static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  }
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(TextureFileTest, VdtLayoutsForEveryType) {
  for (const char* type : {"vdt", "vdtlm", "vdthd"}) {
    Image image;
    ASSERT_EQ(Read(type, Vdt(2, 1, 24, {1, 2, 3, 4, 5, 6}), image), kLoaded);
    EXPECT_EQ(image.kind, PixelKind::Rgb);
    EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 4, 5, 6}));  // no channel swap
  }
  Image image;
  // 0x98 and 0xA0 are bit 0x80 plus 24 and 32. At 4 bits a pixel, 8 x 8 takes 32 bytes.
  ASSERT_EQ(Read("vdt", Vdt(8, 8, 0x98, Bytes(32, 7)), image), kLoaded);
  EXPECT_EQ(image.internalFormat, kPvrtcRgb4);
  EXPECT_EQ(image.pixels.size(), 32u);
  ASSERT_EQ(Read("vdt", Vdt(8, 8, 0xA0, Bytes(32, 7)), image), kLoaded);
  EXPECT_EQ(image.internalFormat, kPvrtcRgba4);
  ASSERT_EQ(Read("vdt", Vdt(2, 2, 8, {9, 8, 7, 6}), image), kLoaded);
  EXPECT_EQ(image.kind, PixelKind::Luminance);
}

// A file that ends before its pixel data does is refused; nothing is
// uploaded from bytes that were never read.
TEST(TextureFileTest, TruncatedFilesAreRefused) {
  struct Case {
    const char* type;
    Bytes bytes;
  };
  Bytes tga24 = Tga(3, 3, 24, false);
  tga24.pop_back();
  Bytes tga8 = Tga(3, 3, 8, true);
  tga8.pop_back();
  Bytes pkm = Pkm(8, 8, 4);
  pkm.resize(pkm.size() - 8);
  Bytes vdtHuge = Vdt(8, 8, 0xA0, Bytes(32, 1), 0xFFFFFFF0u);  // a size far past the end
  // 4 x 4 at 32 bits needs 64 bytes, one more than given.
  Bytes vdtShort = Vdt(4, 4, 32, Bytes(63, 1));
  // Ends inside the height field, before the format byte.
  Bytes vdtHeader = {4, 0, 4};
  for (const Case& c : {Case{"tga", tga24}, Case{"tga", tga8}, Case{"pkm", pkm}, Case{"pkm", Bytes{'P', 'K'}},
                        Case{"vdt", vdtHuge}, Case{"vdt", vdtShort}, Case{"vdthd", vdtHeader}}) {
    // A fresh image for each case, so empty pixels below show that the refused read left no
    // partial data.
    Image image;
    EXPECT_EQ(Read(c.type, c.bytes, image), kReadFailed) << c.type << " " << c.bytes.size();
    EXPECT_TRUE(image.pixels.empty());
  }
}

}  // namespace
