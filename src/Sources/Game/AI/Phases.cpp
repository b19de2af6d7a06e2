// A creature's animation phases: the quarter-second blend from the phase it
// left, the switch to the phase its brain chose, a creature's kill of the
// hunter; and the steps that run once a creature is dead, its blood while
// it bleeds, and the hunter's own body.
#include <cmath>

#include "Core/ParticleSystem.h"
#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"

namespace {

// fTime brought below the phase's length.
void WrapTime(Character* c) { WrapAnimationTime(c->fTime, PhaseLength(c, c->phase)); }

// An animation that is held or followed by another has reached its end; a
// time or a length of no number counts as past it, so that the clock is
// set again.
bool PastEnd(float time, float length) { return !(time < length); }

// The moment `back` before the end at which an animation is held; 0 for an
// animation of no usable length.
float HeldAt(float length, float back) { return std::isfinite(length) && length > 0 ? length - back : 0; }

void Sound(Character* c) { CharactersManager::GetInstance()->PlayAnimationSound(c); }

// The blend starts from the phase the creature shows now.
void BlendFromCurrent(Character* c) {
  c->prevPhase = c->phase;
  c->prevPFTime = c->fTime;
  c->ppMorph = 0;
}

// The rest of every dead walker's frame: slide to a stop, lie on the ground.
void LieDown(Character* c) {
  const float ms = CurrentAiFrame().frameMs;
  c->velocity = Toward(c->velocity, 0, ms * 0.00125f);
  c->pos.x += c->velocity * c->lookx * ms;
  c->pos.z += c->velocity * c->lookz * ms;
  TiltCharacter(c, 100, 96, 0.6f, 0.5f);
}

}  // namespace

bool WrapAnimationTime(float& time, float length) {
  if (!std::isfinite(time)) {
    time = 0;
    return true;
  }
  if (!(length > 0)) {
    if (time < 0) return false;
    time = 0;
    return true;
  }
  if (time < length) return false;
  // A few lengths are taken off one by one, as the clock of an ordinary
  // frame needs; a time far beyond them (where one subtraction may not even
  // change it) takes the remainder.
  for (int i = 0; i < 4 && time >= length; ++i) time -= length;
  if (time >= length) time = std::fmod(time, length);
  return true;
}

void AdvanceAnimation(Character* c) {
  AiFrame& f = CurrentAiFrame();
  AnimateCharacter(c);
  c->fTime += f.dt;
  if (WrapAnimationTime(c->fTime, PhaseLength(c, c->phase))) f.phaseEnded = true;
}

void AnimateCharacter(Character* c) {
  if (c->phase == c->prevPhase) return;
  const float dt = CurrentAiFrame().dt;
  c->ppMorph += dt;
  if (c->ppMorph > 0.25f) {
    c->prevPhase = c->phase;
    return;
  }
  c->prevPFTime += dt;
  WrapAnimationTime(c->prevPFTime, PhaseLength(c, c->prevPhase));
}

void ChangePhase(Character* c, bool sync, float soundChance) {
  const AiFrame& f = CurrentAiFrame();
  if (c->phase != f.startPhase || f.phaseEnded) {
    if (soundChance <= 0 || soundChance > Random_Unit()) Sound(c);
    if (c->phase != f.startPhase) {
      if (sync) {
        const float from = PhaseLength(c, f.startPhase);
        c->fTime = (from > 0 ? PhaseLength(c, c->phase) * f.startTime / from : 0) + 0.064f;
      } else if (!f.phaseEnded) {
        c->fTime = 0;
      }
      c->prevPhase = f.startPhase;
      c->prevPFTime = f.startTime;
      c->ppMorph = 0;
    }
  }
  WrapTime(c);
}

void EatHunter(Character* c, bool setEatPhase, int newState, int eatPhase, int bodyAnimation) {
  const Player* hunter = Game::GetInstance()->player;
  const AiFrame& f = CurrentAiFrame();
  if (hunter == nullptr || !(hunter->health > 0) || !(f.hunterDist < 300)) return;
  if (!(std::fabs(hunter->y - c->pos.y - 120) < 256)) return;
  if (c->flags & 0x10000) {
    KillPlayer(f.current, 0);
    return;
  }
  if (setEatPhase) {
    c->phase = eatPhase;
    c->velocity /= 8;
  }
  c->state = newState;
  KillPlayer(f.current, bodyAnimation);
}

void AnimateDeath(Character* c, int sleepPhase, int deathPhase) {
  const AiFrame& f = CurrentAiFrame();
  if (c->phase != sleepPhase && c->phase != deathPhase) {
    BlendFromCurrent(c);
    c->afraid = 0;
    c->phase = deathPhase;
    c->fTime = 0;
    Sound(c);
  } else {
    AnimateCharacter(c);
    c->fTime += f.dt;
    const float length = PhaseLength(c, c->phase);
    if (PastEnd(c->fTime, length)) {
      const Player* hunter = Game::GetInstance()->player;
      if (hunter != nullptr && hunter->tranquilizer) {
        c->phase = sleepPhase;
        c->fTime = 0;
        Sound(c);
      } else {
        c->fTime = HeldAt(length, 0.01f);
      }
    }
  }
  if (g_survivalMode) {
    if (c->afraid >= 12) {
      c->visible = 0;
      c->inUse = false;
    } else {
      c->afraid += f.dt;
    }
  }
  LieDown(c);
  if (g_survivalMode && c->afraid > 4)
    c->pos.y = Terrain::GetInstance()->GetHeight(c->pos.x, c->pos.z) - 128 * (c->afraid - 4);
  c->gamma = Toward(c->gamma, c->targetRoll, f.frameMs * 0.000625f);
}

