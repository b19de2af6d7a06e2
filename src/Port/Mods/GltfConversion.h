#pragma once
// A mod's glTF model converted once into the game's model, texture and
// vertex animations, and the cache of the conversions by file.

#include <map>
#include <mutex>
#include <string>

#include "Port/Mods/Gltf.h"

namespace Port {

struct GltfConversion {
  std::string error;  // empty when the conversion succeeded
  GltfBytes model;    // the ".3dn" file; null after a failure
  GltfBytes texture;  // the ".tga" file
  std::map<std::string, GltfBytes> animations;  // ".ani" files by unique name
};

// The most triangles a game model holds and the longest model name (its
// texture name field holds 27 characters).
inline constexpr std::size_t kGltfMaxTriangles = 21845;
inline constexpr std::size_t kGltfMaxModelName = 27;

// Serialises conversions and the cache; ConvertGltfModel runs with it held.
std::mutex& GltfConversionMutex();

// The conversion of model.glb (else model.gltf) as findFile finds it: from
// the cache, or converted now, stored and logged once. Null when the model
// has no glTF file.
const GltfConversion* ConvertGltfModel(const std::string& model, const GltfFindFile& findFile);

}  // namespace Port
