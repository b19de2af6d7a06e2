#include "Core/FilesManager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Core/FilesManagerAndroid.h"
#include "Core/Log.h"
#include "Port/App/GameTable.h"
#include "Port/System/System.h"

namespace {

// Renames a file onto the place of another, which is replaced.
bool RenameOver(const char* from, const char* to) {
  std::error_code ignored;
  return Port::System::MoveReplacing(from, to, ignored);
}

std::unique_ptr<FilesManager> g_instance;

// Main files found damaged while their backup was sound: path -> backup.
// ReplaceWithBackup keeps such a backup instead of rotating the damaged
// file over it.
std::mutex g_damagedMutex;
std::map<std::string, std::string> g_damaged;
// Main files found damaged with no sound backup: the only copy of what they
// held. ReplaceWithBackup sets such a file aside instead of overwriting it.
std::set<std::string> g_damagedAlone;

void NoteDamaged(const std::string& path, const std::string& backup) {
  std::lock_guard<std::mutex> lock(g_damagedMutex);
  g_damaged[path] = backup;
  g_damagedAlone.erase(path);
}

void NoteDamagedAlone(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_damagedMutex);
  g_damaged.erase(path);
  g_damagedAlone.insert(path);
}

void ForgetDamaged(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_damagedMutex);
  g_damaged.erase(path);
  g_damagedAlone.erase(path);
}

bool IsNotedDamaged(const std::string& path, const std::string& backup) {
  std::lock_guard<std::mutex> lock(g_damagedMutex);
  auto it = g_damaged.find(path);
  return it != g_damaged.end() && it->second == backup;
}

bool IsNotedDamagedAlone(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_damagedMutex);
  return g_damagedAlone.count(path) != 0;
}

// path + ".damaged", or the first of ".damaged2", ".damaged3" ... that is free.
std::string FreeDamagedName(const std::string& path) {
  std::string name = path + ".damaged";
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(name, ec) && n < 1000; ++n) name = path + ".damaged" + std::to_string(n);
  return name;
}

bool IsRegularFile(const char* path) {
  std::error_code ec;
  return path && std::filesystem::is_regular_file(path, ec);
}

// Reads the stream through the check and puts it back at its start.
bool CheckStream(FILE* file, const std::function<bool(FILE*)>& isIntact) {
  bool intact = !isIntact || isIntact(file);
  std::clearerr(file);
  std::fseek(file, 0, SEEK_SET);
  return intact;
}

void CopyLimited(char* out, std::size_t capacity, const char* text) {
  std::size_t n = text ? std::strlen(text) : 0;
  if (n > capacity - 1) n = capacity - 1;
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
}

// The tag files of the running build, in the order they are checked.
std::vector<std::string> TagNames() {
  std::string tag = Port::CurrentGameInfo().tagFileName;
  std::string base = tag.substr(0, tag.rfind('.'));
  return {"common", base, base + "_android", "common_android"};
}

}  // namespace

FilesManager& FilesManager::GetInstance() {
  if (!g_instance) g_instance = std::make_unique<FilesManagerAndroid>();
  return *g_instance;
}

void FilesManager::SetInstance(std::unique_ptr<FilesManager> instance) { g_instance = std::move(instance); }

FilesManager* FilesManager::GetInstalled() { return g_instance.get(); }

int FilesManager::ReservedQuery() { return 0; }

bool FilesManager::OpenFile(FileHandler& file, const char* fullName) {
  if (!fullName) return false;
  const char* dot = std::strrchr(fullName, '.');
  if (!dot) return false;
  std::string name(fullName, dot);
  return OpenFileOfType(file, name.c_str(), dot + 1, true);
}

bool FilesManager::OpenFileWithType(FileHandler& file, const char* fullName, const char* preferredType, bool flag) {
  if (!fullName) return false;
  const char* dot = std::strrchr(fullName, '.');
  if (!dot) return false;
  std::string name(fullName, dot);
  if (preferredType && OpenFileOfType(file, name.c_str(), preferredType, flag)) return true;
  return OpenFileOfType(file, name.c_str(), dot + 1, flag);
}

std::int64_t FilesManager::GetFileSize(const FileHandler& file) const { return file.handle ? file.size : -1; }

const char* FilesManager::GetFileType(const FileHandler& file) const { return file.type; }

const char* FilesManager::GetFileName(const FileHandler& file) const { return file.name; }

bool FilesManager::CheckForAssetFolders() {
  for (const std::string& tag : TagNames()) {
    FileHandler file;
    if (!OpenFileOfType(file, tag.c_str(), "tag", true)) {
      LOG_E("Failed to find TAG file: '%s.tag', check your asset folders, data packs etc.", tag.c_str());
      return false;
    }
    CloseFile(file);
  }
  return true;
}

FILE* FilesManager::OpenWithFallback(const char* path, const char* fallbackPath, const char* mode) {
  if (!mode) return nullptr;
  if (path) {
    if (FILE* file = std::fopen(path, mode)) return file;
  }
  if (fallbackPath) return std::fopen(fallbackPath, mode);
  return nullptr;
}

