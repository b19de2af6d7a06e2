// The Oviraptor and the Coelophysis: small hunters that chase the hunter,
// leap at him and kill him on contact, but let a far hunter go while their
// fear lasts. The Oviraptor skids on a hard turn at speed; the Coelophysis
// passes its calm time in a chain of idles.
#include <algorithm>
#include <cmath>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/AI/PredatorSteps.h"
#include "Game/Game.h"
#include "Game/Player.h"

using namespace predator;

namespace {

// The kill window of both: within reach, the hunter's feet within 256 of
// 120 above the creature's.
bool InKillReach(const Character& c, float reach) {
  // The test is written negated so that a distance that is not a number counts as out of reach.
  // For a creature at height 0, the hunter's feet must lie between -136 and 376.
  if (HunterObserving() || !(CurrentAiFrame().hunterDist < reach)) return false;
  return std::fabs(Hunter()->y - c.pos.y - 120) < 256;
}

// In deep water the hunter is still killed, but the creature keeps its state, phase and speed, as
// the eating animation is for land.
void KillOnContact(Character& c, bool swimming) {
  if (!swimming) {
    c.state = 1;
    c.phase = 7;
    c.velocity *= 0.125f;
  }
  Kill(c, 0);
}

// Runs from a far hunter while the fear lasts; calm once it has run out.
void RunAway(Character& c) {
  TargetAwayFromHunter(c);
  // The remainder is checked before it is stored, so the fear never goes below zero. Turning calm
  // here lets the caller carry on with its calm branch in the same frame.
  const float left = c.afraid - FrameSeconds();
  if (left > 0) {
    c.afraid = left;
  } else {
    c.afraid = 0;
    c.state = 0;
  }
}

// 0 twice as often as 2.
int CoelophysisStartPhase() {
  const int n = Random_Next() % 3;
  return n == 1 ? 0 : n;
}

void Look(Character& c) {
  c.lookx = std::cos(c.alpha);
  c.lookz = std::sin(c.alpha);
}

// A leap is flown level; otherwise the lean from turning is added to the roll the ground gave,
// less in the walk than in the other phases.
float SmallHunterLean(const Character& c, float base) {
  if (c.phase == 9) return 0;
  return base + c.turnRate * (c.phase == 0 ? 0.11111111f : 0.16666667f);
}

TurnRule SmallTurn(const Character& c, float fear, float walkFactor) {
  return {0.6f, 1.2f, fear, walkFactor, 0, EaseWhileAfraid(c, 0.00625f, 0.0055555557f)};
}

// Settles state and target, and may set the leap or eat phase before OviraptorChoice runs. Returns
// whether the creature is in deep water, as measured in the last pass.
bool OviraptorTarget(Character& c) {
  AiFrame& f = CurrentAiFrame();
  bool swimming = false;
  for (int pass = 0; pass < kMaxTargetPasses; ++pass) {
    Measure(c, 108);
    if (c.state == 2) {
      // Makes the chooser treat the current animation as over, so an alert breaks off an idle at
      // once, but not a leap.
      if (c.phase != 9) f.phaseEnded = true;
      c.state = 1;
    }
    swimming = DeepWater(c, 140);
    if (c.phase == 7) break;
    if (!HunterAlive()) c.state = 0;
    if (c.state != 0) {
      // The order counts: survival mode hunts at any distance, a far hunter is fled from next, and
      // an observing hunter leaves the old target in place.
      if (g_survivalMode) TargetHunter(c);
      else if (f.hunterDist > 10640) RunAway(c);
      else if (!HunterObserving()) TargetHunter(c);
      if (!swimming && f.hunterDist > 900 * c.scale && f.hunterDist < 1324 * c.scale && FacingError(c) < 0.2f)
        c.phase = 9;
      // Follows the leap test, so on land a kill's phase 7 replaces a leap set just above.
      if (InKillReach(c, 256)) KillOnContact(c, swimming);
      // RunAway may have ended the alarm, in which case the creature takes up its walk below
      // without waiting a frame.
      if (c.state != 0) break;
    }
    c.afraid = 0;
    // Another pass is made only when a new walking target was found, because its distance has to
    // be measured.
    if (!(f.targetDist < 456) || !NewWalkTarget(c, 8048)) break;
  }
  return swimming;
}

// The early returns also skip the deep-water phase at the end: eating, a leap, the run after a
// leap and a freshly drawn idle are kept for this frame even in water.
void OviraptorChoice(Character& c, bool swimming) {
  const AiFrame& f = CurrentAiFrame();
  const int p = c.phase;
  if (p == 7) return;
  if (f.phaseEnded) {
    if (f.startPhase == 9) {
      c.phase = 1;
      return;
    }
    if (p == 9) return;
    if (c.state == 0) {
      if (R() > 0.859375f) {
        c.phase = R() > 0.5f ? 2 : 3;
        return;
      }
      c.phase = 0;
    } else {
      c.phase = HeadingOnTarget(c) ? 1 : 0;
    }
  } else {
    if (p == 9) return;
    if (p == 2 || p == 3) {
      // the idle stays
    } else if (c.state != 0) {
      c.phase = HeadingOnTarget(c) ? 1 : 0;
    } else {
      c.phase = 0;
    }
  }
  if (swimming) c.phase = 8;
}

float OviraptorSpeed(const Character& c) {
  switch (c.phase) {
    // The skidding run is given 0.1425, an eighth of the normal 1.14.
    case 1: return c.skidTime != 0 ? SkiddingRunSpeed(0.1425f) : TurnBackCut(1.14f);
    case 0: return TurnBackCut(0.16f);
    case 8: return TurnBackCut(0.6f);
    default: return 0;
  }
}

// Unlike OviraptorTarget this makes a single pass and sets no walking target; a calm creature only
// gets a start phase when its animation was marked as ended.
void CoelophysisTarget(Character& c) {
  AiFrame& f = CurrentAiFrame();
  Measure(c, 300);
  if (c.state == 2) {
    if (c.phase != 9) f.phaseEnded = true;
    c.state = 1;
    c.phase = 1;
  }
  const bool swimming = DeepWater(c, 90);
  if (c.phase == 7) return;
  if (!HunterAlive()) c.state = 0;
  if (c.state != 0) {
    // Within 4000 the fear is wiped, so the flight below can't be taken. Farther out only a
    // creature with fear left and the hunter beyond 10000 runs away; at 6000 it hunts him.
    if (f.hunterDist <= 4000) {
      c.afraid = 0;
      TargetHunter(c);
    }
    if (c.afraid > 0 && f.hunterDist > 10000) {
      RunAway(c);
    } else if (!HunterObserving()) {
      c.afraid = 0;
      TargetHunter(c);
    }
    if (!swimming && c.phase != 8 && !HunterObserving() && f.hunterDist > 300 * c.scale &&
        f.hunterDist < 900 * c.scale && FacingError(c) < 0.2f)
      c.phase = 9;
    if (InKillReach(c, 350)) KillOnContact(c, swimming);
    if (c.state != 0) return;
  }
  if (f.phaseEnded) c.phase = CoelophysisStartPhase();
}

// The Coelophysis' pick among the walk and its idles; false when no test
// took one and the phase stays.
bool CoelophysisIdlePick(Character& c) {
  // Each test draws anew, which gives about 60% for the walk, 9.5% for phase 2, 12% for 3, 5.5%
  // for 4 and 4% for 10. In the last 9% nothing is taken.
  if (R() > 0.4f) c.phase = 0;
  else if (R() > 0.28f && R() < 0.33f) c.phase = 2;
  else if (R() > 0.6f) c.phase = 3;
  else if (R() > 0.5f && R() < 0.6f) c.phase = 4;
  else if (R() > 0.7f) c.phase = 10;
  else return false;
  return true;
}

void CoelophysisChoice(Character& c, bool swimming) {
  AiFrame& f = CurrentAiFrame();
  const int p = c.phase;
  if (p == 7) return;
  // Set when the phase is settled for this frame, which keeps the step out of the swim phase below
  // from touching it.
  bool exitC = false;
  if (f.phaseEnded) {
    if (f.startPhase == 9) {
      if (c.state != 0) {
        c.phase = 1;
      } else if (R() * 128 > 110) {
        c.phase = R() < 0.5f ? 2 : 3;
        exitC = true;
      } else {
        // The walk is set first because the pick may take nothing, and the finished leap must not
        // stay.
        c.phase = 0;
        exitC = CoelophysisIdlePick(c);
      }
    } else if (p == 9) {
      exitC = true;
    } else if (p == 0 || p == 2 || p == 3 || p == 4 || p == 10) {
      exitC = CoelophysisIdlePick(c);
    }
  } else {
    exitC = p == 9;
  }
  if (swimming) {
    c.phase = 8;
  } else if (!exitC && c.phase == 8) {
    // out of deep water: the run, and calm again
    c.phase = 1;
    f.phaseEnded = true;
    c.state = 0;
  }
}

float CoelophysisSpeed(int phase) {
  switch (phase) {
    case 1: return 0.5f;
    case 0: return 0.068f;
    case 8: return 0.2f;
    default: return 0;
  }
}

}  // namespace

