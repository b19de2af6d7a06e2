// The scripts' net library: hosting, joining and finding games, the
// players, messages between the mods of different games, the network
// events and the hunt synchronisation's switches and building blocks.
// Everything forwards to the network layer; the library keeps no session
// state of its own. The mods the player has not allowed neither touch the
// network nor hear it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Port/Net/HuntSync.h"
#include "Port/Net/Net.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Json.h"
#include "Port/Scripts/Runtime/NetConsent.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

namespace {

constexpr lua_Integer kDefaultPort = 27015;
constexpr lua_Integer kDefaultPlayers = 8;
// The topic's length travels in a single byte, see BuildNetMessage, so 255 is the most it can
// state.
constexpr std::size_t kMaxTopic = 255;
// Compared with the whole payload, header and topic included. With a topic of 10 bytes, 1181 - 2 -
// 10 leaves 1169 bytes for the data.
constexpr std::size_t kUnreliableMax = 1181;
constexpr int kCreatureBudget = 1147;
constexpr const char* kRefused = "network use is not allowed for this mod (net.request asks the player)";

// Returns nil and a text, the usual Lua pair, so a script can test the result or wrap the call in
// assert. Wrongly typed arguments raise instead.
int Refuse(lua_State* L, const char* message) {
  lua_pushnil(L);
  lua_pushstring(L, message);
  return 2;
}

int Outcome(lua_State* L, bool ok) {
  if (ok) {
    lua_pushboolean(L, 1);
    return 1;
  }
  return Refuse(L, Net::LastError().c_str());
}

// A port argument, the default when absent, checked whole before it is
// narrowed: one outside low..65535 becomes 65536, which the network layer
// refuses as "bad port" (so that net.error says it too).
unsigned OptPort(lua_State* L, int arg, lua_Integer low) {
  // low is 0 for hosting and 1 for joining and discovering, so port 0 passes in net.host but
  // becomes 65536 in the other two.
  const lua_Integer port = luaL_optinteger(L, arg, kDefaultPort);
  return (port >= low && port <= 65535) ? port : 65536u;
}

std::string OptName(lua_State* L, int arg) {
  if (lua_isnoneornil(L, arg)) {
    // The stored player name comes with the consent data, so that has to be loaded before
    // playerName is first read.
    if (!netConsentLoaded) LoadNetConsent();
    return playerName;
  }
  std::size_t size = 0;
  const char* text = luaL_checklstring(L, arg, &size);
  return std::string(text, size);
}

int NetAllowed(lua_State* L) {
  lua_pushboolean(L, ModHasNetConsent(UpvalueMod(L)) ? 1 : 0);
  return 1;
}

int NetHost(lua_State* L) {
  const unsigned port = OptPort(L, 1, 0);
  const std::string name = OptName(L, 2);
  const lua_Integer players = luaL_optinteger(L, 3, kDefaultPlayers);
  // Asked after the arguments are read, so a wrongly typed argument raises even in a mod without
  // consent.
  if (!ModMayUseNetwork(UpvalueMod(L))) return Refuse(L, kRefused);
  // players includes the host, so there is one client fewer: 8 players give 7 clients. The result
  // is held to 1..254, so 1 player still gives 1 client and 1000 give 254.
  lua_Integer clients = players - 1;
  if (clients < 1) clients = 1;
  if (clients > 254) clients = 254;
  return Outcome(L, Net::Host(port, name, static_cast<int>(clients)));
}

int NetJoin(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER) luaL_typeerror(L, 1, "string");
  const std::string address = lua_tostring(L, 1);
  const unsigned port = OptPort(L, 2, 1);
  const std::string name = OptName(L, 3);
  if (!ModMayUseNetwork(UpvalueMod(L))) return Refuse(L, kRefused);
  return Outcome(L, Net::Join(address, port, name));
}

int NetDiscover(lua_State* L) {
  const unsigned port = OptPort(L, 1, 1);
  if (!ModMayUseNetwork(UpvalueMod(L))) return Refuse(L, kRefused);
  return Outcome(L, Net::Discover(port));
}

