// The hunter decoy around a creature's AI step. The species brains know
// one enemy, the hunter: before the step the hunter record moves to a
// point chosen from the creature's fight mode, so that its own brain
// chases, attacks or flees from it; after the step the real values come
// back and the fight work the brain cannot do follows (the overwhelmed
// hold, the script factors, rams, turning to the opponent, tail swipes,
// the running attack). Outside one creature's step the hunter record holds
// the real values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "Game/AI/Ai.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/ToolsInternal.h"
#include "Port/Scripts/ScriptHooks.h"

namespace devworld {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kMax = std::numeric_limits<float>::max();
// The playable square's inside, where a scaled step is held.
constexpr float kMapLow = 1025, kMapHigh = 261119;

CharactersManager* Characters() { return CharactersManager::GetInstance(); }
// Loops over slots also index Rows, which has kMaxCharacters entries, so a count outside 0 to 1024
// is cut to fit both.
int SlotCount() { return std::clamp(Characters()->m_charactersCount, 0, kMaxCharacters); }
bool InRange(int index) { return index >= 0 && index < SlotCount(); }
Character& Slot(int index) { return Characters()->m_characters[index]; }
std::string Name(int index) { return GetSpeciesDisplayName(Slot(index).cType); }
bool SecondGame() { return Port::GetCurrentGame() == 1; }

// Measured on the ground plane; a difference in height does not count.
float Distance(const Character& a, const Character& b) {
  const float dx = a.pos.x - b.pos.x, dz = a.pos.z - b.pos.z;
  return std::sqrt(dx * dx + dz * dz);
}
// A type outside the table counts as having no animations, which makes the range checks built on
// this count fail instead of reading past the table.
int AnimationCount(const Character& c) {
  if (c.cType < 0 || c.cType >= kMaxCharacterTypes) return 0;
  return std::clamp(Characters()->m_characterInfos[c.cType].aniCount, 0, kMaxCharacterAnimations);
}
float AnimationLength(const Character& c, int animation) {
  if (animation < 0 || animation >= AnimationCount(c)) return 0;
  return Characters()->m_characterInfos[c.cType].animations[animation].length;
}
bool Attacks(const FightProfile* p) { return p && (p->predator || p->defends); }

void PlaceHunter(Player& hunter, float x, float y, float z) {
  hunter.x = x;
  hunter.y = y;
  hunter.z = z;
}

void LoadReal(Player& hunter) {
  const HunterDecoy& d = globals.decoy;
  PlaceHunter(hunter, d.realXY[0], d.realXY[1], d.realZ);
  hunter.health = d.realHealth;
  hunter.observer = d.realObserver;
}

// The decoy of the step ends: the real values back unless they are in
// place already.
void Undo() {
  HunterDecoy& d = globals.decoy;
  if (!d.active) return;
  Player* hunter = Game::GetInstance()->player;
  // While the real values are in place the record may have changed since they were saved, so it is
  // left as it stands.
  if (hunter && !d.realInPlace) LoadReal(*hunter);
  d.active = 0;
  d.realInPlace = 0;
}

// The victim in front of an attacker in reach of its bite: among those it
// fights or that fight it, the nearest to its mouth in units of their
// reach; -1 for none.
int VictimInFront(int i, const Math::Vector3& mouth, float m) {
  const Character& c = Slot(i);
  const CharacterRow& row = Rows[i];
  int best = -1;
  // Starting at 1 rules out anything beyond reach. With both scales 1 and m = 1 the reach is 500:
  // a creature 400 from the mouth scores 0.8 and qualifies, one at 600 scores 1.2 and does not.
  // With m = 1.4 the reach is 700 and the second also qualifies, at about 0.86.
  float bestRatio = 1;
  for (int j = 0; j < SlotCount(); ++j) {
    if (j == i || !IsLivingCreature(j)) continue;
    const CharacterRow& other = Rows[j];
    // The mode's opponent is a candidate unconditionally; bystanders count only when they target
    // this creature or are attacking it.
    if (j != row.modeOpponent && other.target != i && !(other.attacking && other.attackTarget == i)) continue;
    const Character& v = Slot(j);
    const float dx = v.pos.x - mouth.x, dz = v.pos.z - mouth.z;
    const float ratio = std::sqrt(dx * dx + dz * dz) / ((c.scale + v.scale) * 250 * m);
    if (ratio < bestRatio) {
      best = j;
      bestRatio = ratio;
    }
  }
  return best;
}

// The alarm of a creature a fight drives: its state and fear, the charge
// clock after a first sighting, and in the second game its walk target.
void Alarm(int i, Character& c, const FightProfile* profile, const Player& hunter, float dt) {
  CharacterRow& row = Rows[i];
  const int mode = row.fightMode;
  if (row.chargePending) {
    row.chargePending = 0;
    row.chargeClock = 6;
    c.state = 2;
  } else {
    const int s = c.state;
    // After a first sighting the state stays at 2 or above until 6 units of game time have run
    // out; the following call then drops it to 1 through the branch below.
    if (row.chargeClock > 0 && s >= 2) {
      row.chargeClock -= dt;
    } else if (s != 1) {
      row.chargeClock = 0;
      c.state = 1;
      const int run = profile ? profile->run : 0;
      const bool moving = profile && (c.phase == profile->walk || c.phase == run || c.phase == profile->kill ||
                                      c.phase == profile->jump);
      // The run animation is started only out of state 0, and not when a walk, run, kill or jump
      // animation is already playing.
      if (s == 0 && !(c.flags & 0x10000) && !moving) SetAnimation(&c, run);
    }
  }
  if (SecondGame()) {
    if (mode == 2 || mode == 4) {
      const Character& o = Slot(row.modeOpponent);
      if (mode == 2) {
        c.tgx = o.pos.x;
        c.tgz = o.pos.z;
      } else {
        // The flight target lies about 2048 units away on the side opposite the opponent: at
        // distance 1023 the factor is 2, giving a point 2046 units off. The added 1 keeps the
        // division valid when both stand on the same spot.
        const float f = 2048 / (Distance(c, o) + 1);
        c.tgx = c.pos.x + (c.pos.x - o.pos.x) * f;
        c.tgz = c.pos.z + (c.pos.z - o.pos.z) * f;
      }
    } else {
      c.tgx = hunter.x;
      c.tgz = hunter.z;
    }
    c.targetTime = 0;
  }
  // Fear is only raised here; a higher value already set stays.
  c.afraid = std::max(c.afraid, mode == 4 ? 4.0f : 10.0f);
  row.drivingAI = 1;
}

// Moves the hunter record to the creature's decoy point.
void PlaceDecoy(int i, Character& c, Player& hunter, float dt) {
  HunterDecoy& d = globals.decoy;
  CharacterRow& row = Rows[i];
  // This save must come before any change to the record, and no older decoy may still be active,
  // or decoy values would be stored as the real ones.
  d.realXY[0] = hunter.x;
  d.realXY[1] = hunter.y;
  d.realZ = hunter.z;
  d.realHealth = hunter.health;
  d.realObserver = hunter.observer;
  d.active = 1;
  d.creature = i;
  d.target = -1;
  d.hold = IsOverwhelmed(i);
  d.nearThreat = 0;
  d.realInPlace = 0;
  // UpdateRams measures the step's movement from this position to cancel it under hold or shorten
  // it near a threat.
  d.creatureXY[0] = c.pos.x;
  d.creatureXY[1] = c.pos.y;
  d.creatureZ = c.pos.z;
  hunter.observer = 0;
  // With an opponent the brain sees a hunter with at least 1 health, even if the real one has
  // none; mode 0 overrides this with zero below.
  hunter.health = std::max(1.0f, hunter.health);

  const int o = row.modeOpponent;
  // A mode whose opponent index is out of range falls back to no mode, so Slot(o) below is reached
  // only with a valid index.
  const int mode = InRange(o) ? row.fightMode : 0;
  const FightProfile* profile = FindFightProfile(c.cType);
  if (mode == 0) {
    // Without a fight the hunter is put 100000 units behind the creature's back with no health,
    // and the alarm step is skipped.
    PlaceHunter(hunter, c.pos.x - 100000 * c.lookx, hunter.y, c.pos.z - 100000 * c.lookz);
    hunter.health = 0;
    d.hold = 0;
    return;
  }
  const Character& opponent = Slot(o);
  const float dist = Distance(c, opponent);
  // The fraction f runs along the line from the creature to its opponent: 0 is the creature, 1 the
  // opponent, and a negative value lies behind the creature.
  auto along = [&](float f) {
    PlaceHunter(hunter, c.pos.x + (opponent.pos.x - c.pos.x) * f, c.pos.y, c.pos.z + (opponent.pos.z - c.pos.z) * f);
  };
  switch (mode) {
    case 1: {
      d.target = o;
      PlaceHunter(hunter, opponent.pos.x, opponent.pos.y, opponent.pos.z);
      const float range = profile ? profile->pursuitRange : kMax;
      if (dist <= 0.9f * range) {
        if (row.recoveryClock <= 0 && Attacks(profile)) {
          const float reach = ComputeAttackReach(i);
          const Math::Vector3 mouth{c.pos.x + c.lookx * reach, c.pos.y, c.pos.z + c.lookz * reach};
          // A held creature gets 40 percent more reach, since its position is put back after the
          // step and it cannot close the gap itself.
          const int victim = VictimInFront(i, mouth, d.hold ? 1.4f : 1.0f);
          if (victim >= 0) {
            // The decoy goes to the mouth rather than to the victim, and the victim recorded may
            // be a different creature from the mode's opponent.
            PlaceHunter(hunter, mouth.x, c.pos.y + 140, mouth.z);
            d.target = victim;
          }
        }
        // During recovery the decoy keeps its ground position, and so its direction, but hangs
        // 5000 units higher.
        if (row.recoveryClock > 0) hunter.y += 5000;
      } else {
        // Far opponents are replaced by a bare point in the same direction, just under 0.8 of the
        // pursuit range away. With range 1000 and distance 1999, f is 0.4 and the point lies about
        // 800 units off.
        along(0.8f * range / (dist + 1));
        d.target = -1;
      }
      break;
    }
    case 2:
      if (SecondGame())
        PlaceHunter(hunter, opponent.pos.x, opponent.pos.y, opponent.pos.z);
      else
        along(-3000 / (dist + 1));
      break;
    case 4:
      // The decoy is about 6000 or 16000 units away on the opponent's side, whatever the real
      // distance. Without a near threat the alarm is skipped.
      along((SecondGame() ? 16000 : 6000) / (dist + 1));
      d.nearThreat = row.nearThreat;
      if (!row.nearThreat) return;
      break;
    case 3:
      PlaceHunter(hunter, row.flankPoint[0], row.flankPoint[1], row.flankPoint[2]);
      break;
    default:
      d.target = o;
      PlaceHunter(hunter, opponent.pos.x, opponent.pos.y, opponent.pos.z);
      return;
  }
  Alarm(i, c, profile, hunter, dt);
}

void TakeSnapshot(CharacterRow& row, const Character& c) {
  // The fourth factor, armor, plays no part in scaling a step. Since this runs after PlaceDecoy,
  // the snapshot holds the animation that Alarm may just have set.
  if (row.factors[0] == 1.0f && row.factors[1] == 1.0f && row.factors[2] == 1.0f) {
    row.scaledThisFrame = 0;
    return;
  }
  row.scaledThisFrame = 1;
  row.snapshot[0] = c.pos.x;
  row.snapshot[1] = c.pos.y;
  row.snapshot[2] = c.pos.z;
  row.snapshot[3] = c.alpha;
  row.snapshot[4] = c.fTime;
  row.snapshotAnimation = c.phase;
}

// The step scaled by the script factors of motion, turning and animation.
void ScaleStep(int i, Character& c) {
  CharacterRow& row = Rows[i];
  const float* f = row.factors;
  const float* s = row.snapshot;
  if (f[0] != 1 && c.health > 0) {
    // A scaled step never leaves the playable square.
    auto scaled = [&](float before, float now) {
      // Only the step's change is scaled: from 5000 to 5010 with factor 0.5 gives 5005. A result
      // that is not finite leaves the old coordinate.
      const float v = before + (now - before) * f[0];
      return std::isfinite(v) ? v : before;
    };
    c.pos.x = std::clamp(scaled(s[0], c.pos.x), kMapLow, kMapHigh);
    c.pos.z = std::clamp(scaled(s[2], c.pos.z), -kMapHigh, -kMapLow);
    const FightProfile* profile = FindFightProfile(c.cType);
    if (profile && (profile->flags & kProfileFlyer))
      c.pos.y = scaled(s[1], c.pos.y);
    else
      c.pos.y = Terrain::GetInstance()->GetHeight(c.pos.x, c.pos.z);
  }
  if (f[1] != 1 && c.health > 0) {
    // The remainder yields the shorter turn across the wrap. From 6.2 to 0.1 is a turn of about
    // 0.183, not -6.1; factor 2 then gives about 6.566, which the next line folds to 0.283.
    const float h = std::remainder(c.alpha - s[3], kTwoPi);
    const float alpha = std::remainder(f[1] * h + s[3] - kPi, kTwoPi) + kPi;
    if (std::isfinite(alpha)) {
      c.alpha = alpha;
      // The look vector must follow the heading, as reach and facing tests read it.
      c.lookx = std::cos(alpha);
      c.lookz = std::sin(alpha);
    }
  }
  // If the animation changed or its time wrapped, the difference is not the time played in this
  // step, so it is left unscaled.
  if (f[2] != 1 && c.phase == row.snapshotAnimation && c.phase >= 0 && c.phase < AnimationCount(c) &&
      c.fTime >= s[4]) {
    c.fTime = s[4] + (c.fTime - s[4]) * f[2];
    const float length = AnimationLength(c, c.phase);
    if (length > 0) WrapAnimationTime(c.fTime, length);
  }
}

// A charging creature rams its opponent while in reach; one line a ram.
void Ram(int i, const Character& c, const FightProfile* profile, float dt) {
  CharacterRow& row = Rows[i];
  if (row.fightMode != 2 || Attacks(profile)) {
    row.ramming = 0;
    return;
  }
  const int o = row.modeOpponent;
  if (!IsLivingCreature(o)) {
    row.ramming = 0;
    return;
  }
  Character& victim = Slot(o);
  auto end = [&] {
    row.ramming = 0;
    std::fprintf(stderr, "devworld: %s #%d rammed %s #%d for %.1f, its health %.1f\n", Name(i).c_str(), i,
                 Name(o).c_str(), o, static_cast<double>(row.attackDamage), static_cast<double>(victim.health));
  };
  if (Distance(c, victim) <= (c.scale + victim.scale) * 180) {
    if (!row.ramming) {
      row.ramming = 1;
      row.attackDamage = 0;
    }
    DealDamage(i, o, GetBiteDamage(i) * dt);
    // The ram is closed here because on the next step a dead victim fails the living check above,
    // which ends the ram without a line.
    if (victim.health <= 0) end();
  } else if (row.ramming) {
    end();
  }
}

}  // namespace

