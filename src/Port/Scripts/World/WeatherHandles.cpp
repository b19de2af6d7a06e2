// world.weather and world.wind: the loaded map's own weather values by
// name through the "weather" field table, every write journalled for this
// map load; the scripts' view-distance limit; the snowfall; the map's fog
// volumes and water types; and the hunt's wind as a compass yaw, a speed,
// its raw members through the "wind" field table and the lock that stops
// the game's wind step.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Core/ParticleSystem.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/World/World.h"
#include "Port/Weather/Weather.h"

namespace Scripts {

namespace {

// Serves both as the highest limit a script may set and as the value reported while no limit is
// set.
constexpr float kFullViewDistance = 19456;
// Yaw multiplies by this and the wind.yaw setter divides by it, so a yaw that is set reads back
// the same up to float rounding.
constexpr double kRadiansToDegrees = 57.2957763671875;


// luaL_error does not return, so code after this call runs only in a hunt. The label starts the
// message and names the script call at fault.
void CheckHunt(lua_State* L, const char* label) {
  if (!Weather_InHunt()) luaL_error(L, "%s: not in a hunt (the weather belongs to the loaded map)", label);
}

// A field's baseSlot indexes this array. The struct wrapper lets MapBases return the array by
// value.
struct WeatherBases {
  void* bases[2];
};
// The order is fixed by the field table: slot 0 is the terrain, slot 1 the particle system.
// Swapping them would send writes to offsets in the wrong object.
WeatherBases MapBases() { return {{Terrain::GetInstance(), &ParticleSystem::GetInstance()}}; }

// The lookup result is dereferenced unchecked, so pass only keys built here from known names and
// checked indexes. Names that come from a script go through CheckFieldName or a tested Find.
const Data::Field& FieldByKey(const std::string& key) {
  const Data::Field* f = Data::WeatherFields().Find(key.c_str());
  // The table has every key this file builds.
  return *f;
}

// The number of fog volumes or water types in use: the map's count, which
// the slots bound.
int InUse(std::uint64_t count, int slots) {
  // Compares in 64 bits before narrowing, so a huge count cannot turn into a negative int. With 3
  // slots, a count of 5 gives 3 and a count of 2 gives 2.
  return count > static_cast<std::uint64_t>(slots) ? slots : static_cast<int>(count);
}

// The order matters: ColourChannels gives the key at index 3 four channels and the others three.
constexpr const char* kColourKeys[4] = {"skyColor", "sunColor", "shadowColor", "skyPlaneColor"};

// The channels of a colour key (3, or 4 for the sky plane), 0 for another key.
int ColourChannels(const char* key) {
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(key, kColourKeys[i]) == 0) return i == 3 ? 4 : 3;
  }
  // Zero is false in the callers' if statements, which then go on to try the key as something
  // else.
  return 0;
}

// The index does triple duty: the bit in CheckColor4's mask, the position in the rgba array and
// the byte within a water colour.
constexpr const char* kLetters[4] = {"r", "g", "b", "a"};

// Decides where snow lives: in the snowDensity field when true, in the snow channel of
// Port/Weather when false.
bool Rimefall() { return Port::GetCurrentGame() == 1; }

int WeatherFog(lua_State* L) {
  CheckHunt(L, "weather:fog");
  const lua_Integer i = IntegerIn(L, 2, "weather:fog", Data::kNoBound, Data::kNoBound);
  const Terrain* t = Terrain::GetInstance();
  // Scripts count from 1. An index outside the map's volumes returns no values instead of raising
  // an error, so a script can loop until it gets nil; setFog raises one.
  if (i < 1 || i > InUse(t->m_fogsCount, Terrain::kMaxFogs)) return 0;
  lua_pushnumber(L, t->m_fogs[i - 1].altitude);
  lua_pushboolean(L, t->m_fogs[i - 1].poisonous != 0);
  return 2;
}

// The altitude is required and checked before the first write. The poisonous flag is optional: nil
// or absent keeps it, while false clears it.
int WeatherSetFog(lua_State* L) {
  CheckHunt(L, "weather:setFog");
  const lua_Integer i = IntegerIn(L, 2, "weather:setFog", Data::kNoBound, Data::kNoBound);
  const int count = InUse(Terrain::GetInstance()->m_fogsCount, Terrain::kMaxFogs);
  if (i < 1 || i > count) luaL_error(L, "weather:setFog: the map has fog volumes 1-%d", count);
  // A volume at NaN or an infinity would leave the hunter's breath and the
  // poison to chance: a height a map can have.
  const lua_Number altitude = NumberIn(L, 3, "weather:setFog", -Data::kMapHeight, Data::kMapHeight);
  // Field keys count from 0, so a script's fog 1 becomes "fogs[0].altitude".
  const std::string at = "fogs[" + std::to_string(i - 1) + "]";
  WeatherWrite(FieldByKey(at + ".altitude"), altitude);
  if (!lua_isnoneornil(L, 4)) WeatherWrite(FieldByKey(at + ".poisonous"), lua_toboolean(L, 4) ? 1 : 0);
  return 0;
}

