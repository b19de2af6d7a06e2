// glTF documents put together in code, and the rigged sample model made
// with them.
#include <cmath>
#include <cstring>

#include "SamplePack.h"

namespace samplepack {

namespace {

// Anything not listed, "SCALAR" among them, counts as one component.
std::size_t ComponentCount(const std::string& type) {
  if (type == "VEC2") return 2;
  if (type == "VEC3") return 3;
  if (type == "VEC4" || type == "MAT2") return 4;
  if (type == "MAT3") return 9;
  if (type == "MAT4") return 16;
  return 1;
}

}  // namespace

// Here count is the number of single values, not of elements: 12 floats of type VEC3 give an
// accessor count of 4, so the values must fill whole elements. Each call makes a view of its own
// and copies the data into the buffer, so the caller's vector need not outlive it. The result is
// an accessor index, which is not interchangeable with the view index that View returns.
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

// Appends bytes to the one shared buffer and returns the index of a view over them; images use it
// directly, without an accessor.
int GltfBuilder::View(const Bytes& bytes) {
  // The values are written as the machine holds them: little-endian here
  // and on Windows.
  buffer_.resize((buffer_.size() + 3) & ~std::size_t{3}, 0);
  // The offset is taken after the padding above and before the bytes are added: a buffer of 5
  // bytes grows to 8 and the view starts at 8. The padding belongs to no view, so byteLength stays
  // exact.
  views_.push_back("{\"buffer\": 0, \"byteOffset\": " + std::to_string(buffer_.size()) +
                   ", \"byteLength\": " + std::to_string(bytes.size()) + "}");
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return static_cast<int>(views_.size() - 1);
}

// The value goes into the document verbatim, so it must be complete JSON. Setting a name again
// replaces its value but keeps its place. The asset, buffers, bufferViews and accessors members
// are left to Json, which writes them itself.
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

// Writes the state gathered so far without changing it, so one builder can give several forms.
// Without a bufferUri the buffer has no uri and stands for a GLB's binary chunk.
std::string GltfBuilder::Json(const std::string& bufferUri) const {
  std::string json = "{\n  \"asset\": {\"version\": \"2.0\", \"generator\": \"veldrakken-samplepack\"}";
  for (const auto& [name, value] : members_) json += ",\n  \"" + name + "\": " + value;
  auto list = [&json](const char* name, const std::vector<std::string>& items) {
    // glTF does not allow empty arrays at the top level, so a list without items is left out
    // altogether.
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

// The JSON chunk goes first, as the format requires. GlbBin may pad the binary chunk by up to 3
// bytes beyond the byteLength in the JSON, which glTF permits.
Bytes GltfBuilder::Glb() const {
  std::vector<GlbChunk> chunks = {GlbJson(Json())};
  if (!buffer_.empty()) chunks.push_back(GlbBin(buffer_));
  return GlbFile(chunks);
}

Bytes GltfBuilder::Embedded() const {
  const std::string json = Json(buffer_.empty() ? std::string() : GltfDataUri(buffer_));
  return Bytes(json.begin(), json.end());
}

// All data goes into the builder first, because the JSON set afterwards refers to it by the
// indices those calls return.
Bytes SampleRiggedGlb() {
  GltfBuilder gltf;
  // The bar: 0.2 m wide, from the lower joint up 2 m; its lower half moves
  // with the lower joint and blends into the upper one at 1 m.
  const int lowerPositions = gltf.Floats({-0.1f, 0, 0, 0.1f, 0, 0, 0.1f, 1, 0, -0.1f, 1, 0}, "VEC3");
  // glTF's v runs downwards: the foot of the bar has v = 1 and the joint at 1 m has 0.5, from
  // where the upper half continues to 0.
  const int lowerUv = gltf.Floats({0, 1, 1, 1, 1, 0.5f, 0, 0.5f}, "VEC2");
  // These are positions in the skin's joints list, not node numbers: 0 is node 2 and 1 is node 3.
  const int lowerJoints = gltf.UnsignedBytes({0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}, "VEC4");
  // Normalized bytes, so each vertex's weights must add up to 255: the two at the foot follow
  // joint 0 alone, and the two at 1 m split 128 and 127.
  const int lowerWeights =
      gltf.UnsignedBytes({255, 0, 0, 0, 255, 0, 0, 0, 128, 127, 0, 0, 128, 127, 0, 0}, "VEC4", true);
  // Both halves share these indices, since each primitive counts its own four vertices from 0.
  const int quadIndices = gltf.UnsignedShorts({0, 1, 2, 0, 2, 3}, "SCALAR");
  const int upperPositions = gltf.Floats({-0.1f, 1, 0, 0.1f, 1, 0, 0.1f, 2, 0, -0.1f, 2, 0}, "VEC3");
  const int upperUv = gltf.Floats({0, 0.5f, 1, 0.5f, 1, 0, 0, 0}, "VEC2");
  // The upper half holds its joints as shorts and its weights as floats, where the lower half uses
  // bytes for both, so one model exercises either encoding.
  const int upperJoints = gltf.UnsignedShorts({0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}, "VEC4");
  // The first two vertices repeat the seam at 1 m with weights of one half, close enough to the
  // lower half's 128/255 for the two halves to bend together.
  const int upperWeights = gltf.Floats({0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}, "VEC4");
  // Two matrices in column order, one for each joint in the skin's order. The first is the
  // identity; the second moves down by 1, undoing the upper joint's rest height. The rig node's
  // shift of -1 along z is not undone, so it reaches the bar through its joints.
  const int inverseBind =
      gltf.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1},
                  "MAT4");
  // The eye: a triangle with two shape keys (open wider, lift).
  const int eyePositions = gltf.Floats({0, 0, 0, 0.2f, 0, 0, 0.1f, 0.2f, 0}, "VEC3");
  // Shape keys hold offsets from the rest positions: the corner at x = 0.2 moves to 0.25 when this
  // key has full weight.
  const int eyeWide = gltf.Floats({-0.05f, 0, 0, 0.05f, 0, 0, 0, 0.05f, 0}, "VEC3");
  const int eyeLift = gltf.Floats({0, 0.1f, 0, 0, 0.1f, 0, 0, 0.1f, 0}, "VEC3");
  const int image = gltf.View(GltfPlaceholderPng());
  // Animation keys and values.
  const int keys01 = gltf.Floats({0, 1}, "SCALAR");
  const int keysHalf = gltf.Floats({0, 0.5f, 1}, "SCALAR");
  // Quaternions in x, y, z, w order: from no turn to 90 degrees about z, since 0.7071 is the sine
  // and cosine of 45 degrees.
  const int bend = gltf.Floats({0, 0, 0, 1, 0, 0, 0.70710678f, 0.70710678f}, "VEC4");
  const int hop = gltf.Floats({0, 0, 0, 0, 0.25f, 0, 0, 0, 0}, "VEC3");
  // Cubic spline: in-tangent, value, out-tangent a key.
  const int sway = gltf.Floats({0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0}, "VEC3");
  // Two weights for each of the three keys, one per shape key: (0, 0), (1, 0.5), (0, 0).
  const int blink = gltf.Floats({0, 0, 1, 0.5f, 0, 0}, "SCALAR");

  // Nodes are numbered by their place in the list: 0 rig, 1 bar, 2 lower, 3 upper, 4 eye. The
  // children, the skin's joints and the animations' targets use these numbers, so inserting or
  // reordering a node means changing them all.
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
  // Builds an animation of one sampler and one channel; input and output are accessor indices, and
  // node is a place in the nodes list above.
  auto animation = [&](const char* name, int input, int output, const char* interpolation, int node,
                       const char* path) {
    return "{\"name\": \"" + std::string(name) + "\", \"samplers\": [{\"input\": " + std::to_string(input) +
           ", \"output\": " + std::to_string(output) + ", \"interpolation\": \"" + interpolation +
           "\"}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": " + std::to_string(node) +
           ", \"path\": \"" + path + "\"}}]}";
  };
  // Between them the four cover each interpolation mode and each kind of target. An output must
  // suit its mode: Sway's two keys need six vectors, since a cubic spline stores three per key,
  // and its first value of 0.5 equals the eye's rest scale.
  gltf.Set("animations", "[\n    " + animation("Bend", keys01, bend, "LINEAR", 3, "rotation") + ",\n    " +
                             animation("Hop", keysHalf, hop, "STEP", 2, "translation") + ",\n    " +
                             animation("Sway", keys01, sway, "CUBICSPLINE", 4, "scale") + ",\n    " +
                             animation("Blink", keysHalf, blink, "LINEAR", 4, "weights") + "\n  ]");
  return gltf.Glb();
}

}  // namespace samplepack

