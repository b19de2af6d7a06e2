// The model table: loading ".3dn" files and refusing damaged ones, the
// vertex animation with its blend and fault reports, the wind sway, the
// instance queue's limits, and the ray, closest-point and vertex queries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Core/ModelManager.h"
#include "Game/CharacterAnimation.h"
#include "Game/Game.h"
#include "ModelFixtures.h"
#include "Support/GameChoice.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

using modeltest::Bytes;
using modeltest::Face;

namespace {

void ExpectNear(const Math::Vector3& v, float x, float y, float z, float eps = 1e-4f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

// Three vertices (1, 2, 3), (-4, 5, 6), (2, -1, 0) and one face.
Port::ModelFileData Triangle(bool extra, std::uint32_t faceFlags) {
  Port::ModelFileData m;
  m.extraBlock = extra;
  m.vertices = {{1, 2, 3}, {-4, 5, 6}, {2, -1, 0}};
  Port::ModelFileFace f = Face(0, 1, 2, faceFlags);
  // Two values for each corner. The -3 and the 300 show that texture coordinates are kept as
  // signed 16-bit values and not clamped to a byte.
  const std::int16_t st[6] = {0, 255, 128, 64, -3, 300};
  std::memcpy(f.texCoords, st, sizeof st);
  // The flags go to the first face alone. The second uses the same corners in reverse order, so
  // its first corner is vertex 2.
  m.faces = {f, Face(2, 1, 0)};
  return m;
}

// Starting from an empty table lets these tests expect exact slot numbers.
class ModelManagerTest : public modeltest::EmptyModelTable {};

TEST_F(ModelManagerTest, LoadsCountsBoundsAndIndicesWithAndWithoutTheExtraBlock) {
  VKTEST_USE_GAME(0);
  struct Case {
    const char* file;
    bool extra;
    std::uint32_t firstFaceFlags;
    // Three indices a face make 6 for the two faces; a two-sided face adds its other side, giving
    // 9.
    int indexCount;
  } cases[] = {
      {"plain.3dn", false, 0, 6},
      {"extra.3dn", true, 0, 6},
      {"twosided.3dn", false, kFaceTwoSided | kFaceKill, 9},
  };
  std::map<std::string, std::string> files;
  for (const Case& c : cases) files.emplace(c.file, Bytes(Triangle(c.extra, c.firstFaceFlags)));
  vktest::SampleData data(0, files);
  ASSERT_TRUE(data.initialised());
  ModelManager& models = ModelManager::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    int slot = models.AddModel(c.file, kModelCharacter, 4, 2.0f);
    ASSERT_GE(slot, 0);
    const Model& m = models.models[slot];
    EXPECT_TRUE(m.loaded);
    EXPECT_STREQ(m.name, c.file);
    EXPECT_EQ(m.flags, kModelCharacter);
    EXPECT_EQ(m.ownerTag, 4u);
    EXPECT_EQ(m.vertexCount, 3);
    EXPECT_EQ(m.faceCount, 2);
    EXPECT_EQ(m.indexCount, c.indexCount);
    EXPECT_EQ(m.texture, -1);
    // Scaled by 2, x mirrored.
    ExpectNear(m.vertices[0], -2, 4, 6);
    // (-4, 5, 6) times 2 with x negated is (8, 10, 12), the vertex that decides height, maxX and
    // the radius below.
    ExpectNear(m.vertices[1], 8, 10, 12);
    ExpectNear(m.vertices[2], -4, -2, 0);
    EXPECT_FLOAT_EQ(m.height, 10);
    EXPECT_FLOAT_EQ(m.minX, -4);
    EXPECT_FLOAT_EQ(m.maxX, 8);
    // The radius is measured from half the height, (0, 5, 0): the vertex (8, 10, 12) gives 8 * 8 +
    // 5 * 5 + 12 * 12 = 233, against 41 and 65 for the other two.
    EXPECT_FLOAT_EQ(m.boundRadiusSq, 64 + 25 + 144);
    EXPECT_EQ(m.faces[0].flags, c.firstFaceFlags);
    EXPECT_EQ(m.faces[1].corners[0], 2);
    // faceVertices holds three corners a face, so index 3 is the first corner of the second face,
    // vertex 2.
    ExpectNear(m.faceVertices[3], -4, -2, 0);
    // Flat pairs, two values a corner: indices 4 and 5 belong to the third corner of the first
    // face.
    EXPECT_EQ(m.texCoords[4], -3);
    EXPECT_EQ(m.texCoords[5], 300);
    // Without kModelShaded the corners stay at full brightness.
    EXPECT_EQ(m.shades[0], 255);
    // Just the first indexCount entries are compared, the part that the count declares to be in
    // use.
    std::vector<std::uint16_t> indices(m.indices.begin(), m.indices.begin() + m.indexCount);
    if (c.firstFaceFlags & kFaceTwoSided) {
      EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 0, 5, 4, 3}));
    } else {
      // Mirroring x turns the winding of a face around, so a one-sided face is written backwards,
      // 2, 1, 0, to keep its front. A two-sided face has both orders.
      EXPECT_EQ(indices, (std::vector<std::uint16_t>{2, 1, 0, 5, 4, 3}));
    }
    // The same name again: the same slot, whatever the other arguments.
    EXPECT_EQ(models.AddModel(c.file, 0, 0, 5.0f), slot);
    // A second load with scale 5 would have given a height of 25, so 10 shows that the arguments
    // of the repeated call changed nothing.
    EXPECT_FLOAT_EQ(models.models[slot].height, 10);
  }
  EXPECT_EQ(models.GetModelIndex("plain.3dn"), 0);
  EXPECT_EQ(models.GetModelIndex("extra.3dn"), 1);
  // Names are compared with their case.
  EXPECT_EQ(models.GetModelIndex("Extra.3dn"), -1);
}

