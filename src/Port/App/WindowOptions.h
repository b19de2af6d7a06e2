#pragma once
// The window-size options of the command line.

namespace Port {

inline constexpr int kMaxWindowSide = 16384;

// A "--width" or "--height" value: a whole decimal number of pixels from 1
// to kMaxWindowSide goes to `out` (when given) and answers true; anything
// else prints the usage error and answers false (the caller exits with 2).
bool ParseWindowSizeOption(const char* option, const char* value, int* out, const char* programName);

}  // namespace Port
