/*
 * Passes the game's reporting and loading-view calls on to the platform bridges, and sets the
 * menu's cloud icon flags directly. The bridge is looked up again at every call, so one that does
 * not exist at that moment just makes the call do nothing. The singletons are created on first use
 * and hold no bridge pointer themselves.
 */
#include "Core/Log.h"
#include "Game/Menu/Menu.h"
#include "Port/Bridge/BridgeServices.h"
#include "Port/Bridge/BridgeSignals.h"
#include "Utils/CrashReportManager.h"
#include "Utils/DeviceInfo.h"
#include "Utils/LoadingViewManager.h"

CrashReportManager* CrashReportManager::GetInstance() {
  static CrashReportManager* instance = new CrashReportManager();  // lives as long as the program
  return instance;
}

// Goes through the life-cycle holder, unlike the other reports here, which use the crash-log
// bridge.
void CrashReportManager::LogLifeCycle(const char* text) {
  if (AppLifecycleSignals* life = AppLifecycleSignals::Get()) life->LogLifeCycle(text);
}

void CrashReportManager::LogNonFatal(const char* className, const char* functionName, const char* sourceFile,
                                     int line, const char* text) {
  if (CrashLogBridge* bridge = CrashLogBridge::Get())
    bridge->RecordNonFatal(className, functionName, sourceFile, line, text);
}

void CrashReportManager::RecordError(int level, const char* place, const char* message) {
  if (CrashLogBridge* bridge = CrashLogBridge::Get()) bridge->Log(level, place, message);
}

void CrashReportManager::SetCustomKey(const char* key, const char* value) {
  if (CrashLogBridge* bridge = CrashLogBridge::Get()) bridge->SetCustomKey(key, value);
}

void CrashReportManager::ForceCrash() {}

const char* CrashReportManager::GetPriorityName(int priority) {
  // Indexed without a check, so the caller must keep to 0 to 7. The two leading nulls make the
  // number itself the index: 4 gives "Info".
  static const char* const kNames[8] = {nullptr, nullptr, "Verbose", "Debug", "Info", "Warn", "Error", "Assert"};
  return kNames[priority];
}

DeviceInfo* DeviceInfo::GetInstance() {
  static DeviceInfo* instance = new DeviceInfo();
  return instance;
}

LoadingViewManager* LoadingViewManager::GetInstance() {
  static LoadingViewManager* instance = new LoadingViewManager();
  return instance;
}

void LoadingViewManager::ShowLoadingView() {
  if (LoadingViewBridge* bridge = LoadingViewBridge::Get()) bridge->Show();
}

void LoadingViewManager::HideLoadingView() {
  if (LoadingViewBridge* bridge = LoadingViewBridge::Get()) bridge->Hide();
}

// Only raises a flag in the menu, so it stays up until HideCloudIndicators is called.
void LoadingViewManager::ShowCloudLoadIndicator() { Menu::GetInstance()->cloudLoadActive = true; }

void LoadingViewManager::ShowCloudSaveIndicator() { Menu::GetInstance()->cloudSaveActive = true; }

// Clears both flags, as the cloud manager calls it after loads and saves alike. They are plain
// flags, not counters: one call undoes any number of shows.
void LoadingViewManager::HideCloudIndicators() {
  Menu* menu = Menu::GetInstance();
  menu->cloudSaveActive = false;
  menu->cloudLoadActive = false;
}

void LoadingViewManager::ForwardToDelegate(int kind, int value, void* data) {
  if (delegate_ != nullptr) delegate_->OnLoadingView(kind, value, data);
}
