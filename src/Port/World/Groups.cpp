// The group map, the character-to-group table and the group entry points.
#include "Port/World/Groups.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Port/DevTools/DevWorld.h"
#include "Game/Game.h"
#include "Port/World/GroupInternals.h"
#include "Port/World/Zones.h"

namespace world3 {
namespace groupsys {
namespace {

// State shared by everything below. The map keeps a Group at a stable address until its entry is
// erased, so a Group pointer survives the creation of other groups. The ofCharacter entries are a
// shortcut that can go stale when a slot is reused; GroupOfCharacter checks them against the
// member list.
struct GroupTables {
  std::map<int, Group> groups;  // ascending id order
  int nextId = 1;               // never repeats in a run
  // Group 4 is stored as 5, so the zero-filled array starts out as "no group" for every slot.
  int ofCharacter[kSlots] = {};  // group id + 1, 0 for none
  std::int8_t detourSide[kSlots] = {};
  int running = 0;  // group operations in progress
  std::uint64_t zoneSerial = 1;
  // Prey slot to the first group in id order hunting it (id, -1 none).
  std::vector<int> hunterOf = std::vector<int>(kSlots, -1);
  bool huntsChanged = true;
  // Group id to the first predator fighting one of its members, and that
  // member.
  std::map<int, std::pair<int, int>> fights;
};

GroupTables& Tables() {
  static GroupTables tables;
  return tables;
}

}  // namespace

CharactersManager& Chars() { return *CharactersManager::GetInstance(); }

// A valid pointer says the slot is occupied, not by whom: a later creature may have taken it over,
// which is why callers holding a GroupMember also compare with SameCreature.
Character* SlotInUse(int index) {
  CharactersManager& cm = Chars();
  if (index < 0 || index >= cm.m_charactersCount || index >= kSlots) return nullptr;
  Character& c = cm.m_characters[index];
  return c.inUse ? &c : nullptr;
}

const Player* Hunter() { return Game::GetInstance()->player; }

bool SameCreature(const GroupMember& m, const Character& c) { return c.cType == m.type && c.serial == m.serial; }

// Falls back from the look vector to the angle, then to the fixed direction (1, 0), so the result
// is finite and not zero. The look vector is copied without normalising, so the length is 1 only
// for the two fallbacks.
void LookVector(const Character& c, float& x, float& z) {
  if ((c.lookx != 0 || c.lookz != 0) && std::isfinite(c.lookx) && std::isfinite(c.lookz)) {
    x = c.lookx;
    z = c.lookz;
  } else if (std::isfinite(c.alpha)) {
    x = std::cos(c.alpha);
    z = std::sin(c.alpha);
  } else {
    x = 1;
    z = 0;
  }
}

// Must run while the member record still exists, because the animation to return to is stored in
// it. With an empty slot nothing changes, not even the biting flag.
void EndBite(GroupMember& m) {
  Character* c = SlotInUse(m.index);
  if (!c || !m.biting) return;
  m.biting = false;
  m.biteCooldown = 0.6f;
  // The old animation comes back only if the bite is still playing; a creature that died or was
  // given another animation meanwhile keeps what it has.
  if (c->health > 0 && c->phase == m.biteAnim && m.savedAnim >= 0) {
    c->prevPhase = m.biteAnim;
    // Saved before fTime is reset below, otherwise the blend would start from frame time 0 of the
    // bite instead of where it stopped.
    c->prevPFTime = c->fTime;
    c->ppMorph = 0;
    c->phase = m.savedAnim;
    c->fTime = 0;
  }
}

// Outside a group operation each call returns a new number, so anything stamped with an earlier
// one counts as outdated. During an operation the number holds until NextZoneSerial moves it on.
std::uint64_t ZoneSerial() {
  if (Tables().running == 0) ++Tables().zoneSerial;
  return Tables().zoneSerial;
}
void NextZoneSerial() { ++Tables().zoneSerial; }

void MarkHuntsChanged() { Tables().huntsChanged = true; }

namespace {

// Groups are visited in ascending id order and a filled slot is not overwritten: if groups 2 and 5
// both hunt slot 7, hunterOf[7] is 2. Hunts for the hunter have no prey slot and are left out.
void BuildHuntTable() {
  GroupTables& t = Tables();
  std::fill(t.hunterOf.begin(), t.hunterOf.end(), -1);
  for (const auto& [id, g] : t.groups) {
    if (g.disbanded || g.mood != 3 || g.targetIsHunter || g.target < 0 || g.target >= kSlots) continue;
    if (t.hunterOf[static_cast<std::size_t>(g.target)] < 0) t.hunterOf[static_cast<std::size_t>(g.target)] = id;
  }
  t.huntsChanged = false;
}

}  // namespace

void BuildFightTable() {
  GroupTables& t = Tables();
  t.fights.clear();
  // Tested after the clear, so switching the fights off also empties the table.
  if (!devworld::AreFightsOn()) return;
  const int count = std::min(Chars().m_charactersCount, kSlots);
  for (int i = 0; i < count; ++i) {
    if (!IsLiveCreature(i) || !IsPredatorSpecies(Chars().m_characters[i].cType)) continue;
    const int target = devworld::GetFightState(i).target;
    const int group = GroupOfCharacter(target);
    if (group < 0 || GroupOfCharacter(i) == group) continue;
    // emplace keeps an existing entry, so the predator in the lowest slot wins: with slots 3 and 8
    // both fighting members of one group, the entry names slot 3.
    t.fights.emplace(group, std::make_pair(i, target));
  }
}

void ClearFightTable() { Tables().fights.clear(); }

// On false, predator and target keep the values the caller gave them.
bool FightOf(int group, int& predator, int& target) {
  auto& fights = Tables().fights;
  auto it = fights.find(group);
  if (it == fights.end()) return false;
  predator = it->second.first;
  target = it->second.second;
  return true;
}

}  // namespace groupsys

using namespace groupsys;

namespace {

// Clears the entry only while it still names this group, so a character that has since joined
// another group keeps its new entry.
void ClearEntry(int index, int id) {
  if (index >= 0 && index < kSlots && Tables().ofCharacter[index] == id + 1) Tables().ofCharacter[index] = 0;
}

}  // namespace

int NearestHunterOfPrey(int prey) {
  if (prey < 0 || prey >= kSlots) return -1;
  GroupTables& t = Tables();
  if (t.huntsChanged) BuildHuntTable();
  const auto huntsPrey = [prey](const Group* g) {
    return g && !g->disbanded && g->mood == 3 && !g->targetIsHunter && g->target == prey;
  };
  const Group* g = FindGroup(t.hunterOf[static_cast<std::size_t>(prey)]);
  // A group whose mood or target changed without the table being marked
  // (a mood set straight over the hunt) is not taken: the table is built
  // again once.
  if (g && !huntsPrey(g)) {
    BuildHuntTable();
    g = FindGroup(t.hunterOf[static_cast<std::size_t>(prey)]);
  }
  const Character* v = SlotInUse(prey);
  // huntsPrey also rejects a null group, so it has to come before the access to the members.
  if (!huntsPrey(g) || g->members.empty() || !v) return -1;
  int best = -1;
  float bestDistance = 0;
  for (const GroupMember& m : g->members) {
    if (!IsLiveCreature(m.index)) continue;
    const Character& c = Chars().m_characters[m.index];
    const float d = Distance(c.pos.x, c.pos.z, v->pos.x, v->pos.z);
    if (best < 0 || d < bestDistance) {
      best = m.index;
      bestDistance = d;
    }
  }
  return best;
}

GroupOperation::GroupOperation() { ++Tables().running; }

// Operations may nest; only the end of the outermost one erases marked groups. Until then a Group
// pointer taken inside stays valid even if a handler disbands the group.
GroupOperation::~GroupOperation() {
  if (--Tables().running == 0) FlushDisbandedGroups();
}

int RunningGroupOperations() { return Tables().running; }

bool IsLiveCreature(int character) {
  const Character* c = SlotInUse(character);
  return c && c->health > 0 && c->flags != 255;
}

// A living creature is still left alone when it is possessed, when its species flies, or when the
// fights are already steering it.
bool IsGroupControllable(int character) {
  if (!IsLiveCreature(character) || character == devworld::GetPossessedCharacter()) return false;
  // The row follows the brain a species borrows.
  if (const GroupSpeciesRow* row = FindGroupSpecies(Chars().m_characters[character].cType); row && row->flyer) {
    return false;
  }
  if (devworld::AreFightsOn()) {
    const devworld::FightState fight = devworld::GetFightState(character);
    if (fight.target >= 0 || fight.attacking || fight.fleeing) return false;
  }
  return true;
}

// Makes no check for running operations itself; called during one, it would invalidate Group
// pointers still in use there.
void FlushDisbandedGroups() {
  auto& groups = Tables().groups;
  for (auto it = groups.begin(); it != groups.end();) {
    if (it->second.disbanded)
      it = groups.erase(it);
    else
      ++it;
  }
}

int GetDetourSide(int character) {
  return character >= 0 && character < kSlots ? Tables().detourSide[character] : 0;
}

void SetDetourSide(int character, int side) {
  if (character >= 0 && character < kSlots) Tables().detourSide[character] = static_cast<std::int8_t>(side);
}

// ---- the group record ----

void Group::GetCentre(float& x, float& z) const {
  double sx = 0, sz = 0;
  int n = 0;
  for (const GroupMember& m : members) {
    if (const Character* c = SlotInUse(m.index)) {
      sx += c->pos.x;
      sz += c->pos.z;
      ++n;
    }
  }
  x = n ? static_cast<float>(sx / n) : 0.0f;
  z = n ? static_cast<float>(sz / n) : 0.0f;
}

// The place depends on the position in the member list, so removing a member or changing the
// leader can shift the places of others.
bool Group::GetSlot(int character, float& x, float& z) const {
  int at = -1;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].index == character) {
      at = static_cast<int>(i);
      break;
    }
  }
  if (at < 0) return false;
  const Character* leader = SlotInUse(members[0].index);
  if (!leader) return false;
  if (at == 0) {
    x = leader->pos.x;
    z = leader->pos.z;
  } else {
    SlotPosition(at, x, z);
  }
  return true;
}

