/*
 * Forwards platform questions to the objects that hold the answers: the application for insets,
 * the web-view bridge for links, the application core for the data path and the lifecycle signals
 * for the version.
 */
#include "Core/PlatformUtils.h"

#include "Core/AppCore.h"
#include "Core/Application.h"
#include "Port/Bridge/BridgeServices.h"

PlatformUtils* PlatformUtils::GetInstance() {
  static PlatformUtils* instance = new PlatformUtils();
  return instance;
}

void PlatformUtils::GetSafeAreaInsets(float* left, float* top, float* right, float* bottom) {
  if (Application* app = Application::GetInstance()) {
    app->GetSafeAreaInsets(left, top, right, bottom);
    return;
  }
  // Without an application object the insets are zero; null pointers are skipped here.
  for (float* value : {left, top, right, bottom}) {
    if (value) *value = 0;
  }
}

bool PlatformUtils::OpenUrl(const char* url, bool flag) {
  WebViewBridge* bridge = WebViewBridge::Get();
  // False means there is no bridge; true says the link was handed over, not that a page opened.
  if (!bridge) return false;
  bridge->Open(url, flag);
  return true;
}

std::string PlatformUtils::GetDocumentsPath() { return AppCore::GetInstance()->GetDataPath(); }

namespace AppInfo {

int GetVersionCode() { return AppLifecycleSignals::GetVersionCode(); }

std::string GetVersion() { return AppLifecycleSignals::GetVersionName(); }

std::string GetDeviceInfo() { return GetVersion() + " (" + std::to_string(GetVersionCode()) + ")"; }

}  // namespace AppInfo
