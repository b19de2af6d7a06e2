// The two pictures laid over the whole screen in one textured quad with the
// interface sprite program: the photo frame burnt into a photo, and the
// vignette that darkens the edges of every hunt frame. Both draw at once,
// outside the interface batching, and put back the GL state they change.
#include <epoxy/gl.h>

#include "Core/AppCore.h"
#include "Core/Color.h"
#include "Core/Math.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/TextureManager.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Render.h"

namespace {

// The GL state an overlay changes, as it was before.
class SavedOverlayState {
 public:
  SavedOverlayState() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blend_[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &blend_[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend_[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blend_[3]);
    boundTexture_ = TextureManager::GetInstance()->boundTexture;
  }
  // The attribute arrays the draw enables, to be disabled again after it.
  void KeepAttributes(const GLint (&attributes)[3]) {
    for (int i = 0; i < 3; ++i) {
      attributes_[i] = attributes[i];
      glGetVertexAttribiv(static_cast<GLuint>(attributes[i]), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled_[i]);
    }
  }
  ~SavedOverlayState() {
    for (int i = 0; i < 3; ++i) {
      if (attributes_[i] >= 0 && !enabled_[i]) glDisableVertexAttribArray(static_cast<GLuint>(attributes_[i]));
    }
    glBlendFuncSeparate(static_cast<GLenum>(blend_[0]), static_cast<GLenum>(blend_[1]), static_cast<GLenum>(blend_[2]),
                        static_cast<GLenum>(blend_[3]));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
    TextureManager::GetInstance()->boundTexture = boundTexture_;
    glActiveTexture(static_cast<GLenum>(activeTexture_));
    glUseProgram(static_cast<GLuint>(program_));
  }
  SavedOverlayState(const SavedOverlayState&) = delete;
  SavedOverlayState& operator=(const SavedOverlayState&) = delete;

 private:
  GLint attributes_[3] = {-1, -1, -1};
  GLint program_ = 0, activeTexture_ = GL_TEXTURE0, texture_ = 0, arrayBuffer_ = 0;
  GLint blend_[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
  GLint enabled_[3] = {};
  int boundTexture_ = -1;
};

// The named texture across the virtual screen, v = 1 at the bottom edge.
// A texture that is not loaded draws nothing.
void DrawScreenPicture(const char* textureName, bool alphaBlend) {
  TextureManager* textures = TextureManager::GetInstance();
  const int texture = textures->GetTextureIndexByName(textureName);
  if (texture < 0) return;
  GraphicsEffect* program = RenderPipeline::GetInstance()->GetProgram(kProgramGuiSprite);
  if (!program) return;
  SavedOverlayState saved;
  if (!program->Apply()) return;
  const GLint sampler = program->GetUniformLocation("input_texture");
  const GLint mvp = program->GetUniformLocation("input_mvp");
  const GLint attributes[3] = {program->GetAttribLocation("input_position"), program->GetAttribLocation("input_texCoord"),
                               program->GetAttribLocation("input_color")};
  if (attributes[0] < 0 || attributes[1] < 0 || attributes[2] < 0) return;
  saved.KeepAttributes(attributes);
  if (alphaBlend) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  const float w = VirtualScreenSize.x, h = VirtualScreenSize.y;
  const float positions[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  const float texCoords[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  const color::rgba<unsigned char> colours[4] = {
      {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
  Math::Matrix4x4 screen;
  screen.Orthographic(0, w, 0, h, 0, 128);

  for (GLint a : attributes) glEnableVertexAttribArray(static_cast<GLuint>(a));
  glUniformMatrix4fv(mvp, 1, GL_FALSE, screen.m);
  glActiveTexture(GL_TEXTURE0);
  textures->BindTexture(texture);
  glUniform1i(sampler, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(static_cast<GLuint>(attributes[0]), 2, GL_FLOAT, GL_FALSE, 0, positions);
  glVertexAttribPointer(static_cast<GLuint>(attributes[2]), 4, GL_UNSIGNED_BYTE, GL_FALSE, 0, colours);
  glVertexAttribPointer(static_cast<GLuint>(attributes[1]), 2, GL_FLOAT, GL_FALSE, 0, texCoords);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace

void GameGUI::RenderScreenOverlay() { DrawScreenPicture("photoframe.tga", true); }

void GameGUI::RenderVignette() { DrawScreenPicture("vignette_screen.tga", false); }
