// vk_netpeer host [PORT] [options]
// vk_netpeer join ADDRESS PORT [options]
//   --send N      N numbered reliable messages (1 to 30,000 bytes) and N
//                 unreliable ones to everyone, once the game is complete
//   --seconds S   the longest it runs (60)
//   --players P   the players of a complete game, the host among them (3)
//   --hunt AREA --license TYPE...   a hunt of the game itself on the
//                 sample package (under a display), with these species;
//                 then also:
//   --sync        automatic sync on
//   --away D      the own hunter D units east of his start
//   --place TYPE DX DZ  (host) a creature at that offset from the client's
//                 hunter once his first state has come
//   --alert       (host) that creature alerted, a danger to the nearest hunter
//   --then TYPE DX DZ   (host) a second one, alerted, once the first is dead
//   --shoot TYPE  (client) fires at the nearest mirror of that type until
//                 the host's states say it is dead
//   Every 30 frames a line per placed or shot creature ("vk_netpeer: frame
//   %d host %d local %d type %d health %.1f phase %d at X Z state S") and
//   one of the hunter ("vk_netpeer: frame %d hunter at X Z health %.1f",
//   " dead" once dead).
// One game of a network session on 127.0.0.1, with network use allowed,
// running the receive and send steps every 1/60 s as the frame loop does.
// A client leaves once it has every other player's reliable messages and
// the host has acknowledged all of its own; the host ends once the clients
// of a complete game have come and gone. Each writes, at its end, one line
// a sender ("vk_netpeer: from %d: %d reliable in order, %d unreliable,
// checksum %08x") to the error stream, where the session's lines go too.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Port/Net/Net.h"
#include "Port/Net/Socket.h"
#include "Support/NetPeer/NetPeerHunt.h"
#include "Support/NetPeer/NetPeerMessages.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReliableAFrame = 8;
constexpr int kUnreliableAFrame = 4;
constexpr int kQueueRoom = 1024;  // records not acknowledged yet, a peer

struct Options {
  bool host = false;
  std::string address;
  unsigned port = 0;
  int send = 0;
  double seconds = 60;
  int players = 3;
  bool hunt = false;
  vknetpeer::HuntOptions huntOptions;
};

// What came from one sender.
struct Received {
  int inOrder = 0;
  std::set<int> unreliable;
  std::uint32_t checksum = 2166136261u;
  bool reliableFault = false;
  bool unreliableFault = false;
};

int Usage() {
  std::fputs("usage: vk_netpeer host [PORT] | join ADDRESS PORT, then [--send N] [--seconds S] [--players P]"
             " [--hunt AREA --license TYPE... [--sync] [--away D] [--place TYPE DX DZ [--alert]] [--then TYPE DX DZ]"
             " [--shoot TYPE]]\n",
             stderr);
  return 2;
}

