// The player library in a hunt on the flat world, both games: the answers
// outside a hunt, the hunter's place, heading and health with their
// checks, the overrides with their ranges and their undo, the credits'
// limits, the weapon slots, how he died, and the three exits with each of
// their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Core/Application.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/ProfileManager.h"
#include "Port/Content/Content.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/ScriptWorld.h"

namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

// Every test here runs once for each game. The library works on process-wide objects (the game,
// the profile, the interface, the characters), so the fixture puts them in a known state before a
// test and gives back what a test may have changed after it.
class PlayerLibrary : public scripttest::ScriptConsoleWorld {
 protected:
  void BeforeScripts() override { Content::BuildBuiltins(); }
  // The base sets up the world first, and the profile is copied after that. Zero resupplies, no
  // timer and exit state 0 mean that a refusal seen in a test comes from what that test has set.
  void SetUp() override {
    ScriptConsoleWorld::SetUp();
    savedProfile_ = Profile();
    gui().m_resupplies = 0;
    g_survivalMode = false;
    Game::GetInstance()->m_relocateTimer = 0;
    Game::GetInstance()->relocateTargetSet = false;
    hunter.exitState = 0;
    hunter.killer = 0;
  }
  // The stage and the hunter's pointer go back before the base's own teardown, since the first
  // test leaves the menu stage and a null hunter behind.
  void TearDown() override {
    Game::GetInstance()->currentStage = kGameStageGame;
    Game::GetInstance()->player = &hunter;
    Profile() = savedProfile_;
    g_survivalMode = false;
    cm().m_supplyInProgress = 0;
    ScriptConsoleWorld::TearDown();
  }
  // A reference, so a test writes the live profile and TearDown can assign the saved copy over it.
  static PlayerProfile& Profile() { return ProfileManager::GetInstance()->playerProfile; }
  static GameGUI& gui() { return *GameGUI::GetInstance(); }
  // The cases run in order on the same hunter, so a row may rest on the one before it. Several
  // returned values are compared as one text parted by tabs, a raised error as its message.
  void ExpectAll(const Cases& cases) {
    for (const auto& [code, expected] : cases) EXPECT_EQ(Lua(code), expected) << code;
  }
  PlayerProfile savedProfile_{};
};

constexpr const char* kNotInHunt = "not in a hunt (test game.inHunt() first)";

TEST_P(PlayerLibrary, OutsideAHuntEachFunctionAnswersItsWay) {
  // The stage alone ends the hunt here: the hunter is still set, and a missing hunter is tried at
  // the end.
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  // select('#', ...) counts the values returned, which tells a function that returns nothing from
  // one that returns nil.
  const std::string none = "0";
  Cases cases = {
      {"return player.exists(), player.alive(), player.weapon()", "false\tfalse\t-1"},
      {"return player.ammo(), player.scanned(), player.slot()", "nil\tnil\tnil"},
      {"return #player.weapons(), type(player.slot(3)), player.maxHealth(), player.speed(), player.gravity()",
       "0\tuserdata\t128.0\t1.0\t3000.0"},
      {"return math.type(player.credits()), type(player.fields()), player.eyeHeight()", "integer\ttable\t256.0"},
      {"return select('#', player.get('nosuchfield'))", none},
  };
  // The functions that read the hunter's state return no value and raise nothing, so a script may
  // call them in a menu.
  for (const char* f : {"pos", "yaw", "pitch", "forward", "health", "aim", "eye", "velocity", "swimming",
                        "underwater", "inWater", "scoped", "breath", "killer", "evacuating", "relocating"}) {
    cases.push_back({std::string("return select('#', player.") + f + "())", none});
  }
  // The functions that act on him raise instead. player.setPos(1, 2) has a z above 0, outside the
  // map, and still gets this message: the hunt is tested before the ranges.
  for (const char* call : {"player.setPos(1, 2)", "player.teleport(1, -2)", "player.setYaw(1)", "player.setPitch(1)",
                           "player.setHealth(5)", "player.camouflage()", "player.scent(true)", "player.setWeapon(1)",
                           "player.kick(1)", "player.jump()", "player.evacuate()", "player.relocate(1, -2)",
                           "player.resupply()", "player.set('health', 1)"}) {
    cases.push_back({call, kNotInHunt});
  }
  ExpectAll(cases);
  // These read their number first.
  for (const char* f : {"setYaw", "setPitch", "kick"}) {
    // We are still in the menu, so the complaint about the number shows that these three read
    // their argument before they test the hunt.
    EXPECT_NE(Lua(std::string("player.") + f + "('x')").find("number expected"), std::string::npos) << f;
  }
  Game::GetInstance()->currentStage = kGameStageGame;
  Game::GetInstance()->player = nullptr;
  EXPECT_EQ(Lua("return player.exists(), select('#', player.pos())"), "false\t0") << "no hunter, no hunt";
}

