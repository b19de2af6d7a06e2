#pragma once
// The mods' network consent: the questions that net.request queues for the
// overlay (Runtime.h's consent queue), the answers by mod id with the
// player's name for multiplayer, kept for the whole run and in
// netconsent.json in the mods' data folder, and the network layer's
// permission derived from them. Main thread only.

#include <map>
#include <string>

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
// Puts the mod's net.request into its environment's net table (a copy of
// the shared library's, or a new one when there is none).
void AddModNetFunctions(lua_State* L, int env, int mod);
// Back to the program's start: no records, "Hunter", the file not read
// (the tests and the fuzz target, which begin anew each time).
void ForgetNetConsent();

}  // namespace Scripts
