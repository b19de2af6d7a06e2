// glTF documents put together in code, and the rigged sample model made
// with them.
#include <cstring>

#include "SamplePack.h"

namespace samplepack {

namespace {

std::size_t ComponentCount(const std::string& type) {
  if (type == "VEC2") return 2;
  if (type == "VEC3") return 3;
  if (type == "VEC4" || type == "MAT2") return 4;
  if (type == "MAT3") return 9;
  if (type == "MAT4") return 16;
  return 1;
}

}  // namespace

int GltfBuilder::Accessor(const void* data, std::size_t bytes, std::size_t count, std::uint32_t componentType,
                          const std::string& type, bool normalized) {
  const int view = View(Bytes(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + bytes));
  std::string accessor = "{\"bufferView\": " + std::to_string(view) +
                         ", \"componentType\": " + std::to_string(componentType) +
                         ", \"count\": " + std::to_string(count / ComponentCount(type)) + ", \"type\": \"" + type + "\"";
  if (normalized) accessor += ", \"normalized\": true";
  accessors_.push_back(accessor + "}");
  return static_cast<int>(accessors_.size() - 1);
}

int GltfBuilder::Floats(const std::vector<float>& values, const std::string& type) {
  return Accessor(values.data(), values.size() * 4, values.size(), 5126, type, false);
}
int GltfBuilder::UnsignedBytes(const std::vector<std::uint8_t>& values, const std::string& type, bool normalized) {
  return Accessor(values.data(), values.size(), values.size(), 5121, type, normalized);
}
int GltfBuilder::UnsignedShorts(const std::vector<std::uint16_t>& values, const std::string& type, bool normalized) {
  return Accessor(values.data(), values.size() * 2, values.size(), 5123, type, normalized);
}
int GltfBuilder::UnsignedInts(const std::vector<std::uint32_t>& values, const std::string& type) {
  return Accessor(values.data(), values.size() * 4, values.size(), 5125, type, false);
}

int GltfBuilder::View(const Bytes& bytes) {
  // The values are written as the machine holds them: little-endian here
  // and on Windows.
  buffer_.resize((buffer_.size() + 3) & ~std::size_t{3}, 0);
  views_.push_back("{\"buffer\": 0, \"byteOffset\": " + std::to_string(buffer_.size()) +
                   ", \"byteLength\": " + std::to_string(bytes.size()) + "}");
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return static_cast<int>(views_.size() - 1);
}

GltfBuilder& GltfBuilder::Set(const std::string& name, const std::string& json) {
  for (auto& member : members_) {
    if (member.first == name) {
      member.second = json;
      return *this;
    }
  }
  members_.emplace_back(name, json);
  return *this;
}

std::string GltfBuilder::Json(const std::string& bufferUri) const {
  std::string json = "{\n  \"asset\": {\"version\": \"2.0\", \"generator\": \"veldrakken-samplepack\"}";
  for (const auto& [name, value] : members_) json += ",\n  \"" + name + "\": " + value;
  auto list = [&json](const char* name, const std::vector<std::string>& items) {
    if (items.empty()) return;
    json += ",\n  \"" + std::string(name) + "\": [\n    ";
    for (std::size_t i = 0; i < items.size(); ++i) json += (i ? ",\n    " : "") + items[i];
    json += "\n  ]";
  };
  if (!buffer_.empty()) {
    json += ",\n  \"buffers\": [{";
    if (!bufferUri.empty()) json += "\"uri\": \"" + bufferUri + "\", ";
    json += "\"byteLength\": " + std::to_string(buffer_.size()) + "}]";
  }
  list("bufferViews", views_);
  list("accessors", accessors_);
  return json + "\n}\n";
}

Bytes GltfBuilder::Glb() const {
  std::vector<GlbChunk> chunks = {GlbJson(Json())};
  if (!buffer_.empty()) chunks.push_back(GlbBin(buffer_));
  return GlbFile(chunks);
}

Bytes GltfBuilder::Embedded() const {
  const std::string json = Json(buffer_.empty() ? std::string() : GltfDataUri(buffer_));
  return Bytes(json.begin(), json.end());
}

Bytes SampleRiggedGlb() {
  GltfBuilder gltf;
  // The bar: 0.2 m wide, from the lower joint up 2 m; its lower half moves
  // with the lower joint and blends into the upper one at 1 m.
  const int lowerPositions = gltf.Floats({-0.1f, 0, 0, 0.1f, 0, 0, 0.1f, 1, 0, -0.1f, 1, 0}, "VEC3");
  const int lowerUv = gltf.Floats({0, 1, 1, 1, 1, 0.5f, 0, 0.5f}, "VEC2");
  const int lowerJoints = gltf.UnsignedBytes({0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}, "VEC4");
  const int lowerWeights =
      gltf.UnsignedBytes({255, 0, 0, 0, 255, 0, 0, 0, 128, 127, 0, 0, 128, 127, 0, 0}, "VEC4", true);
  const int quadIndices = gltf.UnsignedShorts({0, 1, 2, 0, 2, 3}, "SCALAR");
  const int upperPositions = gltf.Floats({-0.1f, 1, 0, 0.1f, 1, 0, 0.1f, 2, 0, -0.1f, 2, 0}, "VEC3");
  const int upperUv = gltf.Floats({0, 0.5f, 1, 0.5f, 1, 0, 0, 0}, "VEC2");
  const int upperJoints = gltf.UnsignedShorts({0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}, "VEC4");
  const int upperWeights = gltf.Floats({0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}, "VEC4");
  const int inverseBind =
      gltf.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1},
                  "MAT4");
  // The eye: a triangle with two shape keys (open wider, lift).
  const int eyePositions = gltf.Floats({0, 0, 0, 0.2f, 0, 0, 0.1f, 0.2f, 0}, "VEC3");
  const int eyeWide = gltf.Floats({-0.05f, 0, 0, 0.05f, 0, 0, 0, 0.05f, 0}, "VEC3");
  const int eyeLift = gltf.Floats({0, 0.1f, 0, 0, 0.1f, 0, 0, 0.1f, 0}, "VEC3");
  const int image = gltf.View(GltfPlaceholderPng());
  // Animation keys and values.
  const int keys01 = gltf.Floats({0, 1}, "SCALAR");
  const int keysHalf = gltf.Floats({0, 0.5f, 1}, "SCALAR");
  const int bend = gltf.Floats({0, 0, 0, 1, 0, 0, 0.70710678f, 0.70710678f}, "VEC4");
  const int hop = gltf.Floats({0, 0, 0, 0, 0.25f, 0, 0, 0, 0}, "VEC3");
  // Cubic spline: in-tangent, value, out-tangent a key.
  const int sway = gltf.Floats({0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0}, "VEC3");
  const int blink = gltf.Floats({0, 0, 1, 0.5f, 0, 0}, "SCALAR");

  gltf.Set("scene", "0")
      .Set("scenes", "[{\"nodes\": [0]}]")
      .Set("nodes",
           "[\n    {\"name\": \"rig\", \"matrix\": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,-1,1], \"children\": [1, 2, 4]},\n"
           "    {\"name\": \"bar\", \"mesh\": 0, \"skin\": 0},\n"
           "    {\"name\": \"lower\", \"children\": [3]},\n"
           "    {\"name\": \"upper\", \"translation\": [0, 1, 0]},\n"
           "    {\"name\": \"eye\", \"mesh\": 1, \"translation\": [0.5, 1.5, 0],"
           " \"rotation\": [0, 0.38268343, 0, 0.92387953], \"scale\": [0.5, 0.5, 0.5]}\n  ]")
      .Set("meshes",
           "[\n    {\"primitives\": [\n"
           "      {\"attributes\": {\"POSITION\": " + std::to_string(lowerPositions) +
               ", \"TEXCOORD_0\": " + std::to_string(lowerUv) + ", \"JOINTS_0\": " + std::to_string(lowerJoints) +
               ", \"WEIGHTS_0\": " + std::to_string(lowerWeights) + "}, \"indices\": " + std::to_string(quadIndices) +
               ", \"material\": 0},\n"
           "      {\"attributes\": {\"POSITION\": " + std::to_string(upperPositions) +
               ", \"TEXCOORD_0\": " + std::to_string(upperUv) + ", \"JOINTS_0\": " + std::to_string(upperJoints) +
               ", \"WEIGHTS_0\": " + std::to_string(upperWeights) + "}, \"indices\": " + std::to_string(quadIndices) +
               ", \"material\": 0}]},\n"
           "    {\"weights\": [0, 0], \"primitives\": [{\"attributes\": {\"POSITION\": " +
               std::to_string(eyePositions) + "}, \"targets\": [{\"POSITION\": " + std::to_string(eyeWide) +
               "}, {\"POSITION\": " + std::to_string(eyeLift) + "}], \"material\": 1}]}\n  ]")
      .Set("skins", "[{\"joints\": [2, 3], \"inverseBindMatrices\": " + std::to_string(inverseBind) + "}]")
      .Set("materials",
           "[{\"name\": \"Bark [nohit]\", \"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": 0}}},"
           " {\"name\": \"Eye [kill]\", \"doubleSided\": true,"
           " \"pbrMetallicRoughness\": {\"baseColorFactor\": [0.9, 0.8, 0.1, 1]}}]")
      .Set("textures", "[{\"source\": 0}]")
      .Set("images", "[{\"bufferView\": " + std::to_string(image) + ", \"mimeType\": \"image/png\"}]");
  auto animation = [&](const char* name, int input, int output, const char* interpolation, int node,
                       const char* path) {
    return "{\"name\": \"" + std::string(name) + "\", \"samplers\": [{\"input\": " + std::to_string(input) +
           ", \"output\": " + std::to_string(output) + ", \"interpolation\": \"" + interpolation +
           "\"}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": " + std::to_string(node) +
           ", \"path\": \"" + path + "\"}}]}";
  };
  gltf.Set("animations", "[\n    " + animation("Bend", keys01, bend, "LINEAR", 3, "rotation") + ",\n    " +
                             animation("Hop", keysHalf, hop, "STEP", 2, "translation") + ",\n    " +
                             animation("Sway", keys01, sway, "CUBICSPLINE", 4, "scale") + ",\n    " +
                             animation("Blink", keysHalf, blink, "LINEAR", 4, "weights") + "\n  ]");
  return gltf.Glb();
}

}  // namespace samplepack
