// The creature script slots and the hooks that read them: wishes that end
// with their creature or the hunt, the tint, the AI step's gate, the brain
// runner with its flight and brains, and the creature state events with
// hunting and fleeing; what the stop forgets.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/App/GameTable.h"
#include "Port/DevTools/DevWorld.h"
#include "Game/Player.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "Port/Scripts/ScriptConsoleLines.h"
#include "Support/TestSupport.h"

namespace {

// A hunt with eight calm creatures of type 18 in a row north of the
// hunter, and the runtime started without mods.
class CsCreatures : public ::testing::Test {
 protected:
  static constexpr int kCount = 8;

  // The singletons keep their state between tests, so everything a test may read is set here. The
  // runtime is started last, once the hunt, the hunter and the eight creatures are in place.
  void SetUp() override {
    Scripts::ClearConsole();
    Port::LoadedMods().clear();
    Port::SetBasePathOverride(dir_ / "program");
    game_ = Game::GetInstance();
    savedStage_ = game_->currentStage;
    savedPlayer_ = game_->player;
    game_->currentStage = kGameStageGame;
    game_->player = &hunter_;
    hunter_.health = 128;
    {
      vktest::StderrCapture quiet;  // the manager's first making
      cm_ = CharactersManager::GetInstance();
    }
    cm_->m_charactersCount = kCount;
    for (int i = 0; i < kCount; ++i) {
      Character& c = cm_->m_characters[i];
      c = Character{};
      c.inUse = true;
      c.health = 10;
      c.cType = 18;
      // A row 100 apart on x at z -1000: creature 0 stands at (0, -1000), creature 1 at (100,
      // -1000). With the hunter at the origin, creature 0 is exactly 1000 away, the distance the
      // flee events print further down.
      c.pos = {static_cast<float>(i) * 100, 0, -1000};
      // Each creature's target is its own place, so it is going nowhere and counts neither as
      // hunting nor as fleeing until a test moves the target.
      c.tgx = c.pos.x;
      c.tgz = c.pos.z;
    }
    cm_->m_characterInfos[18].flags = kSpeciesHuntable;
    // Zero means that a type is not remapped. A set entry holds the type plus one, as the stock
    // brain test shows with 25 for type 24.
    std::fill(BrainRemapTable(), BrainRemapTable() + kBrainRemapSize, 0);
    // The step length of the brain runner: a flight timer of 1 falls to 0.75 in one call, and a
    // Lua brain gets 0.25 as its dt.
    CurrentAiFrame().dt = 0.25f;
    Start();
  }
  // The runtime stops first, while the hunt it looks at still stands. The player pointer has to go
  // back as well, because hunter_ dies with the fixture and the game would keep a dangling
  // pointer.
  void TearDown() override {
    Stop();
    std::fill(BrainRemapTable(), BrainRemapTable() + kBrainRemapSize, 0);
    cm_->m_charactersCount = 0;
    game_->currentStage = savedStage_;
    game_->player = savedPlayer_;
    Port::SetBasePathOverride("");
    Port::LoadedMods().clear();
  }

  static void Start() { scripttest::StartQuietly(); }
  static void Stop() { scripttest::StopQuietly(); }
  static std::string Run(const std::string& line) { return scripttest::RunBlock(line); }
  // What the scripts printed since the last call, and the error lines
  // holding a text.
  static std::vector<std::string> Printed() {
    std::vector<std::string> out = scripttest::PrintedLines(false);
    // Emptied after the copy is taken, so that the next call returns only what was printed in
    // between and the tests can compare whole lists.
    Scripts::ClearConsole();
    return out;
  }
  static int ErrorLines(const std::string& part) { return scripttest::ErrorLinesWith(part); }
  // A registry reference of the console's global.
  static int Ref(const char* global) {
    // Needs a running runtime. The console mod's environment table is pushed, then the global's
    // value; luaL_ref pops the value and the last pop takes the table, which leaves the Lua stack
    // as it was. Each call makes a new reference, even for the same global.
    lua_State* L = Scripts::state;
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
    lua_getfield(L, -1, global);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    return ref;
  }
  static void After(int creature) {
    vktest::StderrCapture quiet;
    ScriptHooks::AfterCreatureAI(creature);
  }
  // Answers the species whose own AI the game is to run for this creature, or -1 when a script
  // brain, a generic brain or a scripted flight has already done the thinking.
  static int Brain(int creature, int species = 18) {
    vktest::StderrCapture quiet;
    return ScriptHooks::RunBrain(creature, species);
  }

