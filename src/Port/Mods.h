#pragma once
// What the file manager uses of the mod manager.

#include <string>
#include <unordered_map>

namespace Port {

// The loose data files by base name with type ("grass.tga") -> full path.
using FileIndex = std::unordered_map<std::string, std::string>;

// Points every file name that an enabled mod supplies at the mod's file
// (the mod lower in the load order wins) and adds names the game lacks.
// Called by the loose file manager's indexing, after the data folder.
void BuildModFileOverrides(FileIndex& index);

}  // namespace Port
