// The hunt's libraries in a hunt on the flat world, both games: the
// equipment switches, the hunt library with its rules and balance values,
// and the hunter's weapon slots; each against what it reads and writes in
// the game, and outside a hunt.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Application.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/GUIControls.h"
#include "Game/Menu/GameGUI.h"
#include "Game/ProfileManager.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/Overrides.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptConsoleLines.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Support/TestSupport.h"

namespace {

// Runs Lua snippets in a hunt and checks both their answer and the game data behind it: hunter
// flags, overrides, the content record, the balance table, the profile and the weapon slots. A
// refused call answers with its error text, so refusals are checked in the same way as values.
// Snippets in one list run in order on the same state, and later ones may rely on what earlier
// ones wrote. One fixture serves the equipment and hunt tests, and a second derives from it to add
// eight prepared weapon slots with their buttons. Undo tests note values first, then compare them
// after a stop.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class HuntLibraries : public scripttest::ScriptConsoleWorld {
 protected:
  // Builds the built-in content in the base fixture's hook, so that records such as the hunt rules
  // are filled before the scripts start.
  void BeforeScripts() override { Content::BuildBuiltins(); }
  // Tests that call LeaveHunt end at the main menu, so the hunt stage is set again before the base
  // class tears down.
  void TearDown() override {
    Game::GetInstance()->currentStage = kGameStageGame;
    ScriptConsoleWorld::TearDown();
  }

  // The stop with the program running, so that the undo writes back; the
  // scripts start again for the tear-down.
  static void StopAndUndo() {
    Application::Create();
    scripttest::StopQuietly();
    Application::Destroy();
    scripttest::StartQuietly();
  }
  // Each code's answer, or its error, holds the text.
  void ExpectAll(const std::vector<std::pair<std::string, std::string>>& cases) {
    // The list goes on after a mismatch, and each failure prints its snippet and answer. Matching
    // a part of the answer lets a case name just the telling words of a long error.
    for (const auto& [code, part] : cases) {
      const std::string got = Lua(code);
      EXPECT_TRUE(Contains(got, part)) << code << " gave: " << got;
    }
  }
  // Changes the stage alone. The hunter stays in place, so a refusal after this call comes from
  // the stage and not from a missing player.
  static void LeaveHunt() { Game::GetInstance()->currentStage = kGameStageMenuMain; }
};

TEST_P(HuntLibraries, EquipmentSwitchesInAndOutOfAHunt) {
  hunter.camouflage = 0;
  hunter.radar = 1;
  hunter.observer = 0;
  // A write returns the new value, so both the setting call and the read after it answer true.
  EXPECT_EQ(Lua("return equipment.camouflage(true), equipment.camouflage()"), "true\ttrue");
  EXPECT_EQ(hunter.camouflage, 1);
  // Any value by its truth: 0 is true in Lua, nil false.
  EXPECT_EQ(Lua("return equipment.radar(nil), equipment.scent(0), equipment.observer()"), "false\ttrue\tfalse");
  EXPECT_EQ(hunter.radar, 0);
  EXPECT_EQ(hunter.scent, 1);
  EXPECT_EQ(Lua("return equipment.tranquilizer(1), equipment.binoculars(false)"), "true\tfalse");

  LeaveHunt();
  // Outside a hunt a read returns no values at all, not nil, which select('#') can tell apart. A
  // write raises an error instead.
  EXPECT_EQ(Lua("return select('#', equipment.radar()) + select('#', equipment.observer())"), "0");
  EXPECT_EQ(Lua("equipment.radar(false)"), "not in a hunt (test game.inHunt() first)");
  EXPECT_EQ(hunter.radar, 0);
  // The hunter gone is outside a hunt too.
  Game::GetInstance()->currentStage = kGameStageGame;
  Game::GetInstance()->player = nullptr;
  EXPECT_EQ(Lua("equipment.camouflage(false)"), "not in a hunt (test game.inHunt() first)");
  Game::GetInstance()->player = &hunter;
  EXPECT_EQ(hunter.camouflage, 1);
}