// Returns a fresh table of copies. Changing that table does not change the map; setWater does.
int WeatherWater(lua_State* L) {
  CheckHunt(L, "weather:water");
  const lua_Integer i = IntegerIn(L, 2, "weather:water", Data::kNoBound, Data::kNoBound);
  const Terrain* t = Terrain::GetInstance();
  if (i < 1 || i > InUse(t->m_watersCount, Terrain::kMaxWaters)) return 0;
  const MapWater& w = t->m_waters[i - 1];
  lua_createtable(L, 0, 3);
  lua_pushnumber(L, w.level);
  lua_setfield(L, -2, "level");
  lua_pushnumber(L, w.opacity);
  lua_setfield(L, -2, "opacity");
  lua_createtable(L, 0, 3);
  for (int k = 0; k < 3; ++k) {
    // Colour bytes become the 0..1 scale that setWater takes back: 51 reads as 0.2.
    lua_pushnumber(L, w.color[k] / 255.0);
    lua_setfield(L, -2, kLetters[k]);
  }
  lua_setfield(L, -2, "color");
  return 1;
}

// Every argument is checked before the first write, so that a refused call
// leaves the water as it was.
int WeatherSetWater(lua_State* L) {
  CheckHunt(L, "weather:setWater");
  const lua_Integer i = IntegerIn(L, 2, "weather:setWater", Data::kNoBound, Data::kNoBound);
  const int count = InUse(Terrain::GetInstance()->m_watersCount, Terrain::kMaxWaters);
  if (i < 1 || i > count) luaL_error(L, "weather:setWater: the map has water types 1-%d", count);
  float rgba[4] = {};
  // Bit k of the mask says that channel k was given. Without a colour the mask is 0 and the loop
  // below writes nothing.
  const int mask = lua_isnoneornil(L, 3) ? 0 : CheckColor4(L, rgba);
  const bool hasOpacity = !lua_isnoneornil(L, 4);
  const lua_Number opacity = hasOpacity ? NumberIn(L, 4, "weather:setWater: opacity", 0, 1) : 0;
  const std::string at = "waters[" + std::to_string(i - 1) + "]";
  // Stops at blue, so an alpha in the colour is ignored; opacity is its own argument. Rounding
  // goes to the nearest byte: 0.5 gives 127.5, stored as 128.
  for (int k = 0; k < 3; ++k) {
    if (mask & (1 << k)) WeatherWrite(FieldByKey(at + ".color." + kLetters[k]), std::lround(255.0 * rgba[k]));
  }
  if (hasOpacity) WeatherWrite(FieldByKey(at + ".opacity"), opacity);
  return 0;
}

int WeatherReset(lua_State*) {
  // The trailing space is part of the text. The weather keys journalled in this file start with
  // it, the view distance and the light table included, so a new key should start the same way.
  Data::Revert("weather ");
  return 0;
}

int WeatherFieldList(lua_State* L) {
  Data::PushFields(L, Data::WeatherFields());
  return 1;
}

// Searches the field table alone, past the names WeatherIndex answers first, such as the methods,
// viewDistance and snow.
int WeatherGet(lua_State* L) {
  CheckHunt(L, "weather:get");
  const Data::Field& field = CheckFieldName(L, 2, Data::WeatherFields(), "weather:get");
  WeatherBases b = MapBases();
  Data::PushValue(L, b.bases, field);
  return 1;
}

int WeatherSet(lua_State* L) {
  CheckHunt(L, "weather:set");
  const Data::Field& field = CheckFieldName(L, 2, Data::WeatherFields(), "weather:set");
  WeatherBases b = MapBases();
  // CheckValue runs before WeatherWrite is entered, so a refused value leaves both the member and
  // the journal untouched.
  WeatherWrite(field, Data::CheckValue(L, 3, b.bases, field, "weather:set"));
  return 0;
}

// The view distance in force: the scripts' limit, else the game's own.
float ViewDistance() {
  // A negative value means that no limit is set.
  const float limit = Data::GetOverrides().viewDistance;
  return limit >= 0 ? limit : kFullViewDistance;
}

