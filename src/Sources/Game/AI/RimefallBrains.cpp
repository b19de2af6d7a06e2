// The ten animals of the second game that share one brain: calm, they
// wander and idle; alerted, they charge the hunter or make off from him by
// their row's rule; whenever they touch him they kill him.
#include "Game/AI/RimefallBrains.h"

#include <cmath>

#include "Game/AI/RimefallBrainKit.h"

using namespace rimebrain;

namespace {

// Runs ten species through one routine, each steered by its row of kProfiles. A frame settles
// alert, fear and walk target in a short loop, finds a way to that target, picks the next
// animation if one has ended, then turns and moves the animal. The loop repeats whenever the
// target or alert state changes, because the distances in the shared AiFrame must then be measured
// afresh. State 0 means calm, and fear above 0 makes an alerted animal run.
constexpr float kLean = 0.083333336f;

// clang-format off
const AnimalBrainProfile kProfiles[] = {
  // type start E  K  reach  charge                              distance  refresh calms  dead   alarm  far    near   stuck detour  idles        chain                    first exit below  keep   sync turn         run / walk      lean walk / other, roll
  {127,  3,    7, 12, 300, ChargeRule::kAlwaysAtHim,            0,       true,   true,  false, false, false, 2048,  8,  48, 80, 3, {3, 2, 4},   IdleChain::kWalkFirst,   3,    4,   false, false, 1,   0.2f, 1.0f,  1.92f,  0.56f,  kLean,   0.125f, 0.3f},
  {123,  2,    6, 10, 300, ChargeRule::kAtHimWithin,            4096,    true,   true,  false, true,  false, 3048, 12,  32, 60, 2, {2, 3, -1},  IdleChain::kWalkFirst,   2,    3,   false, false, 2,   0.2f, 1.0f,  1.28f,  0.64f,  0.0625f, 0.1f,   0.4f},
  {122,  2,    8,  9, 300, ChargeRule::kAtHimWithin,            4608,    true,   true,  true,  false, true,  2048,  8,  48, 80, 3, {2, 3, 4},   IdleChain::kIdleFirst,   -1,   -1,  false, false, 1,   0.3f, 1.5f,  2.048f, 0.64f,  kLean,   0.125f, 0.3f},
  {117,  2,    7,  4, 300, ChargeRule::kAwayBeyondOrUnchanged,  5632,    true,   true,  false, false, true,  2048,  8,  48, 80, 3, {2, 3, 4},   IdleChain::kWalkFirst,   2,    4,   false, false, 1,   0.3f, 1.4f,  1.152f, 0.224f, kLean,   0.125f, 0.3f},
  {126,  2,    6,  7, 300, ChargeRule::kChaseUntilFar,          11152,   true,   true,  true,  false, true,  2048,  8,  48, 80, 2, {2, 3, -1},  IdleChain::kAlternating, -1,   -1,  false, true,  1,   0.4f, 1.5f,  1.6f,   0.2f,   kLean,   0.125f, 0.3f},
  {119,  2,    7,  6, 300, ChargeRule::kAwayBeyond,             5120,    true,   true,  false, false, true,  2048,  8,  48, 80, 3, {2, 3, 4},   IdleChain::kWalkFirst,   2,    4,   false, false, 1,   0.3f, 1.2f,  1.152f, 0.336f, kLean,   0.125f, 0.3f},
  {116,  2,    7,  3, 300, ChargeRule::kAwayBeyond,             4608,    true,   true,  false, true,  true,  2048,  8,  48, 80, 3, {2, 3, 4},   IdleChain::kWalkFirst,   2,    4,   false, false, 1,   0.2f, 1.0f,  1.536f, 0.336f, kLean,   0.125f, 0.3f},
  {124,  2,    7, 11, 300, ChargeRule::kAtHimWithin,            5632,    true,   true,  true,  false, false, 2048,  8,  48, 80, 3, {2, 4, 3},   IdleChain::kWalkFirst,   2,    3,   false, false, 1,   0.2f, 1.0f,  1.792f, 0.48f,  kLean,   0.125f, 0.3f},
  {121,  2,    6,  8, 108, ChargeRule::kAtHimWithin,            4608,    false,  true,  true,  false, false, 2048, 12,  32, 60, 2, {2, 3, -1},  IdleChain::kWalkFirst,   2,    3,   true,  false, 2,   0.2f, 1.0f,  1.536f, 0.32f,  0.0625f, 0.1f,   0.4f},
  {118,  2,    8,  5, 300, ChargeRule::kChaseUntilFar,          11152,   false,  false, true,  false, true,  2048,  8,  48, 80, 3, {2, 3, 4},   IdleChain::kAlternating, -1,   -1,  false, false, 1,   0.4f, 1.5f,  2.048f, 0.32f,  kLean,   0.125f, 0.3f},
};
// clang-format on

bool IsIdle(const AnimalBrainProfile& p, int phase) {
  // Bounded by idleCount, so the -1 that fills the third place of a two-idle row is not compared.
  for (int i = 0; i < p.idleCount; ++i)
    if (p.idles[i] == phase) return true;
  return false;
}

// One idle of the row's pick.
int PickIdle(const AnimalBrainProfile& p, int phase) {
  // A two-idle row takes a single draw here, unless its pick may keep the animation; then it goes
  // through the three-way pick below, whose last branch returns the phase instead of idles[2].
  if (p.idleCount == 2 && !p.pickMayKeep) {
    const float r = R();
    return (p.pickBelowHalf ? r < 0.5f : r > 0.5f) ? p.idles[0] : p.idles[1];
  }
  if (R() < 0.33f) return p.idles[0];
  // This is a second draw, so the shares are 0.33 for the first idle and about 0.335 for each of
  // the other outcomes.
  if (R() > 0.5f) return p.idles[1];
  return p.pickMayKeep ? phase : p.idles[2];
}

// The next animation of a calm animal whose animation ended.
int CalmChoice(const AnimalBrainProfile& p, int phase) {
  const bool idle = IsIdle(p, phase);
  switch (p.chain) {
    case IdleChain::kIdleFirst:
      return idle ? 0 : PickIdle(p, phase);
    case IdleChain::kAlternating:
      // An idle is left at even odds, yet the 1 in 32 draw below can still send the animal back
      // into one.
      if (idle && !(R() > 0.5f)) return PickIdle(p, phase);
      return OneIn32() ? PickIdle(p, phase) : 0;
    case IdleChain::kWalkFirst:
    default:
      if (idle) {
        const float r1 = R();
        // Walking can follow just one idle, exitIdle, at even odds. With idles 2, 3, 4 and exit 4,
        // an animal in 2 or 3 must first draw 4.
        if (!(r1 > 0.5f && phase == p.exitIdle)) return PickIdle(p, phase);
      }
      return OneIn32() ? p.firstIdle : 0;
  }
}

bool Weaves(const Character* c, const AnimalBrainProfile& p) {
  return c->afraid > 0 && (!p.weaveOnlyFar || CurrentAiFrame().hunterDist > 3072);
}

// The second countdown of the fear far from the hunter; true when the
// animal calmed down with it.
bool FarCountdown(Character* c) {
  // CountDownFear has already taken one dt this frame, so fear falls at double speed here: at a dt
  // of 0.05, a fear of 8 lasts 80 frames instead of 160.
  c->afraid -= Dt();
  if (c->afraid > 0) return false;
  c->afraid = 0;
  c->state = 0;
  return true;
}

void ChargeTarget(Character* c, const AnimalBrainProfile& p) {
  const float d = CurrentAiFrame().hunterDist;
  switch (p.charge) {
    case ChargeRule::kAlwaysAtHim:
      TargetHunter(c);
      break;
    case ChargeRule::kAtHimWithin:
      if (d <= p.chargeDistance) TargetHunter(c);
      else TargetAwayFromHunter(c);
      break;
    case ChargeRule::kAwayBeyond:
      // Survive mode overrides the distance, so the animal comes at the hunter from anywhere.
      if (d > p.chargeDistance && !g_survivalMode) TargetAwayFromHunter(c);
      else TargetHunter(c);
      break;
    case ChargeRule::kAwayBeyondOrUnchanged:
      if (g_survivalMode) TargetHunter(c);
      else if (d > p.chargeDistance) TargetAwayFromHunter(c);
      break;
    case ChargeRule::kChaseUntilFar:
      if (d <= p.chargeDistance) {
        TargetHunter(c);
      } else {
        TargetAwayFromHunter(c);
        // Row 118 does not calm when fear ends, so out here the countdown is what returns it to
        // state 0 while the hunter lives.
        FarCountdown(c);
      }
      break;
  }
}

}  // namespace

