/*
 * Keeps a fixed table of models loaded from ".3dn" files, queues instances of them for the frame,
 * and draws or queries them. AddModel fills a slot through LoadModelFile. PushToRender then
 * records instances in one shared array with a list of positions for each model, and
 * RenderWorldModels walks these lists in its reflection, shadow and main passes; the main pass
 * must come last because it empties them. Every animated pose goes through the single vertexCache,
 * which AnimateModel spreads over a model's faceVertices for drawing and IntersectRay reads
 * directly, so the cache holds just the latest pose.
 */
#include "Core/ModelManager.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Core/FilesManager.h"
#include "Core/Log.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/RenderPipeline/VertexArrays.h"
#include "Core/TextureManager.h"
#include "Game/CharacterAnimation.h"
#include "Game/Game.h"
#include "Game/Render.h"
#include "Game/Terrain/Terrain.h"
#include "Utils/CrashReportManager.h"

namespace {

// Pi / 180. Placements given to the draw, ray and closest-point code are in degrees and pass
// through this factor; GetVertexPositionAndNormal uses 1 instead and so takes radians.
constexpr float kDegrees = 0.017453292f;
// Added to a length before dividing, so that a zero vector normalizes to zero rather than NaN. It
// is far too small to disturb a vector of ordinary length.
constexpr float kNormalEpsilon = 1.1920929e-7f;
// These four sizes are the strides of the file format. Of a vertex's 16 bytes the loader reads
// three floats (12 bytes), and of a face's 52 it reads three corners, six 16-bit texture values
// and the flags (28 bytes); the rest is stepped over, so the strides must not be shrunk to what is
// read.
constexpr std::int64_t kHeaderBytes = 48;
constexpr std::int64_t kExtraBlockBytes = 32;
constexpr std::int64_t kVertexBytes = 16;
constexpr std::int64_t kFaceBytes = 52;

Math::Vector3 Normalize(const Math::Vector3& a) { return a * (1.0f / (Math::Length(a) + kNormalEpsilon)); }

// R = Ry(-yaw) x Rx(-pitch) x Rz(-roll), angles in radians.
struct Rotation {
  // Cosine and sine of the three negated angles, a for yaw, b for pitch and c for roll. They are
  // computed once so that Apply costs no trigonometry per vertex.
  float ca, sa, cb, sb, cc, sc;
  Rotation(float yaw, float pitch, float roll)
      : ca(std::cos(-yaw)), sa(std::sin(-yaw)), cb(std::cos(-pitch)), sb(std::sin(-pitch)), cc(std::cos(-roll)),
        sc(std::sin(-roll)) {}
  // The rightmost factor acts first: roll about z, then pitch about x, then yaw about y. Changing
  // the order changes the result whenever two angles are set. With a yaw of 90 degrees alone, ca =
  // 0 and sa = -1, so (0, 0, -1) becomes (1, 0, 0), which agrees with the heading convention of
  // Math.h.
  Math::Vector3 Apply(const Math::Vector3& v) const {
    Math::Vector3 r{v.x * cc - v.y * sc, v.x * sc + v.y * cc, v.z};
    r = {r.x, r.y * cb - r.z * sb, r.y * sb + r.z * cb};
    return {r.x * ca + r.z * sa, r.y, -r.x * sa + r.z * ca};
  }
};

// Carries model space to world space: scale, then rotate, then move. RenderWorldModels builds its
// general matrix from the same steps, so what is hit matches what is drawn; change both together.
struct Placer {
  Rotation rotation;
  Math::Vector3 position;
  float scale;
  // A null placement means no rotation at the world origin. `angleFactor` turns the placement's
  // angles into radians: kDegrees when they are degrees, 1 when they are radians already.
  Placer(const ModelPlacement* p, float s, float angleFactor)
      : rotation(p ? p->yaw * angleFactor : 0, p ? p->pitch * angleFactor : 0, p ? p->roll * angleFactor : 0),
        position(p ? Math::Vector3{p->x, p->y, p->z} : Math::Vector3{}), scale(s) {}
  Math::Vector3 Place(const Math::Vector3& v) const { return position + rotation.Apply(v * scale); }
};

// Either flag takes a face out of the ray and closest-point tests; it is still drawn and still
// counts toward vertex normals.
bool NoHit(const ModelFace& face) { return (face.flags & (kFaceNoHit | kFaceNoHitToo)) != 0; }

// Assembled byte by byte, lowest first, so the result depends neither on the machine's byte order
// nor on the alignment of `p`. The other two readers follow the same rule.
std::uint32_t ReadU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
float ReadF32(const unsigned char* p) {
  // Copying the bits with memcpy avoids the undefined behaviour of reading an integer through a
  // float pointer.
  std::uint32_t bits = ReadU32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
std::int16_t ReadI16(const unsigned char* p) {
  // The cast to 16 bits brings back the sign: bytes FF FF give 65535 as unsigned and -1 as the
  // result.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// Binds the model's texture to unit 0; a model without one draws with none.
void BindModelTexture(const Model& model) {
  // The bind works on whichever texture unit is active, so callers select unit 0 first.
  TextureManager* textures = TextureManager::GetInstance();
  if (!textures->BindTexture(model.texture)) {
    glBindTexture(GL_TEXTURE_2D, 0);
    // The bind of 0 above went round the texture manager, so its record of the bound texture has
    // to be dropped here.
    textures->boundTexture = -1;
  }
}

// The model's arrays for the bound program: positions, texture coordinates
// and (when the location is given) shades.
void SetModelArrays(const Model& model, GLint position, GLint texCoord, GLint shades) {
  // These are addresses in client memory, valid only while no array buffer is bound; otherwise GL
  // would take them for offsets into that buffer. GL reads the data at the draw call, not here, so
  // the contents may still change in place afterwards, but a reallocated vector would leave a
  // stale pointer. Texture coordinates and shades are not normalized: the shader receives 0 to 255
  // for a shade, not 0 to 1.
  if (position >= 0)
    glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, 0, model.faceVertices.data());
  if (texCoord >= 0)
    glVertexAttribPointer(static_cast<GLuint>(texCoord), 2, GL_SHORT, GL_FALSE, 0, model.texCoords.data());
  if (shades >= 0)
    glVertexAttribPointer(static_cast<GLuint>(shades), 1, GL_UNSIGNED_BYTE, GL_FALSE, 0, model.shades.data());
}

// The indices also come from client memory, so no element array buffer may be bound. indexCount is
// used rather than indices.size(), because the vector is sized for the case that every face is
// two-sided.
void DrawIndices(const Model& model) {
  if (model.indexCount > 0)
    glDrawElements(GL_TRIANGLES, model.indexCount, GL_UNSIGNED_SHORT, model.indices.data());
}

// An immediate draw of one model through `program` with its positions and
// texture coordinates: the program applied and its two arrays on until the
// draw goes out of scope.
struct ImmediateDraw {
  // A location of -1 means that the program has no such attribute; SetModelArrays then sets no
  // pointer for it.
  GLint position = -1;
  GLint texCoord = -1;
  VertexArrays arrays;

  // Must succeed before Draw is called. On false no array has been enabled and the caller gives up
  // the draw. The two unbinds are what lets Draw pass client-memory pointers.
  bool Begin(GraphicsEffect* program) {
    if (!program || !program->Apply()) return false;
    position = program->GetAttribLocation("input_position");
    texCoord = program->GetAttribLocation("input_texCoord");
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    arrays.Enable(position);
    arrays.Enable(texCoord);
    return true;
  }

  void Draw(const Model& model) const {
    SetModelArrays(model, position, texCoord, -1);
    DrawIndices(model);
  }
};

}  // namespace

// Created on first use, which the language makes safe across threads, and never deleted, so other
// static objects can still reach it during program exit.
ModelManager& ModelManager::GetInstance() {
  static ModelManager* instance = new ModelManager();
  return *instance;
}

// Room for 4096 vertices up front, so that posing models up to that size does not reallocate the
// cache.
ModelManager::ModelManager() { vertexCache.reserve(4096); }

// A linear search with an exact, case-sensitive comparison. Released slots keep their old name,
// hence the test of `loaded` before the name is compared.
int ModelManager::GetModelIndex(const char* name) const {
  if (!name) return -1;
  for (int i = 0; i < kMaxModels; ++i) {
    if (models[i].loaded && std::strcmp(models[i].name, name) == 0) return i;
  }
  return -1;
}

int ModelManager::AddModel(const char* name, U32 flags, U32 ownerTag, float scale) {
  if (!name) return -1;
  int existing = GetModelIndex(name);
  // A name that is already loaded gives back its slot as it is: the flags, owner tag and scale of
  // this call are ignored, and no second hold on the texture is taken.
  if (existing >= 0) return existing;
  int slot = -1;
  for (int i = 0; i < kMaxModels; ++i) {
    if (!models[i].loaded) {
      slot = i;
      break;
    }
  }
  if (slot < 0) {
    LOG_E("Cannot add model with name '%s', too many models!", name);
    return -1;
  }
  Model& model = models[slot];
  std::snprintf(model.name, sizeof model.name, "%s", name);
  // The flags must be in place before the load, since LoadModelFile reads kModelShaded from them
  // to decide whether to compute shades.
  model.flags = flags;
  model.ownerTag = ownerTag;
  if (!LoadModelFile(model, name, scale)) {
    // A load can fail after some arrays were filled, for instance at a bad face corner. Clearing
    // the slot stops half a model from lingering in it.
    FreeSlot(model);
    return -1;
  }
  return slot;
}

// Reads and checks the whole file before anything is kept: a corner past
// the vertices, a file shorter than its counts, a texture name without room
// for ".tga" or more faces than 16-bit indices can reach refuse the model.
bool ModelManager::LoadModelFile(Model& model, const char* name, float scale) {
  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  if (!files.OpenFile(file, name)) {
    LOG_E("model '%s' not found!", name);
    return false;
  }
  if (std::strcmp(files.GetFileType(file), "3dn") != 0) {
    LOG_E("unsupported model format ('%s')!", files.GetFileType(file));
    files.CloseFile(file);
    return false;
  }
  const std::int64_t fileSize = files.GetFileSize(file);
  unsigned char header[kHeaderBytes];
  if (fileSize < kHeaderBytes || !files.ReadFile(file, header, sizeof header)) {
    LOG_E("model '%s' is damaged: the file ends inside its header!", name);
    files.CloseFile(file);
    return false;
  }
  // Fields used from the header: vertex count at byte 0, face count at 4, a texture name of 32
  // bytes at 12, and at 44 a value that is nonzero when an extra block follows.
  const std::uint32_t vertexCount = ReadU32(header);
  const std::uint32_t faceCount = ReadU32(header + 4);
  char textureName[32];
  std::memcpy(textureName, header + 12, sizeof textureName);
  const bool extraBlock = ReadU32(header + 44) != 0;
  // The terminator is looked for inside the 32 bytes before strlen runs, which would otherwise
  // read past the array. The limit of 27 leaves room for the suffix: 27 + 4 + 1 for the terminator
  // = 32.
  const void* nul = std::memchr(textureName, 0, sizeof textureName);
  if (!nul || std::strlen(textureName) > 27) {
    LOG_E("model '%s' is damaged: its texture name is longer than 27 characters!", name);
    files.CloseFile(file);
    return false;
  }
  if (faceCount > static_cast<std::uint32_t>(Model::kMaxFaces)) {
    LOG_E("model '%s' is damaged: %u faces, at most %d!", name, faceCount, Model::kMaxFaces);
    files.CloseFile(file);
    return false;
  }
  // Worked out in 64 bits because a damaged vertex count times 16 can exceed 32 bits. For 100
  // vertices and 150 faces it is 48 + 1600 + 7800 = 9448 bytes, or 9480 with the extra block.
  // Checking it before the buffer is allocated means that a false count cannot ask for more memory
  // than the file's own size justifies. Longer files are accepted.
  const std::int64_t needed = kHeaderBytes + (extraBlock ? kExtraBlockBytes : 0) +
                              kVertexBytes * static_cast<std::int64_t>(vertexCount) +
                              kFaceBytes * static_cast<std::int64_t>(faceCount);
  if (fileSize < needed) {
    LOG_E("model '%s' is damaged: %lld bytes for %u vertices and %u faces, %lld needed!", name,
          static_cast<long long>(fileSize), vertexCount, faceCount, static_cast<long long>(needed));
    files.CloseFile(file);
    return false;
  }
  if (extraBlock) files.SkipBytes(file, static_cast<int>(kExtraBlockBytes));

  const std::size_t nv = vertexCount;
  const std::size_t nf = faceCount;
  std::vector<unsigned char> body(kVertexBytes * nv + kFaceBytes * nf);
  // A model without vertices and faces has nothing to read, and an empty vector's data pointer may
  // be null, so the read is skipped and counts as done.
  bool read = body.empty() || files.ReadFile(file, body.data(), body.size());
  files.CloseFile(file);
  if (!read) {
    LOG_E("model '%s' could not be read!", name);
    return false;
  }

  // Each face gets three drawing vertices of its own, because corners that share a position can
  // differ in texture coordinates. Shades start at 255 and stay there unless kModelShaded is set.
  // Six indices a face are enough for both windings.
  model.vertices.assign(nv, {});
  model.faces.assign(nf, {});
  model.faceVertices.assign(3 * nf, {});
  model.shades.assign(3 * nf, 255);
  model.texCoords.assign(6 * nf, 0);
  model.indices.assign(6 * nf, 0);
  model.vertexCount = static_cast<std::int32_t>(vertexCount);
  model.faceCount = static_cast<std::int32_t>(faceCount);

  // The extents start at 0 and so always include the origin. Vertices whose final x lies between
  // -20 and -10 give minX = -20 and maxX = 0.
  model.height = 0;
  model.minX = 0;
  model.maxX = 0;
  const unsigned char* p = body.data();
  for (std::size_t i = 0; i < nv; ++i, p += kVertexBytes) {
    Math::Vector3 v{ReadF32(p) * scale, ReadF32(p + 4) * scale, ReadF32(p + 8) * scale};
    // Mirrors the model in x, which also reverses the winding of its faces. The index order below
    // and the cross products for normals allow for this, and KeyBlend mirrors animated poses in
    // the same way; all of them have to agree.
    v.x = -v.x;
    model.vertices[i] = v;
    if (v.y > model.height) model.height = v.y;
    if (v.x < model.minX) model.minX = v.x;
    if (v.x > model.maxX) model.maxX = v.x;
  }
  // The squared radius of a sphere about (0, height / 2, 0). This takes a second pass because the
  // height is known only after the first. With vertices (3, 0, 0) and (0, 8, 0) the centre is at y
  // = 4, the squared distances are 9 + 16 = 25 and 16, and 25 is kept.
  model.boundRadiusSq = 0;
  const float halfHeight = model.height / 2;
  for (const Math::Vector3& v : model.vertices) {
    float d = v.x * v.x + (v.y - halfHeight) * (v.y - halfHeight) + v.z * v.z;
    if (d > model.boundRadiusSq) model.boundRadiusSq = d;
  }

  std::int32_t indexCount = 0;
  for (std::size_t n = 0; n < nf; ++n, p += kFaceBytes) {
    ModelFace& face = model.faces[n];
    for (int k = 0; k < 3; ++k) {
      std::uint32_t corner = ReadU32(p + 4 * k);
      // The test comes before the corner is used as an index here. Once past it, the later loops
      // over corners can index the vertices without checking again.
      if (corner >= vertexCount) {
        LOG_E("model '%s' is damaged: face %zu uses vertex %u of %u!", name, n, corner, vertexCount);
        return false;
      }
      face.corners[k] = static_cast<std::int32_t>(corner);
      model.faceVertices[3 * n + k] = model.vertices[corner];
    }
    for (int k = 0; k < 6; ++k) model.texCoords[6 * n + k] = ReadI16(p + 12 + 2 * k);
    face.flags = ReadU32(p + 24);
    // Face n owns drawing vertices 3n to 3n + 2. The last face that 16-bit indices can reach is n
    // = 21844, with vertices 65532 to 65534.
    const auto base = static_cast<std::uint16_t>(3 * n);
    // A two-sided face is listed in both windings, so one of them faces the viewer from either
    // side. Other faces get only the reversed order below, which undoes the winding change caused
    // by mirroring x.
    if (face.flags & kFaceTwoSided) {
      for (std::uint16_t i : {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2)})
        model.indices[indexCount++] = i;
    }
    model.indices[indexCount++] = static_cast<std::uint16_t>(base + 2);
    model.indices[indexCount++] = static_cast<std::uint16_t>(base + 1);
    model.indices[indexCount++] = base;
  }
  model.indexCount = indexCount;

