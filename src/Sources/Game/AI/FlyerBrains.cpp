// The first game's flyers and its giant: the Dimorphodon and Pteranodon
// circle between random targets, climbing towards 4096 above the ground and
// gliding down again, and the Brachiosaurus wades slowly between places in
// deep water. Neither takes notice of the hunter, and both move freely
// along their heading, without the ground's collision tests.
#include <cmath>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"

namespace {

using Math::kPi;

// A search that keeps the old target would leave the target loops where
// they began; this many passes are enough for every real renewal.
constexpr int kMaxTargetPasses = 8;

// Measures the way to the walk target on the flat, with y left at 0. It has to run again after
// each new target, as the brains steer by these frame values.
void ComputeTarget(const Character* c) {
  AiFrame& f = CurrentAiFrame();
  f.target = {c->tgx, 0, c->tgz};
  f.toTarget = {c->tgx - c->pos.x, 0, c->tgz - c->pos.z};
  f.targetDist = std::hypot(f.toTarget.x, f.toTarget.z);
}

// Turns alpha towards tgalpha with a demand of base + gain * gap.
void Turn(Character* c, float base, float gain, float ease) {
  // MeasureYaw must have run first, since the demand and the snap to the target depend on yawGap
  // and yawDiff.
  AiFrame& f = CurrentAiFrame();
  float demand = 0;
  if (f.yawGap > 0.02f) demand = c->tgalpha > c->alpha ? base + gain * f.yawGap : -(base + gain * f.yawGap);
  // The short way then leads through 0, so the sign flips. From alpha 0.2 to tgalpha 6.0 the
  // difference is 5.8, and the creature turns downward through 0 over a gap of about 0.48.
  if (f.yawDiff > kPi) demand = -demand;
  f.turnDemand = demand;
  c->turnRate = Toward(c->turnRate, demand, ease * f.frameMs);
  f.turnStep = c->turnRate * f.frameMs / 1024;
  // A step larger than the gap lands on tgalpha exactly, so the heading does not swing back and
  // forth around it.
  c->alpha = std::fabs(f.turnStep) > f.yawGap ? c->tgalpha : c->alpha + f.turnStep;
  c->alpha = WrapAngle(c->alpha);
}

// Folds the difference of the two headings into 0..pi; this holds only while both lie within one
// turn, which the WrapAngle calls see to.
void MeasureYaw(const Character* c) {
  AiFrame& f = CurrentAiFrame();
  f.yawDiff = std::fabs(c->tgalpha - c->alpha);
  f.yawGap = f.yawDiff > kPi ? 2 * kPi - f.yawDiff : f.yawDiff;
}

}  // namespace

// Phase 0 climbs and phase 1 glides, each with its own speed and height to aim for. The target is
// renewed within 1024 units, while the vertical motion goes by the ground under the flyer.
void PterosaurBrain(Character* c) {
  AiFrame& f = CurrentAiFrame();
  if (c->phase < 0) c->phase = 0;
  f.phaseEnded = false;
  f.startPhase = c->phase;
  f.startTime = c->fTime;

  ComputeTarget(c);
  for (int pass = 0; pass < kMaxTargetPasses && f.targetDist < 1024; ++pass) {
    SetNewTargetPlace(c, 4096, 0);
    ComputeTarget(c);
  }
  c->tgalpha =
      WrapAngle(CharactersManager::MeanAngle(CharactersManager::AngleOfVector(f.toTarget.x, f.toTarget.z), c->alpha));

  const float ground = Terrain::GetInstance()->GetHeight(c->pos.x, c->pos.z);

  AdvanceAnimation(c);
  if (f.phaseEnded) {
    // The phase changes only at the end of an animation, and the space between 1800 and 2800 above
    // the ground keeps the flyer from switching at one height.
    if (c->phase != 0) {
      if (c->pos.y < ground + 1800) c->phase = 0;
    } else if (c->pos.y > ground + 2800) {
      c->phase = 1;
    }
  }
  ChangePhase(c, false, 0.043f);

  MeasureYaw(c);
  Turn(c, 0.6f, 1.2f, 0.002173913f);
  c->lookx = std::cos(c->alpha);
  c->lookz = std::sin(c->alpha);

  const float turnBack = 2 - 2 * f.yawGap / kPi;
  // These defaults are the glide: down towards the ground itself at 1 unit in a 16 ms frame,
  // against about 2.7 units upward in the climb.
  float factor = 0, height = ground, climb = f.frameMs / 16;
  if (c->phase == 0) {
    factor = 1.5f;
    height = ground + 4096;
    climb = f.frameMs / 6;
  } else if (c->phase == 1) {
    factor = 1.3f;
  }
  if (f.yawGap > kPi / 2) factor *= turnBack;
  c->pos.y = Toward(c->pos.y, height, climb);
  // The glide aims at the ground, so this floor is what keeps the flyer in the air; it lifts to
  // 256, a little above the 236 that triggers it.
  if (c->pos.y < ground + 236) c->pos.y = ground + 256;

  c->velocity = Toward(c->velocity, factor * c->scale, f.frameMs / 2048);
  c->pos.x += c->lookx * c->velocity * f.frameMs;
  c->pos.z += c->lookz * c->velocity * f.frameMs;

  // The bank follows the turn rate and is limited to about 32 degrees to either side.
  c->targetRoll = std::fmax(-0.5654867f, std::fmin(0.5654867f, c->turnRate * 0.25f));
  c->gamma = Toward(c->gamma, c->targetRoll, f.frameMs / 2048);
}

