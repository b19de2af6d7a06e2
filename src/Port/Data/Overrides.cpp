// The gameplay overrides block and the accessors the game reads it
// through, each where its own constant stands: the value in force is the
// game's unless a script set one. A member that is not a finite number
// leaves the game's value, so no NaN reaches the hunter or the shots.
#include <cmath>
#include <cstring>

#include "Port/Data/Data.h"
#include "Port/Scripts/Overrides.h"

namespace Data {

Overrides& GetOverrides() {
  static Overrides overrides;
  return overrides;
}

std::string RuleKey(const std::string& name) { return "rules " + name; }

void JournalFlag(const std::string& key, bool* flag, bool value) {
  if (IsJournalled(key)) {
    Journal(key, "", nullptr);
  } else {
    Journal(key, "false", [flag] { *flag = false; });
  }
  *flag = value;
}

}  // namespace Data

namespace Overrides {

namespace {

const Data::Overrides& Block() { return Data::GetOverrides(); }

// x times the multiplier, unless it is 1.
float Scaled(float multiplier, float x) { return std::isfinite(multiplier) && multiplier != 1 ? x * multiplier : x; }

// The script's value from 0 on, else the game's.
float Replaced(float value, float x) { return std::isfinite(value) && value >= 0 ? value : x; }

// The script's view distance, below 0 when none.
float ViewDistance() {
  const float v = Block().viewDistance;
  return std::isfinite(v) ? v : -1;
}

}  // namespace

float HunterMultiplierA(float speed) { return Scaled(Block().speed, speed); }
float GameMultiplier(float forwardScale) { return Scaled(Block().runScale, forwardScale); }
float JumpMultiplier(float jumpPower) { return Scaled(Block().jumpPower, jumpPower); }
float HunterValueA(float fogRate) { return Replaced(Block().fogRate, fogRate); }
float HunterValueB(float gravity) { return Replaced(Block().gravity, gravity); }
float HunterValueC(float drownRate) { return Replaced(Block().drownRate, drownRate); }
float HunterValueD(float eyeHeight) { return Replaced(Block().eyeHeight, eyeHeight); }
float HunterValueE(float regenRate) { return Replaced(Block().regenRate, regenRate); }

float MaxHealth(float maxHealth) {
  const float v = Block().maxHealth;
  return std::isfinite(v) && v > 0 ? v : maxHealth;
}

float CreatureMultiplier(float spread) { return Scaled(Block().spreadScale, spread); }

float CreatureFactor() {
  const float v = Block().rangeScale;
  return std::isfinite(v) ? v : 1;
}

void ScaleInPlace(float& kick) { kick = Scaled(Block().recoilScale, kick); }

float ClampViewDistance(float value) {
  const float limit = ViewDistance();
  return limit >= 0 && limit < value ? limit : value;
}

float ClampDrawDistance(float value) {
  const float limit = ViewDistance();
  if (limit < 0) return value;
  // Creatures fade out over 3072 units before the view ends.
  const float start = limit - 3072 > 0 ? limit - 3072 : 0;
  return value < start ? value : start;
}

bool Flag(const char* name) {
  return name != nullptr && std::strcmp(name, "world.wind.locked") == 0 && Block().windLocked;
}

int ForcedTimeOfDay(const char* mapName, int timeOfDay) {
  const int forced = Block().nextTime;
  if (mapName == nullptr || forced < 0 || std::strcmp(mapName, "trophy") == 0) return timeOfDay;
  return forced;
}

float RelocateDelay(float fallback) { return Replaced(Block().relocateDelay, fallback); }
float EvacuateDelay(float fallback) { return Replaced(Block().evacuateDelay, fallback); }
float ResupplyThreshold(float fallback) { return Replaced(Block().resupplyThreshold, fallback); }
bool ResupplyBlockedInWater(bool inWater) { return inWater && !Block().resupplyInWater; }

}  // namespace Overrides
