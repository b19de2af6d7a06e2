// glTF animations: reading, the samplers, the points of a pose and the bake
// into the game's ".ani" form, read back by the game's own reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Game/CharacterFile.h"
#include "Port/Mods/GltfDocument.h"
#include "SamplePack.h"
#include "Support/TestSupport.h"

namespace {

using samplepack::GltfBuilder;

// Serves as a key time, a vertex coordinate and a plain value below. NaN equals nothing, itself
// included, so the tests look for the stored 0, the count or the error phrase it leads to and
// never compare with it.
constexpr float kAnimNaN = std::numeric_limits<float>::quiet_NaN();

// Every step up to the vertex table, on the builder's JSON and buffer.
bool AnimRead(Port::GltfDocument& document, const GltfBuilder& gltf) {
  // The JSON text is a temporary that ends with this statement, so the parsed document has to keep
  // its own copy of the strings.
  document.json.Parse(gltf.Json().c_str());
  // Broken JSON is a slip in the test's own text and not a result under test, so it is reported
  // with that text. ADD_FAILURE does not leave the function, hence the return after it.
  if (document.json.HasParseError()) {
    ADD_FAILURE() << gltf.Json();
    return false;
  }
  // Leaves the document with the builder's one buffer, or with none when the builder wrote no
  // data, even if it held buffers before.
  document.buffers.clear();
  if (!gltf.buffer().empty()) document.buffers.push_back(gltf.buffer());
  // The || stops at the first reader that fails, so no later reader runs on a half-read document,
  // and the tests can print document.error for the cause.
  if (!Port::ReadGltfNodes(document) || !Port::ReadGltfMeshes(document) || !Port::ReadGltfSkins(document))
    return false;
  Port::ReadGltfMaterials(document);
  // A failure here leaves the vertex table unbuilt, but the animations read before the bad one
  // stay in the document; ReadingFailsWithItsPhrase counts on that.
  if (!Port::ReadGltfAnimations(document)) return false;
  Port::BuildVertexTable(document);
  return true;
}

// One animation of one sampler on one node.
std::string AnimOne(const std::string& name, int input, int output, int node, const std::string& path,
                    const std::string& interpolation = "LINEAR") {
  // Gives one object without the list around it: the callers add the brackets and can join several
  // with commas. The name and path go in unescaped, so they must hold no quotes or backslashes.
  return "{\"name\": \"" + name + "\", \"samplers\": [{\"input\": " + std::to_string(input) +
         ", \"output\": " + std::to_string(output) + ", \"interpolation\": \"" + interpolation +
         "\"}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": " + std::to_string(node) + ", \"path\": \"" +
         path + "\"}}]}";
}

// The triangle (0,0,0) (1,0,0) (0,1,0) as mesh 0 of node 0, with
// `extra` appended inside its primitive.
void AnimTriangle(GltfBuilder& gltf, const std::string& extra = "", const std::string& nodes = "[{\"mesh\": 0}]") {
  // No indices are given, so the tests can count on vertices 0, 1 and 2 being the corners in this
  // order.
  const int positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  // `extra` lands right after the attributes object, so it must start with its own comma. `nodes`
  // replaces the whole list, brackets included.
  gltf.Set("nodes", nodes)
      .Set("meshes", "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(positions) + "}" + extra +
                         "}]}]");
}

// The outcome of one bake, with the counts from its header taken out for At. After a failed bake
// both counts stay 0 and `error` holds the phrase, so At may be used only once `ok` is checked.
struct AnimBaked {
  bool ok = false;
  std::string error;
  std::int32_t clamped = 0;
  std::vector<std::uint8_t> bytes;
  std::uint32_t frames = 0, vertices = 0;
  // Value k (x, y, z of vertex after vertex, frame after frame).
  std::int16_t At(std::size_t frame, std::size_t vertex, int axis) const {
    // Twelve header bytes come first, then two bytes a coordinate. With 3 vertices, y of vertex 2
    // in frame 1 is value (1·3 + 2)·3 + 1 = 16, at byte 12 + 32 = 44. Nothing checks the range, so
    // the caller must keep frame, vertex and axis inside the bake.
    const std::size_t at = 12 + 2 * ((frame * vertices + vertex) * 3 + static_cast<std::size_t>(axis));
    // The low byte comes first. The cast brings the sign back: bytes 00 FC join to 64512, which as
    // 16 bits is -1024.
    return static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
  }
};

// Starts from a fresh AnimBaked each time, so `clamped` counts this bake alone. An animation index
// past the list throws from at(), which gtest reports as a failure of the test.
AnimBaked AnimBake(const Port::GltfDocument& document, std::size_t animation = 0) {
  AnimBaked baked;
  baked.ok = Port::BakeAnimation(document, document.animations.at(animation), baked.clamped, baked.bytes, baked.error);
  // Keeps the two copies inside the bytes; a shorter result leaves both counts at 0.
  if (baked.ok && baked.bytes.size() >= 12) {
    // Bytes 0 to 3 hold the frame rate, which is left to the game's reader to check. memcpy avoids
    // an unaligned read and takes the machine's byte order, which fits the file on a little-endian
    // one.
    std::memcpy(&baked.frames, &baked.bytes[4], 4);
    std::memcpy(&baked.vertices, &baked.bytes[8], 4);
  }
  return baked;
}

