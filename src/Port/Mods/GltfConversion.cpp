// The conversion pipeline of a glTF model: the container, scene, meshes,
// skins, materials and animations, the limits of the game's model form,
// the faces and the model file, the texture and every animation baked;
// one summary or error line a file, and the cache of the results.
#include "Port/Mods/GltfConversion.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

#include "Port/Mods/GltfDocument.h"
#include "Port/Mods/ModelWriter.h"
#include "Port/Package/DataInstall.h"

namespace Port {
namespace {

std::map<std::string, std::unique_ptr<GltfConversion>>& Cache() {
  static std::map<std::string, std::unique_ptr<GltfConversion>> cache;
  return cache;
}

// The bytes of baked animations the cache's records hold; with the cache.
std::uint64_t g_bakedBytes = 0;

// The files whose last conversion failed, by path, with their size and
// time then, under a lock of their own: the Mods window reads them every
// frame and never waits for a conversion. They outlive the cache, which
// every indexing of the data empties (opening the Mods window too), and
// count while the file is what failed.
struct FailedFile {
  std::string error;
  std::string stamp;
};
std::mutex g_failuresLock;
std::map<std::string, FailedFile> g_failures;

// A file's size and modification time, empty when it cannot be read.
std::string FileStamp(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path file = Utf8Path(path);
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return "";
  const auto time = std::filesystem::last_write_time(file, ec);
  if (ec) return "";
  return std::to_string(size) + " " + std::to_string(static_cast<long long>(time.time_since_epoch().count()));
}

constexpr std::uint64_t kMegabyte = 1u << 20;

std::string Megabytes(std::uint64_t bytes) { return std::to_string((bytes + kMegabyte - 1) / kMegabyte); }

// A value as "%g" writes it; NaN without a sign, as every C library spells it.
std::string Number(double value) {
  if (std::isnan(value)) return "nan";
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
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

// The values accessor `index` holds by its JSON ("count" × components);
// 0 for one that is missing or that its reader refuses anyway.
std::uint64_t AccessorValues(const GltfDocument& document, std::int32_t index) {
  const rapidjson::Value* accessors = JsonMember(document.json, "accessors");
  if (!accessors || !accessors->IsArray() || index < 0 || static_cast<rapidjson::SizeType>(index) >= accessors->Size())
    return 0;
  const rapidjson::Value& accessor = (*accessors)[static_cast<rapidjson::SizeType>(index)];
  const std::int32_t count = JsonInt(accessor, "count", 0);
  if (count <= 0) return 0;
  const auto components = static_cast<std::uint64_t>(GltfComponentCount(JsonString(accessor, "type")));
  return static_cast<std::uint64_t>(count) * components;
}

// An index member ("POSITION", "indices"): a number >= 0, as the mesh reader takes it.
bool IndexMember(const rapidjson::Value& object, const char* name, std::int32_t& index) {
  const rapidjson::Value* member = JsonMember(object, name);
  if (!member || !member->IsNumber() || member->GetDouble() < 0) return false;
  index = JsonInt(object, name, -1);
  return true;
}

// The vertices and triangles the scene's mesh nodes would hold (a mesh
// used by two nodes counts twice, as the model would hold it twice), from
// the accessors' counts before any mesh is read, so that neither the reads
// nor the vertex table nor the faces of a model the game cannot hold are
// ever made.
bool CountScene(const GltfDocument& document, std::string& why) {
  const rapidjson::Value* meshes = JsonMember(document.json, "meshes");
  if (!meshes || !meshes->IsArray()) return true;  // the mesh reader says so
  struct Counts {
    bool counted = false;
    std::uint64_t vertices = 0, triangles = 0;
  };
  std::vector<Counts> counts(meshes->Size());
  std::uint64_t vertices = 0, triangles = 0;
  for (std::int32_t n : document.sceneNodes) {
    const std::int32_t m = document.nodes[n].mesh;
    if (m < 0 || static_cast<std::size_t>(m) >= counts.size()) continue;
    Counts& mesh = counts[static_cast<std::size_t>(m)];
    if (!mesh.counted) {
      mesh.counted = true;
      const rapidjson::Value* primitives = JsonMember((*meshes)[static_cast<rapidjson::SizeType>(m)], "primitives");
      if (primitives && primitives->IsArray()) {
        for (const rapidjson::Value& primitive : primitives->GetArray()) {
          const rapidjson::Value* mode = JsonMember(primitive, "mode");
          if (mode && mode->IsNumber() && mode->GetDouble() != 4) continue;
          const rapidjson::Value* attributes = JsonMember(primitive, "attributes");
          std::int32_t position = -1, indices = -1;
          if (!attributes || !IndexMember(*attributes, "POSITION", position)) continue;
          const std::uint64_t corners = AccessorValues(document, position) / 3;
          mesh.vertices += corners;
          const bool indexed = IndexMember(primitive, "indices", indices);
          mesh.triangles += (indexed ? AccessorValues(document, indices) : corners) / 3;
        }
      }
    }
    vertices += mesh.vertices;
    triangles += mesh.triangles;
  }
  if (vertices > kGltfMaxSceneVertices) {
    why = std::to_string(vertices) + " vertices in the scene's meshes (one set for each node that uses a mesh); " +
          "the game takes at most " + std::to_string(kGltfMaxSceneVertices) + " (Blender: Decimate)";
    return false;
  }
  if (triangles > kGltfMaxTriangles) {
    why = std::to_string(triangles) + " triangles; the game draws at most " + std::to_string(kGltfMaxTriangles) +
          " per model (Blender: Decimate)";
    return false;
  }
  return true;
}

// The texture coordinates and shape keys of the scene's meshes are numbers.
bool CheckValues(const GltfDocument& document, std::string& why) {
  std::vector<bool> seen(document.meshes.size(), false);
  for (std::int32_t n : document.sceneNodes) {
    const std::int32_t m = document.nodes[n].mesh;
    if (m < 0 || static_cast<std::size_t>(m) >= document.meshes.size() || seen[m]) continue;
    seen[m] = true;
    for (const GltfPrimitive& primitive : document.meshes[m].primitives) {
      for (float value : primitive.texcoords) {
        if (!std::isfinite(value)) {
          why = "a texture coordinate of " + Number(value) + " (texture coordinates must be numbers)";
          return false;
        }
      }
      for (const std::vector<float>& target : primitive.targets) {
        for (float value : target) {
          if (!std::isfinite(value)) {
            why = "a shape key that moves a vertex by " + Number(value) + " (shape keys must be numbers)";
            return false;
          }
        }
      }
    }
  }
  return true;
}

// The rest points, in game units: numbers, and within kGltfMaxVertexMetres.
bool CheckPoints(const std::vector<float>& points, std::string& why) {
  const float bound = kGltfMaxVertexMetres * 128.0f;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (std::fabs(points[i]) <= bound) continue;  // false for NaN too
    why = "vertex " + std::to_string(i / 3) + " lies at " + Number(points[i] / 128.0f) +
          " m (a model's vertices are numbers within " + Number(kGltfMaxVertexMetres) + " m of its origin)";
    return false;
  }
  return true;
}

// The baked animations' memory and work, for this model and beside the
// models the cache holds, before any is baked.
bool CheckBakes(const GltfDocument& document, std::uint64_t& bytes, std::string& why) {
  bytes = 0;
  std::uint64_t steps = 0;
  for (const GltfAnimation& animation : document.animations) {
    const std::int32_t frames = GltfBakeFrames(animation);
    if (frames == 0) continue;  // the bake says so
    bytes += GltfBakeBytes(document, frames);
    steps += GltfBakeSteps(document, animation, frames);
  }
  if (bytes > kGltfMaxBakedBytes) {
    why = "its animations would take " + Megabytes(bytes) + " MB baked; a model's animations take at most " +
          Megabytes(kGltfMaxBakedBytes) + " MB (fewer vertices, or shorter animations)";
    return false;
  }
  if (steps > GltfBakeStepLimit()) {
    why = "its animations would take " + std::to_string(steps) +
          " steps to bake (frames of its nodes, vertices, channels and joints); at most " +
          std::to_string(GltfBakeStepLimit()) + " are baked for one model (fewer nodes, or shorter animations)";
    return false;
  }
  if (g_bakedBytes + bytes > kGltfMaxBakedBytes) {
    why = "its animations would take " + Megabytes(bytes) + " MB baked beside the " + Megabytes(g_bakedBytes) +
          " MB of the models converted before; the glTF models' animations take at most " +
          Megabytes(kGltfMaxBakedBytes) + " MB in all";
    return false;
  }
  return true;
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
  std::string why;
  if (!ReadGltfFile(document) || !ReadGltfBuffers(document) || !ReadGltfNodes(document)) return failWithDocument();
  if (!CountScene(document, why)) return fail(why);
  if (!ReadGltfMeshes(document) || !ReadGltfSkins(document)) return failWithDocument();
  ReadGltfMaterials(document);
  if (!ReadGltfAnimations(document)) return failWithDocument();
  if (document.name.size() > kGltfMaxModelName)
    return fail("the name is longer than 27 characters (the model's texture name holds 27)");
  if (!CheckValues(document, why)) return fail(why);
  BuildVertexTable(document);
  std::uint64_t bakedBytes = 0;
  if (!CheckBakes(document, bakedBytes, why)) return fail(why);

  std::vector<float> points;
  {
    GltfPose pose;
    ResetPose(document, pose);
    ComputeWorldMatrices(document, pose);
    ComputePosePoints(document, pose, points);
  }
  if (points.size() < 3) return fail("no triangles in the scene (meshes in the scene's nodes are read)");
  if (!CheckPoints(points, why)) return fail(why);

  ModelFileData model;
  model.texture = document.name;
  std::int32_t clamped = 0;
  BuildFaces(document, model.faces, clamped);  // no more than kGltfMaxTriangles: CountScene counted them

  auto texture = std::make_shared<std::vector<std::uint8_t>>();
  std::string note;
  if (!ReadGltfTexture(document, *texture, note)) return failWithDocument();
  conversion.texture = std::move(texture);

  model.vertices.resize(points.size() / 3);
  for (std::size_t v = 0; v < model.vertices.size(); ++v)
    model.vertices[v] = {points[3 * v], points[3 * v + 1], points[3 * v + 2]};
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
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
  g_bakedBytes += bakedBytes;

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
    for (const std::string& note : document.notes)
      std::fprintf(stderr, "veldrakken: glTF: %s: %s\n", FileNameOf(path).c_str(), note.c_str());
    if (!converted) {
      // A failed record holds its reason alone.
      conversion->model.reset();
      conversion->texture.reset();
      conversion->animations.clear();
      std::fprintf(stderr, "veldrakken: glTF: error: %s: %s\n", FileNameOf(path).c_str(), conversion->error.c_str());
      const std::string stamp = FileStamp(path);
      std::lock_guard<std::mutex> failures(g_failuresLock);
      g_failures[path] = {conversion->error, stamp};
    } else {
      std::fprintf(stderr, "veldrakken: glTF: %s: %s\n", FileNameOf(path).c_str(), summary.c_str());
      std::lock_guard<std::mutex> failures(g_failuresLock);
      g_failures.erase(path);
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
  g_bakedBytes = 0;
}

std::vector<GltfFailure> GltfFailures() {
  std::vector<std::pair<std::string, FailedFile>> failed;
  {
    std::lock_guard<std::mutex> failures(g_failuresLock);
    failed.assign(g_failures.begin(), g_failures.end());
  }
  std::vector<GltfFailure> out;
  for (const auto& [path, file] : failed) {
    if (FileStamp(path) == file.stamp && !file.stamp.empty()) out.push_back({path, file.error});
  }
  return out;
}

}  // namespace Port
