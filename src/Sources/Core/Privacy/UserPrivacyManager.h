#pragma once
// The player's decisions on the game's privacy policies, per policy and per
// version of it. The policies come from the game data's
// user_privacy_config.json; the decisions live in the user data folder's
// user_privacy_settings.json (with its ".tmp" and ".bak" siblings), read
// once at creation and written after every change.

#include <map>
#include <string>
#include <vector>

class IUserPrivacyDelegate;

class IUserPrivacyManager {
 public:
  enum UserDecision : int {
    Undecided = 0,
    Accepted = 1,
    Declined = -1,
    // Only given out: no decision for the current version, an older one
    // was accepted.
    AcceptedEarlierVersion = -2,
  };

  IUserPrivacyManager() = default;
  IUserPrivacyManager(const IUserPrivacyManager&) = delete;
  IUserPrivacyManager& operator=(const IUserPrivacyManager&) = delete;

  virtual UserDecision GetPolicyUserDecisionState(const char* policy) const = 0;
  virtual void SetPolicyUserDecisionState(const char* policy, UserDecision decision) = 0;
  // Replaces text with the document's bytes; false (text untouched) when
  // the policy, the document or its file is missing.
  virtual bool GetPolicyDocument(const char* policy, const char* document, std::string& text) const = 0;
  // Appends, also when already listed.
  virtual void AddDelegate(IUserPrivacyDelegate* delegate) = 0;
  // Removes every occurrence.
  virtual void RemoveDelegate(IUserPrivacyDelegate* delegate) = 0;
  virtual ~IUserPrivacyManager() = default;
};

class IUserPrivacyDelegate {
 public:
  IUserPrivacyDelegate() = default;
  IUserPrivacyDelegate(const IUserPrivacyDelegate&) = delete;
  IUserPrivacyDelegate& operator=(const IUserPrivacyDelegate&) = delete;
  // Told after each recorded change, with the caller's policy name.
  virtual void OnPolicyUserDecisionChanged(const char* policy, IUserPrivacyManager::UserDecision decision) = 0;

 protected:
  ~IUserPrivacyDelegate() = default;
};

class UserPrivacyManager : public IUserPrivacyManager {
 public:
  struct PolicyMetaInfo {
    std::string version;
    std::map<std::string, std::string> documents;  // document name -> game-data file
  };

  // The program's one manager, created (and both files read) on first use.
  static UserPrivacyManager* GetInstance();

  // Reads the config and then the settings file. The program uses the
  // instance above; the tests make their own.
  UserPrivacyManager();

  UserDecision GetPolicyUserDecisionState(const char* policy) const override;
  void SetPolicyUserDecisionState(const char* policy, UserDecision decision) override;
  bool GetPolicyDocument(const char* policy, const char* document, std::string& text) const override;
  void AddDelegate(IUserPrivacyDelegate* delegate) override;
  void RemoveDelegate(IUserPrivacyDelegate* delegate) override;

  // The settings file and its siblings.
  static std::string SettingsPath();

 private:
  void LoadMetaConfigFile();
  void LoadSettingsFile();
  void SaveSettingsFile();

  std::map<std::string, PolicyMetaInfo> policies_;
  std::map<std::string, std::map<std::string, int>> decisions_;
  std::vector<IUserPrivacyDelegate*> delegates_;
};
