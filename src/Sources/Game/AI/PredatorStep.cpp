/*
 * Takes one predator through one step, with its PredatorMember row supplying phases, distances and
 * speeds. A bounded loop first settles state and walk target; then the heading is aimed, the clock
 * run, the phase chosen and switched, and the creature turned, moved and leaned. The stages share
 * the AiFrame, so their order matters: phaseEnded feeds the animation choice, and the yawGap
 * measured after the aim feeds turn and speed.
 */
#include "Game/AI/PredatorStep.h"

#include <cmath>

#include "Game/AI/Ai.h"
#include "Game/Game.h"
#include "Game/Player.h"

namespace predator {

namespace {

bool IsIdle(const PredatorMember& m, int phase) {
  for (int i = 0; i < m.idleCount; ++i)
    if (m.idles[i] == phase) return true;
  return false;
}

// Run or walk by heading, then the swim and the skid for the members that
// have them.
int ChooseGait(const Character& c, const PredatorMember& m, bool swimming) {
  // The skid test comes after the swim and wins over it. Members with another choice get run or
  // walk here, and ChooseAnimation puts the swim over it.
  int p = HeadingOnTarget(c) ? m.run : m.walk;
  if (m.choice == Choice::kSkidding) {
    if (swimming) p = m.swim;
    if (m.skid >= 0 && c.skidTime > 40) p = m.skid;
  }
  return p;
}

// A calm member's idle roll: now and then an idle, else the walk.
int RollIdle(const PredatorMember& m) {
  // Passes for 18 parts in 128, about one roll in seven. pickIdle is called unchecked, so
  // kSkidding, whose rows may leave it null, must not reach this roll.
  if (R() * 128 > 110) return m.pickIdle();
  return m.walk;
}

void ChooseAnimation(Character& c, const PredatorMember& m, bool swimming) {
  const AiFrame& f = CurrentAiFrame();
  const int p = c.phase;
  if (p == m.eat) return;
  const bool hunting = c.state != 0;
  const bool jumping = m.jump >= 0 && p == m.jump;
  switch (m.choice) {
    case Choice::kSkidding:
      // startPhase tells a leap that has just finished from one chosen in this step; the latter
      // has another startPhase and is kept by the next test.
      if (f.phaseEnded && m.jump >= 0 && f.startPhase == m.jump) c.phase = m.run;
      else if (jumping) break;
      else c.phase = hunting ? ChooseGait(c, m, swimming) : m.walk;
      break;
    case Choice::kSpinosaurus:
      if (!f.phaseEnded) {
        if (jumping || IsIdle(m, p)) break;
        c.phase = hunting ? ChooseGait(c, m, swimming) : m.walk;
      } else if (f.startPhase == m.jump) {
        c.phase = hunting ? m.run : RollIdle(m);
      } else if (jumping) {
        break;
      } else {
        c.phase = hunting ? ChooseGait(c, m, swimming) : RollIdle(m);
      }
      // A leap is exempt, so deep water or a skid with more than 40 left on its clock does not cut
      // it short.
      if (c.phase != m.jump && c.phase != m.eat && (swimming || c.skidTime > 40)) c.phase = m.swim;
      return;
    case Choice::kLeapIdler:
      if (f.phaseEnded && f.startPhase == m.jump) c.phase = hunting ? ChooseGait(c, m, swimming) : RollIdle(m);
      else if (IsIdle(m, p) || jumping) break;
      else c.phase = hunting ? ChooseGait(c, m, swimming) : m.walk;
      break;
    case Choice::kIdler:
      if (f.phaseEnded) c.phase = hunting ? ChooseGait(c, m, swimming) : RollIdle(m);
      else if (!IsIdle(m, p)) c.phase = hunting ? ChooseGait(c, m, swimming) : m.walk;
      break;
  }
  // Placed after the switch so that deep water overrides even a leap or an idle for these two
  // choices.
  if ((m.choice == Choice::kLeapIdler || m.choice == Choice::kIdler) && swimming) c.phase = m.swim;
}

float TargetSpeed(const Character& c, const PredatorMember& m) {
  const int p = c.phase;
  if (p == m.run) return m.skids && c.skidTime != 0 ? SkiddingRunSpeed(m.skidRunSpeed) : TurnBackCut(m.runSpeed);
  if (p == m.walk) return TurnBackCut(m.walkSpeed);
  if (p == m.swim) return TurnBackCut(m.swimSpeed);
  if (m.jump >= 0 && p == m.jump) return TurnBackCut(m.jumpSpeed);
  return 0;
}

}  // namespace

void PredatorStep(Character& c, const PredatorMember& m) {
  AiFrame& f = CurrentAiFrame();
  const Player* hunter = Hunter();
  const float dt = FrameSeconds();

  // Has to precede Begin, which records the phase that later serves as an animation index.
  if (c.phase < 0) c.phase = m.walk;
  Begin(c);

  bool swimming = false;
  for (int pass = 0; pass < kMaxTargetPasses; ++pass) {
    Measure(c, m.head);
    if (c.state == 2) {
      // Marking the animation as ended lets the alert take effect at once; a leap under way is
      // spared unless alertEndsAlways is set.
      if (m.alertEndsAlways || m.jump < 0 || c.phase != m.jump) f.phaseEnded = true;
      c.state = 1;
      if (m.alertRuns) c.phase = m.run;
    }
    swimming = DeepWater(c, m.deep);
    if (c.phase == m.eat) break;
    if (!HunterAlive()) c.state = 0;
    if (c.state != 0) {
      if (g_survivalMode) {
        TargetHunter(c);
      } else if (f.hunterDist > m.farLimit) {
        // Once afraid runs out here, state drops to 0 and the same pass goes on to the calm part
        // below.
        TargetAwayFromHunter(c);
        c.afraid -= dt;
        if (c.afraid <= 0) c.afraid = 0, c.state = 0;
      } else if (!HunterObserving()) {
        TargetHunter(c);
      }
      if (m.jump >= 0 && !swimming && f.hunterDist > m.leapMin * c.scale && f.hunterDist < m.leapMax * c.scale &&
          FacingError(c) < 0.2f)
        c.phase = m.jump;
      if (!HunterObserving() && f.hunterDist < m.reach) {
        // Height of the hunter above the jaw. With jawHeight 300 and jawTolerance 100, he is
        // caught from just over 200 to just under 400 above pos.y.
        const float rise = hunter->y - c.pos.y - m.jawHeight;
        if (rise > -m.jawTolerance && rise < m.jawTolerance) {
          // A swimming killer keeps its phase and speed; only one on the ground stops to feed.
          if (!swimming) {
            c.state = 1;
            c.phase = m.eat;
            if (!m.killKeepsSpeed) c.velocity *= 0.125f;
          }
          Kill(c, 0);
        }
      }
      if (c.state != 0) break;
    }
    if (m.calmClearsAfraid) c.afraid = 0;
    // Within 456 units of the target a new one is picked, and another pass measures it so that Aim
    // does not steer by the old vector. A failed search ends the loop.
    if (!(f.targetDist < 456) || !NewWalkTarget(c, 8048)) break;
  }

  Aim(c, c.state != 0 && f.hunterDist > 1648, m.weave, 16, 20);
  RunClock(c);
  ChooseAnimation(c, m, swimming);
  SwitchPhase(c, m.syncLimit);

  MeasureTurn(c);
  const bool jumping = m.jump >= 0 && c.phase == m.jump;
  const bool idle = IsIdle(m, c.phase);
  const float oldLookX = c.lookx, oldLookZ = c.lookz;
  // At a gap of 1 radian the demand is 0.6 + 1.2 = 1.8, or 4.5 while afraid is not 0; walking or
  // swimming cuts it by two sevenths.
  if (!jumping && c.phase != m.eat && !idle)
    Turn(c, {0.6f, 1.2f, 2.5f, 0.71428573f, m.walk, EaseWhileAfraid(c, 0.00625f, 0.0055555557f)});
  // Runs after the turn because it judges the gap that remains, and takes the heading from before
  // it as the slide's direction.
  if (m.skids && !jumping && (!idle || m.idlesSkid)) StartSkid(c, oldLookX, oldLookZ);
  c.lookx = std::cos(c.alpha);
  c.lookz = std::sin(c.alpha);

  EaseVelocity(c, TargetSpeed(c, m), m.speedEase);
  if (jumping && m.jumpSetsSpeed) c.velocity = 1.1f;
  MoveForward(c, m.stepFactor);
  if (m.skids) SkidDrift(c);

  const float base = Body(c, m.swimDepth, m.swimPitch, m.tilt);
  // A leap eases back to level; otherwise the lean adds a share of the turn rate to the base from
  // Body.
  if (jumping) c.targetRoll = 0;
  else c.targetRoll = base + c.turnRate * (c.phase == m.walk ? m.rollWalk : m.rollOther);
  EaseRoll(c, 0.00061576354f);
}

}  // namespace predator