  if (model.flags & kModelShaded) {
    // The smooth normal of every vertex: the sum of the unit normals of the
    // faces around it, in face order.
    std::vector<Math::Vector3> sums(nv);
    for (const ModelFace& face : model.faces) {
      const Math::Vector3& p0 = model.vertices[face.corners[0]];
      const Math::Vector3& p1 = model.vertices[face.corners[1]];
      const Math::Vector3& p2 = model.vertices[face.corners[2]];
      // p2 comes before p1 to make up for the mirrored x. Every face counts equally whatever its
      // area, as its normal is made unit length before it is added; a face without area adds zero.
      Math::Vector3 n = Normalize(Math::Cross(p2 - p0, p1 - p0));
      for (int k = 0; k < 3; ++k) {
        bool repeated = false;
        // A face that names the same vertex twice adds its normal to that vertex once only.
        for (int j = 0; j < k; ++j) repeated |= face.corners[j] == face.corners[k];
        if (!repeated) sums[face.corners[k]] = sums[face.corners[k]] + n;
      }
    }
    for (std::size_t n = 0; n < nf; ++n) {
      for (int k = 0; k < 3; ++k) {
        Math::Vector3 normal = Normalize(sums[model.faces[n].corners[k]]);
        // A NaN or infinite vertex leaves its normal without a direction:
        // it is shaded as a zero normal is.
        const float up = std::isfinite(normal.y) ? normal.y : 0.0f;
        // Light from straight above, mapped from the normal's y: -1 gives 160, 0 gives 207 (207.5
        // cut to an integer) and +1 about 255. The result therefore fits a byte. These shades
        // belong to the rest pose and are not recomputed when the model is animated or sways.
        model.shades[3 * n + k] = static_cast<U8>(static_cast<int>((up + 1) * 0.5f * 95 + 160));
      }
    }
  }

