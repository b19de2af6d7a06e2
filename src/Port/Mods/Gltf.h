#pragma once
// What the file manager uses of the glTF importer: game models, textures
// and animations made from mods' glTF files, for names the data lacks.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Port {

// A bare file name -> the full path the file index holds for it, empty when none.
using GltfFindFile = std::function<std::string(const std::string&)>;

// The bytes for "name.3dn", "name.tga" or "model_animation.ani" converted
// from a mod's glTF model, or null. The bytes belong to the importer's cache
// and stay valid until ClearGltfCache.
const std::vector<std::uint8_t>* LoadGltfAsset(const std::string& fileName, const GltfFindFile& findFile);

// Empties the cache of converted models; bytes handed out before are gone.
void ClearGltfCache();

}  // namespace Port
