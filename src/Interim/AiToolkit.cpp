// Stand-in for the steering toolkit and the animation phases until they are
// built: steps are never blocked, turns, speeds and phase switches follow
// their plain rules, and a creature that reaches the hunter kills him.
#include <algorithm>
#include <cmath>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Brings an angle into the range 0 to two pi: -1 becomes about 5.28.
float Wrap(float a) { return std::remainder(a - kPi, kTwoPi) + kPi; }

// Moves v towards t by at most step and stops at t, so it never overshoots; step must not be
// negative.
float Towards(float v, float t, float step) { return v < t ? std::fmin(v + step, t) : std::fmax(v - step, t); }

// An unknown phase has length 0, which ChangePhase takes as nothing to scale or wrap by.
float Length(const Character* c, int phase) {
  if (phase < 0 || phase >= kMaxCharacterAnimations) return 0;
  return CharactersManager::GetInstance()->m_characterInfos[c->cType].animations[phase].length;
}

}  // namespace

float CharactersManager::MeanAngle(float a, float b) {
  if (std::fabs(a - b) < kPi) return (a + b) / 2;
  float m = a + kTwoPi - b;
  if (m < 0) m += kTwoPi;
  else if (m > kTwoPi) m -= kTwoPi;
  return m;
}

bool IsPlaceBlocked(Math::Vector3&, bool, bool) { return false; }
bool IsStepBlocked(Math::Vector3&, bool) { return false; }
int CountBlockedSteps(Character*, bool, bool) { return 0; }
void LookForAWay(Character* c, bool, bool) { c->stuck = 0; }

// While noFind counts down the old heading is kept; a hunter nearer than nearDistance ends the
// wait at once. Otherwise the new heading is MeanAngle of the target's direction and the present
// one, with a sine over game time added when weaving.
void SelectWay(Character* c, float nearDistance, bool weave, float weaveFrequency, float weaveAmplitude, bool, int,
               int, int) {
  const AiFrame& f = CurrentAiFrame();
  if (f.hunterDist < nearDistance) c->noFind = 0;
  if (c->noFind != 0) {
    --c->noFind;
  } else {
    c->tgalpha = CharactersManager::MeanAngle(CharactersManager::AngleOfVector(f.toTarget.x, f.toTarget.z), c->alpha);
    if (weave) c->tgalpha += weaveAmplitude * std::sin(g_gameTime * weaveFrequency);
  }
  c->tgalpha = Wrap(c->tgalpha);
}

// Leaves the height alone; ThinkSpeed calls TiltCharacter next to set the creature on the ground
// at its new place.
void MoveCharacter(Character* c, float dx, float dz, bool) {
  c->pos.x += dx;
  c->pos.z += dz;
}

void RotateCharacter(Character* c, bool turn, int slowPhase, float base, float gain, float alarmFactor, int kind) {
  AiFrame& f = CurrentAiFrame();
  const float d = std::fabs(c->tgalpha - c->alpha);
  const float g = d > kPi ? kTwoPi - d : d;
  // Both gaps are stored before the early return, so they are current even for a creature that
  // does not turn.
  f.yawDiff = d;
  f.yawGap = g;
  if (!turn) return;
  float rate = g <= 0.02f ? 0 : c->tgalpha > c->alpha ? g * gain + base : -g * gain - base;
  if (c->afraid != 0) rate *= alarmFactor;
  // The raw gap crosses zero here, so the shorter way is the opposite one: from 0.2 to 6.0 the raw
  // gap is 5.8, the real one about 0.48, and the turn must go down.
  if (d > kPi) rate = -rate;
  if ((c->flags & 0x10000) || c->phase == slowPhase) rate *= 0.71428573f;
  f.turnDemand = rate;
  float step = 0.0025f, factor = 0.001633987f;
  if (kind == 1) step = c->afraid != 0 ? 0.00625f : 0.0055555557f, factor = 1 / 1024.0f;
  else if (kind == 2) step = 0.002173913f, factor = 1 / 1024.0f;
  else if (kind == 3) step = 0.0038461538f, factor = 1 / 1024.0f;
  // The turn rate only approaches the demand, by step for each millisecond: with kind 0 and a 16
  // ms frame it changes by at most 0.04.
  c->turnRate = Towards(c->turnRate, rate, step * f.frameMs);
  f.turnStep = c->turnRate * f.frameMs * factor;
  // A step wider than the gap lands on the target heading, so the creature does not swing past it.
  c->alpha = std::fabs(f.turnStep) > g ? c->tgalpha : c->alpha + f.turnStep;
  c->alpha = Wrap(c->alpha);
}

void TiltCharacter(Character* c, float, float, float, float) {
  c->pos.y = Terrain::GetInstance()->GetHeight(c->pos.x, c->pos.z);
  c->targetRoll = 0;
}

