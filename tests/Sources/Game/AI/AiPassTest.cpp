// The AI pass: the order of its hooks, what a take-over skips, the time
// scale, walk-target renewal, bleeding and the dispatch to brains and death
// steps; and prey animals over many frames of the pass.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Support/AiWorld.h"
#include "Support/HuntPayloads.h"
#include "Core/ParticleSystem.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Support/ScriptHandlers.h"
#include "Support/TestSupport.h"

namespace {

constexpr float kFrame = 1 / 30.0f;

class AiPass : public vktest::AiWorld {
 protected:
  void SetUp() override {
    AiWorld::SetUp();
    g_gameTimeStep = kFrame;
    for (int type : kTypes) {
      CharacterInfo& info = cm().m_characterInfos[type];
      keptInfos.emplace(type, info);  // the first set-up's: a test may set up again
      for (int p = 0; p < 10; ++p) {
        info.animations[p].length = 1.0f + 0.25f * static_cast<float>(p % 3);
        info.animSound[p] = -1;
      }
      info.sight = info.smell = 1;
    }
    hunter.x = hunter.z = -100000;  // far off the map
  }
  void TearDown() override {
    // The species as the set-up found them (a test may give one a model).
    for (const auto& [type, info] : keptInfos) cm().m_characterInfos[type] = info;
    g_gameTimeStep = 0;
    Game::GetInstance()->currentStage = kGameStageMenuMain;
    scripts.reset();
    AiWorld::TearDown();
  }
  // The scripts' events of the creatures, "event creature", in the order
  // the pass raises them; an answer of 0 for an event cancels it.
  void Record() {
    scripts = std::make_unique<vktest::ScriptHandlers>();
    for (const char* event : {"creature_ai", "creature_after_ai"}) {
      scripts->On(event, [this, event](lua_State* L) {
        const std::string call = std::string(event) + " " + std::to_string(static_cast<int>(vktest::EventField(L, "creature")));
        calls.push_back(call);
        if (answers.count(call) && answers[call] == 0) vktest::CancelEvent(L);
      });
    }
  }
  static constexpr int kTypes[] = {7, 8, 9, 12, 16, 17, 18, 20, 24, 25, 26};
  std::map<int, CharacterInfo> keptInfos;
  std::vector<std::string> calls;
  std::map<std::string, float> answers;
  std::unique_ptr<vktest::ScriptHandlers> scripts;
};

TEST_F(AiPass, HookOrderAndWhatIsSkipped) {
  Creature(18, Centre(100, 100)).phase = -1;
  cm().m_characters[0].tgx += 3000;
  Creature(18, Centre(100, 100)).inUse = false;
  Creature(18, Centre(100, 100)).flags = 255;
  Creature(7, Centre(200, 100)).health = 0;
  Creature(18, Centre(300, 100));
  // Possession is a tool of a running hunt.
  Game::GetInstance()->currentStage = kGameStageGame;
  ASSERT_TRUE(devworld::Possess(4));
  Record();
  UpdateAI();
  const std::vector<std::string> expected{
      "creature_ai 0", "creature_after_ai 0", "creature_ai 3", "creature_after_ai 3", "creature_after_ai 4",
  };
  EXPECT_EQ(calls, expected) << "the possessed creature is steered in place of its brain and the scripts' step";
  EXPECT_FLOAT_EQ(cm().m_characters[0].targetTime, kFrame);
  EXPECT_EQ(cm().m_characters[4].targetTime, 0) << "a possessed creature's step is skipped whole";
  EXPECT_EQ(cm().m_characters[0].phase, 3) << "the brain ran from its start phase";

  // Each take-over stops the creature's step at its own: the possession's
  // and the scripts' (the network's is the mirrored creature's test).
  struct TakeOver {
    const char* what;
    const char* last;  // the creature's last question
    std::size_t next;  // where the next creature's questions start
  };
  for (const TakeOver& k : {TakeOver{"possessed", "creature_after_ai 0", 1}, TakeOver{"script", "creature_ai 0", 1}}) {
    SCOPED_TRACE(k.what);
    calls.clear();
    answers.clear();
    devworld::Unpossess();
    if (std::string(k.what) == "possessed") ASSERT_TRUE(devworld::Possess(0));
    answers[k.last] = 0;
    const float before = cm().m_characters[0].targetTime;
    UpdateAI();
    ASSERT_GT(calls.size(), k.next);
    EXPECT_EQ(calls[k.next - 1], k.last);
    EXPECT_EQ(calls[k.next], "creature_ai 3");
    EXPECT_EQ(cm().m_characters[0].targetTime, before);
  }
  devworld::Unpossess();

  // Frozen: every creature with an animation stands, its brain and the
  // scripts' step skipped; one without an animation still thinks.
  calls.clear();
  answers.clear();
  devworld::SetFrozen(true);
  cm().m_characters[3].phase = -1;
  const float before0 = cm().m_characters[0].targetTime, before3 = cm().m_characters[3].targetTime;
  UpdateAI();
  EXPECT_EQ(cm().m_characters[0].targetTime, before0);
  EXPECT_FLOAT_EQ(cm().m_characters[3].targetTime, before3 + kFrame);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "creature_ai 0"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "creature_ai 3"), 1);
  devworld::SetFrozen(false);

  // The trophy room: nothing at all.
  calls.clear();
  hunter.trophyRoom = 1;
  UpdateAI();
  EXPECT_TRUE(calls.empty());
}

