#pragma once
// The window-size and frame-rate options of the command line.

namespace Port {

inline constexpr int kMaxWindowSide = 16384;
// Frames a second: 0 turns the pacing off, -1 also the vertical sync.
inline constexpr int kMinFrameRate = -1;
inline constexpr int kMaxFrameRate = 1000;

// Whether `text` is a whole decimal number (digits only, with a leading
// "-" when `min` is below 0) from `min` to `max`; it goes to `out`.
bool ReadWholeNumber(const char* text, long min, long max, long& out);

// A "--width" or "--height" value: a whole decimal number of pixels from 1
// to kMaxWindowSide goes to `out` (when given) and answers true; anything
// else prints the usage error and answers false (the caller exits with 2).
bool ParseWindowSizeOption(const char* option, const char* value, int* out, const char* programName);

// A "--fps" value: a whole number from kMinFrameRate to kMaxFrameRate, as
// ParseWindowSizeOption does with its sizes.
bool ParseFrameRateOption(const char* value, int* out, const char* programName);

}  // namespace Port
