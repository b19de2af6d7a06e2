// A mod's glTF model (.glb or .gltf) as the importer reads it: the file,
// its buffers, every buffer view and accessor, and the images' uris.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Port/Mods/GltfDocument.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"

// Writes the input as a model file and takes it through the importer's reading steps in their
// order: the file, its buffers, then views, accessors, image uris and node matrices. All steps
// share one document, whose error text is how a failure is told, so the checks follow that text as
// closely as the return values. A failed file or buffer step ends the run, since the later steps
// need both.
VK_FUZZ_TARGET(GltfDocument, 0)

namespace {

// The files beside the model that its uris may name: the sample model's
// buffer and image.
const std::map<std::string, std::string>& GltfIndex() {
  // Built on first use, so the side files are written once and serve all later inputs.
  static const std::map<std::string, std::string> index = [] {
    std::map<std::string, std::string> files;
    const std::string folder = vkfuzz::ScratchFolder() + "/mod-files";
    for (const auto& [name, bytes] : samplepack::SampleGltfFiles("quad", samplepack::GltfForm::ExternalFiles)) {
      // The model's own JSON is left out, which leaves the files its uris name.
      if (name.find(".gltf") != std::string::npos) continue;
      vkfuzz::WriteFile(folder + "/" + name, bytes);
      files[name] = folder + "/" + name;
    }
    return files;
  }();
  return index;
}

// What the target read, kept so that no read is left out.
volatile unsigned g_gltfSink = 0;

// A missing member or one that is no array counts as 0, so the loops below still try index 0.
std::size_t ArraySize(const rapidjson::Value& root, const char* name) {
  const rapidjson::Value* list = Port::JsonMember(root, name);
  return list && list->IsArray() ? list->Size() : 0;
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  // The name stays model.glb even when the input is plain JSON text, as several seeds are.
  const std::string file = vkfuzz::ScratchFolder() + "/Mod/model.glb";
  vkfuzz::WriteFile(file, data, size);
  Port::GltfDocument document;
  document.path = file;
  document.name = "model";
  const auto& index = GltfIndex();
  document.findFile = [&index](const std::string& name) {
    // A uri with folders in it has to be cut to its last part before the lookup. An empty answer
    // stands for a name that is not found.
    vkfuzz::Check(name.find_first_of("/\\") == std::string::npos, "the index is asked for bare names only");
    auto it = index.find(name);
    return it == index.end() ? std::string() : it->second;
  };
  vkfuzz::WatchInput(file);
  const bool read = Port::ReadGltfFile(document);
  vkfuzz::ReaderReturned();
  // Holds both ways: a failure leaves a message, and a success leaves none.
  vkfuzz::Check(read == document.error.empty(), "a file that cannot be read says why");
  if (!read) return;
  vkfuzz::Check(document.json.IsObject(), "a glTF's JSON root is an object");
  // Counted before ReadGltfBuffers runs, because that step may change the list; at this point it
  // holds what the file itself brought.
  const std::size_t chunks = document.buffers.size();
  if (!Port::ReadGltfBuffers(document)) {
    vkfuzz::Check(!document.error.empty(), "buffers that cannot be read say why");
    return;
  }
  const rapidjson::Value* buffers = Port::JsonMember(document.json, "buffers");
  // With a "buffers" array the list must match its length, whatever the number of chunks; without
  // one the count must be unchanged.
  vkfuzz::Check(buffers && buffers->IsArray() ? document.buffers.size() == buffers->Size()
                                              : document.buffers.size() == chunks,
                "one buffer a glTF buffer, or the BIN chunks");

  // Every view's bytes are read, so that one past its buffer shows.
  unsigned sum = 0;
  // The cap bounds the time a single input can take.
  const std::size_t views = std::min<std::size_t>(ArraySize(document.json, "bufferViews"), 64);
  // The loop runs one past the count on purpose: with 3 views it asks for 0 to 3, and the last
  // must be refused rather than read.
  for (std::size_t v = 0; v <= views; ++v) {
    std::uint64_t left = 0;
    const std::uint8_t* at = Port::ResolveBufferView(document, static_cast<std::int32_t>(v), 0, left);
    // A null result is a refused view; otherwise left says how many bytes may be read from the
    // pointer.
    if (at)
      for (std::uint64_t i = 0; i < left; ++i) sum += at[i];
  }
  // The accessor checks below rely on the error text being empty when they start.
  vkfuzz::Check(document.error.empty(), "resolving a view writes no error");

  const std::size_t accessors = std::min<std::size_t>(ArraySize(document.json, "accessors"), 8);
  for (std::size_t i = 0; i <= accessors; ++i) {
    const auto index32 = static_cast<std::int32_t>(i);
    std::vector<float> floats;
    std::vector<std::uint32_t> integers;
    const bool floatsRead = Port::ReadAccessorFloats(document, index32, floats);
    const bool integersRead = Port::ReadAccessorIntegers(document, index32, integers);
    // Both readers take the same accessor, so whether it can be read must not depend on the type
    // asked for.
    vkfuzz::Check(floatsRead == integersRead, "an accessor reads as floats and as integers alike");
    if (!floatsRead) {
      vkfuzz::Check(document.error.rfind("accessor ", 0) == 0 || document.error.rfind("a missing accessor ", 0) == 0,
                    "an accessor's failure names the accessor");
      // Without this, a later failure that wrote no message would pass on the strength of this
      // one.
      document.error.clear();
      continue;
    }
    // Reached only after a successful read, so the element must exist; the index one past the end
    // has to have failed above.
    const rapidjson::Value& accessor = (*Port::JsonMember(document.json, "accessors"))[static_cast<rapidjson::SizeType>(i)];
    // Both factors are widened first so that a large count cannot overflow the product. A count of
    // 4 with VEC3 gives 12 values.
    const std::uint64_t values = static_cast<std::uint64_t>(Port::JsonInt(accessor, "count", 0)) *
                                 static_cast<std::uint64_t>(Port::GltfComponentCount(Port::JsonString(accessor, "type")));
    vkfuzz::Check(floats.size() == values && integers.size() == values, "count × components values");
    // Compares instead of adding the float, since converting a NaN or a huge value to unsigned is
    // undefined.
    for (float f : floats) sum += f > 0.0f ? 1u : 0u;
  }

  // Image uris, data: URIs or files by name.
  const rapidjson::Value* images = Port::JsonMember(document.json, "images");
  for (std::size_t i = 0; images && images->IsArray() && i < images->Size() && i < 8; ++i) {
    const std::string uri = Port::JsonString((*images)[static_cast<rapidjson::SizeType>(i)], "uri");
    std::vector<std::uint8_t> bytes;
    if (!uri.empty() && !Port::ReadGltfUri(document, uri, bytes))
      vkfuzz::Check(!document.error.empty(), "a uri that cannot be read says why");
  }

  // The nodes' matrices, as the scene step takes them.
  const rapidjson::Value* nodes = Port::JsonMember(document.json, "nodes");
  for (std::size_t i = 0; nodes && nodes->IsArray() && i < nodes->Size() && i < 8; ++i) {
    // Starting from the identity keeps all 16 values set for a node without a matrix, or where the
    // read stops early.
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float product[16];
    const rapidjson::Value* member = Port::JsonMember((*nodes)[static_cast<rapidjson::SizeType>(i)], "matrix");
    if (member) Port::ReadJsonFloats(*member, matrix, 16);
    // The result goes to an array of its own because the inputs are still being read while it is
    // filled.
    Port::MultiplyMatrices(product, matrix, matrix);
    sum += product[0] > 0.0f ? 1u : 0u;
  }
  g_gltfSink = sum;
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  using samplepack::GlbBin;
  using samplepack::GlbFile;
  using samplepack::GlbJson;
  using samplepack::GltfForm;
  // The last two forms share the file name quad.gltf, so the seeds are named by form instead.
  for (const auto& [form, name] : {std::pair{GltfForm::Glb, "quad.glb"}, std::pair{GltfForm::Embedded, "quad.gltf"},
                                   std::pair{GltfForm::ExternalFiles, "quad.gltf"}}) {
    const auto files = samplepack::SampleGltfFiles("quad", form);
    seeds.Add(form == GltfForm::Glb ? "glb" : form == GltfForm::Embedded ? "embedded" : "external", files.at(name));
  }
  const std::string json = samplepack::SampleGltfJson("", "quad.png");
  const samplepack::Bytes bin = samplepack::SampleGltfBuffer();
  // Puts the JSON chunk last, behind a chunk of another type, where the standard has it first.
  seeds.Add("bin-first", GlbFile({GlbBin(bin), {0x58545845, {1, 2, 3, 4}}, GlbJson(json)}));

  const std::string asset = "{\"asset\": {\"version\": \"2.0\"}, ";
  // The view takes the last 4 of the second buffer's 8 bytes, which two VEC2 of single bytes fill
  // exactly.
  seeds.Add("two-bins", GlbFile({GlbJson(asset +
                                         "\"buffers\": [{\"byteLength\": 4}, {\"byteLength\": 8}],"
                                         " \"bufferViews\": [{\"buffer\": 1, \"byteOffset\": 4, \"byteLength\": 4}],"
                                         " \"accessors\": [{\"bufferView\": 0, \"componentType\": 5121,"
                                         " \"normalized\": true, \"count\": 2, \"type\": \"VEC2\"}]}"),
                                 GlbBin({1, 2, 3, 4}), GlbBin({5, 6, 7, 8, 9, 10, 11, 12})}));
  // The accessor has no view of its own, only sparse values; the last four bytes are the float 1.0
  // in little-endian order.
  seeds.Add("sparse", asset +
                          "\"buffers\": [{\"uri\": \"data:;base64," + samplepack::Base64({0, 2, 0, 0, 0, 0, 128, 63}) +
                          "\"}], \"bufferViews\": [{\"buffer\": 0, \"byteLength\": 2},"
                          " {\"buffer\": 0, \"byteOffset\": 4, \"byteLength\": 4}],"
                          " \"accessors\": [{\"componentType\": 5126, \"count\": 3, \"type\": \"SCALAR\","
                          " \"sparse\": {\"count\": 1, \"indices\": {\"bufferView\": 0, \"componentType\": 5123},"
                          " \"values\": {\"bufferView\": 1}}}]}");
  // The fourth VEC3 starts at 12 + 3 × 24 = 84 and ends at 96, exactly the view's length. The MAT4
  // of 16-bit values takes 32 bytes, more than the stride of 24. The node's matrix has a string as
  // its twelfth entry.
  seeds.Add("stride", asset +
                          "\"buffers\": [{\"uri\": \"quad.bin\", \"byteLength\": 124}],"
                          " \"bufferViews\": [{\"buffer\": 0, \"byteLength\": 96, \"byteStride\": 24}],"
                          " \"accessors\": [{\"bufferView\": 0, \"byteOffset\": 12, \"componentType\": 5126,"
                          " \"count\": 4, \"type\": \"VEC3\"}, {\"bufferView\": 0, \"componentType\": 5122,"
                          " \"normalized\": true, \"count\": 2, \"type\": \"MAT4\"}],"
                          " \"nodes\": [{\"matrix\": [2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, \"x\", 1, 2, 3, 1]}]}");
  // A UTF-8 byte order mark stands before the JSON, and the minor version is newer than 2.0.
  seeds.Add("bom", "\xEF\xBB\xBF{\"asset\": {\"version\": \"2.1\"}}");
  seeds.Add("version-1", GlbFile({GlbJson(json)}, 1));
  // Nests 300 arrays to try the parser's depth; the root is also no object.
  seeds.Add("deep", std::string(300, '[') + std::string(300, ']'));
}

}  // namespace
