#pragma once
// One fuzz target per reader of outside input. A target file names its
// reader and game with VK_FUZZ_TARGET and then defines two functions in an
// unnamed namespace:
//
//   void FuzzOne(const std::uint8_t* data, std::size_t size);  // one input
//   void FuzzSeeds(vkfuzz::Seeds& seeds);                       // its seeds
//
// Every target joins the registry, which the libFuzzer programs (fuzz_<name>,
// FuzzEntry.cpp: the target named by the program's own name), the seed
// writer and the replay of the checked-in inputs go through.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace samplepack {
struct Pack;
}

namespace vkfuzz {

using Bytes = std::vector<std::uint8_t>;

// The name of a target's reader when it has only one (Reached, below).
constexpr const char* kTheReader = "";

// The seed inputs of one target, each with a short name.
class Seeds {
 public:
  void Add(const std::string& name, Bytes bytes) { items_.emplace_back(name, std::move(bytes)); }
  void Add(const std::string& name, std::string_view text) { Add(name, Bytes(text.begin(), text.end())); }
  const std::vector<std::pair<std::string, Bytes>>& items() const { return items_; }

 private:
  std::vector<std::pair<std::string, Bytes>> items_;
};

struct Target {
  const char* name;
  int game;  // the process's game while the target runs
  void (*run)(const std::uint8_t* data, std::size_t size);
  void (*seeds)(Seeds& seeds);
};

bool Register(const Target& target);
const std::vector<Target>& Targets();
const Target* FindTarget(const std::string& name);

// Prepares the process for a target: its game, a quiet log, and a
// temporary sandbox (user data folder and HOME) that is removed at exit;
// then the target's preparation, when it has one.
void Start(const Target& target);

// What a target builds once and keeps for every input (the sample
// packages, seconds under the sanitizers on a busy machine), made before
// libFuzzer starts timing the inputs: on the first input it would count
// towards that input's time limit.
bool RegisterPreparation(const char* target, void (*prepare)());

// The sandbox's folders: the user data folder the saves, settings and key
// bindings live in (XDG_DATA_HOME), the data folder the file manager
// serves, and a scratch folder.
const std::string& SandboxFolder();
std::string UserFolder();
std::string DataFolder();
std::string ScratchFolder();

// Writes a file, making its folders; false when it cannot be written.
bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size);
bool WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
void RemoveFile(const std::string& path);

// A player's file (saves, settings, key bindings) and its ".bak" from one
// input: the first byte chooses the file alone (0), both with the same
// bytes (1) or the backup alone (2); the rest are the contents. Earlier
// ".bak" and ".tmp" files are removed.
void WritePlayerFile(const std::string& path, const std::uint8_t* data, std::size_t size);
// The same, the other way: a seed input holding contents as the file alone.
inline Bytes PlayerFileSeed(const Bytes& contents) {
  Bytes out{0};
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}

// Puts the files into the data folder and makes the installed file
// manager serve exactly them (the index is rebuilt when the set of names
// changes). Names are paths below the data folder.
// The input's file is the one named `input`, else the only file (several
// files and no `input`: the input reaches its reader some other way);
// opening it is reaching the reader. The folder holds the tag files of game data,
// without which the indexer refuses it.
void ServeFiles(const std::map<std::string, std::string_view>& files, const char* input = nullptr,
                const char* reader = kTheReader);
inline std::string_view View(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Whether an input reached its reader. A target's whole seed set reaching
// nothing means the target tests nothing (a file manager that refuses its
// folder, a file the reader looks for elsewhere), however clean its runs.
// Files handed to a reader through a path (served files, a player's files,
// a package on disk) are watched: the reader opening one counts. A reader
// handed the bytes themselves is reached when the target calls Reached().
// A target with more than one reader names each ("the map image").
void WatchInput(const std::string& path, const char* reader = kTheReader);
void Reached(const char* reader = kTheReader);
// Takes what the watched files saw so far and stops watching them: a target
// that reads its files back after the reader calls it first, so that its
// own reads do not count.
void ReaderReturned();
// The same, for what a target reads before the input: none of it counts.
void DiscardReached();
// Whether a reader was reached since the last call (then starts anew).
bool TakeReached();
// The readers the process's inputs were meant for and never reached, each
// as a line's end: "its reader", "its reader (the map image)".
std::vector<std::string> NeverReached();
// False where files cannot be watched (Windows).
bool CanWatchInputs();

// Stops the process with the text when a property of what a reader made
// does not hold, so that the fault counts in every build.
void Check(bool holds, const char* what);

// A GL context for the targets whose readers hand what they read to GL
// (textures, shader programs): made on the first call and kept for the
// process, current on the calling thread. It is the game's own: a hidden
// window of Port::CreateGameWindow (the kind VELDRAKKEN_GL picks, ES first)
// on the display the process has; tools/fuzz.sh runs the targets under a
// virtual display. Stops the process with the reason when none can be made.
void NeedGlContext();
// The entries of the texture table that hold a texture, and the GL
// textures, shaders and programs alive in the context (of the names GL
// hands out first): what an input made is released before the next input.
int LiveTextures();
int LiveGlObjects();
// An uncompressed 32-bit TGA of that size, a stand-in picture for the
// textures a reader asks for by name (an opaque grey).
Bytes SmallTga(int width, int height);

// An archive of entry names, for the targets of the unpacks: one entry a
// line of the text (at most 64), each file holding "x"; a line beginning
// with "@" is a symbolic link to ".." named by the rest of the line.
Bytes ZipOfEntryLines(std::string_view text);
// Stops the process when the sandbox holds anything but the paths expected
// and what lies below `inside` (with noLinks, or any symbolic link at all).
void CheckSandboxHoldsOnly(const std::vector<std::string>& expected, const std::string& inside, bool noLinks);

// A game's sample package, built once per process.
const samplepack::Pack& SamplePack(int game);
// One sample file of a game (its path in the package's assets), as text.
std::string SampleText(int game, const std::string& path);
// The shader programs of a game's sample package, as texts: each fragment
// shader file with the vertex shader file of its program (the one of the
// same name, else of the longest prefix of its name that names one).
struct ShaderProgramTexts {
  std::string name;  // of the fragment shader file, without ".fsh"
  std::string vertex;
  std::string fragment;
};
const std::vector<ShaderProgramTexts>& SampleShaderPrograms(int game);
// The sample files of both games whose path ends with the suffix.
void AddSampleFiles(Seeds& seeds, const std::string& suffix, std::size_t maxSize = 1 << 20);

}  // namespace vkfuzz

#define VK_FUZZ_DECLARE                                                 \
  namespace {                                                           \
  void FuzzOne(const std::uint8_t* data, std::size_t size);            \
  void FuzzSeeds(vkfuzz::Seeds& seeds);                                 \
  }

// After the definitions the preparation uses.
#define VK_FUZZ_PREPARE(name, prepare) \
  namespace {                          \
  const bool prepared_##name = vkfuzz::RegisterPreparation(#name, prepare); \
  }

#define VK_FUZZ_TARGET(name, game) \
  VK_FUZZ_DECLARE                  \
  namespace {                      \
  const bool registered_##name = vkfuzz::Register(vkfuzz::Target{#name, game, FuzzOne, FuzzSeeds}); \
  }
