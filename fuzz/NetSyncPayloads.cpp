// The shared hunt's messages from peers: creature states, hunter states
// and kill notices taken as a client, hunter states and hit reports taken
// as a host (the game's endpoint hosting on the in-memory network), in a
// headless hunt of the sample package's species on flat ground, each
// message followed by 30 frames of the creature AI. After every frame the
// character count is within 1024, every character in use stands at a
// finite point, the roles and links agree with the slots, only hunter
// figures stand in for players, and the AI pass gives the hunter back
// where it found him.
//
// An input is a run of chunks: a byte (bit 0: as the host; bits 1-2: kind
// 16, 17, 18 or 19), the sender's peer id, the payload's length (two bytes,
// little-endian) and the payload. At most 16 chunks are taken.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/AI/AiFrame.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Net/Endpoint.h"
#include "Port/Net/HuntSync.h"
#include "Port/Net/MemoryNetwork.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"
#include "Support/HeadlessHunt.h"

VK_FUZZ_TARGET(NetSyncPayloads, 0)

namespace {

using vkfuzz::kHuntGround;
using vkfuzz::kHuntMid;
constexpr std::size_t kMostChunks = 16;
constexpr int kFramesAChunk = 30;
const char* const kMap = "area1";

double g_now = 1000;

Player& Hunter() { return vkfuzz::HuntHunter(); }

Net::MemoryNetwork& Network() {
  static Net::MemoryNetwork* network = new Net::MemoryNetwork;
  return *network;
}

void PrepareOnce() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  vkfuzz::PrepareHeadlessHunt();
  // The players' stand-ins.
  CharactersManager::GetInstance()->CharacterInfo_Load(Net::kHunterType, "hunter1");
  Terrain::GetInstance()->m_mapName = kMap;
  Net::SetClockForTest(&g_now);
  Net::SetLossForTest(0);
  Net::GameEndpoint().GetTransport().UseMemoryNetwork(Network(), Net::MakeAddress(10, 0, 0, 1));
  Net::SetAllowed(true);
}

void NewHunt() {
  vkfuzz::ResetHeadlessHunt();
  devworld::ResetForNewGame();
  // A kill notice's death stays with the developer tools, headless.
  devworld::SetGodMode(true);
  Net::GameEndpoint().Leave();
  Net::ResetSyncStateForTest();
  Net::OnNewGame();
  Net::SetAutoSync(true);
  vkfuzz::SpawnHuntRow();
}

