// What the renderer sees of the hunter: the field of view with the aim
// zoom, binoculars, survival mode and the sway under water; the crosshair
// scan; and the death camera that approaches his body and circles it.
#include <algorithm>
#include <cmath>

#include "Core/AppCore.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"

namespace {

using Math::kPi;
constexpr float kDegrees = 57.295776f;  // one radian

// The zoom time of the last weapon drawn, kept for the program's life.
float g_zoomTime = 1;

// The step never passes the target: from 0.9 toward 1 with a step of 0.25 the result is 1, not
// 1.15.
float MoveToward(float value, float target, float maxStep) {
  if (value < target) return std::min(target, value + maxStep);
  if (value > target) return std::max(target, value - maxStep);
  return value;
}

}  // namespace

// Each result holds until its next scan: scanned keeps its old character once binoculars and
// viewfinder are both off, and trophyBefore holds the result of the previous scan.
void Player::scanCharacters() {
  CharactersManager* cm = CharactersManager::GetInstance();
  if (trophyRoom) {
    trophyBefore = trophyLookedAt;
    trophyLookedAt = cm->ScanLifeForms(1152);
  }
  if (binoculars || viewfinder) scanned = cm->ScanLifeForms(19456);
}

void Player::UpdateDeathCamera() {
  const float dt = g_frameTime;
  const CharactersManager* cm = CharactersManager::GetInstance();
  binoculars = scoped = viewfinder = mapOpen = 0;

  const Character* watched = body >= 0 && body < kMaxCharacters ? &cm->m_characters[body] : nullptr;
  // deathTime grows only while circling, so a long approach does not shorten the view of the body.
  if (deathTime > (watched != nullptr && watched->cType == 126 ? 3.6f : 5.0f)) exitState = 1;
  forwardSpeed = 0;

  Math::Vector3& target = m_camera.target;
  target = watched != nullptr ? watched->pos : Math::Vector3{x, y, z};
  target.y += 256;
  float r = 824;
  if (watched != nullptr) {
    const int type = BrainTypeOf(watched->cType);
    // For these types the look-at point ends 768 above the position and the circle widens from 824
    // to 1424.
    if (type == 24 || type == 30 || type == 31) {
      target.y += 512;
      r = 1424;
    }
  }

  Math::Vector3& eye = m_camera.position;
  const float dx = target.x - eye.x, dz = target.z - eye.z;
  const float distance = std::hypot(dx, dz);
  if (deathCameraState == 1 && distance > r) {
    // The speed is shared between the axes so the path is straight: with dx 600 and dz 800 the
    // distance is 1000, giving 1800 and 2400 units a second. The test above also keeps the divisor
    // above zero.
    eye.x = MoveToward(eye.x, target.x, 3000 * dt * std::fabs(dx) / distance);
    eye.z = MoveToward(eye.z, target.z, 3000 * dt * std::fabs(dz) / distance);
  } else {
    // The change to 2 is one way until Reset sets 1 again, so a body that is carried off is
    // followed by the circling branch. A full circle takes about 7.7 seconds.
    deathCameraState = 2;
    deathTime += dt;
    m_camera.alpha += 0.8169935f * dt * kDegrees;
    const float a = m_camera.alpha / kDegrees;
    eye.x = MoveToward(eye.x, target.x - std::sin(a) * r, 1000 * dt);
    eye.z = MoveToward(eye.z, target.z + std::cos(a) * r, 1000 * dt);
  }

  const float across = std::hypot(target.x - eye.x, target.z - eye.z);
  float angle = CharactersManager::AngleOfVector(across, target.y - eye.y);
  // An angle past half a turn becomes its negative equal, 350 degrees turning into -10, so beta
  // takes the short way.
  if (angle > kPi) angle -= 2 * kPi;
  m_camera.beta = MoveToward(m_camera.beta, angle * kDegrees, 0.25f * kDegrees * dt);

  const float ground = GetGroundHeight(eye.x, eye.z);
  // The eye eases toward 512 above the ground, but steep ground lifts it at once to stay 80 clear.
  eye.y = std::max(MoveToward(eye.y, ground + 512, 125 * dt), ground + 80);
  underwater = Terrain::GetInstance()->GetWaterLevel(eye.x, eye.z, 0) - 16 > eye.y;
}

void Player::getCamera(Math::Camera* out) {
  Math::Vector2& fov = m_camera.fov;
  float& zoom = m_camera.zoom;
  // The field of view starts afresh on each call because the factors below multiply it in place;
  // zoom carries over between calls.
  fov = DefaultFieldOfView;

  CharactersManager* cm = CharactersManager::GetInstance();
  float zoomTarget = 1;
  if (cm->IsWeaponReady()) {
    const int type = std::clamp(cm->GetCurrentWeaponSlot()->type, 0, kMaxCharacterTypes - 1);
    const CharacterInfo& weapon = cm->m_characterInfos[type];
    // Kept after the weapon is put away, so zooming back out runs at the same rate.
    g_zoomTime = weapon.aimTime;
    if (DefaultFieldOfView.x != 0) zoomTarget = weapon.aimFov / DefaultFieldOfView.x;
  }
  // A zoom time of 0 jumps to the target, and only while the game runs.
  const float dt = g_gameTimeStep;
  // The time is for a zoom change of 1, so with 0.5 seconds a move from 1 to 0.6 takes 0.2
  // seconds.
  const float step = g_zoomTime > 0 ? dt / g_zoomTime : dt > 0 ? std::fabs(zoomTarget - zoom) : 0.0f;
  zoom = MoveToward(zoom, zoomTarget, step);

  if (g_survivalMode) {
    fov.x *= 0.72f;
    fov.y *= 0.72f;
  }
  if (health <= 0) {
    zoom = 1;
    scoped = viewfinder = 0;
  }
  if (binoculars) {
    fov.x /= 3;
    fov.y /= 3;
    zoom = 1;
  }

  if (underwater) {
    const float T = g_gameTime;
    zoom = 1;
    const float g = (std::sin(-kPi * 0.25f * breath) + 1) * 0.0625f;
    fov.x *= (std::cos(5.5555553f * T) + 1) / 30 + 1.25f + g;
    fov.y *= (std::sin(5.5555553f * T) + 1) / 30 + 1.25f - g;
    m_camera.alpha += std::cos(2.7777777f * T) * 0.008333334f * kDegrees;
    m_camera.beta += std::sin(2.7777777f * T) * 0.01f * kDegrees;
    m_camera.position.y -= std::sin(2.7777777f * T) * 0.25f;
  } else {
    fov.x *= zoom;
    fov.y *= zoom;
  }
  *out = m_camera;
}
