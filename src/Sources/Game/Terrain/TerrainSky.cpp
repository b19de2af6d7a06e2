// The sky of a hunt: a sky sphere model under a cloud dome, or a flat sky
// plane; one triangle fan of 18 vertices around the camera whose texture
// scrolls with the clouds phase.
#include <cmath>
#include <cstring>

#include "Core/ModelManager.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/RenderPipeline/VertexArrays.h"
#include "Core/TextureManager.h"
#include "Game/Render.h"
#include "Game/Terrain/Terrain.h"

namespace {

using Math::kPi;

// The negated comparison sends NaN to 0 along with zero and negative values. The cast cuts off the
// fraction, so 0.5 becomes 127.5 and then 127.
std::uint8_t ToByte(float v) {
  float scaled = v * 255.0f;
  if (!(scaled > 0)) return 0;
  if (scaled > 255) return 255;
  return static_cast<std::uint8_t>(scaled);
}

}  // namespace

// Fills the vertex, texture coordinate and colour arrays that DrawFan reads. Both layouts put the
// centre at index 0 and 17 rim vertices at 1 to 17.
void Terrain::SetupSky() {
  TextureManager* textures = TextureManager::GetInstance();
  if (m_useSkySphere) {
    m_skySphereModel = ModelManager::GetInstance().AddModel("sky_sphere.3dn", 0, 4, 1.0f);
    m_skySphereTextureId = textures->AddTexture(m_skySphereTexture.c_str(), 4);
    m_skyPlaneTextureId = textures->AddTexture(m_skyPlaneTexture.c_str(), 4);
    const std::uint8_t r = ToByte(m_skyPlaneColor[0]), g = ToByte(m_skyPlaneColor[1]), b = ToByte(m_skyPlaneColor[2]);
    const std::uint8_t a = ToByte(m_skyPlaneColor[3]);
    const float centre[3] = {0, 32, 0};
    std::memcpy(m_skyPlaneVertices[0], centre, sizeof centre);
    m_skyPlaneTexCoords[0][0] = m_skyPlaneTexCoords[0][1] = 0;
    const std::uint8_t centreColour[4] = {r, g, b, a};
    std::memcpy(m_skyPlaneColors[0], centreColour, 4);
    // The steps are an eighth of pi, so k = 1 is at angle 0 and k = 17 at a full turn. That
    // repeated rim point closes the fan. The rim lies at -4, below the origin, and its alpha of 0
    // fades the colour out from the centre.
    for (int k = 1; k < 18; ++k) {
      const float angle = static_cast<float>(k - 1) * kPi / 8.0f;
      m_skyPlaneVertices[k][0] = 96.0f * std::cos(angle);
      m_skyPlaneVertices[k][1] = -4.0f;
      m_skyPlaneVertices[k][2] = 96.0f * std::sin(angle);
      m_skyPlaneTexCoords[k][0] = 1.6f * std::cos(angle);
      m_skyPlaneTexCoords[k][1] = -1.6f * std::sin(angle);
      const std::uint8_t rim[4] = {r, g, b, 0};
      std::memcpy(m_skyPlaneColors[k], rim, 4);
    }
    return;
  }
  // 16 segments need 17 rim vertices and a centre, which is the 18 that DrawFan draws. A change
  // here must be matched there and in the array sizes.
  m_skyPlaneSegments = 16;
  // The member itself gets the extension, because RenderSky later looks the texture up by this
  // same string. On a repeated setup the dot is found and nothing is added.
  if (m_skyTexture.find('.') == std::string::npos) m_skyTexture += ".tga";
  const int loaded = textures->GetTextureIndexByName(m_skyTexture.c_str());
  if (loaded >= 0) textures->ReleaseTexture(loaded);
  textures->AddTexture(m_skyTexture.c_str(), 4);
  const float centre[3] = {0, 32, 0};
  std::memcpy(m_skyPlaneVertices[0], centre, sizeof centre);
  m_skyPlaneTexCoords[0][0] = m_skyPlaneTexCoords[0][1] = 0;
  const std::uint8_t white[4] = {255, 255, 255, 255};
  std::memcpy(m_skyPlaneColors[0], white, 4);
  for (std::uint64_t k = 0; k <= m_skyPlaneSegments; ++k) {
    const float angle = static_cast<float>(k) * 2.0f * kPi / static_cast<float>(m_skyPlaneSegments);
    m_skyPlaneVertices[k + 1][0] = 512.0f * std::cos(angle);
    m_skyPlaneVertices[k + 1][1] = 0;
    m_skyPlaneVertices[k + 1][2] = 512.0f * std::sin(angle);
    m_skyPlaneTexCoords[k + 1][0] = 6.0f * std::cos(angle);
    m_skyPlaneTexCoords[k + 1][1] = 6.0f * std::sin(angle);
    const std::uint8_t rim[4] = {255, 255, 255, 0};
    std::memcpy(m_skyPlaneColors[k + 1], rim, 4);
  }
}

