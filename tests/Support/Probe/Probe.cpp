// vk_probe log PRIORITY SOURCE LINE FUNCTION MESSAGE
// vk_probe print PRIORITY TAG MESSAGE
// vk_probe macro            (one LOG_I line from this file)
// With VK_PROBE_RECORD set, whatever the arguments: writes them, one a line,
// and then the switch variables as NAME=value (or NAME unset) to that file,
// for the tests of a started process.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/Log.h"

int main(int argc, char** argv) {
  if (const char* record = std::getenv("VK_PROBE_RECORD")) {
    const std::string partial = std::string(record) + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) return 4;
    for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    for (const char* name : {"VELDRAKKEN_SCRIPT", "VELDRAKKEN_TEST_SWITCH", "VELDRAKKEN_SWITCH_SCRIPT"}) {
      const char* value = std::getenv(name);
      if (value) {
        std::fprintf(out, "%s=%s\n", name, value);
      } else {
        std::fprintf(out, "%s unset\n", name);
      }
    }
    std::fclose(out);
    return std::rename(partial.c_str(), record) == 0 ? 0 : 5;
  }
  if (argc == 7 && !std::strcmp(argv[1], "log")) {
    Log_Message(std::atoi(argv[2]), argv[3], argv[5], std::atoi(argv[4]), argv[6]);
    return 0;
  }
  if (argc == 5 && !std::strcmp(argv[1], "print")) {
    return __android_log_print(std::atoi(argv[2]), argv[3], "%s", argv[4]) > 0 ? 0 : 3;
  }
  if (argc == 2 && !std::strcmp(argv[1], "macro")) {
    LOG_I("value %d", 42);
    return 0;
  }
  return 2;
}
