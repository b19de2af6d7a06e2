// Drawing of the terrain's prepared records: ground, water, grass and the
// far object sprites. The caller (the world pass) owns the framebuffer,
// blending, depth and culling state; each draw's vertex arrays are on for
// that draw only.
#include <cmath>

#include "Core/AppCore.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/RenderPipeline/VertexArrays.h"
#include "Core/TextureManager.h"
#include "Game/Game.h"
#include "Game/Render.h"
#include "Game/Terrain/Terrain.h"

namespace {

// With no player present, for instance before one is spawned, this reads as above water, so the
// fog and water choices below need no null check of their own.
bool HunterUnderwater() {
  const Player* hunter = Game::GetInstance()->player;
  return hunter && hunter->underwater;
}

// The eye comes from the player's own camera when there is a player, and from the camera being
// drawn otherwise, so the two may differ within one pass.
Math::Vector3 HunterCameraPosition(const Math::Camera& fallback) {
  const Player* hunter = Game::GetInstance()->player;
  return hunter ? hunter->m_camera.position : fallback.position;
}

// Moves x and z to a multiple of 16 and leaves y alone. fmod keeps the sign of its first argument,
// so the step goes towards zero: 100 becomes 96, and -20 becomes -16.
Math::Vector3 Snapped(Math::Vector3 p) {
  p.x -= std::fmod(p.x, 16.0f);
  p.z -= std::fmod(p.z, 16.0f);
  return p;
}

// kScene and kWater give the same fog until the player is underwater; kReflection keeps the map's
// own fog even then.
enum class FogCase { kScene, kWater, kReflection };

// "input_sky_color" and "input_fog_params" of a draw.
void SetFog(GraphicsEffect* program, const Terrain& t, const TerrainAndWaterRenderData& water, FogCase which) {
  float sky[3] = {t.m_skyColor[0], t.m_skyColor[1], t.m_skyColor[2]};
  float fog[2] = {t.m_fogStart, t.m_fogEnd};
  if (which != FogCase::kReflection && HunterUnderwater()) {
    // nearestWater may be negative or past the table; such an index falls back to water 0, which
    // keeps the read of m_waters in bounds.
    const int w = water.nearestWater >= 0 && water.nearestWater < Terrain::kMaxWaters ? water.nearestWater : 0;
    // Water colours run from 0 to 255 while the uniform takes fractions, so 51 becomes 0.2.
    for (int c = 0; c < 3; ++c) sky[c] = t.m_waters[w].color[c] / 255.0f;
    if (which == FogCase::kWater) {
      // The start lies behind the eye, so fog is present at distance 0: a linear ramp between
      // these two values already stands at 614.4 / 1638.4 = 0.375 there. The pair for the scene
      // below gives 3072 / 5120 = 0.6.
      fog[0] = -614.4f;
      fog[1] = 1024.0f;
    } else {
      fog[0] = -3072.0f;
      fog[1] = 2048.0f;
    }
  }
  // glUniform calls write to the program in use, so each draw calls Apply before it comes here or
  // to the other uniform helpers.
  glUniform3fv(program->GetUniformLocation("input_sky_color"), 1, sky);
  glUniform2fv(program->GetUniformLocation("input_fog_params"), 1, fog);
}

void Vec3(GraphicsEffect* program, const char* name, const Math::Vector3& v) {
  glUniform3f(program->GetUniformLocation(name), v.x, v.y, v.z);
}

// The view and the map's light, as the ground and the grass take them.
void SetViewAndLight(GraphicsEffect* program, const Terrain& t, const Math::Matrix4x4& mvp, const Math::Vector3& eye) {
  // GL_FALSE uploads the matrix as stored, so mvp.m must already be in the column order GL reads.
  glUniformMatrix4fv(program->GetUniformLocation("input_mvp"), 1, GL_FALSE, mvp.m);
  Vec3(program, "input_cam_pos", eye);
  glUniform3fv(program->GetUniformLocation("input_light_color"), 1, t.m_sunColor);
  glUniform3fv(program->GetUniformLocation("input_shadows_color"), 1, t.m_shadowsColor);
}

// The program's attribute of that name pointed at the data, its array on
// while the draw's arrays live; nothing when the program lacks it.
void Attrib(VertexArrays& arrays, GraphicsEffect* program, const char* name, GLint size, GLenum type,
            GLsizei stride, const void* data) {
  arrays.Set(program->GetAttribLocation(name), size, type, stride, data);
}

// A texture of the table on a unit, and the sampler that reads it.
void BindUnit(GraphicsEffect* program, const char* sampler, int unit, int texture) {
  // The unit has to be made active before the bind, since a bind acts on the active unit. That
  // unit stays active afterwards. The sampler takes the plain number, such as 3, and not
  // GL_TEXTURE0 + 3.
  glActiveTexture(GL_TEXTURE0 + unit);
  TextureManager::GetInstance()->BindTexture(texture);
  glUniform1i(program->GetUniformLocation(sampler), unit);
}

// The same for a render target's texture.
void BindTarget(GraphicsEffect* program, const char* sampler, int unit, GLuint texture) {
  // Here texture is a GL name and not an index into the texture table, so it is bound directly.
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1i(program->GetUniformLocation(sampler), unit);
}

}  // namespace

