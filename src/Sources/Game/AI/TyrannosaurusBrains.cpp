// The Tyrannosaurus and the Gigantoraptor: once alerted they head for the
// hunter and never calm down while he lives. The Tyrannosaurus stops to
// play an alert when it comes to face him; the Gigantoraptor turns on him
// at once and leaps from a middle distance.
#include <cmath>

#include "Game/AI/Ai.h"
#include "Game/AI/PredatorSteps.h"
#include "Game/Game.h"
#include "Game/Player.h"

using namespace predator;

namespace {

constexpr float kHead = 108;
constexpr float kDeep = 560;
constexpr float kWeaveDistance = 5648;
constexpr float kWeave = 0.16666667f;
constexpr float kCalmTargetNear = 1224;
constexpr Tilt kTilt = {348, 324, 0.5f, 0.4f};

TurnRule BigTurn(const Character& c) {
  return {0.7f, 1.4f, 2.5f, 1, -1, EaseWhileHunting(c, 0.0022727272f, 0.0016129032f)};
}

// The height window of a kill: the hunter's feet within `window` of the
// creature's.
bool InKillReach(const Character& c, float reach, float window) {
  const Player* h = Hunter();
  return !HunterObserving() && CurrentAiFrame().hunterDist < reach && std::fabs(h->y - c.pos.y) < window;
}

// Settles state, target and any forced phase for this frame, and returns whether the creature is
// in deep water. Each new target restarts the pass so that it is measured.
bool TRexTarget(Character& c) {
  AiFrame& f = CurrentAiFrame();
  bool swimming = false;
  for (int pass = 0; pass < kMaxTargetPasses; ++pass) {
    Measure(c, kHead);
    // Turned into the plain hunting state 1 at once. As the alert below needs a state above 1,
    // none is played on this path.
    if (c.state == 5) {
      c.state = 1;
      c.phase = 1;
      c.fTime = 0;
      f.phaseEnded = true;
      TargetHunter(c);
      continue;
    }
    // Tested before the exits below, so the returned value also holds while the kill animation,
    // phase 9, plays.
    swimming = DeepWater(c, kDeep);
    if (c.phase == 9) break;
    if (!HunterAlive()) c.state = 0;
    if (c.state != 0) {
      TargetHunter(c);
      // The alert waits until the creature faces the hunter within 0.4 radians, about 23 degrees.
      // Dropping to state 1 makes it play once per alert.
      if (c.state > 1 && FacingError(c) < 0.4f) {
        if (c.state == 2) c.phase = R() > 0.5f ? 4 : 5;
        else c.phase = R() > 0.5f ? 6 : 7;
        c.state = 1;
        c.turnRate = 0;
      }
      // Comes after the alert so that phase 9 wins over it. There is no test for water: the kill
      // plays there too.
      if (InKillReach(c, 380, 640 * c.scale)) {
        c.state = 1;
        c.phase = 9;
        c.velocity *= 0.125f;
        Kill(c, 3);
      }
      break;
    }
    // Stays with the target unless it is nearer than 1224 and a new one was found.
    if (!(f.targetDist < kCalmTargetNear) || !NewWalkTarget(c, 8048)) break;
  }
  return swimming;
}

// Picks the next phase once the target step is done. Gaits are chosen again each frame, while
// phase 2 and the alerts 4 to 7 play to their end; a hunting creature passes from an alert through
// 2 back to a gait.
void TRexChoice(Character& c, bool swimming) {
  const bool ended = CurrentAiFrame().phaseEnded;
  const int p = c.phase;
  const bool alert = p >= 4 && p <= 7;
  bool gait = false;
  if (p == 9) return;
  if (ended && c.state == 0) {
    // A calm creature plays an alert after 18 of 128 animations, about 14%; otherwise it walks on.
    if (R() * 128 > 110) c.phase = R() > 0.5f ? 4 : 6;
    else gait = true;
  } else if (ended) {
    if (alert) c.phase = 2;
    else gait = true;
  } else {
    gait = !(p == 2 || alert);
  }
  if (!gait) return;
  // The fast phase 0 needs both the hunt and a heading on the target; until it has turned far
  // enough the creature keeps to phase 1.
  c.phase = c.state == 1 && HeadingOnTarget(c) ? 0 : 1;
  if (swimming) c.phase = 3;
}

float TRexSpeed(int phase) {
  switch (phase) {
    case 0: return 2.49f;
    case 1: return 0.76f;
    case 3: return 0.7f;
    default: return 0;
  }
}

bool GigantoraptorTarget(Character& c) {
  AiFrame& f = CurrentAiFrame();
  bool swimming = false;
  for (int pass = 0; pass < kMaxTargetPasses; ++pass) {
    Measure(c, kHead);
    // State 2 ends here, so only higher states reach the alert test below.
    if (c.state == 2) {
      if (c.phase != 9) f.phaseEnded = true;
      c.state = 1;
      c.phase = 0;
      c.fTime = 0;
      TargetHunter(c);
      continue;
    }
    swimming = DeepWater(c, kDeep);
    if (c.phase == 7) break;
    if (!HunterAlive()) c.state = 0;
    if (c.state != 0) {
      TargetHunter(c);
      if (c.state > 1 && FacingError(c) < 0.4f) {
        c.state = 1;
        c.turnRate = 0;
        c.phase = R() > 0.5f ? 2 : 3;
      }
      // The leap replaces an alert picked just above. At scale 1 it starts between 140 and 1534,
      // on land and within 0.2 radians.
      if (!swimming && f.hunterDist > 140 * c.scale && f.hunterDist < 1534 * c.scale && FacingError(c) < 0.2f)
        c.phase = 9;
      // Tested last, so the kill phase wins over a leap. In water the hunter dies but the phase is
      // left alone, and the choice step keeps the creature swimming.
      if (InKillReach(c, 640, 500 * c.scale)) {
        if (!swimming) {
          c.state = 1;
          c.phase = 7;
        }
        Kill(c, 0);
      }
      break;
    }
    if (!(f.targetDist < kCalmTargetNear) || !NewWalkTarget(c, 4048)) break;
  }
  return swimming;
}

void GigantoraptorChoice(Character& c, bool swimming) {
  const bool ended = CurrentAiFrame().phaseEnded;
  const int p = c.phase;
  bool gait = false;
  if (p == 7) return;
  if (ended && c.state == 0) {
    if (R() * 128 > 110) c.phase = R() > 0.5f ? 2 : 3;
    else gait = true;
  } else if (ended) {
    if (p == 2 || p == 3) c.phase = 4;
    else gait = true;
  } else {
    gait = !(p == 2 || p == 3 || p == 4);
  }
  if (!gait) return;
  // A leap runs to its end even if the hunter moves out of its range, then goes over into the fast
  // gait.
  if (p == 9) c.phase = ended ? 1 : 9;
  else c.phase = c.state == 1 && HeadingOnTarget(c) ? 1 : 0;
  if (swimming) c.phase = 8;
}

float GigantoraptorSpeed(int phase) {
  switch (phase) {
    case 1: return 2.49f;
    case 9: return 1.0f;
    case 0: return 0.76f;
    case 8: return 0.7f;
    default: return 0;
  }
}

// Turns the heading into a unit vector; called after the turn and before the move, so the step
// follows the new heading.
void Look(Character& c) {
  c.lookx = std::cos(c.alpha);
  c.lookz = std::sin(c.alpha);
}

}  // namespace

