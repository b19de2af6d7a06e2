// The game window and its GL context, on the test machine's X display
// (Xvfb with Mesa's software renderer). Each case runs in a process of its
// own under CTest: the driver reads its override variables once.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Port/App/GameWindow.h"
#include "Port/System/LeakCheck.h"
#include "Support/OwnProcess.h"
#include "Support/TestSupport.h"

using vktest::EnvGuard;
using vktest::StderrCapture;

namespace {

constexpr const char* kTitle = "Veldrakken: Fernmoor Chase";
constexpr const char* kFallbackLine =
    "veldrakken: no OpenGL ES profile through WGL (WGL_EXT_create_context_es2_profile); using desktop OpenGL\n";
constexpr const char* kNoEtc2Line =
    "veldrakken: this OpenGL has no ETC2 textures (needs 4.3 or ARB_ES3_compatibility): ETC1 textures will be "
    "missing\n";

bool WindowContains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// SDL up for the test's lifetime; the window made by Open() goes with it.
class GlWindow {
 public:
  ~GlWindow() {
    if (window_ && context_) SDL_GL_DestroyContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlUp_) SDL_Quit();
  }
  // Starts SDL (after the test has set its environment), runs `afterInit`
  // and makes the game window; the error stream of the creation goes to
  // `err`.
  bool Open(const std::function<void()>& afterInit = {}) {
    sdlUp_ = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (!sdlUp_) {
      ADD_FAILURE() << "SDL_Init: " << SDL_GetError();
      return false;
    }
    if (afterInit) afterInit();
    context_ = reinterpret_cast<SDL_GLContext>(this);  // must be cleared
    StderrCapture capture;
    window_ = Port::CreateGameWindow(kTitle, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIGH_PIXEL_DENSITY, &context_);
    err = capture.Take();
    Port::KeepGlDriverForLeakCheck();
    std::fputs(err.c_str(), stderr);
    if (window_) {
      std::fprintf(stderr, "veldrakken: GL %s, renderer %s\n", Str(GL_VERSION).c_str(), Str(GL_RENDERER).c_str());
    }
    return window_ != nullptr;
  }
  static std::string Str(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
  }
  SDL_Window* window() const { return window_; }
  SDL_GLContext context() const { return context_; }
  std::string err;

 private:
  bool sdlUp_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

// The depth and stencil the renderer relies on, and a double-buffered
// 8-bit colour buffer.
void ExpectFramebufferFormat() {
  int value = 0;
  ASSERT_TRUE(SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &value));
  EXPECT_GE(value, 24);
  ASSERT_TRUE(SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &value));
  EXPECT_EQ(value, 8);
  GLint bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &bits);
  EXPECT_GE(bits, 24);
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  EXPECT_EQ(bits, 8);
  glGetIntegerv(GL_RED_BITS, &bits);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// One ETC1 block (4x4 texels), individual mode, no flip: the left two
// columns have the base colour 0xC,0x3,0x6 (204,51,102) with modifier table
// 0 (2, 8), the right two 0x2,0x9,0xE (34,153,238) with table 3 (13, 42).
// Each row uses one pixel index: row 0 "00" (+a), row 1 "01" (+b), row 2
// "10" (-a), row 3 "11" (-b). Bytes: R1R2 G1G2 B1B2, table codes/diff/flip,
// then the 16 index MSBs and the 16 LSBs (texel x*4+y at bit x*4+y).
constexpr std::array<unsigned char, 8> kEtc1Block = {0xC2, 0x39, 0x6E, 0x0C, 0xCC, 0xCC, 0xAA, 0xAA};

// The block's decoded texels by row (y) and column (x), RGB, worked out by
// hand; sums outside 0..255 clamp.
constexpr unsigned char kLeft[4][3] = {{206, 53, 104}, {212, 59, 110}, {202, 49, 100}, {196, 43, 94}};
constexpr unsigned char kRight[4][3] = {{47, 166, 251}, {76, 195, 255}, {21, 140, 225}, {0, 111, 196}};

GLuint CompileShader(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    ADD_FAILURE() << "shader: " << log;
  }
  return shader;
}