TEST_F(ModelManagerTest, AModelBelowTheGroundMeasuresItsRadiusFromTheOrigin) {
  VKTEST_USE_GAME(0);
  Port::ModelFileData m;
  // Both vertices lie below y = 0, so the height stays at 0 instead of becoming -1, and half of it
  // puts the centre at the origin. The second vertex then gives 5 * 5 + 4 * 4 = 41, and the first
  // just 10.
  m.vertices = {{3, -1, 0}, {0, -5, 4}};
  m.faces = {Face(0, 1, 1)};
  vktest::SampleData data(0, {{"low.3dn", Bytes(m)}});
  ModelManager& models = ModelManager::GetInstance();
  int slot = models.AddModel("low.3dn", 0, 0, 1.0f);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(models.models[slot].height, 0);
  EXPECT_FLOAT_EQ(models.models[slot].minX, -3);
  EXPECT_EQ(models.models[slot].maxX, 0);
  EXPECT_FLOAT_EQ(models.models[slot].boundRadiusSq, 41);
}

TEST_F(ModelManagerTest, ShadesFollowTheVertexNormalsWithFlag8) {
  VKTEST_USE_GAME(0);
  // Mirrored on load, (0,0,0), (-1,0,0), (0,0,1) faces up; the reverse down.
  Port::ModelFileData m;
  m.vertices = {{0, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 0, 0}, {6, 0, 0}, {5, 0, 1}};
  // The two faces share no vertex, so neither normal is averaged with the other.
  m.faces = {Face(0, 1, 2), Face(3, 4, 5)};
  vktest::SampleData data(0, {{"shaded.3dn", Bytes(m)}, {"flat.3dn", Bytes(m)}});
  ModelManager& models = ModelManager::GetInstance();
  const Model& shaded = models.models[models.AddModel("shaded.3dn", kModelShaded, 0, 1.0f)];
  for (int k = 0; k < 3; ++k) {
    EXPECT_GE(shaded.shades[k], 254) << k;  // up: 255 less the normalising epsilon
    // The shade runs from 160 for a normal pointing straight down to 255 for one pointing straight
    // up.
    EXPECT_EQ(shaded.shades[3 + k], 160) << k;
  }
  const Model& flat = models.models[models.AddModel("flat.3dn", 0, 0, 1.0f)];
  // The same geometry without the flag: the downward face is not darkened either.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(flat.shades[k], 255);
}

TEST_F(ModelManagerTest, AVertexThatIsNotFiniteIsShadedLikeAFlatNormal) {
  VKTEST_USE_GAME(0);
  const float nan = std::nanf(""), inf = INFINITY;
  Port::ModelFileData m;
  m.vertices = {{0, 0, 0}, {-1, 0, 0}, {0, 0, 1},  // faces up
                {nan, 0, 0}, {6, 0, 0}, {5, 0, 1}, {5, -inf, 0}, {6, 0, 0}, {5, 0, 1}};
  // Separate corners for each face keep the NaN and the infinity out of the first face, which must
  // still shade as facing up.
  m.faces = {Face(0, 1, 2), Face(3, 4, 5), Face(6, 7, 8)};
  vktest::SampleData data(0, {{"odd.3dn", Bytes(m)}});
  ModelManager& models = ModelManager::GetInstance();
  const int slot = models.AddModel("odd.3dn", kModelShaded, 0, 1.0f);
  // Such a file is accepted; just the shading has to cope with it. Converting a NaN to a whole
  // number would be undefined, so the normal must be replaced before that step.
  ASSERT_GE(slot, 0);
  const Model& odd = models.models[slot];
  for (int k = 0; k < 3; ++k) EXPECT_GE(odd.shades[k], 254) << k;
  for (int k = 3; k < 9; ++k) EXPECT_EQ(odd.shades[k], 207) << k;  // (0 + 1) x 0.5 x 95 + 160
}

TEST_F(ModelManagerTest, CoordinatesWithoutANormalShadeLikeACornerWithoutFaces) {
  VKTEST_USE_GAME(0);
  // Too large for the cross product, or not numbers at all: no normal.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 3e38 still fits in a float, but the product of two such edges does not. It becomes infinite,
  // and the length of that normal cannot be used.
  const float cases[] = {3e38f, inf, nan};
  std::map<std::string, std::string> files;
  for (int c = 0; c < 3; ++c) {
    Port::ModelFileData m;
    m.vertices = {{0, 0, 0}, {-cases[c], 0, 0}, {0, cases[c], cases[c]}};
    m.faces = {Face(0, 1, 2)};
    files.emplace("odd" + std::to_string(c) + ".3dn", Bytes(m));
  }
  vktest::SampleData data(0, files);
  ModelManager& models = ModelManager::GetInstance();
  for (int c = 0; c < 3; ++c) {
    int slot = models.AddModel(("odd" + std::to_string(c) + ".3dn").c_str(), kModelShaded, 0, 1.0f);
    ASSERT_GE(slot, 0) << c;
    // A missing normal counts as a y of 0, giving (0 + 1) * 0.5 * 95 + 160 = 207.5, cut to 207.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(models.models[slot].shades[k], 207) << c << " corner " << k;
  }
}

