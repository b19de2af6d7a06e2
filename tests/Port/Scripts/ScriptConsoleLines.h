#pragma once
// What the script tests share of the runtime's console: starting and
// stopping it quietly, running a line as a block (a statement shows no
// results) and reading back what the scripts printed and the error lines.

#include <string>
#include <vector>

#include "Port/Scripts/Scripts.h"
#include "Support/TestSupport.h"

namespace scripttest {

inline void StartQuietly() {
  vktest::StderrCapture quiet;
  Scripts::Start();
}

inline void StopQuietly() {
  vktest::StderrCapture quiet;
  Scripts::Stop();
}

// Runs a line in the console's environment as a block; what it returned,
// or its error.
inline std::string RunBlock(const std::string& line) {
  vktest::StderrCapture quiet;
  return Scripts::RunConsoleLine("do " + line + " end");
}

// The console's lines that scripts printed ("[console] " taken off, the
// echoed lines left out), oldest first; with withErrors also the error
// lines, as they stand.
inline std::vector<std::string> PrintedLines(bool withErrors) {
  std::vector<std::string> out;
  const std::string prefix = "[console] ";
  for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
    if (line.error) {
      if (withErrors) out.push_back(line.text);
    } else if (line.text.rfind(prefix, 0) == 0 && line.text.find("> ", prefix.size()) != prefix.size()) {
      out.push_back(line.text.substr(prefix.size()));
    }
  }
  return out;
}

// How many error lines hold the text.
inline int ErrorLinesWith(const std::string& part) {
  int n = 0;
  for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
    if (line.error && line.text.find(part) != std::string::npos) ++n;
  }
  return n;
}

}  // namespace scripttest