// One of three draws: the underwater pass, which wins if both flags are set, the mirrored ground
// for the reflection, or the plain scene. Missing data, an empty list or a program that can't be
// applied ends the call with nothing drawn.
void Terrain::RenderGround(const Math::Camera& camera, bool mirrored, bool underwaterPass) {
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  const TerrainAndWaterRenderData* d = m_terrainAndWaterData.Get();
  if (!d) return;
  // This pass sends positions alone, with no light, fog or textures, and returns before the shared
  // setup below.
  if (underwaterPass) {
    if (d->belowWaterCount == 0) return;
    GraphicsEffect* program = pipeline->GetProgram(kProgramWorldTerrainUnderwater);
    if (!program || !program->Apply()) return;
    Vec3(program, "input_cam_pos", camera.position);
    glUniform1f(program->GetUniformLocation("input_water_level"), d->nearestWaterLevel);
    glUniformMatrix4fv(program->GetUniformLocation("input_mvp"), 1, GL_FALSE, pipeline->viewProjection.m);
    // Must stay in scope until after glDrawElements, because the arrays are switched off when it
    // goes.
    VertexArrays arrays;
    Attrib(arrays, program, "input_position", 3, GL_FLOAT, sizeof(TerrainGroundVertex), &d->groundVertices[0].x);
    // Counts are in triangles, hence the 3: 200 triangles are 600 indices. Being 16-bit, the
    // indices reach at most 65536 vertices.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d->belowWaterCount * 3), GL_UNSIGNED_SHORT,
                   d->belowWaterIndices);
    return;
  }
  // This count and the index list given to glDrawElements are both picked by mirrored and must
  // stay paired.
  const std::uint64_t count = mirrored ? d->aboveWaterCount : d->groundCount;
  if (count == 0) return;
  const bool simple = g_graphicsQuality <= 0.2f || mirrored;
  GraphicsEffect* program = pipeline->GetProgram(simple ? kProgramWorldTerrainSimple : kProgramWorldTerrain);
  if (!program || !program->Apply()) return;
  const Math::Vector3 eye = HunterCameraPosition(camera);
  // The full program gets the snapped eye, so its input_cam_pos moves in steps of 16 in x and z;
  // the simple one gets the exact position.
  SetViewAndLight(program, *this, mirrored ? pipeline->mirroredViewProjection : pipeline->viewProjection,
                  simple ? eye : Snapped(eye));
  glUniform2f(program->GetUniformLocation("input_tex_scale"), m_tilesAtlas.insetU, m_tilesAtlas.insetV);
  // The mirrored level is lowered by 64, so water at 500 is passed as 436. Grass and sprites pass
  // the level unlowered.
  glUniform1f(program->GetUniformLocation("input_water_level"), mirrored ? d->nearestWaterLevel - 64.0f : 0.0f);
  SetFog(program, *this, *d, mirrored ? FogCase::kReflection : FogCase::kScene);
  glUniform1f(program->GetUniformLocation("input_time"), m_cloudsPhase * 2.0f);
  // The simple program goes without the shadow target and detail map, so units 3 and 4 are left as
  // they were. Binding runs down to unit 0, which leaves unit 0 active after the draw.
  if (!simple) {
    BindTarget(program, "input_texture_shadows", 4, pipeline->shadowTarget.texture);
    BindUnit(program, "input_texture_detail", 3, m_detailMapTextureId);
  }
  BindUnit(program, "input_texture_clouds", 2, m_cloudsTextureId);
  BindUnit(program, "input_texture_shadowmap", 1, m_shadowMapTextureId);
  BindUnit(program, "input_texture", 0, m_tilesAtlas.textureId);
  VertexArrays arrays;
  Attrib(arrays, program, "input_position", 3, GL_FLOAT, sizeof(TerrainGroundVertex), &d->groundVertices[0].x);
  Attrib(arrays, program, "input_texCoord", 2, GL_SHORT, sizeof(TerrainGroundVertex), &d->groundVertices[0].u);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 3), GL_UNSIGNED_SHORT,
                 mirrored ? d->aboveWaterIndices : d->groundIndices);
}