// The network's take-over: a creature that mirrors one of the host's is
// moved from the received states, and none of the other gates is asked.
TEST_F(AiPass, AMirrorOfTheHostsCreatureSkipsItsOwnStep) {
  Game::GetInstance()->currentStage = kGameStageGame;
  terrain().m_mapName = "area1";
  cm().m_characterInfos[18].modelIndex = 0;
  cm().m_characterInfos[18].aniCount = 4;
  vkhunt::States states;
  states.records.push_back(vkhunt::Rec{0, 18, 1, 30000, 640, -30000});
  const std::vector<std::uint8_t> payload = states.Bytes();
  ASSERT_EQ(Net::ApplyCreatures(payload.data(), payload.size()), 1);
  ASSERT_EQ(Net::HostIndexOf(0), 0);
  Character& own = Creature(18, Centre(300, 100));
  own.tgx += 3000;
  Record();
  UpdateAI();
  const std::vector<std::string> expected{"creature_ai 1", "creature_after_ai 1"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(cm().m_characters[0].pos.x, 30000);
  EXPECT_EQ(cm().m_characters[0].targetTime, 0) << "no step of its own";
  EXPECT_FLOAT_EQ(own.targetTime, kFrame);
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  terrain().m_mapName.clear();
  Net::ResetSyncStateForTest();
}

TEST_F(AiPass, TimeScaleScriptBrainAndPhaseCorrection) {
  Character& a = Creature(18, Centre(100, 100));
  Character& b = Creature(18, Centre(300, 100));
  a.phase = b.phase = -1;
  a.tgx += 3000;
  b.tgx += 3000;
  a.bleeding = 10000;
  b.bleeding = 10000;
  Record();
  // A script's speed for the first creature, and a brain of its own that
  // takes the step (the built-in prey brain, which outside a hunt walks it
  // to its walk target: the target's time starts again).
  Scripts::ClaimCreatureSlot(0).speed = 2;
  Scripts::CreatureAiState(0).brain = Scripts::Brain{Scripts::kBrainGeneric, 0, -2, -1, 0};
  float seenByB = 0;
  UpdateAI();
  seenByB = CurrentAiFrame().frameMs;
  EXPECT_EQ(a.targetTime, 0) << "the brain's walk";
  EXPECT_FLOAT_EQ(b.targetTime, kFrame) << "the next creature unscaled";
  EXPECT_FLOAT_EQ(seenByB, kFrame * 1000);
  EXPECT_EQ(a.bleeding, static_cast<int>(10000 - 2 * kFrame * 1000));
  EXPECT_EQ(b.bleeding, static_cast<int>(10000 - kFrame * 1000));
  EXPECT_EQ(a.phase, 0) << "a script brain's step still gets the phase correction";
  EXPECT_EQ(b.phase, 3);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "creature_after_ai 0"), calls.end());
}

TEST_F(AiPass, WalkTargetRenewalAndBleeding) {
  Character& c = Creature(18, Centre(500, 500));
  c.state = 1;
  c.afraid = 100;
  c.targetTime = 29.99f;
  const float tgx = c.tgx;
  UpdateAI();
  EXPECT_EQ(c.targetTime, 0);

  // A fresh wound drops blood about every 400 / 1.22 ms; the rate falls
  // with what is left, 0.22 on the last frame, and nothing after.
  SetUp();
  ParticleSystem& particles = ParticleSystem::GetInstance();
  particles.Reset();
  auto Drops = [&] {
    int n = 0;
    for (const BloodDecal& d : particles.m_decals) n += d.lifetime == 210000;
    return n;
  };
  Character& w = Creature(18, Centre(500, 500));
  w.bleeding = 90000;
  g_gameTimeStep = 0.016f;
  UpdateAI();
  EXPECT_EQ(w.bleeding, 89984);
  EXPECT_EQ(w.bloodTimer, static_cast<int>(16 * ((89984 + 20000) / 90000.0f)));
  for (int i = 0; i < 20; ++i) UpdateAI();
  EXPECT_EQ(Drops(), 0);
  UpdateAI();
  EXPECT_GE(Drops(), 1) << "past 400";
  EXPECT_LT(w.bloodTimer, 114);
  w.bleeding = 10000;
  w.bloodTimer = 0;
  UpdateAI();
  EXPECT_EQ(w.bloodTimer, static_cast<int>(16 * ((9984 + 20000) / 90000.0f)));
  w.bleeding = 10;
  w.bloodTimer = 0;
  UpdateAI();
  EXPECT_EQ(w.bleeding, 0);
  EXPECT_EQ(w.bloodTimer, static_cast<int>(16 * 0.22222222f));
  w.bloodTimer = 390;
  UpdateAI();
  EXPECT_EQ(w.bloodTimer, 390) << "no more bleeding";
  // Nothing dropped with the tranquilizer.
  particles.Reset();
  hunter.tranquilizer = 1;
  w.bleeding = 90000;
  for (int i = 0; i < 60; ++i) UpdateAI();
  EXPECT_EQ(Drops(), 0);
  (void)tgx;
}

