#pragma once
// Every 3D model of the game (creatures, the compass, the muzzle flash, the
// map's objects, the sky sphere) in a table of 128 slots filled from ".3dn"
// files; the queue of model instances the world passes draw; the vertex
// animation of creatures and the wind sway of plants; and the ray and
// closest-point queries of shots and collisions.

#include <cstdint>
#include <mutex>
#include <vector>

#include "Core/Color.h"
#include "Core/Math.h"

struct CharacterAnimation;

using U8 = std::uint8_t;
using U32 = std::uint32_t;

// Model flags.
enum : U32 {
  kModelQuarterTurns = 1,  // placed by quarter turns (map objects)
  kModelCharacter = 2,     // creatures and the muzzle flash; not read here
  kModelWindSway = 4,      // sways in the wind in the main pass
  kModelShaded = 8,        // shaded from vertex normals at load
};

// Face flags.
enum : U32 {
  kFaceTwoSided = 1,
  kFaceNoHit = 4,
  kFaceNoHitToo = 8,
  kFaceKill = 16,  // handed back by the ray test only
};

struct ModelFace {
  std::int32_t corners[3] = {};
  U32 flags = 0;
};

struct Model {
  static constexpr int kMaxFaces = 21845;  // 3 x 21845 face corners fit 16-bit indices

  char name[32] = {};
  char textureName[32] = {};
  std::int32_t texture = -1;
  float height = 0;
  float minX = 0;
  float maxX = 0;
  float boundRadiusSq = 0;
  U32 flags = 0;
  U32 ownerTag = 0;
  std::int32_t vertexCount = 0;
  std::int32_t faceCount = 0;
  std::int32_t indexCount = 0;
  std::vector<ModelFace> faces;
  std::vector<Math::Vector3> vertices;        // the static pose: scaled, x mirrored
  std::vector<U8> shades;                     // 3 per face, 160..255
  std::vector<std::int16_t> texCoords;        // (s, t) per face corner, 255 is 1.0
  std::vector<Math::Vector3> faceVertices;    // per face corner; what the draws send
  std::vector<std::uint16_t> indices;         // triangles into faceVertices
  bool loaded = false;
  mutable bool overflowReported = false;  // an animation fault of this model was logged
};

// Where a model stands: position in world units, angles in degrees.
struct ModelPlacement {
  float x = 0, y = 0, z = 0;
  float yaw = 0, pitch = 0, roll = 0;
};

using AnimationFrames = std::vector<std::int16_t>;

// The animation of one draw: animation 1 between two key frames, blended
// with animation 2 while weight is below 1.
struct RenderModelAniState {
  const CharacterAnimation* animation = nullptr;
  const CharacterAnimation* blendAnimation = nullptr;
  float weight = 1;
  const AnimationFrames* framesA = nullptr;
  const AnimationFrames* framesB = nullptr;
  std::int32_t frame1 = 0;
  std::int32_t frame2 = 0;
  float lerp = 0;
  const AnimationFrames* blendFramesA = nullptr;
  const AnimationFrames* blendFramesB = nullptr;
  std::int32_t blendFrame1 = 0;
  std::int32_t blendFrame2 = 0;
  float blendLerp = 0;
};

struct ModelInstance {
  RenderModelAniState aniState;
  ModelPlacement placement;
  color::rgba<float> colour;
  std::int32_t model = 0;
  std::int32_t quarterTurns = 0;
  float scale = 1;
  float shadowStrength = 0;
};

class ModelManager {
 public:
  static constexpr int kMaxModels = 128;
  static constexpr int kMaxInstances = 1024;
  static constexpr int kMaxInstancesPerModel = 256;

  struct InstanceList {
    std::int32_t count = 0;
    std::uint16_t positions[kMaxInstancesPerModel] = {};
  };

  static ModelManager& GetInstance();

  // The model table (main thread).
  int AddModel(const char* name, U32 flags, U32 ownerTag, float scale);
  int GetModelIndex(const char* name) const;
  void ReleaseModel(int index);
  void ReleaseModelByName(const char* name);
  void ReleaseModelsWithOwner(U32 mask);
  void ReleaseAllModels();

  // The instance queue. PushToRender may run on any thread.
  void PushToRender(int model, const ModelPlacement* placement, const color::rgba<float>* colour, float scale,
                    const RenderModelAniState* aniState, int quarterTurns, float shadowStrength);
  void ClearRenderQueue();
  void RenderWorldModels(bool reflection, bool shadow);
  // What the main pass does after drawing: every list and the queue emptied.
  void EndMainPass();

  // Immediate draws.
  void RenderModelByIndex(const Math::Matrix4x4* mvp, int model, RenderModelAniState* aniState,
                          color::rgba<float>& colour);
  void RenderModelByIndexTextured(const Math::Matrix4x4* mvp, int model, RenderModelAniState* aniState);
  void RenderModelByName(const Math::Matrix4x4* mvp, const char* name, RenderModelAniState* aniState);
  void DrawDiffuse(const Math::Matrix4x4* mvp, int model, RenderModelAniState* aniState,
                   const color::rgba<float>& colour, bool ownTexture);

  // Animation and sway.
  void AnimateCache(const Model& model, const RenderModelAniState* aniState);
  void AnimateModel(Model& model, const RenderModelAniState* aniState);
  void WaveModel(Model& model, float x, float z);

  // Geometry queries (main thread; they use the vertex cache).
  bool IntersectRay(int model, const ModelPlacement* placement, float scale, const RenderModelAniState* aniState,
                    const Math::Vector3* start, Math::Vector3* end, const Math::Vector3* direction,
                    std::uint16_t* faceFlags, Math::Vector3* normal);
  bool ClosestPointOnModel(int model, const ModelPlacement* placement, float scale, const Math::Vector3* point,
                           float radius, Math::Vector3* closest, Math::Vector3* normal);
  // Angles of the placement in radians here.
  bool GetVertexPositionAndNormal(int model, const ModelPlacement* placement, float scale, bool fromCache,
                                  int vertex, Math::Vector3* position, Math::Vector3* normal);
  // The same, false at once when an output is missing.
  bool GetVertexPositionAndNormalChecked(int model, const ModelPlacement* placement, float scale, bool fromCache,
                                         int vertex, Math::Vector3* position, Math::Vector3* normal);

  Model* GetModel(int index) { return index >= 0 && index < kMaxModels ? &models[index] : nullptr; }
  int GetInstanceCount() {
    std::lock_guard<std::mutex> lock(queueMutex);
    return instanceCount;
  }

  std::vector<Math::Vector3> vertexCache;
  Model models[kMaxModels];
  InstanceList instanceLists[kMaxModels];
  ModelInstance instances[kMaxInstances];
  std::mutex queueMutex;
  std::int32_t instanceCount = 0;

 private:
  ModelManager();
  bool LoadModelFile(Model& model, const char* name, float scale);
  void FreeSlot(Model& model);
  bool CheckFrames(const Model& model, const CharacterAnimation* animation, const AnimationFrames* a,
                   const AnimationFrames* b, int frame1, int frame2) const;
  void ReportOverflow(Model& model, const RenderModelAniState& state, bool blend);
};
