#include "FuzzTarget.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "Port/App/GameTable.h"
#include "Port/Package/LooseFilesManager.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"
#include "SamplePack.h"

namespace vkfuzz {

namespace {

std::vector<Target>& Registry() {
  static std::vector<Target> targets;
  return targets;
}

std::string g_sandbox;

void RemoveSandbox() {
  if (g_sandbox.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(g_sandbox, ignored);
  g_sandbox.clear();
}

}  // namespace

bool Register(const Target& target) {
  Registry().push_back(target);
  return true;
}

const std::vector<Target>& Targets() { return Registry(); }

const Target* FindTarget(const std::string& name) {
  for (const Target& t : Registry())
    if (name == t.name) return &t;
  return nullptr;
}

// mkdtemp: the pattern's trailing XXXXXX become the new folder's name.
static bool MakeTemporaryFolder(char* pattern) {
#ifdef _WIN32
  const std::size_t size = std::strlen(pattern) + 1;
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
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!MakeTemporaryFolder(buffer.data())) {
      std::perror("fuzz: cannot make the sandbox folder");
      std::abort();
    }
    g_sandbox = buffer.data();
    std::atexit(RemoveSandbox);
  }
  std::filesystem::create_directories(UserFolder());
  std::filesystem::create_directories(DataFolder());
  std::filesystem::create_directories(ScratchFolder());
  std::filesystem::create_directories(g_sandbox + "/home");
  Port::System::SetEnvironmentValue("XDG_DATA_HOME", UserFolder().c_str());
  Port::System::SetEnvironmentValue("HOME", (g_sandbox + "/home").c_str());
  Port::SetUserDataPath(UserFolder());
}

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
  return std::fclose(f) == 0 && ok;
}

bool WriteFile(const std::string& path, const Bytes& bytes) { return WriteFile(path, bytes.data(), bytes.size()); }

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

void ServeFiles(const std::map<std::string, std::string_view>& files) {
  static std::set<std::string> served;
  std::set<std::string> names;
  for (const auto& [name, contents] : files) {
    names.insert(name);
    if (!WriteFile(DataFolder() + "/" + name, reinterpret_cast<const std::uint8_t*>(contents.data()),
                   contents.size())) {
      std::fprintf(stderr, "fuzz: cannot write %s\n", name.c_str());
      std::abort();
    }
  }
  if (names == served && FilesManager::GetInstalled()) return;
  for (const std::string& old : served)
    if (!names.count(old)) RemoveFile(DataFolder() + "/" + old);
  served = names;
  auto manager = std::make_unique<Port::LooseFilesManager>();
  manager->Init(DataFolder().c_str());  // no tag files: false, but the index is built
  FilesManager::SetInstance(std::move(manager));
}

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

const samplepack::Pack& SamplePack(int game) {
  static std::map<int, samplepack::Pack> packs;
  auto it = packs.find(game);
  if (it == packs.end()) it = packs.emplace(game, samplepack::Build(game)).first;
  return it->second;
}

void AddSampleFiles(Seeds& seeds, const std::string& suffix, std::size_t maxSize) {
  std::set<Bytes> seen;
  for (int game : {0, 1}) {
    for (const auto& [path, bytes] : SamplePack(game).assets) {
      if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      // The padding files only make up the package's file count.
      if (bytes.size() > maxSize || path.rfind("sample/padding/", 0) == 0 || !seen.insert(bytes).second) continue;
      std::string name = std::to_string(game) + "-" + path;
      for (char& c : name)
        if (c == '/') c = '_';
      seeds.Add(name, bytes);
    }
  }
}

}  // namespace vkfuzz
