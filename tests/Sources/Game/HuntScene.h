#pragma once
// A running hunt on the sample package's first map for the frame tests and
// benchmarks: a GL context of a chosen kind, the renderer initialised, the
// map loaded stage by stage as a hunt loads it, and the per-frame steps of
// a hunt (weather, clouds, terrain preparation, particles) followed by the frame
// renderer's world pass into an off-screen target of the screen's size.
#include <epoxy/gl.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Core/ModelManager.h"
#include "Core/ParticleSystem.h"
#include "Core/SoundManager.h"
#include "Core/TextureManager.h"
#include "Game/Game.h"
#include "Game/Render.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Port/Weather/Weather.h"
#include "SamplePack.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"

namespace vktest {

// One pixel of a frame read back from GL: RGBA rows, the bottom row first.
struct Rgb {
  int r, g, b;
};

inline Rgb PixelAt(const std::vector<std::uint8_t>& pixels, int width, int height, int x, int yFromTop) {
  const std::size_t p = (static_cast<std::size_t>(height - 1 - yFromTop) * width + x) * 4;
  return {pixels[p], pixels[p + 1], pixels[p + 2]};
}

inline int ColourDistance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Such a frame as a binary PPM, top row first.
inline void SaveFramePicture(const std::string& path, const std::vector<std::uint8_t>& pixels, int width, int height) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = PixelAt(pixels, width, height, x, y);
      const char bytes[3] = {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
      out.write(bytes, 3);
    }
  }
}

class HuntScene {
 public:
  static constexpr float kFrameTime = 1 / 60.0f;

  // Makes the context and loads "area1" of the game; false with a reason.
  bool Open(int game, const char* kind, int width, int height, std::string* why) {
    if (!Port::SetCurrentGame(game)) {
      *why = "this process runs the other game (the test chooses its game first)";
      return false;
    }
    gl_ = std::make_unique<GlTestContext>(kind);
    if (!gl_->ok()) {
      *why = gl_->error();
      return false;
    }
    data_ = std::make_unique<SampleData>(game);
    if (!data_->initialised()) {
      *why = "the sample package did not install";
      return false;
    }
    map = samplepack::SampleMapParameters(game, "area1");
    VirtualScreenSize = {static_cast<float>(width), static_cast<float>(height)};
    VirtualScreenScale = {1, 1};
    SoundManager::GetInstance()->initialize();
    Game* g = Game::GetInstance();
    g->player = &hunter;
    RenderPipeline* pipeline = RenderPipeline::GetInstance();
    pipeline->Initialize();
    ParticleSystem::GetInstance().Init();
    target_ = std::make_unique<OffscreenTarget>(width, height);
    if (!target_->complete()) {
      *why = "the off-screen target is incomplete";
      return false;
    }
    pipeline->targetFramebuffer = target_->framebuffer();
    // The game shows its menu before a hunt: the first frame makes the
    // render targets and the interface matrix that the overlays draw with.
    g->currentStage = kGameStageMenuMain;
    pipeline->Render();

    Terrain& t = *Terrain::GetInstance();
    t.SetMap("area1", 1);
    for (int stage = -1; stage <= 9; ++stage) {
      if (t.Load(stage) != 1.0f) {
        *why = "loading stage " + std::to_string(stage) + " failed";
        return false;
      }
    }
    ParticleSystem::GetInstance().Reset();
    g->currentStage = kGameStageGame;
    g_graphicsQuality = 1;
    g_gameTimeStep = kFrameTime;
    return true;
  }

  ~HuntScene() {
    Game* g = Game::GetInstance();
    if (g->player == &hunter) {
      Terrain::GetInstance()->ClaimAllRenderData();
      g->player = nullptr;
      g->currentStage = kGameStageMenuMain;
    }
    // What the hunt loaded into the context goes with it, as the game's end
    // releases it: the map's models and textures, the particles' texture,
    // every other texture, and the renderer's programs and targets.
    if (gl_ && gl_->ok()) {
      Terrain::GetInstance()->Release();
      ParticleSystem::GetInstance().Release();
      ModelManager::GetInstance().ReleaseAllModels();
      TextureManager::GetInstance()->ReleaseAllTextures();
      ReleaseRenderPrograms();
    }
  }

  // The hunter standing a little above the ground at cell (i, j), looking
  // along the heading alpha with the pitch beta.
  Math::Camera CameraAt(float i, float j, float alpha, float beta, float eye = 300) const {
    Math::Camera camera;
    const float x = (i + 0.5f) * 256, z = -(j + 0.5f) * 256;
    camera.position = {x, Terrain::GetInstance()->GetHeight(x, z) + eye, z};
    camera.alpha = alpha;
    camera.beta = beta;
    // The game's own field of view of the screen's shape.
    const float aspect = static_cast<float>(target_width()) / static_cast<float>(target_height());
    camera.fov = aspect < 1.5f ? Math::Vector2{75.0f, 75.0f / aspect} : Math::Vector2{50.0f * aspect, 50.0f};
    return camera;
  }

  // The hunt's per-frame steps, in the order of the game's update.
  void Prepare(const Math::Camera& camera) {
    hunter.m_camera = camera;
    RenderPipeline* pipeline = RenderPipeline::GetInstance();
    pipeline->camera = camera;
    pipeline->frustum = camera.GetFrustum(19456);
    Terrain& t = *Terrain::GetInstance();
    Weather_Update();
    t.UpdateClouds(g_gameTimeStep);
    t.PrepareWaterAndGround(camera, pipeline->frustum, g_gameTimeStep);
    t.PrepareObjects(camera, pipeline->frustum);
    t.PrepareGrass(camera, pipeline->frustum);
    ParticleSystem::GetInstance().Update(camera, pipeline->frustum);
  }

  void Draw() { RenderPipeline::GetInstance()->Render(); }

  void Frame(const Math::Camera& camera) {
    Prepare(camera);
    Draw();
  }

  // The frame's pixels, rows bottom first, four bytes a pixel.
  std::vector<std::uint8_t> Read() const { return target_->Read(); }
  SDL_Window* window() const { return gl_->window(); }
  int target_width() const { return static_cast<int>(VirtualScreenSize.x); }
  int target_height() const { return static_cast<int>(VirtualScreenSize.y); }

  Player hunter;
  samplepack::SampleMap map;

 private:
  std::unique_ptr<GlTestContext> gl_;
  std::unique_ptr<SampleData> data_;
  std::unique_ptr<OffscreenTarget> target_;
};

}  // namespace vktest