// The twelve rules over the overrides, the content record and the balance
// table: their reads while unset, their checks, the undo by nil and by
// the stop.
TEST_P(HuntLibraries, RulesReadCheckAndUndo) {
  // This is a reference to the live overrides, so the checks below see each later change,
  // including those made by the stop.
  const Data::Overrides& o = Data::GetOverrides();
  Content::HuntRulesRecord& record = Content::HuntRules();
  // The record's values are noted before any script writes them, for the comparison after the
  // stop.
  const float multiplier = record.multiplier;
  const std::int32_t flyer = record.flyer;
  // Setting a rule to nil brings back the game's own value, as relocateDelay goes 60, 10, 60. The
  // credits value 4294967297 is 2^32 + 1, which would turn into a harmless looking 1 if it were
  // cut to 32 bits before the range check.
  ExpectAll({
      {"return tostring(hunt.rules), hunt.rules == hunt.rules, hunt.rules.nosuch", "HuntRules\ttrue\tnil"},
      {"hunt.rules.nosuch = 1", "hunt.rules.nosuch does not exist"},
      {"return hunt.rules.relocateDelay, hunt.rules.resupplyThreshold", "60.0\t0.67"},
      {"hunt.rules.relocateDelay = 10 return hunt.rules.relocateDelay", "10.0"},
      {"hunt.rules.relocateDelay = nil return hunt.rules.relocateDelay", "60.0"},
      {"hunt.rules.relocateDelay = -1", "hunt.rules.relocateDelay: -1 is outside 0..1000000"},
      {"hunt.rules.relocateDelay = 0/0", "hunt.rules.relocateDelay: nan is not a usable number"},
      {"hunt.rules.relocateDelay = 1/0", "hunt.rules.relocateDelay: inf is not a usable number"},
      {"hunt.rules.evacuateDelay = 2000000", "hunt.rules.evacuateDelay: 2000000 is outside 0..1000000"},
      {"hunt.rules.resupplyInWater = 1", "boolean expected, got number"},
      {"hunt.rules.resupplyInWater = true return hunt.rules.resupplyInWater", "true"},
      {"hunt.rules.scoreMultiplier = 1/0", "hunt.rules.scoreMultiplier: inf is not a usable number"},
      // A multiplier that would carry a kill's points past every bound.
      {"hunt.rules.scoreMultiplier = 1e20", "hunt.rules.scoreMultiplier: 1e+20 is outside 0..1000"},
      {"hunt.rules.flyerCredits = 4294967297", "hunt.rules.flyerCredits: 4294967297 is outside 0..999999999"},
      {"hunt.rules.flyerCredits = -1", "hunt.rules.flyerCredits: -1 is outside 0..999999999"},
      {"hunt.rules.flyerCredits = 1.5", "hunt.rules.flyerCredits: 1.5 is not a whole number"},
      {"hunt.rules.flyerCredits = 7 hunt.rules.scoreMultiplier = 2.5 "
       "return hunt.rules.flyerCredits, hunt.rules.scoreMultiplier",
       "7\t2.5"},
      {"return hunt.rules.bonusScent, hunt.rules.bonusTranquilizer", "-20.0\t25.0"},
  });
  // The refused writes of -1, nan and inf have left the delay at 60.
  EXPECT_EQ(Lua("return hunt.rules.relocateDelay"), "60.0");
  // The true written in the list above is still set, because a rule outlives the snippet that
  // wrote it.
  EXPECT_EQ(Lua("return hunt.rules.resupplyInWater"), "true");
  EXPECT_TRUE(o.resupplyInWater);
  EXPECT_EQ(Lua("hunt.rules.resupplyInWater = nil return hunt.rules.resupplyInWater"), "false");
  EXPECT_FALSE(o.resupplyInWater);
  EXPECT_EQ(record.flyer, 7);
  EXPECT_EQ(record.multiplier, 2.5f);
  Lua("hunt.rules.relocateDelay = 10 hunt.rules.resupplyThreshold = 0.5 hunt.rules.resupplyInWater = true");
  // These functions take the game's own value and answer with the rule's where one is set: 60
  // becomes 10 and 0.67 becomes 0.5. Allowing resupply in water turns a block of true into false.
  EXPECT_EQ(Overrides::RelocateDelay(60), 10);
  EXPECT_EQ(Overrides::ResupplyThreshold(0.67f), 0.5f);
  EXPECT_FALSE(Overrides::ResupplyBlockedInWater(true));

  // A balance rule whose value the game lacks reads nil and takes no write.
  BalanceEntry* noRadar = nullptr;
  BalanceTable& table = BalanceManager_GetTable();
  for (int i = 0; i < table.count; ++i) {
    if (std::strcmp(table.entries[i].name, "SCORE_BONUS_NO_RADAR") == 0) noRadar = &table.entries[i];
  }
  ASSERT_NE(noRadar, nullptr);
  // Changing one letter makes the lookup by name miss this entry. The letter is put back further
  // down, before the stop, so the table has its name again for the undo.
  noRadar->name[0] = 'X';
  EXPECT_EQ(Lua("return hunt.rules.bonusNoRadar"), "nil");
  EXPECT_EQ(Lua("hunt.rules.bonusNoRadar = 5"),
            "hunt.rules.bonusNoRadar: the game has no balance value SCORE_BONUS_NO_RADAR");
  noRadar->name[0] = 'S';

  StopAndUndo();
  // -1 marks these two overrides as unset; it lies outside the range a script may write, so it
  // cannot be confused with a script's value.
  EXPECT_EQ(o.relocateDelay, -1);
  EXPECT_EQ(o.resupplyThreshold, -1);
  EXPECT_FALSE(o.resupplyInWater);
  EXPECT_EQ(record.multiplier, multiplier);
  EXPECT_EQ(record.flyer, flyer);
}