namespace samplepack {

namespace {

// A box of 24 corners (four a side, each side the whole texture's
// u0..u1 range), 36 indices, appended to the lists.
void AddGltfBox(std::vector<float>& positions, std::vector<float>& uvs, std::vector<std::uint16_t>& indices,
                const float lo[3], const float hi[3], float u0, float u1) {
  // Sides 2k and 2k + 1 face -axis k and +axis k; each spans the two
  // axes after its own.
  for (int side = 0; side < 6; ++side) {
    // The axes are taken in cyclic order, so a cross b points along +axis; the winding below
    // relies on it. Side 3, for example, has axis y, a = z and b = x, and faces +y.
    const int axis = side / 2, a = (axis + 1) % 3, b = (axis + 2) % 3;
    const bool top = side % 2 == 1;
    // Taken before this side's corners are added, so that a second box in the same lists continues
    // after the first, at 24.
    const auto base = static_cast<std::uint16_t>(positions.size() / 3);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& corner : corners) {
      float p[3];
      p[axis] = top ? hi[axis] : lo[axis];
      p[a] = corner[0] > 0 ? hi[a] : lo[a];
      p[b] = corner[1] > 0 ? hi[b] : lo[b];
      positions.insert(positions.end(), {p[0], p[1], p[2]});
      // v is flipped because glTF's runs downwards: the low end of axis b gets the bottom edge of
      // the texture.
      uvs.insert(uvs.end(), {u0 + (u1 - u0) * corner[0], 1 - corner[1]});
    }
    // Wound outwards on either side.
    const std::uint16_t order[2][6] = {{0, 2, 1, 0, 3, 2}, {0, 1, 2, 0, 2, 3}};
    // Corners 0, 1, 2 run counter-clockwise seen from +axis, so the high side uses that order and
    // the low side the reverse.
    for (std::uint16_t k : order[top ? 1 : 0]) indices.push_back(static_cast<std::uint16_t>(base + k));
  }
}

// The first three arguments are accessor indices and the last is a place in the materials list.
std::string GltfMeshJson(int positions, int uvs, int indices, int material) {
  return "{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(positions) + ", \"TEXCOORD_0\": " +
         std::to_string(uvs) + "}, \"indices\": " + std::to_string(indices) + ", \"material\": " +
         std::to_string(material) + "}]}";
}

// A stripes texture of two colours (RGBA), 64 × 64, the stripes slanted.
Bytes StripesPng(std::uint32_t a, std::uint32_t b) {
  PngSpec spec;
  spec.width = 64;
  spec.height = 64;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Diagonal bands 8 pixels wide: (0, 0) falls in band 0 and takes b, (8, 0) in band 1 and
      // takes a. The pattern repeats every 16 pixels, so it joins up across the edges of the
      // 64-pixel image.
      const std::uint32_t c = ((x + y) / 8) % 2 ? a : b;
      // The colour is unpacked from its highest byte, so 0xE07020FF gives red E0, green 70, blue
      // 20 and alpha FF.
      for (int shift : {24, 16, 8, 0}) spec.samples.push_back(static_cast<std::uint16_t>((c >> shift) & 0xFF));
    }
  return PngFile(spec);
}

}  // namespace

