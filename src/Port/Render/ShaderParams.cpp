/*
 * Keeps the live world and screen parameters and turns them into uniform arrays for each frame.
 * The tables hand out pointers straight into g_params and g_fx, so a write through a row needs no
 * further call, but it reaches the shaders only at the next Shaders_PackParams. Packing combines
 * the values with the frame's time, applies the limits that the shader arithmetic depends on and
 * fills g_packed, which the uploading code reads through Shaders_Packed. It then has the programs
 * that need the effects rebuilt.
 */
#include "Port/Render/ShaderParams.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Port/App/Recording.h"
#include "Port/Render/Shaders.h"

namespace {

// Table rows hold addresses inside this object and g_fx, so both must stay where they are; the
// resets assign new values in place and existing rows remain valid.
ShaderParams g_params;
ScreenEffectParams g_fx;
// The baseline that packing compares against to decide whether the world effects are needed at
// all.
const ShaderParams kDefaults{};
// Starts zeroed, so before the first packing changed is false and no effect values are uploaded.
PackedShaderParams g_packed{};

constexpr double kTwoPi = 6.283185307179586;

// Uses floor rather than truncation, so the result is never negative: -0.25 gives 0.75.
double Fract(double x) { return x - std::floor(x); }

// The pointer loses its type here, so kind must match the field: Number is a float, Color the
// first of three floats, Bool a bool and Vision a 32-bit integer. The limits are only recorded;
// nothing here clamps the value.
void Row(std::vector<ParamDef>& rows, const char* name, ParamKind kind, void* value, float lo, float hi) {
  rows.push_back({name, kind, value, lo, hi});
}

}  // namespace

ShaderParams* Shaders_GetColorParams() { return &g_params; }
ScreenEffectParams* Shaders_GetFxParams() { return &g_fx; }
void Shaders_ResetColorParams() { g_params = ShaderParams{}; }
void Shaders_ResetFxParams() { g_fx = ScreenEffectParams{}; }

std::vector<ParamDef> Shaders_BuildWorldParamTable() {
  ShaderParams& p = g_params;
  std::vector<ParamDef> rows;
  rows.reserve(38);
  Row(rows, "exposure", Number, &p.exposure, -5, 5);
  Row(rows, "brightness", Number, &p.brightness, -1, 1);
  Row(rows, "contrast", Number, &p.contrast, 0, 4);
  Row(rows, "saturation", Number, &p.saturation, 0, 4);
  // The lower limit equals the floor applied when packing. The shader raises colours to 1 / gamma,
  // so 0.05 gives an exponent of 20 and zero would divide by zero.
  Row(rows, "gamma", Number, &p.gamma, 0.05f, 5);
  Row(rows, "hue", Number, &p.hue, -360, 360);
  Row(rows, "temperature", Number, &p.temperature, -1, 1);
  Row(rows, "tint", Color, p.tint, 0, 1);
  Row(rows, "tintAmount", Number, &p.tintAmount, 0, 1);
  Row(rows, "pulse", Number, &p.pulse, 0, 1);
  Row(rows, "pulseSpeed", Number, &p.pulseSpeed, 0, 20);
  // The limits are left at 0 and 0 because this row holds a mode number, not a value on a scale.
  Row(rows, "vision", Vision, &p.vision, 0, 0);
  Row(rows, "visionMix", Number, &p.visionMix, 0, 1);
  Row(rows, "toon", Number, &p.toon, 0, 16);
  Row(rows, "posterize", Number, &p.posterize, 0, 64);
  Row(rows, "dither", Number, &p.dither, 0, 4);
  Row(rows, "sepia", Number, &p.sepia, 0, 1);
  Row(rows, "invert", Number, &p.invert, 0, 1);
  Row(rows, "fog", Color, p.fog, 0, 1);
  Row(rows, "fogAmount", Number, &p.fogAmount, 0, 1);
  Row(rows, "fogStart", Number, &p.fogStart, 0, 100000);
  Row(rows, "fogEnd", Number, &p.fogEnd, 0, 100000);
  Row(rows, "sonar", Color, p.sonar, 0, 1);
  Row(rows, "sonarStrength", Number, &p.sonarStrength, 0, 5);
  Row(rows, "sonarSpeed", Number, &p.sonarSpeed, 0, 50000);
  Row(rows, "sonarWidth", Number, &p.sonarWidth, 1, 10000);
  Row(rows, "depthRange", Number, &p.depthRange, 100, 100000);
  Row(rows, "wave", Number, &p.wave, 0, 1);
  Row(rows, "waveFrequency", Number, &p.waveFrequency, 0, 100);
  Row(rows, "waveSpeed", Number, &p.waveSpeed, 0, 50);
  Row(rows, "curve", Number, &p.curve, -5, 5);
  Row(rows, "wobble", Number, &p.wobble, 0, 5);
  Row(rows, "twist", Number, &p.twist, -5, 5);
  Row(rows, "melt", Number, &p.melt, 0, 2);
  Row(rows, "stretchX", Number, &p.stretchX, 0.1f, 5);
  Row(rows, "stretchY", Number, &p.stretchY, 0.1f, 5);
  Row(rows, "shake", Number, &p.shake, 0, 5);
  Row(rows, "snap", Number, &p.snap, 0, 1000);
  return rows;
}

