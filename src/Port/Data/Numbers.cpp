// The check of a number from outside against the member it becomes, its
// refusal text, the reduction of angles and the credits' bound.
#include "Port/Data/Numbers.h"

#include <cmath>
#include <cstdio>

#include "Port/Data/Internal.h"

namespace Data {

namespace {

constexpr double kInt32Least = -2147483648.0;
constexpr double kInt32Most = 2147483647.0;

// The kind's own range.
void KindRange(NumberKind kind, double& least, double& most) {
  switch (kind) {
    case NumberKind::kInt32:
      least = kInt32Least;
      most = kInt32Most;
      return;
    case NumberKind::kByte:
      least = 0;
      most = 255;
      return;
    default:
      least = -kFloatMost;
      most = kFloatMost;
      return;
  }
}

}  // namespace

Refusal CheckNumber(double v, NumberKind kind, double min, double max) {
  if (!std::isfinite(v) || (kind == NumberKind::kFloat && !FitsFloat(v))) return Refusal::kNotUsable;
  double least = 0, most = 0;
  KindRange(kind, least, most);
  if (kind != NumberKind::kFloat) {
    // The range before the fraction: 3e9 is outside, whatever its digits.
    if (v < least || v > most) return Refusal::kOutside;
    if (std::floor(v) != v) return Refusal::kNotWhole;
  }
  if (!std::isnan(min) && v < min) return Refusal::kOutside;
  if (!std::isnan(max) && v > max) return Refusal::kOutside;
  return Refusal::kNone;
}

void RefusalText(char* out, std::size_t size, Refusal refusal, double v, NumberKind kind, double min, double max) {
  if (size == 0) return;
  char value[64];
  FormatNumberInto(value, sizeof value, v);
  switch (refusal) {
    case Refusal::kNotUsable:
      std::snprintf(out, size, "%s is not a usable number", value);
      return;
    case Refusal::kNotWhole:
      std::snprintf(out, size, "%s is not a whole number", value);
      return;
    case Refusal::kOutside: {
      double least = 0, most = 0;
      KindRange(kind, least, most);
      char low[64] = "", high[64] = "";
      // A missing bound is shown empty ("0.."), unless the value lies
      // beyond the integer type's own range, whose end is shown there; a
      // float's own range is never shown: beyond it a number is not usable.
      const bool beyondKind = kind != NumberKind::kFloat && (v < least || v > most);
      if (!std::isnan(min)) {
        FormatNumberInto(low, sizeof low, min);
      } else if (beyondKind) {
        FormatNumberInto(low, sizeof low, least);
      }
      if (!std::isnan(max)) {
        FormatNumberInto(high, sizeof high, max);
      } else if (beyondKind) {
        FormatNumberInto(high, sizeof high, most);
      }
      std::snprintf(out, size, "%s is outside %s..%s", value, low, high);
      return;
    }
    default:
      out[0] = 0;
      return;
  }
}

bool TakeNumber(double v, NumberKind kind, double min, double max, char* why, std::size_t size) {
  const Refusal refusal = CheckNumber(v, kind, min, max);
  if (refusal == Refusal::kNone) return true;
  RefusalText(why, size, refusal, v, kind, min, max);
  return false;
}

double ReduceAngle(double v, double turn) {
  // fmod is exact, so a value within one turn comes back unchanged.
  return std::fmod(v, turn);
}

std::int32_t HeldCredits(std::int64_t credits, std::int64_t delta) {
  // Both held first, so that the sum cannot overflow.
  const std::int64_t most = kMostCredits;
  const std::int64_t from = credits < 0 ? 0 : credits > most ? most : credits;
  const std::int64_t by = delta < -most ? -most : delta > most ? most : delta;
  const std::int64_t sum = from + by;
  return static_cast<std::int32_t>(sum < 0 ? 0 : sum > most ? most : sum);
}

std::int32_t CreditsOf(double points) {
  if (!(points > 0)) return 0;  // NaN too
  if (points >= kMostCredits) return kMostCredits;
  return static_cast<std::int32_t>(points);
}

}  // namespace Data
