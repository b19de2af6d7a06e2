#pragma once
// The loading-view facade: the menu's two cloud icons for the cloud
// manager, and "show" and "hide" of the loading overlay for the ads
// manager (an overlay the desktop does not have).

class ILoadingViewManager {
 public:
  virtual void OnLoadingView(int kind, int value, void* data) = 0;

 protected:
  ~ILoadingViewManager() = default;
};

class LoadingViewManager {
 public:
  static LoadingViewManager* GetInstance();
  void ShowLoadingView();
  void HideLoadingView();
  // The menu's cloudLoadActive / cloudSaveActive flags.
  void ShowCloudLoadIndicator();
  void ShowCloudSaveIndicator();
  void HideCloudIndicators();
  void ClearDelegate() { delegate_ = nullptr; }
  void ForwardToDelegate(int kind, int value, void* data);

 private:
  ILoadingViewManager* delegate_ = nullptr;  // not owned; nothing sets it
};
