// The placement test of a population rule's creatures and the alive test
// of the registry's member counts.
#include <cmath>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/World/Populations.h"

namespace world3 {

bool AcceptsSpawnPoint(float x, float z, void* context) {
  const SpawnPointTest& test = *static_cast<const SpawnPointTest*>(context);
  // Off the playable square no creature can stand, and the water test
  // alone would take the outer rows and columns of the map.
  if (!std::isfinite(x) || !std::isfinite(z)) return false;
  if (!(x > kMapMin && x < kMapMax && z > -kMapMax && z < -kMapMin)) return false;
  if (const Player* hunter = Game::GetInstance()->player) {
    const float d = std::hypot(x - hunter->x, z - hunter->z);
    if (d < test.minHunterDistance) return false;
    if (test.maxHunterDistance > 0 && d > test.maxHunterDistance) return false;
  }
  static const Population kDefaults;
  const Population& rule = test.rule ? *test.rule : kDefaults;
  if (rule.water == 2) {
    if (!IsWaterAt(x, z)) return false;
  } else {
    if (!IsGoodPlace(Math::Vector3{x, 0, z}, test.speciesType)) return false;
    if (rule.water != 0 && IsWaterAt(x, z)) return false;
  }
  const float height = GroundHeightAt(x, z);
  if (height < rule.minHeight || height > rule.maxHeight) return false;
  if (rule.maxSlope >= 0 && TerrainSlopeAt(x, z) > rule.maxSlope) return false;
  if (rule.nearWater > 0 && !IsNearWater(x, z, rule.nearWater)) return false;
  if (rule.awayFromWater > 0 && IsNearWater(x, z, rule.awayFromWater)) return false;
  return true;
}

bool IsCreatureAlive(int character) {
  const CharactersManager& cm = *CharactersManager::GetInstance();
  if (character < 0 || character >= cm.m_charactersCount || character >= kMaxCharacters) return false;
  const Character& c = cm.m_characters[character];
  return c.inUse && c.health > 0 && c.flags != 255;
}

}  // namespace world3
