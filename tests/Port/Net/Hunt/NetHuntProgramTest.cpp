// A shared hunt of two processes of the game itself (vk_netpeer's hunt
// mode) on 127.0.0.1: the client shoots the host's prey dead, then the
// host's predator kills the client's hunter; once more with a fifth of
// every game's datagrams lost. And a predator that kills the host's hunter
// first, with the client 4,000 units beyond it, goes after the client.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Support/TestPrograms.h"
#include "Port/Net/Hunt/HostedPort.h"
#include "Support/TestSupport.h"

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

constexpr int kPreyType = 17;
constexpr int kPredatorType = 24;

Env PeerEnvironment(const vktest::TempDir& dir, const std::string& loss) {
  Env env{{vktest::kTempVariable, dir.path()}, {vktest::kAppDataVariable, dir.path()}};
  env["VELDRAKKEN_NET_LOSS"] = loss.empty() ? std::optional<std::string>() : loss;
  return env;
}

// A creature's reports: "health phase" of each line about that type.
struct Seen {
  float health = -1;
  int phase = -1;
  bool dead = false;
};
Seen LastOf(const std::string& log, int type) {
  Seen seen;
  for (const std::string& line : vktest::LinesWith(log, "vk_netpeer: frame ")) {
    int frame = 0, host = 0, local = 0, t = 0, phase = 0;
    float health = 0;
    if (std::sscanf(line.c_str(), "%d host %d local %d type %d health %f phase %d", &frame, &host, &local, &t, &health,
                    &phase) == 6 &&
        t == type) {
      seen.health = health;
      seen.phase = phase;
      seen.dead = seen.dead || health == 0;
    }
  }
  return seen;
}

class NetHuntProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(NetHuntProgram, TheClientsShotKillsTheHostsPreyAndTheHostsPredatorKillsTheClientsHunter) {
#ifdef _WIN32
  GTEST_SKIP() << "the hunts need the ES context of the test display, which Wine does not give";
#endif
  const std::string loss = GetParam();
  vktest::TempDir hostDir, clientDir;
  const std::string prey = std::to_string(kPreyType), predator = std::to_string(kPredatorType);
  vktest::RunningProgram host = vktest::StartProgram(
      VK_NETPEER,
      {"host", "--hunt", "area1", "--license", prey, predator, "--sync", "--away", "30000", "--place", prey, "800", "0",
       "--then", predator, "300", "0", "--seconds", "150"},
      PeerEnvironment(hostDir, loss));
  ASSERT_GT(host.pid, 0);
  const int port = vktest::HostedPort(host, 60);
  ASSERT_GT(port, 0) << vktest::ErrorOutputSoFar(host);
  vktest::RunningProgram client = vktest::StartProgram(
      VK_NETPEER,
      {"join", "127.0.0.1", std::to_string(port), "--hunt", "area1", "--license", prey, predator, "--sync", "--shoot",
       prey, "--seconds", "150"},
      PeerEnvironment(clientDir, loss));
  ASSERT_GT(client.pid, 0);
  const vktest::ProgramResult joined = vktest::WaitForProgram(client, 180);
  const vktest::ProgramResult hosted = vktest::WaitForProgram(host, 180);
  const std::string& h = hosted.err;
  const std::string& c = joined.err;
  SCOPED_TRACE("host:\n" + h + "\nclient:\n" + c);
  EXPECT_EQ(hosted.exitCode, 0);
  EXPECT_EQ(joined.exitCode, 0);

