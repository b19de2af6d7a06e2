// The materials as the game's faces use them (flags from the name's tags
// and doubleSided, the base colour and its image), and the vertex table:
// the game model's vertices, one for each distinct vertex of a mesh node.
#include <cstring>
#include <string>
#include <unordered_map>

#include "Port/Mods/GltfDocument.h"

namespace Port {

// Turns the JSON materials into flags, a colour factor and an image number, and flattens the
// meshes the scene uses into one vertex table. Both functions clear their results first, so they
// can run again on the same document. The material reader needs only the parsed JSON, while the
// table builder needs the scene's node order and the meshes filled in beforehand. Table rows
// follow that node order, and a remap list per node and primitive leads from a primitive's own
// vertex number to its row.
void ReadGltfMaterials(GltfDocument& document) {
  document.materials.clear();
  const rapidjson::Value* materials = JsonMember(document.json, "materials");
  if (!materials || !materials->IsArray()) return;
  const rapidjson::Value* textures = JsonMember(document.json, "textures");
  // Stays 0 when there is no texture array, so the range check below fails before textures could
  // be dereferenced as null.
  const rapidjson::SizeType textureCount = textures && textures->IsArray() ? textures->Size() : 0;
  document.materials.reserve(materials->Size());
  for (const rapidjson::Value& element : materials->GetArray()) {
    GltfMaterial material;
    std::string name = JsonString(element, "name");
    // Only ASCII letters are lowered, which lets a name such as "Wall[NoHit]" match its tag.
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (name.find("[kill]") != std::string::npos) material.flags = kGltfFaceKill;
    if (name.find("[nohit]") != std::string::npos) material.flags |= kGltfFaceNotHit;
    const rapidjson::Value* doubleSided = JsonMember(element, "doubleSided");
    if (doubleSided && doubleSided->IsTrue()) material.flags |= kGltfFaceTwoSided;
    if (const rapidjson::Value* pbr = JsonMember(element, "pbrMetallicRoughness")) {
      if (const rapidjson::Value* factor = JsonMember(*pbr, "baseColorFactor")) ReadJsonFloats(*factor, material.factor, 4);
      const rapidjson::Value* texture = JsonMember(*pbr, "baseColorTexture");
      const rapidjson::Value* index = texture ? JsonMember(*texture, "index") : nullptr;
      if (index && index->IsNumber()) {
        const std::int32_t t = JsonInt(*texture, "index", -1);
        // The path is material to texture to image: index 2 with textures[2].source 5 gives image
        // 5.
        if (t >= 0 && static_cast<rapidjson::SizeType>(t) < textureCount) {
          const rapidjson::Value& chosen = (*textures)[static_cast<rapidjson::SizeType>(t)];
          const rapidjson::Value* source = JsonMember(chosen, "source");
          material.image = source && source->IsNumber() ? JsonInt(chosen, "source", -1) : -1;
        }
      }
    }
    // Pushed even when nothing was found in it, because primitives refer to materials by position.
    document.materials.push_back(material);
  }
}

void BuildVertexTable(GltfDocument& document) {
  document.vertexTable.clear();
  document.vertexRemap.clear();
  std::unordered_map<std::string, std::uint32_t> welded;
  std::string key;
  for (std::int32_t n : document.sceneNodes) {
    const std::int32_t m = document.nodes[n].mesh;
    if (m < 0 || static_cast<std::size_t>(m) >= document.meshes.size()) continue;
    welded.clear();  // vertices weld within one node only
    const std::vector<GltfPrimitive>& primitives = document.meshes[m].primitives;
    for (std::uint32_t k = 0; k < primitives.size(); ++k) {
      const GltfPrimitive& primitive = primitives[k];
      const std::size_t count = primitive.positions.size() / 3;
      // Keyed by node as well as primitive, since two nodes sharing a mesh each get their own
      // rows.
      std::vector<std::uint32_t>& remap = document.vertexRemap[{n, k}];
      remap.assign(count, 0);
      if (primitive.positions.size() < 3) continue;
      const bool skinned = !primitive.joints.empty();
      for (std::size_t i = 0; i < count; ++i) {
        // The key is the vertex's bytes as stored, so -0.0 and 0.0 differ.
        key.assign(reinterpret_cast<const char*>(&primitive.positions[3 * i]), 12);
        // Indexing by 3 * i and 4 * i relies on ReadPrimitive having matched these arrays to the
        // position count. Texture coordinates stay out of the key, so vertices that differ only
        // there share a row.
        for (const std::vector<float>& target : primitive.targets)
          key.append(reinterpret_cast<const char*>(&target[3 * i]), 12);
        if (skinned) {
          key.append(reinterpret_cast<const char*>(&primitive.joints[4 * i]), 16);
          key.append(reinterpret_cast<const char*>(&primitive.weights[4 * i]), 16);
        }
        const auto next = static_cast<std::uint32_t>(document.vertexTable.size());
        // The row number is taken before the push, so it is the new row's index if the key is new.
        // Vertices A, B, A on an empty table give remap 0, 1, 0 and two rows.
        const auto [at, added] = welded.try_emplace(key, next);
        if (added) document.vertexTable.push_back({n, k, static_cast<std::int32_t>(i)});
        remap[i] = at->second;
      }
    }
  }
}

}  // namespace Port
