#include "Port/App/WindowOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Port {

bool ParseWindowSizeOption(const char* option, const char* value, int* out, const char* programName) {
  bool ok = value && *value;
  for (const char* c = value; ok && *c; ++c) ok = *c >= '0' && *c <= '9';
  long number = 0;
  if (ok) {
    errno = 0;
    number = std::strtol(value, nullptr, 10);
    ok = errno == 0 && number >= 1 && number <= kMaxWindowSide;
  }
  if (!ok) {
    std::fprintf(stderr, "veldrakken: %s needs a whole number of pixels from 1 to %d, not \"%s\" (see %s --help)\n",
                 option, kMaxWindowSide, value ? value : "", programName);
    return false;
  }
  if (out) *out = static_cast<int>(number);
  return true;
}

}  // namespace Port