  model.textureName[0] = 0;
  model.texture = -1;
  if (textureName[0]) {
    const std::size_t length = std::strlen(textureName);  // at most 27, checked above
    std::memcpy(model.textureName, textureName, length);
    std::memcpy(model.textureName + length, ".tga", 5);
    // The texture is asked for last, when nothing in the load can fail any more, so a refused
    // model has no hold on a texture to give back.
    model.texture = TextureManager::GetInstance()->AddTexture(model.textureName, 2);
  }
  model.overflowReported = false;
  model.loaded = true;
  return true;
}

// Empties the slot and makes it available to AddModel. The texture is not touched here:
// ReleaseModel lets go of it first, and a failed load has not taken one.
void ModelManager::FreeSlot(Model& model) {
  model.faces = {};
  model.vertices = {};
  model.shades = {};
  model.texCoords = {};
  model.faceVertices = {};
  model.indices = {};
  model.vertexCount = 0;
  model.faceCount = 0;
  model.indexCount = 0;
  model.loaded = false;
}

// Lets go of this model's hold on its texture only: a texture that another
// model also uses stays loaded for that model.
void ModelManager::ReleaseModel(int index) {
  // An index out of range or an empty slot is ignored, so ReleaseModelByName can pass on the -1 of
  // an unknown name and a second release does nothing.
  if (index < 0 || index >= kMaxModels || !models[index].loaded) return;
  Model& model = models[index];
  if (model.texture >= 0) {
    TextureManager* textures = TextureManager::GetInstance();
    // The texture is looked up again by name, so the release uses the index it has now; if the
    // manager no longer knows the name, nothing is released.
    int id = textures->GetTextureIndexByName(model.textureName);
    if (id >= 0) textures->ReleaseTexture(id);
  }
  model.texture = -1;
  FreeSlot(model);
}

