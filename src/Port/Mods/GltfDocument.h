#pragma once
// One mod's glTF 2.0 model while it is converted: the file (.glb or .gltf),
// its JSON, its buffers, and bounds-checked reads of buffer views and
// accessors, with the small JSON helpers every step of the importer uses.
//
// Each step returns false on the first failure and leaves one short
// lower-case phrase in `error`; nothing here throws or logs.

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Port/Mods/Gltf.h"

namespace Port {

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

// Reads `path` into bytes, parses the JSON (of a .glb its JSON chunk, its
// BIN chunks into buffers) and checks that the file is glTF 2.
bool ReadGltfFile(GltfDocument& document);
// One byte array per element of "buffers": a uri's bytes or the next BIN chunk.
bool ReadGltfBuffers(GltfDocument& document);
// The bytes of a base64 data: URI, or of the file named by the uri's bare
// file name in the file index (document.findFile).
bool ReadGltfUri(GltfDocument& document, const std::string& uri, std::vector<std::uint8_t>& out);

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

}  // namespace Port