std::vector<ParamDef> Shaders_BuildScreenParamTable() {
  ScreenEffectParams& s = g_fx;
  std::vector<ParamDef> rows;
  rows.reserve(24);
  Row(rows, "pixelate", Number, &s.pixelate, 0, 64);
  Row(rows, "blur", Number, &s.blur, 0, 16);
  Row(rows, "sharpen", Number, &s.sharpen, 0, 5);
  Row(rows, "chromatic", Number, &s.chromatic, 0, 32);
  Row(rows, "bloom", Number, &s.bloom, 0, 4);
  Row(rows, "bloomThreshold", Number, &s.bloomThreshold, 0, 1);
  Row(rows, "outlines", Number, &s.outlines, 0, 1);
  Row(rows, "outlineThreshold", Number, &s.outlineThreshold, 0, 2);
  Row(rows, "outlineColor", Color, s.outlineColor, 0, 1);
  Row(rows, "halftone", Number, &s.halftone, 0, 64);
  Row(rows, "barrel", Number, &s.barrel, -2, 3);
  Row(rows, "vignette", Number, &s.vignette, 0, 2);
  Row(rows, "grain", Number, &s.grain, 0, 2);
  Row(rows, "scanlines", Number, &s.scanlines, 0, 1);
  Row(rows, "crtMask", Number, &s.crtMask, 0, 1);
  Row(rows, "jitter", Number, &s.jitter, 0, 5);
  Row(rows, "haze", Number, &s.haze, 0, 5);
  Row(rows, "ghost", Number, &s.ghost, 0, 100);
  Row(rows, "zoomBlur", Number, &s.zoomBlur, 0, 4);
  Row(rows, "kaleidoscope", Number, &s.kaleidoscope, 0, 32);
  Row(rows, "letterbox", Number, &s.letterbox, 0, 0.45f);
  // The switches carry no range either, so their limits are placeholders and must not be used to
  // clamp.
  Row(rows, "mirror", Bool, &s.mirror, 0, 0);
  Row(rows, "flip", Bool, &s.flip, 0, 0);
  Row(rows, "vhs", Bool, &s.vhs, 0, 0);
  return rows;
}

// Must name every field that can switch an effect on by itself. The two thresholds and the outline
// colour are left out, because they only shape bloom and outlines.
bool ScreenEffects_AnyActive() {
  const ScreenEffectParams& s = g_fx;
  // Some off states are not zero: pixelate and halftone count from above 1, kaleidoscope from
  // above 1.5. Barrel may be negative, so it is tested against zero in both directions.
  return s.pixelate > 1 || s.blur > 0 || s.sharpen > 0 || s.chromatic > 0 || s.bloom > 0 || s.outlines > 0 ||
         s.halftone > 1 || s.barrel != 0 || s.vignette > 0 || s.grain > 0 || s.scanlines > 0 || s.crtMask > 0 ||
         s.jitter > 0 || s.haze > 0 || s.ghost > 0 || s.zoomBlur > 0 || s.kaleidoscope > 1.5f ||
         s.letterbox > 0 || s.mirror || s.flip || s.vhs;
}

