// The first game's five fleeing herbivores: they wander between random walk
// targets with walking and idle animations, bolt straight away from the
// hunter when he comes too close or when they were alerted, and calm down
// when their fear runs out. One brain, driven by each species' row.
#include <cmath>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/Game.h"

namespace {

using Math::kPi;
constexpr float kTwoPi = 6.2831855f;
constexpr float kTiny = 1.1920929e-7f;  // 2^-23
// Passes of the target-and-threat step: three are the most a frame needs
// (fear ends, a new target, an alarm); the bound keeps a search that found
// no place from repeating without end.
constexpr int kThreatPasses = 4;

struct PreyProfile {
  int run, walk, idle1, idle2, startPhase;
  int chosenIdle1, chosenIdle2;  // what the idle chain picks in place of idle-1 and idle-2
  float alarmDistance, fearBase, fearSpan, calmRadius;
  int stuckLimit, detourBase, detourSpan;
  float turnFactor, runSpeed, walkSpeed, leanWalk, leanOther;
  bool observerHoldsFlight;  // a fleeing one neither renews its flight nor calms down under observation
};

constexpr PreyProfile kStegosaurus{0, 1, 3, 4, 3, 3, 4, 1024, 6, 8, 8048, 12, 32, 60,
                                   0.0016339869f, 0.96f, 0.36f, 0.0625f, 0.1f, false};
constexpr PreyProfile kAmargasaurus{0, 1, 3, 4, 3, 5, 4, 4048, 3, 6, 8048, 12, 32, 60,
                                    0.0005f, 0.8f, 0.18f, 0.0625f, 0.1f, false};
constexpr PreyProfile kAnkylosaurus{0, 1, 2, 3, 2, 2, 3, 1024, 6, 8, 8048, 12, 32, 60,
                                    0.0016339869f, 0.75f, 0.28f, 0.0625f, 0.1f, false};
constexpr PreyProfile kParasaurolophus{1, 0, 2, 3, 0, 2, 3, 1024, 6, 8, 8048, 8, 44, 80,
                                       0.0016339869f, 1.6f, 0.4f, 0.083333336f, 0.125f, true};
constexpr PreyProfile kPachycephalosaurus{1, 0, 4, 5, 0, 4, 5, 1024, 6, 8, 6048, 12, 32, 60,
                                          0.0016339869f, 1.6f, 0.4f, 0.083333336f, 0.125f, false};

constexpr float kFearEndsRadius = 8048;

void Measure(const Character* c, const Player& hunter, AiFrame& f) {
  f.toTarget = {c->tgx - c->pos.x, 0, c->tgz - c->pos.z};
  f.targetDist = Math::Length(f.toTarget);
  f.toHunter = {hunter.x - c->pos.x, 0, hunter.z - c->pos.z};
  f.hunterDist = Math::Length(f.toHunter);
}

// The calm chain of walking and idles, at the end of an animation.
int CalmChoice(const Character* c, const PreyProfile& p) {
  const bool idle = c->phase == p.idle1 || c->phase == p.idle2;
  if (!idle) return 128 * Random_Unit() > 120 ? p.idle1 : p.walk;
  const float r1 = Random_Unit();
  if (r1 > 0.5f && c->phase == p.idle2) return 128 * Random_Unit() > 120 ? p.idle1 : p.walk;
  return Random_Unit() > 0.5f ? p.chosenIdle1 : p.chosenIdle2;
}

void PreyBrain(Character* c, const PreyProfile& p) {
  const Player* hunter = Game::GetInstance()->player;
  if (hunter == nullptr) return;
  AiFrame& f = CurrentAiFrame();

  // Start.
  if (c->phase < 0) c->phase = p.startPhase;
  f.startPhase = c->phase;
  f.startTime = c->fTime;
  f.phaseEnded = false;
  if (c->afraid != 0) c->afraid = std::fmax(0.0f, c->afraid - f.dt);
  if (c->state == 2) {
    c->state = 1;
    f.phaseEnded = true;
  }

  // Target and threat.
  for (int pass = 0; pass < kThreatPasses; ++pass) {
    Measure(c, *hunter, f);
    if (c->state != 0) {
      if (p.observerHoldsFlight && hunter->observer) break;
      if (c->afraid == 0) {
        c->state = 0;
        SetNewTargetPlace(c, kFearEndsRadius, 0);
        continue;
      }
      c->targetTime = 0;
      const float k = 2048 / (f.hunterDist + kTiny);
      c->tgx = c->pos.x - f.toHunter.x * k;
      c->tgz = c->pos.z - f.toHunter.z * k;
      break;
    }
    if (hunter->observer) break;
    c->afraid = 0;
    if (f.hunterDist < p.alarmDistance) {
      c->state = 1;
      c->phase = p.run;
      c->afraid = p.fearBase + p.fearSpan * Random_Unit();
      continue;
    }
    if (f.targetDist < 456) {
      SetNewTargetPlace(c, p.calmRadius, 0);
      continue;
    }
    break;
  }

  // Heading.
  if (c->noFind > 0) {
    --c->noFind;
  } else {
    c->tgalpha =
        CharactersManager::MeanAngle(CharactersManager::AngleOfVector(f.toTarget.x, f.toTarget.z), c->alpha);
    if (c->afraid > 0) c->tgalpha = WrapAngle(c->tgalpha + 0.333f * std::sin(g_gameTime));
  }
  LookForAWay(c, true, true);
  if (c->stuck > p.stuckLimit) {
    c->stuck = 0;
    c->noFind = p.detourBase + static_cast<int>(static_cast<float>(p.detourSpan) * Random_Unit());
  }
  c->tgalpha = WrapAngle(c->tgalpha);

  // Animation time and choice.
  AdvanceAnimation(c);
  if (f.phaseEnded) {
    if (c->state != 0)
      c->phase = c->afraid != 0 ? p.run : p.walk;
    else
      c->phase = CalmChoice(c, p);
  }
  ChangePhase(c, c->phase <= 2 && f.startPhase <= 2, -1);

  // Turning.
  const float diff = std::fabs(c->tgalpha - c->alpha);
  const float gap = diff > kPi ? kTwoPi - diff : diff;
  f.yawDiff = diff;
  f.yawGap = gap;
  if (c->phase != p.idle1 && c->phase != p.idle2) {
    float demand = 0;
    if (gap > 0.02f) demand = c->tgalpha > c->alpha ? 0.2f + gap : -0.2f - gap;
    if (c->afraid != 0) demand *= 1.5f;
    if (diff > kPi) demand = -demand;
    if ((c->flags & 0x10000) || c->phase == p.walk) demand *= 0.71428573f;
    f.turnDemand = demand;
    c->turnRate = Toward(c->turnRate, demand, 0.0025f * f.frameMs);
    f.turnStep = c->turnRate * f.frameMs * p.turnFactor;
    c->alpha = std::fabs(f.turnStep) > gap ? c->tgalpha : c->alpha + f.turnStep;
    c->alpha = WrapAngle(c->alpha);
  }
  c->lookx = std::cos(c->alpha);
  c->lookz = std::sin(c->alpha);

  // Speed, motion and body.
  f.speed = c->phase == p.run ? p.runSpeed : c->phase == p.walk ? p.walkSpeed : 0;
  if (gap > kPi / 2) f.speed *= 2 - 2 * gap / kPi;
  ThinkSpeed(c, p.walk, p.leanWalk, p.leanOther, 0.4f);
}

}  // namespace

void StegosaurusBrain(Character* c) { PreyBrain(c, kStegosaurus); }
void AmargasaurusBrain(Character* c) { PreyBrain(c, kAmargasaurus); }
void AnkylosaurusBrain(Character* c) { PreyBrain(c, kAnkylosaurus); }
void ParasaurolophusBrain(Character* c) { PreyBrain(c, kParasaurolophus); }
void PachycephalosaurusBrain(Character* c) { PreyBrain(c, kPachycephalosaurus); }
