/*
 * Draws each frame of the game and owns the GL objects it needs. Initialize builds the shader
 * programs and must come first; the first Render then makes the off-screen targets and the
 * full-screen quad. From there Render runs the world pass or the menu pass, the menu's own
 * objects, the brightening overlay, and last the transition and the UI. The overlays share one
 * quad, one program and guiMatrix, and differ in corner colours and blend function. Hunt frames
 * keep read-back buffers of the frame's size ready for MakeScreenshot, and menu frames free them.
 */
#include "Game/Render.h"

#include <cstdlib>
#include <cstring>

#include "Core/AppCore.h"
#include "Core/FrameStages.h"
#include "Core/Log.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/RenderPipeline/VertexArrays.h"
#include "Core/UIRenderer.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Utils/FeaturesManager.h"

// Indexed by RenderProgram, so the rows must stay in the order of the enum; a row out of place
// gives GetProgram the wrong shader without any error.
const RenderProgramFiles kRenderProgramFiles[kProgramCount] = {
    {"sh_world_compas", "sh_world_compas"},
    {"sh_gui_sprite", "sh_gui_sprite"},
    {"sh_world_sky_plane", "sh_world_sky_plane"},
    {"sh_model_diffuse", "sh_model_diffuse"},
    {"sh_world_model_shadow", "sh_world_model_shadow"},
    {"sh_world_model_shadow", "sh_world_model_shadow_blend"},
    {"sh_world_particles", "sh_world_particles"},
    {"sh_world_terrain", "sh_world_terrain"},
    {"sh_world_terrain_simple", "sh_world_terrain_simple"},
    {"sh_world_terrain_underwater", "sh_world_terrain_underwater"},
    {"sh_world_water", "sh_world_water"},
    {"sh_world_water_underwater", "sh_world_water_underwater"},
    {"sh_world_model", "sh_world_model"},
    {"sh_world_model", "sh_world_model_nodiscard"},
    {"sh_world_model_simple", "sh_world_model_simple"},
    {"sh_world_model_simple", "sh_world_model_simple_nodiscard"},
    {"sh_world_sprite", "sh_world_sprite"},
    {"sh_world_sprite", "sh_world_sprite_blend"},
    {"sh_world_sprite_blend_nobranch", "sh_world_sprite_blend_nobranch"},
    {"sh_world_grass", "sh_world_grass"},
    {"sh_world_grass", "sh_world_grass_blend"},
    {"sh_world_grass_blend_nobranch", "sh_world_grass_blend_nobranch"},
    {"sh_gui_empty", "sh_gui_empty"},
};

RenderPipeline* RenderPipeline::GetInstance() {
  static RenderPipeline* instance = new RenderPipeline();
  return instance;
}