// Draws the bound 4x4 texture one texel per pixel into a 4x4 framebuffer
// and reads it back, RGBA, bottom row first (which is the texture's row 0).
std::vector<unsigned char> DrawTexture4x4() {
  GLuint target = 0, fbo = 0, sampled = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, reinterpret_cast<GLint*>(&sampled));
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glBindTexture(GL_TEXTURE_2D, sampled);

  const char* vs =
      "attribute vec2 pos;\n"
      "varying vec2 uv;\n"
      "void main() { uv = pos * 0.5 + 0.5; gl_Position = vec4(pos, 0.0, 1.0); }\n";
  const char* fs =
      "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
      "uniform sampler2D tex;\n"
      "varying vec2 uv;\n"
      "void main() { gl_FragColor = texture2D(tex, uv); }\n";
  GLuint program = glCreateProgram();
  GLuint v = CompileShader(GL_VERTEX_SHADER, vs), f = CompileShader(GL_FRAGMENT_SHADER, fs);
  glAttachShader(program, v);
  glAttachShader(program, f);
  glBindAttribLocation(program, 0, "pos");
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  EXPECT_TRUE(linked);
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "tex"), 0);

  const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
  glEnableVertexAttribArray(0);
  glViewport(0, 0, 4, 4);
  glDisable(GL_DEPTH_TEST);
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

  std::vector<unsigned char> pixels(4 * 4 * 4, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  glDisableVertexAttribArray(0);
  glUseProgram(0);
  glDeleteProgram(program);
  glDeleteShader(v);
  glDeleteShader(f);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &target);
  return pixels;
}

// Uploads kEtc1Block as GL_ETC1_RGB8_OES through libepoxy's entry point,
// as the game's texture loader does, and checks every decoded texel.
void ExpectEtc1BlockDecodes() {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glCompressedTexImage2D(GL_TEXTURE_2D, 0, Port::kEtc1Rgb8Oes, 4, 4, 0, kEtc1Block.size(), kEtc1Block.data());
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the ETC1 upload was refused";

  std::vector<unsigned char> pixels = DrawTexture4x4();
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const unsigned char* want = x < 2 ? kLeft[y] : kRight[y];
      const unsigned char* got = &pixels[(y * 4 + x) * 4];
      EXPECT_EQ(got[0], want[0]) << "red at " << x << "," << y;
      EXPECT_EQ(got[1], want[1]) << "green at " << x << "," << y;
      EXPECT_EQ(got[2], want[2]) << "blue at " << x << "," << y;
      EXPECT_EQ(got[3], 255) << "alpha at " << x << "," << y;
    }
  }
  glDeleteTextures(1, &texture);
}

}  // namespace

TEST(GameWindow, OpensAnEsContextByDefault) {
  EnvGuard env;
  env.Unset("VELDRAKKEN_GL");
  GlWindow gl;
  ASSERT_TRUE(gl.Open()) << gl.err;
  EXPECT_NE(gl.context(), nullptr);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), gl.context());
  EXPECT_EQ(SDL_GL_GetCurrentWindow(), gl.window());
  EXPECT_EQ(Port::GetGlProfile(), Port::kGlProfileEs);
  EXPECT_EQ(gl.err, "");  // no fallback, no warning

  EXPECT_FALSE(epoxy_is_desktop_gl());
  EXPECT_GE(epoxy_gl_version(), 20);
  EXPECT_EQ(GlWindow::Str(GL_VERSION).rfind("OpenGL ES ", 0), 0u) << GlWindow::Str(GL_VERSION);
  EXPECT_NE(GlWindow::Str(GL_RENDERER), "");
  ExpectFramebufferFormat();

  // ES decodes ETC1 itself: no redirect.
  EXPECT_EQ(Port::g_realCompressedTexImage2D, nullptr);
  EXPECT_NE(epoxy_glCompressedTexImage2D, &Port::CompressedTexImage2DWithEtc2);
  if (!epoxy_has_gl_extension("GL_OES_compressed_ETC1_RGB8_texture")) GTEST_SKIP() << "no ETC1 in this ES driver";
  ExpectEtc1BlockDecodes();
}

TEST(GameWindow, DesktopContextDecodesEtc1AsEtc2) {
  EnvGuard env;
  env.Set("VELDRAKKEN_GL", "desktop");
  env.Set("MESA_GLES_VERSION_OVERRIDE", "1.1");  // an ES attempt would fail and say so
  GlWindow gl;
  ASSERT_TRUE(gl.Open()) << gl.err;
  EXPECT_NE(gl.context(), nullptr);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), gl.context());
  EXPECT_EQ(Port::GetGlProfile(), Port::kGlProfileDesktop);
  EXPECT_EQ(gl.err, "");  // no ES attempt, no fallback line; Mesa has ETC2

  EXPECT_TRUE(epoxy_is_desktop_gl());
  EXPECT_GE(epoxy_gl_version(), 21);
  EXPECT_NE(GlWindow::Str(GL_RENDERER), "");
  if (epoxy_gl_version() >= 32) {
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    EXPECT_TRUE(mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) << "profile mask " << mask;
  }
  ExpectFramebufferFormat();

  ASSERT_NE(Port::g_realCompressedTexImage2D, nullptr);
  EXPECT_EQ(epoxy_glCompressedTexImage2D, &Port::CompressedTexImage2DWithEtc2);

  // The driver itself refuses the ES-only format, so the texels below can
  // only come through the mapping.
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  Port::g_realCompressedTexImage2D(GL_TEXTURE_2D, 0, Port::kEtc1Rgb8Oes, 4, 4, 0, kEtc1Block.size(),
                                   kEtc1Block.data());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
  glDeleteTextures(1, &texture);

  ExpectEtc1BlockDecodes();
}

