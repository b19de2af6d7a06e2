// What the group behaviour builds on: the threat scan of a calm group, the
// flight's way ahead, roaming points, steering around the avoided zones
// and the damage of a group's bite.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/World/GroupInternals.h"
#include "Port/World/Groups.h"

namespace world3 {

using namespace groupsys;

namespace {

// The z range is the x range negated and swapped, so z runs from -kMapMax to -kMapMin. The
// comparisons are strict: a point on the edge counts as outside, and so does a NaN coordinate.
bool InsideMapSquare(float x, float z) { return x > kMapMin && x < kMapMax && z > -kMapMax && z < -kMapMin; }

}  // namespace

// The causes are tried in a fixed order and the first one found wins, since each later block is
// skipped once cause is set. Moods 1, 2 and 3 already deal with a threat and return at once. A
// negative dead means that no member died.
void Group::ScanThreats(int dead) {
  if (mood == 1 || mood == 2 || mood == 3) return;
  int noticer = -1, threatIndex = -1;
  bool isHunter = false;
  const char* cause = nullptr;
  // The members' own alarm.
  for (const GroupMember& m : members) {
    const Character* c = SlotInUse(m.index);
    if (!c) continue;
    // The reference values come from TakeReferences, which UpdateGroups calls after the group's
    // step, so changes made by that step do not count. A state going from 1 to 2 is an alarm, one
    // going from 2 to 1 is not.
    const bool alarmed =
        c->afraid > m.refAfraid + 0.5f || (c->state != 0 && (m.refState == 0 || (m.refState != c->state && c->state > 1)));
    if (alarmed) {
      noticer = m.index;
      isHunter = true;
      cause = "hunter";
      break;
    }
  }
  // A member died.
  if (!cause && dead >= 0) {
    threatIndex = NearestHunterOfPrey(dead);
    // A death that no hunting group explains is put down to the hunter.
    isHunter = threatIndex < 0;
    noticer = dead;
    cause = "death";
  }
  // A predator of a developer fight is after a member.
  if (!cause && devworld::AreFightsOn()) {
    int predator = -1, fought = -1;
    if (FightOf(id, predator, fought) && IsLiveCreature(predator) && GroupOfCharacter(predator) != id &&
        GroupOfCharacter(fought) == id) {
      threatIndex = predator;
      noticer = fought;
      cause = "creature";
    }
  }
  // A hunting group is after a member.
  if (!cause) {
    for (const GroupMember& m : members) {
      const int hunter = NearestHunterOfPrey(m.index);
      if (hunter >= 0) {
        threatIndex = hunter;
        noticer = m.index;
        cause = "creature";
        break;
      }
    }
  }
  // A predator comes near.
  if (!cause) {
    // Just this last search is throttled, to one pass per half second. The causes above are tested
    // on every call.
    if (!(wary > 0)) return;
    scanTimer -= g_gameTimeStep;
    if (scanTimer > 0) return;
    scanTimer = 0.5f;
    if (members.empty()) return;
    float cx, cz;
    GetCentre(cx, cz);
    const int leader = members.front().index;
    const int leaderTeam = devworld::GetTeam(leader);
    const int count = std::min(Chars().m_charactersCount, kSlots);
    // The limit starts at wary and shrinks to the nearest predator so far, so one variable serves
    // as both range and minimum.
    float best = wary;
    for (int i = 0; i < count; ++i) {
      if (!IsLiveCreature(i)) continue;
      const Character& c = Chars().m_characters[i];
      if (!IsPredatorSpecies(c.cType) || devworld::IsHunterType(c.cType) || GroupOfCharacter(i) == id) continue;
      const int team = devworld::GetTeam(i);
      // Team 0 means no team here: two creatures that both have 0 can still be a threat to each
      // other.
      if (team != 0 && team == leaderTeam) continue;
      const float d = Distance(c.pos.x, c.pos.z, cx, cz);
      if (d < best) {
        best = d;
        threatIndex = i;
      }
    }
    if (threatIndex < 0) return;
    noticer = leader;
    cause = "creature";
  }
  if (sharedAlert) Alert(noticer, threatIndex, isHunter, cause);
}

void Group::FleeStep(float dt) {
  bool any = false;
  for (const GroupMember& m : members) any = any || SlotInUse(m.index);
  // No member stands anywhere: there is no centre to flee from.
  if (!any) return;
  float cx, cz;
  GetCentre(cx, cz);
  const Player* hunter = Hunter();
  // With no hunter the threat point is the origin, which does no harm: if the threat is the
  // hunter, the check further down calms the group before it walks anywhere.
  float tx = hunter ? hunter->x : 0, tz = hunter ? hunter->z : 0;
  if (!threatIsHunter) {
    if (IsLiveCreature(threat)) {
      tx = Chars().m_characters[threat].pos.x;
      tz = Chars().m_characters[threat].pos.z;
    } else {
      // A threat creature that is gone is replaced by the hunter, so the group keeps a point to
      // run from.
      threatIsHunter = true;
      threat = -1;
    }
  }
  const float vx = cx - tx, vz = cz - tz;
  const float dist = std::sqrt(vx * vx + vz * vz);
  if (dist > 1) {
    // Each call mixes nine parts of the old direction with one part of the new, so the herd swings
    // round instead of snapping. From (1, 0) with the threat now asking for (0, 1), the result is
    // (0.9, 0.1), a turn of about 6 degrees.
    fleeDirX = 0.9f * fleeDirX + 0.1f * vx / dist;
    fleeDirZ = 0.9f * fleeDirZ + 0.1f * vz / dist;
    const float length = std::sqrt(fleeDirX * fleeDirX + fleeDirZ * fleeDirZ);
    if (length > 0.01f) {
      fleeDirX /= length;
      fleeDirZ /= length;
    }
  }
  // While the threat is within 6000, the earliest end of the flight stays at least 3 seconds
  // ahead. Last near at mood time 10, the group can calm after 13.
  if (dist < 6000) fleeMinTime = std::max(fleeMinTime, moodTime + 3);
  if (dist > 6000 && moodTime > fleeMinTime) {
    Calm();
    return;
  }
  if (moodTime > 40 || (threatIsHunter && (!hunter || hunter->health <= 0))) {
    Calm();
    return;
  }
  const float h = std::atan2(fleeDirZ, fleeDirX);
  fleeReplanTimer -= dt;
  if (fleeReplanTimer <= 0) {
    fleeReplanTimer = 1;
    // A heading is free when four points, 700 to 2800 from the centre, are on the map, dry, not
    // too steep and outside the avoided zones.
    auto free = [&](float a) {
      const float ux = std::cos(a), uz = std::sin(a);
      for (int k = 1; k <= 4; ++k) {
        const float px = cx + static_cast<float>(k) * 700 * ux, pz = cz + static_cast<float>(k) * 700 * uz;
        if (!InsideMapSquare(px, pz) || IsWaterAt(px, pz) || TerrainSlopeAt(px, pz) > 1.2f || IsInAvoidZone(px, pz)) {
          return false;
        }
      }
      return true;
    };
    if (free(h)) {
      fleeTurn = 0;
    } else if (!(fleeTurn != 0 && free(h + fleeTurn))) {
      const float side = fleeTurn < 0 ? -1.0f : 1.0f;
      for (int e : {1, -1, 2, -2, 3, -3, 4, -4}) {
        // The steps are 25 degrees: 25, -25, 50, -50 and so on up to 100, mirrored when the last
        // turn was negative. If none is free, the old turn stays.
        const float turn = static_cast<float>(e) * 0.4363f * side;
        if (free(h + turn)) {
          fleeTurn = turn;
          break;
        }
      }
    }
  }
  const float heading = h + fleeTurn;
  const float ux = std::cos(heading), uz = std::sin(heading);
  for (const GroupMember& m : members) {
    if (m.ownChase || !IsGroupControllable(m.index)) continue;
    Character& c = Chars().m_characters[m.index];
    if (c.state == 0) c.state = 2;
    c.afraid = std::max(c.afraid, 1.5f);
    float gx = cx + 4000 * ux + 0.6f * m.offsetX;
    float gz = cz + 4000 * uz + 0.6f * m.offsetZ;
    const float ahead = (gx - c.pos.x) * ux + (gz - c.pos.z) * uz;
    // A member that runs ahead of the group would reach its goal or have it behind. One standing
    // 3500 ahead of the centre with no offset has 500 left, so its goal moves 1000 farther.
    if (ahead < 1500) {
      gx += (1500 - ahead) * ux;
      gz += (1500 - ahead) * uz;
    }
    SetWalkTarget(m.index, gx, gz, 600);
  }
}

// The callback for RandomPoints; user must point to a RoamPointRequest. A null group skips the
// zone test, and a minDistance of 0 accepts any distance.
bool IsGoodRoamPoint(float x, float z, void* user) {
  const RoamPointRequest& r = *static_cast<const RoamPointRequest*>(user);
  if (r.group && r.group->IsInAvoidZone(x, z)) return false;
  if (Distance(x, z, r.x, r.z) < r.minDistance) return false;
  return IsGoodPlace(Math::Vector3{x, 0, z}, r.type);
}

bool Group::FindRoamPoint(int character, const Zone* zone, float& x, float& z) const {
  const Character* c = SlotInUse(character);
  if (!c) return false;
  RoamPointRequest request;
  request.group = this;
  request.type = c->cType;
  request.x = c->pos.x;
  request.z = c->pos.z;
  request.minDistance = 1500;
  // The given zone gets 60 tries; after that a circle around the creature is used, whose points
  // may lie outside that zone. Callers must use x and z only when the result is true.
  if (zone && zone->RandomPoints(60, x, z, IsGoodRoamPoint, &request)) return true;
  Zone around;
  around.kind = kZoneCircle;
  around.x = c->pos.x;
  around.z = c->pos.z;
  around.radius = 8048;
  return around.RandomPoints(60, x, z, IsGoodRoamPoint, &request);
}

void Group::SteerAround(int character, float tx, float tz) const {
  const Character* c = SlotInUse(character);
  if (!c || !std::isfinite(tx) || !std::isfinite(tz)) return;
  if (avoid.empty()) {
    SetWalkTarget(character, tx, tz, 600);
    return;
  }
  const float rx = c->pos.x, rz = c->pos.z;
  // Leaving the avoided zone comes before the wanted target: the creature walks straight away from
  // the zone's centre, or along its look when it stands on the centre.
  if (const Zone* inside = AvoidZoneAt(rx, rz)) {
    float zx, zz;
    inside->GetCentre(zx, zz);
    float ux = rx - zx, uz = rz - zz;
    const float d = std::sqrt(ux * ux + uz * uz);
    if (d < 1 || !std::isfinite(d)) {
      LookVector(*c, ux, uz);
    } else {
      ux /= d;
      uz /= d;
    }
    SetWalkTarget(character, rx + 3000 * ux, rz + 3000 * uz, 600);
    return;
  }
  const float b = Distance(rx, rz, tx, tz);
  if (b < 300) {
    SetWalkTarget(character, tx, tz, 600);
    return;
  }
  // The corridor tested is at least 2500 long even for a nearer goal, and at most 4000: a goal
  // 1000 away gives 2500, one 9000 away gives 4000.
  const float length = std::clamp(b, 2500.0f, 4000.0f);
  const float alpha = std::atan2(tz - rz, tx - rx);
  auto blocked = [&](float beta) {
    const float ux = std::cos(beta), uz = std::sin(beta);
    for (float s = 300; s <= length; s += 300) {
      // Three points side by side make the corridor 1200 wide; (-uz, ux) is the direction across
      // it.
      for (float w : {-600.0f, 0.0f, 600.0f}) {
        if (IsInAvoidZone(rx + s * ux - w * uz, rz + s * uz + w * ux)) return true;
      }
    }
    return false;
  };
  if (!blocked(alpha)) {
    SetWalkTarget(character, tx, tz, 600);
    return;
  }
  const int side = GetDetourSide(character);
  float turns[10];
  for (int k = 1; k <= 5; ++k) {
    const float a = static_cast<float>(k) * 0.35f;
    // With a remembered side, all five turns on that side come first, so a creature rounding a
    // zone does not waver. Without one the sides alternate: 0.35, -0.35, 0.7, -0.7, up to 1.75
    // radians.
    if (side != 0) {
      turns[k - 1] = a * static_cast<float>(side);
      turns[k + 4] = -a * static_cast<float>(side);
    } else {
      turns[2 * k - 2] = a;
      turns[2 * k - 1] = -a;
    }
  }
  for (float turn : turns) {
    if (blocked(alpha + turn)) continue;
    SetDetourSide(character, turn > 0 ? 1 : -1);
    SetWalkTarget(character, rx + length * std::cos(alpha + turn), rz + length * std::sin(alpha + turn), 600);
    return;
  }
  // When all ten detours are blocked, the creature heads straight for its target.
  SetWalkTarget(character, tx, tz, 600);
}

void DamageCharacter(int attacker, int victim, float amount) {
  Character* v = SlotInUse(victim);
  if (!v || !(v->health > 0)) return;
  amount = ScriptHooks::OnCreatureDamage(attacker, victim, amount);
  // Health is tested again because the hook may itself have hurt or killed the victim.
  if (!(amount > 0) || !(v->health > 0)) return;
  const float left = v->health - std::min(v->health, amount);
  if (left <= 0) {
    // Health is zero before the kill hook runs, so its handlers see a dead creature.
    v->health = 0;
    ScriptHooks::OnKill(victim, attacker);
    std::fprintf(stderr, "world3: #%d killed #%d\n", attacker, victim);
  } else {
    v->health = left;
  }
}

}  // namespace world3
