#pragma once
// What the group files share among themselves: slot access, the hunter,
// the ending of a bite and the tables the tick builds once a frame.
#include <cmath>
#include <cstdint>

#include "Game/CharactersManager.h"
#include "Port/World/Groups.h"

class Player;

namespace world3::groupsys {

constexpr int kSlots = 1024;
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530718f;

CharactersManager& Chars();
// A slot below the count and 1024 that is in use; null otherwise.
Character* SlotInUse(int index);
// The hunter of the running game, or null.
const Player* Hunter();
// A bite in progress ends, and the bite animation blends back into the
// one it interrupted.
void EndBite(GroupMember& m);
// The member's slot still holds the creature that joined.
bool SameCreature(const GroupMember& m, const Character& c);

// The number the zone caches of the groups compare: new at every tick and
// at every call outside the group operations.
std::uint64_t ZoneSerial();
void NextZoneSerial();

// A group began or ended a hunt, or went: the table from prey to the
// first group hunting it is built again when next asked.
void MarkHuntsChanged();
// At the start of a tick: the first predator of a developer fight whose
// target is a member of each group.
void BuildFightTable();
void ClearFightTable();
// That predator and its target for the group; false when none.
bool FightOf(int group, int& predator, int& target);

// The ground distance.
inline float Distance(float ax, float az, float bx, float bz) {
  const float dx = ax - bx, dz = az - bz;
  return std::sqrt(dx * dx + dz * dz);
}
// The unit look vector of the creature: (lookx, lookz), or the heading's
// cosine and sine before the first AI step has set them.
void LookVector(const Character& c, float& x, float& z);

}  // namespace world3::groupsys
