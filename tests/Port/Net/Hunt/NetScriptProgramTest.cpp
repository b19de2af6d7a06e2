// Two processes of the program itself on test scripts, each with the
// sample package and a saves folder of its own: one hosts on a port the
// system chooses, the other joins it on 127.0.0.1, both start a hunt on
// area1 by clicks, exchange a text and a big message, synchronise the hunt
// and trace its creatures; the client's hunter goes in front of the host's,
// the host looks at his stand-in, and the client leaves. Then the same two
// games driven by a script mod each, allowed by its player's consent file:
// the mods host, join, talk, follow the host's creatures and report a hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Support/ModdedProgram.h"
#include "Port/Net/Hunt/HostedPort.h"
#include "Support/TestSupport.h"

namespace {

// A log's trace lines by host index.
struct Trace {
  long long stamp = 0;
  float x = 0, z = 0;
};
std::map<int, std::vector<Trace>> Traces(const std::string& log) {
  std::map<int, std::vector<Trace>> out;
  for (const std::string& line : vktest::LinesWith(log, "veldrakken: trace ")) {
    Trace t;
    int host = 0, local = 0, type = 0;
    float y = 0;
    if (std::sscanf(line.c_str(), "%lld host %d local %d type %d pos %f %f %f", &t.stamp, &host, &local, &type, &t.x,
                    &y, &t.z) == 7)
      out[host].push_back(t);
  }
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
                  "1010 netlook 1\n1013 hitmap " + hostGame.Shot("hits") + " 19456\n1900 quit\n");
  ASSERT_GT(host.pid, 0);
  const int port = vktest::HostedPort(host, 90);
  ASSERT_GT(port, 0) << vktest::ErrorOutputSoFar(host);
  vktest::RunningProgram client = clientGame.Start(
      0, clicks + "0 fps 60\n1 netallow on\n2 netjoin 127.0.0.1 " + std::to_string(port) +
             "\n400 netsend hello\n420 netbig 100000\n700 netsync on\n850 netcreatures\n900 nettrace near 3\n"
             "760 nettp 0 600 0\n820 nettp 0 600 0\n880 nettp 0 600 0\n940 nettp 0 600 0\n1000 netpeers\n"
             "1500 netleave\n1510 quit\n");
  ASSERT_GT(client.pid, 0);
  // The two programs' frames drift apart by up to some 200: the client
  // stays where it moved well past the host's look at frame 1010, and
  // leaves well before the host ends. It moves in front of the host's
  // hunter more than once: "nettp" does nothing while no state of the
  // host's hunter has come, which on a loaded machine can be late.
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
  // (The mirrors trail the host's creatures a little, so the third
  // nearest may differ.)
  const std::map<int, std::vector<Trace>> hostTraces = Traces(h), clientTraces = Traces(c);
  ASSERT_EQ(hostTraces.size(), 3u);
  ASSERT_EQ(clientTraces.size(), 3u);
  int common = 0;
  for (const auto& [index, traces] : hostTraces) {
    const auto other = clientTraces.find(index);
    if (other == clientTraces.end()) continue;
    ++common;
    // The client's creature follows the host's: near it at the same moment
    // (the two processes' frames are not in step, their clocks are).
    const Trace* a = &traces.front();
    const Trace* b = &other->second.front();
    for (const Trace& t : traces) {
      for (const Trace& u : other->second) {
        if (std::llabs(t.stamp - u.stamp) < std::llabs(a->stamp - b->stamp)) {
          a = &t;
          b = &u;
        }
      }
    }
    EXPECT_LT(std::llabs(a->stamp - b->stamp), 100) << index;
    EXPECT_LT(std::hypot(a->x - b->x, a->z - b->z), 2500) << index;
  }
  EXPECT_GE(common, 2);
  // The peers with their pings and stand-ins; the hunter moved.
  EXPECT_TRUE(std::regex_search(
      h, std::regex("net peer 1 'client' ping [0-9.]+ ms; hunter at .*; stand-in character [0-9]+ at ")));
  EXPECT_TRUE(std::regex_search(c, std::regex("net moved to [0-9-]+ [0-9-]+ [0-9-]+, 600 in front of peer 0\n")));
  EXPECT_TRUE(std::regex_search(h, std::regex("net event: peer 1 left \\(")));
  // Looked at, the client's stand-in is in the middle of the host's view.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(h, m, std::regex("; stand-in character ([0-9]+) at ")));
  const char digit = static_cast<char>('0' + std::stoi(m[1]) % 10);
  std::istringstream in(vktest::ReadFile(hostGame.Shot("hits")));
  std::vector<std::string> rows;
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 112u);
  int hits = 0;
  for (int row = 46; row < 66; ++row) hits += static_cast<int>(std::count(rows[row].begin() + 85, rows[row].begin() + 115, digit));
  EXPECT_GT(hits, 0) << vktest::ReadFile(hostGame.Shot("hits"));
}

