// A mod's glTF model converted into the game's model, texture and
// animations: the limits and messages, the faces, the names, the cache and
// its lines, the provider's answers by file name, the loose file manager
// asking a mod's model first, and the game's own loaders reading it all.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Core/ModelManager.h"
#include "Core/TextureFile.h"
#include "Core/TextureManager.h"
#include "Game/BalanceManager.h"
#include "Game/CharacterFile.h"
#include "Game/CharactersManager.h"
#include "Port/App/GameTable.h"
#include "Port/Mods/GltfConversion.h"
#include "Port/Mods/Mods.h"
#include "Port/Package/LooseFilesManager.h"
#include "Port/System/Paths.h"
#include "SamplePack.h"
#include "Support/AllocationCount.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {

using samplepack::GltfBuilder;

std::uint32_t ConvU32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::int16_t ConvI16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

// A model of `triangles` triangles side by side (each its own three
// vertices at x = 2i .. 2i + 1) with UVs (u, 0), (1, 0), (0, 1), the
// material Body [NOHIT] and the given animations (JSON of the members
// after the samplers, which all move node 0).
samplepack::Bytes ConvModel(std::size_t triangles, float u = 0.25f, const std::vector<std::string>& animations = {},
                           std::size_t extraIndices = 0) {
  GltfBuilder gltf;
  std::vector<float> positions, uvs;
  std::vector<std::uint32_t> indices;
  for (std::size_t i = 0; i < triangles; ++i) {
    const float x = 2.0f * static_cast<float>(i);
    positions.insert(positions.end(), {x, 0, 0, x + 1, 0, 0, x, 1, 0});
    uvs.insert(uvs.end(), {u, 0, 1, 0, 0, 1});
    for (std::uint32_t k = 0; k < 3; ++k) indices.push_back(static_cast<std::uint32_t>(3 * i) + k);
  }
  for (std::size_t k = 0; k < extraIndices; ++k) indices.push_back(0);
  const int p = gltf.Floats(positions, "VEC3");
  const int t = gltf.Floats(uvs, "VEC2");
  const int n = gltf.UnsignedInts(indices, "SCALAR");
  const int keys = gltf.Floats({0, 1}, "SCALAR");
  const int moves = gltf.Floats({0, 0, 0, 0, 1, 0}, "VEC3");
  gltf.Set("nodes", "[{\"mesh\": 0}]")
      .Set("meshes", "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(p) + ", \"TEXCOORD_0\": " +
                         std::to_string(t) + "}, \"indices\": " + std::to_string(n) + ", \"material\": 0}]}]")
      .Set("materials", "[{\"name\": \"Body [NOHIT]\"}]");
  std::string list;
  for (const std::string& name : animations)
    list += (list.empty() ? "" : ", ") + ("{\"name\": \"" + name + "\", \"samplers\": [{\"input\": " +
                                          std::to_string(keys) + ", \"output\": " + std::to_string(moves) +
                                          "}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": "
                                          "\"translation\"}}]}");
  if (!list.empty()) gltf.Set("animations", "[" + list + "]");
  return gltf.Glb();
}

// A folder of model files and the index over it; every call of the
// importer under its mutex, its lines captured.
class GltfConversionTest : public ::testing::Test {
 protected:
  void SetUp() override { Port::ClearGltfCache(); }
  void TearDown() override { Port::ClearGltfCache(); }

  void Add(const std::string& name, const samplepack::Bytes& bytes) {
    const std::string path = dir.path() + "/" + name;
    vktest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    index[name] = path;
  }
  Port::GltfFindFile Finder() {
    return [this](const std::string& name) {
      auto it = index.find(name);
      return it == index.end() ? std::string() : it->second;
    };
  }
  const Port::GltfConversion* Convert(const std::string& model) {
    vktest::StderrCapture err;
    const Port::GltfConversion* record;
    {
      std::lock_guard<std::mutex> lock(Port::GltfConversionMutex());
      record = Port::ConvertGltfModel(model, Finder());
    }
    lines = err.Take();
    return record;
  }
  Port::GltfBytes Load(const std::string& fileName) {
    vktest::StderrCapture err;
    Port::GltfBytes bytes = Port::LoadGltfAsset(fileName, Finder());
    lines = err.Take();
    return bytes;
  }