Bytes SampleCreatureGlb(float length, int animations) {
  // As the game's boxes of a creature (a body along z, the head in front):
  // glTF's z is the game's negated, so the head lies towards -z.
  const float h = length * 0.35f, w = length * 0.15f;
  GltfBuilder gltf;
  std::vector<float> bodyPositions, bodyUvs, headPositions, headUvs;
  std::vector<std::uint16_t> bodyIndices, headIndices;
  // CharacterModel's body from -0.5 to 0.3 of the length along z becomes -0.3 to 0.5 here. A
  // length of 200 gives h = 70 and w = 30, hence y from 35 to 84 and z from -60 to 100.
  const float bodyLo[3] = {-w, h * 0.5f, -length * 0.3f}, bodyHi[3] = {w, h * 1.2f, length * 0.5f};
  AddGltfBox(bodyPositions, bodyUvs, bodyIndices, bodyLo, bodyHi, 0, 1);
  // The head about its own node at the front of the body's top.
  const float headLo[3] = {-w * 0.6f, -h * 0.3f, -length * 0.2f}, headHi[3] = {w * 0.6f, h * 0.3f, 0};
  // These coordinates are relative to the head's node at y = 1.2 h and z = -0.3 length, so the nod
  // turns about the neck. For a length of 200 the node sits at (0, 84, -60) and the head spans y
  // 63 to 105 and z -100 to -60, as CharacterModel's does.
  AddGltfBox(headPositions, headUvs, headIndices, headLo, headHi, 0, 1);
  const int body = gltf.Floats(bodyPositions, "VEC3"), bodyUv = gltf.Floats(bodyUvs, "VEC2");
  const int bodyIdx = gltf.UnsignedShorts(bodyIndices, "SCALAR");
  const int head = gltf.Floats(headPositions, "VEC3"), headUv = gltf.Floats(headUvs, "VEC2");
  const int headIdx = gltf.UnsignedShorts(headIndices, "SCALAR");
  const int image = gltf.View(StripesPng(0xE07020FFu, 0x301808FFu));

  // Animation k: the head nods (linear), the body bobs (step on odd k,
  // cubic spline on even k), each over 0.5 + k / 10 s.
  std::string list;
  for (int k = 0; k < animations; ++k) {
    const float t = 0.5f + 0.1f * static_cast<float>(k);
    // One set of times drives both the nod and the bob, which return to the rest pose at the last
    // key so that the animation can loop.
    const int keys = gltf.Floats({0, t / 2, t}, "SCALAR");
    const float nod = 0.2f + 0.02f * static_cast<float>(k);
    // A turn about x: nod is the sine of half the angle and the root gives the matching cosine,
    // keeping the quaternion at unit length. Animation 0 has 0.2, about 23 degrees. The root needs
    // nod below 1, which holds for k below 40.
    const int turn = gltf.Floats({0, 0, 0, 1, nod, 0, 0, std::sqrt(1 - nod * nod), 0, 0, 0, 1}, "VEC4");
    const float bob = length * 0.04f;
    const bool step = k % 2 == 1;
    // The step form has one vector per key. The cubic spline has three, in-tangent, value and
    // out-tangent, so bob stands in the fifth of nine vectors, the value of the middle key; the
    // zero tangents ease the motion in and out at each key.
    const int lift = step ? gltf.Floats({0, 0, 0, 0, bob, 0, 0, 0, 0}, "VEC3")
                          : gltf.Floats({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, bob, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0, 0, 0},
                                        "VEC3");
    // The first sampler names no interpolation and so takes glTF's default, LINEAR. Node 1 is the
    // head and node 0 the body; the head is the body's child, so it rides along with the bob.
    list += (k ? ",\n    " : "") + ("{\"name\": \"a" + std::to_string(k) + "\", \"samplers\": [{\"input\": " +
                                     std::to_string(keys) + ", \"output\": " + std::to_string(turn) +
                                     "}, {\"input\": " + std::to_string(keys) + ", \"output\": " +
                                     std::to_string(lift) + ", \"interpolation\": \"" +
                                     (step ? "STEP" : "CUBICSPLINE") +
                                     "\"}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 1, \"path\": "
                                     "\"rotation\"}}, {\"sampler\": 1, \"target\": {\"node\": 0, \"path\": "
                                     "\"translation\"}}]}");
  }
  gltf.Set("scene", "0")
      .Set("scenes", "[{\"nodes\": [0]}]")
      .Set("nodes", "[{\"name\": \"body\", \"mesh\": 0, \"children\": [1]}, {\"name\": \"head\", \"mesh\": 1,"
                    " \"translation\": [0, " + std::to_string(h * 1.2f) + ", " + std::to_string(-length * 0.3f) + "]}]")
      .Set("meshes", "[" + GltfMeshJson(body, bodyUv, bodyIdx, 0) + ", " + GltfMeshJson(head, headUv, headIdx, 0) + "]")
      .Set("materials", "[{\"name\": \"Hide\", \"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": 0}}}]")
      .Set("textures", "[{\"source\": 0}]")
      .Set("images", "[{\"bufferView\": " + std::to_string(image) + ", \"mimeType\": \"image/png\"}]")
      .Set("animations", "[\n    " + list + "\n  ]");
  return gltf.Glb();
}

