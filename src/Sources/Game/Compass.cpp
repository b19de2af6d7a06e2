// The hunt's compass: a small model in a corner of the screen turned with
// the hunter's heading, and on it an arrow of the wind's direction whose
// length grows with the wind's speed.
#include <epoxy/gl.h>

#include "Core/AppCore.h"
#include "Core/ModelManager.h"
#include "Core/PlatformUtils.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/RenderPipeline/VertexArrays.h"
#include "Core/SettingsManager.h"
#include "Core/TextureManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Render.h"
#include "Port/Hud/HudElements.h"

namespace {

// Loading, drawing and release all find the model by this name, so they have to share it.
constexpr const char* kCompassModel = "compas.3dn";

// x, y and texture coordinates of the arrow's twelve vertices; z follows
// the wind at every draw.
struct ArrowVertex {
  float x, y;
  std::int16_t s, t;
};
// Four triangles in two mirrored pairs, the first sloping from y 1 to 0.5 and the second flat at y
// -1. Vertices 6 and 7 look equal here but get different z values when drawn, as do 9 and 11.
constexpr ArrowVertex kArrow[12] = {
    {0, 1, 128, 160},  {0, 0.5f, 128, 96}, {2, 0.5f, 160, 160}, {0, 1, 128, 160},
    {-2, 0.5f, 96, 160}, {0, 0.5f, 128, 96}, {0, -1, 4, 8},     {0, -1, 4, 0},
    {2, -1, 8, 8},     {0, -1, 4, 8},      {-2, -1, 0, 8},      {0, -1, 4, 0},
};

// The compass's transform: scale, turn about y, tilt towards the viewer,
// place on the screen, project.
Math::Matrix4x4 CompassMatrix(float x, float y, float scale, float yaw) {
  // a and b take turns as the result, so that no product is written over one of its own factors.
  Math::Matrix4x4 s, ry, rx, t, ortho, a, b;
  s.Scale(scale, scale, scale);
  ry.RotationY(yaw);
  rx.RotationX(0.62831855f);
  // -64 is the middle of the projection's depth of 128, which leaves the turned model room on both
  // sides.
  t.Translation(x, y, -64);
  ortho.Orthographic(0, VirtualScreenSize.x, 0, VirtualScreenSize.y, 0, 128);
  // Scaling comes before the move, otherwise the place would be scaled too: x 32 at scale 3 would
  // land at 96.
  Math::Matrix4x4::Multiply(s, ry, a);
  Math::Matrix4x4::Multiply(a, rx, b);
  Math::Matrix4x4::Multiply(b, t, a);
  Math::Matrix4x4::Multiply(a, ortho, b);
  return b;
}

}  // namespace

void CharactersManager::LoadCompass() {
  ModelManager::GetInstance().AddModel(kCompassModel, 0, 0, 1.0f);
  // The arrow needs a copy that can be written, because each draw sets z anew.
  for (int i = 0; i < 12; ++i) {
    m_compassArrow[i][0] = kArrow[i].x;
    m_compassArrow[i][1] = kArrow[i].y;
    m_compassArrow[i][2] = 0;
    m_compassArrowTexCoords[i][0] = kArrow[i].s;
    m_compassArrowTexCoords[i][1] = kArrow[i].t;
  }
}

void CharactersManager::ReleaseCompass() { ModelManager::GetInstance().ReleaseModelByName(kCompassModel); }

void CharactersManager::Compass_PushToRender() {
  const Game* game = Game::GetInstance();
  const Player* hunter = game->player;
  // Testing for "not above zero" also hides the compass when health is NaN.
  if (!m_compassShown || hunter == nullptr || !(hunter->health > 0)) return;
  float left = 0, top = 0, right = 0, bottom = 0;
  PlatformUtils::GetInstance()->GetSafeAreaInsets(&left, &top, &right, &bottom);
  float x0 = 32, y = VirtualScreenSize.y * 0.5f + 68, scale = 3;
  if (!DeviceIsTablet) {
    x0 = 44;
    y = VirtualScreenSize.y - 38;
    scale = 4;
  }
  // Left-handed mode mirrors the place and uses the other inset: width 480, x0 44 and a right
  // inset of 30 give 406.
  float x = SettingsManager::GetInstance().GetBool("lefty_mode", false) ? VirtualScreenSize.x - x0 - right
                                                                        : x0 + left;
  if (!Port::HudPlaceCompass(x, y, scale)) return;

  constexpr float kRadians = 0.017453292f;
  // Yaw is in degrees, while the wind direction is added after the conversion and so is in
  // radians. At yaw 90 the model is unturned and the arrow stands at 1.5708 plus the wind.
  const Math::Matrix4x4 compass = CompassMatrix(x, y, scale, (hunter->yaw - 90) * kRadians);
  const Math::Matrix4x4 arrow = CompassMatrix(x, y, scale, hunter->yaw * kRadians + game->m_windDirection);
  glDisable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  ModelManager::GetInstance().RenderModelByName(&compass, kCompassModel, nullptr);
  Compass_DrawArrow(arrow.m);
}

void CharactersManager::Compass_DrawArrow(const float matrix[16]) {
  GraphicsEffect* effect = RenderPipeline::GetInstance()->GetProgram(kProgramWorldCompas);
  if (effect == nullptr || !effect->Apply()) return;
  glEnable(GL_DEPTH_TEST);
  // Wind speed 10 gives a = -4.5, so the tip is at z 5.5 and the outer corners at -5.5, 11 units
  // in all. Without wind a is 0 and the length is 2.
  const float a = -0.45f * Game::GetInstance()->m_windSpeed;
  for (int i : {0, 3, 6, 9}) m_compassArrow[i][2] = a;
  for (int i : {1, 5, 7, 11}) m_compassArrow[i][2] = 1 - a;
  for (int i : {2, 4, 8, 10}) m_compassArrow[i][2] = a - 1;

  const GLint position = effect->GetAttribLocation("input_position");
  const GLint texCoord = effect->GetAttribLocation("input_texCoord");
  VertexArrays arrays;
  arrays.Enable(position);
  arrays.Enable(texCoord);
  glActiveTexture(GL_TEXTURE0);
  TextureManager* textures = TextureManager::GetInstance();
  textures->BindTexture(textures->GetTextureIndexByName("compas.tga"));
  glUniform1i(effect->GetUniformLocation("input_texture"), 0);
  glUniformMatrix4fv(effect->GetUniformLocation("input_mvp"), 1, GL_FALSE, matrix);
  // With no buffer bound, the pointers below are read as addresses of the member arrays; with one
  // bound they would be taken as offsets into it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // A location of -1 means the shader has no such input, and the cast would turn it into a huge
  // index.
  if (position >= 0)
    glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, 0, m_compassArrow);
  if (texCoord >= 0)
    glVertexAttribPointer(static_cast<GLuint>(texCoord), 2, GL_SHORT, GL_FALSE, 0, m_compassArrowTexCoords);
  glDrawArrays(GL_TRIANGLES, 0, 12);
}
