#pragma once
// The desktop's side of the phone's service managers (cloud saves,
// achievements and sign-in, network state, gallery, tutorials, web links,
// loading overlay, crash reports, ads). Each object does the small part of
// the work that makes sense here or nothing at all. Answers that the phone
// gave later are posted to the main-thread queue and raised from there, in
// a later frame, and only while the object still exists.

#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Port/Bridge/BridgeSignals.h"

// One object per class and build under a static owning pointer: Create
// stores a fresh object and deletes the one before, Destroy deletes and
// clears, Get answers the stored object or null.
template <class T>
class BridgeObject {
 public:
  static void Create() {
    std::unique_ptr<T> old = std::exchange(Owner(), std::unique_ptr<T>(new T()));
    old.reset();
  }
  static void Destroy() { std::unique_ptr<T> old = std::move(Owner()); }
  static T* Get() { return Owner().get(); }

 private:
  static std::unique_ptr<T>& Owner() {
    static std::unique_ptr<T> owner;
    return owner;
  }
};

class CrashLogBridge : public BridgeObject<CrashLogBridge> {
 public:
  void Log(int priority, const char* tag, const char* text);
  // A "NonFatal" error line with the five values.
  void RecordNonFatal(const char* function, const char* prettyFunction, const char* sourceFile, int line,
                      const char* text);
  void SetCustomKey(const char* key, const char* value);
};

class SpareBridge : public BridgeObject<SpareBridge> {};

class HelpBridge : public BridgeObject<HelpBridge> {
 public:
  void ShowTutorial();
  void SetTutorialGroup(const char* group);
  void HideTutorial();
};

class WebViewBridge : public BridgeObject<WebViewBridge> {
 public:
  // Logs the link and opens it in the system browser only when it begins
  // with "http://" or "https://" (exactly so; the flag is not read).
  void Open(const char* link, bool flag);
  void ShowToast(const char* text);
};

class LoadingViewBridge : public BridgeObject<LoadingViewBridge> {
 public:
  void Show();
  void Hide();
};

// The device language is read from the environment by the localisation.
class LanguageBridge : public BridgeObject<LanguageBridge> {};

// The daily reward is due once per local calendar day; the day of the last
// one is kept in the user data folder's "daily_reward" file as
// "YYYY-MM-DD".
class DailyRewardBridge : public BridgeObject<DailyRewardBridge> {
 public:
  // Due today: then today's key is stored first. A key that cannot be
  // stored is reported and the reward is not due, so that it is not
  // handed out again at every check.
  bool IsDailyRewardAvailable() const;
  // The same for the local date of the given time.
  bool IsDailyRewardAvailableAt(std::time_t now) const;
  static std::string FilePath();
};

class ApplovinManager : public BridgeObject<ApplovinManager> {
 public:
  using Text = const std::string_view&;

  BridgeSignal<void(bool)> InitializationFinished;
  BridgeSignal<void(bool)> ShowCMPForExistingUsersFinished;
  // Interstitials.
  BridgeSignal<void(Text, Text)> InterstitialLoaded;
  BridgeSignal<void()> InterstitialLoadFailed;
  BridgeSignal<void(Text, Text, Text)> InterstitialDisplayed;
  BridgeSignal<void(Text, Text, Text)> InterstitialDisplayFailed;
  BridgeSignal<void(Text, Text, Text)> InterstitialClicked;
  BridgeSignal<void(Text, Text, Text)> InterstitialHidden;
  // Rewarded videos.
  BridgeSignal<void(Text, Text)> RewardedLoaded;
  BridgeSignal<void()> RewardedLoadFailed;
  BridgeSignal<void(Text, Text, Text)> RewardedDisplayed;
  BridgeSignal<void(Text, Text, Text)> RewardedDisplayFailed;
  BridgeSignal<void(Text, Text, Text, int, Text)> UserRewarded;
  BridgeSignal<void(Text, Text, Text)> RewardedHidden;

  // Nothing is started: false, so the ads manager goes on at once.
  bool InitializeSdk(bool hasUserConsent, bool ageRestricted);
  void LoadInterstitial(int);
  void LoadRewardedVideo(int);
  void ShowInterstitial(const char* placement);
  void ShowRewardedVideo(const char* placement);
  void SetHasUserConsent(bool);
  void SetIsAgeRestrictedUser(bool);
  void ShowCMPForExistingUsers();
  bool CanShowCMPForExistingUsers() const { return false; }
  bool IsInterstitialReady() const { return false; }
  bool IsRewardedVideoReady() const { return false; }
};

namespace com_brenk_fernchase_managers {

struct AchievementData {
  int index;
  int value;  // not read
  int state;  // 0 unlocked
};

class GameServicesManager : public BridgeObject<GameServicesManager> {
 public:
  BridgeSignal<void()> signInRequested;
  BridgeSignal<void(std::vector<AchievementData>)> AchievementsDataLoaded;
  BridgeSignal<void(bool)> signInFinished;

  void Initialize();
  void Start();
  void Stop();
  void ShowAchievements();
  // Posts signInFinished(false).
  void beginUserInitiatedSignIn();
  void unlockAchievement(int id);
  bool IsSignedIn() const { return false; }
};

class GamesCloudManager : public BridgeObject<GamesCloudManager> {
 public:
  BridgeSignal<void(std::string_view)> SignalLoadSnapshot;
  BridgeSignal<void(int)> SignalLoadSnapshotFailed;
  BridgeSignal<void()> SignalSaveSnapshot;
  BridgeSignal<void(int)> SignalSaveSnapshotFailed;

  static constexpr int kSnapshotNotFound = 4000;

  // Posts SignalLoadSnapshotFailed(4000): there is no cloud here.
  void loadSavedGame();
  // Stores nothing and posts SignalSaveSnapshot.
  void saveGame(const char* snapshot, const char* description, int playedTime);
};

class DifferentFeaturesManager : public BridgeObject<DifferentFeaturesManager> {
 public:
  BridgeSignal<void()> galleryClosed;

  // Opens the user data folder's "screenshots" folder with the system (only
  // logs it in scripted test runs) and posts galleryClosed.
  void showGallery();
  // Writes the RGBA pixels (rows top first) as "screenshots/<stem>.bmp",
  // stem being the name up to its last "."; nothing when size is short.
  void SaveScreenshot(int width, int height, const void* pixels, unsigned size, const char* name);
  static std::string ScreenshotsFolder();
  void HideGallery();
  void DailyRewardPopupClosed();
  void Unused();
};

class NetworkStateManager {
 public:
  enum DeviceConnectionState : int { NotConnected = 0, Connected = 1 };

  BridgeSignal<void(DeviceConnectionState)> connectionStateChanged;

  // A fresh object replaces the stored one and posts its first state
  // (connected) at once.
  static void Create();
  static void Destroy();
  static NetworkStateManager* Get();
  void Init();
};

}  // namespace com_brenk_fernchase_managers
