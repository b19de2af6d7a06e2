/*
 * Builds GL programs from pairs of shader files and makes them current for drawing. Create
 * allocates an effect and calls Load, which makes the program object, registers it with the shader
 * layer, then reads, compiles and attaches the vertex stage before the fragment stage.
 * CompileShader does the compiling and tries several texts in turn. Linking waits for the first
 * Apply, and both its success and its failure are remembered, so later calls neither link again
 * nor repeat the report. The location caches belong to one link result and are emptied before
 * linking. The GL calls need a current context on the calling thread.
 */
#include "Core/RenderPipeline/GraphicsEffect.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Core/FilesManager.h"
#include "Core/Log.h"
#include "Port/Render/Shaders.h"
#include "Utils/CrashReportManager.h"

// Compiling again replaces the object's source, status and log, so one shader object can be tried
// with several texts and only the last attempt counts.
bool TryCompileShader(GLuint shader, const char* text) {
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  return status == GL_TRUE;
}

// Tries the prepared text first, then the plain text, then the game's own file in both forms. Each
// attempt reuses the same shader object, so the order also decides which text, status and log the
// caller finds afterwards. A non-zero result can therefore still be a shader that failed to
// compile.
GLuint CompileShader(GLenum type, const char* name, bool fragment, const char* source) {
  std::string prepared = Shaders_PrepareSource(name, fragment, source);
  // The unchanged texts in the language of the context, as the layer gives
  // its prepared ones, so that both stages of a program always match.
  const std::string plain = Shaders_ForContext(source);
  GLuint shader = glCreateShader(type);
  if (!shader) return 0;
  if (TryCompileShader(shader, prepared.c_str())) {
    // The text compiles with the API's code; until the effects are needed
    // the program runs it as it stands (the layer builds it again then).
    if (prepared == plain || Shaders_FileRunsApi(name, fragment)) return shader;
    // The prepared text is known to compile here, and this swaps it for the plain one. If the
    // plain one is refused, the object holds a failed build, so the prepared text has to be
    // compiled once more before returning.
    if (TryCompileShader(shader, plain.c_str())) return shader;
    TryCompileShader(shader, prepared.c_str());
    // In this function the flags true, false go with a prepared text left in the shader, and
    // false, true with a prepared text that did not compile.
    Shaders_NoteBuild(name, fragment, true, false);
    return shader;
  }

  // The log has to be copied now, because the next compile on this object overwrites it and the
  // messages below quote the first failure.
  char log[1024] = {};
  glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
  const char* extension = fragment ? "fsh" : "vsh";
  // When both texts are equal a second attempt could only fail in the same way, so it is skipped.
  if (prepared != plain && TryCompileShader(shader, plain.c_str())) {
    LOG_E("shaders: %s.%s does not compile with the shader API's code, it is used as it is: %s", name, extension,
          log);
    Shaders_NoteBuild(name, fragment, false, true);
    return shader;
  }
  // An empty text means there is nothing further to fall back on, and the last resort at the end
  // is taken.
  std::string own = Shaders_ReadGameOwnSource(name, fragment);
  if (!own.empty()) {
    LOG_E("shaders: the mod's %s.%s does not compile, the game's own is used: %s", name, extension, log);
    std::string ownPrepared = Shaders_PrepareSource(name, fragment, own.c_str());
    const std::string ownPlain = Shaders_ForContext(own);
    if (TryCompileShader(shader, ownPrepared.c_str())) {
      if (ownPrepared == ownPlain || Shaders_FileRunsApi(name, fragment)) return shader;
      if (TryCompileShader(shader, ownPlain.c_str())) return shader;
      TryCompileShader(shader, ownPrepared.c_str());
      Shaders_NoteBuild(name, fragment, true, false);
      return shader;
    }
    Shaders_NoteBuild(name, fragment, false, true);
    // If even this fails, control drops to the end of the function and the passed source is put
    // back.
    if (TryCompileShader(shader, ownPlain.c_str())) return shader;
  }
  Shaders_NoteBuild(name, fragment, false, true);
  // Compiled again only for its result: the status and log the caller reads then describe the text
  // it passed in, not the last fallback tried.
  TryCompileShader(shader, plain.c_str());
  return shader;
}

// The constructor makes no GL calls, so everything that can fail happens in Load. On failure the
// delete runs the destructor, which frees whatever Load had made by then.
GraphicsEffect* GraphicsEffect::Create(const char* name) {
  if (!name) return nullptr;
  auto* effect = new GraphicsEffect(name);
  if (effect->Load(name)) return effect;
  delete effect;
  return nullptr;
}

