// glTF 2.0 files as mods bring them: .glb containers of any chunks in any
// order, .gltf files with base64 data: URIs or with their buffer and image
// beside them, and a small sample model in each of these forms.
#include <cstring>

#include "SamplePack.h"

namespace samplepack {

namespace {

// The shifts put the lowest byte first whatever the machine's own byte order, as GLB and glTF
// buffers need; 0x46546C67 comes out as 67 6C 54 46, the letters "glTF".
void Put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutFloat(Bytes& out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  Put32(out, bits);
}
void Put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Four vertices of 24 bytes (96), four texture coordinate pairs of 4 (16) and six indices of 2
// (12). SampleGltfJson spells the same layout out as offsets 0, 96 and 112, so a change to the
// buffer must be made in all three places. Being a multiple of 4, it also lets the PNG follow with
// no gap.
constexpr std::size_t kGeometryBytes = 124;  // of SampleGltfBuffer

// Rounds up to the next multiple of 4: 5 gives 8, while 8 stays 8.
std::size_t Padded(std::size_t size) { return (size + 3) & ~std::size_t{3}; }

}  // namespace

// The total counts the 12-byte header and, for each chunk, 8 bytes of length and type before its
// data. Chunks are written as given, in the order given and without padding; GlbJson and GlbBin
// have already padded theirs.
Bytes GlbFile(const std::vector<GlbChunk>& chunks, std::uint32_t version) {
  std::size_t total = 12;
  for (const GlbChunk& chunk : chunks) total += 8 + chunk.data.size();
  Bytes out;
  out.reserve(total);
  Put32(out, 0x46546C67);  // "glTF"
  Put32(out, version);
  Put32(out, static_cast<std::uint32_t>(total));
  for (const GlbChunk& chunk : chunks) {
    Put32(out, static_cast<std::uint32_t>(chunk.data.size()));
    Put32(out, chunk.type);
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
  }
  return out;
}

GlbChunk GlbJson(const std::string& json) {
  GlbChunk chunk{kGlbJsonChunk, Bytes(json.begin(), json.end())};
  // Trailing spaces keep the text valid JSON, which zero bytes would not. The chunk's length then
  // includes them.
  chunk.data.resize(Padded(chunk.data.size()), ' ');
  return chunk;
}

GlbChunk GlbBin(const Bytes& data) {
  GlbChunk chunk{kGlbBinChunk, data};
  chunk.data.resize(Padded(chunk.data.size()), 0);
  return chunk;
}

std::string Base64(const Bytes& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (n > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) group |= bytes[i + 2];
    // A group of n bytes fills n + 1 characters and the rest are '='. The single byte 0x4D makes
    // the group 0x4D0000, whose first two sextets are 19 and 16, giving "TQ==".
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

std::string GltfDataUri(const Bytes& bytes, const std::string& mediaType) {
  return "data:" + mediaType + ";base64," + Base64(bytes);
}

Bytes GltfPlaceholderPng() {
  // Two rows of two RGBA pixels, unfiltered.
  PngSpec spec;
  spec.width = 2;
  spec.height = 2;
  spec.samples = {0xC8, 0x3C, 0x28, 0xFF, 0xF0, 0xE6, 0x8C, 0xFF, 0x3C, 0x78, 0x28, 0xFF, 0x28, 0x50, 0xB4, 0xFF};
  return PngFile(spec);
}

Bytes SampleGltfBuffer() {
  static const float kCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  Bytes out;
  for (const auto& corner : kCorners) {  // position, then normal: 24 bytes a vertex
    PutFloat(out, corner[0]);
    PutFloat(out, 0.0f);
    PutFloat(out, corner[1]);
    PutFloat(out, 0.0f);
    PutFloat(out, 1.0f);
    PutFloat(out, 0.0f);
  }
  for (const auto& corner : kCorners) {  // texture coordinates, normalized
    // As a normalized unsigned short, 65535 reads as 1.0, so the quad spans the whole texture.
    Put16(out, corner[0] < 0 ? 0 : 65535);
    Put16(out, corner[1] < 0 ? 0 : 65535);
  }
  // Both triangles are wound counter-clockwise seen from above, which agrees with the stored
  // normal of +y; swapping two indices of a triangle would turn it face down.
  for (std::uint16_t index : {0, 2, 1, 0, 3, 2}) Put16(out, index);
  return out;  // kGeometryBytes
}

// An empty bufferUri leaves the uri out, which in a GLB means the binary chunk. An empty imageUri
// places the image in buffer view 3, and the caller must then append the PNG straight after the
// geometry.
std::string SampleGltfJson(const std::string& bufferUri, const std::string& imageUri) {
  const std::size_t pngBytes = GltfPlaceholderPng().size();
  const bool imageInBuffer = imageUri.empty();
  // The buffer's length counts the padding after the PNG, matching the chunk GlbBin makes, while
  // view 3 below gives the PNG's exact size.
  const std::size_t bufferBytes = imageInBuffer ? kGeometryBytes + Padded(pngBytes) : kGeometryBytes;
  std::string json =
      "{\n"
      "  \"asset\": {\"version\": \"2.0\", \"generator\": \"veldrakken-samplepack\"},\n"
      "  \"scene\": 0,\n"
      "  \"scenes\": [{\"nodes\": [0]}],\n"
      "  \"nodes\": [{\"name\": \"quad\", \"mesh\": 0, \"translation\": [0, 0.25, 0]}],\n"
      "  \"meshes\": [{\"primitives\": [{\"attributes\": {\"POSITION\": 0, \"NORMAL\": 1, \"TEXCOORD_0\": 2},"
      " \"indices\": 3, \"material\": 0}]}],\n"
      "  \"materials\": [{\"name\": \"quad\", \"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": 0}}}],\n"
      "  \"textures\": [{\"source\": 0}],\n";
  json += imageInBuffer ? "  \"images\": [{\"bufferView\": 3, \"mimeType\": \"image/png\"}],\n"
                        : "  \"images\": [{\"uri\": \"" + imageUri + "\"}],\n";
  json += "  \"buffers\": [{";
  if (!bufferUri.empty()) json += "\"uri\": \"" + bufferUri + "\", ";
  json += "\"byteLength\": " + std::to_string(bufferBytes) + "}],\n";
  json +=
      "  \"bufferViews\": [\n"
      "    {\"buffer\": 0, \"byteOffset\": 0, \"byteLength\": 96, \"byteStride\": 24, \"target\": 34962},\n"
      "    {\"buffer\": 0, \"byteOffset\": 96, \"byteLength\": 16, \"target\": 34962},\n"
      "    {\"buffer\": 0, \"byteOffset\": 112, \"byteLength\": 12, \"target\": 34963}";
  if (imageInBuffer)
    json += ",\n    {\"buffer\": 0, \"byteOffset\": " + std::to_string(kGeometryBytes) +
            ", \"byteLength\": " + std::to_string(pngBytes) + "}";
  // The bounds of accessor 0 repeat the corners in SampleGltfBuffer and must change with them.
  // Accessor 1 starts 12 bytes into the same view because normals are interleaved with positions.
  json +=
      "\n  ],\n"
      "  \"accessors\": [\n"
      "    {\"bufferView\": 0, \"componentType\": 5126, \"count\": 4, \"type\": \"VEC3\","
      " \"min\": [-0.5, 0, -0.5], \"max\": [0.5, 0, 0.5]},\n"
      "    {\"bufferView\": 0, \"byteOffset\": 12, \"componentType\": 5126, \"count\": 4, \"type\": \"VEC3\"},\n"
      "    {\"bufferView\": 1, \"componentType\": 5123, \"normalized\": true, \"count\": 4, \"type\": \"VEC2\"},\n"
      "    {\"bufferView\": 2, \"componentType\": 5123, \"count\": 6, \"type\": \"SCALAR\"}\n"
      "  ]\n"
      "}\n";
  return json;
}

