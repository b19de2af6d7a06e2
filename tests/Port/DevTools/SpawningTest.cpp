// Spawning in either game: its refusals (no species, no hunt, a full list,
// a point off the map), the stored heading, loading a species at run time;
// removal and what the hunt keeps; kill or remove; the stock brain; and a
// creature removed by its own AI handler.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Game/AI/Ai.h"
#include "Game/CharactersManager.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Support/SampleData.h"
#include "Support/ScriptHandlers.h"
#include "Support/TestSupport.h"

namespace {

// Calls the devworld spawn, removal and brain functions directly on the game's character table and
// checks the outcome in the return value, in the table's own fields and in the lines captured from
// stderr. Slots are filled in order from 0, so a literal index such as 1 or 5 stands for the order
// of the Living calls above it. The stage, the species table and the remap table are shared
// globals that the tests set by hand before a call. Where a test lists removal events,
// RecordRemovals has to run before the first removal, since it collects them through script
// handlers.
constexpr float kSpawnPi = 3.14159265f;

class DevSpawning : public vktest::DevToolsWorld {
 protected:
  // The "despawn" and "body_removed" events as "index reason".
  void RecordRemovals(vktest::ScriptHandlers& scripts) {
    for (const char* name : {"despawn", "body_removed"}) {
      scripts.On(name, [this](lua_State* L) {
        removals.push_back(std::to_string(static_cast<int>(vktest::EventField(L, "creature"))) + " " +
                           vktest::EventText(L, "reason"));
      });
    }
  }
  std::vector<std::string> removals;
};

TEST_P(DevSpawning, RefusalsLogTheirLineAndSpawnNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    int type;
    Math::Vector3 at;
    // Runs after the loop has reset the stage, trophy room, count and model, so a case changes
    // just the one condition it is about.
    std::function<void()> arrange;
    std::string line;
  };
  // The prey's species is not loaded: a refusal before the loading shows no
  // loading line.
  const int t = species.prey;
  const std::string off = "devworld: spawn: ";
  // A point inside the map has a positive x and a negative z. kMid is 131072, so {kMid, 0, 5}
  // fails by its z alone and {300000, 0, -kMid} by its x alone. The NaN and infinity rows give
  // just the end of the line, which leaves the printed form of those values out of the match.
  const Case cases[] = {
      {"the drop ship", 13, Ahead(2500), [] {}, off + "13 is not a creature species\n"},
      {"a type beyond the tables", 300, Ahead(2500), [] {}, off + "300 is not a creature species\n"},
      {"outside a hunt", t, Ahead(2500), [] { Game::GetInstance()->currentStage = kGameStageMenuMain; },
       off + "not in a hunt\n"},
      {"in the trophy room", t, Ahead(2500), [this] { hunter.trophyRoom = 1; }, off + "not in a hunt\n"},
      {"east of the map", t, {300000, 0, -kMid}, [] {}, off + "300000 -131072 is outside the map\n"},
      {"on the map's edge", t, {1024, 0, -kMid}, [] {}, off + "1024 -131072 is outside the map\n"},
      {"north of the map", t, {kMid, 0, 5}, [] {}, off + "131072 5 is outside the map\n"},
      {"not a number", t, {nan, 0, -kMid}, [] {}, "is outside the map\n"},
      {"infinitely far", t, {kMid, 0, -inf}, [] {}, "is outside the map\n"},
      {"1024 characters", t, Ahead(2500), [] { cm().m_charactersCount = devworld::kMaxCharacters; },
       off + "1024 characters already\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what the previous case arranged; a menu stage or a full count left in place would
    // answer for the next case.
    Game::GetInstance()->currentStage = kGameStageGame;
    hunter.trophyRoom = 0;
    cm().m_charactersCount = 0;
    // With -1 the species counts as not loaded, so the last check of the loop can tell whether the
    // refusal came before a load.
    cm().m_characterInfos[t].modelIndex = -1;
    c.arrange();
    // Read after arrange, because the last case itself sets the count to kMaxCharacters.
    const int before = cm().m_charactersCount;
    vktest::StderrCapture err;
    EXPECT_EQ(devworld::SpawnCreature(c.type, c.at, 0), -1);
    const std::string text = vktest::Said(err);
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    EXPECT_EQ(vktest::CountOf(text, "\n"), 1) << text;
    EXPECT_EQ(cm().m_charactersCount, before);
    EXPECT_EQ(cm().m_characterInfos[t].modelIndex, -1) << "nothing loaded";
  }
}

TEST_P(DevSpawning, ASpawnedCreatureStandsOnTheGroundWithItsHeadingWrapped) {
  // The heading is stored between 0 and 2 pi: -pi/2 gains one turn and becomes 3 pi/2 (about
  // 4.712), 7 loses one and becomes about 0.717, and 1 is in range and stays.
  struct Case {
    float heading, stored;
  } cases[] = {{-kSpawnPi / 2, 3 * kSpawnPi / 2}, {7, 7 - 2 * kSpawnPi}, {1, 1}};
  Raise(500, 520, 500, 530, 12);
  for (const Case& c : cases) {
    vktest::StderrCapture err;
    const int i = devworld::SpawnCreature(species.prey, Ahead(2500), c.heading);
    ASSERT_GE(i, 0);
    const Character& s = cm().m_characters[i];
    EXPECT_NEAR(s.alpha, c.stored, 1e-5f) << c.heading;
    EXPECT_EQ(s.pos.y, terrain().GetHeight(s.pos.x, s.pos.z));
    EXPECT_TRUE(devworld::IsLivingCreature(i));
    EXPECT_EQ(vktest::CountOf(vktest::Said(err), "devworld: spawned " + devworld::DescribeSpecies(species.prey) + " (type " +
                                              std::to_string(species.prey) + ") as character " + std::to_string(i) +
                                              " at "),
              1);
  }
  EXPECT_EQ(cm().m_charactersCount, 3);
  // A species whose files are missing cannot be loaded.
  cm().m_characterInfos[species.predator].modelIndex = -1;
  vktest::StderrCapture err;
  EXPECT_EQ(devworld::SpawnCreature(species.predator, Ahead(2500), 0), -1);
  const std::string model = devworld::FindFightProfile(species.predator)->model;
  // The whole output is compared: a failed load prints this line and no "spawned" line after it,
  // with the model index still -1.
  EXPECT_EQ(vktest::Said(err), "devworld: spawn: cannot load " + devworld::DescribeSpecies(species.predator) + " (" + model +
                            ".cat; model -1, 0 animations)\n");
}

// The sample package's species that no hunt loads comes in at run time
// with the values the tools give it; its second spawn only spawns.
TEST_P(DevSpawning, ASpeciesTheHuntDidNotLoadIsLoadedOnce) {
  vktest::SampleData data(GetParam());
  ASSERT_TRUE(data.initialised());
  const int type = GetParam() == 1 ? 126 : 35;
  CharacterInfo& info = cm().m_characterInfos[type];
  // Clears the model and animation count so that the spawn has to take the loading path, whatever
  // the table held before.
  info.modelIndex = -1;
  info.aniCount = 0;
  vktest::StderrCapture first;
  const int a = devworld::SpawnCreature(type, Ahead(2500), 0);
  const std::string text = vktest::Said(first);
  ASSERT_GE(a, 0) << text;
  const std::string name = devworld::DescribeSpecies(type);
  EXPECT_EQ(vktest::CountOf(text, "devworld: loaded " + name + " at run time (" +
                                      devworld::FindFightProfile(type)->model + ".cat: model "),
            1)
      << text;
  EXPECT_EQ(vktest::CountOf(text, " of 128 models used)\n"), 1) << text;
  EXPECT_EQ(vktest::CountOf(text, "devworld: spawned "), 1) << text;
  EXPECT_EQ(info.aniCount, 10);
  if (type == 35) {
    EXPECT_EQ(name, "Dilophosaurus");
    EXPECT_EQ(info.health0, 10);
    EXPECT_EQ(info.flags, kSpeciesDangerous);
    EXPECT_FLOAT_EQ(info.scaleA, 0.3f);
  }
  vktest::StderrCapture second;
  EXPECT_GE(devworld::SpawnCreature(type, Ahead(2600), 0), 0);
  const std::string again = vktest::Said(second);
  EXPECT_EQ(again.find("loaded"), std::string::npos) << again;
  EXPECT_EQ(vktest::CountOf(again, "devworld: spawned "), 1) << again;
  cm().CharacterInfo_Release(type);
}

// A species a content pack added loads through the content rules, from its
// own file under its own name; one whose file is missing is not spawned.
TEST_P(DevSpawning, AnAddedSpeciesLoadsThroughTheContentRules) {
  vktest::SampleData data(GetParam());
  ASSERT_TRUE(data.initialised());
  const char* file = GetParam() == 1 ? "hyaenodon" : "dilophosaurus";
  constexpr int kType = 200, kMissing = 201;
  for (int type : {kType, kMissing}) {
    // The entry holds species.pack plus one and the cleanup below writes 0, so even a species.pack
    // of 0 would differ from a cleared entry.
    BrainRemapTable()[type] = species.pack + 1;
    cm().m_characterInfos[type].modelIndex = -1;
  }
  AddPackSpecies(kType, file, "Blue Fang");
  AddPackSpecies(kMissing, "nosuchfile", "Nobody");
  vktest::StderrCapture err;
  // The streamed Said(err) is evaluated only if the assertion fails, so on success the capture is
  // first read further down, with the output of both spawns in it.
  ASSERT_GE(devworld::SpawnCreature(kType, Ahead(2500), 0), 0) << vktest::Said(err);
  EXPECT_EQ(devworld::SpawnCreature(kMissing, Ahead(2600), 0), -1);
  const std::string said = vktest::Said(err);
  EXPECT_EQ(vktest::CountOf(said, "devworld: loaded Blue Fang at run time (" + std::string(file) + ".cat: model "), 1)
      << said;
  EXPECT_EQ(vktest::CountOf(said, "devworld: spawn: cannot load Nobody (nosuchfile.cat; model -1, 0 animations)\n"),
            1)
      << said;
  EXPECT_GT(cm().m_characterInfos[kType].aniCount, 0);
  // Puts the shared tables back for both types, kMissing included: its remap entry was set even
  // though its load failed.
  for (int type : {kType, kMissing}) {
    cm().CharacterInfo_Release(type);
    BrainRemapTable()[type] = 0;
  }
}

TEST_P(DevSpawning, RemovalTrimsTheEndAndMarksTheMiddle) {
  vktest::ScriptHandlers scripts;
  RecordRemovals(scripts);
  for (int i = 0; i < 3; ++i) Living(species.prey, Ahead(1000 + 100 * i));
  // Slot 2 is still in use behind slot 1, so the count has to stay 3; shortening it would cut off
  // a living creature, and closing the gap would change that creature's index.
  ASSERT_TRUE(devworld::RemoveCharacter(1, "script"));
  EXPECT_EQ(cm().m_charactersCount, 3);
  EXPECT_TRUE(devworld::Rows[1].removed);
  EXPECT_FALSE(devworld::IsLivingCreature(1));
  const Character& freed = cm().m_characters[1];
  EXPECT_FALSE(freed.inUse);
  EXPECT_EQ(freed.pos.x, -10000000.0f);
  EXPECT_EQ(freed.aniState.animation, nullptr);
  ASSERT_TRUE(devworld::RemoveCharacterByScript(2));
  // Removing 2 frees the last slot and finds 1 already free before it, so the count drops from 3
  // to 1 in one call.
  EXPECT_EQ(cm().m_charactersCount, 1) << "the freed slots at the end are trimmed";
  EXPECT_FALSE(devworld::RemoveCharacterByScript(2));
  EXPECT_FALSE(devworld::RemoveCharacter(-1, "script"));
  EXPECT_EQ(removals, (std::vector<std::string>{"1 script", "2 script"}));
}

// What the hunt still uses stays, with its line, and nothing of the hunt
// points at a slot a spawn could take again.
TEST_P(DevSpawning, WhatTheHuntUsesIsNeverRemoved) {
  vktest::ScriptHandlers scripts;
  RecordRemovals(scripts);
  // The order fixes the indexes used below: carried 0, queued 1, holder 2, the hunter figure 3,
  // loose 4, lastQueued 5.
  Character& carried = Living(species.prey, Ahead(1000));
  Character& queued = Living(species.prey, Ahead(1100));
  Character& holder = Living(species.predator, Ahead(1200));
  Living(6, Ahead(1300));  // a hunter figure
  Character& loose = Living(species.prey, Ahead(1400));
  Character& lastQueued = Living(species.prey, Ahead(1500));
  for (Character* body : {&carried, &queued, &loose, &lastQueued}) body->health = 0;
  cm().m_ship.state = 0;
  cm().m_ship.carrying = Index(carried);
  cm().m_shipTasks[0] = Index(queued);
  cm().m_shipTasks[1] = Index(lastQueued);
  cm().m_shipTasksCount = 2;
  g_playerDead = true;
  hunter.body = Index(holder);

  // Index 4 is left out because nothing of the hunt refers to it; it is the one body ClearBodies
  // can take below.
  struct Case {
    int index;
    const char* use;
  } cases[] = {{0, "the drop ship"}, {1, "the drop ship"}, {2, "the hunter's body"}, {3, "a hunter"},
               {5, "the drop ship"}};
  for (const Case& c : cases) {
    const Character& ch = cm().m_characters[c.index];
    vktest::StderrCapture err;
    EXPECT_FALSE(devworld::RemoveCharacter(c.index, "script"));
    EXPECT_FALSE(devworld::RemoveCharacterByScript(c.index));
    EXPECT_EQ(vktest::CountOf(vktest::Said(err), "devworld: " + devworld::DescribeSpecies(ch.cType) + " #" +
                                              std::to_string(c.index) + " is in use by the hunt (" + c.use +
                                              "), not removed\n"),
              2)
        << c.index;
    EXPECT_TRUE(ch.inUse) << c.index;
  }
  vktest::StderrCapture cleared;
  devworld::ClearBodies();
  // Of the bodies 0, 1, 4 and 5, three are tied to the ship, so one is cleared. The count stays 6
  // because slot 5 at the end is still in use.
  EXPECT_EQ(vktest::Said(cleared), "devworld: cleared 1 bodies (bodies the drop ship is fetching stay) (6 characters left)\n");
  EXPECT_FALSE(loose.inUse);
  EXPECT_TRUE(carried.inUse && queued.inUse && lastQueued.inUse);
  vktest::StderrCapture removed;
  // The one living creature is holder, which is refused, and the hunter figure does not count as a
  // creature, so the total is 0.
  devworld::RemoveAll();
  EXPECT_EQ(vktest::CountOf(vktest::Said(removed), "devworld: removed 0 creatures (6 characters left)\n"), 1)
      << "the holder of the hunter's body lives on";
  // The queued body at the end keeps its slot: a new creature gets another.
  const int spawned = devworld::SpawnCreature(species.prey, Ahead(2500), 0);
  // Slot 4 is free in the middle, yet the spawn appends at the old count, 6, and so leaves alone
  // the slots the ship's tasks still name.
  EXPECT_EQ(spawned, 6);
  EXPECT_EQ(cm().m_shipTasks[1], Index(lastQueued));
  EXPECT_EQ(lastQueued.health, 0);
  EXPECT_EQ(removals, (std::vector<std::string>{"4 clear"}));
}

TEST_P(DevSpawning, TheTrophyRoomRefusesEveryMassOperation) {
  Character& a = Living(species.prey, Ahead(1000));
  Character& body = Living(species.prey, Ahead(1100));
  body.health = 0;
  hunter.trophyRoom = 1;
  const struct {
    const char* name;
    std::function<void()> run;
  } operations[] = {
      {"killall", [] { devworld::KillAll(); }},
      {"removeall", [] { devworld::RemoveAll(); }},
      {"clearbodies", [] { devworld::ClearBodies(); }},
      {"kill", [] { EXPECT_FALSE(devworld::KillOrRemove(0)); }},
      {"remove", [] { EXPECT_FALSE(devworld::RemoveCharacterByScript(0)); }},
  };
  for (const auto& o : operations) {
    vktest::StderrCapture err;
    o.run();
    EXPECT_EQ(vktest::Said(err), std::string("devworld: ") + o.name + ": not in a hunt\n");
  }
  EXPECT_EQ(a.health, 10);
  EXPECT_TRUE(a.inUse && body.inUse);
  EXPECT_EQ(cm().m_charactersCount, 2);
}

TEST_P(DevSpawning, KillOrRemoveKillsAndRemovesWhatCannotDie) {
  vktest::ScriptHandlers scripts;
  RecordRemovals(scripts);
  Character& prey = Living(species.prey, Ahead(1000));
  // Starts at a value other than 0, so that the check below shows the kill itself set the phase.
  prey.phase = -1;
  EXPECT_TRUE(devworld::KillOrRemove(0));
  EXPECT_EQ(prey.health, 0);
  EXPECT_EQ(prey.phase, 0);
  EXPECT_TRUE(prey.inUse);
  EXPECT_FALSE(devworld::KillOrRemove(0)) << "already dead";
  // Negative where the game has no such species; the removal half is then skipped.
  if (species.cannotDie >= 0) {
    // Takes index 1, since the dead prey still holds slot 0. It is the last slot, so its removal
    // trims the count back to 1.
    Living(species.cannotDie, Ahead(1500));
    EXPECT_TRUE(devworld::KillOrRemove(1));
    EXPECT_EQ(removals, (std::vector<std::string>{"1 nodeath"}));
    EXPECT_EQ(cm().m_charactersCount, 1);
  }
}

TEST_P(DevSpawning, TheStockBrainRunsOnlyForASpeciesWithOne) {
  Character& c = Living(species.prey, Ahead(1000));
  c.phase = 1;
  EXPECT_FALSE(devworld::RunStockBrain(0, 13)) << "the drop ship has none";
  EXPECT_FALSE(devworld::RunStockBrain(0, 6)) << "nor the hunter";
  EXPECT_FALSE(devworld::RunStockBrain(0, 300));
  // Index 1 is past the one creature that exists, so a valid species is not enough.
  EXPECT_FALSE(devworld::RunStockBrain(1, species.prey));
  EXPECT_TRUE(devworld::RunStockBrain(0, species.prey));
  c.health = 0;
  EXPECT_FALSE(devworld::RunStockBrain(0, species.prey)) << "no death step";
}

// A "creature_ai" handler that removes its own creature: the AI pass runs
// no brain for it at the place the removal put it.
TEST_P(DevSpawning, ACreatureRemovedByItsOwnAiHandlerRunsNoBrain) {
  // Creature 1 sits between two others, so its slot stays inside the count after the removal and
  // the AI pass still meets it in the later frames.
  for (int i = 0; i < 3; ++i) Living(species.prey, Ahead(1000 + 300 * i)).phase = 1;
  vktest::ScriptHandlers scripts;
  scripts.On("creature_ai", [](lua_State* L) {
    if (static_cast<int>(vktest::EventField(L, "creature")) == 1) devworld::RemoveCharacterByScript(1);
  });
  const Character& gone = cm().m_characters[1];
  for (int frame = 0; frame < 30; ++frame) UpdateAI();
  EXPECT_FALSE(gone.inUse);
  // A brain run after the removal could move the creature or advance its animation time, so the
  // exact parking position and an fTime of 0 show that none did.
  EXPECT_EQ(gone.pos.x, -10000000.0f);
  EXPECT_EQ(gone.pos.y, -10000000.0f);
  EXPECT_EQ(gone.pos.z, 10000000.0f);
  EXPECT_EQ(gone.fTime, 0) << "nothing animated it";
}

INSTANTIATE_TEST_SUITE_P(Games, DevSpawning, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