// Makes no GL call, so the instance may exist before there is a context. The texture coordinates
// follow the corner order of screenQuad with v reversed: corner (0, 0) gets v = 1 and corner (0,
// h) gets v = 0.
RenderPipeline::RenderPipeline() {
  static const float kTexCoords[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  std::memcpy(screenQuadTexCoords, kTexCoords, sizeof kTexCoords);
  for (int i = 0; i < 4; ++i) {
    nightVisionColors[i] = {0, 255, 0, 255};
    overlayColors[i] = {255, 255, 255, 255};
  }
  for (auto& plane : frustum.planes) {
    plane.n = {1, 0, 0};
    plane.d = 0;
  }
}

void RenderPipeline::Initialize() {
  if (initialized) {
    LOG_W("already initialized!");
    return;
  }
  for (int i = 0; i < kProgramCount; ++i) {
    const RenderProgramFiles& files = kRenderProgramFiles[i];
    // Names are compared by content: "sh_world_model" paired with "sh_world_model_nodiscard" takes
    // the two-name Create, so one vertex shader can serve several programs.
    programs[i] = std::strcmp(files.vertex, files.fragment) == 0 ? GraphicsEffect::Create(files.vertex)
                                                                  : GraphicsEffect::Create(files.vertex, files.fragment);
  }
  initialized = true;
  // 0 is the context's default framebuffer. Creating or releasing a target binds targetFramebuffer
  // again, so drawing returns to it.
  targetFramebuffer = 0;
  UpdateScreenSize();
}

// Each target is made only if no GL error is pending, so a failure in one stops the next; a
// skipped target keeps names of 0 although its size is already set.
void RenderPipeline::CreateRenderTargets() {
  reflectionTarget.width = reflectionTarget.height = 512;
  underwaterTarget.width = underwaterTarget.height = 256;
  shadowTarget.width = shadowTarget.height = 1024;
  if (CheckGLError())
    CreateRenderTarget(&reflectionTarget.framebuffer, &reflectionTarget.texture, 512, 512, 4, true,
                       &reflectionTarget.depth);
  if (CheckGLError())
    CreateRenderTarget(&underwaterTarget.framebuffer, &underwaterTarget.texture, 256, 256, 1, true,
                       &underwaterTarget.depth);
  if (CheckGLError())
    CreateRenderTarget(&shadowTarget.framebuffer, &shadowTarget.texture, 1024, 1024, 1, false, &shadowTarget.depth);
}

// kind picks the texture format: 1 or 2 gives 16-bit RGB 5-6-5, any other value 32-bit RGBA. Thus
// the reflection target (4) has an alpha channel, and the underwater and shadow targets (1) have
// none.
void RenderPipeline::CreateRenderTarget(GLuint* framebuffer, GLuint* texture, int width, int height, int kind,
                                        bool withDepth, GLuint* depth) {
  glGenTextures(1, texture);
  CheckGLError();
  glBindTexture(GL_TEXTURE_2D, *texture);
  CheckGLError();
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  CheckGLError();
  // Only level 0 is ever filled. GL's default minifying filter expects mipmaps, and the texture
  // would count as incomplete with it.
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  CheckGLError();
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  CheckGLError();
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  CheckGLError();
  if (kind == 1 || kind == 2)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  CheckGLError();
  glBindTexture(GL_TEXTURE_2D, 0);
  CheckGLError();
  GLuint renderbuffer = 0;
  if (withDepth) {
    glGenRenderbuffers(1, &renderbuffer);
    CheckGLError();
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    CheckGLError();
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    CheckGLError();
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    CheckGLError();
  }
  // Without depth this stores 0, which ReleaseRenderTarget takes as nothing to delete.
  if (depth) *depth = renderbuffer;
  glGenFramebuffers(1, framebuffer);
  CheckGLError();
  glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
  CheckGLError();
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
  CheckGLError();
  if (withDepth) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    CheckGLError();
  }
  // The check reads the bound framebuffer, so it has to come before the rebinding below.
  CheckGLFrameBufferStatus();
  glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
}

// Names of 0 are skipped and deleted ones are set to 0, so a second call on the same target does
// nothing.
void RenderPipeline::ReleaseRenderTarget(GLuint* framebuffer, GLuint* texture, GLuint* depth) {
  if (*texture) {
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, texture);
    *texture = 0;
  }
  if (*framebuffer) {
    // Deleting a bound framebuffer makes GL fall back to framebuffer 0, which need not be
    // targetFramebuffer; binding that first keeps the right one current.
    glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    glDeleteFramebuffers(1, framebuffer);
    *framebuffer = 0;
  }
  if (depth && *depth) {
    glDeleteRenderbuffers(1, depth);
    *depth = 0;
  }
}

// Virtual units times scale give pixels, with the fraction cut off: 1001 units at scale 1.5 make
// 1501.5, and screenWidth becomes 1501. Viewports and screenshots use the whole numbers, while the
// quad and guiMatrix stay in virtual units.
void RenderPipeline::UpdateScreenSize() {
  screenSize[0] = VirtualScreenSize.x * VirtualScreenScale.x;
  screenSize[1] = VirtualScreenSize.y * VirtualScreenScale.y;
  screenWidth = static_cast<std::int32_t>(screenSize[0]);
  screenHeight = static_cast<std::int32_t>(screenSize[1]);
}

