#pragma once
// The game window and its GL context. The renderer is written for OpenGL
// ES 2.0 and reaches GL through libepoxy; where the driver offers no ES
// context, a desktop OpenGL 2.1 compatibility context is made instead and
// the game's ETC1 textures are handed to the driver as ETC2 RGB8 data (ETC2
// RGB8 decodes every ETC1 block the same way).
//
// VELDRAKKEN_GL: "desktop" makes a desktop context only, "es" an ES context
// only; anything else tries ES first and falls back to desktop GL.

#include <SDL3/SDL.h>
#include <epoxy/gl.h>

namespace Port {

// The kinds of GL context.
inline constexpr int kGlProfileEs = 0;
inline constexpr int kGlProfileDesktop = 1;

// The two compressed formats the desktop redirect maps.
inline constexpr GLenum kEtc1Rgb8Oes = 0x8D64;         // GL_ETC1_RGB8_OES
inline constexpr GLenum kCompressedRgb8Etc2 = 0x9274;  // GL_COMPRESSED_RGB8_ETC2

// Creates the game window with a current GL context (ES first, desktop as
// the fallback, as VELDRAKKEN_GL allows). `outContext` is cleared first and
// set to the context on success. On failure the reasons are on the error
// stream, a message box has been shown and the result is null.
SDL_Window* CreateGameWindow(const char* title, int width, int height, SDL_WindowFlags flags,
                             SDL_GLContext* outContext);

// One attempt of one kind: sets the kind's GL attributes, creates the window
// and its context and makes the context current. Null on failure (reported
// on the error stream; nothing is left open).
SDL_Window* CreateGlWindow(bool desktop, const char* title, int width, int height, SDL_WindowFlags flags,
                           SDL_GLContext* outContext);

// The kind of the context made last (or being attempted): kGlProfileDesktop
// or kGlProfileEs.
int GetGlProfile();

using CompressedTexImage2DProc = void(GLAPIENTRY*)(GLenum target, GLint level, GLenum internalformat,
                                                   GLsizei width, GLsizei height, GLint border,
                                                   GLsizei imageSize, const void* data);

// The driver's own glCompressedTexImage2D, fetched when a desktop context
// is made (null before, and on ES).
extern CompressedTexImage2DProc g_realCompressedTexImage2D;

// Stands in for glCompressedTexImage2D on desktop GL: everything goes to the
// driver's function unchanged, except that GL_ETC1_RGB8_OES is passed as
// GL_COMPRESSED_RGB8_ETC2.
void GLAPIENTRY CompressedTexImage2DWithEtc2(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                             GLsizei height, GLint border, GLsizei imageSize, const void* data);

}  // namespace Port
