// Field descriptors on a plain structure of every type, in both games: the
// write check's order and messages, the typed store of values outside a
// member's range, the number text, lookup by member text or alias, the
// builders, a field of one game only, the values and `fields()` rows that
// scripts see, and the value checks and after-write hooks of the tables.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/App/GameTable.h"
#include "Port/Data/Data.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"

namespace {

// Tests the field descriptors of Data on a small plain structure, then the checks and after-write
// functions made for game objects. DfTable describes the members by name, alias, type, offset and
// access; the DataFields fixture joins that table, one DfThing and a Lua state. A value given in a
// chunk goes through Data::CheckValue, which raises a Lua error when it refuses, and then through
// Data::Write into the member. DataFieldHooks leaves Lua out and calls the hooks directly on a
// hand-filled record. The game has to be chosen before a table is built, because a table drops
// fields of the other game.
struct DfThing {
  std::int32_t count = 0;
  float speed = 0;
  bool flag = false;
  std::uint8_t level = 0;
  std::uint64_t total = 0;
  char label[8] = {};
  std::int32_t rounds = 0;
};

template <typename M>
std::uint64_t DfOffset(const DfThing& t, const M& member) {
  // Measured in bytes on a live object. The member must belong to the same object, or the
  // difference means nothing and a negative one wraps around.
  return static_cast<std::uint64_t>(reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&t));
}

// A check returns the reason for a refusal, or null to accept. The bound itself passes: 10 is
// taken, while 11 gives "rounds = 11: more than ten".
const char* DfAtMostTen(void*, double value) { return value > 10 ? "more than ten" : nullptr; }

// The fields of DfThing as a table of the running game.
Data::FieldTable DfTable() {
  // Serves only to measure the offsets; the table keeps no pointer to it.
  const DfThing t;
  Data::FieldTable table;
  table.name = "thing";
  auto add = [&](const char* name, const char* alias, std::uint8_t type, std::uint64_t offset) {
    Data::Field f;
    f.name = name;
    f.alias = alias;
    f.type = type;
    f.offset = offset;
    f.access = Data::kReadWrite;
    table.Add(f);
    // Points at the last element of the list, so callers finish with it before the next add, which
    // could move the elements. It also relies on the field having been kept, so the field of one
    // game is added without this helper.
    return &table.fields.back();
  };
  Data::Field fern;
  fern.name = "m_fern";
  fern.alias = "fernOnly";
  fern.type = Data::kInt32;
  // Kept in one game and dropped in the other. It is added last, so the positions of the eleven
  // other fields are the same in both.
  fern.games = Data::kFernmoor;
  add("m_count", "count", Data::kInt32, DfOffset(t, t.count));
  add("m_speed", "speed", Data::kFloat, DfOffset(t, t.speed));
  add("m_flag", "flag", Data::kBool, DfOffset(t, t.flag));
  add("m_level", nullptr, Data::kByte, DfOffset(t, t.level));
  add("m_total", "total", Data::kUInt64, DfOffset(t, t.total));
  // The size bounds the reading of the text, which need not end with a zero.
  add("m_label", "label", Data::kText, DfOffset(t, t.label))->size = sizeof t.label;
  // A second descriptor over the bytes of speed, with a lower bound and no upper one; its range
  // prints as "0..".
  add("depth", nullptr, Data::kFloat, DfOffset(t, t.speed))->min = 0;
  Data::Field* wide = add("wide", nullptr, Data::kInt32, DfOffset(t, t.count));
  // Shares the member of count but has a lower bound of its own, so the message can join it with
  // the type's upper limit: 0..2147483647.
  wide->min = 0;
  Data::Field* id = add("id", nullptr, Data::kInt32, DfOffset(t, t.count));
  id->access = Data::kReadOnly;
  Data::Field* noted = add("noted", nullptr, Data::kInt32, DfOffset(t, t.count));
  // Differs from id by the note alone, which the refusal adds in brackets.
  noted->access = Data::kReadOnly;
  noted->note = "set by the game";
  Data::Field* rounds = add("m_rounds", "rounds", Data::kInt32, DfOffset(t, t.rounds));
  rounds->check = DfAtMostTen;
  // Such a field can still be written, though the game sets it again; scripts see its access as
  // "rw!" together with the text below.
  rounds->access = Data::kRecomputed;
  rounds->recomputed = "every frame";
  table.Add(fern);
  return table;
}

