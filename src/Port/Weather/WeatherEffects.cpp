// The weather's per-frame step, lightning (schedule, strike, flash, bolt,
// thunder and the "lightning" event), rain drops with splashes, the first
// game's own snowflakes, and their drawing with the sky overlay.
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "Core/AppCore.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/RenderPipeline/VertexArrays.h"
#include "Core/TextureManager.h"
#include "Game/Game.h"
#include "Game/Render.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Data/Data.h"
#include "Port/App/GameTable.h"
#include "Port/Scripts/Runtime/Outgoing.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Weather/Weather.h"

namespace {

using Math::kPi;
// The update, the reset and the drawing compare a splash's age with this value, so all three must
// use the same one.
constexpr float kSplashLife = 0.28f;

constexpr std::uint8_t kSnowColour[3] = {226, 226, 255};
constexpr std::uint8_t kRainColour[3] = {205, 212, 228};
constexpr std::uint8_t kSplashColour[3] = {215, 222, 235};
constexpr std::uint8_t kBoltCore[3] = {235, 240, 255};
constexpr std::uint8_t kBoltGlow[3] = {150, 170, 255};

// The first game draws the weather's own snowflakes; the second game's
// particle system draws its snow.
bool OwnSnowflakes() { return Port::GetCurrentGame() == 0; }

// One step of a 32-bit xorshift generator. Zero maps to zero for good, so a seed must not be 0;
// other states do not reach 0. From 1 the next state is 270369.
std::uint32_t XorShift(std::uint32_t s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

float Surface(float x, float z) { return Terrain::GetInstance()->GetSurfaceHeight(x, z); }

// After a new map load the state still belongs to the old map until Weather_Update resets it. The
// load number keeps the drawing functions from showing it in between.
bool ActiveForThisMapInHunt() {
  const WeatherState& w = Weather_State();
  return w.active && w.mapLoad == Data::MapLoadCount() && Weather_InHunt();
}

// Lightning.

void FlashAndThunder() {
  WeatherState& w = Weather_State();
  float sum = 0;
  for (WeatherFlash& f : w.flashes) {
    sum += f.intensity * Weather_FlashLight(w.clock - f.start);
    // The played mark is needed because a flash stays in the list after its thunder, which would
    // otherwise start again each frame.
    if (!f.played && w.clock >= f.thunderAt) {
      Weather_PlayThunder(f.volume, f.near != 0);
      f.played = 1;
    }
  }
  // Strikes close together add up, so the sum is capped; one fresh flash of full intensity gives
  // 1.
  w.flash = std::min(sum, 1.2f);
  // A flash goes once its thunder has played and it is over a second old. A far strike with a
  // delay of 3.2 s therefore stays for 3.2 s, long after its light has faded.
  w.flashes.erase(std::remove_if(w.flashes.begin(), w.flashes.end(),
                                 [&](const WeatherFlash& f) { return f.played && w.clock - f.start > 1; }),
                  w.flashes.end());
}

// False when the strike switched the weather off.
bool LightningSchedule() {
  WeatherState& w = Weather_State();
  const float L = w.current[kWeatherLightning];
  if (L <= 0.01f) {
    w.nextStrike = -1;
  } else if (w.nextStrike < 0) {
    // Lightning that has just been turned on waits for a full interval and does not strike at
    // once.
    w.nextStrike = w.clock + Weather_LightningInterval();
  } else if (w.clock >= w.nextStrike) {
    float x, z, d, delay;
    Weather_StrikeLightning(0, 0, false, false, &x, &z, &d, &delay);
    // The strike runs the "lightning" event, during which the weather can be switched off. The
    // caller must then stop, or it would go on to write weather values into the map.
    if (!w.active) {
      w.nextStrike = -1;
      return false;
    }
    w.nextStrike = w.clock + Weather_LightningInterval();
  }
  return true;
}

// Builds a jagged line of n segments from p0 to p1. The sideways offsets sx and sz are a random
// walk, so neighbouring points stay related instead of jumping about. The weight 1 - v * v pulls
// the walk in towards the end: with n = 56 it is 0.75 at k = 28. If points is given, the end of
// each segment is added, so that branches can start there.
void BoltSegments(WeatherBolt& bolt, const float p0[3], const float p1[3], int n, float spread, float width,
                  float brightness, std::uint32_t& s, std::vector<std::array<float, 3>>* points) {
  float sx = 0, sz = 0;
  float q[3] = {p0[0], p0[1], p0[2]};
  for (int k = 1; k <= n; ++k) {
    const float u1 = Weather_RandomFloat(s);
    const float u2 = Weather_RandomFloat(s);
    const float v = static_cast<float>(k) / static_cast<float>(n);
    sx += (u1 - 0.5f) * spread;
    sz += (u2 - 0.5f) * spread;
    float p[3];
    if (k == n) {
      // The last point is copied, so that the bolt ends exactly on its target without a rounding
      // error.
      std::memcpy(p, p1, sizeof p);
    } else {
      p[0] = p0[0] + (p1[0] - p0[0]) * v + (1 - v * v) * sx;
      p[1] = p0[1] + (p1[1] - p0[1]) * v;
      p[2] = p0[2] + (p1[2] - p0[2]) * v + (1 - v * v) * sz;
    }
    WeatherBoltSegment seg{};
    std::memcpy(seg.start, q, sizeof q);
    std::memcpy(seg.end, p, sizeof p);
    seg.width = width;
    seg.brightness = brightness;
    bolt.segments.push_back(seg);
    if (points) points->push_back({p[0], p[1], p[2]});
    std::memcpy(q, p, sizeof q);
  }
}

// Rain and snow.

void RaindropLanding(WeatherRaindrop& d) {
  const WeatherParticles& p = Weather_Particles();
  // Fall time at 2300 units per second: 1150 units above the ground give 0.5 s, so with a wind
  // velocity of 200 the height is taken 100 units downwind.
  float t = (d.y - Surface(d.x, d.z)) / 2300;
  // A drop already below the surface, or a NaN, is treated as landing where it is.
  if (!(t > 0)) t = 0;
  d.landY = Surface(d.x + p.windVelocity[0] * t, d.z + p.windVelocity[1] * t);
}

// Places a drop at random in a square of 5200 units centred on the camera, 1400 to 1800 units
// above the camera or the ground, whichever is higher.
void PlaceRaindrop(int i, bool fresh, const Math::Vector3& C) {
  WeatherParticles& p = Weather_Particles();
  WeatherRaindrop& d = p.drops[i];
  const float u1 = Weather_RandomFloat(p.particleRandom);
  const float u2 = Weather_RandomFloat(p.particleRandom);
  const float u3 = Weather_RandomFloat(p.particleRandom);
  d.x = C.x + (u1 - 0.5f) * 5200;
  d.z = C.z + (u2 - 0.5f) * 5200;
  const float g = Surface(d.x, d.z);
  d.y = std::max(g, C.y) + 1800 - 400 * u3;
  // A fresh drop gets a random height along its whole fall. Without this, rain that starts or is
  // placed anew would come down as one sheet.
  if (fresh) {
    const float lo = std::max(C.y - 1400, g);
    d.y = lo + (d.y - lo) * Weather_RandomFloat(p.particleRandom);
  }
  RaindropLanding(d);
}

// Moves the rain that surrounds the camera. The first rainCount drops are in use; rainAlive counts
// those that have been placed since the last restart.
void UpdateRain(float dt, float r, float wx, float wz) {
  WeatherParticles& p = Weather_Particles();
  p.windVelocity[0] = 40 * wx;
  p.windVelocity[1] = 40 * wz;
  // The pass in which the rain reaches 0 still runs, since it sets rainCount to 0; later ones
  // return here.
  if (!(r > 0) && p.rainCount <= 0) return;
  p.rainCount = std::clamp(static_cast<int>(std::lround(r * 3000.0f)), 0, WeatherParticles::kDrops);
  const Math::Vector3 C = RenderPipeline::GetInstance()->camera.position;
  // Wrapping shifts a drop by one box width a frame, which is too little after a jump of the
  // camera. Past half the box, or 1800 units in height, rainAlive goes to 0 and the loop below
  // places the drops anew.
  if (std::fabs(C.x - p.anchor[0]) > 2600 || std::fabs(C.z - p.anchor[2]) > 2600 ||
      std::fabs(C.y - p.anchor[1]) > 1800) {
    p.rainAlive = 0;
  }
  p.anchor[0] = C.x;
  p.anchor[1] = C.y;
  p.anchor[2] = C.z;
  while (p.rainAlive < p.rainCount) PlaceRaindrop(p.rainAlive++, true, C);
  for (int i = 0; i < p.rainCount; ++i) {
    WeatherRaindrop& d = p.drops[i];
    d.x += 40 * wx * dt;
    d.y -= 2300 * dt;
    d.z += 40 * wz * dt;
    bool wrapped = false;
    // A drop that leaves the box on one side enters on the other: at 2610 units below C.x it moves
    // to 2590 above it. This keeps the density even while the camera moves.
    if (d.x < C.x - 2600) {
      d.x += 5200;
      wrapped = true;
    } else if (d.x > C.x + 2600) {
      d.x -= 5200;
      wrapped = true;
    }
    if (d.z < C.z - 2600) {
      d.z += 5200;
      wrapped = true;
    } else if (d.z > C.z + 2600) {
      d.z -= 5200;
      wrapped = true;
    }
    // The drop is now over other ground, so its landing height no longer holds.
    if (wrapped) RaindropLanding(d);
    if (d.y < d.landY) {
      const float dx = d.x - C.x, dz = d.z - C.z;
      // Splashes further than 1700 units away are left out, which saves the slots for those near
      // the camera.
      if (dx * dx + dz * dz < 1700.0f * 1700.0f) {
        p.splashes[p.splashNext] = {d.x, Surface(d.x, d.z) + 3, d.z, 0};
        // The slots form a ring, so when all 768 are taken the oldest splash is overwritten.
        p.splashNext = (p.splashNext + 1) % WeatherParticles::kSplashes;
        p.noSplashAlive = false;
      }
      PlaceRaindrop(i, false, C);
    } else if (d.y < C.y - 1400) {
      PlaceRaindrop(i, false, C);
    }
  }
  // The flag spares the walk over all slots while no splash is alive. It is set a frame after the
  // last one expires, when the walk finds none.
  if (!p.noSplashAlive) {
    bool any = false;
    for (WeatherSplash& s : p.splashes) {
      if (s.age < kSplashLife) {
        s.age += dt;
        any = true;
      }
    }
    if (!any) p.noSplashAlive = true;
  }
}

// Spreads the flake up to 3072 units from the hunter on x and z; the caller sets its ground and
// height.
void PlaceFlakeAround(WeatherSnowflake& f, const Player& h) {
  WeatherParticles& p = Weather_Particles();
  f.x = h.x + (Weather_RandomFloat(p.particleRandom) - 0.5f) * 6144;
  f.z = h.z + (Weather_RandomFloat(p.particleRandom) - 0.5f) * 6144;
}

// Moves the flakes around the hunter. A flake falls while landed is 0; above 0 it is the time
// since it touched the ground. Snow at 0.5 uses the first 1024 flakes.
void UpdateSnow(float dt, float s, float wx, float wz) {
  WeatherParticles& p = Weather_Particles();
  if (!(s > 0) && p.snowCount <= 0) return;
  const int n = static_cast<int>(std::lround(2048.0f * s));
  if (n <= 0) {
    p.snowCount = 0;
    return;
  }
  p.snowCount = std::min(n, WeatherParticles::kFlakes);
  const Player* hunter = Game::GetInstance()->player;
  if (!hunter) return;
  const Player& H = *hunter;
  if (!p.flakesPlaced) {
    // All flakes are placed, not just the first snowCount, so that heavier snow later finds them
    // ready at mixed heights, 256 to 3328 units above the ground.
    for (WeatherSnowflake& f : p.flakes) {
      PlaceFlakeAround(f, H);
      f.ground = Surface(f.x, f.z);
      f.y = f.ground + (12 * Weather_RandomFloat(p.particleRandom) + 1) * 256;
      f.landed = 0;
      f.size = 4 * Weather_RandomFloat(p.particleRandom) + 4;
    }
    p.flakesPlaced = true;
  }
  for (int i = 0; i < p.snowCount; ++i) {
    WeatherSnowflake& f = p.flakes[i];
    // The limit lies 512 units outside the area where flakes are placed, so a flake put at its
    // edge is not moved again at once.
    if (std::fabs(f.x - H.x) > 3584 || std::fabs(f.z - H.z) > 3584) {
      // The height above the ground is carried over, so a flake neither sinks into a hill nor
      // hangs over a valley at its new place.
      const float above = f.y - f.ground;
      PlaceFlakeAround(f, H);
      f.ground = Surface(f.x, f.z);
      f.y = f.ground + above;
    }
    if (f.landed <= 0) {
      f.x += 10 * wx * dt;
      f.z += 10 * wz * dt;
      f.ground = Surface(f.x, f.z);
      f.y -= 192 * dt;
      if (f.y < f.ground + 8) {
        f.y = f.ground + 8;
        // Any value above 0 marks the flake as lying; 0 would let it go on falling.
        f.landed = 0.001f;
      }
    } else {
      f.landed += dt;
      // In its 2 seconds on the ground the flake sinks by 6 of the 8 units it rests above it,
      // while the drawing fades it out.
      f.y -= 3 * dt;
      if (f.landed > 2) {
        PlaceFlakeAround(f, H);
        f.ground = Surface(f.x, f.z);
        f.landed = 0;
        // New flakes start 2048 to 3328 units above the hunter, not above their own ground.
        f.y = H.y + (5 * Weather_RandomFloat(p.particleRandom) + 8) * 256;
      }
    }
  }
}

// The quad batch of the particle program.

bool BeginBatch(float r, float g, float b) {
  WeatherParticles& p = Weather_Particles();
  // The index and texture tables are the same for each batch, so they are filled once. Quad 1 has
  // the vertices 4 to 7 and the indexes 7, 6, 5, 5, 4, 7. The largest index is 12287, which fits
  // 16 bits.
  if (!p.tablesBuilt) {
    for (int q = 0; q < WeatherParticles::kBatchQuads; ++q) {
      const std::uint16_t v = static_cast<std::uint16_t>(4 * q);
      const std::uint16_t idx[6] = {static_cast<std::uint16_t>(v + 3), static_cast<std::uint16_t>(v + 2),
                                    static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 1), v,
                                    static_cast<std::uint16_t>(v + 3)};
      std::memcpy(&p.indexTable[6 * q], idx, sizeof idx);
      static constexpr std::int16_t kSprite[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      // On a streak the texture changes across the width alone; the second coordinate is the same
      // at both ends, so the segments of a bolt join without dark gaps.
      static constexpr std::int16_t kStreak[4][2] = {{0, 1}, {1, 1}, {1, 1}, {0, 1}};
      std::memcpy(p.spriteTexcoords[4 * q], kSprite, sizeof kSprite);
      std::memcpy(p.streakTexcoords[4 * q], kStreak, sizeof kStreak);
    }
    p.tablesBuilt = true;
  }
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  p.program = pipeline->GetProgram(kProgramWorldParticles);
  p.batchCount = 0;
  if (!p.program || !p.program->Apply()) {
    // A null program makes FlushBatch drop its quads instead of drawing with whatever program is
    // bound.
    p.program = nullptr;
    return false;
  }
  glUniformMatrix4fv(p.program->GetUniformLocation("input_mvp"), 1, GL_FALSE, pipeline->viewProjection.m);
  glUniform2f(p.program->GetUniformLocation("input_tex_scale"), 1.0f, 1.0f);
  TextureManager* textures = TextureManager::GetInstance();
  glActiveTexture(GL_TEXTURE0);
  textures->BindTexture(textures->GetTextureIndexByName("particle.tga"));
  glUniform1i(p.program->GetUniformLocation("input_texture"), 0);
  glUniform4f(p.program->GetUniformLocation("input_ambient_color"), r, g, b, 1.0f);
  // DrawBolts selects the streak table after this call, so each new batch has to start from the
  // sprite table.
  p.texcoords = p.spriteTexcoords;
  return true;
}

void FlushBatch() {
  WeatherParticles& p = Weather_Particles();
  if (p.batchCount > 0 && p.program) {
    const GLint position = p.program->GetAttribLocation("input_position");
    const GLint colour = p.program->GetAttribLocation("input_color");
    const GLint texCoord = p.program->GetAttribLocation("input_texCoord");
    if (position >= 0 && colour >= 0 && texCoord >= 0) {
      VertexArrays arrays;
      arrays.Set(position, 3, GL_FLOAT, 0, p.batchPositions);
      arrays.Set(colour, 4, GL_UNSIGNED_BYTE, 0, p.batchColours);
      arrays.Set(texCoord, 2, GL_SHORT, 0, p.texcoords);
      glDrawElements(GL_TRIANGLES, p.batchCount * 6, GL_UNSIGNED_SHORT, p.indexTable);
    }
  }
  // Cleared even if nothing could be drawn, so that AddQuad has room again.
  p.batchCount = 0;
}

void AddQuad(const float corners[4][3], const std::uint8_t rgb[3], std::uint8_t alpha) {
  WeatherParticles& p = Weather_Particles();
  // A full batch is drawn first, so callers need not count their quads. The 3000 drops fit into
  // one batch of 3072.
  if (p.batchCount >= WeatherParticles::kBatchQuads) FlushBatch();
  const int base = 4 * p.batchCount;
  for (int v = 0; v < 4; ++v) {
    std::memcpy(p.batchPositions[base + v], corners[v], sizeof corners[v]);
    p.batchColours[base + v][0] = rgb[0];
    p.batchColours[base + v][1] = rgb[1];
    p.batchColours[base + v][2] = rgb[2];
    p.batchColours[base + v][3] = alpha;
  }
  ++p.batchCount;
}

// Holds the value to 0..255 before the cast, since casting a float outside that range is
// undefined; NaN gives 0.
std::uint8_t AlphaByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<std::uint8_t>(v);
}

// A point moved to at most 15000 units from the camera along the line from
// it.
void ClampToViewRange(const float in[3], const Math::Vector3& C, float out[3]) {
  const float d[3] = {in[0] - C.x, in[1] - C.y, in[2] - C.z};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Strikes can be hundreds of thousands of units away. A point at 60000 gets k = 0.25 and keeps
  // its direction from the camera, so it stays at the same place on the screen.
  const float k = len > 15000 ? 15000 / len : 1;
  out[0] = C.x + d[0] * k;
  out[1] = C.y + d[1] * k;
  out[2] = C.z + d[2] * k;
}

// Draws each bolt twice with additive blending, first a wide faint glow, then the narrow core.
// Blending and texture table are put back at the end for what is drawn next.
void DrawBolts(const Math::Vector3& C) {
  WeatherParticles& p = Weather_Particles();
  if (!BeginBatch(1, 1, 1)) return;
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glUniform2f(p.program->GetUniformLocation("input_tex_scale"), 1.0f, 0.5f);
  p.texcoords = p.streakTexcoords;
  for (int pass = 0; pass < 2; ++pass) {
    const bool glow = pass == 0;
    for (const WeatherBolt& bolt : p.bolts) {
      const float h = bolt.age;
      // The bolt flickers in three pulses, at 0, 0.09 and 0.21 s, the same times as in
      // Weather_FlashLight, so that bolt and flash light up together.
      float b = std::exp(-h / 0.07f);
      if (h > 0.09f) b += 0.8f * std::exp(-(h - 0.09f) / 0.05f);
      if (h > 0.21f) b += 0.6f * std::exp(-(h - 0.21f) / 0.09f);
      const float f = h < 0.4f ? 0.3f * (1 - h / 0.4f) : 0.0f;
      // Brightness 1 gives full light at age 0 and brightness 0.2 gives 0.6 of it, so a far bolt
      // is still visible.
      const float t = (0.5f * bolt.brightness + 0.5f) * std::min(1.2f * b + f, 1.0f);
      if (t < 0.02f) continue;
      for (const WeatherBoltSegment& seg : bolt.segments) {
        float p0[3], p1[3];
        ClampToViewRange(seg.start, C, p0);
        ClampToViewRange(seg.end, C, p1);
        const float m[3] = {(p0[0] + p1[0]) / 2 - C.x, (p0[1] + p1[1]) / 2 - C.y, (p0[2] + p1[2]) / 2 - C.z};
        const float e[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        // The cross product of the segment and the line of sight is at right angles to both, which
        // turns the flat quad towards the camera.
        const float side[3] = {e[1] * m[2] - e[2] * m[1], e[2] * m[0] - e[0] * m[2], e[0] * m[1] - e[1] * m[0]};
        const float sideLen = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
        // A segment that points straight at the camera, or has no length, has no side direction;
        // dividing by it would give NaN corners.
        if (sideLen == 0) continue;
        const float mLen = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        // The width grows with the distance, so the bolt does not become thinner than a pixel far
        // away: 5 units up to about 1470, and 51 at 15000.
        const float size = std::max(5.0f, 0.0034f * mLen);
        const float alpha = 255 * t * seg.brightness;
        const float half = size * seg.width * (glow ? 6.0f : 1.0f);
        const float K[3] = {side[0] / sideLen * half, side[1] / sideLen * half, side[2] / sideLen * half};
        const float corners[4][3] = {{p0[0] - K[0], p0[1] - K[1], p0[2] - K[2]},
                                     {p0[0] + K[0], p0[1] + K[1], p0[2] + K[2]},
                                     {p1[0] + K[0], p1[1] + K[1], p1[2] + K[2]},
                                     {p1[0] - K[0], p1[1] - K[1], p1[2] - K[2]}};
        if (glow) {
          AddQuad(corners, kBoltGlow, AlphaByte(0.3f * alpha));
        } else {
          AddQuad(corners, kBoltCore, AlphaByte(alpha));
        }
      }
    }
    FlushBatch();
  }
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  p.texcoords = p.spriteTexcoords;
}

}  // namespace

WeatherParticles& Weather_Particles() {
  static WeatherParticles particles;
  return particles;
}

// Advances the caller's state and returns a number from 0 up to but not including 1. The upper 24
// bits are used because a float holds them exactly; more bits could round up to 1.
float Weather_RandomFloat(std::uint32_t& state) {
  state = XorShift(state);
  return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
}

// Draws a random wait with a mean near 60 / L seconds, for L strikes per minute. At L = 6 and u =
// 0.5 it is 0.69 * 10 = 6.9 s. It is held between 1 s and four times the mean, here 40 s. L must
// be above 0, which LightningSchedule checks first.
float Weather_LightningInterval() {
  WeatherState& w = Weather_State();
  const float L = w.current[kWeatherLightning];
  const float u = Weather_RandomFloat(w.random);
  // The factor 0.999 keeps the logarithm away from 0.
  const float interval = -std::log(1 - 0.999f * u) * 60 / L;
  return std::max(1.0f, std::min(interval, 4 * 60 / L));
}

// Three decaying pulses make the flicker. At 0.1 s the first has fallen to 0.19 and the second
// adds 0.57, together 0.76. Times before the strike give no light.
float Weather_FlashLight(float s) {
  if (s < 0) return 0;
  float light = std::exp(-s / 0.06f);
  if (s > 0.09f) light += 0.7f * std::exp(-(s - 0.09f) / 0.05f);
  if (s > 0.21f) light += 0.5f * std::exp(-(s - 0.21f) / 0.08f);
  return light;
}

float Weather_SkyOverlayAlpha() {
  const float* c = Weather_State().current;
  // The strongest of the three decides and they are not added: rain at 1 with cover at 0.5 gives
  // 0.75.
  return std::max({c[kWeatherCover], 0.75f * c[kWeatherRain], 0.5f * c[kWeatherSnow]});
}

// Returns false if a script cancelled the strike. Without an event to send, the strike goes ahead.
bool ScriptHooks::OnLightning(float x, float z, float distance, float delay, bool scripted) {
  Scripts::Outgoing event("lightning");
  if (!event) return true;
  event.Number("x", x);
  event.Number("z", z);
  event.Number("distance", distance);
  event.Number("delay", delay);
  event.Boolean("scripted", scripted);
  event.Send();
  return !event.Cancelled();
}

// Picks or takes the point of the strike, asks the scripts, then queues the flash with its thunder
// and builds the bolt. False means that nothing was queued. The out pointers may be null, and they
// are filled before the event, so a cancelled strike reports its values too.
bool Weather_StrikeLightning(float x, float z, bool atPoint, bool scripted, float* outX, float* outZ,
                             float* outDistance, float* outDelay) {
  WeatherState& w = Weather_State();
  const Player* hunter = Game::GetInstance()->player;
  const float hx = hunter ? hunter->x : 0, hz = hunter ? hunter->z : 0;
  if (!atPoint) {
    const float r1 = Weather_RandomFloat(w.random);
    const float r2 = Weather_RandomFloat(w.random);
    // Distances run from 12000 to 400000 units, and the exponent favours the nearer ones: r1 = 0.5
    // gives about 140000 instead of 206000.
    const float d = static_cast<float>(std::pow(static_cast<double>(r1), 1.6)) * 388000 + 12000;
    const float a = 2 * kPi * r2;
    x = hx + std::sin(a) * d;
    z = hz + std::cos(a) * d;
  }
  const float D = std::sqrt((x - hx) * (x - hx) + (z - hz) * (z - hz));
  // The thunder comes 1 s later for each 43904 units, so a strike at 140000 is heard after about
  // 3.2 s.
  float delay = D / 128 / 343;
  float ox, oz, od, odelay;
  if (!outX) outX = &ox;
  if (!outZ) outZ = &oz;
  if (!outDistance) outDistance = &od;
  if (!outDelay) outDelay = &odelay;
  *outX = x;
  *outZ = z;
  *outDistance = D;
  *outDelay = delay;
  // A script that calls for lightning inside its "lightning" handler gets the strike without a
  // second event, which would otherwise call itself without end.
  if (!w.inLightningEvent) {
    w.inLightningEvent = true;
    const bool go = ScriptHooks::OnLightning(x, z, D, delay, scripted);
    w.inLightningEvent = false;
    // The handler may have cancelled the strike or switched the weather off; both end it before
    // anything is queued.
    if (!go || !w.active) return false;
    delay = *outDelay;
  }
  // Full up to 60000 units and at its lowest from 252000 on; 140000 gives 0.67. The volume falls
  // more slowly, to its lowest at 304000.
  const float intensity = std::clamp(1.25f - D / 240000, 0.2f, 1.0f);
  const float volume = std::clamp(1.2f - D / 320000, 0.25f, 1.0f);
  WeatherFlash flash;
  flash.start = w.clock;
  flash.intensity = intensity;
  flash.thunderAt = w.clock + delay;
  flash.volume = volume;
  flash.near = D < 50000 ? 1 : 0;
  flash.played = 0;
  w.flashes.push_back(flash);
  // The bolt is built from a copy of this state, so the count of numbers it uses does not change
  // the later strikes.
  w.random = XorShift(w.random);
  Weather_BuildBolt(x, Surface(x, z), z, w.random, intensity);
  return true;
}

// Builds a trunk from 64000 units above the ground down to the point, then 3 to 6 branches. The
// same seed gives the same shape.
void Weather_BuildBolt(float x, float ground, float z, std::uint32_t seed, float brightness) {
  // The generator would return 0 for good from a zero state.
  std::uint32_t s = seed ? seed : 1;
  WeatherBolt bolt;
  bolt.brightness = brightness;
  const float tx = x + (Weather_RandomFloat(s) - 0.5f) * 19200;
  const float tz = z + (Weather_RandomFloat(s) - 0.5f) * 19200;
  const float top[3] = {tx, ground + 64000, tz};
  const float bottom[3] = {x, ground, z};
  // With the top put in first the list has 57 entries, one for each index from 0 to 56.
  std::vector<std::array<float, 3>> points{{top[0], top[1], top[2]}};
  BoltSegments(bolt, top, bottom, 56, 3200, 1, 1, s, &points);
  const int branches = static_cast<int>(std::floor(4 * Weather_RandomFloat(s))) + 3;
  for (int b = 0; b < branches; ++b) {
    // Branches leave the trunk at the points 6 to 37, so none starts at the very top or near the
    // ground.
    const int at = static_cast<int>(std::floor((0.55f * Weather_RandomFloat(s) + 0.12f) * 56));
    const std::array<float, 3>& P = points[static_cast<std::size_t>(std::clamp(at, 0, 56))];
    const float l = (0.25f * Weather_RandomFloat(s) + 0.12f) * 64000;
    const float a = 2 * kPi * Weather_RandomFloat(s);
    const float start[3] = {P[0], P[1], P[2]};
    const float end[3] = {P[0] + 0.6f * l * std::sin(a), P[1] - l, P[2] + 0.6f * l * std::cos(a)};
    const int n = static_cast<int>(std::floor(10 * Weather_RandomFloat(s))) + 10;
    // Branches are narrower and dimmer than the trunk, and they record no points because nothing
    // grows from them.
    BoltSegments(bolt, start, end, n, 1920, 0.55f, 0.55f, s, nullptr);
  }
  WeatherParticles& p = Weather_Particles();
  // At the limit of 4 the oldest bolt makes room, as it stands first in the list.
  if (static_cast<int>(p.bolts.size()) >= WeatherParticles::kBolts) p.bolts.erase(p.bolts.begin());
  p.bolts.push_back(std::move(bolt));
}

void Weather_ResetParticles() {
  WeatherParticles& p = Weather_Particles();
  p.rainCount = 0;
  p.rainAlive = 0;
  // Slots are freed by their age; at 0 they would count as new splashes.
  for (WeatherSplash& s : p.splashes) s.age = kSplashLife;
  p.noSplashAlive = true;
  p.snowCount = 0;
  // With this and rainAlive cleared, the next update places drops and flakes anew around the
  // current position.
  p.flakesPlaced = false;
  p.bolts.clear();
  p.anchor[0] = p.anchor[1] = p.anchor[2] = 0;
}

void Weather_UpdateParticles(float dt, float rain, float snow, float windX, float windZ) {
  UpdateRain(dt, rain, windX, windZ);
  if (OwnSnowflakes()) UpdateSnow(dt, snow, windX, windZ);
  WeatherParticles& p = Weather_Particles();
  // Bolts age here even without rain or snow, and go after 0.55 s, when their light has all but
  // faded.
  for (WeatherBolt& b : p.bolts) b.age += dt;
  p.bolts.erase(std::remove_if(p.bolts.begin(), p.bolts.end(), [](const WeatherBolt& b) { return b.age > 0.55f; }),
                p.bolts.end());
}

// One step of the weather for each frame in a hunt. The order matters: the map's values are taken
// in and the fades moved on first, the lightning uses the resulting channels, and the flash is
// summed before Weather_ApplyToMap, so that a strike lights the map in its own frame.
void Weather_Update() {
  WeatherState& w = Weather_State();
  if (!w.active) return;
  if (w.mapLoad != Data::MapLoadCount()) {
    Weather_Reset(true);
    // The reset may leave the weather on or off for the new map, so the flag is read again.
    if (!w.active) return;
  }
  if (!Weather_InHunt()) return;
  const float dt = g_gameTimeStep;
  w.clock += dt;
  Weather_SyncFromMap();
  Weather_StepFades(dt);
  if (!LightningSchedule()) return;
  FlashAndThunder();
  Weather_ApplyToMap();
  const Game* g = Game::GetInstance();
  Weather_UpdateParticles(dt, w.current[kWeatherRain], w.current[kWeatherSnow], g->m_windSpeed * g->m_windDirX,
                          g->m_windSpeed * g->m_windDirZ);
  float target = w.current[kWeatherRain];
  if (g_gamePaused) target = 0;
  if (g->player && g->player->underwater) target *= 0.3f;
  // The sound is stepped with g_frameTime, not with the game step used above, and towards silence
  // during a pause. Under water it aims at 30 percent.
  Weather_UpdateRainSound(target, g_frameTime);
}

// Draws snow, rain, splashes and bolts in this order as blended quads, each group in a batch of
// its own colour.
void Weather_RenderPrecipitation() {
  if (!ActiveForThisMapInHunt()) return;
  WeatherParticles& p = Weather_Particles();
  const Player* hunter = Game::GetInstance()->player;
  const bool rain = p.rainCount > 0 && !hunter->underwater;
  const bool snow = OwnSnowflakes() && p.snowCount > 0;
  if (!rain && !snow && p.bolts.empty()) return;
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  const Math::Camera& camera = pipeline->camera;
  const Math::Vector3 C = camera.position;
  const float yaw = camera.alpha * 0.017453292f;
  const float c = std::cos(yaw), s = std::sin(yaw);
  const Terrain* t = Terrain::GetInstance();
  const float* bright = t->m_shadeTable[255];

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  // The quads are tested against the scene's depth but do not write it, so the clear edges of one
  // do not cut holes into those behind it.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);

  if (snow && BeginBatch(bright[0], bright[1], bright[2])) {
    for (int i = 0; i < p.snowCount; ++i) {
      const WeatherSnowflake& f = p.flakes[i];
      if (!pipeline->frustum.ContainsPoint({f.x, f.y, f.z})) continue;
      const float e = f.size;
      // The flake is upright and turned with the camera's yaw, (c, s) being the sideways direction
      // on x and z.
      const float corners[4][3] = {{f.x - c * e, f.y - e, f.z - s * e},
                                   {f.x - c * e, f.y + e, f.z - s * e},
                                   {f.x + c * e, f.y + e, f.z + s * e},
                                   {f.x + c * e, f.y - e, f.z + s * e}};
      AddQuad(corners, kSnowColour, f.landed <= 0 ? 255 : AlphaByte((1 - 0.5f * f.landed) * 255));
    }
    FlushBatch();
  }
  if (rain) {
    float ambient[3];
    for (int k = 0; k < 3; ++k) ambient[k] = std::min(1.0f, 0.55f * bright[k] + 0.45f * t->m_skyColor[k] + 0.027f);
    if (BeginBatch(ambient[0], ambient[1], ambient[2])) {
      const float vx = p.windVelocity[0], vz = p.windVelocity[1];
      const float len = std::sqrt(vx * vx + 2300.0f * 2300.0f + vz * vz);
      // A vector 115 units long against the direction of the fall; without wind it is (0, 115, 0).
      // The streak trails from the drop and leans with the wind.
      const float V[3] = {-115 * vx / len, -115 * -2300 / len, -115 * vz / len};
      for (int i = 0; i < p.rainCount; ++i) {
        const WeatherRaindrop& d = p.drops[i];
        if (!pipeline->frustum.ContainsPoint({d.x, d.y, d.z})) continue;
        const float dx = d.x - C.x, dy = d.y - C.y, dz = d.z - C.z;
        const float o = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Drops nearer than 40 units would cover much of the screen; the alpha below rises from 0
        // at 40 to its full value at 260 units, so none pops up.
        if (o < 40) continue;
        const float w = 0.0011f * o + 1.1f;
        const float alpha = 125 * std::min(1.0f, (o - 40) / 220) * (1 - 0.35f * std::min(o, 2600.0f) / 2600);
        const float corners[4][3] = {{d.x + V[0] - c * w, d.y + V[1], d.z + V[2] - s * w},
                                     {d.x + V[0] + c * w, d.y + V[1], d.z + V[2] + s * w},
                                     {d.x + c * w, d.y, d.z + s * w},
                                     {d.x - c * w, d.y, d.z - s * w}};
        AddQuad(corners, kRainColour, AlphaByte(alpha));
      }
      FlushBatch();
      if (!p.noSplashAlive) {
        for (const WeatherSplash& sp : p.splashes) {
          if (!(sp.age < kSplashLife)) continue;
          const float k = sp.age / kSplashLife;
          // The splash lies flat and grows from 5 to 31 units in half width while it fades;
          // halfway it is at 18 units and an alpha of 37.
          const float m = 26 * k + 5;
          const float corners[4][3] = {{sp.x - m, sp.y, sp.z - m},
                                       {sp.x - m, sp.y, sp.z + m},
                                       {sp.x + m, sp.y, sp.z + m},
                                       {sp.x + m, sp.y, sp.z - m}};
          AddQuad(corners, kSplashColour, AlphaByte(150 * (1 - k) * (1 - k)));
        }
        // The splashes reuse the program and colour that the rain's BeginBatch has set, so they
        // must stay inside this block.
        FlushBatch();
      }
    }
  }
  if (!p.bolts.empty()) DrawBolts(C);

  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Lays the map's sky colour over the view, with an opacity taken from cover, rain and snow.
void Weather_RenderSkyOverlay(bool reflectionPass) {
  if (!ActiveForThisMapInHunt()) return;
  const Player* hunter = Game::GetInstance()->player;
  // Under water the main view gets no tint, but the reflection pass still does.
  if (!reflectionPass && hunter->underwater) return;
  float alpha = Weather_SkyOverlayAlpha();
  if (alpha <= 0.002f) return;
  alpha = std::min(alpha, 1.0f);
  GraphicsEffect* program = RenderPipeline::GetInstance()->GetProgram(kProgramGuiEmpty);
  if (!program || !program->Apply()) return;
  const GLint position = program->GetAttribLocation("input_position");
  const GLint colour = program->GetAttribLocation("input_color");
  if (position < 0 || colour < 0) return;
  auto Byte = [](float v) -> std::uint8_t {
    // Rounds to the nearest byte: 0.5 becomes 128. The clamp comes before the cast, so values
    // outside 0..1 cannot wrap.
    return static_cast<std::uint8_t>(std::clamp(std::trunc(v * 255 + 0.5f), 0.0f, 255.0f));
  };
  const float* sky = Terrain::GetInstance()->m_skyColor;
  std::uint8_t colours[4][4];
  for (auto& v : colours) {
    v[0] = Byte(sky[0]);
    v[1] = Byte(sky[1]);
    v[2] = Byte(sky[2]);
    v[3] = Byte(alpha);
  }
  // With the identity matrix these corners are already clip coordinates, so the strip covers the
  // whole viewport wherever the camera looks.
  static constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glUniformMatrix4fv(program->GetUniformLocation("input_mvp"), 1, GL_FALSE, kIdentity);
  VertexArrays arrays;
  arrays.Set(position, 2, GL_FLOAT, 0, kCorners);
  arrays.Set(colour, 4, GL_UNSIGNED_BYTE, 0, colours);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glEnable(GL_CULL_FACE);
}
