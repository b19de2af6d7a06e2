#include "Port/Package/LooseFilesManager.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <vector>

#include "Core/Log.h"
#include "Port/App/GameTable.h"
#include "Port/Mods/Gltf.h"
#include "Port/System/Paths.h"

namespace Port {

namespace {
SDL_IOStream* StreamOf(const FileHandler& file) { return static_cast<SDL_IOStream*>(file.handle); }

std::size_t ReadSome(SDL_IOStream* stream, void* destination, std::size_t count) {
  if (!stream) return 0;
  auto* out = static_cast<unsigned char*>(destination);
  std::size_t done = 0;
  while (done < count) {
    std::size_t got = SDL_ReadIO(stream, out + done, count - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}
}  // namespace

bool ComparePaths(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned x = a[i] == '/' ? 0u : static_cast<unsigned char>(a[i]) + 1u;
    unsigned y = b[i] == '/' ? 0u : static_cast<unsigned char>(b[i]) + 1u;
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool LooseFilesManager::Init(const char* folder) {
  ClearGltfCache();
  folder_ = folder ? folder : "";
  index_.clear();

  // The tag files first: a folder that is not game data (a home folder, a
  // system folder) is refused before its whole tree is listed.
  std::string prefix = folder_;
  if (prefix.empty() || (prefix.back() != '/' && prefix.back() != '\\')) prefix += '/';
  if (folder && IsDirectory(folder_)) {
    for (const char* tag : {"common.tag", CurrentGameInfo().tagFileName}) {
      if (IsFile(prefix + tag)) continue;
      __android_log_print(LOG_PRIORITY_ERROR, "Files", "%s is not game data: it holds no %s",
                          Port::NativePath(folder_).c_str(), tag);
      return false;
    }
  }

  std::vector<std::string> paths;
  if (!folder || !ScanFolder(folder_, paths)) {
    __android_log_print(LOG_PRIORITY_ERROR, "Files", "cannot read the data folder '%s': %s",
                        Port::NativePath(folder_).c_str(), SDL_GetError());
    return false;
  }
  std::sort(paths.begin(), paths.end(), ComparePaths);

  index_.reserve(paths.size());
  for (const std::string& relative : paths) {
    std::size_t slash = relative.rfind('/');
    std::string base = slash == std::string::npos ? relative : relative.substr(slash + 1);
    auto [it, added] = index_.emplace(std::move(base), std::string());
    if (!added) {
      __android_log_print(LOG_PRIORITY_WARN, "Files", "'%s' exists twice, using %s", it->first.c_str(),
                          Port::NativePath(it->second).c_str());
      continue;
    }
    it->second = prefix + relative;
  }

  BuildModFileOverrides(index_);
  __android_log_print(LOG_PRIORITY_INFO, "Files", "data folder %s: %zu files", Port::NativePath(folder_).c_str(),
                      index_.size());
  return CheckForAssetFolders();
}

std::string LooseFilesManager::LookupPath(const std::string& nameWithType) const {
  auto it = index_.find(nameWithType);
  return it == index_.end() ? std::string() : it->second;
}

bool LooseFilesManager::OpenFileOfType(FileHandler& file, const char* name, const char* type, bool /*flag*/) {
  if (!name || !type) return false;
  std::string key = std::string(name) + "." + type;
  SDL_IOStream* stream = nullptr;
  auto it = index_.find(key);
  if (it != index_.end()) {
    stream = SDL_IOFromFile(it->second.c_str(), "rb");
  } else {
    const std::vector<std::uint8_t>* bytes =
        LoadGltfAsset(key, [this](const std::string& bare) { return LookupPath(bare); });
    if (!bytes) {
      __android_log_print(LOG_PRIORITY_DEBUG, "Files", "not found: %s", key.c_str());
      return false;
    }
    stream = SDL_IOFromConstMem(bytes->data(), bytes->size());
  }
  if (!stream) return false;
  Sint64 size = SDL_GetIOSize(stream);
  SetOpened(file, stream, name, type, size < 0 ? -1 : static_cast<std::int64_t>(size));
  return true;
}

void LooseFilesManager::CloseFile(FileHandler& file) {
  if (SDL_IOStream* stream = StreamOf(file)) SDL_CloseIO(stream);
  file.handle = nullptr;
  file.size = -1;
}

bool LooseFilesManager::ReadFile(FileHandler& file, void* destination, std::size_t count) const {
  if (!file.handle) return false;
  if (count == 0) return true;
  if (!destination) return false;
  return ReadSome(StreamOf(file), destination, count) == count;
}

bool LooseFilesManager::ReadRleFile(FileHandler& file, void* destination, std::size_t destinationSize) const {
  if (!file.handle) return false;
  SDL_IOStream* stream = StreamOf(file);
  return DecodeRle([stream](void* out, std::size_t n) { return ReadSome(stream, out, n); }, destination,
                   destinationSize);
}

void LooseFilesManager::SkipBytes(FileHandler& file, int count) const {
  if (!file.handle || count <= 0) return;
  SDL_SeekIO(StreamOf(file), count, SDL_IO_SEEK_CUR);
}

bool LooseFilesManager::SeekFile(FileHandler& file, std::int64_t offset) const {
  if (!file.handle || offset < 0) return false;
  return SDL_SeekIO(StreamOf(file), offset, SDL_IO_SEEK_SET) >= 0;
}

}  // namespace Port
