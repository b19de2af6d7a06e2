#pragma once
// A mod's glTF model converted once into the game's model, texture and
// vertex animations, and the cache of the conversions by file.

#include <cstdint>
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
// The vertices of the scene's meshes, counted once for each node that uses
// a mesh, that a conversion takes at most: far more than the game draws.
inline constexpr std::uint64_t kGltfMaxSceneVertices = 1u << 20;
// Where a model's vertices may lie, in metres from its origin: 2^24 game
// units, beyond which a float of the model file no longer tells one game
// unit from the next.
inline constexpr float kGltfMaxVertexMetres = 131072.0f;
// The baked animations all the models in the cache hold together at most,
// in bytes (a model's own are held to the same).
inline constexpr std::uint64_t kGltfMaxBakedBytes = 256u << 20;

// Serialises conversions and the cache; ConvertGltfModel runs with it held.
std::mutex& GltfConversionMutex();

// The conversion of model.glb (else model.gltf) as findFile finds it: from
// the cache, or converted now, stored and logged once. Null when the model
// has no glTF file.
const GltfConversion* ConvertGltfModel(const std::string& model, const GltfFindFile& findFile);

}  // namespace Port
