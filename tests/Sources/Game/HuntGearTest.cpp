// The hunter's gear in a hunt: the weapon slots' state machine and firing,
// the shot's traces, damage and kill scoring, the drop ship and the supply
// drop, and the animal call with the creatures' hearing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/ModelManager.h"
#include "Core/Random.h"
#include "Core/SoundManager.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Port/Audio/Audio.h"
#include "Port/Bridge/BridgeServices.h"
#include "Port/Content/Content.h"
#include "Port/Data/Numbers.h"
#include "Support/GameChoice.h"
#include "Support/SampleData.h"
#include "Support/ScriptHandlers.h"
#include "Support/TestSupport.h"

namespace {

// A hunt without a map: the hunter at a fixed place, every weapon type
// with animations of known lengths, the frame time a tenth of a second.
class HuntGear : public ::testing::Test {
 protected:
  // SetUp selects the game through this, so a derived fixture that returns its test parameter runs
  // the same setup for either game.
  virtual int GameIndex() const { return 0; }
  void SetUp() override {
    VKTEST_USE_GAME(GameIndex());
    BalanceManager_Init();
    cm = CharactersManager::GetInstance();
    cm->InitCharacterInfos();
    // The managers are singletons that outlive a test, so whatever an earlier test left in them
    // has to be cleared here. Creature slots count only below m_charactersCount, and zero retires
    // them all at once.
    cm->m_charactersCount = 0;
    game = Game::GetInstance();
    // The pointer leads into the fixture object, which dies with the test. TearDown must set it
    // back to null.
    game->player = &hunter;
    hunter.x = 100000;
    hunter.z = -100000;
    hunter.y = 0;
    hunter.eyeHeight = 65;
    hunter.health = 128;
    hunter.radar = 1;
    // Flat dry ground at height 0 without map objects.
    Terrain* t = Terrain::GetInstance();
    std::fill(std::begin(t->m_heightMap), std::end(t->m_heightMap), std::uint8_t{0});
    std::fill(std::begin(t->m_cellFlags), std::end(t->m_cellFlags), std::uint8_t{0});
    // A cell holds an index into the map's object list, so 0 would put the first object on each
    // cell. 255 is the value for an empty one.
    std::fill(std::begin(t->m_objectMap), std::end(t->m_objectMap), std::uint8_t{255});
    g_survivalMode = false;
    g_gamePaused = false;
    g_gameTimeStep = 0.1f;
    // The call variant is derived from this clock, and the HuntCall tests work out their expected
    // variants from a start at 1000.
    g_gameTime = 1000;
    for (int s = 0; s < 8; ++s) {
      // Slots 0 to 5 hold the weapon type of the same number, so Slot(4) and m_characterInfos[4]
      // describe one weapon. Slots 6 and 7 break the pattern with types 34 and 41, so their data
      // must be looked up through the slot's type.
      cm->InitWeaponSlot(s, s < 6 ? s : s == 6 ? 34 : 41);
      cm->m_weaponSlots[s].selected = 0;
      CharacterInfo& w = cm->m_characterInfos[cm->m_weaponSlots[s].type];
      for (int a = 0; a < 4; ++a) {
        // Six frames at 10 per second span five intervals, which gives the length of 0.5 s. With
        // the 0.1 s step, an animation standing at 0.45 ends in the next frame and one at 0.2 goes
        // on.
        w.animations[a].kps = 10;
        w.animations[a].frameCount = 6;
        w.animations[a].length = 0.5f;
      }
      w.pellets = 1;
      // The shot tests count with these round values: one pellet takes 10 health, a full weapon
      // has 10 rounds and a magazine holds 2 of them.
      w.power = 10;
      w.precision = 1;
      w.loudness = 1;
      w.rate = 0;
      w.ammo = 10;
      w.magazine = 2;
    }
    cm->m_weaponSlots[0].selected = 1;
    cm->m_currentWeapon = 0;
    // ResetWeapons fills the slots from the weapon data and takes the last selected slot in hand.
    // It has to run after the ammo, magazine and selected values above are written.
    cm->ResetWeapons();
    cm->m_playerWeaponsCount = 0;
    cm->m_licensedSpeciesCount = 0;
    cm->m_shipTasksCount = 0;
    game->trophyCount = 0;
    game->credits = 0;
    game->m_statistics = {};
    game->m_shotsMade = game->m_shotsHit = game->m_dinosFlags = 0;
  }
  void TearDown() override {
    if (cm == nullptr) return;  // skipped in a process of the other game: nothing was set up
    game->player = nullptr;
    g_gameTimeStep = 0;
    g_gameTime = 0;
    cm->m_charactersCount = 0;
    cm->m_currentWeapon = -1;
  }

  // A creature slot of the type, alive and calm, at the place.
  int AddCreature(int type, Math::Vector3 at, float health = 100) {
    // Appends at the end of the used slots and returns the index, which the tests keep as the
    // creature's handle. Health 0 makes a body instead of a living creature. The whole slot is
    // reset first, so no fear, wound or walk target survives from an earlier creature.
    const int i = cm->m_charactersCount++;
    Character& c = cm->m_characters[i];
    c = Character{};
    c.cType = type;
    c.inUse = true;
    c.pos = at;
    c.scale = 1;
    c.health = health;
    return i;
  }

  WeaponSlot& Slot(int s) { return cm->m_weaponSlots[s]; }

