// Possession: the player steers one living creature in place of its
// species brain. The turn keys turn the hunter's view and the creature
// follows it while it walks; forward, back and run set its speed; the fire
// input bites, swipes the tail or rams by species, and jump jumps on a new
// press. The watch camera orbits the creature meanwhile.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/ToolsInternal.h"
#include "Port/Scripts/ScriptHooks.h"

namespace devworld {
namespace {

constexpr float kRadians = 0.017453292f;
constexpr float kDegrees = 57.29578f;
// In degrees per second of game time: a frame of 0.02 s turns the hunter's view by 2.2 degrees.
constexpr float kTurnDegreesPerSecond = 110;
constexpr float kRamSeconds = 0.45f;
// Floor for a walking speed that isn't zero. The coelophysis walks at 0.068 and the iguanodon at
// 0.08 in their profiles; under the player both go at 0.15.
constexpr float kLeastSpeed = 0.15f;

struct Possession {
  // Lets StepPossessed tell a new press from a held key. It is updated before the branches, so a
  // jump held through an attack does not go off when the attack ends.
  bool jumpHeldLastFrame = false;
  // Seconds left of the jump and of the ram. While one is above zero it decides speed and
  // animation, and the walking keys are not read.
  float jumpClock = 0;
  float ramClock = 0;
  // Set by the first hit of a ram. Until then RamHit tries again each frame, so a ram that starts
  // short of its victim can still connect.
  bool ramHitDone = false;
};
Possession possession;

// Where the hunter stood when the possession began: the watch camera moves
// him about the creature, and the end of the possession puts him back.
struct StoodAt {
  // False means no place is stored. It stays true when the same creature is possessed again, so
  // the place the camera has moved the hunter to does not replace the one he came from.
  bool kept = false;
  float x = 0, y = 0, z = 0, yaw = 0, pitch = 0;
};
StoodAt stoodAt;

CharactersManager* Characters() { return CharactersManager::GetInstance(); }
// Clamped to the size of the character array, so loops up to this count stay inside it even if the
// game's own count is off.
int SlotCount() { return std::clamp(Characters()->m_charactersCount, 0, kMaxCharacters); }
Character& Slot(int index) { return Characters()->m_characters[index]; }
std::string Name(int index) { return GetSpeciesDisplayName(Slot(index).cType); }

// Each action has its own byte of the input word, and a nonzero byte means held. With 0x00010000
// the shift for kLeft, 16 bits, leaves 1, while the other three actions read 0.
bool Held(int action) { return ((globals.possessionInput >> (8 * action)) & 0xff) != 0; }
enum { kForward = 0, kBack = 1, kLeft = 2, kRight = 3 };

float Distance(float x0, float z0, float x1, float z1) {
  const float dx = x1 - x0, dz = z1 - z0;
  return std::sqrt(dx * dx + dz * dz);
}
int AnimationCount(const Character& c) {
  if (c.cType < 0 || c.cType >= kMaxCharacterTypes) return 0;
  return std::clamp(Characters()->m_characterInfos[c.cType].aniCount, 0, kMaxCharacterAnimations);
}
bool IsAnimationOf(const Character& c, int animation) { return animation >= 0 && animation < AnimationCount(c); }
// Answers 0 for an animation the species does not have, -1 included. HoldPose takes that as
// nothing to hold.
float AnimationLength(const Character& c, int animation) {
  return IsAnimationOf(c, animation) ? Characters()->m_characterInfos[c.cType].animations[animation].length : 0;
}

// The ram's hit: the first living creature close in front, once a ram.
void RamHit(int i, Character& c, const FightProfile& profile) {
  for (int j = 0; j < SlotCount(); ++j) {
    if (j == i || !IsLivingCreature(j)) continue;
    Character& v = Slot(j);
    const float dx = v.pos.x - c.pos.x, dz = v.pos.z - c.pos.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // Two creatures of scale 1 touch within 650 units. The second test is the cosine between look
    // direction and victim, so 0.3 lets through about 72 degrees to either side. Adding 1 to the
    // distance avoids a division by zero when both stand on the same point.
    if (d + 1 > (c.scale + v.scale) * 250 * 1.3f || (c.lookx * dx + c.lookz * dz) / (d + 1) < 0.3f) continue;
    const bool horns = profile.attackStyle == 3;
    CharacterRow& row = Rows[i];
    // Cleared first so that the damage printed below cannot be left over from an earlier attack.
    row.attackDamage = 0;
    DealDamage(i, j, GetBiteDamage(i) * (horns ? 3.5f : 1.0f));
    // A victim killed by the ram is not pushed. Horned species push twice as far as others, and
    // both pushes grow with the attacker's scale.
    if (v.health > 0) Knockback(i, j, (horns ? 450.0f : 225.0f) * c.scale);
    std::fprintf(stderr, "devworld: possessed %s #%d rams %s #%d for %.1f, its health %.1f\n", Name(i).c_str(), i,
                 Name(j).c_str(), j, static_cast<double>(row.attackDamage), static_cast<double>(v.health));
    possession.ramHitDone = true;
    row.target = j;
    return;
  }
}

// The fire input while walking: a bite with a kill animation, else a tail
// swipe for its style, else a ram. Answers the animation to play, -1 none.
int Act(int i, Character& c, const FightProfile& profile) {
  CharacterRow& row = Rows[i];
  // The kill animation is tested before the style, so an iguanodon, style 3 with kill 7, bites
  // instead of ramming, and a doedicurus, style 2 with kill 10, bites instead of swiping.
  if (profile.kill >= 0) {
    const float reach = ComputeAttackReach(i);
    // The bite is measured from a point ahead of the creature at its attack reach, not from its
    // centre, so what stands behind it is normally out of range.
    const float px = c.pos.x + c.lookx * reach, pz = c.pos.z + c.lookz * reach;
    int victim = -1;
    float nearest = 0;
    for (int j = 0; j < SlotCount(); ++j) {
      if (j == i || !IsLivingCreature(j)) continue;
      const Character& v = Slot(j);
      const float d = Distance(px, pz, v.pos.x, v.pos.z);
      // The nearest creature to the bite point wins. Two creatures of scale 1 must be within 500
      // units of it.
      if (d < (c.scale + v.scale) * 250 && (victim < 0 || d < nearest)) {
        victim = j;
        nearest = d;
      }
    }
    // Read before SetAnimation changes the phase, because StartAttack is given the animation that
    // was on before the bite.
    const int before = c.phase;
    SetAnimation(&c, profile.kill);
    // Started even with victim -1, so a bite at the air still plays through the attack branch of
    // StepPossessed and blocks walking until it ends.
    StartAttack(i, victim, profile.kill, before);
    if (victim < 0)
      std::fprintf(stderr, "devworld: possessed %s #%d bites the air\n", Name(i).c_str(), i);
    else
      row.target = victim;
    return profile.kill;
  }
  if (profile.attackStyle == 2) {
    if (!TailSwipe(i, true))
      std::fprintf(stderr, "devworld: possessed %s #%d swipes its tail at nothing\n", Name(i).c_str(), i);
    // Leaves at least 0.8 seconds of cooldown even when the swipe met nothing. A longer cooldown
    // already set is kept.
    row.tailSwipeCooldown = std::max(0.8f, row.tailSwipeCooldown);
    return -1;
  }
  // Only the clock is set here. The rush and the hit test happen in StepPossessed from the next
  // frame on.
  possession.ramClock = kRamSeconds;
  possession.ramHitDone = false;
  return -1;
}

// A standing creature's idle: a new one when it has none of its list on,
// else now and then another at the end of the running one.
void Idle(Character& c, const std::int32_t* idles, int n, float dt, bool& kept) {
  const int* at = std::find(idles, idles + n, c.phase);
  if (at == idles + n) {
    SetAnimation(&c, idles[Random_Next() % n]);
    return;
  }
  // The running idle stays if it is the only one, if it has time left after this frame, or in
  // three of four draws at its end. Past this test n is at least 2, so the remainder by n - 1
  // below is defined.
  if (n == 1 || c.fTime + dt < AnimationLength(c, c.phase) || (Random_Next() & 3) != 0) {
    kept = true;
    return;
  }
  const int place = static_cast<int>(at - idles);
  // Steps 1 to n - 1 places on, so the same idle cannot be drawn again. With n = 3 and place 1, a
  // remainder of 0 gives place 2 and a remainder of 1 gives place 0.
  SetAnimation(&c, idles[(place + 1 + Random_Next() % (n - 1)) % n]);
}

// The walk animation held at its middle or its start while standing.
void HoldPose(Character& c, float dt) {
  const float length = AnimationLength(c, c.phase);
  if (!(length > 0)) return;
  if (!(c.fTime < length) || !(c.fTime >= 0)) WrapAnimationTime(c.fTime, length);
  const float half = length / 2;
  // The exact comparison works because std::min below assigns half itself once it is reached, with
  // no rounding in between.
  if (c.fTime == 0 || c.fTime == half) return;
  AnimateCharacter(&c);
  c.fTime = std::min(c.fTime + dt, c.fTime < half ? half : length);
  if (c.fTime >= length) c.fTime = 0;
}

}  // namespace

// Nothing is changed before the creature and its profile have passed the checks, so a refused call
// leaves a running possession as it was.
bool Possess(int i) {
  SyncRows();
  const Player* hunter = Hunter();
  if (!hunter || hunter->trophyRoom || !IsLivingCreature(i)) {
    std::fprintf(stderr, "devworld: possess: %d is not a living creature in a hunt\n", i);
    return false;
  }
  Character& c = Slot(i);
  const FightProfile* profile = FindFightProfile(c.cType);
  if (!profile || (profile->flags & kProfileFlyer)) {
    std::fprintf(stderr, "devworld: possess: %s cannot be possessed (flyers are not supported)\n",
                 GetSpeciesDisplayName(c.cType).c_str());
    return false;
  }
  // Releasing the former creature also puts the hunter back where he stood, so the place stored
  // below is his own and not that of the camera around the old creature.
  if (globals.possessed >= 0 && globals.possessed != i) Unpossess();
  CharacterRow& row = Rows[i];
  // The creature's own attack and fight are ended before its state is cleared, so neither goes on
  // under the player's control.
  if (row.attacking) EndAttack(i);
  if (row.target != -1 || row.drivingAI) StopFight(i, 0);
  row.roarClock = 0;
  row.fightMode = 0;
  c.afraid = 0;
  c.state = 0;
  c.turnRate = 0;
  c.velocity = 0;
  // The phase is used as an animation index from here on, so a negative one becomes the first
  // animation.
  if (c.phase < 0) c.phase = 0;

  globals.possessed = i;
  // Input left from before is dropped, so an old fire or jump request does not act in the first
  // frame.
  globals.possessionInput = 0;
  globals.possessionRun = 0;
  globals.possessionJump = 0;
  globals.attackRequest = 0;
  possession = Possession{};

  Player* h = Game::GetInstance()->player;
  if (!stoodAt.kept) stoodAt = StoodAt{true, h->x, h->y, h->z, h->yaw, h->pitch};
  h->pitch = -12;
  // The inverse of the heading formula in StepPossessed, so the creature does not swing round at
  // its first step. With alpha 0 the yaw is 90 degrees, and StepPossessed turns 90 degrees back
  // into heading 0.
  float yaw = std::atan2(std::cos(c.alpha), -std::sin(c.alpha)) * kDegrees;
  if (yaw < 0) yaw += 360;
  h->yaw = yaw;
  SetWatchedCharacter(i);
  std::fprintf(stderr, "devworld: possessing %s #%d\n", GetSpeciesDisplayName(c.cType).c_str(), i);
  return true;
}

int GetPossessedCharacter() { return globals.possessed; }

// Forgets the possession without touching creature, hunter or camera, unlike Unpossess, which
// writes to all three.
void ResetPossession() {
  globals.possessed = -1;
  possession = Possession{};
  stoodAt = StoodAt{};
}

// Hands the creature back to its brain and the hunter back to his place. Does nothing when no
// creature is possessed, so it can be called twice.
void Unpossess() {
  const int p = globals.possessed;
  if (p < 0) return;
  globals.possessed = -1;
  // The slot may have gone since the possession began; then only the hunter and the camera are put
  // back.
  if (p < SlotCount()) {
    Character& c = Slot(p);
    // RemoveCharacter sets the health to 0 before it calls here, so a removed creature skips
    // EndAttack.
    if (Rows[p].attacking && c.health > 0) EndAttack(p);
    Rows[p].target = -1;
    // Its own position and heading become its targets, so the brain does not set off for a point
    // chosen before the possession.
    c.tgx = c.pos.x;
    c.tgz = c.pos.z;
    c.targetTime = 0;
    c.afraid = 0;
    c.state = 0;
    c.tgalpha = c.alpha;
    std::fprintf(stderr, "devworld: unpossessed %s #%d\n", GetSpeciesDisplayName(c.cType).c_str(), p);
  }
  SetWatchedCharacter(-1);
  if (Player* h = Game::GetInstance()->player; h && stoodAt.kept) {
    h->x = stoodAt.x;
    h->y = stoodAt.y;
    h->z = stoodAt.z;
    h->yaw = stoodAt.yaw;
    h->pitch = stoodAt.pitch;
    h->verticalSpeed = 0;
  }
  stoodAt = StoodAt{};
}

// One frame of control, in order: view, branch, speed, movement, animation. Attack, jump, ram and
// walking exclude each other in that priority. A dead creature or a missing player ends the frame
// early with just the row's scaling mark cleared.
void StepPossessed(int i) {
  CharacterRow& row = Rows[i];
  Player* hunter = Game::GetInstance()->player;
  const FightProfile* profile = IsLivingCreature(i) ? FindFightProfile(Slot(i).cType) : nullptr;
  if (!profile || !hunter) {
    row.scaledThisFrame = 0;
    return;
  }
  Character& c = Slot(i);
  const float dt = g_gameTimeStep;
  const float ms = dt * 1000;

  // Both turn keys together cancel out. The view turns in every branch, but the creature follows
  // it only while forward or back is held.
  const int turn = (Held(kRight) ? 1 : 0) - (Held(kLeft) ? 1 : 0);
  hunter->yaw += static_cast<float>(turn) * kTurnDegreesPerSecond * dt;
  const float yaw = hunter->yaw * kRadians;
  const float heading = std::atan2(-std::cos(yaw), std::sin(yaw));

  const bool jump = globals.possessionJump != 0;
  const bool pressed = jump && !possession.jumpHeldLastFrame;
  possession.jumpHeldLastFrame = jump;
  if (row.tailSwipeCooldown > 0) row.tailSwipeCooldown -= dt;

  int animation = -1;
  float speed = 0, rate = 0.005f;
  bool attackingBranch = false;
  if (row.attacking) {
    attackingBranch = true;
    UpdateAttack(i, dt);
    // UpdateAttack can end the attack in this very frame; then -1 lets the speed choose the
    // animation below.
    animation = row.attacking ? row.attackAnimation : -1;
    globals.attackRequest = 0;
  } else if (possession.jumpClock > 0) {
    possession.jumpClock -= dt;
    animation = profile->jump;
    speed = std::max(1.1f, profile->runSpeed);
  } else if (possession.ramClock > 0) {
    possession.ramClock -= dt;
    animation = profile->run;
    speed = 1.4f * profile->runSpeed;
    if (!possession.ramHitDone) RamHit(i, c, *profile);
  } else {
    const bool forward = Held(kForward), back = Held(kBack);
    // Forward wins over back when both are held, and run has no effect on backing up.
    if (forward)
      speed = globals.possessionRun ? profile->runSpeed : profile->walkSpeed;
    else if (back)
      speed = -profile->walkSpeed;
    if (speed != 0 && std::fabs(speed) < kLeastSpeed) speed = speed > 0 ? kLeastSpeed : -kLeastSpeed;
    if (forward || back) TurnToward(&c, heading, 3 * dt);
    // Fire is asked before jump, so when both come in the same frame the creature attacks.
    if (globals.attackRequest) {
      animation = Act(i, c, *profile);
    } else if (pressed && IsAnimationOf(c, profile->jump)) {
      // The jump lasts as long as its animation but at most 1.5 seconds. IsAnimationOf has already
      // ruled out species without a jump.
      possession.jumpClock = std::min(AnimationLength(c, profile->jump), 1.5f);
      SetAnimation(&c, profile->jump);
      animation = profile->jump;
    }
  }
  // A request lives for one frame: fire pressed during a jump or ram is dropped instead of waiting
  // for its end.
  globals.attackRequest = 0;

  const float target = speed * c.scale;
  // Speed builds up at half the rate at which it drops. At scale 1 and 20 ms a frame that is 0.05
  // up and 0.1 down, so a walk of 0.3 is reached in six frames.
  if (!attackingBranch) rate = std::fabs(target) > std::fabs(c.velocity) ? 0.0025f : 0.005f;
  c.velocity = Toward(c.velocity, target, rate * ms * c.scale);
  // Backing up has a negative velocity, so the creature moves against its look direction without
  // turning round.
  MoveCharacter(&c, ms * c.velocity * c.lookx, ms * c.velocity * c.lookz, false);
  TiltCharacter(&c, 128, 64, 0.6f, 0.4f);
  c.gamma = c.targetRoll * 0.5f;

  bool kept = false;
  if (animation >= 0) {
    SetAnimation(&c, animation);
  } else {
    // Divides the scale out again, so the limits below compare with profile speeds for large and
    // small creatures alike. At 0.04 or less it counts as standing, and only then are idles looked
    // up.
    const float w = std::fabs(c.velocity) / std::max(c.scale, 0.01f);
    const std::int32_t* idles = nullptr;
    const int n = w > 0.04f ? 0 : LookUpIdles(c.cType, &idles);
    // The run animation starts above the mean of both speeds: 0.45 for a walk of 0.3 and a run of
    // 0.6. The brachiosaurus has one animation for both and stays with the walk.
    if (w > (profile->walkSpeed + profile->runSpeed) / 2 && profile->run != profile->walk) {
      SetAnimation(&c, profile->run);
    } else if (w > 0.04f) {
      SetAnimation(&c, profile->walk);
    } else if (n > 0) {
      Idle(c, idles, n, dt, kept);
    } else {
      SetAnimation(&c, profile->walk);
      if (!(profile->flags & kProfileFlyer)) {
        // HoldPose moves the animation time itself, so this path leaves before AdvanceAnimation
        // would move it again. It repeats the script hook and the row's mark that the normal end
        // has.
        HoldPose(c, dt);
        ScriptHooks::AfterCreatureAI(i);
        row.scaledThisFrame = 0;
        return;
      }
    }
  }
  AdvanceAnimation(&c, dt, !kept);
  ScriptHooks::AfterCreatureAI(i);
  row.scaledThisFrame = 0;
}

}  // namespace devworld
