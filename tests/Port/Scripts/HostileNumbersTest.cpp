// Numbers no member can hold, in a hunt on the flat world, both games:
// every field of every table written through the data layer and through
// its library's set with the hostile numbers and each range's ends and one
// step beyond, then the libraries' setters and creators with the same
// numbers. A value is stored exactly (an angle as its remainder of a turn)
// or refused with a message that names the call and the value as given;
// a refused write leaves the member as it was; nothing reads back as an
// infinity or NaN.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Core/ParticleSystem.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/ProfileManager.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/Data/Data.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Hud/HudElements.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Weather/Weather.h"

namespace {

// The numbers, as Lua writes them.
const char* const kHostile[] = {"1e39", "-1e39", "1e300", "-1e300", "2^53", "2^63", "4294967296",
                                "0/0",  "-(0/0)", "1/0",   "-1/0"};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string LuaNumber(double v) {
  if (std::isnan(v)) return "0/0";
  if (std::isinf(v)) return v > 0 ? "1/0" : "-1/0";
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The table's bases, as its library passes them.
struct Target {
  const Data::FieldTable* table;
  void* bases[3];
  const char* library;  // the set call before its arguments, "player.set"
  const char* label;    // its messages' label
};

class HostileNumbers : public scripttest::ScriptConsoleWorld {
 protected:
  void BeforeScripts() override {
    Content::BuildBuiltins();
    Ready(species.prey, -1);
    Data::CountMapLoad();
    Terrain& t = *Terrain::GetInstance();
    t.m_fogsCount = 2;
    t.m_watersCount = 2;
    t.m_useSkySphere = false;
    // The map's bounds the hunter's steps keep him within, as a map has.
    t.m_boundNorth = 9216;
    t.m_boundSouth = 252928;
    t.m_boundEast = -252928;
    t.m_boundWest = -9216;
  }
  void SetUp() override {
    ScriptConsoleWorld::SetUp();
    if (HasFatalFailure()) return;
    creature_ = Add(species.prey, 3000);
    Bind("c", creature_);
    weaponType_ = Content::FindWeapon("rifle")->type;
    lua_State* L = Scripts::state;
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, RawSet, 1);
    lua_setfield(L, -2, "raw");
    lua_pop(L, 1);
    ASSERT_EQ(Lua("sp = world.species(" + std::to_string(species.prey) + ") wp = weapons.get(" +
                  std::to_string(weaponType_) + ") sl = player.slot(1) return sp ~= nil, wp ~= nil, sl ~= nil"),
              "true\ttrue\ttrue");
    // Every member the tables describe, to be given back: the data layer's
    // writes are journalled by no one.
    for (const Target& t : Targets()) {
      for (const Data::Field& f : t.table->fields) saved_.push_back({t, &f, Data::ReadNumber(t.bases, f)});
    }
  }
  void TearDown() override {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Data::Write(it->target.bases, *it->field, it->value);
    devworld::SetWatchedCharacter(-1);
    devworld::SetWatchOrbitRate(0);
    devworld::SetWatchDistance(1500);
    ScriptConsoleWorld::TearDown();
    Weather_Reset(true);
    Terrain& t = *Terrain::GetInstance();
    t.m_fogsCount = 0;
    t.m_watersCount = 0;
    t.m_boundNorth = t.m_boundSouth = t.m_boundEast = t.m_boundWest = 0;
  }

  std::vector<Target> Targets() {
    CharactersManager& c = cm();
    ProfileManager* p = ProfileManager::GetInstance();
    return {
        {&Data::PlayerFields(), {&hunter}, "player.set", "player.set"},
        {&Data::ProfileFields(), {&p->playerProfile, &p->itemsStatus}, "profile.set", "profile.set"},
        {&Data::SpeciesFields(), {&c.m_characterInfos[species.prey]}, "sp:set", "species:set"},
        {&Data::WeaponFields(), {&c.m_characterInfos[weaponType_]}, "wp:set", "weapon:set"},
        {&Data::SlotFields(), {&c.m_weaponSlots[1]}, "sl:set", "slot:set"},
        {&Data::HuntFields(), {Game::GetInstance(), &c, GameGUI::GetInstance()}, "hunt.set", "hunt.set"},
        {&Data::CreatureFields(), {&c.m_characters[creature_]}, "c:set", "c:set"},
        {&Data::WeatherFields(), {Terrain::GetInstance(), &ParticleSystem::GetInstance()}, "world.weather:set",
         "weather:set"},
        {&Data::WindFields(), {Game::GetInstance()}, "world.wind:set", "wind:set"},
    };
  }

  // raw(table, field, value): the data layer's check and typed store over
  // the same bases, as every library's set makes them.
  static int RawSet(lua_State* L) {
    auto* self = static_cast<HostileNumbers*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int which = static_cast<int>(luaL_checkinteger(L, 1));
    Target t = self->Targets()[static_cast<std::size_t>(which)];
    const Data::Field* f = t.table->Find(luaL_checkstring(L, 2));
    if (!f) return luaL_error(L, "no field");
    const double v = Data::CheckValue(L, 3, t.bases, *f, "raw");
    if (!Data::Write(t.bases, *f, v)) return luaL_error(L, "raw: the store refused what the check took");
    if (f->afterWrite) f->afterWrite(t.bases[f->baseSlot]);
    return 0;
  }

  // Every number the tables describe, and the overrides block's, is one a
  // float holds.
  void ExpectAllFinite(const std::string& after) {
    for (const Target& t : Targets()) {
      for (const Data::Field& f : t.table->fields) {
        const double v = Data::ReadNumber(t.bases, f);
        EXPECT_TRUE(Data::FitsFloat(v) || f.type == Data::kUInt64) << after << ": " << t.table->name << " " << f.name;
      }
    }
    const Data::Overrides& o = Data::GetOverrides();
    for (const float v : {o.speed, o.runScale, o.jumpPower, o.gravity, o.eyeHeight, o.regenRate, o.drownRate,
                          o.fogRate, o.maxHealth, o.spreadScale, o.rangeScale, o.recoilScale, o.viewDistance,
                          o.relocateDelay, o.evacuateDelay, o.resupplyThreshold}) {
      EXPECT_TRUE(std::isfinite(v)) << after;
    }
    const std::int32_t credits = ProfileManager::GetInstance()->playerProfile.score;
    EXPECT_TRUE(credits >= 0 && credits <= Data::kMostCredits) << after;
    EXPECT_TRUE(std::isfinite(devworld::GetWatchOrbitRate()) && std::isfinite(devworld::GetWatchDistance())) << after;
    float x = 0, y = 0;
    Port::HudGetOffset(0, x, y);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(Port::HudScale(0))) << after;
  }

