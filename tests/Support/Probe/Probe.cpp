// vk_probe log PRIORITY SOURCE LINE FUNCTION MESSAGE
// vk_probe print PRIORITY TAG MESSAGE
// vk_probe macro            (one LOG_I line from this file)
// vk_probe record FRAMES    (the recorder in a fresh process: prints its base
//                            name, whether it records and its clock, runs
//                            FRAMES sound frames, prints the clock again and
//                            stops the recording; VELDRAKKEN_RECORD is set to
//                            "changed" after the first look, which must not
//                            count)
// A stand-in for a program that another one starts, whatever the arguments,
// when one of these is set, in this order:
//   VKTEST_PROBE_FDS     (Linux) the descriptors from 3 up that it was started
//                    with, one a line, to that file;
//   VKTEST_PROBE_RECORD  its arguments, one a line, and then the switch
//                    variables as NAME=value (or NAME unset) to that file;
//   VKTEST_PROBE_STDIN   everything of its standard input, up to its end, to
//                    that file;
//   VKTEST_PROBE_EXIT    the exit code (else 0).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "Core/Log.h"
#include "Port/App/Recording.h"
#include "Port/System/System.h"

namespace {

// Written under another name first, so that a reader never sees half of it.
bool WriteWhole(const char* path, const std::string& text) {
  const std::string partial = std::string(path) + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && written && std::rename(partial.c_str(), path) == 0;
}

int StandIn(int argc, char** argv) {
#ifndef _WIN32
  if (const char* fds = std::getenv("VKTEST_PROBE_FDS")) {
    std::string text;
    for (int fd = 3; fd < 1024; ++fd) {
      if (fcntl(fd, F_GETFD) != -1) text += std::to_string(fd) + "\n";
    }
    if (!WriteWhole(fds, text)) return 6;
  }
#endif
  if (const char* record = std::getenv("VKTEST_PROBE_RECORD")) {
    std::string text;
    for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";
    for (const char* name : {"VELDRAKKEN_SCRIPT", "VELDRAKKEN_TEST_SWITCH", "VELDRAKKEN_SWITCH_SCRIPT"}) {
      const char* value = std::getenv(name);
      text += value ? std::string(name) + "=" + value + "\n" : std::string(name) + " unset\n";
    }
    if (!WriteWhole(record, text)) return 5;
  }
  if (const char* input = std::getenv("VKTEST_PROBE_STDIN")) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    const std::string partial = std::string(input) + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) return 7;
    static char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) std::fwrite(buffer, 1, n, out);
    if (std::fclose(out) != 0 || std::rename(partial.c_str(), input) != 0) return 8;
  }
  const char* code = std::getenv("VKTEST_PROBE_EXIT");
  return code ? std::atoi(code) : 0;
}

int Recorder(int frames) {
  const std::string* base = Port::RecordBaseName();
  Port::System::SetEnvironmentValue("VELDRAKKEN_RECORD", "changed");
  std::printf("base %s\n", base ? base->c_str() : "none");
  std::printf("recording %d, clock %.6f\n", Port::IsRecording() ? 1 : 0, Port::RecordingClock());
  for (int i = 0; i < frames; ++i) Port::RecordAudioFrame();
  std::printf("clock %.6f\n", Port::RecordingClock());
  std::fflush(stdout);
  Port::StopRecording();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* name : {"VKTEST_PROBE_FDS", "VKTEST_PROBE_RECORD", "VKTEST_PROBE_STDIN", "VKTEST_PROBE_EXIT"}) {
    if (std::getenv(name)) return StandIn(argc, argv);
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
  if (argc == 3 && !std::strcmp(argv[1], "record")) return Recorder(std::atoi(argv[2]));
  return 2;
}
