// Stand-in for the shader layer until it is built: sources pass through
// unchanged, programs are not recorded and no API uniforms are set. The
// game's own text of a file that a mod replaces is read from the data
// folder, as the layer will.
#include <SDL3/SDL.h>

#include "Port/Package/LooseFilesManager.h"
#include "Port/Render/Shaders.h"

std::string Shaders_PrepareSource(const char*, bool, const char* source) { return source ? source : ""; }

std::string Shaders_ReadGameOwnSource(const char* name, bool fragment) {
  auto* loose = dynamic_cast<Port::LooseFilesManager*>(&FilesManager::GetInstance());
  if (!loose || !name) return {};
  std::string file = std::string(name) + (fragment ? ".fsh" : ".vsh");
  std::string path = loose->LookupPath(file);
  std::string gamePath = loose->GetFolder() + "/shaders/" + file;
  if (path.empty() || path == gamePath) return {};
  std::size_t size = 0;
  void* data = SDL_LoadFile(gamePath.c_str(), &size);
  if (!data) return {};
  std::string text(static_cast<const char*>(data), size);
  SDL_free(data);
  return text;
}

void Shaders_RegisterProgram(GraphicsEffect*, const char*, const char*) {}
void Shaders_ForgetProgram(GraphicsEffect*) {}
void Shaders_SetApiUniforms(GraphicsEffect*) {}
