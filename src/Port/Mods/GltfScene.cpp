// The node tree and its scene, the triangle meshes with their morph targets
// and skins, and the pose: the rest values of every node and the world
// matrices computed from them. Everything stays in glTF units and axes.
#include <cmath>
#include <cstring>

#include "Port/Mods/GltfDocument.h"

namespace Port {
namespace {

// Reads nodes, meshes and skins from the parsed JSON into the document, then derives a pose and
// its world matrices from them. Nodes must be read before skins, whose joints are checked against
// the node count, and meshes before ResetPose, which may take a node's morph weights from its
// mesh. ResetPose sizes the pose arrays that ComputeWorldMatrices indexes. The scene order built
// with the nodes puts a parent ahead of its children, and the matrix pass depends on that. Damage
// found here stops a reader with false and a phrase in the document's error.
bool Fail(GltfDocument& document, const char* phrase) {
  document.error = phrase;
  return false;
}

// A list element that is a whole number in the signed 32-bit range, read
// as the index members are (3 and 3.0 alike).
bool IndexElement(const rapidjson::Value& element, std::int32_t& out) {
  if (element.IsInt()) {
    out = element.GetInt();
    return true;
  }
  // A 64-bit integer beyond the 32-bit range is not a double to rapidjson either, so it is refused
  // here.
  if (!element.IsDouble()) return false;
  const double number = element.GetDouble();
  // The range is tested before the cast, because converting an out-of-range double is undefined.
  // 3.5 fails the trunc test, and so does NaN, which is unequal to itself.
  if (number != std::trunc(number) || number < -2147483648.0 || number > 2147483647.0) return false;
  out = static_cast<std::int32_t>(number);
  return true;
}

// The elements that are indices; the others are left out, or become -1
// with keepOthers.
void ReadIndexList(const rapidjson::Value* array, std::vector<std::int32_t>& out, bool keepOthers) {
  out.clear();
  if (!array || !array->IsArray()) return;
  for (const rapidjson::Value& element : array->GetArray()) {
    // Reset for each element, as IndexElement leaves it alone on failure. [4, "x", 7] becomes 4,
    // 7, or 4, -1, 7 with keepOthers, which preserves positions.
    std::int32_t index = -1;
    if (IndexElement(element, index) || keepOthers) out.push_back(index);
  }
}

// Every element: a number as a float, anything else 0.
void ReadWeights(const rapidjson::Value* array, std::vector<float>& out) {
  out.clear();
  if (!array || !array->IsArray()) return;
  out.reserve(array->Size());
  for (const rapidjson::Value& element : array->GetArray())
    out.push_back(element.IsNumber() ? static_cast<float>(element.GetDouble()) : 0.0f);
}

// Works in three passes: the nodes themselves, then each node's parent from the child lists, then
// the scene's draw order. A failure leaves the lists filled as far as they got, so callers must
// heed the result.
bool ReadNodesUnguarded(GltfDocument& document) {
  document.nodes.clear();
  document.parents.clear();
  document.sceneNodes.clear();
  const rapidjson::Value* nodes = JsonMember(document.json, "nodes");
  if (!nodes || !nodes->IsArray()) return Fail(document, "no nodes");
  document.nodes.reserve(nodes->Size());
  for (const rapidjson::Value& element : nodes->GetArray()) {
    GltfNode node;
    node.mesh = JsonInt(element, "mesh", -1);
    node.skin = JsonInt(element, "skin", -1);
    ReadIndexList(JsonMember(element, "children"), node.children, false);
    // The member's presence alone decides: ComputeWorldMatrices then uses the matrix and ignores
    // translation, rotation and scale.
    if (const rapidjson::Value* matrix = JsonMember(element, "matrix")) {
      node.hasMatrix = true;
      ReadJsonFloats(*matrix, node.matrix.data(), 16);
    }
    if (const rapidjson::Value* v = JsonMember(element, "translation")) ReadJsonFloats(*v, node.translation, 3);
    if (const rapidjson::Value* v = JsonMember(element, "rotation")) ReadJsonFloats(*v, node.rotation, 4);
    if (const rapidjson::Value* v = JsonMember(element, "scale")) ReadJsonFloats(*v, node.scale, 3);
    ReadWeights(JsonMember(element, "weights"), node.weights);
    document.nodes.push_back(std::move(node));
  }

  const auto count = static_cast<std::int32_t>(document.nodes.size());
  document.parents.assign(document.nodes.size(), -1);
  for (std::int32_t i = 0; i < count; ++i) {
    for (std::int32_t child : document.nodes[i].children) {
      // A node may be listed as a child once only. With children [1, 1] on node 0, the first entry
      // sets parents[1] to 0 and the second finds it taken and fails.
      if (child < 0 || child >= count || document.parents[child] != -1) return Fail(document, "a damaged node tree");
      document.parents[child] = i;
    }
  }

  std::vector<std::int32_t> roots;
  auto parentless = [&] {
    for (std::int32_t i = 0; i < count; ++i)
      if (document.parents[i] == -1) roots.push_back(i);
  };
  const rapidjson::Value* scenes = JsonMember(document.json, "scenes");
  if (scenes && scenes->IsArray()) {
    // Without a "scene" member the first scene is used. A number outside the list falls back to
    // the parentless nodes, but a scene that exists without a node list gives no roots and an
    // empty scene order.
    const std::int32_t chosen = JsonInt(document.json, "scene", 0);
    if (chosen < 0 || static_cast<rapidjson::SizeType>(chosen) >= scenes->Size()) {
      parentless();
    } else {
      const rapidjson::Value* list = JsonMember((*scenes)[static_cast<rapidjson::SizeType>(chosen)], "nodes");
      if (list && list->IsArray())
        for (const rapidjson::Value& entry : list->GetArray()) {
          std::int32_t root = -1;
          if (IndexElement(entry, root) && root >= 0 && root < count) roots.push_back(root);
        }
    }
  } else {
    parentless();
  }

  // Depth first, pre-order: the stack holds what comes next on its top.
  std::vector<bool> visited(document.nodes.size(), false);
  // Filled in reverse so that the first root is on top. Children go on the same way: for [5, 6], 6
  // is pushed first and 5 is popped next.
  std::vector<std::int32_t> stack(roots.rbegin(), roots.rend());
  document.sceneNodes.reserve(document.nodes.size());
  while (!stack.empty()) {
    const std::int32_t node = stack.back();
    stack.pop_back();
    // Also catches a root listed twice, or listed beside its own ancestor. This keeps each node in
    // the order once and guarantees that the walk ends.
    if (visited[node]) return Fail(document, "a node tree with a loop");
    visited[node] = true;
    document.sceneNodes.push_back(node);
    const std::vector<std::int32_t>& children = document.nodes[node].children;
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return true;
}

// An attribute or index member that names an accessor: a number >= 0.
bool AccessorMember(const rapidjson::Value& object, const char* name, std::int32_t& index) {
  const rapidjson::Value* member = JsonMember(object, name);
  // A negative number counts as absent, and index is left untouched whenever the result is false.
  if (!member || !member->IsNumber() || member->GetDouble() < 0) return false;
  index = JsonInt(object, name, -1);
  return true;
}

// The caller must have checked that "attributes" exists and has a POSITION, since the pointer is
// dereferenced unchecked. The position count n is the measure for the other attributes.
bool ReadPrimitive(GltfDocument& document, const rapidjson::Value& element, GltfPrimitive& primitive) {
  const rapidjson::Value* attributes = JsonMember(element, "attributes");
  std::int32_t position = -1;
  primitive.material = JsonInt(element, "material", -1);
  AccessorMember(*attributes, "POSITION", position);
  if (!ReadAccessorFloats(document, position, primitive.positions, 3)) return false;
  const std::size_t n = primitive.positions.size() / 3;

  std::int32_t index = -1;
  if (AccessorMember(*attributes, "TEXCOORD_0", index)) {
    if (!ReadAccessorFloats(document, index, primitive.texcoords, 2)) return false;
  } else {
    primitive.texcoords.assign(2 * n, 0.0f);
  }
  std::int32_t joints = -1, weights = -1;
  // Both members are needed for skinning. With only one present, both arrays stay empty and the
  // primitive counts as unskinned.
  if (AccessorMember(*attributes, "JOINTS_0", joints) && AccessorMember(*attributes, "WEIGHTS_0", weights)) {
    if (!ReadAccessorIntegers(document, joints, primitive.joints)) return false;
    if (!ReadAccessorFloats(document, weights, primitive.weights, 4)) return false;
  }
  const rapidjson::Value* targets = JsonMember(element, "targets");
  if (targets && targets->IsArray()) {
    for (const rapidjson::Value& target : targets->GetArray()) {
      std::vector<float> displacements;
      // A target that moves no positions still takes its place as zeros, so later targets keep
      // their numbers and stay matched to their weights.
      if (AccessorMember(target, "POSITION", index)) {
        if (!ReadAccessorFloats(document, index, displacements, 3)) return false;
      } else {
        displacements.assign(3 * n, 0.0f);
      }
      primitive.targets.push_back(std::move(displacements));
    }
  }
  if (AccessorMember(element, "indices", index)) {
    if (!ReadAccessorIntegers(document, index, primitive.indices)) return false;
  } else {
    // Without an index list the vertices are used in stored order, as 0, 1, 2 and so on.
    primitive.indices.resize(n);
    for (std::size_t i = 0; i < n; ++i) primitive.indices[i] = static_cast<std::uint32_t>(i);
  }

  // For n = 3 this asks for 6 texture coordinates and, if skinned, 12 joints and 12 weights. Later
  // code indexes by vertex number without checking again.
  if (primitive.texcoords.size() != 2 * n ||
      (!primitive.joints.empty() && (primitive.joints.size() != 4 * n || primitive.weights.size() != 4 * n)))
    return Fail(document, "a primitive whose attributes have different counts");
  for (const std::vector<float>& target : primitive.targets)
    if (target.size() != 3 * n) return Fail(document, "a shape key with another vertex count");
  for (std::uint32_t i : primitive.indices)
    if (i >= n) return Fail(document, "a triangle index out of range");
  return true;
}

bool ReadMeshesUnguarded(GltfDocument& document) {
  document.meshes.clear();
  const rapidjson::Value* meshes = JsonMember(document.json, "meshes");
  if (!meshes || !meshes->IsArray()) return Fail(document, "no meshes");
  document.meshes.reserve(meshes->Size());
  for (const rapidjson::Value& element : meshes->GetArray()) {
    GltfMesh mesh;
    ReadWeights(JsonMember(element, "weights"), mesh.weights);
    const rapidjson::Value* primitives = JsonMember(element, "primitives");
    if (primitives && primitives->IsArray()) {
      for (const rapidjson::Value& primitive : primitives->GetArray()) {
        const rapidjson::Value* mode = JsonMember(primitive, "mode");
        // Mode 4 is triangles, and also glTF's default when the member is missing. Skipped
        // primitives leave no gap, so a primitive's number here can be lower than in the JSON.
        if (mode && mode->IsNumber() && mode->GetDouble() != 4) continue;
        const rapidjson::Value* attributes = JsonMember(primitive, "attributes");
        std::int32_t position = -1;
        if (!attributes || !AccessorMember(*attributes, "POSITION", position)) continue;
        GltfPrimitive read;
        if (!ReadPrimitive(document, primitive, read)) return false;
        mesh.primitives.push_back(std::move(read));
      }
    }
    // A mesh left without primitives is kept, because nodes name meshes by position.
    document.meshes.push_back(std::move(mesh));
  }
  return true;
}

bool ReadSkinsUnguarded(GltfDocument& document) {
  document.skins.clear();
  const rapidjson::Value* skins = JsonMember(document.json, "skins");
  // Having no skins is a valid model, unlike having no nodes or meshes.
  if (!skins || !skins->IsArray()) return true;
  const auto count = static_cast<std::int32_t>(document.nodes.size());
  document.skins.reserve(skins->Size());
  for (const rapidjson::Value& element : skins->GetArray()) {
    GltfSkin skin;
    // Keeping bad entries as -1 makes the check below reject the skin; dropping them would shift
    // later joints onto the wrong matrices.
    ReadIndexList(JsonMember(element, "joints"), skin.joints, true);
    for (std::int32_t joint : skin.joints)
      if (joint < 0 || joint >= count) return Fail(document, "a skin joint that is no node");
    skin.inverseBindMatrices.assign(skin.joints.size(), kGltfIdentity);
    std::int32_t accessor = -1;
    if (AccessorMember(element, "inverseBindMatrices", accessor)) {
      std::vector<float> values;
      if (!ReadAccessorFloats(document, accessor, values, 16)) return false;
      // Surplus matrices are accepted and ignored. Two joints need at least 32 floats, and with 48
      // the last 16 go unused.
      if (values.size() / 16 < skin.joints.size())
        return Fail(document, "a skin with fewer inverse bind matrices than joints");
      for (std::size_t j = 0; j < skin.joints.size(); ++j)
        std::memcpy(skin.inverseBindMatrices[j].data(), values.data() + 16 * j, sizeof(GltfMatrix));
    }
    document.skins.push_back(std::move(skin));
  }
  return true;
}

}  // namespace

bool ReadGltfNodes(GltfDocument& document) {
  return GltfWithinMemory(document, [&] { return ReadNodesUnguarded(document); });
}

bool ReadGltfMeshes(GltfDocument& document) {
  return GltfWithinMemory(document, [&] { return ReadMeshesUnguarded(document); });
}

// Call after ReadGltfNodes: against an empty node list, any joint is out of range.
bool ReadGltfSkins(GltfDocument& document) {
  return GltfWithinMemory(document, [&] { return ReadSkinsUnguarded(document); });
}

void ResetPose(const GltfDocument& document, GltfPose& pose) {
  const std::size_t count = document.nodes.size();
  pose.translations.resize(3 * count);
  pose.rotations.resize(4 * count);
  pose.scales.resize(3 * count);
  pose.weights.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const GltfNode& node = document.nodes[i];
    std::memcpy(&pose.translations[3 * i], node.translation, sizeof node.translation);
    std::memcpy(&pose.rotations[4 * i], node.rotation, sizeof node.rotation);
    std::memcpy(&pose.scales[3 * i], node.scale, sizeof node.scale);
    std::vector<float>& weights = pose.weights[i];
    // The pose may be reused, so old weights must go; a node without a valid mesh ends with none.
    weights.clear();
    // The node's own weights take precedence over the mesh's defaults.
    if (node.mesh >= 0 && static_cast<std::size_t>(node.mesh) < document.meshes.size())
      weights = node.weights.empty() ? document.meshes[node.mesh].weights : node.weights;
  }
}

void ComputeWorldMatrices(const GltfDocument& document, GltfPose& pose) {
  pose.world.assign(document.nodes.size(), kGltfIdentity);
  // A parent in the scene has its final matrix by the time its child is reached. A parent outside
  // the scene still has the identity from the assign above, so its transform does not count.
  for (std::int32_t a : document.sceneNodes) {
    const GltfNode& node = document.nodes[a];
    GltfMatrix local;
    if (node.hasMatrix) {
      local = node.matrix;
    } else {
      const float* t = &pose.translations[3 * a];
      const float* q = &pose.rotations[4 * a];
      const float* s = &pose.scales[3 * a];
      const float x = q[0], y = q[1], z = q[2], w = q[3];
      // Column by column, translation times rotation times scale, with the quaternion as x, y, z,
      // w and assumed to be of unit length. A quarter turn about z (z = w = 0.7071) makes the
      // first column about (0, s[0], 0), so the x axis turns onto y.
      local = {(1 - 2 * (y * y + z * z)) * s[0], 2 * (x * y + z * w) * s[0], 2 * (x * z - y * w) * s[0], 0,
               2 * (x * y - z * w) * s[1], (1 - 2 * (x * x + z * z)) * s[1], 2 * (y * z + x * w) * s[1], 0,
               2 * (x * z + y * w) * s[2], 2 * (y * z - x * w) * s[2], (1 - 2 * (x * x + y * y)) * s[2], 0,
               t[0], t[1], t[2], 1};
    }
    const std::int32_t parent = document.parents[a];
    if (parent < 0)
      pose.world[a] = local;
    else
      MultiplyMatrices(pose.world[a].data(), pose.world[parent].data(), local.data());
  }
}

// Takes a column-major matrix and adds its translation, so it suits points and not directions.
// There is no divide by a fourth coordinate: identity with m[12] = 5 takes (1, 2, 3) to (6, 2, 3).
std::array<float, 3> TransformPoint(const float* m, const float* p) {
  std::array<float, 3> out;
  for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
  return out;
}

}  // namespace Port
