#pragma once
// The messages vk_netpeer sends, which its receivers and the tests make
// again to compare: each a function of its sender's peer id and its number.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vknetpeer {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kLargestReliable = 30000;
constexpr std::size_t kLargestUnreliable = 1181;

inline std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  return x ^ (x >> 16);
}

inline void Fill(Bytes& bytes, std::size_t from, std::uint32_t seed) {
  for (std::size_t i = from; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(Mix(seed + static_cast<std::uint32_t>(i)));
}

// The i-th reliable message of a sender: 1 to 30,000 bytes.
inline Bytes ReliableMessage(int sender, int i) {
  const std::uint32_t seed = Mix(static_cast<std::uint32_t>(sender) * 1000003u + static_cast<std::uint32_t>(i));
  Bytes bytes(1 + seed % kLargestReliable);
  Fill(bytes, 0, seed);
  return bytes;
}

// The i-th unreliable one: its number and sender in its first five bytes,
// 6 to 1181 bytes in all.
inline Bytes UnreliableMessage(int sender, int i) {
  const std::uint32_t seed = Mix(static_cast<std::uint32_t>(sender) * 7919u + static_cast<std::uint32_t>(i) + 1u);
  Bytes bytes(6 + seed % (kLargestUnreliable - 5));
  for (int k = 0; k < 4; ++k) bytes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(i >> (8 * k));
  bytes[4] = static_cast<std::uint8_t>(sender);
  Fill(bytes, 5, seed);
  return bytes;
}

// The number an unreliable message carries, -1 when it is too short.
inline int UnreliableNumber(const Bytes& bytes) {
  if (bytes.size() < 6) return -1;
  return static_cast<int>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

// FNV-1a over a stream of messages, carried on from `hash`.
inline std::uint32_t Checksum(const Bytes& bytes, std::uint32_t hash = 2166136261u) {
  for (std::uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
  return hash;
}

// The checksum of a sender's first n reliable messages.
inline std::uint32_t StreamChecksum(int sender, int n) {
  std::uint32_t hash = 2166136261u;
  for (int i = 0; i < n; ++i) hash = Checksum(ReliableMessage(sender, i), hash);
  return hash;
}

}  // namespace vknetpeer