FILE* FilesManager::OpenWithFallback(const char* path, const char* fallbackPath, const char* mode,
                                     const std::function<bool(FILE*)>& isIntact, bool* fromFallback) {
  if (fromFallback) *fromFallback = false;
  if (!mode) return nullptr;
  FILE* main = path ? std::fopen(path, mode) : nullptr;
  if (main) {
    if (CheckStream(main, isIntact)) {
      ForgetDamaged(path);
      return main;
    }
    FILE* backup = fallbackPath ? std::fopen(fallbackPath, mode) : nullptr;
    if (backup && CheckStream(backup, isIntact)) {
      std::fclose(main);
      NoteDamaged(path, fallbackPath);
      if (fromFallback) *fromFallback = true;
      return backup;
    }
    if (backup) std::fclose(backup);
    NoteDamagedAlone(path);
    return main;
  }
  FILE* backup = fallbackPath ? std::fopen(fallbackPath, mode) : nullptr;
  if (backup && fromFallback) *fromFallback = true;
  return backup;
}

bool FilesManager::ReplaceWithBackup(const char* temporaryPath, const char* path, const char* backupPath) {
  if (!temporaryPath || !path || !backupPath) return false;
  if (IsNotedDamaged(path, backupPath) && IsRegularFile(backupPath)) {
    // The backup is the sound copy the last load used: keep it and let the
    // new file take the damaged one's place.
    if (!RenameOver(temporaryPath, path)) return false;
    ForgetDamaged(path);
    return true;
  }
  if (IsNotedDamagedAlone(path) && IsRegularFile(path)) {
    // The damaged file was the only copy: it is set aside, not rotated into
    // the backup (where the next save would remove it), and the backup
    // stays as it is.
    const std::string aside = FreeDamagedName(path);
    if (!RenameOver(path, aside.c_str())) return false;
    LOG_W("The damaged file '%s' is kept as '%s'.", path, aside.c_str());
    if (!RenameOver(temporaryPath, path)) return false;
    ForgetDamaged(path);
    return true;
  }
  bool removeFailed = false;
  if (IsRegularFile(backupPath)) removeFailed = std::remove(backupPath) != 0;
  if (IsRegularFile(path) && !removeFailed) {
    if (!RenameOver(path, backupPath)) return false;
  }
  if (!RenameOver(temporaryPath, path)) return false;
  ForgetDamaged(path);
  return true;
}

bool FilesManager::PathExists(const char* path, bool directory) {
  if (!path) return false;
  std::error_code ec;
  return directory ? std::filesystem::is_directory(path, ec) : std::filesystem::is_regular_file(path, ec);
}

void FilesManager::SetPosition(FileHandler& file, std::int64_t position) {
  if (position >= file.size) position = file.size - 1;
  if (position < 0) position = 0;
  file.position = position;
}

void FilesManager::MovePosition(FileHandler& file, std::int64_t step) { SetPosition(file, file.position + step); }

void FilesManager::SetOpened(FileHandler& file, void* handle, const char* name, const char* type, std::int64_t size) {
  file.handle = handle;
  file.size = size < 0 ? -1 : size;
  CopyLimited(file.name, sizeof file.name, name);
  CopyLimited(file.type, sizeof file.type, type);
}

bool FilesManager::DecodeRle(const RawRead& read, void* destination, std::size_t destinationSize) {
  unsigned char lengthBytes[4];
  if (read(lengthBytes, 4) != 4) return false;
  std::int32_t length = static_cast<std::int32_t>(static_cast<std::uint32_t>(lengthBytes[0]) |
                                                  static_cast<std::uint32_t>(lengthBytes[1]) << 8 |
                                                  static_cast<std::uint32_t>(lengthBytes[2]) << 16 |
                                                  static_cast<std::uint32_t>(lengthBytes[3]) << 24);
  if (length <= 0) return false;

  constexpr std::size_t kChunk = 65536;
  thread_local std::vector<unsigned char> scratch(kChunk);
  auto* out = static_cast<unsigned char*>(destination);
  std::size_t room = destination ? destinationSize : 0;
  bool overrun = false;
  bool truncated = false;
  std::size_t remaining = static_cast<std::size_t>(length);
  while (remaining > 0 && !truncated) {
    std::size_t chunk = std::min(remaining, kChunk);
    std::size_t got = read(scratch.data(), chunk);
    if (got < chunk) truncated = true;  // the missing bytes count as 0: they write nothing
    for (std::size_t i = 0; i + 1 < got; i += 2) {
      std::size_t count = scratch[i + 1];
      if (count == 0) continue;
      if (count > room) {
        overrun = true;
        count = room;
      }
      if (count == 0) continue;
      std::memset(out, scratch[i], count);
      out += count;
      room -= count;
    }
    remaining -= chunk;
  }
  return !overrun && !truncated;
}
