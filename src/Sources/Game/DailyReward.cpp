// The daily reward as the game hands it out.
#include "Game/Game.h"
#include "Game/ProfileManager.h"
#include "Game/SaveGameManager.h"
#include "Port/GameTable.h"
#include "Utils/AnalyticsEventTracker.h"

void Game::GrantDailyReward() {
  if (Port::GetCurrentGame() != 0) return;  // the second game records the day and grants nothing
  PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  ++profile.resupplies;
  ++profile.relocates;
  SaveGameManager::GetInstance()->SaveGame();
  AnalyticsEventTracker::GetInstance()->AddResourceGain("resupplies", 1.0f, "other", "dailyReward");
  AnalyticsEventTracker::GetInstance()->AddResourceGain("relocations", 1.0f, "other", "dailyReward");
}