std::map<std::string, Bytes> SampleGltfFiles(const std::string& name, GltfForm form) {
  std::map<std::string, Bytes> files;
  const Bytes png = GltfPlaceholderPng();
  switch (form) {
    case GltfForm::Glb: {
      Bytes bin = SampleGltfBuffer();
      // The PNG lands at offset kGeometryBytes, where view 3 of the JSON looks for it.
      bin.insert(bin.end(), png.begin(), png.end());
      files[name + ".glb"] = GlbFile({GlbJson(SampleGltfJson("", "")), GlbBin(bin)});
      break;
    }
    case GltfForm::Embedded: {
      const std::string json = SampleGltfJson(GltfDataUri(SampleGltfBuffer()), GltfDataUri(png, "image/png"));
      files[name + ".gltf"] = Bytes(json.begin(), json.end());
      break;
    }
    case GltfForm::ExternalFiles: {
      // The URIs are relative and equal the keys below, so the three files must be stored in one
      // folder.
      const std::string json = SampleGltfJson(name + ".bin", name + ".png");
      files[name + ".gltf"] = Bytes(json.begin(), json.end());
      files[name + ".bin"] = SampleGltfBuffer();
      files[name + ".png"] = png;
      break;
    }
  }
  return files;
}

}  // namespace samplepack
