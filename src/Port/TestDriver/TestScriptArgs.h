#pragma once
// Reads a command's argument text field by field as sscanf's "%d", "%f" and
// "%Ns" do: blanks skipped before each field, a field read from the longest
// prefix that makes one, and nothing more after the first field that cannot
// be read. A whole number beyond the int range is held to it (sscanf's
// overflow is undefined); "nan" and "inf" read as numbers, as with sscanf.

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace Port {

class ArgReader {
 public:
  explicit ArgReader(const char* text) : at_(text ? text : "") {}

  bool Int(int& out) {
    if (!Skip()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(at_, &end, 10);
    if (end == at_) return Fail();
    out = v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
    at_ = end;
    return true;
  }
  bool Float(float& out) {
    if (!Skip()) return false;
    char* end = nullptr;
    const float v = std::strtof(at_, &end);
    if (end == at_) return Fail();
    out = v;
    at_ = end;
    return true;
  }
  // At most `most` characters of the next word.
  bool Word(std::string& out, std::size_t most) {
    if (!Skip()) return false;
    out.clear();
    while (*at_ && !std::isspace(static_cast<unsigned char>(*at_)) && out.size() < most) out.push_back(*at_++);
    return true;
  }

 private:
  bool Skip() {
    if (failed_) return false;
    while (std::isspace(static_cast<unsigned char>(*at_))) ++at_;
    return *at_ ? true : Fail();
  }
  bool Fail() {
    failed_ = true;
    return false;
  }
  const char* at_;
  bool failed_ = false;
};

}  // namespace Port
