#pragma once
// The named numbers through which scripts change the look of the game: the
// world parameters that every game shader receives through the shader API
// (sl_v, sl_f), and the screen-effect parameters of the full-screen pass
// (u_p); their defaults, their tables for the script library, and the
// packing of both into their uniform arrays once a frame.

#include <cstdint>
#include <string>
#include <vector>

struct ShaderParams {
  float exposure = 0;
  float brightness = 0;
  float contrast = 1;
  float saturation = 1;
  float gamma = 1;
  float hue = 0;
  float temperature = 0;
  float tint[3] = {1, 0.55f, 0.25f};
  float tintAmount = 0;
  float pulse = 0;
  float pulseSpeed = 1;
  std::int32_t vision = 0;
  float visionMix = 1;
  float toon = 0;
  float posterize = 0;
  float dither = 0;
  float sepia = 0;
  float invert = 0;
  float fog[3] = {0.75f, 0.8f, 0.85f};
  float fogAmount = 0;
  float fogStart = 3000;
  float fogEnd = 18000;
  float sonar[3] = {0.2f, 1, 0.6f};
  float sonarStrength = 0;
  float sonarSpeed = 5000;
  float sonarWidth = 400;
  float depthRange = 20000;
  float wave = 0;
  float waveFrequency = 8;
  float waveSpeed = 2;
  float curve = 0;
  float wobble = 0;
  float twist = 0;
  float melt = 0;
  float stretchX = 1;
  float stretchY = 1;
  float shake = 0;
  float snap = 0;
};
static_assert(sizeof(ShaderParams) == 44 * 4, "44 fields of four bytes, no padding");

struct ScreenEffectParams {
  float pixelate = 0;
  float blur = 0;
  float sharpen = 0;
  float chromatic = 0;
  float bloom = 0;
  float bloomThreshold = 0.65f;
  float outlines = 0;
  float outlineThreshold = 0.25f;
  float outlineColor[3] = {0, 0, 0};
  float halftone = 0;
  float barrel = 0;
  float vignette = 0;
  float grain = 0;
  float scanlines = 0;
  float crtMask = 0;
  float jitter = 0;
  float haze = 0;
  float ghost = 0;
  float zoomBlur = 0;
  float kaleidoscope = 0;
  float letterbox = 0;
  bool mirror = false;
  bool flip = false;
  bool vhs = false;
};

enum ParamKind : std::int32_t { Number = 0, Color = 1, Bool = 2, Vision = 3 };

// One named parameter: where it lives and the range a script may set.
struct ParamDef {
  std::string name;
  ParamKind kind;
  void* value;
  float minimum, maximum;
};

// The vision modes' names, mode 0 to 6.
inline const char* const kVisionModeNames[] = {"none", "night", "thermal", "depth", "rainbow", "blueprint", "matrix"};

ShaderParams* Shaders_GetColorParams();
ScreenEffectParams* Shaders_GetFxParams();
void Shaders_ResetColorParams();
void Shaders_ResetFxParams();
// The 38 rows of the world parameters, pointing into Shaders_GetColorParams().
std::vector<ParamDef> Shaders_BuildWorldParamTable();
// The 24 rows of the screen-effect parameters, pointing into Shaders_GetFxParams().
std::vector<ParamDef> Shaders_BuildScreenParamTable();
// Whether any screen effect is switched on.
bool ScreenEffects_AnyActive();

// The packed arrays of this frame and the frame's time in seconds.
struct PackedShaderParams {
  float sl_v[4][4];
  float sl_f[9][4];
  float u_p[7][4];
  bool changed;  // ShaderParamsChanged: the world parameters differ from their defaults
  double time;
};
// Packs both blocks for the frame at time t (seconds).
void Shaders_PackParams(double t);
// Packs at the platform's clock.
void Shaders_PackParams();
const PackedShaderParams& Shaders_Packed();