// The bytes as the game's character loader takes them.
void AnimExpectTheGameReads(const AnimBaked& baked, const Port::GltfDocument& document) {
  CharacterAnimation read;
  std::string why;
  // The vertex count comes from the document and not from the baked header, so the reader holds
  // the file against the model. ASSERT leaves only this helper; the calling test goes on after a
  // failure.
  ASSERT_TRUE(ReadAnimationFile(baked.bytes.data(), baked.bytes.size(), static_cast<int>(document.vertexTable.size()),
                                read, &why))
      << why;
  EXPECT_EQ(read.kps, 30);
  EXPECT_EQ(read.frameCount, static_cast<std::int32_t>(baked.frames));
  // The length counts the steps between frames: 31 frames make 30 steps, 1 s. The subtraction is
  // unsigned, so it needs at least one frame.
  EXPECT_FLOAT_EQ(read.length, static_cast<float>(baked.frames - 1) / 30.0f);
  // Three 16-bit coordinates take 6 bytes a vertex: 31 frames of 3 vertices make 12 + 558 = 570
  // bytes.
  EXPECT_EQ(baked.bytes.size(), 12 + 6 * baked.frames * baked.vertices);
}

// Seven animations go in and six come out, in their order. The list mixes names that need
// cleaning, names with nothing usable in them and one entry without a channel list, which is
// dropped. The last channel of the sixth entry is the only one there that can be kept.
TEST(GltfAnimations, NamesAndWhatIsSkipped) {
  GltfBuilder gltf;
  const int keys = gltf.Floats({0, 1}, "SCALAR");
  const int values = gltf.Floats({0, 0, 0, 1, 0, 0}, "VEC3");
  AnimTriangle(gltf);
  const std::string sampler = "\"samplers\": [{\"input\": " + std::to_string(keys) + ", \"output\": " +
                              std::to_string(values) + ", \"interpolation\": \"step\"}]";
  // Sampler 9 does not exist, yet its two channels cause no error, since their path is unknown and
  // they are dropped before the sampler matters. The scale channel has a known path but no node,
  // so it alone is counted in the note. The two bytes before "pfel" are one UTF-8 letter outside
  // ASCII, which the cleaned name loses.
  gltf.Set("animations",
           "[{\"name\": \"Walk Cycle!\", " + sampler + ", \"channels\": []},"
           " {\"name\": \"__Run__\", \"samplers\": [], \"channels\": []},"
           " {\"name\": \"?!\", \"samplers\": [], \"channels\": []},"
           " {\"name\": \"no channels\", \"samplers\": []},"
           " {\"samplers\": [], \"channels\": []},"
           " {\"name\": \"\xC3\x84pfel\", " + sampler + ", \"channels\": ["
           "   {\"sampler\": 0}, {\"sampler\": 9, \"target\": {\"node\": 0, \"path\": \"pointer\"}},"
           "   {\"sampler\": 9, \"target\": {\"path\": \"pointer\"}},"
           "   {\"sampler\": 0, \"target\": {\"path\": \"scale\"}},"
           "   {\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"translation\"}}]},"
           " {\"name\": 7, \"samplers\": [], \"channels\": []}]");
  Port::GltfDocument document;
  ASSERT_TRUE(AnimRead(document, gltf)) << document.error;
  std::vector<std::string> names;
  for (const Port::GltfAnimation& animation : document.animations) names.push_back(animation.name);
  // The number in a made-up name is the place in the JSON list, dropped entries included: "no
  // channels" is entry 3, so the nameless one after it is anim4 although it is fourth in the
  // result.
  EXPECT_EQ(names, (std::vector<std::string>{"walk_cycle", "run", "anim2", "anim4", "pfel", "anim6"}));
  // "step" in lower case is linear; unknown paths and channels without a
  // target are left out, and so is a channel without a node (glTF ignores
  // it), said once for its animation.
  EXPECT_EQ(document.animations[0].samplers[0].interpolation, Port::GltfInterpolation::Linear);
  // Must stop the test on a mismatch, since channel 0 is read below.
  ASSERT_EQ(document.animations[4].channels.size(), 1u);
  EXPECT_EQ(document.notes, std::vector<std::string>{"animation pfel: 1 channel without a node is passed over"});
  EXPECT_EQ(document.animations[4].channels[0].path, Port::GltfChannelPath::Translation);
  // The first animation has a sampler but no channels and still ends at 1 s, so the end comes from
  // the samplers' keys. Without samplers it is 0.
  EXPECT_FLOAT_EQ(document.animations[0].end, 1.0f);
  EXPECT_FLOAT_EQ(document.animations[1].end, 0.0f);
}

