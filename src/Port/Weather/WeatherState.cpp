// The weather's channels, presets, fades, activation, reset and undo, and
// the lighting pass that writes the lit values into the map.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "Core/AppCore.h"
#include "Core/ParticleSystem.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Data/Data.h"
#include "Port/App/GameTable.h"
#include "Port/Weather/Weather.h"

namespace {

// Weather is held as an array of channel values in one shared WeatherState: the first
// kWeatherBoundChannels stand for Terrain members, the rest for cover, rain, snow and lightning.
// Weather::Begin must run first, as it records the map's own values and journals them for undo.
// Weather_ApplyPreset computes targets from the recorded values, Weather_SetChannels sets them or
// starts fades, and Weather_StepFades moves the unlit values in current. Weather_ApplyToMap
// derives lit values from these, writes them to the map and notes them in applied, which lets
// Weather_SyncFromMap notice a change made by other code.
struct WeatherPreset {
  const char* name;
  // Each Mix field pulls a colour towards its own grey (0 keeps it, 1 is fully grey), and the
  // matching Scale then changes its brightness.
  float skyMix, skyScale, sunMix, sunScale, shadowMix, shadowScale, planeMix, planeScale, planeMinAlpha;
  // fogStart, fogEnd and clouds multiply the map's values, while cover, rain and lightning replace
  // the channel. A negative snow keeps the map's snow, 0 removes it and a positive value is a
  // minimum.
  float fogStart, fogEnd, clouds, cover, rain, lightning, snow, cold;
};

// The values are given by position, in the order of the struct's fields. The row number is the
// public preset index, and row 0 also serves for an index out of range.
constexpr WeatherPreset kPresets[] = {
    {"map", 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 0, 0, -1, 0},
    {"clear", 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0},
    {"overcast", 0.55f, 0.8f, 0.5f, 0.62f, 0.3f, 0.95f, 0.7f, 0.72f, 0.9f, 0.8f, 0.85f, 1.6f, 0.5f, 0, 0, -1, 0},
    {"fog", 0.75f, 1.05f, 0.6f, 0.65f, 0.4f, 1, 0.8f, 0.9f, 1, 0, 0.3f, 0.5f, 1, 0, 0, -1, 0},
    {"rain", 0.65f, 0.62f, 0.55f, 0.5f, 0.35f, 0.85f, 0.8f, 0.55f, 1, 0.35f, 0.6f, 2.5f, 0.82f, 0.7f, 0, 0, 0},
    {"storm", 0.7f, 0.42f, 0.6f, 0.36f, 0.4f, 0.72f, 0.85f, 0.4f, 1, 0.25f, 0.5f, 4, 0.92f, 1, 6, 0, 0},
    {"snow", 0.8f, 1, 0.6f, 0.7f, 0.3f, 1.05f, 0.85f, 0.9f, 0.95f, 0.5f, 0.7f, 1.2f, 0.65f, 0, 0, 0.6f, 0.04f},
    {"blizzard", 0.85f, 0.95f, 0.7f, 0.55f, 0.4f, 1, 0.9f, 0.85f, 1, 0.08f, 0.35f, 3, 1, 0, 0, 1, 0.05f},
};
constexpr int kPresetCount = sizeof kPresets / sizeof kPresets[0];
static_assert(kPresetCount == 8);

// The order must match Weather_ChannelMember, because one index picks both the journal key and the
// member written under it.
const char* const kChannelKeys[kWeatherBoundChannels] = {
    "weather fogStart",        "weather fogEnd",          "weather skyColor.r",      "weather skyColor.g",
    "weather skyColor.b",      "weather sunColor.r",      "weather sunColor.g",      "weather sunColor.b",
    "weather shadowColor.r",   "weather shadowColor.g",   "weather shadowColor.b",   "weather skyPlaneColor.r",
    "weather skyPlaneColor.g", "weather skyPlaneColor.b", "weather skyPlaneColor.a", "weather cloudsSpeed",
};
constexpr const char* kSnowDensityKey = "weather snowDensity";

// The second game's particle system draws the snow: there the snow channel
// is its snow density.
bool SnowIsParticleDensity() { return Port::GetCurrentGame() == 1; }

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Truncates rather than rounds: 0.5 gives 127.
std::uint8_t ColourByte(float v) {
  const float x = v * 255;
  if (x <= 0) return 0;
  if (x >= 255) return 255;
  return static_cast<std::uint8_t>(x);
}

void ClearFade(WeatherFade& f) { f = WeatherFade{}; }

// The weather's own undo: the map's members are back already (their
// entries come later in the journal); the state and the sounds follow.
void UndoWeather(int mapLoad) {
  // The load number guards against a late undo: weather begun on another map load is not reset.
  // The rain is stopped and the sounds are released only while overlays are enabled.
  WeatherState& w = Weather_State();
  const bool keep = Data::OverlaysEnabled();
  if (w.active && w.mapLoad == mapLoad) Weather_Reset(keep);
  if (keep) Weather_ReleaseSounds(true);
}

}  // namespace

