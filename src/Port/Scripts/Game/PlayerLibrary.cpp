// The player library: the hunter of the running hunt (where he stands and
// looks, his health and movement, his equipment flags and weapon slots,
// how he died), the three ways out of a spot (evacuation, relocation,
// resupply), the gameplay overrides that hold for every hunt while the
// scripts run, and the profile's credits.
#include <cmath>
#include <cstdint>
#include <string>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Player.h"
#include "Game/ProfileManager.h"
#include "Port/App/GameTable.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Game/GameLibraries.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Overrides.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/World/World.h"

namespace Scripts {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kGameMaxHealth = 128;
// The longest line player.aim traces, as world.trace's coordinates.
constexpr double kMaxAimDistance = 10000000;

// The player pointer is not tested here, so every caller first passes InHunt or RequireHunt, or
// repeats the null test itself as Relocate does.
Player& Hunter() { return *Game::GetInstance()->player; }
CharactersManager& Characters() { return *CharactersManager::GetInstance(); }
Data::Overrides& Block() { return Data::GetOverrides(); }
// A reference into the profile, so AddCredits writes the balance through it. No hunt is needed for
// either read or write.
std::int32_t& Credits() { return ProfileManager::GetInstance()->playerProfile.score; }
bool FernmoorChase() { return Port::GetCurrentGame() == 0; }

// The hunter in a hunt, else the hunt test's error.
Player& HuntHunter(lua_State* L) {
  RequireHunt(L);
  return Hunter();
}

// The highest health that applies now, worked out from the game's 128. SetHealth, MaxHealth and
// Set all cap with it, so the three agree on the limit.
float MaxHealthApplied() { return Overrides::MaxHealth(kGameMaxHealth); }

int PushBool(lua_State* L, bool value) {
  lua_pushboolean(L, value);
  return 1;
}

int PushNumber(lua_State* L, double value) {
  lua_pushnumber(L, value);
  return 1;
}

// Refused: false and the reason.
int Refuse(lua_State* L, const char* reason) {
  // A refusal is an ordinary return, not a Lua error, so a script can branch on false and read the
  // reason. Wrong arguments and a missing hunt still raise errors.
  lua_pushboolean(L, 0);
  lua_pushstring(L, reason);
  return 2;
}

int Exists(lua_State* L) { return PushBool(L, InHunt()); }

int Pos(lua_State* L) {
  // Outside a hunt the function returns no values, which a script sees as nil in each variable it
  // assigns. Most of the readers below do the same, while the setters raise an error.
  if (!InHunt()) return 0;
  const Player& p = Hunter();
  lua_pushnumber(L, p.x);
  lua_pushnumber(L, p.y);
  lua_pushnumber(L, p.z);
  return 3;
}

// Feet at (x, z) on the ground, or at (x, y, z).
void Place(lua_State* L, const char* label, bool withHeight) {
  // All arguments and the map test come before the first write. An error leaves the function at
  // once, so a bad coordinate leaves the hunter where he was instead of half moved.
  Player& p = HuntHunter(L);
  const double x = UsableNumber(L, 1, label);
  double y = 0, z = 0;
  if (withHeight) {
    y = NumberIn(L, 2, label, -Data::kMapHeight, Data::kMapHeight);
    z = UsableNumber(L, 3, label);
  } else {
    z = UsableNumber(L, 2, label);
  }
  CheckOnMap(L, label, x, z);
  p.x = static_cast<float>(x);
  p.z = static_cast<float>(z);
  // The ground height is looked up from the new p.x and p.z, so those two must be stored first.
  p.y = withHeight ? static_cast<float>(y) : p.GetGroundHeight(p.x, p.z);
}

int SetPos(lua_State* L) {
  // The third argument picks the form: two numbers are x and z on the ground, three are x, y and
  // z. A nil third argument counts as absent.
  Place(L, "player.setPos", !lua_isnoneornil(L, 3));
  return 0;
}

int Teleport(lua_State* L) {
  Place(L, "player.teleport", false);
  return 0;
}

int Yaw(lua_State* L) {
  if (!InHunt()) return 0;
  // fmod keeps the sign of its input, so a turn is added and the remainder taken again to land in
  // 0 up to but not including 360. A yaw of -90 becomes 270, and 725 becomes 5 after passing
  // through 365.
  return PushNumber(L, std::fmod(std::fmod(Hunter().yaw, 360.0f) + 360.0f, 360.0f));
}

int SetYaw(lua_State* L) {
  const double v = AngleIn(L, 1, "player.setYaw", Data::kDegreesTurn);
  HuntHunter(L).yaw = static_cast<float>(v);
  return 0;
}

int Pitch(lua_State* L) {
  if (!InHunt()) return 0;
  return PushNumber(L, Hunter().pitch);
}

int SetPitch(lua_State* L) {
  const double v = UsableNumber(L, 1, "player.setPitch");
  // Holds the pitch within -89 to 89 instead of refusing it: 120 is stored as 89 and -95 as -89.
  // The negated test also sends a value that compares false with everything to 89.
  HuntHunter(L).pitch = !(v < 89) ? 89.0f : v < -89 ? -89.0f : static_cast<float>(v);
  return 0;
}

int Forward(lua_State* L) {
  if (!InHunt()) return 0;
  // The result is a level unit vector, x then z, with pitch left out. Yaw 0 gives (0, -1), so
  // forward is towards negative z, and yaw 90 gives (1, 0).
  const double yaw = Hunter().yaw * kPi / 180;
  lua_pushnumber(L, std::sin(yaw));
  lua_pushnumber(L, -std::cos(yaw));
  return 2;
}

int Health(lua_State* L) {
  if (!InHunt()) return 0;
  return PushNumber(L, Hunter().health);
}

int SetHealth(lua_State* L) {
  Player& p = HuntHunter(L);
  const double v = UsableNumber(L, 1, "player.setHealth");
  // Zero and below are an error, not a clamp, so this call cannot be used to kill the hunter.
  if (v <= 0) luaL_error(L, "player.setHealth: use a value above 0 (the hunter dies only by the game's own causes)");
  const float most = MaxHealthApplied();
  p.health = v < most ? static_cast<float>(v) : most;
  return 0;
}

int MaxHealth(lua_State* L) {
  SetJournalledFloat(L, &Block().maxHealth, -1, "player.maxHealth", 1, 100000);
  const float most = MaxHealthApplied();
  // Lowering the maximum during a hunt cuts the current health at once: 128 becomes 100 when the
  // maximum drops to 100. Raising it does not heal.
  if (InHunt() && Hunter().health > most) Hunter().health = most;
  return PushNumber(L, most);
}

int Alive(lua_State* L) { return PushBool(L, InHunt() && Hunter().health > 0 && !g_playerDead); }

int Weapon(lua_State* L) {
  // Outside a hunt this gives -1, where most readers give nothing.
  lua_pushinteger(L, InHunt() ? Characters().m_currentWeapon : -1);
  return 1;
}

int Ammo(lua_State* L) {
  if (!InHunt()) return 0;
  const lua_Integer slot = luaL_optinteger(L, 1, Characters().m_currentWeapon);
  // Slot 6 gives nil just like a number outside 0-7, although CheckSlot accepts it for the other
  // slot functions. The range test also covers a current weapon that is out of range, before it is
  // used as an index.
  if (slot < 0 || slot > 7 || slot == 6) {
    lua_pushnil(L);
    return 1;
  }
  const WeaponSlot& s = Characters().m_weaponSlots[slot];
  lua_pushinteger(L, s.ammo);
  lua_pushinteger(L, s.loaded);
  return 2;
}

int Flag(lua_State* L, unsigned char Player::*flag) {
  Player& p = HuntHunter(L);
  // Only a missing argument makes this a plain read. An explicit nil counts as false and clears
  // the flag, so passing an unset variable switches it off.
  if (!lua_isnone(L, 1)) p.*flag = lua_toboolean(L, 1) ? 1 : 0;
  return PushBool(L, p.*flag != 0);
}

int Camouflage(lua_State* L) { return Flag(L, &Player::camouflage); }
int Scent(lua_State* L) { return Flag(L, &Player::scent); }

int Aim(lua_State* L) {
  if (!InHunt()) return 0;
  double distance = 20000;
  if (!lua_isnoneornil(L, 1)) distance = UsableNumber(L, 1, "player.aim");
  // The distance is held to the limit on both sides. A negative one is allowed and traces
  // backwards from the eye.
  if (distance > kMaxAimDistance) distance = kMaxAimDistance;
  if (distance < -kMaxAimDistance) distance = -kMaxAimDistance;
  const Player& p = Hunter();
  const double yaw = p.yaw * kPi / 180, pitch = p.pitch * kPi / 180;
  const Math::Vector3 eye = p.m_camera.position;
  // Pitch splits the distance between height and ground: at yaw 0, pitch 30 and distance 20000 the
  // end lies 10000 higher and about 17320 towards negative z. The line starts at the camera, not
  // at the hunter's feet.
  const Math::Vector3 end{static_cast<float>(eye.x + distance * std::sin(yaw) * std::cos(pitch)),
                          static_cast<float>(eye.y + distance * std::sin(pitch)),
                          static_cast<float>(eye.z - distance * std::cos(yaw) * std::cos(pitch))};
  return PushTraceHit(L, eye, end);
}

int Eye(lua_State* L) {
  if (!InHunt()) return 0;
  const Math::Vector3& eye = Hunter().m_camera.position;
  lua_pushnumber(L, eye.x);
  lua_pushnumber(L, eye.y);
  lua_pushnumber(L, eye.z);
  return 3;
}

int CreditsFunction(lua_State* L) {
  lua_pushinteger(L, Credits());
  return 1;
}

int AddCredits(lua_State* L) {
  // Any whole number: a sum beyond the bound is held to it.
  std::int64_t addend = 0;
  // Lua integers are taken exactly as they are. Floats, and strings that convert to numbers, go
  // through the checks in the other branch.
  if (lua_isinteger(L, 1)) {
    addend = lua_tointeger(L, 1);
  } else {
    const double value = luaL_checknumber(L, 1);
    // This must come before the whole-number test, because infinity equals its own floor and would
    // pass as whole.
    if (!std::isfinite(value)) luaL_error(L, "player.addCredits: %s is not a usable number", ShownNumber(value).s);
    if (std::floor(value) != value) luaL_error(L, "player.addCredits: %s is not a whole number", ShownNumber(value).s);
    // Converting a double that does not fit into 64 bits is undefined in C++, so a huge value such
    // as 1e30 is cut to twice the credit bound before the cast.
    const double most = 2.0 * Data::kMostCredits;
    addend = static_cast<std::int64_t>(value > most ? most : value < -most ? -most : value);
  }
  // The script gets the balance as stored, which differs from the plain sum when the bound was
  // reached.
  Credits() = Data::HeldCredits(Credits(), addend);
  lua_pushinteger(L, Credits());
  return 1;
}

lua_Integer CheckSlot(lua_State* L, int arg) {
  const lua_Integer slot = luaL_checkinteger(L, arg);
  if (slot < 0 || slot > 7) luaL_error(L, "weapon slot %I is not 0-7", slot);
  return slot;
}

int Slot(lua_State* L) {
  // Without an argument the current weapon is meant, and nil comes back when there is no hunt or
  // the index is outside 0-7. An explicit slot is range checked but needs no hunt here.
  if (lua_isnoneornil(L, 1)) {
    const int current = InHunt() ? Characters().m_currentWeapon : -1;
    if (current < 0 || current > 7) {
      lua_pushnil(L);
    } else {
      PushWeaponSlot(L, current);
    }
    return 1;
  }
  PushWeaponSlot(L, static_cast<int>(CheckSlot(L, 1)));
  return 1;
}

int CarriedCount() {
  const int count = Characters().m_playerWeaponsCount;
  // Limits the loops in Weapons and SetWeapon to 0-16 entries whatever the counter holds: -1
  // counts as 0 and 20 as 16.
  return count < 0 ? 0 : count > 16 ? 16 : count;
}

int Weapons(lua_State* L) {
  // The table is made before the hunt test, so a script can loop over the result at any time and
  // finds it empty outside a hunt.
  lua_newtable(L);
  if (!InHunt()) return 1;
  const int count = CarriedCount();
  for (int i = 0; i < count; ++i) {
    PushWeaponSlot(L, Characters().m_playerWeapons[i]);
    // Lua lists start at 1, so carried entry 0 goes to index 1.
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

int SetWeapon(lua_State* L) {
  RequireHunt(L);
  const lua_Integer slot = CheckSlot(L, 1);
  bool carried = false;
  // A slot within 0-7 is not enough: it must also be in the carried list, or the error below stops
  // the call before SelectWeapon.
  for (int i = 0, count = CarriedCount(); i < count; ++i) carried = carried || Characters().m_playerWeapons[i] == slot;
  if (!carried) luaL_error(L, "player.setWeapon: the hunter does not carry slot %I", slot);
  Characters().SelectWeapon(static_cast<int>(slot));
  return 0;
}

int Velocity(lua_State* L) {
  if (!InHunt()) return 0;
  const Player& p = Hunter();
  // Forward and strafe speeds are scaled by 1000 and the vertical one is passed as stored, so 0.5
  // forward reads as 500. Jump writes the vertical speed in that same unscaled form.
  lua_pushnumber(L, p.forwardSpeed * 1000.0);
  lua_pushnumber(L, p.strafeSpeed * 1000.0);
  lua_pushnumber(L, p.verticalSpeed);
  return 3;
}

int ReadFlag(lua_State* L, unsigned char Player::*flag) {
  // Unlike Flag, this never writes and gives nothing outside a hunt instead of raising an error.
  if (!InHunt()) return 0;
  return PushBool(L, Hunter().*flag != 0);
}
int Swimming(lua_State* L) { return ReadFlag(L, &Player::swimming); }
int Underwater(lua_State* L) { return ReadFlag(L, &Player::underwater); }
int InWater(lua_State* L) { return ReadFlag(L, &Player::inWater); }
int Scoped(lua_State* L) { return ReadFlag(L, &Player::scoped); }

int Breath(lua_State* L) {
  if (!InHunt()) return 0;
  return PushNumber(L, Hunter().breath);
}

int Scanned(lua_State* L) {
  // A negative index means nothing is scanned, and a missing hunt is folded into the same case, so
  // both give nil.
  const int scanned = InHunt() ? Hunter().scanned : -1;
  if (scanned < 0) {
    lua_pushnil(L);
  } else {
    PushCreature(L, scanned);
  }
  return 1;
}

int Killer(lua_State* L) {
  if (!InHunt()) return 0;
  const Player& p = Hunter();
  if (p.health > 0) return 0;
  // The two negative codes are causes without a creature, so the second value is nil. Otherwise
  // killer is a creature type, and numbers outside 0-255 give nothing.
  if (p.killer == -1 || p.killer == -2) {
    lua_pushstring(L, p.killer == -1 ? "drowning" : "fog");
    lua_pushnil(L);
    return 2;
  }
  if (p.killer < 0 || p.killer > 255) return 0;
  PushTypeName(L, p.killer);
  // The body index is bounds checked before it is used, and the character there must still be of
  // the killer's type. If it is not, the script gets the type name with nil instead of a handle to
  // some other creature.
  if (p.body >= 0 && p.body < kMaxCharacters && Characters().m_characters[p.body].cType == p.killer) {
    PushCreature(L, p.body);
  } else {
    lua_pushnil(L);
  }
  return 2;
}

int Evacuating(lua_State* L) {
  if (!InHunt()) return 0;
  // exitState is 0 while the hunter is staying, 1 during an evacuation and 2 during a relocation.
  // ExitRefusal relies on the 0.
  return PushBool(L, Hunter().exitState == 1);
}

int Relocating(lua_State* L) {
  if (!InHunt()) return 0;
  return PushBool(L, Hunter().exitState == 2);
}

int Kick(lua_State* L) {
  const double v = UsableNumber(L, 1, "player.kick");
  HuntHunter(L).m_camera.m_unk2C = static_cast<float>(v);
  return 0;
}

int Jump(lua_State* L) {
  Player& p = HuntHunter(L);
  // The vertical speed's range, as the field table's.
  const double v = lua_isnoneornil(L, 1) ? Overrides::JumpMultiplier(800.0f)
                                         : NumberIn(L, 1, "player.jump", -Data::kMapHeight, Data::kMapHeight);
  // Without an argument the speed is 800 put through the jump override; a given number is range
  // checked and used unscaled.
  p.verticalSpeed = static_cast<float>(v);
  if (p.verticalSpeed > 0) p.y += 1;
  return 0;
}

// An override of the block with its row of ranges; the value that applies.
int Multiplier(lua_State* L, float Data::Overrides::*field, const char* key) {
  // The call takes both uses, setting and reading. The field is read again afterwards, so the
  // script gets the value that applies now.
  SetJournalledFloat(L, &(Block().*field), 1, key, 0, 20);
  return PushNumber(L, Block().*field);
}

int Replacement(lua_State* L, float Data::Overrides::*field, const char* key, float minimum, float maximum,
                float game) {
  SetJournalledFloat(L, &(Block().*field), -1, key, minimum, maximum);
  // A negative field means no override, which works because every minimum passed in is 0 or more.
  // Zero is therefore a real setting: a drownRate of 0 reads as 0, not as the game's 12.
  const float v = Block().*field;
  return PushNumber(L, v >= 0 ? v : game);
}

int Speed(lua_State* L) { return Multiplier(L, &Data::Overrides::speed, "player.speed"); }
int RunScale(lua_State* L) { return Multiplier(L, &Data::Overrides::runScale, "player.runScale"); }
int JumpPower(lua_State* L) { return Multiplier(L, &Data::Overrides::jumpPower, "player.jumpPower"); }
// In this row and those below, the last number is only what the script reads while no override is
// set; nothing here applies it to the hunter.
int Gravity(lua_State* L) { return Replacement(L, &Data::Overrides::gravity, "player.gravity", 0, 100000, 3000); }
int EyeHeight(lua_State* L) { return Replacement(L, &Data::Overrides::eyeHeight, "player.eyeHeight", 16, 2048, 256); }
int RegenRate(lua_State* L) { return Replacement(L, &Data::Overrides::regenRate, "player.regenRate", 0, 10000, 4); }
int DrownRate(lua_State* L) { return Replacement(L, &Data::Overrides::drownRate, "player.drownRate", 0, 10000, 12); }
int FogRate(lua_State* L) { return Replacement(L, &Data::Overrides::fogRate, "player.fogRate", 0, 10000, 64); }

// The refusals evacuation and relocation share; null when none applies.
const char* ExitRefusal(const Player& p) {
  // The first match is the reason reported, so a dead hunter in the trophy room reads "dead".
  if (p.health <= 0) return "dead";
  if (p.trophyRoom) return "the trophy room";
  if (g_survivalMode) return "Survive mode";
  if (p.exitState != 0) return "already leaving";
  return nullptr;
}

int Evacuate(lua_State* L) {
  Player& p = HuntHunter(L);
  if (const char* reason = ExitRefusal(p)) return Refuse(L, reason);
  if (p.observer) return Refuse(L, "observer mode");
  // Handlers are asked last, once nothing else stands in the way, so they are not consulted about
  // an evacuation that would be refused anyway.
  if (!ScriptHooks::OnRequest("evacuation")) return Refuse(L, "refused by a mod");
  g_gamePaused = false;
  // From here player.evacuating reads true, and a second evacuation or a relocation is refused as
  // "already leaving".
  p.exitState = 1;
  p.exitTimer = Overrides::EvacuateDelay(3.7f);
  GameGUI::GetInstance()->m_event = GameGUIState_Hunt;
  return PushBool(L, true);
}

double Clamped(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

int Relocate(lua_State* L) {
  Player& p = HuntHunter(L);
  const double x = UsableNumber(L, 1, "player.relocate");
  const double z = UsableNumber(L, 2, "player.relocate");
  Game& game = *Game::GetInstance();
  if (const char* reason = ExitRefusal(p)) return Refuse(L, reason);
  if (p.underwater) return Refuse(L, "under water");
  if (game.m_relocateTimer > 0) return Refuse(L, "cooling down (hunt.relocateCooldown)");
  // The profile's count matters only when the current game is 0, and an observer is exempt from
  // it.
  if (FernmoorChase() && ProfileManager::GetInstance()->playerProfile.relocates <= 0 && !p.observer) {
    return Refuse(L, "no relocations left (profile.relocations)");
  }
  // Targets off the edge are pulled in, not refused. The z range mirrors x below zero: (1000,
  // -300000) becomes (18432, -243712).
  game.m_relocatePos[0] = static_cast<float>(Clamped(x, 18432, 243712));
  game.m_relocatePos[1] = 0;
  game.m_relocatePos[2] = static_cast<float>(Clamped(z, -243712, -18432));
  // The target and this mark are set before the GUI call that starts the relocation.
  game.relocateTargetSet = true;
  GameGUI::GetInstance()->Relocate();
  // Success is judged by the state the call left behind. The player is fetched again and tested
  // for null instead of going on with p.
  return PushBool(L, Game::GetInstance()->player != nullptr && Hunter().exitState == 2);
}

int Resupply(lua_State* L) {
  Player& p = HuntHunter(L);
  CharactersManager& c = Characters();
  GameGUI& gui = *GameGUI::GetInstance();
  if (c.Supply_IsShipActive() || c.Supply_IsBagAvailable() || c.m_supplyInProgress != 0) {
    return Refuse(L, "a resupply is under way");
  }
  if (gui.m_resupplies <= 0) return Refuse(L, "no resupplies left (hunt.resupplies)");
  if (p.trophyRoom || g_survivalMode || p.observer) return Refuse(L, "not in a normal hunt");
  if (p.exitState != 0) return Refuse(L, "already leaving");
  // The GUI call's outcome is read from counters, so both are noted first. A drop in supplies, say
  // from 2 to 1, means the resupply was accepted; otherwise a changed cancelledRequests tells a
  // mod's refusal from the drop point being in water.
  const int left = gui.m_resupplies;
  const std::uint32_t refusals = cancelledRequests;
  gui.Resupply(false);
  if (gui.m_resupplies < left) return PushBool(L, true);
  // A mod's handler said no: that, not the water, is why.
  if (cancelledRequests != refusals) return Refuse(L, "refused by a mod");
  return Refuse(L, "the drop point is in water (hunt.rules.resupplyInWater)");
}

int Fields(lua_State* L) {
  Data::PushFields(L, Data::PlayerFields(), true);
  return 1;
}

const Data::Field& CheckField(lua_State* L, const char* label) {
  const char* name = luaL_checkstring(L, 1);
  const Data::Field* field = Data::PlayerFields().Find(name);
  if (!field) luaL_error(L, "%s: no field \"%s\" (fields() lists them)", label, name);
  return *field;
}

int Get(lua_State* L) {
  // The hunt test comes before the name check, so outside a hunt even an unknown field name gives
  // nothing instead of an error. Set raises an error in both cases.
  if (!InHunt()) return 0;
  const Data::Field& field = CheckField(L, "player.get");
  void* bases[1] = {&Hunter()};
  Data::PushValue(L, bases, field);
  return 1;
}

int Set(lua_State* L) {
  Player& p = HuntHunter(L);
  const Data::Field& field = CheckField(L, "player.set");
  // There is a single base object, so the fields of the player table must use base slot 0; the
  // afterWrite call below indexes this array with it.
  void* bases[1] = {&p};
  double value = Data::CheckValue(L, 2, bases, field, "player.set");
  // Health gets the same cap as in player.setHealth, so the generic setter cannot go past the
  // maximum. Offset and type must both match for the cap to apply.
  if (field.offset == offsetof(Player, health) && field.type == Data::kFloat) {
    const double most = MaxHealthApplied();
    if (value > most) value = most;
  }
  Data::Write(bases, field, value);
  // The hook is optional and runs after the write, so it sees the new value in the object.
  if (field.afterWrite) field.afterWrite(bases[field.baseSlot]);
  return 0;
}

}  // namespace

void RegisterPlayer(lua_State* L) {
  RegisterHandleTypes(L);
  // The keys are the names scripts call. New entries go above the null pair, where luaL_setfuncs
  // stops reading.
  static const luaL_Reg kFunctions[] = {
      {"exists", Exists},         {"pos", Pos},
      {"setPos", SetPos},         {"teleport", Teleport},
      {"yaw", Yaw},               {"setYaw", SetYaw},
      {"pitch", Pitch},           {"setPitch", SetPitch},
      {"forward", Forward},       {"health", Health},
      {"setHealth", SetHealth},   {"maxHealth", MaxHealth},
      {"alive", Alive},           {"weapon", Weapon},
      {"ammo", Ammo},             {"camouflage", Camouflage},
      {"scent", Scent},           {"aim", Aim},
      {"eye", Eye},               {"credits", CreditsFunction},
      {"addCredits", AddCredits}, {"slot", Slot},
      {"weapons", Weapons},       {"setWeapon", SetWeapon},
      {"velocity", Velocity},     {"swimming", Swimming},
      {"underwater", Underwater}, {"inWater", InWater},
      {"scoped", Scoped},         {"breath", Breath},
      {"scanned", Scanned},       {"killer", Killer},
      {"evacuating", Evacuating}, {"relocating", Relocating},
      {"kick", Kick},             {"jump", Jump},
      {"speed", Speed},           {"runScale", RunScale},
      {"jumpPower", JumpPower},   {"gravity", Gravity},
      {"eyeHeight", EyeHeight},   {"regenRate", RegenRate},
      {"drownRate", DrownRate},   {"fogRate", FogRate},
      {"evacuate", Evacuate},     {"relocate", Relocate},
      {"resupply", Resupply},     {"fields", Fields},
      {"get", Get},               {"set", Set},
      {nullptr, nullptr},
  };
  lua_newtable(L);
  luaL_setfuncs(L, kFunctions, 0);
  RegisterLibrary(L, "player");
}

}  // namespace Scripts
