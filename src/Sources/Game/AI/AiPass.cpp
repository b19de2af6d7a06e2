// The once-a-frame AI pass: every creature of the hunt that no network
// session, developer tool or script takes over gets its time scale, a
// fresh walk target when its old one is stale, its bleeding, and one step
// of its species' brain or of its death.
#include <algorithm>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/Game.h"
#include "Port/App/GameTable.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Net/Net.h"
#include "Port/Scripts/ScriptHooks.h"

namespace {

constexpr float kAmbientGate = kAmbientGateDistance;
constexpr float kFlyerGate = kFlyerGateDistance;
constexpr float kGiantGate = kGiantGateDistance;

using Brain = void (*)(Character*);

// How the AI pass runs a species' brain: a walker always, its death with
// sleep and death animations; an ambient creature, a flyer or the giant only
// near the camera; the tyrannosaur with its own death; the hunter's body.
enum class Gate { kWalker, kAmbient, kFlyer, kGiant, kTyrannosaur, kHunterBody };

// One species' entry. The gate decides how the brain and the death step run; the two phase numbers
// reach only AnimateDeath, so they are 0 in the rows whose gate never leads there.
struct BrainRow {
  int type;
  Gate gate;
  Brain brain;
  int sleepPhase, deathPhase;
};

// clang-format off
constexpr BrainRow kFernmoorBrains[] = {
    {6, Gate::kHunterBody, nullptr, 0, 0},
    {7, Gate::kAmbient, MoschopsBrain, 5, 2},           {8, Gate::kAmbient, GallimimusBrain, 6, 3},
    {9, Gate::kFlyer, PterosaurBrain, 0, 0},            {10, Gate::kFlyer, PterosaurBrain, 0, 0},
    {11, Gate::kAmbient, DimetrodonBrain, 5, 4},        {12, Gate::kGiant, BrachiosaurusBrain, 0, 0},
    {16, Gate::kWalker, ParasaurolophusBrain, 5, 4},    {17, Gate::kWalker, AnkylosaurusBrain, 5, 4},
    {18, Gate::kWalker, StegosaurusBrain, 5, 2},        {19, Gate::kWalker, AllosaurusBrain, 7, 5},
    {20, Gate::kWalker, ChasmosaurusBrain, 6, 5},       {21, Gate::kWalker, VelociraptorBrain, 7, 5},
    {22, Gate::kWalker, SpinosaurusBrain, 8, 6},        {23, Gate::kWalker, CeratosaurusBrain, 6, 5},
    {24, Gate::kTyrannosaur, TRexBrain, 0, 0},          {25, Gate::kWalker, PachycephalosaurusBrain, 6, 3},
    {26, Gate::kWalker, AmargasaurusBrain, 6, 2},       {27, Gate::kWalker, OviraptorBrain, 6, 5},
    {28, Gate::kWalker, TroodonBrain, 6, 5},            {29, Gate::kWalker, UtahraptorBrain, 6, 5},
    {30, Gate::kWalker, CarnotaurusBrain, 6, 5},        {31, Gate::kWalker, GigantoraptorBrain, 6, 5},
    {32, Gate::kWalker, CoelophysisBrain, 6, 5},        {33, Gate::kWalker, IguanodonBrain, 6, 5},
    {35, Gate::kWalker, CeratosaurusBrain, 6, 5},  // the Dilophosaurus
};

// The null brain of types 6 and 40 is not called: RunBrainStep sends their gate to
// HunterBodyBrain, and RunGatedBrain does nothing for it.
constexpr BrainRow kRimefallBrains[] = {
    {6, Gate::kHunterBody, nullptr, 0, 0},              {40, Gate::kHunterBody, nullptr, 0, 0},
    {107, Gate::kAmbient, PigBrain, 6, 5},              {108, Gate::kFlyer, ArchaeopteryxBrain, 0, 0},
    {116, Gate::kWalker, BrontoteriyBrain, 6, 5},       {117, Gate::kWalker, WildBoarBrain, 6, 5},
    {118, Gate::kWalker, WolfBrain, 6, 5},              {119, Gate::kWalker, RhinocerosBrain, 6, 5},
    {120, Gate::kWalker, DiatrymaBrain, 7, 6},          {121, Gate::kWalker, DeerBrain, 5, 4},
    {122, Gate::kWalker, SmilodonBrain, 6, 5},          {123, Gate::kWalker, MammothBrain, 5, 4},
    {124, Gate::kWalker, BearBrain, 6, 5},              {125, Gate::kWalker, IndricothereBrain, 6, 5},
    {126, Gate::kWalker, HyaenodonBrain, 5, 4},         {127, Gate::kWalker, BigfootBrain, 6, 5},
    {128, Gate::kWalker, DoedicurusBrain, 5, 4},        {129, Gate::kWalker, AndrewsarchusBrain, 5, 4},
    {130, Gate::kWalker, TitanisBrain, 5, 4},
};
// clang-format on

const BrainRow* FindBrain(int type) {
  // The two games have separate tables, so a type of the other game finds no row: 18 is a walker
  // in the first game and yields null in the second.
  if (Port::GetCurrentGame() == 1) {
    for (const BrainRow& row : kRimefallBrains)
      if (row.type == type) return &row;
  } else {
    for (const BrainRow& row : kFernmoorBrains)
      if (row.type == type) return &row;
  }
  return nullptr;
}

// The living creature's brain behind its camera gate.
void RunGatedBrain(Character* c, const BrainRow& row) {
  switch (row.gate) {
    case Gate::kAmbient:
      if (c->cameraDistance <= kAmbientGate) row.brain(c);
      break;
    case Gate::kFlyer:
      if (c->cameraDistance <= kFlyerGate) row.brain(c);
      break;
    case Gate::kGiant:
      if (c->cameraDistance <= kGiantGate) {
        // BrachiosaurusBrain does not repair a negative phase itself, so this has to come before
        // the call.
        if (c->phase < 0) c->phase = 1;
        row.brain(c);
      }
      break;
    case Gate::kWalker:
    case Gate::kTyrannosaur:
      row.brain(c);
      break;
    case Gate::kHunterBody:
      break;
  }
}

// Counts bleeding down in milliseconds and fills bloodTimer at a rate that grows with the bleeding
// left. With 25016 left and a 16 ms frame, 25000 remain, the rate is 45000 / 90000 = 0.5 and the
// timer gains 8. The rate is capped at 1.5, reached from 115000 upward; at 0 it is 20000 / 90000,
// the starting value of rate.
void Bleed(Character* c, float frameMs) {
  if (!(c->health > 0) || c->bleeding == 0) return;
  c->bleeding = static_cast<int>(static_cast<float>(c->bleeding) - frameMs);
  float rate = 0.22222222f;
  if (c->bleeding <= 0)
    c->bleeding = 0;
  else
    rate = std::min((static_cast<float>(c->bleeding) + 20000) / 90000, 1.5f);
  c->bloodTimer += static_cast<int>(frameMs * rate);
  // The timer restarts at a random value below about 114, which spaces the decals unevenly; about
  // one time in four a second decal falls with the first.
  if (c->bloodTimer > 400) {
    c->bloodTimer = static_cast<int>(Random_Unit() * 114);
    DropBlood(c);
    if (Random_Unit() > 0.75f) DropBlood(c);
  }
}

}  // namespace

