// The test script's network commands: consent, hosting, joining, kicking
// and leaving, user messages of any size, the players, the traffic, the LAN
// search, the shared hunt's creatures, hunters and stand-ins; and the net
// event log of every frame after the first of them, with the traced
// creatures' lines that two processes' logs are lined up by.
//
// Whatever a peer chose (names, reasons, message bytes) is escaped before
// it is written, so that each event is one line a harness can trust.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Game/CharactersManager.h"
#include "Game/Player.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Net/Net.h"
#include "Port/TestDriver/TestScript.h"
#include "Port/TestDriver/TestScriptArgs.h"

namespace {

// Pi / 180: turns the peer's yaw, which is in degrees, into radians for the sine and cosine of
// "nettp".
constexpr float kRadians = 0.017453292f;
// Characters of this type are left out of the lists made by "netcreatures" and "nettrace near".
constexpr int kHunterCharacterType = 6;
// "netcreatures" tries the host indexes 0 to 1023 and would not list a creature with a higher one.
constexpr int kHostIndexes = 1024;
// The largest user message the reliable channel carries.
constexpr int kBigLimit = 8388605;
// Messages longer than this are logged by their size and checksum.
constexpr std::size_t kTextMessageLimit = 256;

CharactersManager* Characters() { return CharactersManager::GetInstance(); }
// The count is held to kMaxCharacters, so that IsSlot and the loops over the characters stop there
// even if the manager counts more.
int SlotsInUse() { return std::min(Characters()->m_charactersCount, kMaxCharacters); }
// Indexes that come from Net pass this test before m_characters is read, so a negative or too
// large one drops its line, or its part of the line.
bool IsSlot(int index) { return index >= 0 && index < SlotsInUse(); }

// A fixed set of characters; unlike std::isspace it also has a defined answer for a char with a
// negative value, as in UTF-8 text.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// atoi's reading held to the int range.
int ReadInt(const char* text) {
  // Text without digits gives 0. A number too large is held at the limit: "3000000000" becomes
  // 2147483647 and does not wrap to a negative value.
  const long long value = std::strtoll(text, nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

const char* Channel(bool reliable) { return reliable ? "reliable" : "unreliable"; }

std::string Escaped(const std::string& text) { return TestScript::EscapeNetText(text.data(), text.size()); }

// The reason is the session's last error, so this belongs straight after the call whose result it
// reports.
const char* OkOr(bool ok) { return ok ? "ok" : Net::LastError().c_str(); }

long long WallMilliseconds() {
  using namespace std::chrono;
  // Frame numbers differ between two processes, so the trace lines carry the system clock, which
  // processes on one machine share.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// The pattern depends on the position alone, so a receiver can be checked without the sender's
// data. Byte 1 is 7; byte 256 is (1792 + 1) & 0xFF = 1, where byte 0 is 0. The shift by i >> 8
// makes neighbouring blocks of 256 bytes differ, so a block in the wrong place does not match. The
// pattern repeats after 65536 bytes.
std::vector<std::uint8_t> TestScript::NetBigBytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>((7 * i + (i >> 8)) & 0xFF);
  return bytes;
}

// A polynomial hash modulo 2^32, in which order counts: the bytes 1, 2 give 1 * 31 + 2 = 33 and 2,
// 1 give 63. No bytes give 0, and so do zero bytes of any number, which is why the log lines print
// the size beside it. Both ends must use the same formula for their logs to agree.
std::uint32_t TestScript::NetChecksum(const std::uint8_t* bytes, std::size_t size) {
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < size; ++i) h = h * 31u + bytes[i];
  return h;
}

// Control bytes, the quote and the backslash become \xHH, so "it's" is written as it\x27s. The
// backslash must be escaped too, or a peer who types \x0A could not be told from one who sends a
// line feed. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text whole.
std::string TestScript::EscapeNetText(const char* text, std::size_t size) {
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    // Where char is signed, a byte such as 0xC3 would be negative and fall under the 0x20 test;
    // the unsigned value prevents that.
    const auto b = static_cast<unsigned char>(text[i]);
    // The quote delimits the texts in the lines.
    if (b < 0x20 || b == 0x7F || b == '\\' || b == '\'') {
      // Four characters and the terminating zero.
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02X", b);
      out += code;
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

// The fixed pieces go through small snprintf buffers, while the peer's text is appended to the
// string, so a long name or reason is not cut off. Kinds other than joined and left are written as
// messages.
std::string TestScript::NetEventLine(long frame, const Net::Event& event) {
  char head[64];
  std::snprintf(head, sizeof head, "veldrakken: frame %ld net event: ", frame);
  std::string line = head;
  char part[128];
  switch (event.kind) {
    case Net::Event::kJoined:
      std::snprintf(part, sizeof part, "peer %d '", event.peer);
      line += part + Escaped(event.text) + "' joined\n";
      break;
    case Net::Event::kLeft:
      std::snprintf(part, sizeof part, "peer %d left (", event.peer);
      line += part + Escaped(event.text) + ")\n";
      break;
    default: {
      const std::vector<std::uint8_t>& data = event.data;
      const char* channel = Channel(event.reliable == 1);
      // A message of exactly 256 bytes is still written as text. The long form shows the same size
      // and checksum that "netbig" logs when sending, so the two logs can be compared.
      if (data.size() > kTextMessageLimit) {
        std::snprintf(part, sizeof part, "%zu bytes (checksum %08x) from peer %d (%s)\n", data.size(),
                      NetChecksum(data.data(), data.size()), event.peer, channel);
        line += part;
      } else {
        // The text ends at the first zero byte or with the data.
        const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
        const auto length = static_cast<std::size_t>(end - data.begin());
        std::snprintf(part, sizeof part, "message from peer %d (%s): '", event.peer, channel);
        line += part + EscapeNetText(reinterpret_cast<const char*>(data.data()), length) + "'\n";
      }
      break;
    }
  }
  return line;
}

// Carries out one network command by its name. An unknown name falls through without a line. Most
// results go to stderr in one line with the frame number, and a refused call adds the session's
// last error.
void TestScript::RunNetCommand(std::uint32_t frame, const Entry& entry) {
  // Set before the name is looked at, so a command that is refused or returns early also turns the
  // log on.
  netEventLogOn_ = true;
  const std::string& name = entry.command;
  const char* args = entry.args.c_str();
  const long f = static_cast<long>(frame);
  CharactersManager* cm = Characters();

  if (name == "netallow") {
    Net::SetAllowed(IsOn(args));
    // The state is asked back from Net, so the line shows what holds now and not what was asked
    // for.
    std::fprintf(stderr, "veldrakken: frame %ld net allowed %d\n", f, Net::IsAllowed() ? 1 : 0);
  } else if (name == "nethost") {
    int port = 27015;
    std::string player = "host";
    Port::ArgReader read(args);
    // The name is read after a port, so a script that names the player must give the port as well.
    if (read.Int(port)) read.Word(player, 63);
    // A negative port reads as one beyond the range, which the session refuses.
    const bool ok = Net::Host(static_cast<unsigned>(port), player, 7);
    std::fprintf(stderr, "veldrakken: frame %ld nethost %d: %s%s\n", f, port, ok ? "ok" : "refused: ",
                 ok ? "" : Net::LastError().c_str());
  } else if (name == "netjoin") {
    std::string address;
    int port = 27015;
    std::string player = "client";
    Port::ArgReader read(args);
    if (read.Word(address, 127) && read.Int(port)) read.Word(player, 63);
    const bool ok = Net::Join(address, static_cast<unsigned>(port), player);
    // Success is logged as "started": the call has begun the attempt, and arrivals are reported
    // later by the events that LogNetEvents writes.
    std::fprintf(stderr, "veldrakken: frame %ld netjoin %s %d: %s%s\n", f, address.c_str(), port,
                 ok ? "started" : "refused: ", ok ? "" : Net::LastError().c_str());
  } else if (name == "netkick") {
    Net::Kick(ReadInt(args), "kicked");
  } else if (name == "netleave") {
    Net::Leave();
  } else if (name == "netsend" || name == "netsendu") {
    const bool reliable = name == "netsend";
    // The arguments go out byte for byte, spaces included, to peer -1, meaning everyone; the
    // escaping is for the log line alone.
    const bool ok =
        Net::SendBytes(-1, reliable, reinterpret_cast<const std::uint8_t*>(entry.args.data()), entry.args.size());
    std::fprintf(stderr, "veldrakken: frame %ld net sent '%s' (%s) to everyone: %s\n", f, Escaped(entry.args).c_str(),
                 Channel(reliable), OkOr(ok));
  } else if (name == "netsendto") {
    const char* at = args;
    while (IsBlank(*at)) ++at;
    char* end = nullptr;
    // The end pointer splits the id from the text: "3  hi there" sends "hi there" to peer 3.
    // Blanks inside the text stay.
    const long long id = std::strtoll(at, &end, 10);
    // Without a number there is no peer to send to, and the command does nothing.
    if (end == at) return;
    const int peer = static_cast<int>(std::clamp<long long>(id, INT_MIN, INT_MAX));
    while (IsBlank(*end)) ++end;
    const std::string text = end;
    const bool ok = Net::SendBytes(peer, true, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::fprintf(stderr, "veldrakken: frame %ld net sent '%s' to peer %d: %s\n", f, Escaped(text).c_str(), peer,
                 OkOr(ok));
  } else if (name == "netbig") {
    const int count = ReadInt(args);
    // The range is tested while the count is signed; a negative one cast to size_t would ask for a
    // huge buffer.
    if (count < 0 || count > kBigLimit) {
      std::fprintf(stderr, "veldrakken: frame %ld net big message of %d bytes: refused (0 to %d)\n", f, count,
                   kBigLimit);
      return;
    }
    const std::vector<std::uint8_t> bytes = NetBigBytes(static_cast<std::size_t>(count));
    const bool ok = Net::Send(-1, true, bytes);
    std::fprintf(stderr, "veldrakken: frame %ld net sent %zu bytes (checksum %08x) reliably: %s\n", f, bytes.size(),
                 NetChecksum(bytes.data(), bytes.size()), OkOr(ok));
  } else if (name == "netsync") {
    Net::SetAutoSync(IsOn(args));
  } else if (name == "netpeers") {
    for (const Net::PeerInfo& row : Net::Peers()) {
      std::string line;
      char part[256];
      std::snprintf(part, sizeof part, "veldrakken: frame %ld net peer %d '", f, row.id);
      // Escaping can turn one byte into four characters, so the name is added to the string and
      // not printed into the fixed buffer.
      line = part + Escaped(row.name);
      std::snprintf(part, sizeof part, "'%s%s ping %.1f ms", row.host ? " (host)" : "", row.self ? " (self)" : "",
                    static_cast<double>(row.ping));
      line += part;
      Net::HunterState state;
      if (Net::RemoteHunter(row.id, state)) {
        std::snprintf(part, sizeof part, "; hunter at %.0f %.0f %.0f yaw %.0f health %.0f%s",
                      static_cast<double>(state.x), static_cast<double>(state.y), static_cast<double>(state.z),
                      static_cast<double>(state.yaw), static_cast<double>(state.health),
                      state.inHunt ? "" : " (not hunting)");
        line += part;
      }
      const int c = Net::StandInOf(row.id);
      if (IsSlot(c)) {
        const Character& standIn = cm->m_characters[c];
        std::snprintf(part, sizeof part, "; stand-in character %d at %.0f %.0f %.0f phase %d", c,
                      static_cast<double>(standIn.pos.x), static_cast<double>(standIn.pos.y),
                      static_cast<double>(standIn.pos.z), standIn.phase);
        line += part;
      }
      line += '\n';
      std::fputs(line.c_str(), stderr);
    }
  } else if (name == "netstats") {
    const Net::TrafficStats s = Net::Stats();
    const Net::SyncStats c = Net::SyncCounters();
    std::fprintf(stderr,
                 "veldrakken: frame %ld net stats: sent %llu B / %llu packets, received %llu B / %llu packets, "
                 "resends %llu, now %.0f B/s out %.0f B/s in; sync: %d mirrored, %d stand-ins, chunks sent %llu "
                 "applied %llu\n",
                 f, static_cast<unsigned long long>(s.bytesSent), static_cast<unsigned long long>(s.packetsSent),
                 static_cast<unsigned long long>(s.bytesReceived), static_cast<unsigned long long>(s.packetsReceived),
                 static_cast<unsigned long long>(s.resends), static_cast<double>(s.sendRate),
                 static_cast<double>(s.receiveRate), c.mirrored, c.standIns,
                 static_cast<unsigned long long>(c.chunksSent), static_cast<unsigned long long>(c.chunksApplied));
  } else if (name == "netlan") {
    const std::vector<Net::LanGame> games = Net::LanGames();
    std::fprintf(stderr, "veldrakken: frame %ld net %d LAN games\n", f, static_cast<int>(games.size()));
    for (const Net::LanGame& g : games) {
      std::fprintf(stderr, "veldrakken:   %s:%d '%s' %d / %d players\n", Escaped(g.address).c_str(), g.port,
                   Escaped(g.name).c_str(), g.players, g.maxPlayers);
    }
  } else if (name == "netdiscover") {
    int port = 27015;
    Port::ArgReader(args).Int(port);
    const bool ok = Net::Discover(static_cast<unsigned>(port));
    std::fprintf(stderr, "veldrakken: frame %ld net discover %d: %s\n", f, port,
                 ok ? "asked" : Net::LastError().c_str());
  } else if (name == "netcreatures") {
    // Limits the lines written, not the indexes tried: empty slots and characters of the hunter
    // type do not use it up.
    int most = 8;
    Port::ArgReader(args).Int(most);
    const bool mirroring = Net::IsMirroring();
    int written = 0;
    for (int i = 0; i < kHostIndexes && written < most; ++i) {
      // The loop counts in the host's numbering. A mirroring client translates each index to its
      // own slot, elsewhere the two are equal, so one creature has the same "host" number in both
      // logs.
      const int local = mirroring ? Net::CreatureOfHostIndex(i) : i;
      if (!IsSlot(local)) continue;
      const Character& c = cm->m_characters[local];
      if (!c.inUse || c.cType == kHunterCharacterType) continue;
      std::fprintf(stderr,
                   "veldrakken: frame %ld net creature host %d local %d %s (type %d) pos %.0f %.0f %.0f phase %d "
                   "health %.1f\n",
                   f, i, local, devworld::DescribeSpecies(c.cType).c_str(), c.cType, static_cast<double>(c.pos.x),
                   static_cast<double>(c.pos.y), static_cast<double>(c.pos.z), c.phase,
                   static_cast<double>(c.health));
      ++written;
    }
  } else if (name == "nettrace") {
    RunNetTrace(f, args);
  } else if (name == "nettp") {
    int peer = 0;
    float distance = 600, side = 0;
    std::string word;
    Port::ArgReader read(args);
    // The values are positional: the side is read after a distance, and the word after both.
    if (read.Int(peer) && read.Float(distance) && read.Float(side)) read.Word(word, 7);
    auto cannotUse = [&] { std::fprintf(stderr, "veldrakken: frame %ld: %s: cannot use '%s'\n", f, name.c_str(), args); };
    // Infinite or NaN input is refused here, before it can reach the hunter's position.
    if (!std::isfinite(distance) || !std::isfinite(side)) {
      cannotUse();
      return;
    }
    Player* hunter = devworld::Hunter();
    Net::HunterState state;
    if (!hunter || !Net::RemoteHunter(peer, state)) return;
    // Forward is (sin yaw, -cos yaw) on x and z, and the side direction is (cos yaw, sin yaw). At
    // yaw 0 a distance of 600 subtracts 600 from z; at yaw 90 it adds 600 to x.
    const float s = std::sin(state.yaw * kRadians), c = std::cos(state.yaw * kRadians);
    const float x = state.x + distance * s + side * c;
    const float z = state.z - distance * c + side * s;
    // Finite inputs can still overflow in the sum, so the result is tested too, before the hunter
    // is touched.
    if (!std::isfinite(x) || !std::isfinite(z) || !devworld::IsOnMap(x, z)) {
      cannotUse();
      return;
    }
    hunter->x = x;
    hunter->z = z;
    hunter->y = hunter->GetGroundHeight(x, z);
    // Turned by half a circle the hunter faces back towards the peer: 270 becomes 450, then 90.
    // With "same" both look the same way.
    hunter->yaw = word == "same" ? state.yaw : std::fmod(state.yaw + 180.0f, 360.0f);
    hunter->pitch = 0;
    std::fprintf(stderr, "veldrakken: frame %ld net moved to %.0f %.0f %.0f, %.0f in front of peer %d\n", f,
                 static_cast<double>(hunter->x), static_cast<double>(hunter->y), static_cast<double>(hunter->z),
                 static_cast<double>(distance), peer);
  } else if (name == "netlook") {
    LookAt(Net::StandInOf(ReadInt(args)));
  }
}

// Edits the list of host indexes that LogNetEvents writes. "near N" adds the N living creatures
// closest to the host's hunter; otherwise the arguments are an index and an optional on or off.
void TestScript::RunNetTrace(long frame, const char* args) {
  auto full = [frame]() {
    std::fprintf(stderr, "veldrakken: frame %ld net trace list full (%zu)\n", frame, kMaxTraced);
  };
  if (!std::strncmp(args, "near", 4)) {
    int most = 3;
    Port::ArgReader(args + 4).Int(most);
    float refX = 0, refZ = 0;
    const Player* hunter = devworld::Hunter();
    Net::HunterState host;
    // Both sides measure from the host's hunter, the host from its own and a client from peer 0's
    // state, so that they pick the same creatures.
    if (Net::IsHost() && hunter) {
      refX = hunter->x;
      refZ = hunter->z;
    } else if (Net::RemoteHunter(0, host)) {
      refX = host.x;
      refZ = host.z;
    } else {
      return;
    }
    const bool hosting = Net::IsHost();
    struct Candidate {
      double distance2;
      int hostIndex;
    };
    std::vector<Candidate> candidates;
    const CharactersManager* cm = Characters();
    for (int i = 0; i < SlotsInUse(); ++i) {
      const Character& c = cm->m_characters[i];
      // Written as !(health > 0) so that a NaN health counts as dead.
      if (!c.inUse || !(c.health > 0) || c.cType == kHunterCharacterType) continue;
      const int hostIndex = hosting ? i : Net::HostIndexOf(i);
      // A creature without a host index cannot be matched with the other process's log.
      if (hostIndex < 0) continue;
      const double dx = static_cast<double>(c.pos.x) - refX, dz = static_cast<double>(c.pos.z) - refZ;
      candidates.push_back({dx * dx + dz * dz, hostIndex});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
      // Equal distances are ordered by host index, as std::sort alone would leave their order
      // open.
      return a.distance2 != b.distance2 ? a.distance2 < b.distance2 : a.hostIndex < b.hostIndex;
    });
    // A negative count is raised to 0 before the cast, which would otherwise make it enormous.
    const std::size_t taken = std::min(candidates.size(), static_cast<std::size_t>(std::max(most, 0)));
    for (std::size_t k = 0; k < taken; ++k) {
      if (tracedHostIndexes_.size() >= kMaxTraced) {
        full();
        return;
      }
      tracedHostIndexes_.push_back(candidates[k].hostIndex);
      std::fprintf(stderr, "veldrakken: frame %ld net tracing host index %d (%.0f from the host)\n", frame,
                   candidates[k].hostIndex, std::sqrt(candidates[k].distance2));
    }
    return;
  }
  int id = 0;
  std::string on = "on";
  Port::ArgReader read(args);
  if (!read.Int(id)) return;
  read.Word(on, 7);
  // The index is removed first in both cases. "off" is then done, and a repeated "on" keeps a
  // single entry and succeeds even when the list was full.
  tracedHostIndexes_.erase(std::remove(tracedHostIndexes_.begin(), tracedHostIndexes_.end(), id),
                           tracedHostIndexes_.end());
  if (!IsOn(on.c_str())) return;
  if (tracedHostIndexes_.size() >= kMaxTraced) {
    full();
    return;
  }
  tracedHostIndexes_.push_back(id);
}

// Empties the event queue, then writes one line for each traced creature with a valid slot. The
// list holds host indexes, so host and client lines for one creature carry the same number.
void TestScript::LogNetEvents(std::uint32_t frame) {
  const long f = static_cast<long>(frame);
  Net::Event event;
  while (Net::PopEvent(event)) std::fputs(NetEventLine(f, event).c_str(), stderr);

  if (tracedHostIndexes_.empty()) return;
  const bool mirroring = Net::IsMirroring();
  const bool hosting = Net::IsHost();
  // Outside a shared hunt there is no host numbering to translate; the list is kept for later.
  if (!mirroring && !hosting) return;
  const CharactersManager* cm = Characters();
  // Taken once, so all lines of this frame carry the same time.
  const long long stamp = WallMilliseconds();
  for (const std::int32_t h : tracedHostIndexes_) {
    const int local = mirroring ? Net::CreatureOfHostIndex(h) : h;
    if (!IsSlot(local)) continue;
    const Character& c = cm->m_characters[local];
    std::fprintf(stderr,
                 "veldrakken: trace %lld host %d local %d type %d pos %.1f %.1f %.1f alpha %.3f phase %d fTime %.3f "
                 "health %.1f\n",
                 stamp, h, local, c.cType, static_cast<double>(c.pos.x), static_cast<double>(c.pos.y),
                 static_cast<double>(c.pos.z), static_cast<double>(c.alpha), c.phase, static_cast<double>(c.fTime),
                 static_cast<double>(c.health));
  }
}