  vktest::TempDir dir;
  std::map<std::string, std::string> index;
  std::string lines;
};

TEST_F(GltfConversionTest, LimitsAndTheirLines) {
  struct Case {
    std::string name;
    std::size_t triangles;
    std::string error;  // empty: converts
  };
  const std::string name27(27, 'n'), name28(28, 'n');
  const std::vector<Case> cases = {
      {name27, 1, ""},
      {name28, 1, "the name is longer than 27 characters (the model's texture name holds 27)"},
      {"full", 21845, ""},
      {"over", 21846, "21846 triangles; the game draws at most 21845 per model (Blender: Decimate)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Add(c.name + ".glb", ConvModel(c.triangles));
    const Port::GltfConversion* record = Convert(c.name);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->error, c.error);
    if (c.error.empty()) {
      ASSERT_TRUE(record->model && record->texture);
      EXPECT_EQ(ConvU32(*record->model, 4), c.triangles);
      EXPECT_EQ(lines, "veldrakken: glTF: " + c.name + ".glb: " + std::to_string(3 * c.triangles) + " points, " +
                           std::to_string(c.triangles) + " faces, 0 animations (none), texture 4x4\n");
    } else {
      EXPECT_FALSE(record->model);
      EXPECT_FALSE(record->texture);
      EXPECT_EQ(lines, "veldrakken: glTF: error: " + c.name + ".glb: " + c.error + "\n");
    }
  }

  // Nothing in the scene's meshes, and a file of no glTF at all.
  GltfBuilder empty;
  empty.Set("nodes", "[{}]").Set("meshes", "[]");
  Add("empty.gltf", empty.Embedded());
  EXPECT_EQ(Convert("empty")->error, "no triangles in the scene (meshes in the scene's nodes are read)");
  EXPECT_EQ(Convert("absent"), nullptr);
  EXPECT_EQ(lines, "");
}

// A .gltf of no buffer: accessors without a view hold zeros. `nodes` is
// the JSON of the node list, `animations` of the animation list.
std::string ConvZeros(const std::string& accessors, const std::string& primitive, const std::string& nodes,
                      const std::string& animations = "") {
  return "{\"asset\": {\"version\": \"2.0\"}, \"accessors\": [" + accessors + "], \"meshes\": [{\"primitives\": [" +
         primitive + "]}], \"nodes\": " + nodes + (animations.empty() ? "" : ", \"animations\": " + animations) +
         "}";
}

std::string ConvNodes(int meshNodes, int emptyNodes = 0) {
  std::string list;
  for (int i = 0; i < meshNodes + emptyNodes; ++i)
    list += std::string(i ? ", " : "") + (i < meshNodes ? "{\"mesh\": 0}" : "{}");
  return "[" + list + "]";
}

// A model of `vertices` vertices in a row (no faces are needed to bake
// them) and `count` animations over `seconds` of node 0.
samplepack::Bytes ConvAnimated(std::size_t vertices, int count, float seconds, int emptyNodes = 0) {
  GltfBuilder gltf;
  std::vector<float> positions;
  for (std::size_t i = 0; i < vertices; ++i) positions.insert(positions.end(), {0.01f * static_cast<float>(i), 0, 0});
  const int p = gltf.Floats(positions, "VEC3");
  const int keys = gltf.Floats({0, seconds}, "SCALAR");
  const int moves = gltf.Floats({0, 0, 0, 0, 1, 0}, "VEC3");
  std::string list;
  for (int k = 0; k < count; ++k)
    list += std::string(k ? ", " : "") + "{\"name\": \"a" + std::to_string(k) + "\", \"samplers\": [{\"input\": " +
            std::to_string(keys) + ", \"output\": " + std::to_string(moves) +
            "}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"translation\"}}]}";
  gltf.Set("nodes", ConvNodes(1, emptyNodes))
      .Set("meshes", "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(p) + "}}]}]")
      .Set("animations", "[" + list + "]");
  return gltf.Glb();
}

