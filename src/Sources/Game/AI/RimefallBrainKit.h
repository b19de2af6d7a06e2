#pragma once
// What the second game's brains share inside their own files: the frame's
// start, the measures of the walk target and the hunter, the random draws
// and the small easing steps.

#include <cmath>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"

namespace rimebrain {

using Math::kPi;
constexpr float kTwoPi = 6.2831855f;
constexpr int kSwimming = 0x10000;
// Passes of a brain's target loop: each new walk target measures again, but
// where no place suits the species the search keeps the old target, and the
// frame goes on with it.
constexpr int kTargetPasses = 6;

// A fresh random fraction, 0 to 1.
inline float R() { return Random_Unit(); }
// One chance in 32.
inline bool OneIn32() { return 128 * R() > 124; }

inline float Dt() { return CurrentAiFrame().dt; }
inline float Clock() { return g_gameTime; }
inline Player& Hunter() { return *Game::GetInstance()->player; }

inline float Wrap(float a) { return WrapAngle(a); }

// The shortest angle between two headings, 0 to pi.
inline float HeadingGap(float a, float b) {
  float d = std::fabs(a - b);
  if (d > kPi) d = kTwoPi - d;
  return d;
}

inline float MoveTowards(float value, float target, float step) {
  if (value < target) return std::fmin(value + step, target);
  return std::fmax(value - step, target);
}

// A negative phase becomes the start phase; the frame keeps the phase and
// time the brain found.
inline void StartFrame(Character* c, int startPhase) {
  AiFrame& f = CurrentAiFrame();
  if (c->phase < 0) c->phase = startPhase;
  f.startPhase = c->phase;
  f.startTime = c->fTime;
  f.startYaw = c->tgalpha;
  f.phaseEnded = false;
}

inline void CountDownFear(Character* c) {
  if (c->afraid != 0) c->afraid = std::fmax(0.0f, c->afraid - Dt());
}

inline void MeasureTarget(const Character* c) {
  AiFrame& f = CurrentAiFrame();
  f.target = {c->tgx, 0, c->tgz};
  f.toTarget = {c->tgx - c->pos.x, 0, c->tgz - c->pos.z};
  f.targetDist = std::sqrt(f.toTarget.x * f.toTarget.x + f.toTarget.z * f.toTarget.z);
}

// The hunter as seen from a point `reach` (times the scale) ahead of the
// creature along its look; reach 0 measures from its position.
inline void MeasureHunter(const Character* c, float reach) {
  AiFrame& f = CurrentAiFrame();
  const Player& h = Hunter();
  const float hx = c->pos.x + c->lookx * reach * c->scale;
  const float hz = c->pos.z + c->lookz * reach * c->scale;
  f.toHunter = {h.x - hx, 0, h.z - hz};
  f.hunterDist = std::sqrt(f.toHunter.x * f.toHunter.x + f.toHunter.z * f.toHunter.z);
}

inline void TargetHunter(Character* c) {
  const Player& h = Hunter();
  c->tgx = h.x;
  c->tgz = h.z;
  c->targetTime = 0;
}

// The walk target 2048 units straight away from the hunter.
inline void TargetAwayFromHunter(Character* c) {
  AiFrame& f = CurrentAiFrame();
  const float k = 2048 / (f.hunterDist + 1.1920929e-7f);
  f.away = {f.toHunter.x * k, 0, f.toHunter.z * k};
  c->tgx = c->pos.x - f.away.x;
  c->tgz = c->pos.z - f.away.z;
  c->targetTime = 0;
}

inline void LookAlongHeading(Character* c) {
  c->lookx = std::cos(c->alpha);
  c->lookz = std::sin(c->alpha);
}

// The factor that slows a creature that must turn about: 1 up to a right
// angle, falling to 0 at pi.
inline float TurnSlowdown(float yawGap) { return yawGap > kPi / 2 ? 2 - 2 * yawGap / kPi : 1.0f; }

inline bool Swimming(const Character* c) { return (c->flags & kSwimming) != 0; }

// The swimming bit from the depth of the water under the creature.
inline void TestDepth(Character* c, float depth) {
  const Terrain* t = Terrain::GetInstance();
  const float water = t->GetWaterLevel(c->pos.x, c->pos.z, 0);
  const float ground = t->GetHeight(c->pos.x, c->pos.z);
  c->flags = water - ground > depth * c->scale ? (c->flags | kSwimming) : 0;
}

inline float WaterLevel(const Character* c) { return Terrain::GetInstance()->GetWaterLevel(c->pos.x, c->pos.z, 0); }

}  // namespace rimebrain
