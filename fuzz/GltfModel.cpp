// A mod's glTF model as the importer turns it into the game's data: the
// node tree and scene, meshes, skins, materials, animations, the vertex
// table, the rest points, every animation baked and the texture.
#include <string>
#include <vector>

#include <mutex>

#include "Port/Mods/GltfConversion.h"
#include "Port/Mods/GltfDocument.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"

// Writes the input as a .glb file, runs the importer's readers over it one stage at a time and
// checks what they leave in one shared GltfDocument. The order matters, as later stages work on
// the nodes, meshes and vertex table that earlier ones filled, so a failure before the bakes ends
// the run. A failed bake only moves on to the next animation. At the end the same file goes
// through ConvertGltfModel in one call, and the size of the finished model is checked against the
// counts in its own header.
VK_FUZZ_TARGET(GltfModel, 0)

namespace {

// The write to a volatile cannot be optimised away, so the baked bytes summed for it count as
// used.
volatile unsigned g_modelSink = 0;

// The time budget of an input's bakes, as the importer's bound on their
// work: under the sanitizers a step takes about a fifth of a microsecond,
// so the largest bake the bound lets through takes about a second. A bake
// beyond it is refused with its line, as a player's model beyond the
// program's own bound is.
constexpr std::uint64_t kBakeStepBudget = 1u << 22;

// Subtracting one flips the lowest set bit and the zeros below it, so the & gives 0 only when a
// single bit was set: 8 & 7 is 0, 6 & 5 is 4. Zero would pass that test too, hence side >= 1.
bool PowerOfTwoSide(std::uint32_t side) { return side >= 1 && side <= 2048 && (side & (side - 1)) == 0; }

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  // The limit given here must be the number withinBounds compares with below; otherwise a bake
  // between the two would fail a check although the importer kept to its limit.
  Port::SetGltfBakeStepLimit(kBakeStepBudget);
  const std::string file = vkfuzz::ScratchFolder() + "/Mod/model.glb";
  vkfuzz::WriteFile(file, data, size);
  Port::GltfDocument document;
  document.path = file;
  document.name = "model";
  document.findFile = [](const std::string&) { return std::string(); };
  vkfuzz::WatchInput(file);
  const bool read = Port::ReadGltfFile(document);
  vkfuzz::ReaderReturned();
  if (!read || !Port::ReadGltfBuffers(document)) return;

  if (!Port::ReadGltfNodes(document)) {
    vkfuzz::Check(!document.error.empty(), "a node tree that cannot be read says why");
    return;
  }
  vkfuzz::Check(document.parents.size() == document.nodes.size(), "one parent a node");
  std::vector<bool> seen(document.nodes.size(), false);
  for (std::int32_t node : document.sceneNodes) {
    // The range tests stand before seen[node], so the && stops before a negative or too large node
    // is used as an index.
    vkfuzz::Check(node >= 0 && static_cast<std::size_t>(node) < seen.size() && !seen[node],
                  "the scene lists nodes, each once");
    seen[node] = true;
  }
  if (!Port::ReadGltfMeshes(document) || !Port::ReadGltfSkins(document)) {
    vkfuzz::Check(!document.error.empty(), "meshes or skins that cannot be read say why");
    return;
  }
  for (const Port::GltfMesh& mesh : document.meshes) {
    for (const Port::GltfPrimitive& primitive : mesh.primitives) {
      // Positions are three floats a vertex: 9 floats make n = 3, which calls for 6 texture
      // coordinate floats and indices from 0 to 2.
      const std::size_t n = primitive.positions.size() / 3;
      vkfuzz::Check(primitive.texcoords.size() == 2 * n, "two texture coordinates a vertex");
      for (std::uint32_t index : primitive.indices) vkfuzz::Check(index < n, "indices within the vertices");
    }
  }
  Port::ReadGltfMaterials(document);
  if (!Port::ReadGltfAnimations(document)) {
    vkfuzz::Check(!document.error.empty(), "animations that cannot be read say why");
    return;
  }
  Port::BuildVertexTable(document);
  const std::size_t vertices = document.vertexTable.size();
  for (const auto& [key, remap] : document.vertexRemap)
    for (std::uint32_t v : remap) vkfuzz::Check(v < vertices || vertices == 0, "the remap names table vertices");

