// The shared hunt's state, the frame's automatic sync, the dispatch of the
// hunt messages, the session's hooks, the watchdog and the queries.
#include "Port/Net/HuntSync.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Net/Socket.h"

namespace Net {

// Index and type 0 are valid, so "none" has to be -1, and these arrays have no initialisers in the
// struct.
SyncState::SyncState() {
  std::fill(std::begin(links), std::end(links), -1);
  std::fill(std::begin(snapType), std::end(snapType), -1);
  std::fill(std::begin(lastHitter), std::end(lastHitter), -1);
}

namespace {
std::unique_ptr<SyncState> g_sync;

CharactersManager* Cm() { return CharactersManager::GetInstance(); }

// The settings as numbers the cadence can use: a rate or sweep time that
// is not finite counts as its default.
float UsableRate() {
  const float rate = Sync().settings.rate;
  return std::isfinite(rate) ? rate : SyncSettingsRecord{}.rate;
}
float UsableSweepSeconds() {
  const float seconds = Sync().settings.sweepSeconds;
  return std::isfinite(seconds) ? seconds : SyncSettingsRecord{}.sweepSeconds;
}

void SendAll(int kind, const std::vector<std::uint8_t>& payload) {
  SendSession(kind, -1, false, payload.data(), payload.size());
}

}  // namespace

SyncState& Sync() {
  if (!g_sync) g_sync = std::make_unique<SyncState>();
  return *g_sync;
}

// Destroys the old state, so a reference taken from Sync() before this call must not be used after
// it.
void ResetSyncStateForTest() { g_sync = std::make_unique<SyncState>(); }

double SyncClock() { return Now() * 1000.0; }

std::uint32_t AreaHash(const std::string& name) {
  std::uint32_t hash = 2166136261u;
  // Read as unsigned, so that a byte above 127 is not sign-extended into the upper bits of the
  // hash. An empty name returns the starting value.
  for (unsigned char byte : name) {
    hash ^= byte;
    hash *= 16777619u;
  }
  return hash;
}

std::uint32_t CurrentAreaHash() { return AreaHash(Terrain::GetInstance()->m_mapName); }

bool HuntRuns() {
  const Game* game = Game::GetInstance();
  return game->player != nullptr && game->currentStage == kGameStageGame;
}

// HuntRuns must be asked first: it proves that player is not null before it is read here.
bool HuntingOutsideTrophyRoom() { return HuntRuns() && !Game::GetInstance()->player->trophyRoom; }

// The square runs to positive x and negative z: z = -100 is on it, z = 100 is not. A NaN fails
// each comparison and is refused.
bool OnMapSquare(float x, float z) { return x >= 0 && x <= kMapExtent && z >= -kMapExtent && z <= 0; }

// Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
double RoundEven(double v) { return std::nearbyint(v); }

// --- Tables -------------------------------------------------------------------

void ResetSyncTables() {
  SyncState& s = Sync();
  std::fill(std::begin(s.roles), std::end(s.roles), CharacterRole::own);
  std::fill(std::begin(s.links), std::end(s.links), -1);
  std::fill(std::begin(s.slots), std::end(s.slots), SyncSlot{});
  s.mirroring = false;
  s.followedEpoch = -1;
  // Only the index is forgotten. No character is freed, and the remote hunters themselves stay
  // known.
  for (auto& [peer, entry] : s.remotes) entry.standIn = -1;
  s.tablesReady = true;
}

void Trim() {
  SyncState& s = Sync();
  CharactersManager* cm = Cm();
  // Only free rows at the tail can go, since the others are addressed by index. With own, free,
  // mirror, free, free the count falls from 5 to 3, and the free row at index 1 stays.
  while (cm->m_charactersCount > 0 && cm->m_charactersCount <= kSyncRows &&
         s.roles[cm->m_charactersCount - 1] == CharacterRole::free) {
    // A character added later at this index must start as an own one.
    s.roles[cm->m_charactersCount - 1] = CharacterRole::own;
    --cm->m_charactersCount;
  }
}

// Empties the row but keeps it in the table, so other indices stay valid until Trim can shorten
// the tail. The slot or remote entry that named this character is not touched; a caller that keeps
// it must clear it.
void FreeCharacter(int character) {
  if (character < 0 || character >= kSyncRows) return;
  SyncState& s = Sync();
  CharactersManager* cm = Cm();
  Character& c = cm->m_characters[character];
  c.inUse = false;
  c.visible = 0;
  c.health = 0;
  c.bloodTimer = 0;
  c.bleeding = 0;
  c.aniState = RenderModelAniState{};
  c.pos = Math::Vector3{-kFarAway, -kFarAway, kFarAway};
  // Whatever else holds this index lets go of it, or it would follow an emptied row.
  if (cm->m_callAnswerCharacter == character) cm->m_callAnswerCharacter = -1;
  if (devworld::GetPossessedCharacter() == character) devworld::Unpossess();
  if (devworld::GetWatchedCharacter() == character) devworld::SetWatchedCharacter(-1);
  s.roles[character] = CharacterRole::free;
  s.links[character] = -1;
}

// --- The new hunt -----------------------------------------------------------------

void OnNewGame() {
  SyncState& s = Sync();
  ResetSyncTables();
  // One byte carries the epoch in the messages, so 255 is followed by 0. ResetSyncTables leaves it
  // alone, which lets it differ from the previous hunt's.
  s.epoch = (s.epoch + 1) % 256;
  std::fill(std::begin(s.snapInUse), std::end(s.snapInUse), false);
  std::fill(std::begin(s.snapType), std::end(s.snapType), -1);
  std::fill(std::begin(s.snapHealth), std::end(s.snapHealth), 0.0f);
  std::fill(std::begin(s.holdUntil), std::end(s.holdUntil), 0.0);
  std::fill(std::begin(s.lastHitter), std::end(s.lastHitter), -1);
  std::fill(std::begin(s.loadTried), std::end(s.loadTried), false);
  s.swap = HunterSwap{};
  s.sweepCursor = 0;
}

// --- The frame's sending --------------------------------------------------------

void RunAutoSync() {
  SyncState& s = Sync();
  if (!s.sessionActive) return;
  const bool hostHunting = IsHost() && HuntingOutsideTrophyRoom();
  // Comes before the switch, connection and rate checks, so the generations are kept up even on
  // frames that send nothing.
  if (hostHunting) UpdateGenerations();
  if (!s.autoSync || !IsConnected()) return;

  const double now = SyncClock() / 1000.0;
  const float rate = UsableRate();
  // A rate of 20 gives 0.05 s; rates of 1 and below, zero and negative included, give one send a
  // second.
  const double period = rate > 1 ? 1.0 / rate : 1.0;
  if (now - s.lastSendTime < period) return;
  // Stepping by a whole period keeps the average rate despite uneven frames. At 20 a second, a
  // send due at 10.05 but made at 10.06 is booked as 10.05, so the next is due at 10.10. After a
  // gap of two periods or more the clock restarts from now, which avoids a burst of late sends.
  s.lastSendTime = now - s.lastSendTime < 2 * period ? s.lastSendTime + period : now;

  if (s.settings.hunters) SendAll(kHunterStateKind, PackHunter());
  if (!hostHunting || s.joinedPeers <= 0) return;

  // Creatures near a hunter go out with each send; the sweep further down covers the whole table a
  // part at a time, so distant ones are refreshed too.
  PackOptions near;
  near.radius = s.settings.nearRadius;
  for (const auto& payload : PackCreatures(near, kSyncBudget)) SendAll(kCreatureStates, payload);

  const int count = Cm()->m_charactersCount;
  // In floating point and held to the table's size, so that no setting
  // makes the count something an integer cannot hold.
  const double per = std::max(static_cast<double>(UsableSweepSeconds()) * rate, 0.1);
  // With 200 characters, a sweep of 4 s and a rate of 10, per is 40 and steps is 5: five rows a
  // send cover the table in 40 sends.
  double steps = std::ceil(static_cast<double>(count) / per);
  if (!(steps >= 1)) steps = 1;
  const int n = static_cast<int>(std::min(steps, static_cast<double>(kSyncRows)));
  // The last step may have run past the end, or the table may have shrunk since.
  if (s.sweepCursor >= count) s.sweepCursor = 0;
  PackOptions sweep;
  sweep.first = s.sweepCursor;
  // The last part asks for everything to the end. With 12 characters and n = 5 the parts start at
  // 0, 5 and 10, and the third has count -1; the cursor then stands at 15 and wraps on the next
  // send.
  sweep.count = s.sweepCursor + n >= count ? -1 : n;
  for (const auto& payload : PackCreatures(sweep, kSyncBudget)) SendAll(kCreatureStates, payload);
  s.sweepCursor += n;
}

// --- Receiving --------------------------------------------------------------------

void DispatchSync(int kind, int from, const std::uint8_t* payload, std::size_t size) {
  if (!Sync().autoSync) return;
  switch (kind) {
    case kCreatureStates:
      // Peer 0 is the host. Creature states and kill notices count only from it, and only on a
      // client; hit reports are the reverse, taken by the host alone.
      if (from == 0 && !IsHost()) ApplyCreatures(payload, size);
      return;
    case kHunterStateKind: ApplyHunter(from, payload, size); return;
    case kHitReport:
      if (IsHost()) ApplyHit(from, payload, size);
      return;
    case kKillNotice:
      if (from == 0 && !IsHost()) TakeKillNotice(payload, size);
      return;
    default: return;
  }
}

// --- The session's hooks -------------------------------------------------------------

void SyncOnSessionStart() {
  SyncState& s = Sync();
  s.sessionActive = true;
  s.joinedPeers = 0;
  s.remotes.clear();
  // Tables already in use are kept, so a session that starts during a hunt does not lose the
  // roles.
  if (!s.tablesReady) ResetSyncTables();
}

void SyncOnPeerJoined(int) {
  SyncState& s = Sync();
  ++s.joinedPeers;
  // Restarts the sweep at the first row, so the newcomer receives the table from its beginning.
  s.sweepCursor = 0;
}

void SyncOnPeerLeft(int peer) {
  SyncState& s = Sync();
  s.joinedPeers = std::max(0, s.joinedPeers - 1);
  const auto it = s.remotes.find(peer);
  if (it != s.remotes.end()) {
    const int standIn = it->second.standIn;
    if (s.tablesReady && standIn >= 0 && standIn < Cm()->m_charactersCount && standIn < kSyncRows &&
        s.roles[standIn] == CharacterRole::standIn) {
      FreeCharacter(standIn);
    }
    if (s.swap.active && s.swap.peer == peer) RestoreLocalHunter();
    s.remotes.erase(it);
  }
  // With the host gone nothing will update its mirrors any more.
  if (peer == 0 && s.tablesReady) ReleaseHostCreatures();
  if (s.tablesReady && HuntingOutsideTrophyRoom()) Trim();
}

void SyncOnSessionEnd() {
  SyncState& s = Sync();
  RestoreLocalHunter();
  if (s.tablesReady) {
    ReleaseHostCreatures();
    for (auto& [peer, entry] : s.remotes) {
      const int standIn = entry.standIn;
      if (standIn >= 0 && standIn < kSyncRows && s.roles[standIn] == CharacterRole::standIn) FreeCharacter(standIn);
      entry.standIn = -1;
    }
    if (HuntingOutsideTrophyRoom()) Trim();
  }
  s.remotes.clear();
  s.sessionActive = false;
  s.joinedPeers = 0;
}

// Brings roles, links, slots and remote entries back into agreement when the character table has
// changed beneath them, and lets go of a host that has fallen silent.
void SyncWatchdog() {
  SyncState& s = Sync();
  if (!s.tablesReady) ResetSyncTables();
  if (!HuntingOutsideTrophyRoom()) return;
  CharactersManager* cm = Cm();
  const int count = std::clamp(cm->m_charactersCount, 0, kSyncRows);
  // Rows past the count hold no character, so an old role there must not pass to the next one
  // added.
  for (int i = count; i < kSyncRows; ++i) {
    if (s.roles[i] != CharacterRole::own) {
      s.roles[i] = CharacterRole::own;
      s.links[i] = -1;
    }
  }
  for (int h = 0; h < kSyncRows; ++h) {
    SyncSlot& slot = s.slots[h];
    const int c = slot.character;
    if (c < 0) continue;
    // A link counts only if both ends agree: the slot names the character, and the character's
    // link names the slot's host index.
    const bool linked = c < count && s.roles[c] == CharacterRole::mirror && s.links[c] == h;
    if (linked && cm->m_characters[c].inUse && cm->m_characters[c].cType == slot.type) continue;
    // The row is no longer the creature that was mirrored, so only the link is cut and the
    // character is not freed. If the link was already broken, the row's role is left as it is.
    if (linked) {
      s.roles[c] = CharacterRole::own;
      s.links[c] = -1;
    }
    slot = SyncSlot{};
  }
  for (auto& [peer, entry] : s.remotes) {
    const int c = entry.standIn;
    if (c < 0) continue;
    const bool linked = c < count && s.roles[c] == CharacterRole::standIn && s.links[c] == peer &&
                        cm->m_characters[c].cType == kHunterType && cm->m_characters[c].inUse;
    if (linked && RemoteHunterPresent(entry)) continue;
    if (linked) FreeCharacter(c);
    entry.standIn = -1;
  }
  if (s.mirroring && SyncClock() / 1000.0 - s.lastCreatureStates > 5) {
    std::fprintf(stderr, "net: no creature state from the host for %.0f s\n", 5.0);
    ReleaseHostCreatures();
  }
  // Last, so that it can also drop tail rows freed above.
  Trim();
}

// --- Switches and queries ---------------------------------------------------------------

bool AutoSync() { return Sync().autoSync; }

void SetAutoSync(bool on) {
  SyncState& s = Sync();
  if (s.autoSync == on) return;
  s.autoSync = on;
  std::fprintf(stderr, "net: automatic sync %s\n", on ? "on" : "off");
  // DispatchSync ignores messages while the switch is off, so a client's mirrors would stand
  // frozen if they were kept.
  if (!on && !IsHost() && s.tablesReady) ReleaseHostCreatures();
  s.sweepCursor = 0;
}

// Hands out the live record, so a caller can store any number in it; the rate and sweep time are
// therefore checked at each use.
SyncSettingsRecord& SyncSettings() { return Sync().settings; }

SyncStats SyncCounters() {
  const SyncState& s = Sync();
  SyncStats stats;
  if (s.tablesReady) {
    for (const SyncSlot& slot : s.slots) {
      if (slot.character >= 0) ++stats.mirrored;
    }
  }
  for (const auto& [peer, entry] : s.remotes) {
    if (entry.standIn >= 0) ++stats.standIns;
  }
  stats.chunksSent = s.chunksSent;
  stats.chunksApplied = s.chunksApplied;
  stats.creaturesSent = s.creaturesSent;
  stats.creaturesApplied = s.creaturesApplied;
  return stats;
}

bool IsMirroring() { return Sync().mirroring; }

int CreatureOfHostIndex(int hostIndex) {
  const SyncState& s = Sync();
  if (!s.tablesReady || hostIndex < 0 || hostIndex >= kSyncRows) return -1;
  return s.slots[hostIndex].character;
}

int HostIndexOf(int character) {
  const SyncState& s = Sync();
  if (!s.tablesReady || character < 0 || character >= kSyncRows || s.roles[character] != CharacterRole::mirror) {
    return -1;
  }
  return s.links[character];
}

}  // namespace Net