// hunt.balance by exact name; a value has one journal key whichever of
// hunt.balance and hunt.rules writes it, so the stop gives every value back.
TEST_P(HuntLibraries, BalanceValuesRevertExactlyAndAllComeBackAtTheStop) {
  // X_SPEED is also the beginning of X_SPEED_SCALE, so a lookup that compared just the start of a
  // name could mix the two up.
  BalanceManager_SetValue("X_SPEED", 1);
  BalanceManager_SetValue("X_SPEED_SCALE", 2);
  BalanceManager_SetValue("DEFAULT_CREDITS", 50);
  BalanceManager_SetValue("RESUPPLIES_COST", 25);
  const BalanceTable& table = BalanceManager_GetTable();
  // Values are noted by position in the table, and the loop at the end of the test compares them
  // by the same index.
  std::vector<double> loaded;
  for (int i = 0; i < table.count; ++i) loaded.push_back(table.entries[i].value);
  // An unknown name answers nothing when read but is an error when written, even with nil. 1e39 is
  // past the largest float, about 3.4e38, so it is refused as unusable before any range applies,
  // while 3e9 is a usable number outside the range for credits.
  ExpectAll({
      {"return select('#', hunt.balance('nosuch'))", "0"},
      {"hunt.balance('nosuch', 1)", "hunt.balance: no balance value \"nosuch\""},
      {"hunt.balance('nosuch', nil)", "hunt.balance: no balance value \"nosuch\""},
      {"return hunt.balance('X_SPEED')", "1.0"},
      {"hunt.balance('X_SPEED', 'fast')", "number expected, got string"},
      {"hunt.balance('X_SPEED', 0/0)", "hunt.balance: nan is not a usable number"},
      {"hunt.balance('X_SPEED', 1e39)", "hunt.balance: 1e+39 is not a usable number"},
      {"hunt.balance('DEFAULT_CREDITS', 3e9)", "hunt.balance: 3000000000 is outside 0..999999999"},
      {"hunt.balance('RESUPPLIES_COST', -1000)", "hunt.balance: -1000 is outside 0..999999999"},
  });
  // Names are case sensitive, so the lower-case spelling finds no value.
  EXPECT_EQ(Lua("return select('#', hunt.balance('x_speed'))"), "0");
  // Reverting X_SPEED leaves X_SPEED_SCALE as the script set it.
  EXPECT_EQ(Lua("hunt.balance('X_SPEED_SCALE', 5) hunt.balance('X_SPEED', 3) "
                "return hunt.balance('X_SPEED', nil), hunt.balance('X_SPEED_SCALE')"),
            "1.0\t5.0");
  // The rule and the function over one value, a revert between them.
  EXPECT_EQ(Lua("hunt.balance('SCORE_BONUS_COVER_SCENT', 1) hunt.rules.bonusScent = 2 "
                "return hunt.balance('SCORE_BONUS_COVER_SCENT', nil), hunt.rules.bonusScent"),
            "-20.0\t-20.0");
  // The scripts stop with 6 and 8 in place. The camouflage bonus was reverted and then written
  // again, so its original has to be noted a second time for the stop to restore it.
  Lua("hunt.rules.bonusScent = 4 hunt.balance('SCORE_BONUS_COVER_SCENT', 6) hunt.rules.bonusCamouflage = 1 "
      "hunt.rules.bonusCamouflage = nil hunt.balance('SCORE_BONUS_CAMOUFLAGE', 8)");
  StopAndUndo();
  // The comparison is exact: the stop has to give back the very values that were noted, without
  // any rounding.
  for (int i = 0; i < table.count; ++i) EXPECT_EQ(table.entries[i].value, loaded[i]) << table.entries[i].name;
}