// Samples the reflection target and, from above the surface, the underwater target, so those
// passes have to be rendered before this one.
void Terrain::RenderWater(const Math::Camera& camera) {
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  const TerrainAndWaterRenderData* d = m_terrainAndWaterData.Get();
  if (!d || d->waterCount == 0) return;
  const bool under = HunterUnderwater();
  GraphicsEffect* program = pipeline->GetProgram(under ? kProgramWorldWaterUnderwater : kProgramWorldWater);
  if (!program || !program->Apply()) return;
  glUniformMatrix4fv(program->GetUniformLocation("input_mvp"), 1, GL_FALSE, pipeline->viewProjection.m);
  Vec3(program, "input_cam_pos", camera.position);
  glUniform2f(program->GetUniformLocation("input_resolution"), static_cast<float>(pipeline->screenWidth),
              static_cast<float>(pipeline->screenHeight));
  SetFog(program, *this, *d, FogCase::kWater);
  BindTarget(program, "input_texture_reflection", 0, pipeline->reflectionTarget.texture);
  pipeline->CheckGLError();
  // The underwater view is needed only when looking from above. Binding it leaves unit 1 active,
  // so unit 0 is restored by hand; in the other case unit 0 is still active from the reflection.
  if (!under) {
    BindTarget(program, "input_texture_underwater", 1, pipeline->underwaterTarget.texture);
    pipeline->CheckGLError();
    glActiveTexture(GL_TEXTURE0);
  }
  VertexArrays arrays;
  // A stride of 0 means tightly packed: 12 bytes per position and 4 per colour, in separate
  // arrays, unlike the interleaved ground vertices.
  Attrib(arrays, program, "input_position", 3, GL_FLOAT, 0, d->waterPositions);
  Attrib(arrays, program, "input_color", 4, GL_UNSIGNED_BYTE, 0, d->waterColors);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d->waterCount * 3), GL_UNSIGNED_SHORT, d->waterIndices);
  pipeline->CheckGLError();
}