// Each case puts one channel into the second of two animations and compares the whole error text.
// Sampler 1 is sound in every case; sampler 0 takes its key times from the accessor the case
// names. The empty first animation shows that a failure does not throw away what was read before
// it.
TEST(GltfAnimations, ReadingFailsWithItsPhrase) {
  struct Case {
    const char* what;
    std::string channel;  // of an animation "Jump!" with samplers 0 and 1
    int keys;             // the first sampler's input accessor
    // Empty where the reading must succeed.
    std::string error;
  };
  // The keys column picks one of the accessors made in the loop: 0 is sound, 1 holds VEC3 values,
  // 2 has a NaN and 3 an infinity. Sampler 5 is an error with "rotation" but none with "pointer",
  // because a channel of unknown path is dropped before its sampler is looked up.
  const std::vector<Case> cases = {
      {"sampler 5 of two", "{\"sampler\": 5, \"target\": {\"node\": 0, \"path\": \"rotation\"}}", 0,
       "animation jump has a channel without its node or sampler"},
      {"no sampler", "{\"target\": {\"node\": 0, \"path\": \"scale\"}}", 0,
       "animation jump has a channel without its node or sampler"},
      {"node past the nodes", "{\"sampler\": 1, \"target\": {\"node\": 1, \"path\": \"weights\"}}", 0,
       "animation jump has a channel without its node or sampler"},
      {"a node that is no number", "{\"sampler\": 1, \"target\": {\"node\": \"0\", \"path\": \"scale\"}}", 0,
       "animation jump has a channel without its node or sampler"},
      {"sampler 5 with an unknown path", "{\"sampler\": 5, \"target\": {\"node\": 0, \"path\": \"pointer\"}}", 0, ""},
      {"a key time that is no number", "{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"scale\"}}", 2,
       "animation jump has a key time that is not a number"},
      {"an infinite key time", "{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"scale\"}}", 3,
       "animation jump has a key time that is not a number"},
      {"keys that are no scalars", "{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"scale\"}}", 1,
       "accessor 1 has 3 components, 1 expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GltfBuilder gltf;
    // The order of these four calls fixes accessors 0 to 3, which the cases and the literal output
    // 1 below refer to by number. The triangle adds its positions after them and so must stay
    // last.
    gltf.Floats({0, 1}, "SCALAR");
    gltf.Floats({0, 0, 0, 1, 1, 1}, "VEC3");
    gltf.Floats({0, kAnimNaN}, "SCALAR");
    gltf.Floats({0, std::numeric_limits<float>::infinity()}, "SCALAR");
    AnimTriangle(gltf);
    gltf.Set("animations", "[{\"samplers\": [], \"channels\": []}, {\"name\": \"Jump!\", \"samplers\": [{\"input\": " +
                               std::to_string(c.keys) + ", \"output\": 1}, {\"input\": 0, \"output\": 1}],"
                               " \"channels\": [" + c.channel + "]}]");
    Port::GltfDocument document;
    // A false result is what most cases want, so this is an EXPECT and the error text is compared
    // either way.
    EXPECT_EQ(AnimRead(document, gltf), c.error.empty());
    EXPECT_EQ(document.error, c.error);
    EXPECT_GE(document.animations.size(), 1u);  // what came before the failure stays
  }
}

// Calls the evaluator directly, without a document. A key owns n floats of output, or 3n for a
// cubic spline (in-tangent, value, out-tangent); with fewer than that, or with no keys, the
// destination must not be touched.
TEST(GltfAnimations, SamplersBetweenAndBeyondTheirKeys) {
  using Port::GltfInterpolation;
  // The sine and cosine of 45 degrees, so (0, 0, s, s) is a quarter turn about z.
  const float s = 0.70710678f;
  struct Case {
    const char* what;
    GltfInterpolation interpolation;
    std::vector<float> input, output;
    float t;
    int n;
    // Treats the four floats as a quaternion: blended the short way round and normalised between
    // keys.
    bool rotation;
    std::vector<float> expected;  // empty: the destination stays as it was
  };
  // Linear at 0.25 s is 0 + 10·0.25 = 2.5. For q and -q the dot product is -s, so the second key
  // is negated first, and halfway to 90 degrees is 45: sin 22.5° = 0.3827, cos 22.5° = 0.9239. The
  // close keys meet at (0, 0, 0.01, 1), whose length is √1.0001. With two keys at 1 s, a time of
  // 1.5 s lies between the later of them and the key at 2 s: 5 + 4·0.5 = 7.
  const std::vector<Case> cases = {
      {"linear between", GltfInterpolation::Linear, {0, 1}, {0, 10}, 0.25f, 1, false, {2.5f}},
      {"before the first key", GltfInterpolation::Linear, {0.5f, 1}, {3, 10}, 0, 1, false, {3}},
      {"after the last key", GltfInterpolation::Linear, {0, 1}, {3, 10}, 2, 1, false, {10}},
      {"step holds the earlier key", GltfInterpolation::Step, {0, 1, 2}, {0, 10, 20}, 1.5f, 1, false, {10}},
      {"step on a key", GltfInterpolation::Step, {0, 1, 2}, {0, 10, 20}, 1, 1, false, {10}},
      {"cubic with one key gives its value", GltfInterpolation::CubicSpline, {0}, {7, 8, 9}, 5, 1, false, {8}},
      // a(0) v(0) b(0) a(1) v(1) b(1): u = 0.5, d = 1 gives 0.125·1 + 0.5·1.
      {"cubic between", GltfInterpolation::CubicSpline, {0, 1}, {0, 0, 1, 0, 1, 0}, 0.5f, 1, false, {0.625f}},
      {"a cubic rotation of one key is copied as it stands", GltfInterpolation::CubicSpline, {0},
       {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}, 1, 4, true, {0, 0, 0, 2}},
      // Between (0, 0, 0, 2) and (0, 0, 2, 0) without tangents: (0, 0, 1, 1), normalised.
      {"cubic rotations between keys are normalised", GltfInterpolation::CubicSpline, {0, 1},
       {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0}, 0.5f, 4, true, {0, 0, s, s}},
      {"q and -q go the short way", GltfInterpolation::Linear, {0, 1}, {0, 0, 0, 1, 0, 0, -s, -s}, 0.5f, 4, true,
       {0, 0, 0.38268343f, 0.92387953f}},
      {"close keys blend and are normalised", GltfInterpolation::Linear, {0, 1}, {0, 0, 0, 1, 0, 0, 0.02f, 1}, 0.5f,
       4, true, {0, 0, 0.01f / std::sqrt(1.0001f), 1 / std::sqrt(1.0001f)}},
      {"too few values for the keys", GltfInterpolation::Linear, {0, 1, 2}, {0, 1}, 0.5f, 1, false, {}},
      {"cubic with too few values", GltfInterpolation::CubicSpline, {0, 1}, {0, 1, 2, 3, 4}, 0.5f, 1, false, {}},
      {"no keys", GltfInterpolation::Linear, {}, {1, 2}, 0.5f, 1, false, {}},
      {"two keys at one time", GltfInterpolation::Linear, {1, 1, 2}, {0, 5, 9}, 1.5f, 1, false, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Port::GltfAnimationSampler sampler;
    sampler.interpolation = c.interpolation;
    sampler.input = c.input;
    sampler.output = c.output;
    // No case yields -99, so a value left alone can be told from one written as 0. The evaluator
    // gets a bare pointer and needs room for n floats.
    std::vector<float> out(static_cast<std::size_t>(c.n), -99.0f);
    Port::EvaluateAnimationSampler(sampler, c.t, c.n, c.rotation, out.data());
    // An empty list stands for a destination still full of the -99 it started with.
    const std::vector<float> expected = c.expected.empty() ? std::vector<float>(out.size(), -99.0f) : c.expected;
    for (std::size_t j = 0; j < out.size(); ++j) EXPECT_NEAR(out[j], expected[j], 1e-6) << j;
  }
}

// The frames run at 30 a second from the earliest key to the latest, both ends included, and there
// are at least two. Each key's x is its own time, so x in the first frame tells which moment was
// sampled there.
TEST(GltfAnimations, FrameCountsFollowTheKeys) {
  struct Case {
    const char* what;
    std::vector<std::vector<float>> keys;  // one list a sampler
    std::uint32_t frames;
    float firstX;  // x of vertex 0 in frame 0, glTF units: the sampled time
  };
  // A span of 1 s gives 30 + 1 = 31 frames wherever it starts, and 0 to 2 s gives 61. A span of
  // nothing still gives 2. In the last case both channels move the same node: the bake starts at 0
  // s, where the second sampler holds its first key and, coming later, overrides the first.
  const std::vector<Case> cases = {
      {"0 to 1 s", {{0, 1}}, 31, 0},
      {"0 to 1/30 s", {{0, 1.0f / 30}}, 2, 0},
      {"one time", {{0.5f, 0.5f}}, 2, 0.5f},
      {"no keys", {{}}, 2, 0},
      {"0.5 to 1.5 s starts at 0.5 s", {{0.5f, 1.5f}}, 31, 0.5f},
      {"0 to 1 s and 0.2 to 2 s: the later channel holds 0.2 s", {{0, 1}, {0.2f, 2}}, 61, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GltfBuilder gltf;
    // Vertex 0 lies at the origin, so its baked x is the node's translation and nothing else.
    AnimTriangle(gltf);
    std::string samplers, channels;
    for (std::size_t k = 0; k < c.keys.size(); ++k) {
      // x follows the time: the value of a key is its time.
      std::vector<float> values;
      for (float time : c.keys[k]) values.insert(values.end(), {time, 0, 0});
      const int input = gltf.Floats(c.keys[k], "SCALAR");
      const int output = gltf.Floats(values, "VEC3");
      // The brackets around the right side make it a std::string first; the separator is a bare
      // char pointer and two of those cannot be added.
      samplers += (k ? ", " : "") + ("{\"input\": " + std::to_string(input) + ", \"output\": " + std::to_string(output) + "}");
      channels += (k ? ", " : "") + ("{\"sampler\": " + std::to_string(k) + ", \"target\": {\"node\": 0, \"path\": \"translation\"}}");
    }
    gltf.Set("animations", "[{\"samplers\": [" + samplers + "], \"channels\": [" + channels + "]}]");
    Port::GltfDocument document;
    ASSERT_TRUE(AnimRead(document, gltf)) << document.error;
    const AnimBaked baked = AnimBake(document);
    ASSERT_TRUE(baked.ok) << baked.error;
    EXPECT_EQ(baked.frames, c.frames);
    // One metre is stored as 1024, so 0.5 s reads as 512 and 0.2 s as 204.8, rounded to 205.
    EXPECT_EQ(baked.At(0, 0, 0), static_cast<std::int16_t>(std::lround(c.firstX * 1024)));
    AnimExpectTheGameReads(baked, document);
  }
}

// Builds the whole expected file by hand and compares it byte for byte, so a change in the header,
// the vertex order, the axis order or the rounding shows up here.
TEST(GltfAnimations, ARigidTriangleMovedOneMetre) {
  GltfBuilder gltf;
  const int keys = gltf.Floats({0, 1}, "SCALAR");
  const int values = gltf.Floats({0, 0, 0, 1, 0, 0}, "VEC3");
  AnimTriangle(gltf);
  gltf.Set("animations", "[" + AnimOne("Slide", keys, values, 0, "translation") + "]");
  Port::GltfDocument document;
  ASSERT_TRUE(AnimRead(document, gltf)) << document.error;
  const AnimBaked baked = AnimBake(document);
  ASSERT_TRUE(baked.ok) << baked.error;

  // 1 m is 128 game units, stored × 8; z is negated (and 0 stays 0).
  std::vector<std::uint8_t> expected;
  // Writes the low 16 bits, low byte first; the casts drop the rest. The header loop calls it
  // twice, with v and v >> 16, to write a 32-bit number.
  auto put = [&expected](std::int32_t v) {
    expected.push_back(static_cast<std::uint8_t>(v));
    expected.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  // The header: frames a second, frame count, vertex count.
  for (std::int32_t v : {30, 31, 3}) {
    put(v);
    put(v >> 16);
  }
  for (int f = 0; f <= 30; ++f) {
    // Frame 1 moves by 34.13, stored as 34, and frame 15 by exactly 512. With no ties to break,
    // the bake's way of rounding halves cannot matter here.
    const std::int32_t dx = static_cast<std::int32_t>(std::lround(1024.0 * f / 30));  // never a half
    for (const auto& corner : {std::array<int, 2>{0, 0}, {1024, 0}, {0, 1024}}) {
      put(corner[0] + dx);
      put(corner[1]);
      put(0);
    }
  }
  EXPECT_EQ(baked.bytes, expected);
  // Also ties At to the layout just written by hand, as the other tests rely on At alone.
  EXPECT_EQ(baked.At(30, 0, 0) - baked.At(0, 0, 0), 1024);
  EXPECT_EQ(baked.clamped, 0);
  AnimExpectTheGameReads(baked, document);
}

TEST(GltfAnimations, ABarOfTwoJointsBentNinetyDegrees) {
  // Joint 1 at the origin, joint 2 one metre up as its child; the vertices
  // at 0, 1 and 2 m up, the lower on joint 1, the others on joint 2.
  const float s = 0.70710678f;
  GltfBuilder gltf;
  const int positions = gltf.Floats({0, 0, 0, 0, 1, 0, 0, 2, 0}, "VEC3");
  // These are places in the skin's joint list and not node numbers: 0 means node 1 and 1 means
  // node 2.
  const int joints = gltf.UnsignedBytes({0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
  // Normalised bytes: 255 stands for a weight of 1, so each vertex hangs on one joint alone.
  const int weights = gltf.UnsignedBytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}, "VEC4", true);
  // The matrices are stored column by column, so the last four numbers are the translation. The
  // second takes off the upper joint's rest height of 1 m: the top at y = 2 becomes (0, 1, 0)
  // beside its joint, a quarter turn makes it (-1, 0, 0), and the joint's world matrix lifts it to
  // (-1, 1, 0).
  const int inverse = gltf.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,  //
                                   1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1},
                                  "MAT4");
  const int keys = gltf.Floats({0, 1}, "SCALAR");
  const int turn = gltf.Floats({0, 0, 0, 1, 0, 0, s, s}, "VEC4");
  // The mesh node's 50 m would push the vertices past what 16 bits can store, so any use of it
  // would show. The null "indices" must read as if there were none.
  gltf.Set("nodes",
           "[{\"mesh\": 0, \"skin\": 0, \"translation\": [50, 50, 50]}, {\"children\": [2]},"
           " {\"translation\": [0, 1, 0]}]")
      .Set("meshes", "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(positions) +
                         ", \"JOINTS_0\": " + std::to_string(joints) + ", \"WEIGHTS_0\": " + std::to_string(weights) +
                         "}, \"indices\": null}]}]")
      .Set("skins", "[{\"joints\": [1, 2], \"inverseBindMatrices\": " + std::to_string(inverse) + "}]")
      .Set("animations", "[" + AnimOne("Bend", keys, turn, 2, "rotation") + "]");
  Port::GltfDocument document;
  ASSERT_TRUE(AnimRead(document, gltf)) << document.error;
  ASSERT_EQ(document.vertexTable.size(), 3u);
  const AnimBaked baked = AnimBake(document);
  ASSERT_TRUE(baked.ok) << baked.error;
  // Frames 15 and 30 are read below, so the test must stop if they are not there.
  ASSERT_EQ(baked.frames, 31u);
  // The skinned vertices ignore their node's own translation. At rest the
  // bar stands; bent, its top lies 1 m to the left of the joint (-1, 1, 0);
  // halfway it leans 45 degrees.
  const std::int16_t rest[3][3] = {{0, 0, 0}, {0, 1024, 0}, {0, 2048, 0}};
  // The top is 1 m from the joint at 45 degrees: x = -0.7071·1024 = -724, y = 1024 + 724 = 1748.
  // The middle vertex sits on the joint itself and so stays put in every frame.
  const std::int16_t half[3][3] = {{0, 0, 0}, {0, 1024, 0}, {-724, 1748, 0}};
  const std::int16_t bent[3][3] = {{0, 0, 0}, {0, 1024, 0}, {-1024, 1024, 0}};
  for (int v = 0; v < 3; ++v) {
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(baked.At(0, v, axis), rest[v][axis]) << v << " " << axis;
      EXPECT_EQ(baked.At(15, v, axis), half[v][axis]) << v << " " << axis;
      EXPECT_EQ(baked.At(30, v, axis), bent[v][axis]) << v << " " << axis;
    }
  }
  AnimExpectTheGameReads(baked, document);
}

TEST(GltfAnimations, AMorphWeightFromZeroToOne) {
  GltfBuilder gltf;
  // The shape key holds offsets from the base positions, here 1 m towards +z for each corner.
  const int lift = gltf.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
  const int keys = gltf.Floats({0, 1}, "SCALAR");
  // With one shape key there is one weight a key, so two keys take two values.
  const int weights = gltf.Floats({0, 1}, "SCALAR");
  AnimTriangle(gltf, ", \"targets\": [{\"POSITION\": " + std::to_string(lift) + "}]");
  gltf.Set("animations", "[" + AnimOne("Lift", keys, weights, 0, "weights") + "]");
  Port::GltfDocument document;
  ASSERT_TRUE(AnimRead(document, gltf)) << document.error;
  const AnimBaked baked = AnimBake(document);
  ASSERT_TRUE(baked.ok) << baked.error;
  // z is negated: 1 m towards +z is -1024.
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(baked.At(0, v, 2), 0);
    EXPECT_EQ(baked.At(15, v, 2), -512);
    EXPECT_EQ(baked.At(30, v, 2), -1024);
  }
  // The shape key has no offset in x, so the second corner keeps its 1 m at full weight.
  EXPECT_EQ(baked.At(30, 1, 0), 1024);
  AnimExpectTheGameReads(baked, document);
}