  vktest::TempDir dir_;
  Game* game_ = nullptr;
  GameStage savedStage_ = kGameStageMenuMain;
  Player* savedPlayer_ = nullptr;
  Player hunter_;
  CharactersManager* cm_ = nullptr;
};

TEST_F(CsCreatures, AWishLastsForItsCreatureAndEndsWithTheNextOrANewHunt) {
  Scripts::ClaimCreatureSlot(3).speed = 2;
  // The second claim is for the same creature, so it must not reset the slot: the speed of 2 set
  // just before still counts below.
  Scripts::ClaimCreatureSlot(3).sight = 3;
  EXPECT_EQ(ScriptHooks::SpeedScale(3), 2);
  EXPECT_EQ(ScriptHooks::SenseScale(3, 0), 3);
  EXPECT_EQ(ScriptHooks::SenseScale(3, 1), 1);
  EXPECT_EQ(ScriptHooks::SenseScale(3, 3), 1) << "no fourth sense";
  EXPECT_EQ(ScriptHooks::SpeedScale(4), 1);
  // One below the first slot and one past the last, 1023. The hooks answer with the neutral values
  // there: scale 1, generation 0, stock AI on.
  for (const int outside : {-1, 1024}) {
    EXPECT_EQ(ScriptHooks::SpeedScale(outside), 1);
    EXPECT_EQ(Scripts::CreatureGeneration(outside), 0);
    EXPECT_FALSE(Scripts::StockAIOff(outside));
  }

  // The creature dies and another takes its slot: the wish was the first's.
  cm_->m_characters[3].health = 0;
  // The spawn makes the old wish stale without wiping it. The stored speed is still 2, but the
  // hook answers 1 until somebody claims the slot for the new creature.
  ScriptHooks::OnSpawn(3);
  EXPECT_EQ(ScriptHooks::SpeedScale(3), 1);
  EXPECT_EQ(ScriptHooks::SenseScale(3, 0), 1);
  EXPECT_EQ(Scripts::creatureSlots[3].speed, 2) << "the value stays, it no longer counts";
  // Written straight into the slot, without a claim, so that the claim on the next line is the
  // first one for the new creature and shows what it resets.
  Scripts::creatureSlots[3].tint[0] = 0.25f;
  EXPECT_EQ(Scripts::ClaimCreatureSlot(3).speed, 1) << "the new creature's claim starts afresh";
  EXPECT_EQ(Scripts::creatureSlots[3].tint[0], 0.25f) << "but keeps the tint's colour";

  // A new hunt ends every wish at once and every slot's generation moves.
  Scripts::ClaimCreatureSlot(5).speed = 3;
  Scripts::ClaimCreatureSlot(6).tintAmount = 1;
  // The switch is a stored generation: the stock AI is off only while it equals the creature's
  // current one. When the generation moves on, the AI is back on and nothing has to be cleared.
  Scripts::creatureSlots[7].aiOffGeneration = Scripts::CreatureGeneration(7);
  EXPECT_TRUE(Scripts::StockAIOff(7));
  // Only eight slots hold creatures, so the last one shows that a new hunt moves the generation of
  // unused slots too.
  const int last = Scripts::CreatureGeneration(1023);
  ScriptHooks::OnNewHunt();
  EXPECT_EQ(Scripts::CreatureGeneration(1023), last + 1);
  float r = 0.5f, g = 0.5f, b = 0.5f;
  EXPECT_EQ(ScriptHooks::SpeedScale(3), 1);
  EXPECT_EQ(ScriptHooks::SpeedScale(5), 1);
  EXPECT_FALSE(ScriptHooks::CreatureTint(6, r, g, b));
  EXPECT_FALSE(Scripts::StockAIOff(7));
  // The new hunt leaves the stored value alone as well; the moved generation is what ends the
  // wish.
  EXPECT_EQ(Scripts::creatureSlots[5].speed, 3);
}

TEST_F(CsCreatures, TheTintBlendsTwiceTheTintByItsAmount) {
  struct Case {
    float tint, amount, colour, blended;
    bool tinted;
  };
  for (const Case& k : {Case{0.5f, 1, 0.8f, 0.8f, true}, Case{1, 0.5f, 0.4f, 0.6f, true},
                        Case{0, 1, 0.4f, 0, true}, Case{1, 0, 0.4f, 0.4f, false}, Case{1, -1, 0.4f, 0.4f, false}}) {
    // All cases share creature 2, and a repeated claim keeps the slot's values, so tint and amount
    // are both written anew for each case.
    Scripts::CreatureSlot& slot = Scripts::ClaimCreatureSlot(2);
    std::fill(std::begin(slot.tint), std::end(slot.tint), k.tint);
    slot.tintAmount = k.amount;
    float r = k.colour, g = k.colour, b = k.colour;
    EXPECT_EQ(ScriptHooks::CreatureTint(2, r, g, b), k.tinted) << k.tint << " at " << k.amount;
    EXPECT_FLOAT_EQ(g, k.blended) << k.tint << " at " << k.amount;
  }
  float r = 1, g = 1, b = 1;
  EXPECT_FALSE(ScriptHooks::CreatureTint(1024, r, g, b));
}

TEST_F(CsCreatures, TheAiStepRunsUnlessTheStockAiIsOffOrAHandlerCancelsIt) {
  // The handler assigns the flag on every call, true for creature 2 and false for the others. What
  // it prints shows which creatures were asked about at all.
  Run("events.on('creature_ai', function(e) print('ai ' .. e.creature.index) e.cancelled = e.creature.index == 2 end)");
  Scripts::creatureSlots[4].aiOffGeneration = Scripts::CreatureGeneration(4);
  EXPECT_TRUE(ScriptHooks::CreatureAI(1));
  EXPECT_FALSE(ScriptHooks::CreatureAI(2));
  EXPECT_FALSE(ScriptHooks::CreatureAI(4));
  EXPECT_EQ(Printed(), (std::vector<std::string>{"ai 1", "ai 2"})) << "the switched-off AI asks nobody";
  Stop();
  EXPECT_TRUE(ScriptHooks::CreatureAI(2));
  EXPECT_TRUE(ScriptHooks::CreatureAI(4)) << "the stop forgot the switch";
  // Calls into Lua must leave the depth as they found it, on the cancelled path too, so it is zero
  // again once the hooks have returned.
  EXPECT_EQ(Scripts::deferDepth, 0);
}

TEST_F(CsCreatures, ASpeciesBrainThatAlwaysFailsIsRemovedForAllItsCreaturesAtOnce) {
  Run("function bad(c, dt) calls = (calls or 0) + 1 error('no') end "
      "function good(c, dt) print('brain of ' .. c.index .. ' for ' .. string.format('%g', dt)) end");
  Scripts::SpeciesBrains()[18] = Scripts::Brain{Scripts::kBrainFunction, 0, Ref("bad"), Scripts::consoleMod, 0};
  // Creature 5 has a brain of its own, which wins.
  Scripts::CreatureAiState(5).brain = Scripts::Brain{Scripts::kBrainFunction, 0, Ref("good"), Scripts::consoleMod, 0};
  std::vector<int> answers;
  // Failures are counted for the species' brain, not for each creature. Six rounds over four
  // creatures make 24 calls: the first five rounds use up the 20 failures, and the sixth already
  // runs the species' own AI. Counted by creature, none would get beyond six.
  for (int round = 0; round < 6; ++round) {
    for (const int creature : {0, 1, 2, 3}) answers.push_back(Brain(creature));
  }
  // A failing brain still answers -1, so the game's AI does not step in for that call. Only after
  // the removal does the answer become 18.
  std::vector<int> expected(20, -1);
  expected.resize(24, 18);
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(ErrorLines("error in brain"), 20);
  EXPECT_EQ(ErrorLines("a creature brain failed 20 times in a row and was removed (the species' own AI runs again)"), 1);
  EXPECT_EQ(Scripts::SpeciesBrains()[18].kind, Scripts::kBrainNone);
  // -2 is LUA_NOREF: the entry stays in the table but no longer holds the function.
  EXPECT_EQ(Scripts::SpeciesBrains()[18].ref, -2);
  Scripts::ClearConsole();
  EXPECT_EQ(Brain(5), -1);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"brain of 5 for 0.25"}));
  EXPECT_EQ(Scripts::deferDepth, 0);
}