// What a model asks for is counted before it is built: the triangles and
// vertices of every node's mesh before a mesh is read, the baked
// animations' bytes and steps before one is baked. A file of a few KB
// asked for tens of GB before; the refusal comes before the work, within a
// few MB of allocations.
TEST_F(GltfConversionTest, BoundsAreCountedBeforeTheWorkTheyBound) {
  const std::string position = "{\"componentType\": 5126, \"type\": \"VEC3\", \"count\": ";
  const std::string indices = "{\"componentType\": 5125, \"type\": \"SCALAR\", \"count\": ";
  const std::string primitive = "{\"attributes\": {\"POSITION\": 0}, \"indices\": 1}";
  const std::string bomb = ConvZeros(position + "3}, " + indices + "16777215}", primitive, ConvNodes(100));
  ASSERT_LT(bomb.size(), 2000u);
  struct Case {
    const char* what;
    std::string file;  // .gltf text or .glb bytes
    std::string error;
  };
  const samplepack::Bytes long4 = ConvAnimated(2000, 4, 600), nodes4 = ConvAnimated(3, 4, 600, 20000);
  const std::vector<Case> cases = {
      {"100 nodes of a mesh of 16777215 indices", bomb,
       "559240500 triangles; the game draws at most 21845 per model (Blender: Decimate)"},
      {"3 nodes of a mesh of 400000 vertices",
       ConvZeros(position + "400000}, " + indices + "3}", primitive, ConvNodes(3)),
       "1200000 vertices in the scene's meshes (one set for each node that uses a mesh); the game takes at most "
       "1048576 (Blender: Decimate)"},
      {"2000 vertices, four animations of 600 s", std::string(long4.begin(), long4.end()),
       "its animations would take 825 MB baked; a model's animations take at most 256 MB (fewer vertices, or "
       "shorter animations)"},
      {"20000 empty nodes, four animations of 600 s", std::string(nodes4.begin(), nodes4.end()),
       "its animations would take 2880592024 steps to bake (frames of its nodes, vertices, channels and joints); "
       "at most 67108864 are baked for one model (fewer nodes, or shorter animations)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Port::ClearGltfCache();
    const bool glb = c.file.rfind("glTF", 0) == 0;
    Add(std::string("bomb") + (glb ? ".glb" : ".gltf"), samplepack::Bytes(c.file.begin(), c.file.end()));
    const Port::GltfConversion* record = nullptr;
    std::size_t allocated = 0;
    {
      const vktest::AllocationCount count;
      record = Convert("bomb");
      allocated = count.Bytes();
    }
    EXPECT_GT(allocated, 0u) << "the count sees the conversion";
    EXPECT_LT(allocated, std::size_t{100} << 20);
    index.clear();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->error, c.error);
    EXPECT_EQ(lines, std::string("veldrakken: glTF: error: bomb") + (glb ? ".glb: " : ".gltf: ") + c.error + "\n");
  }
}

