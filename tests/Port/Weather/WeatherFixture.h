#pragma once
// A hunt in progress on a map whose values the tests set by hand (no map
// file, no GL): a map load of its own, the hunter stands at the origin, the
// data layer's journal is empty, the weather is off. The application object
// exists, so that the journal's undo writes the values back.
#include <gtest/gtest.h>

#include <cstring>

#include "Core/AppCore.h"
#include "Core/Application.h"
#include "Core/ParticleSystem.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Data/Data.h"
#include "Port/App/GameTable.h"
#include "Port/Weather/Weather.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"

namespace weathertest {

class WeatherMap : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(GetParam());
    Application::Create();
    Data::CountMapLoad();
    Game* g = Game::GetInstance();
    g->player = &hunter;
    g->currentStage = kGameStageGame;
    Terrain& t = *Terrain::GetInstance();
    t.m_fogStart = 3000;
    t.m_fogEnd = 9000;
    const float sky[3] = {0.5f, 0.6f, 0.8f}, sun[3] = {0.9f, 0.85f, 0.7f}, shadow[3] = {0.3f, 0.3f, 0.35f};
    const float plane[4] = {0.7f, 0.75f, 0.9f, 0.6f};
    std::memcpy(t.m_skyColor, sky, sizeof sky);
    std::memcpy(t.m_sunColor, sun, sizeof sun);
    std::memcpy(t.m_shadowsColor, shadow, sizeof shadow);
    std::memcpy(t.m_skyPlaneColor, plane, sizeof plane);
    t.m_cloudsSpeedScale = 1;
    t.m_useSkySphere = true;
    t.BuildShadeTable();
    ParticleSystem::GetInstance().m_snowDensity = 0;
    g_gamePaused = false;
    g_gameTimeStep = 0.25f;
    g_frameTime = 0.25f;
  }

  void TearDown() override {
    Data::UndoAll();
    Weather_Reset(true);
    Application::Destroy();
    Game* g = Game::GetInstance();
    g->player = nullptr;
    g->currentStage = kGameStageMenuMain;
  }

  bool SecondGame() const { return GetParam() == 1; }

  // The weather on, then channel i set at once (or faded over seconds).
  static void Set(int i, float value, float seconds = 0) {
    float values[kWeatherChannels] = {};
    bool mask[kWeatherChannels] = {};
    values[i] = value;
    mask[i] = true;
    Weather_SetChannels(values, mask, seconds, nullptr);
  }

  static void SetPreset(const char* name, float seconds) {
    float values[kWeatherChannels];
    Weather_ApplyPreset(Weather_FindPreset(name), values);
    bool mask[kWeatherChannels];
    for (bool& m : mask) m = true;
    Weather_SetChannels(values, mask, seconds, name);
  }

  Player hunter;
};

}  // namespace weathertest
