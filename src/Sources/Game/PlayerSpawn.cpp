// The hunter's ground probe, spawn place and the resets of a new hunt.
#include <algorithm>

#include "Core/Random.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"

namespace {
int g_lastBirthplace = -1;  // kept for the program's life
}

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
  y = terrain->GetHeight(x, z);
}

void Player::Reset() {
  PlaceAtSpawn();
  underwater = 0;
  scoped = 0;
  viewfinder = 0;
  mapOpen = 0;
  jumpKey = 0;
  binoculars = 0;
  health = 128;
}

void Player::ResetForRevive() { Reset(); }