WeatherState& Weather_State() {
  static WeatherState state;
  return state;
}

const char* Weather_ChannelKey(int index) {
  return index >= 0 && index < kWeatherBoundChannels ? kChannelKeys[index] : nullptr;
}

// Gives null outside the bound channels. The callers here dereference the result unchecked, so
// their loops must stay below kWeatherBoundChannels.
float* Weather_ChannelMember(int index) {
  Terrain* t = Terrain::GetInstance();
  switch (index) {
    case 0: return &t->m_fogStart;
    case 1: return &t->m_fogEnd;
    case 2: case 3: case 4: return &t->m_skyColor[index - 2];
    case 5: case 6: case 7: return &t->m_sunColor[index - 5];
    case 8: case 9: case 10: return &t->m_shadowsColor[index - 8];
    case 11: case 12: case 13: case 14: return &t->m_skyPlaneColor[index - 11];
    case 15: return &t->m_cloudsSpeedScale;
    default: return nullptr;
  }
}

// Moves the colour towards its luminance by grey, then scales and clamps it. For (0.2, 0.4, 0.8)
// with grey 0.5 and scale 0.8 the luminance is 0.384, so red becomes 0.2336 and blue 0.4736. The
// local array lets in and out be the same memory.
void Weather_Mix(const float in[3], float grey, float scale, float out[3]) {
  const float lum = 0.3f * in[0] + 0.59f * in[1] + 0.11f * in[2];
  float mixed[3];
  for (int k = 0; k < 3; ++k) mixed[k] = Clamp01(((lum - in[k]) * grey + in[k]) * scale);
  std::memcpy(out, mixed, sizeof mixed);
}

bool Weather_InHunt() {
  const Game* g = Game::GetInstance();
  return g->currentStage == kGameStageGame && g->player != nullptr;
}

int Weather_FindPreset(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < kPresetCount; ++i) {
    if (std::strcmp(kPresets[i].name, name) == 0) return i;
  }
  return -1;
}

const char* Weather_GetPresetName(int index) {
  return index >= 0 && index < kPresetCount ? kPresets[index].name : nullptr;
}

int Weather_GetPresetCount() { return kPresetCount; }

// Under active weather this gives the unlit current values, since the map's members then also
// carry the rain's darkening and the flash. It syncs first, so a call can change the state and end
// fades. Outside a hunt the result is all zeros.
void Weather_GetMapValues(float out[kWeatherChannels]) {
  WeatherState& w = Weather_State();
  const bool inHunt = Weather_InHunt();
  if (w.active && w.mapLoad == Data::MapLoadCount() && inHunt) {
    Weather_SyncFromMap();
    std::memcpy(out, w.current, sizeof w.current);
    return;
  }
  for (int i = 0; i < kWeatherBoundChannels; ++i) out[i] = inHunt ? *Weather_ChannelMember(i) : 0.0f;
  for (int i = kWeatherBoundChannels; i < kWeatherChannels; ++i) out[i] = 0;
  if (SnowIsParticleDensity() && inHunt) {
    out[kWeatherSnow] = static_cast<float>(ParticleSystem::GetInstance().m_snowDensity) / 2048.0f;
  }
}

// Gives the values as they will be once the running fades end. The map values are fetched first
// because their sync may cancel a fade, whose target must then not count.
void Weather_GetTargetValues(float out[kWeatherChannels]) {
  Weather_GetMapValues(out);
  const WeatherState& w = Weather_State();
  if (!w.active) return;
  for (int i = 0; i < kWeatherChannels; ++i) {
    if (w.fades[i].duration > 0) out[i] = w.fades[i].to;
  }
}

float Weather_GetFadeRemaining() {
  const WeatherState& w = Weather_State();
  if (!w.active) return 0;
  float remaining = 0;
  for (const WeatherFade& f : w.fades) {
    if (f.duration > 0) remaining = std::max(remaining, f.duration - f.elapsed);
  }
  return remaining;
}

