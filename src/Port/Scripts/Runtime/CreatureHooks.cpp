// The creature script slots and the hooks of the game's AI pass and
// character update that read them: speed, senses, tint, whether a
// creature's AI step runs, the brain runner with the scripted flight and
// the script brains, and the creature state events after the step. These
// run for every creature in every frame: each answers from the slot, or
// from the handler table's remembered answers, before any work.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Runtime/Outgoing.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

CreatureSlot creatureSlots[kCreatureSlots];

namespace {

std::int32_t g_huntCount = 1;

bool InSlots(int creature) { return creature >= 0 && creature < kCreatureSlots; }

// Which of the per-creature events have handlers, asked again only when
// the handler table changed. (Every hook asks for the state first.)
struct CreatureEvents {
  bool ai = false;
  bool afterAi = false;
  bool hunt = false;
  bool huntEnd = false;
  bool flee = false;
  bool fleeEnd = false;
  bool afterStep = false;  // any event of the after-step hook
};
CreatureEvents g_events;
// handlersVersion only moves up from 0: this one is never its value at
// the start.
std::uint32_t g_eventsVersion = UINT32_MAX;

bool Handled(const char* event) {
  const auto it = handlers.find(std::string_view(event));
  return it != handlers.end() && !it->second.empty();
}

[[gnu::noinline]] void AskListening() {
  g_eventsVersion = handlersVersion;
  CreatureEvents& e = g_events;
  e.ai = Handled("creature_ai");
  e.afterAi = Handled("creature_after_ai");
  e.hunt = Handled("creature_hunt");
  e.huntEnd = Handled("creature_hunt_end");
  e.flee = Handled("creature_flee");
  e.fleeEnd = Handled("creature_flee_end");
  e.afterStep = e.afterAi || e.hunt || e.huntEnd || e.flee || e.fleeEnd;
}

inline const CreatureEvents& Listening() {
  if (g_eventsVersion != handlersVersion) AskListening();
  return g_events;
}

// The species brains, looked at by every creature's brain runner.
const std::map<std::int32_t, Brain>* const g_speciesBrains = &SpeciesBrains();

Character& CharacterAt(int creature) { return CharactersManager::GetInstance()->m_characters[creature]; }

// The hunt's hunter, or null outside a hunt.
const Player* HuntHunter() {
  const Game* game = Game::GetInstance();
  return game->currentStage == kGameStageGame ? game->player : nullptr;
}

float GroundDistance(float x0, float z0, float x1, float z1) {
  const float dx = x1 - x0, dz = z1 - z0;
  return std::sqrt(dx * dx + dz * dz);
}

// What a creature with neither brain nor flight has in common with every
// other: the conditions of hunting and fleeing the hunter both share.
bool FreeToChase(int creature, const Player* hunter) {
  return hunter && hunter->health > 0 && CreatureCanAct(creature) && !devworld::IsScriptControlled(creature) &&
         !devworld::HasFightState(creature) && creature != devworld::GetPossessedCharacter();
}

[[gnu::noinline]] bool RaiseCreatureAI(int creature) {
  Deferral deferral;
  Outgoing e("creature_ai");
  if (!e) return true;
  e.Creature("creature", creature);
  e.Send();
  return !e.Cancelled();
}

// Whether the AI step runs: not while the stock AI is off or the species'
// drive did it, nor when a handler cancelled it.
inline bool EmitCreatureAI(int creature) {
  if (!state) return true;
  if (StockAIOff(creature)) return false;
  // The drive registry is the content library's; without a drive no
  // species has one.
  if (!speciesDrives.empty() && SpeciesDrive(creature)) return false;
  if (!Listening().ai) return true;
  return RaiseCreatureAI(creature);
}

[[gnu::noinline]] void EmitAfterAI(int creature) {
  if (!state || !Listening().afterAi) return;
  Deferral deferral;
  Outgoing e("creature_after_ai");
  if (!e) return;
  e.Creature("creature", creature);
  e.Send();
}

// The scripted flight: one running step straight away from the hunter.
void Flee(int creature, float dt) {
  devworld::SwapHunterWithPossessed(creature, true);
  CreatureAiState(creature).fleeTimer -= dt;
  Character& c = CharacterAt(creature);
  c.afraid = 0;
  c.state = 0;
  if (const Player* hunter = HuntHunter()) {
    const float dx = c.pos.x - hunter->x, dz = c.pos.z - hunter->z;
    const float length = std::sqrt(dx * dx + dz * dz) + 1.1920929e-7f;
    MoveCreatureToward(creature, c.pos.x + dx / length * 2048, c.pos.z + dz / length * 2048, true, -1.0f, false);
  }
  devworld::SwapHunterWithPossessed(creature, false);
}

// The brain that the call ran, as it stands after it: the call may have
// replaced or removed it.
Brain* BrainNow(int creature, bool own, int type, const Brain& ran) {
  Brain* now = nullptr;
  if (own) {
    now = &CreatureAiState(creature).brain;
  } else {
    std::map<std::int32_t, Brain>& brains = SpeciesBrains();
    const auto it = brains.find(type);
    if (it != brains.end()) now = &it->second;
  }
  return now && now->kind == kBrainFunction && now->ref == ran.ref ? now : nullptr;
}

void RunFunctionBrain(int creature, bool own, int type, const Brain brain, float dt) {
  lua_State* L = state;
  devworld::SwapHunterWithPossessed(creature, true);
  if (lua_checkstack(L, 8)) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, brain.ref);
    PushCreature(L, creature);
    lua_pushnumber(L, dt);
    AddDeferDepth(1);
    const bool ok = ProtectedCall(L, 2, 0, brain.mod, "brain");
    AddDeferDepth(-1);
    if (Brain* now = BrainNow(creature, own, type, brain)) {
      if (ok) {
        now->failures = 0;
      } else if (++now->failures >= 20) {
        Log(now->mod, "a creature brain failed 20 times in a row and was removed (the species' own AI runs again)", true);
        if (now->ref != -2 && state) luaL_unref(state, LUA_REGISTRYINDEX, now->ref);
        *now = Brain{};
      }
    }
  }
  devworld::SwapHunterWithPossessed(creature, false);
}

