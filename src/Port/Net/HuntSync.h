#pragma once
// The shared hunt inside: the roles of the local characters, the slots of
// the host's creatures this game mirrors, the remote hunters and their
// stand-ins, the payloads of the four hunt messages and the state they
// share. Net.h holds what the rest of the game asks; this header is for
// the hunt synchronisation's own files, its tests and its fuzz target.
//
// The host owns the creatures and sends their states (kind 16); a client
// follows them with local mirrors. Every game sends its hunter's state
// (kind 17) and shows the others' hunters with stand-ins; a client's hit on
// a mirror goes to the host as a report (kind 18), and the host tells a
// player whose hunter one of its creatures killed (kind 19). Main thread
// only.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "Port/Net/Net.h"

struct Character;

namespace Net {

// The little-endian fields of the hunt's payloads.
inline void PutLe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t GetLe16(const std::uint8_t* p) { return p[0] | static_cast<std::uint32_t>(p[1]) << 8; }
inline std::uint32_t GetLe32(const std::uint8_t* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}
inline void PutLeFloat(std::uint8_t* p, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  PutLe32(p, u);
}
inline float GetLeFloat(const std::uint8_t* p) {
  const std::uint32_t u = GetLe32(p);
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}


constexpr int kSyncRows = 1024;
constexpr int kHunterType = 6;
enum SyncKind : int { kCreatureStates = 16, kHunterStateKind = 17, kHitReport = 18, kKillNotice = 19 };
constexpr std::size_t kCreatureHeader = 19;
constexpr std::size_t kCreatureRecord = 24;
constexpr std::size_t kHunterPayload = 30;
constexpr std::size_t kHitPayload = 10;
constexpr std::size_t kKillPayload = 5;
constexpr int kSyncBudget = 1181;  // the unreliable channel's largest payload
// Where a character taken out of the world stands.
constexpr float kFarAway = 10000000.0f;
// The map square that peers' positions must lie in.
constexpr float kMapExtent = 262144.0f;

enum class CharacterRole : std::uint8_t { own = 0, mirror = 1, standIn = 2, free = 3 };

// One received state of a host creature.
struct StateSample {
  double time = 0;  // host clock, seconds
  float x = 0, y = 0, z = 0;
  float alpha = 0, beta = 0, gamma = 0;
  std::int32_t phase = 0;
  float fTime = 0;
  float health = 0;
  float scale = 1;
};

// What this game knows of one host index.
struct SyncSlot {
  std::int32_t character = -1;  // the local mirror, -1 none
  std::int32_t type = -1;
  std::int32_t generation = -1;
  StateSample samples[4];  // oldest first
  std::int32_t sampleCount = 0;
  std::int32_t stamp = 0;  // the last payload that listed it
};

struct PackOptions {
  bool huntableOnly = false;
  bool aliveOnly = false;
  float radius = 0;  // above 0: only creatures this near a hunter
  std::int32_t first = 0;
  std::int32_t count = -1;  // negative: to the end
};

struct HunterSample {
  double time = 0;  // the sender's clock, seconds
  float x = 0, y = 0, z = 0;
  float yaw = 0;
};

struct RemoteHunterEntry {
  HunterState state;
  bool valid = false;
  std::uint32_t areaHash = 0;
  HunterSample samples[4];
  std::int32_t sampleCount = 0;
  double clockOffset = 0;  // ms
  bool clockSet = false;
  double lastReceived = 0;  // local seconds
  std::int32_t standIn = -1;
  double killTime = -1;  // local seconds of the last kill notice
};

// A remote hunter put in the local hunter's place while the AI runs.
struct HunterSwap {
  bool active = false;
  std::int32_t creature = -1;  // -1 during the perception pass
  std::int32_t peer = -1;
  float x = 0, y = 0, z = 0;  // where the swap put the hunter
  float savedX = 0, savedY = 0, savedZ = 0, savedHealth = 0;
  bool savedObserver = false;
};

// The whole state of the hunt synchronisation, one a process.
struct SyncState {
  CharacterRole roles[kSyncRows]{};
  std::int32_t links[kSyncRows];
  SyncSlot slots[kSyncRows];
  // The host's tables, by its own character index.
  std::uint8_t generations[kSyncRows]{};
  bool snapInUse[kSyncRows]{};
  std::int32_t snapType[kSyncRows];
  float snapHealth[kSyncRows]{};
  std::int32_t lastHitter[kSyncRows];
  double holdUntil[kSyncRows]{};

