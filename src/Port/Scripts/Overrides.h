#pragma once
// The scripts' gameplay overrides as the game reads them, each accessor
// where the game's own constant stands (the block is Data::Overrides): the
// game's value unless a script set one.

namespace Overrides {

// Applies the scripts' per-species overrides to the type's record (the
// creature set up from it then notes them as its base values).
void ApplySpeciesOverrides(int type);
// min(limit, value) when a script set a view-distance limit, else value.
float ClampViewDistance(float value);
// The distance fade's start held to the limit less the fade, when set.
float ClampDrawDistance(float value);
// A boolean world override by name: "world.wind.locked" stops the wind.
bool Flag(const char* name);
// The scripts' forced time of day for every map but "trophy", else timeOfDay.
int ForcedTimeOfDay(const char* mapName, int timeOfDay);

// The hunter's values through the scripts' overrides: the game's value
// times the multiplier, or the override in its place.
float HunterMultiplierA(float speed);
// The balance value "PLAYER_FORWARD_SPEED_SCALE" times player.runScale.
float GameMultiplier(float forwardScale);
float JumpMultiplier(float jumpPower);
float HunterValueB(float gravity);
float HunterValueD(float eyeHeight);
float HunterValueE(float regenRate);
float HunterValueC(float drownRate);
float HunterValueA(float fogRate);
float MaxHealth(float maxHealth);

// The shot: its spread times the scripts' weapons.spreadScale, its range
// factor weapons.rangeScale, and its recoil kick times weapons.recoilScale.
float CreatureMultiplier(float value);
float CreatureFactor();
void ScaleInPlace(float& value);

// The hunt rules of the exits and the supply drop: the rule when a script
// set it to 0 or more, else the default handed in.
float EvacuateDelay(float fallback);
float RelocateDelay(float fallback);
float ResupplyThreshold(float fallback);
// True when the drop point is in water and the rule "resupplyInWater" is off.
bool ResupplyBlockedInWater(bool inWater);

}  // namespace Overrides
