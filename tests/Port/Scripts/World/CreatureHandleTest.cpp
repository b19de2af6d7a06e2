// The Creature handle in a hunt on the flat world, both games: one handle a
// creature life, stale handles after a removal or a new hunt, bodies, the
// text form and equality; the slot's factors and tint ending with their
// creature; the species id; the field table behind c:fields, c:get and
// c:set; the fields read and written in script units with every refusal,
// the kill through health and its booking; the shared handle types and
// the species argument.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Core/ModelManager.h"
#include "Game/AI/Ai.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/Data/Data.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptConsoleLines.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/System/Paths.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Support/TestSupport.h"

namespace {

// True when part occurs anywhere in text. The tests use it instead of an exact comparison where
// the message carries more words than the ones that matter, such as a position before it or a hint
// after it.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// target(_, x) and colour(_, _, x): what the two argument readers make of x.
int TargetArgument(lua_State* L) {
  bool hunter = false;
  // CheckTarget takes no argument number, so the calls below pass a filler 0 first and put the
  // tested value second. Both outcomes go back to Lua: the hunter answers -1 and true, a creature
  // its slot and false.
  const int index = Scripts::CheckTarget(L, &hunter);
  lua_pushinteger(L, index);
  lua_pushboolean(L, hunter);
  return 2;
}
int ColourArgument(lua_State* L) {
  // The channels start at -1, a value no colour has, so one the reader leaves alone shows up as
  // -100 in the result.
  float rgba[4] = {-1, -1, -1, -1};
  // The count pushed first is a bit per channel that was given: 3 for r and g alone, 15 for all
  // four.
  lua_pushinteger(L, Scripts::CheckColor4(L, rgba));
  // Hundredths as whole numbers keep float digits out of the expected text: alpha 0x80 is 128/255
  // = 0.502 and comes out as 50.
  for (const float v : rgba) lua_pushinteger(L, static_cast<lua_Integer>(std::lround(v * 100)));
  return 5;
}

// Runs each test in a console world, where Lua() runs a chunk and answers its results joined by
// tabs, or the error's text if it fails. That is why one comparison can check values and refusals
// alike. Bind gives a slot's creature a global name for those chunks.
class CreatureHandles : public scripttest::ScriptConsoleWorld {
 protected:
  void TearDown() override {
    ScriptConsoleWorld::TearDown();
    // The statistics belong to the Game singleton, not to the fixture, and tests here compare
    // absolute counts such as m_dinosHunted == 0. A trophy booked by one test must not reach the
    // next.
    Game::GetInstance()->m_statistics = GameStatistics{};
  }
};

TEST_P(CreatureHandles, OneHandleACreatureLifeAndStaleOnesSayGone) {
  const int a = Add(species.prey);
  const int b = Add(species.prey);
  Bind("c", a);
  Bind("again", a);
  Bind("other", b);
  // Binding the same creature twice gives the identical object, so a handle also works as a table
  // key. Comparing with a number or a table answers false and raises no error.
  EXPECT_EQ(Lua("return rawequal(c, again), c == again, c == other, c == 1, c == {}"), "true\ttrue\tfalse\tfalse\tfalse");
  // Lua answers the metatable's __metatable field here, so the false means a script cannot get at
  // the metatable all handles share.
  EXPECT_EQ(Lua("return getmetatable(c)"), "false");
  // The id joins slot and generation as slot + 1024 * generation: slot 1 in generation 3 would be
  // 3073. Two creatures that use one slot in turn therefore differ in id though their index is the
  // same. The LL keeps the product in 64 bits.
  EXPECT_EQ(Lua("return c.valid, c.alive, c.index, c.id"),
            "true\ttrue\t" + std::to_string(a) + "\t" +
                std::to_string(a + 1024LL * Scripts::creatureSlots[a].generation));

  // Removed, and another creature in the slot: the old handle is stale.
  ASSERT_TRUE(devworld::RemoveCharacterByScript(b));
  EXPECT_EQ(Lua("return other.valid, tostring(other)"), "false\tCreature #1 (gone)");
  // The new creature has to land in the freed slot, or the checks below would not tell a stale
  // handle from one whose slot is merely empty.
  ASSERT_EQ(Add(species.prey), b);
  Bind("fresh", b);
  EXPECT_EQ(Lua("return other.valid, other.alive, tostring(other), rawequal(other, fresh), fresh.valid"),
            "false\tfalse\tCreature #1 (gone)\tfalse\ttrue");
  // On a stale handle valid, alive and tostring still answer, while reading a field, writing one
  // or calling a method raises this error. A script can so test a handle it kept without a pcall.
  EXPECT_EQ(Lua("return other.health"), "creature #1 no longer exists (removed, or a new hunt); test c.valid first");
  EXPECT_EQ(Lua("other.health = 5"), "creature #1 no longer exists (removed, or a new hunt); test c.valid first");
  EXPECT_EQ(Lua("return other:fields()"), "creature #1 no longer exists (removed, or a new hunt); test c.valid first");

  // A body keeps its handle: valid, not alive.
  cm().m_characters[a].health = 0;
  const std::string id = Lua("return c.species");
  EXPECT_EQ(Lua("return c.valid, c.alive, tostring(c)"), "true\tfalse\tCreature #0 " + id + " (dead)");

  // A new hunt ends every handle, though the slot still holds its creature.
  Scripts::Emit("new_hunt");
  EXPECT_EQ(Lua("return c.valid, fresh.valid, tostring(fresh)"), "false\tfalse\tCreature #1 (gone)");
  // Binding the same slot again makes a new handle in the new generation, which is unequal to the
  // old one although both name the same record.
  Bind("renewed", b);
  EXPECT_EQ(Lua("return renewed.valid, renewed == fresh"), "true\tfalse");
}

TEST_P(CreatureHandles, FactorsAndTintEndWithTheirCreature) {
  const int a = Add(species.prey);
  Bind("c", a);
  // Out-of-range factors are clamped, not refused: speed 50 becomes 10, hearing -2 becomes 0, and
  // sight 0 becomes 0.01. The long digits are the float 0.01 printed as a double.
  EXPECT_EQ(Lua("c.speed = 50 c.sight = 0 c.hearing = -2 c.smell = 3 return c.speed, c.sight, c.hearing, c.smell"),
            "10.0\t0.0099999997764826\t0.0\t3.0");
  EXPECT_EQ(Scripts::CreatureSpeedScale(a), 10.0f);
  // Sense 1 answers with the smell factor set above. Sense 3 matches none of the three factors and
  // stays at the neutral 1.
  EXPECT_EQ(ScriptHooks::SenseScale(a, 1), 3.0f);
  EXPECT_EQ(ScriptHooks::SenseScale(a, 3), 1.0f);
  // The last two hex digits are the alpha: 0x80 is 128/255, or 0.502 to three places.
  EXPECT_EQ(Lua("c.tint = '#ff000080' local t = c.tint return t[1], t[2], t[3], string.format('%.3f', t[4])"),
            "1.0\t0.0\t0.0\t0.502");

  // The slot's next creature starts from nothing.
  ASSERT_TRUE(devworld::RemoveCharacterByScript(a));
  // The factors are kept by slot, so the successor must take the same slot for a leftover to show.
  ASSERT_EQ(Add(species.prey), a);
  Bind("next", a);
  EXPECT_EQ(Lua("return next.speed, next.sight, next.smell, next.hearing, next.tint"), "1.0\t1.0\t1.0\t1.0\tnil");
  float r = 0.5f, g = 0.5f, b = 0.5f;
  // False tells the caller there is no tint to apply.
  EXPECT_FALSE(ScriptHooks::CreatureTint(a, r, g, b));
  // Writing one factor does not bring back the others.
  EXPECT_EQ(Lua("next.sight = 2 return next.speed, next.sight, next.tint"), "1.0\t2.0\tnil");
  EXPECT_EQ(Lua("next.tint = '#00ff00' next.tint = nil return next.tint"), "nil");
}

TEST_P(CreatureHandles, AReloadEndsTheWishesButNotTheCreature) {
  const int a = Add(species.prey);
  Bind("c", a);
  EXPECT_EQ(Lua("c.ai = false c.speed = 5 c.tint = 'red' c.data.kept = 1 return c.ai, c.speed"), "false\t5.0");
  // The generation is noted before the stop, to prove later that the reload did not count as a new
  // creature.
  const std::int32_t generation = Scripts::CreatureGeneration(a);
  // The wishes must end with the stop itself and not with the next start: in between there is no
  // script left that could take them back, so the game has to run with its own AI and speed 1.
  scripttest::StopQuietly();
  EXPECT_FALSE(Scripts::StockAIOff(a));
  EXPECT_EQ(ScriptHooks::SpeedScale(a), 1.0f);
  scripttest::StartQuietly();
  ASSERT_NE(Scripts::state, nullptr);
  EXPECT_EQ(Scripts::CreatureGeneration(a), generation) << "the same creature";
  // The globals went with the old Lua state, so the handle is bound again. It names the same
  // creature, but its data table is new and kept is nil.
  Bind("c", a);
  EXPECT_EQ(Lua("return c.valid, c.ai, c.speed, c.tint, c.data.kept"), "true\ttrue\t1.0\tnil\tnil");
}

TEST_P(CreatureHandles, SpeciesIdsOfContentTheHunterAndTheBuild) {
  lua_State* L = Scripts::state;
  auto id = [L](int type) {
    Scripts::PushSpeciesId(L, type);
    // The text is copied before the pop, because Lua guarantees the pointer only while the value
    // stays on the stack.
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
  };
  EXPECT_EQ(id(6), "hunter");
  // Type 40 is a second hunter in one of the two games only; type 6 answers "hunter" in both.
  if (GetParam() == 1) {
    EXPECT_EQ(id(40), "hunter");
    const int hunter = Add(40);
    Bind("figure", hunter);
    EXPECT_EQ(Lua("return figure.species"), "hunter");
  }
  // A type without a name falls back to "type" and its number, so a script gets a usable string
  // for it too.
  EXPECT_EQ(id(250), "type250");
  EXPECT_NE(id(species.prey), "type" + std::to_string(species.prey)) << "a species of the game has a name";
}

TEST_P(CreatureHandles, FieldTableListsTheRecordsMembersAtTheirOffsets) {
  const int a = Add(species.prey);
  Bind("c", a);
  const Data::FieldTable& table = Data::CreatureFields();
  // The count is pinned: a member added to the table or taken from it has to be matched here and
  // in the rows[43] check below.
  ASSERT_EQ(table.fields.size(), 43u);
  EXPECT_STREQ(table.fields.front().name, "cType");
  EXPECT_STREQ(table.fields.back().name, "m_unkA8");
  struct Member {
    const char* name;
    std::size_t offset;
  };
  // Pairs the table's member names with the members of Character as the code calls them, so
  // m_unk5C must point at state and m_unk60 at flags. A script reads and writes through these
  // offsets, and a wrong one would reach a neighbouring member.
  const Member members[] = {
      {"cType", offsetof(Character, cType)},        {"m_unk04", offsetof(Character, reserved04)},
      {"m_unk08", offsetof(Character, visible)},    {"m_unk0C", offsetof(Character, inUse)},
      {"m_unk10", offsetof(Character, locked)},     {"pos.x", offsetof(Character, pos.x)},
      {"pos.z", offsetof(Character, pos.z)},        {"color.a", offsetof(Character, color.a)},
      {"alpha", offsetof(Character, alpha)},        {"phase", offsetof(Character, phase)},
      {"m_unk58", offsetof(Character, afraid)},     {"m_unk5C", offsetof(Character, state)},
      {"m_unk60", offsetof(Character, flags)},      {"m_unk64", offsetof(Character, noFind)},
      {"m_unk68", offsetof(Character, stuck)},      {"tgalpha", offsetof(Character, tgalpha)},
      {"m_unk78", offsetof(Character, reserved78)}, {"m_unk7C", offsetof(Character, targetRoll)},
      {"m_unk80", offsetof(Character, targetTime)}, {"m_unk84", offsetof(Character, cameraDistance)},
      {"m_unk90", offsetof(Character, turnRate)},   {"m_unk94", offsetof(Character, velocity)},
      {"m_unk98", offsetof(Character, skidTime)},   {"m_unk9C", offsetof(Character, skidX)},
      {"m_unkA0", offsetof(Character, skidZ)},      {"m_unkA4", offsetof(Character, bloodTimer)},
      {"m_unkA8", offsetof(Character, bleeding)},
  };
  for (const Member& m : members) {
    const Data::Field* f = table.Find(m.name);
    ASSERT_NE(f, nullptr) << m.name;
    EXPECT_EQ(f->offset, m.offset) << m.name;
  }
  // What a script lists agrees with the table, row by row, a member with
  // a script name listed by it and the member as its alias.
  EXPECT_EQ(Lua("local rows = c:fields() return #rows, rows[1].name, rows[1].alias, rows[43].name, rows[43].alias, "
                "rows[2].offset"),
            "43\ttype\tcType\tbleeding\tm_unkA8\t" + std::to_string(offsetof(Character, reserved04)));
  // So do the other field lists: no row that has a script name shows the
  // game's member first, and get takes either.
  EXPECT_EQ(Lua("local lists = {creature = c:fields(), player = player.fields(), hunt = hunt.fields(), "
                "profile = profile.fields()} "
                "local named = {} "
                "for what, rows in pairs(lists) do named[what] = 0 for _, f in ipairs(rows) do "
                "if f.alias and f.name:find('^m_') then return what .. ' lists ' .. f.name end "
                "if f.alias then named[what] = named[what] + 1 end end end "
                "local health for _, f in ipairs(lists.player) do if f.name == 'health' then health = f end end "
                "return named.creature > 10 and named.player > 10 and named.hunt > 5 and named.profile > 5, "
                "health.alias, player.get(health.name) == player.get(health.alias)"),
            "true\tm_unk4C\ttrue");
  EXPECT_EQ(Lua("return c:get('x') == c:get('pos.x'), c:get('x') == c.x, c:get('type') == c:get('cType')"),
            "true\ttrue\ttrue");
  // A spawn marks the two members the game never reads.
  Math::Vector3 at = Ahead(3000);
  // Character_Add reports the slot through the pointer, so the -1 would remain if nothing was
  // added.
  int spawned = -1;
  cm().Character_Add(&spawned, species.prey, &at);
  ASSERT_GE(spawned, 0);
  EXPECT_EQ(cm().m_characters[spawned].reserved04, -1);
  EXPECT_EQ(cm().m_characters[spawned].reserved78, 0.0f);

  // Set by the script name and read by the member's name: both reach the same member, and get and
  // set pass its raw value.
  EXPECT_EQ(Lua("c:set('velocity', 2) return c:get('m_unk94')"), "2.0");
  EXPECT_EQ(Lua("return c:get('nosuch')"), "c:get: no field \"nosuch\" (fields() lists them)");
  EXPECT_EQ(Lua("c:set('nosuch', 1)"), "c:set: no field \"nosuch\" (fields() lists them)");
  // The raw setter refuses health, because a death has to run through c.health, which books the
  // kill and sends its event.
  EXPECT_TRUE(Has(Lua("c:set('health', 1)"), "c:set: health is read-only")) << Lua("c:set('health', 1)");
  EXPECT_TRUE(Has(Lua("c:set('x', 1e30)"), "is outside 0..262144"));
  // The animation members: an index of the species, a time below its length.
  cm().m_characters[a].phase = 2;
  // The species has 12 animations, so 12 is the first index past the end.
  EXPECT_TRUE(Has(Lua("c:set('anim', 12)"), "not an animation of its species (0-11)"));
  // The length itself is already too late: with a length of 1 the time must stay below 1.
  EXPECT_TRUE(Has(Lua("c:set('animTime', 1)"), "must be 0 or more and below the animation's length (1)"));
  // The raw setter stores the index and nothing else, so the time stays at 0.5. Writing c.anim
  // instead restarts the time and begins a blend, as the next test shows.
  EXPECT_EQ(Lua("c:set('animTime', 0.5) c:set('anim', 3) return c:get('anim'), c:get('animTime')"), "3\t0.5");
}

TEST_P(CreatureHandles, FieldsReadAndWrittenInScriptUnits) {
  const int a = Add(species.prey);
  Character& c = cm().m_characters[a];
  Bind("c", a);
  // Script yaw is in degrees with 90 facing +x, while the record's alpha is in radians with 0
  // facing +x.
  EXPECT_EQ(Lua("c.yaw = 90 return c.yaw"), "90.0");
  EXPECT_NEAR(c.alpha, 0.0f, 1e-6f) << "90 faces +x";
  // The wanted heading is written along with the present one, so no turn back to the old heading
  // is left pending.
  EXPECT_EQ(c.tgalpha, c.alpha);
  // Yaw reads back within one turn, so -90 becomes 270. It is rounded because the trip through
  // float radians is not exact.
  EXPECT_EQ(Lua("c.yaw = -90 return string.format('%.3f', c.yaw)"), "270.000");

  // One write, the chunk that reads it back and the expected text. The two run as separate chunks,
  // so the value must have been kept by the creature and not by a local.
  struct Write {
    const char* code;
    const char* read;
    std::string expected;
  };
  // The rows run in order on one creature, so a later row can lean on an earlier one. Bleeding is
  // stored in thousandths: 2.5 becomes 2500, and 3e6 would be 3e9, too large for an int, so it is
  // held at 2000000000. Other values are clamped as well: scale 0 to 0.01, armor 20 to 10, and
  // negative times and speeds to 0.
  const Write writes[] = {
      {"c.bleeding = 3e6", "return c:get('bleeding'), c.bleeding", "2000000000\t2000000.0"},
      {"c.bleeding = -1", "return c:get('bleeding')", "0"},
      {"c.bleeding = 2.5", "return c:get('bleeding'), c.bleeding", "2500\t2.5"},
      {"c.targetTime = -4", "return c.targetTime", "0.0"},
      {"c.skid = {time = 0.5, x = 1}", "local s = c.skid return s.time, s.x, s.z", "0.5\t1.0\t0.0"},
      {"c.scale = 0", "return string.format('%.2f', c.scale)", "0.01"},
      {"c.afraid = 12", "return c.afraid", "12.0"},
      {"c.targetX = 5000 c.targetZ = -7000", "return c.targetX, c.targetZ, c.targetTime", "5000.0\t-7000.0\t0.0"},
      {"c.state = 2", "return c.state", "2"},
      {"c.team = 3", "return c.team", "3"},
      {"c.armor = 20 c.moveSpeed = -1", "return c.armor, c.moveSpeed", "10.0\t0.0"},
      {"c.ai = false", "return c.ai", "false"},
      {"c.ai = true", "return c.ai", "true"},
      {"c.tame = true", "return c.tame", "true"},
      {"c.tame = false c.canKillHunter = false", "return c.canKillHunter", "false"},
      {"", "c.data.seen = 1 local d = c.data return rawequal(d, c.data), c.data.seen", "true\t1"},
      {"c.data = {kept = 2}", "return c.data.kept", "2"},
      {"c.x = 100000 c.z = -200000", "return c.x, c.z", "100000.0\t-200000.0"},
  };
  for (const Write& w : writes) {
    // An empty answer means the write raised no error.
    EXPECT_EQ(Lua(w.code), "") << w.code;
    EXPECT_EQ(Lua(w.read), w.expected) << w.code;
  }

  // The animation: the count is no index of it, and a new one blends.
  c.phase = 2;
  c.fTime = 0.5f;
  // animCount is 12 and the indexes run from 0 to 11, so the count is one past the end.
  EXPECT_EQ(Lua("c.anim = c.animCount"), "c.anim: 12 is not an animation of this species (0-11)");
  EXPECT_TRUE(Has(Lua("c.anim = 1.5"), "number has no integer representation"));
  // Animation 2 at time 0.5 becomes the blend's source, while animation 5 starts at time 0 with
  // the blend at its beginning, t = 0.
  EXPECT_EQ(Lua("c.anim = 5 local b = c.blend return c.anim, c.animTime, b.anim, b.time, b.t, b.active"),
            "5\t0.0\t2\t0.5\t0.0\ttrue");

  // Refused writes change nothing.
  const Character before = c;
  // Each row holds a write and a part of its error. The large integers are chosen for what a cut
  // to 32 bits would make of them: 4294967299 is 2^32 + 3 and would pass as team 3, 4294967301
  // would pass as animation 5, and 2^40 as state 0. Likewise -1/0 is below zero and would count as
  // a kill if infinity were let through.
  const char* const refused[][2] = {
      {"c.visible = 1", "c.visible is read-only (the game recomputes it; c:fields() lists the raw members)"},
      {"c.swimming = true", "c.swimming is read-only (the game recomputes it; c:fields() lists the raw members)"},
      {"c.nosuch = 1", "c.nosuch cannot be set"},
      {"c.name = 1", "c.name cannot be set"},
      {"c.x = 0/0", "c.x: nan is not a usable number"},
      {"c.yaw = 1/0", "c.yaw: inf is not a usable number"},
      {"c.health = -1/0", "c.health: -inf is not a usable number"},
      {"c.bleeding = 0/0", "c.bleeding: nan is not a usable number"},
      {"c.speed = 0/0", "c.speed: nan is not a usable number"},
      {"c.skid = {x = 0/0}", "c.skid: nan is not a usable number"},
      {"c.x = 300000", "c.x: 300000 is outside the map (x 0 to 262144, z -262144 to 0)"},
      {"c.z = 10", "c.z: 10 is outside the map (x 0 to 262144, z -262144 to 0)"},
      {"c.animTime = 1e30", "c.animTime: must be 0 or more and below the animation's length (1)"},
      {"c.animTime = -1", "c.animTime: must be 0 or more and below the animation's length (1)"},
      {"c.state = 2^40", "c.state: 1099511627776 is outside -2147483648..2147483647"},
      {"c.team = 4294967299", "c.team: 4294967299 is outside -2147483648..2147483647"},
      {"c.anim = 4294967301", "c.anim: 4294967301 is not an animation of this species (0-11)"},
      {"c.data = 1", "table expected, got number"},
  };
  for (const auto& r : refused) {
    EXPECT_TRUE(Has(Lua(r[0]), r[1])) << r[0] << ": " << Lua(r[0]);
  }
  // Compared byte by byte, so any change in the position shows, also one between values that
  // compare equal.
  EXPECT_EQ(std::memcmp(&before.pos, &c.pos, sizeof c.pos), 0);
  EXPECT_EQ(before.alpha, c.alpha);
  EXPECT_EQ(before.fTime, c.fTime);
  EXPECT_EQ(before.state, c.state);
  EXPECT_EQ(before.phase, c.phase);
  EXPECT_EQ(before.bleeding, c.bleeding);
  EXPECT_EQ(before.skidX, c.skidX);

  // A method's name wins over a field's.
  EXPECT_EQ(Lua("return type(c.fields), type(c.get)"), "function\tfunction");
  // Reading an unknown name gives nil, unlike writing one, which is refused above. A key that is
  // not a string is treated the same way.
  EXPECT_EQ(Lua("return c.nosuch"), "nil");
  EXPECT_EQ(Lua("return c[1]"), "nil");
}

TEST_P(CreatureHandles, DerivedReads) {
  const int a = Add(species.prey, 3000);
  Character& c = cm().m_characters[a];
  Bind("c", a);
  // Height is the model's height times the creature's scale: 450 * 2 = 900.
  ModelManager::GetInstance().GetModel(kModel)->height = 450;
  c.scale = 2;
  c.phase = 1;
  c.flags = 0x10000;
  c.velocity = 0.5f;
  // Whether the prey is huntable comes from the species record, so the expected text is built from
  // its flags and not fixed for both games.
  const CharacterInfo& info = cm().m_characterInfos[c.cType];
  EXPECT_EQ(Lua("return c.height, c.animLength, c.animCount, c.swimming, c.velocity, c.huntable"),
            "900.0\t1.0\t12\ttrue\t1000.0\t" + std::string((info.flags & kSpeciesHuntable) ? "true" : "false"));
  EXPECT_EQ(Lua("return string.format('%.1f', c.distance)"), "3000.0");
  // Species health and present health are set apart, 40 against 10, so maxHealth cannot pass by
  // reading the creature's own value.
  cm().m_characterInfos[c.cType].health0 = 40;
  c.health = 10;
  EXPECT_EQ(Lua("return c.maxHealth, c.type, c.target, c.possessed, c.fightMode"),
            "40.0\t" + std::to_string(species.prey) + "\tnil\tfalse\tnil");
  EXPECT_EQ(Lua("return c.predator, c.predator == (c.species ~= nil and c.predator)"), "false\ttrue");
  // Outside a hunt there is no hunter to measure to, so the distance is nil and not a stale
  // number.
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("return c.distance"), "nil");
}

