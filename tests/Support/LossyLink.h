#pragma once
// Reliable messages through two transports on a lossy link of the
// in-memory network, on the fixed clock (a frame of 1/60 s, the receiving
// step at its start and the sending step at its end, as in the game): what
// the channel tests check and the network benchmark shows.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vktest {

// From one host to another: `delay` seconds each way, each datagram lost
// with the probability `loss` in each direction.
struct LossyLinkSetting {
  double delay = 0.05;
  double loss = 0.2;
  std::uint32_t seed = 7;
};

struct LossyTransfer {
  bool delivered = false;  // whole and unchanged
  std::size_t pieces = 0;
  std::uint64_t sendings = 0;  // of its records: the first sendings and the resends
  double seconds = 0;          // from queueing to delivery

  double SendingsAPiece() const { return pieces ? static_cast<double>(sendings) / static_cast<double>(pieces) : 0; }
};

// One message of `bytes` bytes from a client to its host.
LossyTransfer SendOverLossyLink(std::size_t bytes, const LossyLinkSetting& link);

// `count` reliable 200-byte messages from a client to its host, 10 queued a
// frame: the seconds from queueing to delivery of each one delivered.
std::vector<double> DelaysOverLossyLink(int count, const LossyLinkSetting& link);

// The value below which the share `p` of the values lie (0 for none).
double Percentile(std::vector<double> values, double p);

}  // namespace vktest