std::string WithU32(std::string bytes, std::size_t offset, std::uint32_t value) {
  // Lowest byte first, as the file stores its numbers: 0x10000000 becomes the bytes 00 00 00 10.
  // The string is a copy, so the good file stays usable, and offset + 3 has to lie inside it.
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

TEST_F(ModelManagerTest, DamagedFilesAreRefusedWithALogLine) {
  VKTEST_USE_GAME(0);
  // One valid file of two faces, from which most of the damaged ones are made by a single change,
  // so that each case has one reason to be refused.
  const std::string good = Bytes(Triangle(false, 0));
  std::string longName = good;
  // The texture name starts at byte 12 and has 32 bytes. Here 28 of them are letters and the next
  // is the terminator.
  std::memset(&longName[12], 'a', 28);
  longName[40] = 0;  // 28 characters: no room for ".tga"
  std::string unterminated = good;
  // Fills the whole name field, so no terminator is found inside it.
  std::memset(&unterminated[12], 'b', 32);
  Port::ModelFileData big = modeltest::Grid(1, 1);
  // Starts from exactly the permitted number of faces: 21845 * 3 = 65535 corners, which 16-bit
  // indices can still number.
  big.faces.assign(Port::kModelFileMaxFaces, Face(0, 1, 2));
  std::string tooMany = Bytes(big);
  tooMany += tooMany.substr(tooMany.size() - 52);  // one more face record
  // The count is raised along with the added record, so the file length agrees with its header and
  // the face limit is what refuses it.
  tooMany = WithU32(tooMany, 4, Port::kModelFileMaxFaces + 1);
  // The header takes 48 bytes and each of the three vertices 16, so the faces begin at byte 96. A
  // face record is 52 bytes, so adding 52 + 8 lands in the second face. In the counts case,
  // 0x10000000 * 16 is 2^32, which would be 0 in 32-bit arithmetic.
  const std::size_t firstFace = 48 + 3 * 16;

  struct Case {
    const char* file;
    std::string bytes;
    const char* log;
  } cases[] = {
      {"corner.3dn", WithU32(good, firstFace + 4, 3), "face 0 uses vertex 3 of 3"},
      {"corner2.3dn", WithU32(good, firstFace + 52 + 8, 0xFFFFFFFFu), "face 1 uses vertex 4294967295 of 3"},
      {"short.3dn", good.substr(0, good.size() - 1), "needed"},
      {"header.3dn", good.substr(0, 30), "ends inside its header"},
      {"counts.3dn", WithU32(good, 0, 0x10000000u), "needed"},
      {"longname.3dn", longName, "texture name is longer than 27 characters"},
      {"nonul.3dn", unterminated, "texture name is longer than 27 characters"},
      {"toomany.3dn", tooMany, "21846 faces, at most 21845"},
  };
  std::map<std::string, std::string> files;
  for (const Case& c : cases) files.emplace(c.file, c.bytes);
  files.emplace("good.3dn", good);
  vktest::SampleData data(0, files);
  ModelManager& models = ModelManager::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A fresh capture for each case, so a line left by an earlier file cannot satisfy this one.
    vktest::StderrCapture err;
    EXPECT_EQ(models.AddModel(c.file, 0, 0, 1.0f), -1);
    std::string text = err.Take();
    EXPECT_NE(text.find(std::string("model '") + c.file + "' is damaged"), std::string::npos) << text;
    EXPECT_NE(text.find(c.log), std::string::npos) << text;
    // rfind with position 0 can match just at the start, so this checks that the text begins with
    // the error prefix.
    EXPECT_EQ(text.rfind("E/", 0), 0u) << text;
    // A refused file leaves slot 0 unloaded, without vertices and not to be found by name, so the
    // next case tries the same slot.
    EXPECT_FALSE(models.models[0].loaded);
    EXPECT_TRUE(models.models[0].vertices.empty());
    EXPECT_EQ(models.GetModelIndex(c.file), -1);
  }
  vktest::StderrCapture err;
  EXPECT_EQ(models.AddModel("missing.3dn", 0, 0, 1.0f), -1);
  // Refused for its extension, with a message of its own, different from that of a missing file.
  EXPECT_EQ(models.AddModel("white.tga", 0, 0, 1.0f), -1);
  std::string text = err.Take();
  EXPECT_NE(text.find("model 'missing.3dn' not found!"), std::string::npos) << text;
  EXPECT_NE(text.find("unsupported model format ('tga')!"), std::string::npos) << text;
  // After all these failures the good file still gets slot 0, so none of them used up a slot.
  EXPECT_EQ(models.AddModel("good.3dn", 0, 0, 1.0f), 0);
}

TEST_F(ModelManagerTest, TheTableHolds128ModelsAndLongNamesAreCut) {
  VKTEST_USE_GAME(0);
  const std::string bytes = Bytes(Triangle(false, 0));
  std::map<std::string, std::string> files;
  for (int i = 0; i < 129; ++i) files.emplace("m" + std::to_string(i) + ".3dn", bytes);
  const std::string longName = std::string(30, 'x') + "_long.3dn";  // 39 characters
  files.emplace(longName, bytes);
  vktest::SampleData data(0, files);
  ModelManager& models = ModelManager::GetInstance();

  int first = models.AddModel(longName.c_str(), 0, 0, 1.0f);
  EXPECT_EQ(first, 0);
  // The name field keeps 31 characters and the terminator.
  EXPECT_EQ(std::strlen(models.models[0].name), 31u);
  // The full 39 characters are compared with the stored 31 and do not match, so adding the file
  // again loads it into a second slot.
  EXPECT_EQ(models.GetModelIndex(longName.c_str()), -1);
  EXPECT_EQ(models.AddModel(longName.c_str(), 0, 0, 1.0f), 1) << "a cut name is never found again";
  models.ReleaseModel(0);
  // Both slots are freed so that the loop below can fill the table from 0.
  models.ReleaseModel(1);

  // Odd slots get owner tag 4 and even ones 0, which the release by owner below tells apart.
  for (int i = 0; i < 128; ++i) ASSERT_EQ(models.AddModel(("m" + std::to_string(i) + ".3dn").c_str(), 0, i % 2 ? 4 : 0, 1.0f), i);
  vktest::StderrCapture err;
  EXPECT_EQ(models.AddModel("m128.3dn", 0, 0, 1.0f), -1);
  EXPECT_NE(err.Take().find("Cannot add model with name 'm128.3dn', too many models!"), std::string::npos);

  // Slots outside the table and a name that is not in it are ignored.
  models.ReleaseModel(-1);
  models.ReleaseModel(128);
  models.ReleaseModelByName("nothing.3dn");
  models.ReleaseModelByName("m5.3dn");
  EXPECT_FALSE(models.models[5].loaded);
  EXPECT_STREQ(models.models[5].name, "m5.3dn") << "the name stays until the slot is reused";
  // m5 has tag 4 as well and is already released, so this frees the other 63 odd slots and leaves
  // the 64 even ones.
  models.ReleaseModelsWithOwner(4);
  int loaded = 0;
  for (const Model& m : models.models) loaded += m.loaded;
  EXPECT_EQ(loaded, 64);  // the even slots, tagged 0
  EXPECT_EQ(models.AddModel("m128.3dn", 0, 0, 1.0f), 1) << "the lowest free slot";
  models.ReleaseAllModels();
  for (const Model& m : models.models) EXPECT_FALSE(m.loaded);
}

