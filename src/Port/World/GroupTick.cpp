// The group tick before the creature AI (the moods' steps: alert, flee,
// hunt, feed and the calm, regroup and home walk with the formation), and
// the groups' movement after it (bites held, driven members walked, hunted
// creatures slowed).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "Game/AI/Ai.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/World/GroupInternals.h"
#include "Port/World/Groups.h"

namespace world3 {

using namespace groupsys;

namespace {

// The slots' positions at the start of the tick, before the creature AI,
// with the creature each slot then held: a handler can spawn a creature or
// refill a slot during the tick, and such a creature has no position here.
struct Snapshot {
  float x[kSlots] = {};
  float y[kSlots] = {};
  float z[kSlots] = {};
  std::uint32_t serial[kSlots] = {};
  // Entries from this index on were not written this tick and may hold values of an earlier one.
  int count = 0;
};

// One shared snapshot: UpdateGroups fills it and MoveGroupsAfterAI reads it, so the two must run
// in that order within a tick.
Snapshot& Positions() {
  static Snapshot snapshot;
  return snapshot;
}

int SlotCount() { return std::clamp(Chars().m_charactersCount, 0, kSlots); }

// The hunter is not there or farther than the distance from the point.
bool HunterFarFrom(float x, float z, float distance) {
  const Player* p = Hunter();
  // The negated test makes a NaN distance count as far.
  return !p || !(Distance(p->x, p->z, x, z) <= distance);
}

const GroupSpeciesRow& RowOf(const Character& c) {
  const GroupSpeciesRow* row = FindGroupSpecies(c.cType);
  return row ? *row : FallbackGroupSpecies();
}

int AnimationCount(const Character& c) {
  // A type outside the table gives 0, so every animation index fails the callers' range test.
  return c.cType >= 0 && c.cType < kMaxCharacterTypes ? Chars().m_characterInfos[c.cType].aniCount : 0;
}

// The group the member runs, to catch up or to go home.
void RunMember(GroupMember& m, Character& c) {
  // A creature in another state that the group did not alarm itself has its own reason to run and
  // is left alone. The flag set below lets CalmMember and CalmStep tell the two apart.
  if (c.state == 0) {
    c.state = 1;
  } else if (!m.alarmedByGroup) {
    return;
  }
  c.afraid = std::max(c.afraid, 1.0f);
  m.alarmedByGroup = true;
}

// A member the group made run comes to rest.
void CalmMember(GroupMember& m, Character& c) {
  m.alarmedByGroup = false;
  // RunMember raises the fear to no more than 1, so a larger value came from elsewhere and is left
  // to run down. The state is not touched here: for a driven member, DriveMember sets it back to 0
  // when the last 0.05 seconds are over.
  if (c.afraid <= 1) c.afraid = std::min(c.afraid, 0.05f);
}

// What a step must find unchanged after an event's handlers ran: the group,
// its member count and its leader (and, when asked, its mood).
class AfterEvents {
 public:
  // Build it before the event is emitted. It keeps the id and not the pointer, because a handler
  // can disband the group.
  explicit AfterEvents(const Group& g)
      : id_(g.id), count_(g.members.size()), leader_(g.members.empty() ? -1 : g.members.front().index) {}
  // The group again, or null when the rest of its step is to be skipped.
  Group* Check(int mood = -1) const {
    Group* g = FindGroup(id_);
    if (!g || g->members.size() != count_ || (g->members.empty() ? -1 : g->members.front().index) != leader_) {
      return nullptr;
    }
    // A negative mood skips the mood test; HuntStep passes 3 so that its work stops once the hunt
    // has ended.
    return mood < 0 || g->mood == mood ? g : nullptr;
  }

