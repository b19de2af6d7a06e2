// The map layer file ".man": its raw layers (zeros here: they are only
// copied) followed by the run-length layers, which are the input.
#include <string>

#include "Game/Terrain/Terrain.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(MapLayers, 0)

namespace {

constexpr std::size_t kRawBytes = 5 * Terrain::kLayerSize + Terrain::kBlockLayerSize;

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  static std::string file;
  file.assign(kRawBytes, '\0');
  file.append(reinterpret_cast<const char*>(data), size);
  vkfuzz::ServeFiles({{"fuzz.man", file}});
  Terrain* terrain = Terrain::GetInstance();
  terrain->SetMap("fuzz", 1);
  if (terrain->Load(0) > 0) terrain->Load(1);
  terrain->Release();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  for (int game : {0, 1}) {
    const std::string name = samplepack::SampleMapNames(game).front();
    vkfuzz::Bytes bytes = samplepack::MapLayerFile(samplepack::MakeSampleMap(game, name));
    if (bytes.size() <= kRawBytes) continue;
    seeds.Add(std::to_string(game) + "-" + name, vkfuzz::Bytes(bytes.begin() + kRawBytes, bytes.end()));
  }
}

}  // namespace