// The mods of the two games: the host's hosts on a port the system
// chooses as soon as the mods are loaded and hears the chat and the hit
// reports, which it applies; the client's joins, says hello, follows the
// host's creatures and reports a hit of 1 on the first mirror it finds.
constexpr const char* kNsHostMod =
    "events.on('mods_loaded', function()\n"
    "  print('allowed ' .. tostring(net.allowed()))\n"
    "  print('hosting ' .. tostring(net.host(0)) .. ' as ' .. net.name())\n"
    "end)\n"
    "events.on('hunt_start', function() print('sync ' .. tostring(net.sync(true))) end)\n"
    "events.on('net_joined', function(e) print('net_joined ' .. e.peer .. ' ' .. e.playerName) end)\n"
    "events.on('net_left', function(e) print('net_left ' .. e.peer) end)\n"
    "net.on('chat', function(e) print(e.name .. ' from ' .. e.from .. ': ' .. tostring(e.data)) end)\n"
    "events.on('net_message', function(e) print('net_message ' .. e.topic .. ' from ' .. e.from) end)\n"
    "net.on('hit', function(e)\n"
    "  local index = e.data:byte(3) | (e.data:byte(4) << 8)\n"
    "  local c = net.creature(index)\n"
    "  local before = c and c.health\n"
    "  local applied = net.applyHit(e.from, e.data)\n"
    "  print(string.format('hit on %d applied %s: health %s then %s', index, tostring(applied),\n"
    "                      tostring(before), tostring(c and c.health)))\n"
    "end)\n";

std::string NsClientMod(int port) {
  return "local frames, chatted, synced, reported = 0, false, false, false\n"
         "events.on('mods_loaded', function()\n"
         "  print('joining ' .. tostring(net.join('127.0.0.1', " + std::to_string(port) + ")))\n"
         "end)\n"
         "events.on('net_joined', function(e) print('net_joined ' .. e.peer .. ' ' .. e.playerName) end)\n"
         "events.on('hunt_start', function() frames = 0 end)\n"
         "events.on('frame', function()\n"
         "  frames = frames + 1\n"
         "  if frames >= 30 and not chatted then\n"
         "    chatted = true\n"
         "    print('chat sent ' .. tostring(net.send(nil, 'chat', 'hello from Bob')))\n"
         "  end\n"
         "  if frames >= 60 and not synced then\n"
         "    synced = true\n"
         "    print('sync ' .. tostring(net.sync(true)))\n"
         "  end\n"
         "  if frames < 90 or reported or not net.mirroring() then return end\n"
         "  for _, c in ipairs(world.creatures()) do\n"
         "    local index = net.hostIndex(c)\n"
         "    if index and c.health > 1 then\n"
         "      reported = true\n"
         "      print(string.format('hit on %d reported %s', index, tostring(net.send(0, 'hit', net.packHit(c, 1)))))\n"
         "      return\n"
         "    end\n"
         "  end\n"
         "end)\n";
}

