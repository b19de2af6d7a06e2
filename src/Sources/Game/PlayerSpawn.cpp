// The hunter's ground probe, spawn place and the resets of a new hunt.
#include <algorithm>
#include <iterator>

#include "Core/Random.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Scripts/Overrides.h"

namespace {
int g_lastBirthplace = -1;  // kept for the program's life
}

// The probes lie at fixed world offsets, whatever the heading, so turning on the spot leaves the
// result unchanged.
float Player::GetGroundHeight(float px, float pz) const {
  const Terrain* terrain = Terrain::GetInstance();
  return std::max(terrain->GetHeight(px + 90, pz + 90), terrain->GetHeight(px, pz - 128));
}

void Player::PlaceAtSpawn() {
  yaw = -90;
  pitch = 0;
  roll = 0;
  const Terrain* terrain = Terrain::GetInstance();
  const auto& birthplaces = terrain->m_birthplaces;
  if (trophyRoom) {
    x = 39168;
    z = -36096;
  } else if (g_survivalMode) {
    x = 65388.617f;
    z = -89330.13f;
    yaw = 255.1875f;
    pitch = -6.5625f;
  } else if (!birthplaces.empty()) {
    const int count = static_cast<int>(birthplaces.size());
    // With a single place the memory must be cleared, or the loop below would draw the same index
    // for ever.
    if (count == 1) g_lastBirthplace = -1;
    int index;
    do {
      index = Random_Next() % count;
    } while (index == g_lastBirthplace);
    g_lastBirthplace = index;
    const Birthplace& b = birthplaces[static_cast<std::size_t>(index)];
    x = b.x;
    z = b.z;
    yaw = b.alpha;
    pitch = b.beta;
  } else {
    x = 65536;
    z = -65536;
  }
  // The height is read last because it depends on the x and z chosen above.
  y = terrain->GetHeight(x, z);
}

// The hunt set-up owns exitState and the equipment flags.
void Player::Reset() {
  // The spawn choice reads trophyRoom, which this reset leaves as it was set.
  PlaceAtSpawn();
  breath = 0;
  swimming = underwater = inWater = 0;
  scoped = viewfinder = mapOpen = jumpKey = binoculars = 0;
  std::fill(std::begin(light), std::end(light), 0.0f);
  scanned = trophyLookedAt = -1;
  lastBobStep = stepPhase = deathTime = 0;
  // Makes the next death begin with the approach, not the circling.
  deathCameraState = 1;
  m_camera.m_unk2C = 0;
  m_camera.zoom = 1;
  strafeSpeed = verticalSpeed = bob = 0;
  eyeHeight = 256;
  health = Overrides::MaxHealth(128);
  forwardSpeed = 0;
}

void Player::ResetForRevive() {
  Reset();
  // Reset leaves this one alone, so it is cleared here.
  trophyBefore = -1;
}
