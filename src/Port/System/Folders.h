#pragma once
// Folders opened once for listing them and reading the files in them, with
// the Linux forms in SystemLinux.cpp and the Windows ones in
// SystemWindows.cpp.

#include <string>
#include <vector>

namespace Port::System {

// One entry of a folder: its name (UTF-8) and what it is, links followed (a
// link that leads nowhere is Other).
enum class EntryKind { File, Folder, Other };
struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::Other;
};
// A folder opened once for listing it and reading the files and folders in
// it by name, so each of those is found from the folder, not from the
// root again. Linux: the folder's open listing (opendir, and openat,
// fdopendir, fstatat from its descriptor); Windows: its path, with the path
// functions.
class OpenFolder {
 public:
  OpenFolder() = default;
  explicit OpenFolder(const std::string& path);
  ~OpenFolder();
  OpenFolder(OpenFolder&& other) noexcept;
  OpenFolder& operator=(OpenFolder&& other) noexcept;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  bool IsOpen() const;
  // The folder of that name in this one (links followed); closed when
  // there is none.
  OpenFolder Sub(const std::string& name) const;
  // Appends the entries ("." and ".." not among them) in the system's
  // order; false when the folder cannot be listed. Linux takes the entry's
  // own type where the file system gives it, else asks fstatat.
  bool List(std::vector<FolderEntry>& out) const;
  // Appends the whole content of the file of that name (one open, reads of
  // 16 KiB); false when it cannot be opened or a read fails. Only for a
  // name the listing called a file: a pipe would wait for a writer.
  bool ReadFile(const std::string& name, std::string& text) const;

 private:
#ifdef _WIN32
  std::string path_;
  bool open_ = false;
#else
  void* dir_ = nullptr;  // the DIR of opendir
#endif
};

}  // namespace Port::System