TEST_P(PlayerLibrary, PlaceHeadingAndHealthWithTheirChecks) {
  // Places outside the map are refused, pitch and health are limited instead. Headings wrap: 725 -
  // 2 * 360 = 5 and -765 + 3 * 360 = 315. 1e39 is beyond a float and so unusable, while 300000
  // fits one and fails the range. The health rows build on each other: a maximum of 300 caps 500
  // at 300, lowering it to 50 pulls a health of 100 down to 50, and player.set meets the same cap.
  ExpectAll({
      {"player.setPos(1000, 500, -1000) return player.pos()", "1000.0\t500.0\t-1000.0"},
      {"player.teleport(2000, -3000) return player.pos()", "2000.0\t640.0\t-3000.0"},
      {"player.setPos(4000, -5000) return player.pos()", "4000.0\t640.0\t-5000.0"},
      {"player.setPos(-1, 0, -5)", "player.setPos: -1 is outside the map (x 0 to 262144, z -262144 to 0)"},
      {"player.teleport(5, 1)", "player.teleport: 1 is outside the map (x 0 to 262144, z -262144 to 0)"},
      {"player.setPos(0/0, 0, -5)", "player.setPos: nan is not a usable number"},
      {"player.setPos(5, math.huge, -5)", "player.setPos: inf is not a usable number"},
      {"player.setYaw(725) return player.yaw()", "5.0"},
      {"player.setYaw(-90) return player.yaw()", "270.0"},
      {"player.setYaw(0/0)", "player.setYaw: nan is not a usable number"},
      // A heading of any size is reduced by a turn before it becomes a float.
      {"player.setYaw(1e300) local y = player.yaw() return y >= 0 and y < 360", "true"},
      {"player.setYaw(-720 - 45) return player.yaw()", "315.0"},
      {"player.setYaw(0/0)", "player.setYaw: nan is not a usable number"},
      {"player.setPos(5, 300000, -5)", "player.setPos: 300000 is outside -262144..262144"},
      {"player.setPos(5, 1e39, -5)", "player.setPos: 1e+39 is not a usable number"},
      {"player.kick(-1e300)", "player.kick: -1e+300 is not a usable number"},
      {"player.setPitch(120) return player.pitch()", "89.0"},
      {"player.setPitch(-120) return player.pitch()", "-89.0"},
      {"player.setPitch(-1/0)", "player.setPitch: -inf is not a usable number"},
      {"player.kick(0/0)", "player.kick: nan is not a usable number"},
      {"player.jump(1/0)", "player.jump: inf is not a usable number"},
      {"player.setYaw(90) local x, z = player.forward() return math.floor(x + 0.5), math.floor(z + 0.5)", "1\t0"},
      {"player.setHealth(0)", "player.setHealth: use a value above 0 (the hunter dies only by the game's own causes)"},
      {"player.setHealth(0/0)", "player.setHealth: nan is not a usable number"},
      {"player.setHealth(500) return player.health()", "128.0"},
      {"player.maxHealth(300) player.setHealth(500) return player.health()", "300.0"},
      {"player.setHealth(100) return player.maxHealth(50), player.health()", "50.0\t50.0"},
      {"player.set('health', 1000) return player.health()", "50.0"},
      {"return player.maxHealth(nil)", "128.0"},
      {"return player.maxHealth(0)", "player.maxHealth: 0 is outside 1..100000"},
      {"return player.speed(25)", "player.speed: 25 is outside 0..20"},
      {"return player.speed(1e300)", "player.speed: 1e+300 is not a usable number"},
      {"return player.speed(2), player.speed(nil), player.runScale(3), player.jumpPower(0)", "2.0\t1.0\t3.0\t0.0"},
      {"return player.gravity(0), player.regenRate(9), player.drownRate(nil), player.fogRate(10001)",
       "player.fogRate: 10001 is outside 0..10000"},
      {"return player.get('nosuch')", "player.get: no field \"nosuch\" (fields() lists them)"},
      {"return player.set('nosuch', 1)", "player.set: no field \"nosuch\" (fields() lists them)"},
  });
  // NaN compares false with both ends of a range, so a check for "below or above" alone would let
  // it pass.
  EXPECT_EQ(Lua("return player.speed(0/0)"), "player.speed: nan is not a usable number");
  // Being under water leaves the eye height at the 256 it had in the menu.
  hunter.underwater = 1;
  EXPECT_EQ(Lua("return player.eyeHeight()"), "256.0");
  // The rows above left the jump power at 0; nil puts it back to 1, and the speed of 800 below is
  // the one for that factor.
  ASSERT_EQ(Lua("return player.jumpPower(nil)"), "1.0");
  // 640 is the height teleport gave on this flat ground. The jump also lifts him by one unit, to
  // 641.
  hunter.y = 640;
  EXPECT_EQ(Lua("player.jump() return player.velocity()"), "0.0\t0.0\t800.0");
  EXPECT_FLOAT_EQ(hunter.y, 641);
}