// During active weather this is the map's own value recorded by Weather::Begin, not the present
// one. The index is not checked and must be a valid channel.
float Weather_GetChannel(int index) {
  const WeatherState& w = Weather_State();
  if (w.active) return w.mapValues[index];
  float values[kWeatherChannels];
  Weather_GetMapValues(values);
  return values[index];
}

const char* Weather_GetCurrentPresetName() {
  const WeatherState& w = Weather_State();
  return w.active ? w.presetName.c_str() : "map";
}

// Only computes values; Weather_SetChannels puts them into effect. It starts from the recorded map
// values, so going from one preset to another does not darken the map twice.
void Weather_ApplyPreset(int index, float out[kWeatherChannels]) {
  const WeatherState& w = Weather_State();
  float m[kWeatherChannels];
  if (w.active) {
    std::memcpy(m, w.mapValues, sizeof m);
  } else {
    Weather_GetMapValues(m);
  }
  const WeatherPreset& p = kPresets[index >= 0 && index < kPresetCount ? index : 0];

  out[0] = m[0] * p.fogStart;
  const float e = m[1] * p.fogEnd;
  // Keeps at least 512 between fog start and end unless the preset leaves both alone. With "rain",
  // a map's 1000 and 1200 give a start of 350 and an end of 720, which is raised to 862.
  out[1] = p.fogStart == 1 && p.fogEnd == 1 ? e : std::max(out[0] + 512, e);

  Weather_Mix(&m[2], p.skyMix, p.skyScale, &out[2]);
  // Cold tints the sky by raising blue in full and green by half; sun and shadow get the blue part
  // only.
  out[3] = Clamp01(out[3] + 0.5f * p.cold);
  out[4] = Clamp01(out[4] + p.cold);
  Weather_Mix(&m[5], p.sunMix, p.sunScale, &out[5]);
  out[7] = Clamp01(out[7] + p.cold);
  Weather_Mix(&m[8], p.shadowMix, p.shadowScale, &out[8]);
  out[10] = Clamp01(out[10] + p.cold);
  Weather_Mix(&m[11], p.planeMix, p.planeScale, &out[11]);
  out[14] = std::max(m[14], p.planeMinAlpha);

  out[15] = m[15] * p.clouds;
  out[16] = p.cover;
  out[17] = p.rain;
  out[19] = p.lightning;
  if (p.snow < 0) {
    out[18] = m[18];
  } else if (p.snow == 0) {
    out[18] = 0;
  } else {
    out[18] = std::max(m[18], p.snow);
  }
}

// Changes only the masked channels. Without active weather it does nothing, so Weather::Begin has
// to come first.
void Weather_SetChannels(const float values[kWeatherChannels], const bool mask[kWeatherChannels], float seconds,
                         const char* presetName) {
  WeatherState& w = Weather_State();
  if (!w.active) return;
  for (int i = 0; i < kWeatherChannels; ++i) {
    if (!mask[i]) continue;
    if (seconds <= 0) {
      w.current[i] = values[i];
      ClearFade(w.fades[i]);
    } else {
      // The fade starts from the present value, so a new target given in the middle of a fade
      // causes no jump.
      w.fades[i] = {w.current[i], values[i], 0, seconds};
    }
  }
  if (presetName) w.presetName = presetName;
  // With lightning at zero and no fade under way on it, a strike time already set is withdrawn.
  if (w.current[kWeatherLightning] <= 0 && !(w.fades[kWeatherLightning].duration > 0)) w.nextStrike = -1;
  Weather_ApplyToMap();
}

// Moves current along a smooth curve that is slow at both ends: a quarter of the way through the
// time, 0.0625 * 2.5 = 0.156 of the distance is done. The map is not touched, so
// Weather_ApplyToMap has to follow.
void Weather_StepFades(float dt) {
  WeatherState& w = Weather_State();
  for (int i = 0; i < kWeatherChannels; ++i) {
    WeatherFade& f = w.fades[i];
    if (!(f.duration > 0)) continue;
    f.elapsed += dt;
    const float t = f.elapsed / f.duration;
    if (t > 1) {
      w.current[i] = f.to;
      ClearFade(f);
    } else if (t < 0) {
      w.current[i] = f.from;
    } else {
      w.current[i] = f.from + (f.to - f.from) * t * t * (3 - 2 * t);
      // Setting the target itself avoids a rounding remainder, and clearing the fade marks it as
      // finished.
      if (t == 1) {
        w.current[i] = f.to;
        ClearFade(f);
      }
    }
  }
}

