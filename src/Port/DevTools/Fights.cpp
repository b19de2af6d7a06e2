// The once-a-frame brain of creature-versus-creature fights: the hunter
// kept whole, the life-cycle bookkeeping of deaths and vanished bodies,
// then who fights whom, when a fight is given up, the chaser table, the
// attack weights and overwhelmed flags, and each creature's fight mode
// (attack, charge, flank, flee, watch). It only decides: the creatures'
// own brains move them through the hunter decoy (Decoy.cpp). Also the
// fight setters and views built on the same rows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/ToolsInternal.h"
#include "Port/Scripts/ScriptHooks.h"

namespace devworld {
namespace {

// Either flag alone keeps a creature out, since Fights() rejects a profile that has any bit of
// this mask.
constexpr int kExcluded = kProfileFlyer | kProfileCannotDie;
constexpr float kScanInterval = 0.5f;
constexpr float kStuckCheck = 3;
// A hunter that moved less than this over one kStuckCheck period counts as stuck, provided it is
// also still far from its target.
constexpr float kStuckDistance = 200;
constexpr float kGiveUp = 15;
constexpr float kTeamlessReach = 12000;
constexpr float kTooFar = 16000;
constexpr float kNearThreat = 4096;
constexpr float kBadlyHurt = 0.35f;
constexpr float kCorneredCheck = 3;
// A fleeing prey has to widen the gap by this much within kCorneredCheck, or it turns and fights.
constexpr float kCorneredGain = 400;
constexpr float kFightBack = 6;
// Starts together with kFightBack and outlasts it by 3 seconds. In that remainder the prey watches
// or fights its own target instead of fleeing again at once.
constexpr float kFleeCooldown = 9;
constexpr float kOverwhelmedShare = 0.6f;

// The fight pass's scratch tables, rebuilt every frame.
struct Scratch {
  std::uint8_t overwhelmed[kMaxCharacters] = {};
  // FightStep runs before Pressure has worked out this frame's flags, so it reads this copy of the
  // previous frame's result.
  std::uint8_t overwhelmedLastFrame[kMaxCharacters] = {};
  float attackWeight[kMaxCharacters] = {};
  std::int32_t nearestAttacker[kMaxCharacters];
  // Slot 0 is a valid attacker, so "none" has to be -1 and zero initialisation will not do.
  Scratch() { std::fill(std::begin(nearestAttacker), std::end(nearestAttacker), -1); }
};
Scratch scratch;
// Fight modes were set and must be cleared once fights stop.
bool fightState = false;

CharactersManager* Characters() { return CharactersManager::GetInstance(); }
int SlotCount() { return std::clamp(Characters()->m_charactersCount, 0, kMaxCharacters); }
bool InRange(int index) { return index >= 0 && index < SlotCount(); }
Character& Slot(int index) { return Characters()->m_characters[index]; }
std::string Name(int index) { return GetSpeciesDisplayName(Slot(index).cType); }

// Measured on the ground plane only. Height is ignored, so all the reach constants above are
// horizontal distances.
float Distance(const Character& a, const Character& b) {
  const float dx = a.pos.x - b.pos.x, dz = a.pos.z - b.pos.z;
  return std::sqrt(dx * dx + dz * dz);
}
float Distance(int a, int b) { return Distance(Slot(a), Slot(b)); }

const FightProfile* ProfileOf(int index) { return FindFightProfile(Slot(index).cType); }
// Takes part in fights at all: a profile that neither flies nor cannot die.
bool Fights(const FightProfile* p) { return p && !(p->flags & kExcluded); }
// Stops at exactly zero, so callers can test a clock with "> 0" and it never builds up a negative
// debt.
float Down(float clock, float dt) { return std::max(clock - dt, 0.0f); }

// Makes the present position the new reference point for the stuck check. FightStep compares only
// the x and z parts with it.
void RestartStuckCheck(CharacterRow& row, const Character& c) {
  row.stuckClock = 0;
  row.stuckCheck[0] = c.pos.x;
  row.stuckCheck[1] = c.pos.y;
  row.stuckCheck[2] = c.pos.z;
}

// The life-cycle pass: jump clocks, the scripted attack count, and the
// death and body-removed events, raised after the walk in the order found.
void LifeCycle(float dt) {
  struct Event {
    int index;
    int kind;  // 0 death, 1 gone with the drop ship, 2 gone otherwise
  };
  // Hooks may change the slots, so events are collected first and raised once the walk over the
  // rows is finished.
  std::vector<Event> events;
  const int n = SlotCount();
  // Recounted from zero each frame. UpdateFights uses the result to decide whether the fight pass
  // has to run while fights are switched off.
  globals.scriptedAttackCount = 0;
  for (int i = 0; i < n; ++i) {
    CharacterRow& row = Rows[i];
    const Character& c = Slot(i);
    row.jumpClock = Down(row.jumpClock, dt);
    if (row.scriptedAttack && IsLivingCreature(i)) ++globals.scriptedAttackCount;
    // Clearing both last-frame flags means a removed row or a hunter type raises neither a death
    // nor a body event.
    if (row.removed || IsHunterType(c.cType)) {
      row.inUseLastFrame = row.aliveLastFrame = 0;
      continue;
    }
    if (!c.inUse) {
      // In use last frame and not now means the body has just vanished. A creature that vanishes
      // while alive gets this event only, not a death.
      if (row.inUseLastFrame) events.push_back({i, c.flags == 255 ? 1 : 2});
      row.aliveLastFrame = 0;
    } else if (c.health > 0) {
      // A flags value of 255 counts as a death even with health left. The line below clears
      // aliveLastFrame, and it stays 0 while flags remain 255, so the event is raised once.
      if (row.aliveLastFrame && c.flags == 255) {
        events.push_back({i, 0});
        row.aliveLastFrame = 0;
      } else if (!row.aliveLastFrame) {
        row.aliveLastFrame = c.flags != 255;
      }
    } else {
      // Raised only on the step from alive to dead. Later frames find aliveLastFrame at 0 and stay
      // silent.
      if (row.aliveLastFrame) events.push_back({i, 0});
      row.aliveLastFrame = 0;
    }
    row.inUseLastFrame = c.inUse;
  }
  for (const Event& e : events) {
    if (e.kind == 0) {
      ScriptHooks::OnDeath(e.index, Rows[e.index].killer);
      continue;
    }
    Character& c = Slot(e.index);
    // An earlier hook in this loop may have refilled or removed the slot. The event then no longer
    // describes what is in it.
    if (c.inUse || Rows[e.index].removed) continue;
    // Scripts read the body during the event.
    c.inUse = true;
    ScriptHooks::OnBodyRemoved(e.index, e.kind == 1 ? "ship" : "game");
    // inUseLastFrame was already stored as 0 during the walk, so lending the slot to the hook does
    // not raise the event again next frame.
    c.inUse = false;
  }
}

// The nearest candidate for i's next target, -1 for none: with a team,
// any creature of another team at any distance; without one, team-less
// creatures within reach, those that are no predators first.
int SearchTarget(int i) {
  const CharacterRow& row = Rows[i];
  const Character& c = Slot(i);
  // Non-predators and predators compete separately. Only the team-less branch fills bestPredator.
  int best = -1, bestPredator = -1;
  float bestDistance = 0, bestPredatorDistance = 0;
  for (int j = 0; j < SlotCount(); ++j) {
    if (j == i || !IsLivingCreature(j)) continue;
    // The creature given up on is passed over until giveUpClock runs out, otherwise the next scan
    // could pick the same unreachable target again.
    if (j == row.givenUpTarget && row.giveUpClock > 0) continue;
    const FightProfile* p = ProfileOf(j);
    if (!Fights(p)) continue;
    const int team = Rows[j].team;
    const float d = Distance(c, Slot(j));
    if (row.team != 0) {
      if (team == 0 || team == row.team) continue;
      if (best < 0 || d < bestDistance) {
        best = j;
        bestDistance = d;
      }
    } else {
      if (team != 0 || !(d < kTeamlessReach)) continue;
      if (!p->predator) {
        if (best < 0 || d < bestDistance) {
          best = j;
          bestDistance = d;
        }
      } else if (bestPredator < 0 || d < bestPredatorDistance) {
        bestPredator = j;
        bestPredatorDistance = d;
      }
    }
  }
  // A predator is returned only when nothing else qualified: a non-predator 11000 away wins over a
  // predator 500 away. On equal distance the lower slot wins, because the comparisons are strict.
  return best >= 0 ? best : bestPredator;
}

// One creature's part of the fight step.
void FightStep(int i, float dt) {
  CharacterRow& row = Rows[i];
  Character& c = Slot(i);
  // These four clocks run before any early return, so they also count down for the possessed
  // creature and for one held by a scripted attack.
  row.recoveryClock = Down(row.recoveryClock, dt);
  row.tailSwipeCooldown = Down(row.tailSwipeCooldown, dt);
  row.corneredClock = Down(row.corneredClock, dt);
  row.fleeCooldown = Down(row.fleeCooldown, dt);

  const bool living = IsLivingCreature(i);
  // The possessed creature gets no target from here. The pass only drops one that is no longer
  // living.
  if (i == globals.possessed) {
    if (row.target != -1 && !IsLivingCreature(row.target)) row.target = -1;
    return;
  }
  const FightProfile* profile = ProfileOf(i);
  // Comes before the check of globals.fights, so a scripted attack is carried on and ended
  // properly even while general fights are off.
  if (row.scriptedAttack) {
    const bool holds = living && ((Fights(profile) && IsLivingCreature(row.target)) || row.attacking);
    if (!holds) StopFight(i, living ? 0.3f : 0);
    return;
  }
  if (!globals.fights) return;
  // Without a team only predators go hunting; with a team, every creature whose profile passes
  // Fights() does, plant eaters included.
  const bool eligible = row.team == 0 ? profile && profile->predator : Fights(profile);
  if (!living || !eligible) {
    if (row.target != -1) StopFight(i, 0);
    return;
  }
  if (row.retargetDelay > 0) row.retargetDelay -= dt;
  if (row.giveUpClock > 0) row.giveUpClock -= dt;

  if (row.target != -1) {
    // A running attack is left to finish. Neither the stuck check nor the target checks below may
    // cut it short.
    if (row.attacking) return;
    const int t = row.target;
    // Mode 4 is flee, still the previous frame's choice because ChooseMode runs later. While a
    // creature flees, roars or is overwhelmed its stuck clock pauses, as standing still is then no
    // sign of a blocked path.
    if (IsLivingCreature(t) && row.fightMode != 4 && row.roarClock <= 0 && !scratch.overwhelmedLastFrame[i]) {
      row.stuckClock += dt;
      if (row.stuckClock >= kStuckCheck) {
        const float dx = c.pos.x - row.stuckCheck[0], dz = c.pos.z - row.stuckCheck[2];
        // The second test spares a creature that stands still because it has arrived. With scales
        // 1 and 1.5 the target must be more than (1 + 1.5) * 500 = 1250 away for the hunter to
        // count as stuck.
        if (std::sqrt(dx * dx + dz * dz) < kStuckDistance && Distance(i, t) > (c.scale + Slot(t).scale) * 500) {
          std::fprintf(stderr, "devworld: %s #%d is stuck, gives up on #%d for %.0f s\n", Name(i).c_str(), i, t,
                       static_cast<double>(kGiveUp));
          row.giveUpClock = kGiveUp;
          row.givenUpTarget = t;
          StopFight(i, 1);
        }
        RestartStuckCheck(row, c);
      }
    }
  }
  // Tested afresh because the stuck check above may just have ended the fight.
  if (row.target != -1) {
    const int t = row.target;
    bool goesOn = false;
    if (!IsLivingCreature(t)) {
      // The target's slot may lie beyond the present slot count, so InRange has to come before
      // Slot(t) is read.
      const bool dead = InRange(t) && Slot(t).health <= 0 && !Rows[t].removed;
      std::fprintf(stderr, "devworld: %s #%d: target #%d %s\n", Name(i).c_str(), i, t, dead ? "is dead" : "is gone");
      StopFight(i, !dead ? 0 : row.team != 0 ? 0.3f : 1);
    } else if (row.team == 0) {
      if (Distance(i, t) > kTooFar) {
        std::fprintf(stderr, "devworld: %s #%d: target #%d too far, gives up\n", Name(i).c_str(), i, t);
        StopFight(i, 0);
      } else if (Rows[t].team != 0) {
        // The target has joined a team, and a team-less hunter takes only team-less prey, as in
        // SearchTarget.
        StopFight(i, 0);
      } else {
        goesOn = true;
      }
    } else if (Rows[t].team == 0 || Rows[t].team == row.team) {
      // Teams can change during a fight. A target that has become team-less or a team mate is
      // dropped.
      StopFight(i, 0);
    } else {
      goesOn = true;
    }
    if (goesOn) return;
  }

  if (row.attacking || row.retargetDelay > 0) return;
  // The scan visits every slot for each idle creature, so it runs at most once per kScanInterval
  // rather than every frame.
  row.scanClock -= dt;
  if (row.scanClock > 0) return;
  row.scanClock = kScanInterval;
  const int t = SearchTarget(i);
  // Position and clock start afresh here, so time spent idle does not count towards being stuck on
  // the new target.
  RestartStuckCheck(row, c);
  row.flankReached = 0;
  row.flankClock = 0;
  if (t < 0) {
    row.target = -1;
    return;
  }
  row.target = t;
  std::string team;
  if (row.team != 0) team = " (team " + std::to_string(row.team) + ")";
  const bool first = !row.sighted;
  std::fprintf(stderr, "devworld: %s #%d%s hunts %s #%d (%.0f away)%s\n", Name(i).c_str(), i, team.c_str(),
               Name(t).c_str(), t, static_cast<double>(Distance(i, t)), first ? ", first sighting" : "");
  if (!first) return;
  row.sighted = 1;
  // The first sighting either leaves a charge pending or starts with a roar; later targets get
  // neither until SetFights clears sighted. The profile cannot be null here, because the
  // eligibility test has already returned in that case.
  if (profile->flags & kProfileAlertFirst)
    row.chargePending = 1;
  else
    StartRoar(i, t);
}

// The chaser table, the attack weights and the overwhelmed flags.
void Pressure() {
  const int n = SlotCount();
  for (int j = 0; j < n; ++j) {
    if (!IsLivingCreature(j)) continue;
    const int t = Rows[j].target;
    if (!IsLivingCreature(t)) continue;
    // Keeps the nearest living creature that targets t. This relies on UpdateFights having set the
    // whole table to -1 earlier in the frame.
    if (globals.chaser[t] == -1 || Distance(j, t) < Distance(globals.chaser[t], t)) globals.chaser[t] = j;
  }
  std::fill(scratch.attackWeight, scratch.attackWeight + n, 0.0f);
  std::fill(scratch.nearestAttacker, scratch.nearestAttacker + n, -1);
  for (int k = 0; k < n; ++k) {
    const int m = Rows[k].attackTarget;
    // Only creatures in the middle of an attack weigh on their victim. Merely hunting it adds
    // nothing.
    if (!IsLivingCreature(k) || !Rows[k].attacking || m < 0 || m >= n) continue;
    scratch.attackWeight[m] += GetBodyWeight(k);
    const int nearest = scratch.nearestAttacker[m];
    if (nearest == -1 || Distance(k, m) < Distance(nearest, m)) scratch.nearestAttacker[m] = k;
  }
  for (int l = 0; l < n; ++l) {
    const float w = scratch.attackWeight[l];
    // A body of weight 100 attacked by 30 and 35 is overwhelmed, since 65 reaches 0.6 * 100 = 60.
    // The w > 0 test keeps an unattacked creature of zero weight from being flagged.
    scratch.overwhelmed[l] = w > 0 && IsLivingCreature(l) && w >= kOverwhelmedShare * GetBodyWeight(l);
  }
}

// A prey's flight from its chaser, with the cornered check while the
// chaser stays close.
void Flee(int i, int chaser, bool badlyHurt, float dt) {
  CharacterRow& row = Rows[i];
  const Character& c = Slot(i);
  row.fightMode = 4;
  row.modeOpponent = chaser;
  const float d = Distance(i, chaser);
  row.nearThreat = badlyHurt || d < kNearThreat;
  // The first frame of a flight only records the starting distance that the cornered check later
  // compares with.
  if (!row.fleeing) {
    row.fleeing = 1;
    row.fleeClock = 0;
    row.fleeDistance = d;
    if (badlyHurt) {
      // badlyHurt is true only when maxHealth is above 0, so the division has a proper divisor.
      std::fprintf(stderr, "devworld: %s #%d flees from #%d (health %.0f%%)\n", Name(i).c_str(), i, chaser,
                   static_cast<double>(100 * c.health / row.maxHealth));
    }
    return;
  }
  // A healthy prey that has got clear keeps its clock where it stands. A badly hurt one is timed
  // at any distance.
  if (!badlyHurt && d >= kNearThreat) return;
  row.fleeClock += dt;
  if (row.fleeClock < kCorneredCheck) return;
  // Starting from 1000, a prey that is 1500 away after 3 seconds has gained enough and begins a
  // new period from 1500. At 1300 it is short of 1400 and counts as cornered.
  if (d >= row.fleeDistance + kCorneredGain || d >= kNearThreat) {
    row.fleeClock = 0;
    row.fleeDistance = d;
    return;
  }
  std::fprintf(stderr, "devworld: %s #%d is cornered by #%d, fights back\n", Name(i).c_str(), i, chaser);
  row.fleeing = 0;
  row.corneredBy = chaser;
  // ChooseMode tests this clock before anything else for a prey, so the stand lasts through the
  // following frames and not just this one.
  row.corneredClock = kFightBack;
  row.fleeCooldown = kFleeCooldown;
  // Replaces the flee mode set at the top, so the prey turns within the same frame.
  ChooseFightMode(i, chaser);
}

// The watch of a prey that may not or need not flee: it faces its chaser,
// or fights its own target.
void WatchOrFight(int i, int chaser) {
  CharacterRow& row = Rows[i];
  row.fleeing = 0;
  if (row.target != -1) {
    ChooseFightMode(i, row.target);
  } else {
    row.fightMode = 5;
    row.modeOpponent = chaser;
  }
}

void ChooseMode(int i, float dt) {
  CharacterRow& row = Rows[i];
  // The mode is worked out anew each frame. A creature for which no branch below applies ends with
  // mode 0 and no opponent.
  row.fightMode = 0;
  row.modeOpponent = -1;
  const FightProfile* profile = IsLivingCreature(i) && i != globals.possessed ? ProfileOf(i) : nullptr;
  if (!Fights(profile)) {
    row.fleeing = 0;
    return;
  }
  const int chaser = globals.chaser[i];
  const int attacker = scratch.nearestAttacker[i];
  if (profile->predator) {
    row.fleeing = 0;
    if (!scratch.overwhelmed[i] || attacker == -1) {
      // Its own target comes first; a predator with none turns on whoever is chasing it.
      const int opponent = row.target != -1 ? row.target : chaser;
      if (opponent != -1) ChooseFightMode(i, opponent);
      return;
    }
    const int back = row.fightBackTarget;
    // An overwhelmed predator stays with the attacker it has already turned on while that one
    // keeps attacking. Taking the nearest each frame could make it swing back and forth.
    if (!IsLivingCreature(back) || !Rows[back].attacking || Rows[back].attackTarget != i) row.fightBackTarget = attacker;
    row.flankReached = 1;
    ChooseFightMode(i, row.fightBackTarget);
    return;
  }
  if (row.corneredClock > 0 && IsLivingCreature(row.corneredBy)) {
    ChooseFightMode(i, row.corneredBy);
    row.fleeing = 0;
    return;
  }
  const Character& c = Slot(i);
  // Measured against the highest health recorded for the creature: with a maximum of 200, it is
  // badly hurt below 70.
  const bool badlyHurt = row.maxHealth > 0 && c.health < kBadlyHurt * row.maxHealth;
  if (chaser == -1) {
    row.fleeing = 0;
    if (row.target != -1) ChooseFightMode(i, row.target);
  } else if (row.fleeCooldown > 0) {
    WatchOrFight(i, chaser);
  } else if (!badlyHurt && row.target != -1) {
    row.fleeing = 0;
    ChooseFightMode(i, row.target);
  } else if (!badlyHurt && (profile->predator || profile->defends)) {
    WatchOrFight(i, chaser);
  } else {
    // Left for here are the badly hurt, whether or not they have a target, and healthy prey with
    // no target whose profile does not defend.
    Flee(i, chaser, badlyHurt, dt);
  }
}

}  // namespace

bool IsOverwhelmed(int index) { return index >= 0 && index < kMaxCharacters && scratch.overwhelmed[index]; }

void UpdateFights() {
  SyncRows();
  Player* hunter = Game::GetInstance()->player;
  // Refills a living hunter every frame. One whose health has already reached 0 is not brought
  // back.
  if ((globals.godMode || globals.possessed >= 0) && hunter && hunter->health > 0) hunter->health = kFullHunterHealth;

  const int n = SlotCount();
  for (int i = 0; i < n; ++i) {
    // The copy has to be taken before the next line clears the flag.
    scratch.overwhelmedLastFrame[i] = scratch.overwhelmed[i];
    scratch.overwhelmed[i] = 0;
    globals.chaser[i] = -1;
    scratch.nearestAttacker[i] = -1;
    // Records the highest health seen while living, which ChooseMode uses as the full value for
    // its badly-hurt share.
    if (IsLivingCreature(i)) Rows[i].maxHealth = std::max(Rows[i].maxHealth, Slot(i).health);
  }

  if (globals.possessed >= 0 && !IsLivingCreature(globals.possessed)) {
    std::fprintf(stderr, "devworld: the possessed creature #%d died\n", globals.possessed);
    Unpossess();
  }

  const float dt = g_gameTimeStep;
  // Runs even with fights off or frozen, so scripts still get their events. It also has to come
  // before the next test, which reads the scripted attack count it makes.
  LifeCycle(dt);

  if (!globals.fights && globals.scriptedAttackCount == 0) {
    if (fightState) {
      for (int i = 0; i < SlotCount(); ++i) {
        Rows[i].fightMode = 0;
        Rows[i].modeOpponent = -1;
      }
      fightState = false;
    }
    return;
  }
  if (globals.frozen) return;

  // A hook of the life-cycle pass may have changed the slots.
  const int count = SlotCount();
  // The order matters: all targets are settled first, Pressure then derives chasers and attack
  // weights from them, and only then can ChooseMode read complete tables.
  for (int i = 0; i < count; ++i) FightStep(i, dt);
  Pressure();
  for (int i = 0; i < count; ++i) ChooseMode(i, dt);
  fightState = true;
}

void SetFights(bool on) {
  if (on == globals.fights) return;
  globals.fights = on;
  if (on) {
    // Every creature greets its first target again after fights are switched back on.
    for (CharacterRow& row : Rows) row.sighted = 0;
  } else {
    EndAllFights();
  }
  std::fprintf(stderr, "devworld: fights %s\n", on ? "on" : "off");
}

bool HasFightState(int index) {
  if (index < 0 || index >= kMaxCharacters) return false;
  return Rows[index].fightMode != 0 || Rows[index].drivingAI;
}

const char* GetIntentName(int index) {
  if (index < 0 || index >= kMaxCharacters) return nullptr;
  static const char* const kNames[] = {"attack", "charge", "flank", "flee", "watch"};
  const int mode = Rows[index].fightMode;
  // Mode 0 means no intent and gives null, so modes 1 to 5 map to entries 0 to 4.
  return mode >= 1 && mode <= 5 ? kNames[mode - 1] : nullptr;
}

std::vector<LivingCreature> ListLivingCreatures() {
  SyncRows();
  const Player* hunter = Game::GetInstance()->player;
  std::vector<LivingCreature> list;
  for (int i = 0; i < SlotCount(); ++i) {
    if (!IsLivingCreature(i)) continue;
    const Character& c = Slot(i);
    const CharacterRow& row = Rows[i];
    LivingCreature e;
    e.index = i;
    e.type = c.cType;
    e.health = c.health;
    if (hunter) {
      const float dx = c.pos.x - hunter->x, dz = c.pos.z - hunter->z;
      e.distance = std::sqrt(dx * dx + dz * dz);
    }
    e.target = row.target;
    e.attacking = row.attacking || row.ramming;
    e.team = row.team;
    list.push_back(e);
  }
  // The stable sort keeps creatures at equal distance in slot order.
  std::stable_sort(list.begin(), list.end(),
                   [](const LivingCreature& a, const LivingCreature& b) { return a.distance < b.distance; });
  return list;
}

int GetChaser(int index) {
  if (!globals.fights && globals.scriptedAttackCount <= 0) return -1;
  if (!IsLivingCreature(index)) return -1;
  const int chaser = globals.chaser[index];
  // The table dates from the last fight pass, and the chaser may have died since, so it is checked
  // again.
  return IsLivingCreature(chaser) ? chaser : -1;
}

}  // namespace devworld