// ---- animation ----

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    Port::ModelFileData m;
    // The static pose differs from the animated frames, which lets the tests tell a fallback to it
    // from a real animation.
    m.vertices = {{1, 2, 3}, {4, 5, 6}};
    m.faces = {Face(0, 1, 1), Face(1, 0, 0)};
    data_ = std::make_unique<vktest::SampleData>(
        0, std::map<std::string, std::string>{{"a.3dn", Bytes(m)}, {"b.3dn", Bytes(m)}});
    a_ = models().AddModel("a.3dn", kModelCharacter, 0, 1.0f);
    b_ = models().AddModel("b.3dn", kModelCharacter, 0, 1.0f);
    // Frames are stored in eighths of a unit, with x mirrored like the model's: 8, 16, 24 is the
    // position (-1, 2, 3). Each list holds two frames of two vertices, 12 values.
    Animation(walk_, "walk", {8, 16, 24, 0, 0, 0, 24, 32, 40, 8, 8, 8});
    Animation(turn_, "turn", {80, 0, 0, 0, 0, 0, 0, 80, 0, 0, 0, 0});
  }
  static void Animation(CharacterAnimation& a, const char* name, std::vector<std::int16_t> frames) {
    std::snprintf(a.name, sizeof a.name, "%s", name);
    a.kps = 10;
    a.vertexCount = 2;
    // One frame is two vertices of three values, so 12 values are two frames. The size has to be
    // read before the move below takes the vector's contents.
    a.frameCount = static_cast<int>(frames.size() / 6);
    a.frames = std::move(frames);
  }
  RenderModelAniState Walk(float lerp) const {
    RenderModelAniState s;
    s.animation = &walk_;
    // The state keeps pointers to the fixture's animation and not a copy, so it may not outlive
    // the test.
    s.framesA = s.framesB = &walk_.frames;
    s.frame1 = 0;
    s.frame2 = 1;
    s.lerp = lerp;
    return s;
  }
  static ModelManager& models() { return ModelManager::GetInstance(); }
  std::unique_ptr<vktest::SampleData> data_;
  int a_ = -1, b_ = -1;
  CharacterAnimation walk_, turn_;
};

TEST_F(AnimationTest, TwoKnownFramesInterpolateAndBlend) {
  RenderModelAniState s = Walk(0.25f);
  models().AnimateCache(models().models[a_], &s);
  ASSERT_EQ(models().vertexCache.size(), 2u);
  // A quarter of the way from (-1, 2, 3) to (-3, 4, 5). The second vertex goes from zero towards
  // (-1, 1, 1).
  ExpectNear(models().vertexCache[0], -1.5f, 2.5f, 3.5f);
  ExpectNear(models().vertexCache[1], -0.25f, 0.25f, 0.25f);

  s.blendAnimation = &turn_;
  s.blendFramesA = s.blendFramesB = &turn_.frames;
  s.blendFrame1 = 0;
  s.blendFrame2 = 1;
  s.blendLerp = 0.5f;
  // The weight is the share of the first animation. The second is at (-5, 5, 0), halfway between
  // (-10, 0, 0) and (0, 10, 0), and the mean with (-1.5, 2.5, 3.5) is (-3.25, 3.75, 1.75).
  s.weight = 0.5f;
  models().AnimateModel(models().models[a_], &s);
  ExpectNear(models().vertexCache[0], -3.25f, 3.75f, 1.75f);
  const Model& m = models().models[a_];
  // AnimateModel fills the vertex cache and then spreads it to the face corners that are drawn;
  // AnimateCache above is checked for the cache alone.
  ExpectNear(m.faceVertices[0], -3.25f, 3.75f, 1.75f);
  // The first face is 0, 1, 1 and the second 1, 0, 0, so corner 3 and corner 1 are the same vertex
  // and must agree.
  ExpectNear(m.faceVertices[3], m.faceVertices[1].x, m.faceVertices[1].y, m.faceVertices[1].z);

  s.weight = 1;  // animation 1 alone
  models().AnimateCache(models().models[a_], &s);
  ExpectNear(models().vertexCache[0], -1.5f, 2.5f, 3.5f);

  // A null state gives the static pose, the loaded vertices with x mirrored.
  models().AnimateCache(models().models[a_], nullptr);
  ExpectNear(models().vertexCache[0], -1, 2, 3);
}