void TRexBrain(Character* creature) {
  Character& c = *creature;
  if (c.phase < 0) c.phase = 1;
  Begin(c);
  const bool swimming = TRexTarget(c);
  Aim(c, c.state != 0 && CurrentAiFrame().hunterDist > kWeaveDistance, kWeave, 16, 20);
  RunClock(c);
  // Taken before the choice: an alert that ends in this frame still holds back the turn below, and
  // turning resumes in the next.
  const int p = c.phase;
  TRexChoice(c, swimming);
  SwitchPhase(c, 1);
  MeasureTurn(c);
  if (!((p >= 4 && p <= 7) || c.phase == 2 || c.phase == 9)) Turn(c, BigTurn(c));
  Look(c);
  EaseVelocity(c, TurnBackCut(TRexSpeed(c.phase)), 0.005f);
  MoveForward(c, 1);
  const float base = Body(c, 540, 0.5f, kTilt);
  // Leans into the turn on top of the body's tilt: a turnRate of 0.6 adds 0.0375 in phase 1 and
  // 0.05 in the others.
  c.targetRoll = base + c.turnRate * (c.phase == 1 ? 0.0625f : 0.083333336f);
  EaseRoll(c, 0.00048828125f);
}

void GigantoraptorBrain(Character* creature) {
  Character& c = *creature;
  if (c.phase < 0) c.phase = 0;
  Begin(c);
  const bool swimming = GigantoraptorTarget(c);
  Aim(c, c.state != 0 && CurrentAiFrame().hunterDist > kWeaveDistance, kWeave, 16, 20);
  RunClock(c);
  const int p = c.phase;
  GigantoraptorChoice(c, swimming);
  SwitchPhase(c, 1);
  MeasureTurn(c);
  if (!(p == 2 || p == 3 || c.phase == 4 || c.phase == 7)) Turn(c, BigTurn(c));
  Look(c);
  EaseVelocity(c, TurnBackCut(GigantoraptorSpeed(c.phase)), 0.005f);
  MoveForward(c, 1);
  const float base = Body(c, 480, 0.5f, kTilt);
  // The leap is flown level, whatever the ground or the turn would give.
  if (c.phase == 9) c.targetRoll = 0;
  else c.targetRoll = base + c.turnRate * (c.phase == 0 ? 0.0625f : 0.083333336f);
  EaseRoll(c, 0.00048828125f);
}
