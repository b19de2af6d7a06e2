/*
 * Simulates and draws blood decals on the terrain and, in the game that has it, snow falling
 * around the player. An update ages the decals, moves the flakes and packs the quads in view at
 * the front of the vertex arrays; the two render calls then send those quads and zero the counts.
 * Initialisation must come first, because it fills the indices and texture coordinates that no
 * later step writes.
 */
#include "Core/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "Core/AppCore.h"
#include "Core/Random.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/RenderPipeline/VertexArrays.h"
#include "Core/SettingsManager.h"
#include "Core/TextureManager.h"
#include "Game/Game.h"
#include "Game/Render.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"

namespace {

// Per game: whether the snow falls.
constexpr bool kHasSnow[] = {false, true};

bool SnowFalls() { return kHasSnow[Port::GetCurrentGame() == 1 ? 1 : 0]; }

// The result is a fraction from 0 to 1 as long as the random number lies in 0..32767; the ranges
// worked out by the callers rest on that.
float Unit() { return static_cast<float>(Random_Next()) / 32767.0f; }

// Quad q owns vertices 4q to 4q+3 and is cut into two triangles along the diagonal between its
// corners 1 and 3. Quad 1 gets indices 7, 6, 5 and 5, 4, 7. The updates must write their corners
// in this same order around the quad, or the triangles and the texture come out twisted.
void FillConstantQuads(std::uint16_t* indices, std::int16_t (*texCoords)[2], int quads) {
  static const std::int16_t kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int q = 0; q < quads; ++q) {
    const std::uint16_t b = static_cast<std::uint16_t>(4 * q);
    const std::uint16_t pattern[6] = {std::uint16_t(b + 3), std::uint16_t(b + 2), std::uint16_t(b + 1),
                                      std::uint16_t(b + 1), b, std::uint16_t(b + 3)};
    std::copy(pattern, pattern + 6, indices + 6 * q);
    for (int c = 0; c < 4; ++c) {
      texCoords[4 * q + c][0] = kCorners[c][0];
      texCoords[4 * q + c][1] = kCorners[c][1];
    }
  }
}

void DrawQuads(int count, const float (*positions)[3], const std::uint8_t (*colors)[4],
               const std::int16_t (*texCoords)[2], const std::uint16_t* indices, const float ambient[4]) {
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  GraphicsEffect* program = pipeline->GetProgram(kProgramWorldParticles);
  if (!program || !program->Apply()) return;
  // Positions are already in world space, so the view-projection matrix alone is enough.
  glUniformMatrix4fv(program->GetUniformLocation("input_mvp"), 1, GL_FALSE, pipeline->viewProjection.m);
  glUniform2f(program->GetUniformLocation("input_tex_scale"), 1.0f, 1.0f);
  TextureManager* textures = TextureManager::GetInstance();
  glActiveTexture(GL_TEXTURE0);
  textures->BindTexture(textures->GetTextureIndexByName("particle.tga"));
  glUniform1i(program->GetUniformLocation("input_texture"), 0);
  glUniform4f(program->GetUniformLocation("input_ambient_color"), ambient[0], ambient[1], ambient[2], ambient[3]);
  const GLint position = program->GetAttribLocation("input_position");
  const GLint colour = program->GetAttribLocation("input_color");
  const GLint texCoord = program->GetAttribLocation("input_texCoord");
  if (position < 0) return;
  VertexArrays arrays;
  arrays.Set(position, 3, GL_FLOAT, 0, positions);
  arrays.Set(colour, 4, GL_UNSIGNED_BYTE, 0, colors);
  arrays.Set(texCoord, 2, GL_SHORT, 0, texCoords);
  // The index pointer is a plain memory address, which GL reads as such only while no element
  // buffer is bound.
  glDrawElements(GL_TRIANGLES, 6 * count, GL_UNSIGNED_SHORT, indices);
}

}  // namespace

// Created on first use and never deleted, so it outlives the destructors of static objects at
// exit.
ParticleSystem& ParticleSystem::GetInstance() {
  static ParticleSystem* instance = new ParticleSystem();
  return *instance;
}

void ParticleSystem::Init() {
  TextureManager::GetInstance()->AddTexture("particle.tga", 0);
  FillConstantQuads(m_snowIndices, m_snowTexCoords, kSnowCount);
  FillConstantQuads(m_decalIndices, m_decalTexCoords, kDecalCount);
  Reset();
  m_snowDensity = kSnowCount;
}

// Places the flake up to 3072 units from the player on each axis, inside the 3584 limit of the
// snow update, so a fresh flake is not moved again at once. The height is left to the caller,
// which needs the new ground value for it.
void ParticleSystem::ScatterAroundHunter(SnowParticle& p, float hunterX, float hunterZ) {
  p.x = hunterX + (Unit() - 0.5f) * 24.0f * 256.0f;
  p.z = hunterZ + (Unit() - 0.5f) * 24.0f * 256.0f;
  p.ground = Terrain::GetInstance()->GetSurfaceHeight(p.x, p.z);
}

