#pragma once
// The creature AI: the once-a-frame pass, perception, the steering toolkit
// and the animation phases every brain is built from.

#include "Core/Math.h"

struct Character;

// Steering and movement.
bool IsPlaceBlocked(Math::Vector3& probe, bool checkWater, bool checkObjects);
bool IsStepBlocked(Math::Vector3& probe, bool checkWater);
int CountBlockedSteps(Character* c, bool checkWater, bool checkObjects);
void LookForAWay(Character* c, bool checkWater, bool checkObjects);
void SelectWay(Character* c, float nearDistance, bool weave, float weaveFrequency, float weaveAmplitude,
               bool checkWater, int stuckLimit, int detourMin, int detourRange);
void MoveCharacter(Character* c, float dx, float dz, bool checkWater);
void RotateCharacter(Character* c, bool turn, int slowPhase, float base, float gain, float alarmFactor, int kind);
void ThinkSpeed(Character* c, int slowPhase, float rollGainSlow, float rollGainOther, float rollLimit);
void TiltCharacter(Character* c, float pitchReach, float rollReach, float pitchLimit, float rollLimit);
void SetNewTargetPlace(Character* c, float radius, int tries);

// Animation phases and death.
void AnimateCharacter(Character* c);
void ChangePhase(Character* c, bool sync, float soundChance);
void EatHunter(Character* c, bool setEatPhase, int newState, int eatPhase, int bodyAnimation);
void AnimateDeath(Character* c, int sleepPhase, int deathPhase);
void AnimateFlyerFall(Character* c);
void HunterBodyBrain(Character* c);
