#pragma once
// The creature AI's steering toolkit and animation steps, shared by the AI
// pass and every species brain.

struct Character;

void LookForAWay(Character* c, bool checkWater, bool checkObjects);
void MoveCharacter(Character* c, float dx, float dz, bool checkWater);
void TiltCharacter(Character* c, float pitchReach, float rollReach, float pitchLimit, float rollLimit);
void SetNewTargetPlace(Character* c, float radius, int tries);
void AnimateCharacter(Character* c);
