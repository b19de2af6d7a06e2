// The mods' files: the name rule for file names that scripts give, the
// whole-file reader under the runtime's reads of a mod's files, and the
// file functions of the `mod` table. A mod reads its own folder and owns a
// data area below the user data folder: its save file "<id>.json" and its
// data folder "<id>/". Links are followed only while they stay inside the
// folder they were met in, and only regular files are read, so that a
// mod's folder or data folder never leads a script to a file elsewhere, or
// to a device or a pipe that never ends.
#include "Port/Scripts/Runtime/ModFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Core/JsonText.h"
#include "Port/Package/DataInstall.h"
#include "Port/Scripts/Runtime/Json.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"

namespace Scripts {

std::uint64_t dataFolderByteLimit = kDataFolderBytes;
std::uint64_t dataFolderEntryLimit = kDataFolderEntries;

namespace {

namespace fs = std::filesystem;

constexpr const char* kNotInFolder = "\"%s\" is not a path inside the mod's folder";
constexpr const char* kNotInData = "\"%s\" is not a file name inside the mod's data folder";
constexpr const char* kDataFolderFull =
    "mod.writeData: the mod's data folder is full (at most 256 MB in 10000 files and folders)";

// The parts of a name between its separators, without empty and "." parts.
std::vector<std::string> NameParts(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (end > start && name.compare(start, end - start, ".") != 0) parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool ResolvesInside(const std::string& path, const std::string& resolvedRoot) {
  if (resolvedRoot.empty()) return false;
  const std::string resolved = Port::System::ResolvedPath(path);
  return !resolved.empty() && Port::IsInside(resolved, resolvedRoot);
}

// The type of the path itself (a link is a link): not_found for a path that
// does not exist, none when it cannot be looked at.
fs::file_type LinkType(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(Port::Utf8Path(path), ec).type();
}

// The raising half of ModFilePath and ModDataPath: argument 1, checked.
const char* CheckFileName(lua_State* L, int mod, std::size_t* size) {
  const char* name = luaL_checklstring(L, 1, size);
  if (ModAt(mod).folder.empty() || !IsModFileName(name, *size)) {
    luaL_error(L, kNotInFolder, PushShownName(L, name, *size));
  }
  return name;
}

const char* CheckDataName(lua_State* L, std::size_t* size) {
  const char* name = luaL_checklstring(L, 1, size);
  if (!IsModFileName(name, *size)) luaL_error(L, kNotInData, PushShownName(L, name, *size));
  return name;
}

std::string DataFolder(int mod) { return ModDataFolder() + "/" + ModAt(mod).id; }

// Reads a regular file that lies inside the root; false for anything else.
bool ReadInside(const std::string& path, const std::string& root, std::string& text) {
  try {
    return KindInside(path, Port::System::ResolvedPath(root)) == ModPathKind::kFile && ReadFile(path, text);
  } catch (...) {
    return false;
  }
}

// The entries of a folder of the mod as mod.files gives them: hidden names
// left out, folders with "/", links that leave the mod's folder left out.
std::vector<std::string> ListModFolder(const std::string& root, const std::string& folder) {
  std::vector<std::string> names;
  try {
    const std::string resolvedRoot = Port::System::ResolvedPath(root);
    if (KindInside(folder, resolvedRoot) != ModPathKind::kFolder) return names;
    std::error_code ec;
    for (fs::directory_iterator it(Port::Utf8Path(folder), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      const std::string name = Port::PathToUtf8(it->path().filename());
      if (name.empty() || name[0] == '.') continue;
      const std::string path = folder + "/" + name;
      std::error_code typeError;
      if (it->is_symlink(typeError) && !ResolvesInside(path, resolvedRoot)) continue;
      const bool isFolder = it->is_directory(typeError);
      names.push_back(isFolder ? name + "/" : name);
    }
    std::sort(names.begin(), names.end());
  } catch (...) {
    names.clear();
  }
  return names;
}

// Every regular file below the data folder, "/" between the parts of its
// name; links to folders are not entered, links to files count when they
// stay inside.
std::vector<std::string> ListDataFiles(const std::string& root) {
  std::vector<std::string> names;
  try {
    const fs::path rootPath = Port::Utf8Path(root);
    std::string resolvedRoot;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(rootPath, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      std::error_code typeError;
      if (it->is_symlink(typeError)) {
        if (resolvedRoot.empty()) resolvedRoot = Port::System::ResolvedPath(root);
        if (!ResolvesInside(Port::PathToUtf8(it->path()), resolvedRoot)) continue;
      }
      if (!it->is_regular_file(typeError)) continue;
      const std::u8string relative = it->path().lexically_relative(rootPath).generic_u8string();
      names.emplace_back(relative.begin(), relative.end());
    }
    std::sort(names.begin(), names.end());
  } catch (...) {
  }
  return names;
}

// No link on the way from the root to the name's last part leads out of
// the root (the last part itself is replaced or removed, never gone
// through, so it may be a link).
bool NoLinkLeaves(const std::string& root, const std::vector<std::string>& parts) {
  std::string path = root;
  std::string resolvedRoot;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    path += "/" + parts[i];
    const fs::file_type type = LinkType(path);
    if (type == fs::file_type::not_found) return true;
    if (type == fs::file_type::none) return false;
    if (type == fs::file_type::symlink) {
      if (resolvedRoot.empty()) resolvedRoot = Port::System::ResolvedPath(root);
      if (!ResolvesInside(path, resolvedRoot)) return false;
    }
  }
  return true;
}

// Writes through the safe writer unless its temporary file is a link
// (which the write would go through).
bool WriteUnlinked(const std::string& path, const char* bytes, std::size_t size) {
  if (LinkType(path + ".tmp") == fs::file_type::symlink) return false;
  return WriteFileSafely(path, std::string(bytes, size));
}

struct FolderUsage {
  std::uint64_t bytes = 0;
  std::uint64_t entries = 0;
};

// What the data folder holds: its files' bytes, and its files and folders.
// Links are counted, not followed.
FolderUsage MeasureFolder(const std::string& root) {
  FolderUsage usage;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(Port::Utf8Path(root), ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    ++usage.entries;
    std::error_code sizeError;
    if (!it->is_symlink(sizeError) && it->is_regular_file(sizeError)) {
      const std::uintmax_t size = it->file_size(sizeError);
      if (!sizeError) usage.bytes += size;
    }
  }
  return usage;
}

enum class DataWrite { kWritten, kFailed, kFull };

DataWrite WriteDataFile(int mod, const char* name, std::size_t nameSize, const char* bytes, std::size_t size) {
  try {
    const std::string root = DataFolder(mod);
    const std::vector<std::string> parts = NameParts(std::string(name, nameSize));
    if (parts.empty() || !NoLinkLeaves(root, parts)) return DataWrite::kFailed;

    // The folders and the file the write adds, and the bytes it replaces.
    std::uint64_t added = 0, replaced = 0;
    std::string path = root;
    for (const std::string& part : parts) {
      path += "/" + part;
      const fs::file_type type = LinkType(path);
      if (type == fs::file_type::not_found || added > 0) {
        ++added;
      } else if (&part == &parts.back() && type == fs::file_type::regular) {
        std::error_code ec;
        const std::uintmax_t old = fs::file_size(Port::Utf8Path(path), ec);
        if (!ec) replaced = old;
      }
    }
    const FolderUsage usage = MeasureFolder(root);
    const std::uint64_t bytesAfter = usage.bytes - std::min(usage.bytes, replaced) + size;
    if ((bytesAfter > dataFolderByteLimit && bytesAfter > usage.bytes) ||
        (added > 0 && usage.entries + added > dataFolderEntryLimit)) {
      return DataWrite::kFull;
    }
    return WriteUnlinked(JoinName(root, name, nameSize), bytes, size) ? DataWrite::kWritten : DataWrite::kFailed;
  } catch (...) {
    return DataWrite::kFailed;
  }
}

bool DeleteDataFile(int mod, const char* name, std::size_t nameSize) {
  try {
    const std::string root = DataFolder(mod);
    if (!NoLinkLeaves(root, NameParts(std::string(name, nameSize)))) return false;
    std::error_code ec;
    return fs::remove(Port::Utf8Path(JoinName(root, name, nameSize)), ec) && !ec;
  } catch (...) {
    return false;
  }
}

bool WriteSaveFile(int mod, const char* text, std::size_t size) {
  try {
    return WriteUnlinked(ModDataFile(mod, ".json"), text, size);
  } catch (...) {
    return false;
  }
}

int PushBytesJob(lua_State* L) {
  const auto* bytes = static_cast<const std::string*>(lua_touserdata(L, 1));
  lua_pushlstring(L, bytes->data(), bytes->size());
  return 1;
}

int PushListJob(lua_State* L) {
  const auto* names = static_cast<const std::vector<std::string>*>(lua_touserdata(L, 1));
  lua_createtable(L, static_cast<int>(names->size()), 0);
  lua_Integer n = 0;
  for (const std::string& name : *names) {
    lua_pushlstring(L, name.data(), name.size());
    lua_rawseti(L, -2, ++n);
  }
  return 1;
}

int CallPush(lua_State* L, lua_CFunction job, const void* what) {
  lua_pushcfunction(L, job);
  lua_pushlightuserdata(L, const_cast<void*>(what));
  return lua_pcall(L, 1, 1, 0);
}

// mod.read(name) -> contents | nil, "no such file"
int ModRead(lua_State* L) {
  const int mod = UpvalueMod(L);
  std::size_t size = 0;
  const char* name = CheckFileName(L, mod, &size);
  int status = LUA_OK;
  bool found = false;
  {
    const std::string& folder = ModAt(mod).folder;
    std::string text;
    found = ReadInside(JoinName(folder, name, size), folder, text);
    if (found) status = PushBytesProtected(L, text);
  }
  if (status != LUA_OK) return lua_error(L);
  if (found) return 1;
  lua_pushnil(L);
  lua_pushliteral(L, "no such file");
  return 2;
}

// mod.exists(name) -> whether a file or folder is there
int ModExists(lua_State* L) {
  const int mod = UpvalueMod(L);
  std::size_t size = 0;
  const char* name = CheckFileName(L, mod, &size);
  bool exists = false;
  try {
    const std::string& folder = ModAt(mod).folder;
    exists = KindInside(JoinName(folder, name, size), Port::System::ResolvedPath(folder)) != ModPathKind::kNone;
  } catch (...) {
    exists = false;
  }
  lua_pushboolean(L, exists);
  return 1;
}

// mod.files([folder]) -> sorted names, folders with "/"
int ModFolderFiles(lua_State* L) {
  const int mod = UpvalueMod(L);
  const char* name = nullptr;
  std::size_t size = 0;
  if (!lua_isnoneornil(L, 1)) name = CheckFileName(L, mod, &size);
  int status = LUA_OK;
  {
    const std::string& root = ModAt(mod).folder;
    std::vector<std::string> names;
    if (!root.empty()) names = ListModFolder(root, name ? JoinName(root, name, size) : root);
    status = PushListProtected(L, names);
  }
  if (status != LUA_OK) return lua_error(L);
  return 1;
}

// mod.save(value) -> true | nil, "cannot write the save file"
int ModSave(lua_State* L) {
  const int mod = UpvalueMod(L);
  luaL_checkany(L, 1);
  lua_settop(L, 1);
  PushJsonText(L, 1, true);
  std::size_t size = 0;
  const char* text = lua_tolstring(L, 2, &size);
  if (size > kMaxModFileBytes) return luaL_error(L, "mod.save: at most 16 MB in the save file");
  if (WriteSaveFile(mod, text, size)) {
    lua_pushboolean(L, 1);
    return 1;
  }
  lua_pushnil(L);
  lua_pushliteral(L, "cannot write the save file");
  return 2;
}

// mod.load() -> the saved value | nil
int ModLoad(lua_State* L) {
  const int mod = UpvalueMod(L);
  lua_settop(L, 0);
  int status = LUA_OK;
  bool found = false;
  {
    std::string text;
    found = ReadInside(ModDataFile(mod, ".json"), ModDataFolder(), text);
    if (found) status = PushBytesProtected(L, text);
  }
  if (status != LUA_OK) return lua_error(L);
  if (!found) {
    lua_pushnil(L);
    return 1;
  }
  std::size_t size = 0;
  const char* text = lua_tolstring(L, 1, &size);
  std::size_t offset = 0;
  if (PushJsonBytes(L, text, size, offset)) return 1;
  Log(mod, std::string("mod.load: the save file is damaged: ") + kInvalidJson + std::to_string(offset), true);
  lua_pushnil(L);
  return 1;
}

// mod.writeData(name, contents) -> true | nil, "cannot write the file"
int ModWriteData(lua_State* L) {
  const int mod = UpvalueMod(L);
  std::size_t nameSize = 0;
  const char* name = CheckDataName(L, &nameSize);
  std::size_t size = 0;
  const char* bytes = luaL_checklstring(L, 2, &size);
  if (size > kMaxModFileBytes) return luaL_error(L, "mod.writeData: at most 16 MB per file");
  switch (WriteDataFile(mod, name, nameSize, bytes, size)) {
    case DataWrite::kWritten:
      lua_pushboolean(L, 1);
      return 1;
    case DataWrite::kFull:
      return luaL_error(L, "%s", kDataFolderFull);
    case DataWrite::kFailed:
      break;
  }
  lua_pushnil(L);
  lua_pushliteral(L, "cannot write the file");
  return 2;
}

// mod.readData(name) -> contents | nil
int ModReadData(lua_State* L) {
  const int mod = UpvalueMod(L);
  std::size_t size = 0;
  const char* name = CheckDataName(L, &size);
  int status = LUA_OK;
  bool found = false;
  {
    const std::string root = DataFolder(mod);
    std::string text;
    found = ReadInside(JoinName(root, name, size), root, text);
    if (found) status = PushBytesProtected(L, text);
  }
  if (status != LUA_OK) return lua_error(L);
  if (!found) lua_pushnil(L);
  return 1;
}

// mod.deleteData(name) -> whether something was removed
int ModDeleteData(lua_State* L) {
  const int mod = UpvalueMod(L);
  std::size_t size = 0;
  const char* name = CheckDataName(L, &size);
  lua_pushboolean(L, DeleteDataFile(mod, name, size));
  return 1;
}

// mod.dataFiles() -> sorted names of the data files
int ModDataFiles(lua_State* L) {
  const int mod = UpvalueMod(L);
  int status = LUA_OK;
  {
    const std::vector<std::string> names = ListDataFiles(DataFolder(mod));
    status = PushListProtected(L, names);
  }
  if (status != LUA_OK) return lua_error(L);
  return 1;
}

}  // namespace

bool IsRelativeName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.find(':') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

bool IsModFileName(const char* name, std::size_t size) {
  if (std::memchr(name, '\0', size) != nullptr) return false;
  std::string text(name, size);
  if (!IsRelativeName(text)) return false;
  std::replace(text.begin(), text.end(), '\\', '/');
  return Port::IsSafeEntryName(text);
}

std::string JoinName(const std::string& folder, const char* name, std::size_t size) {
  std::string path = folder + "/";
  path.append(name, size);
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(folder.size()), path.end(), '\\', '/');
  return path;
}

std::string ModFilePath(lua_State* L, int mod) {
  std::size_t size = 0;
  const char* name = CheckFileName(L, mod, &size);
  return JoinName(ModAt(mod).folder, name, size);
}

std::string ModDataPath(lua_State* L, int mod) {
  std::size_t size = 0;
  const char* name = CheckDataName(L, &size);
  return JoinName(DataFolder(mod), name, size);
}

ModPathKind KindInside(const std::string& path, const std::string& resolvedRoot) {
  if (!ResolvesInside(path, resolvedRoot)) return ModPathKind::kNone;
  std::error_code ec;
  const fs::file_status status = fs::status(Port::Utf8Path(path), ec);
  if (ec) return ModPathKind::kNone;
  switch (status.type()) {
    case fs::file_type::regular:
      return ModPathKind::kFile;
    case fs::file_type::directory:
      return ModPathKind::kFolder;
    case fs::file_type::none:
    case fs::file_type::not_found:
      return ModPathKind::kNone;
    default:
      return ModPathKind::kOther;
  }
}

std::string ModDataFolder() { return Port::GetUserDataPath() + "/moddata"; }

std::string ModDataFile(int mod, const char* suffix) {
  const std::string id = mod >= 0 && mod < static_cast<int>(mods.size()) ? mods[mod].id : std::string();
  return ModDataFolder() + "/" + id + suffix;
}

bool ReadFile(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::string contents;
  const bool read = JsonText::ReadAll(file, contents);
  std::fclose(file);
  if (!read) return false;
  text = std::move(contents);
  return true;
}

int PushBytesProtected(lua_State* L, const std::string& bytes) { return CallPush(L, PushBytesJob, &bytes); }

int PushListProtected(lua_State* L, const std::vector<std::string>& names) {
  return CallPush(L, PushListJob, &names);
}

void AddModFileFunctions(lua_State* L, int table, int mod) {
  static const luaL_Reg kFunctions[] = {{"read", ModRead},           {"exists", ModExists},
                                        {"files", ModFolderFiles},   {"save", ModSave},
                                        {"load", ModLoad},           {"writeData", ModWriteData},
                                        {"readData", ModReadData},   {"deleteData", ModDeleteData},
                                        {"dataFiles", ModDataFiles}, {nullptr, nullptr}};
  table = lua_absindex(L, table);
  for (const luaL_Reg* entry = kFunctions; entry->name; ++entry) {
    PushModClosure(L, entry->func, mod);
    lua_setfield(L, table, entry->name);
  }
}

}  // namespace Scripts
