// The weather library: the scripted weather of the running hunt (presets
// and single fields, at once or in fades), the single channels rain, snow,
// cover and lightning, and lightning strikes on demand. The effects
// themselves are Port/Weather; everything they change is journalled there,
// so the journal's undo gives the map its own weather back.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Port/Data/Data.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/World/World.h"
#include "Port/Weather/Weather.h"

namespace Scripts {

namespace {

constexpr double kMaxFade = 3600;

// The eleven fields scripts see, in the order set reads and current
// writes them.
struct WeatherField {
  const char* name;
  int channel;
  int channels;  // 1 for a number, 3 or 4 for a colour
  double min, max;
};
constexpr WeatherField kFields[] = {
    {"fogStart", kWeatherFogStart, 1, 0, 200000},
    {"fogEnd", kWeatherFogEnd, 1, 0, 200000},
    {"skyColor", kWeatherSkyColor, 3, 0, 1},
    {"sunColor", kWeatherSunColor, 3, 0, 1},
    {"shadowColor", kWeatherShadowColor, 3, 0, 1},
    {"skyPlaneColor", kWeatherSkyPlaneColor, 4, 0, 1},
    {"cloudsSpeed", kWeatherCloudsSpeed, 1, -100, 100},
    {"cover", kWeatherCover, 1, 0, 1},
    {"rain", kWeatherRain, 1, 0, 1},
    {"snow", kWeatherSnow, 1, 0, 1},
    {"lightning", kWeatherLightning, 1, 0, 60},
};
constexpr const char* kFieldList =
    "preset, fogStart, fogEnd, skyColor, sunColor, shadowColor, skyPlaneColor, cloudsSpeed, cover, rain, snow, "
    "lightning";


NumberText RangeText(double lo, double hi) {
  NumberText t;
  std::snprintf(t.s, sizeof t.s, "%g..%g", lo, hi);
  return t;
}

void CheckHunt(lua_State* L, const char* label) {
  if (!Weather_InHunt()) {
    luaL_error(L, "%s: not in a hunt (the weather belongs to the loaded map: change it from hunt_start on)", label);
  }
}

// The optional fade time at arg: absent or nil is 0.
float CheckSeconds(lua_State* L, int arg, const char* label) {
  if (lua_isnoneornil(L, arg)) return 0;
  const lua_Number v = luaL_checknumber(L, arg);
  if (!Inside(v, 0, kMaxFade)) luaL_error(L, "%s: %s seconds is outside 0..3600", label, ShownNumber(v).s);
  return static_cast<float>(v);
}

int CheckPreset(lua_State* L, const char* name) {
  const int index = Weather_FindPreset(name);
  if (index >= 0) return index;
  luaL_Buffer list;
  luaL_buffinit(L, &list);
  for (int i = 0; i < Weather_GetPresetCount(); ++i) {
    if (i > 0) luaL_addstring(&list, ", ");
    luaL_addstring(&list, Weather_GetPresetName(i));
  }
  luaL_pushresult(&list);
  return luaL_error(L, "%s: \"%s\" is not a weather preset (%s)", "weather.set", name, lua_tostring(L, -1));
}

float Unit(lua_Number v) { return v > 1 ? 1.0f : v >= 0 ? static_cast<float>(v) : 0.0f; }

// What a table given to weather.set asks for, read whole before anything
// changes.
struct Request {
  int preset = -1;
  bool anyField = false;
  float value[kWeatherChannels] = {};
  bool given[kWeatherChannels] = {};
};

void ReadRequest(lua_State* L, Request& r) {
  lua_pushnil(L);
  while (lua_next(L, 1) != 0) {
    bool known = false;
    if (lua_type(L, -2) == LUA_TSTRING) {
      const char* key = lua_tostring(L, -2);
      known = std::strcmp(key, "preset") == 0;
      for (const WeatherField& f : kFields) known = known || std::strcmp(key, f.name) == 0;
      if (!known) luaL_error(L, "%s: unknown field %s (%s)", "weather.set", key, kFieldList);
    } else {
      luaL_error(L, "%s: unknown field %s (%s)", "weather.set", luaL_typename(L, -2), kFieldList);
    }
    lua_pop(L, 1);
  }
  if (lua_getfield(L, 1, "preset") != LUA_TNIL) {
    const char* name = lua_tostring(L, -1);
    r.preset = CheckPreset(L, name ? name : luaL_typename(L, -1));
  }
  lua_pop(L, 1);
  for (const WeatherField& f : kFields) {
    const int at = lua_gettop(L) + 1;
    if (lua_getfield(L, 1, f.name) == LUA_TNIL) {
      lua_pop(L, 1);
      continue;
    }
    r.anyField = true;
    if (f.channels == 1) {
      if (lua_type(L, at) != LUA_TNUMBER) {
        luaL_error(L, "%s: %s takes a number, not %s", "weather.set", f.name, luaL_typename(L, at));
      }
      const lua_Number v = lua_tonumber(L, at);
      if (!Inside(v, f.min, f.max)) {
        luaL_error(L, "%s: %s = %s is outside %s", "weather.set", f.name, ShownNumber(v).s,
                   RangeText(f.min, f.max).s);
      }
      r.value[f.channel] = static_cast<float>(v);
      r.given[f.channel] = true;
    } else if (lua_istable(L, at)) {
      static const char* const kLetters[4] = {"r", "g", "b", "a"};
      for (int k = 0; k < f.channels; ++k) {
        if (lua_getfield(L, at, kLetters[k]) == LUA_TNIL) {
          lua_pop(L, 1);
          lua_rawgeti(L, at, k + 1);
        }
        if (lua_type(L, -1) == LUA_TNUMBER) {
          r.value[f.channel + k] = Unit(lua_tonumber(L, -1));
          r.given[f.channel + k] = true;
        }
        lua_pop(L, 1);
      }
    } else {
      const std::uint32_t colour = CheckColor(L, at, PackColor(255, 255, 255, 255));
      for (int k = 0; k < f.channels; ++k) {
        r.value[f.channel + k] = static_cast<float>((colour >> (8 * k)) & 0xff) / 255.0f;
        r.given[f.channel + k] = true;
      }
    }
    lua_pop(L, 1);
  }
}

// Fog order: a chosen fog start or end keeps the end beyond the start.
void KeepFogOrder(float values[kWeatherChannels], bool mask[kWeatherChannels]) {
  if ((mask[kWeatherFogStart] || mask[kWeatherFogEnd]) && values[kWeatherFogEnd] < values[kWeatherFogStart] + 1) {
    values[kWeatherFogEnd] = values[kWeatherFogStart] + 1;
    mask[kWeatherFogEnd] = true;
  }
}

int Set(lua_State* L) {
  CheckHunt(L, "weather.set");
  const float seconds = CheckSeconds(L, 2, "weather.set");
  float values[kWeatherChannels];
  bool mask[kWeatherChannels] = {};
  const char* name = "custom";
  if (lua_type(L, 1) == LUA_TSTRING) {
    const int preset = CheckPreset(L, lua_tostring(L, 1));
    Weather::Begin();
    Weather_ApplyPreset(preset, values);
    for (bool& m : mask) m = true;
    name = Weather_GetPresetName(preset);
  } else {
    luaL_checktype(L, 1, LUA_TTABLE);
    Request r;
    ReadRequest(L, r);
    Weather::Begin();
    if (r.preset >= 0) {
      Weather_ApplyPreset(r.preset, values);
      for (bool& m : mask) m = true;
      name = r.anyField ? "custom" : Weather_GetPresetName(r.preset);
    } else {
      Weather_GetTargetValues(values);
    }
    for (int i = 0; i < kWeatherChannels; ++i) {
      if (!r.given[i]) continue;
      values[i] = r.value[i];
      mask[i] = true;
    }
  }
  KeepFogOrder(values, mask);
  Weather_SetChannels(values, mask, seconds, name);
  return 0;
}

// The eleven fields of the values into the table at the stack top.
void PushFieldValues(lua_State* L, const float values[kWeatherChannels]) {
  static const char* const kLetters[4] = {"r", "g", "b", "a"};
  for (const WeatherField& f : kFields) {
    if (f.channels == 1) {
      lua_pushnumber(L, values[f.channel]);
    } else {
      lua_createtable(L, 0, f.channels);
      for (int k = 0; k < f.channels; ++k) {
        lua_pushnumber(L, values[f.channel + k]);
        lua_setfield(L, -2, kLetters[k]);
      }
    }
    lua_setfield(L, -2, f.name);
  }
}

int Current(lua_State* L) {
  if (!Weather_InHunt()) return 0;
  float now[kWeatherChannels], target[kWeatherChannels];
  Weather_GetMapValues(now);
  Weather_GetTargetValues(target);
  // Effects left from an earlier map load are over: this map's weather is
  // its own.
  const WeatherState& w = Weather_State();
  const bool running = w.active && w.mapLoad == Data::MapLoadCount();
  lua_createtable(L, 0, 14);
  lua_pushstring(L, running ? Weather_GetCurrentPresetName() : "map");
  lua_setfield(L, -2, "preset");
  lua_pushnumber(L, running ? Weather_GetFadeRemaining() : 0.0f);
  lua_setfield(L, -2, "fade");
  PushFieldValues(L, now);
  lua_createtable(L, 0, 11);
  PushFieldValues(L, running ? target : now);
  lua_setfield(L, -2, "target");
  return 1;
}

int Presets(lua_State* L) {
  lua_createtable(L, Weather_GetPresetCount(), 0);
  for (int i = 0; i < Weather_GetPresetCount(); ++i) {
    lua_pushstring(L, Weather_GetPresetName(i));
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

int Reset(lua_State* L) {
  CheckHunt(L, "weather.reset");
  const float seconds = CheckSeconds(L, 1, "weather.reset");
  Weather::Begin();
  const int map = Weather_FindPreset("map");
  float values[kWeatherChannels];
  Weather_ApplyPreset(map, values);
  bool mask[kWeatherChannels];
  for (bool& m : mask) m = true;
  Weather_SetChannels(values, mask, seconds, Weather_GetPresetName(map));
  return 0;
}

// rain, snow, cover and lightning: read without arguments (anywhere), else
// set to a value or, for nil, back to the map's; the channel's value after.
int SingleChannel(lua_State* L, const char* label, int channel, double max) {
  if (lua_gettop(L) == 0) {
    float values[kWeatherChannels];
    Weather_GetMapValues(values);
    lua_pushnumber(L, values[channel]);
    return 1;
  }
  CheckHunt(L, label);
  const float seconds = CheckSeconds(L, 2, label);
  double v = 0;
  const bool toMap = lua_isnil(L, 1);
  if (!toMap) {
    v = luaL_checknumber(L, 1);
    if (!Inside(v, 0, max)) luaL_error(L, "%s: %s is outside %s", label, ShownNumber(v).s, RangeText(0, max).s);
  }
  Weather::Begin();
  float values[kWeatherChannels];
  Weather_GetTargetValues(values);
  values[channel] = toMap ? Weather_GetChannel(channel) : static_cast<float>(v);
  bool mask[kWeatherChannels] = {};
  mask[channel] = true;
  Weather_SetChannels(values, mask, seconds, nullptr);
  lua_pushnumber(L, Weather_State().current[channel]);
  return 1;
}

int Rain(lua_State* L) { return SingleChannel(L, "weather.rain", kWeatherRain, 1); }
int Snow(lua_State* L) { return SingleChannel(L, "weather.snow", kWeatherSnow, 1); }
int Lightning(lua_State* L) { return SingleChannel(L, "weather.lightning", kWeatherLightning, 60); }
int Cover(lua_State* L) { return SingleChannel(L, "weather.cover", kWeatherCover, 1); }

// A strike's coordinate: a number within the reach of world.trace's (a bolt
// at NaN or far beyond would reach the ground lookups, its distance and
// the light as an infinity). The game's own strikes fall up to 400000
// units from the hunter.
float StrikeCoordinate(lua_State* L, int arg) {
  const lua_Number v = luaL_checknumber(L, arg);
  if (!Inside(v, -10000000.0, 10000000.0)) {
    luaL_error(L, "weather.strike: %s is not a usable coordinate", ShownNumber(v).s);
  }
  return static_cast<float>(v);
}

int Strike(lua_State* L) {
  CheckHunt(L, "weather.strike");
  const bool atPoint = !lua_isnoneornil(L, 1);
  float x = 0, z = 0;
  if (atPoint) {
    x = StrikeCoordinate(L, 1);
    z = StrikeCoordinate(L, 2);
  }
  Weather::Begin();
  float ox = 0, oz = 0, distance = 0, delay = 0;
  if (!Weather_StrikeLightning(x, z, atPoint, true, &ox, &oz, &distance, &delay)) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, 0, 4);
  lua_pushnumber(L, ox);
  lua_setfield(L, -2, "x");
  lua_pushnumber(L, oz);
  lua_setfield(L, -2, "z");
  lua_pushnumber(L, distance);
  lua_setfield(L, -2, "distance");
  lua_pushnumber(L, delay);
  lua_setfield(L, -2, "delay");
  return 1;
}

}  // namespace

void RegisterWeather(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"set", Set},   {"current", Current},     {"presets", Presets}, {"reset", Reset},   {"rain", Rain},
      {"snow", Snow}, {"lightning", Lightning}, {"cover", Cover},     {"strike", Strike}, {nullptr, nullptr},
  };
  lua_newtable(L);
  luaL_setfuncs(L, kFunctions, 0);
  RegisterLibrary(L, "weather");
}

}  // namespace Scripts
