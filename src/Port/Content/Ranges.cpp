// The ranges of the rules' numbers: the balance values' by name, the reads
// of a definition's numbers within a range, and the line of a refused one,
// which names the mod, the file, the definition and the key.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "Port/Content/Internal.h"
#include "Port/Data/Numbers.h"

namespace Content {

namespace {

// The file of a mod's content being read on this thread, null between.
thread_local const std::string* g_readingFile = nullptr;

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

}  // namespace

ReadingFile::ReadingFile(const std::string& label) : before_(g_readingFile) { g_readingFile = &label; }
ReadingFile::~ReadingFile() { g_readingFile = before_; }

void BalanceBounds(const char* name, double* min, double* max) {
  *min = Data::kNoBound;
  *max = Data::kNoBound;
  const std::string_view n = name != nullptr ? name : "";
  if (n == "DEFAULT_CREDITS" || EndsWith(n, "_PRICE") || EndsWith(n, "_COST") || EndsWith(n, "_CREDITS")) {
    *min = 0;
    *max = Data::kMostCredits;
  } else if (StartsWith(n, "SCORE_BONUS_")) {
    *min = kLeastScoreBonus;
    *max = kMostScoreBonus;
  } else if (StartsWith(n, "DINO_") && EndsWith(n, "_SCORE")) {
    *min = 0;
    *max = kMostTrophyScore;
  } else if (StartsWith(n, "DINO_") && EndsWith(n, "_HEALTH")) {
    *min = 0.001;
  } else if (StartsWith(n, "WEAPON_") && (EndsWith(n, "_POWER") || EndsWith(n, "_SHOTS"))) {
    *min = 0;
  } else if (StartsWith(n, "WEAPON_") && EndsWith(n, "_PRECISION")) {
    *max = 2;
  } else if (StartsWith(n, "WEAPON_") && EndsWith(n, "_RATE")) {
    *min = 0.001;
  } else if (n == "PLAYER_FORWARD_SPEED_SCALE") {
    *min = 0;
    *max = 100;
  }
}

bool TakeBalance(const char* name, double value, char* why, std::size_t size) {
  double min = 0, max = 0;
  BalanceBounds(name, &min, &max);
  return Data::TakeNumber(value, Data::NumberKind::kFloat, min, max, why, size);
}

void ReportRefused(const NumberPlace& place, const char* why) {
  Line line;
  line << "content: " << (place.source != nullptr ? place.source : "") << ": ";
  if (g_readingFile != nullptr) line << *g_readingFile << ": ";
  line << place.what;
  if (place.id != nullptr && place.id[0] != 0) line << " " << PrintableName(place.id);
  line << ": " << place.key << " " << why << ", not taken";
  line.Write();
}

bool TakeFloat(const JsonValue* value, const NumberPlace& place, double min, double max, float& out) {
  if (value == nullptr || value->kind != JsonKind::Number) return false;
  char why[192];
  if (!Data::TakeNumber(value->number, Data::NumberKind::kFloat, min, max, why, sizeof why)) {
    ReportRefused(place, why);
    return false;
  }
  out = static_cast<float>(value->number);
  return true;
}

bool TakeInt(const JsonValue* value, const NumberPlace& place, double min, double max, int& out) {
  if (value == nullptr || value->kind != JsonKind::Number) return false;
  // Rounded half away from zero, as ReadInt does, then held to the range
  // before the conversion.
  const double rounded = std::round(value->number);
  char why[192];
  if (!Data::TakeNumber(rounded, Data::NumberKind::kInt32, min, max, why, sizeof why)) {
    ReportRefused(place, why);
    return false;
  }
  out = static_cast<int>(rounded);
  return true;
}

bool TakeRange(const JsonValue* value, const NumberPlace& place, double min, double max,
               std::pair<float, float>& range) {
  if (value == nullptr) return false;
  // The numbers ReadRange would read: a Number, or the first one or two of
  // an Array.
  const JsonValue* ends[2] = {nullptr, nullptr};
  if (value->kind == JsonKind::Number) {
    ends[0] = value;
  } else if (value->kind == JsonKind::Array && !value->items.empty() && value->items[0].kind == JsonKind::Number) {
    ends[0] = &value->items[0];
    if (value->items.size() > 1 && value->items[1].kind == JsonKind::Number) ends[1] = &value->items[1];
  }
  char why[192];
  for (const JsonValue* end : ends) {
    if (end == nullptr) continue;
    if (!Data::TakeNumber(end->number, Data::NumberKind::kFloat, min, max, why, sizeof why)) {
      ReportRefused(place, why);
      return false;
    }
  }
  return ReadRange(value, range);
}

bool TakeBalanceMember(const char* name, double value, const NumberPlace& place) {
  char why[192];
  if (TakeBalance(name, value, why, sizeof why)) return true;
  ReportRefused(place, why);
  return false;
}

}  // namespace Content