  // The values a field is walked with: the hostile ones, then its range's
  // ends (the type's where it has none) and one step beyond each.
  static std::vector<std::string> ValuesOf(const Data::Field& f) {
    std::vector<std::string> values(std::begin(kHostile), std::end(kHostile));
    const bool whole = f.type == Data::kInt32 || f.type == Data::kByte;
    double low = f.min, high = f.max;
    if (std::isnan(low)) low = f.type == Data::kByte ? 0 : whole ? -2147483648.0 : -FLT_MAX;
    if (std::isnan(high)) high = f.type == Data::kByte ? 255 : whole ? 2147483647.0 : FLT_MAX;
    for (const double end : {low, high}) {
      const double step = whole ? 1 : std::max(1e-3, std::fabs(end) * 1e-3);
      values.push_back(LuaNumber(end));
      values.push_back(LuaNumber(end == low ? end - step : end + step));
    }
    return values;
  }

  int creature_ = -1;
  int weaponType_ = -1;
  struct Saved {
    Target target;
    const Data::Field* field;
    double value;
  };
  std::vector<Saved> saved_;
};

// What the member holds after a taken write of v, as its read gives it.
double Expected(const Target& t, const Data::Field& f, double v, bool throughLibrary) {
  double stored = 0;
  if (!Data::Storable(f, v, &stored)) return std::nan("");
  // player.set lowers a health above the hunter's maximum to it.
  if (throughLibrary && t.table == &Data::PlayerFields() && std::string(f.name) == "m_unk4C" && stored > 128) {
    stored = 128;
  }
  if (f.type == Data::kFloat) return static_cast<float>(stored);
  return stored;
}

