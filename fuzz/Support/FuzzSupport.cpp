/*
 * Carries the shared machinery of the fuzz targets: their registry, a temporary sandbox, the files
 * handed to readers, the record of which readers were reached, and sample inputs. Targets register
 * during static initialisation; Start then empties the sandbox and runs the target's preparation.
 * For each input a target writes or serves files, which are watched until TakeReached settles
 * whether the reader opened them. The sandbox path, served names and reached sets are process-wide
 * and have no locks, so calls belong on one thread.
 */
#include "FuzzTarget.h"

#ifdef __linux__
#include <dlfcn.h>
#include <link.h>
#include <sys/inotify.h>
#endif
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "Core/TextureManager.h"
#include "Port/App/GameTable.h"
#include "Port/App/GameWindow.h"
#include "Port/Package/LooseFilesManager.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"
#include "SamplePack.h"
#include "Zip.h"

namespace vkfuzz {

namespace {

// A local static is built on first use. Registrations run from static initialisers of other source
// files, whose order is not fixed, so a plain global could be used before it exists.
std::vector<Target>& Registry() {
  static std::vector<Target> targets;
  return targets;
}

// Empty until the first Start; the folder functions below build their paths from it.
std::string g_sandbox;
// The data folder's files ServeFiles wrote last.
std::set<std::string> g_served;

// The check for an empty path and the final clear make a second call do nothing.
void RemoveSandbox() {
  if (g_sandbox.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(g_sandbox, ignored);
  g_sandbox.clear();
}

// The readers inputs were meant for, those reached by the current input,
// and those any input reached.
std::set<std::string> g_declared, g_reachedNow, g_reachedEver;
#ifdef __linux__
// Opened by the first WatchInput and then kept for the process; -1 means nothing was ever watched.
int g_watcher = -1;
std::map<int, std::string> g_watches;  // watch -> reader

// Reads the pending events of the watched files: an open or a read of one
// is the reader at work.
void DrainWatches() {
  if (g_watcher < 0) return;
  // Aligned so that the events can be read in place.
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(g_watcher, buffer, sizeof buffer);
    // The descriptor does not block, so an empty queue makes read fail and ends the loop.
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      auto it = g_watches.find(event->wd);
      // Events of a watch no longer in the map, and the notice that a watch was removed, count for
      // nothing.
      if ((event->mask & (IN_OPEN | IN_ACCESS)) && it != g_watches.end()) g_reachedNow.insert(it->second);
      // Events differ in length: a 16-byte header, then len bytes of name. With len 0 the next
      // event is 16 bytes on, with len 16 it is 32.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}
#endif

}  // namespace

// The reader is declared before the watch is made, so it counts as meant even if no watch can be
// added. The file has to exist by then, as inotify cannot watch a missing path.
void WatchInput(const std::string& path, const char* reader) {
  g_declared.insert(reader);
#ifdef __linux__
  if (g_watcher < 0) g_watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (g_watcher < 0) {
    std::perror("fuzz: cannot watch the input files");
    std::abort();
  }
  DrainWatches();  // the target writing its files is not the reader
  const int wd = inotify_add_watch(g_watcher, path.c_str(), IN_OPEN | IN_ACCESS);
  // Watching the same file twice gives the same number back, so the later reader's name replaces
  // the earlier one.
  if (wd >= 0) g_watches[wd] = reader;
#else
  (void)path;
#endif
}

// Needs no watcher and so works on every platform. A reader known only through this call is
// declared at the moment it is reached.
void Reached(const char* reader) {
  g_declared.insert(reader);
  g_reachedNow.insert(reader);
}

void ReaderReturned() {
#ifdef __linux__
  // Has to come before the map is cleared, while the events can still be matched to their readers.
  DrainWatches();
  for (const auto& [wd, reader] : g_watches) inotify_rm_watch(g_watcher, wd);
  g_watches.clear();
  // Removing a watch queues a further event. With the map now empty this drain throws leftovers
  // away, so that none is credited to a later input.
  DrainWatches();
#endif
}

// Collecting first matters: reads still waiting in the queue would otherwise show up in the next
// input's result.
void DiscardReached() {
  ReaderReturned();
  g_reachedNow.clear();
}

bool TakeReached() {
  ReaderReturned();
  const bool reached = !g_reachedNow.empty();
  // Merged before the current set is cleared; NeverReached compares the declared readers with this
  // lasting set.
  g_reachedEver.insert(g_reachedNow.begin(), g_reachedNow.end());
  g_reachedNow.clear();
  return reached;
}

std::vector<std::string> NeverReached() {
  // Settles the last input first, so that its reader is not reported by mistake.
  TakeReached();
  std::vector<std::string> never;
  for (const std::string& reader : g_declared)
    if (!g_reachedEver.count(reader)) never.push_back(reader.empty() ? "its reader" : "its reader (" + reader + ")");
  return never;
}

bool CanWatchInputs() {
#ifdef __linux__
  return true;
#else
  return false;
#endif
}

// Returns true only so that a namespace-scope constant can be initialised with it, which is how
// VK_FUZZ_TARGET runs it.
bool Register(const Target& target) {
  Registry().push_back(target);
  return true;
}

namespace {
// Kept by name and apart from the targets, so that a preparation may register before or after its
// target. A second one for the same name replaces the first.
std::map<std::string, void (*)()>& Preparations() {
  static std::map<std::string, void (*)()> preparations;
  return preparations;
}
}  // namespace

bool RegisterPreparation(const char* target, void (*prepare)()) {
  Preparations()[target] = prepare;
  return true;
}

const std::vector<Target>& Targets() { return Registry(); }

// The pointer leads into the registry's vector and holds until another Register makes it grow.
const Target* FindTarget(const std::string& name) {
  for (const Target& t : Registry())
    if (name == t.name) return &t;
  return nullptr;
}

// mkdtemp: the pattern's trailing XXXXXX become the new folder's name.
static bool MakeTemporaryFolder(char* pattern) {
#ifdef _WIN32
  // Counts the closing zero, which travels into the name and back into the pattern.
  const std::size_t size = std::strlen(pattern) + 1;
  // Another process can take the name between its choice and the folder's creation;
  // create_directory then returns false and a new name is tried.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(pattern, size);
    if (_mktemp_s(name.data(), size) != 0) return false;
    std::error_code ec;
    if (std::filesystem::create_directory(std::filesystem::u8path(name.c_str()), ec)) {
      std::memcpy(pattern, name.data(), size);
      return true;
    }
  }
  return false;
#else
  return mkdtemp(pattern) != nullptr;
#endif
}

// May run again in one process: the sandbox is made once, but its folders are emptied each time.
// The preparation comes last, so it finds the game, the environment and the empty folders in
// place.
void Start(const Target& target) {
  Port::SetCurrentGame(target.game);
  // Only faults are of interest, and the readers' log lines would cost
  // most of the time of each input.
  if (!std::getenv("VELDRAKKEN_LOG_LEVEL")) Port::System::SetEnvironmentValue("VELDRAKKEN_LOG_LEVEL", "7");
  if (g_sandbox.empty()) {
#ifdef _WIN32
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "veldrakken-fuzz-XXXXXX").generic_string();
#else
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/veldrakken-fuzz-XXXXXX";
#endif
    // The folder's name is written over the pattern, so it needs a writable buffer with a closing
    // zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!MakeTemporaryFolder(buffer.data())) {
      std::perror("fuzz: cannot make the sandbox folder");
      std::abort();
    }
    g_sandbox = buffer.data();
    // Inside the branch, so a repeated Start does not register it again.
    std::atexit(RemoveSandbox);
  }
  // Empty, whatever a target run before in this process left there (the
  // kept inputs' replay runs every target's inputs in one process).
  std::error_code ignored;
  for (const std::string& folder : {UserFolder(), DataFolder(), ScratchFolder(), g_sandbox + "/home"}) {
    std::filesystem::remove_all(folder, ignored);
    // Unlike the removal, this form throws on failure, so a target does not run without its
    // folders.
    std::filesystem::create_directories(folder);
  }
  // The data folder was just emptied. Forgetting the old names makes the next ServeFiles that has
  // files build a new index.
  g_served.clear();
  Port::System::SetEnvironmentValue("XDG_DATA_HOME", UserFolder().c_str());
  Port::System::SetEnvironmentValue("HOME", (g_sandbox + "/home").c_str());
  Port::SetUserDataPath(UserFolder());
  if (const auto found = Preparations().find(target.name); found != Preparations().end()) found->second();
}