void ParticleSystem::Reset() {
  // A negative lifetime marks a free slot that the update skips.
  for (BloodDecal& d : m_decals) d.lifetime = -1;
  m_writeIndex = 0;
  m_visibleDecals = 0;
  const Player* hunter = Game::GetInstance()->player;
  if (SnowFalls() && hunter) {
    for (SnowParticle& p : m_snow) {
      ScatterAroundHunter(p, hunter->x, hunter->z);
      p.settleTimer = 0;
      // Flakes start 256 to 3328 units above their ground, so they do not all land together.
      p.y = p.ground + (Unit() * 12.0f + 1.0f) * 256.0f;
      p.halfSize = Unit() * 4.0f + 4.0f;
    }
    m_snowQuadCount = 0;
  }
}

// Takes the slot at the write index if it is free, else the next free one, wrapping round to the
// start; with none free, the decal at the write index is overwritten. The index moves on by one
// from its own place, whichever slot was used: with index 5 busy and slot 9 free, the decal goes
// to 9 and 6 is returned.
int ParticleSystem::AddBloodTrail(const Math::Vector3& position, int lifetimeMs) {
  int slot = -1;
  const int w = std::clamp(m_writeIndex, 0, kDecalCount - 1);
  if (m_decals[w].lifetime <= 0) slot = w;
  for (int i = w + 1; slot < 0 && i < kDecalCount; ++i)
    if (m_decals[i].lifetime <= 0) slot = i;
  for (int i = 0; slot < 0 && i < w; ++i)
    if (m_decals[i].lifetime <= 0) slot = i;
  if (slot < 0) slot = w;
  BloodDecal& d = m_decals[slot];
  d.position = position;
  d.lifetime = lifetimeMs;
  const float s = Unit() * 16.0f + 16.0f;
  d.halfSize = s;
  const Terrain* t = Terrain::GetInstance();
  const float x = position.x, z = position.z;
  // Each corner gets its own terrain height, so the quad follows a slope, raised by 4 units to lie
  // above the ground. The order of the corners must match the one in the update.
  d.heights[0] = t->GetHeight(x + s, z - s) + 4.0f;
  d.heights[1] = t->GetHeight(x + s, z + s) + 4.0f;
  d.heights[2] = t->GetHeight(x - s, z + s) + 4.0f;
  d.heights[3] = t->GetHeight(x - s, z - s) + 4.0f;
  m_writeIndex = w + 1 >= kDecalCount ? 0 : w + 1;
  return m_writeIndex;
}

void ParticleSystem::Update(const Math::Camera& camera, const Math::Frustum& frustum) {
  m_visibleDecals = 0;
  if (SettingsManager::GetInstance().GetBool("no_blood_trails", false)) return;
  // The step becomes whole milliseconds, 0.016 giving about 16. The clamp keeps the value within
  // the range of an int, since converting a larger float is undefined.
  const float delta = std::clamp(1000.0f * g_gameTimeStep, -1.0e9f, 1.0e9f);
  const int dt = static_cast<int>(delta);
  const Terrain* t = Terrain::GetInstance();
  for (BloodDecal& d : m_decals) {
    if (d.lifetime < 0) continue;
    const float d2 = Math::LengthSquared(d.position - camera.position);
    // Only the centre is tested, against a distance of 12800 units, squared to save a root.
    if (d2 < 12800.0f * 12800.0f && frustum.ContainsPoint(d.position)) {
      const int q = m_visibleDecals++;
      const float s = d.halfSize, x = d.position.x, z = d.position.z;
      const float corners[4][3] = {
          {x + s, d.heights[0], z - s}, {x + s, d.heights[1], z + s}, {x - s, d.heights[2], z + s},
          {x - s, d.heights[3], z - s}};
      // Opacity holds at about 0.88 while 20000 ms or more remain, then fades evenly to zero:
      // 10000 ms left gives about 0.44.
      const float alpha = std::clamp(static_cast<float>(d.lifetime) * 0.00005f * 0.8784314f, 0.0f, 0.8784314f);
      int light = t->GetLightAt(x, z);
      // A light value outside the table falls back to entry 0.
      if (light > 255 || light < 0) light = 0;
      const std::uint8_t red = static_cast<std::uint8_t>(static_cast<int>(0.4f * t->m_shadeTable[light][0] * 255.0f));
      const std::uint8_t a = static_cast<std::uint8_t>(static_cast<int>(alpha * 255.0f));
      for (int c = 0; c < 4; ++c) {
        std::copy(corners[c], corners[c] + 3, m_decalPositions[4 * q + c]);
        m_decalColors[4 * q + c][0] = red;
        m_decalColors[4 * q + c][1] = 0;
        m_decalColors[4 * q + c][2] = 0;
        m_decalColors[4 * q + c][3] = a;
      }
    }
    // Decals out of view age as well. With 10 ms left and a step of 16 the lifetime becomes -6,
    // which frees the slot.
    d.lifetime -= dt;
  }
  UpdateSnow(camera, frustum);
}