TEST_F(AnimationTest, AnOverflowLogsOncePerModelAndAnimationAndDrawsTheStaticPose) {
  RenderModelAniState s = Walk(0.5f);
  // Frame 2 is the third frame, which ends at (2 + 1) * 2 * 3 = 18.
  s.frame2 = 2;  // needs 18 values, the animation has 12
  vktest::StderrCapture err;
  models().AnimateModel(models().models[a_], &s);
  ExpectNear(models().vertexCache[0], -1, 2, 3);
  // The face corners get the static pose too, so nothing from an earlier instance is drawn.
  ExpectNear(models().models[a_].faceVertices[0], -1, 2, 3);
  models().AnimateCache(models().models[a_], &s);
  // A negative frame has to be caught as well. This model and animation have already reported, so
  // it adds no line.
  s.frame2 = -1;
  models().AnimateCache(models().models[a_], &s);
  models().AnimateCache(models().models[b_], &s);  // the same animation on another model logs again
  std::string text = err.Take();
  // One line for each model. The walk was already marked as reported when b met it, so it is b's
  // own unset mark that lets the second line out.
  EXPECT_EQ(vktest::CountOf(text, "Animation data overflow!"), 2) << text;
  EXPECT_NE(text.find("Model name: 'a.3dn', Model points #: 2.\nANIM: Frame 1: 0, Frame 2: 2, Required #1: 6, Real "
                      "#1: 12, Required #2: 18, Real #2: 12. Anim name: 'walk', frames count: 2, points count: 2."),
            std::string::npos)
      << text;
  EXPECT_TRUE(walk_.overflowReported);
  EXPECT_TRUE(models().models[b_].overflowReported);
}

TEST_F(AnimationTest, AnAnimationOfAnotherPointCountIsRefused) {
  CharacterAnimation other;
  Animation(other, "other", std::vector<std::int16_t>(60, 8));
  // Set after the helper wrote 2. The 60 values would easily cover frames 0 and 1 of a two-vertex
  // model, so it is the differing point count that refuses the animation and not its length.
  other.vertexCount = 3;  // enough values, made for another model
  RenderModelAniState s = Walk(0);
  s.animation = &other;
  s.framesA = s.framesB = &other.frames;
  vktest::StderrCapture err;
  models().AnimateCache(models().models[a_], &s);
  models().AnimateCache(models().models[a_], &s);
  std::string text = err.Take();
  // The second call falls back in the same way but is silent.
  EXPECT_EQ(vktest::CountOf(text, "Animation points mismatch!"), 1) << text;
  EXPECT_NE(text.find("Anim name: 'other', frames count: 10, points count: 3."), std::string::npos) << text;
  ExpectNear(models().vertexCache[0], -1, 2, 3);
  ExpectNear(models().vertexCache[1], -4, 5, 6);
}

TEST_F(AnimationTest, ABlendOverflowLogsOnceAndKeepsAnimation1) {
  RenderModelAniState s = Walk(0.25f);
  s.blendAnimation = &turn_;
  s.blendFramesA = s.blendFramesB = &turn_.frames;
  // Frame 5 needs (5 + 1) * 6 = 36 values of the 12 there are. The other blend frame stays at 0
  // and needs 6, as the expected text shows.
  s.blendFrame1 = 5;
  s.weight = 0.5f;
  vktest::StderrCapture err;
  models().AnimateCache(models().models[a_], &s);
  models().AnimateCache(models().models[a_], &s);
  std::string text = err.Take();
  EXPECT_EQ(vktest::CountOf(text, "Blend data overflow!"), 1) << text;
  EXPECT_NE(text.find("\nBLEND: Frame 1: 5, Frame 2: 0, Required #1: 36, Real #1: 12, Required #2: 6, Real #2: 12. "
                      "Anim name: 'turn'"),
            std::string::npos)
      << text;
  EXPECT_TRUE(turn_.overflowReported);
  // The mark is set on the animation at fault, so a later fault of the walk could still be
  // reported.
  EXPECT_FALSE(walk_.overflowReported);
  // Just the blend is dropped: the vertex is where the first animation alone puts it, and not in
  // the static pose.
  ExpectNear(models().vertexCache[0], -1.5f, 2.5f, 3.5f);
}

TEST_F(ModelManagerTest, WindSwayFollowsHeightAndAFlatModelStandsStill) {
  VKTEST_USE_GAME(0);
  Port::ModelFileData tall;
  tall.vertices = {{0, 0, 0}, {0, 100, 0}, {0, 50, 10}};
  tall.faces = {Face(0, 1, 2)};
  Port::ModelFileData flat;
  flat.vertices = {{0, 0, 0}, {5, 0, 0}, {0, 0, 5}};
  flat.faces = {Face(0, 1, 2)};
  vktest::SampleData data(0, {{"tall.3dn", Bytes(tall)}, {"flat.3dn", Bytes(flat)}});
  ModelManager& models = ModelManager::GetInstance();
  Model& t = models.models[models.AddModel("tall.3dn", kModelWindSway, 0, 1.0f)];
  // The sway reads the global game time, so it is fixed here to make the phase predictable.
  g_gameTime = 2;
  // h = 100: d = 156, k = 2 sin(156 pi / 512) + 1; phase = 2k + (x - z).
  const float k = 2 * std::sin(156 * 3.14159265f / 512) + 1;
  const float phase = k * 2 + (3 - 1);
  models.WaveModel(t, 3, 1);
  ExpectNear(t.faceVertices[0], 0, 0, 0);
  // k is about 2.635 and the phase about 7.27, which puts the top at roughly (13.35, 102.2, 0).
  ExpectNear(t.faceVertices[1], 16 * std::sin(phase), 100 + 4 * std::cos(phase), 0, 1e-3f);
  // At half the height the sway is half as wide, 8 and 2 instead of 16 and 4, and at the foot it
  // is zero.
  ExpectNear(t.faceVertices[2], 8 * std::sin(phase), 50 + 2 * std::cos(phase), 10, 1e-3f);
  models.AnimateModel(t, nullptr);
  // The sway goes into the face corners and leaves the loaded vertices alone, so animating with a
  // null state brings the standing pose back.
  ExpectNear(t.faceVertices[1], 0, 100, 0);

  Model& f = models.models[models.AddModel("flat.3dn", kModelWindSway, 0, 1.0f)];
  models.WaveModel(f, 3, 1);
  // The height of this model is 0, so scaling the sway by y over height would give 0 / 0.
  for (const Math::Vector3& v : f.faceVertices) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  ExpectNear(f.faceVertices[1], -5, 0, 0);
}

