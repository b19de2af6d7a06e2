// The file override table: the files of the switched-on mods merged into
// the loose file manager's index by file name, a mod lower in the load
// order winning, with the per-mod counts the Mods window shows.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Port/Mods/ModText.h"
#include "Port/Mods/Mods.h"
#include "Port/System/Paths.h"

namespace Port {

namespace {

constexpr std::size_t kShadowedNamesShown = 8;

// The extension of a file name from its last dot; none for a name that
// only begins with one.
std::string ExtensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

// Files of a mod that are no replacements: its description, read-me files,
// the unpack marker, its scripts and its content definitions.
bool IsModOwnFile(const std::string& relative, const std::string& name) {
  if (name == "mod.json" || name == "README.txt" || name == "README.md" || name == ".unpacked") return true;
  const std::string extension = ExtensionOf(name);
  if (extension == ".json" && relative.compare(0, 8, "content/") == 0) return true;
  return ModText::LowerAscii(extension) == ".lua";
}

// What the last build of the table found for each mod, by the folder its
// files are read from, for the records of the scans that come before the
// next build.
struct TableFindings {
  bool enabled = false;
  int fileCount = 0;
  int gameFileCount = 0;
  std::vector<std::string> shadowedFiles;
  std::vector<std::string> fileProblems;
};

std::unordered_map<std::string, TableFindings>& LastTable() {
  static std::unordered_map<std::string, TableFindings> table;
  return table;
}

// A file name the game never asks for because of its letter case: a glTF
// model's extension in capitals, or the name of one of the game's own
// files spelled otherwise. The sentence, or "" for a name that is fine.
std::string CaseProblem(const std::string& relative, const std::string& name,
                        const std::unordered_map<std::string, std::string>& gameFilesByLowerName) {
  const std::string lower = ModText::LowerAscii(name);
  const std::string extension = ExtensionOf(name), lowerExtension = ModText::LowerAscii(extension);
  if ((lowerExtension == ".glb" || lowerExtension == ".gltf") && extension != lowerExtension) {
    return relative + ": a glTF model is read only with the extension " + lowerExtension +
           " in small letters (rename it " + name.substr(0, name.size() - extension.size()) + lowerExtension + ")";
  }
  auto game = gameFilesByLowerName.find(lower);
  if (game != gameFilesByLowerName.end() && game->second != name)
    return relative + ": the game's file is " + game->second + ", and names count their letter case (rename it)";
  return "";
}

}  // namespace

void BuildModFileOverrides(FileIndex& index) {
  if (!ModsScanned()) ScanMods();

  std::unordered_set<std::string> gameFiles;
  std::unordered_map<std::string, std::string> gameFilesByLowerName;
  gameFiles.reserve(index.size());
  gameFilesByLowerName.reserve(index.size());
  for (const auto& entry : index) {
    gameFiles.insert(entry.first);
    gameFilesByLowerName.emplace(ModText::LowerAscii(entry.first), entry.first);
  }
  std::unordered_map<std::string, std::size_t> owners;

  std::vector<ModRecord>& mods = LoadedMods();
  for (std::size_t i = 0; i < mods.size(); ++i) {
    ModRecord& mod = mods[i];
    mod.fileCount = 0;
    mod.gameFileCount = 0;
    mod.shadowedFiles.clear();
    mod.fileProblems.clear();
    if (!mod.enabled || mod.Unread()) continue;

    // The folder listing enters no folder twice and follows a link only
    // while it stays inside the mod's folder, so a link back up the tree
    // or to the root of the disk adds nothing. A folder that cannot be
    // listed ends the mod's walk: the files found before it count.
    std::vector<std::string> files;
    ScanFolder(mod.path, files, true);
    std::string root = mod.path;
    if (!root.empty() && root.back() != '/' && root.back() != '\\') root += '/';

    for (const std::string& relative : files) {
      const std::size_t slash = relative.rfind('/');
      const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
      if (IsModOwnFile(relative, name)) continue;
      ++mod.fileCount;
      auto owner = owners.find(name);
      if (owner != owners.end() && owner->second < i) mods[owner->second].shadowedFiles.push_back(name);
      if (gameFiles.count(name) != 0) {
        ++mod.gameFileCount;
      } else if (std::string problem = CaseProblem(relative, name, gameFilesByLowerName); !problem.empty()) {
        mod.fileProblems.push_back(std::move(problem));
      }
      index[name] = root + relative;
      owners[name] = i;
    }
    std::fprintf(stderr, "mods: %s (%s): %d files, %d replace game files\n", mod.folder.c_str(), mod.name.c_str(),
                 mod.fileCount, mod.gameFileCount);
    for (const std::string& problem : mod.fileProblems)
      std::fprintf(stderr, "mods: %s: %s\n", mod.folder.c_str(), problem.c_str());
  }

  for (const ModRecord& mod : mods) {
    if (mod.shadowedFiles.empty()) continue;
    std::fprintf(stderr, "mods: %s: a mod lower in the list replaces %zu of its files: %s%s\n", mod.folder.c_str(),
                 mod.shadowedFiles.size(), ModText::JoinNames(mod.shadowedFiles, kShadowedNamesShown).c_str(),
                 mod.shadowedFiles.size() > kShadowedNamesShown ? " ..." : "");
  }

  std::unordered_map<std::string, TableFindings>& last = LastTable();
  last.clear();
  for (const ModRecord& mod : mods) {
    if (mod.Unread()) continue;
    last[mod.path] = {mod.enabled, mod.fileCount, mod.gameFileCount, mod.shadowedFiles, mod.fileProblems};
  }
}

void RestoreModFileCounts(std::vector<ModRecord>& mods) {
  const std::unordered_map<std::string, TableFindings>& last = LastTable();
  for (ModRecord& mod : mods) {
    auto found = last.find(mod.path);
    if (found == last.end() || found->second.enabled != mod.enabled) continue;
    mod.fileCount = found->second.fileCount;
    mod.gameFileCount = found->second.gameFileCount;
    mod.shadowedFiles = found->second.shadowedFiles;
    mod.fileProblems = found->second.fileProblems;
  }
}

}  // namespace Port
