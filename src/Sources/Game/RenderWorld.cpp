// The world pass of a hunt: the frame's matrices from the hunter's camera,
// the reflection, underwater and shadow targets, then the main view.
#include <cmath>

#include "Core/AppCore.h"
#include "Core/ModelManager.h"
#include "Core/ParticleSystem.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/Render.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Weather/Weather.h"

namespace {

constexpr float kDegToRad = 0.017453292f;

// Mul(a, b): b applies first.
Math::Matrix4x4 Mul(const Math::Matrix4x4& a, const Math::Matrix4x4& b) {
  Math::Matrix4x4 out;
  // The operands go in swapped to give the order described above. The product is built in a local,
  // so a caller may assign the result to one of its own inputs, as ComputeWorldMatrices does with
  // projection.
  Math::Matrix4x4::Multiply(b, a, out);
  return out;
}

// Clears the bound target for a sky pass: the sky and what follows it
// blend over the clear colour without depth. Blending is switched on here
// in every pass: the main view may be the frame's first, and after a new
// GL context the sky's rim and the grass would otherwise come out opaque.
void ClearForSky(float r, float g, float b, GLenum cull) {
  glClearColor(r, g, b, 1);
  // The clear must come before depth writes are switched off below, since glClear leaves the depth
  // buffer untouched while the depth mask is false. Callers therefore have to arrive here with
  // depth writes on.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glCullFace(cull);
}

}  // namespace

void RenderPipeline::ComputeWorldMatrices(const Math::Camera& view, bool underwater, float waterLevel) {
  const float x = view.position.x, y = view.position.y, z = view.position.z;
  projection.Perspective(16.0f, 19456.0f, view.fov.x, view.fov.y);
  modelMatrix.RotationZ(0);
  projection = Mul(projection, modelMatrix);
  Math::Matrix4x4 rz, rx, ry;
  rz.RotationZ(-view.roll * kDegToRad);
  rx.RotationX(-view.beta * kDegToRad);
  ry.RotationY(view.alpha * kDegToRad);
  // The rightmost factor works first, so a point is turned by alpha, then beta, then roll. The
  // camera's position is left out until viewProjection, which keeps the sky centred on the camera
  // wherever it moves.
  cameraRotation = Mul(Mul(rz, rx), ry);
  skyViewProjection = Mul(projection, cameraRotation);
  cameraTranslation.Translation(-x, -y, -z);
  viewProjection = Mul(skyViewProjection, cameraTranslation);
  if (underwater) {
    mirroredSkyViewProjection = skyViewProjection;
    mirroredViewProjection = viewProjection;
  } else {
    Math::Matrix4x4 flip, mirror;
    flip.Scale(1, -1, 1);
    mirroredSkyViewProjection = Mul(skyViewProjection, flip);
    // With water at 100 and the camera at 350, this adds 150 to heights. A point at 120 becomes
    // 270 and the flip makes it -270, just where the plain view puts a point at 80, its mirror
    // image below the surface.
    mirror.Translation(-x, -(2 * waterLevel - y), -z);
    mirroredViewProjection = Mul(mirroredSkyViewProjection, mirror);
  }
  Math::Matrix4x4 ortho, down, shadowTranslation;
  ortho.Orthographic(-8192, 8192, -8192, 8192, 0, 32768);
  down.RotationX(1.5707964f);
  // The shadow box moves in steps of 16 units instead of following each small camera move: x =
  // 1000 gives 992. fmod keeps the sign, so -1000 gives -992.
  const float sx = x - std::fmod(x, 16.0f), sz = z - std::fmod(z, 16.0f);
  // The box is 32768 deep and starts 16384 above the camera, so it reaches equally far above and
  // below the camera's height.
  shadowTranslation.Translation(-sx, -(y + 16384.0f), -sz);
  shadowViewProjection = Mul(Mul(ortho, down), shadowTranslation);
}

void RenderPipeline::BindTarget(const RenderTarget& target) {
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  CheckGLFrameBufferStatus();
  glViewport(0, 0, static_cast<GLsizei>(target.width), static_cast<GLsizei>(target.height));
}

