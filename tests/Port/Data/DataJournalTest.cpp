// The change journal on plain values: one entry per thing with its first
// original and its mods in order, undos that leave alone what someone else
// set later, per-map entries after a map load, the prefix revert, the undo
// of everything with and without the application object, the sky-colour
// block, and the journal as scripts list it.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Core/Application.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "JournalFixture.h"
#include "Support/TestSupport.h"

namespace {

// Copies the keys in the order of the journal, so the tests can check both which entries exist and
// where they stand. A new entry goes to the end.
std::vector<std::string> DjKeys() {
  std::vector<std::string> keys;
  for (const Data::JournalEntry& e : Data::JournalEntries()) keys.push_back(e.what);
  return keys;
}

// Finds an entry by its full key, which for a per-map change includes the map load suffix. The
// result points into the journal and is null for an unknown key, so read it at once and do not
// keep it over a change or an undo.
const Data::JournalEntry* DjEntry(const std::string& key) {
  for (const Data::JournalEntry& e : Data::JournalEntries()) {
    if (e.what == key) return &e;
  }
  return nullptr;
}

class DataJournal : public vktest::JournalFixture {
 protected:
  // The capture has to start before the undo, since the line about the undone changes goes to
  // stderr during the call. The result is empty when nothing was printed.
  static std::string UndoAllLine() {
    vktest::StderrCapture capture;
    Data::UndoAll();
    return capture.Take();
  }
};

TEST_F(DataJournal, TwoModsOnOneKeyGiveOneEntryWithTheFirstOriginal) {
  float speed = 1;
  Scripts::currentMod = 0;
  Data::JournalValue<float>("player.speed", &speed, 2, false);
  Data::JournalValue<float>("player.speed", &speed, 2.5f, false);
  Scripts::currentMod = 1;
  Data::JournalValue<float>("player.speed", &speed, 3, false);
  Scripts::currentMod = 0;
  // Mod 0 comes back after mod 1, yet the list stays {0, 1}: a mod is listed once, at the place of
  // its first change.
  Data::JournalValue<float>("player.speed", &speed, 4, false);
  EXPECT_EQ(speed, 4);
  ASSERT_EQ(DjKeys(), std::vector<std::string>{"player.speed"});
  // The original is kept as text and taken at the first call only. The later calls find 2, 2.5 and
  // 3 in the variable and do not replace it.
  EXPECT_EQ(DjEntry("player.speed")->original, "1");
  EXPECT_EQ(DjEntry("player.speed")->mods, (std::vector<int>{0, 1}));
  // The count is of entries, not of calls: four changes to one key are one change undone.
  EXPECT_EQ(UndoAllLine(), "scripts: 1 script change(s) of the game's definitions undone\n");
  EXPECT_EQ(speed, 1);

  // After the undo the next change starts anew from the value then.
  speed = 7;
  Data::JournalValue<float>("player.speed", &speed, 8, false);
  EXPECT_EQ(DjEntry("player.speed")->original, "7");
  // The undo dropped the old entry together with its mods, so mod 1 is no longer listed.
  EXPECT_EQ(DjEntry("player.speed")->mods, std::vector<int>{0});
}

TEST_F(DataJournal, APlainStoreByTheGameStandsATrackedOneIsRestored) {
  float plain = 0.5f, tracked = 0.5f;
  int count = 3, perMap = 10;
  Data::JournalValue<float>("plain", &plain, 0.75f, false);
  Data::JournalValue<float>("tracked", &tracked, 0.75f, false);
  Data::JournalValue<int>("count", &count, 4, false);
  Data::JournalValue<int>("map count", &perMap, 11, true);
  plain = 0.9f;                                        // the game's own store
  // WriteTracked stores the value and also makes it the one the journal expects to find. At the
  // undo 0.9 matches and goes back to 0.5, while the plain store above left 0.9 where the journal
  // expects 0.75, so that value stands.
  Data::WriteTracked<float>("tracked", &tracked, 0.9f, false);
  Data::WriteTracked<int>("count", &count, 5, false);
  // The per-map flag has to be the same as in the JournalValue call, because it is part of how the
  // key is formed.
  Data::WriteTracked<int>("map count", &perMap, 12, true);
  int other = 0;
  Data::WriteTracked<int>("never journalled", &other, 6, false);  // stores, nothing more
  EXPECT_EQ(other, 6);
  EXPECT_FALSE(Data::IsJournalled("never journalled"));
  Data::UndoAll();
  EXPECT_EQ(plain, 0.9f);
  EXPECT_EQ(tracked, 0.5f);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(perMap, 10);
}

TEST_F(DataJournal, PerMapChangesBelongToTheirMapLoad) {
  float fog = 3000;
  std::uint8_t block[4] = {1, 2, 3, 4};
  int derived = 0;
  const int load = Data::MapLoadCount();
  const std::string fogKey = "weather fogStart (map load " + std::to_string(load) + ")";
  EXPECT_EQ(Data::JournalKey("weather fogStart", true), fogKey);
  EXPECT_EQ(Data::JournalKey("weather fogStart", false), "weather fogStart");
  Data::JournalValue<float>("weather fogStart", &fog, 1000, true);
  // JournalBytes only saves a copy of the block and writes nothing to it, so it has to run before
  // the caller's own store into block[0].
  Data::JournalBytes("weather block", block, sizeof block, true);
  block[0] = 9;
  Scripts::currentMod = 0;
  Data::JournalDerived("weather light table", [&derived] { ++derived; });
  Scripts::currentMod = 1;
  // The callback differs from the first one, so a run of the wrong one would show as 100 in the
  // counter.
  Data::JournalDerived("weather light table", [&derived] { derived += 100; });
  Data::JournalBytes("weather block", block, sizeof block, true);  // adds the mod only
  EXPECT_EQ(DjEntry("weather light table (map load " + std::to_string(load) + ")")->mods, std::vector<int>{0})
      << "a derived entry journalled again adds nobody";
  EXPECT_EQ(DjEntry("weather block (map load " + std::to_string(load) + ")")->original, "(4 bytes)");
  // The -1 stands for the first call, made while no mod was running.
  EXPECT_EQ(DjEntry("weather block (map load " + std::to_string(load) + ")")->mods, (std::vector<int>{-1, 1}));

  // The next map holds the same values by chance: the undo leaves them.
  Data::CountMapLoad();
  ASSERT_EQ(Data::MapLoadCount(), load + 1);
  Data::JournalValue<float>("weather fogStart", &fog, 1000, true);
  // Three entries of the old load (fog, block, light table) plus the new fog entry.
  EXPECT_EQ(DjKeys().size(), 4u) << "a new entry under the new load";
  EXPECT_EQ(DjEntry(Data::JournalKey("weather fogStart", true))->original, "1000");
  fog = 1000;
  // The old fog entry wrote 1000 and finds 1000, so by value alone it would put 3000 back. Only
  // its map load number stops it, and the same goes for the block and the derived callback.
  Data::UndoAll();
  EXPECT_EQ(fog, 1000) << "the old load's entry is stale, the new one restores 1000";
  EXPECT_EQ(block[0], 9);
  EXPECT_EQ(derived, 0);

  // On the same map load everything comes back.
  Data::JournalValue<float>("weather fogStart", &fog, 500, true);
  // The block is now {9, 2, 3, 4}, and that is the state the new entry brings back after bytes 0
  // and 3 are changed.
  Data::JournalBytes("weather block", block, sizeof block, true);
  block[0] = 1;
  block[3] = 7;
  Data::JournalDerived("weather light table", [&derived] { ++derived; });
  Data::UndoAll();
  EXPECT_EQ(fog, 1000);
  EXPECT_EQ(block[0], 9);
  EXPECT_EQ(block[3], 4);
  EXPECT_EQ(derived, 1);
}

TEST_F(DataJournal, NaNIsNeverRestored) {
  float f = 1;
  double d = 2;
  // An undo restores only where it still finds the value it wrote. NaN is not equal even to
  // itself, so that check fails and the variable keeps the NaN.
  Data::JournalValue<float>("f", &f, std::numeric_limits<float>::quiet_NaN(), false);
  Data::JournalValue<double>("d", &d, std::numeric_limits<double>::quiet_NaN(), false);
  EXPECT_EQ(DjEntry("d")->original, "2");
  Data::UndoAll();
  EXPECT_TRUE(std::isnan(f));
  EXPECT_TRUE(std::isnan(d));
  // A double set to a number is restored.
  Data::JournalValue<double>("d", &d, 5, false);
  Data::UndoAll();
  // Here NaN is the original and 5 the value written. The check compares 5 with 5 and passes, so
  // the NaN is put back.
  EXPECT_TRUE(std::isnan(d));
  d = 2;
  Data::JournalValue<double>("d", &d, 5, false);
  Data::UndoAll();
  EXPECT_EQ(d, 2);
}

TEST_F(DataJournal, RevertByPrefixLeavesTheOtherKeysFound) {
  float v[5] = {1, 2, 3, 4, 5};
  std::vector<std::string> undone;
  const char* keys[5] = {"weather fogStart", "weatherman", "wind locked", "weather fogEnd", "x"};
  // Each key gets two entries, a value and a log whose undo notes the key, which makes ten entries
  // in all. The log shows the order of the undos, the values show whether they wrote.
  for (int i = 0; i < 5; ++i) {
    Data::JournalValue<float>(keys[i], &v[i], 10 + i, false);
    Data::Journal(std::string(keys[i]) + " log", "", [&undone, key = std::string(keys[i])] { undone.push_back(key); });
  }
  // The space at the end of the prefix is what keeps "weatherman" out. Four entries go, the value
  // and the log of fogStart and fogEnd, and six stay.
  Data::Revert("weather ");
  EXPECT_EQ(undone, (std::vector<std::string>{"weather fogEnd", "weather fogStart"})) << "newest first";
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[3], 4);
  EXPECT_EQ(v[1], 11) << "\"weatherman\" does not begin with \"weather \"";
  EXPECT_FALSE(Data::IsJournalled("weather fogStart"));
  for (const char* key : {"weatherman", "wind locked", "x", "x log", "weatherman log"}) {
    EXPECT_TRUE(Data::IsJournalled(key)) << key;
  }
  // The index points at the right entries: a later change adds its mod
  // to the entry of its own key.
  Scripts::currentMod = 1;
  // The removed entries stood before and between the others, so the remaining ones have moved up.
  // A stale position would add mod 1 to a wrong entry or start a second one for "x".
  Data::JournalValue<float>("x", &v[4], 20, false);
  EXPECT_EQ(DjEntry("x")->mods, (std::vector<int>{-1, 1}));
  EXPECT_EQ(DjEntry("wind locked")->mods, std::vector<int>{-1});
  // A reverted key starts anew.
  Data::JournalValue<float>("weather fogStart", &v[0], 30, false);
  EXPECT_EQ(DjEntry("weather fogStart")->original, "1");
  EXPECT_EQ(DjKeys().back(), "weather fogStart");
  Data::Revert("no such ");
  // Six entries were left after the revert and fogStart was added again; a prefix that matches
  // nothing removes nothing.
  EXPECT_EQ(DjKeys().size(), 7u);
  undone.clear();
  Data::UndoAll();
  // The new fogStart entry has no log beside it, so only the three remaining logs report, newest
  // first.
  EXPECT_EQ(undone, (std::vector<std::string>{"x", "wind locked", "weatherman"}));
}