// A Lua state with check(name, value) (Data::CheckValue under the label
// "t:set", then Data::Write) and get(name) over one DfThing.
class DataFields : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(GetParam());
    // Comes after the choice of the game, since adding a field depends on which game runs.
    table_ = DfTable();
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    // Each function carries the fixture as its upvalue, so no global is needed. The pointer is not
    // owned by Lua and stays good because TearDown closes the state before the fixture goes.
    lua_pushlightuserdata(L_, this);
    lua_pushcclosure(L_, Check, 1);
    lua_setglobal(L_, "check");
    lua_pushlightuserdata(L_, this);
    lua_pushcclosure(L_, Get, 1);
    lua_setglobal(L_, "get");
    lua_pushlightuserdata(L_, this);
    lua_pushcclosure(L_, Fields, 1);
    lua_setglobal(L_, "fields");
  }
  void TearDown() override {
    if (L_ != nullptr) lua_close(L_);  // none when the set-up stopped first
  }

  static DataFields* Self(lua_State* L) { return static_cast<DataFields*>(lua_touserdata(L, lua_upvalueindex(1))); }
  static int Check(lua_State* L) {
    DataFields* self = Self(L);
    const Data::Field* f = self->table_.Find(luaL_checkstring(L, 1));
    if (!f) return luaL_error(L, "no field");
    // A field picks its base by its slot number. The fields of DfThing all use slot 0, so one
    // entry is enough.
    void* bases[1] = {&self->thing_};
    // Reads the second Lua argument. A refusal leaves the function here through a Lua error, so
    // the write below is not reached.
    const double v = Data::CheckValue(L, 2, bases, *f, "t:set");
    Data::Write(bases, *f, v);
    // The checked value goes back as a float, so accepted calls print as "255.0", and true or
    // false as "1.0" or "0.0".
    lua_pushnumber(L, v);
    return 1;
  }
  static int Get(lua_State* L) {
    DataFields* self = Self(L);
    const Data::Field* f = self->table_.Find(luaL_checkstring(L, 1));
    if (!f) return luaL_error(L, "no field");
    void* bases[1] = {&self->thing_};
    Data::PushValue(L, bases, *f);
    return 1;
  }
  static int Fields(lua_State* L) {
    Data::PushFields(L, Self(L)->table_);
    return 1;
  }

  // The chunk's result as text, or its error message.
  std::string Eval(const std::string& chunk) {
    // The chunk name "=t" is why the expected errors start with "t:1:". Loading and running both
    // leave their message on top of the stack, so one branch handles both.
    if (luaL_loadbuffer(L_, chunk.data(), chunk.size(), "=t") != LUA_OK || lua_pcall(L_, 0, 1, 0) != LUA_OK) {
      // Copied before the pop, because Lua may free the text once it is off the stack.
      std::string error = lua_tostring(L_, -1);
      lua_pop(L_, 1);
      return error;
    }
    std::string out = luaL_tolstring(L_, -1, nullptr);
    // luaL_tolstring pushes the text above the result, so two values have to go.
    lua_pop(L_, 2);
    return out;
  }

  Data::FieldTable table_;
  DfThing thing_;
  lua_State* L_ = nullptr;
};

