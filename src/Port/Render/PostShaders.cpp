// The mods' post shaders: a mod's fragment text behind a fixed prefix that
// declares what every post shader gets (the image so far, the window's
// size, the time and the texture coordinate), with a fixed vertex stage
// over the full-screen quad; ids from 1 that are never reused, and the
// named uniform values that scripts store.
#include "Port/Render/PostShaders.h"

#include "Port/Render/ScreenEffects.h"

namespace {

std::vector<PostShader> g_chain;
std::int32_t g_nextId = 1;

const char* const kPostVertex = R"(attribute vec2 a_pos;
varying vec2 uv;
void main() {
  uv = a_pos * 0.5 + 0.5;
  gl_Position = vec4(a_pos, 0.0, 1.0);
}
)";

std::string FragmentPrefix() {
  std::string s = "\n";
  if (!epoxy_is_desktop_gl())
    s += "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n#endif\n";
  s += "uniform sampler2D screen;\nuniform vec2 resolution;\nuniform float time;\nvarying vec2 uv;\n";
  // GLSL before 3.30 (desktop, no version line) numbers the line after
  // "#line n" as n + 1; GLSL ES as n.
  s += epoxy_is_desktop_gl() ? "#line 0\n" : "#line 1\n";
  return s;
}

PostShader* Find(int id) {
  for (PostShader& p : g_chain)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace

int Shaders_AddPostShader(const std::string& fragmentText, int owner, const std::string& label, std::string* error) {
  const GLuint program = Shaders_BuildProgram(kPostVertex, FragmentPrefix() + fragmentText, error);
  if (!program) return 0;
  PostShader p;
  p.id = g_nextId++;
  p.owner = owner;
  p.label = label;
  p.program = program;
  p.screenLocation = glGetUniformLocation(program, "screen");
  p.resolutionLocation = glGetUniformLocation(program, "resolution");
  p.timeLocation = glGetUniformLocation(program, "time");
  g_chain.push_back(std::move(p));
  return g_chain.back().id;
}

bool Shaders_RemovePostShader(int id) {
  for (auto it = g_chain.begin(); it != g_chain.end(); ++it) {
    if (it->id != id) continue;
    glDeleteProgram(it->program);
    g_chain.erase(it);
    return true;
  }
  return false;
}

bool Shaders_IsPostShaderEnabled(int id) {
  const PostShader* p = Find(id);
  return p && p->enabled;
}

bool Shaders_SetPostShaderEnabled(int id, bool enabled) {
  PostShader* p = Find(id);
  if (!p) return false;
  p->enabled = enabled;
  return true;
}

bool Shaders_SetPostShaderUniform(int id, const std::string& name, const float* values, int count,
                                  std::string* error) {
  PostShader* p = Find(id);
  if (!p) {
    if (error) *error = "the post shader was removed";
    return false;
  }
  if (count < 1 || count > 4) {
    if (error) *error = "a uniform takes 1 to 4 numbers";
    return false;
  }
  if (glGetUniformLocation(p->program, name.c_str()) < 0) {
    if (error) *error = "the shader has no uniform \"" + name + "\" (or does not use it)";
    return false;
  }
  p->uniforms[name].assign(values, values + count);
  return true;
}

int Shaders_FindPostShader(int id) {
  const PostShader* p = Find(id);
  return p ? p->owner : -1;
}

std::vector<int> Shaders_PostShaderIds() {
  std::vector<int> ids;
  for (const PostShader& p : g_chain) ids.push_back(p.id);
  return ids;
}

bool PostShaders_AnyEnabled() {
  for (const PostShader& p : g_chain)
    if (p.enabled) return true;
  return false;
}

std::vector<const PostShader*> PostShaders_Enabled() {
  std::vector<const PostShader*> list;
  for (const PostShader& p : g_chain)
    if (p.enabled) list.push_back(&p);
  return list;
}