// Needs no hunt, since the limit belongs to the overrides and not to the map. Nil stores -1, which
// ViewDistance reads as no limit.
void SetViewDistance(lua_State* L) {
  float value = -1;
  if (!lua_isnil(L, 3)) {
    const lua_Number v = luaL_checknumber(L, 3);
    if (!Inside(v, 512, kFullViewDistance)) {
      luaL_error(L, "weather.viewDistance: %s is outside 512..19456 (it can only be lowered)", ShownNumber(v).s);
    }
    value = static_cast<float>(v);
  }
  Data::JournalValue<float>("weather viewDistance", &Data::GetOverrides().viewDistance, value, false);
}

void SetSnow(lua_State* L) {
  const lua_Number v = luaL_checknumber(L, 3);
  if (!Inside(v, 0, 1)) luaL_error(L, "weather.snow: %s is outside 0..1", ShownNumber(v).s);
  if (Rimefall()) {
    // Scales 0..1 to 0..2048, so 0.25 is stored as 512. WeatherIndex divides by the same number,
    // and the two must change together.
    WeatherWrite(FieldByKey("snowDensity"), std::lround(2048.0 * v));
    return;
  }
  Weather::Begin();
  float values[kWeatherChannels];
  // Fills the whole array, but the mask below marks snow alone, so the other channels are not part
  // of the request. The fade time is 0.
  Weather_GetTargetValues(values);
  values[kWeatherSnow] = static_cast<float>(v);
  bool mask[kWeatherChannels] = {};
  mask[kWeatherSnow] = true;
  Weather_SetChannels(values, mask, 0, nullptr);
}

// wind: the compass yaw of a wind angle, in 0 up to 360.
double Yaw(float alpha) {
  // fmod keeps the sign of its first operand, so a negative result needs a full turn added. An
  // angle of 0 gives 180; three quarters of a turn gives 180 - 270 = -90, then 270.
  double yaw = std::fmod(180.0 - alpha * kRadiansToDegrees, 360.0);
  if (yaw < 0) yaw += 360;
  return yaw;
}

int WindFieldList(lua_State* L) {
  Data::PushFields(L, Data::WindFields());
  return 1;
}

int WindGet(lua_State* L) {
  CheckHunt(L, "wind:get");
  const Data::Field& field = CheckFieldName(L, 2, Data::WindFields(), "wind:get");
  // Wind fields have a single base, the game object, so their baseSlot has to be 0.
  void* bases[] = {Game::GetInstance()};
  Data::PushValue(L, bases, field);
  return 1;
}

// Writes straight through Data::Write and makes no journal entry here, unlike WeatherSet.
int WindSet(lua_State* L) {
  CheckHunt(L, "wind:set");
  const Data::Field& field = CheckFieldName(L, 2, Data::WindFields(), "wind:set");
  void* bases[] = {Game::GetInstance()};
  Data::Write(bases, field, Data::CheckValue(L, 3, bases, field, "wind:set"));
  if (field.afterWrite) field.afterWrite(bases[0]);
  return 0;
}

}  // namespace

// WeatherIndex looks here first, so a method added under the name of a field or special key hides
// that key from reads. The null pair ends the list.
const luaL_Reg kWeatherMethods[] = {
    {"fog", WeatherFog},     {"setFog", WeatherSetFog},   {"water", WeatherWater}, {"setWater", WeatherSetWater},
    {"reset", WeatherReset}, {"fields", WeatherFieldList}, {"get", WeatherGet},     {"set", WeatherSet},
    {nullptr, nullptr},
};

const luaL_Reg kWindMethods[] = {
    {"fields", WindFieldList}, {"get", WindGet}, {"set", WindSet}, {nullptr, nullptr},
};