// The baked animations of all the models converted since the cache was
// last cleared share one bound: a model that would pass it is refused
// until the mods are applied again.
TEST_F(GltfConversionTest, TheModelsAnimationsShareOneBound) {
  Add("first.glb", ConvAnimated(1500, 1, 600));   // 155 MB baked
  Add("second.glb", ConvAnimated(1000, 1, 600));  // 104 MB
  const Port::GltfConversion* first = Convert("first");
  ASSERT_TRUE(first && first->error.empty()) << lines;
  EXPECT_EQ(first->animations.at("a0")->size(), 12u + 6u * 18001 * 1500);
  const Port::GltfConversion* second = Convert("second");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->error,
            "its animations would take 104 MB baked beside the 155 MB of the models converted before; the glTF "
            "models' animations take at most 256 MB in all");
  Port::ClearGltfCache();
  second = Convert("second");
  ASSERT_TRUE(second && second->error.empty()) << lines;
}

// The model's own values: vertices that are numbers and lie within what a
// float of the game's model tells apart, texture coordinates and shape keys
// that are numbers; each refused with its line.
TEST_F(GltfConversionTest, ValuesThatAreNoNumbersAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::vector<float> positions;
    std::vector<float> uvs;
    std::vector<float> shapeKey;
    const char* node;
    std::string error;
  };
  const std::vector<float> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0}, uvs(6, 0.5f), still(9, 0.0f);
  const std::string bound = " m (a model's vertices are numbers within 131072 m of its origin)";
  const std::vector<Case> cases = {
      {"a sound triangle", triangle, uvs, still, "{\"mesh\": 0}", ""},
      {"a position of NaN", {0, 0, 0, nan, 0, 0, 0, 1, 0}, uvs, still, "{\"mesh\": 0}", "vertex 1 lies at nan" + bound},
      {"an infinite position", {0, 0, 0, 1, 0, 0, inf, 1, 0}, uvs, still, "{\"mesh\": 0}",
       "vertex 2 lies at inf" + bound},
      {"a position of 1e30 m", {1e30f, 0, 0, 1, 0, 0, 0, 1, 0}, uvs, still, "{\"mesh\": 0}",
       "vertex 0 lies at 1e+30" + bound},
      {"a node 200 km away", triangle, uvs, still, "{\"mesh\": 0, \"translation\": [200000, 0, 0]}",
       "vertex 0 lies at 200000" + bound},
      {"a texture coordinate of NaN", triangle, {0, 0, nan, 0, 0, 1}, still, "{\"mesh\": 0}",
       "a texture coordinate of nan (texture coordinates must be numbers)"},
      {"an infinite shape key", triangle, uvs, {0, 0, 0, 0, -inf, 0, 0, 0, 0}, "{\"mesh\": 0}",
       "a shape key that moves a vertex by -inf (shape keys must be numbers)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Port::ClearGltfCache();
    GltfBuilder gltf;
    const int p = gltf.Floats(c.positions, "VEC3"), t = gltf.Floats(c.uvs, "VEC2"), k = gltf.Floats(c.shapeKey, "VEC3");
    gltf.Set("nodes", std::string("[") + c.node + "]")
        .Set("meshes", "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(p) +
                           ", \"TEXCOORD_0\": " + std::to_string(t) + "}, \"targets\": [{\"POSITION\": " +
                           std::to_string(k) + "}]}]}]");
    Add("values.glb", gltf.Glb());
    const Port::GltfConversion* record = Convert("values");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->error, c.error);
    if (!c.error.empty()) {
      EXPECT_EQ(lines, "veldrakken: glTF: error: values.glb: " + c.error + "\n");
    }
  }
}

// glTF ignores a channel whose target names no node; the conversion says
// once that it passed one over.
TEST_F(GltfConversionTest, AChannelWithoutANodeIsPassedOverWithALine) {
  GltfBuilder gltf;
  const int p = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int keys = gltf.Floats({0, 1}, "SCALAR");
  const int moves = gltf.Floats({0, 0, 0, 0, 1, 0}, "VEC3");
  const std::string sampler =
      "\"samplers\": [{\"input\": " + std::to_string(keys) + ", \"output\": " + std::to_string(moves) + "}]";
  gltf.Set("nodes", "[{\"mesh\": 0}]")
      .Set("meshes", "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(p) + "}}]}]")
      .Set("animations", "[{\"name\": \"Walk\", " + sampler +
                             ", \"channels\": [{\"sampler\": 0, \"target\": {\"path\": \"translation\"}},"
                             " {\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"translation\"}}]}]");
  Add("walker.glb", gltf.Glb());
  const Port::GltfConversion* record = Convert("walker");
  ASSERT_TRUE(record && record->error.empty()) << lines;
  EXPECT_EQ(lines,
            "veldrakken: glTF: walker.glb: animation walk: 1 channel without a node is passed over\n"
            "veldrakken: glTF: walker.glb: 3 points, 1 faces, 1 animations (walk), texture 4x4\n");
}

