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

// A walker: its brain alive, its death with sleep and death animations.
void Walker(Character* c, Brain brain, int sleepPhase, int deathPhase) {
  if (c->health > 0)
    brain(c);
  else
    AnimateDeath(c, sleepPhase, deathPhase);
}

// An ambient creature: its brain only near the camera.
void Ambient(Character* c, Brain brain, int sleepPhase, int deathPhase) {
  if (c->health > 0) {
    if (c->cameraDistance <= kAmbientGate) brain(c);
  } else {
    AnimateDeath(c, sleepPhase, deathPhase);
  }
}

void Flyer(Character* c, Brain brain) {
  if (c->health > 0) {
    if (c->cameraDistance <= kFlyerGate) brain(c);
  } else if (c->phase == 2 || c->phase == 3) {
    AnimateFlyerFall(c);
  } else {
    StartFlyerFall(c);
  }
}

void FernmoorStep(Character* c, int b) {
  switch (b) {
    case 6: HunterBodyBrain(c); break;
    case 7: Ambient(c, MoschopsBrain, 5, 2); break;
    case 8: Ambient(c, GallimimusBrain, 6, 3); break;
    case 9:
    case 10: Flyer(c, PterosaurBrain); break;
    case 11: Ambient(c, DimetrodonBrain, 5, 4); break;
    case 12:
      if (c->cameraDistance <= kGiantGate) {
        if (c->phase < 0) c->phase = 1;
        BrachiosaurusBrain(c);
      }
      break;
    case 16: Walker(c, ParasaurolophusBrain, 5, 4); break;
    case 17: Walker(c, AnkylosaurusBrain, 5, 4); break;
    case 18: Walker(c, StegosaurusBrain, 5, 2); break;
    case 19: Walker(c, AllosaurusBrain, 7, 5); break;
    case 20: Walker(c, ChasmosaurusBrain, 6, 5); break;
    case 21: Walker(c, VelociraptorBrain, 7, 5); break;
    case 22: Walker(c, SpinosaurusBrain, 8, 6); break;
    case 23:
    case 35: Walker(c, CeratosaurusBrain, 6, 5); break;
    case 24:
      if (c->health > 0)
        TRexBrain(c);
      else
        AnimateTRexDeath(c);
      break;
    case 25: Walker(c, PachycephalosaurusBrain, 6, 3); break;
    case 26: Walker(c, AmargasaurusBrain, 6, 2); break;
    case 27: Walker(c, OviraptorBrain, 6, 5); break;
    case 28: Walker(c, TroodonBrain, 6, 5); break;
    case 29: Walker(c, UtahraptorBrain, 6, 5); break;
    case 30: Walker(c, CarnotaurusBrain, 6, 5); break;
    case 31: Walker(c, GigantoraptorBrain, 6, 5); break;
    case 32: Walker(c, CoelophysisBrain, 6, 5); break;
    case 33: Walker(c, IguanodonBrain, 6, 5); break;
    default: break;
  }
}

void RimefallStep(Character* c, int b) {
  switch (b) {
    case 6:
    case 40: HunterBodyBrain(c); break;
    case 107: Ambient(c, PigBrain, 6, 5); break;
    case 108: Flyer(c, ArchaeopteryxBrain); break;
    case 116: Walker(c, BrontoteriyBrain, 6, 5); break;
    case 117: Walker(c, WildBoarBrain, 6, 5); break;
    case 118: Walker(c, WolfBrain, 6, 5); break;
    case 119: Walker(c, RhinocerosBrain, 6, 5); break;
    case 120: Walker(c, DiatrymaBrain, 7, 6); break;
    case 121: Walker(c, DeerBrain, 5, 4); break;
    case 122: Walker(c, SmilodonBrain, 6, 5); break;
    case 123: Walker(c, MammothBrain, 5, 4); break;
    case 124: Walker(c, BearBrain, 6, 5); break;
    case 125: Walker(c, IndricothereBrain, 6, 5); break;
    case 126: Walker(c, HyaenodonBrain, 5, 4); break;
    case 127: Walker(c, BigfootBrain, 6, 5); break;
    case 128: Walker(c, DoedicurusBrain, 5, 4); break;
    case 129: Walker(c, AndrewsarchusBrain, 5, 4); break;
    case 130: Walker(c, TitanisBrain, 5, 4); break;
    default: break;
  }
}

void Bleed(Character* c, float frameMs) {
  if (!(c->health > 0) || c->bleeding == 0) return;
  c->bleeding = static_cast<int>(static_cast<float>(c->bleeding) - frameMs);
  float rate = 0.22222222f;
  if (c->bleeding <= 0)
    c->bleeding = 0;
  else
    rate = std::min((static_cast<float>(c->bleeding) + 20000) / 90000, 1.5f);
  c->bloodTimer += static_cast<int>(frameMs * rate);
  if (c->bloodTimer > 400) {
    c->bloodTimer = static_cast<int>(Random_Unit() * 114);
    DropBlood(c);
    if (Random_Unit() > 0.75f) DropBlood(c);
  }
}

}  // namespace

void RunBrainStep(Character* c, int brainType) {
  if (Port::GetCurrentGame() == 1)
    RimefallStep(c, brainType);
  else
    FernmoorStep(c, brainType);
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
  for (int i = 0; i < (second ? cm->m_charactersCount : count) && i < kMaxCharacters; ++i) {
    Character* c = &cm->m_characters[i];
    f.current = i;
    f.dt = dt;
    f.frameMs = frameMs;
    if (!c->inUse || c->flags == 255) continue;
    if (!Net::UpdateMirroredCreature(i) || !devworld::UpdatePossessed(i) || !ScriptHooks::CreatureAI(i)) continue;

    const float scale = ScriptHooks::SpeedScale(i);
    if (scale != 1) {
      f.dt = dt * scale;
      f.frameMs = f.dt * 1000;
    }

    const int brain = BrainTypeOf(c->cType);
    c->targetTime += f.dt;
    if (c->targetTime > 30) {
      if (brain == 12 && !second)
        SetNewWaterTargetPlace(c, 2048, 0);
      else
        SetNewTargetPlace(c, 2048, 100);
    }
    Bleed(c, f.frameMs);

    const int run = ScriptHooks::RunBrain(i, brain);
    RunBrainStep(c, run);
    devworld::UpdateRams(i);

    f.dt = dt;
    f.frameMs = frameMs;
    if (c->phase < 0) c->phase = 0;
  }
  Net::RestoreLocalHunter();
}
