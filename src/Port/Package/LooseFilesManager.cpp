/*
 * Indexes a data folder by bare file name and serves opens, reads and seeks from it, with glTF
 * models converted on demand in place of files. Init has to run first: it fills the index, lets
 * mods override entries and notes which models mods bring. OpenFileOfType then picks a disk file
 * or converted bytes and stores an SDL stream in the caller's FileHandler. The reading methods
 * work on that stream alone, so they treat both sources alike until CloseFile ends it.
 */
#include "Port/Package/LooseFilesManager.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Core/Log.h"
#include "Port/App/GameTable.h"
#include "Port/Mods/Gltf.h"
#include "Port/System/Paths.h"

namespace Port {

namespace {
SDL_IOStream* StreamOf(const FileHandler& file) { return static_cast<SDL_IOStream*>(file.handle); }

// A read-only stream over converted bytes that holds them while it is open,
// so that a re-index (which empties the importer's cache) frees nothing it reads.
SDL_IOStream* StreamOver(const GltfBytes& bytes) {
  // SDL doesn't copy this memory, so the bytes must outlive the stream. It also refuses a size of
  // zero, so an empty conversion gives null.
  SDL_IOStream* stream = SDL_IOFromConstMem(bytes->data(), bytes->size());
  if (!stream) return nullptr;
  auto* held = new GltfBytes(bytes);
  // Closing the stream destroys its properties, which runs the cleanup and drops this hold on the
  // bytes. The cleanup runs on failure too, so deleting held by hand there would free it twice.
  if (!SDL_SetPointerPropertyWithCleanup(
          SDL_GetIOProperties(stream), "veldrakken.gltf.bytes", held,
          [](void*, void* value) { delete static_cast<GltfBytes*>(value); }, nullptr)) {
    SDL_CloseIO(stream);  // SDL has run the cleanup already
    return nullptr;
  }
  return stream;
}

// Case-sensitive, and model is written only on a match: "tree.gltf" gives "tree", while a bare
// ".glb" is refused because no model name would be left.
bool IsGltfName(const std::string& name, std::string& model) {
  for (const char* extension : {".glb", ".gltf"}) {
    const std::size_t length = std::strlen(extension);
    if (name.size() > length && name.compare(name.size() - length, length, extension) == 0) {
      model = name.substr(0, name.size() - length);
      return true;
    }
  }
  return false;
}

// SDL may deliver less than was asked for, so this repeats until count is reached or a read
// returns 0, at the end or on an error. The result is what was really read.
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

// Ranks '/' below every other byte, so a folder's contents come before siblings that share its
// prefix: "a/x" sorts before "a-b" (0 against 46), though plain byte order puts '-' (45) before
// '/' (47). The unsigned cast keeps UTF-8 bytes above ASCII.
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
  // The sort decides which of two files with the same name wins, so the choice doesn't depend on
  // the order in which the system lists them.
  std::sort(paths.begin(), paths.end(), ComparePaths);

  index_.reserve(paths.size());
  for (const std::string& relative : paths) {
    std::size_t slash = relative.rfind('/');
    std::string base = slash == std::string::npos ? relative : relative.substr(slash + 1);
    // Folders are dropped from the key: "a/x.tga" and "b/x.tga" both become "x.tga". emplace keeps
    // the first, so the path of "a/x.tga" stays.
    auto [it, added] = index_.emplace(std::move(base), std::string());
    if (!added) {
      __android_log_print(LOG_PRIORITY_WARN, "Files", "'%s' exists twice, using %s", it->first.c_str(),
                          Port::NativePath(it->second).c_str());
      continue;
    }
    it->second = prefix + relative;
  }

