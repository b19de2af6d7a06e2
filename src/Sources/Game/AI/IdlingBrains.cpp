// The Utahraptor, the Carnotaurus and the Ceratosaurus (with the
// Dilophosaurus): the predator step without the skid, with idles on the
// spot while calm; an alert puts them straight into the run.
#include "Game/AI/Ai.h"
#include "Game/AI/PredatorBrains.h"
#include "Game/AI/PredatorStep.h"

namespace predator {

namespace {
// Three constant tables drive one shared PredatorStep, so these species differ only by data. Each
// brain hands the step its creature and its table. The table also carries a function that draws
// the next idle, and that function must return only phases its own idles list names.
int UtahraptorIdle() { return R() < 0.5f ? 2 : 3; }
int CarnotaurusIdle() { return R() > 0.5f ? 2 : 3; }
int CeratosaurusIdle() {
  if (R() < 0.33f) return 2;
  // A second draw splits the remaining 67% in half: with R() even over 0 to 1, phases 3 and 4 come
  // about 33.5% of the time each, against 33% for phase 2.
  return R() > 0.5f ? 3 : 4;
}
}  // namespace

// Having no skid is spelled out in several fields that belong together: skid is -1, skids is false
// and skidRunSpeed is 0. The initializers must keep the order of the struct's fields, or the table
// won't compile.
const PredatorMember kUtahraptor = {
    .run = 1, .walk = 0, .swim = 8, .skid = -1, .jump = 9, .eat = 7,
    .idles = {2, 3}, .idleCount = 2, .choice = Choice::kLeapIdler,
    .head = 108, .deep = 160, .farLimit = 15200, .leapMin = 350, .leapMax = 500,
    .reach = 350, .jawHeight = 120, .jawTolerance = 256, .weave = 0.25f,
    .calmClearsAfraid = true, .alertRuns = true, .alertEndsAlways = false, .killKeepsSpeed = false,
    .skids = false, .syncLimit = 3,
    .runSpeed = 1.1f, .skidRunSpeed = 0, .walkSpeed = 0.25f, .swimSpeed = 0.6f,
    .jumpSpeed = 1.02f, .jumpSetsSpeed = true, .idlesSkid = false, .speedEase = 0.002f, .stepFactor = 1,
    .swimDepth = 220, .swimPitch = 0.5f, .tilt = {160, 160, 0.5f, 0.3f},
    .rollWalk = 0.11111111f, .rollOther = 0.16666667f, .pickIdle = UtahraptorIdle,
};

// As with the Utahraptor, leapMin equals reach, here 600, so the leap window begins where the
// reach ends. Change the two together to keep them adjoining.
const PredatorMember kCarnotaurus = {
    .run = 1, .walk = 0, .swim = 8, .skid = -1, .jump = 9, .eat = 7,
    .idles = {2, 3}, .idleCount = 2, .choice = Choice::kLeapIdler,
    .head = 108, .deep = 140, .farLimit = 10640, .leapMin = 600, .leapMax = 824,
    .reach = 600, .jawHeight = 120, .jawTolerance = 300, .weave = 0.25f,
    .calmClearsAfraid = true, .alertRuns = true, .alertEndsAlways = false, .killKeepsSpeed = true,
    .skids = false, .syncLimit = 1,
    .runSpeed = 1.0f, .skidRunSpeed = 0, .walkSpeed = 0.3f, .swimSpeed = 0.5f,
    .jumpSpeed = 0.8f, .jumpSetsSpeed = false, .idlesSkid = false, .speedEase = 0.0025f, .stepFactor = 1,
    .swimDepth = 260, .swimPitch = 0.5f, .tilt = {98, 84, 0.4f, 0.3f},
    .rollWalk = 0.11111111f, .rollOther = 0.16666667f, .pickIdle = CarnotaurusIdle,
};

// No leap here: jump is -1, the window is 0 to 0, the jump speed is 0 and the choice is kIdler.
// The third idle needs idleCount 3 and a picker that can return 4.
const PredatorMember kCeratosaurus = {
    .run = 1, .walk = 0, .swim = 8, .skid = -1, .jump = -1, .eat = 7,
    .idles = {2, 3, 4}, .idleCount = 3, .choice = Choice::kIdler,
    .head = 108, .deep = 140, .farLimit = 15200, .leapMin = 0, .leapMax = 0,
    .reach = 350, .jawHeight = 120, .jawTolerance = 256, .weave = 0.25f,
    .calmClearsAfraid = true, .alertRuns = true, .alertEndsAlways = true, .killKeepsSpeed = false,
    .skids = false, .syncLimit = 3,
    .runSpeed = 2.2f, .skidRunSpeed = 0, .walkSpeed = 0.75f, .swimSpeed = 0.5f,
    .jumpSpeed = 0, .jumpSetsSpeed = false, .idlesSkid = false, .speedEase = 0.002f, .stepFactor = 1,
    .swimDepth = 270, .swimPitch = 0.75f, .tilt = {348, 324, 0.5f, 0.4f},
    .rollWalk = 0.11111111f, .rollOther = 0.16666667f, .pickIdle = CeratosaurusIdle,
};

}  // namespace predator

void UtahraptorBrain(Character* c) { predator::PredatorStep(*c, predator::kUtahraptor); }
void CarnotaurusBrain(Character* c) { predator::PredatorStep(*c, predator::kCarnotaurus); }
void CeratosaurusBrain(Character* c) { predator::PredatorStep(*c, predator::kCeratosaurus); }
// Goes through the Ceratosaurus' brain, so a change to that table or its idle picker changes this
// creature too.
void DilophosaurusBrain(Character* c) { CeratosaurusBrain(c); }