TEST_F(CsCreatures, AStockBrainRunsThatSpeciesAndAnUnknownOneTheCreaturesOwn) {
  BrainRemapTable()[20] = 25;  // type 20 behaves as type 24
  struct Case {
    Scripts::Brain brain;
    int health;
    int runs;
  };
  // Type 17 is not remapped and runs as itself, while 20 goes through the table to 24. The values
  // 300 and -1 name no species, so the creature keeps its own 18. A generic brain handles a living
  // creature itself (-1) but leaves a dead one to the game, and with kBrainNone the value 17 is
  // ignored.
  for (const Case& k : {Case{{Scripts::kBrainSpecies, 17}, 10, 17}, Case{{Scripts::kBrainSpecies, 20}, 10, 24},
                        Case{{Scripts::kBrainSpecies, 300}, 10, 18}, Case{{Scripts::kBrainSpecies, -1}, 10, 18},
                        Case{{Scripts::kBrainGeneric, 1}, 10, -1}, Case{{Scripts::kBrainGeneric, 1}, 0, 18},
                        Case{{Scripts::kBrainNone, 17}, 10, 18}}) {
    Scripts::SpeciesBrains()[18] = k.brain;
    cm_->m_characters[1].health = static_cast<float>(k.health);
    EXPECT_EQ(Brain(1), k.runs) << "kind " << k.brain.kind << " value " << k.brain.value << " health " << k.health;
  }
  Stop();
  EXPECT_EQ(Brain(1), 18) << "the stopped runtime runs the game's";
}