// The order shows where a value breaks two rules: 10.5 for rounds is refused as not whole although
// it is also more than ten, so the field's own check runs after the type's. The limit quoted
// depends on the side that is broken: -2 for wide names its own bound, "0..", and 3e9 names the
// full range.
TEST_P(DataFields, TheWriteCheckRefusesInItsOrderWithEveryMessage) {
  struct Case {
    const char* call;
    const char* result;
  } cases[] = {
      {"check('count', 3.5)", "t:1: t:set: count takes a whole number, not 3.5"},
      {"check('m_level', 256)", "t:1: t:set: m_level = 256 is outside 0..255"},
      {"check('m_level', -1)", "t:1: t:set: m_level = -1 is outside 0..255"},
      {"check('speed', '5')", "t:1: t:set: speed takes a number, not string"},
      {"check('count', nil)", "t:1: t:set: count takes a number, not nil"},
      {"check('speed', math.huge)", "t:1: t:set: speed: inf is not a usable number"},
      {"check('depth', -1)", "t:1: t:set: depth = -1 is outside 0.."},
      {"check('id', 1)", "t:1: t:set: id is read-only"},
      {"check('noted', 1)", "t:1: t:set: noted is read-only (set by the game)"},
      // A count and a text refuse writes whatever their access says.
      {"check('total', 1)", "t:1: t:set: total is read-only"},
      {"check('label', 'x')", "t:1: t:set: label is read-only"},
      // A 32-bit member without bounds holds no more than its range.
      {"check('count', 3e9)", "t:1: t:set: count = 3000000000 is outside -2147483648..2147483647"},
      {"check('count', -3e9)", "t:1: t:set: count = -3000000000 is outside -2147483648..2147483647"},
      {"check('wide', 3e9)", "t:1: t:set: wide = 3000000000 is outside 0..2147483647"},
      {"check('wide', -2)", "t:1: t:set: wide = -2 is outside 0.."},
      // A boolean takes true, false or a usable number.
      {"check('flag', 'yes')", "t:1: t:set: flag takes true or false"},
      {"check('flag', math.huge)", "t:1: t:set: flag: inf is not a usable number"},
      {"check('flag', -math.huge)", "t:1: t:set: flag: -inf is not a usable number"},
      // The field's own check comes last.
      {"check('rounds', 11)", "t:1: t:set: rounds = 11: more than ten"},
      {"check('rounds', 10.5)", "t:1: t:set: rounds takes a whole number, not 10.5"},
      // A float holds no more than its range: beyond it a finite double is
      // as unusable as NaN.
      {"check('speed', 1e39)", "t:1: t:set: speed: 1e+39 is not a usable number"},
      {"check('speed', -1e300)", "t:1: t:set: speed: -1e+300 is not a usable number"},
      {"check('depth', 1e39)", "t:1: t:set: depth: 1e+39 is not a usable number"},
      {"check('count', 2^63)", "t:1: t:set: count = 9.22337e+18 is outside -2147483648..2147483647"},
      {"check('flag', 1e300)", "1.0"},
      // Accepted.
      {"check('count', 2147483647)", "2147483647.0"},
      {"check('flag', 2)", "1.0"},
      {"check('flag', false)", "0.0"},
      {"check('m_level', 255)", "255.0"},
      {"check('rounds', 10)", "10.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Eval(std::string("return ") + c.call), c.result);
  }
  // NaN is refused by every writable type, "nan" whatever its sign bit.
  for (const char* name : {"count", "speed", "flag", "m_level"}) {
    // The two expressions differ in the sign bit, which C number formatting may print as "-nan";
    // the message must read the same for both.
    for (const char* nan : {"0/0", "-(0/0)"}) {
      SCOPED_TRACE(std::string(name) + " " + nan);
      EXPECT_EQ(Eval(std::string("return check('") + name + "', " + nan + ")"),
                std::string("t:1: t:set: ") + name + ": nan is not a usable number");
    }
  }
  // This value is the one accepted write to count. The refused calls after it, on count and on the
  // fields that share its member, must not have changed it.
  EXPECT_EQ(thing_.count, 2147483647) << "only the accepted values were stored";
  // The last accepted write was false, after 1e300 and 2 had both stored true; the NaN calls must
  // leave it so.
  EXPECT_TRUE(thing_.flag == false);
}

// Calls the store without the check before it. Converting a double outside the target's range is
// undefined in C++, so Data::Write has to test the range itself and report by its result whether
// it stored.
TEST_P(DataFields, TheStoreNeverConvertsAValueOutsideTheMember) {
  void* bases[1] = {&thing_};
  const Data::Field& count = *table_.Find("count");
  const Data::Field& speed = *table_.Find("speed");
  const Data::Field& flag = *table_.Find("flag");
  const Data::Field& level = *table_.Find("m_level");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // What a member cannot hold is refused and the member keeps its value;
  // what it can is truncated toward zero (the integers) or rounded (the
  // float).
  struct Case {
    double value;
    // Where a value is not taken, the number in the next column is a filler that is not compared.
    // For example 255.9 is cut to 255 and fits both integers, while -7.9 becomes -7, which count
    // holds and the byte does not.
    bool countTaken;
    std::int32_t count;
    bool levelTaken;
    std::uint8_t level;
    // No expected number is needed, since a stored float equals the plain cast of the value.
    // 3.4e38 still fits a float, while -1e39 does not.
    bool speedTaken;
  } cases[] = {
      {3e9, false, 0, false, 0, true},          {-3e9, false, 0, false, 0, true},
      {1e300, false, 0, false, 0, false},       {-1e39, false, 0, false, 0, false},
      {nan, false, 0, false, 0, false},         {inf, false, 0, false, 0, false},
      {300, true, 300, false, 0, true},         {-7.9, true, -7, false, 0, true},
      {2.5, true, 2, true, 2, true},            {255.9, true, 255, true, 255, true},
      {2147483647, true, 2147483647, false, 0, true}, {-2147483648.0, true, -2147483647 - 1, false, 0, true},
      {4294967296.0, false, 0, false, 0, true}, {3.4e38, false, 0, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Three different starting values, none of them an expected result, so a refused write shows
    // as the member keeping its own.
    thing_.count = 11;
    thing_.level = 12;
    thing_.speed = 13;
    EXPECT_EQ(Data::Write(bases, count, c.value), c.countTaken);
    EXPECT_EQ(Data::Write(bases, level, c.value), c.levelTaken);
    EXPECT_EQ(Data::Write(bases, speed, c.value), c.speedTaken);
    EXPECT_EQ(thing_.count, c.countTaken ? c.count : 11);
    EXPECT_EQ(thing_.level, c.levelTaken ? c.level : 12);
    EXPECT_EQ(thing_.speed, c.speedTaken ? static_cast<float>(c.value) : 13.0f);
    // A finite double beyond the float range would turn into infinity if it were simply cast.
    EXPECT_TRUE(std::isfinite(thing_.speed));
  }
  thing_.flag = false;
  EXPECT_FALSE(Data::Write(bases, flag, nan));
  EXPECT_FALSE(thing_.flag);
  // Any usable number other than zero counts as true, so 2 is stored as true.
  EXPECT_TRUE(Data::Write(bases, flag, 2));
  EXPECT_TRUE(thing_.flag);
  EXPECT_TRUE(Data::Write(bases, flag, 0));
  EXPECT_FALSE(thing_.flag);
  // The read-only types are left alone.
  thing_.total = 5;
  // The descriptor of total allows writing, so it is the 64-bit type that refuses here and not the
  // access.
  EXPECT_FALSE(Data::Write(bases, *table_.Find("total"), 9));
  EXPECT_EQ(thing_.total, 5u);
}

// Whole numbers below 1e15 are written in full, so 999999999999999 keeps its digits while 1e15
// turns into "1e+15". Others get six significant digits, 1/3 as 0.333333. The sign of a zero or of
// a NaN is dropped.
TEST_P(DataFields, NumbersAsTheMessagesAndTheJournalWriteThem) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {12, "12"},      {0.5, "0.5"},    {0.75, "0.75"},  {1e15, "1e+15"},          {-3, "-3"},
      {999999999999999.0, "999999999999999"},            {-0.0, "0"},              {1e300, "1e+300"},
      {-1e300, "-1e+300"}, {inf, "inf"}, {-inf, "-inf"}, {1.0 / 3, "0.333333"},    {9.3e18, "9.3e+18"},
  };
  for (const Case& c : cases) EXPECT_EQ(Data::FormatNumber(c.x), c.text) << c.x;
  EXPECT_EQ(Data::FormatNumber(std::nan("")), "nan");
  EXPECT_EQ(Data::FormatNumber(-std::nan("")), "nan");
  // The games are bits: 1 and 2 name one game each, and 3 is the two together.
  EXPECT_STREQ(Data::GamesName(3), "both");
  EXPECT_STREQ(Data::GamesName(1), "fernmoor");
  EXPECT_STREQ(Data::GamesName(2), "rimefall");
}

