// Three of the second game's animals that also swim in deep water, with an
// attack animation of their own and a kill of the hunter in the water: the
// Doedicurus, the Indricothere (which charges) and the Andrewsarchus (which
// pounces).
#include <cmath>

#include "Game/AI/RimefallBrainKit.h"
#include "Game/AI/RimefallBrains.h"

using namespace rimebrain;

namespace {

constexpr float kReach = 300;

// One constant row per animal lets the shared steps below serve all three; what differs beyond
// these numbers, such as the charge, stays in each brain.
struct SwimmerKind {
  float depth;       // deeper water than this (times the scale) is swum
  // While c->phase has this value the target loops stop right after measuring, and the speed
  // choice falls through to 0.
  int attackPhase;
  int bodyAnimation;
  float waterReach;  // of the kill in the water
  float floatDepth;  // below the surface while swimming, times the scale
  // A factor on beta for each swimming frame, whatever the frame time: 0.5 halves it, 0.1 leaves a
  // tenth.
  float pitchDamping;
  float leanWalk, leanOther;
};

constexpr SwimmerKind kDoedicurus{50, 10, 0, 256, 160, 0.5f, 0.055555556f, 0.0625f};
constexpr SwimmerKind kIndricothere{210, 7, 7, 556, 360, 0.1f, 0.083333336f, 0.125f};
constexpr SwimmerKind kAndrewsarchus{100, 6, 0, 256, 160, 0.5f, 0.1098901f, 0.125f};

// The start shared by the three: the fear counts down and a fresh alert
// asks for a new animation unless the special animation plays.
void Start(Character* c, int specialPhase) {
  StartFrame(c, 2);
  CountDownFear(c);
  // State 2 is the fresh alert and lasts only until here. Setting phaseEnded makes the phase
  // choice later in the frame run at once instead of waiting for the current animation.
  if (c->state == 2) {
    c->state = 1;
    if (c->phase != specialPhase) CurrentAiFrame().phaseEnded = true;
  }
}

// Runs at the head of each target pass, because the pass before may have given the creature a new
// target and the distances tested next must belong to it.
void Measure(Character* c, const SwimmerKind& k) {
  MeasureTarget(c);
  MeasureHunter(c, kReach);
  TestDepth(c, k.depth);
}

// In the water the hunter dies at once within the water reach, standing at
// about the creature's height + 160, and the creature keeps its animation.
void WaterKill(const Character* c, float reach) {
  const Player& hunter = Hunter();
  // The height test is lopsided: with the offset of 160 and the window of 256, the hunter's y may
  // lie from 96 below to 416 above the creature's y.
  if (CurrentAiFrame().hunterDist < reach && std::fabs(hunter.y - c->pos.y - 160) < 256)
    KillPlayer(CurrentAiFrame().current, 0);
}

void HunterKill(Character* c, const SwimmerKind& k) {
  // An observing hunter is never killed. For the others, deep water decides between the instant
  // kill and the land kill, which is given the attack phase and body animation.
  if (Hunter().observer) return;
  if (Swimming(c)) WaterKill(c, k.waterReach);
  else EatHunter(c, true, 1, k.attackPhase, k.bodyAnimation);
}

// In radians, like alpha. The callers' limits of 0.2 and 0.9 are about 11 and 52 degrees.
float FacingHunter(const Character* c) {
  const AiFrame& f = CurrentAiFrame();
  return HeadingGap(c->alpha, CharactersManager::AngleOfVector(f.toHunter.x, f.toHunter.z));
}

// Run and walk slow down twice over when the creature must turn about.
float GaitSlowdown(float gap, bool doubled) {
  // Up to a quarter turn the speed is untouched. With `doubled`, a gap of 3/4 pi gives 0.5 * 0.5 =
  // 0.25, and a half turn gives 0, so the animal turns on the spot.
  if (!(gap > kPi / 2)) return 1;
  return (2 - 2 * gap / kPi) * (doubled ? 2 - 2 * gap / kPi : 2 - gap / kPi);
}

// The steep form falls evenly from 1 at a quarter turn to 0 at a half turn; 3/4 pi gives 0.5.
float SwimSlowdown(float gap, bool steep) {
  if (!(gap > kPi / 2)) return 1;
  return steep ? 2 - 2 * gap / kPi : 2 - gap / kPi;
}

void Swim(Character* c, const SwimmerKind& k) {
  const AiFrame& f = CurrentAiFrame();
  // f.speed must be set before this call. At 0.002 per millisecond, going from rest to a swimming
  // speed of 0.6 takes about 300 ms.
  c->velocity = MoveTowards(c->velocity, f.speed, 0.002f * f.frameMs);
  const float step = c->scale * c->velocity * f.frameMs;
  MoveCharacter(c, step * c->lookx, step * c->lookz, false);
  // Comes after the move, so the water level is that of the new place. The height is set outright
  // and ignores the bottom: at scale 1 a floatDepth of 160 puts the creature 160 below the
  // surface.
  c->pos.y = WaterLevel(c) - k.floatDepth * c->scale;
  c->targetRoll = 0;
  c->beta *= k.pitchDamping;
  c->gamma = MoveTowards(c->gamma, 0, 0.00061576354f * f.frameMs);
}

// On land; `flat` holds the roll target at 0, `rollStep` eases the roll
// once before the speed step.
void Walk(Character* c, const SwimmerKind& k, bool flat, bool rollStep) {
  const AiFrame& f = CurrentAiFrame();
  TiltCharacter(c, 98, 84, 0.4f, 0.3f);
  // Zeroed before the roll easing below reads it, so an attack, charge or pounce doesn't lean.
  if (flat) c->targetRoll = 0;
  if (rollStep) c->gamma = MoveTowards(c->gamma, c->targetRoll, 0.00061576354f * f.frameMs);
  ThinkSpeed(c, 0, k.leanWalk, k.leanOther, 0.3f);
}

}  // namespace