// The one path for writes through the weather field table: journal and store by the member's type,
// then run the field's afterWrite. The value arrives as a double whatever the member's type is.
void WeatherWrite(const Data::Field& field, double value) {
  WeatherBases b = MapBases();
  // The lengths 10 and 14 are those of the two prefixes, so each channel of either colour matches.
  // The test uses the member name, not the alias that scripts may use.
  if (std::strncmp(field.name, "m_sunColor", 10) == 0 || std::strncmp(field.name, "m_shadowsColor", 14) == 0) {
    // Made before the colours' own entries: the undo, newest first, puts
    // the colours back before it rebuilds the light table from them.
    Data::JournalDerived("weather light table", [] { Terrain::GetInstance()->BuildShadeTable(); });
  }
  // Every caller checked the value; what the member cannot hold is never
  // converted all the same.
  double stored = 0;
  if (!Data::Storable(field, value, &stored)) return;
  // The alias wins where there is one, so a member has the same journal key whichever name the
  // script used.
  const std::string key = std::string("weather ") + (field.alias ? field.alias : field.name);
  char* member = static_cast<char*>(b.bases[field.baseSlot]) + field.offset;
  if (field.type == Data::kFloat) {
    // The cast trusts the table: the field's type has to match the real member, or the write hits
    // the wrong bytes.
    Data::JournalValue<float>(key, reinterpret_cast<float*>(member), static_cast<float>(stored), true);
  } else if (field.type == Data::kInt32) {
    Data::JournalValue<int>(key, reinterpret_cast<int*>(member), static_cast<int>(stored), true);
  } else if (field.type == Data::kByte) {
    // Only the water colours are bytes: their four bytes are kept whole.
    int water = 0;
    // A byte field with any other name is left unwritten, so a new kind of byte field needs its
    // own branch here.
    if (std::sscanf(field.name, "m_waters[%d]", &water) != 1) return;
    char text[48];
    std::snprintf(text, sizeof text, "weather water %d colour", water);
    // Comes before Data::Write so that the journal sees the old bytes. The channels of one water
    // share a key, such as "weather water 0 colour", because the entry covers all four bytes.
    Data::JournalBytes(text, Terrain::GetInstance()->m_waters[water].color, 4, true);
    Data::Write(b.bases, field, stored);
  } else {
    return;
  }
  // Runs once the new value is in place, and gets the object that holds the member.
  if (field.afterWrite) field.afterWrite(b.bases[field.baseSlot]);
}

// The colour is parsed whole before the first write. Channels the script left out keep their
// value, and an alpha is ignored for the three-channel keys.
void SetWeatherColour(lua_State* L, const char* key, int channels) {
  float rgba[4] = {};
  const int mask = CheckColor4(L, rgba);
  for (int k = 0; k < channels; ++k) {
    if (mask & (1 << k)) WeatherWrite(FieldByKey(std::string(key) + "." + kLetters[k]), rgba[k]);
  }
}

// Leaves one new table on top of the stack for the caller to return.
void PushWeatherColour(lua_State* L, const char* key, int channels) {
  WeatherBases b = MapBases();
  lua_createtable(L, 0, channels);
  for (int k = 0; k < channels; ++k) {
    lua_pushnumber(L, Data::ReadNumber(b.bases, FieldByKey(std::string(key) + "." + kLetters[k])));
    lua_setfield(L, -2, kLetters[k]);
  }
}

int WeatherIndex(lua_State* L) {
  luaL_checkudata(L, 1, kWeatherType);
  // The type is tested first because lua_tostring would turn a number key into a string in place.
  // Keys that are not strings read as nil.
  const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
  if (!key) return 0;
  if (FindMethod(L, key)) return 1;
  if (std::strcmp(key, "viewDistance") == 0) {
    lua_pushnumber(L, ViewDistance());
    return 1;
  }
  // From here on the keys need a loaded map. Outside a hunt they read as nil, whereas setting them
  // raises an error.
  if (!Weather_InHunt()) return 0;
  const Terrain* t = Terrain::GetInstance();
  if (std::strcmp(key, "time") == 0) {
    static const char* const kTimes[3] = {"dawn", "day", "night"};
    if (t->m_timeOfDay < 0 || t->m_timeOfDay > 2) return 0;
    lua_pushstring(L, kTimes[t->m_timeOfDay]);
  } else if (std::strcmp(key, "snow") == 0) {
    if (Rimefall()) {
      lua_pushnumber(L, ParticleSystem::GetInstance().m_snowDensity / 2048.0);
    } else {
      float values[kWeatherChannels];
      // Takes the values in force now, so during a fade this can differ from the target that
      // SetSnow starts from.
      Weather_GetMapValues(values);
      lua_pushnumber(L, values[kWeatherSnow]);
    }
  } else if (const int channels = ColourChannels(key)) {
    PushWeatherColour(L, key, channels);
  } else if (std::strcmp(key, "fogCount") == 0) {
    lua_pushinteger(L, InUse(t->m_fogsCount, Terrain::kMaxFogs));
  } else if (std::strcmp(key, "waterCount") == 0) {
    lua_pushinteger(L, InUse(t->m_watersCount, Terrain::kMaxWaters));
  } else if (const Data::Field* field = Data::WeatherFields().Find(key)) {
    WeatherBases b = MapBases();
    Data::PushValue(L, b.bases, *field);
  } else {
    return 0;
  }
  return 1;
}

