#pragma once
// The game's log sink: Android-style priorities, filtered by the threshold
// from VELDRAKKEN_LOG_LEVEL, one line per call on the error stream.

#include <cstddef>

enum LogPriority {
  LOG_PRIORITY_VERBOSE = 2,
  LOG_PRIORITY_DEBUG = 3,
  LOG_PRIORITY_INFO = 4,
  LOG_PRIORITY_WARN = 5,
  LOG_PRIORITY_ERROR = 6,
  LOG_PRIORITY_FATAL = 7,
  LOG_PRIORITY_SILENT = 8,
};

// printf-style arguments; mingw-w64's C++ run time formats as C99 says
// (its own printf, not Microsoft's), so "%zu" is checked as such there.
#if defined(__MINGW32__)
#define LOG_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define LOG_FORMAT(f, a) __attribute__((format(printf, f, a)))
#endif

// The threshold: VELDRAKKEN_LOG_LEVEL read once (atoi; empty gives 0), 4 unset.
int Log_GetLevel();
// Writes "%c/%s: %s\n" to the error stream unless below the threshold.
int Log_Write(int priority, const char* tag, const char* message);
extern "C" int __android_log_print(int priority, const char* tag, const char* format, ...)
    LOG_FORMAT(3, 4);
// The game code's log call: tag is the base name of the source path.
void Log_Message(int priority, const char* sourcePath, const char* function, int line, const char* message);
// Log_Message with a printf-style message; formats nothing when dropped.
void Log_MessageF(int priority, const char* sourcePath, const char* function, int line, const char* format, ...)
    LOG_FORMAT(5, 6);

namespace logdetail {
// The source path of a log call without its extension ("src/Sources/Core/Font"),
// made at compile time from __FILE__.
template <std::size_t N>
struct SourceName {
  char text[N]{};
  constexpr SourceName(const char (&path)[N]) {
    std::size_t end = N - 1;
    for (std::size_t i = N - 1; i > 0; --i) {
      if (path[i - 1] == '/') break;
      if (path[i - 1] == '.') { end = i - 1; break; }
    }
    for (std::size_t i = 0; i < end; ++i) text[i] = path[i];
  }
};
}  // namespace logdetail

#define VK_LOG(priority, ...)                                                                   \
  do {                                                                                          \
    if ((priority) >= Log_GetLevel()) {                                                         \
      static constexpr ::logdetail::SourceName vkLogSource(__FILE__);                           \
      Log_MessageF((priority), vkLogSource.text, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__);   \
    }                                                                                           \
  } while (0)

#define LOG_V(...) VK_LOG(LOG_PRIORITY_VERBOSE, __VA_ARGS__)
#define LOG_D(...) VK_LOG(LOG_PRIORITY_DEBUG, __VA_ARGS__)
#define LOG_I(...) VK_LOG(LOG_PRIORITY_INFO, __VA_ARGS__)
#define LOG_W(...) VK_LOG(LOG_PRIORITY_WARN, __VA_ARGS__)
#define LOG_E(...) VK_LOG(LOG_PRIORITY_ERROR, __VA_ARGS__)
#define LOG_F(...) VK_LOG(LOG_PRIORITY_FATAL, __VA_ARGS__)