TEST(GltfAnimations, ChannelsThatChangeNothing) {
  // Node 0: a matrix node with a translation channel; node 1: a mesh
  // without shape keys with a weights channel; node 2: two shape keys and
  // a weights sampler of one value a key (too short), rest weights [0.5].
  GltfBuilder gltf;
  const int positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int lift = gltf.Floats({0, 1, 0, 0, 1, 0, 0, 1, 0}, "VEC3");
  const int keys = gltf.Floats({0, 1}, "SCALAR");
  // Moves 5 m on each axis by the last key, so a matrix node that took the channel would store
  // 7168 in x there and not 2048.
  const int moves = gltf.Floats({0, 0, 0, 5, 5, 5}, "VEC3");
  // Node 2 has two shape keys, so two keys of time need four weights. With only two values the
  // sampler writes nothing and the rest weights stay.
  const int short_ = gltf.Floats({1, 1}, "SCALAR");
  const std::string plain = "{\"attributes\": {\"POSITION\": " + std::to_string(positions) + "}}";
  const std::string keyed = "{\"attributes\": {\"POSITION\": " + std::to_string(positions) + "}, \"targets\": [{\"POSITION\": " +
                            std::to_string(lift) + "}, {\"POSITION\": " + std::to_string(lift) + "}]}";
  // The matrix runs column by column, which puts the 2 m along x in its last four numbers. Nodes 0
  // and 1 share mesh 0.
  gltf.Set("nodes", "[{\"mesh\": 0, \"matrix\": [1,0,0,0, 0,1,0,0, 0,0,1,0, 2,0,0,1]}, {\"mesh\": 0}, {\"mesh\": 1, \"weights\": [0.5]}]")
      .Set("meshes", "[{\"primitives\": [" + plain + "]}, {\"primitives\": [" + keyed + "]}]")
      .Set("animations",
           "[{\"samplers\": [{\"input\": " + std::to_string(keys) + ", \"output\": " + std::to_string(moves) +
               "}, {\"input\": " + std::to_string(keys) + ", \"output\": " + std::to_string(short_) +
               "}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"translation\"}},"
               " {\"sampler\": 1, \"target\": {\"node\": 1, \"path\": \"weights\"}},"
               " {\"sampler\": 1, \"target\": {\"node\": 2, \"path\": \"weights\"}}]}]");
  Port::GltfDocument document;
  ASSERT_TRUE(AnimRead(document, gltf)) << document.error;
  // Three nodes of three vertices: a mesh used by two nodes gets its vertices once for each.
  // Vertices 0 to 2 belong to node 0, 3 to 5 to node 1 and 6 to 8 to node 2.
  ASSERT_EQ(document.vertexTable.size(), 9u);
  const AnimBaked baked = AnimBake(document);
  ASSERT_TRUE(baked.ok) << baked.error;
  // The first and the last frame, where the channels would differ most if they were followed.
  for (std::uint32_t f : {0u, 30u}) {
    EXPECT_EQ(baked.At(f, 0, 0), 2048);  // the matrix's 2 m
    EXPECT_EQ(baked.At(f, 3, 0), 0);
    EXPECT_EQ(baked.At(f, 6, 1), 512);  // rest weight 0.5 of the first key, 0 of the second
  }
}

