// Stand-in for the gameplay overrides block until it is built: the block
// that the hunter reads, which only tests write.
#include "Port/Data/Data.h"
#include "Port/Scripts/Overrides.h"

namespace Data {

Overrides& GetOverrides() {
  static Overrides overrides;
  return overrides;
}

}  // namespace Data

namespace Overrides {
namespace {
float Replaced(float override, float value) { return override >= 0 ? override : value; }
}  // namespace

float HunterMultiplierA(float speed) { return speed * Data::GetOverrides().speed; }
float JumpMultiplier(float jumpPower) { return jumpPower * Data::GetOverrides().jumpPower; }
float HunterValueB(float gravity) { return Replaced(Data::GetOverrides().gravity, gravity); }
float HunterValueD(float eyeHeight) { return Replaced(Data::GetOverrides().eyeHeight, eyeHeight); }
float HunterValueE(float regenRate) { return Replaced(Data::GetOverrides().regenRate, regenRate); }
float HunterValueC(float drownRate) { return Replaced(Data::GetOverrides().drownRate, drownRate); }
float HunterValueA(float fogRate) { return Replaced(Data::GetOverrides().fogRate, fogRate); }
float MaxHealth(float maxHealth) {
  const float v = Data::GetOverrides().maxHealth;
  return v > 0 ? v : maxHealth;
}

// No script scales the weapons.
float CreatureMultiplier(float value) { return value; }
float CreatureFactor() { return 1; }
void ScaleInPlace(float&) {}

}  // namespace Overrides
