// Sessions of games in processes of their own (vk_netpeer) on 127.0.0.1:
// a host and two clients with a fifth of every game's datagrams lost, each
// sending numbered messages to everyone, and a host that ends the game
// under its client.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Support/NetPeer/NetPeerMessages.h"
#include "Support/TestPrograms.h"
#include "Support/TestSupport.h"

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// A game's own temporary and user data folders, and the loss test.
struct PeerFolder {
  // Each game gets its own folder. In the tests the folders are declared before the programs, so
  // they are destroyed after them.
  vktest::TempDir dir;
  Env Environment(const std::string& loss) const {
    Env env{{vktest::kTempVariable, dir.path()}, {vktest::kAppDataVariable, dir.path()}};
    // The key is entered in both cases: "0.2" becomes its value, while an empty text gives an
    // entry holding no value, which is not the same as an empty string.
    env["VELDRAKKEN_NET_LOSS"] = loss.empty() ? std::optional<std::string>() : loss;
    return env;
  }
};

// The port of the host's "net: hosting on UDP port %d" line, 0 when it did
// not come within 20 s.
int HostPort(const vktest::RunningProgram& host) {
  // The blank after the digits proves the number is complete. Output caught halfway, such as "port
  // 270" of "port 27015 ", does not match, and the next round looks again.
  const std::regex line("net: hosting on UDP port ([0-9]+) ");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    std::smatch m;
    // The matches in m point into this string, so it has to be a named variable that lives until
    // the port is read. Each round searches the whole output again, so a line that arrived in
    // pieces is still found.
    const std::string text = vktest::ErrorOutputSoFar(host);
    if (std::regex_search(text, m, line)) return std::stoi(m[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

// The report lines of a game: sender -> {reliable in order, unreliable, checksum}.
struct Report {
  // ReportOf stores a report only once all the fields are read, so these starting values do not
  // reach its map.
  int reliable = -1;
  int unreliable = -1;
  unsigned checksum = 0;
};
std::map<int, Report> ReportOf(const std::string& log) {
  std::map<int, Report> out;
  for (const std::string& line : vktest::LinesWith(log, "vk_netpeer: from ")) {
    int sender = 0;
    Report r;
    // The format starts at the sender's number, so the lines must come without the text searched
    // for. A line cut short gives fewer than four values and is skipped; a later full line of the
    // same sender replaces the earlier one.
    if (std::sscanf(line.c_str(), "%d: %d reliable in order, %d unreliable, checksum %x", &sender, &r.reliable,
                    &r.unreliable, &r.checksum) == 4) {
      out[sender] = r;
    }
  }
  return out;
}

int OwnId(const std::string& log) {
  std::smatch m;
  // Gives -1 when the game never joined, which then fails the caller's check of the ids. The
  // closing line feed makes sure that the whole number was written.
  return std::regex_search(log, m, std::regex("net: joined host's game as peer ([0-9]+)\n")) ? std::stoi(m[1]) : -1;
}

TEST(NetPeerProgram, AHostAndTwoClientsAtAFifthLostGetEveryStreamWholeAndInOrder) {
  // Must equal the "500" given to all three programs, as the counts and checksums are compared
  // with it.
  constexpr int kMessages = 500;
  PeerFolder folders[3];
  vktest::RunningProgram host =
      vktest::StartProgram(VK_NETPEER, {"host", "--send", "500", "--seconds", "90"}, folders[0].Environment("0.2"));
  ASSERT_GT(host.pid, 0);
  const int port = HostPort(host);
  ASSERT_GT(port, 0) << vktest::ErrorOutputSoFar(host);
  std::vector<vktest::RunningProgram> clients;
  for (int c = 1; c <= 2; ++c) {
    clients.push_back(vktest::StartProgram(VK_NETPEER,
                                           {"join", "127.0.0.1", std::to_string(port), "--send", "500", "--seconds", "90"},
                                           folders[c].Environment("0.2")));
    ASSERT_GT(clients.back().pid, 0);
  }
  std::vector<vktest::ProgramResult> results;
  // The programs run side by side, so waiting for them in turn costs no extra time. The 120 s
  // exceed their own limit of 90 s, so a stuck session can still end by itself and report the time
  // limit checked below.
  for (auto& c : clients) results.push_back(vktest::WaitForProgram(c, 120));
  const vktest::ProgramResult hosted = vktest::WaitForProgram(host, 120);

  const std::vector<std::string> logs{hosted.err, results[0].err, results[1].err};
  const int ids[3] = {0, OwnId(logs[1]), OwnId(logs[2])};
  // The second client starts without waiting for the first to join, so either may become peer 1.
  ASSERT_TRUE((ids[1] == 1 && ids[2] == 2) || (ids[1] == 2 && ids[2] == 1)) << logs[1] << logs[2];
  for (int g = 0; g < 3; ++g) {
    SCOPED_TRACE("game " + std::to_string(ids[g]) + ":\n" + logs[g]);
    EXPECT_EQ(g == 0 ? hosted.exitCode : results[static_cast<std::size_t>(g - 1)].exitCode, 0);
    EXPECT_EQ(vktest::CountOf(logs[g], "net: test mode: dropping 20 % of the outgoing datagrams\n"), 1);
    EXPECT_EQ(vktest::CountOf(logs[g], "vk_netpeer: time limit reached"), 0);
    EXPECT_EQ(vktest::CountOf(logs[g], "is not the one expected"), 0);
    EXPECT_EQ(vktest::CountOf(logs[g], "came twice"), 0);
    EXPECT_EQ(vktest::CountOf(logs[g], "is damaged"), 0);
    EXPECT_EQ(vktest::CountOf(logs[g], "not sent"), 0);
    const std::map<int, Report> report = ReportOf(logs[g]);
    // One report for each other game: peer 1, for example, reports on 0 and 2, not on itself.
    EXPECT_EQ(report.size(), 2u);
    for (int sender : ids) {
      if (sender == ids[g]) continue;
      SCOPED_TRACE("from " + std::to_string(sender));
      const auto it = report.find(sender);
      ASSERT_NE(it, report.end());
      EXPECT_EQ(it->second.reliable, kMessages);
      EXPECT_EQ(it->second.checksum, vknetpeer::StreamChecksum(sender, kMessages));
      // Unreliable messages that are lost stay lost, so only bounds can be checked: some must
      // arrive, and more than were sent would mean duplicates.
      EXPECT_GT(it->second.unreliable, 0);
      EXPECT_LE(it->second.unreliable, kMessages);
    }
  }
  for (int id = 1; id <= 2; ++id) {
    const std::string who = "net: player (peer " + std::to_string(id) + ")";
    EXPECT_EQ(vktest::CountOf(logs[0], who + " joined from 127.0.0.1:"), 1) << logs[0];
    // A client's goodbye can be lost too, and the host then notices only by timeout. Either ending
    // is accepted, but the two counts must add up to one.
    EXPECT_EQ(vktest::CountOf(logs[0], who + " left: left\n") + vktest::CountOf(logs[0], who + " left: timed out\n"), 1)
        << logs[0];
  }
}

TEST(NetPeerProgram, AHostThatEndsTheGameTellsItsClient) {
  PeerFolder folders[2];
  // The host's 6 s run out long before the client's 30 s, so the client is still in the game when
  // it ends. No loss is set here, which keeps the test from dropping the host's farewell.
  vktest::RunningProgram host =
      vktest::StartProgram(VK_NETPEER, {"host", "--seconds", "6"}, folders[0].Environment(""));
  ASSERT_GT(host.pid, 0);
  const int port = HostPort(host);
  ASSERT_GT(port, 0) << vktest::ErrorOutputSoFar(host);
  vktest::RunningProgram client = vktest::StartProgram(
      VK_NETPEER, {"join", "127.0.0.1", std::to_string(port), "--seconds", "30"}, folders[1].Environment(""));
  ASSERT_GT(client.pid, 0);
  const vktest::ProgramResult hosted = vktest::WaitForProgram(host, 60);
  const vktest::ProgramResult joined = vktest::WaitForProgram(client, 60);
  EXPECT_EQ(vktest::CountOf(hosted.err, "vk_netpeer: time limit reached\n"), 1) << hosted.err;
  EXPECT_EQ(vktest::CountOf(joined.err, "net: disconnected from the host: the host ended the game\n"), 1) << joined.err;
  // Rules out that the client merely ran into its own 30 s limit: it has to stop because of the
  // host.
  EXPECT_EQ(vktest::CountOf(joined.err, "vk_netpeer: time limit reached"), 0) << joined.err;
  EXPECT_EQ(joined.exitCode, 0);
}

}  // namespace