const AnimalBrainProfile* AnimalBrainProfileOf(int type) {
  for (const AnimalBrainProfile& p : kProfiles)
    if (p.type == type) return &p;
  return nullptr;
}

void RunAnimalBrain(Character* c, const AnimalBrainProfile& p) {
  AiFrame& f = CurrentAiFrame();
  const Player& hunter = Hunter();
  const bool bigfoot = p.type == 127;

  StartFrame(c, p.startPhase);
  CountDownFear(c);
  if (c->state == 2) {
    c->state = 1;
    f.phaseEnded = true;
  }

  bool weave = false;
  for (int pass = 0; pass < kTargetPasses; ++pass) {
    MeasureTarget(c);
    MeasureHunter(c, p.reach);
    // An eating animal keeps its target and its alert state, and the animation choice further down
    // leaves this phase alone too.
    if (c->phase == p.eatPhase) {
      weave = Weaves(c, p);
      break;
    }
    // Type 127 can carry states of 100 and more: they count as not calm, but get no charge target,
    // no fear refresh and no new animation from this routine.
    const bool alerted = bigfoot ? c->state >= 1 && c->state <= 99 : c->state != 0;
    if (p.deadHunterEndsAlert && hunter.health <= 0) {
      c->state = 0;
    } else if (alerted) {
      // Refreshing before the test below means that a row with fearRefresh cannot calm down while
      // the hunter is nearer than 6000.
      if (p.fearRefresh && f.hunterDist < 6000) c->afraid = 8;
      if (p.calmsWhenFearEnds && c->afraid == 0) {
        c->state = 0;
        SetNewTargetPlace(c, 8048, 0);
        continue;
      }
      ChargeTarget(c, p);
    }
    // Runs before the state test, so calm animals reach it as well as alerted ones; the observer
    // mode is what switches it off.
    if (!hunter.observer) EatHunter(c, true, 1, p.eatPhase, p.bodyAnimation);
    if (c->state != 0) {
      weave = Weaves(c, p);
      break;
    }
    if (p.proximityAlarm && f.hunterDist < 1024 && !hunter.observer) {
      c->state = 1;
      c->phase = 1;
      c->afraid = 6 + 8 * R();
      // Another pass is needed so that the alerted branch can choose a target by the row's charge
      // rule.
      continue;
    }
    c->afraid = 0;
    if (f.targetDist < 456) {
      SetNewTargetPlace(c, 8048, 0);
      continue;
    }
    weave = false;
    break;
  }

  // While weaving, the heading swings by up to 0.333 radians, about 19 degrees, to either side.
  SelectWay(c, p.nearDistance, weave, 1, 0.333f, true, p.stuckLimit, p.detourBase, p.detourSpan);
  AdvanceAnimation(c);

  if (f.phaseEnded && c->phase != p.eatPhase) {
    if (c->state != 0) {
      if (!(bigfoot && c->state >= 100)) c->phase = c->afraid != 0 ? 1 : 0;
    } else {
      c->phase = CalmChoice(p, c->phase);
    }
  }

  // The flag is true when the old and the new phase both lie at or below syncLimit: with 1 that
  // covers walk and run, with 2 also phase 2.
  ChangePhase(c, f.startPhase <= p.syncLimit && c->phase < p.syncLimit + 1, -1);
  RotateCharacter(c, c->phase != p.eatPhase && !IsIdle(p, c->phase), 0, p.turnBase, p.turnGain, 1.5f, 0);

  LookAlongHeading(c);
  float speed = c->phase == 1 ? p.runSpeed : c->phase == 0 ? p.walkSpeed : 0.0f;
  // The scale is left out here because ThinkSpeed multiplies it in; applying it twice would make
  // large animals too fast.
  f.speed = speed * TurnSlowdown(f.yawGap);
  ThinkSpeed(c, 0, p.leanWalk, p.leanOther, p.maxRoll);
}

// The type given in each of these wrappers must have a row in kProfiles, because the result of the
// lookup is dereferenced directly.
void BigfootBrain(Character* c) { RunAnimalBrain(c, *AnimalBrainProfileOf(127)); }
void MammothBrain(Character* c) { RunAnimalBrain(c, *AnimalBrainProfileOf(123)); }
void SmilodonBrain(Character* c) { RunAnimalBrain(c, *AnimalBrainProfileOf(122)); }
void WildBoarBrain(Character* c) { RunAnimalBrain(c, *AnimalBrainProfileOf(117)); }
void HyaenodonBrain(Character* c) { RunAnimalBrain(c, *AnimalBrainProfileOf(126)); }
void RhinocerosBrain(Character* c) { RunAnimalBrain(c, *AnimalBrainProfileOf(119)); }
void BrontoteriyBrain(Character* c) { RunAnimalBrain(c, *AnimalBrainProfileOf(116)); }
void BearBrain(Character* c) { RunAnimalBrain(c, *AnimalBrainProfileOf(124)); }
void DeerBrain(Character* c) { RunAnimalBrain(c, *AnimalBrainProfileOf(121)); }
void WolfBrain(Character* c) { RunAnimalBrain(c, *AnimalBrainProfileOf(118)); }
