// The hunt library: the running hunt's credits, counts, lure call,
// trophies, statistics, licences, drop ship, supply drop and Survive
// values, the hunt field table, the game's balance values, and the one
// HuntRules value of the state (`hunt.rules`) over the overrides block,
// the content rules' hunt record and the balance table. Balance values and
// rules are journalled for the mod that changed them and undone at the
// stop; the hunt's own values are live state and stay.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Player.h"
#include "Game/ProfileManager.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

namespace {

Game* TheGame() { return Game::GetInstance(); }
CharactersManager* Characters() { return CharactersManager::GetInstance(); }
// Any game number other than 1 counts as the first game here. The profile writes, the Survive
// values and the species count in HuntStats all hang on this test.
bool FirstGame() { return Port::GetCurrentGame() != 1; }
PlayerProfile& Profile() { return ProfileManager::GetInstance()->playerProfile; }

// Expects the target table on the stack top. The pushed value moves it to -2 and lua_setfield pops
// the value again, so calls can follow one another without touching the stack between them.
void SetInt(lua_State* L, const char* key, lua_Integer value) {
  lua_pushinteger(L, value);
  lua_setfield(L, -2, key);
}
void SetNumber(lua_State* L, const char* key, lua_Number value) {
  lua_pushnumber(L, value);
  lua_setfield(L, -2, key);
}
void SetPosition(lua_State* L, const Math::Vector3& p) {
  SetNumber(L, "x", p.x);
  SetNumber(L, "y", p.y);
  SetNumber(L, "z", p.z);
}

// The balance table's entry of exactly that name, null when none.
BalanceEntry* FindBalance(const char* name) {
  BalanceTable& table = BalanceManager_GetTable();
  // The count is held to kBalanceMaxEntries, so a larger one in the table does not carry the loop
  // past that many entries.
  const int count = table.count < kBalanceMaxEntries ? table.count : kBalanceMaxEntries;
  for (int i = 0; i < count; ++i) {
    // The compare stops after kBalanceNameSize characters, so a stored name that fills its field
    // without a terminator still ends there.
    if (std::strncmp(table.entries[i].name, name, kBalanceNameSize) == 0) return &table.entries[i];
  }
  return nullptr;
}

// A balance value's one journal key, whichever function writes it: two
// keys over one value would each remember the other's write, and undoing
// one before the other would leave the value changed after the stop.
std::string BalanceKey(const char* name) { return std::string("balance ") + name; }

int HuntCredits(lua_State* L) { return HuntIntValue(L, &TheGame()->credits, 999999999, "hunt.credits"); }

int HuntRelocateCooldown(lua_State* L) {
  return HuntFloatValue(L, &TheGame()->m_relocateTimer, "hunt.relocateCooldown");
}

// In the first game the profile's resupplies follow a write, logged.
int HuntResupplies(lua_State* L) {
  // Noted before HuntIntValue runs: with no argument the stack is empty, and a result pushed onto
  // it would take index 1 and look like an argument.
  const bool write = !lua_isnone(L, 1);
  std::int32_t& left = GameGUI::GetInstance()->m_resupplies;
  const int results = HuntIntValue(L, &left, 999999, "hunt.resupplies");
  if (write && FirstGame()) {
    // The log call needs the profile's old value, so it comes before the assignment that
    // overwrites it.
    LogProfileChange("resupplies", Profile().resupplies, left);
    Profile().resupplies = left;
  }
  return results;
}

int HuntRelocations(lua_State* L) {
  if (!FirstGame()) {
    // In the game without this count a read returns no value, while an attempt to write raises, so
    // a script notices that its change had no effect.
    if (!lua_isnone(L, 1)) luaL_error(L, "hunt.relocations: Rimefall does not count relocations");
    return 0;
  }
  // The old count is copied first because HuntIntValue works on the profile's field itself. On a
  // plain read the log call below gets two equal values.
  const std::int32_t old = Profile().relocates;
  const int results = HuntIntValue(L, &Profile().relocates, 999999, "hunt.relocations");
  LogProfileChange("relocations", old, Profile().relocates);
  return results;
}

// The species of the current call; nothing outside a hunt, without
// licensed species or while no call is chosen.
int PushCurrentCall(lua_State* L) {
  const CharactersManager* cm = Characters();
  if (!InHunt() || cm->m_licensedSpeciesCount < 1 || cm->m_currentCall < 0) return 0;
  // m_currentCall is an offset from the first huntable type, not a type. If HuntableFirst() were
  // 10, call 3 would name type 13; HuntCall subtracts the same base when it writes.
  PushTypeName(L, cm->m_currentCall + HuntableFirst());
  return 1;
}

int HuntCall(lua_State* L) {
  if (lua_isnone(L, 1)) return PushCurrentCall(L);
  RequireHunt(L);
  const int type = CheckSpecies(L);
  CharactersManager* cm = Characters();
  // At most 32 entries of the licensed list are searched, whatever the manager's count says.
  // HuntLicensed lists them under the same bound, so both functions agree on what is licensed.
  const int count = cm->m_licensedSpeciesCount < 32 ? cm->m_licensedSpeciesCount : 32;
  for (int i = 0; i < count; ++i) {
    // The second test keeps the subtraction below from going negative: a negative call is what
    // PushCurrentCall reads as no call chosen.
    if (cm->m_licensedSpecies[i] == type && type >= HuntableFirst()) {
      cm->SetCurrentCall(type - HuntableFirst());
      // The answer is read back from the manager, so the script sees the call that is now set and
      // not merely its own argument.
      return PushCurrentCall(L);
    }
  }
  // The name is left on the stack so that the string lua_tostring returns stays alive while
  // luaL_error formats the message.
  PushTypeName(L, type);
  return luaL_error(L, "hunt.call: %s is not a species licensed for this hunt (hunt.licensed())", lua_tostring(L, -1));
}

int HuntCallCooldown(lua_State* L) {
  CharactersManager* cm = Characters();
  const int results = HuntFloatValue(L, &cm->m_callTimer, "hunt.callCooldown");
  if (!lua_isnone(L, 1)) cm->m_callButtonFade = cm->m_callTimer;
  return results;
}

int HuntTrophyCount(lua_State* L) {
  // Outside a hunt this returns no value, whereas HuntTrophies returns an empty table there.
  if (!InHunt()) return 0;
  lua_pushinteger(L, TheGame()->trophyCount);
  return 1;
}

int HuntTrophies(lua_State* L) {
  lua_newtable(L);
  // Outside a hunt and in the trophy room the empty table is the answer, so a script can loop over
  // it without a nil check. InHunt is asked first, which keeps the player pointer from being
  // followed when there is no hunt.
  if (!InHunt() || TheGame()->player->trophyRoom) return 1;
  const Game* game = TheGame();
  // A count of -1 gives 0 and one of 40 gives 32, while 5 stays 5, so the loop reads at most the
  // first 32 trophies.
  const int count = game->trophyCount < 0 ? 0 : game->trophyCount < 32 ? game->trophyCount : 32;
  for (int i = 0; i < count; ++i) {
    const TrophyItem& t = game->huntTrophies[i];
    lua_createtable(L, 0, 6);
    PushTypeName(L, t.ctype);
    lua_setfield(L, -2, "species");
    SetInt(L, "weapon", t.weapon);
    SetInt(L, "pose", t.phase);
    SetInt(L, "points", t.score);
    SetNumber(L, "scale", t.scale);
    SetNumber(L, "distance", t.range);
    // Lua lists start at 1, so trophy 0 becomes entry 1. The call pops the finished entry and
    // leaves the list on top for the next round.
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

int HuntStats(lua_State* L) {
  if (!InHunt()) return 0;
  const Game* game = TheGame();
  const GameStatistics& s = game->m_statistics;
  lua_createtable(L, 0, 14);
  SetInt(L, "shots", game->m_shotsMade);
  SetInt(L, "hits", game->m_shotsHit);
  SetInt(L, "hunted", s.m_dinosHunted);
  // mapOpened is fed from m_relocates, while relocations below is fed from m_relocationsDone. The
  // two fields have similar names and must not be swapped.
  SetInt(L, "mapOpened", s.m_relocates);
  SetInt(L, "binoculars", s.m_binocularsUsed);
  SetInt(L, "calls", s.m_callsUsed);
  SetInt(L, "relocations", s.m_relocationsDone);
  SetInt(L, "resupplies", s.m_resuppliesDone);
  SetNumber(L, "timeAlive", game->timeAlive);
  SetNumber(L, "distanceWalked", game->distanceWalked);
  SetNumber(L, "distanceSwum", game->distanceSwum);
  lua_createtable(L, 8, 0);
  // Weapon slot i is stored at i + 1, so slot 0 is weapons[1] for a script. The weapon number in
  // HuntTrophies is passed on without such a shift.
  for (int i = 0; i < 8; ++i) {
    lua_createtable(L, 0, 2);
    SetInt(L, "shots", s.m_weaponShots[i]);
    SetInt(L, "hits", s.m_weaponHits[i]);
    lua_rawseti(L, -2, i + 1);
  }
  lua_setfield(L, -2, "weapons");
  lua_newtable(L);
  // Bounds how many per-type counters are read: 18 in the first game, 15 in the other. Index i
  // stands for type HuntableFirst() + i.
  const int species = FirstGame() ? 18 : 15;
  for (int i = 0; i < species; ++i) {
    // Species with a zero count are left out, so a script must take a missing key as 0.
    if (s.m_dinosHuntedByType[i] == 0) continue;
    PushTypeName(L, HuntableFirst() + i);
    lua_pushinteger(L, s.m_dinosHuntedByType[i]);
    lua_rawset(L, -3);
  }
  lua_setfield(L, -2, "bySpecies");
  return 1;
}

int HuntLicensed(lua_State* L) {
  lua_newtable(L);
  if (!InHunt()) return 1;
  const CharactersManager* cm = Characters();
  const int count = cm->m_licensedSpeciesCount < 32 ? cm->m_licensedSpeciesCount : 32;
  for (int i = 0; i < count; ++i) {
    PushTypeName(L, cm->m_licensedSpecies[i]);
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

int HuntShip(lua_State* L) {
  if (!InHunt()) return 0;
  const CharactersManager* cm = Characters();
  const ShipRecord& ship = cm->m_ship;
  static const char* const kStates[] = {"approaching", "leaving", "lifting", "lowering"};
  lua_createtable(L, 0, 6);
  // The order of kStates is tied to the state numbers: 0 is approaching, 1 leaving, 2 lifting, 3
  // lowering. The range test keeps other values from indexing the array, and they read as idle.
  lua_pushstring(L, ship.state >= 0 && ship.state <= 3 ? kStates[ship.state] : "idle");
  lua_setfield(L, -2, "state");
  // The key is set only while the ship has a state and carries a creature; otherwise carrying is
  // nil in the script.
  if (ship.state >= 0 && ship.carrying >= 0) {
    PushCreature(L, ship.carrying);
    lua_setfield(L, -2, "carrying");
  }
  SetInt(L, "queue", cm->m_shipTasksCount);
  SetPosition(L, ship.pos);
  return 1;
}

int HuntSupply(lua_State* L) {
  if (!InHunt()) return 0;
  const CharactersManager* cm = Characters();
  const int state = cm->m_ship2.state;
  const int bag = cm->m_supplyBagAvailable;
  lua_createtable(L, 0, 6);
  // State and bag are separate values with their own codes. For the state 0 is approaching and 1
  // dropped; for the bag 0 is falling and anything positive is on the ground. Other values read as
  // none, so the script gets a text in each case.
  lua_pushstring(L, state == 0 ? "approaching" : state == 1 ? "dropped" : "none");
  lua_setfield(L, -2, "state");
  lua_pushstring(L, bag == 0 ? "falling" : bag > 0 ? "ground" : "none");
  lua_setfield(L, -2, "bag");
  lua_pushboolean(L, cm->m_supplyInProgress != 0);
  lua_setfield(L, -2, "inProgress");
  // The position is filled in for each state, none included, so a script should look at state
  // before it relies on the coordinates.
  SetPosition(L, cm->m_ship2.pos);
  return 1;
}

int HuntSurvive(lua_State* L) {
  // No value comes back unless a hunt runs in the first game's Survive mode, so the result also
  // serves as a test for that mode.
  if (!InHunt() || !FirstGame() || !g_survivalMode) return 0;
  const Game* game = TheGame();
  lua_createtable(L, 0, 7);
  SetInt(L, "wave", game->m_wave);
  SetInt(L, "score", game->survivalScore);
  SetInt(L, "killScore", game->survivalKillScore);
  SetInt(L, "accuracyBonus", game->survivalAccuracyBonus);
  SetInt(L, "kills", game->survivalKills);
  SetNumber(L, "time", game->m_arcadeTime);
  SetNumber(L, "nextWave", game->m_waveTimer);
  return 1;
}

// A balance value within the range of its name (Content::BalanceBounds).
double CheckBalance(lua_State* L, int arg, const char* label, const char* name) {
  double min = 0, max = 0;
  // The bounds follow from the balance name alone, so hunt.balance and a balance rule of
  // hunt.rules hold the same entry to the same range.
  Content::BalanceBounds(name, &min, &max);
  return NumberIn(L, arg, label, min, max);
}

int HuntBalance(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  BalanceEntry* entry = FindBalance(name);
  if (!entry) {
    // Reading an unknown name returns no value, which lets a script probe for it. Passing a second
    // argument for an unknown name, nil included, raises.
    if (lua_isnone(L, 2)) return 0;
    return luaL_error(L, "hunt.balance: no balance value \"%s\"", name);
  }
  if (!lua_isnone(L, 2)) {
    // An explicit nil undoes the journalled change, while a missing argument only reads. Both then
    // reach the push below, so after an undo the caller gets the value now in the entry.
    if (lua_isnil(L, 2)) {
      Data::RevertKey(BalanceKey(name));
    } else {
      // Checked in a statement of its own, before BalanceKey makes a string: a Lua error raised
      // here would jump past that string's destructor.
      const double value = CheckBalance(L, 2, "hunt.balance", name);
      Data::JournalValue<double>(BalanceKey(name), &entry->value, value, false);
    }
  }
  lua_pushnumber(L, entry->value);
  return 1;
}

// The order is a contract with the hunt field table, whose baseSlot indexes this array: 0 is the
// game, 1 the characters manager, 2 the GUI. The pointers are fetched anew for each call.
void HuntBases(void* bases[3]) {
  bases[0] = TheGame();
  bases[1] = Characters();
  bases[2] = GameGUI::GetInstance();
}

int HuntFieldList(lua_State* L) {
  Data::PushFields(L, Data::HuntFields(), true);
  return 1;
}

int HuntGet(lua_State* L) {
  // The hunt is tested before the name, so outside a hunt even a misspelt field returns no value
  // instead of an error. HuntSet asks for the hunt first as well.
  if (!InHunt()) return 0;
  const Data::Field& field = CheckFieldName(L, 1, Data::HuntFields(), "hunt.get");
  void* bases[3];
  HuntBases(bases);
  Data::PushValue(L, bases, field);
  return 1;
}

int HuntSet(lua_State* L) {
  RequireHunt(L);
  const Data::Field& field = CheckFieldName(L, 1, Data::HuntFields(), "hunt.set");
  void* bases[3];
  HuntBases(bases);
  // The value is checked in full before anything is written, so a refused one leaves the field as
  // it was.
  const double value = Data::CheckValue(L, 2, bases, field, "hunt.set");
  Data::Write(bases, field, value);
  // The hook runs after the write, so it sees the new value, and it is given the field's base
  // object rather than the field.
  if (field.afterWrite) field.afterWrite(bases[field.baseSlot]);
  return 0;
}

// ---- the hunt rules ----

enum RuleKind { kOverrideRule, kFlagRule, kContentNumber, kContentInteger, kBalanceRule };

// The kind decides where Rules_Index and Rules_NewIndex find the value. unset is read only for
// override rules and balance only for balance rules, so the other rows hold 0 and nullptr there.
struct Rule {
  const char* name;
  RuleKind kind;
  double unset;         // an override's value while unset
  const char* balance;  // a balance rule's balance name
};

constexpr Rule kRules[] = {
    {"relocateDelay", kOverrideRule, 60, nullptr},
    {"evacuateDelay", kOverrideRule, 3.7, nullptr},
    {"resupplyThreshold", kOverrideRule, 0.67, nullptr},
    {"resupplyInWater", kFlagRule, 0, nullptr},
    {"scoreMultiplier", kContentNumber, 0, nullptr},
    {"unlicensedScore", kContentNumber, 0, nullptr},
    {"comboBonus", kContentNumber, 0, nullptr},
    {"flyerCredits", kContentInteger, 0, nullptr},
    {"bonusCamouflage", kBalanceRule, 0, "SCORE_BONUS_CAMOUFLAGE"},
    {"bonusScent", kBalanceRule, 0, "SCORE_BONUS_COVER_SCENT"},
    {"bonusTranquilizer", kBalanceRule, 0, "SCORE_BONUS_TRANQUILIZER"},
    {"bonusNoRadar", kBalanceRule, 0, "SCORE_BONUS_NO_RADAR"},
};

const Rule* FindRule(const char* name) {
  for (const Rule& rule : kRules) {
    if (std::strcmp(rule.name, name) == 0) return &rule;
  }
  return nullptr;
}

// Meant for override rows only. A name matching neither test yields resupplyThreshold, so a new
// override row needs its own branch here or it would share that field.
float* OverrideOf(const Rule& rule) {
  Data::Overrides& o = Data::GetOverrides();
  if (std::strcmp(rule.name, "relocateDelay") == 0) return &o.relocateDelay;
  if (std::strcmp(rule.name, "evacuateDelay") == 0) return &o.evacuateDelay;
  return &o.resupplyThreshold;
}

// As with OverrideOf, the last field is the fallback: a further content number rule without a
// branch would read and write the combo value.
float* ContentNumberOf(const Rule& rule) {
  Content::HuntRulesRecord& r = Content::HuntRules();
  if (std::strcmp(rule.name, "scoreMultiplier") == 0) return &r.multiplier;
  if (std::strcmp(rule.name, "unlicensedScore") == 0) return &r.unlicensed;
  return &r.combo;
}

}  // namespace

int Rules_Index(lua_State* L) {
  luaL_checkudata(L, 1, kHuntRulesType);
  // lua_type is used because lua_isstring also accepts numbers. An unknown key reads as nil,
  // whereas Rules_NewIndex raises for one.
  const Rule* rule = lua_type(L, 2) == LUA_TSTRING ? FindRule(lua_tostring(L, 2)) : nullptr;
  if (!rule) {
    lua_pushnil(L);
    return 1;
  }
  switch (rule->kind) {
    case kOverrideRule: {
      const float value = *OverrideOf(*rule);
      // A negative override means unset and shows the default: relocateDelay at -1 reads as 60.
      // Zero is a set value and reads as 0.
      lua_pushnumber(L, value >= 0 ? value : rule->unset);
      break;
    }
    case kFlagRule:
      lua_pushboolean(L, Data::GetOverrides().resupplyInWater);
      break;
    case kContentNumber:
      lua_pushnumber(L, *ContentNumberOf(*rule));
      break;
    case kContentInteger:
      lua_pushinteger(L, Content::HuntRules().flyer);
      break;
    case kBalanceRule:
      if (const BalanceEntry* entry = FindBalance(rule->balance)) {
        lua_pushnumber(L, entry->value);
      } else {
        lua_pushnil(L);
      }
      break;
  }
  return 1;
}

int Rules_NewIndex(lua_State* L) {
  luaL_checkudata(L, 1, kHuntRulesType);
  const char* name = luaL_checkstring(L, 2);
  const Rule* rule = FindRule(name);
  if (!rule) return luaL_error(L, "hunt.rules.%s does not exist", name);
  // The messages' label: a text on the stack, not a string object, as the
  // errors jump; the journal key is made only once the value passed.
  const char* label = lua_pushfstring(L, "hunt.rules.%s", rule->name);
  if (lua_isnil(L, 3)) {
    // The key must be the one the write used. Balance rules share theirs with hunt.balance, so
    // clearing bonusScent also undoes a hunt.balance write to its entry.
    Data::RevertKey(rule->kind == kBalanceRule ? BalanceKey(rule->balance) : Data::RuleKey(rule->name));
    // Done after the revert, which may bring back an earlier value, so that nil leaves the rule
    // unset. Content and balance rules have no unset mark and rely on the revert alone.
    if (rule->kind == kOverrideRule) *OverrideOf(*rule) = -1;
    if (rule->kind == kFlagRule) Data::GetOverrides().resupplyInWater = false;
    return 0;
  }
  switch (rule->kind) {
    case kOverrideRule: {
      // The lower bound of 0 keeps scripts from storing a negative number, which would read as
      // unset.
      const double value = NumberIn(L, 3, label, 0, 1000000);
      Data::JournalValue<float>(Data::RuleKey(rule->name), OverrideOf(*rule), static_cast<float>(value), false);
      break;
    }
    case kFlagRule:
      // Only a real boolean passes. By Lua's truth rules 0 and "false" would both switch the flag
      // on.
      luaL_checktype(L, 3, LUA_TBOOLEAN);
      Data::JournalFlag(Data::RuleKey(rule->name), &Data::GetOverrides().resupplyInWater, lua_toboolean(L, 3) != 0);
      break;
    case kContentNumber: {
      const double value = NumberIn(L, 3, label, 0, Content::kMostScoreFactor);
      Data::JournalValue<float>(Data::RuleKey(rule->name), ContentNumberOf(*rule), static_cast<float>(value), false);
      break;
    }
    case kContentInteger: {
      // Checked whole before narrowing: 2^32 + 1 is no 1; a flyer's kill
      // earns credits, within their bound.
      const std::int32_t value = IntegerIn(L, 3, label, 0, Data::kMostCredits);
      Data::JournalValue<int>(Data::RuleKey(rule->name), &Content::HuntRules().flyer, value, false);
      break;
    }
    case kBalanceRule: {
      BalanceEntry* entry = FindBalance(rule->balance);
      // luaL_error does not return, so entry is not null in the lines below.
      if (!entry) luaL_error(L, "%s: the game has no balance value %s", label, rule->balance);
      const double value = CheckBalance(L, 3, label, rule->balance);
      Data::JournalValue<double>(BalanceKey(rule->balance), &entry->value, value, false);
      break;
    }
  }
  return 0;
}

int Rules_ToString(lua_State* L) {
  luaL_checkudata(L, 1, kHuntRulesType);
  lua_pushliteral(L, "HuntRules");
  return 1;
}

void PushHuntLibrary(lua_State* L) {
  static const luaL_Reg kHunt[] = {
      {"credits", HuntCredits},
      {"relocateCooldown", HuntRelocateCooldown},
      {"resupplies", HuntResupplies},
      {"relocations", HuntRelocations},
      {"call", HuntCall},
      {"callCooldown", HuntCallCooldown},
      {"trophyCount", HuntTrophyCount},
      {"trophies", HuntTrophies},
      {"stats", HuntStats},
      {"licensed", HuntLicensed},
      {"ship", HuntShip},
      {"supply", HuntSupply},
      {"survive", HuntSurvive},
      {"balance", HuntBalance},
      {"fields", HuntFieldList},
      {"get", HuntGet},
      {"set", HuntSet},
      {nullptr, nullptr},
  };
  luaL_newlib(L, kHunt);
  // The one byte holds nothing; the object exists to carry the metatable. That metatable must
  // already be registered under kHuntRulesType, since luaL_setmetatable would otherwise attach
  // none and hunt.rules could not be indexed.
  lua_newuserdatauv(L, 1, 0);
  luaL_setmetatable(L, kHuntRulesType);
  lua_setfield(L, -2, "rules");
}

}  // namespace Scripts