  Port::GltfPose pose;
  // The pose is filled in steps: ResetPose sets it from the document, ComputeWorldMatrices works
  // on that pose, and the points are computed from it last.
  Port::ResetPose(document, pose);
  Port::ComputeWorldMatrices(document, pose);
  std::vector<float> points;
  Port::ComputePosePoints(document, pose, points);
  vkfuzz::Check(points.size() == 3 * vertices, "three floats a vertex");

  unsigned sum = 0;
  std::int32_t clamped = 0;
  for (const Port::GltfAnimation& animation : document.animations) {
    std::vector<std::uint8_t> baked;
    std::string error;
    const std::int32_t planned = Port::GltfBakeFrames(animation);
    // What the bake should do is worked out before it runs, so its answer can be checked both
    // ways: a refusal needs a bound that was passed, a success needs all of them kept. planned > 0
    // comes first, so the size and step counts are not asked for without frames.
    const bool withinBounds = planned > 0 && Port::GltfBakeBytes(document, planned) <= Port::kGltfMaxBakeBytes &&
                              Port::GltfBakeSteps(document, animation, planned) <= kBakeStepBudget;
    if (!Port::BakeAnimation(document, animation, clamped, baked, error)) {
      vkfuzz::Check(error.rfind("animation ", 0) == 0 && baked.empty(), "a bake that fails says why");
      // Running out of memory is the one failure accepted from a bake within its bounds, and it is
      // told apart by the word in its message.
      vkfuzz::Check(!withinBounds || error.find("memory") != std::string::npos, "a bake within its bounds is made");
      continue;
    }
    vkfuzz::Check(withinBounds, "a bake beyond its bounds is refused before it starts");
    // The frame count is little-endian in bytes 4 to 7. The top byte is cast first because a plain
    // shift by 24 would be done in a signed int, where a byte of 128 or more reaches the sign bit.
    const std::uint32_t frames = baked[4] | baked[5] << 8 | baked[6] << 16 | static_cast<std::uint32_t>(baked[7]) << 24;
    // Each vertex takes 6 bytes a frame after a 12-byte header: 2 frames of 3 vertices make 12 +
    // 36 = 48 bytes. The 6ull keeps the product in 64 bits.
    vkfuzz::Check(frames >= 2 && baked.size() == 12 + 6ull * frames * vertices, "12 + 6 F V bytes");
    sum += baked.back();
  }
  vkfuzz::Check(clamped >= 0, "the clamp count only grows");

  std::vector<std::uint8_t> texture;
  std::string note;
  if (Port::ReadGltfTexture(document, texture, note)) {
    vkfuzz::Check(texture.size() >= 18, "a texture has its header");
    // Both sides are little-endian 16-bit numbers in the 18-byte TGA header, so the bytes 0, 1
    // mean 256. A 256 by 128 texture is then 18 + 131072 bytes, with a note that begins "texture
    // 256x128".
    const std::uint32_t width = texture[12] | texture[13] << 8, height = texture[14] | texture[15] << 8;
    vkfuzz::Check(PowerOfTwoSide(width) && PowerOfTwoSide(height), "sides are powers of two up to 2048");
    vkfuzz::Check(texture.size() == 18 + 4ull * width * height, "32 bits a pixel");
    vkfuzz::Check(note.rfind("texture " + std::to_string(width) + "x" + std::to_string(height), 0) == 0,
                  "the note begins with the size");
  } else {
    vkfuzz::Check(!document.error.empty(), "a texture that cannot be read says why");
  }