// The hunter's body and the giant are sorted out before health is looked at. The death steps have
// no camera gate, so an ambient creature or a flyer that dies far away still goes through its
// death.
void RunBrainStep(Character* c, int brainType) {
  const BrainRow* row = FindBrain(brainType);
  if (!row) return;
  if (row->gate == Gate::kHunterBody) {
    HunterBodyBrain(c);
  } else if (row->gate == Gate::kGiant) {
    RunGatedBrain(c, *row);  // it cannot die
  } else if (c->health > 0) {
    RunGatedBrain(c, *row);
  } else if (row->gate == Gate::kTyrannosaur) {
    AnimateTRexDeath(c);
  } else if (row->gate == Gate::kFlyer) {
    // PterosaurBrain sets only phases 0 and 1, so 2 or 3 on a dead flyer means that its fall has
    // already begun; another phase means it has yet to start.
    if (c->phase == 2 || c->phase == 3)
      AnimateFlyerFall(c);
    else
      StartFlyerFall(c);
  } else {
    AnimateDeath(c, row->sleepPhase, row->deathPhase);
  }
}

// True says that the type has a species brain, not that it ran: the camera gate may have held it
// back. Health is not tested here, so the caller must pass a living creature.
bool RunSpeciesBrain(Character* c, int brainType) {
  const BrainRow* row = FindBrain(brainType);
  if (!row || row->gate == Gate::kHunterBody) return false;
  RunGatedBrain(c, *row);
  return true;
}