TEST_F(AiPass, DispatchOfTheDead) {
  struct Case {
    const char* what;
    int cType, remap;
    float cameraDistance;
    int phase, expect;
  };
  const Case cases[] = {
      {"stegosaurus", 18, 0, 0, 0, 2},        {"parasaurolophus", 16, 0, 0, 0, 4},
      {"ankylosaurus", 17, 0, 0, 0, 4},       {"pachycephalosaurus", 25, 0, 0, 0, 3},
      {"amargasaurus", 26, 0, 0, 0, 2},       {"moschops", 7, 0, 0, 0, 2},
      {"gallimimus, far away too", 8, 0, 1e6f, 0, 3},
      {"a flyer starts its fall", 9, 0, 0, 0, 2},
      {"tyrannosaur", 24, 0, 0, 0, 8},
      {"a dead brachiosaurus runs its brain", 12, 0, 0, -1, 1},
      {"a dead brachiosaurus beyond its gate", 12, 0, 23400, -1, 0},
      {"a species with its own entry", 18, 19, 0, 0, 2},
      {"chasmosaurus remapped to the stegosaurus", 20, 19, 0, 0, 2},
      {"a brain type of no species", 50, 0, 0, 7, 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    BrainRemapTable()[k.cType] = k.remap;
    Character& c = Creature(k.cType, Centre(100, 100));
    c.health = 0;
    c.phase = k.phase;
    c.cameraDistance = k.cameraDistance;
    UpdateAI();
    EXPECT_EQ(c.phase, k.expect);
  }
}

// ---- prey brains ----

TEST_F(AiPass, PreyAlarmDistancesAndObserver) {
  struct Case {
    const char* what;
    int cType;
    float distance;
    bool observer, alarmed;
    int run;
  };
  const Case cases[] = {
      {"stegosaurus at 1000", 18, 1000, false, true, 0},
      {"stegosaurus at 1030", 18, 1030, false, false, 0},
      {"stegosaurus at 0 under observation", 18, 1, true, false, 0},
      {"amargasaurus at 4000", 26, 4000, false, true, 0},
      {"parasaurolophus at 1000", 16, 1000, false, true, 1},
      {"pachycephalosaurus at 1000", 25, 1000, false, true, 1},
      {"ankylosaurus at 1000", 17, 1000, false, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    Character& c = Creature(k.cType, Centre(500, 500));
    const int walk = k.run == 0 ? 1 : 0;
    c.phase = walk;
    c.tgx = c.pos.x + 3000;
    HunterAt({c.pos.x + k.distance, c.pos.y, c.pos.z});
    hunter.observer = k.observer;
    UpdateAI();
    EXPECT_EQ(c.state, k.alarmed ? 1 : 0);
    if (k.alarmed) {
      EXPECT_EQ(c.phase, k.run);
      EXPECT_GE(c.afraid, k.cType == 26 ? 3.0f : 6.0f);
      EXPECT_NEAR(c.tgx, c.pos.x - 2048, 5) << "a flee target straight away from him";
      EXPECT_NEAR(c.tgz, c.pos.z, 5);
      EXPECT_EQ(c.prevPhase, walk) << "blends from the gait it had";
    }
  }
}

TEST_F(AiPass, FleeingUnderObservation) {
  for (const int type : {18, 16}) {
    SCOPED_TRACE(type);
    SetUp();
    Character& c = Creature(type, Centre(500, 500));
    c.state = 1;
    c.afraid = 0.01f;
    c.tgx = 1;
    HunterAt({c.pos.x + 3000, c.pos.y, c.pos.z});
    hunter.observer = 1;
    UpdateAI();
    if (type == 18) {
      EXPECT_EQ(c.state, 0) << "calms down when its fear ends";
    } else {
      EXPECT_EQ(c.state, 1) << "holds its flight until observation ends";
      EXPECT_EQ(c.tgx, 1) << "and its old target";
    }
  }
}

TEST_F(AiPass, PreyWithNowhereToGoStillEndsItsFrame) {
  // Water all round: every target search fails, the brain's frame ends and
  // the old target stays.
  Water(0, 1023, 0, 1023);
  Character& c = Creature(18, Centre(500, 500));
  c.phase = 1;
  vktest::StderrCapture capture;
  UpdateAI();
  EXPECT_NE(capture.Take().find("AI: Failed to find new target place"), std::string::npos);
  EXPECT_EQ(c.tgx, Centre(500, 500).x);
  EXPECT_EQ(c.state, 0);
}

TEST_F(AiPass, PreyWandersFleesAndCalmsDown) {
  Game* g = Game::GetInstance();
  g->m_windSpeed = 10;
  g->m_windDirX = 1;
  // Senses dull enough that the animal's own alarm distance decides.
  cm().m_characterInfos[18].sight = cm().m_characterInfos[18].smell = 0.01f;
  Character& c = Creature(18, Centre(512, 512));
  c.phase = 1;
  std::set<int> calmPhases, fleePhases, afterPhases;
  float travelled = 0;
  int fledAt = -1, calmAt = -1;
  float distanceAtCalm = 0;
  int runningAfterCalm = 0;
  for (int frame = 0; frame < 600; ++frame) {
    if (frame == 150) HunterAt({c.pos.x + 700, c.pos.y, c.pos.z + 300});
    const Math::Vector3 before = c.pos;
    UpdatePerception();
    UpdateAI();
    const float dx = c.pos.x - before.x, dz = c.pos.z - before.z;
    if (frame < 150) {
      travelled += std::sqrt(dx * dx + dz * dz);
      calmPhases.insert(c.phase);
      ASSERT_EQ(c.state, 0);
    } else if (c.state != 0) {
      if (fledAt < 0) fledAt = frame;
      fleePhases.insert(c.phase);
    } else if (fledAt >= 0) {
      if (calmAt < 0) {
        calmAt = frame;
        distanceAtCalm = std::hypot(c.pos.x - hunter.x, c.pos.z - hunter.z);
      }
      afterPhases.insert(c.phase);
      if (c.phase == 0) ++runningAfterCalm;
    }
    ASSERT_GE(c.tgalpha, 0);
    ASSERT_LE(c.alpha, 6.2831855f);
  }
  EXPECT_GT(travelled, 300) << "it wandered";
  for (const int p : calmPhases) EXPECT_TRUE(p == 1 || p == 3 || p == 4) << p;
  EXPECT_EQ(fledAt, 150) << "the hunter's arrival alarms it the same frame";
  EXPECT_EQ(fleePhases.count(0), 1u) << "the run animation";
  ASSERT_GT(calmAt, fledAt) << "its fear of 6 to 14 s was spent";
  EXPECT_LE(calmAt - fledAt, static_cast<int>(14 / kFrame) + 2);
  EXPECT_GT(distanceAtCalm, 4000) << "far off by then";
  EXPECT_LE(runningAfterCalm, static_cast<int>(1 / kFrame) + 1) << "the run ends with its animation";
  EXPECT_GT(afterPhases.size(), 1u);
  EXPECT_NE(c.phase, 0);
}

}  // namespace

namespace {

// A "creature_ai" handler that cancels every step holds a wandering herd
// where it stands for as long as it says so; the herd walks on after.
TEST_F(AiPass, AScriptCancellingEveryAiStepHoldsTheHerdInPlace) {
  std::vector<Character*> herd;
  for (int i = 0; i < 6; ++i) {
    Character& c = Creature(18, Centre(400 + 8 * i, 400));
    c.phase = 1;
    herd.push_back(&c);
  }
  vktest::ScriptHandlers scripts;
  scripts.On("creature_ai", "held = (held or 0) + 1 e.cancelled = hold");
  scripts.Run("hold = true");
  std::vector<Math::Vector3> at;
  for (const Character* c : herd) at.push_back(c->pos);
  for (int frame = 0; frame < 120; ++frame) UpdateAI();
  EXPECT_EQ(scripts.Number("held"), 120 * 6);
  for (std::size_t i = 0; i < herd.size(); ++i) {
    EXPECT_EQ(herd[i]->pos.x, at[i].x) << i;
    EXPECT_EQ(herd[i]->pos.z, at[i].z) << i;
    EXPECT_EQ(herd[i]->targetTime, 0) << i;
  }
  scripts.Run("hold = false");
  for (int frame = 0; frame < 120; ++frame) UpdateAI();
  float travelled = 0;
  for (std::size_t i = 0; i < herd.size(); ++i) travelled += std::hypot(herd[i]->pos.x - at[i].x, herd[i]->pos.z - at[i].z);
  EXPECT_GT(travelled, 100) << "let go, it wanders";
}

}  // namespace