void ThinkSpeed(Character* c, int slowPhase, float rollGainSlow, float rollGainOther, float rollLimit) {
  AiFrame& f = CurrentAiFrame();
  // Scales the frame's own speed in place, so a second call in the same frame would scale it
  // twice.
  f.speed *= c->scale;
  // Braking is four times as quick as speeding up: in 16 ms the velocity gains at most 0.015625 or
  // loses at most 0.0625.
  c->velocity = c->velocity < f.speed ? std::fmin(c->velocity + f.frameMs / 1024, f.speed)
                                      : std::fmax(c->velocity - f.frameMs / 256, f.speed);
  MoveCharacter(c, c->velocity * c->lookx * f.frameMs, c->velocity * c->lookz * f.frameMs, true);
  TiltCharacter(c, 128, 64, 0.6f, rollLimit);
  // Must follow TiltCharacter, which sets the target roll to zero; the lean then comes from the
  // turn rate alone.
  c->targetRoll += (c->phase == slowPhase ? rollGainSlow : rollGainOther) * c->turnRate;
  c->gamma = Towards(c->gamma, c->targetRoll, f.frameMs / 2048);
}

// Draws offsets in a square around the creature and drops those whose x and z parts add up to less
// than half the radius: for radius 1000, 100 and 300 fail, 300 and 300 go on to IsGoodPlace. If
// 1000 draws fail, the old target stays, but its time still restarts.
void SetNewTargetPlace(Character* c, float radius, int) {
  for (int i = 0; i < 1000; ++i) {
    Math::Vector3 p{c->pos.x + (Random_Unit() - 0.5f) * 2 * radius, 0, c->pos.z + (Random_Unit() - 0.5f) * 2 * radius};
    if (std::fabs(p.x - c->pos.x) + std::fabs(p.z - c->pos.z) < radius / 2) continue;
    if (!IsGoodPlace(p, c->cType)) continue;
    c->tgx = p.x;
    c->tgz = p.z;
    break;
  }
  c->targetTime = 0;
}

void AnimateCharacter(Character* c) {
  if (c->phase == c->prevPhase) return;
  c->ppMorph += g_gameTimeStep;
  // The blend from the previous phase ends after a quarter of a second; ChangePhase starts it by
  // setting ppMorph to 0.
  if (c->ppMorph > 0.25f) c->prevPhase = c->phase;
}

void ChangePhase(Character* c, bool sync, float soundChance) {
  const AiFrame& f = CurrentAiFrame();
  if (c->phase != f.startPhase || f.phaseEnded) {
    // A chance of zero or less means the sound is played without a draw.
    if (soundChance <= 0 || soundChance > Random_Unit()) CharactersManager::GetInstance()->PlayAnimationSound(c);
    if (c->phase != f.startPhase) {
      const float old = Length(c, f.startPhase);
      // Carries the place in the old animation over to the new one: 0.5 of a length of 1 becomes
      // 1.0 of a length of 2, plus 0.064.
      if (sync && old > 0) c->fTime = Length(c, c->phase) * f.startTime / old + 0.064f;
      else if (!f.phaseEnded) c->fTime = 0;
      c->prevPhase = f.startPhase;
      c->prevPFTime = f.startTime;
      c->ppMorph = 0;
    }
  }
  const float length = Length(c, c->phase);
  if (length > 0)
    while (c->fTime >= length) c->fTime -= length;
}

void EatHunter(Character* c, bool setEatPhase, int newState, int eatPhase, int bodyAnimation) {
  const Player* h = Game::GetInstance()->player;
  // The negated comparisons also turn away a distance that is no number. In height the hunter may
  // be from 136 below to 376 above the creature.
  if (h == nullptr || !(h->health > 0) || !(CurrentAiFrame().hunterDist < 300) ||
      !(std::fabs(h->y - c->pos.y - 120) < 256))
    return;
  const int killer = CurrentAiFrame().current;
  g_killerCharacter = killer;
  // With this flag the creature keeps its phase, state and velocity, and the body animation is 0.
  if (c->flags & 0x10000) {
    KillPlayer(killer, 0);
    return;
  }
  if (setEatPhase) {
    c->phase = eatPhase;
    c->velocity /= 8;
  }
  c->state = newState;
  KillPlayer(killer, bodyAnimation);
}

void AnimateDeath(Character* c, int sleepPhase, int deathPhase) {
  if (c->phase != sleepPhase && c->phase != deathPhase) {
    c->prevPhase = c->phase;
    c->prevPFTime = c->fTime;
    c->ppMorph = 0;
    c->afraid = 0;
    c->phase = deathPhase;
    c->fTime = 0;
    return;
  }
  c->fTime = std::fmin(c->fTime + g_gameTimeStep, std::max(0.0f, Length(c, c->phase) - 0.01f));
}

void AnimateFlyerFall(Character* c) {
  const float ground = Terrain::GetInstance()->GetHeight(c->pos.x, c->pos.z);
  if (c->phase != 2) return;
  // While falling, turnRate serves as the vertical speed, and each frame lowers it further.
  // Touching the ground switches phase 2 to 3, after which this function does nothing.
  c->pos.y += c->turnRate * CurrentAiFrame().frameMs / 1024;
  c->turnRate -= 2.56f * CurrentAiFrame().frameMs;
  if (c->pos.y < ground) {
    c->pos.y = ground;
    c->phase = 3;
    c->fTime = 0;
  }
}

void HunterBodyBrain(Character* c) { c->fTime += g_gameTimeStep; }
