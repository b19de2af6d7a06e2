#pragma once
// Creature groups: herds, packs and plain groups whose members share one
// mood and move in formation behind their leader. The group map, the table
// from a character slot to its group and the entry points the scripts and
// the population rules use.
#include <cstdint>
#include <string>
#include <vector>

#include "Port/World/Populations.h"
#include "Port/World/Zones.h"

namespace world3 {

// One creature of a group.
struct GroupMember {
  std::int32_t index = -1;  // character slot
  std::int32_t type = -1;   // species type when it joined
  std::uint32_t serial = 0; // the slot's creature when it joined
  float offsetX = 0, offsetZ = 0;  // loose place relative to the leader
  float offsetTimer = 0;
  bool alarmedByGroup = false;
  std::int32_t refState = 0;
  float refAfraid = 0;
  bool ownChase = false;
  float animCooldown = 0;
  float detourAngle = 0;
  float ringAngle = 0;
  bool attacker = false;
  std::int32_t attackSerial = 0;
  bool wasAttacking = false;
  bool biting = false;
  std::int32_t biteTarget = -1;
  float biteTime = 0;
  float biteLength = 0;
  float biteDamageRate = 0;
  float biteCooldown = 0;
  std::int32_t biteAnim = -1;
  std::int32_t savedAnim = -1;
  float bitePosX = 0, bitePosY = 0, bitePosZ = 0;
};

// One group, kept by value in the group map under its id.
struct Group {
  std::int32_t id = 0;
  bool disbanded = false;
  std::string name;
  std::int32_t owner = -1;  // -1 a population rule's, else the mod index (1000000: no mod)
  std::string rule;
  // The settings, copied at creation.
  std::int32_t kind = 0;
  std::int32_t formation = 0;
  float spacing = 0;
  float spread = 0;
  bool sharedAlert = true;
  std::int32_t flee = -1;
  std::int32_t hunt = -1;
  bool huntHunter = true;
  std::vector<std::int32_t> prey;
  float huntRange = 8000;
  bool surround = true;
  std::int32_t attackers = 1;
  float turnTime = 5;
  float ring = 0;
  std::string territory;
  float leash = 0;
  std::vector<std::string> avoid;
  float regroup = 0;
  float wary = 0;
  bool drive = false;
  float feedTime = 20;
  float huntCooldown = 60;

  std::vector<GroupMember> members;  // the first one leads
  std::int32_t mood = 0;  // 0 calm, 1 alert, 2 flee, 3 hunt, 4 feed, 5 regroup, 6 home
  float moodTime = 0;
  float alertCooldown = 0;
  std::int32_t threat = -1;
  bool threatIsHunter = false;
  float fleeDirX = 0, fleeDirZ = 0;
  float fleeMinTime = 0;
  float fleeReplanTimer = 0;
  float fleeTurn = 0;
  std::int32_t target = -1;
  bool targetIsHunter = false;
  std::int32_t targetType = -1;
  bool surrounding = false;
  float huntHeading = 0;
  std::int32_t attackSerial = 0;
  float waveTime = 0;
  float waveAge = 0;
  float farTime = 0;
  float huntCooldownLeft = 0;
  float feedPointX = 0, feedPointZ = 0;
  bool moveToActive = false;
  float moveToX = 0, moveToZ = 0;
  bool hasHomePoint = false;
  float homePointX = 0, homePointZ = 0;
  bool regrouping = false;
  float regroupTimer = 0;
  float stuckTimer = 0;
  float leaderLastX = 0, leaderLastZ = 0;
  float scanTimer = 0;

  // Mean position of the members in slots in use; (0, 0) with none.
  void GetCentre(float& x, float& z) const;
  // The member's place: the leader's own position, the others' formation
  // places. False when c is no member or the leader's slot is not in use.
  bool GetSlot(int character, float& x, float& z) const;
  // Drops dead and vanished members; the last one found dead, or -1.
  int PruneMembers();
  // A new place of the loose formation for the member.
  void PickLooseOffset(GroupMember& member);
  // Every member's refState and refAfraid from its creature.
  void TakeReferences();

  // The moods (the member c noticed the threat t).
  void Alert(int member, int threat, bool threatIsHunter, const char* cause);
  void Flee(int threat, bool threatIsHunter);
  void Hunt(int target, bool targetIsHunter);
  void Calm();
  // The member starts a side bite of the character.
  void Bite(GroupMember& member, int target);
  // The spacing the leader's species stands at: 480 without a leader.
  float DefaultSpacing() const;
  // The formation place of the member at position i of the list.
  void SlotPosition(int i, float& x, float& z) const;
  // The distances the formation keeps, from the settings and the members.
  struct Distances {
    float spacing;          // between places
    float spreadRadius;     // of the loose disc
    float regroupDistance;  // of a straggler that makes the group regroup
    float slotTolerance;    // within which a member stands in its place
    float catchUpDistance;  // beyond which a member runs to catch up
  };
  Distances FormationDistances() const;
  // The first of the avoided zones of this map that holds the point.
  const Zone* AvoidZoneAt(float x, float z) const;
  bool IsInAvoidZone(float x, float z) const { return AvoidZoneAt(x, z) != nullptr; }
  // The territory zone when it names a zone of this map, else null.
  const Zone* TerritoryZone() const;

