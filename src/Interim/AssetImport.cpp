// Stand-in for the glTF importer until it is built: no mod supplies a model.
#include "Port/Mods/Gltf.h"

namespace Port {

const std::vector<std::uint8_t>* LoadGltfAsset(const std::string& /*fileName*/, const GltfFindFile& /*findFile*/) {
  return nullptr;
}

void ClearGltfCache() {}

}  // namespace Port
