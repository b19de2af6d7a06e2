#pragma once
// Achievements and sign-in of the phone services. The manager keeps the
// set of achievements that the platform last reported as unlocked; an
// unlock request for one of them is only logged, any other goes to the
// game-services bridge.

#include <vector>

#include <boost/signals2/connection.hpp>

class GameServicesActionListener;
class AppCore;

namespace com_brenk_fernchase_managers {
struct AchievementData;
}

class GameServicesManager {
 public:
  // The GameServicesManagerAndroid, created on first use.
  static GameServicesManager* GetInstance();
  virtual ~GameServicesManager() = default;

  virtual void Initialize() = 0;
  // Offline: the "STR_OFFLINE" notification; signed in: the platform's
  // screen; otherwise a sign-in that shows it when it succeeds.
  virtual void ShowAchievements() = 0;
  virtual void UnlockAchievement(int index) = 0;
  virtual bool IsAchievementUnlocked(int index) = 0;
  virtual bool IsSignedIn() = 0;
  virtual void SignIn() = 0;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;

  bool IsActive() const { return active_; }

 protected:
  GameServicesActionListener* listener_ = nullptr;  // not owned
  bool active_ = false;
};

class GameServicesManagerAndroid : public GameServicesManager {
 public:
  GameServicesManagerAndroid();
  ~GameServicesManagerAndroid() override;

  void Initialize() override;
  void ShowAchievements() override;
  void UnlockAchievement(int index) override;
  bool IsAchievementUnlocked(int index) override;
  bool IsSignedIn() override;
  void SignIn() override;
  void Activate() override;
  void Deactivate() override;

  // Stores the listener of the game services' actions.
  void SetAppCore(GameServicesActionListener* listener) { listener_ = listener; }
  void GameServicesManager_OnAchievementsDataLoaded(std::vector<com_brenk_fernchase_managers::AchievementData> list);
  void OnSignedIn(bool success);

  bool IsShowPending() const { return pendingShow_; }

 private:
  std::vector<bool> unlocked_;
  std::vector<boost::signals2::connection> connections_;
  bool pendingShow_ = false;
};
