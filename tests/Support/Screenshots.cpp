/*
 * Reads saved BMP screenshots back as RGBA, and draws frames of the render pipeline off screen to
 * find where chosen draws show. A draw runs from PipelineFrames through the pipeline singleton
 * into the target, and Changed turns two such frames into a Region. What is left out reaches the
 * renderer through the global g_drawFilter, which LeaveOut sets and clears. Frames and regions
 * count y from the bottom, while Picture and PNG rows start at the top.
 */
#include "Support/Screenshots.h"

#include <SDL3/SDL.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Core/DrawRecorder.h"
#include "Game/Game.h"
#include "Game/Render.h"
#include "Port/Bridge/BridgeServices.h"
#include "Port/System/Paths.h"
#include "Support/GlTestContext.h"

namespace vktest {

bool LoadBmp(const std::string& path, Picture& out) {
  SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
  if (loaded == nullptr) return false;
  // On a little-endian machine this packed format lies in memory as the bytes R, G, B, A.
  SDL_Surface* rgba = SDL_ConvertSurface(loaded, SDL_PIXELFORMAT_ABGR8888);
  SDL_DestroySurface(loaded);
  if (rgba == nullptr) return false;
  out.path = path;
  out.width = rgba->w;
  out.height = rgba->h;
  out.rgba.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
  // Copied row by row, since a surface's pitch may be larger than width * 4 bytes.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(&out.rgba[static_cast<std::size_t>(y) * rgba->w * 4],
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  SDL_DestroySurface(rgba);
  return true;
}

// The old path is read in the initialiser list, before the body replaces it, so the destructor can
// put it back.
ScreenshotFolder::ScreenshotFolder() : oldUserFolder_(Port::GetUserDataPath()) {
  Port::SetUserDataPath(dir_.path());
  // A bridge that already exists is used as it is and outlives this object; only one made here is
  // destroyed again.
  if (com_brenk_fernchase_managers::DifferentFeaturesManager::Get() == nullptr) {
    com_brenk_fernchase_managers::DifferentFeaturesManager::Create();
    ownBridge_ = true;
  }
}

ScreenshotFolder::~ScreenshotFolder() {
  if (ownBridge_) com_brenk_fernchase_managers::DifferentFeaturesManager::Destroy();
  Port::SetUserDataPath(oldUserFolder_);
}

std::vector<Picture> ScreenshotFolder::Taken() const {
  std::vector<std::string> paths;
  std::error_code error;
  // A missing folder sets error and gives the end iterator, so a test that saved nothing gets an
  // empty list.
  for (const auto& entry : std::filesystem::directory_iterator(folder(), error))
    paths.push_back(entry.path().string());
  // Directory order is unspecified; sorting makes the result the same on each run.
  std::sort(paths.begin(), paths.end());
  std::vector<Picture> pictures;
  for (const std::string& path : paths) {
    Picture picture;
    // A file that does not load as a BMP is skipped, so the list can be shorter than the folder.
    if (LoadBmp(path, picture)) pictures.push_back(std::move(picture));
  }
  return pictures;
}

// ---- pictures of the interface ----
namespace {

// Highest byte first, as PNG wants its numbers: 0x01020304 becomes 01 02 03 04.
void PutBigEndian(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// One PNG chunk: length, type, data, checksum. The length counts the data alone, while the CRC
// covers type and data.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBigEndian(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                     static_cast<uInt>(body.size()))));
}

}  // namespace

bool SavePng(const std::string& path, const Frame& frame) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>(frame.width * 3 + 1) * frame.height);
  // From the last row down, because a frame holds its bottom row first and a PNG its top row.
  for (int y = frame.height - 1; y >= 0; --y) {
    // Each PNG row starts with its filter type, 0 for none, so a row 2 pixels wide takes 1 + 2 * 3
    // = 7 bytes. Alpha is dropped.
    raw += '\0';
    for (int x = 0; x < frame.width; ++x)
      raw.append(reinterpret_cast<const char*>(&frame.rgba[(static_cast<std::size_t>(y) * frame.width + x) * 4]), 3);
  }
  // The worst case for the buffer; compress then sets packedSize to the bytes it used, and the
  // string is cut to that.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
               static_cast<uLong>(raw.size())) != Z_OK)
    return false;
  packed.resize(packedSize);
  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(frame.width));
  PutBigEndian(header, static_cast<std::uint32_t>(frame.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  std::ofstream out(path, std::ios::binary);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

void KeepFrame(const Frame& frame, const std::string& name) {
  const char* folder = std::getenv("VKTEST_MENU_PICTURES");
  if (folder == nullptr || *folder == 0 || name.empty()) return;
  SavePng(std::string(folder) + "/" + name + ".png", frame);
}

// Compares the boxes first, which is cheap, then looks around each set pixel. The margin counts
// along each axis, so with margin 1 pixels (10,10) and (11,11) touch, but (10,10) and (12,10) do
// not. Both regions must have the same size, as one width indexes both.
bool Region::Touches(const Region& other, int margin) const {
  if (Empty() || other.Empty()) return false;
  if (left > other.right + margin || other.left > right + margin || bottom > other.top + margin ||
      other.bottom > top + margin)
    return false;
  // Only the part of this box within margin of the other box can hold a touching pixel.
  for (int y = std::max(bottom, other.bottom - margin); y <= std::min(top, other.top + margin); ++y) {
    for (int x = std::max(left, other.left - margin); x <= std::min(right, other.right + margin); ++x) {
      if (!pixels[static_cast<std::size_t>(y) * width + x]) continue;
      for (int oy = std::max(0, y - margin); oy <= std::min(height - 1, y + margin); ++oy)
        for (int ox = std::max(0, x - margin); ox <= std::min(width - 1, x + margin); ++ox)
          if (other.pixels[static_cast<std::size_t>(oy) * width + ox]) return true;
    }
  }
  return false;
}

// Compares boxes, not pixels. An empty region lies within everything, and nothing but an empty one
// lies within an empty region.
bool Region::Within(const Region& other, int margin) const {
  if (Empty()) return true;
  return !other.Empty() && left >= other.left - margin && right <= other.right + margin &&
         bottom >= other.bottom - margin && top <= other.top + margin;
}

Region& Region::operator|=(const Region& other) {
  if (other.Empty()) return *this;
  // A default-made region has no size yet and takes the other whole, so a sum can start from
  // Region{}. Otherwise both must have the same size.
  if (pixels.empty()) return *this = other;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // A pixel set in both is counted once.
    if (!other.pixels[i] || pixels[i]) continue;
    pixels[i] = true;
    ++count;
  }
  // An empty box has left 0 and right -1; taking the minimum with it would hold left at 0, so the
  // other's box is taken over instead.
  if (right < left) {
    left = other.left, right = other.right, bottom = other.bottom, top = other.top;
  } else {
    left = std::min(left, other.left), right = std::max(right, other.right);
    bottom = std::min(bottom, other.bottom), top = std::max(top, other.top);
  }
  return *this;
}

namespace {

// A region of the picture's size with no pixel yet.
Region EmptyRegion(int width, int height) {
  Region region;
  region.width = width;
  region.height = height;
  region.pixels.assign(static_cast<std::size_t>(width) * height, false);
  // Starts past the far edge so that the first pixel sets the box: at width 100, a pixel at x 30
  // gives left min(100, 30) = 30 and right max(-1, 30) = 30.
  region.left = width;
  region.bottom = height;
  return region;
}

// The caller adds a pixel at most once, as count goes up without a look at the old value.
void AddPixel(Region& region, int x, int y) {
  region.pixels[static_cast<std::size_t>(y) * region.width + x] = true;
  ++region.count;
  region.left = std::min(region.left, x);
  region.right = std::max(region.right, x);
  region.bottom = std::min(region.bottom, y);
  region.top = std::max(region.top, y);
}

// Brings the start values of an empty region back to the left 0, bottom 0 of a default one.
void SettleEmpty(Region& region) {
  if (region.count == 0) region.left = 0, region.bottom = 0;
}

}  // namespace

// The box may reach past the picture and is clamped. The result keeps the full size, so its
// coordinates still match the region it came from.
Region Region::Part(int boxLeft, int boxBottom, int boxRight, int boxTop) const {
  Region part = EmptyRegion(width, height);
  for (int y = std::max(0, boxBottom); y <= std::min(height - 1, boxTop); ++y) {
    for (int x = std::max(0, boxLeft); x <= std::min(width - 1, boxRight); ++x) {
      if (pixels[static_cast<std::size_t>(y) * width + x]) AddPixel(part, x, y);
    }
  }
  SettleEmpty(part);
  return part;
}

Region Changed(const Frame& a, const Frame& b) {
  Region region = EmptyRegion(a.width, a.height);
  if (a.width != b.width || a.height != b.height) return region;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * a.width + x;
      // Three of the four bytes: a difference in alpha alone is no change.
      if (std::memcmp(&a.rgba[at * 4], &b.rgba[at * 4], 3) != 0) AddPixel(region, x, y);
    }
  }
  SettleEmpty(region);
  return region;
}

