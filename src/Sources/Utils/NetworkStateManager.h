#pragma once
// The device's network state as the phone services see it.

class NetworkStateManager {
 public:
  // The NetworkStateManagerAndroid, created on first use; it listens to the
  // network bridge's state signal.
  static NetworkStateManager* GetInstance();
  virtual ~NetworkStateManager() = default;
  virtual bool IsConnected() const = 0;
};