TEST_P(CreatureHandles, HealthZeroKillsByScriptAndInsideAnEventAtTheNextTick) {
  const int a = Add(species.prey);
  const int b = Add(species.prey);
  Bind("c", a);
  // Logs victim, killer and byHunter for each kill event. Nothing separates the first two, so
  // creature 0 killed by a script reads "0nil false".
  EXPECT_EQ(Lua("kills = {} events.on('kill', function(e) kills[#kills + 1] = tostring(e.creature.index) .. "
                " tostring(e.killer) .. ' ' .. tostring(e.byHunter) end)"),
            "");
  // No event handler is running, so the kill happens inside the assignment and its event has
  // already been sent when the next statement counts it.
  EXPECT_EQ(Lua("c.health = 0 return #kills, kills[1], c.alive, c.valid"),
            std::to_string(1) + "\t" + std::to_string(a) + "nil false\tfalse\ttrue");
  EXPECT_EQ(Game::GetInstance()->m_statistics.m_dinosHunted, 0) << "a script's kill is no trophy";
  // On the body it only stores 0; a positive health is refused.
  EXPECT_EQ(Lua("c.health = -5 return #kills, c.health"), "1\t0.0");
  EXPECT_EQ(Lua("c.health = 5"), "c.health: the creature is dead or carried off (0 or less only)");
  EXPECT_EQ(cm().m_characters[a].health, 0.0f);

  // Inside an event handler the kill waits for the tick.
  Bind("d", b);
  // Raising the depth stands for a running handler: while it is above zero, kills are queued
  // instead of carried out. It must be lowered again by the same amount, or later kills would wait
  // as well.
  Scripts::AddDeferDepth(1);
  EXPECT_EQ(Lua("d.health = 0 return #kills, d.alive"), "1\ttrue");
  Scripts::AddDeferDepth(-1);
  // The kill is stored as one action, which Tick then carries out.
  ASSERT_EQ(Scripts::creatureActions.size(), 1u);
  Scripts::Tick(0.016f);
  EXPECT_EQ(Lua("return #kills, d.alive"), "2\tfalse");
}