TEST_P(DataFields, LookupBuildersAndAFieldOfOneGame) {
  Data::FieldTable table;
  table.AddVector3("pos", "", 0, Data::kReadWrite, "position", nullptr, 0);
  // The alias is a prefix for the axis letter in upper case: cameraY is m_camera.position.y. The
  // last argument is the base slot that the three fields use.
  table.AddVector3("m_camera.position", "camera", 16, Data::kReadOnly, nullptr, "every frame", 1);
  // Four float channels from offset 40 lie four bytes apart, so a is at 40 + 3 * 4 = 52.
  table.AddColour("m_color", "light", 40, 4, Data::kFloat, Data::kReadOnly, "light", nullptr, nullptr);
  // Byte channels lie one byte apart, so b is at 60 + 2 = 62; with three channels there is no a.
  table.AddColour("m_water", nullptr, 60, 3, Data::kByte, Data::kReadWrite, nullptr, nullptr, nullptr);
  Data::Field rimeOnly;
  rimeOnly.name = "m_snow";
  rimeOnly.alias = "snow";
  rimeOnly.type = Data::kInt32;
  rimeOnly.games = Data::kRimefall;
  table.Add(rimeOnly);
  const bool rimefall = GetParam() == 1;
  // Two vectors of three, four channels and three channels make 13; the field of one game is the
  // 14th.
  ASSERT_EQ(table.fields.size(), rimefall ? 14u : 13u);

  // The member text and the alias find the same field; case matters.
  EXPECT_EQ(table.Find("x"), table.Find("pos.x"));
  EXPECT_EQ(table.Find("pos.z")->offset, 8u);
  EXPECT_EQ(table.Find("cameraY"), table.Find("m_camera.position.y"));
  EXPECT_EQ(table.Find("cameraY")->baseSlot, 1);
  // The look-up is exact: a lower-case axis letter after the prefix finds nothing.
  EXPECT_EQ(table.Find("camerax"), nullptr);
  EXPECT_EQ(table.Find("light.a"), table.Find("m_color.a"));
  EXPECT_EQ(table.Find("light.a")->offset, 52u);
  // A float channel gets an upper bound of 1 from the builder.
  EXPECT_EQ(table.Find("light.g")->max, 1);
  EXPECT_EQ(table.Find("m_water.b")->offset, 62u);
  EXPECT_EQ(table.Find("m_water.b")->alias, nullptr);
  EXPECT_TRUE(std::isnan(table.Find("m_water.b")->max)) << "a byte channel is bounded by its type";
  EXPECT_EQ(table.Find("m_water.a"), nullptr);
  EXPECT_EQ(table.Find("snow") != nullptr, rimefall);
  EXPECT_EQ(table.Find("nothing"), nullptr);

  // The other game's field of the fixture's table is dropped as well.
  EXPECT_EQ(table_.Find("fernOnly") != nullptr, !rimefall);
}

