// The Net:: functions of the game: the process's one endpoint, which
// reaches the game's hunt synchronisation.
#include "Port/Net/Endpoint.h"

namespace Net {

namespace {

class GameSync final : public SyncHooks {
 public:
  void OnSessionStart() override { SyncOnSessionStart(); }
  void OnPeerJoined(int peer) override { SyncOnPeerJoined(peer); }
  void OnPeerLeft(int peer) override { SyncOnPeerLeft(peer); }
  void OnSessionEnd() override { SyncOnSessionEnd(); }
  void Watchdog() override { SyncWatchdog(); }
  void Dispatch(int kind, int from, const std::uint8_t* payload, std::size_t size) override {
    DispatchSync(kind, from, payload, size);
  }
  void RunAutoSync() override { Net::RunAutoSync(); }
};

}  // namespace

SyncHooks& GameSyncHooks() {
  static GameSync hooks;
  return hooks;
}

Endpoint& GameEndpoint() {
  static Endpoint endpoint(GameSyncHooks());
  return endpoint;
}

void SetAllowed(bool allowed) { GameEndpoint().SetAllowed(allowed); }
bool IsAllowed() { return GameEndpoint().IsAllowed(); }
bool Host(unsigned port, const std::string& name, int maxClients) {
  return GameEndpoint().Host(port, name, maxClients);
}
bool Join(const std::string& address, unsigned port, const std::string& name) {
  return GameEndpoint().Join(address, port, name);
}
void Kick(int peer, const std::string& reason) { GameEndpoint().Kick(peer, reason); }
void Leave() { GameEndpoint().Leave(); }
void Shutdown() { GameEndpoint().Shutdown(); }
bool SendBytes(int to, bool reliable, const std::uint8_t* bytes, std::size_t size) {
  return GameEndpoint().SendBytes(to, reliable, bytes, size);
}
bool Send(int to, bool reliable, const std::vector<std::uint8_t>& bytes) {
  return GameEndpoint().SendBytes(to, reliable, bytes.data(), bytes.size());
}
std::vector<PeerInfo> Peers() { return GameEndpoint().Peers(); }
TrafficStats Stats() { return GameEndpoint().Stats(); }
TrafficStats PeerStats(int peer) { return GameEndpoint().PeerStats(peer); }
std::vector<LanGame> LanGames() { return GameEndpoint().LanGames(); }
bool Discover(unsigned port) { return GameEndpoint().Discover(port); }
std::uint16_t Port() { return GameEndpoint().Port(); }
bool IsActive() { return GameEndpoint().IsActive(); }
bool IsHost() { return GameEndpoint().IsHost(); }
bool HostsPlayers() { return GameEndpoint().IsHost() && !GameEndpoint().Players().empty(); }
int SelfId() { return GameEndpoint().SelfId(); }
bool IsConnected() { return GameEndpoint().IsConnected(); }
std::string PlayerName() { return GameEndpoint().PlayerName(); }
const std::string& LastError() { return GameEndpoint().LastError(); }
void SetTimeout(float seconds) { GameEndpoint().SetTimeout(seconds); }
bool PopEvent(Event& event) { return GameEndpoint().Events().Pop(event); }
std::size_t PendingEvents() { return GameEndpoint().Events().Size(); }
void Poll() { GameEndpoint().Poll(); }
void Tick() { GameEndpoint().Tick(); }
bool SendSession(int kind, int to, bool reliable, const std::uint8_t* payload, std::size_t size) {
  return GameEndpoint().SendSession(kind, to, reliable, payload, size);
}

}  // namespace Net