TEST_P(CreatureHandles, SpawnHandlerKillsAtTheNextTickAndTheHuntRunsOn) {
  // The handler tints both creatures but kills the one in slot 1 alone, so the other is left to
  // run the AI later.
  EXPECT_EQ(Lua("events.on('spawn', function(e) e.creature.tint = 'red' "
                "if e.creature.index == 1 then e.creature.health = 0 end end)"),
            "");
  const int a = devworld::SpawnCreature(species.prey, Ahead(2000), 0);
  const int b = devworld::SpawnCreature(species.prey, Ahead(2500), 0);
  // The slots are asserted because the handler picks its victim by index.
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  EXPECT_TRUE(cm().m_characters[b].health > 0) << "no death inside the spawn";
  // The colour goes in as mid grey and is changed in place: red rises to 1 while green falls.
  float r = 0.5f, g = 0.5f, bl = 0.5f;
  EXPECT_TRUE(ScriptHooks::CreatureTint(a, r, g, bl));
  EXPECT_EQ(r, 1.0f) << "reddened";
  EXPECT_LT(g, 0.5f);
  Scripts::Tick(0.016f);
  EXPECT_FALSE(cm().m_characters[b].health > 0);

  // Refused writes leave nothing the AI could carry on with.
  Bind("c", a);
  for (const char* code : {"c.animTime = 1e30", "c.x = 0/0", "c.yaw = 0/0", "c.x = 300000", "c.speed = 1/0"}) {
    EXPECT_NE(Lua(code), "") << code;
  }
  // Runs the AI long enough for a bad number to spread. A NaN let into position, heading or time
  // would survive each step of arithmetic and still be there at the end.
  for (int frame = 0; frame < 600; ++frame) UpdateAI();
  const Character& c = cm().m_characters[a];
  EXPECT_TRUE(std::isfinite(c.pos.x) && std::isfinite(c.pos.z) && std::isfinite(c.alpha));
  // 1 is the length of the animation, so the time must have kept wrapping below it.
  EXPECT_LT(c.fTime, 1.0f);
}