TEST(GltfAnimations, SkinnedVerticesWithoutWeightsFollowTheirNode) {
  GltfBuilder gltf;
  const int positions = gltf.Floats({1, 0, 0, 2, 0, 0, 3, 0, 0}, "VEC3");
  // The skin has one joint, so the 7s of the second vertex point past its list, although their
  // weights are 1.
  const int joints = gltf.UnsignedBytes({0, 0, 0, 0, 7, 7, 7, 7, 0, 0, 0, 0}, "VEC4");
  const int weights = gltf.Floats({0, 0, 0, 0, 1, 1, 1, 1, 0.5f, 0, 0, 0}, "VEC4");
  // The node moves only along z and the joint only along y, so each result shows which matrix was
  // used. The skin has no inverse bind matrices, so the joint's world matrix is applied as it is.
  gltf.Set("nodes", "[{\"mesh\": 0, \"skin\": 0, \"translation\": [0, 0, 1]}, {\"translation\": [0, 5, 0]}]")
      .Set("meshes", "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(positions) +
                         ", \"JOINTS_0\": " + std::to_string(joints) + ", \"WEIGHTS_0\": " + std::to_string(weights) +
                         "}}]}]")
      .Set("skins", "[{\"joints\": [1]}]");
  Port::GltfDocument document;
  ASSERT_TRUE(AnimRead(document, gltf)) << document.error;
  Port::GltfPose pose;
  // The order matters: the rest pose is set first, the world matrices are worked out from it, and
  // the points are taken from those matrices.
  Port::ResetPose(document, pose);
  Port::ComputeWorldMatrices(document, pose);
  // A leftover value, to show that the call replaces what the list held and does not append to it.
  std::vector<float> points = {42};
  Port::ComputePosePoints(document, pose, points);
  // Weights 0 and joints past the skin: the node's matrix, z = 1 m
  // (stored -128). A weight of 0.5 alone: the joint's matrix, whole.
  EXPECT_EQ(points, (std::vector<float>{128, 0, -128, 256, 0, -128, 384, 640, 0}));
}