// Drops records whose slot is empty, reused or holds a dead creature. If the first record goes,
// the next one becomes the leader. Only a creature still in its slot with no health left is
// reported as dead; one that vanished goes silently.
int Group::PruneMembers() {
  int dead = -1;
  for (auto it = members.begin(); it != members.end();) {
    if (it->index < 0) {
      it = members.erase(it);
      continue;
    }
    const Character* c = SlotInUse(it->index);
    const bool same = c && SameCreature(*it, *c);
    if (same && IsLiveCreature(it->index)) {
      ++it;
      continue;
    }
    if (same && c->health <= 0) dead = it->index;
    ClearEntry(it->index, id);
    it = members.erase(it);
  }
  return dead;
}

void Group::PickLooseOffset(GroupMember& member) {
  float a = spread;
  // Without a set spread the disc grows with the group: spacing 480 and 4 members give 480 * (1 +
  // 0.6 * 2) = 1056.
  if (a <= 0) {
    const float base = spacing > 0 ? spacing : DefaultSpacing();
    a = base * (1 + 0.6f * std::sqrt(static_cast<float>(members.size())));
  }
  const float theta = NextRandom() * kTwoPi;
  // A random value of 0 gives 0.35 of the disc radius and 1 gives all of it, which keeps loose
  // places off the leader. The square root favours the outer part: 0.25 already gives 0.675.
  const float r = (0.35f + 0.65f * std::sqrt(NextRandom())) * a;
  member.offsetX = std::cos(theta) * r;
  member.offsetZ = std::sin(theta) * r;
  member.offsetTimer = 25 + 20 * NextRandom();
}

