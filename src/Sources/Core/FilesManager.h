#pragma once
// The game's file access: every data file is opened by base name and type
// ("grass" and "tga"), never by a path. Two implementations sit behind one
// interface: Port::LooseFilesManager over an unpacked data folder (with mod
// overrides and the glTF fallback) and FilesManagerAndroid straight over
// the game's package. The small helpers for replacing the player's files
// safely (".tmp" and ".bak") live here too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

// One open file, owned by the caller (on its stack or as a member).
struct FileHandler {
  char name[128] = {};  // base name without type, at most 127 characters
  char type[16] = {};   // type without the dot, at most 15 characters
  void* handle = nullptr;       // the backend's stream; null when not open
  void* userData = nullptr;     // the caller's; the file managers leave it alone
  std::string userText;         // the caller's; the file managers leave it alone
  std::int64_t size = -1;       // bytes; -1 when unknown or not open
  std::int64_t position = 0;    // kept only by FilesManager::SetPosition / MovePosition
};

class IFilesManager {
 public:
  IFilesManager() = default;
  IFilesManager(const IFilesManager&) = delete;
  IFilesManager& operator=(const IFilesManager&) = delete;

  // Attaches to the data: the package file or the data folder.
  virtual bool Init(const char* path) = 0;
  virtual int ReservedQuery() = 0;
  // "name.type": split at the last "."; false when there is no ".".
  virtual bool OpenFile(FileHandler& file, const char* fullName) = 0;
  virtual void CloseFile(FileHandler& file) = 0;
  // "name.type": tries name.preferredType first, then name.type.
  virtual bool OpenFileWithType(FileHandler& file, const char* fullName, const char* preferredType, bool flag) = 0;
  // The flag is passed on by callers and ignored.
  virtual bool OpenFileOfType(FileHandler& file, const char* name, const char* type, bool flag) = 0;
  // Reads exactly count bytes from the current place. A read that ends
  // early (end of file or an error) is a failure; the bytes that did arrive
  // are in the destination.
  virtual bool ReadFile(FileHandler& file, void* destination, std::size_t count) const = 0;
  // Decodes one run-length block (32-bit little-endian length, then pairs of
  // value and count) into a destination of destinationSize bytes. False when
  // the file is not open, the length is missing or 0 or less, the block is
  // cut short by the end of the file, or its pairs would write past the
  // destination; in that last case the destination is filled to its end and
  // the rest of the block is still consumed, so a following block is read
  // from its right place.
  virtual bool ReadRleFile(FileHandler& file, void* destination, std::size_t destinationSize) const = 0;
  // Moves forward by count bytes; nothing for 0 or less.
  virtual void SkipBytes(FileHandler& file, int count) const = 0;
  // Moves to an absolute offset from the start.
  virtual bool SeekFile(FileHandler& file, std::int64_t offset) const = 0;
  virtual std::int64_t GetFileSize(const FileHandler& file) const = 0;
  virtual const char* GetFileType(const FileHandler& file) const = 0;
  virtual const char* GetFileName(const FileHandler& file) const = 0;

  virtual ~IFilesManager() = default;
};

class FilesManager : public IFilesManager {
 public:
  // The installed instance; without one a FilesManagerAndroid (not yet
  // initialised) is created and installed. It lives until the program ends.
  static FilesManager& GetInstance();
  // Installs an instance (the per-build main function installs a
  // Port::LooseFilesManager for a data folder); an older one is deleted.
  static void SetInstance(std::unique_ptr<FilesManager> instance);
  // The installed instance or null, without creating one.
  static FilesManager* GetInstalled();

  int ReservedQuery() override;
  bool OpenFile(FileHandler& file, const char* fullName) override;
  bool OpenFileWithType(FileHandler& file, const char* fullName, const char* preferredType, bool flag) override;
  std::int64_t GetFileSize(const FileHandler& file) const override;
  const char* GetFileType(const FileHandler& file) const override;
  const char* GetFileName(const FileHandler& file) const override;