TEST_P(PlayerLibrary, CreditsStayWithinTheirLimitsAndOverridesGoAtTheStop) {
  // The sum is held between 0 and 999999999. From 3, taking 5 gives 0 and not -2. At the upper
  // limit, adding math.maxinteger would overflow a 64-bit sum and turn it negative, yet the
  // credits have to stay at the limit; taking 999999998 then leaves 1.
  Profile().score = 3;
  ExpectAll({{"return player.addCredits(-5)", "0"},
             {"return player.addCredits(2000000000)", "999999999"},
             {"return player.addCredits(math.mininteger)", "0"},
             {"return player.addCredits(1 << 62)", "999999999"},
             {"return player.addCredits(math.maxinteger)", "999999999"},
             {"return player.addCredits(-999999998)", "1"},
             {"return player.addCredits(0.5)", "player.addCredits: 0.5 is not a whole number"}});
  ASSERT_EQ(Lua("player.speed(2) player.gravity(10) player.eyeHeight(100) player.maxHealth(500) player.fogRate(1)"), "");
  // Shows that an override is in force before the stop, without which the values checked after it
  // would prove nothing.
  EXPECT_FLOAT_EQ(Data::GetOverrides().maxHealth, 500);
  Application::Create();
  vktest::StderrCapture capture;
  Scripts::Stop();
  // Taken before the application is destroyed, so the text holds what was written up to the end of
  // the stop.
  const std::string said = capture.Take();
  Application::Destroy();
  scripttest::StartQuietly();
  // Read after the scripts have started again. Speed is a factor, so its neutral value is 1. The
  // others use -1 for "not overridden", because 0 is a value a script may set, as with
  // player.gravity(0).
  const Data::Overrides& o = Data::GetOverrides();
  EXPECT_EQ(o.speed, 1);
  EXPECT_EQ(o.gravity, -1);
  EXPECT_EQ(o.eyeHeight, -1);
  EXPECT_EQ(o.maxHealth, -1);
  EXPECT_EQ(o.fogRate, -1);
  EXPECT_NE(said.find("script change(s) of the game's definitions undone"), std::string::npos) << said;
}