TEST_P(CreatureHandles, ATargetIsAFightTheToolsAgreeTo) {
  const int a = Add(species.prey);
  const int b = Add(species.prey, 2300);
  const int flyer = Add(species.flyer, 2600);
  Bind("c", a);
  Bind("other", b);
  Bind("bird", flyer);
  // Reading the target gives a handle that equals the one assigned.
  EXPECT_EQ(Lua("c.target = other return c.target == other"), "true");
  EXPECT_EQ(Lua("c.target = nil return c.target"), "nil");
  EXPECT_EQ(Lua("c.target = bird"),
            "c.target: these two cannot fight (dead, a flyer, the Brachiosaurus, or possessed)");
  // A creature cannot be its own target; it gets the same refusal as a flyer.
  EXPECT_EQ(Lua("c.target = c"), "c.target: these two cannot fight (dead, a flyer, the Brachiosaurus, or possessed)");
  EXPECT_TRUE(Has(Lua("c.target = 3"), "Creature expected, got number"));
}

TEST_P(CreatureHandles, KillsOfTheHunterAreBookedByTheirSpecies) {
  GameStatistics& stats = Game::GetInstance()->m_statistics;
  const int prey = Add(species.prey);
  // The huntable flag is set by hand, so the kill counts as a trophy whatever the loaded species
  // record says.
  cm().m_characterInfos[species.prey].flags |= kSpeciesHuntable;
  // The 1 says the kill was carried out. With the trophy argument false, a hunter's kill of
  // huntable prey is still booked.
  ASSERT_EQ(Scripts::KillAndScore(prey, Scripts::kHunter, false), 1);
  EXPECT_EQ(stats.m_dinosHunted, 1);
  // The counts by type start at the first huntable type, so the index is the species type minus
  // that.
  EXPECT_EQ(stats.m_dinosHuntedByType[species.prey - HuntableFirst()], 1);
  // A flyer is scored without a trophy; a script's kill with a trophy counts.
  const int flyer = Add(species.flyer);
  ASSERT_EQ(Scripts::KillAndScore(flyer, Scripts::kHunter, false), 1);
  EXPECT_EQ(stats.m_dinosHunted, 1);
  const int other = Add(species.prey);
  // The killer is not the hunter here, so the count can rise to 2 only because the trophy argument
  // is true.
  ASSERT_EQ(Scripts::KillAndScore(other, Scripts::kOther, true), 1);
  EXPECT_EQ(stats.m_dinosHunted, 2);
  EXPECT_FALSE(Scripts::CreatureCanAct(other));
  EXPECT_FALSE(Scripts::KillCreature(other)) << "a body cannot be killed again";
  // A negative cannotDie means the game has no such species.
  if (species.cannotDie >= 0) {
    const int immortal = Add(species.cannotDie);
    EXPECT_TRUE(Scripts::KillCreature(immortal));
    // The slot may be empty or already hold something living; what must not be there is a body
    // with health at 0 or less.
    EXPECT_FALSE(cm().m_characters[immortal].inUse && cm().m_characters[immortal].health <= 0)
        << "removed, not killed";
  }
}

