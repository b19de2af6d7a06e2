#pragma once
// The device's network state as the phone services see it: not connected
// until the network bridge reports otherwise (on the desktop, once, in the
// first frame's task run).

#include <vector>

#include <boost/signals2/connection.hpp>

#include "Port/Bridge/BridgeSignals.h"

class NetworkStateManager {
 public:
  enum DeviceConnectionState : int { NotConnected = 0, Connected = 1 };

  // The NetworkStateManagerAndroid, created on first use.
  static NetworkStateManager* GetInstance();
  virtual ~NetworkStateManager() = default;

  virtual bool IsConnected() const { return state_ == Connected; }
  DeviceConnectionState GetState() const { return state_; }
  // Stores a changed state and raises connectionStateChanged; an equal one changes nothing.
  void SetState(DeviceConnectionState state);

  BridgeSignal<void(DeviceConnectionState)> connectionStateChanged;

 private:
  DeviceConnectionState state_ = NotConnected;
};

class NetworkStateManagerAndroid : public NetworkStateManager {
 public:
  NetworkStateManagerAndroid();
  ~NetworkStateManagerAndroid() override;
  void OnConnectionChanged(bool connected);

 private:
  std::vector<boost::signals2::connection> connections_;
};
