// Stand-in for the steering toolkit and the animation steps until they are
// built: a creature always finds its way free, moves by the whole step and
// stands on the ground; a new walk target lies at a random offset within
// the radius, at least half of it away.
#include <cmath>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/CharactersManager.h"
#include "Game/Terrain/Terrain.h"

float CharactersManager::MeanAngle(float a, float b) {
  constexpr float kPi = 3.1415927f, kTwoPi = 6.2831855f;
  if (std::fabs(a - b) < kPi) return (a + b) / 2;
  float m = a + kTwoPi - b;
  if (m < 0) m += kTwoPi;
  else if (m > kTwoPi) m -= kTwoPi;
  return m;
}

void LookForAWay(Character* c, bool, bool) { c->stuck = 0; }

void MoveCharacter(Character* c, float dx, float dz, bool) {
  c->pos.x += dx;
  c->pos.z += dz;
  c->pos.y = Terrain::GetInstance()->GetHeight(c->pos.x, c->pos.z);
}

void TiltCharacter(Character* c, float, float, float, float) {
  c->pos.y = Terrain::GetInstance()->GetHeight(c->pos.x, c->pos.z);
}

void SetNewTargetPlace(Character* c, float radius, int) {
  for (;;) {
    const float x = c->pos.x + (Random_Unit() - 0.5f) * 2 * radius;
    const float z = c->pos.z + (Random_Unit() - 0.5f) * 2 * radius;
    if (std::fabs(x - c->pos.x) + std::fabs(z - c->pos.z) < radius / 2) continue;
    c->tgx = x;
    c->tgz = z;
    c->targetTime = 0;
    return;
  }
}

void AnimateCharacter(Character* c) {
  if (c->phase == c->prevPhase) return;
  c->ppMorph += 0.016f;
  if (c->ppMorph > 0.25f) c->prevPhase = c->phase;
}