// A first byte of 4 gives mode 1, so the remaining bytes go into both files. An empty input leaves
// no file at all, and a lone mode byte makes empty files.
void WritePlayerFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  RemoveFile(path);
  RemoveFile(path + ".bak");
  RemoveFile(path + ".tmp");
  if (size == 0) return;
  const int mode = data[0] % 3;
  ++data;
  --size;
  if (mode != 2) WriteFile(path, data, size);
  if (mode != 0) WriteFile(path + ".bak", data, size);
  // Watched only after both writes, so that the target's own opening of the files does not count
  // as the reader's.
  if (mode != 2) WatchInput(path);
  if (mode != 0) WatchInput(path + ".bak");
}

const std::string& SandboxFolder() { return g_sandbox; }
std::string UserFolder() { return g_sandbox + "/user"; }
std::string DataFolder() { return g_sandbox + "/data"; }
std::string ScratchFolder() { return g_sandbox + "/scratch"; }

bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  // The file is closed even after a short write, and the result of fclose counts, since buffered
  // bytes may only fail to reach the disk there.
  return std::fclose(f) == 0 && ok;
}

bool WriteFile(const std::string& path, const Bytes& bytes) { return WriteFile(path, bytes.data(), bytes.size()); }

// A missing file and an empty one both give an empty result.
Bytes ReadFile(const std::string& path) {
  Bytes out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  std::uint8_t buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

void RemoveFile(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// Contents are written on every call, but the index is rebuilt only for a new set of names. New
// bytes for a.txt keep the installed manager; adding b.txt replaces it.
void ServeFiles(const std::map<std::string, std::string_view>& files, const char* input, const char* reader) {
  std::set<std::string> names;
  for (const auto& [name, contents] : files) {
    names.insert(name);
    if (!WriteFile(DataFolder() + "/" + name, reinterpret_cast<const std::uint8_t*>(contents.data()),
                   contents.size())) {
      std::fprintf(stderr, "fuzz: cannot write %s\n", name.c_str());
      std::abort();
    }
  }
  const std::string inputName = input ? input : files.size() == 1 ? files.begin()->first : "";
  if (input) Check(names.count(inputName) != 0, "ServeFiles names an input file it does not serve");
  if (names != g_served || !FilesManager::GetInstalled()) {
    // Files of the previous set go before Init runs, so that the new index does not list them.
    for (const std::string& old : g_served)
      if (!names.count(old)) RemoveFile(DataFolder() + "/" + old);
    g_served = names;
    // The indexer takes a folder for game data by its tag files.
    std::vector<std::string> tags = {"common.tag", "common_android.tag"};
    for (int game : {0, 1}) {
      const std::string tag = Port::GetGameInfo(game).tagFileName;
      tags.push_back(tag);
      // From "x.tag" this makes "x_android.tag".
      tags.push_back(tag.substr(0, tag.rfind('.')) + "_android.tag");
    }
    for (const std::string& tag : tags) {
      const std::string path = DataFolder() + "/" + tag;
      // Written only where missing, so a served file with a tag's name keeps its own contents.
      if (!Port::IsFile(path) && !WriteFile(path, reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size())) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
      }
    }
    auto manager = std::make_unique<Port::LooseFilesManager>();
    Check(manager->Init(DataFolder().c_str()), "the file manager refuses the served folder");
    FilesManager::SetInstance(std::move(manager));
  }
  // Comes last, so that neither the writes above nor the indexer's reads count as reaching the
  // reader.
  if (!inputName.empty()) WatchInput(DataFolder() + "/" + inputName, reader);
}

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

// The variables are set before SDL and the driver start, as the driver reads them while loading.
// The window and context are never destroyed here.
void NeedGlContext() {
  static bool made = false;
  if (made) return;
  // Mesa's shader cache would write every program an input makes into the
  // sandbox's home folder. Its software renderer draws on the calling
  // thread, as in the tests: rasterizer threads alive at exit can crash
  // LeakSanitizer's tracer.
  Port::System::SetEnvironmentValue("MESA_SHADER_CACHE_DISABLE", "true");
  Port::System::SetEnvironmentValue("MESA_GLSL_CACHE_DISABLE", "true");
  // A thread count already in the environment wins.
  if (!std::getenv("LP_NUM_THREADS")) Port::System::SetEnvironmentValue("LP_NUM_THREADS", "0");
  if (!SDL_Init(SDL_INIT_VIDEO)) {
    std::fprintf(stderr, "fuzz: no GL context for the target: no display (%s)\n", SDL_GetError());
    std::abort();
  }
  SDL_GLContext context = nullptr;
  SDL_Window* window =
      Port::CreateGameWindow("fuzz", 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN, &context);
  if (!window) {
    std::fprintf(stderr, "fuzz: no GL context for the target: %s\n", SDL_GetError());
    std::abort();
  }
#ifdef __linux__
  // Mesa keeps a few allocations until the process ends; the loaded driver
  // stays mapped, so that LeakSanitizer's suppressions still name it.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        // RTLD_NOLOAD only takes hold of a driver that is already loaded, and RTLD_NODELETE keeps
        // it mapped after SDL closes it.
        if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
#endif
  made = true;
}

int LiveTextures() {
  int live = 0;
  // An entry with a name but no texture counts too, so the result can exceed the number of GL
  // textures.
  for (const TextureRecord& entry : TextureManager::GetInstance()->textures)
    if (!entry.name.empty() || entry.texture) ++live;
  return live;
}

int LiveGlObjects() {
  // The names GL would hand out next, then the names just below them (an
  // object an input left behind holds one of the names it was given) and,
  // where GL gives freed names again, all of the names below.
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glDeleteTextures(1, &texture);
  const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
  glDeleteShader(shader);
  int live = 0;
  // With 600 as the next name this tests 88 to 663, with 5 it tests 1 to 68. Name 0 is never an
  // object.
  for (GLuint name = texture > 512 ? texture - 512 : 1; name < texture + 64; ++name)
    live += glIsTexture(name) == GL_TRUE;
  // Shaders and programs share one range of names, so a single probe serves both.
  for (GLuint name = shader > 512 ? shader - 512 : 1; name < shader + 64; ++name)
    live += (glIsShader(name) == GL_TRUE) + (glIsProgram(name) == GL_TRUE);
  return live;
}

Bytes SmallTga(int width, int height) {
  Bytes tga(18, 0);
  tga[2] = 2;  // uncompressed true colour
  // Sizes are stored low byte first: a width of 300 becomes 44 and 1. Each side has to fit in 16
  // bits.
  tga[12] = static_cast<std::uint8_t>(width);
  tga[13] = static_cast<std::uint8_t>(width >> 8);
  tga[14] = static_cast<std::uint8_t>(height);
  tga[15] = static_cast<std::uint8_t>(height >> 8);
  tga[16] = 32;
  tga[17] = 8;  // eight alpha bits, rows bottom first
  // Four bytes a pixel, so a 2 by 2 picture has 34 bytes with its header.
  for (int i = 0; i < width * height; ++i) tga.insert(tga.end(), {128, 128, 128, 255});
  return tga;
}

Bytes ZipOfEntryLines(std::string_view text) {
  // Static because the entries hold pointers to these contents.
  static const Bytes kContents{'x'};
  static const Bytes kLinkTarget{'.', '.'};
  std::vector<std::string> names;
  while (!text.empty() && names.size() < 64) {
    std::size_t end = text.find('\n');
    names.emplace_back(text.substr(0, end));
    // A final line break adds no entry, but an empty line between others gives one with an empty
    // name.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  std::vector<samplepack::ZipEntry> entries;
  for (const std::string& name : names) {
    // 0120777 is the Unix mode of a symbolic link; the link's target is stored as the entry's
    // contents.
    if (!name.empty() && name[0] == '@') entries.push_back({name.substr(1), &kLinkTarget, false, 0120777});
    else entries.push_back({name, &kContents, false});
  }
  return samplepack::MakeZip(entries);
}

void CheckSandboxHoldsOnly(const std::vector<std::string>& expected, const std::string& inside, bool noLinks) {
  namespace fs = std::filesystem;
  const fs::path sandbox = SandboxFolder();
  // These allow the folders themselves, not what lies in them. The scratch folder is not among
  // them, so a caller has to list it, and likewise the folder `inside`.
  std::set<fs::path> allowed{sandbox / "user", sandbox / "data", sandbox / "home"};
  for (const std::string& path : expected) allowed.insert(path);
  // The closing slash keeps a neighbour such as "out2" from passing as part of "out".
  const std::string below = fs::path(inside).generic_string() + "/";
  std::error_code ignored;
  // The walk does not enter linked folders, and an error ends it instead of throwing.
  for (auto it = fs::recursive_directory_iterator(sandbox, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    const fs::path& p = it->path();
    if (noLinks && it->is_symlink(ignored)) {
      std::fprintf(stderr, "fuzz: the unpack made the link %s\n", p.string().c_str());
      std::abort();
    }
    if (allowed.count(p) || p.generic_string().rfind(below, 0) == 0) continue;
    std::fprintf(stderr, "fuzz: the unpack wrote %s outside its folder\n", p.string().c_str());
    std::abort();
  }
}

// Later insertions do not move a map's elements, so the reference stays good for the whole
// process.
const samplepack::Pack& SamplePack(int game) {
  static std::map<int, samplepack::Pack> packs;
  auto it = packs.find(game);
  if (it == packs.end()) it = packs.emplace(game, samplepack::Build(game)).first;
  return it->second;
}

// A path the package does not hold throws from at().
std::string SampleText(int game, const std::string& path) {
  const samplepack::Bytes& bytes = SamplePack(game).assets.at(path);
  return std::string(bytes.begin(), bytes.end());
}

const std::vector<ShaderProgramTexts>& SampleShaderPrograms(int game) {
  static std::map<int, std::vector<ShaderProgramTexts>> programs;
  auto it = programs.find(game);
  if (it != programs.end()) return it->second;
  std::vector<ShaderProgramTexts>& out = programs[game];
  const auto& assets = SamplePack(game).assets;
  auto text = [](const samplepack::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); };
  for (const auto& [path, bytes] : assets) {
    const std::string prefix = "shaders/", suffix = ".fsh";
    // The length is tested before the suffix, so that the subtraction cannot wrap below zero.
    if (path.rfind(prefix, 0) != 0 || path.size() < prefix.size() + suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    // For "a_b_c.fsh" this tries a_b_c.vsh, a_b.vsh and a.vsh and takes the first that exists. A
    // fragment shader with no match is left out.
    for (std::string vertex = name; !vertex.empty();) {
      auto v = assets.find(prefix + vertex + ".vsh");
      if (v != assets.end()) {
        out.push_back({name, text(v->second), text(bytes)});
        break;
      }
      const std::size_t cut = vertex.rfind('_');
      vertex.resize(cut == std::string::npos ? 0 : cut);
    }
  }
  return out;
}

void AddSampleFiles(Seeds& seeds, const std::string& suffix, std::size_t maxSize) {
  // Shared by both games, so contents they have in common are added once, under game 0's name.
  std::set<Bytes> seen;
  for (int game : {0, 1}) {
    for (const auto& [path, bytes] : SamplePack(game).assets) {
      if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      // The padding files only make up the package's file count.
      if (bytes.size() > maxSize || path.rfind("sample/padding/", 0) == 0 || !seen.insert(bytes).second) continue;
      // The game number keeps equal paths of the two games apart: "shaders/x.fsh" of game 1
      // becomes "1-shaders_x.fsh".
      std::string name = std::to_string(game) + "-" + path;
      for (char& c : name)
        if (c == '/') c = '_';
      seeds.Add(name, bytes);
    }
  }
}

}  // namespace vkfuzz