TEST_P(CreatureHandles, HandleTypesAndSpeciesArguments) {
  lua_State* L = Scripts::state;
  for (const char* type : {"SpeciesHandle", "WeaponDef", "WeaponSlot", "Weather", "Wind", "HuntRules"}) {
    EXPECT_EQ(luaL_getmetatable(L, type), LUA_TTABLE) << type;
    // luaL_getmetatable pushes a value even when the name is unknown, so each round pops one to
    // keep the stack level.
    lua_pop(L, 1);
  }
  // The console mod's environment is where the chunks run by Lua() look up their globals, so a
  // field set on it becomes a name they can use.
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
  Scripts::PushSpeciesHandle(L, species.prey);
  lua_setfield(L, -2, "s1");
  Scripts::PushSpeciesHandle(L, species.prey);
  lua_setfield(L, -2, "s2");
  Scripts::PushSpeciesHandle(L, species.predator);
  lua_setfield(L, -2, "s3");
  lua_pop(L, 1);
  // Two handles of one species are equal but are separate objects. As table keys they therefore
  // make two entries, n = 2, unlike creature handles, where one creature has one object.
  EXPECT_EQ(Lua("local t = {} t[s1] = 1 t[s2] = 2 local n = 0 for _ in pairs(t) do n = n + 1 end "
                "return s1 == s2, rawequal(s1, s2), s1 == s3, n, getmetatable(s1), s1.nosuch"),
            "true\tfalse\tfalse\t2\tfalse\tnil");
  EXPECT_TRUE(Has(Lua("return tostring(s1)"), "(type " + std::to_string(species.prey) + ")"));
  EXPECT_EQ(Lua("s1.nosuch = 1"), "species.nosuch cannot be set (species:fields() lists the fields)");

  // The species argument: a type, an id, a handle; refusals.
  lua_pushcfunction(L, [](lua_State* S) {
    lua_pushinteger(S, Scripts::CheckSpecies(S));
    return 1;
  });
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
  // Puts the environment below the function, because lua_setfield takes the value from the top of
  // the stack and the table from beneath it.
  lua_insert(L, -2);
  lua_setfield(L, -2, "species");
  lua_pop(L, 1);
  const std::string prey = std::to_string(species.prey);
  // The id is cut out of the handle's text, so the case works with whatever name each game gives
  // its prey.
  const std::string id = Lua("return tostring(s1):match('Species (%S+)')");
  // An argument and a part of the expected answer. 256 and -1 lie just outside the range 0-255,
  // and the two names for type 24 are known in one game and refused in the other.
  const std::string cases[][2] = {
      {"12", "12"},
      {"'" + id + "'", prey},
      {"'trex'", GetParam() == 0 ? "24" : "unknown species \"trex\" (world.species() lists them)"},
      {"'Tyrannosaurus'", GetParam() == 0 ? "24" : "unknown species"},
      {"s1", prey},
      {"256", "species type 256 is not 0-255"},
      {"-1", "species type -1 is not 0-255"},
      {"'nosuch'", "unknown species \"nosuch\" (world.species() lists them)"},
      {"1.5", "number has no integer representation"},
      {"{}", "string expected, got table"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Has(Lua("return species(" + c[0] + ")"), c[1])) << c[0] << ": " << Lua("return species(" + c[0] + ")");
  }
}