// ---- the queue ----

TEST_F(ModelManagerTest, TheQueueKeeps256AModelAnd1024InAll) {
  VKTEST_USE_GAME(0);
  const std::string bytes = Bytes(Triangle(false, 0));
  std::map<std::string, std::string> files;
  for (int i = 0; i < 6; ++i) files.emplace("q" + std::to_string(i) + ".3dn", bytes);
  vktest::SampleData data(0, files);
  ModelManager& models = ModelManager::GetInstance();
  for (int i = 0; i < 6; ++i) ASSERT_EQ(models.AddModel(("q" + std::to_string(i) + ".3dn").c_str(), 0, 0, 1.0f), i);
  ModelPlacement p{1, 2, 3, 0, 0, 0};
  color::rgba<float> white{1, 1, 1, 1};
  for (int i = 0; i < 257; ++i) models.PushToRender(0, &p, &white, 1, nullptr, 0, 1);
  EXPECT_EQ(models.instanceLists[0].count, 256);
  EXPECT_EQ(models.GetInstanceCount(), 256) << "the 257th takes no record";
  // Six models are loaded, so slot 7 is empty; -1 and 128 lie on either side of the table. None of
  // the three takes a record.
  models.PushToRender(7, &p, &white, 1, nullptr, 0, 1);  // not loaded
  models.PushToRender(-1, &p, &white, 1, nullptr, 0, 1);
  models.PushToRender(128, &p, &white, 1, nullptr, 0, 1);
  EXPECT_EQ(models.GetInstanceCount(), 256);

  RenderModelAniState state;
  CharacterAnimation walk;
  state.animation = &walk;
  state.lerp = 0.5f;
  p.x = 42;
  models.PushToRender(1, &p, &white, 2, &state, 3, 0.5f);
  // Records are handed out in order across models: the first 256 belong to model 0, so the next
  // push is record 256.
  const ModelInstance& pushed = models.instances[256];
  EXPECT_EQ(pushed.model, 1);
  EXPECT_EQ(pushed.aniState.animation, &walk);
  EXPECT_EQ(pushed.aniState.lerp, 0.5f);
  // The new x is in this record, so the push uses the placement as it is at the time of the call.
  EXPECT_EQ(pushed.placement.x, 42);
  EXPECT_EQ(pushed.quarterTurns, 3);
  EXPECT_EQ(pushed.scale, 2);
  EXPECT_EQ(pushed.shadowStrength, 0.5f);
  models.PushToRender(1, &p, &white, 2, nullptr, 3, 0.5f);
  // A push without a state has to leave an empty one in its record, or an instance would move with
  // another's animation.
  EXPECT_EQ(models.instances[257].aniState.animation, nullptr);

  // 258 records are taken, so 766 of these 1000 pushes fit: 200 each for models 1 to 3 and 166 for
  // model 4. Model 5 gets none.
  for (int m = 1; m < 6; ++m)
    for (int i = 0; i < 200; ++i) models.PushToRender(m, &p, &white, 1, nullptr, 0, 1);
  EXPECT_EQ(models.GetInstanceCount(), 1024);
  int listed = 0;
  for (const auto& list : models.instanceLists) listed += list.count;
  // The lists together name as many records as the queue holds, so a refused push leaves no entry
  // in a list either.
  EXPECT_EQ(listed, 1024);

  // Without a usable program a pass draws nothing and keeps the queue.
  models.RenderWorldModels(false, false);
  EXPECT_EQ(models.GetInstanceCount(), 1024);
  // Ends the frame by emptying the queue and the lists. The models stay loaded, as the push of
  // model 2 below needs.
  models.EndMainPass();
  EXPECT_EQ(models.GetInstanceCount(), 0);
  EXPECT_EQ(models.instanceLists[0].count, 0);

  // Releasing everything empties the lists with the queue.
  models.PushToRender(2, &p, &white, 1, nullptr, 0, 1);
  models.ReleaseAllModels();
  EXPECT_EQ(models.GetInstanceCount(), 0);
  EXPECT_EQ(models.instanceLists[2].count, 0);
  // The release unloaded the models too, so the file is loaded afresh and gets slot 0.
  ASSERT_EQ(models.AddModel("q0.3dn", 0, 0, 1.0f), 0);

  models.PushToRender(0, &p, &white, 1, nullptr, 0, 1);
  models.ClearRenderQueue();
  EXPECT_EQ(models.GetInstanceCount(), 0);
  EXPECT_EQ(models.instanceLists[0].count, 0);
  // ClearRenderQueue does more than empty the queue: the model is no longer loaded afterwards, so
  // a caller has to add it again before pushing it.
  EXPECT_FALSE(models.models[0].loaded);
}

// ---- geometry queries ----

