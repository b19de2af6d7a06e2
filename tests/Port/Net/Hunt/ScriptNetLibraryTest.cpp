// The scripts' net library over the in-memory network: the consent gate
// and who hears the network events, the message payload's bytes both
// ways, the host's player counts and the ports, and the frame's share of
// queued events; consent that ends with its mod on a reload.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "Port/Mods/Mods.h"
#include "Port/Net/Hunt/HuntFixtures.h"
#include "Port/Net/Transport.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/NetConsent.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "Support/TestSupport.h"

namespace {

// Every mod prints what its net events bring and runs the console's
// "go" event's code through a global `go` it defines.
constexpr const char* kListener =
    "events.on('net_joined', function(e) print(mod.id .. ' joined ' .. e.peer .. ' ' .. e.playerName) end)\n"
    "events.on('net_message', function(e) print(mod.id .. ' message ' .. e.topic .. ' ' .. tostring(e.data)) end)\n"
    "net.on('chat', function(e) print(mod.id .. ' ' .. e.name .. ' ' .. tostring(e.data) .. ' ' .. tostring(e.reliable)) end)\n"
    "events.on('go', function() for _, line in ipairs(run()) do print(mod.id .. ' ' .. line) end end)\n";

// Fixture for mods that use the net library. The mod list, the consent answers, the allowed flag
// and the data paths are process-wide, so SetUp and TearDown both reset them. A test installs mods
// as real files in a temporary folder, gives consent, calls Start, and then reads what the mods
// printed on the console.
class ScriptNet : public vkhunt::HuntWorld {
 protected:
  void SetUp() override {
    HuntWorld::SetUp();
    Scripts::ClearConsole();
    Port::LoadedMods().clear();
    // The old user folder is put back by TearDown; until then user data goes under the temporary
    // folder.
    oldUserFolder_ = Port::GetUserDataPath();
    Port::SetUserDataPath(dir / "user");
    Scripts::ForgetNetConsent();
    Net::SetAllowed(false);
    // The game's endpoint joins the fixture's in-memory network at the host's address, which is
    // where the other game reaches it.
    Net::GameEndpoint().GetTransport().UseMemoryNetwork(network, vkhunt::kHostIp);
  }
  void TearDown() override {
    {
      // The capture has a block of its own, so only the output of Stop is swallowed and not that
      // of the steps after it.
      vktest::StderrCapture quiet;
      Scripts::Stop();
    }
    Port::SetUserDataPath(oldUserFolder_);
    Port::SetBasePathOverride("");
    Port::LoadedMods().clear();
    Scripts::ForgetNetConsent();
    Net::SetAllowed(false);
    Net::SetAutoSync(false);
    HuntWorld::TearDown();
  }

