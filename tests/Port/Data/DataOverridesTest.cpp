// The gameplay overrides block through the accessors the game reads it by:
// the game's constants at the defaults, after the undo and for members that
// are not numbers; the script's values otherwise; the view and draw
// distances; the forced time of day at the map loads; the journalled flags
// and the hunt rules' keys.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Overrides.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "JournalFixture.h"
#include "Support/TestSupport.h"

namespace {

// One accessor with the game's own value it is given, and the member a
// script sets.
struct DoAccessor {
  const char* name;
  // Pointer to member rather than a plain pointer, so one row works on whichever Overrides object
  // a test applies it to.
  float Data::Overrides::*member;
  float scriptValue;
  float gameValue;
  float withScript;  // what the accessor answers with the script's value
  std::function<float(float)> read;
};

// In some rows the script's value multiplies the game's: 2 * 0.7 gives 1.4, and 3 * 0.0256 gives
// 0.0768. In others it replaces it: 6000 stands in for 3000. Several rows use 0 as the script's
// value, because 0 is a real setting and must not read as unset.
std::vector<DoAccessor> DoAccessors() {
  using O = Data::Overrides;
  return {
      {"HunterMultiplierA", &O::speed, 2, 0.7f, 1.4f, Overrides::HunterMultiplierA},
      {"GameMultiplier", &O::runScale, 2, 1.25f, 2.5f, Overrides::GameMultiplier},
      {"JumpMultiplier", &O::jumpPower, 0.5f, 1, 0.5f, Overrides::JumpMultiplier},
      {"HunterValueA", &O::fogRate, 0, 64, 0, Overrides::HunterValueA},
      {"HunterValueB", &O::gravity, 6000, 3000, 6000, Overrides::HunterValueB},
      {"HunterValueC", &O::drownRate, 30, 12, 30, Overrides::HunterValueC},
      {"HunterValueD", &O::eyeHeight, 400, 256, 400, Overrides::HunterValueD},
      {"HunterValueE", &O::regenRate, 10, 4, 10, Overrides::HunterValueE},
      {"MaxHealth", &O::maxHealth, 200, 128, 200, Overrides::MaxHealth},
      {"CreatureMultiplier", &O::spreadScale, 3, 0.0256f, 0.0768f, Overrides::CreatureMultiplier},
      {"CreatureFactor", &O::rangeScale, 0.5f, 1, 0.5f, [](float) { return Overrides::CreatureFactor(); }},
      {"ScaleInPlace", &O::recoilScale, 0, 64, 0,
       [](float x) {
         // The accessor changes its argument by reference, so the wrapper passes its own copy and
         // returns that.
         Overrides::ScaleInPlace(x);
         return x;
       }},
      {"ClampViewDistance", &O::viewDistance, 4000, 19456, 4000, Overrides::ClampViewDistance},
      {"RelocateDelay", &O::relocateDelay, 0, 60, 0, Overrides::RelocateDelay},
      {"EvacuateDelay", &O::evacuateDelay, 2.5f, 3.7f, 2.5f, Overrides::EvacuateDelay},
      {"ResupplyThreshold", &O::resupplyThreshold, 1, 0.67f, 1, Overrides::ResupplyThreshold},
  };
}

class DataOverrides : public vktest::JournalFixture {
 protected:
  void SetUp() override {
    JournalFixture::SetUp();
    // Journal entries record the mods that wrote them, so every test starts as mod 0.
    Scripts::currentMod = 0;
  }

  // Every accessor answers its game value.
  static void ExpectTheGamesValues(const char* when) {
    // Exact equality on purpose: with nothing set, the value must come back unchanged, not rounded
    // by a multiplication.
    for (const DoAccessor& a : DoAccessors()) EXPECT_EQ(a.read(a.gameValue), a.gameValue) << a.name << " " << when;
    EXPECT_EQ(Overrides::ClampDrawDistance(16384), 16384) << when;
    EXPECT_FALSE(Overrides::Flag("world.wind.locked")) << when;
    EXPECT_EQ(Overrides::ForcedTimeOfDay("area1", 1), 1) << when;
    EXPECT_TRUE(Overrides::ResupplyBlockedInWater(true)) << when;
  }
};

TEST_F(DataOverrides, AccessorsGiveTheGamesConstantsUnlessAScriptSetAValue) {
  ExpectTheGamesValues("at the defaults");
  Data::Overrides& o = Data::GetOverrides();
  for (const DoAccessor& a : DoAccessors()) {
    // Writes through the journal into the live member, which is what lets UndoAll put every row
    // back below.
    Data::JournalValue<float>(a.name, &(o.*a.member), a.scriptValue, false);
    // Compared with a float tolerance because the multiplying rows round.
    EXPECT_FLOAT_EQ(a.read(a.gameValue), a.withScript) << a.name;
  }
  Data::JournalFlag("wind locked", &o.windLocked, true);
  Data::JournalValue<int>("world nextTime", &o.nextTime, 2, false);
  Data::JournalFlag(Data::RuleKey("resupplyInWater"), &o.resupplyInWater, true);
  EXPECT_TRUE(Overrides::Flag("world.wind.locked"));
  // A flag name other than the wind's answers false even while the wind is locked.
  EXPECT_FALSE(Overrides::Flag("world.other"));
  EXPECT_FALSE(Overrides::ResupplyBlockedInWater(true));
  EXPECT_FALSE(Overrides::ResupplyBlockedInWater(false));
  // Below 0 leaves the game's value; maxHealth needs more than 0.
  o.gravity = -0.5f;
  // Written past the journal, yet the undo still restores both members, since the loop above has
  // already journalled them.
  o.maxHealth = 0;
  EXPECT_EQ(Overrides::HunterValueB(3000), 3000);
  EXPECT_EQ(Overrides::MaxHealth(128), 128);
  vktest::StderrCapture quiet;
  Data::UndoAll();
  ExpectTheGamesValues("after the undo");
}

TEST_F(DataOverrides, AMemberThatIsNoNumberLeavesTheGamesValue) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    Data::Overrides& o = Data::GetOverrides();
    // Sets every member at once, so the draw distance is checked against a bad view distance as
    // well.
    for (const DoAccessor& a : DoAccessors()) o.*a.member = bad;
    ExpectTheGamesValues("not finite");
    // Nothing was journalled here, so a fresh block resets the members instead of an undo.
    o = Data::Overrides{};
  }
}