Bytes SampleTreeGlb() {
  // A trunk under a crown as wide as the game's own tree's, but a block:
  // the left half of the texture is bark, the right half leaves.
  GltfBuilder gltf;
  std::vector<float> positions, uvs;
  std::vector<std::uint16_t> indices;
  // The trunk reaches 1.0 while the crown starts at 0.8, so the trunk's top lies hidden inside the
  // crown.
  const float trunkLo[3] = {-0.1f, 0, -0.1f}, trunkHi[3] = {0.1f, 1.0f, 0.1f};
  const float crownLo[3] = {-0.7f, 0.8f, -0.7f}, crownHi[3] = {0.7f, 2.3f, 0.7f};
  AddGltfBox(positions, uvs, indices, trunkLo, trunkHi, 0, 0.5f);
  // Both boxes go into the same lists, so the tree is one mesh with one material; only the u
  // ranges, 0 to 0.5 and 0.5 to 1, tell bark from leaves.
  AddGltfBox(positions, uvs, indices, crownLo, crownHi, 0.5f, 1);
  const int p = gltf.Floats(positions, "VEC3"), t = gltf.Floats(uvs, "VEC2");
  const int n = gltf.UnsignedShorts(indices, "SCALAR");
  PngSpec spec;
  spec.width = 64;
  spec.height = 64;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // The split at column 32 of 64 is u = 0.5 and must stay in step with the u ranges given to
      // the two boxes.
      const bool bark = x < 32;
      // Bark has level bands 4 pixels high, leaves a checkerboard of 8-pixel squares.
      const bool light = bark ? (y / 4) % 2 == 0 : ((x / 8 + y / 8) % 2) == 0;
      const std::uint32_t c = bark ? (light ? 0x6B4A2BFFu : 0x4A321CFFu) : (light ? 0xD8E040FFu : 0x40A030FFu);
      for (int shift : {24, 16, 8, 0}) spec.samples.push_back(static_cast<std::uint16_t>((c >> shift) & 0xFF));
    }
  const int image = gltf.View(PngFile(spec));
  // The tree's single node stands on its own, without a scenes list, which glTF makes optional.
  gltf.Set("nodes", "[{\"name\": \"tree\", \"mesh\": 0}]")
      .Set("meshes", "[" + GltfMeshJson(p, t, n, 0) + "]")
      .Set("materials", "[{\"name\": \"Bark and leaves\", \"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": 0}}}]")
      .Set("textures", "[{\"source\": 0}]")
      .Set("images", "[{\"bufferView\": " + std::to_string(image) + "}]");
  return gltf.Glb();
}

}  // namespace samplepack