void Group::TakeReferences() {
  for (GroupMember& m : members) {
    if (const Character* c = SlotInUse(m.index)) {
      m.refState = c->state;
      m.refAfraid = c->afraid;
    }
  }
}

// ---- the group map ----

GroupSpec GroupSettings(const Group& g) {
  // Mirrors ApplyGroupSettings field by field; an option added to one must be added to the other
  // or it is lost in a round trip.
  GroupSpec s;
  s.kind = g.kind;
  s.formation = g.formation;
  s.spacing = g.spacing;
  s.spread = g.spread;
  s.sharedAlert = g.sharedAlert;
  s.flee = g.flee;
  s.hunt = g.hunt;
  s.huntHunter = g.huntHunter;
  s.prey = g.prey;
  s.huntRange = g.huntRange;
  s.surround = g.surround;
  s.attackers = g.attackers;
  s.turnTime = g.turnTime;
  s.ring = g.ring;
  s.territory = g.territory;
  s.leash = g.leash;
  s.avoid = g.avoid;
  s.regroup = g.regroup;
  s.wary = g.wary;
  s.drive = g.drive;
  s.feedTime = g.feedTime;
  s.huntCooldown = g.huntCooldown;
  return s;
}

// Members, mood, owner and name are untouched, so a changed kind does not rename the group.
void ApplyGroupSettings(Group& g, const GroupSpec& s) {
  g.kind = s.kind;
  g.formation = s.formation;
  g.spacing = s.spacing;
  g.spread = s.spread;
  g.sharedAlert = s.sharedAlert;
  g.flee = s.flee;
  g.hunt = s.hunt;
  g.huntHunter = s.huntHunter;
  g.prey = s.prey;
  g.huntRange = s.huntRange;
  g.surround = s.surround;
  g.attackers = s.attackers;
  g.turnTime = s.turnTime;
  g.ring = s.ring;
  g.territory = s.territory;
  g.leash = s.leash;
  g.avoid = s.avoid;
  g.regroup = s.regroup;
  g.wary = s.wary;
  g.drive = s.drive;
  g.feedTime = s.feedTime;
  g.huntCooldown = s.huntCooldown;
}