void DoedicurusBrain(Character* c) {
  const SwimmerKind& k = kDoedicurus;
  AiFrame& f = CurrentAiFrame();
  Start(c, k.attackPhase);

  // A new target may again lie too near, so the search is repeated, but only a bounded number of
  // times in a frame.
  for (int pass = 0; pass < kTargetPasses; ++pass) {
    Measure(c, k);
    if (c->phase == k.attackPhase) break;
    if (c->state != 0) {
      // Within 6000 the fear is refilled; farther off it runs down through Start, and at 0 the
      // animal calms and wanders. At 5500 it is still refilled but the animal heads away, below
      // 5120 it goes for the hunter.
      if (f.hunterDist < 6000) {
        c->afraid = 8;
      } else if (c->afraid == 0) {
        c->state = 0;
        SetNewTargetPlace(c, 8048, 0);
        continue;
      }
      if (f.hunterDist > 5120) TargetAwayFromHunter(c);
      else TargetHunter(c);
    }
    // Comes before the state test, so a calm animal that the hunter walks into can kill him too.
    HunterKill(c, k);
    if (c->state != 0) break;
    // A wandering animal keeps its target until it is within 456, then takes a new one and
    // measures again.
    if (f.targetDist >= 456) {
      c->afraid = 0;
      break;
    }
    SetNewTargetPlace(c, 8048, 0);
  }

  SelectWay(c, 2048, c->state != 0 && f.hunterDist > 1648, 1.2135923f, 0.5f, false, 12, 16, 20);
  SelectWay(c, 2048, c->afraid > 0 && f.hunterDist > 3072, 1, 0.333f, false, 8, 48, 80);
  AdvanceAnimation(c);

  const bool swimming = Swimming(c);
  // Compares the phase the frame began with. An attack started in the loop above has c->phase set
  // but not startPhase, so neither branch below replaces it.
  const bool afterAttack = f.startPhase == k.attackPhase;
  auto idle = [](int p) { return p == 2 || p == 3 || p == 7 || p == 9; };
  if (afterAttack) {
    if (f.phaseEnded) c->phase = 1;
  } else if (f.phaseEnded && c->phase != k.attackPhase) {
    if (c->state != 0) {
      c->phase = swimming ? 8 : c->afraid != 0 ? 1 : 0;
    } else if (idle(c->phase) && !(R() > 0.5f && c->phase == 3)) {
      // Each test draws a new number, so the shares multiply: for an even draw from 0 to 1, about
      // 33% for phase 2, 34% for 3, 10% for 9 and 23% for 7.
      if (R() < 0.33f) c->phase = 2;
      else if (R() > 0.5f) c->phase = 3;
      else if (R() > 0.7f) c->phase = 9;
      else c->phase = 7;
    } else {
      c->phase = OneIn32() ? 2 : 0;
      if (swimming) c->phase = 8;
    }
  }

  ChangePhase(c, f.startPhase <= 3 && c->phase <= 3 && !afterAttack, -1);
  const int p = c->phase;
  RotateCharacter(c, !idle(p) && p != k.attackPhase, 0, 0.15f, 1.1f, 1.5f, 0);
  LookAlongHeading(c);
  f.speed = p == 1   ? 0.432f * GaitSlowdown(f.yawGap, false)
            : p == 0 ? 0.18f * GaitSlowdown(f.yawGap, false)
            : p == 8 ? 0.6f * SwimSlowdown(f.yawGap, false)
                     : 0.0f;
  if (swimming) Swim(c, k);
  else Walk(c, k, p == k.attackPhase, true);
}