// Phase 0 wades and phases 1 to 3 stand. A negative phase must be raised before the call, as both
// camera gates do.
void BrachiosaurusBrain(Character* c) {
  AiFrame& f = CurrentAiFrame();
  f.phaseEnded = false;
  f.startPhase = c->phase;
  f.startTime = c->fTime;

  ComputeTarget(c);
  for (int pass = 0; pass < kMaxTargetPasses && f.targetDist < 256; ++pass) {
    SetNewWaterTargetPlace(c, 2048, 0);
    ComputeTarget(c);
  }
  c->tgalpha = WrapAngle(CharactersManager::AngleOfVector(f.toTarget.x, f.toTarget.z));

  AdvanceAnimation(c);
  if (f.phaseEnded) {
    // After a wading animation the chance of standing is one half. After a standing one it wades
    // on with about 30 percent; otherwise phase 1 follows in a third of the cases, and 2 and 3
    // share the rest.
    if (c->phase <= 0) {
      c->phase = 128 * Random_Unit() > 64 ? 1 : 0;
    } else if (128 * Random_Unit() > 90) {
      c->phase = 0;
    } else if (Random_Unit() < 0.33f) {
      c->phase = 1;
    } else {
      c->phase = Random_Unit() < 0.5f ? 2 : 3;
    }
  }
  // Does the phase change here instead of through ChangePhase: the sound plays at each animation
  // end, even when the phase stays the same, but the blend restarts only for a new phase.
  if (f.phaseEnded || c->phase != f.startPhase) {
    CharactersManager::GetInstance()->PlayAnimationSound(c);
    if (c->phase != f.startPhase) {
      c->prevPhase = f.startPhase;
      c->prevPFTime = f.startTime;
      c->ppMorph = 0;
    }
  }
  // The animation time is carried over into the new phase, whose length may be shorter, so it has
  // to be wrapped once more.
  WrapAnimationTime(c->fTime, PhaseLength(c, c->phase));

  MeasureYaw(c);
  const bool standing = c->phase >= 1 && c->phase <= 3;
  if (!standing) Turn(c, 0.2f, 0.2f, 0.0016666667f);
  c->lookx = std::cos(c->alpha);
  c->lookz = std::sin(c->alpha);

  float speed = c->phase == 0 ? 0.2f : 0;
  if (f.yawGap > kPi / 2) speed *= 2 - 2 * f.yawGap / kPi;
  f.speed = speed * c->scale;
  c->velocity = Toward(c->velocity, f.speed, f.frameMs / 1024);
  c->pos.x += c->lookx * c->velocity * f.frameMs;
  c->pos.z += c->lookz * c->velocity * f.frameMs;

  TiltCharacter(c, 16, 16, 0.16f, 0.16f);
  c->gamma = Toward(c->gamma, c->targetRoll, 0.00010890873f * f.frameMs);
}

void PterosaurNearCamera(Character* c) {
  if (c->cameraDistance <= kFlyerGateDistance) PterosaurBrain(c);
}

void BrachiosaurusNearCamera(Character* c) {
  if (c->cameraDistance > kGiantGateDistance) return;
  if (c->phase < 0) c->phase = 1;
  BrachiosaurusBrain(c);
}
