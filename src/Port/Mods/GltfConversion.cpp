// The conversion pipeline of a glTF model: the container, scene, meshes,
// skins, materials and animations, the limits of the game's model form,
// the faces and the model file, the texture and every animation baked;
// one summary or error line a file, and the cache of the results.
#include "Port/Mods/GltfConversion.h"

#include <cstdio>
#include <memory>
#include <new>

#include "Port/Mods/GltfDocument.h"
#include "Port/Mods/ModelWriter.h"

namespace Port {
namespace {

std::map<std::string, std::unique_ptr<GltfConversion>>& Cache() {
  static std::map<std::string, std::unique_ptr<GltfConversion>> cache;
  return cache;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The faces of every mesh node of the scene: glTF's corners a, b, c stored
// as a, c, b, with their texture coordinates × 255 and their material's flags.
void BuildFaces(const GltfDocument& document, std::vector<ModelFileFace>& faces, std::int32_t& clamped) {
  for (std::int32_t n : document.sceneNodes) {
    const std::int32_t m = document.nodes[n].mesh;
    if (m < 0 || static_cast<std::size_t>(m) >= document.meshes.size()) continue;
    const std::vector<GltfPrimitive>& primitives = document.meshes[m].primitives;
    for (std::uint32_t k = 0; k < primitives.size(); ++k) {
      const GltfPrimitive& primitive = primitives[k];
      const std::vector<std::uint32_t>& remap = document.vertexRemap.at({n, k});
      const std::uint32_t flags =
          primitive.material >= 0 && static_cast<std::size_t>(primitive.material) < document.materials.size()
              ? document.materials[primitive.material].flags
              : 0;
      const std::vector<std::uint32_t>& indices = primitive.indices;
      for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        ModelFileFace face;
        const std::uint32_t corners[3] = {indices[i], indices[i + 2], indices[i + 1]};
        for (int c = 0; c < 3; ++c) {
          face.corners[c] = remap[corners[c]];
          face.texCoords[2 * c] = GltfToInt16(255.0f * primitive.texcoords[2 * corners[c]], clamped);
          face.texCoords[2 * c + 1] = GltfToInt16(255.0f * primitive.texcoords[2 * corners[c] + 1], clamped);
        }
        face.flags = flags;
        faces.push_back(face);
      }
    }
  }
}

// Steps 3 onwards; false with the reason in conversion.error.
bool Convert(GltfDocument& document, GltfConversion& conversion, std::string& summary) {
  auto failWithDocument = [&] {
    conversion.error = document.error;
    return false;
  };
  auto fail = [&](std::string why) {
    conversion.error = std::move(why);
    return false;
  };
  if (!ReadGltfFile(document) || !ReadGltfBuffers(document) || !ReadGltfNodes(document) ||
      !ReadGltfMeshes(document) || !ReadGltfSkins(document))
    return failWithDocument();
  ReadGltfMaterials(document);
  if (!ReadGltfAnimations(document)) return failWithDocument();
  if (document.name.size() > kGltfMaxModelName)
    return fail("the name is longer than 27 characters (the model's texture name holds 27)");
  BuildVertexTable(document);

  std::vector<float> points;
  {
    GltfPose pose;
    ResetPose(document, pose);
    ComputeWorldMatrices(document, pose);
    ComputePosePoints(document, pose, points);
  }
  if (points.size() < 3) return fail("no triangles in the scene (meshes in the scene's nodes are read)");

  ModelFileData model;
  model.texture = document.name;
  std::int32_t clamped = 0;
  BuildFaces(document, model.faces, clamped);
  if (model.faces.size() > kGltfMaxTriangles)
    return fail(std::to_string(model.faces.size()) + " triangles; the game draws at most " +
                std::to_string(kGltfMaxTriangles) + " per model (Blender: Decimate)");

  auto texture = std::make_shared<std::vector<std::uint8_t>>();
  std::string note;
  if (!ReadGltfTexture(document, *texture, note)) return failWithDocument();
  conversion.texture = std::move(texture);

  model.vertices.resize(points.size() / 3);
  for (std::size_t v = 0; v < model.vertices.size(); ++v)
    model.vertices[v] = {points[3 * v], points[3 * v + 1], points[3 * v + 2]};
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  std::string why;
  if (!WriteModelFile(model, *bytes, &why)) return fail(why);  // the limits above keep it from refusing

  std::string names;
  for (const GltfAnimation& animation : document.animations) {
    std::string name = animation.name;
    for (int k = 2; conversion.animations.count(name); ++k) name = animation.name + "_" + std::to_string(k);
    auto baked = std::make_shared<std::vector<std::uint8_t>>();
    if (!BakeAnimation(document, animation, clamped, *baked, why)) return fail(why);
    conversion.animations.emplace(name, std::move(baked));
    names += (names.empty() ? "" : ", ") + name;
  }
  conversion.model = std::move(bytes);

  char counts[96];
  std::snprintf(counts, sizeof counts, "%zu points, %zu faces, %zu animations", model.vertices.size(),
                model.faces.size(), conversion.animations.size());
  summary = counts;
  summary += " (" + (names.empty() ? std::string("none") : names) + "), " + note;
  if (clamped != 0) summary += "; some values out of the game's range were clamped (positions within +-4096 units = 32 m)";
  return true;
}

}  // namespace

std::mutex& GltfConversionMutex() {
  static std::mutex mutex;
  return mutex;
}

const GltfConversion* ConvertGltfModel(const std::string& model, const GltfFindFile& findFile) {
  std::string path = findFile(model + ".glb");
  if (path.empty()) path = findFile(model + ".gltf");
  if (path.empty()) return nullptr;
  auto& cache = Cache();
  if (auto it = cache.find(path); it != cache.end()) return it->second.get();

  auto conversion = std::make_unique<GltfConversion>();
  std::string summary;
  {
    GltfDocument document;
    document.path = path;
    document.name = model;
    document.findFile = findFile;
    bool converted = false;
    try {
      converted = Convert(document, *conversion, summary);
    } catch (const std::bad_alloc&) {
      conversion->error = "not enough memory for the glTF file";
    }
    if (!converted) {
      // A failed record holds its reason alone.
      conversion->model.reset();
      conversion->texture.reset();
      conversion->animations.clear();
      std::fprintf(stderr, "veldrakken: glTF: error: %s: %s\n", FileNameOf(path).c_str(), conversion->error.c_str());
    } else {
      std::fprintf(stderr, "veldrakken: glTF: %s: %s\n", FileNameOf(path).c_str(), summary.c_str());
    }
  }
  return cache.emplace(path, std::move(conversion)).first->second.get();
}

GltfBytes LoadGltfAsset(const std::string& fileName, const GltfFindFile& findFile) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return nullptr;
  const std::string base = fileName.substr(0, dot), ext = fileName.substr(dot + 1);
  if (ext != "3dn" && ext != "tga" && ext != "ani") return nullptr;

  std::lock_guard<std::mutex> lock(GltfConversionMutex());
  if (ext != "ani") {
    const GltfConversion* record = ConvertGltfModel(base, findFile);
    if (!record || !record->error.empty()) return nullptr;
    return ext == "3dn" ? record->model : record->texture;
  }
  // "a_b_c.ani": the animation b_c of model a, unless a model a_b has a
  // good conversion (then its animation c).
  for (std::size_t split = base.rfind('_'); split != std::string::npos && split != 0;
       split = base.rfind('_', split - 1)) {
    const std::string model = base.substr(0, split);
    const GltfConversion* record = ConvertGltfModel(model, findFile);
    if (!record || !record->error.empty()) continue;
    const std::string animation = base.substr(split + 1);
    if (auto it = record->animations.find(animation); it != record->animations.end()) return it->second;
    std::fprintf(stderr, "veldrakken: glTF: %s has no animation \"%s\"\n", model.c_str(), animation.c_str());
    return nullptr;
  }
  return nullptr;
}

void ClearGltfCache() {
  std::lock_guard<std::mutex> lock(GltfConversionMutex());
  Cache().clear();
}

}  // namespace Port