// Grass needs its own record to draw, while the terrain record is optional and supplies just fog
// and water level.
void Terrain::RenderGrass(const Math::Camera& camera, bool mirrored) {
  if (!m_grassEnabled) return;
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  const GrassRenderData* g = m_grassData.Get();
  if (!g || g->count == 0) return;
  GraphicsEffect* program = pipeline->GetProgram(kProgramWorldGrass);
  if (!program || !program->Apply()) return;
  const TerrainAndWaterRenderData* d = m_terrainAndWaterData.Get();
  // The eye is snapped for the mirrored draw too, where the ground would use the exact one.
  SetViewAndLight(program, *this, mirrored ? pipeline->mirroredViewProjection : pipeline->viewProjection,
                  Snapped(HunterCameraPosition(camera)));
  // Without a terrain record the fog uniforms aren't written here, and the water level below falls
  // back to 0.
  if (d) SetFog(program, *this, *d, mirrored ? FogCase::kReflection : FogCase::kScene);
  glUniform1f(program->GetUniformLocation("input_water_level"), mirrored && d ? d->nearestWaterLevel : 0.0f);
  // The second component is the same doubled cloud phase that the ground takes as its whole
  // input_time.
  glUniform2f(program->GetUniformLocation("input_time"), g_gameTime, m_cloudsPhase * 2.0f);
  const Game* game = Game::GetInstance();
  // The wind's direction fills x and z, and its scaled speed travels in y: a speed of 9 gives 0.5.
  glUniform3f(program->GetUniformLocation("input_wind"), game->m_windDirX, game->m_windSpeed / 18.0f,
              game->m_windDirZ);
  BindTarget(program, "input_texture_shadows", 4, pipeline->shadowTarget.texture);
  BindUnit(program, "input_texture_clouds", 3, m_cloudsTextureId);
  BindUnit(program, "input_texture_shadowmap", 2, m_shadowMapTextureId);
  BindUnit(program, "input_texture_grass", 1, m_grassAtlas.textureId);
  BindUnit(program, "input_texture_tiles", 0, m_tilesAtlas.textureId);
  VertexArrays arrays;
  Attrib(arrays, program, "input_position", 3, GL_FLOAT, 0, g->positions);
  Attrib(arrays, program, "input_tc", 4, GL_FLOAT, 0, g->texCoords);
  Attrib(arrays, program, "input_params", 3, GL_FLOAT, 0, g->params);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g->count * 3), GL_UNSIGNED_SHORT, g->indices);
}

// Follows the grass in its optional terrain record, but takes the position of the camera passed
// in, unsnapped, and not the player's.
void Terrain::RenderObjectSprites(const Math::Camera& camera, bool mirrored) {
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  const SpritesRenderData* s = m_spritesData.Get();
  if (!s || s->count == 0) return;
  GraphicsEffect* program = pipeline->GetProgram(kProgramWorldSprite);
  if (!program || !program->Apply()) return;
  const TerrainAndWaterRenderData* d = m_terrainAndWaterData.Get();
  glUniform2f(program->GetUniformLocation("input_tex_scale"), m_spritesAtlas.insetU, m_spritesAtlas.insetV);
  glUniformMatrix4fv(program->GetUniformLocation("input_mvp"), 1, GL_FALSE,
                     (mirrored ? pipeline->mirroredViewProjection : pipeline->viewProjection).m);
  Vec3(program, "input_cam_pos", camera.position);
  glUniform3fv(program->GetUniformLocation("input_light_color"), 1, m_sunColor);
  glUniform3fv(program->GetUniformLocation("input_shadows_color"), 1, m_shadowsColor);
  if (d) SetFog(program, *this, *d, mirrored ? FogCase::kReflection : FogCase::kScene);
  glUniform1f(program->GetUniformLocation("input_water_level"), mirrored && d ? d->nearestWaterLevel : 0.0f);
  BindUnit(program, "input_texture", 0, m_spritesAtlas.textureId);
  VertexArrays arrays;
  Attrib(arrays, program, "input_position", 3, GL_FLOAT, 0, s->positions);
  // One byte of light per vertex feeds input_color, so no RGB colour is sent.
  Attrib(arrays, program, "input_color", 1, GL_UNSIGNED_BYTE, 0, s->light);
  Attrib(arrays, program, "input_texCoord", 2, GL_SHORT, 0, s->texCoords);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s->count * 3), GL_UNSIGNED_SHORT, s->indices);
}
