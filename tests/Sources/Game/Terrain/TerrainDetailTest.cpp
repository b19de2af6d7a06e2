/*
 * Puts integer, bool and float values into one settings entry and checks the terrain level read
 * back after each, so the check without a setting has to come first.
 */
#include <gtest/gtest.h>

#include "Core/SettingsManager.h"
#include "Game/Terrain/Terrain.h"

TEST(TerrainDetail, LevelFromTheGraphicsPreset) {
  const Terrain& terrain = Terrain::GetInstance();
  SettingsManager& settings = SettingsManager::GetInstance();
  EXPECT_EQ(terrain.GetDetailLevel(), 3) << "no setting";
  struct Case {
    int preset, level;
  } cases[] = {{0, 0}, {1, 3}, {2, 3}, {3, 2}, {-1, 2}, {100, 2}};
  for (const Case& c : cases) {
    settings.SetInt("graphics_preset", c.preset);
    EXPECT_EQ(terrain.GetDetailLevel(), c.level) << c.preset;
  }
  settings.SetBool("graphics_preset", false);
  EXPECT_EQ(terrain.GetDetailLevel(), 0);
  settings.SetBool("graphics_preset", true);
  EXPECT_EQ(terrain.GetDetailLevel(), 3);
  // Cut to 2 this gives level 3; rounded to 3 it would give 2.
  settings.SetFloat("graphics_preset", 2.9f);
  EXPECT_EQ(terrain.GetDetailLevel(), 3);
}