TEST_F(CsCreatures, AScriptedFlightRunsFromTheHunterInsteadOfThinkingUntilItsCreatureGoes) {
  Character& c = cm_->m_characters[2];
  // Both start off non-zero, so the zeros checked below can only come from the flight, which takes
  // the creature out of its own state and fear.
  c.state = 2;
  c.afraid = 5;
  Scripts::CreatureAiState(2).fleeTimer = 1;
  EXPECT_EQ(Brain(2), -1);
  EXPECT_EQ(Scripts::CreatureAiState(2).fleeTimer, 0.75f);
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(c.afraid, 0);
  EXPECT_TRUE(Scripts::IsFleeingHunter(2)) << "a flight is fleeing whatever the creature's state";
  // The body's slot is freed: nothing of its script AI is left for the next.
  ScriptHooks::OnBodyRemoved(2, "game");
  // The timer still had 0.75 left, so without the clearing the slot's next creature would go on
  // with this flight and answer -1.
  EXPECT_EQ(Brain(2), 18);
  Scripts::CreatureAiState(3).fleeTimer = 1;
  ScriptHooks::OnSpawn(3);
  EXPECT_EQ(Brain(3), 18);
}

// Creature 1 stands at (100, -1000), about 1005 from the hunter. Hunting needs a target close to
// him: 300 away counts, 600 does not. Fleeing needs a target clearly farther from him than the
// creature is: z -1500 lies about 498 farther and counts, z -1200 only about 199 and does not.
TEST_F(CsCreatures, HuntingAndFleeingFollowTheCreaturesStateAndTarget) {
  Character& c = cm_->m_characters[1];
  const int predator = Port::GetCurrentGame() == 1 ? 118 : 24;  // the wolf, the T. rex
  struct Case {
    const char* what;
    std::function<void()> set;
    bool hunting, fleeing;
  };
  const std::vector<Case> cases = {
      {"calm", [] {}, false, false},
      {"after the hunter", [&] { c.state = 1, c.tgx = 0, c.tgz = -300; }, true, false},
      {"after him, but he watches", [&] { c.state = 1, c.tgx = 0, c.tgz = -300, hunter_.observer = 1; }, false, false},
      {"after a point beside him", [&] { c.state = 1, c.tgx = 0, c.tgz = -600; }, false, false},
      {"after him in a script's hands", [&] {
         c.state = 1, c.tgx = 0, c.tgz = -300;
         devworld::Rows[1].scriptControlled = 1;
       }, false, false},
      {"after him in a fight", [&] {
         c.state = 1, c.tgx = 0, c.tgz = -300;
         devworld::Rows[1].fightMode = 1;
       }, false, false},
      {"running away", [&] { c.afraid = 3, c.tgx = 100, c.tgz = -1500; }, false, true},
      {"a predator running", [&] { c.afraid = 3, c.tgx = 100, c.tgz = -1500, c.cType = predator; }, false, false},
      {"alarmed, going nowhere farther", [&] { c.afraid = 3, c.tgx = 100, c.tgz = -1200; }, false, false},
      {"running from a dead hunter", [&] { c.afraid = 3, c.tgx = 100, c.tgz = -1500, hunter_.health = 0; }, false, false},
      {"dead", [&] { c.afraid = 3, c.tgx = 100, c.tgz = -1500, c.health = 0; }, false, false},
      {"outside the hunt", [&] { c.state = 1, c.tgx = 0, c.tgz = -300, game_->currentStage = kGameStageLoading; },
       false, false},
  };
  for (const Case& k : cases) {
    // The cases run one after another on the same creature and hunter, so everything a case may
    // change is put back first. A new case that touches another field needs its reset here too.
    c.state = 0;
    c.afraid = 0;
    c.health = 10;
    c.tgx = c.pos.x;
    c.tgz = c.pos.z;
    hunter_.observer = 0;
    hunter_.health = 128;
    game_->currentStage = kGameStageGame;
    cm_->m_characterInfos[18].flags = kSpeciesHuntable;
    c.cType = 18;
    devworld::Rows[1].scriptControlled = 0;
    devworld::Rows[1].fightMode = 0;
    k.set();
    EXPECT_EQ(Scripts::IsHuntingHunter(1), k.hunting) << k.what;
    EXPECT_EQ(Scripts::IsFleeingHunter(1), k.fleeing) << k.what;
  }
}

