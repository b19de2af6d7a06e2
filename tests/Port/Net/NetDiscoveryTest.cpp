// LAN discovery on the machine's own loopback sockets (bound to 127.0.0.1
// only; the broadcast copy of a search goes nowhere from there), on the
// fixed clock; a game of this machine on sockets bound to every address,
// which answers both copies of a search; which answers are one game, and a
// flood of forged games, on the in-memory network.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "Port/Net/NetFixtures.h"

namespace {

using Net::Bytes;

struct Loopback {
  vknet::FixedClock clock;
  Loopback() {
    Net::SetBindAddressForTest(Net::kLoopbackAddress);
    Net::SetLossForTest(0);
  }
  ~Loopback() { Net::SetBindAddressForTest(0); }
};

// Updates the transports until `done` holds, for at most two seconds of real time.
bool PumpUntil(const std::vector<Net::Transport*>& transports, const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    for (Net::Transport* t : transports) {
      t->Update();
      t->Flush();
    }
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void Pump(const std::vector<Net::Transport*>& transports, int milliseconds) {
  for (int i = 0; i < milliseconds; ++i) {
    for (Net::Transport* t : transports) t->Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Host(Net::Transport& host, const std::string& name, int maxClients = 7) {
  std::string error;
  ASSERT_TRUE(host.Listen(0, name, maxClients, error)) << error;
}

// A socket standing in for a game that answers searches by hand.
struct Answerer {
  Net::UdpSocket socket;
  Answerer() {
    std::string error;
    EXPECT_TRUE(socket.Open(0, error)) << error;
  }
  // The next search that reaches it: its sender and nonce.
  bool Search(Net::Address& from, std::uint32_t& nonce) {
    std::uint8_t buffer[Net::kReceiveBuffer];
    for (int i = 0; i < 2000; ++i) {
      const int n = socket.ReceiveFrom(from, buffer, sizeof buffer);
      Net::DiscoverDatagram d;
      if (n > 0 && Net::ReadDiscover(buffer, static_cast<std::size_t>(n), d)) {
        nonce = d.nonce;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  void Reply(const Net::Address& to, const Net::ReplyDatagram& reply) {
    const Bytes bytes = Net::WriteReply(reply);
    EXPECT_TRUE(socket.SendTo(to, bytes.data(), bytes.size()));
  }
};

TEST(NetDiscovery, AGameOnThisMachineIsFoundKeptForTenSecondsAndJoinedAtItsGamePort) {
  Loopback loopback;
  Net::Transport host, seeker;
  Host(host, "Den");
  seeker.StartDiscovery(host.GamePort());
  ASSERT_TRUE(PumpUntil({&host, &seeker}, [&] { return !seeker.FoundGames().empty(); }));
  ASSERT_EQ(seeker.FoundGames().size(), 1u);
  const Net::FoundGame game = seeker.FoundGames()[0];
  EXPECT_EQ(game.address, (Net::Address{Net::kLoopbackAddress, host.GamePort()}));
  EXPECT_EQ(game.name, "Den");
  EXPECT_EQ(game.players, 1);
  EXPECT_EQ(game.maxPlayers, 8);
  EXPECT_GE(seeker.TotalTraffic().datagramsReceived, 1u) << "a REPLY counts to the transport";
  // The found game is joined at the port its REPLY names.
  std::string error;
  Net::Transport client;
  ASSERT_TRUE(client.Connect(game.address, "Ann", error)) << error;
  EXPECT_TRUE(PumpUntil({&host, &client}, [&] { return client.IsConnected(); }));
  // A search 5 s later keeps the game though it answers no more; one 11 s after its answer removes it.
  const std::uint16_t port = host.GamePort();
  host.Close("gone");
  loopback.clock.now += 5;
  seeker.StartDiscovery(port);
  Pump({&seeker}, 20);
  EXPECT_EQ(seeker.FoundGames().size(), 1u);
  loopback.clock.now += 6;
  seeker.StartDiscovery(port);
  EXPECT_TRUE(seeker.FoundGames().empty());
}

TEST(NetDiscovery, RepliesUpdateTheirEntryAndThoseToAnOlderSearchAreIgnored) {
  Loopback loopback;
  Net::Transport seeker;
  Answerer answerer;
  seeker.StartDiscovery(answerer.socket.Port());
  Net::Address from;
  std::uint32_t first = 0;
  ASSERT_TRUE(answerer.Search(from, first));
  EXPECT_NE(first, 0u);
  // The REPLY's game port, not its source port, is the game's.
  answerer.Reply(from, {1, first, 40000, 2, 5, "Raw"});
  ASSERT_TRUE(PumpUntil({&seeker}, [&] { return !seeker.FoundGames().empty(); }));
  EXPECT_EQ(seeker.FoundGames()[0].address, (Net::Address{Net::kLoopbackAddress, 40000}));
  // A second answer to the same search (the broadcast copy's) updates the entry.
  loopback.clock.now += 1;
  answerer.Reply(from, {1, first, 40000, 3, 5, std::string("Raw\ttwo\xE2\x80\xAE")});
  ASSERT_TRUE(PumpUntil({&seeker}, [&] { return seeker.FoundGames()[0].players == 3; }));
  ASSERT_EQ(seeker.FoundGames().size(), 1u);
  EXPECT_EQ(seeker.FoundGames()[0].name, "Rawtwo");
  EXPECT_EQ(seeker.FoundGames()[0].lastSeen, loopback.clock.now);
  // An answer to the earlier search, or of another version, after a new one has begun.
  seeker.StartDiscovery(answerer.socket.Port());
  std::uint32_t second = 0;
  ASSERT_TRUE(answerer.Search(from, second));
  EXPECT_NE(second, first);
  answerer.Reply(from, {1, first, 40001, 1, 5, "Old"});
  answerer.Reply(from, {2, second, 40002, 1, 5, "Other"});
  answerer.Reply(from, {1, second, 40003, 1, 5, ""});
  ASSERT_TRUE(PumpUntil({&seeker}, [&] { return seeker.FoundGames().size() == 2; }));
  Pump({&seeker}, 20);
  ASSERT_EQ(seeker.FoundGames().size(), 2u);
  EXPECT_EQ(seeker.FoundGames()[1].address.port, 40003);
  EXPECT_EQ(seeker.FoundGames()[1].name, "host");
}

TEST(NetDiscovery, TwoGamesOfOneMachineAreTwoEntriesAndCountTheirPlayers) {
  Loopback loopback;
  Net::Transport first, second, seeker;
  Host(first, "One");
  Host(second, "Two");
  std::vector<std::unique_ptr<Net::Transport>> clients;
  for (const char* name : {"a", "b"}) {
    clients.push_back(std::make_unique<Net::Transport>());
    std::string error;
    ASSERT_TRUE(clients.back()->Connect({Net::kLoopbackAddress, second.GamePort()}, name, error)) << error;
    ASSERT_TRUE(PumpUntil({&second, clients.back().get()}, [&] {
      return second.ConnectedPeerIds().size() == clients.size();
    }));
  }
  std::vector<Net::Transport*> all{&first, &second, &seeker};
  for (auto& c : clients) all.push_back(c.get());
  seeker.StartDiscovery(first.GamePort());
  ASSERT_TRUE(PumpUntil(all, [&] { return seeker.FoundGames().size() == 1; }));
  seeker.StartDiscovery(second.GamePort());
  ASSERT_TRUE(PumpUntil(all, [&] { return seeker.FoundGames().size() == 2; }));
  const auto& games = seeker.FoundGames();
  EXPECT_EQ(games[0].address, (Net::Address{Net::kLoopbackAddress, first.GamePort()}));
  EXPECT_EQ(games[1].address, (Net::Address{Net::kLoopbackAddress, second.GamePort()}));
  EXPECT_EQ(games[0].players, 1);
  // Two clients of seven.
  EXPECT_EQ(games[1].players, 3);
  EXPECT_EQ(games[1].maxPlayers, 8);
  EXPECT_EQ(games[1].name, "Two");
}

// Bound to every address, as the program binds: the broadcast copy reaches
// the game from the machine's network address, which the answer comes from.
TEST(NetDiscovery, AGameOfThisMachineThatAnswersBothCopiesOfASearchIsOneEntry) {
  vknet::FixedClock clock;
  Net::SetBindAddressForTest(0);
  Net::SetLossForTest(0);
  Net::Transport host, seeker;
  Host(host, "Lodge");
  seeker.StartDiscovery(host.GamePort());
  PumpUntil({&host, &seeker}, [&] { return seeker.TotalTraffic().datagramsReceived >= 2; });
  Pump({&host, &seeker}, 20);
  const std::uint64_t searches = host.TotalTraffic().datagramsReceived;
  const std::vector<Net::FoundGame> games = seeker.FoundGames();
  const std::uint16_t port = host.GamePort();
  host.Close("done");
  if (searches < 2) GTEST_SKIP() << "the broadcast copy of the search reached no game: no broadcast route here";
  ASSERT_EQ(seeker.TotalTraffic().datagramsReceived, 2u) << "both copies were answered";
  ASSERT_EQ(games.size(), 1u);
  EXPECT_NE(games[0].address.address >> 24, 127u) << "the network address, at which other machines reach it too";
  EXPECT_EQ(games[0].address.port, port);
  EXPECT_EQ(games[0].name, "Lodge");
}

// Answers to a search written by hand, as games of this machine (from
// 127.0.0.1 and from its network address 192.0.2.2) and of others send them.
TEST(NetDiscovery, AnswersAreMatchedToTheGameTheyAdvertise) {
  struct Answer {
    std::uint32_t from;
    std::uint16_t port;
    const char* name;
    int search = 0;  // the search it answers
  };
  struct Case {
    const char* what;
    std::vector<Answer> answers;
    std::vector<std::pair<std::string, std::string>> found;  // address, name
  };
  const std::uint32_t self = Net::MakeAddress(192, 0, 2, 2), other = Net::MakeAddress(192, 0, 2, 5);
  const std::uint32_t loop = Net::kLoopbackAddress;
  const Case cases[] = {
      {"this machine's game on loopback, then from the network",
       {{loop, 27015, "Lodge"}, {self, 27015, "Lodge"}},
       {{"192.0.2.2:27015", "Lodge"}}},
      {"the other way round", {{self, 27015, "Lodge"}, {loop, 27015, "Lodge"}}, {{"192.0.2.2:27015", "Lodge"}}},
      {"two machines' games of one name and port",
       {{other, 27015, "Lodge"}, {Net::MakeAddress(192, 0, 2, 6), 27015, "Lodge"}},
       {{"192.0.2.5:27015", "Lodge"}, {"192.0.2.6:27015", "Lodge"}}},
      {"this machine's game beside another's of its name and port",
       {{loop, 27015, "Lodge"}, {other, 27015, "Lodge"}, {self, 27015, "Lodge"}},
       {{"192.0.2.5:27015", "Lodge"}, {"192.0.2.2:27015", "Lodge"}}},
      {"another machine's game is not this machine's of another name",
       {{loop, 27015, "Den"}, {other, 27015, "Lodge"}},
       {{"127.0.0.1:27015", "Den"}, {"192.0.2.5:27015", "Lodge"}}},
      {"two games of this machine", {{loop, 27015, "A"}, {loop, 27016, "B"}}, {{"127.0.0.1:27015", "A"}, {"127.0.0.1:27016", "B"}}},
      {"a later search's answers update the entry, renamed",
       {{loop, 27015, "Lodge"}, {self, 27015, "Lodge"}, {loop, 27015, "Den", 1}, {self, 27015, "Den", 1}},
       {{"192.0.2.2:27015", "Den"}}},
      {"and in the other order", {{self, 27015, "Lodge"}, {loop, 27015, "Den", 1}, {self, 27015, "Den", 1}},
       {{"192.0.2.2:27015", "Den"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vknet::MemorySession s;
    Net::Transport& seeker = *s.clients.emplace_back(std::make_unique<Net::Transport>());
    seeker.UseMemoryNetwork(s.network, vknet::ClientIp(1));
    Net::MemorySocket listener(s.network, Net::MakeAddress(10, 9, 9, 9));
    std::string error;
    ASSERT_TRUE(listener.Open(vknet::kGamePort, error)) << error;
    Net::Address from;
    std::vector<std::uint32_t> nonces;
    for (const Answer& a : c.answers) {
      while (static_cast<int>(nonces.size()) <= a.search) {
        seeker.StartDiscovery(vknet::kGamePort);
        std::uint8_t buffer[Net::kReceiveBuffer];
        const int n = listener.ReceiveFrom(from, buffer, sizeof buffer);  // the broadcast copy
        Net::DiscoverDatagram d;
        ASSERT_TRUE(n > 0 && Net::ReadDiscover(buffer, static_cast<std::size_t>(n), d));
        nonces.push_back(d.nonce);
      }
      s.network.Inject({a.from, a.port}, from, Net::WriteReply({1, nonces[static_cast<std::size_t>(a.search)], a.port, 1, 8, a.name}));
      seeker.Update();
    }
    std::vector<std::pair<std::string, std::string>> found;
    for (const Net::FoundGame& g : seeker.FoundGames()) found.emplace_back(Net::FormatAddress(g.address), g.name);
    EXPECT_EQ(found, c.found);
  }
}

TEST(NetDiscovery, AClientSearchesFromItsGameSocketAndOnlyAHostAnswers) {
  Loopback loopback;
  Net::Transport host, client, idle, seeker;
  Host(host, "Den");
  std::string error;
  ASSERT_TRUE(client.Connect({Net::kLoopbackAddress, host.GamePort()}, "Ann", error)) << error;
  ASSERT_TRUE(PumpUntil({&host, &client}, [&] { return client.IsConnected() && host.ConnectedPeerIds().size() == 1; }));
  // From its game socket: the answer comes back there, with the players counted.
  client.StartDiscovery(host.GamePort());
  ASSERT_TRUE(PumpUntil({&host, &client}, [&] { return !client.FoundGames().empty(); }));
  EXPECT_EQ(client.FoundGames()[0].players, 2);
  Answerer answerer;
  client.StartDiscovery(answerer.socket.Port());
  Net::Address from;
  std::uint32_t nonce = 0;
  ASSERT_TRUE(answerer.Search(from, nonce));
  EXPECT_EQ(from.port, client.GamePort());
  // A client and an idle game (with its discovery socket open) never answer.
  idle.StartDiscovery(answerer.socket.Port());
  ASSERT_TRUE(answerer.Search(from, nonce));
  const std::uint16_t idlePort = from.port;
  seeker.StartDiscovery(client.GamePort());
  seeker.StartDiscovery(idlePort);
  Pump({&host, &client, &idle, &seeker}, 100);
  EXPECT_TRUE(seeker.FoundGames().empty());
  EXPECT_EQ(idle.TotalTraffic().datagramsReceived, 0u) << "its discovery socket takes REPLYs only";
}

// Forged answers to the current search (every machine of the network sees
// its nonce): the list holds 64 games, and takes new ones once entries age out.
TEST(NetDiscovery, The65thForgedGameIsIgnored) {
  vknet::MemorySession s;
  Net::Transport& seeker = *s.clients.emplace_back(std::make_unique<Net::Transport>());
  seeker.UseMemoryNetwork(s.network, vknet::ClientIp(1));
  Net::MemorySocket listener(s.network, Net::MakeAddress(10, 9, 9, 9));
  std::string error;
  ASSERT_TRUE(listener.Open(vknet::kGamePort, error)) << error;
  auto search = [&](Net::Address& from) {
    seeker.StartDiscovery(vknet::kGamePort);
    std::uint8_t buffer[Net::kReceiveBuffer];
    const int n = listener.ReceiveFrom(from, buffer, sizeof buffer);  // the broadcast copy
    Net::DiscoverDatagram d;
    EXPECT_TRUE(n > 0 && Net::ReadDiscover(buffer, static_cast<std::size_t>(n), d));
    return d.nonce;
  };
  Net::Address from;
  std::uint32_t nonce = search(from);
  auto forge = [&](int first, int count) {
    for (int i = first; i < first + count; ++i) {
      s.network.Inject({Net::MakeAddress(192, 168, 5, static_cast<unsigned>(i)), 27015}, from,
                       Net::WriteReply({1, nonce, 27015, 1, 8, "fake " + std::to_string(i)}));
    }
    seeker.Update();
  };
  forge(1, 65);
  ASSERT_EQ(seeker.FoundGames().size(), Net::kFoundGameLimit);
  EXPECT_EQ(seeker.FoundGames().back().name, "fake 64");
  s.clock.now += 11;
  nonce = search(from);
  EXPECT_TRUE(seeker.FoundGames().empty());
  forge(65, 1);
  EXPECT_EQ(seeker.FoundGames().size(), 1u);
}

}  // namespace
