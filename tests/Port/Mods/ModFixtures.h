#pragma once
// What the mod manager's tests read of its lists.

#include <string>
#include <vector>

#include "Port/Mods/Mods.h"

namespace vktest {

// Each record as its line of the load-order file: "-" before the folder
// of a mod that is switched off.
inline std::vector<std::string> ModOrderLines(const std::vector<Port::ModRecord>& mods) {
  std::vector<std::string> lines;
  for (const Port::ModRecord& m : mods) lines.push_back((m.enabled ? "" : "-") + m.folder);
  return lines;
}

}  // namespace vktest
