// The Allosaurus, the Velociraptor, the Troodon and the Spinosaurus: the
// predator step with the skid, a stop and slide along the old heading after
// a hard turn at speed.
#include "Game/AI/Ai.h"
#include "Game/AI/PredatorStep.h"

namespace predator {

namespace {
// Supplies four predators as constant tables for one shared routine, PredatorStep, which each
// brain function calls with its own table and the character. The tables hold animation numbers,
// distances, speeds and tilt limits, so a change to one species stays within its table, while a
// change to PredatorStep reaches all four. One table also carries a function that draws between
// two idles at even odds, and its results must match the idles listed beside it.
int SpinosaurusIdle() { return R() > 0.5f ? 3 : 4; }
}  // namespace

// Designated initialisers must follow the declaration order of PredatorMember, so a new field has
// to be inserted at its place there. In all four tables skidRunSpeed is an eighth of runSpeed,
// here 1.2 / 8 = 0.15.
const PredatorMember kAllosaurus = {
    .run = 0, .walk = 1, .swim = 2, .skid = 3, .jump = 4, .eat = 6,
    .idles = {}, .idleCount = 0, .choice = Choice::kSkidding,
    .head = 100, .deep = 180, .farLimit = 9728, .leapMin = 500, .leapMax = 924,
    .reach = 256, .jawHeight = 160, .jawTolerance = 256, .weave = 0.5f,
    .calmClearsAfraid = false, .alertRuns = false, .alertEndsAlways = false, .killKeepsSpeed = false,
    .skids = true, .syncLimit = 3,
    .runSpeed = 1.2f, .skidRunSpeed = 0.15f, .walkSpeed = 0.428f, .swimSpeed = 0.4f,
    .jumpSpeed = 0, .jumpSetsSpeed = true, .idlesSkid = false, .speedEase = 0.002f, .stepFactor = 1,
    .swimDepth = 200, .swimPitch = 0.5f, .tilt = {64, 32, 0.5f, 0.4f},
    .rollWalk = 0.1f, .rollOther = 0.125f, .pickIdle = nullptr,
};

// Swim and skid are 3 and 2 here, the reverse of the table above, so animation numbers cannot be
// copied between species.
const PredatorMember kVelociraptor = {
    .run = 0, .walk = 1, .swim = 3, .skid = 2, .jump = 4, .eat = 6,
    .idles = {}, .idleCount = 0, .choice = Choice::kSkidding,
    .head = 108, .deep = 140, .farLimit = 12160, .leapMin = 900, .leapMax = 1324,
    .reach = 256, .jawHeight = 120, .jawTolerance = 256, .weave = 0.5f,
    .calmClearsAfraid = true, .alertRuns = false, .alertEndsAlways = false, .killKeepsSpeed = false,
    .skids = true, .syncLimit = 3,
    .runSpeed = 1.2f, .skidRunSpeed = 0.15f, .walkSpeed = 0.428f, .swimSpeed = 0.4f,
    .jumpSpeed = 0, .jumpSetsSpeed = true, .idlesSkid = false, .speedEase = 0.002f, .stepFactor = 1,
    .swimDepth = 160, .swimPitch = 0.5f, .tilt = {48, 24, 0.5f, 0.4f},
    .rollWalk = 0.14285715f, .rollOther = 0.2f, .pickIdle = nullptr,
};

// Walk is 0 and run is 1, unlike the other three tables. The skid of -1 is no animation number;
// PhaseLength returns 0 for it.
const PredatorMember kTroodon = {
    .run = 1, .walk = 0, .swim = 8, .skid = -1, .jump = 9, .eat = 7,
    .idles = {}, .idleCount = 0, .choice = Choice::kSkidding,
    .head = 100, .deep = 180, .farLimit = 9728, .leapMin = 900, .leapMax = 1324,
    .reach = 256, .jawHeight = 160, .jawTolerance = 256, .weave = 0.5f,
    .calmClearsAfraid = false, .alertRuns = false, .alertEndsAlways = false, .killKeepsSpeed = false,
    .skids = true, .syncLimit = 3,
    .runSpeed = 1.12f, .skidRunSpeed = 0.14f, .walkSpeed = 0.2f, .swimSpeed = 0.3f,
    .jumpSpeed = 0, .jumpSetsSpeed = true, .idlesSkid = false, .speedEase = 0.002f, .stepFactor = 1,
    .swimDepth = 150, .swimPitch = 0.5f, .tilt = {98, 84, 0.4f, 0.25f},
    .rollWalk = 0.1f, .rollOther = 0.125f, .pickIdle = nullptr,
};

// Swim and skid share animation 2, so the phase number alone cannot tell them apart. This is the
// one table with idles, and with a stepFactor other than 1.
const PredatorMember kSpinosaurus = {
    .run = 0, .walk = 1, .swim = 2, .skid = 2, .jump = 5, .eat = 7,
    .idles = {3, 4}, .idleCount = 2, .choice = Choice::kSpinosaurus,
    .head = 108, .deep = 160, .farLimit = 10640, .leapMin = 900, .leapMax = 1324,
    .reach = 300, .jawHeight = 120, .jawTolerance = 256, .weave = 0.25f,
    .calmClearsAfraid = true, .alertRuns = true, .alertEndsAlways = false, .killKeepsSpeed = false,
    .skids = true, .syncLimit = 3,
    .runSpeed = 1.6f, .skidRunSpeed = 0.2f, .walkSpeed = 0.7f, .swimSpeed = 0.5f,
    .jumpSpeed = 0, .jumpSetsSpeed = true, .idlesSkid = true, .speedEase = 0.002f, .stepFactor = 0.8f,
    .swimDepth = 220, .swimPitch = 0.5f, .tilt = {98, 84, 0.4f, 0.3f},
    .rollWalk = 0.11111111f, .rollOther = 0.16666667f, .pickIdle = SpinosaurusIdle,
};

}  // namespace predator

// The character is passed on by reference, so c must not be null.
void AllosaurusBrain(Character* c) { predator::PredatorStep(*c, predator::kAllosaurus); }
void VelociraptorBrain(Character* c) { predator::PredatorStep(*c, predator::kVelociraptor); }
void TroodonBrain(Character* c) { predator::PredatorStep(*c, predator::kTroodon); }
void SpinosaurusBrain(Character* c) { predator::PredatorStep(*c, predator::kSpinosaurus); }
