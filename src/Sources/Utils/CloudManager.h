#pragma once
// The cloud copy of the player's progress: one snapshot, the profile's
// progress document. At start the stored snapshot is asked for; one that
// arrives and is better than the local profile replaces it when the
// player is on the main or the More screen. The desktop's cloud bridge
// stores nothing and never has a snapshot.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "Core/JsonBox.h"

class CloudManager {
 public:
  // The CloudManagerAndroid, created on first use.
  static CloudManager* GetInstance();
  virtual ~CloudManager() = default;

  // Run when a snapshot has arrived; replaces any earlier callback.
  virtual void SetNewDataCallback(std::function<void()> callback) = 0;
  // Uploads a snapshot of the current profile (dropped while a request is out).
  virtual void SaveProgress() = 0;
  // Asks for the stored snapshot (dropped while a request is out).
  virtual void LoadProgress() = 0;
  // Applies the pending snapshot when it is better than the profile; the
  // completion is called only when the profile was tried.
  virtual void ApplyNewData(std::function<void(bool)> completion) = 0;

  // False, with a warning, for an empty text and for anything but an
  // object with at least one member.
  static bool cloudDataStringToJSON(const std::string_view& text, JsonBox::Value& value);
  // The profile takes the progress when it is better; then the game is saved.
  static bool ApplyProgress(JsonBox::Value& value);
};

class CloudManagerAndroid : public CloudManager {
 public:
  CloudManagerAndroid();
  ~CloudManagerAndroid() override;

  void SetNewDataCallback(std::function<void()> callback) override { newData_ = std::move(callback); }
  void SaveProgress() override;
  void LoadProgress() override;
  void ApplyNewData(std::function<void(bool)> completion) override;

  void GamesCloudManager_OnSignalSnapshotLoaded(const std::string_view& data);
  void GamesCloudManager_OnSignalLoadSnapshotFailed(int status);
  void GamesCloudManager_OnSignalSnapshotSaved();
  void GamesCloudManager_OnSignalSaveSnapshotFailed(int status);

  bool IsBusy() const { return busy_; }
  const std::string& PendingData() const { return pending_; }

 private:
  std::vector<boost::signals2::connection> connections_;
  std::function<void()> newData_;
  std::string pending_;
  bool busy_ = false;
};