TEST(GltfAnimations, ValuesOutsideInt16AreClampedAndCounted) {
  struct Case {
    float value;
    std::int16_t stored;
    bool clamped;
  };
  // The value is rounded first, halves away from zero, and only then held against the range:
  // 32767.4 becomes 32767 and fits, 32767.5 becomes 32768 and is clamped. NaN has no nearest end,
  // so it is stored as 0 and counted.
  const std::vector<Case> cases = {
      {40 * 1024.0f, 32767, true},  {-40 * 1024.0f, -32768, true}, {0.5f, 1, false},     {-0.5f, -1, false},
      {32767.4f, 32767, false},     {32767.5f, 32767, true},       {-32768.4f, -32768, false},
      {kAnimNaN, 0, true},          {std::numeric_limits<float>::infinity(), 32767, true},
      {-std::numeric_limits<float>::infinity(), -32768, true},     {1e30f, 32767, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Starts at 5 to show that the function adds to the caller's count and does not set it.
    std::int32_t clamped = 5;
    EXPECT_EQ(Port::GltfToInt16(c.value, clamped), c.stored);
    EXPECT_EQ(clamped, c.clamped ? 6 : 5);
  }
  // One more clamping would overflow a signed count, which is undefined in C++, so the count has
  // to stay where it is.
  std::int32_t full = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(Port::GltfToInt16(1e9f, full), 32767);
  EXPECT_EQ(full, std::numeric_limits<std::int32_t>::max()) << "the count stops at its top";

  // In a bake: 40 m, 1/2048 m (1/16 of a game unit, 0.5 stored), and a
  // position that is no number, in each of 2 frames.
  GltfBuilder gltf;
  // Two vertices: (40 m, 1/2048 m, -1/2048 m) and (NaN, 0, 0). 1/2048 m times 1024 is 0.5, which
  // rounds to 1.
  const int positions = gltf.Floats({40, 1.0f / 2048, -1.0f / 2048, kAnimNaN, 0, 0}, "VEC3");
  const int keys = gltf.Floats({0}, "SCALAR");
  const int values = gltf.Floats({0, 0, 0}, "VEC3");
  gltf.Set("nodes", "[{\"mesh\": 0}]")
      .Set("meshes", "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(positions) + "}}]}]")
      .Set("animations", "[" + AnimOne("Still", keys, values, 0, "translation") + "]");
  Port::GltfDocument document;
  ASSERT_TRUE(AnimRead(document, gltf)) << document.error;
  const AnimBaked baked = AnimBake(document);
  ASSERT_TRUE(baked.ok) << baked.error;
  ASSERT_EQ(baked.frames, 2u);
  EXPECT_EQ(baked.At(1, 0, 0), 32767);
  EXPECT_EQ(baked.At(1, 0, 1), 1);
  EXPECT_EQ(baked.At(1, 0, 2), 1);  // -(-1/2048 m)
  // NaN spreads through the node's matrix to all three coordinates.
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(baked.At(1, 1, axis), 0);
  // In each of the 2 frames the 40 m coordinate counts once and the NaN vertex three times: 8 in
  // all.
  EXPECT_EQ(baked.clamped, 2 * (1 + 3));
}

