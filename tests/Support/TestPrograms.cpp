/*
 * Locates the built programs and the fuzz inputs, and prepares the environment and settings their
 * runs need. Both folders are worked out once and BuildProgram's paths are kept by name, so the
 * returned references stay valid for the rest of the process. UseStandInEncoder only changes the
 * map it is given, which the caller then passes to the program's start.
 */
#include "Support/TestPrograms.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "Support/TestSupport.h"

namespace vktest {

const std::string& TestProgramFolder() {
  static const std::string folder = [] {
    const char* base = SDL_GetBasePath();
    std::string text = base != nullptr ? base : "./";
    std::replace(text.begin(), text.end(), '\\', '/');
    // "/opt/t" becomes "/opt/t/", so a name can be appended directly.
    if (text.back() != '/') text += '/';
    return text;
  }();
  return folder;
}

const std::string& BuildProgram(const std::string& name) {
  static std::mutex lock;
  static std::map<std::string, std::string> paths;
  std::lock_guard<std::mutex> hold(lock);
  auto found = paths.find(name);
  if (found != paths.end()) return found->second;
  std::string path = TestProgramFolder() + name;
#ifdef _WIN32
  // "vk_probe" gets ".exe", while "veldrakken.com" has a dot and stays as it is.
  if (name.find('.') == std::string::npos) path += ".exe";
#endif
  // A map's entries do not move when others are added, so the reference holds after the lock is
  // released.
  return paths.emplace(name, path).first->second;
}

const std::string& FuzzInputsFolder() {
  static const std::string folder = [] {
    const char* set = std::getenv("VKTEST_FUZZ_INPUTS");
    if (set != nullptr && *set != '\0') return std::string(set);
    return std::string(VKTEST_FUZZ_INPUTS_DIR);
  }();
  return folder;
}

void UseStandInEncoder(std::map<std::string, std::optional<std::string>>& env, const std::string& folder) {
  const auto record = env.find("VELDRAKKEN_RECORD");
  // A PATH entry counts even when it is std::nullopt, which asks for the variable's removal.
  if (record == env.end() || !record->second || record->second->empty() || env.count("PATH")) return;
  std::error_code ignored;
  std::filesystem::create_directories(Utf8(folder), ignored);
  const char* path = std::getenv("PATH");
#ifdef _WIN32
  // A copy: its libraries are found beside the test programs.
  std::filesystem::copy_file(Utf8(BuildProgram("vk_probe")),
                             Utf8(folder + "/ffmpeg.exe"),
                             std::filesystem::copy_options::overwrite_existing, ignored);
  env["PATH"] = folder + ";" + TestProgramFolder() + ";" + (path ? path : "");
#else
  // A link left by an earlier call makes this fail, and with the error ignored that link stays in
  // use.
  std::filesystem::create_symlink(BuildProgram("vk_probe"), Utf8(folder + "/ffmpeg"), ignored);
  env["PATH"] = folder + ":" + (path ? path : "");
#endif
  env["VKTEST_PROBE_EXIT"] = "0";
}

void WriteGraphicsPreset(const std::string& savesFolder, int preset) {
  std::error_code ignored;
  std::filesystem::create_directories(Utf8(savesFolder), ignored);
  WriteFile(savesFolder + "/config_settings.json",
            "{\"settings\": [{\"name\": \"graphics_preset\", \"type\": \"int32\", \"value\": " +
                std::to_string(preset) + "}]}\n");
}

void UseLowestGraphicsPreset(const std::string& savesFolder) {
  std::error_code ignored;
  // An existing file is kept whatever it holds.
  if (!std::filesystem::exists(Utf8(savesFolder + "/config_settings.json"), ignored))
    WriteGraphicsPreset(savesFolder, 0);
}

}  // namespace vktest
