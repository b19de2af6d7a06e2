/*
 * Holds the building blocks of a predator's step: measuring, steering, animation switching,
 * turning, skidding, moving and leaning. The functions pass interim results through the AiFrame
 * from CurrentAiFrame, so their order carries meaning. Begin records the starting phase before a
 * brain changes it, Measure fills the vectors that FacingError, TargetAwayFromHunter and Aim read,
 * and MeasureTurn follows Aim because Turn and the speed cuts use its yawGap. Eases and movement
 * scale with frameMs.
 */
#include "Game/AI/PredatorSteps.h"

#include <algorithm>
#include <cmath>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"

namespace predator {

namespace {
AiFrame& F() { return CurrentAiFrame(); }

// Moves a value towards a target by at most step.
float Towards(float value, float target, float step) {
  if (value < target) return std::min(target, value + step);
  return std::max(target, value - step);
}
}  // namespace

// remainder gives -pi to pi, and adding pi back shifts that to 0 to 2 pi: 7 becomes about 0.717,
// and -1 about 5.283.
float Wrap(float a) { return std::remainder(a - kPi, kTwoPi) + kPi; }

// Expects the absolute difference of two wrapped headings; a difference of 6 radians folds to
// about 0.283.
float Fold(float d) { return d > kPi ? kTwoPi - d : d; }

float R() { return Random_Unit(); }

float AnimationLength(const Character& c, int phase) {
  if (c.cType < 0 || c.cType >= kMaxCharacterTypes || phase < 0 || phase >= kMaxCharacterAnimations) return 0;
  return CharactersManager::GetInstance()->m_characterInfos[c.cType].animations[phase].length;
}

float FrameSeconds() { return F().dt; }

Player* Hunter() { return Game::GetInstance()->player; }

bool HunterAlive() {
  const Player* h = Hunter();
  return h != nullptr && h->health > 0;
}

bool HunterObserving() {
  const Player* h = Hunter();
  // A missing hunter counts as observing, which keeps PredatorStep from reading his height through
  // a null pointer in its kill test.
  return h == nullptr || h->observer != 0;
}

void Begin(Character& c) {
  AiFrame& f = F();
  f.phaseEnded = false;
  f.startPhase = c.phase;
  f.startTime = c.fTime;
}

void Measure(Character& c, float head) {
  AiFrame& f = F();
  f.target = {c.tgx, 0, c.tgz};
  f.toTarget = {c.tgx - c.pos.x, 0, c.tgz - c.pos.z};
  f.targetDist = std::sqrt(f.toTarget.x * f.toTarget.x + f.toTarget.z * f.toTarget.z);
  const Player* h = Hunter();
  // Without a hunter the creature's own position stands in, so hunterDist shrinks to the head
  // offset. Heights are left out of both distances.
  const float hx = h ? h->x : c.pos.x, hz = h ? h->z : c.pos.z;
  f.toHunter = {hx - c.pos.x - head * c.scale * c.lookx, 0, hz - c.pos.z - head * c.scale * c.lookz};
  f.hunterDist = std::sqrt(f.toHunter.x * f.toHunter.x + f.toHunter.z * f.toHunter.z);
}

bool DeepWater(Character& c, float depth) {
  const Terrain* t = Terrain::GetInstance();
  // Depth is the water level less the ground height at the creature's spot. Turn and Body read the
  // resulting flag, so this test comes before them.
  const float water = t->GetWaterLevel(c.pos.x, c.pos.z, 0) - t->GetHeight(c.pos.x, c.pos.z);
  if (water > depth * c.scale) c.flags |= 0x10000;
  else c.flags = 0;
  return Swimming(c);
}

float FacingError(const Character& c) {
  const AiFrame& f = F();
  return Fold(std::fabs(c.alpha - CharactersManager::AngleOfVector(f.toHunter.x, f.toHunter.z)));
}

void TargetHunter(Character& c) {
  if (const Player* h = Hunter()) {
    c.tgx = h->x;
    c.tgz = h->z;
  }
  c.targetTime = 0;
}

void TargetAwayFromHunter(Character& c) {
  AiFrame& f = F();
  c.targetTime = 0;
  // Stretches the vector to the hunter to 2048 units: at a distance of 512, k is 4. At distance 0
  // the vector is zero too, and the target becomes the creature's own position.
  const float k = 2048 / (f.hunterDist + kTiny);
  f.away = {f.toHunter.x * k, 0, f.toHunter.z * k};
  c.tgx = c.pos.x - f.away.x;
  c.tgz = c.pos.z - f.away.z;
}

void Aim(Character& c, bool weaving, float weave, int detourBase, int detourSpan) {
  const AiFrame& f = F();
  bool aim = true;
  // noFind counts the steps left of a detour, during which tgalpha is not re-aimed. Coming within
  // 2048 of the hunter cancels it.
  if (f.hunterDist < 2048) {
    c.noFind = 0;
  } else if (c.noFind > 0) {
    --c.noFind;
    aim = false;
  }
  if (aim) {
    c.tgalpha = CharactersManager::MeanAngle(CharactersManager::AngleOfVector(f.toTarget.x, f.toTarget.z), c.alpha);
    if (weaving) c.tgalpha = Wrap(c.tgalpha + weave * std::sin(kWeaveFrequency * g_gameTime));
  }
  LookForAWay(&c, false, true);
  if (c.stuck > 12) {
    c.stuck = 0;
    // With a base of 16 and a span of 20, a roll of 0.5 gives a detour of 26 steps.
    c.noFind = detourBase + static_cast<int>(static_cast<float>(detourSpan) * R());
  }
  // Fold and the turn's direction test rely on both headings lying within 0 to 2 pi.
  c.tgalpha = Wrap(c.tgalpha);
}

void RunClock(Character& c) { AdvanceAnimation(&c); }

void SwitchPhase(Character& c, int syncLimit) {
  AiFrame& f = F();
  // The sound also starts when the same phase comes to its end and repeats.
  if (c.phase != f.startPhase || f.phaseEnded) CharactersManager::GetInstance()->PlayAnimationSound(&c);
  if (c.phase != f.startPhase) {
    if (c.phase <= syncLimit && f.startPhase <= syncLimit) {
      const float from = AnimationLength(c, f.startPhase);
      // Carries the cycle point over in proportion: 0.5 s into a 2 s animation becomes 0.25 +
      // 0.064 = 0.314 s in a 1 s one. A zero length would divide by zero, hence the test.
      c.fTime = from > 0 ? AnimationLength(c, c.phase) * f.startTime / from + 0.064f : 0;
    } else if (!f.phaseEnded) {
      c.fTime = 0;
    }
    // Keeps the old phase and its time as the pose to blend from, and restarts the blend.
    c.prevPhase = f.startPhase;
    c.prevPFTime = f.startTime;
    c.ppMorph = 0;
  }
  // The added 0.064 can carry the time past the new animation's end.
  WrapAnimationTime(c.fTime, AnimationLength(c, c.phase));
}

void MeasureTurn(Character& c) {
  AiFrame& f = F();
  // Both forms are kept: yawGap sizes the turn, while a yawDiff above pi tells Turn that the
  // shorter way crosses 0.
  f.yawDiff = std::fabs(c.tgalpha - c.alpha);
  f.yawGap = Fold(f.yawDiff);
}

void Turn(Character& c, const TurnRule& rule) {
  AiFrame& f = F();
  float rho = 0;
  if (f.yawGap > 0.02f) {
    rho = rule.base + rule.gain * f.yawGap;
    if (!(c.tgalpha > c.alpha)) rho = -rho;
  }
  if (c.afraid != 0) rho *= rule.fear;
  // Example: from alpha 0.2 to tgalpha 6.0 the difference is 5.8, so the positive demand is
  // negated and the creature turns down through 0.
  if (f.yawDiff > kPi) rho = -rho;
  if (Swimming(c) || c.phase == rule.slowPhase) rho *= rule.slowFactor;
  f.turnDemand = rho;
  c.turnRate = Towards(c.turnRate, rho, rule.ease * f.frameMs);
  f.turnStep = c.turnRate * f.frameMs * 0.0009765625f;
  // A step larger than the gap lands on the target heading, which prevents swinging past it.
  if (std::fabs(f.turnStep) > f.yawGap) c.alpha = c.tgalpha;
  else c.alpha += f.turnStep;
  c.alpha = Wrap(c.alpha);
}

void StartSkid(Character& c, float oldLookX, float oldLookZ) {
  if (c.skidTime != 0 || !(c.velocity > 0.6f)) return;
  if (!(Fold(std::fabs(c.tgalpha - c.alpha)) > 2.0943952f)) return;
  // The skid's clock is in milliseconds: a velocity of 1 gives 700. The creature's own velocity
  // drops to 0, leaving the slide to SkidDrift.
  c.skidTime = static_cast<int>(c.velocity * 700);
  c.velocity = 0;
  c.skidX = oldLookX;
  c.skidZ = oldLookZ;
}

void SkidDrift(Character& c) {
  if (c.skidTime == 0) return;
  const float ms = F().frameMs;
  // The slide slows as its clock runs down: at 600 left it covers 1 unit per millisecond x scale,
  // at 300 half that.
  const float k = static_cast<float>(c.skidTime) * 0.0016666667f * ms * c.scale;
  MoveCharacter(&c, c.skidX * k, c.skidZ * k, false);
  c.skidTime = std::max(0, c.skidTime - static_cast<int>(ms));
}

float SkiddingRunSpeed(float slow) {
  const float gap = F().yawGap;
  if (gap > kPi / 2) return 0;
  // Joins both ends without a jump: the factor is 1 at 45 degrees, two thirds at 60 and 0 at 90.
  if (gap > kPi / 4) return (2 - 4 * gap / kPi) * slow;
  return slow;
}

float TurnBackCut(float speed) {
  const float gap = F().yawGap;
  // The factor falls from 1 at 90 degrees to 0.5 at 135 and 0 at 180.
  return gap > kPi / 2 ? speed * (2 - 2 * gap / kPi) : speed;
}

void EaseVelocity(Character& c, float speed, float ease) {
  AiFrame& f = F();
  f.speed = speed;
  c.velocity = Towards(c.velocity, speed, ease * f.frameMs);
}

void MoveForward(Character& c, float factor) {
  const float k = c.velocity * F().frameMs * c.scale * factor;
  MoveCharacter(&c, c.lookx * k, c.lookz * k, false);
}

float Body(Character& c, float swimDepth, float pitchFactor, const Tilt& tilt) {
  if (Swimming(c)) {
    c.pos.y = Terrain::GetInstance()->GetWaterLevel(c.pos.x, c.pos.z, 0) - swimDepth * c.scale;
    c.beta *= pitchFactor;
    // Afloat, the caller's lean starts from level and no ground tilt is applied.
    return 0;
  }
  TiltCharacter(&c, tilt.pitchReach, tilt.rollReach, tilt.pitchLimit, tilt.rollLimit);
  return c.targetRoll;
}

void EaseRoll(Character& c, float ease) { c.gamma = Towards(c.gamma, c.targetRoll, ease * F().frameMs); }

int IndexOf(const Character& c) {
  const CharactersManager* cm = CharactersManager::GetInstance();
  const Character* first = cm->m_characters;
  // A creature that does not lie in the manager's array takes the slot the frame names as current.
  if (&c >= first && &c < first + kMaxCharacters) return static_cast<int>(&c - first);
  return F().current;
}

void Kill(Character& c, int bodyAnimation) {
  // The hunter's death keeps the killer's slot: a body that rides with its
  // killer follows that slot.
  g_killerCharacter = IndexOf(c);
  KillPlayer(g_killerCharacter, bodyAnimation);
}

bool NewWalkTarget(Character& c, float radius) {
  const float x = c.tgx, z = c.tgz;
  SetNewTargetPlace(&c, radius, 0);
  // Success is read from the target having moved, so a search that answers the very same spot also
  // counts as failed.
  return c.tgx != x || c.tgz != z;
}

}  // namespace predator