  // A mod whose `run` returns the lines of its code's results.
  void Install(const std::string& folder, const std::string& code) {
    const std::string path = dir / ("mods/" + folder);
    // The code is wrapped in the global run(), which the listener's "go" handler calls. It fills
    // `out`, and each entry is printed after the mod's id. The handler walks `out` with ipairs, so
    // a nil entry would hide all the entries after it; hence the tests' tostring calls.
    vktest::WriteFile(path + "/main.lua", "function run() local out = {}\n" + code + "\nreturn out end\n" + kListener);
    Port::ModRecord record;
    record.folder = folder;
    record.path = path;
    // This only registers the mod; its script runs once Start is called.
    Port::LoadedMods().push_back(record);
  }
  void Start() {
    vktest::StderrCapture quiet;
    Scripts::Start();
  }
  // Raises "go" and the network frames: the console lines they printed.
  std::vector<std::string> Go() {
    // The console keeps the lines of earlier steps, so the count taken here marks where this
    // call's own lines begin.
    const std::size_t before = Scripts::ConsoleLines().size();
    {
      vktest::StderrCapture quiet;
      // An event of the mods' own, raised from the game's side.
      lua_State* L = Scripts::state;
      // The table is the event's data and stays on the Lua stack during the dispatch; the pop
      // after it brings the stack back to its former height.
      lua_newtable(L);
      Scripts::DispatchTo(L, "go", nullptr);
      lua_pop(L, 1);
    }
    return LinesSince(before);
  }
  std::vector<std::string> Frames(int count) {
    const std::size_t before = Scripts::ConsoleLines().size();
    vktest::StderrCapture quiet;
    for (int i = 0; i < count; ++i) {
      // The network step comes first and puts arrivals in the queue; EmitNetEvents then hands them
      // to the scripts. A test that calls Frame alone leaves the events waiting.
      Frame();
      Scripts::EmitNetEvents();
    }
    return LinesSince(before);
  }
  static std::vector<std::string> LinesSince(std::size_t before) {
    std::vector<std::string> out;
    const auto& lines = Scripts::ConsoleLines();
    // Without the console's "[mod] ": the scripts name their mod themselves.
    for (std::size_t i = before; i < lines.size(); ++i) {
      const std::string& text = lines[i].text;
      // "[B] B true" has its "] " at 2, so the text from 4 on is kept: "B true". A line without a
      // leading bracket passes whole.
      const std::size_t end = text.rfind("[", 0) == 0 ? text.find("] ") : std::string::npos;
      out.push_back(end == std::string::npos ? text : text.substr(end + 2));
    }
    return out;
  }
  std::vector<Net::Event> OtherMessages() {
    std::vector<Net::Event> out;
    Net::Event e;
    // This empties the other game's queue, and events of other kinds, such as joins, are dropped
    // on the way. A second call would return only what came later.
    while (other->endpoint.Events().Pop(e)) {
      if (e.kind == Net::Event::kMessage) out.push_back(e);
    }
    return out;
  }