void OviraptorBrain(Character* creature) {
  Character& c = *creature;
  const AiFrame& f = CurrentAiFrame();
  if (c.phase < 0) c.phase = 0;
  Begin(c);
  const bool swimming = OviraptorTarget(c);
  // The aim runs twice a frame.
  for (int i = 0; i < 2; ++i) Aim(c, c.state != 0 && f.hunterDist > 1648, 0.5f, 16, 20);
  RunClock(c);
  OviraptorChoice(c, swimming);
  SwitchPhase(c, 3);
  MeasureTurn(c);
  // StartSkid needs the direction from before this frame's turn, so it is saved before Turn and
  // Look can change it.
  const float oldLookX = c.lookx, oldLookZ = c.lookz;
  if (c.phase != 7 && c.phase != 9) Turn(c, SmallTurn(c, 2.5f, 0.71428573f));
  if (c.phase != 9) StartSkid(c, oldLookX, oldLookZ);
  Look(c);
  EaseVelocity(c, OviraptorSpeed(c), 0.002f);
  if (c.phase == 9) c.velocity = 1.1f;
  MoveForward(c, 1);
  SkidDrift(c);
  c.targetRoll = SmallHunterLean(c, Body(c, 160, 0.5f, {98, 84, 0.4f, 0.3f}));
  EaseRoll(c, 0.00061576354f);
}

