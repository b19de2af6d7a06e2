#pragma once
// The game's random source: the 15-bit generator its formulas were written
// for (values 0 to 32767, so rand() / 32767 lies in [0, 1]). One seedable
// state per process, safe to call from any thread. Never use the C
// library's rand(), whose range is much larger here.

#include <cstdint>

constexpr int RANDOM_MAX = 32767;

// Next value, 0 to RANDOM_MAX.
int Random_Next();
// Restarts the sequence; the state at program start is as after Random_Seed(1).
void Random_Seed(std::uint32_t seed);
// Random_Next() / RANDOM_MAX as float, 0 to 1 inclusive.
float Random_Unit();