TEST_P(HostileNumbers, EveryFieldTakesOnlyWhatItsMemberHolds) {
  const std::vector<Target> targets = Targets();
  int taken = 0, refused = 0;
  for (std::size_t which = 0; which < targets.size(); ++which) {
    const Target& t = targets[which];
    for (const Data::Field& f : t.table->fields) {
      const std::string shown = f.alias ? f.alias : f.name;
      for (const std::string& value : ValuesOf(f)) {
        const double v = std::stod(Lua("return string.format('%.17g', " + value + ")"));
        for (const bool throughLibrary : {false, true}) {
          const std::string call = throughLibrary
                                       ? std::string(t.library) + "('" + f.name + "', " + value + ")"
                                       : "raw(" + std::to_string(which) + ", '" + f.name + "', " + value + ")";
          SCOPED_TRACE(call);
          const double before = Data::ReadNumber(t.bases, f);
          const std::string error = Lua(call);
          const double after = Data::ReadNumber(t.bases, f);
          if (error.empty()) {
            ++taken;
            EXPECT_EQ(after, Expected(t, f, v, throughLibrary));
          } else {
            ++refused;
            EXPECT_EQ(after, before) << error;
            const std::string label = throughLibrary ? t.label : "raw";
            EXPECT_TRUE(Has(error, label + ": " + shown)) << error;
            // A number refused for itself shows as given.
            if (Has(error, "usable") || Has(error, "outside") || Has(error, "whole")) {
              EXPECT_TRUE(Has(error, Data::FormatNumber(v))) << error;
            }
          }
          EXPECT_TRUE(Data::FitsFloat(after) || f.type == Data::kUInt64) << error;
        }
      }
    }
    ExpectAllFinite(t.table->name);
  }
  EXPECT_GT(taken, 500);
  EXPECT_GT(refused, 2000);
}

// What a setter makes of a finite number beyond a float's range.
enum BeyondFloat { kRefused, kAngle, kWholeSum };
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr double kSide = Data::kMapSide, kReach = 2 * Data::kMapSide, kMillion = 1e6, kCredits = Data::kMostCredits;
constexpr double kIntLow = -2147483648.0, kIntHigh = 2147483647.0;
struct Row {
  std::string form;
  const char* label;
  double low = kNone, high = kNone;
  BeyondFloat beyondFloat = kRefused;
};