TEST_F(CsCreatures, ACancelledFleeCalmsTheCreatureAndIsRaisedAgainWhenItRecurs) {
  Run("events.on('creature_flee', function(e) print('flee ' .. e.creature.index .. ' ' .. e.cause .. ' ' .. string.format('%g', e.distance)) "
      "  e.cancelled = true end) "
      "events.on('creature_flee_end', function(e) print('flee end ' .. e.reason) end)");
  Character& c = cm_->m_characters[0];
  // Fear, a state and a target 2000 farther from the hunter than the creature, which together make
  // a flight. The cancel has to undo each of these, and the target time as well.
  auto scare = [&c] {
    c.afraid = 3;
    c.state = 2;
    c.tgx = 0;
    c.tgz = -3000;
    c.targetTime = 4;
  };
  scare();
  After(0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"flee 0 unknown 1000"}));
  EXPECT_EQ(c.afraid, 0);
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(c.tgx, c.pos.x);
  EXPECT_EQ(c.tgz, c.pos.z);
  EXPECT_EQ(c.targetTime, 0);
  // The cancelled flight is not remembered as running, so the calm creature that follows raises no
  // creature_flee_end.
  After(0);
  EXPECT_TRUE(Printed().empty()) << "calm: neither a flight nor its end";
  scare();
  // A notice before the step supplies the cause. The first flight had none and was reported as
  // unknown.
  EXPECT_TRUE(ScriptHooks::OnNotice(0, "smell"));
  After(0);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"flee 0 smell 1000"}));
  EXPECT_EQ(Scripts::deferDepth, 0);
}

