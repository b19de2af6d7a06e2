#pragma once
// One GLSL program of the game's renderer: a vertex and a fragment shader
// read from the game's shader files, linked on first use, made current
// before drawing, with its uniform and attribute locations cached by name.

#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

class GraphicsEffect {
 public:
  // name + ".vsh" and name + ".fsh"; null when loading fails.
  static GraphicsEffect* Create(const char* name);
  // vertexName + ".vsh" and fragmentName + ".fsh", named "vertex:fragment".
  static GraphicsEffect* Create(const char* vertexName, const char* fragmentName);

  explicit GraphicsEffect(std::string name);
  ~GraphicsEffect();
  GraphicsEffect(const GraphicsEffect&) = delete;
  GraphicsEffect& operator=(const GraphicsEffect&) = delete;

  bool Load(const char* name);
  bool Load(const char* vertexName, const char* fragmentName);
  bool ApplyVertexShader(const char* name);
  bool ApplyFragmentShader(const char* name);
  bool LinkProgram();
  // Links on first use and makes the program current; false when it
  // cannot be used.
  bool Apply();
  GLint GetUniformLocation(const char* name);
  GLint GetAttribLocation(const char* name);

  const std::string& GetName() const { return m_name; }
  GLuint GetProgram() const { return m_program; }
  // Forgets every cached location (after the shaders were swapped).
  void ClearLocationCaches();

  std::string m_name;
  std::unordered_map<std::string, GLint> m_attribCache;
  std::unordered_map<std::string, GLint> m_uniformCache;
  GLuint m_vertexShader = 0;
  GLuint m_fragmentShader = 0;
  GLuint m_program = 0;
  bool m_linked = false;
  bool m_failed = false;
};

// Compiles a shader file's text with the shader API and its fallbacks;
// returns the shader object (the caller checks its compile status), or 0
// when no shader object could be made.
GLuint CompileShader(GLenum type, const char* name, bool fragment, const char* source);
// Sets the shader's source to the text, compiles it and answers the status.
bool TryCompileShader(GLuint shader, const char* text);