int CreateGroup(const GroupSpec& s, int owner, const std::string& rule) {
  GroupTables& t = Tables();
  const int id = t.nextId++;
  Group g;
  g.id = id;
  g.owner = owner;
  g.rule = rule;
  ApplyGroupSettings(g, s);
  g.name = std::string(GroupKindName(s.kind)) + std::to_string(id);
  t.groups.emplace(id, std::move(g));
  return id;
}

// Joining the same group twice succeeds and changes nothing. A member of another group is moved
// over, but a dead creature or a hunter type is refused before its old membership is touched.
bool AddGroupMember(int group, int character) {
  Group* g = FindGroup(group);
  if (!g || !IsLiveCreature(character)) return false;
  const Character& c = Chars().m_characters[character];
  if (devworld::IsHunterType(c.cType)) return false;
  const int current = GroupOfCharacter(character);
  if (current == group) return true;
  if (current >= 0) RemoveGroupMember(current, character);
  auto& list = g->members;
  // The list may still hold a record of an earlier creature from this slot, which GroupOfCharacter
  // does not count. It goes first so that a slot appears once.
  list.erase(std::remove_if(list.begin(), list.end(), [character](const GroupMember& m) { return m.index == character; }),
             list.end());
  GroupMember m;
  m.index = character;
  m.type = c.cType;
  m.serial = c.serial;
  m.refState = c.state;
  m.refAfraid = c.afraid;
  // The first member leads and needs no loose place. The list does not yet include the newcomer,
  // so a third member's offset is worked out with a size of 2.
  if (!list.empty()) g->PickLooseOffset(m);
  list.push_back(m);
  Tables().ofCharacter[character] = group + 1;
  Tables().detourSide[character] = 0;
  return true;
}

// A group that loses its last member stays in the map, empty, until it is disbanded.
bool RemoveGroupMember(int group, int character) {
  Group* g = FindGroup(group);
  if (!g) return false;
  auto it = std::find_if(g->members.begin(), g->members.end(),
                         [character](const GroupMember& m) { return m.index == character; });
  if (it == g->members.end()) return false;
  if (it->index >= 0) {
    EndBite(*it);
    if (it->alarmedByGroup) {
      if (Character* c = SlotInUse(it->index)) {
        it->alarmedByGroup = false;
        // Fright of up to 1 is cut to at most 0.05: 0.8 becomes 0.05 and 0.02 stays. Values above
        // 1 are left as they are.
        if (c->afraid <= 1) c->afraid = std::min(c->afraid, 0.05f);
      }
    }
    ClearEntry(character, group);
  }
  g->members.erase(it);
  return true;
}

bool SetGroupLeader(int group, int character) {
  Group* g = FindGroup(group);
  if (!g || g->members.empty()) return false;
  auto it = std::find_if(g->members.begin(), g->members.end(),
                         [character](const GroupMember& m) { return m.index == character; });
  if (it == g->members.end()) return false;
  // Leading means being first, so the two records trade places: 4, 9, 12 with 12 as the new leader
  // becomes 12, 9, 4.
  std::swap(*it, g->members.front());
  // The former leader, now where the new one was, takes a loose place.
  g->PickLooseOffset(*it);
  return true;
}

// Members are released at once even when the group itself is only marked, so they can join another
// group within the same operation.
bool DisbandGroup(int group) {
  GroupTables& t = Tables();
  auto found = t.groups.find(group);
  if (found == t.groups.end() || found->second.disbanded) return false;
  Group& g = found->second;
  for (GroupMember& m : g.members) {
    if (m.index < 0) continue;
    EndBite(m);
    ClearEntry(m.index, group);
  }
  g.members.clear();
  MarkHuntsChanged();
  if (t.running != 0)
    g.disbanded = true;
  else
    t.groups.erase(found);
  return true;
}