 private:
  int id_;
  std::size_t count_;
  int leader_;
};

// The creature of a member, when its slot still holds it.
Character* CreatureOf(const GroupMember& m) {
  Character* c = SlotInUse(m.index);
  // A slot may have been refilled since the creature joined, so the index alone does not prove
  // that this is the member.
  return c && SameCreature(m, *c) ? c : nullptr;
}

// ---- alert and feed ----

void AlertStep(Group& g) {
  bool alarmed = false;
  const Player* hunter = Hunter();
  for (const GroupMember& m : g.members) {
    Character* c = CreatureOf(m);
    if (!c || c->state == 0) continue;
    alarmed = true;
    // Members that the stock AI does not move need a target from the group to back away from the
    // hunter. The 1 added to the distance prevents a division by zero: at a distance of 1023 the
    // target is 2046 away.
    if (g.drive && hunter && Scripts::StockAIOff(m.index)) {
      const float d = Distance(c->pos.x, c->pos.z, hunter->x, hunter->z);
      SetWalkTarget(m.index, c->pos.x + 2048 * (c->pos.x - hunter->x) / (d + 1),
                    c->pos.z + 2048 * (c->pos.z - hunter->z) / (d + 1), 0);
    }
  }
  // The alert lasts while some member's state is not 0, but for no more than 60 seconds.
  if (!alarmed || g.moodTime > 60) g.Calm();
}

void FeedStep(Group& g, float dt) {
  if (g.moodTime > g.feedTime) {
    g.Calm();
    return;
  }
  for (std::size_t i = 0; i < g.members.size(); ++i) {
    GroupMember& m = g.members[i];
    if (!IsGroupControllable(m.index)) continue;
    Character& c = Chars().m_characters[m.index];
    const GroupSpeciesRow& row = RowOf(c);
    // Odd and even members drift round the carcass in opposite directions, at a quarter radian per
    // second.
    m.ringAngle += (i % 2 == 1 ? 0.25f : -0.25f) * dt;
    // The ring grows with the creature but does not fall below 390, the value at scale 0.6; scale
    // 1 gives 650.
    const float q = c.scale > 0.6f ? 650 * c.scale : 390;
    const float px = g.feedPointX + q * std::cos(m.ringAngle), pz = g.feedPointZ + q * std::sin(m.ringAngle);
    // The idle animation starts close to the feeding point and just from the walk, so that a run
    // or a bite is not cut short. The cooldown leaves 5 seconds between two starts.
    if (row.idleAnim >= 0 && Distance(c.pos.x, c.pos.z, g.feedPointX, g.feedPointZ) < 1.3f * q &&
        c.phase == row.walkAnim && m.animCooldown <= 0) {
      StartAnimation(m.index, row.idleAnim, true);
      m.animCooldown = 5;
    }
    SetWalkTarget(m.index, px, pz, 600);
  }
}

// ---- calm, regroup and home ----

using Spacing = Group::Distances;

// The return point in the territory: a good roaming point, else any point
// of the zone, else its centre.
void ChooseHomePoint(Group& g, const Zone& zone, const Character& c) {
  RoamPointRequest request;
  request.group = &g;
  request.type = c.cType;
  request.x = c.pos.x;
  request.z = c.pos.z;
  request.minDistance = 0;
  float x = 0, z = 0;
  if (!zone.RandomPoints(80, x, z, IsGoodRoamPoint, &request) && !zone.RandomPoints(40, x, z)) {
    zone.GetCentre(x, z);
  }
  // If even the centre is not finite, the home point stays as it was.
  if (std::isfinite(x) && std::isfinite(z)) {
    g.homePointX = x;
    g.homePointZ = z;
    g.hasHomePoint = true;
  }
}

// Part A of the step: where the leader goes. False when the rest of the
// group's step is skipped (an event's handlers changed the group).
bool LeaderPart(Group*& gp, float dt, const Spacing& sp, float farthest) {
  // The group comes in by reference to a pointer because an event can make it invalid. After each
  // watch.Check() the code must go on with *gp; g and L belong to the time before the event.
  Group& g = *gp;
  GroupMember& L = g.members.front();
  const int li = L.index;
  Character& c = Chars().m_characters[li];
  const Zone* zone = g.TerritoryZone();
  if (g.moveToActive) {
    const float d = Distance(c.pos.x, c.pos.z, g.moveToX, g.moveToZ);
    if (d < 500) {
      // On arrival the order is dropped and the leader goes on with the part for a leader at home.
      // The territory is looked at again on the next tick, as its branch belongs to the same if.
      g.moveToActive = false;
    } else {
      g.SteerAround(li, g.moveToX, g.moveToZ);
      KeepWalking(L, li);
      // The leader runs when the way is still long and the hunter is more than 8000 away, so the
      // group does not bolt in front of him.
      if (d > 4000 && HunterFarFrom(c.pos.x, c.pos.z, 8000)) RunMember(L, c);
      return true;
    }
  } else if (zone) {
    float bx0, bz0, bx1, bz1, zx, zz;
    zone->GetBounds(bx0, bz0, bx1, bz1);
    zone->GetCentre(zx, zz);
    const bool contains = zone->Contains(c.pos.x, c.pos.z, 0, false);
    // A leash widens the territory to a circle around its centre. For a zone of 4000 by 2000 and a
    // leash of 1000, the leader may go 2000 + 1000 = 3000 from the centre before it has to return.
    const bool inside =
        contains || (g.leash > 0 && 0.5f * std::max(bx1 - bx0, bz1 - bz0) + g.leash > Distance(zx, zz, c.pos.x, c.pos.z));
    // Once the walk home has begun, mood 6 keeps it going inside the leash too. It ends in the
    // zone itself, within 900 of the home point, so the leader does not turn round at the border.
    if (!inside || g.mood == 6) {
      bool arrived = false;
      if (contains) {
        if (!g.hasHomePoint || Distance(c.pos.x, c.pos.z, g.homePointX, g.homePointZ) <= 900) {
          g.hasHomePoint = false;
          g.mood = 0;
          // With mood 0 the leader falls through to the steps for a leader at home in the same
          // call.
          arrived = true;
        } else if (!zone->Contains(g.homePointX, g.homePointZ, 0, false)) {
          ChooseHomePoint(g, *zone, c);
        }
      } else if (!(g.hasHomePoint && zone->Contains(g.homePointX, g.homePointZ, 0, false))) {
        // A home point is chosen anew if there is none or if it no longer lies in the territory,
        // for example after the zone was changed.
        ChooseHomePoint(g, *zone, c);
      }
      if (!arrived) {
        if (g.mood != 6) {
          g.mood = 6;
          g.moodTime = 0;
          const float distance = Distance(c.pos.x, c.pos.z, g.homePointX, g.homePointZ);
          // The name and the id are copied because the handlers may change or remove the zone or
          // the group before the message below is printed.
          const std::string name = zone->name;
          const int id = g.id;
          const AfterEvents watch(g);
          if (HasEventHandlers("group_home")) {
            GroupEvent e;
            e.group = g.id;
            e.creature = li;
            e.hasPosition = true;
            e.x = g.homePointX;
            e.z = g.homePointZ;
            e.distance = distance;
            EmitGroupEvent("group_home", e);
          }
          std::fprintf(stderr, "world3: group %d walks back to its territory %s (%.0f away)\n", id, name.c_str(), static_cast<double>(distance));
          gp = watch.Check();
          if (!gp) return false;
        }
        Group& h = *gp;
        GroupMember& leader = h.members.front();
        h.SteerAround(li, h.homePointX, h.homePointZ);
        KeepWalking(leader, li);
        // The leader runs home while more than 3000 remain and the hunter is far; otherwise it
        // falls back to a walk.
        if (Distance(c.pos.x, c.pos.z, h.homePointX, h.homePointZ) > 3000 && HunterFarFrom(c.pos.x, c.pos.z, 8000)) {
          RunMember(leader, c);
        } else if (leader.alarmedByGroup) {
          CalmMember(leader, c);
        }
        return true;
      }
    }
  }
  // Steps 5 to 10: the leader at home.
  if (L.alarmedByGroup) CalmMember(L, c);
  if (const Zone* avoided = g.AvoidZoneAt(c.pos.x, c.pos.z)) {
    float zx, zz;
    avoided->GetCentre(zx, zz);
    float ux = c.pos.x - zx, uz = c.pos.z - zz;
    const float d = std::sqrt(ux * ux + uz * uz);
    if (d < 1 || !std::isfinite(d)) {
      LookVector(c, ux, uz);
    } else {
      ux /= d;
      uz /= d;
    }
    SetWalkTarget(li, c.pos.x + 3000 * ux, c.pos.z + 3000 * uz, 600);
  } else if ((zone && !zone->Contains(c.tgx, c.tgz, 0, false)) || g.IsInAvoidZone(c.tgx, c.tgz)) {
    float x, z;
    if (g.FindRoamPoint(li, zone, x, z)) g.SteerAround(li, x, z);
  }
  const std::size_t n = g.members.size();
  if (farthest > sp.regroupDistance) {
    g.regroupTimer += dt;
    // A member must stay too far for more than 2 seconds without a break, since a single tick
    // within the distance resets the timer. A lone leader does not regroup.
    if (n > 1 && g.regroupTimer > 2 && !g.regrouping) {
      g.regrouping = true;
      g.mood = 5;
      g.moodTime = 0;
      const int id = g.id;
      if (HasEventHandlers("group_regroup")) {
        AfterEvents watch(g);
        GroupEvent e;
        e.group = id;
        e.creature = li;
        e.cause = "split";
        e.distance = farthest;
        EmitGroupEvent("group_regroup", e);
        gp = watch.Check();
        if (!gp) return false;
      }
      std::fprintf(stderr, "world3: group %d regroups (a member %.0f away)\n", id, static_cast<double>(farthest));
    }
  } else {
    g.regroupTimer = 0;
  }
  Group& r = *gp;
  if (r.regrouping) {
    float cx, cz;
    r.GetCentre(cx, cz);
    // The leader walks to the centre of the group, so both sides close the gap; once near it, it
    // pauses with its idle animation.
    r.SteerAround(li, cx, cz);
    GroupMember& leader = r.members.front();
    const GroupSpeciesRow* row = FindGroupSpecies(c.cType);
    if (row && row->idleAnim >= 0 && c.phase == row->walkAnim && leader.animCooldown <= 0 &&
        Distance(c.pos.x, c.pos.z, cx, cz) < sp.spreadRadius) {
      StartAnimation(li, row->idleAnim, true);
      leader.animCooldown = 5;
    }
    // Regrouping starts above the distance and ends below half of it, so it does not flicker at
    // the limit: begun above 3300, it ends below 1650. The 60 seconds end it even if a member
    // cannot come.
    if (farthest < 0.5f * sp.regroupDistance || r.moodTime > 60) {
      r.regrouping = false;
      r.mood = 0;
      std::fprintf(stderr, "world3: group %d is together again\n", r.id);
    }
  }
  return true;
}

// Handles each mood without a step of its own, such as 0 (calm), 5 (regroup) and 6 (walk home). A
// leader whose slot no longer holds it skips the whole step.
void CalmStep(Group* gp, float dt) {
  Group& g0 = *gp;
  Character* leaderC = CreatureOf(g0.members.front());
  if (!leaderC) return;
  const Spacing sp = g0.FormationDistances();
  float farthest = 0;
  for (std::size_t j = 1; j < g0.members.size(); ++j) {
    if (const Character* o = CreatureOf(g0.members[j])) {
      farthest = std::max(farthest, Distance(o->pos.x, o->pos.z, leaderC->pos.x, leaderC->pos.z));
    }
  }
  const GroupMember& L0 = g0.members.front();
  // A leader alarmed by something other than the group is not steered, but the rest of the step
  // still runs.
  if (IsGroupControllable(L0.index) && (leaderC->state == 0 || L0.alarmedByGroup)) {
    if (!LeaderPart(gp, dt, sp, farthest)) return;
  }
  // The group is taken from the pointer again, because LeaderPart may have replaced it after an
  // event.
  Group& g = *gp;
  const int li = g.members.front().index;
  Character& c = Chars().m_characters[li];
  const std::size_t n = g.members.size();
  // Part D: a leader stuck on the spot hands over.
  g.stuckTimer += dt;
  // Every 12 seconds the leader's position is compared with the one stored at the last check. If
  // it showed a walk or run yet got no farther than 200, the second member takes over. The step
  // then ends, since c and li still stand for the old leader.
  if (g.stuckTimer > 12) {
    const GroupSpeciesRow& row = RowOf(c);
    if (n > 1 && (g.mood == 0 || g.mood == 6) && !g.regrouping && !Scripts::StockAIOff(li) &&
        (c.phase == row.walkAnim || c.phase == row.runAnim) &&
        Distance(c.pos.x, c.pos.z, g.leaderLastX, g.leaderLastZ) <= 200 && IsGroupControllable(g.members[1].index)) {
      const int next = g.members[1].index;
      std::fprintf(stderr, "world3: group %d: its leader #%d is stuck, #%d leads\n", g.id, li, next);
      SetGroupLeader(g.id, next);
      g.stuckTimer = 0;
      return;
    }
    g.stuckTimer = 0;
    g.leaderLastX = c.pos.x;
    g.leaderLastZ = c.pos.z;
  }
  // Part F: the formation.
  float leaderLookX, leaderLookZ;
  LookVector(c, leaderLookX, leaderLookZ);
  const GroupSpeciesRow* leaderRow = FindGroupSpecies(c.cType);
  // A quarter of the walking speed is enough to count as moving: with the fallback 0.3 and scale 1
  // the limit is 0.075.
  const bool leaderMoving = c.velocity > (leaderRow ? leaderRow->walkSpeed : 0.3f) * c.scale * 0.25f;
  for (std::size_t j = 1; j < g.members.size(); ++j) {
    GroupMember& m = g.members[j];
    m.offsetTimer -= dt;
    if (m.offsetTimer <= 0) g.PickLooseOffset(m);
    if (!IsGroupControllable(m.index)) continue;
    Character& mc = Chars().m_characters[m.index];
    if (mc.state != 0 && !m.alarmedByGroup) continue;
    float px, pz;
    g.SlotPosition(static_cast<int>(j), px, pz);
    // A place inside an avoided zone is replaced by the leader's own position.
    if (g.IsInAvoidZone(px, pz)) {
      px = c.pos.x;
      pz = c.pos.z;
    }
    const float d = Distance(mc.pos.x, mc.pos.z, px, pz);
    const bool far = HunterFarFrom(mc.pos.x, mc.pos.z, 8000);
    if (Scripts::StockAIOff(m.index)) {
      if (d > sp.catchUpDistance && far) {
        RunMember(m, mc);
      } else if (m.alarmedByGroup) {
        CalmMember(m, mc);
      }
      // The target is set directly, without SteerAround; when the group drives its members,
      // DriveMember walks this one there after the creature AI.
      SetWalkTarget(m.index, px, pz, 0);
    } else if (d > sp.catchUpDistance) {
      if (far) RunMember(m, mc);
      g.SteerAround(m.index, px, pz);
    } else {
      if (m.alarmedByGroup) {
        // A member starts to run beyond the catch-up distance and slows below half of it, for
        // example at 1500 and 750. In between its fear is held at 1 so that the run does not die
        // out.
        if (d < 0.5f * sp.catchUpDistance) {
          CalmMember(m, mc);
        } else {
          mc.afraid = std::max(mc.afraid, 1.0f);
        }
      }
      if (d > sp.slotTolerance) {
        g.SteerAround(m.index, px, pz);
      } else if (leaderMoving) {
        // A member in its place walks parallel to the leader, towards a point 900 ahead along the
        // leader's look, instead of stopping and starting behind it.
        g.SteerAround(m.index, mc.pos.x + 900 * leaderLookX, mc.pos.z + 900 * leaderLookZ);
      } else {
        const GroupSpeciesRow* row = FindGroupSpecies(mc.cType);
        if (row && row->idleAnim >= 0 && mc.phase == row->walkAnim && m.animCooldown <= 0 && mc.state == 0 &&
            !Scripts::StockAIOff(m.index)) {
          StartAnimation(m.index, row->idleAnim, true);
          // The random part keeps members that stopped together from idling in step.
          m.animCooldown = 6 + 4 * NextRandom();
        }
        float lx, lz;
        LookVector(mc, lx, lz);
        g.SteerAround(m.index, mc.pos.x + 700 * lx, mc.pos.z + 700 * lz);
      }
    }
  }
  // Part P: a calm hunting group looks for prey.
  if ((g.hunt == 1 || (g.hunt == -1 && g.kind == 2)) && !g.prey.empty() && g.huntCooldownLeft <= 0 && g.mood == 0) {
    // ScanThreats counts down and resets this same timer for a wary group, so a change to one
    // search's interval also shifts the other.
    g.scanTimer -= dt;
    if (g.scanTimer > 0) return;
    g.scanTimer = 1;
    int best = -1;
    float bestDistance = g.huntRange;
    const int count = std::min(Chars().m_charactersCount, kSlots);
    for (int j = 0; j < count; ++j) {
      if (!IsLiveCreature(j)) continue;
      const Character& v = Chars().m_characters[j];
      if (std::find(g.prey.begin(), g.prey.end(), v.cType) == g.prey.end() || GroupOfCharacter(j) == g.id) continue;
      // Prey is measured from the leader, not from the centre of the group.
      const float d = Distance(v.pos.x, v.pos.z, c.pos.x, c.pos.z);
      if (d < bestDistance) {
        bestDistance = d;
        best = j;
      }
    }
    if (best >= 0) g.Hunt(best, false);
  }
}

// ---- the hunt ----

void Kill(Group& g, int v) {
  int killer = -1;
  for (const GroupMember& m : g.members) {
    // With several members biting, the last one in the list is named as the killer; with none it
    // stays -1.
    if (m.biting && m.biteTarget == v) killer = m.index;
  }
  const Character& vc = Chars().m_characters[v];
  g.feedPointX = vc.pos.x;
  g.feedPointZ = vc.pos.z;
  const int id = g.id;
  if (HasEventHandlers("group_kill")) {
    GroupEvent e;
    e.group = id;
    e.creature = v;
    e.other = killer;
    EmitGroupEvent("group_kill", e);
  }
  Group* found = FindGroup(id);
  // That the group still exists is enough here, unlike with AfterEvents, because the loop below
  // goes through whatever members it has by then.
  if (!found) return;
  Group& h = *found;
  h.mood = 4;
  h.moodTime = 0;
  h.target = -1;
  h.huntCooldownLeft = h.huntCooldown;
  MarkHuntsChanged();
  for (GroupMember& m : h.members) {
    // EndBite must see the bite before its flag is cleared on the next line.
    if (m.biting) EndBite(m);
    m.biting = false;
    m.attacker = false;
    if (IsGroupControllable(m.index)) {
      Character& c = Chars().m_characters[m.index];
      // Fear and state are cleared so that the members feed at a walk and not at the hunt's run.
      c.afraid = 0;
      c.state = 0;
    }
  }
  std::fprintf(stderr, "world3: group %d feeds on #%d\n", id, v);
}

void HuntStep(Group* gp, float dt) {
  Group& g = *gp;
  const Player* hunter = Hunter();
  const bool onHunter = g.targetIsHunter;
  float tx, tz, ts;
  int v = -1;
  if (onHunter) {
    if (!hunter || !(hunter->health > 0) || devworld::IsHunterHidden()) {
      g.Calm();
      return;
    }
    tx = hunter->x;
    tz = hunter->z;
    ts = 1;
  } else {
    v = g.target;
    const Character* vc = SlotInUse(v);
    // If the slot is empty or now holds another type, the hunt ends instead of passing to that
    // creature.
    if (!vc || vc->cType != g.targetType) {
      g.Calm();
      return;
    }
    // Dead prey starts the feeding, whoever killed it; this is also how a bite that kills in
    // HoldBite leads to Kill on the next tick.
    if (!(vc->health > 0)) {
      Kill(g, v);
      return;
    }
    tx = vc->pos.x;
    tz = vc->pos.z;
    ts = vc->scale;
  }
  // Lost and far targets.
  float sumScale = 0, nearest = 0;
  int counted = 0;
  for (const GroupMember& m : g.members) {
    const Character* c = CreatureOf(m);
    if (!c) continue;
    const float d = Distance(c->pos.x, c->pos.z, tx, tz);
    nearest = counted == 0 ? d : std::min(nearest, d);
    sumScale += c->scale;
    ++counted;
  }
  if (counted == 0) return;
  const float meanScale = sumScale / static_cast<float>(counted);
  // Distance is judged by the nearest member, so stragglers do not end a hunt.
  if (nearest > 16000) {
    std::fprintf(stderr, "world3: group %d lost its target\n", g.id);
    g.Calm();
    return;
  }
  if (onHunter) {
    if (nearest < 12000) {
      g.farTime = 0;
    } else {
      // The hunter must stay 12000 or more away for over 5 seconds without a break; one tick
      // closer resets the count.
      g.farTime += dt;
      if (g.farTime > 5) {
        g.Calm();
        return;
      }
    }
  }
  float t = g.ring;
  // A set ring is used as it is. Otherwise it grows with the creatures: prey and pack of scale 1
  // give 260 + 600 + 320 = 1180, and for the hunter it is at least 1800.
  if (!(t > 0)) t = onHunter ? (meanScale > 1 ? 1800 * meanScale : 1800) : 260 * ts + 600 + 320 * meanScale;
  // The surround.
  if (g.surrounding) {
    bool allInPlace = true;
    for (const GroupMember& m : g.members) {
      if (!IsGroupControllable(m.index)) continue;
      const Character& c = Chars().m_characters[m.index];
      const float d = Distance(c.pos.x, c.pos.z, tx, tz);
      // In place means near the target and also near the member's own spot on the ring. With a
      // ring of 1180, the limits are 1888 from the target and 708 from the spot.
      if (d > 1.6f * t ||
          Distance(c.pos.x, c.pos.z, tx + t * std::cos(m.ringAngle), tz + t * std::sin(m.ringAngle)) > 0.6f * t) {
        allInPlace = false;
      }
      // A member this close to the hunter, 1260 for a ring of 1800, ends the surround for all,
      // whatever the others' places.
      if (onHunter && d < 0.7f * t) {
        allInPlace = true;
        break;
      }
    }
    if (allInPlace || g.moodTime > 10) {
      g.surrounding = false;
      g.waveTime = 0;
      std::fprintf(stderr, "world3: group %d surrounds its target after %.1f s, attacks\n", g.id,
                   static_cast<double>(g.moodTime));
    }
  }
  // The attack waves.
  if (!g.surrounding) {
    bool attackerExists = false, inReach = false;
    for (const GroupMember& m : g.members) {
      if (!m.attacker || !IsGroupControllable(m.index)) continue;
      attackerExists = true;
      const Character& c = Chars().m_characters[m.index];
      // This reach is 2.5 times the bite distance: with both at scale 1, 680 becomes 1700. It
      // decides when a wave's time counts, not when a bite lands.
      const float reach = onHunter ? 1500 : (300 * c.scale + 260 * ts + 120) * 2.5f;
      if (Distance(c.pos.x, c.pos.z, tx, tz) < reach) inReach = true;
    }
    g.waveAge += dt;
    if (inReach) g.waveTime += dt;
    // waveTime counts the time an attacker is in reach and waveAge all of it. A new wave starts
    // when no attacker is left, when the turn is used up, or after three turns' length even if
    // nobody got close.
    if (!(attackerExists && g.waveTime <= g.turnTime && g.waveAge <= 3 * g.turnTime)) {
      const int n = static_cast<int>(g.members.size());
      int k = g.attackers;
      // An attackers value below 1, or one not below the member count, sends the whole group.
      if (k < 1 || k >= n) k = n;
      std::vector<int> candidates;
      for (int i = 0; i < n; ++i) {
        if (IsGroupControllable(g.members[static_cast<std::size_t>(i)].index)) candidates.push_back(i);
      }
      // Members whose last attack lies furthest back come first, and equal ones keep their order
      // in the group.
      std::stable_sort(candidates.begin(), candidates.end(), [&g](int a, int b) {
        return g.members[static_cast<std::size_t>(a)].attackSerial < g.members[static_cast<std::size_t>(b)].attackSerial;
      });
      const float ringScale = g.ring > 0 ? std::max(g.ring, 600.0f) : (onHunter ? 1800.0f : 900.0f);
      std::vector<std::pair<float, int>> scores;
      for (std::size_t q = 0; q < candidates.size(); ++q) {
        const GroupMember& m = g.members[static_cast<std::size_t>(candidates[q])];
        const Character& c = Chars().m_characters[m.index];
        // Rank and distance are weighed together. With a scale of 900, the first in rank at 2700
        // scores 3, the second at 900 scores 2 and goes first.
        float score = Distance(c.pos.x, c.pos.z, tx, tz) / ringScale + static_cast<float>(q);
        // The 100 moves the last wave's attackers to the back, so they attack again only if too
        // few others can. When all attack, nobody needs to rest.
        if (k < n && m.attacker) score += 100;
        scores.emplace_back(score, candidates[q]);
      }
      std::sort(scores.begin(), scores.end());
      for (GroupMember& m : g.members) m.attacker = false;
      g.waveTime = 0;
      g.waveAge = 0;
      std::vector<int> chosen;
      for (std::size_t i = 0; i < scores.size() && static_cast<int>(i) < k; ++i) {
        GroupMember& m = g.members[static_cast<std::size_t>(scores[i].second)];
        m.attacker = true;
        m.attackSerial = ++g.attackSerial;
        // The events below go by these stored slot numbers, not by references into the member
        // list, which a handler may change.
        chosen.push_back(m.index);
      }
      if (HasEventHandlers("group_attack")) {
        const AfterEvents watch(g);
        for (int attacker : chosen) {
          GroupEvent e;
          e.group = g.id;
          e.creature = attacker;
          e.other = onHunter ? -1 : v;
          e.hunter = onHunter;
          EmitGroupEvent("group_attack", e);
          // A handler may have ended the hunt or changed the group.
          gp = watch.Check(3);
          if (!gp) return;
        }
      }
    }
  }
  // Moving the members.
  Group& h = *gp;
  const AfterEvents watch(h);
  bool attackEnded = false;
  for (std::size_t j = 0; j < h.members.size(); ++j) {
    GroupMember& m = h.members[j];
    if (!IsGroupControllable(m.index)) continue;
    Character& c = Chars().m_characters[m.index];
    if (c.state == 0) c.state = 2;
    // The fear is raised again on each tick so that the members do not calm down in the middle of
    // the hunt.
    c.afraid = std::max(c.afraid, 10.0f);
    // A biting member gets no target; HoldBite keeps it in place after the creature AI.
    if (m.biting) continue;
    bool toRing = h.surrounding;
    // Against the hunter an attacker gets no target from the group; the step just notes when its
    // attack ends.
    if (!toRing && m.attacker && onHunter) {
      const bool attacking = devworld::GetFightState(m.index).attacking;
      if (m.wasAttacking && !attacking) attackEnded = true;
      m.wasAttacking = attacking;
      continue;
    }
    if (!toRing && m.attacker) {
      const Character& vc = Chars().m_characters[v];
      float lx, lz;
      LookVector(vc, lx, lz);
      // The attacker aims at a point in front of the prey, so it meets the prey instead of
      // trailing behind.
      SetWalkTarget(m.index, vc.pos.x + 250 * vc.scale * lx, vc.pos.z + 250 * vc.scale * lz, 0);
      if (m.biteCooldown <= 0 &&
          Distance(c.pos.x, c.pos.z, vc.pos.x, vc.pos.z) < 300 * c.scale + 260 * vc.scale + 120) {
        h.Bite(m, v);
        // The damage runs the scripts' hooks.
        if (!watch.Check(3)) return;
      }
      continue;
    }
    // Waiting members circle the target, odd and even ones in opposite directions, so their places
    // keep changing.
    if (!toRing) m.ringAngle += (j % 2 == 1 ? 0.35f : -0.35f) * dt;
    float cx = tx, cz = tz;
    if (!onHunter) {
      const Character& vc = Chars().m_characters[v];
      float lx, lz;
      LookVector(vc, lx, lz);
      // The ring is centred ahead of moving prey so that the others cut it off: a velocity of 0.5
      // shifts it by 1000, and from 2 on the shift stays at 4000.
      const float ahead = std::min(2000 * vc.velocity, 4000.0f);
      cx = vc.pos.x + ahead * lx;
      cz = vc.pos.z + ahead * lz;
    }
    SetWalkTarget(m.index, cx + t * std::cos(m.ringAngle), cz + t * std::sin(m.ringAngle), 300);
  }
  if (onHunter) {
    // The huge time exceeds any normal turn, so the next tick picks new attackers once an attack
    // on the hunter has ended.
    if (attackEnded && !h.surrounding) h.waveTime = 1000000000;
    return;
  }
  // The prey's reaction.
  Character& vc = Chars().m_characters[v];
  int nearestMember = -1;
  float dn = 0;
  bool bitten = false;
  for (const GroupMember& m : h.members) {
    if (m.biting && m.biteTarget == v) bitten = true;
    const Character* c = SlotInUse(m.index);
    if (!c) continue;
    const float d = Distance(c->pos.x, c->pos.z, vc.pos.x, vc.pos.z);
    if (nearestMember < 0 || d < dn) {
      nearestMember = m.index;
      dn = d;
    }
  }
  if (nearestMember < 0) return;
  const int other = GroupOfCharacter(v);
  if (other >= 0) {
    Group* g2 = FindGroup(other);
    // Prey in a group raises that group's own alarm, which then moves it. A group already in
    // flight or still in its cooldown is not alarmed again.
    if (g2 && g2->mood != 2 && g2->alertCooldown <= 0) {
      g2->Alert(v, nearestMember, false, "creature");
      if (!watch.Check(3)) return;
    }
  } else if (!IsPredatorSpecies(vc.cType) && IsGroupControllable(v) && !Scripts::StockAIOff(v)) {
    if (vc.state == 0) vc.state = 2;
    vc.afraid = std::max(vc.afraid, 3.0f);
    const Character& nc = Chars().m_characters[nearestMember];
    SetWalkTarget(v, vc.pos.x + 3000 * (vc.pos.x - nc.pos.x) / (dn + 1), vc.pos.z + 3000 * (vc.pos.z - nc.pos.z) / (dn + 1),
                  600);
  }
  if (v < kSlots && dn < 4096) {
    SlowDown& slow = GroupSlowDown();
    // The factor is the share of this tick's movement that the prey keeps: 0.55 when pressed, 0.25
    // when bitten. If several groups hunt it, the smallest share counts.
    float u = bitten ? 0.25f : 0.55f;
    if (slow.slowFlag[v]) u = std::min(u, slow.slowFactor[v]);
    slow.slowFlag[v] = true;
    slow.slowFactor[v] = u;
  }
}

// Ends with the tick, however it is left.
struct TickTables {
  TickTables() {
    NextZoneSerial();
    MarkHuntsChanged();
    BuildFightTable();
  }
  ~TickTables() { ClearFightTable(); }
};

// ---- after the creature AI ----

float TurnBy(float alpha, float desired, float maxTurn) {
  if (!std::isfinite(alpha)) return desired;
  // The remainder picks the short way round: from -3.0 to 3.0 the difference is 6.0 - 2 pi, about
  // -0.28, and not a turn of 6. The result may leave the range from -pi to pi.
  const float diff = std::clamp(std::remainder(desired - alpha, kTwoPi), -maxTurn, maxTurn);
  return alpha + diff;
}

// A bite in progress; false when the group's step is to end (a hook of
// the damage changed the group).
bool HoldBite(Group*& gp, std::size_t i, float dt, float maxTurn) {
  GroupMember* m = &gp->members[i];
  Character& c = Chars().m_characters[m->index];
  // The position is written back after the creature AI, which cancels whatever movement the AI
  // gave the biter.
  c.pos.x = m->bitePosX;
  c.pos.y = m->bitePosY;
  c.pos.z = m->bitePosZ;
  c.velocity = 0;
  const int v = m->biteTarget;
  // The bite ends by default, so one whose target is dead or gone is over at once.
  bool ends = true;
  if (IsLiveCreature(v)) {
    const Character& vc = Chars().m_characters[v];
    c.alpha = TurnBy(c.alpha, std::atan2(vc.pos.z - c.pos.z, vc.pos.x - c.pos.x), maxTurn);
    c.lookx = std::cos(c.alpha);
    c.lookz = std::sin(c.alpha);
    if (m->biteAnim >= 0 && m->biteAnim != c.phase) StartAnimation(m->index, m->biteAnim, false);
    // The bite holds a little beyond the distance at which it started: 680 becomes 952 at scale 1.
    // Prey outside it takes no damage, but the bite's time runs on.
    if (Distance(c.pos.x, c.pos.z, vc.pos.x, vc.pos.z) < 1.4f * (300 * c.scale + 260 * vc.scale + 120)) {
      const AfterEvents watch(*gp);
      const float damage = m->biteDamageRate * dt;
      DamageCharacter(m->index, v, damage);
      gp = watch.Check();
      if (!gp) return false;
      // The member is fetched again because the damage hooks may have changed the list it lives
      // in.
      m = &gp->members[i];
    }
    m->biteTime += dt;
    ends = !(m->biteTime < m->biteLength);
  } else {
    m->biteTime += dt;
  }
  if (ends) {
    m->biting = false;
    m->biteCooldown = 0.6f;
    // The earlier animation returns only if the bite's is still showing; one that something else
    // started stays. The bite's last frame is kept as the previous animation for the morph.
    if (c.health > 0 && c.phase == m->biteAnim && m->savedAnim >= 0) {
      c.prevPhase = c.phase;
      c.prevPFTime = c.fTime;
      c.phase = m->savedAnim;
      c.fTime = 0;
      c.ppMorph = 0;
    }
    // An attacker's finished bite uses up the wave's turn, so HuntStep chooses new attackers on
    // the next tick.
    if (gp->mood == 3 && m->attacker) gp->waveTime = 1000000000;
  }
  return true;
}

void DriveMember(GroupMember& m, Character& c, float dt, float maxTurn) {
  const GroupSpeciesRow& row = RowOf(c);
  const bool alarmed = c.state != 0;
  const float d = Distance(c.pos.x, c.pos.z, c.tgx, c.tgz);
  int anim;
  // Within 250 of the target the creature stands, which keeps it from turning on the spot around
  // its goal.
  if (d > 250) {
    const float desired = std::atan2(c.tgz - c.pos.z, c.tgx - c.pos.x) + m.detourAngle;
    c.alpha = std::remainder(TurnBy(c.alpha, desired, maxTurn), kTwoPi);
    c.lookx = std::cos(c.alpha);
    c.lookz = std::sin(c.alpha);
    // Speeds are per millisecond: a speed of 0.3 at scale 1 and a tick of 0.02 seconds give a step
    // of 6.
    const float step = (alarmed ? row.runSpeed : row.walkSpeed) * c.scale * dt * 1000;
    const float oldX = c.pos.x, oldZ = c.pos.z;
    if (std::isfinite(step)) MoveCharacter(&c, c.lookx * step, c.lookz * step, true);
    const float moved = Distance(c.pos.x, c.pos.z, oldX, oldZ);
    // Less than 30 percent of the step counts as blocked. The detour angle then grows by 1.5
    // radians a second, up to 2.5, and shrinks at a third of that rate when the way is clear, so
    // the creature does not turn straight back into the obstacle.
    if (step > 0.01f && moved < 0.3f * step) {
      m.detourAngle = std::min(m.detourAngle + 1.5f * dt, 2.5f);
    } else {
      m.detourAngle = std::max(m.detourAngle - 0.5f * dt, 0.0f);
    }
    c.pos.y = Terrain::GetInstance()->GetHeight(c.pos.x, c.pos.z);
    anim = alarmed ? row.runAnim : row.walkAnim;
  } else {
    anim = row.idleAnim >= 0 ? row.idleAnim : row.walkAnim;
  }
  const int count = AnimationCount(c);
  if (anim >= 0 && anim < count && anim != c.phase) StartAnimation(m.index, anim, false);
  if (c.phase >= 0 && c.phase < count) {
    AnimateCharacter(&c);
    c.fTime += dt;
    const float length = Chars().m_characterInfos[c.cType].animations[c.phase].length;
    // The remainder by the length, however far past it the time lies.
    if (length > 0 && std::isfinite(length) && !(c.fTime < length)) WrapAnimationTime(c.fTime, length);
  }
  if (c.afraid > 0) {
    c.afraid -= dt;
    // Fear counts in seconds here, so the 1 given by RunMember lasts a second after its last
    // renewal, and the state returns to 0 with it.
    if (!(c.afraid > 0)) {
      c.afraid = 0;
      c.state = 0;
    }
  }
}

}  // namespace

// Values set on the group win and the rest follow from them. Four members with a spacing of 600
// get a spread of 600 * 2.2 = 1320 and a regroup distance of 3300; in formation 0 the tolerance is
// 594 and the catch-up distance 1500.
Group::Distances Group::FormationDistances() const {
  Distances s;
  const float n = static_cast<float>(members.size());
  s.spacing = spacing > 0 ? spacing : DefaultSpacing();
  s.spreadRadius = spread > 0 ? spread : s.spacing * (1 + 0.6f * std::sqrt(n));
  s.regroupDistance = regroup > 0 ? regroup : std::max(2.5f * s.spreadRadius, 3000.0f);
  if (formation == 0) {
    s.slotTolerance = 0.45f * s.spreadRadius;
  } else if (formation == 5) {
    s.slotTolerance = s.spreadRadius;
  } else {
    s.slotTolerance = std::max(0.4f * s.spacing, 350.0f);
  }
  // The cap of 0.8 makes stragglers run before the whole group has to regroup.
  s.catchUpDistance = std::min(0.8f * s.regroupDistance, std::max(2.2f * s.slotTolerance, 1500.0f));
  return s;
}

SlowDown& GroupSlowDown() {
  static SlowDown table;
  return table;
}

void Group::SlotPosition(int i, float& x, float& z) const {
  // Without a leader the result is (0, 0); for an index outside the followers it is the leader's
  // position.
  x = z = 0;
  if (members.empty()) return;
  const Character* leader = SlotInUse(members.front().index);
  if (!leader) return;
  const float lx = leader->pos.x, lz = leader->pos.z;
  x = lx;
  z = lz;
  if (i < 1 || i >= static_cast<int>(members.size())) return;
  float cx, sx;
  LookVector(*leader, cx, sx);
  const float s = spacing > 0 ? spacing : DefaultSpacing();
  // Followers come in pairs: 1 and 2 give k = 1, 3 and 4 give k = 2, with the odd ones on one side
  // and the even ones on the other.
  const float k = static_cast<float>((i + 1) / 2);
  const bool odd = i % 2 == 1;
  switch (formation) {
    case 1: {
      const float sign = odd ? 1.0f : -1.0f;
      // (-sx, cx) points across the leader's look, so the group forms a line abreast.
      x = lx - sx * k * sign * s;
      z = lz + cx * k * sign * s;
      return;
    }
    case 2:
      // The followers form a file behind the leader, each one spacing further back.
      x = lx - cx * static_cast<float>(i) * s;
      z = lz - sx * static_cast<float>(i) * s;
      return;
    case 3: {
      const float e = odd ? -sx : sx, f = odd ? cx : -cx;
      // Each pair stands k spacings back and 0.8 of that to the side, which makes a wedge.
      x = lx - cx * k * s + e * k * s * 0.8f;
      z = lz - sx * k * s + f * k * s * 0.8f;
      return;
    }
    case 4: {
      const int o = static_cast<int>(members.size()) - 1;
      float angle = std::atan2(sx, cx);
      float radius = s;
      if (o > 1) {
        // The followers are spread evenly on a ring around the leader. Beyond four the radius
        // grows with their number, so eight stand at twice the spacing.
        angle += kTwoPi * static_cast<float>(i - 1) / static_cast<float>(o);
        if (static_cast<float>(o) / 4 > 1) radius = s * static_cast<float>(o) / 4;
      } else {
        angle += kTwoPi * static_cast<float>(i - 1);
      }
      x = lx + radius * std::cos(angle);
      z = lz + radius * std::sin(angle);
      return;
    }
    case 5:
      // All share the leader's position; the wide tolerance from FormationDistances lets them
      // wander around it.
      return;
    default: {
      const GroupMember& m = members[static_cast<std::size_t>(i)];
      x = lx + m.offsetX;
      z = lz + m.offsetZ;
      return;
    }
  }
}

// Must run before the creature AI, so that the targets set here take effect in the same tick;
// MoveGroupsAfterAI completes the tick afterwards.
void UpdateGroups() {
  if (!HasGroups() || devworld::IsFrozen()) return;
  GroupOperation operation;
  const TickTables tables;
  const float dt = g_gameTimeStep;
  Snapshot& snap = Positions();
  SlowDown& slow = GroupSlowDown();
  const int count = SlotCount();
  for (int i = 0; i < count; ++i) {
    const Character& c = Chars().m_characters[i];
    snap.x[i] = c.pos.x;
    snap.y[i] = c.pos.y;
    snap.z[i] = c.pos.z;
    snap.serial[i] = c.serial;
    slow.slowFlag[i] = false;
  }
  snap.count = count;
  std::vector<int> ids;
  // The ids are collected first because a step or a handler can add or disband groups. A group
  // added during the loop waits for the next tick.
  for (const Group* g : ListGroups()) ids.push_back(g->id);
  for (const int id : ids) {
    Group* g = FindGroup(id);
    if (!g) continue;
    const int dead = g->PruneMembers();
    if (!g->members.empty()) {
      g->moodTime += dt;
      g->alertCooldown = std::max(g->alertCooldown - dt, 0.0f);
      g->huntCooldownLeft = std::max(g->huntCooldownLeft - dt, 0.0f);
      for (GroupMember& m : g->members) {
        m.animCooldown = std::max(m.animCooldown - dt, 0.0f);
        m.biteCooldown = std::max(m.biteCooldown - dt, 0.0f);
      }
      g->ScanThreats(dead);
      // The scan can raise an alert, whose handlers may remove the group or its members. The mood
      // is read after this, so a new alert takes its step at once.
      g = FindGroup(id);
      if (g && !g->members.empty()) {
        switch (g->mood) {
          case 1:
            AlertStep(*g);
            break;
          case 2:
            g->FleeStep(dt);
            break;
          case 3:
            HuntStep(g, dt);
            break;
          case 4:
            FeedStep(*g, dt);
            break;
          default:
            CalmStep(g, dt);
            break;
        }
        // The references are taken last, so the next scan does not mistake the group's own changes
        // of fear and state for an alarm.
        if ((g = FindGroup(id)) != nullptr) g->TakeReferences();
      }
    }
    g = FindGroup(id);
    // An empty group that has an owner is kept; one without an owner is disbanded.
    if (g && g->members.empty() && g->owner < 0) DisbandGroup(id);
  }
}

void MoveGroupsAfterAI() {
  if (!HasGroups() || devworld::IsFrozen()) return;
  GroupOperation operation;
  const float dt = g_gameTimeStep;
  // Turning is limited to 2.5 radians a second, which is 0.05 for a tick of 0.02 seconds.
  const float maxTurn = 2.5f * dt;
  const Player* hunter = Hunter();
  const int possessed = devworld::GetPossessedCharacter();
  std::vector<int> ids;
  for (const Group* g : ListGroups()) ids.push_back(g->id);
  for (const int id : ids) {
    Group* g = FindGroup(id);
    // The group is tested on each pass because HoldBite can set it to null.
    for (std::size_t i = 0; g && i < g->members.size(); ++i) {
      GroupMember& m = g->members[i];
      if (!IsLiveCreature(m.index)) continue;
      Character& c = Chars().m_characters[m.index];
      if (!SameCreature(m, c)) continue;
      // An alarmed creature whose target lies within 2 of the hunter on both axes is chasing him
      // on its own; FleeStep then leaves it alone.
      m.ownChase = c.state != 0 && hunter && std::fabs(c.tgx - hunter->x) < 2 && std::fabs(c.tgz - hunter->z) < 2;
      if (m.biting) {
        if (!HoldBite(g, i, dt, maxTurn)) break;
      } else if (g->drive && Scripts::StockAIOff(m.index) && m.index != possessed) {
        DriveMember(m, c, dt, maxTurn);
      }
    }
  }
  SlowDown& slow = GroupSlowDown();
  const Snapshot& snap = Positions();
  // Every mark is cleared; only a creature that held its slot since the
  // snapshot is slowed.
  for (int i = 0; i < kSlots; ++i) {
    if (!slow.slowFlag[i]) continue;
    slow.slowFlag[i] = false;
    if (i >= snap.count || !IsLiveCreature(i)) continue;
    Character& c = Chars().m_characters[i];
    if (c.serial != snap.serial[i]) continue;
    const float f = slow.slowFactor[i];
    // The movement since the snapshot is scaled down: from 100 to 120 with a factor of 0.25, the
    // creature ends at 105. Its height must be read again for the new spot.
    c.pos.x = snap.x[i] + (c.pos.x - snap.x[i]) * f;
    c.pos.z = snap.z[i] + (c.pos.z - snap.z[i]) * f;
    c.pos.y = Terrain::GetInstance()->GetHeight(c.pos.x, c.pos.z);
  }
}

}  // namespace world3