void IndricothereBrain(Character* c) {
  const SwimmerKind& k = kIndricothere;
  constexpr int kCharge = 11;
  AiFrame& f = CurrentAiFrame();
  const Player& hunter = Hunter();
  Start(c, kCharge);

  // Set by the loop on each way out through a break, and passed to SelectWay after it.
  bool weave = false;
  for (int pass = 0; pass < kTargetPasses; ++pass) {
    Measure(c, k);
    if (c->phase == k.attackPhase) {
      weave = c->state != 0 && f.hunterDist > 2048;
      break;
    }
    if (c->state != 0) {
      if (f.hunterDist < 6000) {
        c->afraid = 8;
      } else if (c->afraid == 0) {
        c->state = 0;
        SetNewTargetPlace(c, 8048, 0);
        continue;
      }
      // In survival mode, or while bloodTimer runs, it doesn't turn away beyond 5120 but keeps
      // coming.
      if (!g_survivalMode && f.hunterDist > 5120 && c->bloodTimer <= 0) TargetAwayFromHunter(c);
      else TargetHunter(c);
    }
    // The charge needs land, a ring from 1150 to 1576 times the scale and a heading almost
    // straight at the hunter. The state isn't tested, so a calm animal charges as well.
    if (!Swimming(c) && c->phase != 9 && !hunter.observer && f.hunterDist > 1150 * c->scale &&
        f.hunterDist < 1576 * c->scale && FacingHunter(c) < 0.2f)
      c->phase = kCharge;
    if (!hunter.observer) {
      // Goes by the swimming animation, phase 9, and not by Swimming(c) as HunterKill does.
      if (c->phase != 9) EatHunter(c, true, 1, k.attackPhase, k.bodyAnimation);
      else WaterKill(c, k.waterReach);
    }
    if (c->state != 0) {
      weave = f.hunterDist > 2048;
      break;
    }
    c->afraid = 0;
    if (f.targetDist < 456) {
      SetNewTargetPlace(c, 8048, 0);
      continue;
    }
    weave = false;
    break;
  }

  SelectWay(c, 2048, weave, 34.482758f, 1.1f, false, 54, 58, 52);
  AdvanceAnimation(c);

  const bool swimming = Swimming(c);
  const bool afterCharge = f.startPhase == kCharge;
  auto idle = [](int p) { return p == 2 || p == 3 || p == 4 || p == 8 || p == 10; };
  // With an even draw: about 33% for phase 2, 27% for 3, 20% for 4, 12% for 8 and 8% for 10.
  auto pick = [] {
    if (R() < 0.33f) return 2;
    if (R() > 0.6f) return 3;
    if (R() > 0.5f) {
      if (R() < 0.6f) return 8;
      return R() > 0.7f ? 10 : 4;
    }
    return R() > 0.7f ? 10 : 4;
  };
  if (f.phaseEnded && c->phase != k.attackPhase) {
    if (afterCharge) {
      c->phase = c->state == 0 ? 1 : swimming ? 9 : c->afraid != 0 ? 1 : 0;
    } else if (c->state != 0) {
      c->phase = c->afraid != 0 ? 1 : 0;
      if (swimming) c->phase = 9;
    } else if (idle(c->phase) && !(R() > 0.5f && c->phase == 4)) {
      c->phase = pick();
    } else {
      c->phase = OneIn32() ? pick() : 0;
      if (swimming) c->phase = 9;
    }
  }

  ChangePhase(c, f.startPhase <= 2 && c->phase <= 2 && !afterCharge, -1);
  const int p = c->phase;
  RotateCharacter(c, !idle(p) && p != k.attackPhase && p != kCharge, 0, 0.2f, 0.95f, 1.5f, 0);
  LookAlongHeading(c);
  f.speed = p == 1         ? 1.3f * GaitSlowdown(f.yawGap, true)
            : p == 0       ? 0.3f * GaitSlowdown(f.yawGap, true)
            : p == 9       ? 0.64f * SwimSlowdown(f.yawGap, true)
            : p == kCharge ? 1.2f * SwimSlowdown(f.yawGap, true)
                           : 0.0f;
  // Set anew in each frame of the charge, so it starts at full pace without easing up from a walk.
  if (p == kCharge) c->velocity = 1.1f;
  if (swimming) Swim(c, k);
  else Walk(c, k, p == kCharge, false);
}

