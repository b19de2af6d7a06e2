// The screen-effect stage around the game's frame: the redirect into the
// first off-screen target, the passes of the screen-effect program and the
// post shaders to the window with the GL state they touch saved and put
// back, and the compile and link helpers of the shader layer.
#include "Port/Render/ScreenEffects.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "Game/Render.h"
#include "Port/Render/PostShaders.h"
#include "Port/Render/ScreenEffectProgram.h"
#include "Port/Render/ShaderParams.h"

namespace {

// Lets the game draw into an off-screen texture and carries that image to the window through a
// chain of full-screen quads. Begin decides for each frame whether the detour is needed, builds
// the program and the targets when they are missing, and points the render pipeline at the first
// framebuffer; End reads that texture and must follow once the game has drawn. Two textures
// alternate as source and destination, since a pass cannot read the texture it writes. If the
// targets cannot be made, the game draws straight to the window. Everything here needs the GL
// context to be current.
struct ScreenTargets {
  GLuint framebuffer[2] = {};
  GLuint texture[2] = {};
  GLuint depth = 0;
  int width = 0;
  int height = 0;
};

ScreenTargets g_targets;
GLuint g_effectProgram = 0;
GLint g_uTex = -1, g_uRes = -1, g_uP = -1;
// Stays set after a failed build, so that BeginFrame does not compile and log the same failure
// each frame. Post shaders can still run.
bool g_effectFailed = false;
// Belongs to the current frame: BeginFrame sets it when the game draws into the targets, and
// EndFrame does nothing without it.
bool g_offscreen = false;
// Outlives the frame: it records that the pipeline still points at an off-screen framebuffer, so
// that a later BeginFrame knows to put the window back.
bool g_redirected = false;
int g_lastPasses = 0;
// Corners in triangle strip order. GL reads them through a plain pointer at draw time, so the
// array has to outlive the call that sets it.
const float kQuad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
const float kZeroParams[28] = {};

// Replaces both targets and puts the caller's bindings back. On failure g_targets is left empty,
// so the next BeginFrame that needs targets tries again.
bool CreateTargets(int w, int h) {
  // Has to come before the bindings are read: deleting a bound framebuffer resets the binding to
  // 0, whereas a name read earlier would be a deleted one when it is bound again below.
  ScreenEffects_FreeTargets();
  GLint texture = 0, renderbuffer = 0, framebuffer = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);

  GLenum depthFormat;
  // A packed format is preferred because it also gives the game a stencil buffer; the fallbacks
  // hold depth only. The version number is ten times major plus minor, so 30 is GL 3.0.
  if (epoxy_is_desktop_gl()) {
    depthFormat = epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_EXT_packed_depth_stencil")
                      ? GL_DEPTH24_STENCIL8
                      : GL_DEPTH_COMPONENT24;
  } else if (epoxy_has_gl_extension("GL_OES_packed_depth_stencil")) {
    depthFormat = GL_DEPTH24_STENCIL8;
  } else {
    depthFormat = epoxy_has_gl_extension("GL_OES_depth24") ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16;
  }
  const bool packed = depthFormat == GL_DEPTH24_STENCIL8;

  glGenRenderbuffers(1, &g_targets.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, g_targets.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, w, h);
  bool failed = false;
  for (int i = 0; i < 2; ++i) {
    glGenTextures(1, &g_targets.texture[i]);
    glBindTexture(GL_TEXTURE_2D, g_targets.texture[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete. Clamping is what OpenGL ES 2.0 asks for at sizes that are not powers of two, and
    // it makes reads past the border repeat the edge pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &g_targets.framebuffer[i]);
    glBindFramebuffer(GL_FRAMEBUFFER, g_targets.framebuffer[i]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g_targets.texture[i], 0);
    // Only the first target gets depth, because the game draws its scene there; the second one
    // receives just quads, drawn with the depth test off.
    if (i == 0) {
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g_targets.depth);
      if (packed)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g_targets.depth);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      std::fprintf(stderr, "veldrakken: shaders: framebuffer %d is not complete (0x%x)\n", i, status);
      failed = true;
    }
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
  if (failed) {
    ScreenEffects_FreeTargets();
    return false;
  }
  // The size is stored only once both framebuffers are complete, since BeginFrame takes a matching
  // size as a sign that the targets can be reused.
  g_targets.width = w;
  g_targets.height = h;
  std::fprintf(stderr, "veldrakken: shaders: screen effects at %dx%d (%s)\n", w, h,
               packed ? "depth 24 + stencil 8" : depthFormat == GL_DEPTH_COMPONENT16 ? "depth 16" : "depth 24");
  return true;
}

void DrawQuad() { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); }

