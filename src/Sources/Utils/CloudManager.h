#pragma once
// The cloud manager of the phone services: it hands the profile's progress
// to the cloud bridge and takes cloud progress back.

#include <functional>

class CloudManager {
 public:
  static CloudManager* GetInstance();
  virtual ~CloudManager() = default;
  // Asks the cloud to store the profile's progress.
  void SaveProgress();
  // The callback run when cloud data has been loaded.
  void SetLoadedCallback(std::function<void()> callback);
  // Asks the cloud for its data (not while busy).
  void LoadFromCloud();
  // Applies held cloud text to the profile; the result goes to the callback.
  void OnProgressLoaded(std::function<void(bool)> completion);
};