  vktest::TempDir dir;
  std::string oldUserFolder_;
};

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  // The whole line has to match, not just a part of it.
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// The leading "nil" is the refused call's first result, which the test's say() joins to the reason
// with a space.
constexpr const char* kRefused = "nil network use is not allowed for this mod (net.request asks the player)";

TEST_F(ScriptNet, OnlyAnAllowedModUsesAndHearsTheNetwork) {
  // table.pack records the argument count in t.n, so nil results are printed too, where a length
  // taken with # could stop short of them.
  const std::string say =
      "local function say(...) local t = table.pack(...) local s = {} for i = 1, t.n do s[#s + 1] = tostring(t[i]) end "
      "out[#out + 1] = table.concat(s, ' ') end\n";
  // Host, join, discover, send and sync(true) are refused. Switching sync off, leaving and the
  // queries work without consent: the queries give -1 for no session, no peers, and zero bytes for
  // the unknown peer 99.
  Install("A", say +
                   "say(net.allowed())\n"
                   "say(net.host(27016))\n"
                   "say(net.join('10.0.0.1'))\n"
                   "say(net.discover())\n"
                   "say(net.send(nil, 'chat', 'hi'))\n"
                   "say(net.sync(true))\n"
                   "say(net.sync(false))\n"
                   "net.leave()\n"
                   "say('queries', net.self(), net.name(), #net.peers(), net.stats(99).bytesSent, net.defaultPort, "
                   "math.type(net.defaultPort))\n");
  // B hosts with every argument left out. Its "go" handler runs after A's, which is why A still
  // reads -1 as its own number while B reads 0, the host's.
  Install("B", say + "say(net.allowed()) say('host', net.host()) say(net.self(), net.name())\n");
  // Consent is given before Start, and network use is expected to be allowed as soon as Start
  // returns.
  Scripts::SetNetConsent("B", true);
  Start();
  ASSERT_TRUE(Net::IsAllowed());
  std::vector<std::string> lines = Go();
  const std::string refused = std::string("A ") + kRefused;
  EXPECT_EQ(lines, (std::vector<std::string>{"A false", refused, refused, refused, refused, refused, "A false",
                                             "A queries -1 Hunter 0 0 27015 integer", "B true", "B host true",
                                             "B 0 Hunter"}));
  EXPECT_TRUE(Net::IsHost());
  // The default port shows that the session is B's, since A asked for 27016.
  EXPECT_EQ(Net::Port(), vkhunt::kPort);
  EXPECT_FALSE(Net::AutoSync());

  OtherJoins();
  // False marks the data as plain text, true as JSON.
  const std::vector<std::uint8_t> hi = Scripts::BuildNetMessage(false, "chat", "hi", 2);
  ASSERT_TRUE(other->endpoint.SendBytes(0, true, hi.data(), hi.size()));
  lines = Frames(10);
  EXPECT_TRUE(Has(lines, "B joined 1 Friend")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(Has(lines, "B net:chat hi true"));
  EXPECT_TRUE(Has(lines, "B message chat hi"));
  // A installed the same handlers as B, so a single line from it would mean that events reach a
  // mod without consent.
  for (const std::string& l : lines) EXPECT_NE(l.rfind("A ", 0), 0u) << l;
}

// The only allowed mod switched off in the mod list: the reload that
// follows ends network use and the running game; switched on again, its
// kept answer gives the network back.
TEST_F(ScriptNet, ConsentEndsWithItsModOnAReload) {
  for (const char* folder : {"A", "B"}) {
    Install(folder, "");
    vktest::WriteFile(dir / (std::string("mods/") + folder + "/mod.json"),
                      std::string("{\"name\": \"") + folder + "\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  }
  Port::SetBasePathOverride(dir.path());
  Scripts::SetNetConsent("B", true);
  Start();
  ASSERT_TRUE(Net::IsAllowed());
  ASSERT_TRUE(Net::Host(vkhunt::kPort, "Hub", 7));
  OtherJoins();
  auto reload = [](bool bOn) {
    // The switch is set in the mod's record and written to the mod list before the reload is
    // requested, so that the reload finds the new state.
    for (Port::ModRecord& record : Port::LoadedMods()) {
      if (record.folder == "B") record.enabled = bOn;
    }
    EXPECT_TRUE(Port::WriteModList());
    Scripts::RequestReload();
    vktest::StderrCapture err;
    Scripts::ReloadIfRequested();
    return err.Take();
  };
  // First a reload with B still on: it must neither print a net line nor end the running game, so
  // what the next reload does comes from B being off.
  std::string said = reload(true);
  EXPECT_EQ(said.find("net: "), std::string::npos) << said;
  EXPECT_TRUE(Net::IsActive()) << "a reload with the allowed mod keeps the game";
  ASSERT_EQ(Port::LoadedMods().size(), 2u);

  said = reload(false);
  Port::SetBasePathOverride("");
  EXPECT_NE(said.find("net: network use no longer allowed: leaving the session\n"), std::string::npos) << said;
  EXPECT_FALSE(Net::IsAllowed());
  EXPECT_FALSE(Net::IsActive());
  // The other game learns of the leave only through network steps. The loop ends as soon as it has
  // disconnected, after 200 steps at the latest.
  for (int i = 0; i < 200 && other->endpoint.IsConnected(); ++i) Frame(0.25);
  EXPECT_FALSE(other->endpoint.IsConnected()) << "the other game saw the host leave";
  ASSERT_EQ(Scripts::NetworkModList().size(), 1u);
  EXPECT_EQ(Scripts::NetworkModList()[0].id, "A") << "A alone runs";

  Port::SetBasePathOverride(dir.path());
  said = reload(true);
  Port::SetBasePathOverride("");
  EXPECT_TRUE(Net::IsAllowed()) << "the kept answer holds again\n" << said;
  // The consent comes back with the mod, but the session that was ended does not.
  EXPECT_FALSE(Net::IsActive());
}

TEST_F(ScriptNet, TheMessagesBytesAndTheirLimits) {
  // A message is a format byte, a topic length byte, the topic and the data. With the topic 'b'
  // that is 3 bytes before the data, so 1178 bytes of data just reach the unreliable limit of 1181
  // and one more is refused. The length byte also explains the topic's limit of 255.
  Install("B",
          "out[1] = tostring(net.send(nil, 'chat', 'hi'))\n"
          "out[2] = tostring(net.send(1, 'n', 5, false))\n"
          "out[3] = tostring(net.send(1, 't', {x = 1}, nil))\n"
          "out[4] = tostring(net.send(nil, string.rep('t', 255), ''))\n"
          "local ok, why = net.send(nil, string.rep('t', 256), '') out[5] = tostring(ok) .. ' ' .. why\n"
          "ok, why = net.send(nil, 'ch\\0at', '') out[6] = tostring(ok) .. ' ' .. why\n"
          "out[7] = tostring(net.send(nil, 'b', string.rep('x', 1181 - 3), false))\n"
          "out[8] = select(2, net.send(nil, 'b', string.rep('x', 1182 - 3), false))\n"
          "local t = {} t.t = t out[9] = select(2, pcall(net.send, nil, 'c', t))\n");
  Scripts::SetNetConsent("B", true);
  Start();
  ASSERT_TRUE(Net::Host(vkhunt::kPort, "Hub", 7));
  OtherJoins();
  Frames(2);
  const std::vector<std::string> lines = Go();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "B true");
  EXPECT_EQ(lines[3], "B true");
  // A topic no message can carry is refused as the other sends are.
  EXPECT_EQ(lines[4], "B nil the topic is longer than 255 bytes");
  EXPECT_EQ(lines[5], "B nil the topic holds a zero byte");
  EXPECT_EQ(lines[6], "B true");
  EXPECT_EQ(lines[7], "B too large for an unreliable message (1182 bytes, at most 1181)");
  // A table that contains itself cannot be written as JSON. The send raises an error instead of
  // returning nil, so the script calls it through pcall.
  EXPECT_NE(lines[8].find("json"), std::string::npos) << lines[8];
  for (int i = 0; i < 10; ++i) Frame();
  const std::vector<Net::Event> got = OtherMessages();
  // Sends 1, 2, 3, 4 and 7 went out; 5, 6, 8 and 9 were refused and must leave nothing on the
  // wire.
  ASSERT_EQ(got.size(), 5u);
  // The two channels keep no order between them: each message by its topic.
  auto byTopic = [&got](std::size_t length, char first) -> const Net::Event& {
    for (const Net::Event& e : got) {
      // Byte 1 is the topic's length and byte 2 its first letter; the size check keeps both reads
      // inside the data.
      if (e.data.size() >= 3 && e.data[1] == length && e.data[2] == first) return e;
    }
    // Without a match the first message is returned, so the caller's comparison fails instead of
    // reading a missing one. The size assertion above guarantees there is a first.
    return got.front();
  };
  EXPECT_EQ(byTopic(4, 'c').data, (std::vector<std::uint8_t>{0, 4, 'c', 'h', 'a', 't', 'h', 'i'}));
  // With the fourth argument left out, a send is reliable.
  EXPECT_EQ(byTopic(4, 'c').reliable, 1);
  // A number travels as JSON, format 1, with its digits as the data.
  EXPECT_EQ(byTopic(1, 'n').data, (std::vector<std::uint8_t>{1, 1, 'n', '5'}));
  EXPECT_EQ(byTopic(1, 'n').reliable, 0);
  const Net::Event& table = byTopic(1, 't');
  EXPECT_EQ(std::string(table.data.begin(), table.data.end()), std::string("\x01\x01t{\"x\":1}", 10));
  EXPECT_EQ(table.reliable, 0);  // an explicit nil is no absent argument
  // Two header bytes and the 255 of the topic, with no data after them.
  EXPECT_EQ(byTopic(255, 't').data.size(), 257u);
  EXPECT_EQ(byTopic(1, 'b').data.size(), 1181u);
}

TEST_F(ScriptNet, TheReceivingSideDropsBrokenPayloads) {
  // The second case is the smallest message that is kept: an empty topic and no data.
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool kept;
  } cases[] = {
      {{0, 4, 'c', 'h', 'a', 't', 'h', 'i'}, true},
      {{0, 0}, true},
      {{0}, false},                      // shorter than 2 bytes
      {{2, 1, 'a'}, false},              // a format above 1
      {{0, 5, 'c', 'h', 'a', 't'}, false},  // shorter than its topic
      {{0, 5, 'c', 'h', 0, 'a', 't'}, false},  // a zero byte in the topic
  };
  for (const Case& c : cases) {
    Scripts::NetMessageView view;
    EXPECT_EQ(Scripts::ReadNetMessage(c.bytes.data(), c.bytes.size(), view), c.kept) << c.bytes.size();
  }
  // A JSON datum that does not parse, or lies too deep, still brings the
  // event without its data; a valid one arrives as its value.
  Install("B", "");
  Scripts::SetNetConsent("B", true);
  Start();
  ASSERT_TRUE(Net::Host(vkhunt::kPort, "Hub", 7));
  OtherJoins();
  Frames(2);
  // The brackets balance, so this datum is refused for its depth alone and not for its syntax.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  for (const std::string& datum : {std::string("{\"x\":1"), deep, std::string("5")}) {
    // The datum is packed as it is, so broken JSON really reaches the receiving side.
    const std::vector<std::uint8_t> m = Scripts::BuildNetMessage(true, "chat", datum.data(), datum.size());
    ASSERT_TRUE(other->endpoint.SendBytes(0, true, m.data(), m.size()));
  }
  const std::vector<std::string> lines = Frames(10);
  // Each message calls the topic's net.on handler first and the general net_message handler
  // second. All three went reliably and arrive in the order sent.
  EXPECT_EQ(lines, (std::vector<std::string>{"B net:chat nil true", "B message chat nil", "B net:chat nil true",
                                             "B message chat nil", "B net:chat 5 true", "B message chat 5"}));
}

TEST_F(ScriptNet, HostPlayerCountsAndPorts) {
  // 65536 + 27015 would become the valid port 27015 if it were cut to 16 bits, so the range has to
  // be checked on the full number. The same goes for 70000 and -1.
  Install("B",
          "out[1] = tostring(net.host(70000)) .. ' ' .. net.error()\n"
          "out[2] = tostring(select(2, net.host(-1)))\n"
          "out[3] = tostring(select(2, net.join('10.0.0.1', 0)))\n"
          "out[4] = tostring(select(2, net.join('10.0.0.1', -1)))\n"
          "out[5] = tostring(select(2, net.join('10.0.0.1', 65536 + 27015)))\n"
          "out[6] = tostring(net.self())\n");
  Scripts::SetNetConsent("B", true);
  Start();
  const std::vector<std::string> lines = Go();
  EXPECT_EQ(lines, (std::vector<std::string>{"B nil bad port", "B bad port", "B bad port", "B bad port",
                                             "B bad port", "B -1"}));
  // Counts are held between 1 and 254, and nil means 7. (1 << 32) + 9 would turn into 9 if cut to
  // 32 bits before the check; 254 shows that it is not.
  const struct {
    const char* players;
    int clients;
  } counts[] = {{"nil", 7}, {"1", 1}, {"0", 1}, {"-5", 1}, {"500", 254}, {"(1 << 32) + 9", 254}};
  // The counts through the mod itself.
  for (const auto& count : counts) {
    Port::LoadedMods().clear();
    {
      vktest::StderrCapture quiet;
      Scripts::Stop();
    }
    // The new script replaces the old one in the same folder. B's consent was given once above and
    // still holds after the restart.
    Install("B", std::string("out[1] = tostring(net.host(nil, nil, ") + count.players + ")) .. ' ' .. net.self()");
    Start();
    EXPECT_EQ(Go(), (std::vector<std::string>{"B true 0"})) << count.players;
    EXPECT_EQ(Net::GameEndpoint().GetTransport().MaxClients(), count.clients) << count.players;
    EXPECT_EQ(Net::Port(), vkhunt::kPort);
    // The session is closed so that the next count is tried by a fresh host.
    Net::Leave();
  }
}

TEST_F(ScriptNet, AFrameTakesWhatWaitedAndAtMost256) {
  Install("B", "");
  Scripts::SetNetConsent("B", true);
  Start();
  ASSERT_TRUE(Net::Host(vkhunt::kPort, "Hub", 7));
  OtherJoins();
  // These frames hand the join event to the scripts, so that the queue later holds the 1000
  // messages and nothing else.
  Frames(2);
  const std::vector<std::uint8_t> hi = Scripts::BuildNetMessage(false, "chat", "hi", 2);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(other->endpoint.SendBytes(0, true, hi.data(), hi.size()));
  // Frame alone receives without emitting, which lets the queue grow to its full count.
  for (int i = 0; i < 20 && Net::PendingEvents() < 1000; ++i) Frame();
  ASSERT_EQ(Net::PendingEvents(), 1000u);
  vktest::StderrCapture quiet;
  Scripts::EmitNetEvents();
  // Each call takes 256 at most: 1000 leaves 744, then 488. What is left waits for later calls and
  // is not dropped.
  EXPECT_EQ(Net::PendingEvents(), 1000u - 256u);
  Scripts::EmitNetEvents();
  EXPECT_EQ(Net::PendingEvents(), 1000u - 512u);
}

TEST_F(ScriptNet, SyncSettingsAndTheHuntsPieces) {
  // The settings are global and the script changes them, so a copy is kept and put back before the
  // results are compared.
  const Net::SyncSettingsRecord saved = Net::SyncSettings();
  // Fifty creatures in a row, 300 apart, from x 1000 to 15700.
  for (int i = 0; i < 50; ++i) Creature(vkhunt::kPrey, {1000.0f + 300.0f * static_cast<float>(i), 0, -1000});
  // Settings out of range are clamped and others converted: rate 100 becomes 60 and 0 becomes 1,
  // sweepSeconds 0 becomes 0.2, hits = 1 reads as true, and the string '500' as a number. A radius
  // that reaches no creature gives no pieces at all, not an empty one.
  Install("B",
          "local s = net.syncSettings{rate = 100, sweepSeconds = 0, hits = 1, nearRadius = '500'}\n"
          "out[1] = s.rate .. ' ' .. string.format('%.1f', s.sweepSeconds) .. ' ' .. tostring(s.hits) .. ' ' .. s.nearRadius\n"
          "s = net.syncSettings{rate = 0, hunters = false}\n"
          "out[2] = s.rate .. ' ' .. tostring(s.hunters)\n"
          "local p = net.packCreatures()\n"
          "out[3] = #p .. ' ' .. #p[1] .. ' ' .. #p[2] .. ' ' .. p[1]:sub(1, 1)\n"
          "out[4] = #net.packCreatures{aliveOnly = true, radius = 1}\n"
          "local h = net.packHunter() out[5] = #h .. ' ' .. h:sub(1, 1)\n"
          "out[6] = net.applyCreatures(p[1]) .. ' ' .. net.applyCreatures('S')\n"
          "local c = net.creature(3) out[7] = #net.packHit(c, 5, false) .. ' ' .. net.hostIndex(c) .. ' ' .. tostring(net.lastHitBy(c))\n"
          "out[8] = tostring(net.applyHit(1, 'X')) .. ' ' .. tostring(net.applyHunter(1, 'H')) .. ' ' .. tostring(net.remoteHunter(1))\n"
          "out[9] = tostring(net.standIn(1)) .. ' ' .. tostring(net.standInPeer(c)) .. ' ' .. tostring(net.mirroring())\n");
  Scripts::SetNetConsent("B", true);
  Start();
  ASSERT_TRUE(Net::Host(vkhunt::kPort, "Hub", 7));
  const std::vector<std::string> lines = Go();
  Net::SyncSettings() = saved;
  // Two pieces: 47 creatures in 1147 bytes, then the other 3.
  EXPECT_EQ(lines, (std::vector<std::string>{"B 60.0 0.2 true 500.0", "B 1.0 false", "B 2 1147 91 S", "B 0",
                                             "B 30 H", "B -1 -1", "B 0 3 nil", "B false false nil",
                                             "B nil nil false"}));
}

}  // namespace
