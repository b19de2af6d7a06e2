#include "Support/Screenshots.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Port/Bridge/BridgeServices.h"
#include "Port/System/Paths.h"

namespace vktest {

bool LoadBmp(const std::string& path, Picture& out) {
  SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
  if (loaded == nullptr) return false;
  SDL_Surface* rgba = SDL_ConvertSurface(loaded, SDL_PIXELFORMAT_ABGR8888);
  SDL_DestroySurface(loaded);
  if (rgba == nullptr) return false;
  out.path = path;
  out.width = rgba->w;
  out.height = rgba->h;
  out.rgba.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(&out.rgba[static_cast<std::size_t>(y) * rgba->w * 4],
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  SDL_DestroySurface(rgba);
  return true;
}

ScreenshotFolder::ScreenshotFolder() : oldUserFolder_(Port::GetUserDataPath()) {
  Port::SetUserDataPath(dir_.path());
  if (com_brenk_fernchase_managers::DifferentFeaturesManager::Get() == nullptr) {
    com_brenk_fernchase_managers::DifferentFeaturesManager::Create();
    ownBridge_ = true;
  }
}

ScreenshotFolder::~ScreenshotFolder() {
  if (ownBridge_) com_brenk_fernchase_managers::DifferentFeaturesManager::Destroy();
  Port::SetUserDataPath(oldUserFolder_);
}

std::vector<Picture> ScreenshotFolder::Taken() const {
  std::vector<std::string> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder(), error))
    paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  std::vector<Picture> pictures;
  for (const std::string& path : paths) {
    Picture picture;
    if (LoadBmp(path, picture)) pictures.push_back(std::move(picture));
  }
  return pictures;
}

}  // namespace vktest
