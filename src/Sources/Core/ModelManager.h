#pragma once
// The model table: 128 slots of loaded ".3dn" models, addressed by index.

#include <cstdint>

#include "Core/Color.h"
#include "Core/Math.h"

typedef std::uint32_t U32;

struct ModelPlacement {
  float x = 0, y = 0, z = 0;
  float yaw = 0, pitch = 0, roll = 0;  // degrees
};

struct RenderModelAniState;

struct Model {
  char name[32] = {};
  char textureName[32] = {};
  std::int32_t texture = -1;
  float height = 0;
  float minX = 0;
  float maxX = 0;
  float boundRadiusSq = 0;
  U32 flags = 0;
  U32 ownerTag = 0;
  bool loaded = false;
};

class ModelManager {
 public:
  static constexpr int kSlotCount = 128;

  static ModelManager& GetInstance();

  // Loads the model file name (with its extension) into the lowest free
  // slot, or answers the slot of the loaded model of that name; -1 on
  // failure.
  int AddModel(const char* name, U32 flags, U32 ownerTag, float scale);
  int GetModelIndex(const char* name) const;
  void ReleaseModel(int index);
  void ReleaseAllModels();
  // Does the segment from start to end hit the placed model? Then end is
  // moved to the nearest hit.
  bool IntersectRay(int model, const ModelPlacement* placement, float scale, const RenderModelAniState* aniState,
                    const Math::Vector3* start, Math::Vector3* end, const Math::Vector3* direction,
                    std::uint16_t* faceFlags, Math::Vector3* normal);

  // Queues one instance for the next world passes; any thread (the queue
  // has its own lock).
  void PushToRender(int model, const ModelPlacement* placement, const color::rgba<float>* colour, float scale,
                    const RenderModelAniState* aniState, int quarterTurns, float shadowStrength);
  // The queued instances for the reflection, the shadow map or (both
  // false) the main picture, which empties the queue. Main thread.
  void RenderWorldModels(bool reflection, bool shadow);
  // Draws one model now, white, with the texture bound by the caller.
  void RenderModelByIndexTextured(const Math::Matrix4x4* mvp, int model, RenderModelAniState* aniState);
  // Marks every slot free without freeing anything and empties the queue.
  void ClearRenderQueue();

  Model models[kSlotCount];

 private:
  ModelManager() = default;
};
