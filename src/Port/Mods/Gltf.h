#pragma once
// What the file manager uses of the glTF importer: game models, textures
// and animations made from mods' glTF files, for names the data lacks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Port {

// A bare file name -> the full path the file index holds for it, empty when none.
using GltfFindFile = std::function<std::string(const std::string&)>;

using GltfBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The bytes for "name.3dn", "name.tga" or "model_animation.ani" converted
// from the model's glTF file, or null. The bytes are shared with the
// importer's cache: they stay valid for as long as the caller keeps them,
// also after ClearGltfCache.
GltfBytes LoadGltfAsset(const std::string& fileName, const GltfFindFile& findFile);

// Empties the cache of converted models: the next request converts anew.
void ClearGltfCache();

// A glTF file whose last conversion failed, and why (the text of its error
// line), while the file is as it was then; a conversion of it that
// succeeds, or a change of the file, takes it off the list.
struct GltfFailure {
  std::string path;
  std::string error;
};
std::vector<GltfFailure> GltfFailures();

}  // namespace Port
