#pragma once
// The scripted weather of the loaded map: twenty channels (fog, the four
// light colours, the clouds' speed, cover, rain, snow and lightning) set at
// once or in fades, eight presets, the lighting pass that writes the lit
// values into the map's members, rain drops, snowflakes, lightning with its
// flash, bolt and thunder, the sky overlay, and the rain loop and thunder
// sounds (a mod's "rain.wav" and "thunder.wav", else synthesised).
// Every change is journalled with the script data layer, so the journal's
// undo gives the map back its own values. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace FMOD {
class Sound;
class Channel;
}  // namespace FMOD

constexpr int kWeatherChannels = 20;
constexpr int kWeatherBoundChannels = 16;

enum WeatherChannel {
  kWeatherFogStart = 0,
  kWeatherFogEnd = 1,
  kWeatherSkyColor = 2,       // r, g, b
  kWeatherSunColor = 5,       // r, g, b
  kWeatherShadowColor = 8,    // r, g, b
  kWeatherSkyPlaneColor = 11, // r, g, b, a
  kWeatherCloudsSpeed = 15,
  kWeatherCover = 16,
  kWeatherRain = 17,
  kWeatherSnow = 18,
  kWeatherLightning = 19,     // strikes per minute
};

struct WeatherFade {
  float from = 0, to = 0;
  float elapsed = 0, duration = 0;  // a duration above 0 marks a running fade
};

struct WeatherFlash {
  float start = 0;      // weather clock of the strike
  float intensity = 0;  // 0.2..1
  float thunderAt = 0;  // weather clock of the thunder
  float volume = 0;     // 0.25..1
  std::uint8_t near = 0;
  std::uint8_t played = 0;
};

struct WeatherState {
  bool active = false;
  std::int32_t mapLoad = -1;
  float mapValues[kWeatherChannels] = {};
  float current[kWeatherChannels] = {};
  WeatherFade fades[kWeatherChannels] = {};
  float applied[kWeatherBoundChannels] = {};
  std::int32_t appliedSnowDensity = -1;
  std::string presetName = "map";
  float clock = 0;
  float nextStrike = -1;
  float flash = 0;
  std::vector<WeatherFlash> flashes;
  std::uint32_t random = 0x2545F491u;
  bool inLightningEvent = false;
};

struct WeatherBoltSegment {
  float start[3];
  float end[3];
  float width;
  float brightness;
};

struct WeatherBolt {
  std::vector<WeatherBoltSegment> segments;
  float age = 0;
  float brightness = 0;
};

struct WeatherRaindrop {
  float x, y, z, landY;
};

struct WeatherSplash {
  float x, y, z, age;  // free from an age of 0.28 on
};

struct WeatherSnowflake {
  float x, y, z, ground, landed, size;
};

struct WeatherParticles {
  static constexpr int kDrops = 3000;
  static constexpr int kSplashes = 768;
  static constexpr int kFlakes = 2048;
  static constexpr int kBolts = 4;
  static constexpr int kBatchQuads = 3072;

  WeatherRaindrop drops[kDrops] = {};
  std::int32_t rainCount = 0;
  std::int32_t rainAlive = 0;
  float anchor[3] = {};
  float windVelocity[2] = {};
  WeatherSplash splashes[kSplashes] = {};
  std::int32_t splashNext = 0;
  bool noSplashAlive = true;
  WeatherSnowflake flakes[kFlakes] = {};
  std::int32_t snowCount = 0;
  bool flakesPlaced = false;
  std::vector<WeatherBolt> bolts;
  std::uint32_t particleRandom = 0x6C8E9CF5u;

  float batchPositions[kBatchQuads * 4][3] = {};
  std::uint8_t batchColours[kBatchQuads * 4][4] = {};
  std::int32_t batchCount = 0;
  std::uint16_t indexTable[kBatchQuads * 6] = {};
  std::int16_t spriteTexcoords[kBatchQuads * 4][2] = {};
  std::int16_t streakTexcoords[kBatchQuads * 4][2] = {};
  const std::int16_t (*texcoords)[2] = nullptr;
  bool tablesBuilt = false;
  class GraphicsEffect* program = nullptr;
};

struct WeatherSounds {
  FMOD::Channel* rainChannel = nullptr;
  float rainLevel = 0;
  FMOD::Sound* rainSound = nullptr;
  FMOD::Sound* thunderSounds[2] = {};  // 0 far, 1 near
  std::uint32_t thunderSeed = 0x7F4A7C15u;
};

// The build's weather records.
WeatherState& Weather_State();
WeatherParticles& Weather_Particles();
WeatherSounds& Weather_Sounds();

// State and presets.
bool Weather_InHunt();
int Weather_FindPreset(const char* name);
const char* Weather_GetPresetName(int index);
int Weather_GetPresetCount();
void Weather_ApplyPreset(int index, float out[kWeatherChannels]);
void Weather_SetChannels(const float values[kWeatherChannels], const bool mask[kWeatherChannels], float seconds,
                         const char* presetName);
void Weather_GetMapValues(float out[kWeatherChannels]);
void Weather_GetTargetValues(float out[kWeatherChannels]);
float Weather_GetFadeRemaining();
float Weather_GetChannel(int index);
const char* Weather_GetCurrentPresetName();
void Weather_Reset(bool stopSound);
void Weather_SyncFromMap();
void Weather_StepFades(float dt);
void Weather_ApplyToMap();
float* Weather_ChannelMember(int index);
// The journal key of a bound channel 0..15.
const char* Weather_ChannelKey(int index);
// The colour rule of the presets and the rain: each component moves
// towards the colour's grey by grey, then is scaled and clamped to 0..1.
void Weather_Mix(const float in[3], float grey, float scale, float out[3]);

namespace Weather {
// Makes the scripted weather current for this map load and journals it;
// every script operation that changes the weather calls it first.
void Begin();
}  // namespace Weather

// Effects.
void Weather_Update();
void Weather_RenderPrecipitation();
// The sky tint over the sky; mirrored in the water-reflection pass.
void Weather_RenderSkyOverlay(bool reflectionPass);
bool Weather_StrikeLightning(float x, float z, bool atPoint, bool scripted, float* outX, float* outZ,
                             float* outDistance, float* outDelay);
void Weather_ResetParticles();
float Weather_RandomFloat(std::uint32_t& state);
float Weather_LightningInterval();
float Weather_SkyOverlayAlpha();
// Light of one flash s seconds after its strike.
float Weather_FlashLight(float s);
void Weather_UpdateParticles(float dt, float rain, float snow, float windX, float windZ);
void Weather_BuildBolt(float x, float ground, float z, std::uint32_t seed, float brightness);

// Sounds.
void Weather_UpdateRainSound(float target, float dt);
void Weather_PlayThunder(float volume, bool near);
void Weather_StopRainSound();
void Weather_ReleaseSounds(bool release);
void Weather_OnHuntStateChanged();
FMOD::Sound* Weather_LoadSound(const char* name, bool loop, bool near);
FMOD::Sound* Weather_CreateSoundFromWav(const std::vector<std::uint8_t>& bytes, bool loop);
void Weather_NormaliseSamples(std::vector<float>& samples, float target, bool soft);
// The synthesised sounds as float samples at 22050 Hz, and their WAV data.
std::vector<float> Weather_SynthesiseRain();
std::vector<float> Weather_SynthesiseThunder(std::uint32_t seed, bool near);
std::vector<std::uint8_t> Weather_EncodeWav(const std::vector<float>& samples);