// Three limits are met in turn: the length in frames, the size in bytes and the steps of work.
// Each must refuse the bake from the counts alone, before memory is taken or a frame is worked
// out.
TEST(GltfAnimations, ABakeTooLongOrTooLargeReservesNothing) {
  GltfBuilder gltf;
  // 1e9 s at 30 frames a second is 3·10^10 frames, more than a 32-bit count holds.
  const int far = gltf.Floats({0, 1e9f}, "SCALAR");
  const int ten = gltf.Floats({0, 600}, "SCALAR");
  const int values = gltf.Floats({0, 0, 0, 1, 0, 0}, "VEC3");
  AnimTriangle(gltf);
  gltf.Set("animations", "[" + AnimOne("Forever", far, values, 0, "translation") + ", " +
                             AnimOne("Ten Minutes", ten, values, 0, "translation") + "]");
  Port::GltfDocument document;
  ASSERT_TRUE(AnimRead(document, gltf)) << document.error;

  AnimBaked baked = AnimBake(document, 0);
  EXPECT_FALSE(baked.ok);
  EXPECT_EQ(baked.error, "animation forever is longer than 600 seconds (at most 18001 frames are baked)");
  EXPECT_TRUE(baked.bytes.empty());
  // A cleared vector would keep its capacity, so 0 shows that nothing was reserved in the first
  // place.
  EXPECT_EQ(baked.bytes.capacity(), 0u);

  // Ten minutes of a 3-vertex model: the most frames, small.
  baked = AnimBake(document, 1);
  ASSERT_TRUE(baked.ok) << baked.error;
  // 600 s · 30 + 1 frames, exactly the limit and still allowed. At 3 vertices that is 12 +
  // 18001·18 = 324,030 bytes.
  EXPECT_EQ(baked.frames, 18001u);

  // The same over 10,000 vertices would take 1 GB.
  document.vertexTable.resize(10000);
  baked = AnimBake(document, 1);
  EXPECT_FALSE(baked.ok);
  EXPECT_EQ(baked.error, "animation ten_minutes would take more than 256 MB baked (18001 frames of 10000 vertices)");
  EXPECT_EQ(baked.bytes.capacity(), 0u);

  // Or beside 4,000 nodes the pose of every frame would take minutes.
  std::string nodes = "[{\"mesh\": 0}";
  // Empty nodes without a mesh: they add no vertices, so the baked size stays small and only the
  // work for each frame grows.
  for (int i = 0; i < 4000; ++i) nodes += ", {}";
  GltfBuilder crowd;
  const int minutes = crowd.Floats({0, 600}, "SCALAR"), moves = crowd.Floats({0, 0, 0, 1, 0, 0}, "VEC3");
  AnimTriangle(crowd, "", nodes + "]");
  crowd.Set("animations", "[" + AnimOne("Crowd", minutes, moves, 0, "translation") + "]");
  Port::GltfDocument crowded;
  ASSERT_TRUE(AnimRead(crowded, crowd)) << crowded.error;
  baked = AnimBake(crowded);
  EXPECT_FALSE(baked.ok);
  // 144116006 is 18001 frames of 8006 steps, more than twice the limit.
  EXPECT_EQ(baked.error,
            "animation crowd would take 144116006 steps to bake (18001 frames of its nodes, vertices, channels and "
            "joints); at most 67108864 are baked for one model");
  EXPECT_EQ(baked.bytes.capacity(), 0u);
}