TEST_F(DataJournal, UndoAfterTheApplicationIsGoneWritesNothingButCounts) {
  float f = 1;
  std::uint8_t bytes[2] = {1, 2};
  int derived = 0, plain = 0;
  Data::JournalValue<float>("f", &f, 2, false);
  Data::JournalBytes("b", bytes, sizeof bytes, false);
  bytes[0] = 5;
  Data::JournalDerived("d", [&derived] { ++derived; });
  Data::Journal("plain", "", [&plain] {
    ++plain;
    EXPECT_FALSE(Data::OverlaysEnabled()) << "the undos see the live flag off";
  });
  Data::GetOverrides().speed = 3;
  // The undo below runs without the application object. The value, byte and derived undos then
  // leave their targets alone, while the callback given to Journal runs.
  Application::Destroy();
  // All four entries are counted, although three of them wrote nothing.
  EXPECT_EQ(UndoAllLine(), "scripts: 4 script change(s) of the game's definitions undone\n");
  EXPECT_EQ(f, 2);
  EXPECT_EQ(bytes[0], 5);
  EXPECT_EQ(derived, 0);
  EXPECT_EQ(plain, 1) << "an undo of its own runs and asks the flag itself";
  EXPECT_TRUE(Data::JournalEntries().empty());
  // The flag is off only while the undos run and is on again afterwards.
  EXPECT_TRUE(Data::OverlaysEnabled());
  EXPECT_EQ(Data::GetOverrides().speed, 1) << "the overrides are reset all the same";
  // An empty journal says nothing.
  EXPECT_EQ(UndoAllLine(), "");
  Application::Create();
}