// Everything that moves is computed from t alone, without state from earlier frames, so the same t
// and parameters give the same arrays.
void Shaders_PackParams(double t) {
  const ShaderParams& p = g_params;
  const ScreenEffectParams& s = g_fx;
  PackedShaderParams& k = g_packed;
  k.time = t;
  // A byte comparison works because the struct has no padding, as its static_assert checks.
  // Setting every field back to its default clears the flag again.
  k.changed = std::memcmp(&p, &kDefaults, sizeof p) != 0;

  // Numbers the steps of a thirtieth of a second, so the shake holds still within a step: t = 0.04
  // and t = 0.06 both give 1.
  const double n = std::trunc(30 * t);
  auto shakeNoise = [&](double step) {
    // A sine hash: the fraction of a large product serves as noise, centred on zero. A shake of 1
    // thus moves the picture by at most 0.025 either way.
    const double h = std::sin(12.9898 * step) * 43758.5453;
    return static_cast<float>((h - std::floor(h) - 0.5) * p.shake * 0.05);
  };
  // The offset of 7 gives y another noise value than x, so the shake does not run along a
  // diagonal.
  const float shakeX = shakeNoise(n), shakeY = shakeNoise(n + 7);
  // The ring travels out to the depth range and starts over: speed 5000 at t = 5 with range 20000
  // gives 25000 mod 20000 = 5000. The minimum of 1 keeps fmod from a zero divisor.
  const double sonarRadius =
      p.sonarSpeed > 0 ? std::fmod(static_cast<double>(p.sonarSpeed) * t, std::max(p.depthRange, 1.0f)) : 0.0;

  // The slot order below must match what the shader texts read; the leading 1 in sl_v[0] and
  // sl_f[0] is their on switch. Phases are wrapped in double before the cast to float, which would
  // lose fine steps as t grows. The fog's end is kept at least 1 beyond its start, since
  // smoothstep is undefined for equal edges. Hue goes from degrees to radians, 90 becoming about
  // 1.571.
  auto set = [](float* v, float x, float y, float z, float w) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
  };
  set(k.sl_v[0], 1, static_cast<float>(std::fmod(p.waveSpeed * t, kTwoPi)), p.wave, p.waveFrequency);
  set(k.sl_v[1], static_cast<float>(std::fmod(t, kTwoPi)), p.snap, p.curve,
      static_cast<float>(0.08 * p.wobble * std::sin(1.3 * t)));
  set(k.sl_v[2], p.stretchX, p.stretchY, shakeX, shakeY);
  set(k.sl_v[3], p.melt, p.twist, 0, 0);

  set(k.sl_f[0], 1, static_cast<float>(Fract(13.7 * t)), p.exposure, std::max(0.05f, p.gamma));
  set(k.sl_f[1], p.brightness, p.contrast, p.saturation, static_cast<float>(p.hue * kTwoPi / 360));
  set(k.sl_f[2], p.tint[0], p.tint[1], p.tint[2], p.tintAmount);
  set(k.sl_f[3], p.temperature, p.posterize, p.sepia, p.invert);
  set(k.sl_f[4], static_cast<float>(p.vision), p.visionMix, p.dither, p.toon);
  set(k.sl_f[5], p.fog[0], p.fog[1], p.fog[2], p.fogAmount);
  set(k.sl_f[6], p.fogStart, std::max(p.fogStart + 1, p.fogEnd), static_cast<float>(sonarRadius),
      std::max(1.0f, p.sonarWidth));
  set(k.sl_f[7], p.sonar[0], p.sonar[1], p.sonar[2], p.sonarStrength);
  set(k.sl_f[8], static_cast<float>(p.pulse * std::sin(kTwoPi * Fract(p.pulseSpeed * t))),
      static_cast<float>(std::fmod(30 * t, kTwoPi)), std::max(1.0f, p.depthRange), static_cast<float>(Fract(0.2 * t)));

  set(k.u_p[0], s.pixelate, s.blur, s.sharpen, s.chromatic);
  set(k.u_p[1], s.barrel, s.vignette, s.grain, s.scanlines);
  set(k.u_p[2], s.outlines, s.outlineThreshold, s.bloom, s.bloomThreshold);
  set(k.u_p[3], s.jitter, s.haze, s.ghost, s.zoomBlur);
  set(k.u_p[4], s.mirror ? 1.0f : 0.0f, s.flip ? 1.0f : 0.0f, s.letterbox, s.kaleidoscope);
  set(k.u_p[5], s.halftone, s.crtMask, static_cast<float>(std::fmod(t, 120.0)), 0);
  set(k.u_p[6], s.outlineColor[0], s.outlineColor[1], s.outlineColor[2], s.vhs ? 1.0f : 0.0f);
  // Comes last because it reads the changed flag just packed. It may compile and link programs, so
  // the GL context has to be current here.
  Shaders_BuildEffectsWhereNeeded();
}

void Shaders_PackParams() {
  // A recording runs the effects' clock on recorded time too.
  const double recorded = Port::RecordingClock();
  // A negative recorded time selects SDL's clock, converted from nanoseconds: 2500000000 ticks
  // become 2.5 seconds.
  Shaders_PackParams(recorded >= 0 ? recorded : static_cast<double>(SDL_GetTicksNS()) / 1e9);
}

// Refers to the one shared object, so its contents change with the next packing; copy it to keep a
// frame's values.
const PackedShaderParams& Shaders_Packed() { return g_packed; }
