// What one creature does to another: an attack with its timing and damage,
// a bite, a tail swipe, a jump, a roar, a knock-back, a script's order to
// attack, the choice of a fight mode; and a creature's kill of the hunter
// taken over while god mode, possession, a script or the creature's own
// switch says so.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Game/AI/Ai.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/ScriptHooks.h"

namespace devworld {
namespace {

constexpr float kScaleFactor = 1.1636363f;  // 64 / 55
constexpr float kTwoPi = 6.2831855f;

CharactersManager* Characters() { return CharactersManager::GetInstance(); }
// The stored count is limited to the size of the array, so a loop up to SlotCount can index both
// the characters and Rows without a further test.
int SlotCount() { return std::clamp(Characters()->m_charactersCount, 0, kMaxCharacters); }
// Tells only that the index fits the arrays. The slot may still be empty or hold a dead creature,
// which is what IsLivingCreature is asked about.
bool InRowRange(int index) { return index >= 0 && index < kMaxCharacters; }
Character& Slot(int index) { return Characters()->m_characters[index]; }

// Null for a type outside the table. Callers then go on with neutral numbers, such as a size
// factor of 1 or a mass of 0.
const CharacterInfo* InfoOf(const Character& c) {
  return c.cType >= 0 && c.cType < kMaxCharacterTypes ? &Characters()->m_characterInfos[c.cType] : nullptr;
}
int AnimationCount(const Character& c) {
  const CharacterInfo* info = InfoOf(c);
  return info ? std::clamp(info->aniCount, 0, kMaxCharacterAnimations) : 0;
}
// Also false when the type is unknown, since the count is 0 then. A true answer therefore means
// that InfoOf is not null, which AnimationLength and StartRoar build on.
bool IsAnimationOf(const Character& c, int animation) { return animation >= 0 && animation < AnimationCount(c); }
float AnimationLength(const Character& c, int animation) {
  return IsAnimationOf(c, animation) ? InfoOf(c)->animations[animation].length : 0;
}
bool Swimming(const Character& c) { return (c.flags & 0x10000) != 0; }

// Leaves out the height, so a creature up a slope counts as being as near as one on the flat.
float FlatDistance(const Math::Vector3& a, const Math::Vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

std::string Name(int index) { return DescribeSpecies(Slot(index).cType); }

// The attack of the hunter without harm: the attack animation, once a line.
void HarmlessAttack(int index, const Character& c) {
  // The hunter can be attacked frame after frame; the test keeps the animation from starting anew
  // and the line from repeating. Any negative target means no damage. The value -2 differs from -1
  // only in EndAttack, where it still brings the pause after the attack.
  if (Rows[index].attacking) return;
  StartAttack(index, -2, c.phase, CurrentAiFrame().startPhase);
  std::fprintf(stderr, "devworld: %s #%d attacks the hunter (no damage)\n", Name(index).c_str(), index);
}

// The attack animation alone, no line.
void AttackAnimation(int index, const Character& c) {
  if (!Rows[index].attacking) StartAttack(index, -2, c.phase, CurrentAiFrame().startPhase);
}

}  // namespace

float GetSizeFactor(int index) {
  if (!InRowRange(index)) return 1;
  const Character& c = Slot(index);
  const CharacterInfo* info = InfoOf(c);
  if (!info) return 1;
  const float mean = (info->scale0 + 0.5f * info->scaleA) * kScaleFactor;
  // Written as a negation so that a NaN ends here too, not just 0 and less.
  if (!(mean > 0)) return 1;
  const float f = c.scale / mean;
  return f < 0.2f ? 0.2f : f > 5 ? 5 : f;
}

// Weight grows with the cube of the size: 5 tons at a factor of 1.2 make 5 * 1.728 = 8.64. The
// floor of 0.01 keeps it above 0 for a valid index.
float GetBodyWeight(int index) {
  if (!InRowRange(index)) return 0;
  const CharacterInfo* info = InfoOf(Slot(index));
  const float f = GetSizeFactor(index);
  return std::max(info ? info->mass : 0.0f, 0.01f) * f * f * f;
}

// The damage for one second of attack. A mass of 4.5 at average size gives 6; attack style 4
// raises that to 7.8. The size counts with the power 1.5, less steeply than for the weight.
float GetBiteDamage(int index) {
  if (!InRowRange(index)) return 0;
  const Character& c = Slot(index);
  const CharacterInfo* info = InfoOf(c);
  const float damage = (1.5f + (info ? info->mass : 0.0f)) * std::pow(GetSizeFactor(index), 1.5f);
  const FightProfile* profile = FindFightProfile(c.cType);
  return profile && profile->attackStyle == 4 ? damage * 1.3f : damage;
}

// The species' own reach goes first, then 108 for predators, both times the scale. The fallback of
// 64 is not scaled.
float ComputeAttackReach(int index) {
  if (!InRowRange(index)) return 64;
  const Character& c = Slot(index);
  const FightProfile* profile = FindFightProfile(c.cType);
  if (profile && profile->reach > 0) return profile->reach * c.scale;
  if (profile && profile->predator) return 108 * c.scale;
  return 64;
}

float GetAttackReach(int index) { return ComputeAttackReach(index); }

// A looser test than ComputeAttackReach, meant for a fight already going on: two creatures of
// scale 1 are in reach below 900 + 400 + 250 = 1550 units.
bool InAttackReach(int attacker, int target) {
  if (!InRowRange(attacker) || !InRowRange(target)) return false;
  const Character& a = Slot(attacker);
  const Character& t = Slot(target);
  return FlatDistance(a.pos, t.pos) < 900 * a.scale + 400 + 250 * t.scale;
}

// Opens an attack that UpdateAttack then carries on and EndAttack closes. Part of the damage falls
// at once, the rest is spread over the duration. A script's refusal does not stop the animation,
// it only takes the target away.
void StartAttack(int attacker, int target, int animation, int previousAnimation) {
  if (!InRowRange(attacker)) return;
  CharacterRow& row = Rows[attacker];
  if (row.attacking) return;
  Character& a = Slot(attacker);
  if (target >= kMaxCharacters) target = -1;
  if (target >= 0 && !ScriptHooks::OnCreatureAttack(attacker, target, nullptr)) target = -1;

  const FightProfile* profile = FindFightProfile(a.cType);
  // The row is filled before any damage is dealt, because DealDamage adds to attackDamage and
  // takes a 0 there as the first wound of the attack.
  row.attacking = 1;
  row.attackTarget = target;
  row.attackAnimation = animation;
  row.attackClock = 0;
  row.damageRate = 0;
  row.attackDamage = 0;
  const int walk = profile ? profile->walk : 1;
  const int run = profile ? profile->run : 0;
  // Afterwards the creature walks on if it was walking, and otherwise runs.
  row.returnAnimation = previousAnimation == walk && walk != run ? previousAnimation : run;

  const int style = profile ? profile->attackStyle : 0;
  float duration = 1.0f;
  // The attack lasts as long as its animation, within 0.8 to 2.5 seconds, or to 1.2 for style 1.
  // The test for a finite length is needed since clamp would let a NaN through.
  if (IsAnimationOf(a, animation)) {
    const float length = AnimationLength(a, animation);
    const float longest = style == 1 ? 1.2f : 2.5f;
    duration = std::isfinite(length) ? std::clamp(length, 0.8f, longest) : 1.0f;
  }
  row.attackDuration = duration;
  if (target < 0) return;

  Character& t = Slot(target);
  const float unit = GetBiteDamage(attacker);
  float atOnce = 0;
  const char* suffix = "";
  if (style == 1) {
    const float distance = FlatDistance(a.pos, t.pos);
    // The cosine between where the target looks and where the attacker stands: near 1 in front of
    // it, near -1 behind. Below 0.5, about 60 degrees off, counts as the flank. The added 1
    // prevents a division by 0 when both stand on one spot.
    const float ahead = ((a.pos.x - t.pos.x) * t.lookx + (a.pos.z - t.pos.z) * t.lookz) / (distance + 1);
    const bool flank = ahead < 0.5f;
    int others = 0;
    // Counts the other pack hunters on the same target. The attacker is already marked as
    // attacking by now, so it has to be left out by its index.
    for (int j = 0; j < SlotCount(); ++j) {
      if (j == attacker || !Rows[j].attacking || Rows[j].attackTarget != target) continue;
      const FightProfile* p = FindFightProfile(Slot(j).cType);
      others += p && p->attackStyle == 1;
    }
    // From the flank with two others already attacking this is 2 * (1 + 2.4) = 6.8. For a unit of
    // 6 over one second, v is 40.8: 12.24 at once and 28.56 a second after that.
    const float g = (flank ? 2.0f : 1.0f) * (1 + 1.2f * static_cast<float>(others));
    const float v = unit * duration * g;
    row.damageRate = 0.7f * v / duration;
    atOnce = 0.3f * v;
    if (flank) suffix = " (flank)";
  } else {
    const float v = unit * duration;
    // This style puts four fifths into the first blow and leaves little for the time after; the
    // others split 30 to 70.
    if (style == 4) {
      row.damageRate = 0.19999999f * v / duration;
      atOnce = 0.8f * v;
    } else {
      row.damageRate = 0.7f * v / duration;
      atOnce = 0.3f * v;
      if (style == 3) {
        const float runSpeed = profile ? profile->runSpeed : 1.0f;
        // How near the charge is to full running speed for the creature's size. At full speed it
        // adds 2.5 units to the first blow; the limit of 1 keeps a faster one from adding more.
        // From above 0.2 it also pushes the target.
        const float ratio = a.velocity / std::max(runSpeed * a.scale, 0.01f);
        if (ratio > 0) atOnce += unit * 2.5f * std::min(ratio, 1.0f);
        if (ratio >= 1 || (ratio > 0.2f && ratio < 1)) {
          Knockback(attacker, target, 450 * a.scale * std::min(ratio, 1.0f));
          suffix = " (horn charge)";
        }
      }
    }
  }
  // The attack is said before its first blow, which may kill.
  std::fprintf(stderr, "devworld: %s #%d attacks %s #%d%s (animation %d, %.1f s, %.1f at once)\n",
               Name(attacker).c_str(), attacker, Name(target).c_str(), target, suffix, animation, duration, atOnce);
  // The distance is measured after any push, from where the target now stands. Out of reach, only
  // the first blow is lost; the attack itself goes on.
  if (InAttackReach(attacker, target)) DealDamage(attacker, target, atOnce);
}

// Does not ask whether an attack is running, so it is for rows marked as attacking. The clock runs
// on while the target is dead or out of reach, so a lost attack still ends in time.
void UpdateAttack(int attacker, float dt) {
  if (!InRowRange(attacker)) return;
  CharacterRow& row = Rows[attacker];
  row.attackClock += dt;
  if (IsLivingCreature(row.attackTarget) && InAttackReach(attacker, row.attackTarget))
    DealDamage(attacker, row.attackTarget, row.damageRate * dt);
  if (row.attackClock >= row.attackDuration) EndAttack(attacker);
}

void EndAttack(int attacker) {
  if (!InRowRange(attacker)) return;
  CharacterRow& row = Rows[attacker];
  Character& a = Slot(attacker);
  row.attacking = 0;
  // The way back is taken only if the creature is alive and still in the attack animation;
  // anything that has changed it meanwhile stands. The old time is saved before it is set to 0,
  // since the blend starts from that pose.
  if (a.health > 0 && a.phase == row.attackAnimation && row.returnAnimation != row.attackAnimation) {
    a.prevPhase = row.attackAnimation;
    a.prevPFTime = a.fTime;
    a.ppMorph = 0;
    a.fTime = 0;
    a.phase = row.returnAnimation;
  }
  const FightProfile* profile = FindFightProfile(a.cType);
  // Style 4 rests for 1.5 seconds after an attack. With a target of -1 nothing was attacked, so
  // there is neither a rest nor a line to write.
  if (profile && profile->attackStyle == 4) {
    if (row.attackTarget == -1) return;
    row.recoveryClock = 1.5f;
  }
  if (row.attackTarget >= 0 && row.attackTarget < kMaxCharacters && row.attackDamage > 0) {
    std::fprintf(stderr, "devworld: %s #%d bit %s #%d for %.1f, its health %.1f\n", Name(attacker).c_str(), attacker,
                 Name(row.attackTarget).c_str(), row.attackTarget, row.attackDamage, Slot(row.attackTarget).health);
  }
  row.attackTarget = -1;
}

// Attack, bite and tail swipe all come through here, so the script's say, the totals and the kill
// are handled in one place. NaN, zero and negative amounts are dropped before the script is asked.
void DealDamage(int attacker, int victim, float amount) {
  if (!InRowRange(attacker) || !InRowRange(victim) || !std::isfinite(amount) || !(amount > 0)) return;
  Character& v = Slot(victim);
  const float left = ScriptHooks::OnCreatureDamage(attacker, victim, amount);
  if (!std::isfinite(left) || !(left > 0) || !(v.health > 0)) return;
  CharacterRow& a = Rows[attacker];
  // Bleeding is added once per attack, with its first wound. Callers that strike outside
  // StartAttack set attackDamage to 0 beforehand to get it.
  if (a.attackDamage == 0) v.bleeding += 90000;
  // Counts no more than the health that was left: a blow of 50 on a creature with 20 adds 20 to
  // the totals and brings it to exactly 0.
  const float x = std::min(left, v.health);
  v.health -= x;
  Rows[victim].damageTaken += x;
  a.attackDamage += x;
  a.damageDealt += x;
  if (v.health <= 0) {
    ++a.kills;
    v.health = 0;
    ScriptHooks::OnKill(victim, attacker);
    std::fprintf(stderr, "devworld: %s #%d killed %s #%d\n", Name(attacker).c_str(), attacker, Name(victim).c_str(),
                 victim);
  }
}

// A single blow without the clock of StartAttack. The animation plays even if the bite then
// misses. True means that the bite reached and no script refused the attack; the damage may still
// have been changed by a script.
bool Bite(int attacker, int victim, float damage) {
  if (attacker == victim || !IsLivingCreature(attacker) || !IsLivingCreature(victim)) return false;
  SyncRows();
  Character& a = Slot(attacker);
  const Character& v = Slot(victim);
  const FightProfile* profile = FindFightProfile(a.cType);
  if (profile && profile->kill >= 0) SetAnimation(&a, profile->kill);
  const float reach = ComputeAttackReach(attacker);
  // The mouth lies the attack reach ahead of the body, and the distance is measured from there.
  // For two creatures of scale 1 the victim must be within 2 * 250 * 1.3 = 650 units of it.
  const Math::Vector3 mouth{a.pos.x + a.lookx * reach, a.pos.y, a.pos.z + a.lookz * reach};
  if (FlatDistance(mouth, v.pos) > (a.scale + v.scale) * 250 * 1.3f) return false;
  if (!ScriptHooks::OnCreatureAttack(attacker, victim, nullptr)) return false;
  Rows[attacker].attackDamage = 0;
  // A negative or NaN damage asks for the usual one, which comes to twice the bite damage.
  if (!(damage >= 0)) damage = 2.5f * GetBiteDamage(attacker) * 0.8f;
  DealDamage(attacker, victim, damage);
  return true;
}

// Needs a species with a jump animation and a creature out of the water. The clock runs for at
// most 1.5 seconds, and the speed is at least 1.1 times the scale, so a slow species gets off the
// spot too.
bool Jump(int index) {
  if (!IsLivingCreature(index)) return false;
  Character& c = Slot(index);
  const FightProfile* profile = FindFightProfile(c.cType);
  if (!profile || !IsAnimationOf(c, profile->jump) || Swimming(c)) return false;
  SyncRows();
  Rows[index].jumpClock = std::min(AnimationLength(c, profile->jump), 1.5f);
  SetAnimation(&c, profile->jump);
  c.velocity = std::max(1.1f, profile->runSpeed) * c.scale;
  return true;
}

void StartRoar(int index, int target) {
  if (!InRowRange(index)) return;
  Character& c = Slot(index);
  const FightProfile* profile = FindFightProfile(c.cType);
  if (!profile || !IsAnimationOf(c, profile->roar) || !IsAnimationOf(c, c.phase) || Swimming(c)) return;
  const CharacterInfo* info = InfoOf(c);
  // The info cannot be null here, as the animation test above has passed. A roar without a valid
  // sound is not started at all.
  const int sound = info->animSound[profile->roar];
  if (sound < 0 || sound >= std::min(info->soundCount, kMaxCharacterSounds)) return;
  const float length = AnimationLength(c, profile->roar);
  Rows[index].roarClock = std::isfinite(length) ? std::clamp(length, 0.8f, 2.5f) : 0.8f;
  Rows[index].roarTarget = target;
  c.velocity = 0;
  SetAnimation(&c, profile->roar);
  std::fprintf(stderr, "devworld: %s #%d roars at #%d\n", Name(index).c_str(), index, target);
}

// StartRoar returns nothing, so the answer is read from the clock; it is also true while an
// earlier roar is still running.
bool Roar(int index, int target) {
  if (!IsLivingCreature(index)) return false;
  SyncRows();
  StartRoar(index, target);
  return Rows[index].roarClock > 0;
}

// One swipe can hit several creatures, so the cooldown is set after the loop. Unless anyone is
// set, only those that are after this creature are hit.
bool TailSwipe(int index, bool anyone) {
  if (!InRowRange(index) || Rows[index].tailSwipeCooldown > 0 || SlotCount() == 0) return false;
  const Character& c = Slot(index);
  bool hit = false;
  for (int i = 0; i < SlotCount(); ++i) {
    if (i == index || !IsLivingCreature(i)) continue;
    const CharacterRow& other = Rows[i];
    if (!anyone && other.target != index && other.attackTarget != index && other.modeOpponent != index) continue;
    const Character& victim = Slot(i);
    const float d = FlatDistance(c.pos, victim.pos) + 1;
    // The cosine to the victim, seen from the swiping creature. Below -0.25 it stands more than
    // about 104 degrees off the look direction, within the tail's sweep.
    const float behind = ((victim.pos.x - c.pos.x) * c.lookx + (victim.pos.z - c.pos.z) * c.lookz) / d;
    if (d > (c.scale + victim.scale) * 230 || behind > -0.25f) continue;
    // Cleared for each victim, so that each one bleeds and the line names its own damage.
    Rows[index].attackDamage = 0;
    DealDamage(index, i, 2 * GetBiteDamage(index));
    std::fprintf(stderr, "devworld: %s #%d tail swipe on %s #%d for %.1f, its health %.1f\n", Name(index).c_str(),
                 index, Name(i).c_str(), i, Rows[index].attackDamage, victim.health);
    if (victim.health > 0) Knockback(index, i, 500 * c.scale);
    hit = true;
  }
  if (hit) Rows[index].tailSwipeCooldown = 1.6f;
  return hit;
}

// Pushes along the line between the two, then sets the pushed one on the ground of its new place,
// stops it and breaks off its attack. On the same spot there is no direction, so it does not move
// sideways.
void Knockback(int pusher, int pushed, float distance) {
  if (!InRowRange(pusher) || !InRowRange(pushed) || !std::isfinite(distance)) return;
  const Character& p = Slot(pusher);
  Character& q = Slot(pushed);
  const float d = FlatDistance(p.pos, q.pos) + 1;
  MoveCharacter(&q, distance * (q.pos.x - p.pos.x) / d, distance * (q.pos.z - p.pos.z) / d, false);
  q.pos.y = Terrain::GetInstance()->GetHeight(q.pos.x, q.pos.z);
  q.velocity = 0;
  if (Rows[pushed].attacking) EndAttack(pushed);
}

// A negative target withdraws the script's order and is a success even if there was none.
// Repeating an order for the same target changes nothing, so a script may do it every frame
// without resetting the clocks below.
bool ScriptAttack(int attacker, int target) {
  SyncRows();
  if (attacker < 0 || attacker >= SlotCount() || !Slot(attacker).inUse) return false;
  CharacterRow& row = Rows[attacker];
  if (target < 0) {
    if (row.scriptedAttack) StopFight(attacker, 0);
    return true;
  }
  if (attacker == target || !IsLivingCreature(attacker) || !IsLivingCreature(target) ||
      attacker == globals.possessed)
    return false;
  const FightProfile* a = FindFightProfile(Slot(attacker).cType);
  const FightProfile* t = FindFightProfile(Slot(target).cType);
  constexpr int kExcluded = kProfileFlyer | kProfileCannotDie;
  if (!a || !t || (a->flags & kExcluded) || (t->flags & kExcluded)) return false;
  if (row.scriptedAttack && row.target == target) return true;
  ++globals.scriptedAttackCount;
  const Character& c = Slot(attacker);
  row.target = target;
  row.scriptedAttack = 1;
  row.scanClock = 0;
  row.retargetDelay = 0;
  row.flankReached = 0;
  row.flankClock = 0;
  row.stuckCheck[0] = c.pos.x;
  row.stuckCheck[1] = c.pos.y;
  row.stuckCheck[2] = c.pos.z;
  row.stuckClock = 0;
  row.givenUpTarget = -1;
  std::fprintf(stderr, "devworld: %s #%d attacks %s #%d (script)\n", Name(attacker).c_str(), attacker,
               Name(target).c_str(), target);
  return true;
}

// True means the kill has been dealt with here and the hunter lives on; false lets it happen. The
// order counts: the decoy comes first, then the shields, the creature's AI switch and at last the
// scripts.
bool OnCreatureAttacksHunter(int killer) {
  Player* hunter = Game::GetInstance()->player;
  const bool shielded = globals.godMode || globals.possessed >= 0;
  // Below 0 no creature is involved, so there is nothing to animate; the hunter's health is filled
  // up instead, or the same cause would kill him again at once.
  if (killer < 0) {
    if (shielded) {
      if (hunter) hunter->health = kFullHunterHealth;
      return true;
    }
    if (hunter && hunter->health > 0 && ScriptHooks::OnPlayerDeath(-2)) {
      hunter->health = kFullHunterHealth;
      return true;
    }
    return false;
  }
  if (killer >= SlotCount()) return shielded;
  const Character& c = Slot(killer);
  const HunterDecoy& decoy = globals.decoy;
  if (decoy.active && decoy.creature == killer && !decoy.realInPlace) {
    if (!Rows[killer].attacking) StartAttack(killer, decoy.target, c.phase, CurrentAiFrame().startPhase);
    return true;
  }
  if (shielded || !CanKillHunter(killer)) {
    HarmlessAttack(killer, c);
    return true;
  }
  if (!hunter || !(hunter->health > 0)) return false;
  if (!IsAIOn(killer)) {
    AttackAnimation(killer, c);
    return true;
  }
  // Stays at -1 unless the script sets a damage. A damage that leaves health turns the kill into a
  // wound: 40 of 128 leaves 88. One that takes all of it goes on to the question of death below.
  float damage = -1;
  if (!ScriptHooks::OnCreatureAttack(killer, -1, &damage)) {
    AttackAnimation(killer, c);
    return true;
  }
  if (damage >= 0) {
    const float amount = ScriptHooks::OnPlayerDamage(damage, "creature");
    if (amount < hunter->health) {
      hunter->health -= amount;
      AttackAnimation(killer, c);
      return true;
    }
  }
  if (ScriptHooks::OnPlayerDeath(killer)) {
    HarmlessAttack(killer, c);
    return true;
  }
  return false;
}

// Does nothing if the animation is already playing, so it can be called every frame without
// starting over. A current animation the species does not have is replaced by the new one, to give
// the blend a valid start.
void SetAnimation(Character* c, int animation) {
  if (!c || !IsAnimationOf(*c, animation) || animation == c->phase) return;
  c->prevPhase = IsAnimationOf(*c, c->phase) ? c->phase : animation;
  c->prevPFTime = c->fTime;
  c->phase = animation;
  c->fTime = 0;
  c->ppMorph = 0;
  Characters()->PlayAnimationSound(c);
}

void PlayAnimation(int index, int animation) {
  if (InRowRange(index)) SetAnimation(&Slot(index), animation);
}

// AnimateCharacter works with the time step of the shared AI frame, so that is swapped for the
// call and put back for whoever uses the frame next. The sound plays again only when the time
// wraps and the caller wants it.
int AdvanceAnimation(Character* c, float dt, bool soundOnWrap) {
  if (!c) return -1;
  if (!IsAnimationOf(*c, c->phase)) c->phase = 0;
  AiFrame& frame = CurrentAiFrame();
  const float frameDt = frame.dt;
  frame.dt = dt;
  AnimateCharacter(c);
  frame.dt = frameDt;
  c->fTime += dt;
  const float length = AnimationLength(*c, c->phase);
  // Whole lengths off at once: a time far past the end ends within the frame.
  if (length > 0 && !(c->fTime < length)) {
    WrapAnimationTime(c->fTime, length);
    if (soundOnWrap) Characters()->PlayAnimationSound(c);
  }
  return c->phase;
}

int AdvanceAnimationOf(int index, float dt, bool soundOnWrap) {
  return InRowRange(index) ? AdvanceAnimation(&Slot(index), dt, soundOnWrap) : -1;
}

void TurnToward(Character* c, float heading, float largestStep) {
  if (!c || !std::isfinite(heading) || !std::isfinite(largestStep) || largestStep < 0) return;
  // The remainder lies within half a turn either way, so the shorter side is taken: from 6.1 to
  // 0.2 it is about 0.38 forward and not 5.9 back. The step limit then cuts it down.
  const float d = std::clamp(std::remainder(heading - c->alpha, kTwoPi), -largestStep, largestStep);
  c->alpha = WrapAngle(c->alpha + d);
  // The target heading is set along with the heading, so no turn is left over, and the look vector
  // has to be worked out again to match.
  c->tgalpha = c->alpha;
  c->lookx = std::cos(c->alpha);
  c->lookz = std::sin(c->alpha);
}

void ChooseFightMode(int index, int opponent) {
  if (!InRowRange(index) || !InRowRange(opponent)) return;
  CharacterRow& row = Rows[index];
  const Character& c = Slot(index);
  const Character& o = Slot(opponent);
  row.modeOpponent = opponent;
  const float d = FlatDistance(c.pos, o.pos);
  const FightProfile* profile = FindFightProfile(c.cType);
  if (!profile || !profile->predator) {
    // A species that is no predator gets mode 1 only if it defends itself and the opponent is near
    // enough, otherwise mode 2.
    row.fightMode = profile && profile->defends && d < profile->defendDistance ? 1 : 2;
    return;
  }
  row.fightMode = 1;
  if (profile->attackStyle != 1 || row.flankReached) return;
  int k = 0;
  // Counts only pack hunters with a lower index, so that each gets its own number and with it its
  // own side of the opponent.
  for (int j = 0; j < index && j < SlotCount(); ++j) {
    if (!IsLivingCreature(j) || Rows[j].target != opponent) continue;
    const FightProfile* p = FindFightProfile(Slot(j).cType);
    k += p && p->attackStyle == 1;
  }
  constexpr float kOffsets[7] = {0.9f, -0.9f, 1.8f, -1.8f, 0.0f, 2.5f, -2.5f};
  const float r = (c.scale + o.scale) * 250;
  // Half a turn from the opponent's heading is right behind it; the offsets spread the pack around
  // that point. From the eighth hunter on, they repeat.
  const float angle = o.alpha + 3.1415927f + kOffsets[k % 7];
  row.flankPoint[0] = o.pos.x + std::cos(angle) * 1.5f * r;
  row.flankPoint[1] = c.pos.y;
  row.flankPoint[2] = o.pos.z + std::sin(angle) * 1.5f * r;
  const Math::Vector3 flank{row.flankPoint[0], row.flankPoint[1], row.flankPoint[2]};
  // For two of scale 1, r is 500 and the flank point 750 units from the opponent. Mode 3 lasts
  // until the creature is within 550 of the opponent or 300 of the point, or has tried for over 6
  // seconds. Then flankReached ends the flanking until it is cleared.
  if (d >= 1.1f * r && FlatDistance(c.pos, flank) >= 0.6f * r && !(row.flankClock > 6)) {
    row.fightMode = 3;
    row.flankClock += g_gameTimeStep;
  } else {
    row.flankReached = 1;
  }
}

}  // namespace devworld