void ModelManager::ReleaseModelByName(const char* name) { ReleaseModel(GetModelIndex(name)); }

void ModelManager::ReleaseModelsWithOwner(U32 mask) {
  for (int i = 0; i < kMaxModels; ++i) {
    // Owner tags are sets of bits and one bit in common is enough: tag 6 matches mask 2, but not
    // mask 1. A model with tag 0 is not matched by any mask.
    if (models[i].loaded && (models[i].ownerTag & mask) != 0) ReleaseModel(i);
  }
}

// The lists go with the queue's records: a list left behind would point at
// the records of the next frame's pushes.
void ModelManager::ReleaseAllModels() {
  for (int i = 0; i < kMaxModels; ++i) ReleaseModel(i);
  EndMainPass();
}

// ---- the instance queue ----

void ModelManager::PushToRender(int model, const ModelPlacement* placement, const color::rgba<float>* colour,
                                float scale, const RenderModelAniState* aniState, int quarterTurns,
                                float shadowStrength) {
  if (model < 0 || model >= kMaxModels) return;
  // Held until the function returns, so that concurrent pushes cannot take the same record or list
  // position.
  std::lock_guard<std::mutex> lock(queueMutex);
  if (instanceCount >= kMaxInstances || !models[model].loaded) return;
  ModelInstance& instance = instances[instanceCount];
  if (aniState) {
    // The state is copied, but the copy still points to the caller's animations and frame data.
    // Those must stay alive and unmoved until the main pass has drawn the instance.
    instance.aniState = *aniState;
  } else {
    instance.aniState = {};
  }
  // Null arguments get defaults here: no rotation at the origin for the placement and opaque white
  // for the colour.
  instance.placement = placement ? *placement : ModelPlacement{};
  instance.colour = colour ? *colour : color::rgba<float>{1, 1, 1, 1};
  instance.model = model;
  instance.quarterTurns = quarterTurns;
  instance.scale = scale;
  instance.shadowStrength = shadowStrength;
  InstanceList& list = instanceLists[model];
  // The record counts only once a list names it. If this model's list is full, instanceCount stays
  // put and the next push overwrites the record; such a push is dropped without a message, as is
  // one to a full queue. Positions are stored in 16 bits, so kMaxInstances must not go beyond
  // 65536.
  if (list.count < kMaxInstancesPerModel) {
    list.positions[list.count++] = static_cast<std::uint16_t>(instanceCount);
    ++instanceCount;
  }
}

// Besides emptying the queue, this marks every model as not loaded. PushToRender refuses them from
// then on, and each has to go through AddModel again before it can be drawn.
void ModelManager::ClearRenderQueue() {
  for (int i = 0; i < kMaxModels; ++i) {
    models[i].loaded = false;
    instanceLists[i].count = 0;
  }
  std::lock_guard<std::mutex> lock(queueMutex);
  instanceCount = 0;
}

// Lists and counter are reset as a pair: the positions in the lists mean nothing once new pushes
// start again at record 0.
void ModelManager::EndMainPass() {
  for (InstanceList& list : instanceLists) list.count = 0;
  std::lock_guard<std::mutex> lock(queueMutex);
  instanceCount = 0;
}

// ---- animation ----

bool ModelManager::CheckFrames(const Model& model, const CharacterAnimation* animation, const AnimationFrames* a,
                               const AnimationFrames* b, int frame1, int frame2) const {
  // One frame is 3 values for each vertex, stored back to back, so frame f needs (f + 1) x 3 x
  // vertexCount values. For 100 vertices and frame 4 that is 1500. The actual length of the data
  // is tested, not the animation's frameCount, and in 64 bits so that a large frame number cannot
  // wrap. Both frames must fit, even when their blend weight is 0.
  if (animation->vertexCount != model.vertexCount) return false;
  if (frame1 < 0 || frame2 < 0) return false;
  const std::int64_t e = 3 * static_cast<std::int64_t>(model.vertexCount);
  return static_cast<std::int64_t>(a->size()) >= (frame1 + std::int64_t{1}) * e &&
         static_cast<std::int64_t>(b->size()) >= (frame2 + std::int64_t{1}) * e;
}

void ModelManager::ReportOverflow(Model& model, const RenderModelAniState& state, bool blend) {
  const CharacterAnimation* flagged = blend ? state.blendAnimation : state.animation;
  // Posing runs for each instance in each pass, so a bad pairing would otherwise flood the log.
  // The report is skipped only when both sides are already marked; a marked model with a fresh
  // animation is still reported, and the other way round.
  if (model.overflowReported && flagged->overflowReported) return;
  const int n = model.vertexCount;
  const std::int64_t e = 3 * static_cast<std::int64_t>(n);
  const CharacterAnimation& a1 = *state.animation;
  char message[1024];
  int used;
  if (flagged->vertexCount != n) {
    // The frames were made for another model: refused whatever their length.
    used = std::snprintf(message, sizeof message,
                         "ModelManager::AnimateCache: Animation points mismatch! Model name: '%s', Model points #: "
                         "%d.\n%s: Anim name: '%s', frames count: %d, points count: %d.",
                         model.name, n, blend ? "BLEND" : "ANIM", flagged->name, flagged->frameCount,
                         flagged->vertexCount);
  } else if (!blend) {
    // All four pointers in use here are non-null, as AnimateCache tests them before it calls this.
    // snprintf cuts a message that would not fit the buffer and still terminates it.
    used = std::snprintf(
        message, sizeof message,
        "ModelManager::AnimateCache: Animation data overflow! Model name: '%s', Model points #: %d.\nANIM: Frame 1: "
        "%d, Frame 2: %d, Required #1: %d, Real #1: %d, Required #2: %d, Real #2: %d. Anim name: '%s', frames "
        "count: %d, points count: %d.",
        model.name, n, state.frame1, state.frame2, static_cast<int>((state.frame1 + std::int64_t{1}) * e),
        static_cast<int>(state.framesA->size()), static_cast<int>((state.frame2 + std::int64_t{1}) * e),
        static_cast<int>(state.framesB->size()), a1.name, a1.frameCount, a1.vertexCount);
  } else {
    const CharacterAnimation& a2 = *state.blendAnimation;
    used = std::snprintf(
        message, sizeof message,
        "ModelManager::AnimateCache: Blend data overflow! Model name: '%s', Model points #: %d.\nANIM : Frame 1: %d, "
        "Frame 2: %d, Required #1: %d, Real #1: %d, Required #2: %d, Real #2: %d. Anim name: '%s', frames count: "
        "%d, points count: %d.\nBLEND: Frame 1: %d, Frame 2: %d, Required #1: %d, Real #1: %d, Required #2: %d, "
        "Real #2: %d. Anim name: '%s', frames count: %d, points count: %d.",
        model.name, n, state.frame1, state.frame2, static_cast<int>((state.frame1 + std::int64_t{1}) * e),
        static_cast<int>(state.framesA->size()), static_cast<int>((state.frame2 + std::int64_t{1}) * e),
        static_cast<int>(state.framesB->size()), a1.name, a1.frameCount, a1.vertexCount, state.blendFrame1,
        state.blendFrame2, static_cast<int>((state.blendFrame1 + std::int64_t{1}) * e),
        static_cast<int>(state.blendFramesA->size()), static_cast<int>((state.blendFrame2 + std::int64_t{1}) * e),
        static_cast<int>(state.blendFramesB->size()), a2.name, a2.frameCount, a2.vertexCount);
  }
  (void)used;
  LOG_E("%s", message);
  CrashReportManager::GetInstance()->LogNonFatal("ModelManager", "AnimateCache", __FILE__, __LINE__, message);
  model.overflowReported = true;
  flagged->overflowReported = true;
}

