// The map description ".rst", read by the load stage that reads it and
// used by the stage that places the map's objects. The first byte chooses
// the time of day, the rest is the file.
#include "Game/Terrain/Terrain.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(MapDescription, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  vkfuzz::ServeFiles({{"fuzz.rst", vkfuzz::View(data + 1, size - 1)}});
  Terrain* terrain = Terrain::GetInstance();
  terrain->SetMap("fuzz", data[0] % 3);
  terrain->Load(2);
  terrain->Load(5);
  terrain->Release();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  vkfuzz::Seeds files;
  vkfuzz::AddSampleFiles(files, ".rst");
  for (const auto& [name, bytes] : files.items()) {
    vkfuzz::Bytes input{1};
    input.insert(input.end(), bytes.begin(), bytes.end());
    seeds.Add(name, input);
  }
}

}  // namespace
