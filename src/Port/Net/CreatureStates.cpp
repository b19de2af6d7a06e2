// The creature states the host sends (kind 16): the records as they travel,
// the host's packing with its generation count, and a client's following of
// them with local mirrors.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Net/HuntSync.h"
#include "Port/Net/Socket.h"
#include "Port/Scripts/ScriptHooks.h"

namespace Net {

namespace {

using Payload = std::vector<std::uint8_t>;

CharactersManager* Cm() { return CharactersManager::GetInstance(); }


// Rounded, ties to even, and held to low..high; not a number gives 0.
long Held(double v, long low, long high) {
  // Tested first because a value that is not a number fails both comparisons below, and converting
  // it to long is undefined.
  if (std::isnan(v)) return 0;
  const double r = RoundEven(v);
  if (r < static_cast<double>(low)) return low;
  if (r > static_cast<double>(high)) return high;
  return static_cast<long>(r);
}

// An unsigned 16-bit value: 0 when not above 0 (or not a number), 65535 above.
std::uint32_t Unsigned16(double v) {
  // Written as a negated test so that it also catches a value that is not a number.
  if (!(v > 0)) return 0;
  const double r = RoundEven(v);
  return r > 65535 ? 65535u : static_cast<std::uint32_t>(r);
}

// Sixteenths of a unit as a 24-bit two's complement number, low byte first, which reaches about
// 524288 units either way. For -1.5, n is -24, u is 0xFFFFE8 and the bytes are E8 FF FF.
void Put24(std::uint8_t* p, float v) {
  const long n = Held(static_cast<double>(v) * 16, -8388607, 8388607);
  const std::uint32_t u = static_cast<std::uint32_t>(n) & 0xFFFFFF;
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
  p[2] = static_cast<std::uint8_t>(u >> 16);
}
float Get24(const std::uint8_t* p) {
  std::int32_t v = p[0] | p[1] << 8 | p[2] << 16;
  // Bit 23 is the sign: 0xFFFFE8 less 0x1000000 is -24, and a sixteenth of that gives -1.5 back.
  if (v & 0x800000) v -= 0x1000000;
  return static_cast<float>(v) * 0.0625f;
}

// A full turn is spread over 65536 steps. fmod keeps the sign, so a negative angle gets one turn
// added: -1.5708 becomes 4.7124 and is sent as 49152. An angle just under a full turn that rounds
// to 65536 is held at 65535.
std::uint32_t Heading16(float alpha) {
  float a = std::fmod(alpha, 6.2831855f);
  if (a < 0) a += 6.2831855f;
  return Unsigned16(static_cast<double>(a) * 10430.378);
}

// Steps of 1/128: 0.5 travels as 64, while 1.0 would be 128 and is held at 127, which arrives as
// 0.9921875.
std::uint8_t Body8(float v) {
  return static_cast<std::uint8_t>(static_cast<std::int8_t>(Held(static_cast<double>(v) * 128, -127, 127)));
}

// The centres of the near pass: the hunter, then every remote hunter in a
// hunt on this map.
std::vector<std::pair<float, float>> Centres() {
  std::vector<std::pair<float, float>> centres;
  const Player* hunter = Game::GetInstance()->player;
  if (hunter) centres.emplace_back(hunter->x, hunter->z);
  const std::uint32_t area = CurrentAreaHash();
  for (const auto& [peer, entry] : Sync().remotes) {
    // Positions from another area mean nothing on this map, so the hash has to match before a
    // remote hunter counts.
    if (entry.valid && entry.state.inHunt && entry.areaHash == area) centres.emplace_back(entry.state.x, entry.state.z);
  }
  return centres;
}

void ReportCannotShow(int type) {
  SyncState& s = Sync();
  // One line per type is enough; without the flag each payload that lists the type would print it
  // again.
  if (s.cannotShowReported[type & 0xFF]) return;
  s.cannotShowReported[type & 0xFF] = true;
  std::fprintf(stderr, "net: cannot show the host's character type %d\n", type);
}

// A local character for host index h of type t; -1 when it cannot be shown.
int MakeMirror(int h, int type, const StateSample& sample) {
  SyncState& s = Sync();
  CharactersManager* cm = Cm();
  // The range test must stand before the type is used as an index into the species table.
  if (type == kHunterType || type < 0 || type >= kMaxCharacterTypes) return -1;
  Math::Vector3 p{sample.x, sample.y, sample.z};
  if (cm->m_characterInfos[type].modelIndex < 0) {
    // A species this game has not loaded: spawning one loads it. Tried
    // once a hunt, so that a host's list of such types reads no files each
    // payload.
    if (s.loadTried[type]) return -1;
    // Set before the attempt, so a load that fails is not tried again either.
    s.loadTried[type] = true;
    const int spawned = devworld::SpawnCreature(type, p, sample.alpha, true);
    if (spawned < 0) return -1;
    // This creature only served to load the species; the mirror itself is made below like the
    // others.
    FreeCharacter(spawned);
    if (cm->m_characterInfos[type].modelIndex < 0) return -1;
  }
  // Read after the loading step, which may have changed the number of characters.
  const int count = std::clamp(cm->m_charactersCount, 0, kSyncRows);
  int place = -1;
  if (h < count) {
    // The host's own index is preferred, then the first free row, then a new row at the end. With
    // 10 characters and row 4 taken, host index 4 goes to row 7 if that is the first free one,
    // else to row 10.
    if (s.roles[h] == CharacterRole::free) {
      place = h;
    } else {
      for (int i = 0; i < count; ++i) {
        if (s.roles[i] == CharacterRole::free) {
          place = i;
          break;
        }
      }
    }
    if (place < 0) {
      if (count >= kSyncRows) return -1;
      place = count;
    }
  } else {
    // Fills the gap with placeholders that are freed at once, so the mirror lands in the host's
    // row. With 5 characters and h = 8, rows 5 to 7 become free rows and the mirror takes row 8.
    while (cm->m_charactersCount < h) {
      const int next = cm->m_charactersCount;
      Math::Vector3 far{-kFarAway, -kFarAway, kFarAway};
      cm->InitCharacter(next, kHunterType, &far);
      ++cm->m_charactersCount;
      FreeCharacter(next);
    }
    place = h;
  }
  // An existing row is set up in place and the spawn hook called here. A new row goes through
  // Character_Add, whose answer must be the expected index, since role and link are stored under
  // it.
  if (place < cm->m_charactersCount) {
    cm->InitCharacter(place, type, &p);
    ScriptHooks::OnSpawn(place);
  } else {
    int added = -1;
    cm->Character_Add(&added, type, &p);
    if (added != place) return -1;
  }
  s.roles[place] = CharacterRole::mirror;
  s.links[place] = h;
  // Records carry phases 0 to 255, so -1 differs from whatever the first sample brings.
  cm->m_characters[place].phase = -1;
  ApplySample(place, sample, false);
  return place;
}

}  // namespace

// --- Records ------------------------------------------------------------------

void EncodeCreatureRecord(std::uint8_t* out, int hostIndex, int type, int generation, const Character& c) {
  // The record is 24 bytes long, and DecodeCreatureRecord reads the same offsets, so the two must
  // change together. The first four bytes are read by ApplyCreatures itself.
  PutLe16(out, static_cast<std::uint32_t>(hostIndex));
  out[2] = static_cast<std::uint8_t>(type);
  // Only the low byte travels; the client compares it for equality, not for order.
  out[3] = static_cast<std::uint8_t>(generation);
  Put24(out + 4, c.pos.x);
  Put24(out + 7, c.pos.y);
  Put24(out + 10, c.pos.z);
  PutLe16(out + 13, Heading16(c.alpha));
  out[15] = Body8(c.beta);
  out[16] = Body8(c.gamma);
  // A negative phase arrives as 0.
  out[17] = c.phase < 1 ? 0 : static_cast<std::uint8_t>(c.phase);
  // The scales set the limits: time reaches 65.535, health 4095.9375 and scale just under 64.
  // Larger values are held there, and negative ones become 0.
  PutLe16(out + 18, Unsigned16(static_cast<double>(c.fTime) * 1000));
  PutLe16(out + 20, Unsigned16(static_cast<double>(c.health) * 16));
  PutLe16(out + 22, Unsigned16(static_cast<double>(c.scale) * 1024));
}

StateSample DecodeCreatureRecord(const std::uint8_t* r, double time) {
  StateSample q;
  // The time is the payload's, shared by its records, and not part of the record.
  q.time = time;
  q.x = Get24(r + 4);
  q.y = Get24(r + 7);
  q.z = Get24(r + 10);
  // One step is a 65536th of a turn in radians, so 16384 gives about 1.5708.
  q.alpha = static_cast<float>(GetLe16(r + 13)) * 9.58738e-5f;
  q.beta = static_cast<float>(static_cast<std::int8_t>(r[15])) * 0.0078125f;
  q.gamma = static_cast<float>(static_cast<std::int8_t>(r[16])) * 0.0078125f;
  q.phase = r[17];
  q.fTime = static_cast<float>(GetLe16(r + 18)) / 1000.0f;
  q.health = static_cast<float>(GetLe16(r + 20)) * 0.0625f;
  q.scale = static_cast<float>(GetLe16(r + 22)) * 0.0009765625f;
  return q;
}

// --- The host ------------------------------------------------------------------

void UpdateGenerations() {
  SyncState& s = Sync();
  CharactersManager* cm = Cm();
  for (int i = 0; i < kSyncRows; ++i) {
    const Character& c = cm->m_characters[i];
    if (i < cm->m_charactersCount && c.inUse) {
      // A row counts as a new creature when it was unused, changed its type or came back from no
      // health. The new number makes clients drop the old mirror and build another instead of
      // moving it on.
      if (!s.snapInUse[i] || s.snapType[i] != c.cType || (c.health > 0 && !(s.snapHealth[i] > 0))) {
        ++s.generations[i];
        s.lastHitter[i] = -1;
      }
      s.snapInUse[i] = true;
      s.snapType[i] = c.cType;
      s.snapHealth[i] = c.health;
    } else {
      s.snapInUse[i] = false;
      s.snapType[i] = -1;
      s.snapHealth[i] = 0;
    }
  }
}

std::vector<Payload> PackCreatures(const PackOptions& options, int budget) {
  std::vector<Payload> out;
  if (!HuntingOutsideTrophyRoom()) return out;
  SyncState& s = Sync();
  if (!s.tablesReady) ResetSyncTables();
  UpdateGenerations();

  std::size_t k;
  // The header takes 19 bytes and a record 24: a budget of 1200 gives 1181 / 24 = 49 records, 1195
  // bytes in all. A budget of 42 or less still sends one record, 43 bytes. The upper bound keeps
  // the count within 16 bits.
  if (budget <= 42) {
    k = 1;
  } else if (static_cast<long long>(budget) - 19 < 1572864) {
    k = static_cast<std::size_t>((budget - 19) / 24);
  } else {
    k = 65535;
  }
  CharactersManager* cm = Cm();
  const int c = std::clamp(cm->m_charactersCount, 0, kSyncRows);
  const int first = std::max(std::min(options.first, c), 0);
  // A negative count means up to the end. The sum is made in 64 bits so that a huge count cannot
  // overflow: with 100 rows, first 90 and count 20, the end is 100.
  const int end = options.count < 0 || static_cast<long long>(first) + options.count > c ? c : first + options.count;
  // Tells the client that a creature missing from the range is gone. A filter leaves out living
  // creatures, so each one has to clear this.
  const bool full = !options.huntableOnly && !options.aliveOnly && !(options.radius > 0);
  std::vector<std::pair<float, float>> centres;
  if (options.radius > 0) centres = Centres();
  const double r2 = static_cast<double>(options.radius) * options.radius;

  std::vector<int> selected;
  for (int i = first; i < end; ++i) {
    const Character& ch = cm->m_characters[i];
    if (!ch.inUse || ch.cType == kHunterType) continue;
    if (s.roles[i] == CharacterRole::standIn || s.roles[i] == CharacterRole::free) continue;
    if (options.huntableOnly &&
        !(ch.cType >= 0 && ch.cType < kMaxCharacterTypes && (cm->m_characterInfos[ch.cType].flags & kSpeciesHuntable))) {
      continue;
    }
    if (options.aliveOnly && !(ch.health > 0)) continue;
    if (options.radius > 0) {
      bool near = false;
      for (const auto& [cx, cz] : centres) {
        // Distance on the ground plane, compared as squares; height does not count.
        const double dx = ch.pos.x - cx, dz = ch.pos.z - cz;
        if (dx * dx + dz * dz <= r2) {
          near = true;
          break;
        }
      }
      if (!near) continue;
    }
    selected.push_back(i);
  }
  // A full pass goes out even without records, because the empty range is what makes clients free
  // their last mirrors.
  if (selected.empty() && !full) return out;

  const std::uint32_t area = CurrentAreaHash();
  const std::uint32_t clock = static_cast<std::uint32_t>(static_cast<std::uint64_t>(SyncClock()));
  std::size_t at = 0;
  int rangeStart = first;
  do {
    const std::size_t n = std::min(k, selected.size() - at);
    // The ranges join without gaps, so creatures missing between two chunks are still covered.
    // With k = 2, rows 3, 7 and 12 selected, first 0 and end 20, the chunks cover 0 to 12 and 12
    // to 20, each end excluded.
    const int rangeEnd = at + n < selected.size() ? selected[at + n] : end;
    Payload p(kCreatureHeader + kCreatureRecord * n);
    p[0] = 'S';
    PutLe32(&p[1], area);
    p[5] = static_cast<std::uint8_t>(s.epoch);
    PutLe32(&p[6], clock);
    PutLe16(&p[10], static_cast<std::uint32_t>(c));
    PutLe16(&p[12], static_cast<std::uint32_t>(rangeStart));
    PutLe16(&p[14], static_cast<std::uint32_t>(rangeEnd));
    p[16] = full ? 1 : 0;
    PutLe16(&p[17], static_cast<std::uint32_t>(n));
    for (std::size_t j = 0; j < n; ++j) {
      const int i = selected[at + j];
      const Character& ch = cm->m_characters[i];
      EncodeCreatureRecord(&p[kCreatureHeader + kCreatureRecord * j], i, ch.cType, s.generations[i], ch);
    }
    s.creaturesSent += n;
    out.push_back(std::move(p));
    at += n;
    rangeStart = rangeEnd;
  } while (at < selected.size());
  s.chunksSent += out.size();
  return out;
}

// --- A client ---------------------------------------------------------------------

int ApplyCreatures(const std::uint8_t* payload, std::size_t size) {
  if (size == 0 || payload[0] != 'S' || size < kCreatureHeader) return -1;
  const std::size_t n = GetLe16(payload + 17);
  // The header size was checked above, so the subtraction cannot wrap below zero.
  if (size - kCreatureHeader < kCreatureRecord * n) return -1;
  if (!HuntingOutsideTrophyRoom() || IsHost()) return -1;
  SyncState& s = Sync();
  if (!s.tablesReady) ResetSyncTables();
  CharactersManager* cm = Cm();

  const std::uint32_t area = GetLe32(payload + 1);
  if (area != CurrentAreaHash()) {
    if (area != s.foreignArea) {
      PeerLog(0, "net: the host hunts in another area than this game (" + Terrain::GetInstance()->m_mapName +
                     "): creatures not synced\n");
    }
    s.foreignArea = area;
    return -1;
  }
  const int epoch = payload[5];
  // A late payload of the host's previous hunt must not undo the current one.
  if (s.followedEpoch >= 0) {
    // Epochs wrap at 256, so the distance is taken modulo 256. Following 2, a payload of 255 is 3
    // behind and dropped; following 255, a payload of 1 gives 254 and counts as newer.
    const int behind = (s.followedEpoch - epoch + 256) % 256;
    if (behind >= 1 && behind <= 127) return -1;
  }
  bool startFollowing = !s.mirroring;
  if (epoch != s.followedEpoch) {
    // Indexes and generations of the earlier hunt say nothing about the new one, so its mirrors
    // are freed first.
    if (s.mirroring) {
      for (int h = 0; h < kSyncRows; ++h) {
        if (s.slots[h].character >= 0) ReleaseSlot(h, true);
      }
    }
    s.followedEpoch = epoch;
    startFollowing = true;
  }
  if (startFollowing) {
    s.mirroring = true;
    int removed = 0;
    const int count = std::clamp(cm->m_charactersCount, 0, kSyncRows);
    for (int i = 0; i < count; ++i) {
      const Character& c = cm->m_characters[i];
      if (s.roles[i] != CharacterRole::own || !c.inUse || c.cType == kHunterType) continue;
      // A creature the ship carries or has queued stays, because the ship refers to it by its
      // index.
      if (cm->m_ship.state != -1 && cm->m_ship.carrying == i) continue;
      bool queued = false;
      for (int q = 0; q < std::clamp(cm->m_shipTasksCount, 0, 255); ++q) queued = queued || cm->m_shipTasks[q] == i;
      if (queued) continue;
      FreeCharacter(i);
      ++removed;
    }
    std::fprintf(stderr, "net: following the host's creatures (%d of this game's own removed)\n", removed);
  }

  const double clock = static_cast<double>(GetLe32(payload + 6));
  const double now = SyncClock();
  const double d = clock - now;
  // A delay on the way makes d smaller, so the largest value is the best estimate and is taken at
  // once. Smaller ones pull by a hundredth: from 100, a d of 80 gives 99.8. A jump of more than
  // 1000 starts afresh.
  if (!s.clockOffsetSet || std::fabs(d - s.clockOffset) > 1000) {
    s.clockOffset = d;
    s.clockOffsetSet = true;
  } else if (d > s.clockOffset) {
    s.clockOffset = d;
  } else {
    s.clockOffset += (d - s.clockOffset) * 0.01;
  }
  // Marks the slots this payload has named. A record passed over below leaves its slot with the
  // old stamp, so a full payload then frees that mirror.
  const int stamp = ++s.payloadStamp;
  s.lastCreatureStates = now / 1000.0;

  const double time = clock / 1000.0;
  for (std::size_t j = 0; j < n; ++j) {
    const std::uint8_t* r = payload + kCreatureHeader + kCreatureRecord * j;
    const int h = static_cast<int>(GetLe16(r));
    if (h >= kSyncRows) continue;
    const StateSample q = DecodeCreatureRecord(r, time);
    // A point off the map would become cell indexes outside it.
    if (!OnMapSquare(q.x, q.z)) continue;
    const int type = r[2], generation = r[3];
    SyncSlot& slot = s.slots[h];
    if (slot.character >= 0 && (slot.type != type || slot.generation != generation)) ReleaseSlot(h, true);
    if (slot.character < 0) {
      const int place = MakeMirror(h, type, q);
      // The slot stays empty on failure, so the next payload that lists the creature tries again.
      if (place < 0) {
        ReportCannotShow(type);
        continue;
      }
      slot.character = place;
      slot.type = type;
      slot.generation = generation;
      slot.samples[0] = q;
      slot.sampleCount = 1;
      slot.stamp = stamp;
      continue;
    }
    if (slot.sampleCount == 0) {
      slot.samples[0] = q;
      slot.sampleCount = 1;
    } else {
      const StateSample& last = slot.samples[slot.sampleCount - 1];
      // Sample times rise strictly: an equal time replaces the newest sample, a later one is added
      // with the oldest of four dropped, and an earlier one is passed over.
      if (std::fabs(q.time - last.time) < 0.000001) {
        slot.samples[slot.sampleCount - 1] = q;
      } else if (q.time > last.time) {
        if (slot.sampleCount == 4) {
          std::copy(slot.samples + 1, slot.samples + 4, slot.samples);
          --slot.sampleCount;
        }
        slot.samples[slot.sampleCount++] = q;
      }
    }
    // Set even when the sample was too old to keep, since the record still shows that the creature
    // exists.
    slot.stamp = stamp;
  }

  if (payload[16] & 1) {
    const int from = static_cast<int>(GetLe16(payload + 12));
    const int to = std::min(static_cast<int>(GetLe16(payload + 14)), kSyncRows);
    for (int h = from; h < to; ++h) {
      if (s.slots[h].character >= 0 && s.slots[h].stamp != stamp) ReleaseSlot(h, true);
    }
  }
  // Rows from the host's count upwards hold no creature there, so their mirrors go even when the
  // payload was filtered.
  for (int h = static_cast<int>(GetLe16(payload + 10)); h < kSyncRows; ++h) {
    if (s.slots[h].character >= 0) ReleaseSlot(h, true);
  }
  Trim();
  ++s.chunksApplied;
  s.creaturesApplied += n;
  return static_cast<int>(n);
}

void ReleaseSlot(int hostIndex, bool free) {
  if (hostIndex < 0 || hostIndex >= kSyncRows) return;
  SyncState& s = Sync();
  SyncSlot& slot = s.slots[hostIndex];
  const int c = slot.character;
  // The row may hold something else by now, so role and link must both still point at this slot;
  // otherwise only the slot is cleared.
  if (c >= 0 && c < kSyncRows && s.roles[c] == CharacterRole::mirror && s.links[c] == hostIndex) {
    if (free) {
      FreeCharacter(c);
    } else {
      // The character stays in the world as this game's own.
      s.roles[c] = CharacterRole::own;
      s.links[c] = -1;
    }
  }
  slot = SyncSlot{};
}

void ReleaseHostCreatures() {
  SyncState& s = Sync();
  int released = 0;
  for (int h = 0; h < kSyncRows; ++h) {
    if (s.slots[h].character < 0) continue;
    ReleaseSlot(h, false);
    ++released;
  }
  if (s.mirroring) {
    std::fprintf(stderr, "net: no longer following the host: %d creatures back to their own AI\n", released);
  }
  s.mirroring = false;
  // With no epoch followed, the late-payload test is skipped and the next payload starts a new
  // following.
  s.followedEpoch = -1;
}

}  // namespace Net
