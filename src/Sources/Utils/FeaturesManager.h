#pragma once
// The phone features reached through one manager: screenshots into the
// user's pictures, the photo gallery of the trophy room and the daily
// reward. FeaturesManagerAndroid hands them to the features and
// daily-reward bridge objects, which keep them in the user data folder.

#include <vector>

#include <boost/signals2/connection.hpp>

class FeaturesManager {
 public:
  // The FeaturesManagerAndroid, created on first use.
  static FeaturesManager* GetInstance();
  virtual ~FeaturesManager() = default;

  virtual void ShowGallery() = 0;
  virtual void HideGallery() = 0;
  // Stores an RGBA picture (rows top to bottom, size = width * height * 4)
  // among the user's screenshots; the caller keeps its buffer.
  virtual void SaveScreenshotToFile(const void* rgbaPixels, int width, int height, int byteCount) = 0;
  // Grants the daily reward when it is due today.
  virtual void CheckDailyReward() = 0;
  virtual void OnDailyRewardPopupClosed() = 0;
  // The gallery was closed: the in-hunt interface leaves its gallery state.
  virtual void OnGalleryClosed() = 0;
};

class FeaturesManagerAndroid : public FeaturesManager {
 public:
  FeaturesManagerAndroid();
  ~FeaturesManagerAndroid() override;

  void ShowGallery() override;
  void HideGallery() override;
  void SaveScreenshotToFile(const void* rgbaPixels, int width, int height, int byteCount) override;
  void CheckDailyReward() override;
  void OnDailyRewardPopupClosed() override;
  void OnGalleryClosed() override;

 private:
  std::vector<boost::signals2::connection> connections_;
};
