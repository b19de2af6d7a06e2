#pragma once
// The game's texture file layouts (TGA, PKM with ETC1 blocks, and the vdt
// family), read from a byte source into an image ready for upload.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace texturefile {

// Reader results; the texture manager turns them into its log lines.
enum Result {
  kLoaded = 0,
  kNoMemory = 1,
  kUnsupported = 2,
  kReadFailed = 3,
};

enum class PixelKind {
  None,        // nothing to upload (a depth the layouts do not define)
  Luminance,   // one byte a pixel
  Rgb,         // three bytes a pixel
  Rgba,        // four bytes a pixel
  Compressed,  // internalFormat blocks
};

// GL's compressed formats of the layouts.
constexpr unsigned kEtc1Rgb8 = 0x8D64;
constexpr unsigned kPvrtcRgb4 = 0x8C00;
constexpr unsigned kPvrtcRgba4 = 0x8C02;

struct Image {
  PixelKind kind = PixelKind::None;
  int width = 0;   // pixels
  int height = 0;  // pixels
  unsigned internalFormat = 0;  // Compressed only
  std::vector<std::uint8_t> pixels;  // rows top first (as stored for vdt and 8-bit TGA)
};

// Where the bytes come from. A read that asks for more bytes than remain
// fails and reads nothing, so a short file is never taken for a whole one.
class Source {
 public:
  virtual ~Source() = default;
  virtual bool Read(void* destination, std::size_t count) = 0;
  virtual void Skip(std::size_t count) = 0;
  // Bytes left to read, -1 when the source cannot tell.
  virtual std::int64_t Remaining() const = 0;
};

class MemorySource : public Source {
 public:
  MemorySource(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
  bool Read(void* destination, std::size_t count) override;
  void Skip(std::size_t count) override;
  std::int64_t Remaining() const override { return static_cast<std::int64_t>(size_ - position_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// The readers; type is the file type without the dot ("tga", "pkm",
// "vdt", "vdtlm", "vdthd"); any other type gives kUnsupported.
Result ReadTexture(const char* type, Source& source, Image& image);
Result ReadTga(Source& source, Image& image);
Result ReadPkm(Source& source, Image& image);
Result ReadVdt(Source& source, Image& image);

}  // namespace texturefile