void RenderPipeline::Render() {
  FrameStageScope stage(FrameStage::kInterface);
  // The window may have been resized since the last frame.
  UpdateScreenSize();
  // One-time setup, left until the first frame because it needs a current GL context.
  if (targetsPending) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float w = VirtualScreenSize.x, h = VirtualScreenSize.y;
    // Corners in triangle-strip order: the first three and the last three each cover half the
    // screen. The colour arrays must follow the same order.
    const float quad[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    std::memcpy(screenQuad, quad, sizeof quad);
    targetsPending = false;
    screenshotState = 0;
    glViewport(0, 0, screenWidth, screenHeight);
    CreateRenderTargets();
  }
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);

  Game* game = Game::GetInstance();
  if (game->currentStage == kGameStageGame) {
    const Player* hunter = game->player;
    // Runs every hunt frame but returns at once while the size is unchanged.
    if (!g_survivalMode && !(hunter && hunter->trophyRoom)) AllocateScreenshotBuffers();
    FrameStageScope world(FrameStage::kWorld);
    RenderWorld();
  } else {
    FreeScreenshotBuffers();
    // The menu pass draws over what the frame holds, and a desktop window
    // keeps its last picture (with the tool overlay's windows drawn over
    // it), which the brightening overlay would double frame after frame:
    // each menu frame starts from black, as the world pass clears its own.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    RenderMenu();
  }

  Menu* menu = Menu::GetInstance();
  RenderableObjects_Render(menu->renderableObjects);

  if (!game->loading) RenderBrightenOverlay();

  // Set here and not left to the overlay, which is skipped during loading and never enables
  // blending itself.
  glDisable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  GUIControlManager::GetInstance()->RenderTransition();
  UIRenderer_Render();
  glViewport(0, 0, screenWidth, screenHeight);
}

void RenderPipeline::RenderMenu() {
  Menu* menu = Menu::GetInstance();
  menu->RenderBackground();

  Math::Matrix4x4 ortho, rotation, translation, rotated;
  // Maps virtual units to the screen. The zero rotation and translation leave guiMatrix equal to
  // ortho; DrawScreenQuad uses it later in the frame.
  ortho.Orthographic(0, VirtualScreenSize.x, 0, VirtualScreenSize.y, 0, 128);
  rotation.RotationZ(0);
  translation.Translation(0, 0, 0);
  Math::Matrix4x4::Multiply(ortho, rotation, rotated);
  Math::Matrix4x4::Multiply(rotated, translation, guiMatrix);

  GUIControlManager::GetInstance()->Render();

  Game* game = Game::GetInstance();
  if (game->loading) {
    const color::rgba<unsigned char> red{255, 0, 0, 255};
    // The health bar doubles as the loading bar: loadingStep 7 is passed as 70.
    menu->DrawHealthBar(VirtualScreenCenterX, 5, static_cast<float>(game->loadingStep * 10), &red, 1);
  }
}

