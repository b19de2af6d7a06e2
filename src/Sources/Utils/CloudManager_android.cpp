/*
 * Moves the player's progress between the local profile and the cloud snapshot through the
 * games-cloud bridge. LoadProgress and SaveProgress send requests, and the results come back as
 * bridge signals; busy_ lets one request run at a time. A loaded snapshot is only parked in
 * pending_ and announced through newData_. ApplyNewData later parses it, asks the profile whether
 * it may be loaded, then applies it and saves the game. Starting a save or failing a load throws
 * the parked text away.
 */
#include <cstdio>
#include <string>
#include <utility>

#include "Core/LocalizationManager.h"
#include "Core/Log.h"
#include "Game/Menu/Menu.h"
#include "Game/ProfileManager.h"
#include "Game/SaveGameManager.h"
#include "Port/Bridge/BridgeServices.h"
#include "Utils/CloudManager.h"
#include "Utils/LoadingViewManager.h"

using Bridge = com_brenk_fernchase_managers::GamesCloudManager;

CloudManager* CloudManager::GetInstance() {
  static CloudManager* instance = new CloudManagerAndroid();  // lives as long as the program
  return instance;
}

// True only for a JSON object with at least one member: "{}" and "[1]" both give false, with
// different log lines. Except for empty text, value is overwritten even when the result is false.
bool CloudManager::cloudDataStringToJSON(const std::string_view& text, JsonBox::Value& value) {
  if (text.empty()) {
    LOG_W("Empty Cloud Data, ignored.");
    return false;
  }
  value.loadFromString(std::string(text));
  if (value.isObject() && !value.getObject().empty()) return true;
  if (value.isObject())
    LOG_W("Empty Cloud Data JSON object, ignored.");
  else
    LOG_W("Cloud Data is not a JSON object, ignored.");
  return false;
}

// The save comes after the profile has accepted the progress, so refused data never reaches the
// local save. The result tells whether the progress was taken; a profile that is not valid only
// loses the notification.
bool CloudManager::ApplyProgress(JsonBox::Value& value) {
  ProfileManager* profile = ProfileManager::GetInstance();
  if (!profile->trySetProgress(value)) return false;
  SaveGameManager::GetInstance()->SaveGame();
  if (profile->profileValid)
    Menu::GetInstance()->PushNotification(LocalizationManager::GetInstance().get("STR_PROGRESS_SYNCHRONIZED"));
  return true;
}

CloudManagerAndroid::CloudManagerAndroid() {
  connections_.reserve(4);
  Bridge* bridge = Bridge::Get();
  if (bridge == nullptr) return;
  // The slots capture this, and a boost connection does not disconnect when its object goes away,
  // so each one is kept for the destructor to cut.
  connections_.push_back(bridge->SignalLoadSnapshot.connect(
      [this](std::string_view data) { GamesCloudManager_OnSignalSnapshotLoaded(data); }));
  connections_.push_back(bridge->SignalLoadSnapshotFailed.connect(
      [this](int status) { GamesCloudManager_OnSignalLoadSnapshotFailed(status); }));
  connections_.push_back(bridge->SignalSaveSnapshot.connect([this] { GamesCloudManager_OnSignalSnapshotSaved(); }));
  connections_.push_back(bridge->SignalSaveSnapshotFailed.connect(
      [this](int status) { GamesCloudManager_OnSignalSaveSnapshotFailed(status); }));
}

CloudManagerAndroid::~CloudManagerAndroid() {
  for (boost::signals2::connection& connection : connections_) connection.disconnect();
}

void CloudManagerAndroid::LoadProgress() {
  // A request made while another is under way is dropped, not queued. The four signal handlers
  // clear the flag again.
  if (busy_) return;
  busy_ = true;
  LoadingViewManager::GetInstance()->ShowCloudLoadIndicator();
  if (Bridge* bridge = Bridge::Get()) bridge->loadSavedGame();
}