// A member that differs from the last value written here was changed by other code. That value
// becomes the new unlit base and ends the channel's fade, which would otherwise overwrite it.
void Weather_SyncFromMap() {
  WeatherState& w = Weather_State();
  for (int i = 0; i < kWeatherBoundChannels; ++i) {
    const float v = *Weather_ChannelMember(i);
    if (!(v == w.applied[i])) {
      w.applied[i] = v;
      w.current[i] = v;
      ClearFade(w.fades[i]);
    }
  }
  if (SnowIsParticleDensity()) {
    const std::int32_t density = ParticleSystem::GetInstance().m_snowDensity;
    if (density != w.appliedSnowDensity) {
      w.appliedSnowDensity = density;
      w.current[kWeatherSnow] = static_cast<float>(density) / 2048.0f;
      ClearFade(w.fades[kWeatherSnow]);
    }
  }
}

// Works on a lit copy and leaves current alone, so darkening and flashes do not build up from one
// call to the next.
void Weather_ApplyToMap() {
  WeatherState& w = Weather_State();
  const float* c = w.current;
  float L[kWeatherChannels];
  std::memcpy(L, c, sizeof L);

  // Cover stands for darkening the preset has already done, so the rain adds only the rest. "rain"
  // has 0.7 and cover 0.82, giving 0.126; full rain without cover gives 1, which halves the fog
  // start and takes 35% off the sky's brightness.
  float W = (1 - c[kWeatherCover]) * c[kWeatherRain];
  if (W > 1) W = 1;
  if (W > 0) {
    Weather_Mix(&c[2], 0.6f * W, 1 - 0.35f * W, &L[2]);
    Weather_Mix(&c[5], 0.5f * W, 1 - 0.45f * W, &L[5]);
    Weather_Mix(&c[8], 0.2f * W, 1 - 0.15f * W, &L[8]);
    Weather_Mix(&c[11], 0.7f * W, 1 - 0.4f * W, &L[11]);
    L[14] = c[14] + (1 - c[14]) * W;
    L[0] = c[0] * (1 - 0.5f * W);
    L[1] = c[1] * (1 - 0.3f * W);
  }
  // The flash is added after the rain's darkening, so it is not dimmed by it. The sky plane's
  // alpha is left as it was.
  const float F = w.flash;
  if (F > 0) {
    static constexpr float kSky[3] = {0.42f, 0.45f, 0.55f};
    static constexpr float kSun[3] = {0.6f, 0.62f, 0.7f};
    static constexpr float kShadow[3] = {0.32f, 0.34f, 0.42f};
    for (int k = 0; k < 3; ++k) {
      L[2 + k] = Clamp01(L[2 + k] + F * kSky[k]);
      L[5 + k] = Clamp01(L[5 + k] + F * kSun[k]);
      L[8 + k] = Clamp01(L[8 + k] + F * kShadow[k]);
      L[11 + k] = Clamp01(L[11 + k] + 0.45f * F);
    }
  }

  bool shadeDirty = false, skyDirty = false;
  for (int i = 0; i < kWeatherBoundChannels; ++i) {
    if (L[i] == w.applied[i]) continue;
    float* member = Weather_ChannelMember(i);
    Data::WriteTracked<float>(kChannelKeys[i], member, L[i], true);
    // Reads the member back so that applied holds what is really in the map; otherwise
    // Weather_SyncFromMap could take this write for an outside change.
    w.applied[i] = *member;
    // Channels 5 to 10 are the sun and shadow colours and 11 to 14 the sky plane. The tables built
    // from them are renewed once after the loop, not once per channel.
    if (i >= 5 && i <= 10) shadeDirty = true;
    if (i >= 11 && i <= 14) skyDirty = true;
  }
  Terrain* t = Terrain::GetInstance();
  if (shadeDirty) t->BuildShadeTable();
  if (skyDirty && t->m_useSkySphere) {
    for (int e = 0; e < 18; ++e) {
      for (int k = 0; k < 3; ++k) t->m_skyPlaneColors[e][k] = ColourByte(t->m_skyPlaneColor[k]);
      // Only entry 0 carries the plane's alpha; the other 17 get the same colour with alpha 0.
      t->m_skyPlaneColors[e][3] = e == 0 ? ColourByte(t->m_skyPlaneColor[3]) : 0;
    }
  }
  if (SnowIsParticleDensity()) {
    // Turns 0 to 1 into 0 to 2048: 0.6 gives 1228.8, rounded to 1229. Comparing whole numbers
    // avoids a write when a fade step is too small to show.
    const int n = static_cast<int>(std::lround(2048.0f * Clamp01(L[kWeatherSnow])));
    if (n != w.appliedSnowDensity) {
      Data::WriteTracked<int>(kSnowDensityKey, &ParticleSystem::GetInstance().m_snowDensity, n, true);
      w.appliedSnowDensity = n;
    }
  }
}