// The draw distance is the limited view less 3072, never below 0: 4000 gives 928, while 3072 and
// 2000 both give 0. A limit of 30000 is above the game's 19456, so the view stays there and the
// fade starts at 19456 - 3072 = 16384. A limit of -1 means none is set.
TEST_F(DataOverrides, TheViewDistanceLimitsTheViewAndTheFadeStartsAFadeEarlier) {
  struct Case {
    float limit, view, draw;
  } cases[] = {{-1, 19456, 16384}, {4000, 4000, 928}, {2000, 2000, 0}, {3072, 3072, 0}, {30000, 19456, 16384}};
  for (const Case& c : cases) {
    Data::GetOverrides().viewDistance = c.limit;
    EXPECT_EQ(Overrides::ClampViewDistance(19456), c.view) << c.limit;
    EXPECT_EQ(Overrides::ClampDrawDistance(16384), c.draw) << c.limit;
  }
}

TEST_F(DataOverrides, TheForcedTimeMakesEveryLoadButTheTrophyRoomsAndEveryLoadIsCounted) {
  Game* g = Game::GetInstance();
  Terrain* t = Terrain::GetInstance();
  Data::JournalValue<int>("world nextTime", &Data::GetOverrides().nextTime, 2, false);
  // The counter runs on across tests, so the checks compare with its value at this point.
  const int before = Data::MapLoadCount();
  struct Load {
    // The trophy room is chosen with 1 and must stay at 1, although 2 is forced; it still adds to
    // the count.
    const char* map;
    int chosen, loaded;
  } loads[] = {{"area1", 0, 2}, {"area3", 1, 2}, {"trophy", 1, 1}, {"area2", 2, 2}};
  for (const Load& l : loads) {
    g->StartLoading(l.map, l.chosen);
    EXPECT_EQ(t->m_timeOfDay, l.loaded) << l.map;
  }
  EXPECT_EQ(Data::MapLoadCount(), before + 4);
  // Without a map name the chosen time is kept, although 2 is still forced.
  EXPECT_EQ(Overrides::ForcedTimeOfDay(nullptr, 1), 1);
  // Back to the chosen time once undone, and still counted.
  vktest::StderrCapture quiet;
  Data::UndoAll();
  g->StartLoading("area1", 0);
  EXPECT_EQ(t->m_timeOfDay, 0);
  EXPECT_EQ(Data::MapLoadCount(), before + 5);
  // The Game object is shared, so the loading state must not leak into later tests.
  g->loading = false;
}

// Three writes to one key make one entry. It keeps the value from before the first write and lists
// each mod once, though mod 1 wrote twice.
TEST_F(DataOverrides, FlagsAndRulesAreJournalledUnderTheirKeys) {
  Data::Overrides& o = Data::GetOverrides();
  Data::JournalFlag("wind locked", &o.windLocked, true);
  Scripts::currentMod = 1;
  Data::JournalFlag("wind locked", &o.windLocked, false);
  Data::JournalFlag("wind locked", &o.windLocked, true);
  Data::JournalValue<float>(Data::RuleKey("relocateDelay"), &o.relocateDelay, 5, false);
  ASSERT_EQ(Data::JournalEntries().size(), 2u);
  const Data::JournalEntry& wind = Data::JournalEntries()[0];
  EXPECT_EQ(wind.what, "wind locked");
  EXPECT_EQ(wind.original, "false");
  EXPECT_EQ(wind.mods, (std::vector<int>{0, 1}));
  EXPECT_EQ(Data::JournalEntries()[1].what, "rules relocateDelay");
  // The original is the unset value: below 0 the accessor falls back to the game's delay.
  EXPECT_EQ(Data::JournalEntries()[1].original, "-1");
  // A rule reverted by its key is the game's again; the rest stays.
  Data::Revert(Data::RuleKey("relocateDelay"));
  EXPECT_EQ(Overrides::RelocateDelay(60), 60);
  EXPECT_TRUE(Overrides::Flag("world.wind.locked"));
  // Goes back to the value before either mod wrote, not to the one mod 0 had set.
  Data::Revert("wind locked");
  EXPECT_FALSE(Overrides::Flag("world.wind.locked"));
  EXPECT_TRUE(Data::JournalEntries().empty());
}

}  // namespace
