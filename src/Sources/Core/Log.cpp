#include "Core/Log.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "Port/System/Environment.h"

namespace {
constexpr std::size_t kMessageBuffer = 4096;

int ReadThreshold() {
  // Unset: 4; empty: 0, everything; a whole number: that threshold; any
  // other text is said and gives 4, not the 0 its conversion would make.
  const char* value = std::getenv("VELDRAKKEN_LOG_LEVEL");
  if (value == nullptr) return LOG_PRIORITY_INFO;
  if (*value == 0) return 0;
  const std::optional<long> level = Port::EnvironmentWholeNumber("VELDRAKKEN_LOG_LEVEL", INT_MIN, INT_MAX,
                                                                  "a priority, 2 verbose to 7 fatal");
  return level ? static_cast<int>(*level) : LOG_PRIORITY_INFO;
}

char PriorityLetter(int priority) {
  static const char kLetters[] = "??VDIWEFS";
  return (priority >= 0 && priority <= 8) ? kLetters[priority] : '?';
}

const char* BaseName(const char* path) {
  if (path == nullptr) return "";
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}
}  // namespace

int Log_GetLevel() {
  static const int threshold = ReadThreshold();  // thread-safe one-time initialisation
  return threshold;
}

int Log_Write(int priority, const char* tag, const char* message) {
  if (priority < Log_GetLevel()) return 0;
  return std::fprintf(stderr, "%c/%s: %s\n", PriorityLetter(priority), tag ? tag : "",
                      message ? message : "");
}

extern "C" int __android_log_print(int priority, const char* tag, const char* format, ...) {
  if (priority < Log_GetLevel()) return 0;
  char buffer[kMessageBuffer];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
  va_end(args);
  return Log_Write(priority, tag, buffer);
}

// A function's signature as the compilers differ in spelling it: clang
// writes "char **" and "const float *" where g++ writes "char**" and
// "const float*". Lines carry g++'s spelling whichever compiler built them.
static void SignatureText(const char* function, char* out, std::size_t size) {
  std::size_t n = 0;
  for (const char* p = function; *p && n + 1 < size; ++p) {
    if (*p == ' ' && (p[1] == '*' || p[1] == '&') && n > 0 && out[n - 1] != ',' && out[n - 1] != '(') continue;
    out[n++] = *p;
  }
  out[n] = '\0';
}

void Log_Message(int priority, const char* sourcePath, const char* function, int line, const char* message) {
  const char* base = BaseName(sourcePath);
  char signature[1024];
  SignatureText(function ? function : "", signature, sizeof signature);
  __android_log_print(priority, base, "%s:%ld: %s : %s", base, static_cast<long>(line), signature,
                      message ? message : "");
}

void Log_MessageF(int priority, const char* sourcePath, const char* function, int line, const char* format, ...) {
  if (priority < Log_GetLevel()) return;
  char buffer[kMessageBuffer];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
  va_end(args);
  Log_Message(priority, sourcePath, function, line, buffer);
}
