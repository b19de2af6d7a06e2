/*
 * Opens the game window with a current GL context, trying OpenGL ES 2.0 first and desktop OpenGL
 * 2.1 second. CreateGameWindow decides which attempts run and records the kind under trial, while
 * CreateGlWindow makes one attempt and leaves nothing open when it fails. A desktop success also
 * swaps libepoxy's glCompressedTexImage2D for a wrapper that renames ETC1 uploads, which needs the
 * new context to be current. The profile and the driver's function pointer are process-wide state.
 */
#include "Port/App/GameWindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "Port/System/Environment.h"

namespace Port {

// Filled by InstallEtc2Redirect before the wrapper goes live, so the wrapper has a function to
// forward to.
CompressedTexImage2DProc g_realCompressedTexImage2D = nullptr;

namespace {

// Written before each attempt, so after a complete failure it names the last kind tried, not a
// working context.
int g_glProfile = kGlProfileEs;

const char* KindName(bool desktop) { return desktop ? "desktop OpenGL (compatibility profile)" : "OpenGL ES 2"; }

// No video hint is needed for ES on X11: SDL asks GLX for the ES profile
// through GLX_EXT_create_context_es2_profile, which Mesa's GLX offers, so
// SDL_HINT_VIDEO_FORCE_EGL stays unset (it would move desktop GL to EGL too).
void SetContextAttributes(bool desktop) {
  // SDL reads these attributes when it creates a window and a context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      desktop ? SDL_GL_CONTEXT_PROFILE_COMPATIBILITY : SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, desktop ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// Every compressed upload made through libepoxy from now on goes through the
// ETC1 mapping.
void InstallEtc2Redirect() {
  auto real = reinterpret_cast<CompressedTexImage2DProc>(SDL_GL_GetProcAddress("glCompressedTexImage2D"));
  // Without a driver function libepoxy keeps its own entry, and ETC1 uploads stay unmapped.
  if (!real) return;
  g_realCompressedTexImage2D = real;
  epoxy_glCompressedTexImage2D = &CompressedTexImage2DWithEtc2;
}

}  // namespace

int GetGlProfile() { return g_glProfile; }

void GLAPIENTRY CompressedTexImage2DWithEtc2(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                             GLsizei height, GLint border, GLsizei imageSize, const void* data) {
  if (!g_realCompressedTexImage2D) return;
  // Only the format name changes: the data and imageSize stay valid because both formats store a
  // 4x4 block in 8 bytes.
  if (internalformat == kEtc1Rgb8Oes) internalformat = kCompressedRgb8Etc2;
  g_realCompressedTexImage2D(target, level, internalformat, width, height, border, imageSize, data);
}

SDL_Window* CreateGlWindow(bool desktop, const char* title, int width, int height, SDL_WindowFlags flags,
                           SDL_GLContext* outContext) {
  *outContext = nullptr;
  SetContextAttributes(desktop);
  SDL_Window* window = SDL_CreateWindow(title, width, height, flags);
  if (!window) {
    std::fprintf(stderr, "veldrakken: cannot create the window (%s): %s\n", KindName(desktop), SDL_GetError());
    return nullptr;
  }
  *outContext = SDL_GL_CreateContext(window);
  if (!*outContext) {
    // The reason is printed before the window goes, because destroying it could replace SDL's
    // error text.
    std::fprintf(stderr, "veldrakken: cannot create an %s context: %s\n", KindName(desktop), SDL_GetError());
    SDL_DestroyWindow(window);
    return nullptr;
  }
  SDL_GL_MakeCurrent(window, *outContext);
  return window;
}

SDL_Window* CreateGameWindow(const char* title, int width, int height, SDL_WindowFlags flags,
                             SDL_GLContext* outContext) {
  *outContext = nullptr;
  const std::optional<std::string> choice = EnvironmentChoice("VELDRAKKEN_GL", {"desktop", "es"});
  // With neither choice made both flags are false, which gives ES first and then desktop.
  const bool desktopOnly = choice == "desktop";
  const bool esOnly = choice == "es";

  bool tryDesktop = true;
  if (!desktopOnly) {
    g_glProfile = kGlProfileEs;
    if (SDL_Window* window = CreateGlWindow(false, title, width, height, flags, outContext)) return window;
    if (esOnly) {
      tryDesktop = false;
    } else {
      std::fprintf(stderr,
                   "veldrakken: no OpenGL ES profile through WGL (WGL_EXT_create_context_es2_profile); using "
                   "desktop OpenGL\n");
    }
  }

  if (tryDesktop) {
    // Start from a clean slate: SDL may have loaded an ES driver library for
    // the first attempt and keeps every attribute set for it.
    SDL_GL_UnloadLibrary();
    SDL_GL_ResetAttributes();
    g_glProfile = kGlProfileDesktop;
    if (SDL_Window* window = CreateGlWindow(true, title, width, height, flags, outContext)) {
      // libepoxy reports 4.3 as 43 and needs the context to be current. A driver that falls short
      // only gets a warning; the game still starts.
      if (epoxy_gl_version() < 43 && !epoxy_has_gl_extension("GL_ARB_ES3_compatibility")) {
        std::fprintf(stderr,
                     "veldrakken: this OpenGL has no ETC2 textures (needs 4.3 or ARB_ES3_compatibility): ETC1 "
                     "textures will be missing\n");
      }
      InstallEtc2Redirect();
      return window;
    }
  }

  // Reached when each permitted attempt has failed; outContext is null by then.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title,
                           "Cannot create an OpenGL context for the game.\n\nIt needs OpenGL ES 2.0 "
                           "(WGL_EXT_create_context_es2_profile) or desktop OpenGL 4.3 from the graphics driver. "
                           "Please install the current driver for your graphics card.",
                           nullptr);
  return nullptr;
}

}  // namespace Port