TEST_P(DataFields, ValuesAndRowsAsScriptsSeeThem) {
  thing_.count = -5;
  thing_.speed = 0.25f;
  thing_.flag = true;
  thing_.level = 200;
  // The largest count does not fit Lua's signed 64-bit integer, so it is read as math.maxinteger
  // and not as a negative number.
  thing_.total = std::numeric_limits<std::uint64_t>::max();
  std::memcpy(thing_.label, "abcdefgh", 8);  // no zero within its size
  // An integer member arrives as a Lua integer, so the joined text is "integer-5" without a
  // decimal part.
  EXPECT_EQ(Eval("return math.type(get('count')) .. get('count')"), "integer-5");
  EXPECT_EQ(Eval("return get('speed')"), "0.25");
  EXPECT_EQ(Eval("return get('flag')"), "true");
  EXPECT_EQ(Eval("return get('m_level')"), "200");
  EXPECT_EQ(Eval("return get('total') == math.maxinteger"), "true");
  EXPECT_EQ(Eval("return get('label')"), "abcdefgh");
  // With a zero inside the size the text ends there, which leaves "abc".
  thing_.label[3] = 0;
  EXPECT_EQ(Eval("return get('label')"), "abc");

  // pairs visits keys in no fixed order, so the script sorts the key=value texts before joining
  // them; the result can then be compared as one string.
  const char* row = R"(
    local f = fields()
    local function row(n)
      for _, r in ipairs(f) do if r.name == n then return r end end
    end
    local function text(r)
      local keys = {}
      for k, v in pairs(r) do keys[#keys + 1] = k .. '=' .. tostring(v) end
      table.sort(keys)
      return table.concat(keys, ' ')
    end
    return #f .. '|' .. text(row('m_level')) .. '|' .. text(row('m_label')) .. '|' .. text(row('m_rounds')) ..
           '|' .. text(row('depth')) .. '|' .. text(row('noted')) .. '|' .. f[1].name
  )";
  const DfThing t;
  // The table has eleven fields for both games and a twelfth for the first game alone.
  const std::string count = GetParam() == 1 ? "11" : "12";
  // Keys without a value are absent from a row, so m_level has no alias and depth no max. m_label
  // reads "r" although its descriptor allows writing, as a text cannot be written.
  EXPECT_EQ(Eval(row), count + "|access=rw games=both name=m_level offset=" + std::to_string(DfOffset(t, t.level)) +
                           " type=integer|access=r alias=label games=both name=m_label offset=" +
                           std::to_string(DfOffset(t, t.label)) +
                           " type=string|access=rw! alias=rounds games=both name=m_rounds offset=" +
                           std::to_string(DfOffset(t, t.rounds)) +
                           " recomputed=every frame type=integer|access=rw games=both min=0.0 name=depth offset=" +
                           std::to_string(DfOffset(t, t.speed)) +
                           " type=number|access=r games=both name=noted note=set by the game offset=0 type=integer|"
                           "m_count");
  // Lua counts from 1, so row 12 is the field that was added last.
  if (GetParam() == 0) EXPECT_EQ(Eval("return fields()[12].games"), "fernmoor");
}

