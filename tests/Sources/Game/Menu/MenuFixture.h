#pragma once
// A GL context with the first game's sample data, the menu's sprites and
// fonts loaded, and the quads the interface queued since the last reset.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/Sprites.h"
#include "Core/UIRenderer.h"
#include "Game/Game.h"
#include "Support/GlTestContext.h"

namespace vktest {

class MenuDrawFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = std::make_unique<GlTestContext>("es");
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<SampleData>(0);
    ASSERT_TRUE(data_->initialised());
    VirtualScreenSize = {480, 320};
    VirtualScreenCenterX = 240;
    VirtualScreenCenterY = 160;
    Sprites_Reset();
    for (const char* file : {"sprites_backgrounds.cfg", "sprites_buttons.cfg", "sprites_game_gui.cfg", "sprites_menu.cfg"})
      Sprites_AddSpritesFromFile(file);
    for (const char* font : {"ofs13", "ofs15"}) FontManager::GetInstance()->AddFont(font);
    UIRenderer_Init();
    savedFrameTime_ = g_frameTime;
  }
  void TearDown() override {
    g_frameTime = savedFrameTime_;
    FontManager::GetInstance()->RemoveAllFonts();
    UIRenderer_Init();
  }

  struct Quad {
    float left, right, bottom, top;
    float u0, u1;  // texture coordinates of the lower-left and lower-right corners
    color::rgba<unsigned char> colour;
    int layer;
  };
  static std::vector<Quad> Queued(int layer = -1) {
    std::vector<Quad> quads;
    for (int b = 0; b < UIBatchCount; ++b) {
      if (layer != -1 && UIBatches[b].layer != layer) continue;
      for (int q = 0; q < UIBatches[b].quadCount; ++q) {
        const int first = UIBatches[b].firstQuad + q;
        const float* p = UIQuadPositions + first * 8;
        const float* t = UIQuadTexCoords + first * 8;
        quads.push_back({std::fmin(p[0], p[4]), std::fmax(p[0], p[4]), std::fmin(p[1], p[5]), std::fmax(p[1], p[5]),
                         t[0], t[2], UIQuadColors[first * 4], UIBatches[b].layer});
      }
    }
    return quads;
  }

 private:
  std::unique_ptr<GlTestContext> gl_;
  std::unique_ptr<SampleData> data_;
  float savedFrameTime_ = 0;
};

}  // namespace vktest
