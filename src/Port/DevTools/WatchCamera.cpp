// The watch camera: every frame of a hunt the hunter's eye goes onto a
// sphere around the watched creature, on the far side of his view
// direction, pulled in where the ground would hide the creature; the orbit
// may turn by itself.
#include <algorithm>
#include <cmath>

#include "Core/ModelManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/ToolsInternal.h"
#include "Port/Scripts/Overrides.h"

namespace devworld {
namespace {

int g_watched = -1;
float g_watchDistance = 1500;
float g_orbitRate = 0;

constexpr float kLeastDistance = 100;
// The game draws creatures fully up to 3072 before its view of 19456
// ends: a camera farther away shows fog.
constexpr float kMostDistance = 16384;
constexpr float kMapMin = 1025, kMapMax = 261119;
constexpr float kRadians = 0.017453292f;

}  // namespace

void SetWatchedCharacter(int index) { g_watched = index; }
int GetWatchedCharacter() { return g_watched; }

bool IsWatching() {
  if (g_watched < 0) return false;
  const CharactersManager* cm = CharactersManager::GetInstance();
  if (g_watched >= cm->m_charactersCount || g_watched >= kMaxCharacters || !cm->m_characters[g_watched].inUse) {
    g_watched = -1;
    return false;
  }
  return true;
}

void SetWatchDistance(float distance) {
  g_watchDistance = distance > kLeastDistance ? std::min(distance, kMostDistance) : kLeastDistance;
}
float GetWatchDistance() { return g_watchDistance; }

void SetWatchOrbitRate(float degreesPerSecond) {
  if (IsUsableNumber("orbit rate", degreesPerSecond)) g_orbitRate = degreesPerSecond;
}
float GetWatchOrbitRate() { return g_orbitRate; }

void UpdateWatchCamera(Player* hunter, float yaw, float pitch, float eyeHeight, float verticalSpeed) {
  (void)verticalSpeed;
  if (!hunter || Game::GetInstance()->currentStage != kGameStageGame || g_watched < 0) return;
  if (!IsWatching()) return;
  const CharactersManager* cm = CharactersManager::GetInstance();
  const Character& w = cm->m_characters[g_watched];

  float s = 300 * w.scale;
  if (w.cType >= 0 && w.cType < kMaxCharacterTypes) {
    const Model* model = ModelManager::GetInstance().GetModel(cm->m_characterInfos[w.cType].modelIndex);
    if (model && model->height > 0) s = model->height * w.scale;
  }
  if (!std::isfinite(s)) return;

  // Reduced to a turn each frame: a fast orbit would otherwise carry the
  // heading past every float within seconds.
  yaw = static_cast<float>(std::fmod(static_cast<double>(yaw) + static_cast<double>(g_orbitRate) * g_frameTime, 360.0));
  hunter->yaw = yaw;
  const float y = yaw * kRadians, p = pitch * kRadians;
  const Math::Vector3 d{std::sin(y) * std::cos(p), std::sin(p), -std::cos(y) * std::cos(p)};
  const Math::Vector3 focus{w.pos.x, w.pos.y + 0.6f * s, w.pos.z};

  const Terrain* terrain = Terrain::GetInstance();
  // Within what the view shows (a mod may shorten it), whatever the size.
  const float shown = std::max(kLeastDistance, Overrides::ClampDrawDistance(kMostDistance));
  float distance = std::min(1.5f * s + g_watchDistance, shown);
  for (int a = 200; a < distance; a += 100) {
    const Math::Vector3 probe = focus - d * static_cast<float>(a);
    if (terrain->GetHeight(probe.x, probe.z) + 80 > probe.y) {
      distance = std::max(static_cast<float>(a) - 150, 150.0f);
      break;
    }
  }
  Math::Vector3 camera = focus - d * distance;
  // On the map: beyond its edge there is nothing to stand on.
  camera.x = std::clamp(camera.x, kMapMin, kMapMax);
  camera.z = std::clamp(camera.z, -kMapMax, -kMapMin);
  camera.y = std::max(terrain->GetHeight(camera.x, camera.z) + 120, camera.y);
  hunter->x = camera.x;
  hunter->y = camera.y - eyeHeight;
  hunter->z = camera.z;
  hunter->verticalSpeed = 0;
}

}  // namespace devworld