namespace {

static_assert(sizeof(Math::Vector3) == 3 * sizeof(float), "the cache is read as a flat array of floats");

// The key-frame blend of one animation's two frames, x mirrored:
// out = (a p + b q) x 0.125 with a = 1 - l, b = l, both negated for x. A
// run of four vertices is twelve values whose coefficients repeat, so the
// compiler's vector code takes four lanes at a time; the vertices after the
// last run of four are done one by one. The terms are the formula's own,
// (-(1 - l) p - l q) being (-(1 - l)) p + (-l) q to the last bit.
struct KeyBlend {
  // Weights of the first and second frame for four vertices of x, y, z. The factor 0.125 in the
  // formula means that frames store positions in eighths of a unit. With l = 0.25, p = 80 and q =
  // 160, y and z become (60 + 40) x 0.125 = 12.5 and x becomes -12.5.
  float a[12], b[12];

  explicit KeyBlend(float l) {
    for (int k = 0; k < 12; ++k) {
      a[k] = k % 3 == 0 ? -(1 - l) : 1 - l;
      b[k] = k % 3 == 0 ? -l : l;
    }
  }
};

void BlendFrames(const KeyBlend& c, const std::int16_t* p, const std::int16_t* q, float* out, std::size_t n) {
  // For n = 10 there are 2 runs, which write 24 values, and 3 x (10 - 8) = 6 are left for the last
  // loop. That loop has at most 9 values, so it stays inside the 12 weights, and since 12 is a
  // multiple of 3 it starts on an x again.
  const std::size_t runs = n / 4;
  for (std::size_t r = 0; r < runs; ++r, p += 12, q += 12, out += 12) {
    for (int k = 0; k < 12; ++k) out[k] = (c.a[k] * p[k] + c.b[k] * q[k]) * 0.125f;
  }
  for (std::size_t k = 0; k < 3 * (n - 4 * runs); ++k) out[k] = (c.a[k] * p[k] + c.b[k] * q[k]) * 0.125f;
}

// The same for two animations weighted w and 1 - w.
void BlendAnimations(const KeyBlend& c, const KeyBlend& d, float w, const std::int16_t* p, const std::int16_t* q,
                     const std::int16_t* r, const std::int16_t* s, float* out, std::size_t n) {
  // The weights of the two animations add up to 1. Each animation is first blended between its own
  // two frames, p and q or r and s, and only then mixed with the other.
  const float v = 1 - w;
  const std::size_t runs = n / 4;
  for (std::size_t g = 0; g < runs; ++g, p += 12, q += 12, r += 12, s += 12, out += 12) {
    for (int k = 0; k < 12; ++k)
      out[k] = ((c.a[k] * p[k] + c.b[k] * q[k]) * w + (d.a[k] * r[k] + d.b[k] * s[k]) * v) * 0.125f;
  }
  for (std::size_t k = 0; k < 3 * (n - 4 * runs); ++k)
    out[k] = ((c.a[k] * p[k] + c.b[k] * q[k]) * w + (d.a[k] * r[k] + d.b[k] * s[k]) * v) * 0.125f;
}

}  // namespace

// The cache is resized, not emptied and refilled: an animated pose writes
// every position, and a cache of the model's size is not written twice.
void ModelManager::AnimateCache(const Model& model, const RenderModelAniState* state) {
  // The fallback for a missing or refused animation: the rest pose as loaded. Whatever path is
  // taken, the cache ends up with one position for every vertex of this model, so callers can
  // index it by face corner.
  auto copyStatic = [&] { vertexCache.assign(model.vertices.begin(), model.vertices.end()); };
  if (!state || !state->animation || !state->framesA || !state->framesB) {
    copyStatic();
    return;
  }
  // The model's pose and geometry stay untouched; the cast serves only to let ReportOverflow set
  // the model's report mark.
  Model& mutableModel = const_cast<Model&>(model);
  if (!CheckFrames(model, state->animation, state->framesA, state->framesB, state->frame1, state->frame2)) {
    ReportOverflow(mutableModel, *state, false);
    copyStatic();
    return;
  }
  const std::size_t n = static_cast<std::size_t>(model.vertexCount);
  // Start of the wanted frame: with 100 vertices, frame 2 begins at value 600. CheckFrames above
  // has made sure that the whole frame lies inside the data.
  const std::int16_t* p = state->framesA->data() + static_cast<std::size_t>(state->frame1) * 3 * n;
  const std::int16_t* q = state->framesB->data() + static_cast<std::size_t>(state->frame2) * 3 * n;
  // `weight` is the share of the first animation. At 1 or more the second would add nothing, so it
  // is neither checked nor read.
  bool blend = state->weight < 1 && state->blendAnimation && state->blendFramesA && state->blendFramesB;
  if (blend && !CheckFrames(model, state->blendAnimation, state->blendFramesA, state->blendFramesB,
                            state->blendFrame1, state->blendFrame2)) {
    // Animation 1 alone stands in for the blend.
    ReportOverflow(mutableModel, *state, true);
    blend = false;
  }
  vertexCache.resize(n);
  float* out = &vertexCache.data()->x;
  const KeyBlend first(state->lerp);
  if (blend) {
    const std::int16_t* r = state->blendFramesA->data() + static_cast<std::size_t>(state->blendFrame1) * 3 * n;
    const std::int16_t* s = state->blendFramesB->data() + static_cast<std::size_t>(state->blendFrame2) * 3 * n;
    BlendAnimations(first, KeyBlend(state->blendLerp), state->weight, p, q, r, s, out, n);
  } else {
    BlendFrames(first, p, q, out, n);
  }
}

