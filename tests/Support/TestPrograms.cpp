#include "Support/TestPrograms.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

namespace vktest {

const std::string& TestProgramFolder() {
  static const std::string folder = [] {
    const char* base = SDL_GetBasePath();
    std::string text = base != nullptr ? base : "./";
    std::replace(text.begin(), text.end(), '\\', '/');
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
  if (name.find('.') == std::string::npos) path += ".exe";
#endif
  return paths.emplace(name, path).first->second;
}

const std::string& FuzzInputsFolder() {
  static const std::string folder = [] {
    const char* set = std::getenv("VK_FUZZ_INPUTS");
    if (set != nullptr && *set != '\0') return std::string(set);
    return TestProgramFolder() + "../tests/Fuzz";
  }();
  return folder;
}

}  // namespace vktest