TEST_F(GltfConversionTest, FacesOfTheGameModel) {
  struct Case {
    float u;
    std::int16_t stored;
    bool clampNote;
  };
  for (const Case& c : {Case{0.5f, 128, false}, Case{-0.5f, -128, false}, Case{1.0f, 255, false},
                        Case{200.0f, 32767, true}}) {
    SCOPED_TRACE(c.u);
    Port::ClearGltfCache();
    Add("tri.glb", ConvModel(1, c.u, {}, 2));  // 5 indices: one face
    const Port::GltfConversion* record = Convert("tri");
    ASSERT_TRUE(record && record->error.empty()) << (record ? record->error : "none");
    const std::vector<std::uint8_t>& model = *record->model;
    ASSERT_EQ(model.size(), 48u + 16 * 3 + 52);
    EXPECT_EQ(ConvU32(model, 0), 3u);
    EXPECT_EQ(ConvU32(model, 4), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&model[12])), "tri");
    EXPECT_EQ(ConvU32(model, 44), 0u);
    float x;
    std::memcpy(&x, &model[48 + 16], 4);
    EXPECT_FLOAT_EQ(x, 128.0f);  // vertex 1 at 1 m
    const std::size_t face = 48 + 16 * 3;
    // glTF's 0, 1, 2 become the corners 0, 2, 1, their UVs with them.
    EXPECT_EQ(ConvU32(model, face), 0u);
    EXPECT_EQ(ConvU32(model, face + 4), 2u);
    EXPECT_EQ(ConvU32(model, face + 8), 1u);
    EXPECT_EQ(ConvI16(model, face + 12), c.stored);
    EXPECT_EQ(ConvI16(model, face + 16), 0);    // corner 2's u
    EXPECT_EQ(ConvI16(model, face + 18), 255);  // corner 2's v
    EXPECT_EQ(ConvI16(model, face + 20), 255);
    EXPECT_EQ(ConvU32(model, face + 24), 12u);
    EXPECT_EQ(lines.find("clamped") != std::string::npos, c.clampNote) << lines;
    if (c.clampNote)
      EXPECT_NE(lines.find("texture 4x4; some values out of the game's range were clamped (positions within "
                           "+-4096 units = 32 m)\n"),
                std::string::npos);
  }
}

TEST_F(GltfConversionTest, AnimationsGetUniqueNamesAndTheCacheLogsOnce) {
  Add("hunt.glb", ConvModel(2, 0.25f, {"Run", "run", "Run_2", "walk"}));
  Add("hunt.gltf", ConvModel(1));  // the .glb comes first
  const Port::GltfConversion* record = Convert("hunt");
  ASSERT_TRUE(record && record->error.empty());
  EXPECT_EQ(lines,
            "veldrakken: glTF: hunt.glb: 6 points, 2 faces, 4 animations (run, run_2, run_2_2, walk), texture 4x4\n");
  std::vector<std::string> names;
  for (const auto& [name, bytes] : record->animations) {
    names.push_back(name);
    CharacterAnimation read;
    std::string why;
    EXPECT_TRUE(ReadAnimationFile(bytes->data(), bytes->size(), 6, read, &why)) << why;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"run", "run_2", "run_2_2", "walk"}));
  EXPECT_EQ(Convert("hunt"), record);
  EXPECT_EQ(lines, "") << "a converted file is not converted again";

  Add("broken.glb", samplepack::Bytes{'n', 'o'});
  const Port::GltfConversion* failed = Convert("broken");
  ASSERT_NE(failed, nullptr);
  EXPECT_FALSE(failed->error.empty());
  EXPECT_EQ(lines, "veldrakken: glTF: error: broken.glb: " + failed->error + "\n");
  EXPECT_EQ(Convert("broken"), failed);
  EXPECT_EQ(lines, "") << "a failure is not retried";
  Port::ClearGltfCache();
  Convert("broken");
  EXPECT_NE(lines, "") << "until the cache is cleared";
}

