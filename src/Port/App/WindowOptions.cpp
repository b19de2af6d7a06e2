/*
 * Turns the text of the size and frame-rate options into checked numbers, with one strict parser
 * behind both options and a usage message on the error stream for a refused value.
 */
#include "Port/App/WindowOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Port {

bool ReadWholeNumber(const char* text, long min, long max, long& out) {
  if (!text) return false;
  // A minus sign is skipped only when the range allows negatives, so "-1" passes for --fps but
  // fails for --width.
  const char* digits = (min < 0 && *text == '-') ? text + 1 : text;
  if (!*digits) return false;
  // Checking the characters first refuses what strtol would let through, such as " 5", "+5" or
  // "60x".
  for (const char* c = digits; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  errno = 0;
  const long number = std::strtol(text, nullptr, 10);
  // errno catches a number too long for a long, which strtol would otherwise return as its limit.
  if (errno != 0 || number < min || number > max) return false;
  out = number;
  return true;
}

bool ParseWindowSizeOption(const char* option, const char* value, int* out, const char* programName) {
  long number = 0;
  if (!ReadWholeNumber(value, 1, kMaxWindowSide, number)) {
    std::fprintf(stderr, "veldrakken: %s needs a whole number of pixels from 1 to %d, not \"%s\" (see %s --help)\n",
                 option, kMaxWindowSide, value ? value : "", programName);
    return false;
  }
  if (out) *out = static_cast<int>(number);
  return true;
}

bool ParseFrameRateOption(const char* value, int* out, const char* programName) {
  long number = 0;
  if (!ReadWholeNumber(value, kMinFrameRate, kMaxFrameRate, number)) {
    std::fprintf(stderr,
                 "veldrakken: --fps needs a whole number of frames a second from %d to %d, not \"%s\" (see %s "
                 "--help)\n",
                 kMinFrameRate, kMaxFrameRate, value ? value : "", programName);
    return false;
  }
  if (out) *out = static_cast<int>(number);
  return true;
}

}  // namespace Port
