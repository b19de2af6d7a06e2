#pragma once
// Numbers from outside (scripts, mods' files, settings, commands) as what a
// member stores: the one check that every write path makes before it
// converts. A float member takes a finite number within the float's range
// and its own bounds; an integer member a whole number within its type's
// range and its bounds, tested before any conversion; an angle any finite
// number, reduced by a turn with a remainder first; credits stay within
// their bound however they change. What does not fit is refused, and a
// refused value changes nothing. No Lua here: the script libraries' forms
// are in Port/Scripts/Helpers.h.

#include <cstddef>
#include <cstdint>
#include <limits>

namespace Data {

constexpr double kNoBound = std::numeric_limits<double>::quiet_NaN();

// The largest magnitude a float holds.
constexpr double kFloatMost = 3.4028234663852886e38;
// The map square a point of the hunt lies in: x from 0 to kMapSide, z from
// -kMapSide to 0 (1024 cells of 256 units).
constexpr double kMapSide = 262144;
// The heights a point may have: the ground lies from 0 to 16320 (a height
// byte of 64 units), a point of the hunt no more than a map side below or
// above 0.
constexpr double kMapHeight = 262144;
// The longest distance a script or a mod measures or moves by: twice the
// map's side, more than its diagonal.
constexpr double kMostDistance = 524288;
// A full turn in degrees and in radians.
constexpr double kDegreesTurn = 360;
constexpr double kRadiansTurn = 6.283185307179586;
// The player's credits, and a price or a count a rule gives, lie within
// 0..kMostCredits.
constexpr std::int32_t kMostCredits = 999999999;

// A number as the messages and the journal write it (Data::FormatNumber)
// into a buffer: 64 bytes hold every number.
void FormatNumberInto(char* out, std::size_t size, double x);

// Why a number is refused.
enum class Refusal : std::uint8_t {
  kNone,       // taken
  kNotUsable,  // NaN, an infinity, or beyond the float's range
  kOutside,    // outside the member's bounds or its type's range
  kNotWhole,   // a fraction for an integer member
};

// The kinds of member a number from outside becomes.
enum class NumberKind : std::uint8_t {
  kFloat,  // a float: finite within the float's range
  kInt32,  // a whole number within -2147483648..2147483647
  kByte,   // a whole number within 0..255
};

// Whether v is a number a float holds: finite and within its range.
inline bool FitsFloat(double v) { return v >= -kFloatMost && v <= kFloatMost; }

// Why v cannot become a member of the kind within min..max (a NaN bound:
// none beyond the kind's own; the bounds are inclusive), kNone when it
// can. NaN is never inside.
Refusal CheckNumber(double v, NumberKind kind, double min = kNoBound, double max = kNoBound);

// The refusal's text: "nan is not a usable number", "1e+300 is outside
// 0..20" (the kind's own bounds where none is given, a float's missing
// bound empty) or "2.5 is not a whole number", with v as FormatNumber
// writes it. Empty for kNone.
void RefusalText(char* out, std::size_t size, Refusal refusal, double v, NumberKind kind, double min, double max);

// Both in one: true when v is taken, else false with the text in why.
bool TakeNumber(double v, NumberKind kind, double min, double max, char* why, std::size_t size);

// v reduced by the turn (kDegreesTurn or kRadiansTurn) with a remainder:
// it keeps its sign, a value within one turn stays as it is, and no finite
// value, however large, becomes NaN in a sine. NaN and the infinities
// give NaN.
double ReduceAngle(double v, double turn);

// A product of numbers each a float holds, as a float: held to the float's
// range (NaN gives 0), for a member the game computes from them.
inline float HeldToFloat(double v) {
  if (!(v == v)) return 0;
  return static_cast<float>(v > kFloatMost ? kFloatMost : v < -kFloatMost ? -kFloatMost : v);
}

// Whether (x, z) lies on the map square.
inline bool OnMap(double x, double z) { return x >= 0 && x <= kMapSide && z >= -kMapSide && z <= 0; }

// A count of credits after a change of delta, summed in 64 bits and held
// to 0..kMostCredits.
std::int32_t HeldCredits(std::int64_t credits, std::int64_t delta);
// A number of credits, points or a price (a balance value, a kill's points
// summed in doubles) as a whole count within 0..kMostCredits: NaN and
// anything below 0 give 0, a fraction is truncated, a magnitude beyond the
// bound is held to it.
std::int32_t CreditsOf(double points);

}  // namespace Data
