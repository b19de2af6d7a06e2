#pragma once
// The file manager over an unpacked data folder: an index of every file by
// its base name with type ("grass.tga"), into which the mod manager merges
// the files that mods supply; names the index lacks may still come from a
// mod's glTF model.

#include <string>
#include <unordered_set>

#include "Core/FilesManager.h"
#include "Port/Mods/Mods.h"

namespace Port {

// The order of the index build: bytes as unsigned values, "/" below every
// other byte; a prefix sorts before the longer path.
bool ComparePaths(const std::string& a, const std::string& b);

class LooseFilesManager : public FilesManager {
 public:
  LooseFilesManager() = default;
  ~LooseFilesManager() override = default;

  bool Init(const char* folder) override;
  bool OpenFileOfType(FileHandler& file, const char* name, const char* type, bool flag) override;
  void CloseFile(FileHandler& file) override;
  bool ReadFile(FileHandler& file, void* destination, std::size_t count) const override;
  bool ReadRleFile(FileHandler& file, void* destination, std::size_t destinationSize) const override;
  void SkipBytes(FileHandler& file, int count) const override;
  bool SeekFile(FileHandler& file, std::int64_t offset) const override;

  // The full path that serves a base name with type; empty when none.
  std::string LookupPath(const std::string& nameWithType) const;
  // The folder text as given to Init.
  const std::string& GetFolder() const { return folder_; }
  const FileIndex& GetIndex() const { return index_; }

 private:
  // Whether an enabled mod's glTF model answers this name before the
  // data's own file of it: the model, its texture and its animations.
  bool ModModelAnswers(const std::string& name, const std::string& type) const;

  std::string folder_;
  FileIndex index_;
  std::unordered_set<std::string> modModels_;  // models that mods bring as .glb or .gltf
};

}  // namespace Port