// The overrides block through its setters, and every setter and creator of
// the libraries that takes a number: a refusal names the call and the
// value as given; whatever is taken leaves every member the tables
// describe finite.
TEST_P(HostileNumbers, EverySetterAndCreatorRefusesWhatItCannotUse) {
  const std::string prey = std::to_string(species.prey);
  ASSERT_EQ(Lua("hz = zone.circle('hz', 1000, -1000, 100) hg = group.create{members = {c}} "
                "hp = population.add{species = " + prey + ", cap = 2, size = 1} "
                "hi = menu.button('main', 'b') return hz ~= nil, hg ~= nil, hp ~= nil, hi ~= nil"),
            "true\ttrue\ttrue\ttrue");
  // Each call with %s for the number, the label its refusals begin with,
  // the range the call states (values beyond it are refused, its ends
  // taken) and what it makes of a finite number beyond a float: refused,
  // but for a heading (its remainder of a turn) and credits added (a whole
  // amount; the sum is held to the bound).
  const Row rows[] = {
      {"player.speed(%s)", "player.speed", 0, 20},
      {"player.runScale(%s)", "player.runScale", 0, 20},
      {"player.jumpPower(%s)", "player.jumpPower", 0, 20},
      {"player.gravity(%s)", "player.gravity", 0, 100000},
      {"player.eyeHeight(%s)", "player.eyeHeight", 16, 2048},
      {"player.regenRate(%s)", "player.regenRate", 0, 10000},
      {"player.drownRate(%s)", "player.drownRate", 0, 10000},
      {"player.fogRate(%s)", "player.fogRate", 0, 10000},
      {"player.maxHealth(%s)", "player.maxHealth", 1, 100000},
      {"weapons.spreadScale(%s)", "weapons.spreadScale", 0, 100},
      {"weapons.rangeScale(%s)", "weapons.rangeScale", 0.01, 10},
      {"weapons.recoilScale(%s)", "weapons.recoilScale", 0, 100},
      {"world.weather.viewDistance = %s", "weather.viewDistance", 512, 19456},
      {"hunt.rules.relocateDelay = %s", "hunt.rules.relocateDelay", 0, kMillion},
      {"hunt.rules.evacuateDelay = %s", "hunt.rules.evacuateDelay", 0, kMillion},
      {"hunt.rules.resupplyThreshold = %s", "hunt.rules.resupplyThreshold", 0, kMillion},
      {"hunt.rules.scoreMultiplier = %s", "hunt.rules.scoreMultiplier", 0, 1000},
      {"hunt.rules.unlicensedScore = %s", "hunt.rules.unlicensedScore", 0, 1000},
      {"hunt.rules.comboBonus = %s", "hunt.rules.comboBonus", 0, 1000},
      {"hunt.rules.flyerCredits = %s", "hunt.rules.flyerCredits", 0, kCredits},
      {"player.setPos(%s, -1000)", "player.setPos", 0, kSide},
      {"player.setPos(1000, %s, -1000)", "player.setPos", -kSide, kSide},
      {"player.setYaw(%s)", "player.setYaw", kNone, kNone, kAngle},
      {"player.setPitch(%s)", "player.setPitch"},
      {"player.setHealth(%s)", "player.setHealth"},
      {"player.kick(%s)", "player.kick"},
      {"player.jump(%s)", "player.jump", -kSide, kSide},
      {"player.aim(%s)", "player.aim"},
      {"player.addCredits(%s)", "player.addCredits", kNone, kNone, kWholeSum},
      {"profile.credits(%s)", "profile.credits", 0, kCredits},
      {"profile.relocations(%s)", "profile.relocations", 0, 999999},
      {"hunt.credits(%s)", "hunt.credits", 0, kCredits},
      {"hunt.relocateCooldown(%s)", "hunt.relocateCooldown", 0, kMillion},
      {"hunt.callCooldown(%s)", "hunt.callCooldown", 0, kMillion},
      {"hunt.resupplies(%s)", "hunt.resupplies", 0, 999999},
      {"c.x = %s", "c.x", 0, kSide},
      {"c.y = %s", "c.y", -kSide, kSide},
      {"c.z = %s", "c.z", -kSide, 0},
      {"c.yaw = %s", "c.yaw", kNone, kNone, kAngle},
      {"c.scale = %s", "c.scale"},
      {"c.afraid = %s", "c.afraid"},
      {"c.targetX = %s", "c.targetX", 0, kSide},
      {"c.targetZ = %s", "c.targetZ", -kSide, 0},
      {"c.speed = %s", "c.speed"},
      {"c.sight = %s", "c.sight"},
      {"c.hearing = %s", "c.hearing"},
      {"c.bleeding = %s", "c.bleeding"},
      {"c.targetTime = %s", "c.targetTime"},
      {"c.skid = {time = %s, x = %s, z = %s}", "c.skid"},
      {"c.team = %s", "c.team", kIntLow, kIntHigh},
      {"c.state = %s", "c.state", kIntLow, kIntHigh},
      {"c.armor = %s", "c.armor"},
      {"c:teleport(1000, -1000, %s)", "c:teleport", -kSide, kSide},
      {"c:teleport(%s, -1000)", "c:teleport", 0, kSide},
      {"c:face(%s, -1000)", "c:face"},
      {"c:move(%s)", "c:move"},
      {"c:move(10, %s)", "c:move", kNone, kNone, kAngle},
      {"c:alert(%s)", "c:alert"},
      {"c:animate(%s)", "c:animate"},
      {"c:follow(%s)", "c:follow"},
      {"c:turnToward(1000, -1000, %s)", "c:turnToward", -kMillion, kMillion},
      {"c:fleeFrom(1000, -1000, %s)", "c:fleeFrom", -kMillion, kMillion},
      {"c:wander(%s)", "c:wander", -kMillion, kMillion},
      {"c:walkTo(%s, -1000)", "c:walkTo"},
      {"c:runTo(1000, -1000, {speed = %s})", "c:runTo"},
      {"ai.begin(c, %s)", "ai.begin", -kReach, kReach},
      {"ai.thinkSpeed(c, %s)", "ai.thinkSpeed", -1000, 1000},
      {"ai.thinkSpeed(c, 0, %s, %s, %s, %s)", "ai.thinkSpeed", -1000, 1000},
      {"ai.rotate(c, true, %s, %s, %s, %s, %s)", "ai.rotate", 0, 3},
      {"ai.phaseChanging(c, nil, false, %s)", "ai.phaseChanging"},
      {"ai.moveCharacter(c, %s, %s)", "ai.moveCharacter", -kMillion, kMillion},
      {"ai.selectWay(c, %s, true, %s, %s, true, %s, %s, %s)", "ai.selectWay", -kMillion, kMillion},
      {"ai.exploreArea(c, %s)", "ai.exploreArea", -kMillion, kMillion},
      {"ai.tilt(c, %s, %s, %s, %s)", "ai.tilt", -kMillion, kMillion},
      {"ai.goodPlace(%s, %s)", "ai.goodPlace"},
      {"world.inFront(%s)", "world.inFront", -kReach, kReach},
      {"world.ground(%s, %s)", "world.ground"},
      {"world.water(%s, %s)", "world.water"},
      {"world.slope(%s, %s)", "world.slope"},
      {"world.nearWater(%s, %s)", "world.nearWater"},
      {"world.nearWater(1000, -1000, %s)", "world.nearWater"},
      {"world.creatures{radius = %s}", "filter.radius"},
      {"world.creatures{x = %s, z = 0}", "filter.x"},
      {"world.count{team = %s}", "filter.team", kIntLow, kIntHigh},
      {"world.randomPoint{maxHunterDistance = %s}", "randomPoint"},
      {"world.randomPoint{minHunterDistance = %s}", "randomPoint"},
      {"world.trace(%s, 0, 0, 1, 1, 1)", "world.trace"},
      {"world.weather.fogStart = %s", "weather.fogStart"},
      {"world.weather.fogEnd = %s", "weather.fogEnd"},
      {"world.weather.cloudsSpeed = %s", "weather.cloudsSpeed"},
      {"world.weather:setFog(1, %s)", "weather:setFog", -kSide, kSide},
      {"world.weather:setWater(1, nil, %s)", "weather:setWater", 0, 1},
      {"world.weather.snow = %s", "weather.snow", 0, 1},
      {"weather.strike(%s, -1000)", "weather.strike"},
      {"weather.rain(%s)", "weather.rain", 0, 1},
      {"world.wind.yaw = %s", "wind.yaw", kNone, kNone, kAngle},
      {"world.wind.speed = %s", "wind.speed", 0, 100},
      {"zone.circle('hc', %s, -1000, 100):remove()", "zone.circle"},
      {"zone.circle('hc', 1000, -1000, %s):remove()", "zone.circle"},
      {"zone.box('hb', %s, 0, 10, -10):remove()", "zone.box"},
      {"zone.polygon('hq', {{0, 0}, {%s, 0}, {0, -1}}):remove()", "zone.polygon"},
      {"zone.create{name = 'hr', x = 1, z = -2, radius = %s}:remove()", "zone.create"},
      {"hz.radius = %s", "zone.radius"},
      {"hz.x = %s", "zone.x"},
      {"hz:contains(%s, 0)", "z:contains"},
      {"hg:moveTo(%s, -1000)", "g:moveTo"},
      {"population.spawn(hp, %s)", "population.spawn"},
      {"menu.move('main', 'quit', %s, %s)", "menu.move", -kMillion, kMillion},
      {"hi:move(%s, 0)", "it:move", -kMillion, kMillion},
      {"menu.button('main', 'x', nil, {x = %s, y = 0}):remove()", "menu: x", -kMillion, kMillion},
      {"camera.orbit(%s)", "camera.orbit"},
      {"camera.distance(%s)", "camera.distance"},
      {"hud.offset('ammo', %s, 0)", "hud.offset", -kMillion, kMillion},
      {"hud.scale('ammo', %s)", "hud.scale"},
      {"game.timeScale(%s)", "game.timeScale"},
      {"content.setPrice('species', sp.id, %s)", "content.setPrice", 0, kCredits},
  };
  std::vector<Row> all(std::begin(rows), std::end(rows));
  const std::string species = "world.spawn(" + prey;
  all.push_back({species + ", %s, -1000)", "world.spawn"});
  all.push_back({species + ", 1000, -1000, %s)", "world.spawn", kNone, kNone, kAngle});
  all.push_back({"world.spawnNear(" + prey + ", %s)", "world.spawnNear", -kReach, kReach});
  int refused = 0;
  for (const Row& row : all) {
    std::vector<std::string> values(std::begin(kHostile), std::end(kHostile));
    const bool ranged = !std::isnan(row.low);
    if (ranged) {
      for (const double end : {row.low, row.high}) {
        const double step = std::max(1e-3, std::fabs(end) * 1e-3);
        values.push_back(LuaNumber(end));
        values.push_back(LuaNumber(end == row.low ? end - step : end + step));
      }
    }
    for (const std::string& value : values) {
      std::string call = row.form;
      for (std::size_t at = call.find("%s"); at != std::string::npos; at = call.find("%s")) call.replace(at, 2, value);
      SCOPED_TRACE(call);
      const double v = std::stod(Lua("return string.format('%.17g', " + value + ")"));
      // NaN and the infinities are never taken; a finite number beyond a
      // float only as a heading or an amount of credits; nothing beyond
      // the call's range.
      const bool unusable = !std::isfinite(v) || (row.beyondFloat == kRefused && !Data::FitsFloat(v));
      const bool outside = ranged && !(v >= row.low && v <= row.high);
      const std::string error = Lua(call);
      if (unusable || outside) {
        EXPECT_NE(error, "") << "taken silently";
        ++refused;
      } else if (ranged) {
        EXPECT_EQ(error, "") << "within the range the call states";
      }
      // A refusal names the call, and the number as given where it is
      // the number that is refused (a step off the map names the step).
      if (!error.empty()) EXPECT_TRUE(Has(error, row.label)) << error;
      if (unusable || outside) EXPECT_TRUE(Has(error, Data::FormatNumber(v))) << error;
      ExpectAllFinite(call);
    }
  }
  EXPECT_GT(refused, 1000);
  EXPECT_EQ(Lua("camera.follow() hz:remove() hg:remove() population.remove(hp) hi:remove()"), "");
}