int NetSend(lua_State* L) {
  // -1 is used only when the script gives no peer or nil. An explicit -1 falls outside the range
  // below and becomes 255, so it is not the same as leaving the peer out.
  int to = -1;
  if (!lua_isnoneornil(L, 1)) {
    const lua_Integer peer = luaL_checkinteger(L, 1);
    // No peer id lies outside 0..254; a wider number names none.
    to = (peer >= 0 && peer <= 254) ? static_cast<int>(peer) : 255;
  }
  std::size_t topicSize = 0;
  const char* topic = luaL_checklstring(L, 2, &topicSize);
  // The data argument must be present, but it may be nil.
  luaL_checkany(L, 3);
  // Only a missing argument means reliable. An explicit nil counts as false and asks for an
  // unreliable message.
  const bool reliable = lua_isnone(L, 4) ? true : lua_toboolean(L, 4) != 0;
  // A topic no message can carry is refused as the other sends are.
  if (topicSize > kMaxTopic) return Refuse(L, "the topic is longer than 255 bytes");
  if (std::memchr(topic, 0, topicSize)) return Refuse(L, "the topic holds a zero byte");
  std::vector<std::uint8_t> payload;
  // Strings travel as raw bytes, everything else as JSON. lua_type is used because lua_isstring
  // accepts numbers too, and a number would then arrive as a string.
  if (lua_type(L, 3) == LUA_TSTRING) {
    std::size_t size = 0;
    const char* data = lua_tolstring(L, 3, &size);
    payload = BuildNetMessage(false, std::string(topic, topicSize), data, size);
  } else {
    const std::string text = ToJson(L, 3, false);
    payload = BuildNetMessage(true, std::string(topic, topicSize), text.data(), text.size());
  }
  if (!ModMayUseNetwork(UpvalueMod(L))) return Refuse(L, kRefused);
  // Only unreliable messages are held to this size here, and the script gets the measured size in
  // the refusal.
  if (!reliable && payload.size() > kUnreliableMax) {
    char message[96];
    std::snprintf(message, sizeof message, "too large for an unreliable message (%d bytes, at most %d)",
                  static_cast<int>(payload.size()), static_cast<int>(kUnreliableMax));
    return Refuse(L, message);
  }
  return Outcome(L, Net::Send(to, reliable, payload));
}

int NetOn(lua_State* L) {
  std::size_t size = 0;
  const char* topic = luaL_checklstring(L, 1, &size);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  const lua_Integer priority = luaL_optinteger(L, 3, 0);
  // The prefix keeps topics apart from the built-in events: topic "net_left" becomes
  // "net:net_left". DispatchNetMessage builds its names the same way, and the two must stay alike.
  const std::string event = "net:" + std::string(topic, size);
  // Held to the handlers' 32-bit range rather than wrapped.
  const lua_Integer top = INT32_MAX, bottom = INT32_MIN;
  const int clamped = static_cast<int>(priority > top ? top : (priority < bottom ? bottom : priority));
  // Consent is not asked for here. Handlers of a mod without it are held back at dispatch, so one
  // registered early starts to hear messages once consent is given, without registering again.
  lua_pushinteger(L, AddHandler(L, event.c_str(), 2, UpvalueMod(L), clamped, false, -1));
  return 1;
}

int NetSync(lua_State* L) {
  if (!lua_isnone(L, 1)) {
    if (lua_toboolean(L, 1)) {
      // Only switching on needs consent; switching off and reading the state work without it.
      if (!ModMayUseNetwork(UpvalueMod(L))) return Refuse(L, kRefused);
      Net::SetAutoSync(true);
    } else {
      Net::SetAutoSync(false);
    }
  }
  lua_pushboolean(L, Net::AutoSync() ? 1 : 0);
  return 1;
}

int NetLeave(lua_State*) {
  Net::Leave();
  return 0;
}

int NetKick(lua_State* L) {
  const lua_Integer peer = luaL_checkinteger(L, 1);
  std::size_t size = 0;
  const char* reason = luaL_optlstring(L, 2, "kicked", &size);
  // Id 0 is outside this range, unlike in CheckPeer. An id out of range is ignored without an
  // error.
  if (peer >= 1 && peer <= 254) Net::Kick(static_cast<int>(peer), std::string(reason, size));
  return 0;
}

