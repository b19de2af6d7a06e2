#include "Port/System/Paths.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <system_error>
#include <utility>

#include "Port/App/GameTable.h"
#include "Port/System/System.h"

namespace Port {

bool IsInside(const std::string& resolved, const std::string& folder) {
#ifdef _WIN32
  auto separator = [](char c) { return c == '/' || c == '\\'; };
#else
  auto separator = [](char c) { return c == '/'; };
#endif
  if (folder.empty() || resolved.compare(0, folder.size(), folder) != 0) return false;
  return resolved.size() == folder.size() || separator(folder.back()) || separator(resolved[folder.size()]);
}

namespace {
#ifdef _WIN32
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif
std::string g_userDataPath;
std::string g_basePathOverride;

constexpr int kMaxScanDepth = 32;

// The folders one listing has entered, by their identity: a link back up
// the tree (or a second link to the same folder) is not listed again.
using FolderIds = std::set<System::FileIdentity>;

// True when path is a folder not entered before; it counts as entered now.
bool EnterFolder(FolderIds& entered, const std::string& path) {
  System::FileIdentity id;
  if (!System::IdentifyFile(path, &id)) return false;
  return entered.insert(id).second;
}

SDL_EnumerationResult ScanEntry(void* userdata, const char* /*dirname*/, const char* name) {
  auto* scan = static_cast<FolderScan*>(userdata);
  std::string relative = scan->relative + name;
  const std::string path = scan->root + relative;
  // A link is followed only while it stays inside the folder listed: one to
  // "/" or to the home folder would list the whole machine.
  if (System::IsLink(path) && !IsInside(System::ResolvedPath(path), scan->resolvedRoot)) return SDL_ENUM_CONTINUE;
  SDL_PathInfo info;
  if (SDL_GetPathInfo(path.c_str(), &info)) {
    if (info.type == SDL_PATHTYPE_FILE) {
      scan->out->push_back(relative);
    } else if (info.type == SDL_PATHTYPE_DIRECTORY) {
      scan->subfolders.push_back(relative + "/");
    }
  }
  return SDL_ENUM_CONTINUE;
}

// With stopAtError a folder that cannot be listed ends the whole listing.
bool ScanLevel(FolderScan& scan, int depth, FolderIds& entered, bool stopAtError) {
  scan.subfolders.clear();
  bool listed = SDL_EnumerateDirectory((scan.root + scan.relative).c_str(), ScanEntry, &scan);
  if (listed && depth != kMaxScanDepth) {
    std::vector<std::string> subfolders = std::move(scan.subfolders);
    for (const std::string& sub : subfolders) {
      if (!EnterFolder(entered, scan.root + sub)) continue;
      FolderScan child{scan.root, sub, scan.out, {}, scan.resolvedRoot};
      if (!ScanLevel(child, depth + 1, entered, stopAtError) && stopAtError) return false;
    }
  }
  return listed;
}
}  // namespace

void AttachConsole() {
  if (System::ErrorStreamIsValid()) {
    // Started by the console launcher: its console's streams are already
    // ours; joining the console brings its Ctrl+C and closing too.
    System::JoinConsoleOfErrorStream();
    return;
  }
  if (System::AttachParentConsole()) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::fputc('\n', stderr);
  }
}

std::string GetBasePath() {
  if (!g_basePathOverride.empty()) return g_basePathOverride;
  const char* base = SDL_GetBasePath();
  return (base && *base) ? std::string(base) : std::string("./");
}

void SetBasePathOverride(const std::string& path) {
  g_basePathOverride = path;
  if (!g_basePathOverride.empty() && g_basePathOverride.back() != '/') g_basePathOverride += '/';
}

std::string GetPrefPath() {
  // The folder SDL's preference path names, by the same rule as the saves
  // folder: SDL would take an empty or relative $XDG_DATA_HOME as it is.
  const GameInfo& game = CurrentGameInfo();
  const std::string appData = System::RoamingAppDataFolder();
  std::string path = appData.empty() ? GetBasePath() + game.fallbackSavesName
                                     : appData + System::kAppDataSeparator + game.prefFolderName;
  EnsureDirectory(path);
  return path;
}