class QueryTest : public modeltest::EmptyModelTable {
 protected:
  void SetUp() override {
    // The table is emptied first, because the tests below name models by slot number.
    EmptyModelTable::SetUp();
    VKTEST_USE_GAME(0);
    // The same two squares, at z = 0 and z = -5, are stored in both orders, so that taking the
    // first or the last face hit would fail for one of the two models.
    Port::ModelFileData nearFirst = modeltest::Square(0);
    modeltest::AddSquare(nearFirst, -5);
    Port::ModelFileData farFirst = modeltest::Square(-5);
    modeltest::AddSquare(farFirst, 0);
    Port::ModelFileData mixed = modeltest::Square(0, kFaceNoHit);
    // The flag 0x20000 lies above the low 16 bits. A ray reports 16-bit flags, so just kFaceKill
    // is expected back.
    modeltest::AddSquare(mixed, -5, kFaceKill | 0x20000);
    Port::ModelFileData hidden = modeltest::Square(0, kFaceNoHit);
    // One face carries each of the two no-hit flags, so both have to be honoured for rays to pass.
    hidden.faces[1].flags = kFaceNoHitToo;
    data_ = std::make_unique<vktest::SampleData>(0, std::map<std::string, std::string>{
                                                        {"square.3dn", Bytes(modeltest::Square(0))},
                                                        {"nearfirst.3dn", Bytes(nearFirst)},
                                                        {"farfirst.3dn", Bytes(farFirst)},
                                                        {"mixed.3dn", Bytes(mixed)},
                                                        {"hidden.3dn", Bytes(hidden)},
                                                    });
    // The order fixes the slots used by number below: square 0, nearfirst 1, farfirst 2, mixed 3
    // and hidden 4.
    for (const char* name : {"square.3dn", "nearfirst.3dn", "farfirst.3dn", "mixed.3dn", "hidden.3dn"})
      ASSERT_GE(models().AddModel(name, 0, 0, 1.0f), 0);
  }
  static ModelManager& models() { return ModelManager::GetInstance(); }
  std::unique_ptr<vktest::SampleData> data_;
};

