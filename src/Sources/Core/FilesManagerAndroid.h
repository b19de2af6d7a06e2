#pragma once
// The file manager over the game's Android package (a zip), for runs
// started on a package instead of a data folder. Entries are found by their
// file name alone, whatever folder of the package holds them (the first in
// the archive's directory wins).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Core/FilesManager.h"

struct zip;

class FilesManagerAndroid : public FilesManager {
 public:
  FilesManagerAndroid() = default;
  ~FilesManagerAndroid() override;

  bool Init(const char* packagePath) override;
  bool OpenFileOfType(FileHandler& file, const char* name, const char* type, bool flag) override;
  void CloseFile(FileHandler& file) override;
  bool ReadFile(FileHandler& file, void* destination, std::size_t count) const override;
  bool ReadRleFile(FileHandler& file, void* destination, std::size_t destinationSize) const override;
  void SkipBytes(FileHandler& file, int count) const override;
  bool SeekFile(FileHandler& file, std::int64_t offset) const override;

  const std::string& GetPackagePath() const { return packagePath_; }

 private:
  // What the archive's directory says of an entry, read once by Init.
  struct EntryInfo {
    std::uint64_t index = 0;
    std::int64_t size = -1;  // uncompressed; -1 when the entry cannot be examined
    bool deflated = false;   // deflated and not encrypted: inflated here
  };
  // Names are looked up as views, without making a string per open.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };

  std::size_t ReadSome(FileHandler& file, void* destination, std::size_t count) const;
  bool OpenStream(void* entry) const;
  void CloseArchive();

  std::string packagePath_;
  struct zip* archive_ = nullptr;
  // File name (the part after the last "/") -> first entry of that name.
  std::unordered_map<std::string, EntryInfo, NameHash, std::equal_to<>> entries_;
};
