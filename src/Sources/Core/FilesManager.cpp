#include "Core/FilesManager.h"

#include <algorithm>
#include <cerrno>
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
#include "Port/System/Paths.h"
#include "Port/System/System.h"

namespace {

// Renames a file onto the place of another, which is replaced; the reason
// of a failure goes to error when it is given.
bool RenameOver(const char* from, const char* to, std::error_code* error) {
  std::error_code ec;
  if (Port::System::MoveReplacing(from, to, ec)) return true;
  if (error) *error = ec;
  return false;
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
// Backups found damaged by the checked open: ReplaceWithBackup sets them
// aside instead of removing them.
std::set<std::string> g_damagedBackups;
// Paths already reported as not being a file.
std::set<std::string> g_notAFile;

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

void NoteDamagedBackup(const std::string& backup, bool damaged) {
  std::lock_guard<std::mutex> lock(g_damagedMutex);
  if (damaged) g_damagedBackups.insert(backup);
  else g_damagedBackups.erase(backup);
}

bool IsNotedDamagedBackup(const std::string& backup) {
  std::lock_guard<std::mutex> lock(g_damagedMutex);
  return g_damagedBackups.count(backup) != 0;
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

// Sets a damaged file aside under a free ".damaged" name, with its line.
bool KeepAside(const char* path, std::error_code* error) {
  const std::string aside = FreeDamagedName(path);
  if (!RenameOver(path, aside.c_str(), error)) return false;
  LOG_W("The damaged file '%s' is kept as '%s'.", Port::NativePath(path).c_str(), Port::NativePath(aside).c_str());
  return true;
}

// Opens a file that is there as a file; nothing else is opened (a folder
// would open on some systems, and a pipe would wait for a writer).
FILE* OpenFileOnly(const char* path, const char* mode) {
  return path && FilesManager::IsFileOrAbsent(path) ? std::fopen(path, mode) : nullptr;
}

// Reads the stream through the check and puts it back at its start.
bool CheckStream(FILE* file, const FilesManager::DamageCheck& isIntact, std::string& why) {
  why.clear();
  bool intact = !isIntact || isIntact(file, why);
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
  DamageCheck check;
  if (isIntact) check = [&isIntact](FILE* file, std::string&) { return isIntact(file); };
  return OpenWithFallback(path, fallbackPath, mode, check, fromFallback, nullptr);
}

FILE* FilesManager::OpenWithFallback(const char* path, const char* fallbackPath, const char* mode,
                                     const DamageCheck& isIntact, bool* fromFallback, std::string* damage) {
  if (fromFallback) *fromFallback = false;
  if (damage) damage->clear();
  if (!mode) return nullptr;
  if (fallbackPath) NoteDamagedBackup(fallbackPath, false);
  FILE* main = OpenFileOnly(path, mode);
  std::string why;
  if (main) {
    if (CheckStream(main, isIntact, why)) {
      ForgetDamaged(path);
      return main;
    }
    const std::string mainWhy = why.empty() ? std::string("it cannot be read as a whole") : why;
    FILE* backup = OpenFileOnly(fallbackPath, mode);
    if (backup && CheckStream(backup, isIntact, why)) {
      std::fclose(main);
      NoteDamaged(path, fallbackPath);
      if (fromFallback) *fromFallback = true;
      if (damage) *damage = mainWhy;
      return backup;
    }
    if (backup) {
      std::fclose(backup);
      NoteDamagedBackup(fallbackPath, true);
    }
    NoteDamagedAlone(path);
    return main;
  }
  if (path) ForgetDamaged(path);
  FILE* backup = OpenFileOnly(fallbackPath, mode);
  if (!backup) return nullptr;
  if (fromFallback) *fromFallback = true;
  // The only copy left: when it is damaged the next save keeps it aside.
  if (!CheckStream(backup, isIntact, why)) NoteDamagedBackup(fallbackPath, true);
  return backup;
}

bool FilesManager::ReplaceWithBackup(const char* temporaryPath, const char* path, const char* backupPath,
                                     std::error_code* error) {
  if (!temporaryPath || !path || !backupPath) {
    if (error) *error = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  if (IsNotedDamaged(path, backupPath) && IsRegularFile(backupPath)) {
    // The backup is the sound copy the last load used: it stays, and the
    // damaged file is set aside (what it held may still be of use) before
    // the new file takes its place.
    if (IsRegularFile(path) && !KeepAside(path, error)) return false;
    if (!RenameOver(temporaryPath, path, error)) return false;
    ForgetDamaged(path);
    return true;
  }
  if (IsNotedDamagedBackup(backupPath) && IsRegularFile(backupPath)) {
    // A damaged backup is never removed: it may be all that is left.
    if (!KeepAside(backupPath, error)) return false;
    NoteDamagedBackup(backupPath, false);
  }
  if (IsNotedDamagedAlone(path) && IsRegularFile(path)) {
    // The damaged file was the only copy: it is set aside, not rotated into
    // the backup (where the next save would remove it).
    if (!KeepAside(path, error)) return false;
    if (!RenameOver(temporaryPath, path, error)) return false;
    ForgetDamaged(path);
    return true;
  }
  bool removeFailed = false;
  if (IsRegularFile(backupPath) && std::remove(backupPath) != 0) {
    removeFailed = true;
    if (error) *error = std::error_code(errno, std::generic_category());
  }
  if (IsRegularFile(path) && !removeFailed) {
    if (!RenameOver(path, backupPath, error)) return false;
  }
  if (!RenameOver(temporaryPath, path, error)) return false;
  ForgetDamaged(path);
  return true;
}

bool FilesManager::IsFileOrAbsent(const char* path) {
  if (!path) return false;
  std::error_code ec;
  const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
  // A path that cannot be looked at is left to the open, which says why.
  const bool usable = type == std::filesystem::file_type::regular || type == std::filesystem::file_type::not_found ||
                      type == std::filesystem::file_type::none;
  bool firstTime = false;
  {
    std::lock_guard<std::mutex> lock(g_damagedMutex);
    if (usable) g_notAFile.erase(path);
    else firstTime = g_notAFile.insert(path).second;
  }
  if (firstTime) LOG_E("'%s' is not a file: nothing is read from it or saved there.", Port::NativePath(path).c_str());
  return usable;
}

bool FilesManager::CanReplace(const char* path, const char* backupPath) {
  const bool mainUsable = IsFileOrAbsent(path);
  const bool backupUsable = IsFileOrAbsent(backupPath);
  return mainUsable && backupUsable;
}

bool FilesManager::WriteAndClose(FILE* file, const void* bytes, std::size_t size, std::error_code& error) {
  error.clear();
  if (!file) {
    error = std::make_error_code(std::errc::bad_file_descriptor);
    return false;
  }
  auto note = [&error] {
    if (!error) error = std::error_code(errno ? errno : EIO, std::generic_category());
  };
  errno = 0;
  if (size > 0 && std::fwrite(bytes, 1, size, file) != size) note();
  if (std::fflush(file) != 0) note();
  if (std::ferror(file)) note();
  // A file that cannot be closed cleanly may not hold what was written.
  if (std::fclose(file) != 0) note();
  return !error;
}

bool FilesManager::IsAbsent(const char* path) {
  if (!path) return true;
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found;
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