TEST_F(GltfConversionTest, TheProviderAnswersByFileName) {
  Add("raptor.glb", ConvModel(1, 0.25f, {"run_fast", "walk"}));
  Add("raptor_run.glb", ConvModel(1, 0.25f, {"slow"}));
  Add("bad.glb", samplepack::Bytes{'x'});
  struct Case {
    const char* file;
    const char* answer;  // "model", "texture", "animation" or "" for none
    const char* line;    // what the request writes
  };
  const std::vector<Case> cases = {
      {"raptor.3dn", "model", "veldrakken: glTF: raptor.glb: 3 points"},
      {"raptor.tga", "texture", ""},  // the same record
      {"raptor.3DN", "", ""},
      {"raptor.dn", "", ""},
      {".3dn", "", ""},
      {"raptor", "", ""},
      {"raptor_walk.ani", "animation", ""},
      // raptor_run has a glTF file but no animation "fast": raptor is not tried.
      {"raptor_run_fast.ani", "", "veldrakken: glTF: raptor_run has no animation \"fast\"\n"},
      {"raptor_.ani", "", "veldrakken: glTF: raptor has no animation \"\"\n"},
      {"bad_walk.ani", "", "veldrakken: glTF: error: bad.glb"},
      {"bad_walk.ani", "", ""},
      {"_walk.ani", "", ""},
      {"nothing_walk.ani", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Port::GltfBytes bytes = Load(c.file);
    EXPECT_EQ(bytes != nullptr, std::strlen(c.answer) > 0);
    if (std::strlen(c.line) > 0)
      EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
    else
      EXPECT_EQ(lines, "");
    if (std::string(c.answer) == "model") EXPECT_EQ(ConvU32(*bytes, 0), 3u);
    if (std::string(c.answer) == "texture") EXPECT_EQ((*bytes)[2], 2);
    if (std::string(c.answer) == "animation") EXPECT_EQ(ConvU32(*bytes, 0), 30u);
  }
  // Without a model raptor_run, raptor answers raptor_run_fast.ani.
  index.erase("raptor_run.glb");
  Port::ClearGltfCache();
  EXPECT_NE(Load("raptor_run_fast.ani"), nullptr);
  EXPECT_NE(lines.find("veldrakken: glTF: raptor.glb: "), std::string::npos) << "converted anew after a clearing";

  // Bytes handed out outlive the cache.
  const Port::GltfBytes kept = Load("raptor.3dn");
  Port::ClearGltfCache();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(ConvU32(*kept, 0), 3u);
}

// The sample mods folder's glTF models, each game's creature with the
// animations its character file names.
TEST_F(GltfConversionTest, TheSampleModsModelsConvert) {
  std::string error;
  ASSERT_TRUE(samplepack::WriteModsFolder(dir.path() + "/mods", &error)) << error;
  for (const char* name : {"map_tree", "par2", "bronto"})
    index[std::string(name) + ".glb"] = dir.path() + "/mods/Zoo Carvings/models/" + name + ".glb";
  struct Case {
    const char* model;
    const char* line;
  };
  for (const Case& c : {Case{"map_tree", "0 animations (none)"}, Case{"par2", "6 animations (a0, a1, a2, a3, a4, a5)"},
                        Case{"bronto", "10 animations (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9)"}}) {
    SCOPED_TRACE(c.model);
    const Port::GltfConversion* record = Convert(c.model);
    ASSERT_TRUE(record && record->error.empty()) << lines;
    EXPECT_EQ(lines, "veldrakken: glTF: " + std::string(c.model) + ".glb: 16 points, 24 faces, " + c.line +
                         ", texture 64x64\n");
    EXPECT_EQ((*record->texture)[12], 64);
  }
}

// The loose file manager over a data folder that has its own raptor, with
// a mod that brings raptor.glb.
class GltfModFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    Port::SetBasePathOverride(dir.path());
    for (const char* tag : {"common", "fernchase", "fernchase_android", "common_android"})
      vktest::WriteFile(data + "/" + tag + ".tag", tag);
    vktest::WriteFile(data + "/models/raptor.3dn", "the game's raptor");
    vktest::WriteFile(data + "/models/raptor.pkm", "the game's texture");
    vktest::WriteFile(data + "/characters/raptor_walk.ani", "the game's walk");
    vktest::WriteFile(data + "/characters/raptor_roar.ani", "the game's roar");
    const samplepack::Bytes glb = ConvModel(1, 0.25f, {"walk"});
    vktest::WriteFile(dir / "mods/Raptors/mod.json", "{\"name\": \"Raptors\", \"games\": [\"fernmoor\"]}");
    vktest::WriteFile(dir / "mods/Raptors/raptor.glb", std::string(glb.begin(), glb.end()));
  }
  void TearDown() override {
    Port::SetBasePathOverride("");
    Port::LoadedMods().clear();
    Port::ClearGltfCache();
  }
  void Index() {
    vktest::StderrCapture quiet;
    Port::ScanMods();
    files.Init(data.c_str());
  }
  std::string Read(const char* name) {
    vktest::StderrCapture quiet;
    FileHandler file;
    if (!files.OpenFile(file, name)) return "<none>";
    std::string text(static_cast<std::size_t>(files.GetFileSize(file)), '\0');
    EXPECT_TRUE(files.ReadFile(file, text.data(), text.size()));
    files.CloseFile(file);
    return text.substr(0, 4);
  }

  vktest::TempDir dir;
  std::string data = dir / "data";
  Port::LooseFilesManager files;
};

