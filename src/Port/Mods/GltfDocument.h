#pragma once
// One mod's glTF 2.0 model while it is converted: the file (.glb or .gltf),
// its JSON, its buffers, and bounds-checked reads of buffer views and
// accessors, with the small JSON helpers every step of the importer uses.
//
// Each step returns false on the first failure and leaves one short
// lower-case phrase in `error`; nothing here throws or logs.

#include <rapidjson/document.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Port/Mods/Gltf.h"

namespace Port {

// 4 × 4 matrices are column-major as in glTF: row r, column c at 4·c + r.
using GltfMatrix = std::array<float, 16>;
inline constexpr GltfMatrix kGltfIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One element of "nodes"; its index is the glTF node index.
struct GltfNode {
  std::int32_t mesh = -1;
  std::int32_t skin = -1;
  std::vector<std::int32_t> children;
  float translation[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};  // quaternion x, y, z, w
  float scale[3] = {1, 1, 1};
  bool hasMatrix = false;  // the node has a "matrix" member, of whatever type
  GltfMatrix matrix = kGltfIdentity;
  std::vector<float> weights;  // the node's own morph weights
};

// One triangle primitive of a mesh; n vertices.
struct GltfPrimitive {
  std::vector<float> positions;           // 3 a vertex
  std::vector<float> texcoords;           // 2 a vertex (zeros without TEXCOORD_0)
  std::vector<std::uint32_t> joints;      // 4 a vertex; empty when not skinned
  std::vector<float> weights;             // 4 a vertex; empty when not skinned
  std::vector<std::vector<float>> targets;  // per morph target its displacements, 3 a vertex
  std::vector<std::uint32_t> indices;     // the accessor's, or 0 .. n-1
  std::int32_t material = -1;
};

struct GltfMesh {
  std::vector<GltfPrimitive> primitives;  // the triangle lists, in document order
  std::vector<float> weights;             // default morph weights
};

struct GltfSkin {
  std::vector<std::int32_t> joints;  // node indices
  std::vector<GltfMatrix> inverseBindMatrices;  // one a joint
};

// The values of every node for one frame (or the rest pose), indexed by node.
struct GltfPose {
  std::vector<float> translations;  // 3 a node
  std::vector<float> rotations;     // 4 a node
  std::vector<float> scales;        // 3 a node
  std::vector<std::vector<float>> weights;
  std::vector<GltfMatrix> world;
};

// Face flags of the game's model form.
inline constexpr std::uint32_t kGltfFaceTwoSided = 1;
inline constexpr std::uint32_t kGltfFaceNotHit = 4 | 8;
inline constexpr std::uint32_t kGltfFaceKill = 16;

struct GltfMaterial {
  std::int32_t image = -1;  // the base colour texture's image, -1 none
  float factor[4] = {1, 1, 1, 1};
  std::uint32_t flags = 0;  // for every triangle of this material
};

// One vertex of the game model: where it comes from.
struct GltfVertexRef {
  std::int32_t node = 0;
  std::uint32_t primitive = 0;  // within the node's mesh
  std::int32_t vertex = 0;      // within the primitive
};

enum class GltfInterpolation { Linear = 0, Step = 1, CubicSpline = 2 };
enum class GltfChannelPath { Translation = 0, Rotation = 1, Scale = 2, Weights = 3 };

struct GltfAnimationSampler {
  std::vector<float> input;   // key times, seconds
  std::vector<float> output;  // key values, flat
  GltfInterpolation interpolation = GltfInterpolation::Linear;
};

struct GltfAnimationChannel {
  std::int32_t sampler = -1;
  std::int32_t node = -1;
  GltfChannelPath path = GltfChannelPath::Translation;
};

struct GltfAnimation {
  std::string name;  // normalised, or "anim" and its index
  std::vector<GltfAnimationSampler> samplers;
  std::vector<GltfAnimationChannel> channels;
  float start = 0;  // seconds
  float end = 0;
};

struct GltfDocument {
  std::string path;   // the .glb or .gltf file
  std::string name;   // the model the conversion was asked for
  std::string error;  // the first failure's phrase; empty while all is well
  GltfFindFile findFile;
  std::vector<std::uint8_t> bytes;  // the whole file as read
  rapidjson::Document json;         // its root is an object once read
  std::int32_t parseError = 0;      // RapidJSON's error code of the parse, 0 none
  std::uint64_t parseErrorOffset = 0;
  // One byte array per glTF buffer, in JSON order; between ReadGltfFile and
  // ReadGltfBuffers the BIN chunks of a .glb in file order.
  std::vector<std::vector<std::uint8_t>> buffers;