bool UpdatePossessed(int i) {
  // A decoy left over from an earlier step must go first, or PlaceDecoy would save its values as
  // the hunter's.
  Undo();
  if (i == globals.possessed) {
    StepPossessed(i);
    return false;
  }
  if (i < 0 || i >= kMaxCharacters) return true;
  Character& c = Slot(i);
  CharacterRow& row = Rows[i];
  if (globals.frozen && !IsHunterType(c.cType) && c.phase >= 0) {
    row.scaledThisFrame = 0;
    return false;
  }
  Player* hunter = Game::GetInstance()->player;
  if (hunter && IsLivingCreature(i)) {
    const float dt = g_gameTimeStep;
    if (c.phase >= 0 && (c.prevPhase < 0 || c.prevPhase >= AnimationCount(c))) c.prevPhase = c.phase;
    if (row.roarClock > 0) {
      row.roarClock -= dt;
      AdvanceAnimation(&c, dt, true);
      if (InRange(row.roarTarget)) {
        const Character& t = Slot(row.roarTarget);
        TurnToward(&c, std::atan2(t.pos.z - c.pos.z, t.pos.x - c.pos.x), 2.5f * dt);
      }
      // The roar's last step still returns false; the brain takes over again on the next one.
      if (row.roarClock <= 0) {
        row.roarClock = 0;
        const FightProfile* profile = FindFightProfile(c.cType);
        SetAnimation(&c, profile ? profile->run : 0);
      }
      row.scaledThisFrame = 0;
      return false;
    }
    if (globals.invisible || globals.possessed >= 0 || row.fightMode != 0 || row.scriptControlled)
      PlaceDecoy(i, c, *hunter, dt);
  }
  TakeSnapshot(row, c);
  return true;
}