// The end of hunting or fleeing: why.
const char* EndReason(int creature) {
  const Game* game = Game::GetInstance();
  if (!(CharacterAt(creature).health > 0)) return "died";
  if (game->currentStage != kGameStageGame) return "hunter_dead";
  if (!game->player || !(game->player->health > 0)) return "hunter_dead";
  return "calm";
}

// One creature state event; a cancelled start calms the creature and
// forgets the report, so that the start is raised again when it recurs.
void EmitState(int creature, EventName event, bool start, const char* reason, bool CreatureAiRow::*reported) {
  bool cancelled = false;
  {
    Deferral deferral;
    Outgoing e(event);
    if (!e) return;
    e.Creature("creature", creature);
    if (start) {
      const char* cause = CreatureAiState(creature).cause;
      e.Text("cause", cause ? cause : "unknown");
    } else {
      e.Text("reason", reason);
    }
    if (const Player* hunter = HuntHunter()) {
      const Character& c = CharacterAt(creature);
      e.Number("distance", GroundDistance(c.pos.x, c.pos.z, hunter->x, hunter->z));
    }
    e.Send();
    cancelled = start && e.Cancelled();
  }
  if (!cancelled || !CreatureCanAct(creature)) return;
  Character& c = CharacterAt(creature);
  c.afraid = 0;
  c.state = 0;
  c.tgx = c.pos.x;
  c.tgz = c.pos.z;
  c.targetTime = 0;
  CreatureAiRow& row = CreatureAiState(creature);
  row.fleeTimer = 0;
  row.*reported = false;
}

// The brain runner past its quick answers: the flight, or the brain of the
// creature or of its species.
[[gnu::noinline]] int RunScriptBrain(int creature, int brainType) {
  std::map<std::int32_t, Brain>& brains = SpeciesBrains();
  CreatureAiRow& row = CreatureAiState(creature);
  if (brains.empty() && row.brain.kind == kBrainNone && !(row.fleeTimer > 0)) return brainType;
  const Character& c = CharacterAt(creature);
  if (!(c.health > 0)) return brainType;
  const float dt = CurrentAiFrame().dt;
  if (row.fleeTimer > 0) {
    Flee(creature, dt);
    return -1;
  }
  const bool own = row.brain.kind != kBrainNone;
  const Brain* brain = own ? &row.brain : nullptr;
  if (!own) {
    const auto it = brains.find(c.cType);
    if (it != brains.end() && it->second.kind != kBrainNone) brain = &it->second;
  }
  if (!brain) return brainType;
  switch (brain->kind) {
    case kBrainSpecies:
      // A species outside the table is no species at all: the creature's own.
      if (brain->value < 0 || brain->value >= kBrainRemapSize) return brainType;
      return BrainTypeOf(brain->value);
    case kBrainGeneric: {
      const int value = brain->value;
      devworld::SwapHunterWithPossessed(creature, true);
      UpdateSenses(creature, value);
      devworld::SwapHunterWithPossessed(creature, false);
      return -1;
    }
    case kBrainFunction:
      RunFunctionBrain(creature, own, c.cType, *brain, dt);
      return -1;
    default:
      return brainType;
  }
}

}  // namespace

int CreatureGeneration(int creature) { return InSlots(creature) ? creatureSlots[creature].generation : 0; }

bool StockAIOff(int creature) {
  if (!InSlots(creature)) return false;
  const CreatureSlot& slot = creatureSlots[creature];
  return slot.aiOffGeneration == slot.generation;
}

void BumpGeneration(int creature) {
  if (InSlots(creature)) ++creatureSlots[creature].generation;
}

void NewCreatureGeneration() {
  for (CreatureSlot& slot : creatureSlots) ++slot.generation;
  ++g_huntCount;
}