// The hunt's values and records, per game, and their answers outside a hunt.
TEST_P(HuntLibraries, HuntValuesRecordsAndTheirAnswersOutside) {
  const bool first = GetParam() == 0;
  Game* game = Game::GetInstance();
  CharactersManager& c = cm();
  PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  // The whole profile is copied because it belongs to a singleton, and it is written back at the
  // end of the test.
  const PlayerProfile saved = profile;
  GameGUI* gui = GameGUI::GetInstance();
  const int savedLeft = gui->m_resupplies;
  // The starting counts differ from the values written below, so each first write is a real change
  // and the printed lines can show old and new.
  profile.resupplies = 1;
  profile.relocates = 2;
  gui->m_resupplies = 1;
  // The console is emptied so that the printed lines checked further down come from this test
  // alone.
  Scripts::ClearConsole();
  ExpectAll({
      {"return hunt.credits(50), hunt.credits()", "50\t50"},
      {"hunt.credits(-1)", "hunt.credits: -1 is outside 0..999999999"},
      {"hunt.credits(4294967297)", "hunt.credits: 4294967297 is outside 0..999999999"},
      {"return hunt.relocateCooldown(5)", "5.0"},
      {"hunt.relocateCooldown(-1)", "hunt.relocateCooldown: -1 is outside 0..1000000"},
      {"return hunt.callCooldown(7)", "7.0"},
      {"hunt.resupplies(-1)", "hunt.resupplies: -1 is outside 0..999999"},
      {"return hunt.resupplies(3), hunt.resupplies(3)", "3\t3"},
  });
  EXPECT_EQ(game->credits, 50);
  EXPECT_EQ(game->m_relocateTimer, 5);
  // One cooldown call sets both the call timer and the fade of the call button.
  EXPECT_EQ(c.m_callTimer, 7);
  EXPECT_EQ(c.m_callButtonFade, 7);
  EXPECT_EQ(gui->m_resupplies, 3);
  // The count in the interface changes in both games, but the stored profile follows in the first
  // one only.
  EXPECT_EQ(profile.resupplies, first ? 3 : 1);
  if (first) {
    EXPECT_EQ(Lua("return hunt.relocations(4), hunt.relocations(4)"), "4\t4");
    EXPECT_EQ(profile.relocates, 4);
    // Each value was written twice with the same number but gives a single line, so a write that
    // changes nothing prints nothing.
    EXPECT_EQ(scripttest::PrintedLines(false),
              (std::vector<std::string>{"profile.resupplies: 1 -> 3", "profile.relocations: 2 -> 4"}));
  } else {
    EXPECT_EQ(Lua("return select('#', hunt.relocations())"), "0");
    // In the second game a read returns no values and a write is an error. The stored count stays
    // at 2 and nothing is printed.
    EXPECT_EQ(Lua("hunt.relocations(4)"), "hunt.relocations: Rimefall does not count relocations");
    EXPECT_EQ(profile.relocates, 2);
    EXPECT_TRUE(scripttest::PrintedLines(false).empty());
  }

  // The call among the licensed species.
  const std::string prey = std::to_string(species.prey);
  // Prey and predator are licensed and the ambient species is not, so calling the latter is
  // refused although the species exists. A current call of -1 stands for none.
  c.m_licensedSpecies[0] = species.prey;
  c.m_licensedSpecies[1] = species.predator;
  c.m_licensedSpeciesCount = 2;
  c.m_currentCall = -1;
  // The id is kept in a Lua variable of the console, which the later snippets compare their
  // answers with.
  Lua("id = world.species(" + prey + ").id");
  ExpectAll({
      {"return select('#', hunt.call())", "0"},
      {"return hunt.call(" + prey + ") == id, hunt.call() == id", "true\ttrue"},
      {"local l = hunt.licensed() return #l, l[1] == id", "2\ttrue"},
      {"hunt.call(" + std::to_string(species.ambient) + ")", "is not a species licensed for this hunt (hunt.licensed())"},
      {"hunt.call('nosuch')", "unknown species \"nosuch\""},
  });
  // The game stores the call as an offset from the first huntable species, not as the species
  // number that the script passed.
  EXPECT_EQ(c.m_currentCall, species.prey - HuntableFirst());

  // Trophies, statistics, ship, supply and Survive.
  game->trophyCount = 1;
  game->huntTrophies[0] = TrophyItem{species.prey, 2, 1, 300, 1.5f, 40};
  game->m_statistics = GameStatistics{};
  // Just one species has a count, so bySpecies holds a single entry and the second next answers
  // nil. Weapon index 7 is read as weapons[8], because Lua lists start at 1.
  game->m_statistics.m_dinosHuntedByType[species.prey - HuntableFirst()] = 2;
  game->m_statistics.m_weaponShots[7] = 3;
  // State 0 of the first ship reads as "approaching" and state 1 of the second as "dropped". A
  // carried index of -1 becomes nil, and a bag value of 1 becomes "ground".
  c.m_ship.state = 0;
  c.m_ship.carrying = -1;
  c.m_ship2.state = 1;
  c.m_supplyBagAvailable = 1;
  g_survivalMode = true;
  game->m_wave = 3;
  ExpectAll({
      {"local t = hunt.trophies()[1] return t.species == id, t.weapon, t.pose, t.points, t.scale, t.distance",
       "true\t2\t1\t300\t1.5\t40.0"},
      {"local s = hunt.stats() return s.bySpecies[id], #s.weapons, s.weapons[8].shots, math.type(s.shots), "
       "math.type(s.timeAlive), next(s.bySpecies, next(s.bySpecies))",
       "2\t8\t3\tinteger\tfloat\tnil"},
      {"local s = hunt.ship() return s.state, s.carrying, s.queue, math.type(s.x)", "approaching\tnil\t0\tfloat"},
      {"local s = hunt.supply() return s.state, s.bag, s.inProgress", "dropped\tground\tfalse"},
      {"return hunt.trophyCount(), hunt.get('credits'), hunt.get('weapon') == hunt.get('m_currentWeapon')",
       "1\t50\ttrue"},
      {"hunt.set('credits', 9) return hunt.credits()", "9"},
      {"hunt.get('nosuch')", "hunt.get: no field \"nosuch\" (fields() lists them)"},
      {"hunt.set('nosuch', 1)", "hunt.set: no field \"nosuch\" (fields() lists them)"},
      {"return #hunt.fields() > 0", "true"},
  });
  // The survival flag is set in both games, but the second one still answers nil.
  EXPECT_EQ(Lua("local s = hunt.survive() return s and s.wave"), first ? "3" : "nil");
  // 7 has no name of its own among the ship's states and reads as "idle".
  c.m_ship.state = 7;
  EXPECT_EQ(Lua("return hunt.ship().state"), "idle");
  // In the trophy room the list is empty even though the trophy count is still 1.
  hunter.trophyRoom = 1;
  EXPECT_EQ(Lua("return #hunt.trophies()"), "0");
  hunter.trophyRoom = 0;
  g_survivalMode = false;
  EXPECT_EQ(Lua("return select('#', hunt.survive())"), "0");

  LeaveHunt();
  // Reads that need a hunt return nothing, even hunt.get with an unknown field, which is an error
  // during a hunt. Lists come back empty, and balance values stay readable because they do not
  // depend on the hunt.
  ExpectAll({
      {"return select('#', hunt.stats()) + select('#', hunt.ship()) + select('#', hunt.supply()) + "
       "select('#', hunt.credits()) + select('#', hunt.trophyCount()) + select('#', hunt.call()) + "
       "select('#', hunt.get('nosuch'))",
       "0"},
      {"return #hunt.licensed(), #hunt.trophies(), hunt.balance('SCORE_BONUS_TRANQUILIZER')", "0\t0\t25.0"},
      {"hunt.credits(1)", "not in a hunt (test game.inHunt() first)"},
      {"hunt.call(" + prey + ")", "not in a hunt (test game.inHunt() first)"},
      {"hunt.set('credits', 1)", "not in a hunt (test game.inHunt() first)"},
  });
  // The credits are still the 9 set during the hunt, so the refused writes did not reach the game.
  EXPECT_EQ(game->credits, 9);
  c.m_licensedSpeciesCount = 0;
  gui->m_resupplies = savedLeft;
  profile = saved;
  game->trophyCount = 0;
}

