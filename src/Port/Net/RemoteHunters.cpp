// The other players' hunters: the hunter state every game sends (kind 17),
// the stand-ins that show them, their shots, and on the host the creatures
// that perceive and hunt them as they do the local hunter.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Core/SoundManager.h"
#include "Game/AI/Ai.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Net/HuntSync.h"
#include "Port/Net/Socket.h"
#include "Port/Scripts/ScriptHooks.h"

namespace Net {

namespace {

CharactersManager* Cm() { return CharactersManager::GetInstance(); }
double NowSeconds() { return SyncClock() / 1000.0; }


bool ValidStandIn(int c, int peer) {
  const SyncState& s = Sync();
  return c >= 0 && c < Cm()->m_charactersCount && c < kSyncRows && s.roles[c] == CharacterRole::standIn &&
         (peer < 0 || s.links[c] == peer);
}

void PlayRemoteShot(int peer, const HunterState& state) {
  SyncState& s = Sync();
  CharactersManager* cm = Cm();
  const int v = state.weapon;
  const CharacterInfo& weapon = cm->m_characterInfos[v];
  if (weapon.aniCount > 1) {
    const int sound = weapon.animSound[1];
    if (sound >= 0 && sound < weapon.soundCount && sound < kMaxCharacterSounds) {
      SoundManager* sm = SoundManager::GetInstance();
      if (s.fireSoundSource < 0) s.fireSoundSource = sm->createSource();
      if (s.fireSoundSource >= 0) {
        const Math::Vector3 at{state.x, state.y + 200, state.z};
        sm->playSound(weapon.sounds[sound], s.fireSoundSource, &at, 0, 1.0f);
      }
    }
  }
  if (IsHost()) {
    Math::Vector3 at{state.x, state.y, state.z};
    const float loudness = weapon.loudness > 0 ? weapon.loudness : 1.0f;
    cm->HearNoise(&at, loudness * 14592.0f);
  }
  char line[128];
  std::snprintf(line, sizeof line, "net: peer %d fired (weapon type %d) at %.0f %.0f\n", peer, v,
                static_cast<double>(state.x), static_cast<double>(state.z));
  PeerLog(peer, line);
}

void MakeStandIn(int peer, RemoteHunterEntry& entry) {
  SyncState& s = Sync();
  CharactersManager* cm = Cm();
  if (cm->m_characterInfos[kHunterType].modelIndex < 0) return;
  Math::Vector3 at{entry.state.x, entry.state.y, entry.state.z};
  const int count = std::clamp(cm->m_charactersCount, 0, kSyncRows);
  int place = -1;
  for (int i = 0; i < count; ++i) {
    if (s.roles[i] == CharacterRole::free) {
      place = i;
      break;
    }
  }
  if (place >= 0) {
    cm->InitCharacter(place, kHunterType, &at);
    ScriptHooks::OnSpawn(place);
  } else {
    if (count >= kSyncRows) return;
    cm->Character_Add(&place, kHunterType, &at);
    if (place < 0 || place >= kSyncRows) return;
  }
  s.roles[place] = CharacterRole::standIn;
  s.links[place] = peer;
  Character& c = cm->m_characters[place];
  c.health = 0;
  c.phase = 1;
  c.fTime = 0;
  c.prevPhase = 1;
  char line[96];
  std::snprintf(line, sizeof line, "net: showing %d's hunter as character %d\n", peer, place);
  PeerLog(peer, line);
  entry.standIn = place;
}

void SwapIn(int peer, const RemoteHunterEntry& entry, int creature) {
  SyncState& s = Sync();
  Player* hunter = Game::GetInstance()->player;
  if (!hunter) return;
  HunterSwap& w = s.swap;
  w.active = true;
  w.creature = creature;
  w.peer = peer;
  w.x = entry.state.x;
  w.y = entry.state.y;
  w.z = entry.state.z;
  w.savedX = hunter->x;
  w.savedY = hunter->y;
  w.savedZ = hunter->z;
  w.savedHealth = hunter->health;
  w.savedObserver = hunter->observer != 0;
  hunter->x = w.x;
  hunter->y = w.y;
  hunter->z = w.z;
  hunter->health = entry.state.health;
  hunter->observer = 0;
}

}  // namespace

// --- The payload ----------------------------------------------------------------

HunterState BuildHunterState() {
  HunterState h;
  const Game* game = Game::GetInstance();
  const Player* hunter = game->player;
  if (!hunter) return h;
  CharactersManager* cm = Cm();
  h.inHunt = game->currentStage == kGameStageGame && !hunter->trophyRoom;
  h.x = hunter->x;
  h.y = hunter->y;
  h.z = hunter->z;
  h.yaw = hunter->yaw;
  h.pitch = hunter->pitch;
  const int s = cm->m_currentWeapon;
  if (s >= 0 && s < 8 && cm->m_weaponSlots[s].state != 0) h.weapon = cm->m_weaponSlots[s].type;
  h.shots = game->m_shotsMade;
  h.health = hunter->health;
  const int watched = devworld::GetWatchedCharacter();
  const bool watching = devworld::IsWatching() && watched >= 0 && watched < kMaxCharacters &&
                        cm->m_characters[watched].health > 0;
  h.hidden = watching || devworld::GetPossessedCharacter() >= 0 || hunter->observer != 0;
  return h;
}

std::vector<std::uint8_t> EncodeHunter(const HunterState& h, std::uint32_t areaHash, std::uint32_t clock) {
  std::vector<std::uint8_t> p(kHunterPayload);
  p[0] = 'H';
  PutLe32(&p[1], h.inHunt ? areaHash : 0);
  PutLe32(&p[5], clock);
  p[9] = static_cast<std::uint8_t>((h.inHunt ? 1 : 0) | (h.health > 0 ? 2 : 0) | (h.hidden ? 4 : 0));
  PutLeFloat(&p[10], h.x);
  PutLeFloat(&p[14], h.y);
  PutLeFloat(&p[18], h.z);
  float yaw = std::fmod(h.yaw, 360.0f);
  if (yaw < 0) yaw += 360.0f;
  const double scaled = static_cast<double>(yaw) * 182.04445;
  PutLe16(&p[22], !(scaled > 0) ? 0u : RoundEven(scaled) > 65535 ? 65535u : static_cast<std::uint32_t>(RoundEven(scaled)));
  const double pitch = static_cast<double>(h.pitch) * 100;
  const double heldPitch = std::isnan(pitch) ? 0 : std::clamp(RoundEven(pitch), -32767.0, 32767.0);
  PutLe16(&p[24], static_cast<std::uint32_t>(static_cast<std::int32_t>(heldPitch)) & 0xFFFF);
  PutLe16(&p[26], static_cast<std::uint32_t>(h.weapon) & 0xFFFF);
  p[28] = static_cast<std::uint8_t>(h.shots);
  const double health = RoundEven(static_cast<double>(h.health));
  p[29] = !(h.health > 0) ? 0 : health > 255 ? 255 : static_cast<std::uint8_t>(health);
  return p;
}

bool DecodeHunter(const std::uint8_t* p, std::size_t size, HunterState& h, std::uint32_t& areaHash,
                  std::uint32_t& clock) {
  if (size < kHunterPayload || p[0] != 'H') return false;
  const float x = GetLeFloat(p + 10), y = GetLeFloat(p + 14), z = GetLeFloat(p + 18);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
  // A hunter off the map would stand in the local hunter's place during the
  // AI pass, where the terrain and the brains make cell indexes of him.
  if (!OnMapSquare(x, z) || std::fabs(y) > kMapExtent) return false;
  areaHash = GetLe32(p + 1);
  clock = GetLe32(p + 5);
  h = HunterState{};
  h.inHunt = (p[9] & 1) != 0;
  h.hidden = (p[9] & 4) != 0;
  h.x = x;
  h.y = y;
  h.z = z;
  h.yaw = static_cast<float>(GetLe16(p + 22)) * 0.0054931640625f;
  h.pitch = static_cast<float>(static_cast<std::int16_t>(GetLe16(p + 24))) / 100.0f;
  h.weapon = static_cast<std::int16_t>(GetLe16(p + 26));
  h.shots = p[28];
  h.health = p[29];
  return true;
}

std::vector<std::uint8_t> PackHunter() {
  return EncodeHunter(BuildHunterState(), CurrentAreaHash(),
                      static_cast<std::uint32_t>(static_cast<std::uint64_t>(SyncClock())));
}

// --- Receiving ------------------------------------------------------------------

bool ApplyHunter(int peer, const std::uint8_t* payload, std::size_t size) {
  HunterState state;
  std::uint32_t area = 0, clock = 0;
  if (!DecodeHunter(payload, size, state, area, clock)) return false;
  SyncState& s = Sync();
  if (!s.tablesReady) ResetSyncTables();
  RemoteHunterEntry& e = s.remotes[peer];
  const double ts = clock / 1000.0;
  // A state that arrives after a newer one tells nothing new: stored, it
  // would put the stand-in back and make the next state a shot.
  if (e.sampleCount > 0) {
    const double newest = e.samples[e.sampleCount - 1].time;
    if (ts <= newest && ts >= newest - 1) return true;
  }

  const double now = SyncClock();
  const double d = static_cast<double>(clock) - now;
  if (!e.clockSet || std::fabs(d - e.clockOffset) > 1000) {
    e.clockOffset = d;
    e.clockSet = true;
  } else if (d > e.clockOffset) {
    e.clockOffset = d;
  } else {
    e.clockOffset += (d - e.clockOffset) * 0.01;
  }
  e.areaHash = area;
  e.lastReceived = now / 1000.0;

  const HunterSample sample{ts, state.x, state.y, state.z, state.yaw};
  if (e.sampleCount == 0 || ts < e.samples[e.sampleCount - 1].time - 1) {
    e.samples[0] = sample;
    e.sampleCount = 1;
  } else if (ts > e.samples[e.sampleCount - 1].time) {
    if (e.sampleCount == 4) {
      std::copy(e.samples + 1, e.samples + 4, e.samples);
      --e.sampleCount;
    }
    e.samples[e.sampleCount++] = sample;
  }

  if (e.valid && state.inHunt) {
    const int step = ((state.shots - e.state.shots) % 256 + 256) % 256;
    if (step >= 1 && step <= 15 && HuntingOutsideTrophyRoom() && e.areaHash == CurrentAreaHash() &&
        state.weapon >= 0 && state.weapon <= 255) {
      PlayRemoteShot(peer, state);
    }
  }
  if (!(state.health > 0)) e.killTime = -1;
  e.state = state;
  e.valid = true;

  if (!RemoteHunterPresent(e)) {
    if (ValidStandIn(e.standIn, -1)) FreeCharacter(e.standIn);
    e.standIn = -1;
  } else if (e.standIn < 0) {
    MakeStandIn(peer, e);
  }
  return true;
}

bool RemoteHunterPresent(const RemoteHunterEntry& e) {
  return e.valid && e.state.inHunt && !e.state.hidden && HuntingOutsideTrophyRoom() &&
         e.areaHash == CurrentAreaHash() && NowSeconds() - e.lastReceived < 3;
}

bool RemoteHunterHuntable(const RemoteHunterEntry& e, double now) {
  if (e.killTime >= 0 && now - e.killTime < 3) return false;
  return e.valid && e.state.inHunt && !e.state.hidden && e.state.health > 0 && e.areaHash == CurrentAreaHash() &&
         now - e.lastReceived < 3;
}

// --- Queries ----------------------------------------------------------------------

bool RemoteHunter(int peer, HunterState& out) {
  const auto it = Sync().remotes.find(peer);
  if (it == Sync().remotes.end() || !it->second.valid) return false;
  out = it->second.state;
  return true;
}

int StandInOf(int peer) {
  const auto it = Sync().remotes.find(peer);
  return it == Sync().remotes.end() ? -1 : it->second.standIn;
}

int StandInPeer(int character) {
  const SyncState& s = Sync();
  if (!s.tablesReady || character < 0 || character >= kSyncRows || s.roles[character] != CharacterRole::standIn) {
    return -1;
  }
  return s.links[character];
}

bool HuntRemotes() { return Sync().huntRemotes; }

void SetHuntRemotes(bool on) {
  Sync().huntRemotes = on;
  if (!on && Sync().swap.active) RestoreLocalHunter();
}

// --- The host's AI ------------------------------------------------------------------

bool RemoteHuntersActive() {
  const SyncState& s = Sync();
  return s.huntRemotes && s.sessionActive && IsHost() && !s.remotes.empty() && HuntingOutsideTrophyRoom();
}

void RestoreLocalHunter() {
  HunterSwap& w = Sync().swap;
  Player* hunter = Game::GetInstance()->player;
  if (w.active && hunter) {
    hunter->x = w.savedX;
    hunter->y = w.savedY;
    hunter->z = w.savedZ;
    hunter->health = w.savedHealth;
    hunter->observer = w.savedObserver ? 1 : 0;
  }
  w.active = false;
}

bool RemoteHunterInPlace() { return Sync().swap.active; }

void RunAiForRemoteHunters() {
  RestoreLocalHunter();
  if (!RemoteHuntersActive()) return;
  const double now = NowSeconds();
  for (const auto& [peer, entry] : Sync().remotes) {
    if (!RemoteHunterHuntable(entry, now)) continue;
    SwapIn(peer, entry, -1);
    UpdatePerception();
    RestoreLocalHunter();
  }
}

bool StepStandIn(int character) {
  SyncState& s = Sync();
  const auto it = s.remotes.find(s.links[character]);
  if (it == s.remotes.end() || it->second.sampleCount == 0) return false;
  const RemoteHunterEntry& e = it->second;
  const HunterSample* S = e.samples;
  const int n = e.sampleCount;
  const double t = (SyncClock() + e.clockOffset) / 1000.0 - s.interpolationDelay;
  float x, y, z, yaw;
  if (S[0].time >= t) {
    x = S[0].x;
    y = S[0].y;
    z = S[0].z;
    yaw = S[0].yaw;
  } else if (t < S[n - 1].time) {
    int i = 0;
    while (!(i + 2 >= n || t < S[i + 1].time)) ++i;
    const HunterSample& A = S[i];
    const HunterSample& B = S[i + 1];
    const double m = (t - A.time) / (B.time - A.time);
    x = static_cast<float>(A.x + (B.x - A.x) * m);
    y = static_cast<float>(A.y + (B.y - A.y) * m);
    z = static_cast<float>(A.z + (B.z - A.z) * m);
    float d = B.yaw - A.yaw;
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
    yaw = static_cast<float>(A.yaw + d * m);
  } else {
    const HunterSample& L = S[n - 1];
    x = L.x;
    y = L.y;
    z = L.z;
    yaw = L.yaw;
    if (n > 1) {
      const HunterSample& P = S[n - 2];
      const double dt = L.time - P.time;
      if (dt > 0.001 && dt <= 0.5) {
        const double k = std::min(0.25, t - L.time) / dt;
        x = static_cast<float>(L.x + (L.x - P.x) * k);
        z = static_cast<float>(L.z + (L.z - P.z) * k);
      }
    }
  }
  CharactersManager* cm = Cm();
  Character& c = cm->m_characters[character];
  c.alpha = (yaw - 90) * 0.017453292f;
  c.beta = c.gamma = 0;
  c.lookx = std::cos(c.alpha);
  c.lookz = std::sin(c.alpha);
  c.health = 0;
  c.ppMorph = 0;
  if (e.state.health > 0) {
    c.phase = c.prevPhase = 1;
    c.fTime = 0;
    c.pos = Math::Vector3{x, y + 98 * c.scale, z};
  } else {
    const CharacterInfo& info = cm->m_characterInfos[kHunterType];
    c.phase = c.prevPhase = 2;
    c.fTime = info.aniCount > 2 ? std::max(info.animations[2].length - 0.001f, 0.0f) : 0.0f;
    c.pos = Math::Vector3{x, y, z};
  }
  return false;
}

bool TargetNearestHunter(int character) {
  if (!RemoteHuntersActive()) return true;
  ServeKillHold(character);
  CharactersManager* cm = Cm();
  const Character& c = cm->m_characters[character];
  if (!(c.health > 0) || c.cType == kHunterType) return true;
  const Player* hunter = Game::GetInstance()->player;
  if (!hunter) return true;
  const auto distance = [&c](float x, float z) {
    const double dx = static_cast<double>(c.pos.x) - x, dz = static_cast<double>(c.pos.z) - z;
    return dx * dx + dz * dz;
  };
  double best = hunter->health > 0 ? distance(hunter->x, hunter->z) : 3e38;
  int chosen = -1;
  const double now = NowSeconds();
  SyncState& s = Sync();
  for (const auto& [peer, entry] : s.remotes) {
    if (!RemoteHunterHuntable(entry, now)) continue;
    const double d = distance(entry.state.x, entry.state.z);
    if (d < best) {
      best = d;
      chosen = peer;
    }
  }
  if (chosen >= 0) SwapIn(chosen, s.remotes[chosen], character);
  return true;
}

}  // namespace Net