// Moves the clouds by changing the stored texture coordinates in place, so the scroll adds up from
// call to call. SetupSky writes those coordinates afresh but leaves the phase as it was.
void Terrain::UpdateClouds(float dt) {
  const float s = m_cloudsSpeedScale;
  float p = m_cloudsPhase;
  // The dome's texture scrolls at a fifth of the plane's speed, and the factor 5 below gives the
  // phase the same pace in both modes. With a scale of 1 and dt 0.6, the plane moves 0.005 and the
  // dome 0.001, while the phase gains 0.005 either way.
  float d = m_useSkySphere ? dt * 0.2f * s / 120.0f : s * dt / 120.0f;
  if (p > 1) d -= 1;
  p += m_useSkySphere ? 5 * d : d;
  // One correction is enough only while a step stays shorter than a whole cycle.
  if (p < 0) {
    p += 1;
  } else if (p > 1) {
    p -= 1;
  }
  m_cloudsPhase = p;
  for (auto& uv : m_skyPlaneTexCoords) {
    uv[0] += d;
    // The dome's v was built from the negated sine, so its step is negated too and both skies
    // drift the same way.
    uv[1] += m_useSkySphere ? -d : d;
  }
  // The phase is spread over 256 units. A phase of 0.51 gives an offset of 130.56 and a fraction
  // of 0.56, and a phase of exactly 1 gives 0.
  m_cloudsOffset = std::fmod(256.0f * p, 256.0f);
  m_cloudsOffsetFraction = m_cloudsOffset - std::trunc(m_cloudsOffset);
}

namespace {

// The caller must have applied the program and bound the texture on unit 0, which the sampler is
// set to here. Without a position attribute nothing is drawn.
void DrawFan(GraphicsEffect* program, const Terrain& t, const Math::Matrix4x4& mvp) {
  glUniform1f(program->GetUniformLocation("input_tex_scale"), 1.0f);
  glUniform1i(program->GetUniformLocation("input_texture"), 0);
  glUniformMatrix4fv(program->GetUniformLocation("input_mvp"), 1, GL_FALSE, mvp.m);
  const GLint position = program->GetAttribLocation("input_position");
  const GLint colour = program->GetAttribLocation("input_color");
  const GLint texCoord = program->GetAttribLocation("input_texCoord");
  if (position < 0) return;
  VertexArrays arrays;
  arrays.Set(position, 3, GL_FLOAT, 0, t.m_skyPlaneVertices);
  arrays.Set(colour, 4, GL_UNSIGNED_BYTE, 0, t.m_skyPlaneColors);
  arrays.Set(texCoord, 2, GL_FLOAT, 0, t.m_skyPlaneTexCoords);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 18);
}

}  // namespace

// In sphere mode the sphere is drawn first and the dome over it with the same matrix, which is the
// one mirrored selects. If the program can't be applied, the sphere still appears without its
// clouds.
void Terrain::RenderSky(bool mirrored) {
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  TextureManager* textures = TextureManager::GetInstance();
  GraphicsEffect* program = pipeline->GetProgram(kProgramWorldSkyPlane);
  if (m_useSkySphere) {
    const Math::Matrix4x4& mvp = mirrored ? pipeline->mirroredSkyViewProjection : pipeline->skyViewProjection;
    glActiveTexture(GL_TEXTURE0);
    textures->BindTexture(m_skySphereTextureId);
    ModelManager::GetInstance().RenderModelByIndexTextured(&mvp, m_skySphereModel, nullptr);
    if (!program || !program->Apply()) return;
    // The unit is selected again because drawing the model may have left another one active.
    glActiveTexture(GL_TEXTURE0);
    textures->BindTexture(m_skyPlaneTextureId);
    DrawFan(program, *this, mvp);
    return;
  }
  if (!program || !program->Apply()) return;
  glActiveTexture(GL_TEXTURE0);
  textures->BindTexture(textures->GetTextureIndexByName(m_skyTexture.c_str()));
  DrawFan(program, *this, pipeline->skyViewProjection);
}
