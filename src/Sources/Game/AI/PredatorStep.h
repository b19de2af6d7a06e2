#pragma once
// The predator step shared by the skidding and the idling predators: a calm
// predator wanders, an alerted one charges the hunter, leaps at him from a
// middle distance and kills him within reach; beyond its far limit it backs
// away until its alarm runs out.

#include "Game/AI/PredatorSteps.h"

namespace predator {

// How a member picks its next animation.
enum class Choice {
  kSkidding,     // run or walk by heading, swim, skid; after a leap the run
  kSpinosaurus,  // as kSkidding, with idles when calm and the swim animation for the skid
  kLeapIdler,    // idles only when a leap ends while calm
  kIdler,        // an idle roll at every animation end while calm
};

struct PredatorMember {
  int run, walk, swim;
  int skid;  // -1: none of its own (the Troodon)
  int jump;  // -1: no leap
  int eat;
  int idles[3];
  int idleCount;
  Choice choice;
  float head;
  float deep;
  float farLimit;
  float leapMin, leapMax;  // x scale
  float reach;
  float jawHeight, jawTolerance;
  float weave;
  bool calmClearsAfraid;
  bool alertRuns;        // an alert switches the phase to the run
  bool alertEndsAlways;  // an alert ends the animation even in a leap
  bool killKeepsSpeed;
  bool skids;
  int syncLimit;
  float runSpeed, skidRunSpeed, walkSpeed, swimSpeed;
  float jumpSpeed;      // the leap's target speed
  bool jumpSetsSpeed;   // the leap's velocity is set to 1.1 after the ease
  bool idlesSkid;       // the idles stop and start a skid as the feeding does
  float speedEase;
  float stepFactor;
  float swimDepth, swimPitch;
  Tilt tilt;
  float rollWalk, rollOther;
  // The idle a calm idle roll takes; null for members without idles.
  int (*pickIdle)();
};

// One step of the member's predator.
void PredatorStep(Character& c, const PredatorMember& m);

// The members' values, by species.
extern const PredatorMember kAllosaurus, kVelociraptor, kTroodon, kSpinosaurus;
extern const PredatorMember kUtahraptor, kCarnotaurus, kCeratosaurus;

}  // namespace predator
