// Two processes of the program itself on test scripts, each with the
// sample package and a saves folder of its own: one hosts on a port the
// system chooses, the other joins it on 127.0.0.1, both start a hunt on
// area1 by clicks, exchange a text and a big message, synchronise the hunt
// and trace its creatures, and the client leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Support/ModdedProgram.h"
#include "Support/TestSupport.h"

namespace {

int HostedPort(const vktest::RunningProgram& host) {
  const std::regex line("net: hosting on UDP port ([0-9]+) ");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < until) {
    std::smatch m;
    const std::string text = vktest::ErrorOutputSoFar(host);
    if (std::regex_search(text, m, line)) return std::stoi(m[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

// The host indexes of a log's trace lines.
std::set<int> TracedHostIndexes(const std::string& log) {
  std::set<int> out;
  const std::regex line("veldrakken: trace [0-9]+ host ([0-9]+) local [0-9]+ type ");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    out.insert(std::stoi((*it)[1]));
  return out;
}

std::string ChecksumOf(const std::string& log, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(log, m, std::regex(pattern)) ? m[1].str() : "";
}

TEST(NetScriptProgram, TwoScriptedGamesShareAHunt) {
#ifdef _WIN32
  GTEST_SKIP() << "the hunts need the ES context of the test display, which Wine does not give";
#endif
  vktest::ModdedProgram hostGame, clientGame;
  ASSERT_TRUE(hostGame.Prepare(0));
  ASSERT_TRUE(clientGame.Prepare(0));
  const std::string clicks = vktest::ModdedProgram::HuntByClicks(0);
  vktest::RunningProgram host = hostGame.Start(
      0, clicks + "0 fps 60\n1 netallow on\n2 nethost 0\n700 netsync on\n900 nettrace near 3\n1000 netpeers\n"
                  "1900 quit\n");
  ASSERT_GT(host.pid, 0);
  const int port = HostedPort(host);
  ASSERT_GT(port, 0) << vktest::ErrorOutputSoFar(host);
  vktest::RunningProgram client = clientGame.Start(
      0, clicks + "0 fps 60\n1 netallow on\n2 netjoin 127.0.0.1 " + std::to_string(port) +
             "\n400 netsend hello\n420 netbig 100000\n700 netsync on\n850 netcreatures\n900 nettrace near 3\n"
             "1000 netpeers\n1050 nettp 0 600 0\n1200 netleave\n1210 quit\n");
  ASSERT_GT(client.pid, 0);
  const vktest::ProgramResult joined = vktest::WaitForProgram(client, 300);
  const vktest::ProgramResult hosted = vktest::WaitForProgram(host, 300);
  const std::string& h = hosted.err;
  const std::string& c = joined.err;
  SCOPED_TRACE("host:\n" + h + "\nclient:\n" + c);
  EXPECT_EQ(hosted.exitCode, 0);
  EXPECT_EQ(joined.exitCode, 0);

  EXPECT_TRUE(std::regex_search(h, std::regex("net event: peer 1 'client' joined\n")));
  EXPECT_TRUE(std::regex_search(c, std::regex("net event: peer 0 'host' joined\n")));
  // The text is the host's message line, not the sender's.
  EXPECT_TRUE(std::regex_search(h, std::regex("net event: message from peer 1 \\(reliable\\): 'hello'\n")));
  EXPECT_EQ(vktest::CountOf(c, "net event: message from"), 0);
  const std::string sent = ChecksumOf(c, "net sent 100000 bytes \\(checksum ([0-9a-f]{8})\\) reliably: ok\n");
  EXPECT_FALSE(sent.empty());
  EXPECT_EQ(ChecksumOf(h, "net event: 100000 bytes \\(checksum ([0-9a-f]{8})\\) from peer 1 \\(reliable\\)\n"), sent);
  // The client lists the host's creatures; both trace the same ones.
  EXPECT_TRUE(std::regex_search(c, std::regex("net creature host [0-9]+ local [0-9]+ .* \\(type [0-9]+\\) pos ")));
  const std::set<int> hostTraced = TracedHostIndexes(h), clientTraced = TracedHostIndexes(c);
  EXPECT_FALSE(hostTraced.empty());
  EXPECT_EQ(hostTraced, clientTraced);
  // The peers with their pings and stand-ins; the hunter moved.
  EXPECT_TRUE(std::regex_search(
      h, std::regex("net peer 1 'client' ping [0-9.]+ ms; hunter at .*; stand-in character [0-9]+ at ")));
  EXPECT_TRUE(std::regex_search(c, std::regex("net moved to [0-9-]+ [0-9-]+ [0-9-]+, 600 in front of peer 0\n")));
  EXPECT_TRUE(std::regex_search(h, std::regex("net event: peer 1 left \\(")));
}

}  // namespace