// A C function for Lua that turns a slot number into a weapon slot object and returns that one
// value. An argument that is no integer raises a Lua error before anything is pushed.
int SlotArgument(lua_State* L) {
  Scripts::PushWeaponSlot(L, static_cast<int>(luaL_checkinteger(L, 1)));
  return 1;
}

// The hunter's weapon slots: the built-in weapon in each slot, loaded with a
// model, ten rounds and magazines of five; the pistol and the shotgun
// carried, the pistol in hand.
class WeaponSlots : public HuntLibraries {
 protected:
  // The entry at each slot number is the index of its weapon in the character table. The first six
  // equal the slot number, but slots 6 and 7 map to 34 and 41, so the two must not be mixed up.
  static constexpr int kTypes[8] = {0, 1, 2, 3, 4, 5, 34, 41};
  void SetUp() override {
    HuntLibraries::SetUp();
    // A fatal failure in the base set-up returns here without stopping this function, and the Lua
    // state used next might then not exist.
    if (HasFatalFailure()) return;
    lua_State* L = Scripts::state;
    // The function is stored as "slot" in the console mod's environment, where the snippets can
    // call it by that name.
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
    lua_pushcfunction(L, SlotArgument);
    lua_setfield(L, -2, "slot");
    lua_pop(L, 1);
    CharactersManager& c = cm();
    for (int i = 0; i < 8; ++i) {
      CharacterInfo& weapon = c.m_characterInfos[kTypes[i]];
      // With a model index already set, giving a slot needs no loading. The test for a missing
      // model sets it to -1 to force that path.
      weapon.modelIndex = kModel;
      weapon.ammo = 10;
      weapon.magazine = 5;
      // A fresh slot clears whatever the last test left, such as the action, the cooldown or the
      // selected flag.
      c.m_weaponSlots[i] = WeaponSlot{};
      c.m_weaponSlots[i].type = kTypes[i];
    }
    Carry({0, 1});
    c.m_currentWeapon = 0;
    // -1 means that no change to another weapon is waiting.
    c.m_nextWeapon = -1;
    // Eight buttons of the in-hunt interface.
    GUIControlManager* controls = GUIControlManager::GetInstance();
    // The real controls are put aside before the list is replaced. Cell i then points to control
    // i, so a button's place in the list is also its place in the string that Buttons returns.
    savedControls_ = controls->controls;
    controls->controls.assign(8, GUIControl{});
    for (int i = 0; i < 8; ++i) GameGUI::GetInstance()->m_weaponCells[i] = i;
  }
  void TearDown() override {
    // The controls are put back and the cells set to -1, so that no cell still points to one of
    // the eight test buttons.
    GUIControlManager::GetInstance()->controls = savedControls_;
    for (int i = 0; i < 8; ++i) GameGUI::GetInstance()->m_weaponCells[i] = -1;
    cm().m_playerWeaponsCount = 0;
    cm().m_currentWeapon = -1;
    HuntLibraries::TearDown();
  }
  // Fills the carried list in the given order and marks the slots as selected. It neither clears
  // the mark on slots left out nor touches the buttons, so button states come from the library
  // alone.
  static void Carry(const std::vector<int>& slots) {
    CharactersManager& c = cm();
    c.m_playerWeaponsCount = static_cast<int>(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
      c.m_playerWeapons[i] = slots[i];
      c.m_weaponSlots[slots[i]].selected = 1;
    }
  }
  static std::vector<int> List() {
    return std::vector<int>(cm().m_playerWeapons, cm().m_playerWeapons + cm().m_playerWeaponsCount);
  }
  // Gives one digit per control, so "11100000" means that the first three are enabled.
  static std::string Buttons() {
    std::string out;
    for (const GUIControl& c : GUIControlManager::GetInstance()->controls) out += c.enabled ? '1' : '0';
    return out;
  }
  std::vector<GUIControl> savedControls_;
};

