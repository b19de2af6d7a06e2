#pragma once
// The cloud manager of the phone services: it hands the profile's progress
// to the cloud bridge and takes cloud progress back.

class CloudManager {
 public:
  static CloudManager* GetInstance();
  virtual ~CloudManager() = default;
  // Asks the cloud to store the profile's progress.
  void SaveProgress();
};