void UpdateAI() {
  const Player* hunter = Game::GetInstance()->player;
  if (hunter == nullptr || hunter->trophyRoom) return;
  devworld::UpdateFights();
  Net::RunAiForRemoteHunters();

  AiFrame& f = CurrentAiFrame();
  const float dt = g_gameTimeStep;
  const float frameMs = dt * 1000;
  CharactersManager* cm = CharactersManager::GetInstance();
  const bool second = Port::GetCurrentGame() == 1;
  const int count = cm->m_charactersCount;
  // The second game reads the count again on each turn, so creatures added during the pass get
  // their step in the same frame; the first game stops at the count taken before the loop.
  for (int i = 0; i < (second ? cm->m_charactersCount : count) && i < kMaxCharacters; ++i) {
    Character* c = &cm->m_characters[i];
    f.current = i;
    f.dt = dt;
    f.frameMs = frameMs;
    if (!c->inUse || c->flags == 255) continue;
    // A false from either handler ends this creature's turn, and a false from the first means the
    // second is not asked.
    if (!Net::UpdateMirroredCreature(i) || !devworld::UpdatePossessed(i)) continue;
    // A step the scripts took, or a creature a handler removed, ends here
    // with the hunter's real values back.
    if (!ScriptHooks::CreatureAI(i) || !c->inUse) {
      devworld::EndPossessedTurn(i);
      continue;
    }

    const float scale = ScriptHooks::SpeedScale(i);
    // From here the target clock, the bleeding and the brain run on the creature's own time: a
    // scale of 0.5 turns a 0.02 s frame into dt 0.01 and frameMs 10. Both values are put back
    // after the step.
    if (scale != 1) {
      f.dt = dt * scale;
      f.frameMs = f.dt * 1000;
    }

    const int brain = BrainTypeOf(c->cType);
    // A target older than 30 seconds is replaced. Brains that flee or chase set targetTime to 0 in
    // each step, which keeps this renewal from overwriting their target.
    c->targetTime += f.dt;
    if (c->targetTime > 30) {
      if (brain == 12 && !second)
        SetNewWaterTargetPlace(c, 2048, 0);
      else
        SetNewTargetPlace(c, 2048, 100);
    }
    Bleed(c, f.frameMs);

    // The scripts may swap the brain type for this step only; the walk target above was still
    // chosen by the creature's own type.
    const int run = ScriptHooks::RunBrain(i, brain);
    RunBrainStep(c, run);
    devworld::UpdateRams(i);

    f.dt = dt;
    f.frameMs = frameMs;
    // A creature beyond its camera distance can leave the step with its phase still negative,
    // because its brain did not run to repair it.
    if (c->phase < 0) c->phase = 0;
  }
  devworld::RestoreHunter();
  Net::RestoreLocalHunter();
}