// A game with the one mod, which its player's consent file allows under
// the player's name.
bool NsPrepare(vktest::ModdedProgram& game, const std::string& player, const std::string& code) {
  if (!game.Prepare(0)) return false;
  vktest::WriteFile(game.mods() + "/Net Demo/mod.json", "{\"name\": \"Net Demo\", \"games\": [\"fernmoor\"]}");
  vktest::WriteFile(game.mods() + "/Net Demo/main.lua", code);
  vktest::WriteFile(game.moddata() + "/netconsent.json",
                    "{\"name\": \"" + player + "\", \"mods\": {\"Net Demo\": true}}\n");
  return true;
}

TEST(NetScriptProgram, TwoScriptModsHostJoinTalkAndReportAHit) {
#ifdef _WIN32
  GTEST_SKIP() << "the hunts need the ES context of the test display, which Wine does not give";
#endif
  vktest::ModdedProgram hostGame, clientGame;
  ASSERT_TRUE(NsPrepare(hostGame, "Ann", kNsHostMod));
  const std::string clicks = vktest::ModdedProgram::HuntByClicks(0);
  vktest::RunningProgram host = hostGame.Start(0, clicks + "0 fps 60\n1300 quit\n");
  ASSERT_GT(host.pid, 0);
  const int port = vktest::HostedPort(host, 90);
  ASSERT_GT(port, 0) << vktest::ErrorOutputSoFar(host);
  ASSERT_TRUE(NsPrepare(clientGame, "Bob", NsClientMod(port)));
  vktest::RunningProgram client = clientGame.Start(0, clicks + "0 fps 60\n900 quit\n");
  ASSERT_GT(client.pid, 0);
  const vktest::ProgramResult joined = vktest::WaitForProgram(client, 300);
  const vktest::ProgramResult hosted = vktest::WaitForProgram(host, 300);
  const std::string& h = hosted.err;
  const std::string& c = joined.err;
  SCOPED_TRACE("host:\n" + h + "\nclient:\n" + c);
  EXPECT_EQ(hosted.exitCode, 0);
  EXPECT_EQ(joined.exitCode, 0);

  const std::string mod = "lua: [Net Demo] ";
  EXPECT_EQ(vktest::CountOf(h, mod + "allowed true\n"), 1);
  EXPECT_EQ(vktest::CountOf(h, mod + "hosting true as Ann\n"), 1);
  EXPECT_EQ(vktest::CountOf(c, mod + "joining true\n"), 1);
  EXPECT_EQ(vktest::CountOf(h, mod + "net_joined 1 Bob\n"), 1);
  EXPECT_EQ(vktest::CountOf(c, mod + "net_joined 0 Ann\n"), 1);
  // The chat reaches the host's handler of its topic, then "net_message".
  EXPECT_EQ(vktest::CountOf(c, mod + "chat sent true\n"), 1);
  EXPECT_EQ(vktest::CountOf(h, mod + "net:chat from 1: hello from Bob\n"), 1);
  const std::size_t chat = h.find(mod + "net:chat from 1: hello from Bob\n");
  ASSERT_NE(chat, std::string::npos);
  EXPECT_NE(h.find(mod + "net_message chat from 1\n", chat), std::string::npos);
  EXPECT_EQ(vktest::CountOf(c, "net_message"), 0) << "the sender hears nothing of its own";
  // The client follows the host's creatures, then its reported hit lowers
  // the host creature's health by 1.
  EXPECT_EQ(vktest::CountOf(c, mod + "sync true\n"), 1);
  EXPECT_TRUE(std::regex_search(c, std::regex("net: following the host's creatures \\([0-9]+ of this game's own removed\\)\n")));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(c, m, std::regex("\\] hit on ([0-9]+) reported true\n")));
  const std::string index = m[1];
  ASSERT_TRUE(std::regex_search(
      h, m, std::regex("\\] hit on " + index + " applied true: health ([0-9.]+) then ([0-9.]+)\n")));
  EXPECT_FLOAT_EQ(std::stof(m[2]), std::stof(m[1]) - 1);
  EXPECT_TRUE(std::regex_search(h, std::regex("net: peer 1 hit character " + index + " \\(type [0-9]+\\): health ")));
}

}  // namespace