  // Stays null until SetUp has passed the game check, and TearDown tells a skipped test by that.
  CharactersManager* cm = nullptr;
  Game* game = nullptr;
  Player hunter;
};

// ---- weapon slots ----

TEST_F(HuntGear, EveryWeaponStateTransition) {
  // One row is a slot's condition before a single AnimateWeapon call and what it must be
  // afterwards. The states are 0 hidden, 1 ready, 2 firing, 3 reloading, 4 taking out and 5
  // putting away. The actions use the same numbers for what is asked for, with -1 for nothing.
  struct Case {
    const char* what;
    int slot, state, action;
    float fTime, cooldown;
    int ammo, loaded;
    // The slot that is to come out once the one in hand is hidden, or -1 for none.
    int next;  // m_nextWeapon
    int wantSlot, wantState, wantPhase, wantLoaded;
  };
  const Case cases[] = {
      {"hidden, take out", 0, 0, 4, 0, 0, 5, 2, -1, 0, 4, 0, 2},
      {"hidden, nothing asked", 0, 0, -1, 0, 0, 5, 2, -1, 0, 0, 1, 2},
      {"taking out ends", 0, 4, -1, 0.45f, 0, 5, 2, -1, 0, 1, 1, 2},
      {"taking out goes on", 0, 4, -1, 0.2f, 0, 5, 2, -1, 0, 4, 0, 2},
      {"ready, fire", 0, 1, 2, 0, 0.5f, 5, 2, -1, 0, 2, 1, 2},
      {"firing ends", 0, 2, -1, 0.45f, 0, 5, 2, -1, 0, 1, 1, 2},
      {"firing ends, fired again", 0, 2, 2, 0.45f, 0.5f, 5, 2, -1, 0, 2, 1, 2},
      {"firing goes on", 0, 2, 2, 0.1f, 0.5f, 5, 2, -1, 0, 2, 1, 2},
      {"ready and empty reloads", 1, 1, -1, 0, 0, 3, 0, -1, 1, 3, 3, 2},
      {"reload of the last round", 1, 1, -1, 0, 0, 1, 0, -1, 1, 3, 3, 1},
      {"firing and empty cuts to the reload", 1, 2, -1, 0.1f, 0, 3, 0, -1, 1, 3, 3, 2},
      {"no reload during the cooldown", 1, 1, -1, 0, 0.5f, 3, 0, -1, 1, 1, 1, 0},
      {"crossbow reloads at once", 3, 1, -1, 0, 0, 3, 0, -1, 3, 1, 1, 2},
      {"sniper rifle reloads at once", 5, 2, -1, 0.1f, 0, 3, 0, -1, 5, 1, 1, 2},
      {"nothing left to load", 1, 1, -1, 0, 0, 0, 0, -1, 1, 1, 1, 0},
      {"reloading ends", 1, 3, -1, 0.45f, 0, 3, 2, -1, 1, 1, 1, 2},
      {"ready, put away at once", 0, 1, 5, 0, 0, 5, 2, -1, 0, 5, 2, 2},
      {"reloading finishes before putting away", 1, 3, 5, 0.2f, 0, 3, 2, -1, 1, 3, 3, 2},
      {"reloading ends, put away", 1, 3, 5, 0.45f, 0, 3, 2, -1, 1, 5, 2, 2},
      {"put away", 0, 5, -1, 0.45f, 0, 5, 2, -1, 0, 0, 2, 2},
      {"put away, the next comes out", 0, 5, -1, 0.45f, 0, 5, 2, 4, 4, 4, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Run again for each row, because a row leaves its slot, the one in hand and the rounds
    // changed in the shared manager.
    SetUp();
    cm->m_currentWeapon = c.slot;
    cm->m_nextWeapon = c.next;
    WeaponSlot& w = Slot(c.slot);
    w.state = c.state;
    w.action = c.action;
    // The start phase has to fit the state: 0 for taking out, 3 for reloading, 2 for putting away
    // and 1 for the rest. The wanted phases in the table follow the same pairing, except that a
    // slot just put away keeps phase 2.
    w.phase = c.state == 4 ? 0 : c.state == 3 ? 3 : c.state == 5 ? 2 : 1;
    w.fTime = c.fTime;
    w.cooldown = c.cooldown;
    w.ammo = c.ammo;
    w.loaded = c.loaded;
    cm->AnimateWeapon();
    ASSERT_EQ(cm->m_currentWeapon, c.wantSlot);
    const WeaponSlot& now = Slot(c.wantSlot);
    EXPECT_EQ(now.state, c.wantState);
    EXPECT_EQ(now.phase, c.wantPhase);
    EXPECT_EQ(now.loaded, c.wantLoaded);
    // A pending action waits while its animation runs.
    const bool waits = c.state == c.wantState && c.state >= 2 && c.slot == c.wantSlot && c.fTime < 0.4f;
    // Below 0.4 the 0.1 s step cannot reach the animation's end at 0.5. A put-away asked for 0.2 s
    // into a reload therefore stays pending as 5, while a shot asked for at 0.45 is taken up in
    // this call and leaves -1.
    EXPECT_EQ(now.action, waits ? c.action : -1);
    // Handing over to the next slot must also clear the request and leave the old slot hidden, or
    // the switch would start again in the next frame.
    if (c.wantSlot != c.slot) {
      EXPECT_EQ(cm->m_nextWeapon, -1);
      EXPECT_EQ(Slot(c.slot).state, 0);
    }
  }
}

TEST_F(HuntGear, FiringKeepsTheRateAndSpendsRounds) {
  cm->m_currentWeapon = 4;
  Slot(4).state = 1;
  cm->m_characterInfos[4].rate = 0.5f;
  cm->FireWeapon();
  // The cooldown is the inverse of the rate: 1 / 0.5 shots per second gives 2 seconds.
  EXPECT_FLOAT_EQ(Slot(4).cooldown, 2);
  // The ammo count includes the rounds in the magazine, so one shot lowers both numbers: 10 to 9
  // here and 2 to 1 in the loaded count.
  EXPECT_EQ(Slot(4).ammo, 9);
  EXPECT_EQ(Slot(4).loaded, 1);
  EXPECT_EQ(Slot(4).action, 2);
  EXPECT_EQ(game->m_shotsMade, 1);
  EXPECT_EQ(game->m_statistics.m_weaponShots[4], 1);
  EXPECT_FLOAT_EQ(hunter.m_camera.m_unk2C, 64) << "the rifle kicks hard";
  // 1.9 seconds later it still may not fire.
  for (int f = 0; f < 19; ++f) cm->UpdatePlayerWeapon();
  cm->FireWeapon();
  EXPECT_EQ(Slot(4).ammo, 9);
  // Two more frames bring the wait to 2.1 s. Stopping at exactly 2.0 would leave the outcome to
  // the rounding of twenty steps of 0.1.
  cm->UpdatePlayerWeapon();
  cm->UpdatePlayerWeapon();
  cm->FireWeapon();
  EXPECT_EQ(Slot(4).ammo, 8);

  // At rate 0 there is no cooldown; a slot that is not out never fires.
  cm->m_currentWeapon = 0;
  Slot(0).state = 1;
  cm->FireWeapon();
  EXPECT_EQ(Slot(0).cooldown, 0);
  EXPECT_EQ(Slot(0).ammo, 9);
  // These are the states other than ready and firing. The count stays at 9 through all four
  // attempts, and m_shotsMade stays at 3: two rifle shots and one from slot 0.
  for (int state : {0, 3, 4, 5}) {
    Slot(0).state = state;
    cm->FireWeapon();
  }
  EXPECT_EQ(Slot(0).ammo, 9);
  EXPECT_EQ(game->m_shotsMade, 3);
  EXPECT_FLOAT_EQ(hunter.m_camera.m_unk2C, 32);

  // Empty: no shot, and the slot stays ready.
  Slot(0).state = 1;
  Slot(0).action = -1;
  // With no rounds left in either count there is nothing to reload from, so the update must not
  // send the slot into the reload state.
  Slot(0).ammo = Slot(0).loaded = 0;
  cm->FireWeapon();
  cm->UpdatePlayerWeapon();
  EXPECT_EQ(game->m_shotsMade, 3);
  EXPECT_EQ(Slot(0).state, 1);
}

TEST_F(HuntGear, SwitchingHidingAndTheCamera) {
  cm->m_currentWeapon = 0;
  Slot(0).state = 1;
  cm->SelectWeapon(4);
  EXPECT_EQ(cm->m_nextWeapon, 4);
  // Five frames of 0.1 s are too few to finish the half-second hide animation and seven are
  // enough. Only when it ends does the other slot become the one in hand.
  for (int f = 0; f < 5; ++f) cm->UpdatePlayerWeapon();
  EXPECT_EQ(Slot(0).state, 5) << "it plays its hide animation first";
  EXPECT_EQ(cm->m_currentWeapon, 0);
  for (int f = 0; f < 2; ++f) cm->UpdatePlayerWeapon();
  EXPECT_EQ(cm->m_currentWeapon, 4);
  EXPECT_EQ(cm->m_nextWeapon, -1);
  EXPECT_EQ(Slot(4).state, 4);
  EXPECT_EQ(Slot(0).state, 0);

  // The slot in hand: out stays out, hidden comes out.
  cm->SelectWeapon(4);
  // Selecting the slot that is already out must leave no pending action, otherwise its take-out
  // animation would play a second time.
  EXPECT_EQ(Slot(4).action, -1);
  hunter.binoculars = 1;
  cm->UpdatePlayerWeapon();
  EXPECT_EQ(Slot(4).state, 0) << "hidden at once";
  hunter.binoculars = 0;
  // Lowering the binoculars does not bring the weapon back by itself; the slot waits for the next
  // SelectWeapon.
  for (int f = 0; f < 3; ++f) cm->UpdatePlayerWeapon();
  EXPECT_EQ(Slot(4).state, 0) << "until something asks for it";
  cm->SelectWeapon(4);
  cm->UpdatePlayerWeapon();
  EXPECT_EQ(Slot(4).state, 4);
  // The call returns the slot in hand and only records the request. The state changes in a later
  // update, which is why the action is checked here and not the state.
  EXPECT_EQ(cm->PutAwayWeapon(), 4);
  EXPECT_EQ(Slot(4).action, 5);

  // Observer mode: only the photo camera is ready; it shows the viewfinder.
  hunter.observer = 1;
  Slot(4).state = 1;
  EXPECT_FALSE(cm->IsWeaponReady());
  cm->m_currentWeapon = kPhotoCameraSlot;
  Slot(kPhotoCameraSlot).state = 1;
  EXPECT_TRUE(cm->IsWeaponReady());
  cm->UpdatePlayerWeapon();
  EXPECT_TRUE(hunter.viewfinder);
  EXPECT_FALSE(hunter.scoped);
  // Even the photo camera, ready a moment ago, does not count as ready for a dead hunter.
  hunter.health = 0;
  EXPECT_FALSE(cm->IsWeaponReady());
}

TEST_F(HuntGear, TheSwayGrowsWhileHeld) {
  cm->m_currentWeapon = 1;
  Slot(1).state = 1;
  // Steps of a whole second keep the loop short. The sway is still below 4 after 110 seconds and
  // stands at 4 after 120.
  g_gameTimeStep = 1;
  for (int f = 0; f < 110; ++f) cm->UpdatePlayerWeapon();
  EXPECT_LT(Slot(1).sway, 4);
  for (int f = 0; f < 10; ++f) cm->UpdatePlayerWeapon();
  EXPECT_FLOAT_EQ(Slot(1).sway, 4);
  // The aim wanders with the sway, so its bounds are checked while the sway is at 4. The tiny
  // addition allows for float rounding.
  EXPECT_LE(std::fabs(Slot(1).aimYaw), 0.02f + 1e-6f);
  EXPECT_LE(std::fabs(Slot(1).aimPitch), 0.01f + 1e-6f);
  g_survivalMode = true;
  cm->UpdatePlayerWeapon();
  // A single update is enough to take the sway from 4 to 0.2 in Survive; it does not shrink step
  // by step.
  EXPECT_FLOAT_EQ(Slot(1).sway, 0.2f);
  g_survivalMode = false;
}

TEST_F(HuntGear, ResetRefillsAndPicksTheLastSelectedSlot) {
  Slot(2).selected = 1;
  Slot(2).ammo = 0;
  Slot(0).state = 1;
  cm->m_currentWeapon = 0;
  cm->m_lastKillTime = 50;
  // SetUp has already selected slot 0, so two slots are selected now and the higher one must win.
  // Slot 2 is emptied beforehand to show that the reset refills it.
  cm->ResetWeapons();
  EXPECT_EQ(cm->m_currentWeapon, 2);
  EXPECT_EQ(Slot(0).state, 0);
  EXPECT_EQ(Slot(2).ammo, 10);
  EXPECT_EQ(Slot(2).loaded, 2);
  EXPECT_EQ(cm->m_lastKillTime, -100);
}

TEST_F(HuntGear, TheChosenWeaponsListRefusesWhenFull) {
  cm->m_supplyInProgress = 0;
  // The call returns the new length of the list. Taking k modulo 8 enters each slot twice, so
  // repeated weapons are accepted and the sixteen places fill up.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(cm->AddPlayerWeapon(k % 8), k + 1);
  vktest::StderrCapture capture;
  // The refused seventeenth entry returns the unchanged length. The capture begins after the
  // filling loop, so the log line found can only come from this call.
  EXPECT_EQ(cm->AddPlayerWeapon(3), 16);
  EXPECT_NE(capture.Take().find("full"), std::string::npos);
  EXPECT_EQ(cm->m_playerWeaponsCount, 16);
  EXPECT_EQ(cm->m_supplyInProgress, 0) << "nothing written past the list";
}

// ---- scoring ----

TEST_F(HuntGear, TrophiesScoreWithTheComboAndTheBonuses) {
  const int rex = 24;
  cm->m_characterInfos[rex].score = 15;
  cm->m_licensedSpecies[0] = rex;
  cm->m_licensedSpeciesCount = 1;
  // Offsets of 300 and 400 put the creature at a distance of exactly 500, the range the trophy
  // must record.
  const int a = AddCreature(rex, {hunter.x + 300, 0, hunter.z - 400}, 0);
  const int b = AddCreature(rex, {hunter.x, 0, hunter.z}, 0);
  cm->m_characters[a].scale = 1.25f;
  // Leftover values in the first trophy's companion record. Scoring has to replace them with -1
  // and 0, or a new trophy would carry an older one's data.
  game->huntTrophyCompanions[0] = TrophyCompanion{7, {1, 2, 3, 4, 5}, 2.5f};
  // The radar is on and nothing else: no bonus.
  cm->KillScoring(a);
  EXPECT_EQ(game->trophyCount, 1);
  EXPECT_EQ(game->credits, 30) << "2 x score";
  const TrophyItem& first = game->huntTrophies[0];
  EXPECT_EQ(first.ctype, rex);
  EXPECT_EQ(first.weapon, 0);
  EXPECT_EQ(first.score, 30);
  EXPECT_FLOAT_EQ(first.scale, 1.25f);
  EXPECT_FLOAT_EQ(first.range, 500);
  EXPECT_FLOAT_EQ(game->trophyNotice, 20);
  EXPECT_EQ(game->huntTrophyCompanions[0].mark, -1) << "the trophy's companion record";
  EXPECT_EQ(game->huntTrophyCompanions[0].last, 0);
  cm->KillScoring(b);
  // Each further trophy here is worth more than the one before it: 30 for the first, then 30 x 1.1
  // = 33.
  EXPECT_EQ(game->huntTrophies[1].score, 33) << "1.1 times the first";
  EXPECT_EQ(cm->m_shipTasksCount, 2);
  EXPECT_EQ(cm->m_shipTasks[0], a);
  EXPECT_EQ(cm->m_shipTasks[1], b);

  // Unlicensed, with the tranquilizer and no radar: half the points, the
  // bonuses of the balance table, and no drop ship.
  SetUp();
  const double tranq = BalanceManager_GetValue("SCORE_BONUS_TRANQUILIZER");
  const double noRadar = BalanceManager_GetValue("SCORE_BONUS_NO_RADAR");
  hunter.tranquilizer = 1;
  hunter.radar = 0;
  cm->m_characterInfos[rex].score = 15;
  cm->KillScoring(AddCreature(rex, {hunter.x, 0, hunter.z}, 0));
  // SetUp cleared the licences, so the base is 15 x 0.5 x 2 = 15. The two bonuses are percentages
  // that are added together before they multiply it, and the result is rounded up. Bonuses of 20
  // and 10, for instance, would give 15 x 1.3 = 19.5 and so 20 credits.
  EXPECT_EQ(game->credits, static_cast<int>(std::ceil(15 * 0.5f * 2 * (1 + tranq / 100 + noRadar / 100))));
  EXPECT_EQ(cm->m_shipTasksCount, 0);

  // Flyers pay credits, no trophy.
  SetUp();
  cm->m_characterInfos[9].flags = kSpeciesFlyer;
  cm->KillScoring(AddCreature(9, {hunter.x, 0, hunter.z}, 0));
  EXPECT_EQ(game->credits, 2);
  EXPECT_EQ(game->trophyCount, 0);
}

// Rules each within its range whose product passes 2^31: a kill earns the
// most credits can be, never a wrapped count, and so do the kills after it;
// in both games.
class HuntScoring : public HuntGear, public ::testing::WithParamInterface<int> {
 protected:
  int GameIndex() const override { return GetParam(); }
};

TEST_P(HuntScoring, AKillsPointsPastTheCreditsBoundAreHeldThere) {
  // A reference to the live record, not a copy, so the check after ReadRules sees the values that
  // were just read. The two multipliers are copied because they must be put back at the end.
  const Content::HuntRulesRecord& rules = Content::HuntRules();
  const float multiplier = rules.multiplier, unlicensed = rules.unlicensed;
  {
    vktest::StderrCapture quiet;
    ASSERT_TRUE(Content::ReadRules(Content::ParseJson(R"({"score": {"multiplier": 1000, "unlicensed": 1000}})"),
                                   "script", nullptr));
  }
  ASSERT_EQ(rules.multiplier, 1000.0f);
  const int huntable = HuntableFirst();
  // The product is 1000 x 1000 x 1000000 = 10^12, far beyond the 2147483648 where a 32-bit count
  // wraps.
  cm->m_characterInfos[huntable].score = 1000000;
  cm->m_characterInfos[huntable].flags = kSpeciesHuntable;
  // The first kill tests the bound on one kill's points. The next two add to credits that already
  // stand at the bound, where the sum itself could pass it.
  for (int k = 0; k < 3; ++k) {
    cm->KillScoring(AddCreature(huntable, {hunter.x, 0, hunter.z}, 0));
    EXPECT_EQ(game->credits, Data::kMostCredits) << k;
    EXPECT_EQ(game->huntTrophies[k].score, Data::kMostCredits);
  }
  // The rules belong to the process and not to the fixture, so later tests would score with the
  // huge multipliers if these stayed.
  Content::HuntRules().multiplier = multiplier;
  Content::HuntRules().unlicensed = unlicensed;
}

INSTANTIATE_TEST_SUITE_P(Games, HuntScoring, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

TEST_F(HuntGear, FullListsRefuseWithALogLine) {
  cm->m_characterInfos[20].score = 1;
  const int body = AddCreature(20, {hunter.x, 0, hunter.z}, 0);
  const Math::Vector3 supplyShip = cm->m_ship2.pos;
  vktest::StderrCapture capture;
  // KillScoring does not mind the same body again, so one creature is enough to overfill both
  // lists. 300 kills are more than the 255 places for bodies and more than the trophy list holds.
  for (int k = 0; k < 300; ++k) cm->KillScoring(body);
  const std::string log = capture.Take();
  EXPECT_EQ(game->trophyCount, Game::kHuntTrophies);
  EXPECT_EQ(cm->m_shipTasksCount, 255);
  // The supply ship's position serves as a witness: an entry written past the task list would show
  // up as a change in it.
  EXPECT_EQ(cm->m_ship2.pos.x, supplyShip.x) << "nothing written past the task list";
  EXPECT_NE(log.find("trophies is full"), std::string::npos);
  EXPECT_NE(log.find("bodies is full"), std::string::npos);
  EXPECT_GT(game->credits, 0);
}

TEST_F(HuntGear, SurviveKillsScoreByDistance) {
  g_survivalMode = true;
  game->survivalKillScore = game->survivalKills = 0;
  cm->m_characterInfos[20].score = 7;
  struct Case {
    int type;
    float distance;
    int score;
  };
  // Far kills at 20000 pay three times, close ones at 1000 twice and those at 5000 once, and all
  // of them five times over. A score of 7 thus gives 105, 70 and 35. Types 9 and 7 pay from values
  // of 10 and 5 that are not set here.
  for (const Case& c : {Case{20, 20000, 7 * 3 * 5}, Case{20, 1000, 7 * 2 * 5}, Case{20, 5000, 7 * 5},
                        Case{9, 5000, 10 * 5}, Case{7, 5000, 5 * 5}}) {
    SCOPED_TRACE(c.distance);
    const int i = AddCreature(c.type, {hunter.x, 0, hunter.z}, 0);
    // The score goes by this stored distance and not by the positions, since all these creatures
    // stand where the hunter does.
    cm->m_characters[i].cameraDistance = c.distance;
    const int before = game->survivalKillScore;
    cm->KillScoring(i);
    EXPECT_EQ(game->survivalKillScore - before, c.score);
  }
  EXPECT_EQ(game->survivalKills, 5);
  EXPECT_EQ(cm->m_shipTasksCount, 0);
  g_survivalMode = false;
}

// ---- noise and calls ----

TEST_F(HuntGear, NoiseAlertsWithinItsRadius) {
  Math::Vector3 at{hunter.x, 0, hunter.z};
  // The noise reaches 14592, so 14000 lies inside and 15000 outside. The remaining creatures test
  // a distance of zero, a body and a species with a rule of its own.
  const int nearBy = AddCreature(20, {at.x + 14000, 0, at.z});
  const int far = AddCreature(20, {at.x + 15000, 0, at.z});
  const int next = AddCreature(20, {at.x, 0, at.z});
  const int body = AddCreature(20, {at.x + 100, 0, at.z}, 0);
  const int rex = AddCreature(24, {at.x + 100, 0, at.z});
  cm->m_characters[rex].noFind = 3;
  cm->HearNoise(&at, 14592);
  EXPECT_EQ(cm->m_characters[nearBy].state, 2);
  // Fear is 10 plus one for each 256 units left to the edge of the noise. At 14000 that is 592 /
  // 256 = 2.3125 more; at the source it is 14592 / 256 = 57 more, which makes the 67 below.
  EXPECT_NEAR(cm->m_characters[nearBy].afraid, 10 + 592.0f / 256, 1e-3f);
  EXPECT_EQ(cm->m_characters[far].state, 0);
  EXPECT_NEAR(cm->m_characters[next].afraid, 67, 1e-3f);
  EXPECT_EQ(cm->m_characters[body].state, 0);
  EXPECT_EQ(cm->m_characters[rex].state, 2);
  EXPECT_EQ(cm->m_characters[rex].afraid, 0) << "the Tyrannosaurus is only alerted";
  EXPECT_EQ(cm->m_characters[rex].noFind, 3);
}

TEST_F(HuntGear, TheCallDrawsCalmCreaturesAndHasACooldown) {
  cm->m_licensedSpecies[0] = 20;
  cm->m_licensedSpeciesCount = 1;
  cm->ResetCall();
  // Calls are numbered from the first huntable species, and the licensed type 20 is the fifth of
  // them, hence 4.
  EXPECT_EQ(cm->m_currentCall, 4);
  // The call's reach lies between this creature at 34000 and the next at 34100. The other two
  // stand close by and must stay for other reasons: one is already afraid and one is of another
  // species.
  const int inReach = AddCreature(20, {hunter.x + 34000, 0, hunter.z});
  const int outOfReach = AddCreature(20, {hunter.x - 34100, 0, hunter.z});
  const int alarmed = AddCreature(20, {hunter.x + 1000, 0, hunter.z});
  cm->m_characters[alarmed].afraid = 5;
  const int other = AddCreature(21, {hunter.x + 1000, 0, hunter.z});
  // Calls on many seeds: each time the calm creature in reach walks to
  // the hunter and the others stay; about three calls in four it answers,
  // after 2 to 4 s, and otherwise it comes silently.
  const Character& c = cm->m_characters[inReach];
  int answered = 0, silent = 0;
  for (std::uint32_t k = 1; k <= 40; ++k) {
    // Seeds spread over the whole range: the source's first draw after a
    // small seed is small too.
    const std::uint32_t seed = 0x9E3779B9u * k;
    SCOPED_TRACE(seed);
    // The reset also ends the cooldown of the previous round's call, without which UseDecoy would
    // do nothing from the second seed on.
    cm->ResetCall();
    for (int k : {inReach, outOfReach, alarmed, other}) cm->m_characters[k].tgx = cm->m_characters[k].tgz = 0;
    Random_Seed(seed);
    cm->UseDecoy();
    EXPECT_FLOAT_EQ(cm->m_callTimer, 3);
    // The creature walks to a point near the hunter, up to 1800 away on each axis. With the hunter
    // at 100000 this can never be the 0 set above, so 0 proves that a creature was left alone.
    EXPECT_LE(std::fabs(c.tgx - hunter.x), 1800);
    EXPECT_LE(std::fabs(c.tgz - hunter.z), 1800);
    EXPECT_EQ(cm->m_characters[outOfReach].tgx, 0);
    EXPECT_EQ(cm->m_characters[alarmed].tgx, 0);
    EXPECT_EQ(cm->m_characters[other].tgx, 0);
    if (cm->m_callAnswerCharacter == inReach) {
      ++answered;
      EXPECT_GE(cm->m_callAnswerTimer, 2);
      EXPECT_LE(cm->m_callAnswerTimer, 4);
    } else {
      EXPECT_EQ(cm->m_callAnswerCharacter, -1);
      EXPECT_EQ(cm->m_callAnswerTimer, 0);
      ++silent;
    }
  }
  // Three in four of 40 calls would be 30, and the bounds leave eight to each side. The seeds are
  // fixed, so the count is the same on each run.
  EXPECT_GE(answered, 22) << "about three in four answer";
  EXPECT_LE(answered, 38);
  EXPECT_GE(silent, 2) << "and some come silently";

  // 2.9 seconds later nothing happens; 3.1 seconds later it calls again.
  for (int f = 0; f < 29; ++f) cm->UpdateCall();
  // The loop's last call started the 3 s cooldown and 29 frames leave 0.1 s of it. The target is
  // zeroed so that a refused call shows as an unchanged 0. The two updates after it make 3.1 s.
  cm->m_characters[inReach].tgx = 0;
  cm->UseDecoy();
  EXPECT_EQ(cm->m_characters[inReach].tgx, 0);
  cm->UpdateCall();
  cm->UpdateCall();
  cm->UseDecoy();
  EXPECT_NE(cm->m_characters[inReach].tgx, 0);

  // A dangerous call scares the small creatures.
  for (int f = 0; f < 31; ++f) cm->UpdateCall();
  cm->m_characterInfos[20].flags = kSpeciesHuntable | kSpeciesDangerous;
  const int small = AddCreature(8, {hunter.x + 500, 0, hunter.z});
  cm->UseDecoy();
  EXPECT_EQ(cm->m_characters[small].state, 2);
  EXPECT_GE(cm->m_characters[small].afraid, 10);
  EXPECT_LE(cm->m_characters[small].afraid, 15);

  // Under water the call does nothing.
  for (int f = 0; f < 31; ++f) cm->UpdateCall();
  hunter.underwater = 1;
  cm->UseDecoy();
  // The timer ran out before the hunter went under water. Its staying at 0 shows that the call did
  // not even start a cooldown.
  EXPECT_EQ(cm->m_callTimer, 0);
}

// The call in either game, with the sample package's call sounds: the
// fifth huntable species is called, the hunter stands 1000 s into the
// hunt's clock, and the sound engine holds its voices still so that what
// was played can be looked at afterwards.
class HuntCall : public HuntGear, public ::testing::WithParamInterface<int> {
 protected:
  int GameIndex() const override { return GetParam(); }
  void SetUp() override {
    data_ = std::make_unique<vktest::SampleData>(GetParam());
    HuntGear::SetUp();
    sounds = SoundManager::GetInstance();
    sounds->initialize();
    Port::Audio::SetPaused(Port::Audio::kMasterGroupHandle, true);
    // The sound engine has to be initialized before the call sounds can be loaded into it.
    // TearDown goes the other way: the call sounds first, then the rest.
    cm->LoadCallSounds();
    called = HuntableFirst() + 4;
    cm->m_licensedSpecies[0] = called;
    cm->m_licensedSpeciesCount = 1;
    cm->ResetCall();
  }
  void TearDown() override {
    if (cm == nullptr) return;  // skipped in a process of the other game: nothing was set up
    cm->ReleaseCallSounds();
    sounds->releaseAll();
    HuntGear::TearDown();
  }

  // The voice the call source played last, while it lives.
  const FMOD::System::Voice* CallVoice() const {
    // The channel is not a real pointer but a number: the low 16 bits are the voice's place plus
    // one, with 0 for none, and the bits above are its generation. 0x30002 means voices[1] in
    // generation 3.
    const std::uintptr_t h = reinterpret_cast<std::uintptr_t>(sounds->getSource(cm->m_callSource).channel);
    const FMOD::System* system = sounds->getSystem();
    if ((h & 0xFFFF) == 0 || (h & 0xFFFF) > system->voices.size()) return nullptr;
    const FMOD::System::Voice& v = system->voices[(h & 0xFFFF) - 1];
    // A voice's place is used again for later sounds. A generation that differs from the handle's
    // means that the call's own sound is gone, so the result is null.
    return v.sound && v.generation == static_cast<std::uint32_t>(h >> 16) ? &v : nullptr;
  }
  const FMOD::Sound* CallSound(int species, int variant) const {
    const SoundId id = cm->m_callSounds[species][variant];
    return id >= 0 ? sounds->getSlot(id).sound : nullptr;
  }
  // One frame of the call's timers, the clock running on.
  void Frame() {
    // The clock moves before the timers, so an answer picks its variant from the new time. The
    // tests compute the expected variant from g_gameTime after the frame and rely on this order.
    g_gameTime += g_gameTimeStep;
    cm->UpdateCall();
  }

  std::unique_ptr<vktest::SampleData> data_;
  SoundManager* sounds = nullptr;
  int called = 0;
};

TEST_P(HuntCall, EverySpeciesHasItsCallVariantsLoaded) {
  // Game 1 has 15 huntable species and game 0 has 18, but the table has 18 rows in both. The rows
  // past the last species must hold -1 throughout.
  const int species = GetParam() == 1 ? 15 : 18;
  for (int i = 0; i < 18; ++i) {
    SCOPED_TRACE(i);
    const int variants = i < species ? cm->m_characterInfos[HuntableFirst() + i].callVariants : 0;
    for (int v = 0; v < 3; ++v) {
      const SoundId id = cm->m_callSounds[i][v];
      if (v >= variants) {
        EXPECT_EQ(id, -1) << "variant " << v;
        continue;
      }
      ASSERT_GE(id, 0) << "variant " << v;
      const SoundManager::SoundSlot& slot = sounds->getSlot(id);
      EXPECT_TRUE(slot.loaded);
      EXPECT_EQ(slot.flags, SoundManager::kFlag3D);
      EXPECT_FLOAT_EQ(slot.maxDistance, 23040);
      EXPECT_FLOAT_EQ(slot.sound->minDistance, 1536);
      if (v > 0) {
        EXPECT_NE(id, cm->m_callSounds[i][v - 1]);
      }
    }
  }
  EXPECT_GE(cm->m_callSource, 0);
  // TearDown releases the call sounds once more, so a second release with all ids already at -1
  // has to be harmless.
  cm->ReleaseCallSounds();
  for (const auto& variants : cm->m_callSounds)
    for (SoundId id : variants) EXPECT_EQ(id, -1);
  EXPECT_EQ(cm->m_callSource, -1);
}

TEST_P(HuntCall, TheNearestCreatureThatWinsItsRollAnswers) {
  const int nearer = AddCreature(called, {hunter.x + 6000, 0, hunter.z});
  const int farther = AddCreature(called, {hunter.x, 0, hunter.z + 20000});
  // Each creature that follows the call draws its roll, then its walk
  // target's x and z; the answer's delay is drawn after them all.
  std::set<int> answered;
  for (std::uint32_t k = 1; k <= 100; ++k) {
    const std::uint32_t seed = k * 0x9E3779B9u;
    SCOPED_TRACE(seed);
    Random_Seed(seed);
    // Draws 0 to 2 are the nearer creature's roll and walk target, 3 to 5 the farther one's, and
    // draw 6 is the delay. This order depends on the nearer creature having the lower slot and on
    // both following the call.
    float draws[7];
    for (float& d : draws) d = Random_Unit();
    const int want = draws[0] > 0.25f ? nearer : draws[3] > 0.25f ? farther : -1;
    // Seeding again replays the seven draws just read, so UseDecoy meets exactly the numbers the
    // expectation was built from.
    Random_Seed(seed);
    cm->ResetCall();
    cm->UseDecoy();
    EXPECT_EQ(cm->m_callAnswerCharacter, want);
    // The last draw stretches the delay from 2 to 4 seconds; a draw of 0.5 gives 3. With no
    // answering creature the timer stays at 0.
    EXPECT_FLOAT_EQ(cm->m_callAnswerTimer, want == -1 ? 0 : 2 + 2 * draws[6]);
    answered.insert(want);
  }
  // The test is worth something only if all three outcomes occurred. The rarest, both rolls lost,
  // has a chance of 0.25 x 0.25, or about six in a hundred seeds.
  EXPECT_EQ(answered, (std::set<int>{-1, nearer, farther}));
}

TEST_P(HuntCall, TheAnswerSoundsAtTheCreatureTwoToFourSecondsLater) {
  const int answering = AddCreature(called, {hunter.x + 6000, 120, hunter.z - 3000});
  // A seed whose first draw wins the roll.
  std::uint32_t seed = 0x9E3779B9u;
  for (;; seed += 0x9E3779B9u) {
    Random_Seed(seed);
    if (Random_Unit() > 0.25f) break;
  }
  // The search used up the winning draw, so the seed is set again to make it the first one the
  // call sees.
  Random_Seed(seed);
  cm->UseDecoy();
  ASSERT_EQ(cm->m_callAnswerCharacter, answering);
  const float delay = cm->m_callAnswerTimer;
  // The hunter's own call: variant a at 1000 s (0.33 x 1000 = 330, a
  // multiple of three), head-relative, at full volume.
  const FMOD::System::Voice* call = CallVoice();
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->sound, CallSound(4, 0));
  EXPECT_NE(call->mode & FMOD_3D_HEADRELATIVE, 0u);
  EXPECT_FLOAT_EQ(call->volume, 1);
  // The source gets a new channel when the answer is played, so a change from this one marks the
  // moment it sounds.
  const FMOD::Channel* hunters = sounds->getSource(cm->m_callSource).channel;

  // Another species chosen meanwhile does not change who answers.
  cm->SetCurrentCall(0);
  int frames = 0;
  // Fifty frames are 5 s, more than the longest delay of 4 s. The limit ends the loop if no answer
  // comes, and the delay check then fails.
  while (sounds->getSource(cm->m_callSource).channel == hunters && frames < 50) {
    Frame();
    ++frames;
  }
  EXPECT_NEAR(frames * g_gameTimeStep, delay, g_gameTimeStep + 1e-3f) << "the answer follows its delay";
  EXPECT_EQ(cm->m_callAnswerTimer, 0);
  const FMOD::System::Voice* answer = CallVoice();
  ASSERT_NE(answer, nullptr);
  const int variant = static_cast<int>(0.33f * g_gameTime) % 3;
  EXPECT_EQ(answer->sound, CallSound(4, variant));
  EXPECT_EQ(answer->mode & FMOD_3D_HEADRELATIVE, 0u) << "in the world, at the creature";
  const Math::Vector3 at = cm->m_characters[answering].pos;
  EXPECT_FLOAT_EQ(answer->position.x, at.x);
  EXPECT_FLOAT_EQ(answer->position.y, at.y);
  // The sound engine's z axis points the other way. The creature at -103000 must be heard at
  // 103000, or it would sound from the wrong side of the map.
  EXPECT_FLOAT_EQ(answer->position.z, -at.z);
  EXPECT_FLOAT_EQ(answer->volume, 1);
  // Nothing more sounds once it has answered.
  const FMOD::Channel* answered = sounds->getSource(cm->m_callSource).channel;
  for (int f = 0; f < 50; ++f) Frame();
  EXPECT_EQ(sounds->getSource(cm->m_callSource).channel, answered);

  // A creature that dies before its answer stays silent.
  g_gameTime += 10;
  // The chosen call was changed to species 0 above and has to be set back, or no creature in the
  // list would follow.
  cm->SetCurrentCall(4);
  Random_Seed(seed);
  cm->UseDecoy();
  ASSERT_EQ(cm->m_callAnswerCharacter, answering);
  const FMOD::Channel* second = sounds->getSource(cm->m_callSource).channel;
  EXPECT_NE(second, answered);
  // It dies after it was chosen to answer and before the delay is over. The timer still runs down
  // to 0, but the source keeps the channel of the hunter's own call.
  cm->m_characters[answering].health = 0;
  for (int f = 0; f < 50; ++f) Frame();
  EXPECT_EQ(cm->m_callAnswerTimer, 0);
  EXPECT_EQ(sounds->getSource(cm->m_callSource).channel, second);
}

TEST_P(HuntCall, TheVariantFollowsTheClockWithinTheSpeciesOwnVariants) {
  // A species with two variants beside the called one with three.
  int two = -1;
  for (int i = 0; i < 18 && two < 0; ++i)
    if (cm->m_characterInfos[HuntableFirst() + i].callVariants == 2) two = i;
  ASSERT_GE(two, 0);
  struct Case {
    float clock;  // 0.33 x clock: 330, 331 and 332
    int threeVariants, twoVariants;
  };
  // The whole part of 0.33 x clock is taken modulo the variant count: 331 gives 1 of three and 1
  // of two, 332 gives 2 of three and 0 of two. The extra 0.1 matters, since 0.33 x 1003 = 330.99
  // would still count as 330.
  for (const Case& c : {Case{1000, 0, 0}, Case{1003.1f, 1, 1}, Case{1006.1f, 2, 0}}) {
    SCOPED_TRACE(c.clock);
    g_gameTime = c.clock;
    for (int species : {4, two}) {
      cm->SetCurrentCall(species);
      // Both species call at the same moment of the clock, so the cooldown has to be cleared by
      // hand between them.
      cm->m_callTimer = 0;
      cm->UseDecoy();
      const FMOD::System::Voice* call = CallVoice();
      ASSERT_NE(call, nullptr);
      EXPECT_EQ(call->sound, CallSound(species, species == 4 ? c.threeVariants : c.twoVariants)) << species;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothGames, HuntCall, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

// ---- drop ship and supply drop ----

TEST_F(HuntGear, TheDropShipFetchesBodiesInKillOrder) {
  cm->m_characterInfos[13].animations[0].length = 1;
  cm->m_characterInfos[20].score = 1;
  const int first = AddCreature(20, {hunter.x + 3000, 0, hunter.z - 2000}, 0);
  const int second = AddCreature(20, {hunter.x - 2500, 0, hunter.z - 4000}, 0);
  const int third = AddCreature(20, {hunter.x + 500, 0, hunter.z + 3000}, 0);
  cm->Ship_Reset();
  for (int c : {first, second, third}) cm->KillScoring(c);
  // The hunter stands far off, so the ship leaves at its exit point.
  hunter.x += 60000;
  std::vector<int> fetched, gone;
  g_gameTimeStep = 0.05f;
  // The bound is 600 seconds of game time at 20 frames a second. It ends the loop should a body
  // never be taken away.
  for (int f = 0; f < 20 * 600 && gone.size() < 3; ++f) {
    g_gameTime += g_gameTimeStep;
    // Read before the update, because the frame in which the ship leaves sets its state to -1 and
    // the body it carried has to be known afterwards.
    const int carrying = cm->m_ship.state >= 0 ? cm->m_ship.carrying : -1;
    cm->Ship_Update();
    // State 2 lasts for many frames, so a body is noted only when it differs from the last one
    // noted.
    if (cm->m_ship.state == 2 && (fetched.empty() || fetched.back() != cm->m_ship.carrying))
      fetched.push_back(cm->m_ship.carrying);
    if (carrying >= 0 && cm->m_ship.state == -1) {
      EXPECT_FALSE(cm->m_characters[carrying].inUse);
      gone.push_back(carrying);
    }
    ASSERT_GE(cm->m_ship.pos.y, 1024 - 1) << "never below its floor";
  }
  EXPECT_EQ(fetched, (std::vector<int>{first, second, third}));
  EXPECT_EQ(gone, (std::vector<int>{first, second, third}));
  EXPECT_EQ(cm->m_shipTasksCount, 0);
}

TEST_F(HuntGear, ABodyGoneFromTheSlotsIsDroppedWithoutAFlight) {
  cm->Ship_Reset();
  // Slot 5 lies beyond the two slots in use, as when a body's slot has gone before the ship came
  // for it. The task must be removed without the ship ever starting.
  cm->m_shipTasks[0] = 5;
  cm->m_shipTasksCount = 1;
  cm->m_charactersCount = 2;
  cm->Ship_Update();
  EXPECT_EQ(cm->m_ship.state, -1);
  EXPECT_EQ(cm->m_shipTasksCount, 0);
}

TEST_F(HuntGear, ASupplyDropLandsAndRefillsTheWeapons) {
  Math::Vector3 point{hunter.x + 2560, 0, hunter.z - 2560};
  cm->Supply_Reset();
  cm->Supply_Start(&point);
  EXPECT_EQ(cm->m_supplyInProgress, 1);
  EXPECT_EQ(cm->m_ship2.state, 0);
  const Math::Vector3 course = cm->m_ship2.pos;
  // The second request comes while the first is under way and must not put the ship back to the
  // start of a course.
  cm->Supply_Start(&point);
  EXPECT_EQ(cm->m_ship2.pos.x, course.x) << "one resupply at a time";

  g_gameTimeStep = 0.02f;
  float dropY = -1;
  int frames = 0;
  // The bag's state is 0 while it falls, 1 once it lies on the ground and -1 when there is none.
  // At 0.02 s a frame the loop gives it up to 40 seconds.
  for (; frames < 2000 && cm->m_supplyBagAvailable != 1; ++frames) {
    g_gameTime += g_gameTimeStep;
    cm->Supply_Update();
    // Takes the height only in the first frame in which the bag is falling, as close as the frame
    // step allows to where it was let go.
    if (dropY < 0 && cm->m_supplyBagAvailable == 0) dropY = cm->m_supplyBagPos.y;
  }
  ASSERT_EQ(cm->m_supplyBagAvailable, 1);
  EXPECT_NEAR(dropY, 2048, 40) << "dropped from about 2048 above the ground";
  EXPECT_NEAR(cm->m_supplyBagPos.x, point.x, 60);
  EXPECT_NEAR(cm->m_supplyBagPos.z, point.z, 60);
  EXPECT_EQ(cm->m_supplyBagPos.y, 0);

  // The hunter walks up to it: every slot full, the one in hand reloads.
  cm->m_currentWeapon = 1;
  Slot(1).state = 1;
  for (int s = 0; s < 8; ++s) Slot(s).ammo = 1;
  hunter.x = cm->m_supplyBagPos.x + 300;
  hunter.z = cm->m_supplyBagPos.z;
  float& notice = GameGUI::GetInstance()->m_resupplyNoticeTime;
  // An arbitrary running value, different from the -1 of an ended notice, so that both leaving it
  // alone and ending it can be seen.
  notice = 7;
  cm->Supply_Update();
  EXPECT_EQ(cm->m_supplyBagAvailable, 1) << "300 away is too far";
  EXPECT_EQ(notice, 7);
  // This brings the hunter to 200 from the bag, so the pickup distance lies somewhere between 200
  // and 300.
  hunter.x -= 100;
  cm->Supply_Update();
  EXPECT_EQ(cm->m_supplyBagAvailable, -1);
  EXPECT_EQ(notice, -1) << "the pickup ends the resupply notice";
  EXPECT_EQ(cm->m_supplyInProgress, 0);
  for (int s = 0; s < 8; ++s) EXPECT_EQ(Slot(s).ammo, 10);
  // The refill empties the magazine of the weapon in hand. The next update finds it with ammo but
  // nothing loaded and starts an ordinary reload, which loads 2.
  EXPECT_EQ(Slot(1).loaded, 0);
  cm->UpdatePlayerWeapon();
  EXPECT_EQ(Slot(1).state, 3);
  EXPECT_EQ(Slot(1).loaded, 2);

  // Observer mode calls nothing.
  hunter.observer = 1;
  cm->Supply_Start(&point);
  EXPECT_EQ(cm->m_supplyInProgress, 0);
}

// ---- shots against creature models ----

class HuntShots : public HuntGear {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    data_ = std::make_unique<vktest::SampleData>(0);
    HuntGear::SetUp();
    cm->CharacterInfo_Load(20, "mosh");  // a box body 220 long, 77 high
    cm->m_characterInfos[20].flags = kSpeciesHuntable;
    cm->m_characterInfos[20].score = 10;
    cm->m_currentWeapon = 1;
    Slot(1).state = 1;
  }
  void TearDown() override {
    if (cm == nullptr) return;  // skipped in a process of the other game: nothing was set up
    cm->CharacterInfo_Release(20);
    HuntGear::TearDown();
  }
  // A creature straight ahead (the hunter looks along -z) at the distance.
  int Ahead(float distance, float health = 100) { return AddCreature(20, {hunter.x, 0, hunter.z - distance}, health); }
  std::unique_ptr<vktest::SampleData> data_;
};

TEST_F(HuntShots, TraceFindsTheNearestCreature) {
  ASSERT_TRUE(ModelManager::GetInstance().GetModel(cm->m_characterInfos[20].modelIndex)->loaded);
  // The farther creature is added first and has the lower slot, so a trace that stopped at the
  // first creature found would report the wrong one.
  const int farther = Ahead(3000);
  const int nearer = Ahead(1500);
  Math::Vector3 start{hunter.x, 65, hunter.z}, end{hunter.x, 65, hunter.z - 19456};
  int hit = -1;
  std::int16_t flags = 0;
  // The result is 4 for a creature and -1 for nothing hit. The end point is changed as well: it
  // comes back as the place where the shot stopped.
  EXPECT_EQ(cm->TraceShot(&start, &end, &hit, &flags), 4);
  EXPECT_EQ(hit, nearer);
  // The body box turned across the line of fire is 66 wide.
  EXPECT_NEAR(end.z, hunter.z - 1500 + 33 + 32, 2) << "pulled back 32 from the hit";
  (void)farther;
  // Above the creatures: nothing, pulled back 16.
  Math::Vector3 high{hunter.x, 400, hunter.z}, highEnd{hunter.x, 400, hunter.z - 5000};
  hit = -1;
  EXPECT_EQ(cm->TraceShot(&high, &highEnd, &hit, &flags), -1);
  EXPECT_EQ(hit, -1);
  EXPECT_NEAR(highEnd.z, hunter.z - 5000 + 16, 1e-2f);
}

TEST_F(HuntShots, DamageWoundsKillsAndBodiesAbsorb) {
  struct Case {
    const char* what;
    bool survive;
    int pellets;
    float health, wantHealth;
    bool bodyInFront;
  };
  // Each pellet takes 10, or 30 in Survive, so six pellets leave 40 of 100. With 25 health the
  // third pellet kills, and the ones after it must neither push the health below 0 nor score the
  // kill again.
  for (const Case& c : {Case{"one pellet", false, 1, 100, 90, false}, Case{"Survive triples", true, 1, 100, 70, false},
                        Case{"six pellets, one hit", false, 6, 100, 40, false},
                        Case{"pellets after the kill", false, 6, 25, 0, false},
                        Case{"a body stops the pellets", false, 6, 100, 100, true}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    g_survivalMode = c.survive;
    cm->m_characterInfos[1].pellets = c.pellets;
    if (c.bodyInFront) Ahead(800, 0);
    const int target = Ahead(1500, c.health);
    cm->FireWeapon();
    const Character& t = cm->m_characters[target];
    EXPECT_FLOAT_EQ(t.health, c.wantHealth);
    // Counts shots that struck a living creature, not pellets: six pellets in one target are one
    // hit, and a shot stopped by a body is none.
    EXPECT_EQ(game->m_shotsHit, c.bodyInFront ? 0 : 1);
    if (c.wantHealth > 0 && !c.bodyInFront) {
      EXPECT_EQ(t.state, 2);
      // The shot is itself a noise with a reach of 14592, so the wounded creature's fear follows
      // the rule of HearNoise: 10 + 13092 / 256, about 61.1.
      EXPECT_NEAR(t.afraid, 10 + (14592 - 1500) / 256.0f, 1e-3f) << "the shot's noise follows the wound";
      // Bleeding adds up by pellet, 540000 for six. Survive triples the damage but leaves this at
      // 90000 for its single pellet.
      EXPECT_EQ(t.bleeding, 90000 * c.pellets);
    }
    if (c.wantHealth == 0) {
      EXPECT_EQ(game->trophyCount, 1);
      EXPECT_EQ(game->m_statistics.m_dinosHunted, 1);
      EXPECT_EQ(game->m_statistics.m_dinosHuntedByType[4], 1);
      // One bit for each huntable species, counted from the first. Type 20 has index 4, so the bit
      // is 1 << 4 = 0x10.
      EXPECT_EQ(game->m_dinosFlags, 0x10);
    }
    // Shots in Survive cost no ammunition.
    EXPECT_EQ(Slot(1).ammo, c.survive ? 10 : 9);
    TearDown();
  }
  g_survivalMode = false;
}

TEST_F(HuntShots, AMortalZoneKillsWhateverTheHealthAndScoresTheKill) {
  // The sample body is two boxes of twelve faces each, the body and the
  // head; the head's faces become the mortal zone. The creature stands
  // across the line of fire, so a shot 88 to one side of its middle meets
  // the head, 88 to the other side the body.
  Model* model = ModelManager::GetInstance().GetModel(cm->m_characterInfos[20].modelIndex);
  ASSERT_TRUE(model != nullptr && model->loaded);
  ASSERT_EQ(model->faces.size(), 24u);
  for (std::size_t f = 12; f < 24; ++f) model->faces[f].flags |= 0x10;
  // Level with the head's lower half and the body's upper half, no spread.
  hunter.eyeHeight = 80;
  cm->m_characterInfos[1].precision = 2;
  constexpr float kHeadSide = 88;
  struct Case {
    const char* what;
    float side;
    float health, wantHealth;
  };
  // The health is far beyond what a pellet's 10 points can take away, so only the mortal zone can
  // bring it to 0. The same shot into the body leaves 99990.
  for (const Case& c : {Case{"the head", kHeadSide, 100000, 0}, Case{"the body", -kHeadSide, 100000, 100000 - 10}}) {
    SCOPED_TRACE(c.what);
    // The counters are cleared by hand and not through SetUp, which would load the model again
    // while its faces carry the changed flags.
    cm->m_charactersCount = 0;
    cm->m_shipTasksCount = 0;
    game->trophyCount = 0;
    game->credits = 0;
    game->m_shotsHit = 0;
    game->m_statistics = {};
    Slot(1).state = 1;
    Slot(1).cooldown = 0;
    Slot(1).ammo = Slot(1).loaded = 2;
    const int target = AddCreature(20, {hunter.x + c.side, 0, hunter.z - 1500}, c.health);
    cm->FireWeapon();
    const Character& t = cm->m_characters[target];
    EXPECT_FLOAT_EQ(t.health, c.wantHealth);
    EXPECT_EQ(game->m_shotsHit, 1);
    const bool killed = c.wantHealth == 0;
    EXPECT_EQ(game->m_statistics.m_dinosHunted, killed ? 1 : 0);
    EXPECT_EQ(game->trophyCount, killed ? 1 : 0);
    EXPECT_EQ(game->credits, killed ? 10 : 0) << "2 x score 10, halved for an unlicensed species";
    EXPECT_EQ(cm->m_shipTasksCount, killed ? 1 : 0) << "the drop ship fetches the body";
    EXPECT_EQ(t.bleeding, killed ? 0 : 90000);
  }
  for (std::size_t f = 12; f < 24; ++f) model->faces[f].flags &= ~0x10u;
}

// The scripts on the shot's own path: a "damage" handler that answers 0
// spares the creature; a "kill" handler hears the hunter's kill.
TEST_F(HuntShots, AScriptCanTakeAHitsDamageAwayAndHearsTheKill) {
  vktest::ScriptHandlers scripts;
  // The handler reads the Lua global spare at the moment of the hit, so the loop below can change
  // its answer without registering it again.
  scripts.On("damage", "if spare then e.amount = 0 end");
  scripts.On("kill", "kills = (kills or '') .. e.creature.index .. (e.byHunter and ' by the hunter;' or ';')");
  // With 5 health a single pellet of 10 kills. The spared pass must come first, since the second
  // pass shoots the same creature.
  const int target = Ahead(1500, 5);
  for (const bool spare : {true, false}) {
    SCOPED_TRACE(spare ? "spared" : "killed");
    scripts.Run(spare ? "spare = true" : "spare = false");
    Slot(1).state = 1;
    Slot(1).cooldown = 0;
    Slot(1).ammo = Slot(1).loaded = 2;
    cm->FireWeapon();
    EXPECT_EQ(cm->m_characters[target].health, spare ? 5 : 0);
    EXPECT_EQ(game->trophyCount, spare ? 0 : 1);
  }
  lua_getglobal(scripts.L(), "kills");
  // The handler appends to the string, so exactly one entry also shows that the spared hit raised
  // no kill event. The text belongs to the value on the Lua stack and has to be compared before
  // the pop.
  EXPECT_STREQ(lua_tostring(scripts.L(), -1), (std::to_string(target) + " by the hunter;").c_str());
  lua_pop(scripts.L(), 1);
}

TEST_F(HuntShots, TheCrossbowBoltDrops) {
  // 12000 ahead the bolt has fallen about 244 below the line of sight; a
  // straight shot keeps to it. The hunter stands high above the ground.
  hunter.y = 1000;
  struct Case {
    int slot;
    float below;  // how far the creature stands below the hunter
    bool hit;
  };
  // Seen from the hunter's feet the bolt arrives at 65 - 244 = -179. That is 51 above the feet of
  // a creature standing 230 lower, a hit, but below one standing level. A straight shot arrives at
  // 65: it strikes the level creature and passes 295 above the lower one's feet.
  for (const Case& c : {Case{4, 0, true}, Case{4, 230, false}, Case{3, 0, false}, Case{3, 230, true}}) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << ", " << c.below << " below");
    cm->m_charactersCount = 0;
    cm->m_characterInfos[c.slot].precision = 2;  // no spread
    cm->m_currentWeapon = c.slot;
    Slot(c.slot).state = 1;
    Slot(c.slot).cooldown = 0;
    const int target = AddCreature(20, {hunter.x, hunter.y - c.below, hunter.z - 12000});
    cm->FireWeapon();
    EXPECT_EQ(cm->m_characters[target].health < 100, c.hit);
  }
}

// The achievements the game services were given while the shot ran.
std::vector<int> UnlocksOf(const std::function<void()>& shot) {
  vktest::StderrCapture capture;
  shot();
  const std::string log = capture.Take();
  const std::string line = "I/GameServices: achievement ";
  std::vector<int> unlocked;
  // Collects the numbers in the order they were logged, so a test can check the sequence as well
  // as the set. The conversion stops at the first character that is not a digit, which ends each
  // number without cutting the line.
  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
    unlocked.push_back(std::atoi(log.c_str() + at + line.size()));
  return unlocked;
}

TEST_F(HuntShots, KillsEarnTheirAchievementsInOrder) {
  com_brenk_fernchase_managers::GameServicesManager::Create();
  // The destructor shuts the services down however the test body is left, so later tests do not
  // run with them.
  struct Bridge {
    ~Bridge() { com_brenk_fernchase_managers::GameServicesManager::Destroy(); }
  } bridge;
  cm->CharacterInfo_Load(24, "mosh");
  cm->m_characterInfos[24].flags = kSpeciesHuntable | kSpeciesDangerous;
  hunter.tranquilizer = 1;
  Slot(1).ammo = 1;
  int rex = Ahead(1500, 5);
  // The creature is created as type 20 and turned into type 24 before the shot, so the kill counts
  // as the dangerous species whose data was loaded above.
  cm->m_characters[rex].cType = 24;
  cm->m_characters[rex].cameraDistance = 1000;
  EXPECT_EQ(UnlocksOf([&] { cm->FireWeapon(); }), (std::vector<int>{1, 6, 13, 21, 22, 8, 12}));
  // Type 24 is the ninth huntable species, which sets bit 8: 1 << 8 = 0x100.
  EXPECT_EQ(game->m_dinosFlags, 0x100);
  EXPECT_FLOAT_EQ(cm->m_lastKillTime, g_gameTime);

  // A second kill 20 seconds later is quick enough; 20.1 is not.
  for (float wait : {20.0f, 20.1f}) {
    SCOPED_TRACE(wait);
    hunter.tranquilizer = 0;
    hunter.scent = 1;
    // A body in front would absorb the next shot, as the damage test shows, so the last kill has
    // to be out of the way before another creature is placed there.
    cm->m_characters[rex].inUse = false;
    cm->m_characters[rex].pos.y = -10000;  // out of the line of fire
    const int next = Ahead(1500, 5);
    Slot(1).ammo = Slot(1).loaded = 5;
    Slot(1).cooldown = 0;
    // Each kill stores its own time, so the wait counts from the kill before it and not from the
    // first. A gap of exactly 20 seconds still earns achievement 10.
    g_gameTime += wait;
    const std::vector<int> unlocked = UnlocksOf([&] { cm->FireWeapon(); });
    EXPECT_EQ(cm->m_characters[next].health, 0);
    EXPECT_EQ(std::count(unlocked.begin(), unlocked.end(), 10), wait <= 20 ? 1 : 0);
    rex = next;
  }
  cm->CharacterInfo_Release(24);
}

TEST_F(HuntShots, TheRevolversFlashFollowsItsShot) {
  cm->LoadMuzzleFlash();
  const CharacterAnimation& flash = cm->m_muzzleFlashAnimation;
  ASSERT_EQ(flash.frameCount, 4);
  // Four frames at 20 per second span three intervals, 0.15 s, by the same rule as the weapon
  // animations in SetUp.
  EXPECT_FLOAT_EQ(flash.length, 3.0f / 20);
  EXPECT_EQ(cm->m_weaponSlots[7].type, 41);
  EXPECT_EQ(cm->m_muzzleFlashAniState.animation, nullptr);
  CharacterInfo& revolver = cm->m_characterInfos[41];
  for (int a = 0; a < 4; ++a) revolver.animations[a].length = 0.5f;
  revolver.ammo = 6;
  revolver.magazine = 6;
  cm->m_weaponSlots[7].ammo = cm->m_weaponSlots[7].loaded = 6;
  cm->m_currentWeapon = 7;
  cm->m_weaponSlots[7].state = 1;
  // One step equals one interval of the flash, so each update moves it on by a whole frame.
  g_gameTimeStep = 0.05f;
  cm->FireWeapon();
  // The shot only asks for the firing state; this update enters it and starts the flash at frame
  // 0. Two further updates are 0.1 s, which puts it at the start of the interval from frame 2 to
  // 3.
  cm->UpdatePlayerWeapon();
  EXPECT_EQ(cm->m_weaponSlots[7].state, 2);
  EXPECT_EQ(cm->m_muzzleFlashAniState.animation, &flash);
  EXPECT_EQ(cm->m_muzzleFlashAniState.frame1, 0);
  cm->UpdatePlayerWeapon();
  cm->UpdatePlayerWeapon();
  EXPECT_EQ(cm->m_muzzleFlashAniState.frame1, 2) << "0.1 seconds in";
  EXPECT_EQ(cm->m_muzzleFlashAniState.frame2, 3);
  // Held on its last frame once the flash is over.
  for (int f = 0; f < 4; ++f) cm->UpdatePlayerWeapon();
  EXPECT_EQ(cm->m_muzzleFlashAniState.frame1, 2);
  // The pair of frames stays 2 and 3 with the blend at 1, which shows frame 3 in full. The flash
  // neither wraps round to its start nor reads a frame past the end.
  EXPECT_NEAR(cm->m_muzzleFlashAniState.lerp, 1, 1e-3f);
  cm->m_currentWeapon = 1;
  cm->UpdatePlayerWeapon();
  EXPECT_EQ(cm->m_muzzleFlashAniState.animation, nullptr) << "no flash for another weapon";
  cm->ReleasePlayerWeapons();
  EXPECT_EQ(cm->m_muzzleFlashModel, -1);
  EXPECT_EQ(cm->m_muzzleFlashAnimation.frameCount, 0);
}

}  // namespace
