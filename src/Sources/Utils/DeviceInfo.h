#pragma once
// The object the menu hands to AppInfo for the version texts.

class DeviceInfo {
 public:
  static DeviceInfo* GetInstance();
};
