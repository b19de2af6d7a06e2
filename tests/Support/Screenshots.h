#pragma once
// The screenshots the game saves: a user folder of the test's own with the
// features bridge in place, and the saved BMP files read back as RGBA.

#include <cstdint>
#include <string>
#include <vector>

#include "Support/TestSupport.h"

namespace vktest {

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

}  // namespace vktest