TEST_F(GltfModFilesTest, AModsModelWinsOverTheGamesOwn) {
  Index();
  const std::string model = Read("raptor.3dn");
  EXPECT_EQ(model.substr(0, 4), std::string("\x03\0\0\0", 4)) << "the converted model, 3 vertices";
  EXPECT_EQ(Read("raptor_walk.ani").substr(0, 1), "\x1e");
  EXPECT_EQ(Read("raptor_roar.ani"), "the ") << "an animation the model lacks comes from the game";
  EXPECT_EQ(Read("raptor.pkm"), "<none>") << "the game's texture of another type is passed over";
  EXPECT_EQ(Read("raptor.tga").substr(0, 3), std::string("\0\0\x02", 3));

  // Disabled, the mod supplies nothing: the game's files again.
  Port::LoadedMods()[0].enabled = false;
  files.Init(data.c_str());
  EXPECT_EQ(Read("raptor.3dn"), "the ");
  EXPECT_EQ(Read("raptor.pkm"), "the ");
}

// A model of the mod that cannot be converted is one of the mod's
// problems, named below its folder, also after the mods are indexed again
// (as opening the Mods window does), until the file is mended.
TEST_F(GltfModFilesTest, AModelThatCannotBeConvertedIsAProblemOfItsMod) {
  const std::string bad = dir / "mods/Raptors/models/bad.glb";
  vktest::WriteFile(bad, "no glTF");
  Index();
  EXPECT_EQ(Read("bad.3dn"), "<none>");
  ASSERT_EQ(Port::LoadedMods().size(), 1u);
  const std::vector<std::string> problems = Port::ModProblems(Port::LoadedMods()[0]);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind("models/bad.glb cannot be converted: its JSON cannot be read", 0), 0u) << problems[0];
  EXPECT_EQ(Port::ModDetailLines(Port::LoadedMods()[0]).back().text, "This mod may not work: " + problems[0] + ".");
  Index();
  EXPECT_EQ(Port::ModProblems(Port::LoadedMods()[0]), problems);

  const samplepack::Bytes glb = ConvModel(1);
  vktest::WriteFile(bad, std::string(glb.begin(), glb.end()));
  EXPECT_TRUE(Port::ModProblems(Port::LoadedMods()[0]).empty()) << "a changed file";
  Index();
  EXPECT_NE(Read("bad.3dn"), "<none>");
  vktest::WriteFile(bad, "no glTF again");
  EXPECT_TRUE(Port::ModProblems(Port::LoadedMods()[0]).empty()) << "converted since";
}

