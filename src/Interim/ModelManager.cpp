// Stand-in for the model table until the models land: slots with their
// names, owner tags and bounds read from the ".3dn" file's vertices; no
// geometry is kept and rays never hit.
#include "Core/ModelManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Core/FilesManager.h"

ModelManager& ModelManager::GetInstance() {
  static ModelManager* instance = new ModelManager();
  return *instance;
}

// Compares exactly, including case, and looks at loaded slots only, so a released model is not
// found although its name is still in the slot. A null name gives -1.
int ModelManager::GetModelIndex(const char* name) const {
  if (!name) return -1;
  for (int i = 0; i < kSlotCount; ++i)
    if (models[i].loaded && std::strcmp(models[i].name, name) == 0) return i;
  return -1;
}

int ModelManager::AddModel(const char* name, U32 flags, U32 ownerTag, float scale) {
  int found = GetModelIndex(name);
  // A model that is already loaded is returned as it is; the flags, owner tag and scale of this
  // call are ignored.
  if (found >= 0) return found;
  int slot = -1;
  for (int i = 0; i < kSlotCount && slot < 0; ++i)
    if (!models[i].loaded) slot = i;
  // All slots are taken.
  if (slot < 0) return -1;
  // The slot is filled in before the file is checked. That is harmless on failure, because loaded
  // stays false until the end and the slot still counts as free.
  Model& m = models[slot];
  std::snprintf(m.name, sizeof m.name, "%s", name);
  m.flags = flags;
  m.ownerTag = ownerTag;
  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  if (!files.OpenFile(file, name)) return -1;
  if (std::strcmp(files.GetFileType(file), "3dn") != 0) {
    files.CloseFile(file);
    return -1;
  }
  std::uint32_t header[3] = {};
  char texture[32] = {};
  std::uint32_t extra = 0;
  // The reads must follow the file's order: 12 bytes of header, 32 of texture name, then 4 more.
  // The first failing read stops the rest.
  bool ok = files.ReadFile(file, header, sizeof header) && files.ReadFile(file, texture, sizeof texture) &&
            files.ReadFile(file, &extra, sizeof extra);
  if (ok && extra) files.SkipBytes(file, 32);
  std::vector<Math::Vector3> vertices;
  // header[0] is the vertex count, capped at 65536 so that a damaged file can't make the loop run
  // on.
  for (std::uint32_t v = 0; ok && v < header[0] && v < 65536; ++v) {
    float record[4];
    ok = files.ReadFile(file, record, sizeof record);
    // X is mirrored and all three axes are scaled: a record of 2, 3, 4 at scale 0.5 becomes -1,
    // 1.5, 2. The fourth float is read only to reach the next record.
    vertices.push_back({-record[0] * scale, record[1] * scale, record[2] * scale});
  }
  files.CloseFile(file);
  if (!ok) return -1;
  // Starting from zero keeps the origin inside the bounds: vertices with x from 3 to 5 give minX 0
  // and maxX 5.
  m.height = m.minX = m.maxX = m.boundRadiusSq = 0;
  for (const Math::Vector3& v : vertices) {
    m.height = std::max(m.height, v.y);
    m.minX = std::min(m.minX, v.x);
    m.maxX = std::max(m.maxX, v.x);
  }
  // Needs a second pass, as the centre lies at half the final height. With height 10, a vertex at
  // 3, 10, 0 gives 9 + 25 = 34, a squared distance.
  for (const Math::Vector3& v : vertices) {
    float dy = v.y - m.height / 2;
    m.boundRadiusSq = std::max(m.boundRadiusSq, v.x * v.x + dy * dy + v.z * v.z);
  }
  m.texture = -1;
  // Set last, once nothing can fail any more; from here on GetModelIndex finds the slot.
  m.loaded = true;
  return slot;
}

void ModelManager::ReleaseModel(int index) {
  if (index < 0 || index >= kSlotCount) return;
  // Clearing the flag is enough to free the slot; AddModel overwrites the rest when it reuses it.
  models[index].loaded = false;
}

void ModelManager::ReleaseAllModels() {
  for (int i = 0; i < kSlotCount; ++i) ReleaseModel(i);
}

bool ModelManager::IntersectRay(int, const ModelPlacement*, float, const RenderModelAniState*, const Math::Vector3*,
                                Math::Vector3*, const Math::Vector3*, std::uint16_t*, Math::Vector3*) {
  return false;
}

// The instance queue: pushes are counted under a lock, the main pass
// empties it; nothing is drawn yet.
#include <mutex>

#include "Interim/InterimCalls.h"

namespace {
std::mutex g_queueMutex;
int g_queued = 0;
int g_texturedDraws = 0;
}  // namespace

namespace interim {
int QueuedModelInstances() {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  return g_queued;
}
int SkySphereDraws() { return g_texturedDraws; }
}  // namespace interim

void ModelManager::PushToRender(int model, const ModelPlacement*, const color::rgba<float>*, float,
                                const RenderModelAniState*, int, float) {
  if (model < 0 || model >= kSlotCount) return;
  std::lock_guard<std::mutex> lock(g_queueMutex);
  // The count stops at 1024; further pushes are dropped until the queue is emptied.
  if (g_queued < 1024) ++g_queued;
}

void ModelManager::RenderWorldModels(bool reflection, bool shadow) {
  // The reflection and shadow passes leave the count alone, so that the main pass still finds the
  // instances.
  if (reflection || shadow) return;
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queued = 0;
}

void ModelManager::RenderModelByIndexTextured(const Math::Matrix4x4*, int, RenderModelAniState*) { ++g_texturedDraws; }

void ModelManager::ClearRenderQueue() {
  // Besides emptying the queue this frees all model slots, so indices handed out earlier no longer
  // stand for a loaded model.
  for (Model& m : models) m.loaded = false;
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queued = 0;
}