TEST_P(WeaponSlots, PropertiesGivingAndTakingSlots) {
  CharactersManager& c = cm();
  // The object stays in the Lua variable s, so the later snippets also show that it follows the
  // slot's changes instead of holding a copy.
  Lua("s = slot(4)");
  // The property gives the state by name and s:get gives its raw number, here "hidden" and 0. Two
  // objects are equal when they stand for the same slot, even if they were created by separate
  // calls.
  ExpectAll({
      {"return tostring(s), s.id, s.slot, s.state, s:get('state'), s.magazine", "WeaponSlot 4 (rifle)\trifle\t4\thidden\t0\t5"},
      {"return s.weapon == weapons.get('rifle'), s == slot(4), s == slot(3), s.current, s.available, s.nosuch",
       "true\ttrue\tfalse\tfalse\tfalse\tnil"},
      {"return slot(0).current, slot(0).available, slot(1).current", "true\ttrue\tfalse"},
      {"s.type = 1", "slot.type"},
      {"s.selected = 0", "slot.selected"},
      {"s.nosuch = 1", "slot.nosuch cannot be set (slot:fields() lists the fields)"},
      {"s:set('nosuch', 1)", "slot:set: no field \"nosuch\" (fields() lists them)"},
      {"s:get('nosuch')", "slot:get: no field \"nosuch\" (fields() lists them)"},
      {"s:take()", "slot:take: the hunter does not carry slot 4 (slot.available = true gives it)"},
  });
  EXPECT_EQ(c.m_weaponSlots[4].type, 4);

  // Given: appended with full rounds, hidden; given again, nothing changes.
  c.m_weaponSlots[4].state = 3;
  // The state was forced to 3 just before, so "hidden" shows that giving a slot resets it. The
  // rounds come from the weapon's record: 10 in all and a magazine of 5.
  EXPECT_EQ(Lua("s.available = true return s.available, s.state, s.ammo, s.loaded"), "true\thidden\t10\t5");
  EXPECT_EQ(List(), (std::vector<int>{0, 1, 4}));
  // Buttons follow the number of carried weapons, not the slot numbers: with slots 0, 1 and 4
  // carried, the first three are enabled.
  EXPECT_EQ(Buttons(), "11100000");
  // The slot is carried already, so the second giving neither refills the 3 rounds nor adds an
  // entry. s:set returns nothing, which shows as nil in the middle of the list.
  EXPECT_EQ(Lua("s.ammo = 3 s.available = 1 return s.ammo, s:set('loaded', 2), s.loaded"), "3\tnil\t2");
  EXPECT_EQ(List(), (std::vector<int>{0, 1, 4}));

  // Taking away the slot in hand picks the first one left.
  c.m_weaponSlots[0].state = 1;
  // The time and the waiting weapon get values other than their resting ones, so that the checks
  // below can see them reset.
  c.m_weaponSlots[0].fTime = 0.5f;
  c.m_nextWeapon = 4;
  EXPECT_EQ(Lua("slot(0).available = false return slot(0).available, slot(0).state, slot(0).selected"),
            "false\thidden\t0");
  EXPECT_EQ(List(), (std::vector<int>{1, 4}));
  EXPECT_EQ(c.m_currentWeapon, 1);
  EXPECT_EQ(c.m_nextWeapon, -1);
  EXPECT_EQ(c.m_weaponSlots[0].fTime, 0);
  EXPECT_EQ(Buttons(), "11000000");
  // nil counts as false here and takes the slot away too. With the last one gone, the weapon in
  // hand becomes -1.
  Lua("slot(1).available = nil slot(4).available = false");
  EXPECT_EQ(c.m_currentWeapon, -1);
  EXPECT_EQ(c.m_playerWeaponsCount, 0);
  // With none in hand the given slot is the one in hand, hidden; take
  // starts taking it out.
  EXPECT_EQ(Lua("slot(3).available = true slot(3):take() return slot(3).current, slot(3).action"), "true\t4");
  EXPECT_EQ(c.m_currentWeapon, 3);

  // A list of eight takes no ninth (the same slot twice fills it).
  Carry({3, 3, 0, 1, 2, 5, 6, 7});
  EXPECT_EQ(Lua("slot(4).available = true"), "slot.available: the hunter carries 8 weapons already");
  // Taking slot 2 away makes room, and slot 4 goes to the end of the list. The snippet returns
  // "#{}", which is 0, so any answer other than "0" would be an error from one of the writes.
  EXPECT_EQ(Lua("slot(2).available = false slot(4).available = true return #{}"), "0");
  EXPECT_EQ(List(), (std::vector<int>{3, 3, 0, 1, 5, 6, 7, 4}));

  // Outside a hunt: not carried, not in hand; every write refused.
  LeaveHunt();
  // The raw ammo field can still be read outside a hunt, while current and available answer false
  // whatever the list holds.
  ExpectAll({
      {"return slot(3).current, slot(3).available, slot(3).state, slot(3):get('ammo')", "false\tfalse\thidden\t10"},
      {"slot(3).ammo = 1", "not in a hunt (test game.inHunt() first)"},
      {"slot(3).available = false", "not in a hunt (test game.inHunt() first)"},
      {"slot(3):take()", "not in a hunt (test game.inHunt() first)"},
      {"slot(3):reload()", "not in a hunt (test game.inHunt() first)"},
  });
  // The refused removal of slot 3 has left all eight entries in place.
  EXPECT_EQ(c.m_playerWeaponsCount, 8);
}

