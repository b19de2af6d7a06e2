#pragma once
// A mod's files as its scripts reach them: the paths of names a script
// gives, the file functions of the `mod` table (its own folder, read only,
// and its data area below the mods' data folder), `require` with its
// module cache, and the shared `mods` functions that look at other mods.
// Main thread only, with the runtime's state.
//
// Lua is C here, so an error is a longjmp that skips destructors: none of
// these functions keeps a std::string, vector or path alive while it can
// raise. The file work runs in a scope or a helper that ends first, and
// what it found reaches the stack through a protected call that only
// pushes it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

namespace Scripts {

// Largest save file and data file (bytes).
constexpr std::size_t kMaxModFileBytes = 16u << 20;
// What one mod's data folder may hold in all: bytes of its files, and its
// files and folders.
constexpr std::uint64_t kDataFolderBytes = 256ull << 20;
constexpr std::uint64_t kDataFolderEntries = 10000;
// The bounds in force (the constants above unless a test lowers them).
extern std::uint64_t dataFolderByteLimit;
extern std::uint64_t dataFolderEntryLimit;

// Whether a script-given name may stand for a file inside a mod's folder or
// data folder: IsRelativeName's rule, and on every system no NUL byte and no
// element that Windows keeps for itself (device names such as CON or com1.txt,
// names ending in a dot or a space), so that a name means the same file on
// both systems. "/" and "\" both separate elements.
bool IsModFileName(const char* name, std::size_t size);
// folder + "/" + name, with every "\" of the name turned into "/".
std::string JoinName(const std::string& folder, const char* name, std::size_t size);

// Script argument 1 as the path of a file in the mod's folder; raises
// "\"name\" is not a path inside the mod's folder" when the mod has none or
// the name breaks the rule.
std::string ModFilePath(lua_State* L, int mod);
// Script argument 1 as the path of a file in the mod's data folder (the
// mods' data folder, the id, the name); raises "\"name\" is not a file name
// inside the mod's data folder" when the name breaks the rule.
std::string ModDataPath(lua_State* L, int mod);

// What a path names when every link on the way is followed only while it
// stays inside the root (resolved with System::ResolvedPath): nothing (also
// for a link that leaves the root), a regular file, a folder or another
// kind of file (a device, a pipe).
enum class ModPathKind { kNone, kFile, kFolder, kOther };
ModPathKind KindInside(const std::string& path, const std::string& resolvedRoot);

// Push the bytes as a string, or the names as an array 1..n, inside a
// protected call of their own: LUA_OK, or the error (a memory shortage)
// on the stack top for the caller to raise once its own objects are gone.
int PushBytesProtected(lua_State* L, const std::string& bytes);
int PushListProtected(lua_State* L, const std::vector<std::string>& names);

// Puts read, exists, files, save, load, writeData, readData, deleteData
// and dataFiles into the mod table at index, as closures of the mod.
void AddModFileFunctions(lua_State* L, int table, int mod);

// require (upvalue 1 the mod's index), and mods.get, mods.has, mods.list.
int Require(lua_State* L);
int ModsGet(lua_State* L);
int ModsHas(lua_State* L);
int ModsList(lua_State* L);

}  // namespace Scripts