int WeatherNewIndex(lua_State* L) {
  luaL_checkudata(L, 1, kWeatherType);
  const char* key = luaL_checkstring(L, 2);
  // Handled before the hunt check, so the limit can also be set from the menus.
  if (std::strcmp(key, "viewDistance") == 0) {
    SetViewDistance(L);
    return 0;
  }
  // A text on the stack: the checks below raise errors.
  const char* label = lua_pushfstring(L, "weather.%s", key);
  CheckHunt(L, label);
  if (const int channels = ColourChannels(key)) {
    SetWeatherColour(L, key, channels);
  } else if (std::strcmp(key, "snow") == 0) {
    SetSnow(L);
  } else if (const Data::Field* field = Data::WeatherFields().Find(key)) {
    WeatherBases b = MapBases();
    WeatherWrite(*field, Data::CheckValue(L, 3, b.bases, *field, label));
  } else {
    // Keys that are only computed for reading, such as fogCount, end here unless the field table
    // has a field of that name.
    luaL_error(L, "weather.%s cannot be set (weather:fields() lists the fields)", key);
  }
  return 0;
}

int WindIndex(lua_State* L) {
  luaL_checkudata(L, 1, kWindType);
  const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
  if (!key) return 0;
  if (FindMethod(L, key)) return 1;
  if (std::strcmp(key, "locked") == 0) {
    lua_pushboolean(L, Data::GetOverrides().windLocked);
    return 1;
  }
  // Only the methods and the lock can be read outside a hunt.
  if (!Weather_InHunt()) return 0;
  Game* g = Game::GetInstance();
  if (std::strcmp(key, "yaw") == 0) {
    lua_pushnumber(L, Yaw(g->m_windDirection));
  } else if (std::strcmp(key, "targetYaw") == 0) {
    lua_pushnumber(L, Yaw(g->m_windTargetDirection));
  } else if (const Data::Field* field = Data::WindFields().Find(key)) {
    void* bases[] = {g};
    Data::PushValue(L, bases, *field);
  } else {
    return 0;
  }
  return 1;
}

int Wind_NewIndex(lua_State* L) {
  luaL_checkudata(L, 1, kWindType);
  const char* key = luaL_checkstring(L, 2);
  Data::Overrides& overrides = Data::GetOverrides();
  if (std::strcmp(key, "locked") == 0) {
    const bool on = lua_toboolean(L, 3) != 0;
    // Turning the lock on goes through the journal; turning it off clears the flag directly.
    if (on) {
      Data::JournalFlag("wind locked", &overrides.windLocked, true);
    } else {
      overrides.windLocked = false;
    }
    return 0;
  }
  CheckHunt(L, lua_pushfstring(L, "wind.%s", key));
  Game* g = Game::GetInstance();
  if (std::strcmp(key, "yaw") == 0) {
    // The game's wind step would carry a NaN on for the rest of the hunt:
    // reduced before it becomes the angle.
    const double yaw = AngleIn(L, 3, "wind.yaw", Data::kDegreesTurn);
    // The inverse of Yaw. A yaw of 90 gives an angle of about 1.571, hence a direction of x = 1
    // and z near 0; a yaw of 0 gives z = -1.
    const float alpha = static_cast<float>((180.0 - yaw) / kRadiansToDegrees);
    g->m_windDirection = alpha;
    // The target and the rate are set along with the angle, so no turn towards an older target
    // stays pending.
    g->m_windTargetDirection = alpha;
    g->m_windDirectionRate = 0;
    // The direction vector is derived from the angle and has to be refreshed with it, or the two
    // would disagree.
    g->m_windDirX = std::sin(alpha);
    g->m_windDirY = 0;
    g->m_windDirZ = std::cos(alpha);
  } else if (std::strcmp(key, "speed") == 0) {
    const lua_Number speed = luaL_checknumber(L, 3);
    if (!Inside(speed, 0, 100)) {
      luaL_error(L, "wind.speed: %s is outside 0..100 (unlocked, the game keeps it in 4..18)", ShownNumber(speed).s);
    }
    g->m_windSpeed = static_cast<float>(speed);
    // As with the yaw, the target follows and the rate is cleared, so the new speed has no change
    // left to run.
    g->m_windTargetSpeed = static_cast<float>(speed);
    g->m_windSpeedRate = 0;
  } else {
    luaL_error(L, "wind.%s cannot be set (yaw, speed, locked; wind:set for the raw members)", key);
  }
  return 0;
}

}  // namespace Scripts
