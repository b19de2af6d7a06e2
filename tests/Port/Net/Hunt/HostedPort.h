// The port a hosting program announces in its log.
#pragma once

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "Support/TestSupport.h"

namespace vktest {

// The port of the host's "net: hosting on UDP port N" line, 0 when none
// came within the time.
inline int HostedPort(const RunningProgram& host, int seconds) {
  const std::regex line("net: hosting on UDP port ([0-9]+) ");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    std::smatch m;
    const std::string text = ErrorOutputSoFar(host);
    if (std::regex_search(text, m, line)) return std::stoi(m[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

}  // namespace vktest