// Clears the weather's own state but does not put the map's values back, which is left to the
// journal. With stopSound false the rain channel keeps playing.
void Weather_Reset(bool stopSound) {
  WeatherState& w = Weather_State();
  w.active = false;
  w.flashes.clear();
  w.nextStrike = -1;
  w.flash = 0;
  w.presetName = "map";
  for (WeatherFade& f : w.fades) ClearFade(f);
  Weather_ResetParticles();
  if (stopSound) Weather_StopRainSound();
}

namespace Weather {

// May be called again during active weather: the recorded map values and running fades then stay,
// apart from what the sync takes over.
void Begin() {
  WeatherState& w = Weather_State();
  // Weather left from an earlier map load is dropped first, so its recorded values are not taken
  // for this map's.
  if (w.active && w.mapLoad != Data::MapLoadCount()) Weather_Reset(true);
  const std::string key = "weather effects (map load " + std::to_string(Data::MapLoadCount()) + ")";
  ParticleSystem& particles = ParticleSystem::GetInstance();
  if (w.active) {
    Weather_SyncFromMap();
    Data::Journal(key, "", nullptr);
  } else {
    for (int i = 0; i < kWeatherBoundChannels; ++i) {
      w.applied[i] = *Weather_ChannelMember(i);
      w.mapValues[i] = w.applied[i];
    }
    for (int i = kWeatherBoundChannels; i < kWeatherChannels; ++i) w.mapValues[i] = 0;
    if (SnowIsParticleDensity()) {
      w.mapValues[kWeatherSnow] = static_cast<float>(particles.m_snowDensity) / 2048.0f;
      w.appliedSnowDensity = particles.m_snowDensity;
    } else {
      // No real density is negative, so -1 marks that none is tracked in this game.
      w.appliedSnowDensity = -1;
    }
    std::memcpy(w.current, w.mapValues, sizeof w.current);
    for (WeatherFade& f : w.fades) ClearFade(f);
    Weather_ResetParticles();
    w.active = true;
    w.mapLoad = Data::MapLoadCount();
    w.presetName = "map";
    w.flash = 0;
    w.clock = 0;
    w.nextStrike = -1;
    w.flashes.clear();
    // The lightning's own source: from the clock, in a replayed run from a
    // fixed number.
    std::uint32_t h =
        AppCore::RunSeed(static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)))) * 0x9E3779B1u;
    // Mixing in the load number gives different lightning on each map load, even when the run's
    // seed is fixed.
    h ^= static_cast<std::uint32_t>(w.mapLoad) * 40503u;
    // The XOR would give 0 for exactly this one value, so 1 is used and the generator never starts
    // from zero.
    w.random = h == 0x9E3779B9u ? 1u : h ^ 0x9E3779B9u;
    const int mapLoad = w.mapLoad;
    // The load number is captured by value, so the undo still knows its own load after the state
    // has moved on.
    Data::Journal(key, "(rain, snow, lightning, cover)", [mapLoad] { UndoWeather(mapLoad); });
  }
  // Registered before the sun and shadow values below: entries are undone last to first, so the
  // table is rebuilt from colours already restored.
  Data::JournalDerived("weather light table", [] { Terrain::GetInstance()->BuildShadeTable(); });
  Data::JournalSkyColours();
  for (int i = 0; i < kWeatherBoundChannels; ++i) {
    float* member = Weather_ChannelMember(i);
    // Journals the value as it stands now, before Weather_ApplyToMap writes to it under the same
    // key.
    Data::JournalValue<float>(kChannelKeys[i], member, *member, true);
  }
  if (SnowIsParticleDensity()) {
    Data::JournalValue<int>(kSnowDensityKey, &particles.m_snowDensity, particles.m_snowDensity, true);
  }
}

}  // namespace Weather