TEST_P(CreatureHandles, TargetAndFourChannelColourArguments) {
  const int a = Add(species.prey);
  const int b = Add(species.prey);
  Bind("c", a);
  Bind("gone", b);
  // The creature is removed after its handle was bound, which leaves gone as a stale handle for
  // the table below.
  ASSERT_TRUE(devworld::RemoveCharacterByScript(b));
  lua_State* L = Scripts::state;
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
  lua_pushcfunction(L, TargetArgument);
  lua_setfield(L, -2, "target");
  lua_pushcfunction(L, ColourArgument);
  lua_setfield(L, -2, "colour");
  lua_pop(L, 1);
  // In {r = 2, 0.5, 0.25} the named r wins over the first position and is clamped to 1, position
  // two gives g = 0.25, and b and a stay untouched. In the next row b = -1 and a NaN alpha both
  // become 0. With no colour at all the answer is opaque white.
  const std::string cases[][2] = {
      {"target(0)", "-1\ttrue"},
      {"target(0, 'hunter')", "-1\ttrue"},
      {"target(0, c)", std::to_string(a) + "\tfalse"},
      {"target(0, gone)", "creature #1 no longer exists (removed, or a new hunt); test c.valid first"},
      {"target(0, 5)", "Creature expected, got number"},
      {"colour(0, 0, {r = 2, 0.5, 0.25})", "3\t100\t25\t-100\t-100"},
      {"colour(0, 0, {0.2, 0.4, b = -1, a = 0/0})", "15\t20\t40\t0\t0"},
      {"colour(0, 0, '#ff000080')", "15\t100\t0\t0\t50"},
      {"colour(0, 0)", "15\t100\t100\t100\t100"},
      {"colour(0, 0, 'bogus')", "\"bogus\" is not a colour"},
  };
  for (const auto& k : cases) {
    EXPECT_TRUE(Has(Lua("return " + k[0]), k[1])) << k[0] << ": " << Lua("return " + k[0]);
  }
}

