// vk_probe log PRIORITY SOURCE LINE FUNCTION MESSAGE
// vk_probe print PRIORITY TAG MESSAGE
// vk_probe macro            (one LOG_I line from this file)
#include <cstdlib>
#include <cstring>

#include "Core/Log.h"

int main(int argc, char** argv) {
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