// Expects 28 floats, seven vectors of four. The sampler is set to unit 0, so the source texture
// has to be bound there.
void UseEffectProgram(const float* params) {
  glUseProgram(g_effectProgram);
  glUniform1i(g_uTex, 0);
  glUniform2f(g_uRes, static_cast<float>(g_targets.width), static_cast<float>(g_targets.height));
  glUniform4fv(g_uP, 7, params);
}

void UsePostShader(const PostShader& shader, double t) {
  glUseProgram(shader.program);
  if (shader.screenLocation >= 0) glUniform1i(shader.screenLocation, 0);
  if (shader.resolutionLocation >= 0)
    glUniform2f(shader.resolutionLocation, static_cast<float>(g_targets.width), static_cast<float>(g_targets.height));
  // Wrapped at 600 seconds so that the float keeps its fine steps in a long session: 605.5 becomes
  // 5.5. A shader sees the time jump back to 0 at each wrap.
  if (shader.timeLocation >= 0) glUniform1f(shader.timeLocation, static_cast<float>(std::fmod(t, 600.0)));
  for (const auto& [name, values] : shader.uniforms) {
    const GLint location = glGetUniformLocation(shader.program, name.c_str());
    // The number of stored values picks the call. Shaders_SetPostShaderUniform lets only 1 to 4
    // through, and GL ignores a location of -1.
    switch (values.size()) {
      case 1: glUniform1f(location, values[0]); break;
      case 2: glUniform2f(location, values[0], values[1]); break;
      case 3: glUniform3f(location, values[0], values[1], values[2]); break;
      case 4: glUniform4f(location, values[0], values[1], values[2], values[3]); break;
      default: break;
    }
  }
}

}  // namespace

// Returns a shader that the caller must delete, or 0 with the reason in error, which may be null.
GLuint Shaders_CompileShader(GLenum type, const std::string& source, std::string* error) {
  const GLuint shader = glCreateShader(type);
  if (!shader) {
    if (error) *error = "the shader does not compile";
    return 0;
  }
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) return shader;
  char log[2048] = {};
  // One byte less than the zeroed buffer, so the text stays terminated. An empty log is replaced
  // by a general sentence.
  glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
  if (error) *error = log[0] ? log : "the shader does not compile";
  glDeleteShader(shader);
  return 0;
}

// Keeps attribute locations stable when a program is linked again: those of the previous link are
// bound by name first, as a new link could number them differently. A program not linked before
// has no active attributes and skips the loop. On failure the program is left for the caller to
// delete.
bool Shaders_LinkProgram(GLuint program, std::string* error) {
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[128] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveAttrib(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
    const GLint location = glGetAttribLocation(program, name);
    // Built-in attributes report -1 and cannot be bound.
    if (location >= 0) glBindAttribLocation(program, static_cast<GLuint>(location), name);
  }
  glLinkProgram(program);
  GLint status = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status == GL_TRUE) return true;
  char log[2048] = {};
  glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
  if (error) *error = log[0] ? log : "the program does not link";
  return false;
}

