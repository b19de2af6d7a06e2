/*
 * Answers requests for platform services with local means: log lines, files under the user data
 * path, the system's opener for links and folders, or nothing at all. Requests that expect a reply
 * get a fixed outcome through Port::RunOnMainThread, such as a failed sign-in or a connected
 * network. Those tasks capture nothing: they look their bridge up with Get() when they run and
 * drop the reply if it is gone. The daily reward keeps its state, the day last claimed, in a file.
 */
#include "Port/Bridge/BridgeServices.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/Log.h"
#include "Port/System/MainThreadTasks.h"
#include "Port/System/Paths.h"

void CrashLogBridge::Log(int, const char*, const char*) {}

void CrashLogBridge::RecordNonFatal(const char* function, const char* prettyFunction, const char* sourceFile,
                                    int line, const char* text) {
  // A null pointer for %s is undefined behaviour, so missing texts are logged as empty ones.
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
  if (!link) return;
  // The prefix test is case-sensitive, and 7 and 8 are the prefix lengths. A link of another
  // scheme, such as mailto:, is logged but not opened.
  if (!std::strncmp(link, "http://", 7) || !std::strncmp(link, "https://", 8)) Port::OpenUrl(link);
}

void WebViewBridge::ShowToast(const char* text) {
  __android_log_print(LOG_PRIORITY_INFO, "Toast", "%s", text ? text : "");
}

void LoadingViewBridge::Show() {}
void LoadingViewBridge::Hide() {}

bool ApplovinManager::InitializeSdk(bool, bool) { return false; }
void ApplovinManager::LoadInterstitial(int) {}
void ApplovinManager::LoadRewardedVideo(int) {}
void ApplovinManager::ShowInterstitial(const char*) {}
void ApplovinManager::ShowRewardedVideo(const char*) {}
void ApplovinManager::SetHasUserConsent(bool) {}
void ApplovinManager::SetIsAgeRestrictedUser(bool) {}
void ApplovinManager::ShowCMPForExistingUsers() {}

std::string DailyRewardBridge::FilePath() { return Port::GetUserDataPath() + "/daily_reward"; }

bool DailyRewardBridge::IsDailyRewardAvailable() const {
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return false;
  return IsDailyRewardAvailableAt(now);
}

// Asking also claims: a true result means the day has just been stored, so a second call on the
// same local day returns false. The caller must therefore give the reward when it gets true.
bool DailyRewardBridge::IsDailyRewardAvailableAt(std::time_t now) const {
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &now) != 0) return false;
#else
  if (localtime_r(&now, &local) == nullptr) return false;
#endif
  char key[32];
  // tm_mon counts from 0 and tm_year from 1900, so a tm_mon of 2 and a tm_mday of 7 end the key in
  // 03-07.
  std::snprintf(key, sizeof key, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  // Through SDL's files, which take UTF-8 paths on both systems.
  const std::string path = FilePath();
  // The zeroed buffer and the read of at most 15 bytes keep the text terminated. A missing or
  // empty file leaves it empty, which matches no day, so the reward is due.
  char stored[16] = {};
  if (SDL_IOStream* file = SDL_IOFromFile(path.c_str(), "rb")) {
    SDL_ReadIO(file, stored, sizeof stored - 1);
    SDL_CloseIO(file);
  }
  if (std::strncmp(stored, key, 10) == 0) return false;
  SDL_IOStream* file = SDL_IOFromFile(path.c_str(), "wb");
  const std::size_t length = std::strlen(key);
  bool written = file != nullptr && SDL_WriteIO(file, key, length) == length;
  // Copied at once, because closing the file below may replace SDL's error text.
  std::string reason = written ? "" : SDL_GetError();
  // The close stands before the test of written so that the file is closed after a failed write
  // too. Buffered data may reach the disk only here, so a failed close also counts as not stored.
  if (file != nullptr && !SDL_CloseIO(file) && written) {
    written = false;
    reason = SDL_GetError();
  }
  if (!written) {
    LOG_E("Failed to store the daily reward day %s to '%s': no reward until it can be stored. (%s)", key,
          Port::NativePath(path).c_str(), reason.c_str());
    return false;
  }
  return true;
}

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
    if (GamesCloudManager* bridge = GamesCloudManager::Get()) bridge->SignalLoadSnapshotFailed(kSnapshotNotFound);
  });
}

void GamesCloudManager::saveGame(const char*, const char*, int) {
  Port::RunOnMainThread([] {
    if (GamesCloudManager* bridge = GamesCloudManager::Get()) bridge->SignalSaveSnapshot();
  });
}

std::string DifferentFeaturesManager::ScreenshotsFolder() { return Port::GetUserDataPath() + "/screenshots"; }

void DifferentFeaturesManager::showGallery() {
  const std::string folder = ScreenshotsFolder();
  Port::EnsureDirectory(folder);
  if (std::getenv("VELDRAKKEN_SCRIPT")) {
    __android_log_print(LOG_PRIORITY_INFO, "Gallery", "camera roll: %s (not opened in test runs)",
                        Port::NativePath(folder).c_str());
  } else if (!Port::OpenPath(folder)) {
    __android_log_print(LOG_PRIORITY_WARN, "Gallery", "cannot open %s: %s", Port::NativePath(folder).c_str(),
                        SDL_GetError());
  }
  // Sent on every path, even when the folder was not opened, so the caller always hears that the
  // gallery is closed.
  Port::RunOnMainThread([] {
    if (DifferentFeaturesManager* bridge = DifferentFeaturesManager::Get()) bridge->galleryClosed();
  });
}

void DifferentFeaturesManager::SaveScreenshot(int width, int height, const void* pixels, unsigned size,
                                              const char* name) {
  const std::string folder = ScreenshotsFolder();
  Port::EnsureDirectory(folder);
  std::string stem = name ? name : "";
  // Only the last extension is replaced: shot.01.png is saved as shot.01.bmp.
  const std::size_t dot = stem.rfind('.');
  if (dot != std::string::npos) stem.resize(dot);
  const std::string path = folder + "/" + stem + ".bmp";
  // Four bytes per pixel: a 1280 x 720 image needs 3,686,400 bytes, and with fewer no file is
  // written.
  if (size < static_cast<unsigned>(width) * static_cast<unsigned>(height) * 4u) return;
  // The surface borrows the pixels without copying them, so they must stay valid until it is
  // destroyed, which does not free them. The pitch of width * 4 means rows without padding.
  SDL_Surface* surface =
      SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_ABGR8888, const_cast<void*>(pixels), width * 4);
  if (surface == nullptr) return;
  if (SDL_SaveBMP(surface, path.c_str()))
    __android_log_print(LOG_PRIORITY_INFO, "Screenshot", "saved %s", Port::NativePath(path).c_str());
  SDL_DestroySurface(surface);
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
  // The new manager is in place before the old one is destroyed, so Get() never returns the dying
  // one.
  std::unique_ptr<NetworkStateManager> old = std::exchange(NetworkOwner(), std::make_unique<NetworkStateManager>());
  old.reset();
  NetworkOwner()->Init();
}

// The owner is already null when the local pointer destroys the manager, so a connection task that
// runs later finds none and does nothing.
void NetworkStateManager::Destroy() { std::unique_ptr<NetworkStateManager> old = std::move(NetworkOwner()); }

NetworkStateManager* NetworkStateManager::Get() { return NetworkOwner().get(); }

void NetworkStateManager::Init() {
  Port::RunOnMainThread([] {
    if (NetworkStateManager* bridge = NetworkStateManager::Get()) bridge->connectionStateChanged(Connected);
  });
}

}  // namespace com_brenk_fernchase_managers
