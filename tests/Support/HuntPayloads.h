#pragma once
// Hunt messages written by hand, as a host or a peer writes them: creature
// states from records and hunter states.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Game/CharactersManager.h"
#include "Port/Net/HuntSync.h"

namespace vkhunt {

constexpr int kPrey = 20;
constexpr int kPredator = 24;

// One creature record of a payload.
struct Rec {
  int host = 0;
  int type = kPrey;
  int generation = 1;
  float x = 100000, y = 640, z = -100000;
  float alpha = 0;
  int phase = 0;
  float fTime = 0;
  float health = 10;
  float scale = 1;
};

// A payload of kind 16 as the host writes it.
struct States {
  std::vector<Rec> records;
  double clock = 100;  // host seconds
  int epoch = 1;
  int count = -1;  // the host's character count; -1: one past the last record
  int first = 0;
  int end = -1;  // -1: the count
  bool full = false;
  std::uint32_t area = Net::AreaHash("area1");

  std::vector<std::uint8_t> Bytes() const {
    int n = count;
    if (n < 0) {
      n = 0;
      for (const Rec& r : records) n = std::max(n, r.host + 1);
    }
    const int last = end < 0 ? n : end;
    std::vector<std::uint8_t> p(Net::kCreatureHeader + Net::kCreatureRecord * records.size());
    const auto put16 = [&p](std::size_t at, unsigned v) {
      p[at] = static_cast<std::uint8_t>(v);
      p[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    p[0] = 'S';
    for (int i = 0; i < 4; ++i) p[1 + i] = static_cast<std::uint8_t>(area >> (8 * i));
    p[5] = static_cast<std::uint8_t>(epoch);
    const auto ms = static_cast<std::uint32_t>(clock * 1000);
    for (int i = 0; i < 4; ++i) p[6 + i] = static_cast<std::uint8_t>(ms >> (8 * i));
    put16(10, static_cast<unsigned>(n));
    put16(12, static_cast<unsigned>(first));
    put16(14, static_cast<unsigned>(last));
    p[16] = full ? 1 : 0;
    put16(17, static_cast<unsigned>(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
      const Rec& r = records[i];
      Character c;
      c.pos = {r.x, r.y, r.z};
      c.alpha = r.alpha;
      c.phase = r.phase;
      c.fTime = r.fTime;
      c.health = r.health;
      c.scale = r.scale;
      Net::EncodeCreatureRecord(&p[Net::kCreatureHeader + Net::kCreatureRecord * i], r.host, r.type, r.generation, c);
    }
    return p;
  }
};

// A hunter state as a peer sends it.
inline std::vector<std::uint8_t> HunterPayload(float x, float z, double clock, float health = 128, int shots = 0,
                                bool hidden = false, int weapon = 1, float yaw = 0) {
  Net::HunterState h;
  h.x = x;
  h.y = 640;
  h.z = z;
  h.yaw = yaw;
  h.health = health;
  h.shots = shots;
  h.hidden = hidden;
  h.inHunt = true;
  h.weapon = weapon;
  return Net::EncodeHunter(h, Net::AreaHash("area1"), static_cast<std::uint32_t>(clock * 1000));
}

}  // namespace vkhunt