// Copies the pose from one position a vertex to three a face, the layout that is drawn. It writes
// into the existing array without resizing it, so vertex pointers given to GL earlier stay valid.
// The model keeps this pose until something poses it again; a null state restores the rest pose.
void ModelManager::AnimateModel(Model& model, const RenderModelAniState* state) {
  if (!model.loaded) return;
  AnimateCache(model, state);
  for (std::size_t n = 0; n < model.faces.size(); ++n) {
    for (int k = 0; k < 3; ++k) model.faceVertices[3 * n + k] = vertexCache[model.faces[n].corners[k]];
  }
}

// A model of height 0 has nothing to sway from and keeps its static pose.
void ModelManager::WaveModel(Model& model, float x, float z) {
  if (!model.loaded) return;
  const float h = model.height;
  if (!(h > 0)) {
    AnimateModel(model, nullptr);
    return;
  }
  // The speed of the sway depends on the height: 1 for a model 256 high, 2 x sin(45 degrees) + 1,
  // about 2.41, for one 128 high, and 1 again from 512 upward.
  const float d = std::fabs(h - 256);
  const float k = d < 256 ? 2 * std::sin(d * 3.14159265f / 512) + 1 : 1;
  // Adding x - z gives instances at different places different phases, so that they do not all
  // swing in step.
  const float phase = k * g_gameTime + (x - z);
  const float s = 16 * std::sin(phase);
  const float c = 4 * std::cos(phase);
  for (std::size_t n = 0; n < model.faces.size(); ++n) {
    for (int i = 0; i < 3; ++i) {
      const Math::Vector3& v = model.vertices[model.faces[n].corners[i]];
      // The base at y = 0 stays fixed and the top moves the full amount, at most 16 units sideways
      // and 4 up or down. The positions start from the rest pose each time, so the sway does not
      // build up from frame to frame.
      const float share = v.y / h;
      model.faceVertices[3 * n + i] = {v.x + share * s, v.y + share * c, v.z};
    }
  }
}

// ---- drawing ----

