// Stand-in for the creatures' brains until they are built: no brain, any
// place inside the map, away from its edges, suits a creature, and the
// crosshair scan answers what the tests set.
#include <cmath>

#include "Game/CharactersManager.h"
#include "Interim/InterimCalls.h"

namespace interim {
int g_scanAnswer = -1;
float g_scanDistance = 0;
}  // namespace interim

int CharactersManager::ScanLifeForms(float maxDistance) {
  interim::g_scanDistance = maxDistance;
  return interim::g_scanAnswer;
}

float CharactersManager::AngleOfVector(float x, float y) {
  const float a = std::atan2(y, x);
  return a < 0 ? a + 6.2831855f : a;
}

// Inside the map, 8 cells from its edges.
bool IsGoodPlace(const Math::Vector3& p, int) {
  constexpr float kMargin = 8 * 256.0f, kSize = 1024 * 256.0f;
  return p.x > kMargin && p.x < kSize - kMargin && p.z < -kMargin && p.z > -(kSize - kMargin);
}

void UpdatePerception() {}
void UpdateAI() {}