void DisbandGroupsOfMod(int owner) {
  // Other negative owners do nothing, which keeps the population rules' groups (-1) out of reach
  // here.
  if (owner != -2 && owner < 0) return;
  // The ids are collected first because DisbandGroup may erase from the map, which would break the
  // loop over it.
  std::vector<int> ids;
  for (const auto& [id, g] : Tables().groups) {
    if (owner == -2 ? g.owner >= 0 : g.owner == owner) ids.push_back(id);
  }
  for (int id : ids) DisbandGroup(id);
}

void DisbandAllGroups() {
  std::vector<int> ids;
  for (const auto& entry : Tables().groups) ids.push_back(entry.first);
  for (int id : ids) DisbandGroup(id);
  // Also clears stale entries that no member record led to.
  std::fill(std::begin(Tables().ofCharacter), std::end(Tables().ofCharacter), 0);
}

Group* FindGroup(int group) {
  auto& groups = Tables().groups;
  auto it = groups.find(group);
  return it == groups.end() || it->second.disbanded ? nullptr : &it->second;
}

std::vector<Group*> ListGroups() {
  std::vector<Group*> list;
  for (auto& entry : Tables().groups) {
    if (!entry.second.disbanded) list.push_back(&entry.second);
  }
  return list;
}

// The table entry alone is not trusted: the member record must match the creature now in the slot.
// If the member joined with serial 12 and the slot now holds serial 13, the answer is -1.
int GroupOfCharacter(int character) {
  if (character < 0 || character >= kSlots || Tables().ofCharacter[character] == 0) return -1;
  const int id = Tables().ofCharacter[character] - 1;
  const Group* g = FindGroup(id);
  const Character* c = SlotInUse(character);
  if (!g || !c) return -1;
  for (const GroupMember& m : g->members) {
    if (m.index == character) return SameCreature(m, *c) ? id : -1;
  }
  return -1;
}

// Groups marked as disbanded still count until they are flushed.
bool HasGroups() { return !Tables().groups.empty(); }

// ---- the moods the scripts set ----

void AlertGroup(int group, int threat, bool threatIsHunter, const char* cause) {
  GroupOperation operation;
  Group* g = FindGroup(group);
  if (!g || g->members.empty() || !IsHuntRunning()) return;
  g->PruneMembers();
  // Pruning may have emptied the list, and front() below needs a member.
  if (g->members.empty()) return;
  // A threat that is no living creature, such as -1, is treated as the hunter.
  const bool hunter = threatIsHunter || !IsLiveCreature(threat);
  g->Alert(g->members.front().index, threat, hunter, cause);
}

void CalmGroup(int group) {
  GroupOperation operation;
  Group* g = FindGroup(group);
  if (!g) return;
  g->Calm();
  // Calming may run handlers: look the group up again.
  g = FindGroup(group);
  // A handler may have disbanded the group; the lookup then gives null although the open operation
  // still keeps the record.
  if (!g) return;
  for (GroupMember& m : g->members) {
    if (!IsGroupControllable(m.index)) continue;
    Character& c = Chars().m_characters[m.index];
    c.afraid = std::min(c.afraid, 0.05f);
    m.alarmedByGroup = false;
  }
  // Taken after the fright is lowered, so the references hold the calmed values.
  g->TakeReferences();
}

void MakeGroupFlee(int group, int threat, bool threatIsHunter) {
  GroupOperation operation;
  Group* g = FindGroup(group);
  if (!g || !IsHuntRunning()) return;
  g->PruneMembers();
  if (!g->members.empty()) g->Flee(threat, threatIsHunter);
}

void MakeGroupHunt(int group, int target, bool targetIsHunter) {
  GroupOperation operation;
  Group* g = FindGroup(group);
  if (!g || !IsHuntRunning()) return;
  g->PruneMembers();
  // A creature must be alive to be hunted; for the hunter the target number is not checked here.
  if (!g->members.empty() && (targetIsHunter || IsLiveCreature(target))) g->Hunt(target, targetIsHunter);
}

// Only records the destination; the mood stays as it is and the members are not moved here.
Group* MoveGroupTo(int group, float x, float z) {
  Group* g = FindGroup(group);
  if (!g) return nullptr;
  g->moveToActive = true;
  g->moveToX = x;
  g->moveToZ = z;
  return g;
}

}  // namespace world3
