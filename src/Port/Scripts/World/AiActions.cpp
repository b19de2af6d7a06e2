// The script AI's actions: a creature attacks the hunter (within its reach
// unless forced), starts a scripted fight, bites, jumps, roars, is hurt or
// dies with its kill booked. The developer tools' creature routines do the
// acts; this side checks the conditions, names the killer and books the
// trophy. A kill while the game is inside a creature loop is queued as
// c:kill queues it. Main thread only.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Core/SoundManager.h"
#include "Game/AI/Ai.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

namespace {

// Bit in Character::flags; while it is set, AttackHunter leaves the creature's speed and animation
// alone.
constexpr int kSwimming = 0x10000;
// The brain types whose hurt reactions differ: the tyrannosaur keeps its
// state, the brachiosaurus does not bleed.
constexpr int kTRexBrain = 24;
constexpr int kBrachiosaurusBrain = 12;
// Added to the bleeding time by each hurt that bleeds, so two hurts on an unbleeding creature
// leave 180000.
constexpr std::int32_t kBleedMs = 90000;

CharactersManager* Characters() { return CharactersManager::GetInstance(); }

// Rejects the -1 that profiles use for "none" as well as an index past the species' count, so an
// accepted index can be used on animSound.
bool IsAnimation(const Character& c, int anim) { return anim >= 0 && anim < AnimationCount(c.cType); }

// The kill now, or queued while the game is inside a creature loop; the
// kill's answer (true for a queued one).
bool KillOrQueue(int creature, int killer, bool trophy) {
  // The slot's generation is stored beside its index, so the entry tells this creature from a
  // later one in the same slot.
  if (deferDepth > 0) {
    creatureActions.push_back({creature, creatureSlots[creature].generation, false, killer, trophy});
    return true;
  }
  return KillAndScore(creature, killer, trophy) != 0;
}

int AttackHunterMethod(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  lua_pushboolean(L, AttackHunter(i, lua_toboolean(L, 2) != 0));
  return 1;
}

// A damage a float holds: beyond its range it would be an infinity, which
// the damage step would drop.
float DamageAmount(lua_State* L, int arg, const char* label) { return static_cast<float>(UsableNumber(L, arg, label)); }

int Attack(lua_State* L) {
  const int i = CheckCreature(L, 1);
  // -1 stands for "no target named"; a value that is given has to be a creature.
  const int target = lua_isnoneornil(L, 2) ? -1 : CheckCreature(L, 2);
  lua_pushboolean(L, devworld::ScriptAttack(i, target));
  return 1;
}

int Bite(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  const int target = CheckCreature(L, 2);
  const float damage = lua_isnoneornil(L, 3) ? -1 : DamageAmount(L, 3, "c:bite");
  lua_pushboolean(L, devworld::Bite(i, target, damage));
  return 1;
}

int Jump(lua_State* L) {
  CheckHunt(L);
  lua_pushboolean(L, devworld::Jump(CheckCreature(L, 1)));
  return 1;
}

// The developer tools' roar is tried first. When it refuses, only a sound is played at the
// creature, without an animation, and the result is false if no usable sound is found.
int Roar(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  const int target = lua_isnoneornil(L, 2) ? -1 : CheckCreature(L, 2);
  if (devworld::Roar(i, target)) {
    lua_pushboolean(L, 1);
    return 1;
  }
  Character& c = Characters()->m_characters[i];
  devworld::FightProfileInfo p;
  // The order of preference for the fallback sound: roar, idle, kill, run. A species without a
  // fight profile has only animation 0 to offer.
  int anims[4] = {0, -1, -1, -1};
  if (devworld::GetFightProfile(c.cType, &p)) {
    anims[0] = p.roar;
    anims[1] = p.idle;
    anims[2] = p.kill;
    anims[3] = p.run;
  }
  const CharacterInfo* info = IsAnimation(c, 0) ? &Characters()->m_characterInfos[c.cType] : nullptr;
  // The count is clamped to the size of the sound array, so the range test in the loop also
  // protects the read of info->sounds.
  const int sounds = info ? std::clamp(info->soundCount, 0, kMaxCharacterSounds) : 0;
  for (const int a : anims) {
    if (!info || !IsAnimation(c, a)) continue;
    const int sound = info->animSound[a];
    if (sound < 0 || sound >= sounds) continue;
    if (!CreatureCanAct(i)) break;
    SoundManager::GetInstance()->playSound(info->sounds[sound], c.soundSource, &c.pos, 0, 1.0f);
    lua_pushboolean(L, 1);
    return 1;
  }
  lua_pushboolean(L, 0);
  return 1;
}

// Returns the health actually taken: 0 when nothing was dealt, the remaining health when the blow
// kills, otherwise the dealt amount.
int Hurt(lua_State* L) {
  const int i = CheckCreature(L, 1);
  const float amount = DamageAmount(L, 2, "c:hurt");
  const int attacker = OptCreatureField(L, 3, "attacker");
  const bool byHunter = OptBoolField(L, 3, "byHunter", false);
  const bool calm = OptBoolField(L, 3, "calm", false);
  const bool bleed = OptBoolField(L, 3, "bleed", true);
  if (!CreatureCanAct(i) || !(amount > 0)) {
    lua_pushnumber(L, 0);
    return 1;
  }
  const char* source = byHunter ? "hunter" : attacker >= 0 ? "creature" : "script";
  // What counts from here on is the amount EmitDamage returns, not the one asked for. The creature
  // is tested again because a damage handler may have ended it.
  const float dealt = EmitDamage(i, amount, source, attacker, -1);
  if (!(dealt > 0) || !CreatureCanAct(i)) {
    lua_pushnumber(L, 0);
    return 1;
  }
  Character& c = Characters()->m_characters[i];
  const float health = c.health;
  // A blow that kills reports only the health that was left: 50 dealt to a creature with 30
  // returns 30. The health is not lowered here; the kill deals with the creature.
  if (dealt >= health) {
    KillOrQueue(i, byHunter ? kHunter : attacker >= 0 ? attacker : kOther, false);
    lua_pushnumber(L, health);
    return 1;
  }
  c.health -= dealt;
  const int brain = BrainTypeOf(c.cType);
  // Only a hurt without an attacking creature frightens, so one creature biting another through
  // this call does not send the victim into alarm.
  if (!calm && attacker < 0) {
    c.afraid = 60;
    // A tyrannosaur brain in state 0 still goes to state 2; only one that is already in another
    // state keeps it.
    if (!(brain == kTRexBrain && c.state != 0)) c.state = 2;
    CreatureAiState(i).cause = "hurt";
  }
  if (bleed && brain != kBrachiosaurusBrain) {
    // Compared before adding, since a signed overflow is undefined: above 2147393647 the sum would
    // not fit, and the time stays at the maximum.
    c.bleeding = c.bleeding > INT32_MAX - kBleedMs ? INT32_MAX : c.bleeding + kBleedMs;
  }
  lua_pushnumber(L, dealt);
  return 1;
}

int Die(lua_State* L) {
  const int i = CheckCreature(L, 1);
  const int killer = OptCreatureField(L, 2, "killer");
  const bool byHunter = OptBoolField(L, 2, "byHunter", false);
  const bool trophy = OptBoolField(L, 2, "trophy", false);
  if (!CreatureCanAct(i)) {
    lua_pushboolean(L, 0);
    return 1;
  }
  // byHunter outranks a named killer, and a death with neither is booked to kOther.
  lua_pushboolean(L, KillOrQueue(i, byHunter ? kHunter : killer >= 0 ? killer : kOther, trophy));
  return 1;
}

}  // namespace