void CloudManagerAndroid::SaveProgress() {
  if (busy_) return;
  busy_ = true;
  ProfileManager* profile = ProfileManager::GetInstance();
  // Room enough: two 32-bit numbers of at most 11 characters and the 18 of fixed text make 40,
  // plus the closing zero.
  char description[64];
  std::snprintf(description, sizeof description, "Credits: %d, Goods: %d", profile->playerProfile.score,
                profile->ItemsUnlocked());
  const int timePlayed = static_cast<int>(profile->playerProfile.timePlayed);
  LoadingViewManager::GetInstance()->ShowCloudSaveIndicator();
  pending_.clear();  // the local profile has just been saved
  // Kept in a local so that the pointer from c_str() stays valid for the whole bridge call; it is
  // gone once this method returns.
  const std::string snapshot = profile->getProgressJson();
  if (Bridge* bridge = Bridge::Get()) bridge->saveGame(snapshot.c_str(), description, timePlayed);
}

// Takes the parked snapshot, so a second call finds nothing until another load succeeds. The
// completion hears the result of ApplyProgress; with no data, unusable data or data the profile
// declines, the method returns before that.
void CloudManagerAndroid::ApplyNewData(std::function<void(bool)> completion) {
  if (pending_.empty()) return;
  const std::string text = std::move(pending_);
  // A moved-from string has an unspecified value, so it is emptied explicitly for the check above
  // to hold next time.
  pending_.clear();
  JsonBox::Value value;
  if (!cloudDataStringToJSON(text, value)) return;
  if (!ProfileManager::GetInstance()->checkIfProgressDataCanBeLoaded(value)) return;
  LoadingViewManager::GetInstance()->ShowCloudLoadIndicator();
  const bool applied = ApplyProgress(value);
  LoadingViewManager::GetInstance()->HideCloudIndicators();
  if (completion) completion(applied);
}

void CloudManagerAndroid::GamesCloudManager_OnSignalSnapshotLoaded(const std::string_view& data) {
  busy_ = false;
  // Copies the bytes by length, because the view does not own them and need not end in a zero.
  pending_.assign(data.data(), data.size());
  LoadingViewManager::GetInstance()->HideCloudIndicators();
  // Called last, when busy_ is clear and the text is parked, so the callback may itself call
  // ApplyNewData or start a new request.
  if (newData_) newData_();
}

namespace {
// No snapshot is what a first start, or a machine with no cloud, meets: the
// line (which names the function it is written from) reads as none of the
// failures.
void SayNoSnapshotYet() { LOG_I("No progress saved in the cloud yet (no snapshot): nothing to load."); }
}  // namespace

void CloudManagerAndroid::GamesCloudManager_OnSignalLoadSnapshotFailed(int status) {
  busy_ = false;
  LoadingViewManager::GetInstance()->HideCloudIndicators();
  // The status only picks the log line; what happens to the state is the same for all of them.
  switch (status) {
    case 1: LOG_I("Failed to read data from cloud. Internal error."); break;
    case 2: LOG_I("Failed to load data from cloud, client reconnect required."); break;
    case 4000: SayNoSnapshotYet(); break;
    case 4002: LOG_I("Failed to load data from cloud. Reason: contents not available."); break;
    default: LOG_I("Failed to read data from cloud. Unexpected status: %d.", status); break;
  }
  pending_.clear();
}

void CloudManagerAndroid::GamesCloudManager_OnSignalSnapshotSaved() {
  busy_ = false;
  LoadingViewManager::GetInstance()->HideCloudIndicators();
}

void CloudManagerAndroid::GamesCloudManager_OnSignalSaveSnapshotFailed(int status) {
  busy_ = false;
  LoadingViewManager::GetInstance()->HideCloudIndicators();
  switch (status) {
    case 1: LOG_I("Failed to write data to cloud, while user is offline"); break;
    case 2: LOG_I("Failed to write data to cloud, client reconnect required."); break;
    default: LOG_I("Failed to write data to cloud. Unexpected status: %d.", status); break;
  }
}