void AndrewsarchusBrain(Character* c) {
  const SwimmerKind& k = kAndrewsarchus;
  constexpr int kPounce = 10;
  AiFrame& f = CurrentAiFrame();
  const Player& hunter = Hunter();
  Start(c, kPounce);

  bool weave = false;
  for (int pass = 0; pass < kTargetPasses; ++pass) {
    Measure(c, k);
    if (c->phase == k.attackPhase) break;
    // A dead hunter calms the animal before targeting, so it goes back to wandering in the same
    // pass.
    if (hunter.health <= 0) {
      c->state = 0;
    } else if (c->state != 0) {
      if (f.hunterDist > 11152) {
        TargetAwayFromHunter(c);
        // Taken off on top of the countdown in Start, so fear fades faster beyond 11152. It
        // happens once a frame at most, since a state other than 0 leaves the loop below.
        c->afraid -= Dt();
        if (c->afraid <= 0) {
          c->afraid = 0;
          c->state = 0;
        }
      } else {
        TargetHunter(c);
        // Lasts only if the choice after the loop assigns nothing: on land, with afraid and
        // targetTime both 0.
        if (f.startPhase == 0 && f.phaseEnded) c->phase = 1;
      }
    }
    // At scale 1 this covers distances from 1 to 610, with a far wider angle than the
    // Indricothere's charge.
    if (!Swimming(c) && c->phase != 8 && !hunter.observer && f.hunterDist > c->scale &&
        f.hunterDist < 610 * c->scale && FacingHunter(c) < 0.9f)
      c->phase = kPounce;
    HunterKill(c, k);
    if (c->state != 0) {
      weave = c->afraid > 0 && f.hunterDist > 2048;
      break;
    }
    c->afraid = 0;
    if (f.targetDist < 456) {
      SetNewTargetPlace(c, 8048, 0);
      continue;
    }
    weave = false;
    break;
  }

  SelectWay(c, 2048, weave, 1, 0.333f, false, 8, 48, 80);
  AdvanceAnimation(c);

  const bool swimming = Swimming(c);
  const bool afterPounce = f.startPhase == kPounce;
  auto idle = [](int p) { return p == 2 || p == 3 || p == 7 || p == 9; };
  // Mostly leaves c->phase as it is, so a calm animal that was running runs on until a pause is
  // drawn or it swims.
  auto fromMoving = [&] {
    if (OneIn32()) {
      if (R() < 0.33f) c->phase = 2;
      else if (R() > 0.5f) c->phase = 3;
      else if (R() > 0.6f) c->phase = 9;
      else c->phase = 7;
    }
    if (swimming) c->phase = 8;
  };
  if (f.phaseEnded) {
    if (afterPounce) {
      c->phase = c->state != 0 && swimming ? 8 : 1;
    } else if (c->phase == k.attackPhase || c->phase == kPounce) {
      // The attack repeats; a pounce that began this frame plays on.
    } else if (c->state != 0) {
      if (c->afraid != 0) c->phase = 1;
      else if (c->targetTime != 0) c->phase = 0;
      if (swimming) c->phase = 8;
    } else if (idle(c->phase)) {
      // Two separate draws, so the chance to start walking is 0.5 * 0.6 = 0.3.
      if (R() > 0.5f && R() < 0.6f) {
        // Needed before fromMoving, which would otherwise usually leave the old idle phase in
        // place.
        c->phase = 0;
        fromMoving();
      } else if (R() < 0.33f) {
        c->phase = 2;
      } else if (R() > 0.6f) {
        c->phase = 3;
      } else {
        c->phase = R() > 0.8f ? 9 : 7;
      }
    } else {
      fromMoving();
    }
  }

  ChangePhase(c, f.startPhase <= 1 && c->phase <= 1 && !afterPounce, -1);
  const int p = c->phase;
  RotateCharacter(c, !idle(p) && p != k.attackPhase && p != kPounce, 0, 0.21f, 1.0f, 1.5f, 0);
  LookAlongHeading(c);
  f.speed = p == 1         ? 1.6f * GaitSlowdown(f.yawGap, false)
            : p == 0       ? 0.27f * GaitSlowdown(f.yawGap, false)
            : p == 8       ? 0.6f * SwimSlowdown(f.yawGap, false)
            : p == kPounce ? 0.04f * SwimSlowdown(f.yawGap, false)
                           : 0.0f;
  // Overrides the eased velocity in each frame of the pounce; the small f.speed above is only what
  // the easing pulls towards.
  if (p == kPounce) c->velocity = 1.13f;
  if (swimming) Swim(c, k);
  else Walk(c, k, p == kPounce, true);
}