int NetActive(lua_State* L) {
  lua_pushboolean(L, Net::IsActive() ? 1 : 0);
  return 1;
}
int NetConnected(lua_State* L) {
  lua_pushboolean(L, Net::IsConnected() ? 1 : 0);
  return 1;
}
int NetIsHost(lua_State* L) {
  lua_pushboolean(L, Net::IsHost() ? 1 : 0);
  return 1;
}
int NetSelf(lua_State* L) {
  lua_pushinteger(L, Net::SelfId());
  return 1;
}
int NetName(lua_State* L) {
  // A session may run under a name passed to net.host or net.join, so while one is active its name
  // is returned, and the stored one otherwise.
  if (Net::IsActive()) {
    const std::string name = Net::PlayerName();
    lua_pushlstring(L, name.data(), name.size());
  } else {
    if (!netConsentLoaded) LoadNetConsent();
    lua_pushlstring(L, playerName.data(), playerName.size());
  }
  return 1;
}
int NetPort(lua_State* L) {
  lua_pushinteger(L, Net::Port());
  return 1;
}
int NetError(lua_State* L) {
  const std::string& error = Net::LastError();
  lua_pushlstring(L, error.data(), error.size());
  return 1;
}

int NetPeers(lua_State* L) {
  std::vector<Net::PeerInfo> peers = Net::Peers();
  // Sorted by id so that the list's order does not depend on how the network layer keeps its
  // peers. The position is not the id: entry 1 can hold peer 0.
  std::sort(peers.begin(), peers.end(), [](const Net::PeerInfo& a, const Net::PeerInfo& b) { return a.id < b.id; });
  lua_createtable(L, static_cast<int>(peers.size()), 0);
  int i = 0;
  for (const Net::PeerInfo& peer : peers) {
    lua_createtable(L, 0, 5);
    lua_pushinteger(L, peer.id);
    lua_setfield(L, -2, "id");
    lua_pushlstring(L, peer.name.data(), peer.name.size());
    lua_setfield(L, -2, "name");
    lua_pushnumber(L, peer.ping);
    lua_setfield(L, -2, "ping");
    lua_pushboolean(L, peer.host ? 1 : 0);
    lua_setfield(L, -2, "host");
    lua_pushboolean(L, peer.self ? 1 : 0);
    lua_setfield(L, -2, "self");
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}

int NetStats(lua_State* L) {
  Net::TrafficStats stats;
  if (lua_isnoneornil(L, 1)) {
    stats = Net::Stats();
  } else {
    const lua_Integer peer = luaL_checkinteger(L, 1);
    // For a number outside 0..254 the record stays as constructed, and the script still gets a
    // table with all its fields.
    if (peer >= 0 && peer <= 254) stats = Net::PeerStats(static_cast<int>(peer));
  }
  lua_createtable(L, 0, 8);
  lua_pushnumber(L, stats.ping);
  lua_setfield(L, -2, "ping");
  const struct {
    const char* key;
    std::uint64_t value;
  } counts[] = {{"bytesSent", stats.bytesSent},
                {"bytesReceived", stats.bytesReceived},
                {"packetsSent", stats.packetsSent},
                {"packetsReceived", stats.packetsReceived},
                {"resends", stats.resends}};
  for (const auto& count : counts) {
    // Lua integers are signed 64-bit, so only a count above 2^63 - 1 would show as negative.
    lua_pushinteger(L, static_cast<lua_Integer>(count.value));
    lua_setfield(L, -2, count.key);
  }
  lua_pushnumber(L, stats.sendRate);
  lua_setfield(L, -2, "sendRate");
  lua_pushnumber(L, stats.receiveRate);
  lua_setfield(L, -2, "receiveRate");
  return 1;
}

int NetLanGames(lua_State* L) {
  const std::vector<Net::LanGame> games = Net::LanGames();
  lua_createtable(L, static_cast<int>(games.size()), 0);
  int i = 0;
  for (const Net::LanGame& game : games) {
    lua_createtable(L, 0, 5);
    lua_pushlstring(L, game.address.data(), game.address.size());
    lua_setfield(L, -2, "address");
    lua_pushinteger(L, game.port);
    lua_setfield(L, -2, "port");
    lua_pushlstring(L, game.name.data(), game.name.size());
    lua_setfield(L, -2, "name");
    lua_pushinteger(L, game.players);
    lua_setfield(L, -2, "players");
    lua_pushinteger(L, game.maxPlayers);
    lua_setfield(L, -2, "maxPlayers");
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}

// A finite number field of the settings table (numeric strings count).
bool SettingNumber(lua_State* L, int table, const char* key, float& out) {
  lua_getfield(L, table, key);
  int isNumber = 0;
  const lua_Number n = lua_tonumberx(L, -1, &isNumber);
  lua_pop(L, 1);
  // NaN and the infinities are refused like missing fields, and out is then left as it was. This
  // matters because a NaN would pass through the range tests of the callers.
  if (!isNumber || !std::isfinite(n)) return false;
  out = static_cast<float>(n);
  return true;
}

int NetSyncSettings(lua_State* L) {
  // A reference to the live record, so each accepted field takes effect at once. Fields that are
  // missing or of the wrong type keep their current values.
  Net::SyncSettingsRecord& settings = Net::SyncSettings();
  if (lua_istable(L, 1)) {
    float n = 0;
    // The rate is held to 1..60: 0.5 becomes 1 and 100 becomes 60. nearRadius below is stored as
    // given, and sweepSeconds has only a lower bound of 0.2.
    if (SettingNumber(L, 1, "rate", n)) settings.rate = n < 1 ? 1 : (n > 60 ? 60 : n);
    if (SettingNumber(L, 1, "nearRadius", n)) settings.nearRadius = n;
    if (SettingNumber(L, 1, "sweepSeconds", n)) settings.sweepSeconds = n < 0.2f ? 0.2f : n;
    // Only a real boolean changes the switch. By truth alone, a missing field would switch it off
    // and 0 would switch it on.
    if (lua_getfield(L, 1, "hits") == LUA_TBOOLEAN) settings.hits = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (lua_getfield(L, 1, "hunters") == LUA_TBOOLEAN) settings.hunters = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
  }
  // A fresh table with the settings after the change. Writing into it alters nothing until the
  // script passes it back.
  lua_createtable(L, 0, 5);
  lua_pushnumber(L, settings.rate);
  lua_setfield(L, -2, "rate");
  lua_pushnumber(L, settings.nearRadius);
  lua_setfield(L, -2, "nearRadius");
  lua_pushnumber(L, settings.sweepSeconds);
  lua_setfield(L, -2, "sweepSeconds");
  lua_pushboolean(L, settings.hits ? 1 : 0);
  lua_setfield(L, -2, "hits");
  lua_pushboolean(L, settings.hunters ? 1 : 0);
  lua_setfield(L, -2, "hunters");
  return 1;
}

int NetHuntRemotes(lua_State* L) {
  // Any argument present is a write, nil included, which switches the value off.
  if (!lua_isnone(L, 1)) Net::SetHuntRemotes(lua_toboolean(L, 1) != 0);
  lua_pushboolean(L, Net::HuntRemotes() ? 1 : 0);
  return 1;
}

int NetMirroring(lua_State* L) {
  lua_pushboolean(L, Net::IsMirroring() ? 1 : 0);
  return 1;
}

// A peer id argument, or -1 when the number names no peer.
int CheckPeer(lua_State* L, int arg) {
  const lua_Integer peer = luaL_checkinteger(L, arg);
  // The range is checked before narrowing, so 2^32 + 1 does not pass as peer 1. Callers must
  // handle -1 themselves; those here answer nil or false for it.
  return (peer >= 0 && peer <= 254) ? static_cast<int>(peer) : -1;
}

int NetStandIn(lua_State* L) {
  const int peer = CheckPeer(L, 1);
  const int character = peer < 0 ? -1 : Net::StandInOf(peer);
  if (character < 0) {
    lua_pushnil(L);
  } else {
    PushCreature(L, character);
  }
  return 1;
}

int NetStandInPeer(lua_State* L) {
  const int character = ToCreature(L, 1);
  // A value that ToCreature does not resolve gives nil here instead of an error, so a script can
  // ask about whatever it has.
  const int peer = character < 0 ? -1 : Net::StandInPeer(character);
  if (peer < 0) {
    lua_pushnil(L);
  } else {
    lua_pushinteger(L, peer);
  }
  return 1;
}

int NetRemoteHunter(lua_State* L) {
  const int peer = CheckPeer(L, 1);
  Net::HunterState hunter;
  // The short circuit keeps -1 from reaching the network layer, and hunter is read only after
  // RemoteHunter has reported success.
  if (peer < 0 || !Net::RemoteHunter(peer, hunter)) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, 0, 9);
  const struct {
    const char* key;
    float value;
  } numbers[] = {{"x", hunter.x}, {"y", hunter.y}, {"z", hunter.z}, {"yaw", hunter.yaw}, {"pitch", hunter.pitch},
                 {"health", hunter.health}};
  for (const auto& number : numbers) {
    lua_pushnumber(L, number.value);
    lua_setfield(L, -2, number.key);
  }
  lua_pushinteger(L, hunter.weapon);
  lua_setfield(L, -2, "weapon");
  lua_pushboolean(L, hunter.inHunt ? 1 : 0);
  lua_setfield(L, -2, "inHunt");
  lua_pushboolean(L, hunter.hidden ? 1 : 0);
  lua_setfield(L, -2, "hidden");
  return 1;
}

int NetHostIndex(lua_State* L) {
  const int character = CheckCreature(L, 1);
  // Without mirroring the creature's own index serves as the host's. While mirroring, the two
  // numberings are mapped, and a creature without a counterpart gives nil. NetCreature goes the
  // other way.
  if (!Net::IsMirroring()) {
    lua_pushinteger(L, character);
    return 1;
  }
  const int index = Net::HostIndexOf(character);
  if (index < 0) {
    lua_pushnil(L);
  } else {
    lua_pushinteger(L, index);
  }
  return 1;
}

int NetCreature(lua_State* L) {
  const lua_Integer index = luaL_checkinteger(L, 1);
  int character = -1;
  // Tested on the full Lua integer before the cast, so 2^32 + 5 is not taken for 5. Numbers
  // outside 0..1023 give nil.
  if (index >= 0 && index < 1024) {
    character = Net::IsMirroring() ? Net::CreatureOfHostIndex(static_cast<int>(index)) : static_cast<int>(index);
  }
  if (character < 0) {
    lua_pushnil(L);
  } else {
    PushCreature(L, character);
  }
  return 1;
}

int NetLastHitBy(lua_State* L) {
  const int character = CheckCreature(L, 1);
  const int peer = Net::LastHitBy(character);
  if (peer < 0) {
    lua_pushnil(L);
  } else {
    lua_pushinteger(L, peer);
  }
  return 1;
}

bool OptionSet(lua_State* L, int table, const char* key) {
  lua_getfield(L, table, key);
  // Plain Lua truth: a missing field is false, while 0 and "" are true. The switches of
  // syncSettings take real booleans only.
  const bool set = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return set;
}

void PushBytes(lua_State* L, const std::vector<std::uint8_t>& bytes) {
  lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

const std::uint8_t* CheckBytes(lua_State* L, int arg, std::size_t& size) {
  // The pointer leads into Lua's own string and is good only while the argument stays on the
  // stack, so the callers use it within the same call. The size is passed along because packed
  // data may contain zero bytes.
  return reinterpret_cast<const std::uint8_t*>(luaL_checklstring(L, arg, &size));
}

int NetPackCreatures(lua_State* L) {
  Net::PackOptions options;
  if (lua_istable(L, 1)) {
    options.huntableOnly = OptionSet(L, 1, "huntableOnly");
    options.aliveOnly = OptionSet(L, 1, "aliveOnly");
    float radius = 0;
    // A radius that is missing, not finite, zero or negative leaves the default of PackOptions in
    // place.
    if (SettingNumber(L, 1, "radius", radius) && radius > 0) options.radius = radius;
  }
  const std::vector<std::vector<std::uint8_t>> pieces = Net::PackCreatures(options, kCreatureBudget);
  lua_createtable(L, static_cast<int>(pieces.size()), 0);
  int i = 0;
  for (const std::vector<std::uint8_t>& piece : pieces) {
    PushBytes(L, piece);
    // Each piece becomes a string of its own, so a script can send them one by one and hand each
    // to applyCreatures at the other end.
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}

int NetApplyCreatures(lua_State* L) {
  std::size_t size = 0;
  const std::uint8_t* bytes = CheckBytes(L, 1, size);
  lua_pushinteger(L, Net::ApplyCreatures(bytes, size));
  return 1;
}

int NetPackHunter(lua_State* L) {
  PushBytes(L, Net::PackHunter());
  return 1;
}

int NetApplyHunter(lua_State* L) {
  const int peer = CheckPeer(L, 1);
  std::size_t size = 0;
  const std::uint8_t* bytes = CheckBytes(L, 2, size);
  // A number that names no peer gives false without asking the network layer, though the bytes
  // argument has been type-checked by then. NetApplyHit works the same way.
  lua_pushboolean(L, peer >= 0 && Net::ApplyHunter(peer, bytes, size) ? 1 : 0);
  return 1;
}

int NetPackHit(lua_State* L) {
  const int character = CheckCreature(L, 1);
  const lua_Number damage = luaL_checknumber(L, 2);
  const bool kill = lua_toboolean(L, 3) != 0;
  PushBytes(L, Net::PackHit(character, static_cast<float>(damage), kill));
  return 1;
}

int NetApplyHit(lua_State* L) {
  const int peer = CheckPeer(L, 1);
  std::size_t size = 0;
  const std::uint8_t* bytes = CheckBytes(L, 2, size);
  lua_pushboolean(L, peer >= 0 && Net::ApplyHit(peer, bytes, size) ? 1 : 0);
  return 1;
}

// These functions are registered without upvalues and cannot tell which mod calls them. One that
// needs UpvalueMod belongs in the list of RegisterNet instead.
const luaL_Reg kShared[] = {
    {"leave", NetLeave},
    {"kick", NetKick},
    {"active", NetActive},
    {"connected", NetConnected},
    {"isHost", NetIsHost},
    {"self", NetSelf},
    {"name", NetName},
    {"port", NetPort},
    {"error", NetError},
    {"peers", NetPeers},
    {"stats", NetStats},
    {"lanGames", NetLanGames},
    {"syncSettings", NetSyncSettings},
    {"huntRemotes", NetHuntRemotes},
    {"mirroring", NetMirroring},
    {"standIn", NetStandIn},
    {"standInPeer", NetStandInPeer},
    {"remoteHunter", NetRemoteHunter},
    {"hostIndex", NetHostIndex},
    {"creature", NetCreature},
    {"lastHitBy", NetLastHitBy},
    {"packCreatures", NetPackCreatures},
    {"applyCreatures", NetApplyCreatures},
    {"packHunter", NetPackHunter},
    {"applyHunter", NetApplyHunter},
    {"packHit", NetPackHit},
    {"applyHit", NetApplyHit},
    {nullptr, nullptr},
};

// A joined or left event's table {name, peer, playerName or reason}.
void DispatchPeerEvent(lua_State* L, EventName event, const char* field, const Net::Event& record) {
  // Without handlers no table is built. When Lua cannot grant the stack room, the event is
  // dropped.
  if (!HasHandlers(event) || !lua_checkstack(L, 8)) return;
  NewEvent(L, event);
  lua_pushinteger(L, record.peer);
  lua_setfield(L, -2, "peer");
  // The same text field of the record serves both events: for a join it is stored as playerName,
  // for a departure as reason.
  lua_pushlstring(L, record.text.data(), record.text.size());
  lua_setfield(L, -2, field);
  // The last argument is the filter that keeps the event from mods without consent.
  DispatchTo(L, event, ModHasNetConsent);
  lua_pop(L, 1);
}

// Pushes the message's JSON datum, nil when it is none; a datum deeper
// than the reader takes raises, inside the caller's protected call.
int PushMessageJson(lua_State* L) {
  // The view comes as light userdata because a protected call takes only Lua values. It lives in
  // DispatchNetMessage's frame, which outlasts the call.
  const auto* message = static_cast<const NetMessageView*>(lua_touserdata(L, 1));
  std::size_t errorOffset = 0;
  if (!PushJsonBytes(L, message->data, message->size, errorOffset)) lua_pushnil(L);
  return 1;
}

}  // namespace

bool ModHasNetConsent(int mod) {
  if (!netConsentLoaded) LoadNetConsent();
  // An index outside the list of mods has no consent, which also covers a negative one.
  if (mod < 0 || mod >= static_cast<int>(mods.size())) return false;
  // Consent is stored under the mod's id, not its position, so it stays with the mod when the
  // list's order changes. A mod without a record is treated like one that was refused.
  const auto record = netConsent.find(mods[mod].id);
  return record != netConsent.end() && record->second;
}

bool ModMayUseNetwork(int mod) {
  if (!ModHasNetConsent(mod)) return false;
  // Consent for the mod and permission in the network layer are two separate states. When the
  // first is there and the second not yet, the layer is brought up to date and asked again, since
  // the answer may still be no.
  if (!Net::IsAllowed()) UpdateNetworkAllowed();
  return Net::IsAllowed();
}

// Leaves the finished table on the stack. Each mod needs a table of its own, because the functions
// in own carry the mod's number and consent is judged by it.
void RegisterNet(lua_State* L, int mod, lua_CFunction request) {
  lua_createtable(L, 0, 36);
  const struct {
    const char* name;
    lua_CFunction fn;
  } own[] = {{"allowed", NetAllowed}, {"request", request}, {"host", NetHost},         {"join", NetJoin},
             {"send", NetSend},       {"on", NetOn},        {"discover", NetDiscover}, {"sync", NetSync}};
  for (const auto& entry : own) {
    PushModClosure(L, entry.fn, mod);
    lua_setfield(L, -2, entry.name);
  }
  luaL_setfuncs(L, kShared, 0);
  lua_pushinteger(L, kDefaultPort);
  lua_setfield(L, -2, "defaultPort");
}

std::vector<std::uint8_t> BuildNetMessage(bool json, const std::string& topic, const char* data, std::size_t size) {
  std::vector<std::uint8_t> payload;
  payload.reserve(2 + topic.size() + size);
  // The layout is a flag byte, 1 for JSON, then the topic's length, the topic and the data up to
  // the end. Topic "hi" with the raw text "abc" gives 0, 2, h, i, a, b, c: seven bytes.
  // ReadNetMessage must follow any change.
  payload.push_back(json ? 1 : 0);
  // The caller has to keep the topic within 255 bytes, as NetSend does. A length of 256 would be
  // stored as 0, and the reader would take the topic for data.
  payload.push_back(static_cast<std::uint8_t>(topic.size()));
  payload.insert(payload.end(), topic.begin(), topic.end());
  payload.insert(payload.end(), reinterpret_cast<const std::uint8_t*>(data),
                 reinterpret_cast<const std::uint8_t*>(data) + size);
  return payload;
}

bool ReadNetMessage(const std::uint8_t* bytes, std::size_t size, NetMessageView& out) {
  // The size is tested first, so the two header bytes exist before they are read. A flag other
  // than 0 or 1 marks a message this reader does not know.
  if (size < 2 || bytes[0] > 1) return false;
  const std::size_t topicSize = bytes[1];
  // The stated length must fit into what arrived: 5 bytes with a topic length of 4 are refused,
  // since 2 + 4 is 6. An exact fit is valid and leaves the data empty.
  if (size < 2 + topicSize) return false;
  const char* topic = reinterpret_cast<const char*>(bytes + 2);
  // The event's name is a C string: a zero byte would make it another's.
  if (std::memchr(topic, 0, topicSize)) return false;
  out.json = bytes[0] == 1;
  out.topic.assign(topic, topicSize);
  // The topic is copied but the data is not: the view points into the given bytes, so those must
  // outlive it.
  out.data = topic + topicSize;
  out.size = size - 2 - topicSize;
  return true;
}

void DispatchNetMessage(lua_State* L, int from, bool reliable, const NetMessageView& message) {
  const std::string event = "net:" + message.topic;
  const bool topical = HasHandlers(event.c_str());
  const bool general = HasHandlers("net_message");
  if ((!topical && !general) || !lua_checkstack(L, 8)) return;
  // The height is restored at the end, so the stack is balanced whatever the steps between leave
  // on it.
  const int top = lua_gettop(L);
  lua_createtable(L, 0, 5);
  const int table = lua_gettop(L);
  lua_pushinteger(L, from);
  lua_setfield(L, table, "from");
  lua_pushlstring(L, message.topic.data(), message.topic.size());
  lua_setfield(L, table, "topic");
  lua_pushboolean(L, reliable ? 1 : 0);
  lua_setfield(L, table, "reliable");
  if (message.json) {
    // A datum that does not parse, or lies too deep, leaves data absent.
    lua_pushcfunction(L, PushMessageJson);
    lua_pushlightuserdata(L, const_cast<NetMessageView*>(&message));
    // The reader runs protected because the bytes come from another game, and an error must not
    // escape into the frame. After a failure or a nil the settop below clears the leftover value.
    if (lua_pcall(L, 1, 1, 0) == LUA_OK && !lua_isnil(L, -1)) lua_setfield(L, table, "data");
    lua_settop(L, table);
  } else {
    lua_pushlstring(L, message.data, message.size);
    lua_setfield(L, table, "data");
  }
  // Handlers of the topic come first, then those of net_message. Both rounds use the same table
  // with only its name changed.
  if (topical) {
    lua_pushlstring(L, event.data(), event.size());
    lua_setfield(L, table, "name");
    DispatchTo(L, event.c_str(), ModHasNetConsent);
  }
  // Asked again because a topic handler may have added or removed net_message handlers. Without a
  // topic handler, the early return has already shown that there is a general one.
  if (!topical || HasHandlers("net_message")) {
    lua_pushliteral(L, "net_message");
    lua_setfield(L, table, "name");
    DispatchTo(L, EventName("net_message"), ModHasNetConsent);
  }
  lua_settop(L, top);
}

// Some running mod has the player's consent: only then are the session's
// events the scripts' to take (without one, network use was allowed by
// someone else, the test driver say, whose log reads them).
static bool AnyModHasNetConsent() {
  // One consenting mod is enough here; which mods hear an event is decided at each dispatch.
  for (int mod = 0; mod < static_cast<int>(mods.size()); ++mod) {
    if (ModHasNetConsent(mod)) return true;
  }
  return false;
}

void EmitNetEvents() {
  lua_State* L = state;
  if (!L || !Net::IsAllowed() || !AnyModHasNetConsent()) return;
  // What waits now, and a frame's worth at most: a handler's new session
  // or a flooding peer cannot keep this frame going.
  std::size_t budget = Net::PendingEvents();
  if (budget > static_cast<std::size_t>(kNetEventsPerFrame)) budget = kNetEventsPerFrame;
  Net::Event record;
  // A handler can stop the scripts, replace the state or end the permission, so both are tested
  // again before each event. They stand before PopEvent so that no event is taken from the queue
  // and then lost.
  for (; budget > 0 && state == L && Net::IsAllowed() && Net::PopEvent(record); --budget) {
    if (record.kind == Net::Event::kJoined) {
      DispatchPeerEvent(L, "net_joined", "playerName", record);
    } else if (record.kind == Net::Event::kLeft) {
      DispatchPeerEvent(L, "net_left", "reason", record);
    } else {
      NetMessageView message;
      // An unreadable message is dropped without an error and still counts against the frame's
      // budget, since continue runs the loop's decrement.
      if (!ReadNetMessage(record.data.data(), record.data.size(), message)) continue;
      // The view points into record's bytes, so it has to be dispatched before the next PopEvent
      // fills the record again.
      DispatchNetMessage(L, record.peer, record.reliable != 0, message);
    }
  }
}

}  // namespace Scripts
