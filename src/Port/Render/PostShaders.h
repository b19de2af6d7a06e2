#pragma once
// The chain of the mods' post shaders as the screen-effect stage draws it.
// The operations on it are declared in ScreenEffects.h.

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PostShader {
  std::int32_t id = 0;
  std::int32_t owner = -1;
  std::string label;
  GLuint program = 0;
  GLint screenLocation = -1;
  GLint resolutionLocation = -1;
  GLint timeLocation = -1;
  std::map<std::string, std::vector<float>> uniforms;
  bool enabled = true;
};

// Whether any post shader of the chain is enabled.
bool PostShaders_AnyEnabled();
// The enabled post shaders in chain order.
std::vector<const PostShader*> PostShaders_Enabled();