// Returns a linked program that the caller owns, or 0 after deleting whatever was made on the way.
GLuint Shaders_BuildProgram(const std::string& vertex, const std::string& fragment, std::string* error) {
  const GLuint vs = Shaders_CompileShader(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  const GLuint fs = Shaders_CompileShader(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Takes effect only at a link, so it must precede it. EndFrame feeds the quad to attribute 0
  // without looking up the location.
  glBindAttribLocation(program, 0, "a_pos");
  // Attached shaders are only marked for deletion here and go away together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  if (!Shaders_LinkProgram(program, error)) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

bool ScreenEffects_BuildProgram() {
  std::string error;
  g_effectProgram = Shaders_BuildProgram(kScreenEffectVertex, kScreenEffectFragment, &error);
  if (!g_effectProgram) {
    std::fprintf(stderr, "veldrakken: shaders: the screen effects do not compile here: %s\n", error.c_str());
    return false;
  }
  g_uTex = glGetUniformLocation(g_effectProgram, "u_tex");
  g_uRes = glGetUniformLocation(g_effectProgram, "u_res");
  g_uP = glGetUniformLocation(g_effectProgram, "u_p");
  return true;
}

// Works on empty and half-built targets too, since names of 0 are skipped, and leaves everything
// at 0 so that a second call does nothing.
void ScreenEffects_FreeTargets() {
  for (int i = 0; i < 2; ++i) {
    if (g_targets.framebuffer[i]) glDeleteFramebuffers(1, &g_targets.framebuffer[i]);
    if (g_targets.texture[i]) glDeleteTextures(1, &g_targets.texture[i]);
    g_targets.framebuffer[i] = g_targets.texture[i] = 0;
  }
  if (g_targets.depth) glDeleteRenderbuffers(1, &g_targets.depth);
  g_targets.depth = 0;
  g_targets.width = g_targets.height = 0;
}

void ScreenEffects_ResetForTest() {
  ScreenEffects_FreeTargets();
  if (g_effectProgram) glDeleteProgram(g_effectProgram);
  g_effectProgram = 0;
  g_uTex = g_uRes = g_uP = -1;
  g_effectFailed = false;
  g_offscreen = false;
  // The framebuffer the pipeline points at has just been deleted, so it goes back to the window's.
  if (g_redirected) RenderPipeline::GetInstance()->targetFramebuffer = 0;
  g_redirected = false;
  g_lastPasses = 0;
}

// Counts the quads of the last EndFrame: 0 when the game drew straight to the window, 1 for a
// plain copy.
int ScreenEffects_LastDrawCount() { return g_lastPasses; }

void ScreenEffects_BeginFrame(SDL_Window* window) {
  // Comes first because EndFrame takes the effect numbers and the time from the packed parameters.
  Shaders_PackParams();
  g_offscreen = false;
  bool needed = false;
  if (ScreenEffects_AnyActive() && !g_effectFailed) {
    // Asking GL about the name catches a program that no longer exists, for instance after a new
    // context, and builds it again.
    if ((g_effectProgram && glIsProgram(g_effectProgram)) || ScreenEffects_BuildProgram())
      needed = true;
    else
      g_effectFailed = true;
  }
  // Enabled post shaders need the targets on their own, even when the built-in effects are off or
  // failed to build.
  if (!needed) needed = PostShaders_AnyEnabled();

  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  if (needed) {
    int w = 0, h = 0;
    if (window) SDL_GetWindowSizeInPixels(window, &w, &h);
    // Without a window, or with one of zero size, no targets are made and the code below restores
    // direct drawing.
    if (w > 0 && h > 0) {
      // A changed window size or a framebuffer that GL no longer knows leads to new targets.
      const bool fresh = g_targets.framebuffer[0] && w == g_targets.width && h == g_targets.height &&
                         glIsFramebuffer(g_targets.framebuffer[0]);
      if (fresh || CreateTargets(w, h)) {
        g_offscreen = true;
        pipeline->targetFramebuffer = g_targets.framebuffer[0];
        glBindFramebuffer(GL_FRAMEBUFFER, g_targets.framebuffer[0]);
        g_redirected = true;
        return;
      }
    }
  }
  // Only an earlier redirect is undone; otherwise the framebuffer binding is left as it was.
  if (g_redirected) {
    pipeline->targetFramebuffer = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g_redirected = false;
  }
}

// Runs the passes and restores the GL state they change, except the framebuffer binding: the last
// pass leaves the window's bound.
void ScreenEffects_EndFrame() {
  if (!g_offscreen) {
    g_lastPasses = 0;
    return;
  }
  // What the passes change, to be put back after them.
  GLint program = 0, activeTexture = 0, texture = 0, arrayBuffer = 0, viewport[4] = {};
  GLint attribEnabled = 0, attribSize = 4, attribType = GL_FLOAT, attribNormalized = 0, attribStride = 0,
        attribBuffer = 0;
  void* attribPointer = nullptr;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
  // Texture bindings belong to a unit, so unit 0 is made active before its binding is read. The
  // active unit was saved just before.
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attribEnabled);
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &attribSize);
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_TYPE, &attribType);
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &attribNormalized);
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &attribStride);
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &attribBuffer);
  glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &attribPointer);
  const GLenum caps[] = {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST, GL_STENCIL_TEST};
  bool enabled[5];
  for (int i = 0; i < 5; ++i) enabled[i] = glIsEnabled(caps[i]);

  // Depth, stencil, scissor, culling or blending left on by the game could drop parts of the quad
  // or mix it with old pixels.
  for (GLenum cap : caps) glDisable(cap);
  // With a buffer bound, GL would take the kQuad pointer as an offset into it instead of an
  // address.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
  glViewport(0, 0, g_targets.width, g_targets.height);

  const std::vector<const PostShader*> posts = PostShaders_Enabled();
  // Asked again here, since effects may have been switched after BeginFrame.
  const bool effectPass = ScreenEffects_AnyActive() && g_effectProgram && !g_effectFailed;
  const int passes = (effectPass ? 1 : 0) + static_cast<int>(posts.size());
  const double t = Shaders_Packed().time;
  g_lastPasses = passes;
  // Everything was switched off while the game was drawing. The frame is still only in the first
  // texture, so it is copied to the window with all numbers at zero.
  if (passes == 0) {
    if (g_effectProgram || ScreenEffects_BuildProgram()) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glBindTexture(GL_TEXTURE_2D, g_targets.texture[0]);
      UseEffectProgram(kZeroParams);
      DrawQuad();
      g_lastPasses = 1;
    }
  } else {
    int source = 0;
    for (int pass = 0; pass < passes; ++pass) {
      const bool last = pass == passes - 1;
      // With the built-in effects and two post shaders there are three passes: texture 0 into
      // framebuffer 1, texture 1 into framebuffer 0, texture 0 to the window.
      glBindFramebuffer(GL_FRAMEBUFFER, last ? 0 : g_targets.framebuffer[1 - source]);
      glBindTexture(GL_TEXTURE_2D, g_targets.texture[source]);
      // The built-in effects go first, which shifts the post shaders by one: pass 1 then draws
      // posts[0].
      if (effectPass && pass == 0)
        UseEffectProgram(&Shaders_Packed().u_p[0][0]);
      else
        UsePostShader(*posts[static_cast<std::size_t>(pass - (effectPass ? 1 : 0))], t);
      DrawQuad();
      source = 1 - source;
    }
  }

  // glVertexAttribPointer records the buffer bound at that moment, so the attribute's own buffer
  // is bound first and the general binding comes back afterwards.
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(attribBuffer));
  glVertexAttribPointer(0, attribSize, static_cast<GLenum>(attribType), attribNormalized ? GL_TRUE : GL_FALSE,
                        attribStride, attribPointer);
  if (!attribEnabled) glDisableVertexAttribArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
  // Must happen while unit 0 is still active, before the saved unit returns.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  glActiveTexture(static_cast<GLenum>(activeTexture));
  glUseProgram(static_cast<GLuint>(program));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  // All five were turned off above, so only those that had been on need a call.
  for (int i = 0; i < 5; ++i)
    if (enabled[i]) glEnable(caps[i]);
}
