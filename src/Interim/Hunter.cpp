// Stand-in for the hunter's movement, camera and sounds until they are
// built: the hunter stands where he was placed and looks along his heading
// from eye height; he loads no step sounds and takes one source for them.
#include "Core/AppCore.h"
#include "Core/SoundManager.h"
#include "Game/Player.h"

void Player::LoadSounds() {
  if (stepSource < 0) stepSource = SoundManager::GetInstance()->createSource();
}

void Player::ReleaseSounds() {
  if (stepSource >= 0) SoundManager::GetInstance()->releaseSource(stepSource);
  stepSource = -1;
}

void Player::processMovement(float, float, float, float) {
  m_camera = Math::Camera{};
  m_camera.position = {x, y + 256, z};
  m_camera.alpha = yaw;
  m_camera.beta = pitch;
  m_camera.roll = roll;
  m_camera.fov = DefaultFieldOfView;
  m_camera.zoom = 1;
}
void Player::UpdateDeathCamera() {}
void Player::scanCharacters() {}

void Player::getCamera(Math::Camera* camera) const { *camera = m_camera; }
