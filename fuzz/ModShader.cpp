// A mod's shader file in place of the game's own: read and compiled for its
// program, the game's own file taking over when the mod's does not
// compile; then a text set as the file's source through the shader layer,
// as a script sets it, and the game's own put back. The first byte
// chooses the stage (bit 0: fragment) and the sample program, whose files
// are the game's own; the rest is the mod's file, and the text after its
// first zero byte the script's (without one, the file's text again).
#include <epoxy/gl.h>

#include <cstring>
#include <memory>
#include <string>

#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Port/Render/Shaders.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(ModShader, 0)

namespace {

bool Linked(const GraphicsEffect& effect) {
  GLint linked = GL_FALSE;
  glGetProgramiv(effect.GetProgram(), GL_LINK_STATUS, &linked);
  return linked == GL_TRUE;
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  vkfuzz::NeedGlContext();
  const auto& programs = vkfuzz::SampleShaderPrograms(0);
  const bool fragment = data[0] & 1;
  const vkfuzz::ShaderProgramTexts& program = programs[(data[0] >> 1) % programs.size()];
  const std::string_view input = vkfuzz::View(data + 1, size - 1);
  const char* modFile = fragment ? "mods/fuzz/fuzz.fsh" : "mods/fuzz/fuzz.vsh";
  // "mods/..." sorts before "shaders/...": the index serves the mod's file.
  vkfuzz::ServeFiles({{"shaders/fuzz.vsh", program.vertex}, {"shaders/fuzz.fsh", program.fragment}, {modFile, input}},
                     modFile, "the mod's file");
  const std::size_t zero = input.find('\0');
  const std::string script(zero == std::string_view::npos ? input : input.substr(zero + 1));
  while (glGetError() != GL_NO_ERROR) {
  }
  std::unique_ptr<GraphicsEffect> effect(GraphicsEffect::Create("fuzz"));
  vkfuzz::ReaderReturned();
  if (effect && effect->Apply()) {
    glUseProgram(0);
    const std::string file = fragment ? "fuzz.fsh" : "fuzz.vsh";
    const std::string before = Shaders_GetShaderSource(file);
    std::string error;
    vkfuzz::Reached("the script's text");
    const bool replaced = Shaders_SetShaderSource(file, script, 1, &error);
    vkfuzz::Check(Shaders_GetShaderSource(file) == (replaced ? script : before),
                  "the file's source is not the text that compiled");
    vkfuzz::Check(Linked(*effect), "a replaced file leaves its program unlinked");
    vkfuzz::Check(Shaders_RevertShaderFile(file, &error), "the game's own text does not compile again");
    vkfuzz::Check(Shaders_GetShaderSource(file) == Shaders_GetOriginalSource(file),
                  "a reverted file keeps the script's text");
    vkfuzz::Check(Linked(*effect), "a reverted file leaves its program unlinked");
  }
  effect.reset();
  vkfuzz::Check(Shaders_ListPrograms().empty(), "a destroyed program stays in the shader layer");
  vkfuzz::Check(vkfuzz::LiveGlObjects() == 0, "a destroyed program leaves a shader or a program in GL");
  vkfuzz::Check(glGetError() == GL_NO_ERROR, "the mod's file made a GL call that GL refused");
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  const auto& programs = vkfuzz::SampleShaderPrograms(0);
  for (std::size_t p = 0; p < programs.size(); ++p) {
    for (bool fragment : {false, true}) {
      std::string text = fragment ? programs[p].fragment : programs[p].vertex;
      // A mod that does not compile, and a script's text after it.
      if (p % 3 == 1) text = "void main() { this is not glsl; }\n" + std::string(1, '\0') + text;
      vkfuzz::Bytes input{static_cast<std::uint8_t>(2 * p + fragment)};
      input.insert(input.end(), text.begin(), text.end());
      seeds.Add(programs[p].name + (fragment ? ".fsh" : ".vsh"), input);
    }
  }
}

}  // namespace

VK_FUZZ_PREPARE(ModShader, [] { vkfuzz::SampleShaderPrograms(0); })