// The full-screen quad with per-corner colours, with "sh_gui_empty" made
// current by the caller.
void RenderPipeline::DrawScreenQuad(const color::rgba<unsigned char>* colours) {
  GraphicsEffect* program = programs[kProgramGuiEmpty];
  GLint position = program->GetAttribLocation("input_position");
  GLint colour = program->GetAttribLocation("input_color");
  GLint mvp = program->GetUniformLocation("input_mvp");
  // A location is -1 when the linked program has no such active input, and then nothing is drawn.
  // mvp needs no test, since GL ignores uniform writes to -1.
  if (position < 0 || colour < 0) return;
  glUniformMatrix4fv(mvp, 1, GL_FALSE, guiMatrix.m);
  VertexArrays arrays;
  arrays.Set(position, 2, GL_FLOAT, 0, screenQuad);
  arrays.Set(colour, 4, GL_UNSIGNED_BYTE, 0, colours);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// The blend yields dst * src + dst, so white corners double the picture: 60 becomes 120, and 200
// stops at 255. GL_BLEND must already be on, or the quad would simply cover the frame.
void RenderPipeline::RenderBrightenOverlay() {
  GraphicsEffect* program = programs[kProgramGuiEmpty];
  if (!program || !program->Apply()) return;
  glBlendFunc(GL_DST_COLOR, GL_ONE);
  DrawScreenQuad(overlayColors);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void RenderPipeline::RenderNightVisionOverlay() {
  // Set before the early returns, so the caller is left with depth testing off and blending on
  // even when no overlay is drawn.
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  const Player* hunter = Game::GetInstance()->player;
  if (!hunter || !hunter->nightVision) return;
  if (!programs[kProgramGuiEmpty]) return;
  // Multiplies the frame by the quad's colour. Pure green turns (100, 80, 60) into (0, 80, 0), and
  // the second quad then doubles that to (0, 160, 0).
  glBlendFunc(GL_ZERO, GL_SRC_COLOR);
  DrawScreenQuad(nightVisionColors);
  glBlendFunc(GL_DST_COLOR, GL_ONE);
  DrawScreenQuad(overlayColors);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Makes the shared program current first, which RenderNightVisionOverlay relies on and does not do
// itself.
void RenderPipeline::TryRenderNightVisionOverlay() {
  GraphicsEffect* program = programs[kProgramGuiEmpty];
  if (program && program->Apply()) RenderNightVisionOverlay();
}

void RenderPipeline::AllocateScreenshotBuffers() {
  // Four bytes a pixel: 1280 by 720 needs 3,686,400. A negative side counts as 0, so it cannot
  // wrap to a huge size.
  std::size_t bytes = static_cast<std::size_t>(screenWidth > 0 ? screenWidth : 0) *
                      static_cast<std::size_t>(screenHeight > 0 ? screenHeight : 0) * 4;
  if (screenshotFlipped && screenshotBytes == bytes) return;
  // A frame size that changed since the buffers were made gets new ones,
  // so the read-back always fits.
  FreeScreenshotBuffers();
  if (!bytes) return;
  screenshotPixels = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
  screenshotFlipped = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
  // Both buffers exist or neither does, which is why the test above looks at only one. After a
  // failure the next hunt frame tries again.
  if (!screenshotPixels || !screenshotFlipped) {
    FreeScreenshotBuffers();
    return;
  }
  screenshotBytes = bytes;
}

void RenderPipeline::FreeScreenshotBuffers() {
  std::free(screenshotPixels);
  std::free(screenshotFlipped);
  screenshotPixels = nullptr;
  screenshotFlipped = nullptr;
  screenshotBytes = 0;
}

void RenderPipeline::MakeScreenshot() {
  LOG_I("begin");
  const std::size_t rowBytes = static_cast<std::size_t>(screenWidth > 0 ? screenWidth : 0) * 4;
  const std::size_t rows = static_cast<std::size_t>(screenHeight > 0 ? screenHeight : 0);
  // Without buffers of this frame's size (survival mode, the trophy room)
  // the capture is dropped: nothing is read back.
  if (!screenshotPixels || !screenshotFlipped || rowBytes * rows != screenshotBytes || !screenshotBytes) {
    LOG_W("no screenshot buffers, the picture is dropped");
    return;
  }
  // RGBA rows are always a multiple of 4 bytes, so this alignment adds no padding and rowBytes is
  // the true row length.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, screenWidth, screenHeight, GL_RGBA, GL_UNSIGNED_BYTE, screenshotPixels);
  LOG_I("pixels read complete");
  // GL returns the bottom row first, so the rows are reversed: with 720 rows, row 0 of the copy
  // comes from row 719.
  for (std::size_t i = 0; i < rows; ++i)
    std::memcpy(screenshotFlipped + i * rowBytes, screenshotPixels + (rows - 1 - i) * rowBytes, rowBytes);
  LOG_I("made copy");
  // The buffer still belongs to this object; the next capture overwrites it and
  // FreeScreenshotBuffers frees it.
  FeaturesManager::GetInstance()->SaveScreenshotToFile(screenshotFlipped, screenWidth, screenHeight,
                                                       static_cast<int>(rowBytes * rows));
  LOG_I("end");
}

void RenderPipeline::Release(bool contextLost) {
  LOG_I("begin");
  if (!initialized) return;
  // A lost context took its objects with it, and the old names may belong to other objects in a
  // new one, so they are only forgotten. With a live context they are deleted.
  if (contextLost) {
    for (RenderTarget* target : {&underwaterTarget, &reflectionTarget, &shadowTarget}) {
      target->framebuffer = 0;
      target->texture = 0;
      target->depth = 0;
    }
  } else {
    ReleaseRenderTarget(&underwaterTarget.framebuffer, &underwaterTarget.texture, &underwaterTarget.depth);
    ReleaseRenderTarget(&reflectionTarget.framebuffer, &reflectionTarget.texture, &reflectionTarget.depth);
    ReleaseRenderTarget(&shadowTarget.framebuffer, &shadowTarget.texture, &shadowTarget.depth);
  }
  LOG_I("end");
}

// glGetError clears the flag it reports, so a false result may stem from any earlier unchecked
// call. The code is logged in decimal: 1282 is GL_INVALID_OPERATION (0x0502).
bool RenderPipeline::CheckGLError() {
  GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    LOG_E("GL error: %d", static_cast<int>(error));
    return false;
  }
  return true;
}

void RenderPipeline::CheckGLFrameBufferStatus() {
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) LOG_E("GL framebuffer status: %d", static_cast<int>(status));
}

bool RenderPipeline::HasPolygonOffsetExtension() {
  // The string is null when GL cannot supply it, for instance without a current context; the
  // extension then counts as absent.
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return extensions && std::strstr(extensions, "GL_EXT_polygon_offset") != nullptr;
}