TEST_F(CsCreatures, AHuntIsReportedBeforeAFlightAndBothEnd) {
  Run("for _, n in ipairs({'creature_hunt', 'creature_hunt_end', 'creature_flee', 'creature_flee_end', "
      "'creature_after_ai'}) do events.on(n, function(e) "
      "  local t = {e.name, e.creature.index, e.cause or e.reason} if e.distance then t[#t + 1] = 'near' end "
      "  print(table.concat(t, ' ')) "
      "end) end");
  // Shot by the hunter, after him and in a scripted flight at once.
  Character& c = cm_->m_characters[6];
  // The hit is remembered as the cause, and both the hunt and the flight report it as shot.
  EXPECT_EQ(ScriptHooks::OnHunterHit(6, 0, 1), 1);
  c.state = 1;
  c.tgx = 0;
  c.tgz = 0;
  // The timer alone makes it a flight, whatever the state and target say, so the creature can hunt
  // and flee at the same time.
  Scripts::CreatureAiState(6).fleeTimer = 5;
  After(6);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"creature_hunt 6 shot near", "creature_flee 6 shot near",
                                                 "creature_after_ai 6"}));
  // Nothing has changed since the last step: the start events come once, on the change, while
  // creature_after_ai comes after every step.
  After(6);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"creature_after_ai 6"}));
  c.health = 0;
  After(6);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"creature_hunt_end 6 died near", "creature_flee_end 6 died near",
                                                 "creature_after_ai 6"}));
  // The others' ends: the hunter's death, a calm creature, the hunt over.
  struct Case {
    const char* what;
    std::function<void()> end;
    const char* printed;
  };
  // Each end is noticed by the next step after the change. Once the stage has left the game the
  // reason is hunter_dead as well, but the event carries no distance, so the line lacks its
  // "near".
  for (const Case& k : {Case{"the hunter dies", [this] { hunter_.health = 0; }, "creature_hunt_end 2 hunter_dead near"},
                        Case{"it calms down", [&] { cm_->m_characters[2].state = 0; }, "creature_hunt_end 2 calm near"},
                        Case{"the hunt is over", [this] { game_->currentStage = kGameStageMenuMain; },
                             "creature_hunt_end 2 hunter_dead"}}) {
    // The previous case may have left the hunter dead or the creature calm. With all of it
    // restored and the last hunt ended, the step reports a fresh start each time.
    hunter_.health = 128;
    game_->currentStage = kGameStageGame;
    Character& other = cm_->m_characters[2];
    other.state = 1;
    other.tgx = 0;
    other.tgz = 0;
    After(2);
    EXPECT_EQ(Printed(), (std::vector<std::string>{"creature_hunt 2 unknown near", "creature_after_ai 2"})) << k.what;
    k.end();
    After(2);
    EXPECT_EQ(Printed(), (std::vector<std::string>{k.printed, "creature_after_ai 2"})) << k.what;
  }
}

TEST_F(CsCreatures, TheStopForgetsEveryWishRowAndBrain) {
  Run("function f() end");
  Scripts::ClaimCreatureSlot(1).speed = 4;
  Scripts::creatureSlots[2].aiOffGeneration = Scripts::CreatureGeneration(2);
  // A registry reference means something only in the Lua state that made it. Kept over a restart,
  // this one would name nothing or some other value.
  Scripts::CreatureAiState(3).brain = Scripts::Brain{Scripts::kBrainFunction, 0, Ref("f"), Scripts::consoleMod, 0};
  Scripts::CreatureAiState(3).fleeTimer = 2;
  Scripts::SpeciesBrains()[18] = Scripts::Brain{Scripts::kBrainGeneric, 2};
  Stop();
  // A stopped runtime gives the game's own answers anyway, so the checks are made on a new one,
  // where anything left over would show.
  Start();
  EXPECT_EQ(ScriptHooks::SpeedScale(1), 1);
  EXPECT_FALSE(Scripts::StockAIOff(2));
  EXPECT_TRUE(Scripts::SpeciesBrains().empty());
  EXPECT_EQ(Scripts::CreatureAiState(3).brain.kind, Scripts::kBrainNone);
  EXPECT_EQ(Scripts::CreatureAiState(3).fleeTimer, 0);
  EXPECT_EQ(Brain(3), 18);
}

}  // namespace