std::int32_t HuntCount() { return g_huntCount; }

CreatureSlot& ClaimCreatureSlot(int creature) {
  static CreatureSlot outside;
  if (!InSlots(creature)) {
    outside = CreatureSlot{};
    return outside;
  }
  CreatureSlot& slot = creatureSlots[creature];
  if (slot.overrideGeneration != slot.generation) {
    slot.overrideGeneration = slot.generation;
    slot.speed = slot.sight = slot.smell = slot.hearing = 1;
    slot.tintAmount = 0;
  }
  return slot;
}

bool IsHuntingHunter(int creature) {
  const Player* hunter = HuntHunter();
  if (!FreeToChase(creature, hunter) || hunter->observer) return false;
  const Character& c = CharacterAt(creature);
  if (c.state == 0) return false;
  const float dx = c.tgx - hunter->x, dz = c.tgz - hunter->z;
  return dx * dx + dz * dz < 262144;
}

bool IsFleeingHunter(int creature) {
  const Player* hunter = HuntHunter();
  if (!FreeToChase(creature, hunter)) return false;
  if (CreatureAiState(creature).fleeTimer > 0) return true;
  const Character& c = CharacterAt(creature);
  if (c.state == 0 && !(c.afraid > 0)) return false;
  devworld::FightProfileInfo profile;
  if (devworld::GetFightProfile(c.cType, &profile) && profile.predator) return false;
  if (IsHuntingHunter(creature)) return false;
  return GroundDistance(c.tgx, c.tgz, hunter->x, hunter->z) > GroundDistance(c.pos.x, c.pos.z, hunter->x, hunter->z) + 256;
}

void EmitCreatureStates(int creature) {
  if (!state || !InSlots(creature)) return;
  const CreatureEvents& events = Listening();
  const bool huntEvents = events.hunt || events.huntEnd, fleeEvents = events.flee || events.fleeEnd;
  if (!huntEvents && !fleeEvents) return;
  const CharactersManager* cm = CharactersManager::GetInstance();
  if (creature >= cm->m_charactersCount || !cm->m_characters[creature].inUse) return;
  const bool hunting = huntEvents && IsHuntingHunter(creature);
  const bool fleeing = fleeEvents && IsFleeingHunter(creature);
  const char* reason = EndReason(creature);
  CreatureAiRow& row = CreatureAiState(creature);
  if (hunting != row.huntingReported) {
    row.huntingReported = hunting;
    EmitState(creature, hunting ? EventName("creature_hunt") : EventName("creature_hunt_end"), hunting, reason,
              &CreatureAiRow::huntingReported);
  }
  if (!state) return;
  CreatureAiRow& now = CreatureAiState(creature);
  if (fleeing != now.fleeingReported) {
    now.fleeingReported = fleeing;
    EmitState(creature, fleeing ? EventName("creature_flee") : EventName("creature_flee_end"), fleeing, reason,
              &CreatureAiRow::fleeingReported);
  }
}

}  // namespace Scripts

namespace ScriptHooks {

float SpeedScale(int creature) { return Scripts::CreatureSpeedScale(creature); }

float SenseScale(int creature, int sense) { return Scripts::CreatureSenseScale(creature, sense); }

bool CreatureTint(int creature, float& r, float& g, float& b) {
  if (!Scripts::InSlots(creature)) return false;
  const Scripts::CreatureSlot& slot = Scripts::creatureSlots[creature];
  if (slot.overrideGeneration != slot.generation || !(slot.tintAmount > 0)) return false;
  const float a = slot.tintAmount;
  float* channels[3] = {&r, &g, &b};
  for (int i = 0; i < 3; ++i) {
    const float c = *channels[i];
    *channels[i] = slot.tint[i] * c * 2 * a + (1 - a) * c;
  }
  return true;
}

bool CreatureAI(int creature) {
  devworld::SwapHunterWithPossessed(creature, true);
  const bool runs = Scripts::EmitCreatureAI(creature);
  if (runs) {
    devworld::SwapHunterWithPossessed(creature, false);
  } else {
    devworld::EndPossessedTurn(creature);
  }
  return runs;
}

int RunBrain(int creature, int brainType) {
  using namespace Scripts;
  if (!state || !InSlots(creature)) return brainType;
  if (g_speciesBrains->empty()) {
    // Nothing of its own: a row of an older creature, or one without a
    // brain and a flight.
    const CreatureAiRow& row = creatureAiRows[creature];
    if (row.generation != creatureSlots[creature].generation) return brainType;
    if (row.brain.kind == kBrainNone && !(row.fleeTimer > 0)) return brainType;
  }
  return RunScriptBrain(creature, brainType);
}

void AfterCreatureAI(int creature) {
  if (!Scripts::state || !Scripts::Listening().afterStep) return;
  Scripts::EmitCreatureStates(creature);
  Scripts::EmitAfterAI(creature);
}

}  // namespace ScriptHooks