INSTANTIATE_TEST_SUITE_P(Games, DataFields, ::testing::ValuesIn(vktest::kGames), vktest::GameName{});

// ---- the hooks of the tables ----

class DataFieldHooks : public ::testing::TestWithParam<int> {
 protected:
  // Fills one record by hand with three animations of length 1, 0 and 0.5 and a magazine of 6. The
  // creature test and the weapon test both use this record, through cType and through the weapon's
  // type.
  void SetUp() override {
    VKTEST_USE_GAME(GetParam());
    CharacterInfo& info = CharactersManager::GetInstance()->m_characterInfos[kType];
    saved_ = info.aniCount;
    info.aniCount = 3;
    info.animations[0].length = 1.0f;
    info.animations[1].length = 0;  // one frame
    info.animations[2].length = 0.5f;
    info.magazine = 6;
  }
  // The record belongs to a singleton that outlives the test, so its animation count is put back.
  void TearDown() override { CharactersManager::GetInstance()->m_characterInfos[kType].aniCount = saved_; }

  static constexpr int kType = 200;
  int saved_ = 0;
};

TEST_P(DataFieldHooks, CreatureAnimationChecksAndTheirAfterWrites) {
  Character c;
  c.cType = kType;
  c.phase = 0;
  c.prevPhase = 2;
  // Valid numbers run from 0 to the count less one, here 0-2, so 3 is the first one refused.
  EXPECT_STREQ(Data::CheckAnimation(&c, 3), "not an animation of its species (0-2)");
  EXPECT_STREQ(Data::CheckAnimation(&c, -1), "not an animation of its species (0-2)");
  // An animation of length 0 is refused even though its number is valid: no time could be 0 or
  // more and also below its length.
  EXPECT_STREQ(Data::CheckAnimation(&c, 1), "that animation has no length (one frame)");
  EXPECT_EQ(Data::CheckAnimation(&c, 2), nullptr);
  // The time must lie below the current animation's length.
  EXPECT_STREQ(Data::CheckAnimTime(&c, 1.0), "must be 0 or more and below the animation's length (1)");
  EXPECT_STREQ(Data::CheckAnimTime(&c, -0.1), "must be 0 or more and below the animation's length (1)");
  // The limit is strict: 0.999 passes for the animation of length 1, while 1.0 itself is refused.
  EXPECT_EQ(Data::CheckAnimTime(&c, 0.999), nullptr);
  // Judged by the previous animation, number 2 with length 0.5, and not by the current one, which
  // would allow 0.5.
  EXPECT_STREQ(Data::CheckPrevAnimTime(&c, 0.5), "must be 0 or more and below the animation's length (0.5)");
  EXPECT_EQ(Data::CheckPrevAnimTime(&c, 0.49), nullptr);
  // Number 5 lies past the three animations, so there is no length to compare with and even time 0
  // is refused.
  c.phase = 5;
  EXPECT_STREQ(Data::CheckAnimTime(&c, 0), "its animation is not valid");
  c.cType = 300;  // no record
  // A species without a record counts as having no animations, so the last valid number comes out
  // as -1 and the range reads "0--1".
  EXPECT_STREQ(Data::CheckAnimation(&c, 0), "not an animation of its species (0--1)");

  c.cType = kType;
  c.phase = 2;
  // The new animation is 0.5 long, so a time of 0.7 falls outside it and is set to 0. The same
  // time lies within the previous animation, whose length is 1, and stays.
  c.fTime = 0.7f;
  c.prevPhase = 0;
  c.prevPFTime = 0.7f;
  Data::AfterAnimChange(&c);
  Data::AfterPrevAnimChange(&c);
  EXPECT_EQ(c.fTime, 0) << "beyond the new animation's length";
  EXPECT_EQ(c.prevPFTime, 0.7f) << "within its animation";
}

