// The texture files: TGA, PKM and the vdt family from memory, and the
// map's own TGA reader through the file manager. The first byte chooses
// the type, the rest is the file.
#include "Core/TextureFile.h"
#include "Game/Terrain/Terrain.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(TextureFile, 0)

namespace {

constexpr const char* kTypes[] = {"tga", "pkm", "vdt", "vdtlm", "vdthd"};
constexpr int kTypeCount = sizeof kTypes / sizeof kTypes[0];

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const char* type = kTypes[data[0] % kTypeCount];
  texturefile::MemorySource source(data + 1, size - 1);
  texturefile::Image image;
  vkfuzz::Reached("the texture");
  texturefile::ReadTexture(type, source, image);
  if (data[0] % kTypeCount == 0) {
    vkfuzz::ServeFiles({{"fuzz.tga", vkfuzz::View(data + 1, size - 1)}}, nullptr, "the map image");
    if (MapImage* map = ReadMapImage("fuzz")) {
      map->Sample(0.5f, 0.5f, 0);
      map->GetTexel(map->width - 1, map->height - 1, map->channels - 1);
      map->Free();
      delete map;
    }
  }
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  for (int t = 0; t < kTypeCount; ++t) {
    vkfuzz::Seeds files;
    vkfuzz::AddSampleFiles(files, std::string(".") + kTypes[t], 64 * 1024);
    for (const auto& [name, bytes] : files.items()) {
      vkfuzz::Bytes input{static_cast<std::uint8_t>(t)};
      input.insert(input.end(), bytes.begin(), bytes.end());
      seeds.Add(name, input);
    }
  }
}

}  // namespace
