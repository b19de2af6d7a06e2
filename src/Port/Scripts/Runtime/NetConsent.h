#pragma once
// The mods' network consent: the questions that net.request queues for the
// overlay (Runtime.h's consent queue), the answers by mod id with the
// player's name for multiplayer, kept for the whole run and in
// netconsent.json in the mods' data folder, and the network layer's
// permission derived from them. Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <lua.hpp>

namespace Scripts {

// Mod id -> whether it may use the network, in the ids' byte order: one
// record per mod ever answered.
extern std::map<std::string, bool> netConsent;
// The name this game shows to other players: "Hunter" until the consent
// file or the player gives another.
extern std::string playerName;
// The consent file was read (or tried) in this run: it is read once.
extern bool netConsentLoaded;

// The mods' data folder and "/netconsent.json".
std::string NetConsentPath();
// Reads the consent file into the records and the name. A file that is
// there but cannot be read, is not JSON or holds no object is moved aside
// to "netconsent.json.damaged" with a logged line, so that no later save
// replaces the answers it may still hold; the mods then ask again. When it
// cannot be moved either, it is left alone and this run saves nothing.
void LoadNetConsent();
// Writes the name and the records through the safe writer (".tmp", then
// the rename); false when nothing was written.
bool SaveNetConsent();
// At the start of the scripts: the file read when it was not, then the
// permission derived.
void ApplyNetConsent();
// The network layer may be used while a script mod of the running runtime
// has a record that allows it.
void UpdateNetworkAllowed();
// Raises "net_consent" {mod, allowed} when it has handlers.
void RaiseNetConsent(const std::string& mod, bool allowed);
// An answer for the mod id, from the question's window or the Network
// tab: the record stored, the file written, the permission derived, the
// event raised.
void SetNetConsent(const std::string& mod, bool allowed);
// Sets the mod's net table (RegisterNet's) in its environment.
void AddModNetFunctions(lua_State* L, int env, int mod);
// Pushes a new net table for the mod: its own functions (allowed, request
// as given, host, join, send, on, discover, sync), the shared ones and
// defaultPort.
void RegisterNet(lua_State* L, int mod, lua_CFunction request);
// The gate of the network functions: the player allowed this mod, and
// network use is then allowed.
bool ModMayUseNetwork(int mod);
// The player allowed this mod (its handlers hear the network events).
bool ModHasNetConsent(int mod);
// What net.send sends: format (0 a string's bytes, 1 JSON text), topic
// length, topic, data.
std::vector<std::uint8_t> BuildNetMessage(bool json, const std::string& topic, const char* data, std::size_t size);
// A received message read back; false when it is to be dropped (shorter
// than 2 bytes, a format above 1, shorter than its topic, a topic with a
// zero byte).
struct NetMessageView {
  bool json = false;
  std::string topic;
  const char* data = nullptr;
  std::size_t size = 0;
};
bool ReadNetMessage(const std::uint8_t* bytes, std::size_t size, NetMessageView& out);
// Dispatches a received message as "net:" + topic and "net_message" to the
// handlers of the mods with consent.
void DispatchNetMessage(lua_State* L, int from, bool reliable, const NetMessageView& message);
// The most events one frame takes from the network layer.
constexpr int kNetEventsPerFrame = 256;
// Back to the program's start: no records, "Hunter", the file not read
// (the tests and the fuzz target, which begin anew each time).
void ForgetNetConsent();

}  // namespace Scripts
