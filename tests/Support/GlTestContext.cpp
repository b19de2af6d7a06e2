/*
 * Makes a hidden window with a GL context of the asked kind, gives tests an off-screen target to
 * draw into and read back, and clears the renderer's GL state between contexts. A GlTestContext
 * comes first and must outlive the targets and release calls, since GL names can only be deleted
 * while their context is current. The release functions also reset the singletons that outlast a
 * test, so no stale name is carried into the next context.
 */
#include "Support/GlTestContext.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <link.h>
#endif

#include <cstring>

#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/TextureManager.h"
#include "Game/Render.h"
#include "Port/App/GameWindow.h"
#include "Port/Render/ScreenEffects.h"
#include "Port/Render/Shaders.h"

namespace vktest {
namespace {

// Mesa keeps a few allocations until the process ends; pinning the loaded
// driver keeps it named for LeakSanitizer's suppressions.
void PinGlDriver() {
#ifndef _WIN32
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        // RTLD_NOLOAD only finds a library that is already loaded, and RTLD_NODELETE then keeps it
        // mapped after its last close. The handle is not needed again.
        if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        // Zero tells dl_iterate_phdr to go on to the next library.
        return 0;
      },
      nullptr);
#endif
}

}  // namespace

bool GlKindAvailable(const std::string& kind, std::string* why) {
#ifdef _WIN32
  SDL_GLContext context = nullptr;
  // Tries the real thing with a throwaway 16 x 16 hidden window; the context is destroyed before
  // its window.
  SDL_Window* window = Port::CreateGlWindow(kind == "desktop", "GL probe", 16, 16,
                                            SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN, &context);
  if (!window) {
    if (why) *why = "no GL context of kind " + kind + " on this system (" + SDL_GetError() + ")";
    return false;
  }
  SDL_GL_DestroyContext(context);
  SDL_DestroyWindow(window);
#else
  (void)kind;
  (void)why;
#endif
  return true;
}

GlTestContext::GlTestContext(const std::string& kind) {
  // Set before any window is made, because the window code reads the kind from this variable.
  env_.Set("VELDRAKKEN_GL", kind);
  if (!SDL_Init(SDL_INIT_VIDEO)) {
    error_ = SDL_GetError();
    return;
  }
  // On each early return window_ stays null, so ok() is false and error() holds the reason.
  if (!GlKindAvailable(kind, &error_)) return;
  window_ = Port::CreateGameWindow("renderer test", 64, 64,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN, &context_);
  if (!window_) error_ = "no GL context of kind " + kind;
  PinGlDriver();
}

GlTestContext::~GlTestContext() {
  if (context_) SDL_GL_DestroyContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

// Leaves its framebuffer bound and the viewport at its full size, so a test can draw straight
// away. Completeness is not checked here; a test asks complete().
OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height) {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // The default minifying filter wants mipmaps, and this texture has only level 0, so without this
  // it could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  glViewport(0, 0, width, height);
}

OffscreenTarget::~OffscreenTarget() {
  // Unbinds first, so drawing goes back to the default framebuffer.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteRenderbuffers(1, &depth_);
  glDeleteTextures(1, &texture_);
}

bool OffscreenTarget::complete() const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

std::vector<std::uint8_t> OffscreenTarget::Read() const {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * height_ * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  // Rows are width * 4 bytes, always a multiple of 4, so this alignment adds no padding and the
  // buffer size fits exactly.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

std::uint32_t OffscreenTarget::Pixel(int x, int y) const {
  std::uint8_t p[4] = {};
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  // Bytes 0x12, 0x34, 0x56, 0xFF become 0x123456FF, whatever the machine's byte order.
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void DrawQuadStrip(GLint position, GLint texCoord, GLint colour, const float* positions, const float* texCoords,
                   const std::uint8_t* colours) {
  glEnableVertexAttribArray(position);
  glEnableVertexAttribArray(texCoord);
  glEnableVertexAttribArray(colour);
  // These are plain memory pointers, so no vertex buffer may be bound, and the arrays must stay
  // valid until the draw call below.
  glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, positions);
  glVertexAttribPointer(texCoord, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
  // Not normalised: a colour byte of 255 reaches the shader as 255.0, not 1.0.
  glVertexAttribPointer(colour, 4, GL_UNSIGNED_BYTE, GL_FALSE, 0, colours);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableVertexAttribArray(position);
  glDisableVertexAttribArray(texCoord);
  glDisableVertexAttribArray(colour);
}

std::vector<std::uint8_t> ReadPixelsTopDown(int width, int height) {
  glFinish();
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> raw(row * static_cast<std::size_t>(height)), pixels(raw.size());
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  for (int y = 0; y < height; ++y) {
    // GL returns the bottom row first, so the rows are swapped end for end: with height 4, output
    // row 0 comes from raw row 3.
    std::memcpy(&pixels[static_cast<std::size_t>(y) * row], &raw[static_cast<std::size_t>(height - 1 - y) * row], row);
  }
  return pixels;
}

void ReleaseRenderPrograms() {
  RenderPipeline& pipeline = *RenderPipeline::GetInstance();
  pipeline.Release(false);
  pipeline.FreeScreenshotBuffers();
  for (GraphicsEffect*& program : pipeline.programs) {
    // Deleted by hand before the pipeline is overwritten below, which would otherwise lose the
    // only pointers held here.
    delete program;
    program = nullptr;
  }
  // Back to the pipeline of a new process: the next Initialize makes the
  // programs, the next first frame the targets and the screen quad of that
  // test's screen size; the shader layer and the screen effects start
  // without the files, programs and targets of this context.
  pipeline = RenderPipeline();
  Shaders_ResetForTest();
  ScreenEffects_ResetForTest();
}

void ReleaseGameGlObjects() {
  TextureManager::GetInstance()->ReleaseAllTextures();
  RenderPipeline& pipeline = *RenderPipeline::GetInstance();
  pipeline.targetFramebuffer = 0;  // a test's own target may be gone already
  ReleaseRenderPrograms();
  // Has to follow ReleaseRenderPrograms, which replaces the whole pipeline object and would wipe a
  // flag set earlier.
  pipeline.targetsPending = true;
}

}  // namespace vktest