void CoelophysisBrain(Character* creature) {
  Character& c = *creature;
  if (c.phase < 0) c.phase = CoelophysisStartPhase();
  Begin(c);
  // Fear runs down here in every state, before the target step reads it; RunAway takes off a
  // further frame's time while the creature flees.
  if (c.afraid != 0) c.afraid = std::max(0.0f, c.afraid - FrameSeconds());
  CoelophysisTarget(c);
  const bool swimming = Swimming(c);
  Aim(c, false, 0, 32, 60);
  RunClock(c);
  CoelophysisChoice(c, swimming);
  SwitchPhase(c, 3);
  MeasureTurn(c);
  const int p = c.phase;
  if (!(p == 2 || p == 3 || p == 4 || p == 7 || p == 9 || p == 10)) Turn(c, SmallTurn(c, 2.4f, 0.625f));
  Look(c);
  EaseVelocity(c, TurnBackCut(CoelophysisSpeed(c.phase)), 0.002f);
  // Comes after the easing, which aims at speed 0 for the leap and would otherwise brake it.
  if (c.phase == 9) c.velocity = 1.1f;
  MoveForward(c, 1);
  c.targetRoll = SmallHunterLean(c, Body(c, 100, 0.5f, {160, 160, 0.5f, 0.3f}));
  EaseRoll(c, 0.00061576354f);
}
