#pragma once
// The pieces that the predator brains are built from: the frame values they
// measure, the deep-water test, the aim at the walk target, the animation
// clock and switch, the turn and the body's lean. Each works on one
// creature and the AI frame, in the order a brain calls them.

#include <cmath>

#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"

class Player;

namespace predator {

using Math::kPi;
constexpr float kTwoPi = 6.2831855f;
// 1 / (1 << 23): keeps a division by a distance of 0 finite.
constexpr float kTiny = 1.1920929e-7f;
constexpr float kWeaveFrequency = 1.2135923f;
// A brain's target step runs again after an alert's restart or a fresh walk
// target, which lies far from the old one, so the second pass ends it; the
// bound guards against a place search that answers a target beside it.
constexpr int kMaxTargetPasses = 8;

// Brings a heading into 0..2 pi.
float Wrap(float a);
// The shorter way round of a heading difference: 2 pi - d above pi.
float Fold(float d);
// A fresh random fraction, 0 to 1.
float R();

// The length in seconds of one animation of the creature's species, 0
// when the species has no such animation.
float AnimationLength(const Character& c, int phase);

// The frame time of the creature being processed, in seconds.
float FrameSeconds();

// The hunter; null outside a hunt.
Player* Hunter();
bool HunterAlive();
bool HunterObserving();

// Clears phaseEnded and records the phase and time the step starts with.
void Begin(Character& c);

// toTarget and targetDist from the walk target; toHunter and hunterDist from
// the point `head` x scale ahead of the creature along its heading.
void Measure(Character& c, float head);

// Deep water: sets bit 0x10000 of flags when the water is deeper than
// `depth` x scale, otherwise clears every flag. True while swimming.
bool DeepWater(Character& c, float depth);
inline bool Swimming(const Character& c) { return (c.flags & 0x10000) != 0; }

// |alpha - heading towards the hunter|, the shorter way round.
float FacingError(const Character& c);

// The walk target on the hunter, held there.
void TargetHunter(Character& c);
// The walk target 2048 units straight away from the hunter.
void TargetAwayFromHunter(Character& c);

// The aim at the walk target: re-aimed within 2048 of the hunter and when no
// detour runs, weaving by `weave` x sin(game clock x 1.2135923) when asked,
// a free way looked for, and a detour of detourBase + detourSpan x r frames
// after more than 12 blocked probes.
void Aim(Character& c, bool weaving, float weave, int detourBase, int detourSpan);

// The blend clock and the animation's own time; phaseEnded set at its end.
void RunClock(Character& c);

// The switch to the phase the brain chose, with its sound; a switch between
// two phases up to syncLimit keeps the cycle point.
void SwitchPhase(Character& c, int syncLimit);

// RUN when the heading lies within one radian of the target heading.
inline bool HeadingOnTarget(const Character& c) {
  const float d = std::fabs(c.tgalpha - c.alpha);
  return d < 1 || d > 5.2831855f;
}

// Stores yawDiff and yawGap.
void MeasureTurn(Character& c);

struct TurnRule {
  float base;
  float gain;
  float fear;        // while afraid is not 0
  float slowFactor;  // 1 for none
  int slowPhase;     // the phase that turns at slowFactor (besides swimming)
  float ease;        // of turnRate, per millisecond
};
// Turns alpha towards tgalpha (after MeasureTurn).
void Turn(Character& c, const TurnRule& rule);

// turnRate's ease per millisecond for the two families of rules.
inline float EaseWhileHunting(const Character& c, float hunting, float calm) { return c.state != 0 ? hunting : calm; }
inline float EaseWhileAfraid(const Character& c, float afraid, float calm) { return c.afraid != 0 ? afraid : calm; }

// The skid start: a turn at more than 0.6 that leaves the target heading
// more than 120 degrees off stops the creature, which slides on along
// (oldLookX, oldLookZ).
void StartSkid(Character& c, float oldLookX, float oldLookZ);
// The slide of a running skid and its clock.
void SkidDrift(Character& c);

// The run's target speed while a skid lasts: slow, falling to 0 as the
// target heading swings from 45 to 90 degrees off.
float SkiddingRunSpeed(float slow);
// The target speed's cut when the target lies more than 90 degrees off.
float TurnBackCut(float speed);
// velocity eased towards the speed by at most ease x frameMs.
void EaseVelocity(Character& c, float speed, float ease);
// The forward step along the heading, times factor.
void MoveForward(Character& c, float factor);

// The body: afloat at swimDepth x scale below the water, pitch x pitchFactor,
// or tilted on the ground. Answers the roll base for the lean.
struct Tilt {
  float pitchReach, rollReach, pitchLimit, rollLimit;
};
float Body(Character& c, float swimDepth, float pitchFactor, const Tilt& tilt);
// gamma eased towards targetRoll by at most ease x frameMs.
void EaseRoll(Character& c, float ease);

// The creature's slot, for the hunter's death.
int IndexOf(const Character& c);
// The creature kills the hunter; his body plays bodyAnimation.
void Kill(Character& c, int bodyAnimation);

// A new walk target within the radius, searched until found; false when
// the search gave up and the old target stays.
bool NewWalkTarget(Character& c, float radius);

}  // namespace predator