  // The whole conversion, as the game asks for the model.
  {
    // Inputs are all converted under the name "model", so a record kept from an earlier one must
    // not answer for this file. The lock is held to the end of the block, as long as the record is
    // read through its pointer.
    Port::ClearGltfCache();
    std::lock_guard<std::mutex> lock(Port::GltfConversionMutex());
    const Port::GltfConversion* record = Port::ConvertGltfModel(
        "model", [&file](const std::string& name) { return name == "model.glb" ? file : std::string(); });
    vkfuzz::Check(record != nullptr, "a model with a file has a record");
    // Comparing the two sides with == rules out both mixtures: an error next to a complete result,
    // and a missing model or texture without an error.
    vkfuzz::Check(record->error.empty() == (record->model != nullptr && record->texture != nullptr),
                  "a conversion has its files or its reason");
    if (record->model) {
      const std::vector<std::uint8_t>& model = *record->model;
      // The header begins with the vertex and face counts. With 3 vertices and 1 face the file
      // must be 48 + 48 + 52 = 148 bytes.
      const std::uint32_t v = model[0] | model[1] << 8 | model[2] << 16 | static_cast<std::uint32_t>(model[3]) << 24;
      const std::uint32_t f = model[4] | model[5] << 8 | model[6] << 16 | static_cast<std::uint32_t>(model[7]) << 24;
      vkfuzz::Check(f <= Port::kGltfMaxTriangles && model.size() == 48 + 16ull * v + 52ull * f,
                    "the model holds its vertices and faces");
    }
  }
  g_modelSink = sum;
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("rigged", samplepack::SampleRiggedGlb());
  seeds.Add("quad", samplepack::SampleGltfFiles("quad", samplepack::GltfForm::Glb).at("quad.glb"));
  seeds.Add("quad-embedded", samplepack::SampleGltfFiles("quad", samplepack::GltfForm::Embedded).at("quad.gltf"));

  samplepack::GltfBuilder gltf;
  const int positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int keys = gltf.Floats({0, 0.5f, 1}, "SCALAR");
  const int moves = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 2, 0}, "VEC3");
  // Quaternions in x, y, z, w order: no turn, a half turn about z, then the same half turn with
  // its sign reversed. The last two have a dot product of -1, the case in which interpolation has
  // to mind the sign.
  const int turns = gltf.Floats({0, 0, 0, 1, 0, 0, 1, 0, 0, 0, -1, 0}, "VEC4");
  // Node 1 is a child of node 0 and shares its mesh, and its rotation has length 2 instead of 1.
  // The colour factors 1.2 and -1 lie outside 0 to 1. The second sampler names no interpolation,
  // so it takes glTF's default, LINEAR.
  gltf.Set("nodes", "[{\"mesh\": 0, \"children\": [1]}, {\"mesh\": 0, \"rotation\": [0, 0, 2, 0]}]")
      .Set("meshes", "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(positions) +
                         "}, \"targets\": [{\"POSITION\": " + std::to_string(positions) + "}], \"material\": 0}]}]")
      .Set("materials", "[{\"name\": \"Hide [kill]\", \"pbrMetallicRoughness\": {\"baseColorFactor\": [0.5, 1.2, -1, 1]}}]")
      .Set("animations",
           "[{\"name\": \"Walk Cycle!\", \"samplers\": [{\"input\": " + std::to_string(keys) + ", \"output\": " +
               std::to_string(moves) + ", \"interpolation\": \"STEP\"}, {\"input\": " + std::to_string(keys) +
               ", \"output\": " + std::to_string(turns) + "}], \"channels\": ["
               "{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"translation\"}},"
               " {\"sampler\": 1, \"target\": {\"node\": 1, \"path\": \"rotation\"}}]}]");
  seeds.Add("step-and-slerp", gltf.Embedded());

  // Long bakes: a minute of 1,000 vertices, within the budget, and ten
  // minutes of them, beyond it.
  for (const float seconds : {60.0f, 600.0f}) {
    samplepack::GltfBuilder large;
    std::vector<float> row;
    for (int i = 0; i < 1000; ++i) row.insert(row.end(), {0.01f * static_cast<float>(i), 0, 0});
    const int points = large.Floats(row, "VEC3");
    // Two keys are enough for a bake of any length, so the seed's size stays the same while the
    // frames to bake grow with the seconds.
    const int times = large.Floats({0, seconds}, "SCALAR");
    const int lift = large.Floats({0, 0, 0, 0, 1, 0}, "VEC3");
    large.Set("nodes", "[{\"mesh\": 0}]")
        .Set("meshes", "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(points) + "}}]}]")
        .Set("animations", "[{\"samplers\": [{\"input\": " + std::to_string(times) + ", \"output\": " +
                               std::to_string(lift) +
                               "}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": "
                               "\"translation\"}}]}]");
    seeds.Add(seconds < 100 ? "bake-a-minute" : "bake-ten-minutes", large.Glb());
  }
}

}  // namespace