GraphicsEffect* GraphicsEffect::Create(const char* vertexName, const char* fragmentName) {
  if (!vertexName || !fragmentName) return nullptr;
  auto* effect = new GraphicsEffect(std::string(vertexName) + ":" + fragmentName);
  if (effect->Load(vertexName, fragmentName)) return effect;
  delete effect;
  return nullptr;
}

GraphicsEffect::GraphicsEffect(std::string name) : m_name(std::move(name)) {
  m_attribCache.reserve(32);
  m_uniformCache.reserve(32);
}

// Only effects that failed to load are destroyed: their record goes from
// the shader layer and their GL objects are freed.
GraphicsEffect::~GraphicsEffect() {
  Shaders_ForgetProgram(this);
  // Each handle is 0 until created and set back to 0 when its compile fails, so a half-loaded
  // effect is released correctly. GL only marks an attached shader for deletion and frees it once
  // the program goes.
  if (m_vertexShader) glDeleteShader(m_vertexShader);
  if (m_fragmentShader) glDeleteShader(m_fragmentShader);
  if (m_program) glDeleteProgram(m_program);
}

bool GraphicsEffect::Load(const char* name) { return Load(name, name); }

// The program must exist before the stages are applied, since each attaches its shader to it. A
// failed vertex stage ends the load, and the fragment file is not read.
bool GraphicsEffect::Load(const char* vertexName, const char* fragmentName) {
  m_linked = false;
  m_program = glCreateProgram();
  Shaders_RegisterProgram(this, vertexName, fragmentName);
  if (!ApplyVertexShader(vertexName)) return false;
  return ApplyFragmentShader(fragmentName);
}

namespace {

// Reads name.type whole through the files manager; false when it cannot
// be opened (opened false) or read.
bool ReadShaderFile(const char* name, const char* type, std::string& text, bool& opened) {
  FileHandler file;
  file.size = -1;
  FilesManager* files = &FilesManager::GetInstance();
  opened = files->OpenFileOfType(file, name, type, true);
  if (!opened) return false;
  std::int64_t size = files->GetFileSize(file);
  if (size < 0) {
    files->CloseFile(file);
    return false;
  }
  // The extra zero byte ends the text, which is then taken up to the first zero: a file of 100
  // bytes gets a buffer of 101.
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
  bool ok = files->ReadFile(file, buffer.data(), static_cast<std::size_t>(size));
  files->CloseFile(file);
  if (!ok) return false;
  text.assign(buffer.data());
  return true;
}

}  // namespace

bool GraphicsEffect::ApplyVertexShader(const char* name) {
  std::string text;
  bool opened = false;
  if (!ReadShaderFile(name, "vsh", text, opened)) {
    if (!opened) LOG_E("Failed to open shader file: '%s.vsh'.", name);
    else LOG_E("Failed to read shader file: '%s.vsh'.", name);
    return false;
  }
  m_vertexShader = CompileShader(GL_VERTEX_SHADER, name, false, text.c_str());
  if (!m_vertexShader) {
    LOG_E("Failed to create vertex shader for file: '%s.vsh'.", name);
    return false;
  }
  // A non-zero handle only proves that the object exists, so the status of its last compile
  // decides whether it may be attached.
  GLint status = GL_FALSE;
  glGetShaderiv(m_vertexShader, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) {
    glAttachShader(m_program, m_vertexShader);
    return true;
  }
  GLint length = 0;
  glGetShaderiv(m_vertexShader, GL_INFO_LOG_LENGTH, &length);
  char message[4096];
  // GL counts the terminating zero in this length, so 1 or less means there is no text to show.
  if (length > 1) {
    std::vector<char> log(static_cast<std::size_t>(length) + 1, '\0');
    glGetShaderInfoLog(m_vertexShader, length, nullptr, log.data());
    std::snprintf(message, sizeof message, "Shader compilation error: Name: '%s.vsh'.\nLog: %s", name, log.data());
  } else {
    std::snprintf(message, sizeof message, "Shader compilation error: Name: '%s.vsh'.", name);
  }
  LOG_E("%s", message);
  CrashReportManager::GetInstance()->RecordError(6, "GraphicsEffect::ApplyVertexShader", message);
  // Clearing the handle keeps the destructor from deleting it twice and lets Apply see that the
  // stage is missing.
  glDeleteShader(m_vertexShader);
  m_vertexShader = 0;
  // A vertex stage that does not compile leaves this program failed; the
  // rest of the game goes on.
  return false;
}