// The writes that spoiled the rest of a hunt, each followed by the frames
// of the game that carried its number on.
TEST_P(HostileNumbers, TheHuntGoesOnAfterEachWriteThatSpoiledIt) {
  Game& game = *Game::GetInstance();
  Character& c = cm().m_characters[creature_];
  const auto frames = [](int n, const std::function<void()>& step) {
    for (int i = 0; i < n; ++i) step();
  };

  // A heading beyond a float's range: 60 frames later the hunter stands
  // where he stood, his heading a turn's remainder.
  const float x = hunter.x, z = hunter.z;
  EXPECT_EQ(Lua("player.set('yaw', 1e39)"), "");
  frames(60, [&] { hunter.processMovement(0, 0, 0, 0); });
  EXPECT_TRUE(std::isfinite(hunter.yaw) && std::fabs(hunter.yaw) < 360) << hunter.yaw;
  EXPECT_FLOAT_EQ(hunter.x, x);
  EXPECT_FLOAT_EQ(hunter.z, z);
  EXPECT_EQ(Lua("player.set('verticalSpeed', 1e39)"), "player.set: verticalSpeed: 1e+39 is not a usable number");
  EXPECT_EQ(Lua("player.set('pos.y', 1e39)"), "player.set: y: 1e+39 is not a usable number");

  // The wind turned to 1e300 degrees keeps blowing, unlocked and locked.
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked);
    EXPECT_EQ(Lua(std::string("world.wind.locked = ") + (locked ? "true" : "false") + " world.wind.yaw = 1e300"), "");
    frames(60, [&] {
      if (!locked) game.ProcessWind();
    });
    EXPECT_TRUE(std::isfinite(game.m_windDirection) && std::isfinite(game.m_windDirX) &&
                std::isfinite(game.m_windDirZ) && std::isfinite(game.m_windSpeed));
    EXPECT_NEAR(game.m_windDirX * game.m_windDirX + game.m_windDirZ * game.m_windDirZ, 1, 1e-5);
  }
  EXPECT_EQ(Lua("world.wind.locked = false world.wind:set('alpha', 1e300) world.wind:set('m_windAlphaDelta', 3e38)"),
            "");
  frames(60, [&] { game.ProcessWind(); });
  EXPECT_TRUE(std::isfinite(game.m_windDirection) && std::isfinite(game.m_windDirX)) << game.m_windDirection;

  // A turn's factors beyond every bound are refused; the creature keeps a
  // finite heading, turn rate and roll through the steps.
  EXPECT_EQ(Lua("ai.rotate(c, true, -1, 0.4, 1.5, 1e39)"), "ai.rotate: 1e+39 is not a usable number");
  EXPECT_EQ(Lua("ai.thinkSpeed(c, 0, -1, 1e39, 1e39)"), "ai.thinkSpeed: 1e+39 is not a usable number");
  EXPECT_EQ(Lua("return ai.begin(c, 1e39)"), "ai.begin: 1e+39 is not a usable number");
  c.afraid = 5;
  c.tgalpha = c.alpha + 0.01f;  // a turn left too small to turn: 0 times the factor
  EXPECT_EQ(Lua("for i = 1, 30 do ai.begin(c) ai.rotate(c, true, -1, 1000, 1000, 1000) ai.thinkSpeed(c, 0, -1, "
                "1000, 1000, 1000) end"),
            "");
  EXPECT_TRUE(std::isfinite(c.alpha) && std::isfinite(c.turnRate) && std::isfinite(c.gamma) &&
              std::isfinite(c.targetRoll))
      << c.alpha << " " << c.turnRate << " " << c.gamma;

  // A creature at the map's west edge running west stays on the map.
  c.pos = {600, c.pos.y, c.pos.z};
  EXPECT_EQ(Lua("c:turnToward(0, c.z, 1e6) for i = 1, 360 do ai.begin(c) ai.thinkSpeed(c, 5) end"), "");
  EXPECT_GE(c.pos.x, 0);
  EXPECT_LE(c.pos.x, 600);

  // After c.yaw and c:face, the next step runs the creature along its new
  // heading, east, though it faced west before.
  const char* const turns[][2] = {{"c:face(c.x - 1000, c.z)", "c.yaw = 90"},
                                  {"c.yaw = 270", "c:face(c.x + 1000, c.z)"}};
  for (const auto& [west, east] : turns) {
    SCOPED_TRACE(east);
    c.pos = {131072, c.pos.y, c.pos.z};
    c.velocity = 0;
    EXPECT_EQ(Lua(std::string(west) + " " + east + " for i = 1, 60 do ai.begin(c) ai.thinkSpeed(c, 1) end"), "");
    EXPECT_GT(c.pos.x, 131072 + 100) << "it ran east, as it now faces";
  }
}

INSTANTIATE_TEST_SUITE_P(Games, HostileNumbers, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