TEST_P(CreatureHandles, AllSixTypesWhicheverRegistrarRunsFirst) {
  // Both orders run on a bare Lua state of their own, since the running scripts' state has its
  // types registered already.
  for (int first = 0; first < 2; ++first) {
    lua_State* L = luaL_newstate();
    if (first == 0) {
      Scripts::RegisterHandleTypes(L);
      Scripts::RegisterCreature(L);
    } else {
      Scripts::RegisterCreature(L);
      lua_getfield(L, LUA_REGISTRYINDEX, "SpeciesHandle");
      // The table's address is kept to see whether the second registrar replaces it. Lua
      // recognises a userdata by its metatable's identity, so a new table under the same name
      // would make handles created earlier fail their type check.
      const void* before = lua_topointer(L, -1);
      lua_pop(L, 1);
      Scripts::RegisterHandleTypes(L);
      lua_getfield(L, LUA_REGISTRYINDEX, "SpeciesHandle");
      EXPECT_EQ(lua_topointer(L, -1), before) << "defined once";
      lua_pop(L, 1);
    }
    for (const char* type : {"SpeciesHandle", "WeaponDef", "WeaponSlot", "Weather", "Wind", "HuntRules", "Creature"}) {
      EXPECT_EQ(luaL_getmetatable(L, type), LUA_TTABLE) << type << " after registrar " << first;
      lua_pop(L, 1);
    }
    // Neither registrar may leave a value behind on the caller's stack.
    EXPECT_EQ(lua_gettop(L), 0);
    lua_close(L);
  }
}

INSTANTIATE_TEST_SUITE_P(Games, CreatureHandles, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
