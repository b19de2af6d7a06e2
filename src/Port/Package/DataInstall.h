#pragma once
// Unpacking a checked package into a game's data folder through a staging
// folder, and the folder operations around it: where the data goes, the
// setup's temporary folder, and removal of folder trees.

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

struct SDL_IOStream;

namespace Port {

struct ApkCandidate;

// Unpacks the files under "assets/" into folder; 0 success, 1 failure. The
// first file that cannot be written ends the unpack with one line that
// names it and says why; what was written stays for the caller to remove.
int ExtractAssets(const char* apk, const std::string& folder);

// Opens an unpacked file for writing ("wb"). Tests hand in a stream that
// fails as a full disk does; null restores SDL's file stream.
using OutputOpener = SDL_IOStream* (*)(const char* path);
void SetOutputOpenerForTests(OutputOpener opener);

// Staged install into destination (see StagingPath); the lock, when given,
// is held while the staging folder is removed and during the swap.
// 0 success, 1 failure (with its message on the error stream); a failed
// install leaves no staging folder behind.
int InstallGameData(const std::string& apk, const std::string& destination, int game, std::mutex* lock = nullptr);
// The same for a checked package (its APK path, the bundle's copy if any).
int InstallGameData(const ApkCandidate& package, const std::string& destination, int game);

// True when an install may move destination aside and delete it: it does
// not exist, or it is an empty folder, or a folder that holds game data
// (common.tag or a game's tag file).
bool IsReplaceableDataFolder(const std::string& destination);

// Removes a tree without following links, down to 64 levels, with retries.
bool RemoveTree(const std::filesystem::path& path, std::error_code& error, int depth = 0);
void RemoveFolder(const std::string& folder);
void RenameWithRetries(const std::string& from, const std::string& to, std::error_code& error);

std::string StagingPath(const std::string& destination);
// A destination as the install uses it: absolute, without "." and ".."
// parts and without a trailing separator ("out/" and "out/." are "out").
std::string NormalizeFolderPath(const std::string& folder);
// The folder next to the program when it is writable and holds nothing but
// game data, else the saves folder's "data".
std::string ChooseDataFolder(int game);
// A fresh "veldrakken-setup-..." path in the system's temporary folder; not created.
std::string MakeTempFolderPath();
std::string MakeSetupTempFolder();

// True when an archive entry name (below "assets/") may be written: no
// absolute or drive path, no ".." part, no backslash or colon, and no part
// that Windows reserves (device names, names ending in a dot or a space).
bool IsSafeEntryName(const std::string& relative);
// True when the name (below "assets/") is one of the Android SDK files
// that are left out of an unpack.
bool IsSkippedAsset(const std::string& relative);

// A UTF-8 string as a file-system path, and a path as UTF-8 text.
std::filesystem::path Utf8Path(const std::string& utf8);
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace Port
