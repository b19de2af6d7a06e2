// Line of sight with its cover count, and the creatures' sight and smell
// of the hunter at the distances, postures, winds and covers that decide.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Support/AiWorld.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Support/ScriptHandlers.h"

namespace {

class LineOfSight : public vktest::AiWorld {};

TEST_F(LineOfSight, FlatGroundRidgeAndBorder) {
  const Math::Vector3 a{50.5f * 256, 740, -50.5f * 256}, b{60.5f * 256, 740, -52.5f * 256};
  int cover = 9;
  EXPECT_EQ(cm().TraceLineOfSight(&a, &b, &cover), 0);
  EXPECT_EQ(cover, 0);
  EXPECT_EQ(cm().TraceLineOfSight(&a, &b, nullptr), 0);

  // A ridge across the line, whichever diagonal its cells are cut along.
  for (const std::uint8_t flags : {std::uint8_t{0}, std::uint8_t{0x10}}) {
    SCOPED_TRACE(flags);
    SetUp();
    Raise(55, 55, 0, 1023, 30);
    for (int r = 0; r < 1024; ++r) terrain().m_cellFlags[Cell(54, r)] = terrain().m_cellFlags[Cell(55, r)] = flags;
    EXPECT_EQ(cm().TraceLineOfSight(&a, &b, &cover), 1);
    EXPECT_EQ(cm().TraceLineOfSight(&b, &a, nullptr), 1);
    // Seen over the ridge's top.
    const Math::Vector3 high{a.x, 3000, a.z}, high2{b.x, 3000, b.z};
    EXPECT_EQ(cm().TraceLineOfSight(&high, &high2, nullptr), 0);
  }

  // A line through the border cells alone is never blocked, even underground.
  SetUp();
  const Math::Vector3 e1{1.5f * 256, 0, -100.5f * 256}, e2{1.5f * 256, 0, -140.5f * 256};
  Raise(0, 3, 0, 1023, 100);
  EXPECT_EQ(cm().TraceLineOfSight(&e1, &e2, nullptr), 0);
}

TEST_F(LineOfSight, CoverOfObjectsBesideTheLine) {
  struct Case {
    const char* what;
    int column;
    float radius;
    int cover;
  };
  // The line runs 100 units beside the centres of row 50's cells.
  const Case cases[] = {
      {"radius 40 beside the line", 55, 40, 2}, {"radius 20 beside the line", 55, 20, 1},
      {"radius 32 counts one", 55, 32, 1},      {"behind the start", 48, 40, 0},
      {"beyond the end", 62, 40, 0},
  };
  const Math::Vector3 a{50.5f * 256, 740, -50.5f * 256 - 100}, b{60.5f * 256, 740, -50.5f * 256 - 100};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    Object(k.column, 50, k.radius);
    int cover = -1;
    EXPECT_EQ(cm().TraceLineOfSight(&a, &b, &cover), 0);
    EXPECT_EQ(cover, k.cover);
  }
  // Two objects add up; one 180 or more from the line does not count.
  SetUp();
  Object(53, 50, 40);
  Object(56, 50, 10);
  Object(57, 49, 40);
  int cover = 0;
  cm().TraceLineOfSight(&a, &b, &cover);
  EXPECT_EQ(cover, 3);
}

class Perception : public vktest::AiWorld {
 protected:
  static constexpr int kType = 18;

  void SetUp() override {
    AiWorld::SetUp();
    info().sight = 1;
    info().smell = 0.01f;  // the sight cases smell nothing
  }
  static CharacterInfo& info() { return cm().m_characterInfos[kType]; }

  // A creature at cell (100, 100) looking along +x, and the hunter at a
  // distance along `towards` (x, z unit vector).
  Character& Scene(float distance, float towardsX = 1, float towardsZ = 0) {
    Character& c = Creature(kType, Centre(100, 100));
    HunterAt({c.pos.x + towardsX * distance, c.pos.y, c.pos.z + towardsZ * distance});
    return c;
  }
};