  // The glTF models that mods bring: the names whose .glb or .gltf the
  // overrides point at another file than the data's.
  modModels_.clear();
  // This snapshot must be taken before the overrides change index_, since the loop after them
  // compares against it.
  std::unordered_map<std::string, std::string> dataGltf;
  std::string model;
  for (const auto& [name, path] : index_)
    if (IsGltfName(name, model)) dataGltf.emplace(name, path);
  BuildModFileOverrides(index_);
  for (const auto& [name, path] : index_) {
    if (!IsGltfName(name, model)) continue;
    auto it = dataGltf.find(name);
    // A name that is new or whose path has changed comes from a mod. The data's own untouched glTF
    // files don't count and so never displace a game file.
    if (it == dataGltf.end() || it->second != path) modModels_.insert(model);
  }
  __android_log_print(LOG_PRIORITY_INFO, "Files", "data folder %s: %zu files", Port::NativePath(folder_).c_str(),
                      index_.size());
  return CheckForAssetFolders();
}

std::string LooseFilesManager::LookupPath(const std::string& nameWithType) const {
  auto it = index_.find(nameWithType);
  return it == index_.end() ? std::string() : it->second;
}

bool LooseFilesManager::ModModelAnswers(const std::string& name, const std::string& type) const {
  if (modModels_.empty()) return false;
  if (type == "ani") {
    // An animation's name starts with its model's, but both may contain underscores, so each
    // prefix is tried, longest first: "big_tree_walk" asks for "big_tree", then "big". Stopping at
    // split 0 avoids an empty model name and keeps split - 1 from wrapping.
    for (std::size_t split = name.rfind('_'); split != std::string::npos && split != 0;
         split = name.rfind('_', split - 1))
      if (modModels_.count(name.substr(0, split))) return true;
    return false;
  }
  return modModels_.count(name) != 0;
}

// Sources are tried in order: a mod's glTF model, the indexed file, then a conversion from any
// other glTF. On failure the handler is left untouched.
bool LooseFilesManager::OpenFileOfType(FileHandler& file, const char* name, const char* type, bool /*flag*/) {
  if (!name || !type) return false;
  std::string key = std::string(name) + "." + type;
  const GltfFindFile findFile = [this](const std::string& bare) { return LookupPath(bare); };
  SDL_IOStream* stream = nullptr;
  GltfBytes converted;
  const std::string kind = type;
  if (ModModelAnswers(name, kind)) {
    // A mod's glTF model stands in for the game's model of its name. The
    // texture manager tries its own formats before ".tga": while the
    // converted texture exists, the game's texture of another format is
    // passed over so that it is asked for next.
    if (kind == "3dn" || kind == "tga" || kind == "ani") {
      // If this conversion yields nothing, the lookup below still finds the game's own file.
      converted = LoadGltfAsset(key, findFile);
    } else if ((kind == "pkm" || kind == "vdthd" || kind == "vdt") && LoadGltfAsset(std::string(name) + ".tga", findFile)) {
      __android_log_print(LOG_PRIORITY_DEBUG, "Files", "not found: %s (a mod's glTF model has its texture)",
                          key.c_str());
      return false;
    }
  }
  auto it = index_.find(key);
  if (converted) {
    stream = StreamOver(converted);
  } else if (it != index_.end()) {
    stream = SDL_IOFromFile(it->second.c_str(), "rb");
  } else {
    converted = LoadGltfAsset(key, findFile);
    if (!converted) {
      __android_log_print(LOG_PRIORITY_DEBUG, "Files", "not found: %s", key.c_str());
      return false;
    }
    stream = StreamOver(converted);
  }
  // An indexed file may have been deleted or locked since Init, so a known name can still fail
  // here.
  if (!stream) return false;
  Sint64 size = SDL_GetIOSize(stream);
  SetOpened(file, stream, name, type, size < 0 ? -1 : static_cast<std::int64_t>(size));
  return true;
}

// A handler without a stream is accepted, so closing twice does no harm. For a converted asset
// this also releases its hold on the bytes.
void LooseFilesManager::CloseFile(FileHandler& file) {
  if (SDL_IOStream* stream = StreamOf(file)) SDL_CloseIO(stream);
  file.handle = nullptr;
  file.size = -1;
}

// All or nothing in its result only: a short read returns false, yet the bytes that were read are
// in destination and the position has moved. A count of 0 succeeds even with a null destination.
bool LooseFilesManager::ReadFile(FileHandler& file, void* destination, std::size_t count) const {
  if (!file.handle) return false;
  if (count == 0) return true;
  if (!destination) return false;
  return ReadSome(StreamOf(file), destination, count) == count;
}

bool LooseFilesManager::ReadRleFile(FileHandler& file, void* destination, std::size_t destinationSize) const {
  if (!file.handle) return false;
  SDL_IOStream* stream = StreamOf(file);
  // The decoder pulls its input through this callback, which returns fewer bytes than asked for
  // once the file runs out.
  return DecodeRle([stream](void* out, std::size_t n) { return ReadSome(stream, out, n); }, destination,
                   destinationSize);
}

void LooseFilesManager::SkipBytes(FileHandler& file, int count) const {
  // Skipping only goes forward; going back takes SeekFile, which counts from the start of the
  // file.
  if (!file.handle || count <= 0) return;
  SDL_SeekIO(StreamOf(file), count, SDL_IO_SEEK_CUR);
}

bool LooseFilesManager::SeekFile(FileHandler& file, std::int64_t offset) const {
  if (!file.handle || offset < 0) return false;
  return SDL_SeekIO(StreamOf(file), offset, SDL_IO_SEEK_SET) >= 0;
}

}  // namespace Port