TEST_P(PlayerLibrary, WeaponSlotsAndTheCauseOfDeath) {
  CharactersManager& c = cm();
  // The list holds slot numbers: he carries slots 1 and 3. The current weapon is a slot number
  // too, not a place in this list, where 1 would mean slot 3.
  c.m_playerWeapons[0] = 1;
  c.m_playerWeapons[1] = 3;
  c.m_playerWeaponsCount = 2;
  c.m_currentWeapon = 1;
  c.m_weaponSlots[1].ammo = 10;
  c.m_weaponSlots[1].loaded = 5;
  // A slot he lacks and a number outside 0 to 7 both give nil from ammo, but slot and setWeapon
  // raise for the latter. Slot 5 exists, so setWeapon refuses it for another reason: it is not
  // carried. Two handles of one slot compare equal.
  ExpectAll({
      {"return player.weapon(), player.ammo()", "1\t10\t5"},
      {"return player.ammo(6), player.ammo(-1), player.ammo(8)", "nil\tnil\tnil"},
      {"local w = player.weapons() return #w, w[1] == player.slot(1), w[2] == player.slot(3)", "2\ttrue\ttrue"},
      {"return player.slot(8)", "weapon slot 8 is not 0-7"},
      {"return player.setWeapon(-1)", "weapon slot -1 is not 0-7"},
      {"return player.setWeapon(5)", "player.setWeapon: the hunter does not carry slot 5"},
      {"return player.slot() == player.slot(1)", "true"},
  });
  c.m_playerWeaponsCount = 0;
  c.m_currentWeapon = -1;
  EXPECT_EQ(Lua("return player.slot(), player.weapon()"), "nil\t-1");

  // The health is looked at first: while he lives, the number in killer means nothing.
  EXPECT_EQ(Lua("return select('#', player.killer())"), "0") << "he lives";
  hunter.health = 0;
  // Negative numbers are causes without a creature, so the second value is nil.
  hunter.killer = -1;
  EXPECT_EQ(Lua("return player.killer()"), "drowning\tnil");
  hunter.killer = -2;
  EXPECT_EQ(Lua("return player.killer()"), "fog\tnil");
  // No species has this number, and the function returns nothing at all instead of a made-up name.
  hunter.killer = 300;
  EXPECT_EQ(Lua("return select('#', player.killer())"), "0");
  // A creature's kill takes two fields: killer holds the species, which gives the name, and body
  // the index of the creature itself.
  const int killer = Index(Living(species.predator, Ahead(1000)));
  hunter.killer = species.predator;
  hunter.body = killer;
  EXPECT_EQ(Lua("local s, c = player.killer() return type(s), c ~= nil and c.index"), "string\t" + std::to_string(killer));
  // An index past the creatures gives nil for the creature and raises no error.
  hunter.body = 5000;
  EXPECT_EQ(Lua("local s, c = player.killer() return c"), "nil");
  EXPECT_EQ(Lua("return player.alive()"), "false");
}

TEST_P(PlayerLibrary, EvacuationRefusesInOrderThenStarts) {
  // Each case brings about one refusal. The lambdas capture nothing, so they convert to plain
  // function pointers.
  struct Case {
    void (*set)(Player&);
    const char* reason;
  };
  const Case cases[] = {
      {[](Player& p) { p.health = 0; }, "dead"},
      {[](Player& p) { p.trophyRoom = 1; }, "the trophy room"},
      {[](Player&) { g_survivalMode = true; }, "Survive mode"},
      {[](Player& p) { p.exitState = 2; }, "already leaving"},
      {[](Player& p) { p.observer = 1; }, "observer mode"},
  };
  for (const Case& c : cases) {
    c.set(hunter);
    EXPECT_EQ(Lua("return player.evacuate()"), std::string("false\t") + c.reason);
    // Every field a case may have changed goes back, or its refusal could hide the next one's.
    hunter.health = 128;
    hunter.trophyRoom = hunter.observer = 0;
    hunter.exitState = 0;
    g_survivalMode = false;
  }
  // The handler cancels this one kind of request and is removed before the chunk returns; left in
  // place, it would refuse the evacuation below as well.
  EXPECT_EQ(Lua("local id = events.on('request', function(e) e.cancelled = (e.kind == 'evacuation') end) "
                "local a, b = player.evacuate() events.off(id) return a, b"),
            "false\trefused by a mod");
  // Starting from a paused game with its menu open shows that an accepted evacuation also resumes
  // the hunt and closes the menu.
  g_gamePaused = true;
  gui().m_event = GameGUIState_GameMenu;
  EXPECT_EQ(Lua("return player.evacuate(), player.evacuating()"), "true\ttrue");
  // 1 marks an evacuation, 2 a relocation; either makes a further exit answer "already leaving".
  EXPECT_EQ(hunter.exitState, 1);
  EXPECT_FLOAT_EQ(hunter.exitTimer, 3.7f);
  EXPECT_FALSE(g_gamePaused);
  EXPECT_EQ(gui().m_event, GameGUIState_Hunt);
  EXPECT_EQ(Lua("return player.evacuate()"), "false\talready leaving");
}

