#pragma once
// A GL context of a chosen kind for the renderer's tests ("es" or
// "desktop", as VELDRAKKEN_GL picks), made through the game window code on
// the test machine's display, with an off-screen colour target to draw
// into and read back; and a data folder of the sample package installed as
// the file manager.

#include <SDL3/SDL.h>
#include <epoxy/gl.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace vktest {

// Whether a GL context of the kind ("es" or "desktop") can be made here;
// when not, `why` says so. SDL's video must be up. On Windows the game
// window's failure ends in a message box that waits for a click, which no
// test gives: a test asks this first (Wine's WGL has no ES profile). On
// Linux always true: the game window's own failure shows no box there
// without a display, and the tests need one anyway.
bool GlKindAvailable(const std::string& kind, std::string* why);

class GlTestContext {
 public:
  explicit GlTestContext(const std::string& kind);
  ~GlTestContext();
  GlTestContext(const GlTestContext&) = delete;
  GlTestContext& operator=(const GlTestContext&) = delete;
  bool ok() const { return window_ != nullptr; }
  std::string error() const { return error_; }
  SDL_Window* window() const { return window_; }

 private:
  EnvGuard env_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::string error_;
};

// The bound framebuffer's pixels of a width x height area at the origin,
// after the drawing has finished: RGBA rows, the top row first.
std::vector<std::uint8_t> ReadPixelsTopDown(int width, int height);

// The renderer's programs and targets (RenderPipeline's), the shader
// layer's post shaders and the screen effects' program and targets belong
// to the context they were made in: deletes them while that context is
// still current and gives the pipeline and the layer back their first
// state, so that the next test's context makes its own at the pipeline's
// next Initialize and first frame.
void ReleaseRenderPrograms();

// The GL objects of the game's tables deleted in the current context and
// the tables emptied: the texture table's textures and the render
// pipeline's programs and targets (its next frame makes them again), so
// that the next test's context loads and builds its own. A fixture calls
// it in its TearDown while its context is current, and right after making
// its context for what an earlier test left behind (the names of a context
// that is gone are no objects in a new one).
void ReleaseGameGlObjects();

// A framebuffer with an RGBA colour texture (and depth), bound while it lives.
class OffscreenTarget {
 public:
  OffscreenTarget(int width, int height);
  ~OffscreenTarget();
  GLuint framebuffer() const { return framebuffer_; }
  bool complete() const;
  // Rows bottom first, four bytes a pixel.
  std::vector<std::uint8_t> Read() const;
  std::uint32_t Pixel(int x, int y) const;  // 0xRRGGBBAA, y from the bottom

 private:
  int width_, height_;
  GLuint framebuffer_ = 0, texture_ = 0, depth_ = 0;
};

// One quad as a triangle strip of four corners, through the bound program's
// position (2 floats), texture-coordinate (2 floats) and colour (4 bytes)
// attributes, whose arrays are off again after it.
void DrawQuadStrip(GLint position, GLint texCoord, GLint colour, const float* positions, const float* texCoords,
                   const std::uint8_t* colours);

// The context kinds the renderer runs in.
inline const char* const kGlKinds[] = {"es", "desktop"};

// A context kind's name in test names: "Es", "Desktop".
inline std::string GlKindCaseName(const char* kind) {
  std::string name = kind;
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}
// INSTANTIATE_TEST_SUITE_P's name generator for cases of kGlKinds.
struct GlKindName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return GlKindCaseName(info.param);
  }
};

}  // namespace vktest