TEST_F(DataJournal, SkyColoursOnlyWithASkySphere) {
  Terrain& t = *Terrain::GetInstance();
  // The values cover clamping and rounding down: 1.2 becomes 255, 0.5 * 255 = 127.5 becomes 127,
  // -0.1 becomes 0 and 0.25 * 255 = 63.75 becomes 63.
  const float plane[4] = {1.2f, 0.5f, -0.1f, 0.25f};
  std::memcpy(t.m_skyPlaneColor, plane, sizeof plane);
  for (int e = 0; e < 18; ++e) {
    // Each byte gets a different value, at most 17 * 10 + 3 = 173, so a byte restored to the wrong
    // place would show in the comparison.
    for (int c = 0; c < 4; ++c) t.m_skyPlaneColors[e][c] = static_cast<std::uint8_t>(e * 10 + c);
  }
  std::uint8_t before[18][4];
  std::memcpy(before, t.m_skyPlaneColors, sizeof before);

  t.m_useSkySphere = false;
  // Without a sky sphere the call neither makes an entry nor touches the colours.
  Data::JournalSkyColours();
  EXPECT_TRUE(Data::JournalEntries().empty());
  EXPECT_EQ(std::memcmp(before, t.m_skyPlaneColors, sizeof before), 0);

  t.m_useSkySphere = true;
  Data::JournalSkyColours();
  ASSERT_EQ(DjKeys(), std::vector<std::string>{Data::JournalKey("weather sky colours", true)});
  // 18 entries of 4 bytes each.
  EXPECT_EQ(Data::JournalEntries()[0].original, "(72 bytes)");
  for (int e = 0; e < 18; ++e) {
    EXPECT_EQ(t.m_skyPlaneColors[e][0], 255) << e;
    EXPECT_EQ(t.m_skyPlaneColors[e][1], 127) << e;
    EXPECT_EQ(t.m_skyPlaneColors[e][2], 0) << e;
    // The fourth component is taken over in entry 0 only; the other 17 entries get 0 there.
    EXPECT_EQ(t.m_skyPlaneColors[e][3], e == 0 ? 63 : 0) << e;
  }
  t.m_skyPlaneColor[0] = std::numeric_limits<float>::quiet_NaN();
  // The second call recomputes the colours, with NaN becoming 0, but keeps the bytes saved by the
  // first. The undo therefore brings back the pattern from before both calls.
  Data::JournalSkyColours();
  EXPECT_EQ(t.m_skyPlaneColors[5][0], 0);
  EXPECT_EQ(DjKeys().size(), 1u);
  Data::UndoAll();
  EXPECT_EQ(std::memcmp(before, t.m_skyPlaneColors, sizeof before), 0);
  t.m_useSkySphere = false;
}

