#pragma once
// A profile of one game in a fresh user data folder, for the profile and
// save file tests: each starts as a run of its own, with no settings and
// the save file not read yet, and leaves no settings behind.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "Core/SettingsManager.h"
#include "Game/BalanceManager.h"
#include "Game/ProfileManager.h"
#include "Game/SaveGameManager.h"
#include "Port/App/GameTable.h"
#include "Port/System/Paths.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"

extern bool firstLaunch;

class ProfileFixture : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(GetParam());
    Port::SetUserDataPath(dir_.path());
    SettingsManager::GetInstance().ResetForTest();
    saves()->ResetForTest();
    BalanceManager_Init();
    // As at the start of a run: the (missing) save file is read before
    // anything may save.
    if (ReadsTheSaveFirst()) saves()->LoadGame();
    profile()->ResetProfile();
    firstLaunch = false;
  }
  void TearDown() override { SettingsManager::GetInstance().ResetForTest(); }
  virtual bool ReadsTheSaveFirst() const { return true; }

  int game() const { return GetParam(); }
  const ProfileGameRow& row() const { return GetProfileGameRow(GetParam()); }
  ProfileManager* profile() { return ProfileManager::GetInstance(); }
  SaveGameManager* saves() { return SaveGameManager::GetInstance(); }
  std::string savePath() const { return dir_ / "veldrakken.st"; }

  // A save written with a score of 900, and the same save with one byte of
  // its records changed, so that they fail their checks.
  std::pair<std::string, std::string> SavedAndDamaged() {
    profile()->playerProfile.score = 900;
    saves()->SaveGame();
    const std::string good = vktest::ReadFile(savePath());
    std::string badRecords = good;
    badRecords[52 + 8] ^= 1;
    return {good, badRecords};
  }

  // A profile with something in every field.
  void FillProfile() {
    PlayerProfile& p = profile()->playerProfile;
    p.score = 1234;
    p.arcadeScore = 77;
    p.arcadeWaves = 5;
    p.relocates = 3;
    p.resupplies = 4;
    p.arcadeTime = 12.5f;
    p.timePlayed = 120.0f;
    p.pathTraveled = 1234.56f;
    p.shotsMade = 40;
    p.shotsSucceed = 31;
    p.areasFlags = 0x15;
    p.dinosFlags = 0x80000003u;
    for (int i = 0; i < 3; ++i) {
      p.trophies[i] = {row().trophyRanks[i], i + 1, 2 * i, 100 + i, 1.0f + 0.25f * float(i), 30.5f + float(i)};
      profile()->trophyProfile.items[i].ctype = row().trophyRanks[i];
      profile()->trophyProfile.items[i].carried[2] = 99 + i;
    }
    profile()->trophyProfile.items[1].isLocked = 1;
    profile()->ItemStatus(kProfileArea, 2) = 1;
    profile()->ItemStatus(kProfileSpecies, 3) = 1;
    profile()->ItemStatus(kProfileWeapon, 7) = 1;
    profile()->ItemsFlags() = 0x5A5A;
    profile()->CountUnlockedItems();
  }

  vktest::TempDir dir_;
};
