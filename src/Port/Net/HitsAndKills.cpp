// Damage is decided where the creatures live: a client's hit on a mirror
// goes to the host as a report (kind 18), and a host creature that kills a
// remote hunter tells that player (kind 19), whose game kills its hunter.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/Net/HuntSync.h"
#include "Port/Net/Socket.h"
#include "Port/Scripts/ScriptHooks.h"

namespace Net {

namespace {

CharactersManager* Cm() { return CharactersManager::GetInstance(); }
double NowSeconds() { return SyncClock() / 1000.0; }

}  // namespace

// --- A client's shot ------------------------------------------------------------

bool OnShotHit(int creature, int faceFlags, int slot) {
  SyncState& s = Sync();
  // Until the tables are ready the roles mean nothing, and an index outside 0 to 1023 has no row
  // to read.
  if (!s.tablesReady || creature < 0 || creature >= kSyncRows) return false;
  CharactersManager* cm = Cm();
  float damage = 0;
  if (slot >= 0 && slot < 8) {
    // A slot outside 0 to 7, or a weapon type outside the table, leaves damage at 0; the script
    // hook below still hears of the hit.
    const int type = cm->m_weaponSlots[slot].type;
    if (type >= 0 && type < kMaxCharacterTypes) damage = cm->m_characterInfos[type].power;
  }
  const CharacterRole role = s.roles[creature];
  if (role == CharacterRole::standIn) {
    const float left = ScriptHooks::OnHunterHit(creature, slot, damage);
    std::fprintf(stderr, "net: shot hit peer %d's hunter (damage %.1f for the mods)\n", s.links[creature],
                 static_cast<double>(left));
    return true;
  }
  if (role == CharacterRole::mirror && cm->m_characters[creature].health > 0) {
    // Tripled before the hook, so scripts see the raised number: a power of 2 reaches them as 6.
    // What they return is what the report carries.
    if (g_survivalMode) damage *= 3;
    const float final = ScriptHooks::OnHunterHit(creature, slot, damage);
    const bool instant = (faceFlags & 16) != 0;
    // An instant kill is reported even when the scripts cut the damage to 0, because ApplyHit
    // ignores the damage in that case.
    if (s.autoSync && s.settings.hits && (final > 0 || instant)) {
      const std::vector<std::uint8_t> report = PackHit(creature, final, instant);
      if (!report.empty()) SendSession(kHitReport, 0, true, report.data(), report.size());
    }
    // True even when no report went out. The mirror's health is left alone here; the host decides
    // it.
    return true;
  }
  return false;
}

// Translates a local mirror into the host's own index, low byte first: host index 300 travels as
// 44, 1, and ApplyHit reads 44 + 256 = 300. An empty result means there is nothing to send.
std::vector<std::uint8_t> PackHit(int character, float damage, bool instant) {
  const SyncState& s = Sync();
  if (!s.tablesReady || character < 0 || character >= kSyncRows || s.roles[character] != CharacterRole::mirror ||
      s.links[character] < 0 || s.links[character] >= kSyncRows) {
    return {};
  }
  const int h = s.links[character];
  std::vector<std::uint8_t> p(kHitPayload);
  p[0] = 'X';
  p[1] = static_cast<std::uint8_t>(s.followedEpoch < 0 ? 0 : s.followedEpoch);
  p[2] = static_cast<std::uint8_t>(h);
  p[3] = static_cast<std::uint8_t>(h >> 8);
  // The type goes along so that ApplyHit can refuse the hit if the host's index now holds another
  // kind of creature.
  p[4] = static_cast<std::uint8_t>(s.slots[h].type);
  std::memcpy(&p[5], &damage, 4);  // little-endian on every target
  p[9] = instant ? 1 : 0;
  return p;
}

// --- The host ------------------------------------------------------------------

bool ApplyHit(int peer, const std::uint8_t* p, std::size_t size) {
  // Every check comes before the first write, so a refused report changes nothing.
  if (size < kHitPayload || p[0] != 'X' || !IsHost() || !HuntingOutsideTrophyRoom()) return false;
  SyncState& s = Sync();
  // Drops a report made in an earlier hunt, whose indices may now mean other creatures.
  if (p[1] != s.epoch) return false;
  CharactersManager* cm = Cm();
  const int h = p[2] | p[3] << 8;
  if (h >= cm->m_charactersCount || h >= kSyncRows) return false;
  float damage;
  std::memcpy(&damage, p + 5, 4);
  // An infinite damage would otherwise count as a kill.
  if (!std::isfinite(damage)) return false;
  Character& c = cm->m_characters[h];
  // A creature already dead is refused, so a second report arriving late cannot run the kill hook
  // again.
  if (!c.inUse || c.cType != p[4] || !(c.health > 0)) return false;
  if (s.roles[h] == CharacterRole::standIn) return false;
  const bool instant = p[9] != 0;
  // Negative damage counts as 0 and so cannot heal. Health 5 with damage 8 gives -3, which is
  // raised to 0; the exact test for 0 below relies on that.
  float health = instant ? 0.0f : c.health - (damage > 0 ? damage : 0.0f);
  if (health < 0) health = 0;
  s.lastHitter[h] = peer;
  c.health = health;
  char line[160];
  std::snprintf(line, sizeof line, "net: peer %d hit character %d (type %d)%s: health %.1f\n", peer, h, c.cType,
                instant ? " (instant kill)" : "", static_cast<double>(health));
  PeerLog(peer, line);
  if (health == 0) {
    ScriptHooks::OnKill(h, -2);
  } else {
    ReactToWound(&c);
  }
  return true;
}

int LastHitBy(int hostIndex) {
  if (hostIndex < 0 || hostIndex >= kSyncRows) return -1;
  return Sync().lastHitter[hostIndex];
}

// --- Kills -------------------------------------------------------------------------

std::vector<std::uint8_t> PackKillNotice(int epoch, int hostIndex, int animation) {
  return {'K', static_cast<std::uint8_t>(epoch), static_cast<std::uint8_t>(hostIndex),
          static_cast<std::uint8_t>(hostIndex >> 8), static_cast<std::uint8_t>(animation)};
}

bool OnStandInKilled(int killer, int cause) {
  SyncState& s = Sync();
  const HunterSwap& w = s.swap;
  const Player* hunter = Game::GetInstance()->player;
  // The kill counts as the remote hunter's only while the swapped hunter still stands exactly
  // where the swap put it and the killer is the creature the swap was made for. The perception
  // pass, with creature -1, never matches.
  if (!w.active || w.creature < 0 || killer != w.creature || !hunter || hunter->x != w.x || hunter->z != w.z) {
    return false;
  }
  const auto it = s.remotes.find(w.peer);
  if (it == s.remotes.end()) return false;
  const double now = NowSeconds();
  it->second.killTime = now;
  if (killer < kSyncRows) s.holdUntil[killer] = now + 5;
  const std::vector<std::uint8_t> notice = PackKillNotice(s.epoch, killer, cause);
  SendSession(kKillNotice, w.peer, true, notice.data(), notice.size());
  const int type = killer < kMaxCharacters ? Cm()->m_characters[killer].cType : -1;
  char line[128];
  std::snprintf(line, sizeof line, "net: character %d (type %d) killed peer %d's hunter\n", killer, type, w.peer);
  PeerLog(w.peer, line);
  return true;
}

void OnHunterKilled(int killer) {
  // The host's own hunter killed: the creature has a body to eat here, but
  // other hunters are about. It goes on as after a remote kill, calm again
  // in 5 s and then after the nearest living hunter.
  SyncState& s = Sync();
  if (!s.huntRemotes || !s.sessionActive || !IsHost() || killer < 0 || killer >= kSyncRows) return;
  s.holdUntil[killer] = NowSeconds() + 5;
}

void ServeKillHold(int character) {
  SyncState& s = Sync();
  if (character < 0 || character >= kSyncRows) return;
  double& hold = s.holdUntil[character];
  // Zero means no hold. The hold is cleared before the remaining checks, so it is served once even
  // if they turn the creature away.
  if (!(hold > 0) || !(NowSeconds() > hold)) return;
  hold = 0;
  Character& c = Cm()->m_characters[character];
  if (!(c.health > 0) || c.cType < 0 || c.cType >= kMaxCharacterTypes) return;
  // Phase 1 is the second animation, so a creature with only one cannot enter it.
  if (Cm()->m_characterInfos[c.cType].aniCount <= 1) return;
  // The old phase and its time must be kept before the lines below overwrite them.
  c.prevPhase = c.phase;
  c.prevPFTime = c.fTime;
  c.phase = 1;
  c.fTime = 0;
  c.ppMorph = 0;
  c.afraid = 0;
  c.state = 0;
}

// --- A client ------------------------------------------------------------------------

void TakeKillNotice(const std::uint8_t* p, std::size_t size) {
  if (size < kKillPayload || p[0] != 'K' || !HuntingOutsideTrophyRoom()) return;
  const SyncState& s = Sync();
  // followedEpoch is -1 while no host is followed, which no byte equals, so the notice is then
  // ignored.
  if (p[1] != s.followedEpoch) return;
  const int h = p[2] | p[3] << 8;
  // Stays -1 when the host's creature has no mirror here; the hunter is killed all the same.
  int killer = -1;
  if (s.tablesReady && h < kSyncRows) {
    const int c = s.slots[h].character;
    if (c >= 0 && c < Cm()->m_charactersCount) killer = c;
  }
  std::fprintf(stderr, "net: the host's character %d killed this hunter\n", h);
  KillPlayer(killer, p[4]);
}

}  // namespace Net