void ModelManager::RenderWorldModels(bool reflection, bool shadow) {
  // The lists are read here without the queue's lock, so all pushes for the frame must be finished
  // first. The reflection and shadow passes leave the lists in place for the passes that follow.
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  const bool main = !reflection && !shadow;
  const bool full = main && g_graphicsQuality > 0.7f;
  GraphicsEffect* program = nullptr;
  const Math::Matrix4x4* vp = &pipeline->viewProjection;
  if (reflection) {
    program = pipeline->programs[kProgramWorldModelSimple];
    vp = &pipeline->mirroredViewProjection;
  } else if (shadow) {
    program = pipeline->programs[kProgramWorldModelShadow];
    vp = &pipeline->shadowViewProjection;
  } else {
    program = pipeline->programs[full ? kProgramWorldModel : kProgramWorldModelSimple];
  }
  if (!program || !program->Apply()) return;

  const GLint texture = program->GetUniformLocation("input_texture");
  const GLint position = program->GetAttribLocation("input_position");
  const GLint texCoord = program->GetAttribLocation("input_texCoord");
  // The shadow pass uses no shades; with -1 SetModelArrays leaves that pointer alone.
  const GLint shades = shadow ? -1 : program->GetAttribLocation("input_shades");
  const GLint mvp = program->GetUniformLocation("input_mvp");
  const GLint texScale = program->GetUniformLocation("input_tex_scale");
  const GLint camPos = program->GetUniformLocation("input_cam_pos");
  // Locations that a pass does not look up stay at -1, and OpenGL silently ignores a uniform set
  // at -1.
  GLint shadowStrength = -1, colour = -1, skyColour = -1, fogParams = -1, waterLevel = -1;
  if (shadow) {
    shadowStrength = program->GetUniformLocation("input_shadow");
  } else {
    colour = program->GetUniformLocation("input_color");
    skyColour = program->GetUniformLocation("input_sky_color");
    fogParams = program->GetUniformLocation("input_fog_params");
    waterLevel = program->GetUniformLocation("input_water_level");
  }
  // Models are drawn straight from their vectors, which needs both buffer bindings to be 0.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  VertexArrays arrays;
  arrays.Enable(position);
  arrays.Enable(texCoord);
  arrays.Enable(shades);

  // Texture coordinates arrive as whole numbers and this scale brings 255 to 1.0.
  glUniform2f(texScale, 1.0f / 255, 1.0f / 255);
  const Math::Vector3& eye = pipeline->camera.position;
  glUniform3f(camPos, eye.x, eye.y, eye.z);

  Terrain& terrain = *Terrain::GetInstance();
  const TerrainAndWaterRenderData* ground = terrain.m_terrainAndWaterData.Get();
  if (!shadow) {
    const Player* hunter = Game::GetInstance()->player;
    // The water's own colour and a fixed fog range replace the sky's for a hunter under water. The
    // range test on nearestWater guards the index into m_waters, and the reflection pass keeps the
    // normal fog.
    const bool underwater = hunter && hunter->underwater && !reflection && ground && ground->nearestWater >= 0 &&
                            ground->nearestWater < 16;
    if (underwater) {
      const MapWater& water = terrain.m_waters[ground->nearestWater];
      glUniform3f(skyColour, water.color[0] / 255.0f, water.color[1] / 255.0f, water.color[2] / 255.0f);
      glUniform2f(fogParams, -3072, 2048);
    } else {
      glUniform3f(skyColour, terrain.m_skyColor[0], terrain.m_skyColor[1], terrain.m_skyColor[2]);
      glUniform2f(fogParams, terrain.m_fogStart, terrain.m_fogEnd);
    }
    // The detail texture goes on unit 1. Unit 0 must be active again afterwards, because
    // BindModelTexture binds to the active unit and the model's texture is expected on unit 0.
    if (full) {
      glActiveTexture(GL_TEXTURE1);
      TextureManager* textures = TextureManager::GetInstance();
      if (!textures->BindTexture(terrain.m_detailMapTextureId)) glBindTexture(GL_TEXTURE_2D, 0);
      textures->boundTexture = -1;  // the next bind is on unit 0
      glActiveTexture(GL_TEXTURE0);
      glUniform1i(program->GetUniformLocation("input_texture_detail"), 1);
    }
  }
  // Without terrain data the surface counts as lying at height 0. Only the reflection pass uses
  // the value.
  const float waterSurface = ground ? ground->nearestWaterLevel : 0;

  glActiveTexture(GL_TEXTURE0);
  // Going model by model means that texture and array pointers are set once, however many
  // instances follow.
  for (int m = 0; m < kMaxModels; ++m) {
    InstanceList& list = instanceLists[m];
    Model& model = models[m];
    if (list.count == 0 || !model.loaded) continue;
    BindModelTexture(model);
    glUniform1i(texture, 0);
    // Set before the instances are posed. This works because AnimateModel and WaveModel rewrite
    // faceVertices in place, and OpenGL has read client arrays by the time a draw call returns, so
    // the next instance may overwrite them.
    SetModelArrays(model, position, texCoord, shades);
    for (int i = 0; i < list.count; ++i) {
      const ModelInstance& instance = instances[list.positions[i]];
      // Tested before posing, so that an instance without a shadow costs no animation work.
      if (shadow && !(instance.shadowStrength > 0)) continue;
      // An animation takes precedence over the sway. An instance with neither is drawn with
      // faceVertices as they stand.
      if (instance.aniState.animation) {
        AnimateModel(model, &instance.aniState);
      } else if (model.flags & kModelWindSway) {
        if (main) {
          WaveModel(model, instance.placement.x, instance.placement.z);
        } else {
          // The arrays may still hold the sway of the last main pass, so the rest pose is put back
          // for reflections and shadows.
          AnimateModel(model, nullptr);
        }
      }
      const ModelPlacement& p = instance.placement;
      Math::Matrix4x4 world;
      if (model.flags & kModelQuarterTurns) {
        // Turns about y by 90, 180 or 270 degrees with exact values, free of rounding. One turn
        // takes (1, 0, 0) to (0, 0, -1); any number other than 1, 2 or 3 leaves the model
        // unturned. The placement's angles and the instance's scale are not used on this path.
        float c = 1, s = 0;
        switch (instance.quarterTurns) {
          case 1: c = 0; s = 1; break;
          case 2: c = -1; s = 0; break;
          case 3: c = 0; s = -1; break;
          default: break;
        }
        const float columns[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, p.x, p.y, p.z, 1};
        std::memcpy(world.m, columns, sizeof columns);
      } else {
        const Rotation r(p.yaw * kDegrees, p.pitch * kDegrees, p.roll * kDegrees);
        // The columns of the matrix are the images of the three scaled axes, followed by the
        // position. The result equals Placer::Place for the same placement and scale.
        const Math::Vector3 ex = r.Apply({instance.scale, 0, 0});
        const Math::Vector3 ey = r.Apply({0, instance.scale, 0});
        const Math::Vector3 ez = r.Apply({0, 0, instance.scale});
        const float columns[16] = {ex.x, ex.y, ex.z, 0, ey.x, ey.y, ey.z, 0, ez.x, ez.y, ez.z, 0, p.x, p.y, p.z, 1};
        std::memcpy(world.m, columns, sizeof columns);
      }
      Math::Matrix4x4 full_mvp;
      // World first, then view and projection, as Multiply applies its first argument first.
      Math::Matrix4x4::Multiply(world, *vp, full_mvp);
      glUniformMatrix4fv(mvp, 1, GL_FALSE, full_mvp.m);
      if (shadow) {
        glUniform1f(shadowStrength, instance.shadowStrength);
      } else {
        glUniform4f(colour, instance.colour.r, instance.colour.g, instance.colour.b, instance.colour.a);
        // The height is given relative to the model's own origin. In the reflection pass it is the
        // water surface lowered by 32 units, a quarter of a metre: a surface at 640 and a model at
        // 600 give 640 - 600 - 32 = 8. The other passes with this uniform send world height 0 in
        // the same terms.
        glUniform1f(waterLevel, reflection ? waterSurface - p.y - 32 : -p.y);
      }
      DrawIndices(model);
    }
    if (main) list.count = 0;
  }
  // Also the lists of models released since their pushes, which the loop
  // skipped: their positions would name the next frame's records.
  if (main) EndMainPass();
  glDepthMask(GL_TRUE);
}

void ModelManager::RenderModelByIndex(const Math::Matrix4x4* mvp, int index, RenderModelAniState* aniState,
                                      color::rgba<float>& colour) {
  DrawDiffuse(mvp, index, aniState, colour, true);
}

// Here the texture is the caller's: it must be bound on unit 0 before the call, since DrawDiffuse
// is told not to bind the model's own.
void ModelManager::RenderModelByIndexTextured(const Math::Matrix4x4* mvp, int index, RenderModelAniState* aniState) {
  const color::rgba<float> white{1, 1, 1, 1};
  DrawDiffuse(mvp, index, aniState, white, false);
}

// One model drawn at once with the diffuse program: with its own texture,
// or with whatever texture the caller has bound.
void ModelManager::DrawDiffuse(const Math::Matrix4x4* mvp, int index, RenderModelAniState* aniState,
                               const color::rgba<float>& colour, bool ownTexture) {
  if (index < 0 || index >= kMaxModels) return;
  Model& model = models[index];
  if (!model.loaded) {
    LOG_E("Invalid model with idx '%d'.", index);
    return;
  }
  // Posed before the draw begins. Without an animation the model appears in whatever pose
  // faceVertices last received. `mvp` is read without a test and must not be null.
  if (aniState && aniState->animation) AnimateModel(model, aniState);
  GraphicsEffect* program = RenderPipeline::GetInstance()->programs[kProgramModelDiffuse];
  ImmediateDraw draw;
  // Begin also covers a null program, so it has to come before the uniform lookups that use the
  // pointer.
  if (!draw.Begin(program)) return;
  glUniform2f(program->GetUniformLocation("input_tex_scale"), 1.0f / 255, 1.0f / 255);
  glUniform4f(program->GetUniformLocation("input_color"), colour.r, colour.g, colour.b, colour.a);
  glUniformMatrix4fv(program->GetUniformLocation("input_mvp"), 1, GL_FALSE, mvp->m);
  if (ownTexture) {
    glActiveTexture(GL_TEXTURE0);
    BindModelTexture(model);
  }
  glUniform1i(program->GetUniformLocation("input_texture"), 0);
  draw.Draw(model);
}