int CountUncovered(const Frame& frame) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < frame.rgba.size(); i += 4)
    n += frame.rgba[i] == 0 && frame.rgba[i + 1] == 0 && frame.rgba[i + 2] == 0;
  return n;
}

// The choice holds its own copy of the name, so it may outlive the argument.
DrawChoice SpriteNamed(const std::string& name) {
  return [name](const DrawRecord& r) { return !r.text && r.name == name; };
}

DrawChoice SpritesStartingWith(const std::string& prefix) {
  // A name shorter than the prefix compares unequal, and an empty prefix matches every sprite
  // draw.
  return [prefix](const DrawRecord& r) { return !r.text && r.name.compare(0, prefix.size(), prefix) == 0; };
}

DrawChoice TextContaining(const std::string& part) {
  return [part](const DrawRecord& r) { return r.text && r.name.find(part) != std::string::npos; };
}

DrawChoice Either(DrawChoice a, DrawChoice b) {
  return [a, b](const DrawRecord& r) { return a(r) || b(r); };
}

// There is one filter for the program, and the destructor clears it rather than restoring an
// earlier one, so these objects must not be nested.
LeaveOut::LeaveOut(DrawChoice choice) { g_drawFilter = std::move(choice); }
LeaveOut::~LeaveOut() { g_drawFilter = nullptr; }