TEST_P(PlayerLibrary, RelocationClampsItsTargetAndRefusesWhereItMust) {
  Game& game = *Game::GetInstance();
  const bool fernmoor = GetParam() == 0;
  // With none left from the start, the water, the cooldown and the unusable number still give
  // their own answers, so in the first game these are checked before the count.
  Profile().relocates = 0;
  hunter.underwater = 1;
  EXPECT_EQ(Lua("return player.relocate(0, 0)"), "false\tunder water");
  hunter.underwater = 0;
  game.m_relocateTimer = 5;
  EXPECT_EQ(Lua("return player.relocate(0, 0)"), "false\tcooling down (hunt.relocateCooldown)");
  game.m_relocateTimer = 0;
  EXPECT_EQ(Lua("return player.relocate(0/0, 0)"), "player.relocate: nan is not a usable number");
  // Only this game counts relocations; the other goes on with 0.
  if (fernmoor) {
    EXPECT_EQ(Lua("return player.relocate(0, 0)"), "false\tno relocations left (profile.relocations)");
    Profile().relocates = 2;
  }
  // A cancelled relocation returns no reason, unlike the evacuation.
  EXPECT_EQ(Lua("local id = events.on('request', function(e) e.cancelled = true end) "
                "local a, b = player.relocate(0, 0) events.off(id) return a, b"),
            "false\tnil");
  // The target is already clamped and stored although the request was cancelled. It is kept 18432
  // from each edge, so 0, 0 becomes 18432, -18432, and the far corner below 262144 - 18432 =
  // 243712.
  EXPECT_FLOAT_EQ(game.m_relocatePos[0], 18432);
  EXPECT_FLOAT_EQ(game.m_relocatePos[2], -18432);
  EXPECT_EQ(Lua("return player.relocate(262144, -262144), player.relocating()"), "true\ttrue");
  EXPECT_FLOAT_EQ(game.m_relocatePos[0], 243712);
  EXPECT_FLOAT_EQ(game.m_relocatePos[2], -243712);
  EXPECT_EQ(hunter.exitState, 2);
  if (fernmoor) {
    // One of two is used: the cancelled request cost nothing.
    EXPECT_EQ(Profile().relocates, 1);
  }
  EXPECT_EQ(Lua("return player.relocate(0, 0)"), "false\talready leaving");
}

TEST_P(PlayerLibrary, ResupplyTellsAModsRefusalFromItsOwn) {
  // No resupply is left either, so this answer shows which of the two is checked first.
  cm().m_supplyInProgress = 1;
  EXPECT_EQ(Lua("return player.resupply()"), "false\ta resupply is under way");
  cm().m_supplyInProgress = 0;
  EXPECT_EQ(Lua("return player.resupply()"), "false\tno resupplies left (hunt.resupplies)");
  gui().m_resupplies = 2;
  hunter.observer = 1;
  EXPECT_EQ(Lua("return player.resupply()"), "false\tnot in a normal hunt");
  hunter.observer = 0;
  hunter.exitState = 1;
  EXPECT_EQ(Lua("return player.resupply()"), "false\talready leaving");
  hunter.exitState = 0;
  EXPECT_EQ(Lua("local id = events.on('request', function(e) e.cancelled = true end) "
                "local a, b = player.resupply() events.off(id) return a, b"),
            "false\trefused by a mod");
  // The count goes down only when a resupply starts, not when a mod cancels it.
  EXPECT_EQ(gui().m_resupplies, 2);
  EXPECT_EQ(Lua("return player.resupply()"), "true");
  EXPECT_EQ(gui().m_resupplies, 1);
  // The accepted call set the supply in progress itself; TearDown clears it for the next test.
  EXPECT_EQ(Lua("return player.resupply()"), "false\ta resupply is under way");
}

INSTANTIATE_TEST_SUITE_P(Games, PlayerLibrary, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
