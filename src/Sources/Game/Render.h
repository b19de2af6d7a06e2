#pragma once
// The game's frame renderer: its shader programs, the frame's matrices,
// camera and frustum, the three off-screen targets of the hunt, the
// full-screen quad of the overlays, the screenshot buffers and the
// framebuffer the frame is drawn into.

#include <epoxy/gl.h>

#include <cstdint>

#include "Core/Color.h"
#include "Core/Math.h"

class GraphicsEffect;

struct RenderTarget {
  GLuint framebuffer = 0;
  GLuint texture = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  GLuint depth = 0;  // the depth renderbuffer, 0 when none
};

// The programs, in the order Initialize creates them.
enum RenderProgram {
  kProgramWorldCompas,
  kProgramGuiSprite,
  kProgramWorldSkyPlane,
  kProgramModelDiffuse,
  kProgramWorldModelShadow,
  kProgramWorldModelShadowBlend,
  kProgramWorldParticles,
  kProgramWorldTerrain,
  kProgramWorldTerrainSimple,
  kProgramWorldTerrainUnderwater,
  kProgramWorldWater,
  kProgramWorldWaterUnderwater,
  kProgramWorldModel,
  kProgramWorldModelNodiscard,
  kProgramWorldModelSimple,
  kProgramWorldModelSimpleNodiscard,
  kProgramWorldSprite,
  kProgramWorldSpriteBlend,
  kProgramWorldSpriteBlendNobranch,
  kProgramWorldGrass,
  kProgramWorldGrassBlend,
  kProgramWorldGrassBlendNobranch,
  kProgramGuiEmpty,
  kProgramCount
};

// The vertex and fragment file names of each program (the same name twice
// for a program of one shader name).
struct RenderProgramFiles {
  const char* vertex;
  const char* fragment;
};
extern const RenderProgramFiles kRenderProgramFiles[kProgramCount];

class RenderPipeline {
 public:
  static RenderPipeline* GetInstance();
  RenderPipeline();

  void Initialize();
  void CreateRenderTargets();
  void CreateRenderTarget(GLuint* framebuffer, GLuint* texture, int width, int height, int kind, bool withDepth,
                          GLuint* depth = nullptr);
  void ReleaseRenderTarget(GLuint* framebuffer, GLuint* texture, GLuint* depth = nullptr);
  void Render();
  void RenderWorld();
  void RenderMenu();
  void Update() {}
  void Release(bool contextLost);
  bool CheckGLError();
  void CheckGLFrameBufferStatus();
  void MakeScreenshot();
  void RenderBrightenOverlay();
  void RenderNightVisionOverlay();
  void TryRenderNightVisionOverlay();
  void AllocateScreenshotBuffers();
  void FreeScreenshotBuffers();
  bool HasPolygonOffsetExtension();

  GraphicsEffect* GetProgram(RenderProgram which) const { return programs[which]; }

  float screenQuad[4][2] = {};
  float screenQuadTexCoords[4][2] = {};
  color::rgba<unsigned char> nightVisionColors[4];
  color::rgba<unsigned char> overlayColors[4];
  GraphicsEffect* programs[kProgramCount] = {};
  Math::Matrix4x4 guiMatrix;
  Math::Matrix4x4 projection;
  Math::Matrix4x4 modelMatrix;
  Math::Matrix4x4 cameraTranslation;
  Math::Matrix4x4 skyViewProjection;
  Math::Matrix4x4 cameraRotation;
  Math::Matrix4x4 viewProjection;
  Math::Matrix4x4 mirroredSkyViewProjection;
  Math::Matrix4x4 mirroredViewProjection;
  Math::Matrix4x4 shadowViewProjection;
  std::uint8_t* screenshotPixels = nullptr;
  std::uint8_t* screenshotFlipped = nullptr;
  RenderTarget reflectionTarget;
  RenderTarget underwaterTarget;
  RenderTarget shadowTarget;
  float screenSize[2] = {};
  std::int32_t screenWidth = 0;
  std::int32_t screenHeight = 0;
  Math::Camera camera;
  Math::Frustum frustum;
  std::int32_t screenshotState = 0;
  GLuint targetFramebuffer = 0;
  bool initialized = false;
  bool targetsPending = true;

 private:
  void DrawScreenQuad(const color::rgba<unsigned char>* colours);
  std::size_t screenshotBytes = 0;
};