TEST_F(QueryTest, RaysHitTheNearestFaceThatCanBeHit) {
  struct Case {
    const char* name;
    const char* model;
    ModelPlacement placement;
    Math::Vector3 start, end;
    bool hit;
    Math::Vector3 point;
    std::uint16_t flags;
  } cases[] = {
      {"through", "square.3dn", {}, {0, 10, 10}, {0, 10, -10}, true, {0, 10, 0}, 0},
      {"beside", "square.3dn", {}, {11, 10, 10}, {11, 10, -10}, false, {11, 10, -10}, 0},
      {"start on the plane", "square.3dn", {}, {0, 10, 0}, {0, 10, -10}, false, {0, 10, -10}, 0},
      {"end on the plane", "square.3dn", {}, {0, 10, 10}, {0, 10, 0}, false, {0, 10, 0}, 0},
      {"both ends close", "square.3dn", {}, {0, 10, 0.5f}, {0, 10, -0.5f}, false, {0, 10, -0.5f}, 0},
      {"placed", "square.3dn", {100, 50, 0, 0, 0, 0}, {100, 60, 10}, {100, 60, -10}, true, {100, 60, 0}, 0},
      {"nearer listed first", "nearfirst.3dn", {}, {0, 10, 10}, {0, 10, -10}, true, {0, 10, 0}, 0},
      {"nearer listed last", "farfirst.3dn", {}, {0, 10, 10}, {0, 10, -10}, true, {0, 10, 0}, 0},
      {"from behind", "farfirst.3dn", {}, {0, 10, -10}, {0, 10, 10}, true, {0, 10, -5}, 0},
      {"no-hit face skipped", "mixed.3dn", {}, {0, 10, 10}, {0, 10, -10}, true, {0, 10, -5}, kFaceKill},
      {"only no-hit faces", "hidden.3dn", {}, {0, 10, 10}, {0, 10, -10}, false, {0, 10, -10}, 0},
      {"turned by yaw 90", "square.3dn", {0, 0, 0, 90, 0, 0}, {10, 10, 0}, {-10, 10, 0}, true, {0, 10, 0}, 0},
      {"turned, missed along z", "square.3dn", {0, 0, 0, 90, 0, 0}, {3, 10, 10}, {3, 10, -10}, false, {3, 10, -10},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A working copy, because the query reads it as the far limit and replaces it with the hit
    // point.
    Math::Vector3 end = c.end;
    // The query gets a direction of length 1 along with both ends of the segment.
    const Math::Vector3 direction = Math::Vector3{c.end.x - c.start.x, c.end.y - c.start.y, c.end.z - c.start.z} *
                                    (1.0f / Math::Length(c.end - c.start));
    // A marker value that shows whether a miss wrote to the flags.
    std::uint16_t flags = 0xBEEF;
    Math::Vector3 normal{9, 9, 9};
    bool hit = models().IntersectRay(models().GetModelIndex(c.model), &c.placement, 1.0f, nullptr, &c.start, &end,
                                     &direction, &flags, &normal);
    EXPECT_EQ(hit, c.hit);
    // On a miss the expected point is the original end, so this also checks that the limit was
    // left alone.
    ExpectNear(end, c.point.x, c.point.y, c.point.z, 1e-3f);
    if (c.hit) {
      EXPECT_EQ(flags, c.flags);
      EXPECT_NEAR(Math::Length(normal), 1, 1e-4f);
      // These rays meet the squares head on, so the normal is parallel to the ray. Its sign
      // depends on the side the ray comes from, hence the absolute value.
      EXPECT_NEAR(std::fabs(Math::Dot(normal, direction)), 1, 1e-4f);
    } else {
      EXPECT_EQ(flags, 0xBEEF);
    }
  }
  Math::Vector3 start{0, 10, 10}, end{0, 10, -10}, direction{0, 0, -1};
  std::uint16_t flags = 0;
  EXPECT_FALSE(models().IntersectRay(-1, nullptr, 1, nullptr, &start, &end, &direction, &flags, nullptr));
  EXPECT_FALSE(models().IntersectRay(128, nullptr, 1, nullptr, &start, &end, &direction, &flags, nullptr));
  // Slot 100 is inside the table but empty. The calls before it lie outside the table, and a miss
  // leaves end ready for the hit below.
  EXPECT_FALSE(models().IntersectRay(100, nullptr, 1, nullptr, &start, &end, &direction, &flags, nullptr));
  // The face normal: (P1 - P0) x (P2 - P0) of the placed, mirrored corners.
  Math::Vector3 normal;
  ModelPlacement origin;
  ASSERT_TRUE(models().IntersectRay(0, &origin, 1, nullptr, &start, &end, &direction, &flags, &normal));
  // The squares are wound to face +z in the file; mirroring x turns that to -z.
  ExpectNear(normal, 0, 0, -1);
}

TEST_F(QueryTest, ClosestPointsAndTheNormalsWithinTheRadius) {
  ModelPlacement origin;
  Math::Vector3 point{0, 10, 5}, closest, normal;
  // The point is 5 units in front of the square, so a radius of 6 takes in the face and the radius
  // of 4 below does not.
  ASSERT_TRUE(models().ClosestPointOnModel(0, &origin, 1, &point, 6, &closest, &normal));
  ExpectNear(closest, 0, 10, 0);
  ExpectNear(normal, 0, 0, -1);
  ASSERT_TRUE(models().ClosestPointOnModel(0, &origin, 1, &point, 4, &closest, &normal));
  ExpectNear(closest, 0, 10, 0);
  ExpectNear(normal, 0, 0, 0);  // a face beyond the radius gives the point, not the normal

  // Two squares 5 apart: the nearer gives the point; both lie in the radius.
  Math::Vector3 between{0, 10, -1};
  // The squares are 1 and 4 units away, both within 10, and their normals agree, so the combined
  // one is still (0, 0, -1).
  ASSERT_TRUE(models().ClosestPointOnModel(1, &origin, 1, &between, 10, &closest, &normal));
  ExpectNear(closest, 0, 10, 0);
  ExpectNear(normal, 0, 0, -1);

  // No-hit faces are never counted.
  ASSERT_TRUE(models().ClosestPointOnModel(3, &origin, 1, &point, 100, &closest, &normal));
  // The square at z = 0 is nearer but marked no-hit, so the answer comes from the one at -5.
  ExpectNear(closest, 0, 10, -5);
  // Filled with a marker first, to show that a failed search sets both outputs to zero, unlike the
  // ray query, which leaves its outputs alone.
  closest = normal = {7, 7, 7};
  EXPECT_FALSE(models().ClosestPointOnModel(4, &origin, 1, &point, 100, &closest, &normal));
  ExpectNear(closest, 0, 0, 0);
  ExpectNear(normal, 0, 0, 0);

  // Turned by yaw 90 the square stands in the plane x = 0.
  ModelPlacement turned{0, 0, 0, 90, 0, 0};
  Math::Vector3 side{4, 10, 3};
  ASSERT_TRUE(models().ClosestPointOnModel(0, &turned, 1, &side, 10, &closest, &normal));
  // The turned square spans z from -10 to 10, so z = 3 is kept and just the 4 units of x are
  // dropped.
  ExpectNear(closest, 0, 10, 3);
  EXPECT_NEAR(std::fabs(normal.x), 1, 1e-4f);
  EXPECT_FALSE(models().ClosestPointOnModel(-1, &turned, 1, &side, 10, &closest, &normal));
}

TEST_F(QueryTest, VertexPositionsAndSmoothNormals) {
  ModelManager& m = models();
  Math::Vector3 position, normal;
  // Vertex 1 of the square is file (10, 0, 0), mirrored (-10, 0, 0).
  ModelPlacement turned{5, 0, 0, 3.14159265f / 2, 0, 0};  // radians here
  ASSERT_TRUE(m.GetVertexPositionAndNormal(0, &turned, 1, false, 1, &position, &normal));
  // The yaw takes (-10, 0, 0) to (0, 0, -10), and the placement then adds 5 to x. The
  // closest-point and ray queries above take the same yaw in degrees.
  ExpectNear(position, 5, 0, -10);
  // The vertex query's orientation is the reverse of the ray test's: +z
  // unturned; yaw 90 turns (x, y, z) into (-z, y, x).
  ExpectNear(normal, -1, 0, 0);
  ModelPlacement origin;
  ASSERT_TRUE(m.GetVertexPositionAndNormal(0, &origin, 2, false, 2, &position, &normal));
  // File vertex (10, 20, 0), mirrored and scaled by 2. The normal keeps its length of 1 under that
  // scale.
  ExpectNear(position, -20, 40, 0);
  ExpectNear(normal, 0, 0, 1);
  // The square has vertices 0 to 3, so 4 is the first number out of range.
  EXPECT_FALSE(m.GetVertexPositionAndNormal(0, &origin, 1, false, 4, &position, &normal));
  EXPECT_FALSE(m.GetVertexPositionAndNormal(0, &origin, 1, false, -1, &position, &normal));
  EXPECT_FALSE(m.GetVertexPositionAndNormal(100, &origin, 1, false, 0, &position, &normal));
  // The checked form refuses a null output pointer, and with both outputs given it answers like
  // the plain one.
  EXPECT_FALSE(m.GetVertexPositionAndNormalChecked(0, &origin, 1, false, 0, &position, nullptr));
  EXPECT_TRUE(m.GetVertexPositionAndNormalChecked(0, &origin, 1, false, 0, &position, &normal));
  // No-hit faces count for the vertex normal.
  ASSERT_TRUE(m.GetVertexPositionAndNormal(4, &origin, 1, false, 0, &position, &normal));
  ExpectNear(normal, 0, 0, 1);
}

}  // namespace
