#pragma once
// The vertex attribute arrays of one draw, enabled for as long as the
// object lives. The game draws from client memory without vertex array
// objects (OpenGL ES 2.0 has none), so an array left enabled takes part in
// every later draw: the GL reads it for each vertex even when the next
// program has no such attribute or the next draw never points it, from
// memory that may be gone by then. Every draw therefore enables its arrays
// through one of these, and they are off again when it goes out of scope.

#include <epoxy/gl.h>

class VertexArrays {
 public:
  VertexArrays() = default;
  ~VertexArrays() {
    for (int i = 0; i < count_; ++i) glDisableVertexAttribArray(locations_[i]);
  }
  VertexArrays(const VertexArrays&) = delete;
  VertexArrays& operator=(const VertexArrays&) = delete;

  // Enables the array of an attribute location; false for -1 (the program
  // has no such attribute), which is left alone.
  bool Enable(GLint location) {
    if (location < 0) return false;
    const GLuint index = static_cast<GLuint>(location);
    for (int i = 0; i < count_; ++i)
      if (locations_[i] == index) return true;
    if (count_ == kMaxArrays) return false;
    glEnableVertexAttribArray(index);
    locations_[count_++] = index;
    return true;
  }

  // Enables the array and points it at the data, not normalised; nothing
  // for -1.
  void Set(GLint location, GLint size, GLenum type, GLsizei stride, const void* data) {
    if (Enable(location)) glVertexAttribPointer(static_cast<GLuint>(location), size, type, GL_FALSE, stride, data);
  }

 private:
  static constexpr int kMaxArrays = 16;  // far more than any program of the game has
  GLuint locations_[kMaxArrays] = {};
  int count_ = 0;
};