void UpdateRams(int i) {
  if (i < 0 || i >= kMaxCharacters) return;
  Character& c = Slot(i);
  CharacterRow& row = Rows[i];
  HunterDecoy& d = globals.decoy;
  if (d.active && d.creature == i) {
    // Undo clears only the two state flags, so hold, nearThreat and the saved creature position
    // can still be read below.
    Undo();
    if (c.health > 0) {
      if (d.hold) {
        c.pos = {d.creatureXY[0], d.creatureXY[1], d.creatureZ};
        c.velocity = 0;
      } else if (d.nearThreat) {
        // Near a threat 65 percent of the movement remains: a step of 100 units becomes 65.
        c.pos.x = d.creatureXY[0] + (c.pos.x - d.creatureXY[0]) * 0.65f;
        c.pos.y = d.creatureXY[1] + (c.pos.y - d.creatureXY[1]) * 0.65f;
        c.pos.z = d.creatureZ + (c.pos.z - d.creatureZ) * 0.65f;
      }
    }
  }
  if (row.scaledThisFrame) {
    row.scaledThisFrame = 0;
    // Scaling follows the hold and the slowing: a held creature has no change left to scale, and a
    // slowed step of 65 units with factor 2 becomes 130.
    ScaleStep(i, c);
  }
  // The hook also runs for dead creatures, and health is tested after it, so a creature that dies
  // in the hook stops here.
  ScriptHooks::AfterCreatureAI(i);
  if (c.health <= 0) {
    row.attacking = 0;
    row.ramming = 0;
    row.attackTarget = -1;
    return;
  }
  const float dt = g_gameTimeStep;
  const FightProfile* profile = FindFightProfile(c.cType);
  if (!globals.fights && globals.scriptedAttackCount == 0) {
    row.ramming = 0;
  } else {
    Ram(i, c, profile, dt);
    const int o = row.modeOpponent;
    if (row.fightMode == 1 && !row.attacking && IsLivingCreature(o) && Attacks(profile)) {
      const Character& t = Slot(o);
      const float dx = t.pos.x - c.pos.x, dz = t.pos.z - c.pos.z;
      const float dist = std::sqrt(dx * dx + dz * dz) + 1;
      // Within 500 units times the summed scales, a creature facing more than about 45 degrees
      // away turns toward its opponent and loses a tenth of its velocity each step.
      if (dist < (c.scale + t.scale) * 500 && (c.lookx * dx + c.lookz * dz) / dist < 0.7f) {
        TurnToward(&c, std::atan2(dz, dx), 2.2f * dt);
        c.velocity *= 0.9f;
      }
    }
    if (profile && profile->attackStyle == 2) TailSwipe(i, false);
  }
  // A running attack goes on even when fights are off and no scripted attack is counted.
  if (row.attacking) UpdateAttack(i, dt);
}