TEST_F(DataJournal, TheJournalAsScriptsListIt) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  Data::PushJournal(L);
  // An empty journal still pushes a table, so a script can loop over the result without a nil
  // check.
  EXPECT_EQ(lua_rawlen(L, -1), 0u);
  lua_pop(L, 1);

  float a = 1, b = 2;
  Data::JournalValue<float>("first", &a, 5, false);  // while no mod runs
  Scripts::currentMod = 1;
  Data::JournalValue<float>("second", &b, 0.25f, false);
  Scripts::currentMod = 0;
  Data::JournalValue<float>("second", &b, 0.5f, false);
  Scripts::currentMod = 7;  // no such record
  // Index 7 matches no mod and is listed as "scripts", just like the -1 of a change made while no
  // mod runs.
  Data::JournalValue<float>("second", &b, 0.75f, false);
  Data::PushJournal(L);
  // Exactly one value may be left on the stack, or lua_setglobal would leave something behind.
  EXPECT_EQ(lua_gettop(L), 1);
  lua_setglobal(L, "changes");
  const char* text = R"(
    local out = {}
    for i, e in ipairs(changes) do
      out[#out + 1] = i .. ' ' .. e.what .. ' ' .. e.original .. ' ' .. table.concat(e.mods, ',')
    end
    return table.concat(out, '; ')
  )";
  ASSERT_EQ(luaL_dostring(L, text), LUA_OK) << lua_tostring(L, -1);
  // The mods appear by name in the order of their first change, beta (1) before alpha (0), not in
  // index order.
  EXPECT_STREQ(lua_tostring(L, -1), "1 first 1 scripts; 2 second 2 beta,alpha,scripts");
  lua_close(L);
}

}  // namespace
