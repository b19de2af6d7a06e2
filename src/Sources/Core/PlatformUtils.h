#pragma once
// The game code's interface to its platform: safe-area insets, web links,
// the writable documents folder, and the version texts.

#include <string>

class PlatformUtils {
 public:
  static PlatformUtils* GetInstance();
  // Left, top, right and bottom, as the application object last received them.
  void GetSafeAreaInsets(float* left, float* top, float* right, float* bottom);
  // Hands the link to the web-view bridge.
  bool OpenUrl(const char* url, bool flag);
  // The application core's data path: the user data folder.
  std::string GetDocumentsPath();
};

namespace AppInfo {

int GetVersionCode();
// "2.0.1-" and the platform name.
std::string GetVersion();
// The version, " (", the version code and ")".
std::string GetDeviceInfo();

}  // namespace AppInfo