bool CanWriteInFolder(const std::string& folder, std::string& why) {
  SDL_PathInfo info;
  if (SDL_GetPathInfo(folder.c_str(), &info) && info.type != SDL_PATHTYPE_DIRECTORY) {
    why = "it is a file, not a folder";
    return false;
  }
  if (!EnsureDirectory(folder)) {
    why = SDL_GetError();
    return false;
  }
  // Through SDL's files, which take UTF-8 paths on every system.
  // The system's reason alone where it has one ("Permission denied"), not
  // SDL's sentence around it, which names the probe.
  const std::string probe = folder + "/.veldrakken-write-probe";
  errno = 0;
  SDL_IOStream* file = SDL_IOFromFile(probe.c_str(), "wb");
  if (file == nullptr) {
    const int code = errno;
    why = code != 0 ? std::generic_category().message(code) : std::string(SDL_GetError());
    return false;
  }
  const char byte = '1';
  bool written = SDL_WriteIO(file, &byte, 1) == 1;
  if (!written) why = SDL_GetError();
  if (!SDL_CloseIO(file) && written) {
    written = false;
    why = SDL_GetError();
  }
  SDL_RemovePath(probe.c_str());
  return written;
}

namespace {
std::string g_savesProblem;
}  // namespace

void SetSavesProblem(const std::string& why) { g_savesProblem = why; }
const std::string& SavesProblem() { return g_savesProblem; }

void SetUserDataPath(const std::string& path) { g_userDataPath = path; }
const std::string& GetUserDataPath() { return g_userDataPath; }

bool IsDirectory(const std::string& path) {
  SDL_PathInfo info;
  return SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_DIRECTORY;
}

bool IsFile(const std::string& path) {
  SDL_PathInfo info;
  return SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_FILE;
}

bool EnsureDirectory(const std::string& path) {
  if (path.empty()) return false;
  if (SDL_CreateDirectory(path.c_str())) return true;
  // The reason the folder could not be made is SDL's error afterwards, not
  // the failed look at a path that is not there.
  std::string reason = SDL_GetError();
  if (IsDirectory(path)) return true;
  // A file on the way is the reason, not the folder that already "exists".
  for (std::string above = path; !above.empty();) {
    const std::size_t cut = above.find_last_of(kPathSeparators);
    if (cut == std::string::npos || cut == 0) break;
    above.erase(cut);
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(above.c_str(), &info)) continue;
    if (info.type != SDL_PATHTYPE_DIRECTORY) reason = std::generic_category().message(ENOTDIR);
    break;
  }
  SDL_SetError("%s", reason.c_str());
  return false;
}

bool ReadFileBytes(const char* path, std::size_t length, std::vector<std::uint8_t>& out) {
  if (!path) return false;
  const std::string name(path, length);
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  SDL_IOStream* file = SDL_IOFromFile(name.c_str(), "rb");
  if (!file) return false;
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[64 * 1024];
  for (;;) {
    const std::size_t got = SDL_ReadIO(file, block, sizeof block);
    if (got == 0) break;
    bytes.insert(bytes.end(), block, block + got);
  }
  // A folder opens on some systems and then fails to read.
  const bool whole = SDL_GetIOStatus(file) == SDL_IO_STATUS_EOF;
  SDL_CloseIO(file);
  if (!whole) return false;
  out = std::move(bytes);
  return true;
}

bool ScanFolder(const std::string& root, std::vector<std::string>& out, bool stopAtError) {
  FolderScan scan;
  scan.root = root;
  if (!scan.root.empty() && scan.root.back() != '/' && scan.root.back() != '\\') scan.root += '/';
  scan.out = &out;
  scan.resolvedRoot = System::ResolvedPath(scan.root);
  FolderIds entered;
  EnterFolder(entered, scan.root);
  return ScanLevel(scan, 0, entered, stopAtError);
}

std::string WindowsPath(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '/', '\\');
  return native;
}

std::string NativePath(const std::string& path) {
#ifdef _WIN32
  return WindowsPath(path);
#else
  return path;
#endif
}

bool OpenPath(const std::string& path) { return SDL_OpenURL(NativePath(path).c_str()); }

bool OpenUrl(const char* url) {
  if (url == nullptr) return false;
  return SDL_OpenURL(url);
}

const char* GetPlatformName() {
#ifdef _WIN32
  return "windows";
#else
  return "linux";
#endif
}

}  // namespace Port
