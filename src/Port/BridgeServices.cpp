/*
 * Answers the game's service calls on the desktop, mostly by doing nothing or writing a log line.
 * Where the game expects a later answer, the method queues a task with Port::RunOnMainThread, and
 * that task raises the signal. The tasks capture no object: each asks Get() when it runs, so an
 * answer is dropped after Destroy and goes to the new object after a second Create.
 */
#include "Port/BridgeServices.h"

#include <cstring>

#include "Core/Log.h"
#include "Port/MainThreadTasks.h"
#include "Port/Paths.h"

void CrashLogBridge::Log(int, const char*, const char*) {}

void CrashLogBridge::RecordNonFatal(const char* function, const char* prettyFunction, const char* sourceFile,
                                    int line, const char* text) {
  // A null pointer must not reach "%s", so each missing text prints as empty and the other values
  // keep their order.
  __android_log_print(LOG_PRIORITY_ERROR, "NonFatal", "%s %s %s %d %s", function ? function : "",
                      prettyFunction ? prettyFunction : "", sourceFile ? sourceFile : "", line, text ? text : "");
}

void CrashLogBridge::SetCustomKey(const char*, const char*) {}

void HelpBridge::ShowTutorial() { __android_log_print(LOG_PRIORITY_INFO, "Help", "showTutorial (not available)"); }

void HelpBridge::SetTutorialGroup(const char* group) {
  __android_log_print(LOG_PRIORITY_INFO, "Help", "tutorial group %s", group ? group : "");
}

void HelpBridge::HideTutorial() {}

void WebViewBridge::Open(const char* link, bool) {
  __android_log_print(LOG_PRIORITY_INFO, "WebView", "%s", link ? link : "(null)");
  // The null link has been logged by now; it must not go on to strncmp.
  if (!link) return;
  if (!std::strncmp(link, "http://", 7) || !std::strncmp(link, "https://", 8)) Port::OpenUrl(link);
}

void WebViewBridge::ShowToast(const char* text) {
  __android_log_print(LOG_PRIORITY_INFO, "Toast", "%s", text ? text : "");
}

void LoadingViewBridge::Show() {}
void LoadingViewBridge::Hide() {}

// The return value is the whole answer: InitializationFinished is not raised here, so nothing may
// wait for it.
bool ApplovinManager::InitializeSdk(bool, bool) { return false; }
void ApplovinManager::LoadInterstitial(int) {}
void ApplovinManager::LoadRewardedVideo(int) {}
void ApplovinManager::ShowInterstitial(const char*) {}
void ApplovinManager::ShowRewardedVideo(const char*) {}
void ApplovinManager::SetHasUserConsent(bool) {}
void ApplovinManager::SetIsAgeRestrictedUser(bool) {}
void ApplovinManager::ShowCMPForExistingUsers() {}

namespace com_brenk_fernchase_managers {

void GameServicesManager::Initialize() {}
void GameServicesManager::Start() {}
void GameServicesManager::Stop() {}
void GameServicesManager::ShowAchievements() {}

void GameServicesManager::beginUserInitiatedSignIn() {
  Port::RunOnMainThread([] {
    if (GameServicesManager* bridge = GameServicesManager::Get()) bridge->signInFinished(false);
  });
}

void GameServicesManager::unlockAchievement(int id) {
  __android_log_print(LOG_PRIORITY_INFO, "GameServices", "achievement %d unlocked", id);
}

void GamesCloudManager::loadSavedGame() {
  Port::RunOnMainThread([] {
    // Loading fails this way each time, even after saveGame has reported success.
    if (GamesCloudManager* bridge = GamesCloudManager::Get()) bridge->SignalLoadSnapshotFailed(kSnapshotNotFound);
  });
}

void GamesCloudManager::saveGame(const char*, const char*, int) {
  Port::RunOnMainThread([] {
    // Reports success although the arguments are ignored, so the caller carries on as after a real
    // save.
    if (GamesCloudManager* bridge = GamesCloudManager::Get()) bridge->SignalSaveSnapshot();
  });
}

void DifferentFeaturesManager::showGallery() {
  Port::RunOnMainThread([] {
    if (DifferentFeaturesManager* bridge = DifferentFeaturesManager::Get()) bridge->galleryClosed();
  });
}

void DifferentFeaturesManager::HideGallery() {}
void DifferentFeaturesManager::DailyRewardPopupClosed() {}
void DifferentFeaturesManager::Unused() {}

namespace {
std::unique_ptr<NetworkStateManager>& NetworkOwner() {
  static std::unique_ptr<NetworkStateManager> owner;
  return owner;
}
}  // namespace

void NetworkStateManager::Create() {
  // The new object is stored before Init runs, because the task Init queues finds its target
  // through Get(). Two Creates before the queue runs leave two tasks, and the second object then
  // raises Connected twice.
  std::unique_ptr<NetworkStateManager> old = std::exchange(NetworkOwner(), std::make_unique<NetworkStateManager>());
  old.reset();
  NetworkOwner()->Init();
}

void NetworkStateManager::Destroy() { std::unique_ptr<NetworkStateManager> old = std::move(NetworkOwner()); }

NetworkStateManager* NetworkStateManager::Get() { return NetworkOwner().get(); }

void NetworkStateManager::Init() {
  Port::RunOnMainThread([] {
    if (NetworkStateManager* bridge = NetworkStateManager::Get()) bridge->connectionStateChanged(Connected);
  });
}

}  // namespace com_brenk_fernchase_managers