// Works as ApplyVertexShader does, for the other stage. When it fails during Load, the vertex
// shader stays attached until the destructor frees it.
bool GraphicsEffect::ApplyFragmentShader(const char* name) {
  std::string text;
  bool opened = false;
  if (!ReadShaderFile(name, "fsh", text, opened)) {
    if (!opened) LOG_E("Failed to open shader file! Name: '%s.fsh'.", name);
    else LOG_E("Failed to read shader file! Name: '%s.fsh'.", name);
    return false;
  }
  m_fragmentShader = CompileShader(GL_FRAGMENT_SHADER, name, true, text.c_str());
  if (!m_fragmentShader) {
    LOG_E("Failed to create fragment shader for file: '%s.fsh'.", name);
    return false;
  }
  GLint status = GL_FALSE;
  glGetShaderiv(m_fragmentShader, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) {
    glAttachShader(m_program, m_fragmentShader);
    return true;
  }
  GLint length = 0;
  glGetShaderiv(m_fragmentShader, GL_INFO_LOG_LENGTH, &length);
  char message[4096];
  if (length > 1) {
    std::vector<char> log(static_cast<std::size_t>(length) + 1, '\0');
    glGetShaderInfoLog(m_fragmentShader, length, nullptr, log.data());
    std::snprintf(message, sizeof message, "Shader compilation error: Name: '%s.fsh'.\nLog: %s", name, log.data());
  } else {
    std::snprintf(message, sizeof message, "Shader compilation error: Name: '%s.fsh'.", name);
  }
  LOG_E("%s", message);
  CrashReportManager::GetInstance()->RecordError(6, "GraphicsEffect::ApplyFragmentShader", message);
  glDeleteShader(m_fragmentShader);
  m_fragmentShader = 0;
  return false;
}

// Either outcome sticks: once m_linked or m_failed is set, the call returns without touching GL,
// which keeps it cheap for every draw.
bool GraphicsEffect::LinkProgram() {
  if (m_linked) return true;
  if (m_failed) return false;
  // Linking assigns the locations anew, so numbers cached earlier could point at other variables.
  ClearLocationCaches();
  glLinkProgram(m_program);
  GLint status = GL_FALSE;
  glGetProgramiv(m_program, GL_LINK_STATUS, &status);
  if (status == GL_TRUE) {
    m_linked = true;
    return true;
  }
  char log[256] = {};
  glGetProgramInfoLog(m_program, sizeof log - 1, nullptr, log);
  LOG_E("glLinkProgram failed! Message: %s", log);
  CrashReportManager::GetInstance()->RecordError(6, "GraphicsEffect::LinkProgram", "Shader program linking failed");
  m_failed = true;
  return false;
}

bool GraphicsEffect::Apply() {
  if (!m_vertexShader || !m_fragmentShader) {
    // Apply may be called for each draw, so m_failed limits this report to the first one.
    if (!m_failed) {
      LOG_E("Link failed!");
      CrashReportManager::GetInstance()->RecordError(6, "GraphicsEffect::ApplyGraphicsProgram",
                                                     "Cannot apply program: vertex or fragment shader is not set!");
      m_failed = true;
    }
    return false;
  }
  if (!LinkProgram()) return false;
  // Uniform values go to the program in use, so it is made current before the shader layer sets
  // its own.
  glUseProgram(m_program);
  Shaders_SetApiUniforms(this);
  return true;
}

// A missing name is cached as -1 like any other answer, so GL is asked once per name. Locations
// exist only after a successful link; a -1 cached before that is dropped when LinkProgram clears
// the caches.
GLint GraphicsEffect::GetUniformLocation(const char* name) {
  if (!name) return -1;
  auto it = m_uniformCache.find(name);
  if (it != m_uniformCache.end()) return it->second;
  GLint location = glGetUniformLocation(m_program, name);
  m_uniformCache.emplace(name, location);
  return location;
}

GLint GraphicsEffect::GetAttribLocation(const char* name) {
  if (!name) return -1;
  auto it = m_attribCache.find(name);
  if (it != m_attribCache.end()) return it->second;
  GLint location = glGetAttribLocation(m_program, name);
  m_attribCache.emplace(name, location);
  return location;
}

void GraphicsEffect::ClearLocationCaches() {
  m_attribCache.clear();
  m_uniformCache.clear();
}
