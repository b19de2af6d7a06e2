/*
 * Checks the form of the command line and the kind of the data location, and prints one line on
 * the error stream for the first fault it meets. CheckArguments walks the arguments once, stepping
 * over each value together with its option, and leaves the judgement of values to the parsers of
 * games, window sizes and frame rates. CheckDataLocation works on its own and turns the path's
 * file status into an exit code. Nothing is stored between calls, and no parsed value is kept.
 */
#include "Port/App/CommandLine.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "Port/App/GameTable.h"
#include "Port/App/WindowOptions.h"
#include "Port/Package/Apk.h"
#include "Port/System/Paths.h"

namespace Port {

namespace fs = std::filesystem;

namespace {

bool Is(const char* arg, const char* name) { return !std::strcmp(arg, name); }

// Options that read the argument after them.
bool TakesValue(const char* arg) {
  // An option missing from this list would have its value judged as an argument of its own, so a
  // value such as "-5" would be refused as an unknown option.
  return Is(arg, "--game") || Is(arg, "--width") || Is(arg, "--height") || Is(arg, "--fps");
}

}  // namespace

bool IsKnownOption(const char* arg) {
  // Names must match whole and in case, so "--width=800" is not known; the value has to be a
  // separate argument.
  for (const char* option : {"--game", "--extract-data", "--help", "-h", "--width", "--height", "--fps",
                             "--fullscreen", "--windowed", "--phone"}) {
    if (Is(arg, option)) return true;
  }
  return false;
}

void PrintUnknownOption(const char* arg, const char* programName) {
  std::fprintf(stderr, "veldrakken: unknown option \"%s\" (see %s --help)\n", arg, programName);
}

void PrintMissingValue(const char* option, const char* programName) {
  std::fprintf(stderr, "veldrakken: %s needs a value (see %s --help)\n", option, programName);
}

void PrintEmptyArgument(int index, const char* programName) {
  std::fprintf(stderr, "veldrakken: argument %d is empty (see %s --help)\n", index, programName);
}

void PrintUnexpectedArgument(const char* arg, const char* programName) {
  std::fprintf(stderr, "veldrakken: unexpected argument \"%s\" (see %s --help)\n", arg, programName);
}

void PrintUnknownGame(const char* id) {
  std::fprintf(stderr, "veldrakken: unknown game \"%s\" (--game fernmoor | rimefall)\n", id);
}

bool CheckArguments(int argc, char** argv, const char* programName) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Faults before one of these are still reported, as the walk goes left to right. In "--game
    // --help" the second word is the game's value and never reaches this test.
    if (Is(arg, "--extract-data") || Is(arg, "--help") || Is(arg, "-h")) return true;
    // Tested here because an empty argument does not begin with "-" and would otherwise pass as a
    // plain word.
    if (!*arg) {
      PrintEmptyArgument(i, programName);
      return false;
    }
    if (TakesValue(arg)) {
      if (i + 1 >= argc) {
        PrintMissingValue(arg, programName);
        return false;
      }
      // The value is taken whatever it looks like; the option judges it.
      const char* value = argv[++i];
      if (Is(arg, "--game") && ParseGameId(value) < 0) {
        PrintUnknownGame(value);
        return false;
      }
      if ((Is(arg, "--width") || Is(arg, "--height")) && !ParseWindowSizeOption(arg, value, nullptr, programName)) {
        return false;
      }
      if (Is(arg, "--fps") && !ParseFrameRateOption(value, nullptr, programName)) return false;
    } else if (arg[0] == '-' && !IsKnownOption(arg)) {
      PrintUnknownOption(arg, programName);
      return false;
    }
  }
  // Plain words, such as a path, have passed without being judged.
  return true;
}

int CheckDataLocation(const char* path, const char* programName) {
  const std::string text = path;
  std::error_code error;
  // The bytes are read as UTF-8 by way of char8_t, since a path made from plain char uses the
  // system's own encoding on Windows. The overload with an error code reports failure through the
  // status type instead of throwing. Links are followed, so a link to a folder counts as a folder.
  const fs::file_status status =
      fs::status(fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size())), error);
  switch (status.type()) {
    case fs::file_type::directory:
      return 0;
    case fs::file_type::regular:
      // A package is read as the extract command reads it, and a file that
      // is no package ends the run here, before any window opens.
      if (OpensAsPackage(text)) return 0;
      std::fprintf(stderr, "veldrakken: %s: %s\n", Port::NativePath(path).c_str(), kNotAPackage);
      return 2;
    case fs::file_type::not_found:
      std::fprintf(stderr, "veldrakken: the data location %s does not exist\n", Port::NativePath(path).c_str());
      return 1;
    // The status itself could not be had, so the reason comes from the error code.
    case fs::file_type::none:
    case fs::file_type::unknown:
      std::fprintf(stderr, "veldrakken: the data location %s cannot be read: %s\n", Port::NativePath(path).c_str(),
                   error.message().c_str());
      return 1;
    default:
      std::fprintf(stderr, "veldrakken: %s is neither a data folder nor a package file (see %s --help)\n",
                   Port::NativePath(path).c_str(), programName);
      return 2;
  }
}

}  // namespace Port