bool Finite(const Math::Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void CheckWorld() {
  const CharactersManager* cm = CharactersManager::GetInstance();
  const Net::SyncState& s = Net::Sync();
  vkfuzz::Check(cm->m_charactersCount >= 0 && cm->m_charactersCount <= kMaxCharacters, "the count left the table");
  for (int i = 0; i < cm->m_charactersCount; ++i) {
    const Character& c = cm->m_characters[i];
    if (c.inUse) vkfuzz::Check(Finite(c.pos), "a character stands at no finite point");
    if (s.roles[i] == Net::CharacterRole::standIn) vkfuzz::Check(c.cType == Net::kHunterType, "a creature stands in");
    if (s.roles[i] == Net::CharacterRole::mirror) {
      const int h = s.links[i];
      vkfuzz::Check(h >= 0 && h < Net::kSyncRows && s.slots[h].character == i, "a mirror without its slot");
    }
  }
  for (int h = 0; h < Net::kSyncRows; ++h) {
    const int c = s.slots[h].character;
    if (c < 0) continue;
    vkfuzz::Check(c < Net::kSyncRows && s.roles[c] == Net::CharacterRole::mirror && s.links[c] == h,
                  "a slot without its mirror");
  }
}

void Frames() {
  Player& h = Hunter();
  for (int f = 0; f < kFramesAChunk; ++f) {
    g_now += 1 / 60.0;
    Net::Poll();
    const float x = h.x, y = h.y, z = h.z, health = h.health;
    const unsigned char observer = h.observer;
    UpdateAI();
    vkfuzz::Check(h.x == x && h.y == y && h.z == z && h.health == health && h.observer == observer,
                  "the AI pass left the hunter elsewhere");
    Net::Tick();
    CheckWorld();
  }
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  PrepareOnce();
  NewHunt();
  vkfuzz::Reached();
  bool hosting = false;
  std::size_t at = 0;
  for (std::size_t chunk = 0; chunk < kMostChunks && size - at >= 4; ++chunk) {
    const int selector = data[at], from = data[at + 1];
    const std::size_t length = std::min<std::size_t>(data[at + 2] | data[at + 3] << 8, size - at - 4);
    const std::uint8_t* payload = data + at + 4;
    at += 4 + length;
    const bool host = (selector & 1) != 0;
    if (host != hosting) {
      if (host) {
        vkfuzz::Check(Net::Host(27015, "Hub", 7), "the game hosts");
      } else {
        Net::Leave();
      }
      hosting = host;
    }
    Net::DispatchSync(Net::kCreatureStates + ((selector >> 1) & 3), from, payload, length);
    CheckWorld();
    Frames();
  }
  Net::Leave();
}

vkfuzz::Bytes Chunk(int selector, int from, const vkfuzz::Bytes& payload) {
  vkfuzz::Bytes out{static_cast<std::uint8_t>(selector), static_cast<std::uint8_t>(from),
                    static_cast<std::uint8_t>(payload.size()), static_cast<std::uint8_t>(payload.size() >> 8)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

vkfuzz::Bytes States(int epoch, std::uint32_t clock, int count, bool full) {
  const int types[] = {20, 24, 250};
  vkfuzz::Bytes p(Net::kCreatureHeader + Net::kCreatureRecord * 3);
  const std::uint32_t area = Net::AreaHash(kMap);
  p[0] = 'S';
  std::memcpy(&p[1], &area, 4);
  p[5] = static_cast<std::uint8_t>(epoch);
  std::memcpy(&p[6], &clock, 4);
  p[10] = static_cast<std::uint8_t>(count);
  p[14] = static_cast<std::uint8_t>(count);
  p[16] = full ? 1 : 0;
  p[17] = 3;
  for (int i = 0; i < 3; ++i) {
    Character c;
    c.pos = {kHuntMid + 800.0f * i, kHuntGround * 64.0f, -kHuntMid - 900};
    c.alpha = 1.5f;
    c.phase = i;
    c.fTime = 0.3f;
    c.health = i == 2 ? 0 : 20;
    c.scale = 1;
    Net::EncodeCreatureRecord(&p[Net::kCreatureHeader + Net::kCreatureRecord * i], i * 3, types[i], 1, c);
  }
  return p;
}

vkfuzz::Bytes HunterState(float x, float z, std::uint32_t clock, int shots, float health) {
  Net::HunterState h;
  h.x = x;
  h.y = kHuntGround * 64.0f;
  h.z = z;
  h.yaw = 45;
  h.weapon = 1;
  h.shots = shots;
  h.health = health;
  h.inHunt = true;
  return Net::EncodeHunter(h, Net::AreaHash(kMap), clock);
}

vkfuzz::Bytes Hit(int epoch, int host, int type, float damage, bool instant) {
  vkfuzz::Bytes p{'X', static_cast<std::uint8_t>(epoch), static_cast<std::uint8_t>(host), 0,
                  static_cast<std::uint8_t>(type), 0, 0, 0, 0, static_cast<std::uint8_t>(instant)};
  std::memcpy(&p[5], &damage, 4);
  return p;
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  const auto join = [](std::initializer_list<vkfuzz::Bytes> chunks) {
    vkfuzz::Bytes out;
    for (const vkfuzz::Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
  };
  // Kinds: selector bits 1-2 are 0 (16), 1 (17), 2 (18), 3 (19).
  seeds.Add("a client follows and dies",
            join({Chunk(0, 0, States(1, 1000000, 9, true)), Chunk(0, 0, States(1, 1000050, 9, true)),
                  Chunk(2, 3, HunterState(kHuntMid + 300, -kHuntMid, 1000000, 0, 128)),
                  Chunk(2, 3, HunterState(kHuntMid + 320, -kHuntMid, 1000050, 1, 128)), Chunk(6, 0, Net::PackKillNotice(1, 3, 4)),
                  Chunk(0, 0, States(2, 1000100, 4, false))}));
  seeds.Add("a host is hunted and hit",
            join({Chunk(3, 1, HunterState(kHuntMid + 500, -kHuntMid + 1500, 1000000, 0, 128)),
                  Chunk(3, 2, HunterState(kHuntMid - 500, -kHuntMid + 1500, 1000000, 0, 128)),
                  Chunk(5, 1, Hit(1, 0, 7, 5, false)), Chunk(5, 2, Hit(1, 7, 24, 0, true)),
                  Chunk(3, 1, HunterState(kHuntMid + 500, -kHuntMid + 1500, 1000050, 0, 0))}));
}

}  // namespace