// Takes the sample model through the file and buffer readers as well, which AnimRead passes over,
// then checks its rest pose and bakes all four of its animations.
TEST(GltfAnimations, TheRiggedSampleModel) {
  vktest::TempDir dir;
  const samplepack::Bytes glb = samplepack::SampleRiggedGlb();
  const std::string path = dir.path() + "/rig.glb";
  // Built from the iterators, so zero bytes inside the binary file do not end the string early.
  vktest::WriteFile(path, std::string(glb.begin(), glb.end()));
  Port::GltfDocument document;
  document.path = path;
  document.name = "rig";
  document.findFile = [](const std::string&) { return std::string(); };
  // The file is read before its buffers, and && keeps the second from running if the first fails.
  ASSERT_TRUE(Port::ReadGltfFile(document) && Port::ReadGltfBuffers(document)) << document.error;
  ASSERT_TRUE(Port::ReadGltfNodes(document) && Port::ReadGltfMeshes(document) && Port::ReadGltfSkins(document))
      << document.error;
  Port::ReadGltfMaterials(document);
  ASSERT_TRUE(Port::ReadGltfAnimations(document)) << document.error;
  Port::BuildVertexTable(document);

  EXPECT_EQ(document.sceneNodes, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  ASSERT_EQ(document.materials.size(), 2u);
  EXPECT_EQ(document.materials[0].flags, 12u);
  EXPECT_EQ(document.materials[0].image, 0);
  EXPECT_EQ(document.materials[1].flags, 17u);
  // The halves do not weld at 1 m: their weights differ (128/255 and 0.5).
  ASSERT_EQ(document.vertexTable.size(), 11u);

  Port::GltfPose pose;
  Port::ResetPose(document, pose);
  Port::ComputeWorldMatrices(document, pose);
  std::vector<float> points;
  Port::ComputePosePoints(document, pose, points);
  ASSERT_EQ(points.size(), 33u);
  // The bar's foot follows the joints under the rig's matrix (1 m ahead:
  // z -1, stored negated); its top, at 2 m, sits on the upper joint alone.
  EXPECT_NEAR(points[0], -12.8f, 1e-4);
  EXPECT_NEAR(points[1], 0, 1e-4);
  EXPECT_NEAR(points[2], 128, 1e-4);
  // The y of vertex 7: 2 m at 128 units a metre. These points are floats in game units, before the
  // bake's factor of 8.
  EXPECT_NEAR(points[7 * 3 + 1], 256, 1e-4);

  std::vector<std::string> names;
  for (const Port::GltfAnimation& animation : document.animations) names.push_back(animation.name);
  ASSERT_EQ(names, (std::vector<std::string>{"bend", "hop", "sway", "blink"}));
  // In the order of the names above, so the samplers between them cover all three interpolations.
  const Port::GltfInterpolation kinds[] = {Port::GltfInterpolation::Linear, Port::GltfInterpolation::Step,
                                           Port::GltfInterpolation::CubicSpline, Port::GltfInterpolation::Linear};
  for (std::size_t a = 0; a < names.size(); ++a) {
    SCOPED_TRACE(names[a]);
    EXPECT_EQ(document.animations[a].samplers.at(0).interpolation, kinds[a]);
    const AnimBaked baked = AnimBake(document, a);
    ASSERT_TRUE(baked.ok) << baked.error;
    EXPECT_EQ(baked.frames, 31u);
    EXPECT_EQ(baked.clamped, 0);
    AnimExpectTheGameReads(baked, document);
  }
  // Hop steps the lower joint up 0.25 m from 0.5 s to 1 s, the whole bar with it.
  const AnimBaked hop = AnimBake(document, 1);
  // Frame 14 is at 0.467 s and frame 15 at 0.5 s, right on the key, where a step already takes the
  // new value: 0.25 m · 1024 = 256. Frame 30 lies on the key at 1 s, which sets it down again.
  EXPECT_EQ(hop.At(14, 0, 1), 0);
  EXPECT_EQ(hop.At(15, 0, 1), 256);
  EXPECT_EQ(hop.At(30, 0, 1), 0);
}

}  // namespace