// Unlike the draws by index, an unknown name is passed over without a log entry. This program is
// given neither a colour nor a texture scale, so it receives the raw texture coordinates.
void ModelManager::RenderModelByName(const Math::Matrix4x4* mvp, const char* name, RenderModelAniState* aniState) {
  int index = GetModelIndex(name);
  if (index < 0) return;
  Model& model = models[index];
  if (aniState && aniState->animation) AnimateModel(model, aniState);
  GraphicsEffect* program = RenderPipeline::GetInstance()->programs[kProgramWorldCompas];
  ImmediateDraw draw;
  if (!draw.Begin(program)) return;
  glActiveTexture(GL_TEXTURE0);
  BindModelTexture(model);
  glUniform1i(program->GetUniformLocation("input_texture"), 0);
  glUniformMatrix4fv(program->GetUniformLocation("input_mvp"), 1, GL_FALSE, mvp->m);
  draw.Draw(model);
}

// ---- geometry queries ----

bool ModelManager::IntersectRay(int index, const ModelPlacement* placement, float scale,
                                const RenderModelAniState* aniState, const Math::Vector3* start, Math::Vector3* end,
                                const Math::Vector3* direction, std::uint16_t* faceFlags, Math::Vector3* normal) {
  // `end` is both input and output: on a hit it is pulled back to the crossing point.
  if (index < 0 || index >= kMaxModels || !models[index].loaded || !start || !end || !direction) return false;
  const Model& model = models[index];
  // Poses the shared cache only, leaving faceVertices and thus the drawn model alone. The cache
  // keeps this pose afterwards, which GetVertexPositionAndNormal can read with fromCache.
  AnimateCache(model, aniState);
  const Placer placer(placement, scale, kDegrees);
  bool hit = false;
  for (const ModelFace& face : model.faces) {
    if (NoHit(face)) continue;
    const Math::Vector3 p0 = placer.Place(vertexCache[face.corners[0]]);
    const Math::Vector3 p1 = placer.Place(vertexCache[face.corners[1]]);
    const Math::Vector3 p2 = placer.Place(vertexCache[face.corners[2]]);
    // Each hit shortens the segment, so the nearest face wins without sorting. With faces at
    // distances 60, 40 and 80 on a segment of 100, the end moves to 60 and then 40, and the face
    // at 80 is no longer crossed. The flags and the normal are overwritten by each nearer hit and
    // finally belong to the nearest.
    if (!Math::IntersectTriangle(p0, p1, p2, *start, *direction, *end)) continue;
    hit = true;
    if (faceFlags) *faceFlags = static_cast<std::uint16_t>(face.flags & 0xFFFF);
    // The corners are taken in the opposite order to the vertex normals of LoadModelFile and
    // GetVertexPositionAndNormal, so this normal points to the other side of the face.
    if (normal) *normal = Normalize(Math::Cross(p1 - p0, p2 - p0));
  }
  return hit;
}

bool ModelManager::ClosestPointOnModel(int index, const ModelPlacement* placement, float scale,
                                       const Math::Vector3* point, float radius, Math::Vector3* closest,
                                       Math::Vector3* normal) {
  if (index < 0 || index >= kMaxModels || !models[index].loaded || !point) return false;
  const Model& model = models[index];
  // Works on the rest pose, not on the cache, so the result does not depend on any animation.
  const Placer placer(placement, scale, kDegrees);
  Math::Vector3 sum{};
  Math::Vector3 best{};
  float bestDistance = 0;
  bool tested = false;
  for (const ModelFace& face : model.faces) {
    if (NoHit(face)) continue;
    const Math::Vector3 p0 = placer.Place(model.vertices[face.corners[0]]);
    const Math::Vector3 p1 = placer.Place(model.vertices[face.corners[1]]);
    const Math::Vector3 p2 = placer.Place(model.vertices[face.corners[2]]);
    const Math::Vector3 c = Math::ClosestPointOnTriangle(p0, p1, p2, *point);
    const float d = Math::LengthSquared(c - *point);
    // The first tested face is always taken, which spares a made-up starting distance. On a tie
    // the earlier face stays.
    if (!tested || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
    tested = true;
    // `radius` affects only the normal; the closest point is found at any distance. The sum is
    // made unit length after each face, so a later face weighs as much as all earlier ones
    // together and the face order matters. With no face in reach the normal stays zero.
    if (d < radius * radius) sum = Normalize(sum + Normalize(Math::Cross(p1 - p0, p2 - p0)));
  }
  if (closest) *closest = best;
  if (normal) *normal = sum;
  // True means that at least one face could be tested, not that the point lies within the radius.
  // When it is false, `closest` receives the origin.
  return tested;
}

bool ModelManager::GetVertexPositionAndNormal(int index, const ModelPlacement* placement, float scale,
                                              bool fromCache, int vertex, Math::Vector3* position,
                                              Math::Vector3* normal) {
  if (index < 0 || index >= kMaxModels || !models[index].loaded) return false;
  const Model& model = models[index];
  if (vertex < 0 || vertex >= model.vertexCount) return false;
  // The factor 1 means that this placement's angles are taken as radians, unlike in the two
  // queries above.
  const Placer placer(placement, scale, 1.0f);
  // The cache does not record whose pose it holds, so with fromCache the caller must have posed
  // this same model last. A cache too short for the vertex falls back to the rest pose.
  const bool cached = fromCache && vertexCache.size() > static_cast<std::size_t>(vertex);
  if (position) *position = placer.Place(cached ? vertexCache[vertex] : model.vertices[vertex]);
  if (normal) {
    // Sums the unit normals of the faces around the vertex, in the same corner order as the shades
    // in LoadModelFile. It uses the rest pose even when the position comes from the cache. A
    // vertex that no face uses gets a zero normal.
    Math::Vector3 sum{};
    for (const ModelFace& face : model.faces) {
      if (face.corners[0] != vertex && face.corners[1] != vertex && face.corners[2] != vertex) continue;
      // Only rotation and scale are applied: the position would cancel out in the differences
      // between corners.
      const Math::Vector3 p0 = placer.rotation.Apply(model.vertices[face.corners[0]] * scale);
      const Math::Vector3 p1 = placer.rotation.Apply(model.vertices[face.corners[1]] * scale);
      const Math::Vector3 p2 = placer.rotation.Apply(model.vertices[face.corners[2]] * scale);
      sum = sum + Normalize(Math::Cross(p2 - p0, p1 - p0));
    }
    *normal = Normalize(sum);
  }
  return true;
}

bool ModelManager::GetVertexPositionAndNormalChecked(int index, const ModelPlacement* placement, float scale,
                                                     bool fromCache, int vertex, Math::Vector3* position,
                                                     Math::Vector3* normal) {
  // This variant insists on both outputs, whereas the plain one skips an output that is null.
  if (!position || !normal) return false;
  return GetVertexPositionAndNormal(index, placement, scale, fromCache, vertex, position, normal);
}