void ParticleSystem::UpdateSnow(const Math::Camera& camera, const Math::Frustum& frustum) {
  m_snowQuadCount = 0;
  const Game* game = Game::GetInstance();
  const Player* hunter = game->player;
  if (!SnowFalls() || !hunter) return;
  const float dt = g_gameTimeStep;
  const float heading = camera.alpha * 0.017453292f;
  const float ca = std::cos(heading), sb = std::sin(heading);
  const Terrain* t = Terrain::GetInstance();
  const int count = std::clamp(m_snowDensity, 0, kSnowCount);
  for (int k = 0; k < count; ++k) {
    SnowParticle& p = m_snow[k];
    // Snow exists only near the player. A flake left more than 3584 units behind on either axis is
    // scattered anew but keeps its height above ground: 500 over the old spot stays 500 over the
    // new one.
    if (std::fabs(p.x - hunter->x) > 3584.0f || std::fabs(p.z - hunter->z) > 3584.0f) {
      const float h = p.y - p.ground;
      ScatterAroundHunter(p, hunter->x, hunter->z);
      p.y = p.ground + h;
    }
    // A timer of zero means the flake is falling; a positive one counts the seconds it has lain on
    // the ground.
    if (p.settleTimer <= 0) {
      const float o = 10.0f * game->m_windSpeed * dt;
      p.x += game->m_windDirX * o;
      p.z += game->m_windDirZ * o;
      p.ground = t->GetSurfaceHeight(p.x, p.z);
      const float y = p.y - 192.0f * dt;
      if (p.ground + 8.0f > y) {
        // A tiny positive value is enough to switch the flake to lying. It rests 8 units up, the
        // largest half size, so its lower edge does not start below the ground.
        p.settleTimer = 0.001f;
        p.y = p.ground + 8.0f;
      } else {
        p.y = y;
      }
    } else {
      p.settleTimer += dt;
      p.y -= 3.0f * dt;
      // After two seconds the flake has faded out and starts again elsewhere, 2048 to 3328 units
      // above the player's own height.
      if (p.settleTimer > 2.0f) {
        ScatterAroundHunter(p, hunter->x, hunter->z);
        p.settleTimer = 0;
        p.y = hunter->y + (Unit() * 5.0f + 8.0f) * 256.0f;
      }
    }
    // Tested after the movement, so flakes out of view keep falling and only their quad is left
    // out.
    if (!frustum.ContainsPoint({p.x, p.y, p.z})) continue;
    const int q = m_snowQuadCount++;
    const float s = p.halfSize;
    // The quad stays upright and turns about the vertical axis with the camera heading; pitch is
    // ignored.
    const float corners[4][3] = {{p.x - s * ca, p.y - s, p.z - s * sb},
                                 {p.x - s * ca, p.y + s, p.z - s * sb},
                                 {p.x + s * ca, p.y + s, p.z + s * sb},
                                 {p.x + s * ca, p.y - s, p.z + s * sb}};
    // Falling flakes are opaque. Lying ones fade over two seconds: a timer of 1.0 gives 127.
    const std::uint8_t alpha =
        p.settleTimer > 0 ? static_cast<std::uint8_t>(std::clamp(static_cast<int>((1.0f - p.settleTimer * 0.5f) * 255.0f), 0, 255))
                          : 255;
    for (int c = 0; c < 4; ++c) {
      std::copy(corners[c], corners[c] + 3, m_snowPositions[4 * q + c]);
      const std::uint8_t colour[4] = {226, 226, 255, alpha};
      std::copy(colour, colour + 4, m_snowColors[4 * q + c]);
    }
  }
}

void ParticleSystem::Render() {
  // The count is zeroed after drawing, so a second call before the next update draws nothing.
  if (m_visibleDecals == 0) return;
  GraphicsEffect* program = RenderPipeline::GetInstance()->GetProgram(kProgramWorldParticles);
  if (!program || !program->Apply()) return;
  const float ambient[4] = {1, 1, 1, 1};
  DrawQuads(m_visibleDecals, m_decalPositions, m_decalColors, m_decalTexCoords, m_decalIndices, ambient);
  m_visibleDecals = 0;
}

void ParticleSystem::RenderSnow() {
  if (!SnowFalls() || m_snowQuadCount == 0) return;
  GraphicsEffect* program = RenderPipeline::GetInstance()->GetProgram(kProgramWorldParticles);
  if (!program || !program->Apply()) return;
  const Terrain* t = Terrain::GetInstance();
  // Flakes carry a fixed colour and take the terrain's shade here; the decals pass white because
  // their red already includes it.
  const float ambient[4] = {t->m_shadeTable[255][0], t->m_shadeTable[255][1], t->m_shadeTable[255][2], 1};
  DrawQuads(m_snowQuadCount, m_snowPositions, m_snowColors, m_snowTexCoords, m_snowIndices, ambient);
  m_snowQuadCount = 0;
}

void ParticleSystem::Release() {
  TextureManager* textures = TextureManager::GetInstance();
  const int id = textures->GetTextureIndexByName("particle.tga");
  if (id >= 0) textures->ReleaseTexture(id);
}
