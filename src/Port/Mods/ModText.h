#pragma once
// Small text and file helpers of the mod manager's own files.

#include <string>
#include <vector>

namespace Port::ModText {

// The letters A to Z made lower case; other bytes stay.
inline std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The first `count` names joined by ", ".
inline std::string JoinNames(const std::vector<std::string>& names, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < count; ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  return text;
}

// A regular file's whole text; false when there is none or it cannot be read.
bool ReadFileText(const std::string& path, std::string& text);

}  // namespace Port::ModText
