/*
 * Connects the game's achievements and sign-in to the game-services bridge. ShowAchievements may
 * have to sign in first; pendingShow_ then remembers the wish until the signInFinished signal
 * brings OnSignedIn, which calls it again. The unlocked_ table is filled from the platform's own
 * report and keeps UnlockAchievement from sending what is already unlocked.
 */
#include <utility>

#include "Core/LocalizationManager.h"
#include "Core/Log.h"
#include "Game/Menu/Menu.h"
#include "Port/Bridge/BridgeServices.h"
#include "Utils/GameServicesManager.h"
#include "Utils/NetworkStateManager.h"

using Bridge = com_brenk_fernchase_managers::GameServicesManager;
using com_brenk_fernchase_managers::AchievementData;

GameServicesManager* GameServicesManager::GetInstance() {
  static GameServicesManager* instance = new GameServicesManagerAndroid();  // lives as long as the program
  return instance;
}

GameServicesManagerAndroid::GameServicesManagerAndroid() {
  Bridge* bridge = Bridge::Get();
  if (bridge == nullptr) return;
  // A sign-in request from the bridge takes the ShowAchievements path, so the achievements follow
  // once the sign-in succeeds.
  connections_.push_back(bridge->signInRequested.connect([this] { ShowAchievements(); }));
  connections_.push_back(bridge->AchievementsDataLoaded.connect(
      [this](std::vector<AchievementData> list) { GameServicesManager_OnAchievementsDataLoaded(std::move(list)); }));
  connections_.push_back(bridge->signInFinished.connect([this](bool success) { OnSignedIn(success); }));
}

GameServicesManagerAndroid::~GameServicesManagerAndroid() {
  for (boost::signals2::connection& connection : connections_) connection.disconnect();
}

void GameServicesManagerAndroid::Initialize() {
  Bridge* bridge = Bridge::Get();
  // The bridge is initialised before Activate starts it. Calling this again repeats the
  // initialisation, but not the start while active_ is set.
  if (bridge) bridge->Initialize();
  Activate();
}

void GameServicesManagerAndroid::Activate() {
  // Keeps Start and Stop paired: repeated calls in the same state do not reach the bridge.
  if (active_) return;
  if (Bridge* bridge = Bridge::Get()) bridge->Start();
  active_ = true;
}

void GameServicesManagerAndroid::Deactivate() {
  if (!active_) return;
  if (Bridge* bridge = Bridge::Get()) bridge->Stop();
  active_ = false;
}

void GameServicesManagerAndroid::ShowAchievements() {
  if (!NetworkStateManager::GetInstance()->IsConnected()) {
    Menu::GetInstance()->PushNotification(LocalizationManager::GetInstance().get("STR_OFFLINE"));
    return;
  }
  Bridge* bridge = Bridge::Get();
  if (bridge == nullptr) return;
  if (bridge->IsSignedIn()) {
    pendingShow_ = false;
    bridge->ShowAchievements();
    return;
  }
  // Set before the sign-in begins, so that even an answer raised from within that call finds it.
  pendingShow_ = true;
  bridge->beginUserInitiatedSignIn();
}

void GameServicesManagerAndroid::OnSignedIn(bool success) {
  if (!success) {
    pendingShow_ = false;
    return;
  }
  // Runs the whole path again, with the network and sign-in checks; the flag is cleared there,
  // just before the screen is shown.
  if (pendingShow_) ShowAchievements();
}

void GameServicesManagerAndroid::SignIn() {
  // A plain sign-in must not open the achievements, so an earlier wish to see them is dropped.
  pendingShow_ = false;
  if (Bridge* bridge = Bridge::Get()) bridge->beginUserInitiatedSignIn();
}

void GameServicesManagerAndroid::UnlockAchievement(int index) {
  if (IsAchievementUnlocked(index)) {
    LOG_D("Achievement %d is already unlocked", index);
    return;
  }
  if (Bridge* bridge = Bridge::Get()) bridge->unlockAchievement(index);
}

// An index outside the table, or any index before the first report, counts as not unlocked.
bool GameServicesManagerAndroid::IsAchievementUnlocked(int index) {
  return index >= 0 && static_cast<std::size_t>(index) < unlocked_.size() && unlocked_[static_cast<std::size_t>(index)];
}

bool GameServicesManagerAndroid::IsSignedIn() {
  Bridge* bridge = Bridge::Get();
  return bridge && bridge->IsSignedIn();
}

void GameServicesManagerAndroid::GameServicesManager_OnAchievementsDataLoaded(std::vector<AchievementData> list) {
  // Each report replaces the table, sized by the number of records: with three records the indices
  // 0 to 2 are valid and a 3 is logged and skipped. Entries that no record names stay false.
  unlocked_.assign(list.size(), false);
  for (const AchievementData& record : list) {
    if (record.index < 0 || static_cast<std::size_t>(record.index) >= unlocked_.size()) {
      LOG_E("Invalid achievmeent idx: %d", record.index);
      continue;
    }
    // State 0 means unlocked here. If an index comes twice, the later record wins.
    unlocked_[static_cast<std::size_t>(record.index)] = record.state == 0;
  }
}