void RenderPipeline::RenderWorld() {
  Game* game = Game::GetInstance();
  const Player* hunter = game->player;
  if (!hunter) return;
  Terrain* terrain = Terrain::GetInstance();
  ModelManager& models = ModelManager::GetInstance();
  ParticleSystem& particles = ParticleSystem::GetInstance();
  const bool underwater = hunter->underwater != 0;
  const float q = g_graphicsQuality;

  const TerrainAndWaterRenderData* water = terrain->m_terrainAndWaterData.Get();
  const bool waterVisible = water && water->waterVisible;
  // The index is used on m_waters for the underwater clear colour, so a missing or out-of-range
  // value falls back to 0.
  const int nearestWater =
      water && water->nearestWater >= 0 && water->nearestWater < Terrain::kMaxWaters ? water->nearestWater : 0;
  ComputeWorldMatrices(hunter->m_camera, underwater, water ? water->nearestWaterLevel : 0.0f);
  const float* sky = terrain->m_skyColor;

  if (waterVisible) {
    BindTarget(reflectionTarget);
    // Mirroring reverses the winding of triangles, so front faces are culled here. Underwater the
    // mirrored matrices equal the plain ones and normal culling applies.
    ClearForSky(sky[0], sky[1], sky[2], underwater ? GL_BACK : GL_FRONT);
    terrain->RenderSky(true);
    Weather_RenderSkyOverlay(true);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    if (q > 0.3f) {
      terrain->RenderGround(camera, true, false);
      if (q > 0.5f) {
        terrain->m_spritesData.Get();
        terrain->RenderObjectSprites(camera, true);
        terrain->RenderGrass(camera, true);
        models.RenderWorldModels(true, false);
      }
    }
    if (!underwater) {
      BindTarget(underwaterTarget);
      glDisable(GL_BLEND);
      glClearColor(1, 1, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glCullFace(GL_BACK);
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_TRUE);
      terrain->RenderGround(camera, false, true);
      glEnable(GL_BLEND);
    }
  }

  if (q > 0.2f) {
    BindTarget(shadowTarget);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // At a quality of 0.3 the target is cleared but gets no models, so no shadows of an earlier
    // frame remain in it.
    if (q > 0.4f) {
      terrain->m_spritesData.Get();
      glDisable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      glCullFace(GL_FRONT);
      models.RenderWorldModels(false, true);
      glCullFace(GL_BACK);
      glDepthMask(GL_TRUE);
      glEnable(GL_DEPTH_TEST);
    }
  }

  glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
  CheckGLFrameBufferStatus();
  glViewport(0, 0, screenWidth, screenHeight);
  if (underwater) {
    const std::uint8_t* c = terrain->m_waters[nearestWater].color;
    ClearForSky(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, GL_BACK);
  } else {
    ClearForSky(sky[0], sky[1], sky[2], GL_BACK);
  }
  if (!underwater) terrain->RenderSky(false);
  Weather_RenderSkyOverlay(false);

  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  terrain->RenderGround(camera, false, false);
  particles.Render();
  terrain->RenderObjectSprites(camera, false);
  terrain->m_spritesData.Get();
  models.RenderWorldModels(false, false);
  // From below, the water surface shows its back faces, so culling is reversed for this one call
  // and restored before the grass.
  if (underwater) glCullFace(GL_FRONT);
  terrain->RenderWater(camera);
  if (underwater) glCullFace(GL_BACK);
  terrain->RenderGrass(camera, false);
  particles.RenderSnow();
  Weather_RenderPrecipitation();

  // Clearing depth alone keeps the picture but stops world geometry near the camera from cutting
  // into the weapon.
  glClear(GL_DEPTH_BUFFER_BIT);
  CharactersManager::GetInstance()->Weapon_PushToRender();

  // A screenshot spans two passes: state 1 becomes 2 at the end of one, and the next captures and
  // returns to 0. The capture call comes before the compass and menu background are drawn.
  if (screenshotState == 2) {
    TryRenderNightVisionOverlay();
    RenderBrightenOverlay();
    GameGUI::GetInstance()->RenderScreenOverlay();
    MakeScreenshot();
    screenshotState = 0;
  } else if (screenshotState == 1) {
    TryRenderNightVisionOverlay();
    RenderBrightenOverlay();
    screenshotState = 2;
  }

  glDisable(GL_DEPTH_TEST);
  if (GameGUI::GetInstance()->m_event & GameGUIState_Hunt) CharactersManager::GetInstance()->Compass_PushToRender();
  Menu::GetInstance()->RenderBackground();
  TryRenderNightVisionOverlay();
}
