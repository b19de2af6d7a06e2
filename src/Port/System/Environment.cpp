/*
 * Reads an environment variable in one of four shapes and gives back a value only when the whole
 * text fits. Each reader takes the raw text through ValueOf, where unset and empty end the matter
 * silently, then parses and checks it. Text that fails goes to SayNotUnderstood, which writes to
 * the error stream, and the caller gets nullopt, the same answer as for an unset variable.
 */
#include "Port/System/Environment.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace Port {

namespace {

// The variable's value, or null when it is unset or empty.
const char* ValueOf(const char* name) {
  const char* value = name ? std::getenv(name) : nullptr;
  return value && *value ? value : nullptr;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

void SayNotUnderstood(const char* name, const char* value, const std::string& takes) {
  static std::mutex lock;
  static std::set<std::string> said;
  // What the variable takes is part of the key, so the same value refused under another rule is
  // said again.
  const std::string key = std::string(name) + "=" + value + "|" + takes;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!said.insert(key).second) return;
  }
  std::fprintf(stderr, "veldrakken: %s=\"%s\" is not understood (%s): it is ignored\n", name, value, takes.c_str());
}

std::optional<long> EnvironmentWholeNumber(const char* name, long min, long max, const char* takes) {
  const char* value = ValueOf(name);
  if (!value) return std::nullopt;
  // strtol reports overflow through errno and leaves it alone on success, so an older error must
  // be cleared first.
  errno = 0;
  char* end = nullptr;
  const long number = std::strtol(value, &end, 10);
  // The whole text must be the number: "12x" leaves end at the x, and " 12" is refused here
  // because strtol skips leading blanks.
  if (errno == 0 && end != value && *end == 0 && !std::isspace(static_cast<unsigned char>(*value)) && number >= min &&
      number <= max) {
    return number;
  }
  SayNotUnderstood(name, value,
                   takes ? std::string(takes) : "a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  return std::nullopt;
}

std::optional<double> EnvironmentNumber(const char* name, double above, double max) {
  const char* value = ValueOf(name);
  if (!value) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  // strtod also reads "inf" and "nan", which the isfinite test turns away.
  const double number = std::strtod(value, &end);
  if (errno == 0 && end != value && *end == 0 && !std::isspace(static_cast<unsigned char>(*value)) &&
      std::isfinite(number) && number > above && number <= max) {
    return number;
  }
  SayNotUnderstood(name, value, "a number above " + Number(above) + " and at most " + Number(max));
  return std::nullopt;
}

std::optional<std::string> EnvironmentChoice(const char* name, const std::vector<const char*>& words) {
  const char* value = ValueOf(name);
  if (!value) return std::nullopt;
  std::string takes;
  for (const char* word : words) {
    if (std::strcmp(value, word) == 0) return std::string(word);
    takes += (takes.empty() ? "" : " or ") + std::string(word);
  }
  SayNotUnderstood(name, value, takes);
  return std::nullopt;
}

std::optional<std::string> EnvironmentLanguage(const char* name) {
  const char* value = ValueOf(name);
  if (!value) return std::nullopt;
  std::size_t letters = 0;
  while (std::isalpha(static_cast<unsigned char>(value[letters])) && letters < 4) ++letters;
  // Counting stops at four letters, enough to refuse "french". The end of the text is accepted
  // here, as for "fr".
  if ((letters == 2 || letters == 3) && (value[letters] == 0 || std::strchr("_.@-", value[letters]) != nullptr)) {
    return std::string(value);
  }
  SayNotUnderstood(name, value, "a language code such as fr or es_MX");
  return std::nullopt;
}

}  // namespace Port