TEST_F(Perception, SightByDistanceFacingPostureAndCover) {
  // 9760 in front: m 1.25, v 0.666, standing 0.7: w = 0.583.
  Character& c = Scene(9760);
  UpdatePerception();
  EXPECT_EQ(c.state, 2);
  EXPECT_NEAR(c.afraid, 10 / (1.25f * 0.666f * 0.7f + 0.1f), 1e-3f);
  EXPECT_EQ(c.noFind, 0);

  struct Case {
    const char* what;
    float distance, towardsX, eyeHeight;
    std::function<void()> paint;
    bool seen;
  };
  const Case cases[] = {
      {"behind", 9760, -1, 256, [] {}, false},
      {"in front, crouched in water", 10000, 1, 180, [] {}, false},
      {"in front, standing", 10000, 1, 256, [] {}, true},
      {"a ridge between", 9760, 1, 256, [] { Raise(120, 121, 0, 1023, 40); }, false},
      // Cover 4 multiplies by 1.667: 0.971 is still seen; 5 is not.
      {"four cover", 9760, 1, 256, [] { for (int col : {110, 114}) Object(col, 100, 40); }, true},
      {"five cover", 9760, 1, 256, [] { for (int col : {110, 114, 118}) Object(col, 100, col == 118 ? 10 : 40); }, false},
      {"beyond 23424", 23500, 1, 256, [] { info().sight = 100; }, false},
      {"near, with a keen eye", 23000, 1, 256, [] { info().sight = 100; }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    k.paint();
    Character& d = Scene(k.distance, k.towardsX);
    hunter.eyeHeight = k.eyeHeight;
    UpdatePerception();
    EXPECT_EQ(d.state, k.seen ? 2 : 0);
    EXPECT_EQ(d.afraid > 0, k.seen);
  }
}

TEST_F(Perception, SmellWithTheWind) {
  info().sight = 0.01f;
  info().smell = 1;
  // Behind the creature with no wind: S = 1.25 x 1.333 = 1.67, not smelled.
  Character& c = Scene(9760, -1);
  UpdatePerception();
  EXPECT_EQ(c.state, 0);
  // A wind from the hunter to the creature: (2 - 1.8) / 2 x 1.67 = 0.167.
  Game* g = Game::GetInstance();
  g->m_windSpeed = 18;
  g->m_windDirX = 1;
  UpdatePerception();
  EXPECT_EQ(c.state, 2);
  EXPECT_NEAR(c.afraid, 10 / (0.2f * 0.5f * 1.25f * (3 + 1) * 0.333f + 0.1f), 1e-2f);
  // The wind the other way doubles it.
  c.state = 0;
  c.afraid = 0;
  g->m_windDirX = -1;
  UpdatePerception();
  EXPECT_EQ(c.state, 0);

  // The tyrannosaur that smells the hunter goes to state 3.
  SetUp();
  cm().m_characterInfos[24].sight = 0.01f;
  cm().m_characterInfos[24].smell = 10;
  Character& rex = Creature(24, Centre(100, 100));
  HunterAt({rex.pos.x + 3000, rex.pos.y, rex.pos.z});
  UpdatePerception();
  EXPECT_EQ(rex.state, 3);
}

TEST_F(Perception, WhoIsTestedAndTheHooks) {
  struct Case {
    const char* what;
    std::function<void(Character&, Player&)> set;
    bool noticed;
  };
  const Case cases[] = {
      {"observer", [](Character&, Player& h) { h.observer = 1; }, false},
      {"under water", [](Character&, Player& h) { h.underwater = 1; }, false},
      {"trophy room", [](Character&, Player& h) { h.trophyRoom = 1; }, false},
      {"dead hunter", [](Character&, Player& h) { h.health = 0; }, false},
      {"dead creature", [](Character& c, Player&) { c.health = 0; }, false},
      {"already fleeing", [](Character& c, Player&) { c.state = 1; }, false},
      {"already afraid", [](Character& c, Player&) { c.afraid = 0.5f; }, false},
      {"an ambient species", [](Character& c, Player&) { c.cType = 8; }, false},
      {"the hunter's body", [](Character& c, Player&) { c.cType = 6; }, false},
      {"type 35", [](Character& c, Player&) { c.cType = 35; }, true},
      {"a species remapped to an ambient brain", [](Character&, Player&) { BrainRemapTable()[kType] = 9; }, false},
      {"an ambient species remapped to a prey brain", [](Character& c, Player&) {
         c.cType = 8;
         BrainRemapTable()[8] = 19;
       }, true},
      // At 12000 w is 0.72; camouflage makes it 1.08.
      {"12000 away", [](Character&, Player& h) { h.x += 12000 - 9760; }, true},
      {"12000 away with camouflage",
       [](Character&, Player& h) {
         h.x += 12000 - 9760;
         h.camouflage = 1;
       },
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    cm().m_characterInfos[8].sight = cm().m_characterInfos[6].sight = cm().m_characterInfos[35].sight = 1;
    cm().m_characterInfos[8].smell = cm().m_characterInfos[6].smell = cm().m_characterInfos[35].smell = 0.01f;
    Character& c = Scene(9760);
    k.set(c, hunter);
    const float afraid = c.afraid;
    UpdatePerception();
    EXPECT_EQ(c.state == 2, k.noticed);
    if (!k.noticed) {
      EXPECT_EQ(c.afraid, afraid);
    }
  }

  // The developer tools hide the hunter; a script cancels the notice or
  // halves the creature's sight.
  std::vector<std::string> notices;
  bool allow = true;
  vktest::ScriptHandlers scripts;
  scripts.On("notice", [&](lua_State* L) {
    notices.push_back(vktest::EventText(L, "sense") + " " + std::to_string(static_cast<int>(vktest::EventField(L, "creature"))));
    if (!allow) vktest::CancelEvent(L);
  });
  SetUp();
  devworld::SetInvisible(true);
  Character& c = Scene(9760);
  UpdatePerception();
  EXPECT_EQ(c.state, 0);
  EXPECT_TRUE(notices.empty()) << "a hidden hunter is not even offered to the scripts";
  devworld::SetInvisible(false);
  allow = false;
  UpdatePerception();
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(notices, std::vector<std::string>{"sight 0"});
  allow = true;
  Scripts::ClaimCreatureSlot(0).sight = 0.5f;
  UpdatePerception();
  EXPECT_EQ(c.state, 0) << "w 0.583 doubled";
  Scripts::ClaimCreatureSlot(0).sight = 2;
  UpdatePerception();
  EXPECT_EQ(c.state, 2);
  EXPECT_NEAR(c.afraid, 10 / (0.583f / 2 + 0.1f), 1e-2f);
  EXPECT_EQ(notices.size(), 2u) << "the halved sight notices nothing";
}

}  // namespace