  EXPECT_TRUE(std::regex_search(h, std::regex("net: showing 1's hunter as character [0-9]+\n")));
  EXPECT_TRUE(std::regex_search(c, std::regex("net: showing 0's hunter as character [0-9]+\n")));
  EXPECT_TRUE(std::regex_search(c, std::regex("net: following the host's creatures \\([0-9]+ of this game's own removed\\)\n")));
  // The prey: hit by the client until dead on the host, and its mirror dead
  // in the same animation.
  std::smatch m;
  const std::regex hit("net: peer 1 hit character ([0-9]+) \\(type " + prey + "\\): health ([0-9.]+)\n");
  std::string last;
  for (auto it = std::sregex_iterator(h.begin(), h.end(), hit); it != std::sregex_iterator(); ++it) last = (*it)[2];
  EXPECT_EQ(last, "0.0");
  const Seen hostPrey = LastOf(h, kPreyType), clientPrey = LastOf(c, kPreyType);
  EXPECT_TRUE(hostPrey.dead);
  EXPECT_TRUE(clientPrey.dead);
  EXPECT_EQ(hostPrey.phase, clientPrey.phase);
  // The predator: it kills the client's hunter, not the host's.
  EXPECT_TRUE(std::regex_search(h, std::regex("net: character [0-9]+ \\(type " + predator + "\\) killed peer 1's hunter\n")));
  EXPECT_TRUE(std::regex_search(c, std::regex("net: the host's character [0-9]+ killed this hunter\n")));
  EXPECT_EQ(vktest::CountOf(h, " dead\n"), 0) << "the host's hunter lives";
  EXPECT_GT(vktest::CountOf(c, " health 0.0 dead\n"), 0);
  EXPECT_EQ(vktest::CountOf(c, "vk_netpeer: time limit reached"), 0);
}

TEST(NetHuntProgramHostKilled, ThePredatorThatKilledTheHostsHunterGoesOnToTheClient) {
#ifdef _WIN32
  GTEST_SKIP() << "the hunts need the ES context of the test display, which Wine does not give";
#endif
  vktest::TempDir hostDir, clientDir;
  const std::string predator = std::to_string(kPredatorType);
  // The host at his start, the client 4,000 east of it, the predator 300
  // west of the host and alerted: the host is the nearest hunter. The
  // client's hunt has prey alone.
  vktest::RunningProgram host = vktest::StartProgram(
      VK_NETPEER,
      {"host", "--hunt", "area1", "--license", predator, "--sync", "--place", predator, "-4300", "0", "--alert",
       "--seconds", "150"},
      PeerEnvironment(hostDir, ""));
  ASSERT_GT(host.pid, 0);
  const int port = vktest::HostedPort(host, 60);
  ASSERT_GT(port, 0) << vktest::ErrorOutputSoFar(host);
  vktest::RunningProgram client = vktest::StartProgram(
      VK_NETPEER,
      {"join", "127.0.0.1", std::to_string(port), "--hunt", "area1", "--license", std::to_string(kPreyType), "--sync",
       "--away", "4000", "--seconds", "150"},
      PeerEnvironment(clientDir, ""));
  ASSERT_GT(client.pid, 0);
  const vktest::ProgramResult joined = vktest::WaitForProgram(client, 180);
  const vktest::ProgramResult hosted = vktest::WaitForProgram(host, 180);
  const std::string& h = hosted.err;
  const std::string& c = joined.err;
  SCOPED_TRACE("host:\n" + h + "\nclient:\n" + c);
  EXPECT_EQ(hosted.exitCode, 0);
  EXPECT_EQ(joined.exitCode, 0);
  const std::size_t hostDead = h.find(" health 0.0 dead\n");
  ASSERT_NE(hostDead, std::string::npos) << "the predator kills the host's hunter";
  std::smatch kill;
  ASSERT_TRUE(std::regex_search(h, kill, std::regex("net: character [0-9]+ \\(type " + predator + "\\) killed peer 1's hunter\n")))
      << "and then the client's";
  EXPECT_LT(hostDead, static_cast<std::size_t>(kill.position(0)));
  EXPECT_TRUE(std::regex_search(c, std::regex("net: the host's character [0-9]+ killed this hunter\n")));
  // The client's hunt has no predators of its own: it loads the species to
  // mirror the host's, and says so.
  EXPECT_NE(c.find(" (type " + predator + ") loaded to mirror the host's creatures\n"), std::string::npos);
  EXPECT_EQ(vktest::CountOf(c, "devworld: spawned "), 0);
  EXPECT_GT(vktest::CountOf(c, " health 0.0 dead\n"), 0);
  EXPECT_EQ(vktest::CountOf(c, "vk_netpeer: time limit reached"), 0);
}

INSTANTIATE_TEST_SUITE_P(Loss, NetHuntProgram, ::testing::Values("", "0.2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).empty() ? "NoneLost" : "FifthLost";
                         });

}  // namespace