// Checks everything before it changes anything, so a false result leaves the creature as it was.
// On success it turns the creature to the hunter, starts the kill animation where there is one and
// kills the player. Forcing skips only the distance and height tests.
bool AttackHunter(int creature, bool force) {
  const Game* game = Game::GetInstance();
  const Player* h = game->player;
  if (game->currentStage != kGameStageGame || !h || !(h->health > 0) || h->observer) return false;
  if (!CreatureCanAct(creature) || devworld::IsScriptControlled(creature)) return false;
  Character& c = Characters()->m_characters[creature];
  devworld::FightProfileInfo p;
  const bool profiled = devworld::GetFightProfile(c.cType, &p);
  const int kill = profiled ? p.kill : -1;
  const int deathAnim = profiled ? p.deathAnim : 0;
  if (!force) {
    const float reach = devworld::GetAttackReach(creature);
    // The reach is measured from a point ahead of the creature along its look vector. The hunter
    // must be within 300 of it, times the scale when that is above 1: 600 at scale 2, still 300 at
    // scale 0.5.
    const float mouthX = c.pos.x + c.lookx * reach, mouthZ = c.pos.z + c.lookz * reach;
    if (!(std::hypot(h->x - mouthX, h->z - mouthZ) <= 300 * std::max(c.scale, 1.0f))) return false;
    // With the 120 taken off, the hunter may stand from 136 below to 376 above the creature's
    // position.
    const float rise = h->y - c.pos.y - 120;
    if (!(rise >= -256 && rise <= 256)) return false;
  }
  // Heading and target heading are set together so that no turn is left over, and the look vector
  // is recomputed to match.
  c.alpha = c.tgalpha = WrapAngle(std::atan2(h->z - c.pos.z, h->x - c.pos.x));
  c.lookx = std::cos(c.alpha);
  c.lookz = std::sin(c.alpha);
  AiFrame& f = CurrentAiFrame();
  // The AI frame is shared, and a brain may be in the middle of its step when a script calls this.
  // The two fields are borrowed for the kill and put back afterwards.
  const int savedCurrent = f.current, savedPhase = f.startPhase;
  f.current = creature;
  f.startPhase = c.phase;
  if (IsAnimation(c, kill) && !(c.flags & kSwimming)) {
    c.velocity *= 0.125f;
    devworld::PlayAnimation(creature, kill);
  }
  KillPlayer(creature, deathAnim);
  f.current = savedCurrent;
  f.startPhase = savedPhase;
  return true;
}

// Expects the method table on top of the stack and leaves it there.
void RegisterAiActionMethods(lua_State* L) {
  static const luaL_Reg kMethods[] = {{"attackHunter", AttackHunterMethod}, {"attack", Attack}, {"bite", Bite},
                                      {"jump", Jump},                       {"roar", Roar},     {"hurt", Hurt},
                                      {"die", Die},                         {nullptr, nullptr}};
  luaL_setfuncs(L, kMethods, 0);
}

}  // namespace Scripts