TEST_F(GltfModFilesTest, AnOpenFileOutlivesAReindex) {
  Index();
  FileHandler file;
  {
    vktest::StderrCapture quiet;
    ASSERT_TRUE(files.OpenFile(file, "raptor.3dn"));
  }
  Index();  // the cache is emptied, the stream still reads its bytes
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(files.GetFileSize(file)));
  ASSERT_TRUE(files.ReadFile(file, bytes.data(), bytes.size()));
  files.CloseFile(file);
  EXPECT_EQ(ConvU32(bytes, 0), 3u);
  EXPECT_EQ(ConvU32(bytes, 4), 1u);
}

// The game's own loaders over a converted creature: the model (and its
// texture) through the model manager, the animations through the
// character loader, all of one vertex count.
TEST(GltfConversionGame, TheGamesLoadersReadAConvertedCreature) {
  VKTEST_USE_GAME(0);
  std::string why;
  if (!vktest::GlKindAvailable("desktop", &why)) GTEST_SKIP() << why;
  vktest::GlTestContext gl("desktop");
  ASSERT_TRUE(gl.ok()) << gl.error();
  const samplepack::Bytes glb = samplepack::SampleRiggedGlb();
  vktest::SampleData data(0, {{"models/rig.glb", std::string(glb.begin(), glb.end())},
                              {"characters/rig.cat", "x [general] model rig [animations] count 2 animation_id 0 file "
                                                     "rig_bend animation_id 1 file rig_blink"}});
  ASSERT_TRUE(data.initialised());
  Port::ClearGltfCache();
  Port::SetCurrentGame(0);
  BalanceManager_Init();
  CharactersManager& characters = *CharactersManager::GetInstance();
  characters.InitCharacterInfos();
  vktest::StderrCapture err;
  characters.CharacterInfo_Load(30, "rig");
  const std::string log = err.Take();
  EXPECT_NE(log.find("veldrakken: glTF: rig.glb: 11 points, 5 faces, 4 animations (bend, hop, sway, blink), texture 2x2"),
            std::string::npos)
      << log;
  const CharacterInfo& info = characters.m_characterInfos[30];
  const Model* model = ModelManager::GetInstance().GetModel(info.modelIndex);
  ASSERT_TRUE(model && model->loaded) << log;
  EXPECT_GE(model->texture, 0) << log;
  EXPECT_EQ(TextureManager::GetInstance()->GetTextureIndexByName("rig.tga"), model->texture);
  ASSERT_EQ(info.aniCount, 2);
  for (int a = 0; a < 2; ++a) {
    EXPECT_EQ(info.animations[a].vertexCount, 11) << log;
    EXPECT_EQ(info.animations[a].frameCount, 31);
  }
  characters.CharacterInfo_Release(30);
  Port::ClearGltfCache();
}

}  // namespace
