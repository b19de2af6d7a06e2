#pragma once
// The screenshots the game saves: a user folder of the test's own with the
// features bridge in place, and the saved BMP files read back as RGBA. And
// the tests' own pictures of the interface: frames of the render pipeline,
// the places in them where parts show, and PNG files of them to look at.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/TestSupport.h"

struct DrawRecord;

namespace vktest {

class OffscreenTarget;

struct Picture {
  std::string path;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // top row first
};

// A BMP file as RGBA bytes; false when it cannot be read.
bool LoadBmp(const std::string& path, Picture& out);

// While it lives, screenshots go to "screenshots" in a fresh user folder.
class ScreenshotFolder {
 public:
  ScreenshotFolder();
  ~ScreenshotFolder();
  ScreenshotFolder(const ScreenshotFolder&) = delete;
  ScreenshotFolder& operator=(const ScreenshotFolder&) = delete;

  std::string folder() const { return dir_ / "screenshots"; }
  // Every saved picture, by file name.
  std::vector<Picture> Taken() const;

 private:
  TempDir dir_;
  std::string oldUserFolder_;
  bool ownBridge_ = false;
};

// ---- pictures of the interface ----

// A frame as a GL target gives it back: RGBA rows, the bottom row first, so
// that x and y are the virtual screen's when the target has its size.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// A PNG file of the frame (top row first); false when it cannot be written.
bool SavePng(const std::string& path, const Frame& frame);
// With VKTEST_MENU_PICTURES naming a folder, the frame is kept there as
// NAME.png for looking at.
void KeepFrame(const Frame& frame, const std::string& name);

// The pixels in which two frames of one size differ, and their box (y up).
struct Region {
  int width = 0;
  int height = 0;
  std::vector<bool> pixels;  // rows bottom first
  int count = 0;
  int left = 0, right = -1, bottom = 0, top = -1;  // inclusive; right < left when empty

  bool Empty() const { return count == 0; }
  // A pixel of this region lies within margin pixels of one of the other.
  bool Touches(const Region& other, int margin = 1) const;
  // The region's box lies within the other's, grown by margin pixels.
  bool Within(const Region& other, int margin = 0) const;
  // Both regions together.
  Region& operator|=(const Region& other);
  // The part of the region in the box (inclusive).
  Region Part(int boxLeft, int boxBottom, int boxRight, int boxTop) const;
};
Region Changed(const Frame& a, const Frame& b);
// The pixels nothing covers: the menu pass clears its frame to black, and
// no picture of the sample package is black.
int CountUncovered(const Frame& frame);

// Which draws of a frame to leave out: true for a sprite draw or a text print.
using DrawChoice = std::function<bool(const DrawRecord&)>;
DrawChoice SpriteNamed(const std::string& name);
DrawChoice SpritesStartingWith(const std::string& prefix);
DrawChoice TextContaining(const std::string& part);
DrawChoice Either(DrawChoice a, DrawChoice b);

// While it lives, the draws it names are left out of every frame drawn.
class LeaveOut {
 public:
  explicit LeaveOut(DrawChoice choice);
  ~LeaveOut();
  LeaveOut(const LeaveOut&) = delete;
  LeaveOut& operator=(const LeaveOut&) = delete;
};

// Frames of the game's render pipeline (the menu pass outside a hunt) into
// an off-screen target; the frame time stands at 0 while they are drawn, so
// two frames differ only by what a test changed or left out.
class PipelineFrames {
 public:
  PipelineFrames(int width, int height);
  ~PipelineFrames();
  bool ok() const;
  // The frame as a player sees it, kept under the name.
  Frame Draw(const std::string& name);
  // The same frame without the draws the choice names.
  Frame DrawWithout(const DrawChoice& choice, const std::string& name = "");
  // Where those draws show in a frame: the pixels that change without them.
  Region Find(const Frame& full, const DrawChoice& choice, const std::string& name = "");

 private:
  int width_, height_;
  std::unique_ptr<OffscreenTarget> target_;
};

}  // namespace vktest