TEST_P(WeaponSlots, ReloadFireAndHideInHand) {
  CharactersManager& c = cm();
  WeaponSlot& pistol = c.m_weaponSlots[0];
  pistol.state = 1;
  pistol.ammo = 10;
  pistol.loaded = 5;
  hunter.health = 100;
  // The pistol's magazine is full with 5 of 5, so it has nothing to reload. Slot 1 is carried but
  // not in hand, so it can neither reload nor fire.
  ExpectAll({
      {"return slot(0):reload(), slot(1):reload(), slot(1):fire()", "false\tfalse\tfalse"},
  });
  pistol.loaded = 2;
  EXPECT_EQ(Lua("return slot(0):reload()"), "true");
  // Starting a reload empties the loaded count at once, from 2 to 0.
  EXPECT_EQ(pistol.loaded, 0);
  pistol.loaded = 2;
  // The same 2 rounds of 5 would allow a reload, but a weapon in state 0, hidden, does not start
  // one.
  pistol.state = 0;
  EXPECT_EQ(Lua("return slot(0):reload()"), "false");
  // A running cooldown: no shot, the count stays.
  pistol.state = 1;
  pistol.cooldown = 1;
  Game::GetInstance()->m_shotsMade = 4;
  EXPECT_EQ(Lua("return slot(0):fire()"), "false");
  EXPECT_EQ(Game::GetInstance()->m_shotsMade, 4);
  // Hiding a slot that is not in hand leaves the action of the one in hand at -1; hiding the
  // pistol itself starts action 5.
  EXPECT_EQ(Lua("slot(1):hide() return slot(0).action"), "-1");
  EXPECT_EQ(Lua("slot(0):hide() return slot(0).action"), "5");
  // Taking out another carried slot puts the one in hand away first.
  EXPECT_EQ(Lua("slot(1):take() return slot(0).action, hunt.get('nextWeapon')"), "5\t1");
}

