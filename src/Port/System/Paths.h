#pragma once
// Console, program and user folders, file tests, folder listing and
// opening paths with the system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Port {

void AttachConsole();

// The program's folder, ending with a separator ("./" when unknown).
std::string GetBasePath();
// The build's user data folder (created when missing), without a trailing separator.
std::string GetPrefPath();
void SetUserDataPath(const std::string& path);
const std::string& GetUserDataPath();

// Whether a file can be made in the folder (a probe is written and
// removed); when not, why holds the reason in words.
bool CanWriteInFolder(const std::string& folder, std::string& why);
// Why the saves cannot be written this run, said once at start and noted
// here for the menus' notice; empty when they can.
void SetSavesProblem(const std::string& why);
const std::string& SavesProblem();

bool IsDirectory(const std::string& path);
bool IsFile(const std::string& path);
bool EnsureDirectory(const std::string& path);
// Reads the file named by the path of that length (UTF-8) as raw bytes into
// out, replacing what it held; false, and out untouched, when it cannot be
// opened or read (or the path holds a NUL byte). An empty file gives true
// and no bytes.
bool ReadFileBytes(const char* path, std::size_t length, std::vector<std::uint8_t>& out);

// Appends the relative paths ("/"-separated) of every file below root, down
// to 32 levels, entering no folder twice; true when the root itself could be
// listed. Links are followed while they lead to somewhere inside root (not
// round in a loop); a link that leads out of it, to a file or a folder, is
// passed over. With stopAtError the first folder that cannot be listed ends
// the listing (false); the files found before it stay in out.
bool ScanFolder(const std::string& root, std::vector<std::string>& out, bool stopAtError = false);

// True when resolved (a path with its links resolved, System::ResolvedPath)
// is the folder (resolved the same way) or lies below it.
bool IsInside(const std::string& resolved, const std::string& folder);

struct FolderScan {
  std::string root;      // ends with a separator
  std::string relative;  // empty or ending with "/"
  std::vector<std::string>* out = nullptr;
  std::vector<std::string> subfolders;
  std::string resolvedRoot;  // root with its links resolved (System::ResolvedPath)
};

// The path with every "/" turned into a backslash, as Windows takes it.
std::string WindowsPath(const std::string& path);
// The path in the system's own form, as its opener takes it and as the
// program shows and logs paths: WindowsPath on Windows, unchanged elsewhere
// ("/" is the separator there). The program joins names with "/" on every
// system, and Windows hands out its folders with backslashes, so a path is
// turned into this form wherever a player reads it.
std::string NativePath(const std::string& path);
// Opens a file or folder with the system's viewer.
bool OpenPath(const std::string& path);
bool OpenUrl(const char* url);
// "windows" in the Windows build, "linux" in the Linux one.
const char* GetPlatformName();

// Tests point the program folder somewhere else; empty restores SDL's.
void SetBasePathOverride(const std::string& path);

}  // namespace Port