  std::map<int, RemoteHunterEntry> remotes;
  HunterSwap swap;

  bool tablesReady = false;
  bool sessionActive = false;
  bool autoSync = false;
  bool huntRemotes = true;
  bool mirroring = false;
  std::int32_t followedEpoch = -1;
  std::int32_t epoch = 0;
  double clockOffset = 0;  // ms
  bool clockOffsetSet = false;
  double lastCreatureStates = 0;  // local seconds
  std::int32_t payloadStamp = 0;
  std::int32_t joinedPeers = 0;
  std::int32_t sweepCursor = 0;
  double lastSendTime = 0;
  std::uint32_t foreignArea = 0;
  bool cannotShowReported[256]{};
  // Types whose model a payload already tried to load this hunt.
  bool loadTried[256]{};
  std::int32_t fireSoundSource = -1;
  float interpolationDelay = 0.1f;

  SyncSettingsRecord settings;
  std::uint64_t chunksSent = 0, chunksApplied = 0, creaturesSent = 0, creaturesApplied = 0;

  SyncState();
};
SyncState& Sync();
// The state as at program start (tests).
void ResetSyncStateForTest();

// Milliseconds of the network's clock (Net::Now, which tests may set).
double SyncClock();
// FNV-1a of the loaded map's name.
std::uint32_t AreaHash(const std::string& name);
std::uint32_t CurrentAreaHash();

// A hunt runs (a hunter and the hunt stage) / and outside the trophy room.
bool HuntRuns();
bool HuntingOutsideTrophyRoom();
// Peers' positions lie on the map square.
bool OnMapSquare(float x, float z);

// The shared hunt's operations.
void ResetSyncTables();
void FreeCharacter(int character);
void Trim();

std::vector<std::vector<std::uint8_t>> PackCreatures(const PackOptions& options, int budget);
void UpdateGenerations();
int ApplyCreatures(const std::uint8_t* payload, std::size_t size);
void ReleaseSlot(int hostIndex, bool free);
void ReleaseHostCreatures();
// One record as it travels, and as it is read back.
void EncodeCreatureRecord(std::uint8_t* out, int hostIndex, int type, int generation, const Character& c);
StateSample DecodeCreatureRecord(const std::uint8_t* record, double time);

HunterState BuildHunterState();
std::vector<std::uint8_t> PackHunter();
std::vector<std::uint8_t> EncodeHunter(const HunterState& state, std::uint32_t areaHash, std::uint32_t clock);
// The state a payload carries (its area hash and clock beside it); false
// when it is short, of another letter or holds a position that is no
// finite point on the map.
bool DecodeHunter(const std::uint8_t* payload, std::size_t size, HunterState& out, std::uint32_t& areaHash,
                  std::uint32_t& clock);
bool ApplyHunter(int peer, const std::uint8_t* payload, std::size_t size);
bool RemoteHunterPresent(const RemoteHunterEntry& entry);
bool RemoteHunterHuntable(const RemoteHunterEntry& entry, double now);
bool RemoteHuntersActive();
// The hook's steps for a stand-in (always false: no AI) and an own
// creature (always true).
bool StepStandIn(int character);
bool TargetNearestHunter(int character);
// The kill hold of the host's creature.
void ServeKillHold(int character);

std::vector<std::uint8_t> PackHit(int character, float damage, bool instant);
bool ApplyHit(int peer, const std::uint8_t* payload, std::size_t size);
void TakeKillNotice(const std::uint8_t* payload, std::size_t size);
std::vector<std::uint8_t> PackKillNotice(int epoch, int hostIndex, int animation);

void ApplySample(int character, const StateSample& sample, bool sound);
float AdvanceAnimTime(int type, int animation, float time, float elapsed, bool loop);

// Round to the nearest, ties to even.
double RoundEven(double v);

}  // namespace Net