void AnimateTRexDeath(Character* c) {
  const AiFrame& f = CurrentAiFrame();
  if (c->phase != 8) {
    BlendFromCurrent(c);
    c->afraid = 0;
    c->phase = 8;
    c->fTime = 0;
    Sound(c);
  } else {
    AnimateCharacter(c);
    c->fTime += f.dt;
    const float length = PhaseLength(c, 8);
    if (PastEnd(c->fTime, length)) c->fTime = HeldAt(length, 0.01f);
  }
  LieDown(c);
  c->gamma = Toward(c->gamma, c->targetRoll, f.frameMs * 0.000625f);
}

void StartFlyerFall(Character* c) {
  BlendFromCurrent(c);
  c->phase = 2;
  c->fTime = 0;
  c->turnRate = 0;
  Sound(c);
}

void AnimateFlyerFall(Character* c) {
  const AiFrame& f = CurrentAiFrame();
  const float ms = f.frameMs;
  AnimateCharacter(c);
  c->fTime += f.dt;
  const float length = PhaseLength(c, c->phase);
  if (PastEnd(c->fTime, length)) {
    if (c->phase == 3)
      c->fTime = HeldAt(length, 0.01f);
    else
      WrapTime(c);
  }
  c->velocity = Toward(c->velocity, 0, ms * (c->phase == 2 ? 0.00083333335f : 0.0025f));
  c->pos.x += c->velocity * c->lookx * ms;
  c->pos.z += c->velocity * c->lookz * ms;
  if (c->phase == 2) {
    c->pos.y += c->turnRate * ms / 1024;
    c->turnRate -= 2.56f * ms;
    const float ground = Terrain::GetInstance()->GetHeight(c->pos.x, c->pos.z);
    if (ground > c->pos.y) {
      BlendFromCurrent(c);
      c->phase = 3;
      c->fTime = 0;
      c->pos.y = ground;
      Sound(c);
    }
  } else if (c->phase == 3) {
    TiltCharacter(c, 140, 126, 0.6f, 0.5f);
    c->gamma = Toward(c->gamma, c->targetRoll, ms * 0.000625f);
  }
}

void DropBlood(Character* c) {
  const Player* hunter = Game::GetInstance()->player;
  if (g_survivalMode || (hunter != nullptr && hunter->tranquilizer)) return;
  Math::Vector3 at = c->pos;
  at.x += (Random_Unit() - 0.5f) * 64;
  at.z += (Random_Unit() - 0.5f) * 64;
  ParticleSystem::GetInstance().AddBloodTrail(at, 210000);
}

void HunterBodyBrain(Character* c) {
  AiFrame& f = CurrentAiFrame();
  const Terrain& t = *Terrain::GetInstance();
  const float ms = f.frameMs;
  c->prevPhase = c->phase;
  c->fTime += f.dt;
  c->lookx = std::cos(c->alpha);
  c->lookz = std::sin(c->alpha);
  f.phaseEnded = false;
  const float length = PhaseLength(c, c->phase);
  if (PastEnd(c->fTime, length)) {
    f.phaseEnded = true;
    if (c->phase == 1) {
      c->phase = 2;
      c->fTime = 0;
    } else if (c->phase == 2) {
      c->fTime = HeldAt(length, 0.001f);
    } else {
      c->fTime = 0;
    }
    Sound(c);
    WrapTime(c);
  }

  const float ground = t.GetHeight(c->pos.x, c->pos.z);
  c->pos.y = Toward(c->pos.y, ground, 0.2f * ms);
  if (c->phase == 2 && c->pos.y - ground > 3) c->fTime = 0;
  if (c->pos.y - ground < 256) {
    const float x = c->pos.x, z = c->pos.z;
    const float behind = t.GetHeight(x - 256 * c->lookx, z - 256 * c->lookz);
    const float ahead = t.GetHeight(x + 256 * c->lookx, z + 256 * c->lookz);
    c->beta = Toward(c->beta, (behind - ahead) / 819.2f, ms / 1800);
    c->beta = std::fmax(-0.4f, std::fmin(0.4f, c->beta));
    const float right = t.GetHeight(x + 256 * c->lookz, z - 256 * c->lookx);
    const float left = t.GetHeight(x - 256 * c->lookz, z + 256 * c->lookx);
    c->targetRoll = std::fmax(-0.4f, std::fmin(0.4f, (right - left) / 819.2f));
    c->gamma = Toward(c->gamma, c->targetRoll, ms / 1800);
  }

  const Player* hunter = Game::GetInstance()->player;
  CharactersManager* cm = CharactersManager::GetInstance();
  if (hunter == nullptr || hunter->body < 0 || hunter->body >= cm->m_charactersCount) return;
  const Character& carrier = cm->m_characters[hunter->body];
  if (&carrier == c) return;
  const int brain = BrainTypeOf(carrier.cType);
  const bool rides = Port::GetCurrentGame() == 1 ? brain >= 116 && brain <= 130 : brain == 24;
  if (!rides) return;
  c->pos = carrier.pos;
  c->fTime = carrier.fTime;
  c->beta = carrier.beta;
  c->gamma = carrier.gamma;
}
