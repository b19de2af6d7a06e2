/*
 * Turns the network bridge's reports into this program's own connection state and signal. A report
 * goes through OnConnectionChanged to SetState, which drops repeats.
 */
#include "Port/Bridge/BridgeServices.h"
#include "Utils/NetworkStateManager.h"

namespace bridge = com_brenk_fernchase_managers;

NetworkStateManager* NetworkStateManager::GetInstance() {
  static NetworkStateManager* instance = new NetworkStateManagerAndroid();  // lives as long as the program
  return instance;
}

void NetworkStateManager::SetState(DeviceConnectionState state) {
  if (state == state_) return;
  state_ = state;
  // Raised after the new state is stored, so a slot that asks IsConnected gets the new answer.
  connectionStateChanged(state);
}

NetworkStateManagerAndroid::NetworkStateManagerAndroid() {
  if (bridge::NetworkStateManager* network = bridge::NetworkStateManager::Get())
    connections_.push_back(network->connectionStateChanged.connect(
        [this](bridge::NetworkStateManager::DeviceConnectionState state) {
          // The bridge has an enum of its own; anything but its Connected counts as not connected.
          OnConnectionChanged(state == bridge::NetworkStateManager::Connected);
        }));
}

NetworkStateManagerAndroid::~NetworkStateManagerAndroid() {
  for (boost::signals2::connection& connection : connections_) connection.disconnect();
}

void NetworkStateManagerAndroid::OnConnectionChanged(bool connected) { SetState(connected ? Connected : NotConnected); }