PipelineFrames::PipelineFrames(int width, int height)
    : width_(width), height_(height), target_(std::make_unique<OffscreenTarget>(width, height)) {
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  pipeline->Initialize();
  pipeline->targetFramebuffer = target_->framebuffer();
}

PipelineFrames::~PipelineFrames() {
  // Done before the target is released, so the pipeline no longer names its framebuffer; 0 is the
  // default one.
  RenderPipeline::GetInstance()->targetFramebuffer = 0;
  target_.reset();
}

bool PipelineFrames::ok() const { return target_->complete(); }

Frame PipelineFrames::Draw(const std::string& name) {
  // Saved and put back, so the game's step is not left at 0 after a picture.
  const float savedStep = g_frameTime;
  g_frameTime = 0;
  for (int i = 0; i < 2; ++i) {  // the first frame makes the interface's matrix
    glBindFramebuffer(GL_FRAMEBUFFER, target_->framebuffer());
    RenderPipeline::GetInstance()->Render();
  }
  g_frameTime = savedStep;
  Frame frame{width_, height_, target_->Read()};
  KeepFrame(frame, name);
  return frame;
}

Frame PipelineFrames::DrawWithout(const DrawChoice& choice, const std::string& name) {
  // Lives until Draw has returned, so both of its renders leave the draws out.
  LeaveOut out(choice);
  return Draw(name);
}

// Needs a full frame drawn in the same state, or other changes count too. A draw that is covered,
// or has the colour of what lies under it, adds no pixels.
Region PipelineFrames::Find(const Frame& full, const DrawChoice& choice, const std::string& name) {
  return Changed(full, DrawWithout(choice, name));
}

}  // namespace vktest