TEST_P(DataFieldHooks, MagazineHealthAndWind) {
  WeaponSlot slot;
  slot.type = kType;
  // The limit comes from the magazine of the weapon's record and not from this number: 7 is
  // refused although ammo is 20.
  slot.ammo = 20;
  EXPECT_STREQ(Data::CheckLoadedRounds(&slot, 7), "more than its magazine (6)");
  EXPECT_EQ(Data::CheckLoadedRounds(&slot, 6), nullptr);
  // The check looks at the value alone, so it takes a null object. Zero is refused, and anything
  // above it, such as 0.01, passes.
  EXPECT_STREQ(Data::CheckHealthAboveZero(nullptr, 0),
               "use a value above 0 (the hunter dies only by the game's own causes)");
  EXPECT_EQ(Data::CheckHealthAboveZero(nullptr, 0.01), nullptr);
  Game& g = *Game::GetInstance();
  // The member is set directly, without Data::Write, so the function that follows such a write is
  // called by hand. It derives the two components from the angle in radians, sine for X and cosine
  // for Z.
  g.m_windDirection = 1.0f;
  Data::AfterWindAngle(&g);
  EXPECT_FLOAT_EQ(g.m_windDirX, std::sin(1.0f));
  EXPECT_FLOAT_EQ(g.m_windDirZ, std::cos(1.0f));
}

INSTANTIATE_TEST_SUITE_P(Games, DataFieldHooks, ::testing::ValuesIn(vktest::kGames), vktest::GameName{});

}  // namespace