  // Every tag file of the running build can be opened.
  bool CheckForAssetFolders();

  // The file opened with mode, else the fallback opened with the same mode,
  // else null.
  static FILE* OpenWithFallback(const char* path, const char* fallbackPath, const char* mode);
  // The same for a file whose contents can be damaged: isIntact reads the
  // opened stream and tells whether it is sound. A main file that opens but
  // is not sound is set aside for a sound fallback, and the path is noted,
  // so that the next ReplaceWithBackup of it keeps that fallback. The stream
  // returned is at its start; when neither file is sound the main file is
  // returned (the caller's own checks then report it) and noted too, so that
  // the next ReplaceWithBackup keeps it aside. A fallback read in place of a
  // missing main file is checked as well: when it is not sound it is still
  // returned, and noted, so that the next ReplaceWithBackup keeps it aside
  // instead of removing it. A path that is not a file (IsFileOrAbsent) is
  // not opened. fromFallback, when given, tells which file it is.
  static FILE* OpenWithFallback(const char* path, const char* fallbackPath, const char* mode,
                                const std::function<bool(FILE*)>& isIntact, bool* fromFallback = nullptr);
  // The same with a check that says why a file is not sound: when the main
  // file gives way to a sound fallback, damage (when given) holds why the
  // main file was found damaged; else it is left empty.
  using DamageCheck = std::function<bool(FILE*, std::string& why)>;
  static FILE* OpenWithFallback(const char* path, const char* fallbackPath, const char* mode,
                                const DamageCheck& isIntact, bool* fromFallback, std::string* damage);
  // Commits a completely written temporary file: the old backup is removed,
  // the current file becomes the backup, the temporary file becomes the
  // file. When the current file was found damaged by the checked
  // OpenWithFallback and the backup was used instead, the backup stays and
  // the damaged file is set aside as path + ".damaged" (or ".damaged2" ...)
  // before the new file takes its place; when it was found damaged with no
  // sound backup, it is renamed to path + ".damaged" (or ".damaged2" ...),
  // with a log line. A backup that the checked open found damaged is set
  // aside the same way, as backupPath + ".damaged": no damaged file is ever
  // removed by a save. On failure, error (when given) holds the reason.
  static bool ReplaceWithBackup(const char* temporaryPath, const char* path, const char* backupPath,
                                std::error_code* error = nullptr);
  // Nothing is at the path, or a regular file (or a link to one) is. Any
  // other entry (a folder, a pipe, a device) can be neither read as a
  // player's file nor replaced by a save: one line says that the path is
  // not a file, once for that path until it is free or a file again.
  static bool IsFileOrAbsent(const char* path);
  // A save may write its temporary file: the file and its backup are both
  // IsFileOrAbsent. When not, the caller writes nothing at all.
  static bool CanReplace(const char* path, const char* backupPath);
  // Nothing at all is at the path (not even a broken link).
  static bool IsAbsent(const char* path);
  // Writes size bytes to a file opened for writing, flushes and closes it
  // (in every case); false when any step failed, with the reason in error.
  static bool WriteAndClose(FILE* file, const void* bytes, std::size_t size, std::error_code& error);
  // The path exists as a regular file (directory false) or a folder (true).
  static bool PathExists(const char* path, bool directory);

  // Keep the handler's position inside the file: at or beyond the size it
  // becomes size - 1; below 0 it becomes 0.
  static void SetPosition(FileHandler& file, std::int64_t position);
  static void MovePosition(FileHandler& file, std::int64_t step);

 protected:
  // Fills name, type (cut to their limits) and size of a handler just opened.
  static void SetOpened(FileHandler& file, void* handle, const char* name, const char* type, std::int64_t size);
  // The shared run-length decoder over a reader of raw bytes (the
  // implementation's own ReadFile without the exact-count rule).
  using RawRead = std::function<std::size_t(void* destination, std::size_t count)>;
  static bool DecodeRle(const RawRead& read, void* destination, std::size_t destinationSize);
};