void EndPossessedTurn(int i) {
  if (i < 0 || i >= kMaxCharacters) return;
  // Clearing the flag keeps a later UpdateRams from scaling against an old snapshot.
  Rows[i].scaledThisFrame = 0;
  if (globals.decoy.active && globals.decoy.creature == i) Undo();
}

void RestoreHunter() { Undo(); }

void SwapHunterWithPossessed(int i, bool real) {
  HunterDecoy& d = globals.decoy;
  // A repeated call with the same value must do nothing, since it would save one set of values
  // over the other.
  if (!d.active || d.creature != i || real == (d.realInPlace != 0)) return;
  Player* hunter = Game::GetInstance()->player;
  if (!hunter) return;
  if (real) {
    d.decoyXY[0] = hunter->x;
    d.decoyXY[1] = hunter->y;
    d.decoyZ = hunter->z;
    d.decoyHealth = hunter->health;
    d.decoyObserver = hunter->observer;
    LoadReal(*hunter);
  } else {
    // The real values are read afresh, so changes made to the hunter while they were in place
    // survive the return of the decoy.
    d.realXY[0] = hunter->x;
    d.realXY[1] = hunter->y;
    d.realZ = hunter->z;
    d.realHealth = hunter->health;
    d.realObserver = hunter->observer;
    PlaceHunter(*hunter, d.decoyXY[0], d.decoyXY[1], d.decoyZ);
    hunter->health = d.decoyHealth;
    hunter->observer = d.decoyObserver;
  }
  d.realInPlace = real;
}

bool IsHunterViewActive(int i) {
  const HunterDecoy& d = globals.decoy;
  // With no decoy active, or one belonging to another creature, the answer is true.
  if (!d.active || d.creature != i) return true;
  return d.realInPlace != 0;
}

}  // namespace devworld