bool ReadNumber(const char* text, long low, long high, long& out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

bool ReadOptions(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  const std::string mode = argv[1];
  int at = 2;
  long value = 0;
  if (mode == "host") {
    o.host = true;
    if (at < argc && argv[at][0] != '-') {
      if (!ReadNumber(argv[at++], 0, 65535, value)) return false;
      o.port = static_cast<unsigned>(value);
    }
  } else if (mode == "join") {
    if (at + 1 >= argc || !ReadNumber(argv[at + 1], 1, 65535, value)) return false;
    o.address = argv[at];
    o.port = static_cast<unsigned>(value);
    at += 2;
  } else {
    return false;
  }
  vknetpeer::HuntOptions& h = o.huntOptions;
  const auto place = [&](vknetpeer::PlaceOption& p) {
    long dx = 0, dz = 0;
    if (at + 3 >= argc || !ReadNumber(argv[at + 1], 0, 255, value) ||
        !ReadNumber(argv[at + 2], -100000, 100000, dx) || !ReadNumber(argv[at + 3], -100000, 100000, dz)) {
      return false;
    }
    p = vknetpeer::PlaceOption{static_cast<int>(value), static_cast<float>(dx), static_cast<float>(dz)};
    at += 3;
    return true;
  };
  for (; at < argc; ++at) {
    const std::string option = argv[at];
    if (option == "--sync") {
      h.sync = true;
      continue;
    }
    if (option == "--alert") {
      h.alert = true;
      continue;
    }
    if (option == "--license") {
      while (at + 1 < argc && argv[at + 1][0] != '-') {
        if (!ReadNumber(argv[++at], 0, 255, value)) return false;
        h.licence.push_back(static_cast<int>(value));
      }
      continue;
    }
    if (option == "--place" || option == "--then") {
      if (!place(option == "--place" ? h.place : h.then)) return false;
      continue;
    }
    if (at + 1 >= argc) return false;
    const char* text = argv[++at];
    if (option == "--hunt" && *text) {
      o.hunt = true;
      h.area = text;
    } else if (option == "--away" && ReadNumber(text, -200000, 200000, value)) {
      h.away = static_cast<float>(value);
    } else if (option == "--shoot" && ReadNumber(text, 0, 255, value)) {
      h.shoot = static_cast<int>(value);
    } else if (option == "--send" && ReadNumber(text, 0, 1000000, value)) {
      o.send = static_cast<int>(value);
    } else if (option == "--seconds" && ReadNumber(text, 1, 3600, value)) {
      o.seconds = static_cast<double>(value);
    } else if (option == "--players" && ReadNumber(text, 2, 255, value)) {
      o.players = static_cast<int>(value);
    } else {
      return false;
    }
  }
  return true;
}

class Peer {
 public:
  explicit Peer(const Options& options) : o_(options) {}

  // One frame: what arrived, what to send; false once this game is done.
  bool Frame() {
    Net::Event e;
    while (Net::PopEvent(e)) Take(e);
    if (!Net::IsActive()) return false;
    const std::vector<Net::PeerInfo> peers = Net::Peers();
    if (!sending_ && static_cast<int>(peers.size()) >= o_.players) sending_ = true;
    if (sending_) Send(peers);
    if (o_.host) {
      // The clients of a complete game came, and all have gone.
      if (joined_ >= o_.players - 1 && peers.size() == 1) {
        Net::Leave();
        return false;
      }
    } else if (sending_ && reliableSent_ == o_.send && unreliableSent_ == o_.send && HasEverything(peers) &&
               Net::PeerStats(0).queued == 0) {
      Net::Leave();
      return false;
    }
    return true;
  }

  void Report() const {
    for (const auto& [sender, r] : received_) {
      std::fprintf(stderr, "vk_netpeer: from %d: %d reliable in order, %d unreliable, checksum %08x\n", sender,
                   r.inOrder, static_cast<int>(r.unreliable.size()), static_cast<unsigned>(r.checksum));
    }
  }

 private:
  void Take(const Net::Event& e) {
    switch (e.kind) {
      case Net::Event::kJoined:
        received_[e.peer];
        if (o_.host) ++joined_;
        return;
      case Net::Event::kMessage: break;
      default: return;
    }
    Received& r = received_[e.peer];
    if (e.reliable) {
      if (!r.reliableFault && e.data == vknetpeer::ReliableMessage(e.peer, r.inOrder)) {
        r.checksum = vknetpeer::Checksum(e.data, r.checksum);
        ++r.inOrder;
      } else if (!r.reliableFault) {
        r.reliableFault = true;
        std::fprintf(stderr, "vk_netpeer: from %d: reliable message %d is not the one expected\n", e.peer, r.inOrder);
      }
      return;
    }
    const int i = vknetpeer::UnreliableNumber(e.data);
    const bool sound = i >= 0 && i < o_.send && e.data == vknetpeer::UnreliableMessage(e.peer, i);
    if ((!sound || !r.unreliable.insert(i).second) && !r.unreliableFault) {
      r.unreliableFault = true;
      std::fprintf(stderr, "vk_netpeer: from %d: unreliable message %d %s\n", e.peer, i,
                   sound ? "came twice" : "is damaged");
    }
  }

  // Room in every queue the messages go into.
  bool HasRoom(const std::vector<Net::PeerInfo>& peers) const {
    for (const Net::PeerInfo& p : peers) {
      if (!p.self && (o_.host || p.id == 0) && Net::PeerStats(p.id).queued >= kQueueRoom) return false;
    }
    return true;
  }

  void Send(const std::vector<Net::PeerInfo>& peers) {
    const int self = Net::SelfId();
    for (int n = 0; n < kReliableAFrame && reliableSent_ < o_.send && HasRoom(peers); ++n) {
      if (!Net::Send(-1, true, vknetpeer::ReliableMessage(self, reliableSent_))) {
        std::fprintf(stderr, "vk_netpeer: reliable message %d not sent: %s\n", reliableSent_, Net::LastError().c_str());
        break;
      }
      ++reliableSent_;
    }
    for (int n = 0; n < kUnreliableAFrame && unreliableSent_ < o_.send; ++n) {
      if (!Net::Send(-1, false, vknetpeer::UnreliableMessage(self, unreliableSent_))) break;
      ++unreliableSent_;
    }
  }

  bool HasEverything(const std::vector<Net::PeerInfo>& peers) const {
    for (const Net::PeerInfo& p : peers) {
      if (p.self) continue;
      const auto it = received_.find(p.id);
      if (it == received_.end() || it->second.inOrder < o_.send) return false;
    }
    return true;
  }

  const Options& o_;
  std::map<int, Received> received_;
  bool sending_ = false;
  int reliableSent_ = 0;
  int unreliableSent_ = 0;
  int joined_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) return Usage();
  Net::SetBindAddressForTest(Net::kLoopbackAddress);
  Net::SetAllowed(true);
  if (options.hunt) {
    vknetpeer::HuntOptions& h = options.huntOptions;
    h.host = options.host;
    h.seconds = options.seconds;
    h.start = [&options] {
      const bool ok = options.host ? Net::Host(options.port, "", 7) : Net::Join(options.address, options.port, "");
      if (!ok) std::fprintf(stderr, "vk_netpeer: %s\n", Net::LastError().c_str());
      return ok;
    };
    const int rc = vknetpeer::RunHunt(h);
    Net::Shutdown();
    std::fflush(stderr);
    return rc;
  }
  const bool started = options.host ? Net::Host(options.port, "", 7) : Net::Join(options.address, options.port, "");
  if (!started) {
    std::fprintf(stderr, "vk_netpeer: %s\n", Net::LastError().c_str());
    return 1;
  }
  Peer peer(options);
  const Clock::time_point start = Clock::now();
  const auto frame = std::chrono::microseconds(16667);
  Clock::time_point next = start;
  bool running = true;
  while (running) {
    Net::Poll();
    running = peer.Frame();
    Net::Tick();
    if (running && Clock::now() - start >= std::chrono::duration<double>(options.seconds)) {
      std::fputs("vk_netpeer: time limit reached\n", stderr);
      running = false;
    }
    next += frame;
    const Clock::time_point now = Clock::now();
    if (next > now) {
      std::this_thread::sleep_until(next);
    } else {
      next = now;
    }
  }
  peer.Report();
  Net::Shutdown();
  std::fflush(stderr);
  return 0;
}