// Mesa's overrides pretend to be a GL 3.3 driver with or without the
// extension that brings ETC2.
TEST(GameWindow, WarnsWithoutEtc2AndStillRedirects) {
  vktest::InAProcessOfItsOwn([&] {
    EnvGuard env;
    env.Set("VELDRAKKEN_GL", "desktop");
    env.Set("MESA_GL_VERSION_OVERRIDE", "3.3COMPAT");
    env.Set("MESA_EXTENSION_OVERRIDE", "-GL_ARB_ES3_compatibility");
    GlWindow gl;
    ASSERT_TRUE(gl.Open()) << gl.err;
    ASSERT_EQ(epoxy_gl_version(), 33);
    ASSERT_FALSE(epoxy_has_gl_extension("GL_ARB_ES3_compatibility"));
    EXPECT_EQ(gl.err, kNoEtc2Line);
    EXPECT_NE(Port::g_realCompressedTexImage2D, nullptr);
    EXPECT_EQ(epoxy_glCompressedTexImage2D, &Port::CompressedTexImage2DWithEtc2);
  });
}

TEST(GameWindow, Gl33WithEs3CompatibilityHasNoWarning) {
  vktest::InAProcessOfItsOwn([&] {
    EnvGuard env;
    env.Set("VELDRAKKEN_GL", "desktop");
    env.Set("MESA_GL_VERSION_OVERRIDE", "3.3COMPAT");
    GlWindow gl;
    ASSERT_TRUE(gl.Open()) << gl.err;
    ASSERT_EQ(epoxy_gl_version(), 33);
    ASSERT_TRUE(epoxy_has_gl_extension("GL_ARB_ES3_compatibility"));
    EXPECT_EQ(gl.err, "");
    EXPECT_EQ(epoxy_glCompressedTexImage2D, &Port::CompressedTexImage2DWithEtc2);
    ExpectEtc1BlockDecodes();
  });
}

// The lines of the error stream that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

// Mesa refuses ES 2 contexts here (its ES version capped at 1.1), so every
// choice but "desktop" and "es" ends in the fallback.
TEST(GameWindow, FallsBackToDesktopWhenEsIsRefused) {
  vktest::InAProcessOfItsOwn([&] {
    for (std::optional<std::string> choice : {std::optional<std::string>(), std::optional<std::string>(""),
                                              std::optional<std::string>("ES"), std::optional<std::string>("gles")}) {
      SCOPED_TRACE(choice ? "VELDRAKKEN_GL=\"" + *choice + "\"" : "VELDRAKKEN_GL unset");
      EnvGuard env;
      env.Set("MESA_GLES_VERSION_OVERRIDE", "1.1");
      if (choice) env.Set("VELDRAKKEN_GL", *choice);
      else env.Unset("VELDRAKKEN_GL");
      GlWindow gl;
      ASSERT_TRUE(gl.Open()) << gl.err;
      EXPECT_NE(gl.context(), nullptr);
      EXPECT_EQ(Port::GetGlProfile(), Port::kGlProfileDesktop);
      EXPECT_TRUE(epoxy_is_desktop_gl());
      EXPECT_EQ(epoxy_glCompressedTexImage2D, &Port::CompressedTexImage2DWithEtc2);

      std::vector<std::string> failed = LinesStartingWith(gl.err, "veldrakken: cannot create ");
      ASSERT_EQ(failed.size(), 1u) << gl.err;
      EXPECT_TRUE(WindowContains(failed[0], "(OpenGL ES 2)") || WindowContains(failed[0], "an OpenGL ES 2 context: ")) << failed[0];
      EXPECT_TRUE(WindowContains(gl.err, failed[0] + "\n" + kFallbackLine)) << gl.err;
    }
  });
}

TEST(GameWindow, EsOnlyGivesUpWithoutTryingDesktop) {
  vktest::InAProcessOfItsOwn([&] {
    EnvGuard env;
    env.Set("MESA_GLES_VERSION_OVERRIDE", "1.1");
    env.Set("VELDRAKKEN_GL", "es");
    GlWindow gl;
    // Without a display of its own the message box cannot open (and wait for
    // a click); the window's connection is already made.
    EXPECT_FALSE(gl.Open([&] { env.Unset("DISPLAY"); }));
    EXPECT_EQ(gl.window(), nullptr);
    EXPECT_EQ(gl.context(), nullptr);
    EXPECT_EQ(Port::GetGlProfile(), Port::kGlProfileEs);
    std::vector<std::string> failed = LinesStartingWith(gl.err, "veldrakken: ");
    ASSERT_EQ(failed.size(), 1u) << gl.err;
    EXPECT_TRUE(WindowContains(failed[0], "OpenGL ES 2")) << failed[0];
    EXPECT_EQ(Port::g_realCompressedTexImage2D, nullptr);
  });
}

