#pragma once
// The registry's state, shared by the rules' bookkeeping and the placing
// of their creatures.
#include <array>
#include <cstdint>
#include <list>
#include <vector>

#include "Port/World/Populations.h"

namespace world3 {

struct RegistryState {
  // Records keep their addresses while listed: walks hold pointers to them
  // across the events they raise.
  std::list<Population> list;
  // The script rules of the last detach, for the scripts' restart.
  std::vector<Population> kept;
  int depth = 0;
  std::array<std::uint8_t, 256> replaced{};
  bool anyReplaced = false;
  std::array<std::int32_t, 256> leftOut{};
  float clock = 0;
  bool newGamePlacement = false;
};

RegistryState& Registry();

}  // namespace world3
