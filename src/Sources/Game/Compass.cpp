// The compass in a corner of the hunt's screen: the model turned with the
// hunter's heading and the wind arrow on it, which grows with the wind.
#include <epoxy/gl.h>

#include "Core/AppCore.h"
#include "Core/ModelManager.h"
#include "Core/PlatformUtils.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/SettingsManager.h"
#include "Core/TextureManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Render.h"
#include "Port/App/LaunchOptions.h"
#include "Port/Scripts/Scripts.h"

namespace {

constexpr const char* kCompassModel = "compas.3dn";
constexpr float kDegToRad = 0.017453292f;

// The arrow's texture coordinates, and which z each vertex takes: 0 the
// tail a, 1 the tip 1 - a, 2 the side corners a - 1.
constexpr std::int16_t kArrowTexCoords[12][2] = {{128, 160}, {128, 96}, {160, 160}, {128, 160}, {96, 160}, {128, 96},
                                                 {4, 8},     {4, 0},    {8, 8},     {4, 8},     {0, 8},    {4, 0}};
constexpr float kArrowXY[12][2] = {{0, 1},  {0, 0.5f}, {2, 0.5f}, {0, 1},  {-2, 0.5f}, {0, 0.5f},
                                   {0, -1}, {0, -1},   {2, -1},   {0, -1}, {-2, -1},   {0, -1}};
constexpr int kArrowZ[12] = {0, 1, 2, 0, 2, 1, 0, 1, 2, 0, 2, 1};

void SetArrowLength(float (&arrow)[12][3], float a) {
  for (int i = 0; i < 12; ++i) {
    arrow[i][0] = kArrowXY[i][0];
    arrow[i][1] = kArrowXY[i][1];
    arrow[i][2] = kArrowZ[i] == 0 ? a : kArrowZ[i] == 1 ? 1 - a : a - 1;
  }
}

// Scale, the turn about y, the tilt about x, the place on the screen, then
// the screen's projection.
Math::Matrix4x4 CompassMatrix(float x, float y, float s, float yaw) {
  Math::Matrix4x4 scale, turn, tilt, place, projection, a, b, c, out;
  scale.Scale(s, s, s);
  turn.RotationY(yaw);
  tilt.RotationX(0.62831855f);
  place.Translation(x, y, -64);
  projection.Orthographic(0, VirtualScreenSize.x, 0, VirtualScreenSize.y, 0, 128);
  Math::Matrix4x4::Multiply(scale, turn, a);
  Math::Matrix4x4::Multiply(a, tilt, b);
  Math::Matrix4x4::Multiply(b, place, c);
  Math::Matrix4x4::Multiply(c, projection, out);
  return out;
}

}  // namespace

void CharactersManager::LoadCompass() {
  ModelManager::GetInstance().AddModel(kCompassModel, 0, 0, 1.0f);
  SetArrowLength(m_compassArrow, 0);
  for (int i = 0; i < 12; ++i) {
    m_compassArrowTexCoords[i][0] = kArrowTexCoords[i][0];
    m_compassArrowTexCoords[i][1] = kArrowTexCoords[i][1];
  }
}

void CharactersManager::ReleaseCompass() { ModelManager::GetInstance().ReleaseModelByName(kCompassModel); }

void CharactersManager::Compass_PushToRender() {
  const Game* game = Game::GetInstance();
  const Player* hunter = game->player;
  if (!GameGUI::GetInstance()->m_compassShown || hunter == nullptr || !(hunter->health > 0)) return;
  float left = 0, top = 0, right = 0, bottom = 0;
  if (PlatformUtils* platform = PlatformUtils::GetInstance()) platform->GetSafeAreaInsets(&left, &top, &right, &bottom);
  const Port::LaunchOptions* options = Port::GetStoredLaunchOptions();
  const bool phone = options != nullptr && options->desktopLayout == 0;
  const float x0 = phone ? 44.0f : 32.0f;
  float y = phone ? VirtualScreenSize.y - 38 : VirtualScreenSize.y / 2 + 68;
  float s = phone ? 4.0f : 3.0f;
  float x = SettingsManager::GetInstance().GetBool("lefty_mode", false) ? VirtualScreenSize.x - x0 - right : x0 + left;
  if (!Port::HudPlaceCompass(x, y, s)) return;

  const Math::Matrix4x4 compass = CompassMatrix(x, y, s, (hunter->yaw - 90) * kDegToRad);
  const Math::Matrix4x4 arrow = CompassMatrix(x, y, s, hunter->yaw * kDegToRad + game->m_windDirection);
  glDisable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  ModelManager::GetInstance().RenderModelByName(&compass, kCompassModel, nullptr);
  Compass_DrawArrow(arrow.m);
}

void CharactersManager::Compass_DrawArrow(const float matrix[16]) {
  GraphicsEffect* program = RenderPipeline::GetInstance()->GetProgram(kProgramWorldCompas);
  if (program == nullptr || !program->Apply()) return;
  glEnable(GL_DEPTH_TEST);
  SetArrowLength(m_compassArrow, -0.45f * Game::GetInstance()->m_windSpeed);
  const GLint position = program->GetAttribLocation("input_position");
  const GLint texCoord = program->GetAttribLocation("input_texCoord");
  if (position >= 0) glEnableVertexAttribArray(static_cast<GLuint>(position));
  if (texCoord >= 0) glEnableVertexAttribArray(static_cast<GLuint>(texCoord));
  glActiveTexture(GL_TEXTURE0);
  TextureManager* textures = TextureManager::GetInstance();
  textures->BindTexture(textures->GetTextureIndexByName("compas.tga"));
  glUniform1i(program->GetUniformLocation("input_texture"), 0);
  glUniformMatrix4fv(program->GetUniformLocation("input_mvp"), 1, GL_FALSE, matrix);
  if (position >= 0) glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, 0, m_compassArrow);
  if (texCoord >= 0)
    glVertexAttribPointer(static_cast<GLuint>(texCoord), 2, GL_SHORT, GL_FALSE, 0, m_compassArrowTexCoords);
  glDrawArrays(GL_TRIANGLES, 0, 12);
}