  // The scene, filled by ReadGltfNodes, ReadGltfMeshes and ReadGltfSkins.
  std::vector<GltfNode> nodes;
  std::vector<std::int32_t> parents;     // one a node, -1 none
  std::vector<std::int32_t> sceneNodes;  // depth-first pre-order from the roots
  std::vector<GltfMesh> meshes;
  std::vector<GltfSkin> skins;
  // ReadGltfMaterials and BuildVertexTable.
  std::vector<GltfMaterial> materials;
  std::vector<GltfVertexRef> vertexTable;  // the game model's vertices, in order
  // (node, primitive) -> for each vertex of that primitive its game vertex.
  std::map<std::pair<std::int32_t, std::uint32_t>, std::vector<std::uint32_t>> vertexRemap;
  // ReadGltfAnimations.
  std::vector<GltfAnimation> animations;
  // Values every accessor read so far has held, against kGltfMaxDocumentValues.
  std::uint64_t valuesRead = 0;
  // What the steps passed over that the modder should hear of, one line each.
  std::vector<std::string> notes;
};

// Component types of accessors.
inline constexpr std::uint32_t kGltfByte = 5120;
inline constexpr std::uint32_t kGltfUnsignedByte = 5121;
inline constexpr std::uint32_t kGltfShort = 5122;
inline constexpr std::uint32_t kGltfUnsignedShort = 5123;
inline constexpr std::uint32_t kGltfUnsignedInt = 5125;
inline constexpr std::uint32_t kGltfFloat = 5126;

// An accessor without a buffer view (zeros, perhaps changed by a sparse
// part) holds at most this many values: nothing in the file bounds it.
inline constexpr std::uint64_t kGltfMaxValuesWithoutView = 16u << 20;
// The most values of any accessor: more than any model the game can hold.
inline constexpr std::uint64_t kGltfMaxValues = 16u << 20;
// The most values all the accessor reads of one document hold together: the
// same accessor named by many primitives or samplers is read again each time.
inline constexpr std::uint64_t kGltfMaxDocumentValues = 64u << 20;

// Reads `path` into bytes, parses the JSON (of a .glb its JSON chunk, its
// BIN chunks into buffers) and checks that the file is glTF 2.
bool ReadGltfFile(GltfDocument& document);
// One byte array per element of "buffers": a uri's bytes or the next BIN chunk.
bool ReadGltfBuffers(GltfDocument& document);
// The bytes of a base64 data: URI, or of the file named by the uri's bare
// file name in the file index (document.findFile). `what` names the uri's
// owner in the phrase of a web address ("buffer", "image").
bool ReadGltfUri(GltfDocument& document, const std::string& uri, std::vector<std::uint8_t>& out,
                 const char* what = "buffer");

// Buffer view `view` with `extraOffset` more bytes skipped: a pointer into
// its buffer with `bytesLeft` bytes of the view after it, and the view's
// byteStride (0 tightly packed); null when the view does not lie within its
// buffer. Never writes error.
const std::uint8_t* ResolveBufferView(const GltfDocument& document, std::int32_t view, std::int64_t extraOffset,
                                      std::uint64_t& bytesLeft, std::int32_t* byteStride = nullptr);

// Accessor `index` as count × components doubles, sparse part applied, as
// stored (not normalized).
bool ReadAccessor(GltfDocument& document, std::int32_t index, std::vector<double>& values, std::int32_t& components,
                  bool& normalized, std::uint32_t& componentType);
// The accessor as floats, normalized when it says so; with expectedComponents
// other than 0 the accessor must have that many components.
bool ReadAccessorFloats(GltfDocument& document, std::int32_t index, std::vector<float>& out,
                        std::int32_t expectedComponents = 0);
// The accessor as unsigned integers (each value truncated, its low 32 bits).
bool ReadAccessorIntegers(GltfDocument& document, std::int32_t index, std::vector<std::uint32_t>& out);

// One little-endian component at `data`; any type but the five integer
// ones reads a 32-bit float.
double ReadComponent(const std::uint8_t* data, std::uint32_t componentType);
// Bytes of one component, 0 for a type the readers do not know.
std::uint32_t GltfComponentSize(std::uint32_t componentType);
// Components of an accessor type ("SCALAR" 1 ... "MAT4" 16), 0 for another text.
std::int32_t GltfComponentCount(const std::string& type);

// The first member of an object with exactly this name; null when there is
// none or the value is no object.
const rapidjson::Value* JsonMember(const rapidjson::Value& value, const char* name);
// A member that is a whole number in the signed 32-bit range, else `fallback`
// (a missing member, a string, 4294967304 or 2.5 alike).
std::int32_t JsonInt(const rapidjson::Value& value, const char* name, std::int32_t fallback);
// The same into `out`, telling a member that is a number but no signed
// 32-bit whole number (false, `out` then `fallback`) from a missing one or
// one of another kind (true, `fallback`).
bool ReadJsonInt(const rapidjson::Value& value, const char* name, std::int32_t fallback, std::int32_t& out);
// A member's text with all its bytes, "" when it is no string.
std::string JsonString(const rapidjson::Value& value, const char* name);
// Elements 0 up to min(size, count) of an array that are numbers, as floats;
// the other slots keep what the caller put there.
void ReadJsonFloats(const rapidjson::Value& array, float* out, std::size_t count);

// out = a × b for 4 × 4 column-major matrices; out is neither a nor b.
void MultiplyMatrices(float* out, const float* a, const float* b);

// Runs one step of the conversion: a step that runs out of memory fails
// with a phrase instead of throwing.
bool GltfWithinMemory(GltfDocument& document, const std::function<bool()>& step);

// --- The scene (GltfScene.cpp) ---

// "nodes" into nodes, parents and the scene list; false on a damaged tree.
bool ReadGltfNodes(GltfDocument& document);
// "meshes" with their triangle primitives.
bool ReadGltfMeshes(GltfDocument& document);
// "skins" with their inverse bind matrices.
bool ReadGltfSkins(GltfDocument& document);
// Sizes the pose to the nodes and sets their rest values (not `world`).
void ResetPose(const GltfDocument& document, GltfPose& pose);
// The world matrix of every node of the scene list; identity for the others.
void ComputeWorldMatrices(const GltfDocument& document, GltfPose& pose);
// The first three rows of m × (x, y, z, 1).
std::array<float, 3> TransformPoint(const float* m, const float* point);
// --- Materials and the vertex table (GltfMaterials.cpp) ---

// "materials" into materials; cannot fail.
void ReadGltfMaterials(GltfDocument& document);
// The game model's vertices: those of each mesh node of the scene list,
// welded within the node by their position, morph and skin bytes.
void BuildVertexTable(GltfDocument& document);

// --- Animations (GltfAnimation.cpp) ---

// The frames a bake makes at most (ten minutes at 30 a second) and the
// most bytes one baked animation may take.
inline constexpr std::int32_t kGltfMaxBakeFrames = 30 * 600 + 1;
inline constexpr std::uint64_t kGltfMaxBakeBytes = 256u << 20;
// The work of baking a model's animations, all of them together, at most:
// for every frame each node's pose, each vertex's point, each channel and
// each joint of the skins is a step (a few seconds of baking).
inline constexpr std::uint64_t kGltfMaxBakeSteps = 1u << 26;
// The bound on that work the importer uses: kGltfMaxBakeSteps unless set
// lower (the fuzz target keeps its inputs within its time so).
std::uint64_t GltfBakeStepLimit();
void SetGltfBakeStepLimit(std::uint64_t steps);

// "animations" appended to animations.
bool ReadGltfAnimations(GltfDocument& document);
// The sampler's value at t, n floats into out; out untouched when the
// sampler has no keys or too few values for them.
void EvaluateAnimationSampler(const GltfAnimationSampler& sampler, float t, int n, bool rotation, float* out);
// Three floats a vertex-table entry, in game units (×128, z negated).
void ComputePosePoints(const GltfDocument& document, const GltfPose& pose, std::vector<float>& points);
// The frames a bake of the animation makes (2 at least); 0 when it would
// make more than kGltfMaxBakeFrames.
std::int32_t GltfBakeFrames(const GltfAnimation& animation);
// The bytes of that bake over the document's vertex table, and its steps.
std::uint64_t GltfBakeBytes(const GltfDocument& document, std::int32_t frames);
std::uint64_t GltfBakeSteps(const GltfDocument& document, const GltfAnimation& animation, std::int32_t frames);
// The animation in the game's ".ani" form, 30 frames a second over the
// vertex table; values outside int16 are clamped and added to `clamped`.
// False, with the phrase in error and out empty, for an animation longer
// than the frames a bake makes, larger than kGltfMaxBakeBytes or of more
// steps than GltfBakeStepLimit, each found before anything is baked.
bool BakeAnimation(const GltfDocument& document, const GltfAnimation& animation, std::int32_t& clamped,
                   std::vector<std::uint8_t>& out, std::string& error);
// round(value) held to int16, halves away from zero; a value outside the
// range, or not a number (stored as 0), adds one to `clamped`.
std::int16_t GltfToInt16(float value, std::int32_t& clamped);

// --- The texture (GltfTexture.cpp) ---

// The one texture of the model as a 32-bit TGA with power-of-two sides up
// to 2048, and its note for the summary ("texture WxH" and remarks).
bool ReadGltfTexture(GltfDocument& document, std::vector<std::uint8_t>& texture, std::string& note);
// The power of two nearest to a side (a tie goes down), 1 to 2048.
std::int32_t NearestPowerOfTwo(std::int32_t side);

}  // namespace Port