// A driver with neither (ES capped at 1.1, desktop GL at 2.0).
TEST(GameWindow, ReportsBothContextFailures) {
  vktest::InAProcessOfItsOwn([&] {
    EnvGuard env;
    env.Set("MESA_GLES_VERSION_OVERRIDE", "1.1");
    env.Set("MESA_GL_VERSION_OVERRIDE", "2.0");
    env.Unset("VELDRAKKEN_GL");
    GlWindow gl;
    EXPECT_FALSE(gl.Open([&] { env.Unset("DISPLAY"); }));
    EXPECT_EQ(gl.context(), nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_EQ(Port::GetGlProfile(), Port::kGlProfileDesktop);
    std::vector<std::string> lines = LinesStartingWith(gl.err, "veldrakken: ");
    ASSERT_EQ(lines.size(), 3u) << gl.err;
    EXPECT_EQ(lines[0].rfind("veldrakken: cannot create an OpenGL ES 2 context: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1] + "\n", kFallbackLine);
    EXPECT_EQ(lines[2].rfind("veldrakken: cannot create an desktop OpenGL (compatibility profile) context: ", 0), 0u)
        << lines[2];
    EXPECT_GT(lines[2].size(), std::strlen("veldrakken: cannot create an desktop OpenGL (compatibility profile) context: "));
  });
}

// SDL's dummy video driver has no OpenGL: the window itself fails.
TEST(GameWindow, ReportsAWindowFailure) {
  struct Case {
    const char* choice;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"desktop", {"veldrakken: cannot create the window (desktop OpenGL (compatibility profile)): "}},
      {"es", {"veldrakken: cannot create the window (OpenGL ES 2): "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    EnvGuard env;
    env.Set("SDL_VIDEO_DRIVER", "dummy");
    env.Set("VELDRAKKEN_GL", c.choice);
    GlWindow gl;
    EXPECT_FALSE(gl.Open([&] { env.Unset("DISPLAY"); }));
    EXPECT_EQ(gl.context(), nullptr);
    std::vector<std::string> lines = LinesStartingWith(gl.err, "veldrakken: ");
    ASSERT_EQ(lines.size(), c.lines.size()) << gl.err;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
      EXPECT_GT(lines[i].size(), c.lines[i].size()) << "no SDL error text";
    }
  }
}

// The replacement with a stand-in for the driver's function: only the ETC1
// format changes on the way.
TEST(GameWindow, RedirectMapsOnlyEtc1) {
  struct Upload {
    GLenum target;
    GLint level;
    GLenum format;
    GLsizei width, height;
    GLint border;
    GLsizei size;
    const void* data;
  };
  static std::vector<Upload> seen;
  seen.clear();
  Port::CompressedTexImage2DProc saved = Port::g_realCompressedTexImage2D;
  Port::g_realCompressedTexImage2D = [](GLenum target, GLint level, GLenum format, GLsizei width, GLsizei height,
                                        GLint border, GLsizei size, const void* data) {
    seen.push_back({target, level, format, width, height, border, size, data});
  };
  const unsigned char bytes[16] = {};
  struct Case {
    GLenum given, passed;
  };
  const Case cases[] = {
      {0x8D64, 0x9274},  // GL_ETC1_RGB8_OES -> GL_COMPRESSED_RGB8_ETC2
      {0x9274, 0x9274},  // ETC2 RGB8 itself
      {0x9278, 0x9278},  // ETC2 RGBA8 with EAC alpha
      {0x83F0, 0x83F0},  // S3TC DXT1
      {0x8C00, 0x8C00},  // PVRTC
      {0, 0},
  };
  for (const Case& c : cases) {
    Port::CompressedTexImage2DWithEtc2(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 3, c.given, 8, 4, 0, sizeof bytes, bytes);
  }
  Port::g_realCompressedTexImage2D = saved;
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].format, cases[i].passed) << std::hex << cases[i].given;
    EXPECT_EQ(seen[i].target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X));
    EXPECT_EQ(seen[i].level, 3);
    EXPECT_EQ(seen[i].width, 8);
    EXPECT_EQ(seen[i].height, 4);
    EXPECT_EQ(seen[i].border, 0);
    EXPECT_EQ(seen[i].size, static_cast<GLsizei>(sizeof bytes));
    EXPECT_EQ(seen[i].data, bytes);
  }
}
