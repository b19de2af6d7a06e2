#pragma once
// Achievements and sign-in of the phone services.

class GameServicesActionListener;

class GameServicesManager {
 public:
  // The GameServicesManagerAndroid, created on first use.
  static GameServicesManager* GetInstance();
  virtual ~GameServicesManager() = default;
  // Calls the bridge's start call-outs (the second only the first time).
  virtual void Start() = 0;
  virtual void UnlockAchievement(int id) = 0;
};

class GameServicesManagerAndroid : public GameServicesManager {
 public:
  // Stores the listener of the game services' actions.
  void SetAppCore(GameServicesActionListener* listener);
};
