// The game's shader files: one file of a program, its vertex or its
// fragment shader, read and compiled with the shader API (or as it stands,
// when it compiles only so), linked into its program and made current,
// and the program destroyed again. The first byte chooses the stage (bit
// 0: fragment) and the sample program whose other file goes with the
// input; the rest is the file.
#include <epoxy/gl.h>

#include <memory>

#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Port/Render/Shaders.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(ShaderFile, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  vkfuzz::NeedGlContext();
  const auto& programs = vkfuzz::SampleShaderPrograms(0);
  const bool fragment = data[0] & 1;
  const vkfuzz::ShaderProgramTexts& program = programs[(data[0] >> 1) % programs.size()];
  const std::string_view input = vkfuzz::View(data + 1, size - 1);
  vkfuzz::ServeFiles({{"shaders/fuzz.vsh", fragment ? std::string_view(program.vertex) : input},
                      {"shaders/fuzz.fsh", fragment ? input : std::string_view(program.fragment)}},
                     fragment ? "shaders/fuzz.fsh" : "shaders/fuzz.vsh");
  while (glGetError() != GL_NO_ERROR) {
  }
  std::unique_ptr<GraphicsEffect> effect(GraphicsEffect::Create("fuzz"));
  vkfuzz::ReaderReturned();
  if (effect) {
    vkfuzz::Check(effect->m_vertexShader && effect->m_fragmentShader, "a loaded program lacks a shader");
    if (effect->Apply()) {
      GLint linked = GL_FALSE;
      glGetProgramiv(effect->GetProgram(), GL_LINK_STATUS, &linked);
      vkfuzz::Check(linked == GL_TRUE, "a program made current is not linked");
      effect->GetAttribLocation("input_position");
      effect->GetUniformLocation("input_mvp");
      glUseProgram(0);
    }
    vkfuzz::Check(Shaders_ListPrograms().size() == 1, "a loaded program is not in the shader layer");
    effect.reset();
  }
  vkfuzz::Check(Shaders_ListPrograms().empty(), "a destroyed program stays in the shader layer");
  vkfuzz::Check(vkfuzz::LiveGlObjects() == 0, "a destroyed program leaves a shader or a program in GL");
  vkfuzz::Check(glGetError() == GL_NO_ERROR, "the program's load made a GL call that GL refused");
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  const auto& programs = vkfuzz::SampleShaderPrograms(0);
  for (std::size_t p = 0; p < programs.size(); ++p) {
    for (bool fragment : {false, true}) {
      const std::string& text = fragment ? programs[p].fragment : programs[p].vertex;
      vkfuzz::Bytes input{static_cast<std::uint8_t>(2 * p + fragment)};
      input.insert(input.end(), text.begin(), text.end());
      seeds.Add(programs[p].name + (fragment ? ".fsh" : ".vsh"), input);
    }
  }
}

}  // namespace

VK_FUZZ_PREPARE(ShaderFile, [] { vkfuzz::SampleShaderPrograms(0); })