  // A calm group looks for threats (dead: the member that died, or -1).
  void ScanThreats(int dead);
  // One frame of the flight.
  void FleeStep(float dt);
  // A point to roam to for the character, in the zone when given.
  bool FindRoamPoint(int character, const Zone* zone, float& x, float& z) const;
  // The character's walk target towards (tx, tz), around the avoided zones.
  void SteerAround(int character, float tx, float tz) const;

  // The avoided zones and the territory, looked up once a tick (and at
  // every call outside the group operations).
  struct ZoneCache {
    std::uint64_t serial = 0;
    std::uint64_t zoneVersion = 0;
    const Zone* territory = nullptr;
    struct Avoid {
      const Zone* zone;
      float minX, minZ, maxX, maxZ;
    };
    std::vector<Avoid> avoid;
  };
  mutable ZoneCache zoneCache;
};

// What a roaming point must be for: the group, the species and position
// of its creature and how far from it the point lies at least.
struct RoamPointRequest {
  const Group* group = nullptr;
  std::int32_t type = -1;
  float x = 0, z = 0;
  float minDistance = 1500;
};
// The random-point test of a roaming point (user: a RoamPointRequest).
bool IsGoodRoamPoint(float x, float z, void* request);

// The member of the first hunting group after the creature that is
// nearest to it, or -1.
int NearestHunterOfPrey(int prey);
// A group's creature wounds another (the scripts may change the damage).
void DamageCharacter(int attacker, int victim, float amount);
// The animation starts on the character, blended from the current one.
void StartAnimation(int character, int animation, bool withSound);
// A leader the group walks somewhere keeps its walk animation.
void KeepWalking(GroupMember& member, int character);
// The walk target at least minDistance away, on the map.
void SetWalkTarget(int character, float x, float z, float minDistance);

// The creatures the hunts slow down this frame: each keeps its factor of
// the way its own brain moved it.
struct SlowDown {
  bool slowFlag[1024] = {};
  float slowFactor[1024] = {};
};
SlowDown& GroupSlowDown();

// How a species walks, runs, idles and bites in a group.
struct GroupSpeciesRow {
  std::int32_t type = -1;
  std::int32_t walkAnim = 0;
  std::int32_t runAnim = 1;
  std::int32_t idleAnim = -1;
  std::int32_t biteAnim = -1;
  float walkSpeed = 0.3f;
  float runSpeed = 1.0f;
  bool flyer = false;
};
// The row of the species (through the brain table), or null.
const GroupSpeciesRow* FindGroupSpecies(int type);
// The row of a species without one: walk 0, run 1, no idle or bite.
const GroupSpeciesRow& FallbackGroupSpecies();

// Holds the group operations open: while one runs, a disbanded group is
// only marked, and the last one to end erases the marked groups.
class GroupOperation {
 public:
  GroupOperation();
  ~GroupOperation();
  GroupOperation(const GroupOperation&) = delete;
  GroupOperation& operator=(const GroupOperation&) = delete;
};
// The group operations running now.
int RunningGroupOperations();

bool IsLiveCreature(int character);
bool IsGroupControllable(int character);
void FlushDisbandedGroups();

// A group's behaviour settings as a GroupSpec, and the settings of a spec
// given to a group (kind, formation and every option; not its members).
GroupSpec GroupSettings(const Group& g);
void ApplyGroupSettings(Group& g, const GroupSpec& s);
int CreateGroup(const GroupSpec& settings, int owner, const std::string& rule);
bool AddGroupMember(int group, int character);
bool RemoveGroupMember(int group, int character);
bool SetGroupLeader(int group, int character);
bool DisbandGroup(int group);
// -2: every group a mod made.
void DisbandGroupsOfMod(int owner);
Group* FindGroup(int group);
std::vector<Group*> ListGroups();

void AlertGroup(int group, int threat, bool threatIsHunter, const char* cause);
void CalmGroup(int group);
void MakeGroupFlee(int group, int threat, bool threatIsHunter);
void MakeGroupHunt(int group, int target, bool targetIsHunter);
Group* MoveGroupTo(int group, float x, float z);

// One group happening for the scripts.
struct GroupEvent {
  std::int32_t group = 0;
  std::int32_t creature = -1;  // the member concerned
  std::int32_t other = -1;     // threat, source of the fright, target or killer
  bool hunter = false;         // the other party is the hunter
  const char* cause = nullptr;
  float x = 0, z = 0;
  float distance = 0;  // 0 or less: none
  bool hasPosition = false;
};
// Raises the event (group_alert, group_calm, group_flee, group_hunt,
// group_attack, group_kill, group_regroup or group_home) to the scripts'
// handlers; they cannot cancel it.
void EmitGroupEvent(Scripts::EventName event, const GroupEvent& e);

// The side (+1, -1 or 0) on which the character's last detour around an
// avoided zone succeeded; 0 outside 0 to 1023.
int GetDetourSide(int character);
void SetDetourSide(int character, int side);

}  // namespace world3