// A weapon whose model cannot be loaded (the world has no files) leaves the
// records and the list as they were.
TEST_P(WeaponSlots, AWeaponWithoutAModelChangesNothing) {
  CharactersManager& c = cm();
  CharacterInfo& rifle = c.m_characterInfos[4];
  // Without a model index, giving the slot has to load the model. The animation count and sounds
  // get known values first, so a load that fails halfway would show in the checks below.
  rifle.modelIndex = -1;
  rifle.aniCount = 2;
  rifle.animSound[0] = 0;
  rifle.animSound[1] = 1;
  // The lambda limits the capture of stderr to this one call, so messages from the checks that
  // follow are not swallowed.
  const std::string got = [&] {
    vktest::StderrCapture quiet;
    return Lua("slot(4).available = true");
  }();
  EXPECT_EQ(got, "slot.available: the model of slot 4's weapon cannot be loaded");
  EXPECT_EQ(List(), (std::vector<int>{0, 1}));
  EXPECT_EQ(c.m_weaponSlots[4].selected, 0);
  EXPECT_EQ(rifle.animSound[0], 0);
  EXPECT_EQ(rifle.animSound[1], 1);
  EXPECT_EQ(rifle.aniCount, 2);
  // Carry leaves the buttons alone, so all of them being off shows that the failed giving did not
  // update the interface either.
  EXPECT_EQ(Buttons(), "00000000");
}

// The derived fixture is a test suite of its own and needs its own instantiation; the one for the
// base class does not cover its tests.
INSTANTIATE_TEST_SUITE_P(Games, WeaponSlots, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

INSTANTIATE_TEST_SUITE_P(Games, HuntLibraries, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
