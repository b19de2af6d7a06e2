// The glTF node tree, scene list, meshes, skins, world matrices, materials
// and the vertex table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Port/Mods/GltfDocument.h"
#include "SamplePack.h"

namespace {

using samplepack::GltfBuilder;

// The builder's JSON and buffer as the container would have read them.
void SceneLoad(Port::GltfDocument& document, const GltfBuilder& gltf) {
  // The fatal assertion below returns from this helper alone. A test whose JSON does not parse
  // still runs on after the call, with an unusable document.
  document.json.Parse(gltf.Json().c_str());
  ASSERT_FALSE(document.json.HasParseError()) << gltf.Json();
  // A document can be loaded twice, as the materials test does, so the old buffers have to go
  // before the new one can take index 0.
  document.buffers.clear();
  // An empty buffer is left out, so the document then has no buffers at all rather than one of
  // length zero.
  if (!gltf.buffer().empty()) document.buffers.push_back(gltf.buffer());
}

// Nodes, then meshes, then skins, each only after the one before worked.
bool SceneRead(Port::GltfDocument& document) {
  // The chain stops at the first reader that returns false, so document.error still holds that
  // reader's message when a test compares it.
  return Port::ReadGltfNodes(document) && Port::ReadGltfMeshes(document) && Port::ReadGltfSkins(document);
}

// Three vertices of three floats. The tests also lend these nine numbers out as normals, as shape
// key offsets and as an accessor of the wrong type for matrices.
std::vector<float> SceneTriangle() { return {0, 0, 0, 1, 0, 0, 0, 1, 0}; }

// Each row becomes a small JSON file that goes through ReadGltfNodes alone. The rows keep two
// kinds of damage apart: a node with two parents fails even where no scene reaches it, while a
// loop fails once the walk of the scene enters it.
TEST(GltfScene, NodeTreesAndTheirErrors) {
  struct Case {
    const char* what;
    std::string nodes;   // the "nodes" member, empty for none
    std::string scenes;  // the "scenes" member, empty for none
    std::string scene;   // the "scene" member, empty for none
    // Empty means that the read must succeed; otherwise this is the exact text expected in
    // document.error.
    std::string error;
    // The expected walk order, a parent before its children. It is compared just for rows without
    // an error, so failing rows leave it empty.
    std::vector<std::int32_t> sceneNodes;
  };
  // In the pre-order row nodes 0 and 4 have no parent: 0 leads to 2, 2 to 3, then comes 1, and 4
  // is last. With mutual children, 0 and 1 each have a parent, so 2 is the one root. Scene 5 of
  // two is out of range and falls back to the parentless nodes: 1, its child 0, then 2. In the
  // list [2, 7, -1, 0] the two indices without a node are dropped, which leaves 2, 0.
  const std::vector<Case> cases = {
      {"no nodes", "", "", "", "no nodes", {}},
      {"nodes of another type", "{}", "", "", "no nodes", {}},
      {"an empty tree", "[]", "", "", "", {}},
      {"pre-order from the roots", "[{\"children\": [2, 1]}, {}, {\"children\": [3]}, {}, {}]", "", "", "",
       {0, 2, 3, 1, 4}},
      {"a child of two nodes, no scene uses them",
       "[{}, {\"children\": [3]}, {\"children\": [3]}, {}]", "[{\"nodes\": [0]}]", "", "a damaged node tree", {}},
      {"a child listed twice", "[{\"children\": [1, 1]}, {}]", "", "", "a damaged node tree", {}},
      {"a child index equal to the count", "[{\"children\": [2]}, {}]", "", "", "a damaged node tree", {}},
      {"a negative child", "[{\"children\": [-1]}]", "", "", "a damaged node tree", {}},
      {"children that are no integers are left out", "[{\"children\": [1.5, \"1\", 1]}, {}]", "", "", "", {0, 1}},
      {"a scene listing a node twice", "[{}, {}]", "[{\"nodes\": [1, 1]}]", "", "a node tree with a loop", {}},
      {"a scene listing a node and its parent", "[{\"children\": [1]}, {}]", "[{\"nodes\": [0, 1]}]", "",
       "a node tree with a loop", {}},
      {"mutual children without scenes", "[{\"children\": [1]}, {\"children\": [0]}, {}]", "", "", "", {2}},
      {"a scene reaching a loop", "[{\"children\": [1]}, {\"children\": [0]}]", "[{\"nodes\": [1]}]", "",
       "a node tree with a loop", {}},
      {"scene 5 of two: every parentless node", "[{}, {\"children\": [0]}, {}]", "[{\"nodes\": [0]}, {}]", "5", "",
       {1, 0, 2}},
      {"no scene member: scene 0", "[{}, {}, {}]", "[{\"nodes\": [2, 7, -1, 0]}, {\"nodes\": [1]}]", "", "",
       {2, 0}},
      {"the chosen scene", "[{}, {}, {}]", "[{\"nodes\": [2]}, {\"nodes\": [1]}]", "1", "", {1}},
      {"a scene without nodes", "[{}, {}]", "[{\"nodes\": []}]", "", "", {}},
      {"scenes of another type", "[{}, {}]", "{}", "", "", {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GltfBuilder gltf;
    // An empty string leaves the member out of the JSON, which is not the same as an empty array:
    // without nodes the read fails, with [] it succeeds and the walk is empty.
    if (!c.nodes.empty()) gltf.Set("nodes", c.nodes);
    if (!c.scenes.empty()) gltf.Set("scenes", c.scenes);
    if (!c.scene.empty()) gltf.Set("scene", c.scene);
    // A fresh document for each row, so that no error or node list of the row before can satisfy
    // the checks.
    Port::GltfDocument document;
    SceneLoad(document, gltf);
    // The return value and the message must agree: true goes with an empty error, false with a
    // text.
    EXPECT_EQ(Port::ReadGltfNodes(document), c.error.empty());
    EXPECT_EQ(document.error, c.error);
    if (c.error.empty()) EXPECT_EQ(document.sceneNodes, c.sceneNodes);
  }
}

// Members of a wrong type are no error in a node. Each value that cannot be used falls back to its
// default by itself, and the usable ones beside it are kept.
TEST(GltfScene, NodeMembersKeepTheirDefaultsWhereTheFileSaysNothing) {
  GltfBuilder gltf;
  // The first node mixes good and bad values: a skin that is no integer, a translation with a
  // string and no third number, a rotation with one number too many, a scale that is no array and
  // a weight that is a string. The other two have a matrix of the wrong type and one of ten
  // numbers.
  gltf.Set("nodes",
           "[{\"mesh\": 2, \"skin\": 1.5, \"translation\": [1, \"x\"], \"rotation\": [0, 0, 1, 0, 9],"
           " \"scale\": \"big\", \"weights\": [0.5, \"w\", 2]},"
           " {\"matrix\": \"x\"}, {\"matrix\": [2, 0, 0, 0, 0, 2, 0, 0, 0, 0]}]");
  Port::GltfDocument document;
  SceneLoad(document, gltf);
  ASSERT_TRUE(Port::ReadGltfNodes(document)) << document.error;
  const Port::GltfNode& first = document.nodes[0];
  EXPECT_EQ(first.mesh, 2);
  // 1.5 is not rounded to a skin index; -1 stands for no skin.
  EXPECT_EQ(first.skin, -1);
  // The members are plain arrays, so they are copied into vectors to compare their values. The
  // string and the absent third number both give 0, the default of a translation.
  EXPECT_EQ(std::vector<float>(first.translation, first.translation + 3), (std::vector<float>{1, 0, 0}));
  // The first four numbers count and the fifth, 9, is ignored.
  EXPECT_EQ(std::vector<float>(first.rotation, first.rotation + 4), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(std::vector<float>(first.scale, first.scale + 3), (std::vector<float>{1, 1, 1}));
  // A bad weight becomes 0 and keeps its place. If it were dropped, the 2 would move to another
  // shape key.
  EXPECT_EQ(first.weights, (std::vector<float>{0.5f, 0, 2}));
  EXPECT_FALSE(first.hasMatrix);
  // The flag follows the presence of the member, not its validity: the string sets it too, but the
  // values stay the identity.
  EXPECT_TRUE(document.nodes[1].hasMatrix);
  EXPECT_EQ(document.nodes[1].matrix, Port::kGltfIdentity);
  // The ten numbers given replace the first ten elements, and elements 10 to 15 keep the
  // identity's 1, 0, 0, 0, 0, 1.
  const Port::GltfMatrix ten = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(document.nodes[2].matrix, ten);
}

// Covers how a parent's matrix is applied to its children, and in the two extra roots how a node's
// own matrix is formed.
TEST(GltfScene, WorldMatricesOfAChain) {
  // root: translation (1, 2, 3); child: 90 degrees about z, scale 2;
  // grandchild: translation (1, 0, 0). The grandchild's origin lies at
  // root + R·S·(1, 0, 0) = (1, 2, 3) + (0, 2, 0).
  GltfBuilder gltf;
  // Node 4 has both a matrix and a translation of 9, 9, 9. The matrix wins, as the 5, 6, 7 in the
  // last expected row shows.
  gltf.Set("nodes",
           "[{\"translation\": [1, 2, 3], \"children\": [1]},"
           " {\"rotation\": [0, 0, 0.70710678, 0.70710678], \"scale\": [2, 2, 2], \"children\": [2]},"
           " {\"translation\": [1, 0, 0]},"
           " {\"rotation\": [0, 0, 2, 0]},"
           " {\"matrix\": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1], \"translation\": [9, 9, 9]}]");
  Port::GltfDocument document;
  SceneLoad(document, gltf);
  ASSERT_TRUE(Port::ReadGltfNodes(document)) << document.error;
  Port::GltfPose pose;
  // ResetPose has to come first: it fills the empty pose with the nodes' rest values, and
  // ComputeWorldMatrices then works from that pose.
  Port::ResetPose(document, pose);
  Port::ComputeWorldMatrices(document, pose);
  // The matrices are stored column by column, with the translation in elements 12 to 14. For the
  // second node the x axis turns into y and doubles, so column 0 is (0, 2, 0), and column 1 is
  // (-2, 0, 0). For the quaternion with z = 2 and w = 0 the diagonal is 1 - 2·2·2 = -7.
  const Port::GltfMatrix expected[] = {
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1},
      {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1},
      {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1, 4, 3, 1},
      // An unnormalised quaternion is used as it stands.
      {-7, 0, 0, 0, 0, -7, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1},
  };
  // A tolerance is needed because 0.70710678 is a rounded root, so the rotated axes do not come
  // out as exact whole numbers.
  for (int node = 0; node < 5; ++node)
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(pose.world[node][i], expected[node][i], 1e-6) << node << " " << i;
  const float point[3] = {1, 1, 1};
  // Tells the column order from its transpose: x = -2·1 + 1 = -1, y = 2·1 + 4 = 6 and z = 2·1 + 3
  // = 5.
  const std::array<float, 3> moved = Port::TransformPoint(pose.world[2].data(), point);
  EXPECT_NEAR(moved[0], -1, 1e-6);
  EXPECT_NEAR(moved[1], 6, 1e-6);
  EXPECT_NEAR(moved[2], 5, 1e-6);
}

// The walk decides which nodes get a world matrix. Anything that looks up a node outside it, such
// as a joint, finds the identity rather than an unset or stale matrix.
TEST(GltfScene, AChildOutsideTheWalkKeepsTheIdentity) {
  // Scene: node 1 alone, whose parent 0 is not in the scene list; node 2
  // (a joint somewhere) is not reached at all.
  GltfBuilder gltf;
  gltf.Set("nodes", "[{\"translation\": [5, 0, 0], \"children\": [1]}, {\"translation\": [0, 1, 0]}, {\"translation\": [3, 3, 3]}]")
      .Set("scenes", "[{\"nodes\": [1]}]");
  Port::GltfDocument document;
  SceneLoad(document, gltf);
  ASSERT_TRUE(Port::ReadGltfNodes(document));
  Port::GltfPose pose;
  Port::ResetPose(document, pose);
  Port::ComputeWorldMatrices(document, pose);
  EXPECT_EQ(pose.world[0], Port::kGltfIdentity);
  // Element 12 is the x of the translation. It is 0 and not 5 because the parent was not walked
  // and counts as the identity, so its own translation has no effect on the child.
  EXPECT_FLOAT_EQ(pose.world[1][12], 0);
  EXPECT_FLOAT_EQ(pose.world[1][13], 1);
  // The node's own translation of 3, 3, 3 does not show either, since it was not reached.
  EXPECT_EQ(pose.world[2], Port::kGltfIdentity);
}

// Each row builds the same eight accessors and one mesh with one primitive; the row's JSON
// fragment alone decides what that primitive refers to.
TEST(GltfScene, MeshesAndTheirErrors) {
  struct Case {
    const char* what;
    // The fragment has to close the attributes object itself and may add further members after
    // that brace. The brace of the primitive is added where the JSON is put together.
    std::string primitive;  // after "attributes": {"POSITION": 0
    std::string error;
    // Compared for rows without an error. It is 0 for mode 5, because skipping a primitive is a
    // success.
    std::size_t primitives;
  };
  // Accessors: 0 the triangle, 1 three UVs, 2 two UVs, 3 joints (u8),
  // 4 weights, 5 a target of two vertices, 6 indices with a 3, 7 two weights.
  const std::vector<Case> cases = {
      {"a triangle", "}", "", 1},
      {"mode 5 is skipped", "}, \"mode\": 5", "", 0},
      {"mode 4 written as 4.0", "}, \"mode\": 4.0", "", 1},
      {"JOINTS_0 without WEIGHTS_0 is not skinned", ", \"JOINTS_0\": 3}", "", 1},
      {"texture coordinates of another count", ", \"TEXCOORD_0\": 2}",
       "a primitive whose attributes have different counts", 0},
      {"weights of another count", ", \"JOINTS_0\": 3, \"WEIGHTS_0\": 7}",
       "a primitive whose attributes have different counts", 0},
      {"weights that are no VEC4", ", \"JOINTS_0\": 3, \"WEIGHTS_0\": 1}", "accessor 1 has 2 components, 4 expected",
       0},
      {"a shape key of another count", "}, \"targets\": [{\"POSITION\": 5}]", "a shape key with another vertex count", 0},
      {"an index past the vertices", "}, \"indices\": 6", "a triangle index out of range", 0},
      {"texture coordinates and joints", ", \"TEXCOORD_0\": 1, \"JOINTS_0\": 3, \"WEIGHTS_0\": 4}", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GltfBuilder gltf;
    // The order of these calls fixes the accessor numbers 0 to 7 that the rows and the expected
    // messages use, so a new accessor belongs at the end.
    gltf.Floats(SceneTriangle(), "VEC3");
    gltf.Floats({0, 0, 1, 0, 0, 1}, "VEC2");
    gltf.Floats({0, 0, 1, 0}, "VEC2");
    gltf.UnsignedBytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC4");
    gltf.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    gltf.Floats({0, 0, 0, 0, 0, 0}, "VEC3");
    // The index 3 equals the vertex count, which makes it the smallest value out of range and pins
    // the boundary of the check.
    gltf.UnsignedShorts({0, 1, 3}, "SCALAR");
    gltf.Floats({1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    gltf.Set("nodes", "[{\"mesh\": 0}]")
        .Set("meshes", "[{\"primitives\": [{\"attributes\": {\"POSITION\": 0" + c.primitive + "}]}]");
    Port::GltfDocument document;
    SceneLoad(document, gltf);
    ASSERT_TRUE(Port::ReadGltfNodes(document));
    EXPECT_EQ(Port::ReadGltfMeshes(document), c.error.empty());
    EXPECT_EQ(document.error, c.error);
    if (c.error.empty()) {
      // The mesh stays in the list even when its one primitive was skipped. Otherwise the mesh
      // indices of the nodes would shift.
      ASSERT_EQ(document.meshes.size(), 1u);
      EXPECT_EQ(document.meshes[0].primitives.size(), c.primitives);
    }
  }

  // A file without the meshes member fails, whereas the empty array that the skin test writes is
  // accepted.
  GltfBuilder missing;
  missing.Set("nodes", "[]");
  Port::GltfDocument document;
  SceneLoad(document, missing);
  ASSERT_TRUE(Port::ReadGltfNodes(document));
  EXPECT_FALSE(Port::ReadGltfMeshes(document));
  EXPECT_EQ(document.error, "no meshes");
}

// Optional members get defaults sized by the vertex count, so later steps can index them without
// asking whether the file had them.
TEST(GltfScene, PrimitivesFillWhatTheFileLeavesOut) {
  GltfBuilder gltf;
  // The builder returns the accessor's index, which the JSON below refers to.
  const int positions = gltf.Floats(SceneTriangle(), "VEC3");
  const int normals = gltf.Floats(SceneTriangle(), "VEC3");
  const int joints = gltf.UnsignedShorts({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, "VEC4");
  // The last argument marks the bytes as normalised, so 255 reads as 1.0, and 128 and 127 as two
  // parts that add up to 1.
  const int weights = gltf.UnsignedBytes({255, 0, 0, 0, 128, 127, 0, 0, 0, 0, 0, 255}, "VEC4", true);
  const std::string p = std::to_string(positions);
  // The mesh has four primitives. The third has a NORMAL but no POSITION and the fourth has no
  // attributes; both are left out without an error, so two remain.
  gltf.Set("nodes", "[{\"mesh\": 0}]")
      .Set("meshes",
           "[{\"weights\": [0.25, true], \"primitives\": ["
           "{\"attributes\": {\"POSITION\": " + p + "}, \"targets\": [{\"NORMAL\": " + std::to_string(normals) +
               "}, {\"POSITION\": " + std::to_string(normals) + "}], \"material\": 3},"
           "{\"attributes\": {\"POSITION\": " + p + ", \"JOINTS_0\": " + std::to_string(joints) +
               ", \"WEIGHTS_0\": " + std::to_string(weights) + "}},"
           "{\"attributes\": {\"NORMAL\": " + p + "}}, {\"mode\": 4}]}]");
  Port::GltfDocument document;
  SceneLoad(document, gltf);
  ASSERT_TRUE(SceneRead(document)) << document.error;
  const Port::GltfMesh& mesh = document.meshes[0];
  // The value true is no number and becomes 0, but still holds its place in the list.
  EXPECT_EQ(mesh.weights, (std::vector<float>{0.25f, 0}));
  ASSERT_EQ(mesh.primitives.size(), 2u);
  const Port::GltfPrimitive& plain = mesh.primitives[0];
  // Two zeros for each of the three vertices.
  EXPECT_EQ(plain.texcoords, std::vector<float>(6, 0.0f));
  // Without indices the vertices are taken in file order, here as one triangle.
  EXPECT_EQ(plain.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  // The index is kept as written, although this file has no materials; whoever uses it has to
  // check its range.
  EXPECT_EQ(plain.material, 3);
  EXPECT_TRUE(plain.joints.empty());
  ASSERT_EQ(plain.targets.size(), 2u);
  EXPECT_EQ(plain.targets[0], std::vector<float>(9, 0.0f));  // a NORMAL alone moves nothing
  // A target's POSITION values are kept as they are in the accessor, three floats a vertex.
  EXPECT_EQ(plain.targets[1], SceneTriangle());
  const Port::GltfPrimitive& skinned = mesh.primitives[1];
  EXPECT_EQ(skinned.joints, (std::vector<std::uint32_t>{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(skinned.weights[0], 1.0f);
  EXPECT_FLOAT_EQ(skinned.weights[4] + skinned.weights[5], 1.0f);
  EXPECT_EQ(skinned.material, -1);
}

// A skin ends up with one inverse bind matrix for each joint: surplus matrices are dropped, absent
// ones are filled in, and too few are an error.
TEST(GltfScene, SkinsAndTheirErrors) {
  struct Case {
    const char* what;
    std::string skin;
    std::string error;
    bool shifted = false;  // matrix j moves by j in x
  };
  // The scene has three nodes, so joint 3 is the first index out of range. Joints are stricter
  // than children: a value that is no integer fails here, where a child of that kind is left out.
  const std::vector<Case> cases = {
      {"3 joints, 2 matrices", "{\"joints\": [0, 1, 2], \"inverseBindMatrices\": 0}",
       "a skin with fewer inverse bind matrices than joints"},
      {"3 joints, 5 matrices", "{\"joints\": [0, 1, 2], \"inverseBindMatrices\": 1}", "", true},
      {"no matrices", "{\"joints\": [2, 1]}", ""},
      {"no joints", "{}", ""},
      {"a joint 1.5", "{\"joints\": [0, 1.5]}", "a skin joint that is no node"},
      {"a joint \"2\"", "{\"joints\": [\"2\"]}", "a skin joint that is no node"},
      {"a joint past the nodes", "{\"joints\": [3]}", "a skin joint that is no node"},
      {"matrices that are no MAT4", "{\"joints\": [0], \"inverseBindMatrices\": 2}",
       "accessor 2 has 3 components, 16 expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GltfBuilder gltf;
    std::vector<float> two, five;
    // Two identities, too few for three joints.
    for (int m = 0; m < 2; ++m) two.insert(two.end(), Port::kGltfIdentity.begin(), Port::kGltfIdentity.end());
    // Matrix m has m as its x translation, so a matrix given to the wrong joint shows up in the
    // comparison.
    for (int m = 0; m < 5; ++m) {
      Port::GltfMatrix matrix = Port::kGltfIdentity;
      matrix[12] = static_cast<float>(m);
      five.insert(five.end(), matrix.begin(), matrix.end());
    }
    // These calls give the accessors 0, 1 and 2 that the rows name; 2 is the triangle, whose three
    // components are no MAT4.
    gltf.Floats(two, "MAT4");
    gltf.Floats(five, "MAT4");
    gltf.Floats(SceneTriangle(), "VEC3");
    // The empty meshes array is needed because SceneRead would otherwise stop before it comes to
    // the skins.
    gltf.Set("nodes", "[{}, {}, {}]").Set("meshes", "[]").Set("skins", "[" + c.skin + "]");
    Port::GltfDocument document;
    SceneLoad(document, gltf);
    EXPECT_EQ(SceneRead(document), c.error.empty());
    EXPECT_EQ(document.error, c.error);
    if (!c.error.empty()) continue;
    ASSERT_EQ(document.skins.size(), 1u);
    const Port::GltfSkin& skin = document.skins[0];
    // Holds for the row without matrices as well, where two joints get two identities.
    ASSERT_EQ(skin.inverseBindMatrices.size(), skin.joints.size());
    for (std::size_t j = 0; j < skin.joints.size(); ++j)
      EXPECT_FLOAT_EQ(skin.inverseBindMatrices[j][12], c.shifted ? static_cast<float>(j) : 0.0f);
  }
}

// The order of choice is the node's weights if there are some, then those of its mesh. A node
// without a usable mesh gets none.
TEST(GltfScene, TheRestPoseTakesTheNodesOwnWeightsFirst) {
  GltfBuilder gltf;
  gltf.Floats(SceneTriangle(), "VEC3");
  // Node 1 has an empty list, which counts as none. Node 2 has weights but no mesh, and node 3
  // names a mesh that does not exist.
  gltf.Set("nodes", "[{\"mesh\": 0, \"weights\": [1, 2]}, {\"mesh\": 0, \"weights\": []}, {\"weights\": [3]}, {\"mesh\": 7}]")
      .Set("meshes", "[{\"weights\": [0.5], \"primitives\": [{\"attributes\": {\"POSITION\": 0}}]}]");
  Port::GltfDocument document;
  SceneLoad(document, gltf);
  ASSERT_TRUE(SceneRead(document));
  Port::GltfPose pose;
  pose.weights.assign(9, std::vector<float>{7});  // what an earlier frame left
  Port::ResetPose(document, pose);
  // The nine old entries must shrink to one a node; a pose used again may not keep values from
  // before.
  ASSERT_EQ(pose.weights.size(), 4u);
  EXPECT_EQ(pose.weights[0], (std::vector<float>{1, 2}));
  EXPECT_EQ(pose.weights[1], (std::vector<float>{0.5f}));
  EXPECT_TRUE(pose.weights[2].empty());
  EXPECT_TRUE(pose.weights[3].empty());
  // The pose is flat: three floats for each of the four nodes.
  EXPECT_EQ(pose.translations.size(), 12u);
  // Element 3 is the w of node 0's quaternion, 1 for no rotation.
  EXPECT_EQ(pose.rotations[3], 1.0f);
}

// Tags in a material's name set flags whatever their case, but just with their brackets: Kill
// without them gives 0.
TEST(GltfMaterials, FlagsColoursAndImages) {
  struct Case {
    std::string material;
    std::uint32_t flags;
    std::int32_t image;
  };
  // The tags add up: [NoHit] gives 12, [Kill] with doubleSided gives 17, and both tags together
  // give 28 = 12 + 16. There doubleSided is the number 1, which is no boolean and adds nothing.
  const std::vector<Case> cases = {
      {"{\"name\": \"Body [NOHIT]\"}", 12, -1},
      {"{\"name\": \"[kill] head\", \"doubleSided\": true}", 17, -1},
      {"{\"name\": \"Kill\"}", 0, -1},
      {"{\"name\": \"a [Kill][NoHit] b\", \"doubleSided\": 1}", 28, -1},
      {"{\"name\": 5, \"doubleSided\": \"true\"}", 0, -1},
      {"{\"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": 1}}}", 0, 4},
      {"{\"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": 0}}}", 0, -1},   // a texture without source
      {"{\"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": 2}}}", 0, -1},   // past the textures
      {"{\"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": \"1\"}}}", 0, -1},
  };
  std::string list;
  // Joins the rows into one array, so that material i belongs to row i.
  for (const Case& c : cases) list += (list.empty() ? "" : ", ") + c.material;
  GltfBuilder gltf;
  // One more material for the colour factor goes last, which leaves the indices of the rows as
  // they are.
  gltf.Set("materials", "[" + list + ", {\"pbrMetallicRoughness\": {\"baseColorFactor\": [0.5, \"x\", -1]}}]")
      .Set("textures", "[{}, {\"source\": 4}]");
  Port::GltfDocument document;
  SceneLoad(document, gltf);
  Port::ReadGltfMaterials(document);
  ASSERT_EQ(document.materials.size(), cases.size() + 1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].material);
    EXPECT_EQ(document.materials[i].flags, cases[i].flags);
    // A material stores the image and not the texture: texture 1 has source 4, so the image is 4.
    // It is taken over even though this file lists no images.
    EXPECT_EQ(document.materials[i].image, cases[i].image);
  }
  const Port::GltfMaterial& coloured = document.materials.back();
  // The string and the absent alpha become 1, the default of a factor. The -1 is kept here; it is
  // limited to the colour range when the texture is written.
  EXPECT_EQ(std::vector<float>(coloured.factor, coloured.factor + 4), (std::vector<float>{0.5f, 1, -1, 1}));

  // The document still holds the materials from above. Reading a file whose materials are no array
  // must empty the list, not leave the old entries.
  GltfBuilder none;
  none.Set("materials", "{}");
  SceneLoad(document, none);
  Port::ReadGltfMaterials(document);
  EXPECT_TRUE(document.materials.empty());
}

// The table gives each distinct vertex of a node one number, and vertexRemap leads from a
// primitive's vertices to those numbers.
TEST(GltfVertexTable, WeldsWithinANodeByTheVertexBytes) {
  // Mesh 0: a quad as two triangles whose shared corners repeat with other
  // UVs; one corner at -0.0 beside one at 0.0. Mesh 1: skinned, two
  // vertices alike but for their weights. Nodes 0 and 1 both use mesh 0.
  GltfBuilder gltf;
  const int quad = gltf.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, -0.0f, 1, 0}, "VEC3");
  // Vertices 3 and 4 repeat the positions of 0 and 2 with other texture coordinates. They weld all
  // the same, so the coordinates are no part of the comparison.
  const int uv = gltf.Floats({0, 0, 1, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0, 1, 0, 1}, "VEC2");
  // Seven zero offsets, equal for all vertices, so the shape key keeps none of them apart.
  const int morph = gltf.Floats(std::vector<float>(21, 0.0f), "VEC3");
  const int bones = gltf.Floats({0, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC3");
  const int joints = gltf.UnsignedBytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC4");
  const int weights = gltf.Floats({1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0}, "VEC4");
  gltf.Set("nodes", "[{\"mesh\": 0}, {\"mesh\": 0}, {\"mesh\": 1}, {}]")
      .Set("meshes",
           "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(quad) + ", \"TEXCOORD_0\": " +
               std::to_string(uv) + "}, \"targets\": [{\"POSITION\": " + std::to_string(morph) + "}]}]},"
           " {\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(bones) + ", \"JOINTS_0\": " +
               std::to_string(joints) + ", \"WEIGHTS_0\": " + std::to_string(weights) + "}},"
           " {\"attributes\": {\"POSITION\": " + std::to_string(bones) + "}}]}]");
  Port::GltfDocument document;
  SceneLoad(document, gltf);
  ASSERT_TRUE(SceneRead(document)) << document.error;
  Port::BuildVertexTable(document);

  // Node 0: (0,0,0) (1,0,0) (1,1,0) (0,1,0) (-0,1,0): 5 of 7.
  const std::vector<std::uint32_t> node0 = {0, 1, 2, 0, 2, 3, 4};
  EXPECT_EQ(document.vertexRemap.at({0, 0}), node0);
  // Node 1 uses the same mesh but gets numbers of its own from 5 on, since its vertices move with
  // another node.
  EXPECT_EQ(document.vertexRemap.at({1, 0}), (std::vector<std::uint32_t>{5, 6, 7, 5, 7, 8, 9}));
  // Node 2: the first two skinned vertices weld, the third's weights differ;
  // the unskinned primitive welds its three equal vertices into one.
  EXPECT_EQ(document.vertexRemap.at({2, 0}), (std::vector<std::uint32_t>{10, 10, 11}));
  // Number 12 and not 10, although the positions are equal: the two primitives do not share
  // entries.
  EXPECT_EQ(document.vertexRemap.at({2, 1}), (std::vector<std::uint32_t>{12, 12, 12}));
  // Five for node 0, five for node 1, and two plus one for node 2.
  ASSERT_EQ(document.vertexTable.size(), 13u);
  // An entry remembers its vertex in the primitive: vertex 6, the corner at -0.0, did not weld
  // with vertex 5 at 0.0 because their bytes differ.
  EXPECT_EQ(document.vertexTable[4].vertex, 6);
  EXPECT_EQ(document.vertexTable[9].node, 1);
  EXPECT_EQ(document.vertexTable[11].vertex, 2);
  EXPECT_EQ(document.vertexTable[12].primitive, 1u);
  // One entry for each pair of node and primitive: (0, 0), (1, 0), (2, 0) and (2, 1).
  EXPECT_EQ(document.vertexRemap.size(), 4u);  // node 3 has no mesh
}

}  // namespace
