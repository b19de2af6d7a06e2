// The three built-in script brains, "prey", "predator" and "defender": calm
// wandering with pauses, the senses tried every half second, the nearness
// of the hunter, and then flight, chase or defence until the alarm runs
// out. Built from the script AI's senses, its movement steps and the
// attack on the hunter. A step runs with the creature events deferred, so
// that a handler's kill or removal of the creature waits for the next tick.
// Main thread only.
#include <algorithm>
#include <cmath>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Runtime/Outgoing.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

namespace {

constexpr float kSensePeriod = 0.5f;
constexpr float kNear = 1024;
constexpr float kFlight = 2048;
constexpr float kChaseRange = 12160;
constexpr float kDefendAlarmRange = 6000;
constexpr float kDefendAlarmTime = 8;
constexpr float kChargeRange = 4096;
constexpr float kWanderRadius = 8048;
constexpr int kWanderTries = 64;
constexpr float kArrivedSquared = 207936;  // 456 squared

enum : int { kPredator = 1, kDefender = 2 };

float RandomFraction() { return static_cast<float>(Random_Next()) / RANDOM_MAX; }

struct Step {
  int i;
  Character& c;
  CreatureAiRow& row;
  float dt;
  int brain;

  void Walk(float x, float z) { MoveCreatureToward(i, x, z, false, -1, false); }
  void Run(float x, float z) { MoveCreatureToward(i, x, z, true, -1, false); }

  // The point kFlight beyond the creature, straight away from the hunter.
  void FlightPoint(const Player& h, float& x, float& z) const {
    const float dx = c.pos.x - h.x, dz = c.pos.z - h.z;
    const float length = std::sqrt(dx * dx + dz * dz) + 1.1920929e-7f;
    x = c.pos.x + dx / length * kFlight;
    z = c.pos.z + dz / length * kFlight;
  }
  void Flee(const Player& h, bool run) {
    float x = 0, z = 0;
    FlightPoint(h, x, z);
    run ? Run(x, z) : Walk(x, z);
  }
  void Charge(const Player& h) {
    Run(h.x, h.z);
    AttackHunter(i, false);
  }

  void Calm() {
    c.afraid = 0;
    if (row.pauseTimer > 0) {
      row.pauseTimer -= dt;
      IdleCreature(i);
      return;
    }
    const float dx = c.tgx - c.pos.x, dz = c.tgz - c.pos.z;
    if (dx * dx + dz * dz < kArrivedSquared) {
      SetNewTargetPlace(&c, kWanderRadius, kWanderTries);
      if (Random_Next() % 3 == 0) row.pauseTimer = 2 + RandomFraction() * 6;
    }
    Walk(c.tgx, c.tgz);
  }

  void Alarmed(const Player& h, float distance) {
    row.pauseTimer = 0;
    if (brain == kPredator) {
      if (distance < kChaseRange) {
        c.afraid = std::max(c.afraid, 1.0f);
        Charge(h);
      } else {
        Flee(h, false);
        if (!(c.afraid > 0)) c.state = 0;
      }
      return;
    }
    if (brain == kDefender) {
      if (distance < kDefendAlarmRange) {
        c.afraid = kDefendAlarmTime;
      } else if (!(c.afraid > 0)) {
        c.state = 0;
        IdleCreature(i);
        return;
      }
      if (distance > kChargeRange) {
        Flee(h, true);
      } else {
        Charge(h);
      }
      return;
    }
    if (c.afraid > 0) {
      Flee(h, true);
      return;
    }
    c.state = 0;
    SetNewTargetPlace(&c, kWanderRadius, kWanderTries);
    Walk(c.tgx, c.tgz);
  }
};

}  // namespace

void RunGenericBrain(int creature, int brain) {
  CharactersManager* cm = CharactersManager::GetInstance();
  if (creature < 0 || creature >= kCreatureSlots || creature >= cm->m_charactersCount) return;
  Deferral deferral;
  Step s{creature, cm->m_characters[creature], CreatureAiState(creature), CreatureFrameTime(creature),
         brain == kPredator || brain == kDefender ? brain : 0};
  Character& c = s.c;
  const Game* game = Game::GetInstance();
  const Player* h = game->player;
  if (game->currentStage != kGameStageGame || !h) {
    c.state = 0;
    s.Calm();
    return;
  }
  c.afraid = std::max(0.0f, c.afraid - s.dt);
  if (c.state > 1) c.state = 1;
  if (!(h->health > 0) || h->observer || devworld::IsHunterHidden() || devworld::IsScriptControlled(creature)) {
    c.state = 0;
    s.Calm();
    return;
  }
  const float distance = std::hypot(h->x - c.pos.x, h->z - c.pos.z);
  if (c.state == 1) {
    s.Alarmed(*h, distance);
    return;
  }
  s.row.senseTimer -= s.dt;
  if (s.row.senseTimer <= 0) {
    s.row.senseTimer = kSensePeriod;
    const SenseResult r = SenseHunter(creature);
    if (r.seen || r.smelled) {
      if (ScriptHooks::OnNotice(creature, r.sight <= r.smell ? "sight" : "smell")) {
        AlarmCreature(creature, std::min(r.sight, r.smell));
      }
      // A handler may have ended the creature or changed the scene.
      if (!CreatureCanAct(creature)) return;
      if (c.state != 0) {
        s.Alarmed(*h, distance);
        return;
      }
    }
  }
  if (s.brain != kPredator && distance < kNear) {
    if (ScriptHooks::OnNotice(creature, "sight")) {
      if (!CreatureCanAct(creature)) return;
      c.state = 1;
      c.afraid = 6 + RandomFraction() * 8;
      s.row.cause = "near";
      s.row.pauseTimer = 0;
      if (s.brain == kDefender) {
        c.afraid = kDefendAlarmTime;
        s.Charge(*h);
      } else {
        s.Flee(*h, true);
      }
      return;
    }
    if (!CreatureCanAct(creature)) return;
  }
  s.Calm();
}

}  // namespace Scripts
